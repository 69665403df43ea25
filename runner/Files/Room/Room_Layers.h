#pragma once
// The game speed: frames per second and the timing of the last frame. The main thread writes
// it; other threads (the collector's pacing) read it through GameSpeed_GetFPS. Below it, the
// layers of rooms and their elements.
#include <atomic>
#include <cstdint>

#include "Files/Code/Code_RValue.h"
#include "Files/Object/Object_Class.h"

struct GameSpeed {
    // Target frames per second; 0 or less: no target, the measured rate counts.
    std::atomic<double> fps{0.0};
    // Frames advance by the nominal period of fps; on from program start.
    bool fixedRate = true;
    // Time of the last frame and its length, microseconds on the runner's clock.
    std::atomic<int64_t> lastTick{0};
    std::atomic<int64_t> frameLength{0};
};

extern GameSpeed g_GameSpeed;

namespace FrameTimer {
// Restarts the frame timing at the current time (0 without a target speed).
void Init();
} // namespace FrameTimer

// Once per frame: the target's nominal period is added, or without one the clock is read.
void GameSpeed_Update();
// The target when there is one; else the rate of the last frame; else 30.
double GameSpeed_GetFPS();
// A new target, restarting the frame timing.
void GameSpeed_SetFPS(double fps);
// The speed in whole frames per second, for the frame pacing and the collector thread. The
// speed comes from the data file's header or from a script and may be any double: NaN reads
// as 0 and larger magnitudes are held to the range of int32_t.
int32_t GameSpeed_GetWholeFPS();

// ---- Layers and layer elements ----
// Everything a room shows is organised in layers: each room keeps its layers in a list ordered
// by depth (smallest first) and indexes layers, elements and instance elements by id. Layer and
// element records come from per-kind pools and go back to them; element ids are never reused.
// Main thread only.

class CRoom;
class CInstance;
class IBuffer;
struct CRoomLayer;
class Layer_GCProxy;

// Layer kinds are bits matched against a draw pass's mask.
constexpr int32_t LAYER_KIND_ROOM = 1;
constexpr int32_t LAYER_KIND_UI_VIEW = 2;
constexpr int32_t LAYER_KIND_UI_SCREEN = 4;

enum LayerElementKind : int32_t {
    LAYER_ELEMENT_BACKGROUND = 1,
    LAYER_ELEMENT_INSTANCE = 2,
    LAYER_ELEMENT_LEGACY_TILES = 3, // reserved: nothing creates one
    LAYER_ELEMENT_SPRITE = 4,
    LAYER_ELEMENT_TILEMAP = 5,
    LAYER_ELEMENT_PARTICLES = 6,
    LAYER_ELEMENT_TILE = 7,
    LAYER_ELEMENT_SEQUENCE = 8,
    LAYER_ELEMENT_TEXT = 9,
};
constexpr int32_t LAYER_ELEMENT_KIND_COUNT = 10;
// Set in `kind` while the element waits in the pending-removal set.
constexpr int32_t LAYER_ELEMENT_PENDING_REMOVAL = 0x10000;

struct LayerEffectParam {
    char* name = nullptr; // owned
    int32_t type = 1;     // 1 float values, 4 text values
    int32_t count = 0;
    void* values = nullptr; // owned: count floats, or count owned texts
};

struct LayerEffectParams {
    char* effectType = nullptr; // owned
    int32_t count = 0;
    LayerEffectParam* params = nullptr; // owned
    uint8_t singleLayer = 1;            // 0 on an effect layer: the effect applies below it
};
void LayerEffectParams_Free(LayerEffectParams* params);
LayerEffectParams* LayerEffectParams_Copy(const LayerEffectParams* params);

struct LayerElement {
    int32_t kind = 0; // LayerElementKind, plus LAYER_ELEMENT_PENDING_REMOVAL
    int32_t id = -1;
    uint8_t visible = 1;
    uint8_t setUp = 0;
    int32_t elementOrder = 0;   // UI layers: larger keys first
    const char* name = nullptr; // never owned
    CRoomLayer* layer = nullptr;
    void* uiItem = nullptr;
    float* clipRect = nullptr; // owned: x0, y0, x1, y1
    LayerElement* next = nullptr;
    LayerElement* prev = nullptr;

