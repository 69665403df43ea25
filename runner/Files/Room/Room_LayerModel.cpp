// Layers and elements: the records and their pools, the collector's proxy of a layer, the id
// counters, and the routines that find, create, reorder and remove layers and elements of a
// room and put instances on layers. Every linked element is in its room's element-id map, an
// instance element also in the instance-id map; an instance is on at most one layer.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unordered_set>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/GC_ValueProxy.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Object/Object_Main.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sequence/Sequence_Manager.h"

int32_t g_ElementIdCounter = 0;
int32_t g_LayerIdFloor = 0;
int32_t g_LayerIdCounter = 0;
CRoomLayerList g_PendingLayers;
int32_t g_LayerTargetRoom = -1;
CInstance* g_LayerScriptInstance = nullptr;

// ---- The collector's proxy ----

class Layer_GCProxy : public GCValueProxy {
public:
    explicit Layer_GCProxy(CRoomLayer* layer)
        : GCValueProxy(&layer->scriptBegin, &layer->scriptEnd, &layer->effect), layer(layer) {}

    CRoomLayer* layer;
};

Layer_GCProxy* Layer_GCProxy_Create(CRoomLayer* layer) { return new Layer_GCProxy(layer); }

void Layer_GCProxy_Detach(Layer_GCProxy* proxy) {
    if (!proxy) return;
    proxy->layer = nullptr;
    proxy->DetachOwner();
}

// ---- Records ----

CRoomLayer::CRoomLayer() {
    scriptBegin.flags = scriptEnd.flags = effect.flags = 0;
    RValue_InitReal(&scriptBegin, -1);
    RValue_InitReal(&scriptEnd, -1);
    RValue_InitUndefined(&effect);
}

CRoomLayer::~CRoomLayer() {
    RValue_Release(&scriptBegin);
    RValue_Release(&scriptEnd);
    RValue_Release(&effect);
}

void LayerEffectParams_Free(LayerEffectParams* params) {
    if (!params) return;
    for (int32_t i = 0; i < params->count; ++i) {
        LayerEffectParam& p = params->params[i];
        if (p.type == 4)
            for (int32_t k = 0; k < p.count; ++k) std::free(static_cast<char**>(p.values)[k]);
        std::free(p.values);
        std::free(p.name);
    }
    std::free(params->params);
    std::free(params->effectType);
    delete params;
}

namespace {
char* Duplicate(const char* text) { return text ? strdup(text) : nullptr; }
} // namespace

LayerEffectParams* LayerEffectParams_Copy(const LayerEffectParams* source) {
    if (!source) return nullptr;
    auto* copy = new LayerEffectParams(*source);
    copy->effectType = Duplicate(source->effectType);
    copy->params = source->count > 0 ? static_cast<LayerEffectParam*>(std::calloc(static_cast<size_t>(source->count), sizeof(LayerEffectParam))) : nullptr;
    for (int32_t i = 0; i < source->count; ++i) {
        const LayerEffectParam& from = source->params[i];
        LayerEffectParam& to = copy->params[i];
        to = from;
        to.name = Duplicate(from.name);
        if (from.count <= 0 || !from.values) {
            to.values = nullptr;
            continue;
        }
        if (from.type == 4) {
            auto** texts = static_cast<char**>(std::calloc(static_cast<size_t>(from.count), sizeof(char*)));
            for (int32_t k = 0; k < from.count; ++k) texts[k] = Duplicate(static_cast<char**>(from.values)[k]);
            to.values = texts;
        } else {
            to.values = std::malloc(sizeof(float) * static_cast<size_t>(from.count));
            std::memcpy(to.values, from.values, sizeof(float) * static_cast<size_t>(from.count));
        }
    }
    return copy;
}

void CRoomLayer::Clear(CRoomLayer* layer) {
    if (!layer) return;
    if (layer->name && !GameData_Contains(layer->name)) std::free(const_cast<char*>(layer->name));
    layer->name = nullptr;
    LayerEffectParams_Free(layer->effectParams);
    layer->effectParams = nullptr;
    Layer_GCProxy_Detach(layer->gcProxy);
    layer->gcProxy = nullptr;
}

namespace {

bool IsObject(const RValue* v) { return RValue_Kind(v) == VALUE_OBJECT && v->obj; }

void StoreLayerValue(CRoomLayer* layer, RValue* slot, const RValue* value) {
    if (IsObject(value) && !layer->gcProxy) layer->gcProxy = Layer_GCProxy_Create(layer);
    GC_PushContainer(layer->gcProxy);
    RValue_Assign(slot, value);
    GC_PopContainers(1);
}

bool HasScript(const RValue* v) {
    if (IsObject(v)) return v->obj->IsMethod();
    return Arg_GetInt32(v, 0) >= 0;
}

} // namespace

void CRoomLayer::SetScriptBegin(CRoomLayer* layer, const RValue* value) {
    if (layer && Script_CheckReference(value, "layer_script_begin")) StoreLayerValue(layer, &layer->scriptBegin, value);
}

void CRoomLayer::SetScriptEnd(CRoomLayer* layer, const RValue* value) {
    if (layer && Script_CheckReference(value, "layer_script_end")) StoreLayerValue(layer, &layer->scriptEnd, value);
}

bool CRoomLayer::HasScriptBegin(const CRoomLayer* layer) { return layer && HasScript(&layer->scriptBegin); }
bool CRoomLayer::HasScriptEnd(const CRoomLayer* layer) { return layer && HasScript(&layer->scriptEnd); }

void CRoomLayer::SetEffect(CRoomLayer* layer, const RValue* value) {
    if (layer) StoreLayerValue(layer, &layer->effect, value);
}

void Layer_CopyScriptValue(RValue* result, const RValue* value) { RValue_Assign(result, value); }

// ---- Pools ----

