// The layer built-ins of lookup, properties, target room and forced depth, the frame shared by
// the element families, and the registration of every layer and element built-in.
#include <strings.h>

#include <vector>

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_Result.h"
#include "Files/Code/Code_String.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Room/Room_LayerBuiltins.h"
#include "Files/Room/Room_UILayerSeam.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"

bool g_ForceLayerDepth = false;
float g_ForcedLayerDepth = 0;

bool Layer_CountIs(int argc, int expected, const char* message) {
    if (argc == expected) return true;
    RaiseRuntimeError("%s", message);
    return false;
}

CRoomLayer* Layer_FromArgument(CRoom* room, const RValue* args, int32_t i) {
    if (RValue_Kind(&args[i]) == VALUE_STRING) return Layer_FindByName(room, Arg_GetString(args, i));
    return Layer_FindById(room, Arg_GetRefIndex(args, i, LAYER_REF_TAG, 0, nullptr, true, false));
}

LayerElement* Layer_ElementArgument(const RValue* args, int32_t kind) {
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return nullptr;
    LayerElement* e = Layer_FindElement(room, Arg_GetInt32(args, 0), nullptr);
    return e && e->kind == kind ? e : nullptr;
}

LayerElement* Layer_ElementFrame(RValue& result, const char* name, int argc, int count, const RValue* args,
                                 int32_t kind, double preset, double miss) {
    RValue_AssignReal(&result, preset);
    if (count >= 0 && argc != count) {
        RaiseRuntimeError("%s() - wrong number of arguments", name);
        return nullptr;
    }
    RValue_AssignReal(&result, miss);
    return Layer_ElementArgument(args, kind);
}

bool Layer_HoldsAs(const CRoomLayer* layer, int32_t id, int32_t kind) {
    for (const LayerElement* e = layer->elements.first; e; e = e->next)
        if (e->id == id) return e->kind == kind;
    return false;
}

int32_t Layer_NamedElementId(const CRoomLayer* layer, const char* name, int32_t kind) {
    if (!name) return -1;
    for (const LayerElement* e = layer->elements.first; e; e = e->next)
        if (e->name && strcasecmp(e->name, name) == 0) return e->kind == kind ? e->id : -1;
    return -1;
}

void Layer_DestroyElementById(int32_t id) {
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    if (room == g_CurrentRoom) {
        if (LayerElement* e = Layer_FindElement(room, id, nullptr)) Layer_QueueElementRemoval(e);
        return;
    }
    Layer_RemoveElementById(room, id, true, false, true);
}

namespace {

// After the count check: the layer of argument 0 in the room acted on.
CRoomLayer* CountedLayer(const char* name, int argc, int count, const RValue* args) {
    if (argc != count) {
        RaiseRuntimeError("%s() - wrong number of arguments", name);
        return nullptr;
    }
    CRoom* room = Layer_GetTargetRoom();
    return room ? Layer_FromArgument(room, args, 0) : nullptr;
}

} // namespace

void Layer_DestroyBuiltin(RValue& result, const char* name, int argc, const RValue* args) {
    RValue_AssignReal(&result, -1);
    if (argc != 1) {
        RaiseRuntimeError("%s() - wrong number of arguments", name);
        return;
    }
    Layer_DestroyElementById(Arg_GetInt32(args, 0));
}

void Layer_ExistsBuiltin(RValue& result, const char* name, int argc, const RValue* args, int32_t kind) {
    RValue_AssignReal(&result, 0);
    CRoomLayer* layer = CountedLayer(name, argc, 2, args);
    if (layer && Layer_HoldsAs(layer, Arg_GetInt32(args, 1), kind)) RValue_AssignReal(&result, 1);
}

void Layer_NamedIdBuiltin(RValue& result, const char* name, int argc, const RValue* args, int32_t kind) {
    RValue_AssignReal(&result, -1);
    CRoomLayer* layer = CountedLayer(name, argc, 2, args);
    if (!layer) return;
    int32_t id = Layer_NamedElementId(layer, Arg_GetString(args, 1), kind);
    if (id != -1) RValue_AssignReal(&result, id);
}

CRoomLayer* Layer_CreateTarget(int argc, int count, const char* countMessage, const RValue* args, const char* miss,
                               bool noRoomFails, CRoom** room) {
    if (!Layer_CountIs(argc, count, countMessage)) return nullptr;
    *room = Layer_GetTargetRoom();
    if (!*room && !noRoomFails) return nullptr;
    CRoomLayer* layer = *room ? Layer_FromArgument(*room, args, 0) : nullptr;
    if (!layer) RaiseRuntimeError("%s", miss);
    return layer;
}

CRoomLayer* Layer_Frame(int argc, int expected, const char* countMessage, const RValue* args, const char* warning) {
    if (countMessage && !Layer_CountIs(argc, expected, countMessage)) return nullptr;
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return nullptr;
    CRoomLayer* layer = Layer_FromArgument(room, args, 0);
    if (!layer && warning) ReportWarning("%s", warning);
    return layer;
}

