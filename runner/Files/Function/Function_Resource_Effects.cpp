// The effect built-ins: FX objects made by effect type name, their parameters, and putting them
// on layers of the target room. The effects themselves are the effects subsystem's, reached
// through its services.
#include <cstdint>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Resource_Asset.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Function/Function_Resource_Internal.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_LayerBuiltins.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Shader/Effects_Services.h"

namespace {

using resourcefn::Row;

constexpr const char* kSingleLayerMember = "kwAffectsSingleLayerOnly";
constexpr int32_t kParameterTypeBool = 3;

#define FX_BUILTIN(name) \
    void F_##name([[maybe_unused]] RValue& result, CInstance*, CInstance*, int argc, RValue* args)

// The argument count check every built-in makes; false after raising "<name>() - wrong number of
// arguments".
bool CountIs(bool ok, const char* name) {
    if (!ok) RaiseRuntimeError("%s() - wrong number of arguments", name);
    return ok;
}

// The FX object of argument i with the effects services behind it, or null after raising the
// message (when one is given) for anything else.
VXObjectBase* FxArgument(const RValue* args, int32_t i, const char* message) {
    if (!IsEffectInstanceValue(&args[i])) {
        if (message) RaiseRuntimeError("%s", message);
        return nullptr;
    }
    return Effects_Services() ? args[i].obj : nullptr;
}

// ---- FX objects --------------------------------------------------------------------------------

FX_BUILTIN(fx_create) {
    RValue_AssignReal(&result, -1);
    if (!CountIs(argc == 1, "fx_create") || !Effects_Services()) return;
    if (VXObjectBase* instance = Effects_Services()->CreateEffectInstance(Arg_GetString(args, 0)))
        RValue_AssignObject(&result, instance);
}

FX_BUILTIN(fx_get_name) {
    RValue_AssignReal(&result, -1);
    if (!CountIs(argc == 1, "fx_get_name")) return;
    VXObjectBase* fx = FxArgument(args, 0, "fx_get_name() - parameter should be an FX object");
    if (!fx) return;
    const char* name = Effects_Services()->GetName(fx);
    RValue_Release(&result);
    RValue_InitString(&result, name ? name : "");
}

FX_BUILTIN(fx_get_parameter_names) {
    RValue_AssignReal(&result, -1);
    if (!CountIs(argc == 1, "fx_get_parameter_names")) return;
    if (VXObjectBase* fx = FxArgument(args, 0, "fx_get_parameter_names() - parameter should be an FX object"))
        Effects_Services()->GetParameterNames(fx, &result);
}

FX_BUILTIN(fx_get_parameter) {
    RValue_AssignReal(&result, -1);
    if (!CountIs(argc == 2, "fx_get_parameter")) return;
    VXObjectBase* fx = FxArgument(args, 0, "fx_get_parameter() - first parameter should be an FX object");
    if (!fx) return;
    if (RValue* value = Effects_Services()->GetParameter(fx, Arg_GetString(args, 1))) RValue_Assign(&result, value);
}

FX_BUILTIN(fx_get_parameters) {
    RValue_AssignReal(&result, -1);
    if (!CountIs(argc == 1, "fx_get_parameters")) return;
    VXObjectBase* fx = FxArgument(args, 0, "fx_get_parameters() - parameter should be an FX object");
    if (!fx) return;
    if (VXObjectBase* parameters = Effects_Services()->GetParameters(fx)) RValue_AssignObject(&result, parameters);
}

FX_BUILTIN(fx_get_single_layer) {
    RValue_AssignReal(&result, 0);
    if (!CountIs(argc == 1, "fx_get_single_layer")) return;
    VXObjectBase* fx = FxArgument(args, 0, "fx_get_single_layer() - parameter should be an FX object");
    if (!fx) return;
    RValue* member = Effects_Services()->GetMember(fx, kSingleLayerMember);
    if (member && RValue_ToBool(member)) RValue_AssignReal(&result, 1);
}

FX_BUILTIN(fx_set_parameter) {
    RValue_AssignReal(&result, -1);
    if (!CountIs(argc >= 3, "fx_set_parameter")) return;
    VXObjectBase* fx = FxArgument(args, 0, "fx_set_parameter() - first parameter should be an FX object");
    if (!fx) return;
    const char* name = Arg_GetString(args, 1);
    if (argc == 3) {
        Effects_Services()->SetParameter(fx, name, &args[2]);
        return;
    }
    // Several values are stored together as one array.
    RValue values;
    values.flags = 0;
    RValue_InitUndefined(&values);
    RValueArray* record = NewResultArray(&values);
    if (record && RValueArray_Reserve(record, argc - 2)) {
        GC_PushContainer(record->owner);
        for (int32_t i = 2; i < argc; ++i) RValue_Copy(&record->items[i - 2], &args[i]);
        GC_PopContainers(1);
        record->length = argc - 2;
        Effects_Services()->SetParameter(fx, name, &values);
    }
    RValue_Release(&values);
}

FX_BUILTIN(fx_set_parameters) {
    RValue_AssignReal(&result, -1);
    if (!CountIs(argc == 2, "fx_set_parameters")) return;
    VXObjectBase* fx = FxArgument(args, 0, "fx_set_parameters() - first parameter should be an FX object");
    if (!fx) return;
    if (RValue_Kind(&args[1]) != VALUE_OBJECT || !args[1].obj) {
        RaiseRuntimeError("fx_set_parameters() - second parameter should be a parameter struct");
        return;
    }
    Effects_Services()->SetParameters(fx, args[1].obj);
}

FX_BUILTIN(fx_set_single_layer) {
    RValue_AssignReal(&result, -1);
    if (!CountIs(argc == 2, "fx_set_single_layer")) return;
    VXObjectBase* fx = FxArgument(args, 0, "fx_set_single_layer() - first parameter should be an FX object");
    if (!fx) return;
    uint8_t on = Arg_GetBool(args, 1) ? 1 : 0;
    Effects_Services()->SetParameterFromData(fx, kSingleLayerMember, kParameterTypeBool, 1, &on);
}

// ---- Effects on layers -------------------------------------------------------------------------

FX_BUILTIN(layer_set_fx) {
    RValue_AssignReal(&result, -1);
    if (!CountIs(argc == 2, "layer_set_fx")) return;
    if (!IsEffectInstanceValue(&args[1])) {
        RaiseRuntimeError("layer_set_fx() - second parameter should be an FX object");
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    CRoomLayer* layer = Layer_FromArgument(room, args, 0);
    if (!layer) return;
    Layer_SetEffect(layer, &args[1]);
    room->AddEffectLayer(layer->id);
}

FX_BUILTIN(layer_get_fx) {
    RValue_AssignReal(&result, -1);
    if (!CountIs(argc == 1, "layer_get_fx")) return;
    CRoomLayer* layer = Layer_FromArgument(Layer_GetTargetRoom(), args, 0);
    if (layer && IsEffectInstanceValue(&layer->effect)) RValue_Assign(&result, &layer->effect);
}

FX_BUILTIN(layer_clear_fx) {
    RValue_AssignReal(&result, -1);
    if (!CountIs(argc == 1, "layer_clear_fx")) return;
    CRoom* room = Layer_GetTargetRoom();
    CRoomLayer* layer = Layer_FromArgument(room, args, 0);
    if (!layer) return;
    RValue none;
    none.flags = 0;
    RValue_InitUndefined(&none);
    Layer_SetEffect(layer, &none);
    room->RemoveEffectLayer(layer->id);
}

FX_BUILTIN(layer_enable_fx) {
    RValue_AssignReal(&result, -1);
    if (!CountIs(argc == 2, "layer_enable_fx")) return;
    CRoomLayer* layer = Layer_FromArgument(Layer_GetTargetRoom(), args, 0);
    // The renderer adopts the requested state at its next step.
    if (layer) layer->effectEnabledRequested = Arg_GetBool(args, 1) ? 1 : 0;
}

FX_BUILTIN(layer_fx_is_enabled) {
    RValue_AssignReal(&result, 1);
    if (!CountIs(argc == 1, "layer_fx_is_enabled")) return;
    CRoomLayer* layer = Layer_FromArgument(Layer_GetTargetRoom(), args, 0);
    if (layer) RValue_AssignReal(&result, layer->effectEnabledRequested ? 1 : 0);
}

#undef FX_BUILTIN

const Row kEffectRows[] = {
    {"fx_create", F_fx_create, 1},
    {"fx_get_name", F_fx_get_name, 1},
    {"fx_get_parameter_names", F_fx_get_parameter_names, 1},
    {"fx_get_parameter", F_fx_get_parameter, 2},
    {"fx_get_parameters", F_fx_get_parameters, 1},
    {"fx_get_single_layer", F_fx_get_single_layer, 1},
    {"fx_set_parameter", F_fx_set_parameter, -1},
    {"fx_set_parameters", F_fx_set_parameters, 2},
    {"fx_set_single_layer", F_fx_set_single_layer, 2},
    {"layer_set_fx", F_layer_set_fx, 2},
    {"layer_get_fx", F_layer_get_fx, 1},
    {"layer_clear_fx", F_layer_clear_fx, 1},
    {"layer_enable_fx", F_layer_enable_fx, 2},
    {"layer_fx_is_enabled", F_layer_fx_is_enabled, 1},
};

}  // namespace

namespace resourcefn {
RowList EffectRows() { return graphicsfn::Rows(kEffectRows); }
}  // namespace resourcefn