namespace {

struct ElementPool {
    LayerElement* free = nullptr;
    int32_t freeCount = 0;
    int32_t growth = 0;
};

constexpr int32_t kPoolStart[LAYER_ELEMENT_KIND_COUNT] = {32, 32, 256, 32, 64, 32, 32, 1024, 32, 32};

ElementPool g_ElementPools[LAYER_ELEMENT_KIND_COUNT];
CRoomLayer* g_LayerPool = nullptr;
int32_t g_LayerPoolFree = 0;
int32_t g_LayerPoolGrowth = 0;
bool g_LayerPoolsReady = false;

template <typename T>
LayerElement* Fresh(int32_t kind) {
    auto* e = new T();
    e->kind = kind;
    return e;
}

LayerElement* MakeElement(int32_t kind) {
    switch (kind) {
    case LAYER_ELEMENT_BACKGROUND: return Fresh<BackgroundElement>(kind);
    case LAYER_ELEMENT_INSTANCE: return Fresh<InstanceElement>(kind);
    case LAYER_ELEMENT_LEGACY_TILES: return Fresh<LegacyTileElement>(kind);
    case LAYER_ELEMENT_SPRITE: return Fresh<SpriteElement>(kind);
    case LAYER_ELEMENT_TILEMAP: return Fresh<TilemapElement>(kind);
    case LAYER_ELEMENT_PARTICLES: return Fresh<ParticleElement>(kind);
    case LAYER_ELEMENT_TILE: return Fresh<TileElement>(kind);
    case LAYER_ELEMENT_SEQUENCE: return Fresh<SequenceElement>(kind);
    case LAYER_ELEMENT_TEXT: return Fresh<TextElement>(kind);
    default: return nullptr;
    }
}

// Records are deleted through their own type: the header has no virtual destructor.
void DeleteElement(LayerElement* e) {
    switch (e->Kind()) {
    case LAYER_ELEMENT_BACKGROUND: delete static_cast<BackgroundElement*>(e); break;
    case LAYER_ELEMENT_INSTANCE: delete static_cast<InstanceElement*>(e); break;
    case LAYER_ELEMENT_LEGACY_TILES: delete static_cast<LegacyTileElement*>(e); break;
    case LAYER_ELEMENT_SPRITE: delete static_cast<SpriteElement*>(e); break;
    case LAYER_ELEMENT_TILEMAP: delete static_cast<TilemapElement*>(e); break;
    case LAYER_ELEMENT_PARTICLES: delete static_cast<ParticleElement*>(e); break;
    case LAYER_ELEMENT_TILE: delete static_cast<TileElement*>(e); break;
    case LAYER_ELEMENT_SEQUENCE: delete static_cast<SequenceElement*>(e); break;
    case LAYER_ELEMENT_TEXT: delete static_cast<TextElement*>(e); break;
    default: break;
    }
}

template <typename T>
void Reset(LayerElement* e, int32_t kind) {
    *static_cast<T*>(e) = T();
    e->kind = kind;
}

void ResetElement(LayerElement* e, int32_t kind) {
    switch (kind) {
    case LAYER_ELEMENT_BACKGROUND: Reset<BackgroundElement>(e, kind); break;
    case LAYER_ELEMENT_INSTANCE: Reset<InstanceElement>(e, kind); break;
    case LAYER_ELEMENT_LEGACY_TILES: Reset<LegacyTileElement>(e, kind); break;
    case LAYER_ELEMENT_SPRITE: Reset<SpriteElement>(e, kind); break;
    case LAYER_ELEMENT_TILEMAP: Reset<TilemapElement>(e, kind); break;
    case LAYER_ELEMENT_PARTICLES: Reset<ParticleElement>(e, kind); break;
    case LAYER_ELEMENT_TILE: Reset<TileElement>(e, kind); break;
    case LAYER_ELEMENT_SEQUENCE: Reset<SequenceElement>(e, kind); break;
    case LAYER_ELEMENT_TEXT: Reset<TextElement>(e, kind); break;
    default: break;
    }
}

void PushFree(ElementPool& pool, LayerElement* e) {
    e->next = pool.free;
    e->prev = nullptr;
    if (pool.free) pool.free->prev = e;
    pool.free = e;
    ++pool.freeCount;
}

void FillElements(int32_t kind, int32_t n) {
    for (int32_t i = 0; i < n; ++i) PushFree(g_ElementPools[kind], MakeElement(kind));
}

void PushFreeLayer(CRoomLayer* layer) {
    layer->next = g_LayerPool;
    layer->prev = nullptr;
    g_LayerPool = layer;
    ++g_LayerPoolFree;
}

void FillLayers(int32_t n) {
    for (int32_t i = 0; i < n; ++i) PushFreeLayer(new CRoomLayer());
}

void DropLayerScriptInstance() {
    // With the collector on the instance is a collected object: forgetting it lets it go.
    if (!GCEnabled) delete g_LayerScriptInstance;
    g_LayerScriptInstance = nullptr;
}


// Fresh values, references released; the layer's own fields of Clear are the caller's.
void ResetLayer(CRoomLayer* layer) {
    RValue_AssignReal(&layer->scriptBegin, -1);
    RValue_AssignReal(&layer->scriptEnd, -1);
    RValue_AssignUndefined(&layer->effect);
    layer->id = -1;
    layer->depth = 0;
    layer->x = layer->y = layer->hspeed = layer->vspeed = 0;
    layer->visible = 1;
    layer->destroying = 0;
    std::memset(layer->savedViewport, 0, sizeof(layer->savedViewport));
    std::memset(layer->savedCameraView, 0, sizeof(layer->savedCameraView));
    layer->dynamic = 0;
    layer->kind = LAYER_KIND_ROOM;
    layer->name = nullptr;
    layer->effectEnabled = layer->effectEnabledRequested = 1;
    layer->effectParams = nullptr;
    layer->shader = -1;
    layer->effectSystem = -1;
    layer->elements = LayerElementList{};
    layer->next = layer->prev = nullptr;
    layer->gcProxy = nullptr;
}

} // namespace

void Layer_InitPools() {
    if (g_LayerPoolsReady) return;
    g_LayerPoolsReady = true;
    FillLayers(32);
    g_LayerPoolGrowth = 32;
    for (int32_t kind = 1; kind < LAYER_ELEMENT_KIND_COUNT; ++kind) {
        FillElements(kind, kPoolStart[kind]);
        g_ElementPools[kind].growth = kPoolStart[kind];
    }
    if (g_LayerScriptInstance) DropLayerScriptInstance();
}

void Layer_FreePools() {
    for (int32_t kind = 1; kind < LAYER_ELEMENT_KIND_COUNT; ++kind) {
        ElementPool& pool = g_ElementPools[kind];
        while (LayerElement* e = pool.free) {
            pool.free = e->next;
            delete[] e->clipRect;
            DeleteElement(e);
        }
        pool = ElementPool{};
    }
    while (CRoomLayer* l = g_LayerPool) {
        g_LayerPool = l->next;
        delete l;
    }
    g_LayerPoolFree = g_LayerPoolGrowth = 0;
    g_LayerPoolsReady = false;
}

int32_t Layer_PoolFreeCount(int32_t kind) {
    if (kind == 0) return g_LayerPoolFree;
    return kind > 0 && kind < LAYER_ELEMENT_KIND_COUNT ? g_ElementPools[kind].freeCount : 0;
}

int32_t Layer_PoolGrowth(int32_t kind) {
    if (kind == 0) return g_LayerPoolGrowth;
    return kind > 0 && kind < LAYER_ELEMENT_KIND_COUNT ? g_ElementPools[kind].growth : 0;
}

