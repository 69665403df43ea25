#pragma once
// The calls that rooms make into the layer model: placing instances on layers, copying and
// emptying a room's layers, reading them from the data file, and setting up and tearing down
// their elements as rooms start and end. Room_LayerSeams.cpp answers them over the rooms' plain
// layer lists until the layer model defines them.
#include <cstdint>

class CInstance;
class CRoom;
struct CRoomLayer;

// The instance joins the layer (order: keep the layer's element order by depth).
void Layer_AddInstance(CRoom* room, CRoomLayer* layer, CInstance* instance, bool order);
// The instance joins its stored layer, else the layer at its depth, else a new one there.
void Layer_PlaceInstance(CRoom* room, CInstance* instance);
void Layer_RemoveInstance(CRoom* room, CInstance* instance);
// The id of the layer that holds the instance's element, -1 when none.
int32_t Layer_GetInstanceLayerId(CRoom* room, int32_t instanceId);
// An activated instance's element goes first in its room layer, a deactivated one's last.
void Layer_MoveInstanceElement(CRoom* room, CInstance* instance, bool toFront);
void Layer_CloneRoomLayers(CRoom* room, CRoom* source);
void Layer_ClearRoom(CRoom* room);
// The room record's layer list (an image offset; 0: none).
void Layer_LoadRoomLayers(CRoom* room, uint32_t layerList);
// The room record's sequence list: one sequence element per valid index on a new layer.
void SequenceManager_CreateRoomElements(CRoom* room, uint32_t sequenceList);
// The instance's depth changed: it moves to the layer of its new depth.
void Layer_UpdateInstanceDepth(CRoom* room, CInstance* instance);
// Element removals deferred during a phase take effect (the pending-removal set empties).
void Layer_RemovePendingElements(CRoom* room);
// Room start and end.
void Layer_AttachPendingLayers(CRoom* room);
void Layer_SetupRoomElements(CRoom* room);
void Layer_DetachPendingLayers(CRoom* room);
void Layer_DetachRoomInstances(CRoom* room);
