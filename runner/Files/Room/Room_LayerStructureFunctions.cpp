// Built-ins that create, destroy and re-order layers and move instances and elements between
// them, and the activation of a layer's instances.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Result.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_LayerBuiltins.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Room/Room_UILayerSeam.h"
#include "Files/Variable/Variable_BuiltIn.h"

namespace {

constexpr int32_t kTagInstance = 0x4000001;
constexpr int32_t kNoOne = -4;

CInstance* InstanceOf(const LayerElement* e) {
    return e->kind == LAYER_ELEMENT_INSTANCE ? static_cast<const InstanceElement*>(e)->instance : nullptr;
}

bool Dying(const CInstance* i) { return (i->instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING)) != 0; }

} // namespace

LAYER_BUILTIN(layer_create) {
    Result_SetRef(&result, LAYER_REF_TAG, -1);
    if (argc < 1) {
        RaiseRuntimeError("layer_create() - must have at least 1 argument");
        return;
    }
    int32_t depth = Arg_GetInt32(args, 0);
    const char* name = argc >= 2 ? Arg_GetString(args, 1) : nullptr;
    CRoom* room = Layer_GetTargetRoom();
    CRoomLayer* layer = Layer_Create(room, depth, name, LAYER_KIND_ROOM);
    if (name) {
        if (std::strstr(name, "gui_gui_layer")) layer->kind = LAYER_KIND_UI_SCREEN;
        else if (std::strstr(name, "gui_layer")) layer->kind = LAYER_KIND_UI_VIEW;
    } else {
        char made[16];
        std::snprintf(made, sizeof made, "%s_%x", "_layer", static_cast<unsigned>(layer->id));
        layer->name = strdup(made);
    }
    int32_t id = layer->id;
    // Without a room the layer belongs to nothing: it goes back to the pool (its id is spent).
    if (!room) {
        CRoomLayer::Clear(layer);
        Layer_ReleaseLayer(layer);
    }
    Result_SetRef(&result, LAYER_REF_TAG, id);
}

LAYER_BUILTIN(layer_destroy) {
    RValue_AssignReal(&result, -1);
    CRoomLayer* layer = Layer_Frame(argc, 1, "layer_destroy() - wrong number of arguments", args,
                                    "layer_destroy() - layer not found in current room\n");
    if (layer) Layer_Destroy(Layer_GetTargetRoom(), layer->id);
}

LAYER_BUILTIN(layer_depth) {
    RValue_AssignReal(&result, -1);
    CRoomLayer* layer = Layer_Frame(argc, 2, "layer_depth() - wrong number of parameters", args,
                                    "layer_depth() - can't find specified layer\n");
    if (!layer) return;
    int32_t depth = Arg_GetInt32(args, 1);
    if (layer->kind != LAYER_KIND_ROOM) {
        RaiseRuntimeError("Can't set depth on a UI layer");
        return;
    }
    if (depth == layer->depth) return;
    Layer_SetDepth(Layer_GetTargetRoom(), layer, depth, false);
    std::vector<CInstance*>& changed = Instance_DepthChangedList();
    for (LayerElement* e = layer->elements.first; e; e = e->next) {
        CInstance* i = InstanceOf(e);
        if (!i) continue;
        i->depth = static_cast<float>(depth);
        if (std::find(changed.begin(), changed.end(), i) == changed.end()) changed.push_back(i);
    }
}

LAYER_BUILTIN(layer_set_visible) {
    RValue_AssignReal(&result, -1);
    CRoomLayer* layer = Layer_Frame(argc, 2, "layer_set_visible() - wrong number of arguments", args,
                                    "layer_set_visible() - could not find specified layer in current room\n");
    if (!layer) return;
    uint8_t visible = Arg_GetBool(args, 1) ? 1 : 0;
    if (visible == layer->visible) return;
    layer->visible = visible;
    // Instances on a room layer keep their activation; a UI layer's follow its visibility.
    if (layer->kind == LAYER_KIND_ROOM) return;
    if (visible) UILayer_RelayoutByName(layer->name, layer->kind);
    for (LayerElement* e = layer->elements.first; e; e = e->next) {
        CInstance* i = InstanceOf(e);
        if (!i) continue;
        if (visible) i->Activate();
        else i->Deactivate();
    }
}