CRoomLayer* Layer_NewLayer() {
    Layer_InitPools();
    if (!g_LayerPool) {
        FillLayers(g_LayerPoolGrowth);
        g_LayerPoolGrowth *= 2;
    }
    CRoomLayer* layer = g_LayerPool;
    g_LayerPool = layer->next;
    --g_LayerPoolFree;
    layer->next = layer->prev = nullptr;
    return layer;
}

LayerElement* Layer_NewElement(int32_t kind) {
    if (kind <= 0 || kind >= LAYER_ELEMENT_KIND_COUNT) return nullptr;
    Layer_InitPools();
    ElementPool& pool = g_ElementPools[kind];
    if (!pool.free) {
        FillElements(kind, pool.growth);
        pool.growth *= 2;
    }
    LayerElement* e = pool.free;
    pool.free = e->next;
    if (pool.free) pool.free->prev = nullptr;
    --pool.freeCount;
    e->next = e->prev = nullptr;
    return e;
}

ParticleElement* Layer_NewParticleElement() { return static_cast<ParticleElement*>(Layer_NewElement(LAYER_ELEMENT_PARTICLES)); }
SequenceElement* Layer_NewSequenceElement() { return static_cast<SequenceElement*>(Layer_NewElement(LAYER_ELEMENT_SEQUENCE)); }
SpriteElement* Layer_NewSpriteElement() { return static_cast<SpriteElement*>(Layer_NewElement(LAYER_ELEMENT_SPRITE)); }
TextElement* Layer_NewTextElement() { return static_cast<TextElement*>(Layer_NewElement(LAYER_ELEMENT_TEXT)); }

void Layer_ReleaseElement(LayerElement* e) {
    if (!e) return;
    int32_t kind = e->Kind();
    if (kind <= 0 || kind >= LAYER_ELEMENT_KIND_COUNT) return;
    delete[] e->clipRect;
    ResetElement(e, kind);
    PushFree(g_ElementPools[kind], e);
}

void Layer_ReleaseLayer(CRoomLayer* layer) {
    if (!layer) return;
    ResetLayer(layer);
    PushFreeLayer(layer);
}

// ---- Lists ----

namespace {

template <typename List, typename Node>
void Unlink(List& list, Node* n) {
    if (n->prev) n->prev->next = n->next;
    else list.first = n->next;
    if (n->next) n->next->prev = n->prev;
    else list.last = n->prev;
    n->next = n->prev = nullptr;
    --list.count;
}

// Before `before`, or at the end when it is null.
template <typename List, typename Node>
void InsertBefore(List& list, Node* n, Node* before) {
    n->next = before;
    n->prev = before ? before->prev : list.last;
    if (n->prev) n->prev->next = n;
    else list.first = n;
    if (before) before->prev = n;
    else list.last = n;
    ++list.count;
}

template <typename List, typename Node>
void InsertAfter(List& list, Node* n, Node* after) {
    InsertBefore(list, n, after ? after->next : list.first);
}

bool IsInstanceElement(const LayerElement* e) { return e && e->kind == LAYER_ELEMENT_INSTANCE; }

CInstance* InstanceOf(const LayerElement* e) {
    return IsInstanceElement(e) ? static_cast<const InstanceElement*>(e)->instance : nullptr;
}

bool InDeactivatedList(const LayerElement* e) {
    CInstance* i = InstanceOf(e);
    return i && (i->instanceFlags & INSTANCE_IN_DEACTIVATED_LIST);
}

constexpr uint32_t kLayerFlags = INSTANCE_ON_LAYER | INSTANCE_COLLISION_SPACE_1 | INSTANCE_COLLISION_SPACE_2;

void PutOnLayer(CInstance* instance, const CRoomLayer* layer) {
    instance->instanceFlags |= INSTANCE_ON_LAYER;
    instance->layer = layer->id;
    if (layer->kind == LAYER_KIND_ROOM) instance->instanceFlags &= ~INSTANCE_COLLISION_SPACE_1;
    else instance->instanceFlags |= INSTANCE_COLLISION_SPACE_1;
    if (layer->kind == LAYER_KIND_UI_SCREEN) instance->instanceFlags |= INSTANCE_COLLISION_SPACE_2;
    else instance->instanceFlags &= ~INSTANCE_COLLISION_SPACE_2;
}

void TakeOffLayer(CInstance* instance) {
    instance->instanceFlags &= ~kLayerFlags;
    instance->layer = -1;
}

void EnterElementInMaps(CRoom* room, LayerElement* e) {
    room->layers.elementIds.Insert(e->id, e);
    if (IsInstanceElement(e)) {
        auto* ie = static_cast<InstanceElement*>(e);
        room->layers.instanceIds.Insert(ie->instanceId, ie);
    }
}

// Out of both maps; an instance-map entry is dropped only when it is this element's.
void LeaveMaps(CRoom* room, LayerElement* e) {
    room->layers.elementIds.Remove(e->id);
    if (IsInstanceElement(e)) {
        auto* ie = static_cast<InstanceElement*>(e);
        InstanceElement** found = room->layers.instanceIds.Find(ie->instanceId);
        if (found && *found == ie) room->layers.instanceIds.Remove(ie->instanceId);
    }
    if (room->layers.lastFound == e) room->layers.lastFound = nullptr;
}

void AddSequenceId(CRoom* room, int32_t id) { room->sequenceElementIds.push_back(id); }

void RemoveSequenceId(CRoom* room, int32_t id) {
    auto& ids = room->sequenceElementIds;
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == id) {
            ids[i] = ids.back();
            ids.pop_back();
            return;
        }
}

std::unordered_set<LayerElement*>& PendingRemovals() {
    static auto* set = new std::unordered_set<LayerElement*>();
    return *set;
}

} // namespace

// The depth rule: room layers in ascending depth (a new one after its equals); UI layers ahead
// of the first room layer, in ascending depth among themselves.
void Layer_LinkByDepth(CRoom* room, CRoomLayer* n) {
    CRoomLayer* at = room->layers.list.first;
    for (; at; at = at->next)
        if ((n->kind != LAYER_KIND_ROOM || at->kind == LAYER_KIND_ROOM) &&
            (n->depth < at->depth || (n->kind != LAYER_KIND_ROOM && at->kind == LAYER_KIND_ROOM)))
            break;
    InsertBefore(room->layers.list, n, at);
    room->layers.layerIds.Insert(n->id, n);
}

// ---- Lookups ----

void Layer_MakeScriptInstance() {
    if (!g_LayerScriptInstance) g_LayerScriptInstance = new CInstance(0, 0, 0, g_InternalObjectIndex, false);
}