    int32_t Kind() const { return kind & 0xFFFF; }
};

struct BackgroundRecord {
    uint8_t visible, foreground;
    int32_t sprite;
    uint8_t htiled, vtiled;
    float xscale, yscale;
    uint8_t stretch;
    int32_t blend; // 0x00BBGGRR
    float alpha;
    float imageIndex, imageSpeed;
    int32_t speedType;
};

struct BackgroundElement : LayerElement {
    BackgroundRecord* record = nullptr; // owned
};

struct InstanceElement : LayerElement {
    int32_t instanceId = -1;
    CInstance* instance = nullptr;
};

struct LegacyTileElement : LayerElement {};

struct SpriteElement : LayerElement {
    int32_t sprite = -1;
    float frameTime = 0;
    float headDirection = 1;
    float imageIndex = 0;
    float imageSpeed = 1;
    int32_t speedType = 0;
    float xscale = 1, yscale = 1;
    float angle = 0;
    int32_t blend = -1;
    float alpha = 1;
    float x = 0, y = 0;
    uint8_t htiled = 0, vtiled = 0;
    float tileRect[4] = {0, 0, 0, 0};
};

struct TilemapElement : LayerElement {
    int32_t tileSet = -1;
    int32_t maskSprite = -1;
    float x = 0, y = 0;
    int32_t width = 0, height = 0;
    float frame = 0;
    // width x height TileValue words; run-length coded while it points into the data file.
    uint32_t* cells = nullptr;
    uint32_t tileMask = 0x7FFFFFFF;
};

struct ParticleElement : LayerElement {
    int32_t systemId = -1;
    int32_t systemAsset = -1;
    float xscale = 1, yscale = 1;
    float angle = 0;
    int32_t blend = 0xFFFFFF;
    float alpha = 1;
    float x = 0, y = 0;
};

struct TileElement : LayerElement {
    uint8_t tileVisible = 0;
    int32_t sprite = -1;
    float x = 0, y = 0;
    int32_t width = 0, height = 0;
    float xscale = 1, yscale = 1;
    float unused = 0; // kept, copied and saved; read by nothing
    int32_t blend = -1;
    float alpha = 1;
    int32_t left = 0, top = 0;
};

struct SequenceElement : LayerElement {
    int32_t sequence = -1;
    int32_t instanceId = -1;
    float speedScale = 1;
    int32_t speedType = 0;
    float xscale = 1, yscale = 1;
    float angle = 0;
    int32_t blend = -1;
    float alpha = 1;
    float x = 0, y = 0;
    float headPosition = 0;
    uint64_t dirtyFlags = 0;
};

struct TextElement : LayerElement {
    float x = 0, y = 0;
    int32_t font = -1;
    float xscale = 1, yscale = 1;
    float angle = 0;
    int32_t blend = 0xFFFFFF;
    float alpha = 1;
    float xorigin = 0, yorigin = 0;
    int32_t origin = 0;
    const char* text = nullptr; // owned unless it lies inside the data file
    int32_t alignment = 0;      // horizontal in bits 0-7, vertical in bits 8-15
    float charSpacing = 0, lineSpacing = 0, paragraphSpacing = 0;
    float frameWidth = -1, frameHeight = -1;
    uint8_t wrap = 0;
    int32_t wrapMode = 0;
};

struct LayerElementList {
    LayerElement* first = nullptr;
    LayerElement* last = nullptr;
    int32_t count = 0;
};

struct CRoomLayer {
    CRoomLayer();
    ~CRoomLayer();
    CRoomLayer(const CRoomLayer&) = delete;
    CRoomLayer& operator=(const CRoomLayer&) = delete;

    // Releases the name (unless the data file holds it), the effect description and the
    // proxy; the caller has removed the elements.
    static void Clear(CRoomLayer* layer);
    // Script_CheckReference, then the store with the proxy as the collector's container.
    static void SetScriptBegin(CRoomLayer* layer, const RValue* value);
    static void SetScriptEnd(CRoomLayer* layer, const RValue* value);
    static bool HasScriptBegin(const CRoomLayer* layer);
    static bool HasScriptEnd(const CRoomLayer* layer);
    // The effect value (a proxy is made when it is an object).
    static void SetEffect(CRoomLayer* layer, const RValue* value);

