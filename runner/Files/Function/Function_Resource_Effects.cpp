// The effect built-ins: FX structs made by definition name, their parameters, and FX structs on
// layers. Every error leaves the preset result and changes nothing.
#include <string>

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Resource_Asset.h"
#include "Files/Function/Function_Resource_Internal.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Shader/Shader_EffectInfo.h"
#include "Files/Shader/Shader_EffectInstance.h"
#include "Files/Shader/Shader_EffectsManager.h"

#define KW_BUILTIN(name) \
    void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

namespace {

constexpr int32_t kLayerTag = 0x8000006;

// The FX struct of argument 0 after the count and kind checks; null (the error raised) when
// either fails. `first`: the kind message says "first parameter" (built-ins of two or more).
EffectInstance* FxArg(const char* name, int argc, int32_t expected, RValue* args, bool first) {
    if (expected >= 0 ? argc != expected : argc < -expected) {
        RaiseRuntimeError("%s() - wrong number of arguments", name);
        return nullptr;
    }
    if (!IsEffectInstanceValue(&args[0])) {
        RaiseRuntimeError("%s() - %s should be an FX object", name, first ? "first parameter" : "parameter");
        return nullptr;
    }
    return static_cast<EffectInstance*>(args[0].obj);
}

// A layer by name (case-insensitive) or id in the room the layer functions target; null when
// there is none.
CRoomLayer* LayerArg(const RValue* args, int32_t i, CRoom** room) {
    *room = Layer_GetTargetRoom();
    if (RValue_Kind(&args[i]) == VALUE_STRING) return Layer_FindByName(*room, RValue_StringOrEmpty(&args[i]));
    const int32_t id = Arg_GetRefIndex(args, i, kLayerTag, 0, nullptr, true, false);
    return Layer_FindById(*room, id);
}

bool LayerCount(const char* name, int argc, int expected) {
    if (argc == expected) return true;
    RaiseRuntimeError("%s() - wrong number of arguments", name);
    return false;
}

KW_BUILTIN(F_fx_create) {
    RValue_AssignReal(&result, -1);
    if (argc != 1) {
        RaiseRuntimeError("fx_create() - wrong number of arguments");
        return;
    }
    if (EffectInstance* fx = g_EffectsManager.CreateEffectInstance(Arg_GetString(args, 0))) RValue_AssignObject(&result, fx);
}

KW_BUILTIN(F_fx_get_name) {
    RValue_AssignReal(&result, -1);
    EffectInstance* fx = FxArg("fx_get_name", argc, 1, args, false);
    if (!fx || !fx->info) return;
    RValue_Release(&result);
    RValue_InitString(&result, fx->info->name ? fx->info->name : "");
}

KW_BUILTIN(F_fx_get_parameter_names) {
    RValue_AssignReal(&result, -1);
    if (EffectInstance* fx = FxArg("fx_get_parameter_names", argc, 1, args, false)) fx->GetParameterNames(&result);
}

KW_BUILTIN(F_fx_get_parameter) {
    RValue_AssignReal(&result, -1);
    EffectInstance* fx = FxArg("fx_get_parameter", argc, 2, args, true);
    if (!fx) return;
    if (const RValue* value = fx->GetParameter(Arg_GetString(args, 1))) RValue_Assign(&result, value);
}

KW_BUILTIN(F_fx_get_parameters) {
    RValue_AssignReal(&result, -1);
    EffectInstance* fx = FxArg("fx_get_parameters", argc, 1, args, false);
    if (!fx) return;
    if (VXObjectBase* values = fx->GetParameters()) RValue_AssignObject(&result, values);
}

KW_BUILTIN(F_fx_get_single_layer) {
    RValue_AssignReal(&result, 0);
    EffectInstance* fx = FxArg("fx_get_single_layer", argc, 1, args, false);
    if (!fx) return;
    const RValue* single = fx->GetMember("kwAffectsSingleLayerOnly");
    RValue_AssignReal(&result, single && RValue_AsBool(single) ? 1 : 0);
}

KW_BUILTIN(F_fx_set_parameter) {
    RValue_AssignReal(&result, -1);
    EffectInstance* fx = FxArg("fx_set_parameter", argc, -3, args, true);
    if (!fx) return;
    const char* name = Arg_GetString(args, 1);
    if (argc == 3) {
        fx->SetParameter(name, &args[2]);
        return;
    }
    RValue values;
    values.flags = 0;
    RValue_InitUndefined(&values);
    RValue_MakeNewArray(&values);
    for (int32_t i = 2; i < argc; ++i) RValueArray_GrowForIndex(&values, &args[i], nullptr, i - 2);
    fx->SetParameter(name, &values);
    RValue_Release(&values);
}

KW_BUILTIN(F_fx_set_parameters) {
    RValue_AssignReal(&result, -1);
    EffectInstance* fx = FxArg("fx_set_parameters", argc, 2, args, true);
    if (!fx) return;
    if (RValue_Kind(&args[1]) != VALUE_OBJECT || !args[1].obj) {
        RaiseRuntimeError("fx_set_parameters() - second parameter should be a parameter struct");
        return;
    }
    fx->SetParameters(args[1].obj);
}

KW_BUILTIN(F_fx_set_single_layer) {
    RValue_AssignReal(&result, -1);
    EffectInstance* fx = FxArg("fx_set_single_layer", argc, 2, args, true);
    if (!fx) return;
    const uint8_t single = Arg_GetBool(args, 1) ? 1 : 0;
    fx->SetParameterFromData("kwAffectsSingleLayerOnly", EFFECT_PARAM_BOOL, 1, &single);
}

KW_BUILTIN(F_layer_set_fx) {
    RValue_AssignReal(&result, -1);
    if (!LayerCount("layer_set_fx", argc, 2)) return;
    if (!IsEffectInstanceValue(&args[1])) {
        RaiseRuntimeError("layer_set_fx() - second parameter should be an FX object");
        return;
    }
    CRoom* room = nullptr;
    CRoomLayer* layer = LayerArg(args, 0, &room);
    if (!layer) return;
    Layer_SetEffect(layer, &args[1]);
    if (room) room->AddEffectLayer(layer->id);
}

KW_BUILTIN(F_layer_get_fx) {
    RValue_AssignReal(&result, -1);
    if (!LayerCount("layer_get_fx", argc, 1)) return;
    CRoom* room = nullptr;
    const CRoomLayer* layer = LayerArg(args, 0, &room);
    if (layer && IsEffectInstanceValue(&layer->effect)) RValue_Assign(&result, &layer->effect);
}

KW_BUILTIN(F_layer_clear_fx) {
    RValue_AssignReal(&result, -1);
    if (!LayerCount("layer_clear_fx", argc, 1)) return;
    CRoom* room = nullptr;
    CRoomLayer* layer = LayerArg(args, 0, &room);
    if (!layer) return;
    RValue undefined;
    undefined.flags = 0;
    RValue_InitUndefined(&undefined);
    Layer_SetEffect(layer, &undefined);
    if (room) room->RemoveEffectLayer(layer->id);
}

KW_BUILTIN(F_layer_enable_fx) {
    RValue_AssignReal(&result, -1);
    if (!LayerCount("layer_enable_fx", argc, 2)) return;
    CRoom* room = nullptr;
    CRoomLayer* layer = LayerArg(args, 0, &room);
    if (layer) layer->effectEnabledRequested = Arg_GetBool(args, 1) ? 1 : 0;
}

KW_BUILTIN(F_layer_fx_is_enabled) {
    RValue_AssignReal(&result, 1);
    if (!LayerCount("layer_fx_is_enabled", argc, 1)) return;
    CRoom* room = nullptr;
    const CRoomLayer* layer = LayerArg(args, 0, &room);
    if (layer) RValue_AssignReal(&result, layer->effectEnabledRequested ? 1 : 0);
}

const resourcefn::Row kEffectRows[] = {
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

} // namespace

resourcefn::RowList resourcefn::EffectRows() { return graphicsfn::Rows(kEffectRows); }