CRoom* Layer_GetTargetRoom() {
    if (g_LayerTargetRoom == -1) return g_CurrentRoom;
    // A kept persistent room is changed in place; any other room is changed as loaded, before
    // it starts.
    CRoom* live = Run_GetLiveRoom(g_LayerTargetRoom);
    if (live && live->persistent) return live;
    if (CRoom* loaded = Room_GetByIndex(g_LayerTargetRoom)) return loaded;
    return g_CurrentRoom;
}

CRoomLayer* Layer_FindById(CRoom* room, int32_t id) {
    if (!room) return nullptr;
    CRoomLayer** found = room->layers.layerIds.Find(id);
    return found ? *found : nullptr;
}

CRoomLayer* Layer_FindByName(CRoom* room, const char* name) {
    if (!room || !name) return nullptr;
    for (CRoomLayer* l = room->layers.list.first; l; l = l->next)
        if (l->name && strcasecmp(l->name, name) == 0) return l;
    return nullptr;
}

CRoomLayer* Layer_FindByDepth(CRoom* room, int32_t depth, bool dynamicOnly) {
    if (!room) return nullptr;
    for (CRoomLayer* l = room->layers.list.first; l; l = l->next) {
        if (l->depth > depth) break;
        if (l->depth == depth && (!dynamicOnly || l->dynamic)) return l;
    }
    return nullptr;
}

LayerElement* Layer_FindElement(CRoom* room, int32_t id, CRoomLayer** layerOut) {
    if (!room) return nullptr;
    LayerElement* e = room->layers.lastFound;
    if (!e || e->id != id) {
        LayerElement** found = room->layers.elementIds.Find(id);
        e = found ? *found : nullptr;
        if (e) room->layers.lastFound = e;
    }
    if (e && layerOut) *layerOut = e->layer;
    return e;
}

int32_t Layer_GetInstanceLayerId(CRoom* room, int32_t instanceId) {
    if (!room) return -1;
    InstanceElement** found = room->layers.instanceIds.Find(instanceId);
    return found && (*found)->layer ? (*found)->layer->id : -1;
}

// ---- Layers ----

CRoomLayer* Layer_Create(CRoom* room, int32_t depth, const char* name, int32_t kind) {
    CRoomLayer* layer = Layer_NewLayer();
    layer->id = std::max(g_LayerIdCounter, g_LayerIdFloor) + 1;
    g_LayerIdCounter = layer->id;
    layer->depth = depth;
    layer->kind = kind;
    layer->dynamic = 0;
    if (name) layer->name = strdup(name);
    if (room) Layer_LinkByDepth(room, layer);
    return layer;
}

CRoomLayer* Layer_CreateAtDepth(CRoom* room, int32_t depth) {
    CRoomLayer* layer = Layer_Create(room, depth, nullptr, LAYER_KIND_ROOM);
    layer->dynamic = 1;
    return layer;
}

namespace {

// Unlinked from the room, out of the layer-id map, cleared and back in the pool.
void DisposeLayer(CRoom* room, CRoomLayer* layer) {
    Unlink(room->layers.list, layer);
    CRoomLayer** found = room->layers.layerIds.Find(layer->id);
    if (found && *found == layer) room->layers.layerIds.Remove(layer->id);
    CRoomLayer::Clear(layer);
    Layer_ReleaseLayer(layer);
}

void DestroyIfEmptyDynamic(CRoom* room, CRoomLayer* layer) {
    if (layer && layer->dynamic && layer->elements.count == 0) Layer_Destroy(room, layer->id);
}

} // namespace

void Layer_Destroy(CRoom* room, int32_t id) {
    CRoomLayer* layer = Layer_FindById(room, id);
    if (!layer || layer->destroying) return;
    layer->destroying = 1;
    while (LayerElement* e = layer->elements.first) {
        int32_t before = layer->elements.count;
        Layer_RemoveElement(room, layer, e, true, true);
        // An element that could not be removed stays: stop rather than spin on it.
        if (layer->elements.count == before) break;
    }
    // The instances' Destroy events may have destroyed the layer's room state; it is still ours.
    DisposeLayer(room, layer);
}

namespace {

void MergeInto(CRoom* room, CRoomLayer* layer, CRoomLayer* s) {
    LayerElementList& from = layer->elements;
    for (LayerElement* e = from.first; e; e = e->next) {
        e->layer = s;
        if (CInstance* i = InstanceOf(e)) i->layer = s->id;
    }
    // Runs of the moving layer: R1 leading live instance elements, R3 from the first instance
    // element of the deactivated list on, R2 between.
    std::vector<LayerElement*> r1, r2, r3;
    LayerElement* e = from.first;
    for (; e && IsInstanceElement(e) && !InDeactivatedList(e); e = e->next) r1.push_back(e);
    for (; e && !InDeactivatedList(e); e = e->next) r2.push_back(e);
    for (; e; e = e->next) r3.push_back(e);
    // Places in the target, found before anything moves.
    LayerElement* g = nullptr;
    for (LayerElement* t = s->elements.first; t; t = t->next)
        if (InDeactivatedList(t)) {
            g = t;
            break;
        }
    LayerElement* h = nullptr;
    for (LayerElement* t = s->elements.first; t && t != g; t = t->next)
        if (IsInstanceElement(t) && !InDeactivatedList(t)) h = t;
    LayerElement* originalFirst = s->elements.first;
    from = LayerElementList{};
    for (LayerElement* x : r1) x->next = x->prev = nullptr;
    for (LayerElement* x : r2) x->next = x->prev = nullptr;
    for (LayerElement* x : r3) x->next = x->prev = nullptr;
    LayerElement* front = s->elements.first;
    for (LayerElement* x : r1) InsertBefore(s->elements, x, front);
    LayerElement* r2Before = h ? h->next : originalFirst;
    for (LayerElement* x : r2) InsertBefore(s->elements, x, r2Before);
    for (LayerElement* x : r3) InsertBefore(s->elements, x, g);
    DisposeLayer(room, layer);
}

} // namespace

void Layer_SetDepth(CRoom* room, CRoomLayer* layer, int32_t depth, bool merge) {
    if (!room || !layer || layer->depth == depth) return;
    bool mayMerge = merge && layer->dynamic;
    bool nearer = depth < layer->depth;
    layer->depth = depth;
    CRoomLayer* s = nearer ? layer->prev : layer->next;
    for (; s; s = nearer ? s->prev : s->next) {
        if ((nearer ? s->depth < depth : s->depth > depth) || s->kind != layer->kind) break;
        if (mayMerge && s->dynamic && s->depth == depth) {
            MergeInto(room, layer, s);
            return;
        }
    }
    CRoomLayerList& list = room->layers.list;
    if (nearer) {
        if (s ? layer->prev == s : !layer->prev) return;
        Unlink(list, layer);
        InsertAfter(list, layer, s);
    } else {
        if (s ? layer->next == s : !layer->next) return;
        Unlink(list, layer);
        InsertBefore(list, layer, s);
    }
}