namespace {

constexpr int32_t kTagShader = 0x1000008;


#define WRONG_COUNT(name) #name "() - wrong number of arguments"
#define WITH_LAYER(name, count, warning)                                                                          \
    CRoomLayer* layer = Layer_Frame(argc, count, WRONG_COUNT(name), args, warning);                                \
    if (!layer) return

// Non-dynamic layers, in list order, of a depth or of every depth.
std::vector<int32_t> StaticLayerIds(CRoom* room, bool anyDepth, int32_t depth) {
    std::vector<int32_t> ids;
    for (CRoomLayer* l = room->layers.list.first; l; l = l->next)
        if (!l->dynamic && (anyDepth || l->depth == depth)) ids.push_back(l->id);
    return ids;
}

} // namespace

LAYER_BUILTIN(layer_get_id) {
    Result_SetRef(&result, LAYER_REF_TAG, -1);
    // The room comes before the count: with no room even a wrong count gives the preset.
    CRoom* room = Layer_GetTargetRoom();
    if (!room || !Layer_CountIs(argc, 1, "layer_get_id() - takes a single argument")) return;
    const char* name = Arg_GetString(args, 0);
    if (!name) return;
    if (CRoomLayer* layer = Layer_FindByName(room, name)) Result_SetRef(&result, LAYER_REF_TAG, layer->id);
}

LAYER_BUILTIN(layer_get_id_at_depth) {
    RValue_AssignReal(&result, -1);
    if (!Layer_CountIs(argc, 1, "layer_get_id_at_depth() - takes a single argument")) return;
    int32_t depth = Arg_GetInt32(args, 0);
    CRoom* room = Layer_GetTargetRoom();
    std::vector<int32_t> ids;
    if (room) ids = StaticLayerIds(room, false, depth);
    if (ids.empty()) ids.push_back(-1);
    Result_SetRefArray(&result, LAYER_REF_TAG, ids.data(), static_cast<int32_t>(ids.size()));
}

LAYER_BUILTIN(layer_get_depth) {
    RValue_AssignReal(&result, -1);
    WITH_LAYER(layer_get_depth, 1, "layer_get_depth() - layer not found in current room\n");
    RValue_AssignReal(&result, layer->depth);
}

LAYER_BUILTIN(layer_get_visible) {
    RValue_AssignReal(&result, 0);
    WITH_LAYER(layer_get_visible, 1, "layer_get_visible() - could not find specified layer in current room\n");
    RValue_AssignReal(&result, layer->visible ? 1 : 0);
}

LAYER_BUILTIN(layer_exists) {
    RValue_AssignReal(&result, 0);
    WITH_LAYER(layer_exists, 1, nullptr);
    RValue_AssignReal(&result, 1);
}

// The offsets of UI layers belong to their UI layer (a layer of those kinds without one reads
// 0 and takes nothing); the next layout uses them.
static bool HasOwnOffset(const CRoomLayer* layer) { return layer->kind == LAYER_KIND_ROOM; }

static void SetOffset(CRoomLayer* layer, int32_t axis, float value) {
    if (HasOwnOffset(layer)) (axis == 0 ? layer->x : layer->y) = value;
    else UILayer_SetLayerOffset(layer, axis, value);
}
static float GetOffset(const CRoomLayer* layer, int32_t axis) {
    if (HasOwnOffset(layer)) return axis == 0 ? layer->x : layer->y;
    float v = 0;
    UILayer_GetLayerOffset(layer, axis, &v);
    return v;
}

LAYER_BUILTIN(layer_x) {
    RValue_AssignReal(&result, -1);
    WITH_LAYER(layer_x, 2, nullptr);
    SetOffset(layer, 0, Arg_GetFloat(args, 1));
}
LAYER_BUILTIN(layer_y) {
    RValue_AssignReal(&result, -1);
    WITH_LAYER(layer_y, 2, nullptr);
    SetOffset(layer, 1, Arg_GetFloat(args, 1));
}
LAYER_BUILTIN(layer_get_x) {
    RValue_AssignReal(&result, 0);
    WITH_LAYER(layer_get_x, 1, nullptr);
    RValue_AssignReal(&result, GetOffset(layer, 0));
}
LAYER_BUILTIN(layer_get_y) {
    RValue_AssignReal(&result, 0);
    WITH_LAYER(layer_get_y, 1, nullptr);
    RValue_AssignReal(&result, GetOffset(layer, 1));
}

LAYER_BUILTIN(layer_hspeed) {
    RValue_AssignReal(&result, -1);
    WITH_LAYER(layer_hspeed, 2, nullptr);
    layer->hspeed = Arg_GetFloat(args, 1);
}
LAYER_BUILTIN(layer_vspeed) {
    RValue_AssignReal(&result, -1);
    WITH_LAYER(layer_vspeed, 2, nullptr);
    layer->vspeed = Arg_GetFloat(args, 1);
}
LAYER_BUILTIN(layer_get_hspeed) {
    RValue_AssignReal(&result, 0);
    WITH_LAYER(layer_get_hspeed, 1, nullptr);
    RValue_AssignReal(&result, layer->hspeed);
}
LAYER_BUILTIN(layer_get_vspeed) {
    RValue_AssignReal(&result, 0);
    WITH_LAYER(layer_get_vspeed, 1, nullptr);
    RValue_AssignReal(&result, layer->vspeed);
}