    int32_t id = -1;
    int32_t depth = 0;
    float x = 0, y = 0;
    float hspeed = 0, vspeed = 0;
    uint8_t visible = 1;
    uint8_t destroying = 0;
    int32_t savedViewport[4] = {0, 0, 0, 0};
    float savedCameraView[4] = {0, 0, 0, 0};
    uint8_t dynamic = 0;
    int32_t kind = LAYER_KIND_ROOM;
    const char* name = nullptr; // owned unless it lies inside the data file
    RValue scriptBegin;
    RValue scriptEnd;
    uint8_t effectEnabled = 1;
    uint8_t effectEnabledRequested = 1;
    RValue effect;
    LayerEffectParams* effectParams = nullptr;
    int32_t shader = -1;
    int32_t effectSystem = -1; // the particle system legacy effects use on this layer
    LayerElementList elements;
    CRoomLayer* next = nullptr;
    CRoomLayer* prev = nullptr;
    Layer_GCProxy* gcProxy = nullptr;
};

struct CRoomLayerList {
    CRoomLayer* first = nullptr;
    CRoomLayer* last = nullptr;
    int32_t count = 0;
};

using LayerIdMap = OpenMap<int32_t, CRoomLayer*, Hash_Int>;
using ElementIdMap = OpenMap<int32_t, LayerElement*, Hash_Int>;
using InstanceElementMap = OpenMap<int32_t, InstanceElement*, Hash_Int>;

// A room's layers: the list in depth order, the three id maps and the last element found by id.
struct RoomLayers {
    CRoomLayerList list;
    LayerIdMap layerIds{8};
    ElementIdMap elementIds{8};
    InstanceElementMap instanceIds{8};
    LayerElement* lastFound = nullptr;
};

// Keeps a layer's script and effect values alive for the collector while the layer holds them.
Layer_GCProxy* Layer_GCProxy_Create(CRoomLayer* layer);
void Layer_GCProxy_Detach(Layer_GCProxy* proxy);

// The next element id; never reset, never reused.
extern int32_t g_ElementIdCounter;
// The largest layer id the data file used, and the last id given to a run-time layer.
extern int32_t g_LayerIdFloor;
extern int32_t g_LayerIdCounter;
// UI layers waiting between rooms.
extern CRoomLayerList g_PendingLayers;
// The room index the layer built-ins act on, -1 the current room.
extern int32_t g_LayerTargetRoom;
// Self and other of layer begin and end scripts; made on demand.
extern CInstance* g_LayerScriptInstance;
void Layer_MakeScriptInstance();
// Layers drawn at one depth instead of their own (layer_force_draw_depth).
extern bool g_ForceLayerDepth;
extern float g_ForcedLayerDepth;

// Pools. Once only: later calls do nothing.
void Layer_InitPools();
// Shutdown: every free record (and its clip rectangle) is freed; the pools start over.
void Layer_FreePools();
// Free records of a pool (kind 0: layers) and its growth count, for tests and diagnostics.
int32_t Layer_PoolFreeCount(int32_t kind);
int32_t Layer_PoolGrowth(int32_t kind);
CRoomLayer* Layer_NewLayer();
LayerElement* Layer_NewElement(int32_t kind);
ParticleElement* Layer_NewParticleElement();
SequenceElement* Layer_NewSequenceElement();
SpriteElement* Layer_NewSpriteElement();
TextElement* Layer_NewTextElement();
// Back to the pool with fresh values (clip rectangle released).
void Layer_ReleaseElement(LayerElement* element);
void Layer_ReleaseLayer(CRoomLayer* layer);

// Whole rooms.
void Layer_CloneRoomLayers(CRoom* room, CRoom* source);
void Layer_ClearRoom(CRoom* room);

// The data file: the room record's layer list (an image offset, 0 none). False, with one line
// naming the room and the fault, when a record leaves the image or makes no sense.
bool Layer_LoadRoomLayers(CRoom* room, uint32_t layerList);
// Decodes run-length cells into `count` words, reading no further than sourceEnd. Answers the
// number of words written.
int32_t TileData_DecodeRLE(const uint8_t* source, const uint8_t* sourceEnd, uint32_t* destination, int32_t count);
// The cells of a tilemap that still point into the data file are decoded into an owned array.
void TilemapElement_DecodeCells(TilemapElement* element);

