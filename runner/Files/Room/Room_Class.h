#pragma once
// The room object. One class serves for the room as loaded (an entry of the room table, filled
// from the ROOM chunk and changed only by the room editing routines) and for the live room
// (built from the room as loaded when it is entered, owning the real instances).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Files/Base/Instance_Class.h"
#include "Files/Room/Room_InstanceList.h"
#include "Files/Room/Room_Layers.h"

class CCode;
class CPhysicsWorld;
class IBuffer;

// One of the eight views of a room.
struct RoomView {
    bool visible = false;
    float xview = 0, yview = 0, wview = 640, hview = 480;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    float angle = 0;
    int32_t hborder = 32, vborder = 32, hspeed = -1, vspeed = -1;
    int32_t object = -1;
    int32_t surfaceId = -1;
    int32_t cameraID = -1;
};

constexpr int32_t ROOM_VIEW_COUNT = 8;
constexpr uint32_t ROOM_RECORD_SIZE = 100;

// An instance placed in a room by the game's author: the 48-byte placed-instance record of the
// ROOM chunk. Once loaded, the two code fields hold code-slot indices.
struct RoomInstanceRecord {
    int32_t x = 0, y = 0;
    int32_t object_index = -1;
    uint32_t id = 0;
    int32_t creation_code = -1;
    float xscale = 1, yscale = 1, image_speed = 1;
    int32_t image_index = 0;
    uint32_t colour = 0xFFFFFFFF;
    float angle = 0;
    int32_t pre_creation_code = -1;
};
static_assert(sizeof(RoomInstanceRecord) == 48, "the placed-instance record is 48 bytes in the file");

class CRoom {
public:
    CRoom();
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // Back to the default state: settings, views (their surface ids kept), no record; every
    // instance removed and released, layers and creation order emptied, trees rebuilt.
    void Clear();
    // Fills the room from one ROOM record at `record` (an image offset). False, with one line
    // naming the room and the fault, when the record or a list leaves the image.
    bool LoadFromChunk(uint32_t record, uint32_t roomIndex);
    // Fills this room from `source` (Part of room start, room_duplicate and room_assign).
    void CloneFrom(CRoom* source, bool clearFirst, bool createInstances);
    void AppendCreationOrder(int32_t id, int32_t expected);
    void AddSequenceElement(int32_t id);
    void RemoveSequenceElement(int32_t id);
    void AddEffectLayer(int32_t id);
    void RemoveEffectLayer(int32_t id);
    void ClearEffectLayers();

    // room_instance_add and room_instance_clear, on a room as loaded.
    int32_t AddInstanceRecord(float x, float y, int32_t object);
    void ClearInstanceRecords();

    // Instance lists. The creating routines take the next instance id, keep the instance alive
    // for the collector, append it to the active list and enter it in the instance-id map;
    // no event runs.
    CInstance* CreateInstanceAtDepth(float x, float y, float depth, int32_t object);
    CInstance* CreateInstanceOnLayer(float x, float y, CRoomLayer* layer, int32_t object);
    CInstance* CreateInstance(float x, float y, int32_t object);
    void AddInstance(CInstance* instance);
    void RemoveInstance(CInstance* instance, bool release, bool removeFromLayer, bool checkMembership);
    void DetachCarriedInstance(CInstance* instance, bool removeFromLayer);
    void UnlinkInstance(CInstance* instance);
    void RemoveAllActive(bool keepUI);
    void RemoveAllDeactivated(bool keepUI);
    void RemoveManagedInstances();
    void RemoveDeadInstances(bool flush);
    void ApplyActivationChanges();
    // Clean Up for every persistent instance of the active list (game end).
    void RunGameEndCleanUp();
    // Once per step, before Begin Step: layers scroll, and background, sprite and tilemap
    // elements animate.
    void UpdateLayerScroll();

    // Saved games (Room_SaveState.cpp). Serialise writes one room state; a room with a physics
    // world raises "ERROR: game_save unavailable for rooms using physics" and writes nothing
    // (false). ReadState fills this new room; false, with what it read left for the caller to
    // free, when the state is cut short or makes no sense.
    bool Serialise(IBuffer* buffer);
    static void WriteViewState(const RoomView& view, IBuffer* buffer);
    bool ReadState(IBuffer* buffer, bool isCurrent);
    static bool ReadViewState(RoomView* view, IBuffer* buffer);

    std::string caption;
    int32_t speed = 30;
    int32_t width = 640, height = 480;
    bool persistent = false;
    bool enableViews = false;
    bool clearViewportBackground = false;
    bool clearDisplayBuffer = true;
    RoomView views[ROOM_VIEW_COUNT];
    // Set (empty) when the room's creation code is bound.
    bool hasCreationCodeName = false;
    CCode* creationCode = nullptr; // shared between a room as loaded and its copies
    int32_t creationCodeId = -1;
    // Owned; null when the room has no physics world.
    CPhysicsWorld* physicsWorld = nullptr;
    // Destroys the world the room had and takes ownership of this one (or none).
    void SetPhysicsWorld(CPhysicsWorld* world);
    int32_t physicsGravityX = 0, physicsGravityY = 0;
    float physicsPixToMeters = 0.1f;
    RoomInstanceList active;
    RoomInstanceList deactivated;
    std::vector<int32_t> creationOrder;
    // The ROOM record the room was read from (inside the image) or one the room owns.
    const uint8_t* record = nullptr;
    std::unique_ptr<uint8_t[]> ownedRecord;
    bool ownsRecord = false;
    // The placed-instance records; none (no array) is told apart from an empty array.
    std::shared_ptr<std::vector<RoomInstanceRecord>> instanceRecords;
    std::string name;
    int16_t formatVersion = 4;
    RoomLayers layers;
    std::vector<int32_t> sequenceElementIds;
    std::vector<int32_t> effectLayerIds;
};

// The dead count (instances flagged destroyed, not yet removed) and the deferred destructions
// pending in a rollback session. CRoom::RemoveDeadInstances reads and resets them.
extern int32_t g_PendingDestroyCount;
extern int32_t g_DeferredDestroyCount;
// More than this many removals at once drop and rebuild the collision trees.
constexpr int32_t ROOM_TREE_REBUILD_THRESHOLD = 250;

// Frame flags that the Parts leave to the room flow: carried into the room being entered, and
// outside the room at the last Outside Room test.
constexpr uint32_t INSTANCE_CARRIED_IN = 0x100;
constexpr uint32_t INSTANCE_OUTSIDE_ROOM = 0x2000;
constexpr uint32_t INSTANCE_UI_SPACE = INSTANCE_COLLISION_SPACE_1;
constexpr uint32_t INSTANCE_CLEANED_UP = 0x80;