LAYER_BUILTIN(layer_get_flexpanel_node) {
    if (!Layer_CountIs(argc, 1, WRONG_COUNT(layer_get_flexpanel_node))) return;
    int32_t node = UILayer_RootNodeByName(Arg_GetString(args, 0));
    if (node < 0) return;
    RValue_Release(&result);
    result.v64 = Ref_MakePayload(0x8000007, static_cast<uint32_t>(node)); // "flexpanel"
    result.kind = VALUE_REF;
}

LAYER_BUILTIN(layer_script_begin) {
    RValue_AssignReal(&result, -1);
    WITH_LAYER(layer_script_begin, 2, nullptr);
    CRoomLayer::SetScriptBegin(layer, &args[1]);
    if (CRoomLayer::HasScriptBegin(layer) || CRoomLayer::HasScriptEnd(layer)) Layer_MakeScriptInstance();
}
LAYER_BUILTIN(layer_script_end) {
    RValue_AssignReal(&result, -1);
    WITH_LAYER(layer_script_end, 2, nullptr);
    CRoomLayer::SetScriptEnd(layer, &args[1]);
    if (CRoomLayer::HasScriptBegin(layer) || CRoomLayer::HasScriptEnd(layer)) Layer_MakeScriptInstance();
}
LAYER_BUILTIN(layer_shader) {
    RValue_AssignReal(&result, -1);
    WITH_LAYER(layer_shader, 2, nullptr);
    layer->shader = Arg_GetInt32(args, 1);
}
LAYER_BUILTIN(layer_get_script_begin) {
    Result_SetRef(&result, REFTAG_SCRIPT, -1);
    WITH_LAYER(layer_get_script_begin, 1, nullptr);
    Layer_CopyScriptValue(&result, &layer->scriptBegin);
}
LAYER_BUILTIN(layer_get_script_end) {
    Result_SetRef(&result, REFTAG_SCRIPT, -1);
    WITH_LAYER(layer_get_script_end, 1, nullptr);
    Layer_CopyScriptValue(&result, &layer->scriptEnd);
}
LAYER_BUILTIN(layer_get_shader) {
    Result_SetRef(&result, kTagShader, -1);
    WITH_LAYER(layer_get_shader, 1, nullptr);
    Result_SetRef(&result, kTagShader, layer->shader);
}

LAYER_BUILTIN(layer_set_target_room) { g_LayerTargetRoom = Arg_GetInt32(args, 0); }
LAYER_BUILTIN(layer_get_target_room) { RValue_AssignReal(&result, g_LayerTargetRoom); }
LAYER_BUILTIN(layer_reset_target_room) { g_LayerTargetRoom = -1; }

LAYER_BUILTIN(layer_get_all) {
    RValue_AssignReal(&result, -1);
    if (!Layer_CountIs(argc, 0, "layer_get_all() - doesn't take any arguments")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    std::vector<int32_t> ids = StaticLayerIds(room, true, 0);
    Result_SetRefArray(&result, LAYER_REF_TAG, ids.data(), static_cast<int32_t>(ids.size()));
}

LAYER_BUILTIN(layer_get_name) {
    RValue_AssignReal(&result, -1);
    CRoomLayer* layer =
        Layer_Frame(argc, 1, "layer_get_name() - takes a layer name or ID", args, "layer_get_name() - can't find specified layer\n");
    if (!layer) return;
    RValue_SetString(&result, layer->name ? layer->name : "");
}

LAYER_BUILTIN(layer_force_draw_depth) {
    if (!Layer_CountIs(argc, 2, "layer_force_draw_depth() - takes two parameters")) return;
    g_ForceLayerDepth = Arg_GetBool(args, 0);
    g_ForcedLayerDepth = Layer_ClampDepth(static_cast<float>(Arg_GetInt32(args, 1)));
}
LAYER_BUILTIN(layer_is_draw_depth_forced) { RValue_AssignReal(&result, g_ForceLayerDepth ? 1 : 0); }
LAYER_BUILTIN(layer_get_forced_depth) { RValue_AssignReal(&result, g_ForcedLayerDepth); }

LAYER_BUILTIN(layer_get_type) {
    RValue_AssignReal(&result, -1);
    CRoomLayer* layer = Layer_Frame(argc, 1, nullptr, args, nullptr);
    if (layer) RValue_AssignReal(&result, layer->kind);
}

#undef WITH_LAYER
#undef WRONG_COUNT

void Layer_RegisterBuiltins() {
#define LAYER_REGISTER_ROW(name, count) Function_Add(#name, F_##name, count, false);
#define LAYER_REGISTER_ALIAS(name, function, count) Function_Add(#name, F_##function, count, false);
    LAYER_RUNS(LAYER_REGISTER_ROW, LAYER_REGISTER_ALIAS)
#undef LAYER_REGISTER_ROW
#undef LAYER_REGISTER_ALIAS
}