// Room start and end.
void Layer_SetupRoomElements(CRoom* room);
void Layer_SetupElement(CRoom* room, CRoomLayer* layer, LayerElement* element);
void Layer_TeardownElement(CRoom* room, LayerElement* element);
void Layer_DetachRoomInstances(CRoom* room);
void Layer_DetachPendingLayers(CRoom* room);
void Layer_AttachPendingLayers(CRoom* room);

// Lookups: null or -1 for a null room or no match.
CRoom* Layer_GetTargetRoom();
CRoomLayer* Layer_FindById(CRoom* room, int32_t id);
CRoomLayer* Layer_FindByName(CRoom* room, const char* name);
CRoomLayer* Layer_FindByDepth(CRoom* room, int32_t depth, bool dynamicOnly);
LayerElement* Layer_FindElement(CRoom* room, int32_t id, CRoomLayer** layerOut);
int32_t Layer_GetInstanceLayerId(CRoom* room, int32_t instanceId);

// Layers.
// Links a layer into the room's list by the depth rule and enters it in the layer-id map.
void Layer_LinkByDepth(CRoom* room, CRoomLayer* layer);
CRoomLayer* Layer_Create(CRoom* room, int32_t depth, const char* name, int32_t kind);
CRoomLayer* Layer_CreateAtDepth(CRoom* room, int32_t depth);
void Layer_Destroy(CRoom* room, int32_t id);
void Layer_SetDepth(CRoom* room, CRoomLayer* layer, int32_t depth, bool merge);

// Elements.
void Layer_LinkElement(CRoom* room, CRoomLayer* layer, LayerElement* element, bool append);
// Out of its layer's list; the maps keep it.
void Layer_UnlinkElement(LayerElement* element);
int32_t Layer_AddElement(CRoom* room, CRoomLayer* layer, LayerElement* element, bool setUp);
int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, LayerElement* element, bool setUp, bool create);
void Layer_RemoveElement(CRoom* room, CRoomLayer* layer, LayerElement* element, bool destroyInstance, bool clearPending);
void Layer_RemoveElementById(CRoom* room, int32_t id, bool freeEmptyDynamic, bool destroyInstance, bool clearPending);
void Layer_RemovePendingElement(CRoom* room, LayerElement* element, bool freeEmptyDynamic, bool destroyInstance,
                                bool clearPending);
// The element waits for the end of the phase (bit 16 of its kind set).
void Layer_QueueElementRemoval(LayerElement* element);
// After a phase: every queued element is removed from the current room.
void Layer_RemovePendingElements();

// Instances.
void Layer_PlaceInstance(CRoom* room, CInstance* instance);
void Layer_AddInstance(CRoom* room, CRoomLayer* layer, CInstance* instance, int32_t order);
void Layer_RemoveInstance(CRoom* room, CInstance* instance);
void Layer_RemoveInstanceFromLayer(CRoom* room, CRoomLayer* layer, CInstance* instance);
void Layer_UpdateInstanceDepth(CRoom* room, CInstance* instance);
void Layer_ReorderInstanceElement(CRoom* room, CInstance* instance);

// A stored script value copied into a built-in's result.
void Layer_CopyScriptValue(RValue* result, const RValue* value);

// Around the drawing of a layer (only view-space UI layers do anything).
void Layer_PushViewSpace(CRoomLayer* layer);
void Layer_PopViewSpace(CRoomLayer* layer);
void TilemapElement_Resize(TilemapElement* element, int32_t width, int32_t height);
// Saved games (Room_SaveState.cpp): one layer state with its background, tilemap, sprite and
// tile elements. The reader links the layer into the room (when given) only once the whole
// state is read: a state cut short or making no sense gives null and leaves nothing behind.
void Layer_WriteState(CRoomLayer* layer, IBuffer* buffer);
void Layer_WriteBackgroundState(const BackgroundRecord* record, IBuffer* buffer);
CRoomLayer* Layer_ReadFromBuffer(CRoom* room, IBuffer* buffer);