LAYER_BUILTIN(layer_element_move) {
    RValue_AssignReal(&result, -1);
    if (!Layer_CountIs(argc, 2, "layer_element_move() - takes two parameters")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (!room) {
        ReportWarning("layer_element_move() - room is invalid\n");
        return;
    }
    LayerElement* e = Layer_FindElement(room, Arg_GetInt32(args, 0), nullptr);
    if (!e) {
        ReportWarning("layer_element_move() - can't find specified element\n");
        return;
    }
    CRoomLayer* target = Layer_FromArgument(room, args, 1);
    if (!target) {
        ReportWarning("layer_element_move() - can't find target layer\n");
        return;
    }
    if (e->layer == target) return;
    Layer_UnlinkElement(e);
    CInstance* i = InstanceOf(e);
    if (i) {
        i->layer = target->id;
        i->instanceFlags |= INSTANCE_ON_LAYER;
        if (target->kind == LAYER_KIND_ROOM) i->instanceFlags &= ~INSTANCE_COLLISION_SPACE_1;
        else i->instanceFlags |= INSTANCE_COLLISION_SPACE_1;
        if (target->kind == LAYER_KIND_UI_SCREEN) i->instanceFlags |= INSTANCE_COLLISION_SPACE_2;
        else i->instanceFlags &= ~INSTANCE_COLLISION_SPACE_2;
    }
    Layer_LinkElement(room, target, e, false);
    if (i) Layer_ReorderInstanceElement(room, i);
}

LAYER_BUILTIN(layer_get_all_elements) {
    RValue_AssignReal(&result, -1);
    CRoomLayer* layer = Layer_Frame(argc, 1, "layer_get_all_elements() - takes one argument", args,
                                    "layer_get_all_elements() - can't find specified layer\n");
    if (!layer) return;
    std::vector<double> ids;
    ids.reserve(static_cast<size_t>(std::max(layer->elements.count, 0)));
    for (LayerElement* e = layer->elements.first; e && static_cast<int32_t>(ids.size()) < layer->elements.count;
         e = e->next) {
        if (e->kind == LAYER_ELEMENT_INSTANCE) {
            CInstance* i = InstanceOf(e);
            if (i && Dying(i)) continue;
        } else if (e->kind == LAYER_ELEMENT_TILEMAP) {
            TilemapElement_DecodeCells(static_cast<TilemapElement*>(e));
        }
        ids.push_back(e->id);
    }
    Result_SetRealArray(&result, ids.data(), static_cast<int32_t>(ids.size()));
}

namespace {

// The element of argument 0 for the two element queries, with their warnings.
LayerElement* QueriedElement(const char* name, const RValue* args) {
    CRoom* room = Layer_GetTargetRoom();
    if (!room) {
        ReportWarning("%s() - room is invalid\n", name);
        return nullptr;
    }
    LayerElement* e = Layer_FindElement(room, Arg_GetInt32(args, 0), nullptr);
    if (!e) ReportWarning("%s() - can't find specified element\n", name);
    return e;
}

} // namespace

LAYER_BUILTIN(layer_get_element_layer) {
    RValue_AssignReal(&result, -1);
    if (!Layer_CountIs(argc, 1, "layer_get_element_layer() - takes a single parameter")) return;
    LayerElement* e = QueriedElement("layer_get_element_layer", args);
    if (!e) return;
    if (!e->layer) {
        ReportWarning("layer_get_element_layer() - element is not on a valid layer\n");
        return;
    }
    RValue_AssignReal(&result, e->layer->id);
}

LAYER_BUILTIN(layer_get_element_type) {
    RValue_AssignReal(&result, -1);
    if (!Layer_CountIs(argc, 1, "layer_get_element_type() - takes a single parameter")) return;
    if (LayerElement* e = QueriedElement("layer_get_element_type", args)) RValue_AssignReal(&result, e->kind);
}

LAYER_BUILTIN(layer_add_instance) {
    RValue_AssignReal(&result, -1);
    if (!Layer_CountIs(argc, 2, "layer_add_instance() - wrong number of arguments")) return;
    CRoom* room = Layer_GetTargetRoom();
    CRoomLayer* layer = room ? Layer_FromArgument(room, args, 0) : nullptr;
    if (!layer) {
        RaiseRuntimeError("layer_add_instance() - could not find specified layer in current room");
        return;
    }
    int32_t id = Arg_GetInt32(args, 1);
    if (room == g_CurrentRoom) {
        CInstance* instance = Instance_FindById(id);
        if (!instance) {
            RaiseRuntimeError("layer_add_instance() - could not find specified instance");
            return;
        }
        Layer_RemoveInstance(room, instance);
        Layer_AddInstance(room, layer, instance, 0);
        return;
    }
    // A room that is not running: only the element moves; the instance is linked at room start.
    if (InstanceElement** found = room->layers.instanceIds.Find(id)) {
        InstanceElement* old = *found;
        if (old->layer && Layer_FindById(room, old->layer->id) == old->layer)
            Layer_RemovePendingElement(room, old, true, false, true);
        else if (old->layer)
            ReportWarning("Layer system integrity compromised, instance %d not on layer %d\n", id, old->layer->id);
    }
    auto* e = static_cast<InstanceElement*>(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
    e->instanceId = id;
    e->id = g_ElementIdCounter++;
    Layer_LinkElement(room, layer, e, false);
}

LAYER_BUILTIN(layer_has_instance) {
    RValue_AssignBool(&result, false);
    CRoomLayer* layer = Layer_Frame(argc, 2, "layer_has_instance() - wrong number of arguments", args,
                                    "layer_has_instance() - could not find specified layer in current room\n");
    if (!layer) return;
    int32_t value = Arg_GetInt32(args, 1);
    if (value > 99999) {
        CInstance* i = Instance_FindById(value);
        if (!i) {
            ReportWarning("layer_has_instance() - could not find specified instance\n");
            return;
        }
        RValue_AssignBool(&result, (i->instanceFlags & INSTANCE_ON_LAYER) && i->layer == layer->id);
        return;
    }
    for (LayerElement* e = layer->elements.first; e; e = e->next) {
        CInstance* i = InstanceOf(e);
        if (i && (i->object_index == value || Object_IsAncestor(i->objectDef, value))) {
            RValue_AssignBool(&result, true);
            return;
        }
    }
}

LAYER_BUILTIN(layer_destroy_instances) {
    RValue_AssignReal(&result, -1);
    CRoomLayer* layer = Layer_Frame(argc, 1, "layer_destroy_instances() - takes one argument", args,
                                    "layer_destroy_instances() - can't find specified layer\n");
    if (!layer) return;
    CRoom* room = Layer_GetTargetRoom();
    for (LayerElement* e = layer->elements.first; e;) {
        if (e->kind != LAYER_ELEMENT_INSTANCE) {
            e = e->next;
            continue;
        }
        LayerElement* before = e->prev;
        Layer_RemoveElementById(room, e->id, false, true, true);
        e = before ? before->next : layer->elements.first;
    }
}

LAYER_BUILTIN(layer_instance_get_instance) {
    Result_SetRef(&result, kTagInstance, kNoOne);
    if (!Layer_CountIs(argc, 1, "layer_instance_get_instance() - wrong number of arguments")) return;
    if (LayerElement* e = Layer_ElementArgument(args, LAYER_ELEMENT_INSTANCE))
        Result_SetRef(&result, kTagInstance, static_cast<InstanceElement*>(e)->instanceId);
}

namespace {

// The order rule keeps active instances first on a room layer: a walk stops at the first
// instance already in the state asked for.
void SetLayerActivation(const RValue* args, int argc, const char* countMessage, bool deactivate) {
    CRoomLayer* layer = Layer_Frame(argc, 1, countMessage, args, nullptr);
    if (!layer) return;
    for (LayerElement* e = deactivate ? layer->elements.first : layer->elements.last; e;
         e = deactivate ? e->next : e->prev) {
        CInstance* i = InstanceOf(e);
        if (!i) continue;
        bool deactivated = (i->instanceFlags & INSTANCE_DEACTIVATED) != 0;
        if (deactivated == deactivate) return;
        i->SetDeactivatedFlag(deactivate);
        Instance_PendingActivationInsert(i);
    }
}

} // namespace

LAYER_BUILTIN(instance_activate_layer) {
    RValue_AssignReal(&result, 0);
    SetLayerActivation(args, argc, "instance_activate_layer() - wrong number of arguments", false);
}

LAYER_BUILTIN(instance_deactivate_layer) {
    RValue_AssignReal(&result, 0);
    SetLayerActivation(args, argc, "instance_deactivate_layer() - wrong number of arguments", true);
}