// ---- Elements ----

void Layer_LinkElement(CRoom* room, CRoomLayer* layer, LayerElement* element, bool append) {
    if (!room || !layer || !element) return;
    LayerElementList& list = layer->elements;
    LayerElement* before = nullptr;
    if (append) {
        before = nullptr;
    } else if (layer->kind == LAYER_KIND_ROOM) {
        if (IsInstanceElement(element)) {
            before = list.first;
        } else {
            before = list.first;
            while (before && IsInstanceElement(before) && !InDeactivatedList(before)) before = before->next;
        }
    } else {
        before = list.first;
        while (before && before->elementOrder >= element->elementOrder) before = before->next;
    }
    InsertBefore(list, element, before);
    element->layer = layer;
    EnterElementInMaps(room, element);
}

void Layer_UnlinkElement(LayerElement* element) {
    if (element && element->layer) Unlink(element->layer->elements, element);
}

int32_t Layer_AddElement(CRoom* room, CRoomLayer* layer, LayerElement* element, bool setUp) {
    if (!room || !layer || !element) return -1;
    element->id = g_ElementIdCounter++;
    Layer_LinkElement(room, layer, element, false);
    if (setUp) Layer_SetupElement(room, layer, element);
    return element->id;
}

int32_t Layer_AddElementAtDepth(CRoom* room, int32_t depth, LayerElement* element, bool setUp, bool create) {
    if (!room || !element) return -1;
    CRoomLayer* layer = Layer_FindByDepth(room, depth, create);
    if (!layer) {
        if (!create) return -1;
        layer = Layer_CreateAtDepth(room, depth);
    }
    return Layer_AddElement(room, layer, element, setUp);
}

void Layer_RemoveElement(CRoom* room, CRoomLayer* layer, LayerElement* element, bool destroyInstance, bool clearPending) {
    if (!room || !element) return;
    if (clearPending) {
        PendingRemovals().erase(element);
        element->kind &= ~LAYER_ELEMENT_PENDING_REMOVAL;
    }
    room->layers.elementIds.Remove(element->id);
    if (room->layers.lastFound == element) room->layers.lastFound = nullptr;
    Layer_TeardownElement(room, element);
    switch (element->kind) {
    case LAYER_ELEMENT_BACKGROUND: {
        auto* b = static_cast<BackgroundElement*>(element);
        delete b->record;
        b->record = nullptr;
        break;
    }
    case LAYER_ELEMENT_INSTANCE: {
        auto* ie = static_cast<InstanceElement*>(element);
        InstanceElement** found = room->layers.instanceIds.Find(ie->instanceId);
        if (found && *found == ie) room->layers.instanceIds.Remove(ie->instanceId);
        if (CInstance* i = ie->instance) {
            i->instanceFlags &= ~(INSTANCE_ON_LAYER | INSTANCE_COLLISION_SPACE_1);
            i->layer = -1;
        }
        if (destroyInstance && ie->instanceId != -14) DestroyMatchingInstances(nullptr, nullptr, ie->instanceId, true, false);
        break;
    }
    case LAYER_ELEMENT_TILEMAP: {
        auto* t = static_cast<TilemapElement*>(element);
        if (t->cells && !GameData_Contains(t->cells)) delete[] t->cells;
        t->cells = nullptr;
        break;
    }
    case LAYER_ELEMENT_TEXT: {
        auto* t = static_cast<TextElement*>(element);
        if (t->text && !GameData_Contains(t->text)) std::free(const_cast<char*>(t->text));
        t->text = nullptr;
        break;
    }
    case LAYER_ELEMENT_SPRITE:
    case LAYER_ELEMENT_PARTICLES:
    case LAYER_ELEMENT_TILE:
    case LAYER_ELEMENT_SEQUENCE:
        break;
    default:
        RaiseRuntimeError("Trying to remove layer element of unknown type: %d\n", element->kind);
        return;
    }
    CRoomLayer* owner = element->layer ? element->layer : layer;
    if (owner) Unlink(owner->elements, element);
    Layer_ReleaseElement(element);
}

void Layer_RemoveElementById(CRoom* room, int32_t id, bool freeEmptyDynamic, bool destroyInstance, bool clearPending) {
    CRoomLayer* layer = nullptr;
    LayerElement* e = Layer_FindElement(room, id, &layer);
    if (!e) return;
    Layer_RemovePendingElement(room, e, freeEmptyDynamic, destroyInstance, clearPending);
}

void Layer_RemovePendingElement(CRoom* room, LayerElement* element, bool freeEmptyDynamic, bool destroyInstance,
                                bool clearPending) {
    if (!room || !element) return;
    CRoomLayer* layer = element->layer;
    Layer_RemoveElement(room, layer, element, destroyInstance, clearPending);
    if (freeEmptyDynamic) DestroyIfEmptyDynamic(room, layer);
}

void Layer_QueueElementRemoval(LayerElement* element) {
    if (!element) return;
    element->kind |= LAYER_ELEMENT_PENDING_REMOVAL;
    PendingRemovals().insert(element);
}

void Layer_RemovePendingElements() {
    auto& set = PendingRemovals();
    if (set.empty()) return;
    std::vector<LayerElement*> queued(set.begin(), set.end());
    set.clear();
    for (LayerElement* e : queued) {
        e->kind &= ~LAYER_ELEMENT_PENDING_REMOVAL;
        Layer_RemovePendingElement(g_CurrentRoom, e, true, false, false);
    }
}

// ---- Instances ----

void Layer_PlaceInstance(CRoom* room, CInstance* instance) {
    if (!room || !instance || (instance->instanceFlags & INSTANCE_ON_LAYER)) return;
    CRoomLayer* layer = Layer_FindById(room, instance->layer);
    auto depth = static_cast<int32_t>(instance->depth);
    if (!layer) layer = Layer_FindByDepth(room, depth, true);
    if (!layer) layer = Layer_CreateAtDepth(room, depth);
    Layer_AddInstance(room, layer, instance, 0);
}

