// Stand-ins for the layer model's calls, over each room's plain list of layers: an instance
// sits on a layer by id. Each is weak, so the layer model replaces it by defining the real one.
#include <algorithm>
#include <cmath>

#include "Files/Base/Instance_Class.h"
#include "Files/Room/Room_LayerCalls.h"
#include "Files/Room/Room_Main.h"

#define KW_LAYER_SEAM __attribute__((weak))

KW_LAYER_SEAM CRoomLayer* Layer_FindById(CRoom* room, int32_t id) {
    if (!room) return nullptr;
    for (CRoomLayer& layer : room->layers)
        if (layer.id == id && !layer.deleted) return &layer;
    return nullptr;
}

KW_LAYER_SEAM CRoomLayer* Layer_FindByName(CRoom* room, const char* name) {
    if (!room || !name) return nullptr;
    for (CRoomLayer& layer : room->layers)
        if (!layer.deleted && layer.name == name) return &layer;
    return nullptr;
}

KW_LAYER_SEAM CRoomLayer* Layer_CreateAtDepth(CRoom* room, int32_t depth, const char* name) {
    if (!room) return nullptr;
    int32_t id = 0;
    for (const CRoomLayer& layer : room->layers) id = std::max(id, layer.id + 1);
    room->layers.push_back(CRoomLayer{id, name ? name : "", depth});
    return &room->layers.back();
}

KW_LAYER_SEAM void Layer_AddInstance(CRoom* room, CRoomLayer* layer, CInstance* instance, bool) {
    if (!room || !layer || !instance || (instance->instanceFlags & INSTANCE_ON_LAYER)) return;
    instance->layer = layer->id;
    instance->instanceFlags |= INSTANCE_ON_LAYER;
}

KW_LAYER_SEAM void Layer_PlaceInstance(CRoom* room, CInstance* instance) {
    if (!room || !instance || (instance->instanceFlags & INSTANCE_ON_LAYER)) return;
    CRoomLayer* layer = Layer_FindById(room, instance->layer);
    int32_t depth = static_cast<int32_t>(instance->depth);
    for (CRoomLayer& l : room->layers)
        if (!layer && !l.deleted && l.depth == depth) layer = &l;
    if (!layer) layer = Layer_CreateAtDepth(room, depth, "");
    Layer_AddInstance(room, layer, instance, true);
}

KW_LAYER_SEAM void Layer_RemoveInstance(CRoom*, CInstance* instance) {
    if (!instance || !(instance->instanceFlags & INSTANCE_ON_LAYER)) return;
    instance->layer = -1;
    instance->instanceFlags &= ~INSTANCE_ON_LAYER;
}

KW_LAYER_SEAM int32_t Layer_GetInstanceLayerId(CRoom*, int32_t) { return -1; }
KW_LAYER_SEAM void Layer_MoveInstanceElement(CRoom*, CInstance*, bool) {}
KW_LAYER_SEAM void Layer_CloneRoomLayers(CRoom* room, CRoom* source) {
    if (room && source) room->layers = source->layers;
}
KW_LAYER_SEAM void Layer_ClearRoom(CRoom* room) {
    if (room) room->layers.clear();
}
KW_LAYER_SEAM void Layer_LoadRoomLayers(CRoom*, uint32_t) {}
KW_LAYER_SEAM void SequenceManager_CreateRoomElements(CRoom*, uint32_t) {}
KW_LAYER_SEAM void Layer_AttachPendingLayers(CRoom*) {}
KW_LAYER_SEAM void Layer_SetupRoomElements(CRoom*) {}
KW_LAYER_SEAM void Layer_DetachPendingLayers(CRoom*) {}
KW_LAYER_SEAM void Layer_DetachRoomInstances(CRoom*) {}
KW_LAYER_SEAM void Layer_UpdateInstanceDepth(CRoom*, CInstance*) {}
KW_LAYER_SEAM void Layer_RemovePendingElements(CRoom*) {}