void Layer_AddInstance(CRoom* room, CRoomLayer* layer, CInstance* instance, int32_t order) {
    if (!room || !layer || !instance || (instance->instanceFlags & INSTANCE_ON_LAYER)) return;
    InstanceElement** found = room->layers.instanceIds.Find(instance->id);
    InstanceElement* e = found ? *found : nullptr;
    if (e && e->instance) {
        ReportWarning("Attempting to add instance %d multiple times to a layer\n", instance->id);
        return;
    }
    bool fresh = e == nullptr;
    if (fresh) {
        e = static_cast<InstanceElement*>(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
        e->id = g_ElementIdCounter++;
        e->instanceId = instance->id;
        e->elementOrder = order;
    }
    // A reused element stays where it stands: the instance belongs to that element's layer.
    CRoomLayer* home = fresh || !e->layer ? layer : e->layer;
    e->instance = instance;
    PutOnLayer(instance, home);
    instance->depth = static_cast<float>(home->depth);
    e->setUp = 1;
    if (fresh) {
        Layer_LinkElement(room, home, e, (instance->instanceFlags & INSTANCE_IN_DEACTIVATED_LIST) != 0);
    } else if ((instance->instanceFlags & INSTANCE_DEACTIVATED) && home->kind == LAYER_KIND_ROOM && e->layer) {
        Unlink(home->elements, static_cast<LayerElement*>(e));
        InsertBefore(home->elements, static_cast<LayerElement*>(e), static_cast<LayerElement*>(nullptr));
    }
}

void Layer_RemoveInstance(CRoom* room, CInstance* instance) {
    if (!instance || !(instance->instanceFlags & INSTANCE_ON_LAYER)) return;
    if (CRoomLayer* layer = Layer_FindById(room, instance->layer)) Layer_RemoveInstanceFromLayer(room, layer, instance);
    else TakeOffLayer(instance);
}

void Layer_RemoveInstanceFromLayer(CRoom* room, CRoomLayer* layer, CInstance* instance) {
    if (!room || !layer || !instance || !(instance->instanceFlags & INSTANCE_ON_LAYER)) return;
    InstanceElement** found = room->layers.instanceIds.Find(instance->id);
    InstanceElement* e = found ? *found : nullptr;
    if (!e || !e->layer) return;
    if (e->layer != layer) {
        ReportWarning("Layer system integrity compromised, instance %d not on layer %d\n", instance->id, layer->id);
        return;
    }
    LeaveMaps(room, e);
    Unlink(layer->elements, static_cast<LayerElement*>(e));
    Layer_ReleaseElement(e);
    TakeOffLayer(instance);
    DestroyIfEmptyDynamic(room, layer);
}

void Layer_UpdateInstanceDepth(CRoom* room, CInstance* instance) {
    if (!room || !instance || !(instance->instanceFlags & INSTANCE_ON_LAYER)) return;
    CRoomLayer* layer = Layer_FindById(room, instance->layer);
    if (!layer) return;
    auto depth = static_cast<int32_t>(instance->depth);
    if (depth == layer->depth) return;
    if (std::fabs(instance->depth - static_cast<float>(layer->depth)) < 20 && layer->dynamic && layer->elements.count == 1) {
        if (InstanceOf(layer->elements.first) == instance) Layer_SetDepth(room, layer, depth, true);
        return;
    }
    Layer_RemoveInstance(room, instance);
    instance->layer = -1;
    if (instance->instanceFlags & INSTANCE_ON_LAYER) return;
    CRoomLayer* target = Layer_FindByDepth(room, depth, true);
    if (!target) target = Layer_CreateAtDepth(room, depth);
    Layer_AddInstance(room, target, instance, 0);
}

void Layer_ReorderInstanceElement(CRoom* room, CInstance* instance) {
    if (!room || !instance || !(instance->instanceFlags & INSTANCE_ON_LAYER)) return;
    CRoomLayer* layer = Layer_FindById(room, instance->layer);
    if (!layer || layer->kind != LAYER_KIND_ROOM) return;
    InstanceElement** found = room->layers.instanceIds.Find(instance->id);
    if (!found || (*found)->layer != layer) return;
    LayerElement* e = *found;
    Unlink(layer->elements, e);
    InsertBefore(layer->elements, e, (instance->instanceFlags & INSTANCE_DEACTIVATED) ? nullptr : layer->elements.first);
}

// ---- Room changes ----

void Layer_DetachPendingLayers(CRoom* room) {
    if (!room) return;
    for (CRoomLayer* l = room->layers.list.first; l;) {
        CRoomLayer* next = l->next;
        if (l->kind != LAYER_KIND_ROOM) {
            Unlink(room->layers.list, l);
            room->layers.layerIds.Remove(l->id);
            // The ended room keeps no entries for what leaves it.
            for (LayerElement* e = l->elements.first; e; e = e->next) LeaveMaps(room, e);
            InsertBefore(g_PendingLayers, l, static_cast<CRoomLayer*>(nullptr));
        }
        l = next;
    }
}

void Layer_AttachPendingLayers(CRoom* room) {
    if (!room) return;
    while (CRoomLayer* l = g_PendingLayers.last) {
        Unlink(g_PendingLayers, l);
        Layer_LinkByDepth(room, l);
        for (LayerElement* e = l->elements.first; e; e = e->next) {
            EnterElementInMaps(room, e);
            if (e->kind == LAYER_ELEMENT_SEQUENCE) AddSequenceId(room, e->id);
        }
    }
}

// ---- Whole rooms ----

void Layer_ClearRoom(CRoom* room) {
    if (!room) return;
    for (CRoomLayer* l = room->layers.list.first; l;) {
        CRoomLayer* next = l->next;
        if (l->kind == LAYER_KIND_ROOM) {
            while (LayerElement* e = l->elements.first) {
                int32_t before = l->elements.count;
                Layer_RemoveElement(room, l, e, false, true);
                if (l->elements.count == before) {
                    Unlink(l->elements, e); // an element of no known kind: dropped with its layer
                    Layer_ReleaseElement(e);
                }
            }
            Unlink(room->layers.list, l);
            CRoomLayer::Clear(l);
            Layer_ReleaseLayer(l);
        } else {
            Unlink(room->layers.list, l);
            for (LayerElement* e = l->elements.first; e; e = e->next) LeaveMaps(room, e);
            InsertBefore(g_PendingLayers, l, static_cast<CRoomLayer*>(nullptr));
        }
        l = next;
    }
    room->layers.list = CRoomLayerList{};
    room->layers.layerIds.Init(8);
    room->layers.elementIds.Init(8);
    room->layers.instanceIds.Init(8);
    room->layers.lastFound = nullptr;
}

namespace {

// A fresh element of the source's kind holding every field after the header.
template <typename T>
T* CopyBody(const LayerElement* from) {
    auto* e = static_cast<T*>(Layer_NewElement(from->kind));
    LayerElement header = *e;
    *e = *static_cast<const T*>(from);
    static_cast<LayerElement&>(*e) = header;
    return e;
}

LayerElement* CopyElement(const LayerElement* from) {
    LayerElement* to = nullptr;
    switch (from->kind) {
    case LAYER_ELEMENT_BACKGROUND: {
        auto* src = static_cast<const BackgroundElement*>(from);
        if (!src->record) return nullptr;
        auto* e = static_cast<BackgroundElement*>(Layer_NewElement(from->kind));
        e->record = new BackgroundRecord(*src->record);
        to = e;
        break;
    }
    case LAYER_ELEMENT_INSTANCE: {
        auto* e = static_cast<InstanceElement*>(Layer_NewElement(from->kind));
        e->instanceId = static_cast<const InstanceElement*>(from)->instanceId;
        to = e;
        break;
    }
    case LAYER_ELEMENT_SPRITE: {
        auto* e = CopyBody<SpriteElement>(from);
        // The frame restarts at the copied index; the tiling UI layers set stays fresh.
        const SpriteElement fresh;
        e->frameTime = e->imageIndex;
        e->headDirection = fresh.headDirection;
        e->htiled = fresh.htiled;
        e->vtiled = fresh.vtiled;
        std::memcpy(e->tileRect, fresh.tileRect, sizeof(e->tileRect));
        to = e;
        break;
    }
    case LAYER_ELEMENT_TILEMAP: {
        auto* src = static_cast<const TilemapElement*>(from);
        auto* e = static_cast<TilemapElement*>(Layer_NewElement(from->kind));
        e->tileSet = src->tileSet;
        e->x = src->x;
        e->y = src->y;
        e->width = src->width;
        e->height = src->height;
        e->frame = src->frame;
        e->cells = src->cells; // decoded or copied below
        TilemapElement_DecodeCells(e);
        if (e->cells == src->cells && e->cells) {
            size_t n = static_cast<size_t>(e->width) * static_cast<size_t>(e->height);
            e->cells = new uint32_t[n];
            std::memcpy(e->cells, src->cells, n * sizeof(uint32_t));
        }
        to = e;
        break;
    }
    case LAYER_ELEMENT_PARTICLES: to = CopyBody<ParticleElement>(from); break;
    case LAYER_ELEMENT_TILE: to = CopyBody<TileElement>(from); break;
    case LAYER_ELEMENT_SEQUENCE: {
        auto* e = CopyBody<SequenceElement>(from);
        e->dirtyFlags = SequenceElement().dirtyFlags;
        to = e;
        break;
    }
    case LAYER_ELEMENT_TEXT: to = CopyBody<TextElement>(from); break; // the text is shared
    default:
        return nullptr;
    }
    to->name = from->name;
    to->id = from->id;
    return to;
}

} // namespace

void Layer_CloneRoomLayers(CRoom* room, CRoom* source) {
    if (!room || !source || room == source) return;
    int32_t layerSlots = room->layers.layerIds.Capacity(), elementSlots = room->layers.elementIds.Capacity(),
            instanceSlots = room->layers.instanceIds.Capacity();
    Layer_ClearRoom(room);
    room->layers.layerIds.Init(layerSlots);
    room->layers.elementIds.Init(elementSlots);
    room->layers.instanceIds.Init(instanceSlots);
    room->effectLayerIds.clear();
    for (const CRoomLayer* src = source->layers.list.first; src; src = src->next) {
        CRoomLayer* layer = Layer_NewLayer();
        layer->id = src->id;
        layer->depth = src->depth;
        layer->kind = src->kind;
        layer->x = src->x;
        layer->y = src->y;
        layer->hspeed = src->hspeed;
        layer->vspeed = src->vspeed;
        layer->visible = src->visible;
        CRoomLayer::SetScriptBegin(layer, &src->scriptBegin);
        CRoomLayer::SetScriptEnd(layer, &src->scriptEnd);
        layer->effectEnabled = src->effectEnabled;
        layer->effectEnabledRequested = src->effectEnabledRequested;
        CRoomLayer::SetEffect(layer, &src->effect);
        layer->shader = src->shader;
        if (IsObject(&layer->effect) &&
            std::find(room->effectLayerIds.begin(), room->effectLayerIds.end(), layer->id) == room->effectLayerIds.end())
            room->effectLayerIds.push_back(layer->id);
        layer->effectParams = LayerEffectParams_Copy(src->effectParams);
        if (CRoomLayer::HasScriptBegin(layer) || CRoomLayer::HasScriptEnd(layer)) Layer_MakeScriptInstance();
        layer->name = !src->name || GameData_Contains(src->name) ? src->name : strdup(src->name);
        for (const LayerElement* e = src->elements.first; e; e = e->next)
            if (LayerElement* copy = CopyElement(e)) Layer_LinkElement(room, layer, copy, false);
        InsertBefore(room->layers.list, layer, static_cast<CRoomLayer*>(nullptr));
        room->layers.layerIds.Insert(layer->id, layer);
    }
}

// ---- Drawing and saved-game seams ----

namespace {
// The room-space visible rectangle while a view-space layer is pushed (layers do not nest).
float g_RoomVisibleRect[4];
bool g_VisibleRectInViewSpace = false;
} // namespace

// A view-space UI layer draws in the port of the view being drawn, from its top-left corner,
// at the camera's scale. Its tilemap cells, tiled backgrounds and anchors then lie in that
// space too, so while it is pushed the visible rectangle is the view's own (0, 0, w, h): culled
// against the room-space one they would vanish as soon as the camera left the origin.
void Layer_PushViewSpace(CRoomLayer* layer) {
    if (!layer || layer->kind != LAYER_KIND_UI_VIEW) return;
    std::memcpy(layer->savedViewport, g_ViewportRect, sizeof layer->savedViewport);
    CViewCamera* camera = CViewCameraManager::GetActiveCamera();
    if (camera) {
        camera->RunBeginScript();
        camera->Apply();
        layer->savedCameraView[0] = camera->GetViewX(), layer->savedCameraView[1] = camera->GetViewY();
        layer->savedCameraView[2] = camera->GetViewWidth(), layer->savedCameraView[3] = camera->GetViewHeight();
    }
    if (!g_CurrentRoom || !g_CurrentRoom->enableViews || g_CurrentView < 0 || g_CurrentView >= ROOM_VIEW_COUNT) return;
    const RoomView& view = g_CurrentRoom->views[g_CurrentView];
    GR_SetViewport(int32_t(float(view.xport) * g_PortScaleX), int32_t(float(view.yport) * g_PortScaleY),
                   int32_t(float(view.wport) * g_PortScaleX), int32_t(float(view.hport) * g_PortScaleY));
    float w = camera ? layer->savedCameraView[2] : float(view.wport);
    float h = camera ? layer->savedCameraView[3] : float(view.hport);
    Camera_ApplyToViewport(0, 0, w, h, 0, camera);
    std::memcpy(g_RoomVisibleRect, g_VisibleRect, sizeof g_RoomVisibleRect);
    g_VisibleRectInViewSpace = true;
    g_VisibleRect[0] = 0, g_VisibleRect[1] = 0, g_VisibleRect[2] = w, g_VisibleRect[3] = h;
}

void Layer_PopViewSpace(CRoomLayer* layer) {
    if (!layer || layer->kind != LAYER_KIND_UI_VIEW) return;
    if (g_VisibleRectInViewSpace) {
        std::memcpy(g_VisibleRect, g_RoomVisibleRect, sizeof g_RoomVisibleRect);
        g_VisibleRectInViewSpace = false;
    }
    if (g_CurrentRoom && g_CurrentRoom->enableViews)
        GR_SetViewport(layer->savedViewport[0], layer->savedViewport[1], layer->savedViewport[2], layer->savedViewport[3]);
    if (CViewCamera* camera = CViewCameraManager::GetActiveCamera()) {
        camera->RunEndScript();
        Camera_ApplyToViewport(layer->savedCameraView[0], layer->savedCameraView[1], layer->savedCameraView[2],
                               layer->savedCameraView[3], 0, camera);
    }
}

void TilemapElement_Resize(TilemapElement* element, int32_t width, int32_t height) {
    if (!element || (width == element->width && height == element->height)) return;
    width = std::max(width, 1);
    height = std::max(height, 1);
    TilemapElement_DecodeCells(element);
    auto* cells = new uint32_t[static_cast<size_t>(width) * static_cast<size_t>(height)]();
    if (element->cells) {
        int32_t rows = std::min(height, element->height), columns = std::min(width, element->width);
        for (int32_t r = 0; r < rows; ++r)
            std::memcpy(cells + static_cast<size_t>(r) * static_cast<size_t>(width),
                        element->cells + static_cast<size_t>(r) * static_cast<size_t>(element->width),
                        static_cast<size_t>(std::max(columns, 0)) * sizeof(uint32_t));
        if (!GameData_Contains(element->cells)) delete[] element->cells;
    }
    element->cells = cells;
    element->width = width;
    element->height = height;
}

// ---- Room start and end ----

namespace {

void SetupInstanceElement(CRoom* room, CRoomLayer* layer, InstanceElement* e) {
    if (e->instanceId < 0) return;
    CInstance* instance = Instance_FindById(e->instanceId);
    if (!instance) return;
    if ((instance->instanceFlags & INSTANCE_ON_LAYER) && instance->layer != -1)
        if (CRoomLayer* old = Layer_FindById(room, instance->layer))
            for (LayerElement* o = old->elements.first; o; o = o->next)
                if (o != e && IsInstanceElement(o) && static_cast<InstanceElement*>(o)->instanceId == instance->id) {
                    room->layers.elementIds.Remove(o->id);
                    if (room->layers.lastFound == o) room->layers.lastFound = nullptr;
                    Unlink(old->elements, o);
                    Layer_ReleaseElement(o);
                    break;
                }
    room->layers.instanceIds.Insert(e->instanceId, e);
    e->instance = instance;
    PutOnLayer(instance, layer);
    e->setUp = 1;
}

} // namespace

void Layer_SetupElement(CRoom* room, CRoomLayer* layer, LayerElement* element) {
    if (!room || !layer || !element || element->setUp) return;
    switch (element->kind) {
    case LAYER_ELEMENT_INSTANCE:
        SetupInstanceElement(room, layer, static_cast<InstanceElement*>(element));
        return;
    case LAYER_ELEMENT_SEQUENCE:
        if (!Sequence_SetupElement(static_cast<SequenceElement*>(element))) return;
        AddSequenceId(room, element->id);
        break;
    case LAYER_ELEMENT_PARTICLES: {
        // An element of the room data makes its system from its asset under the element's id.
        auto* pe = static_cast<ParticleElement*>(element);
        if (pe->systemAsset != -1 && !ParticleSystem_Exists(pe->systemId))
            ParticleSystem_Create(pe->systemAsset, layer->id, false, pe, pe->systemId);
        break;
    }
    case LAYER_ELEMENT_BACKGROUND:
    case LAYER_ELEMENT_LEGACY_TILES:
    case LAYER_ELEMENT_SPRITE:
    case LAYER_ELEMENT_TILEMAP:
    case LAYER_ELEMENT_TILE:
    case LAYER_ELEMENT_TEXT:
        break;
    default:
        return;
    }
    element->setUp = 1;
}

void Layer_TeardownElement(CRoom* room, LayerElement* element) {
    if (!element || !element->setUp) return;
    if (element->kind == LAYER_ELEMENT_INSTANCE) {
        auto* ie = static_cast<InstanceElement*>(element);
        if (CInstance* instance = Instance_FindById(ie->instanceId)) TakeOffLayer(instance);
        ie->instance = nullptr;
    } else if (element->kind == LAYER_ELEMENT_SEQUENCE) {
        if (room) RemoveSequenceId(room, element->id);
        Sequence_TeardownElement(static_cast<SequenceElement*>(element));
    }
    element->setUp = 0;
}

void Layer_SetupRoomElements(CRoom* room) {
    if (!room) return;
    for (CRoomLayer* l = room->layers.list.first; l; l = l->next)
        for (LayerElement* e = l->elements.first; e;) {
            LayerElement* next = e->next;
            Layer_SetupElement(room, l, e);
            e = next;
        }
    std::vector<CInstance*> loose;
    for (InstanceMapNode* bucket : g_InstanceMap.buckets)
        for (InstanceMapNode* n = bucket; n; n = n->next)
            if (n->value && !(n->value->instanceFlags & INSTANCE_ON_LAYER)) loose.push_back(n->value);
    for (CInstance* i : loose) Layer_PlaceInstance(room, i);
    std::vector<int32_t> orphans;
    for (CRoomLayer* l = room->layers.list.first; l; l = l->next)
        for (LayerElement* e = l->elements.first; e; e = e->next)
            if (IsInstanceElement(e) && !static_cast<InstanceElement*>(e)->instance) orphans.push_back(e->id);
    for (int32_t id : orphans) Layer_RemoveElementById(room, id, true, false, true);
    for (CRoomLayer* l = room->layers.list.first; l; l = l->next) {
        if (l->kind != LAYER_KIND_ROOM) continue;
        std::vector<LayerElement*> walk;
        for (LayerElement* e = l->elements.last; e; e = e->prev) walk.push_back(e);
        for (LayerElement* e : walk) {
            CInstance* i = InstanceOf(e);
            if (i && (i->instanceFlags & INSTANCE_DEACTIVATED)) {
                Unlink(l->elements, e);
                InsertBefore(l->elements, e, static_cast<LayerElement*>(nullptr));
            }
        }
    }
}

void Layer_DetachRoomInstances(CRoom* room) {
    if (!room) return;
    for (CRoomLayer* l = room->layers.list.first; l; l = l->next)
        if (l->kind == LAYER_KIND_ROOM)
            for (LayerElement* e = l->elements.first; e; e = e->next) Layer_TeardownElement(room, e);
    if (g_LayerScriptInstance) DropLayerScriptInstance();
}
