#include "Files/Particle/Particle_System.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Files/Particle/Particle_Asset.h"
#include "Files/Particle/Particle_Emitter.h"
#include "Files/Particle/Particle_Legacy.h"
#include "Files/Particle/Particle_Simulation.h"
#include "Files/Particle/Particle_Type.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Platform/MemoryManager.h"

namespace {

// Direct slots: ids 0 .. PARTICLE_DIRECT_LIMIT - 1, grown one slot at a time.
ParticleSystem** g_Direct = nullptr;
int32_t g_DirectCount = 0;

// Explicit ids (room-placed systems), sorted by id.
ParticleSystem** g_Sorted = nullptr;
int32_t g_SortedCount = 0;
int32_t g_SortedCapacity = 2;
ParticleSystem* g_Cached = nullptr;

// Systems whose layer element moves when the queued changes are applied.
std::vector<int32_t> g_DepthQueue;

int32_t LowerBound(int32_t id) {
    int32_t lo = 0, hi = g_SortedCount;
    while (lo < hi) {
        const int32_t mid = (lo + hi) / 2;
        if (g_Sorted[mid]->id < id) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

void ResizeSorted(int32_t capacity) {
    g_Sorted = static_cast<ParticleSystem**>(MemoryManager_Realloc(
        g_Sorted, sizeof(ParticleSystem*) * static_cast<size_t>(capacity), __FILE__, __LINE__, false));
    g_SortedCapacity = capacity;
}

void SetDefaults(ParticleSystem* s) {
    s->asset = -1;
    s->emitterSlots = 0;
    s->emitters = nullptr;
    s->emitterCount = 0;
    s->oldToNew = 1;
    s->depth = 0;
    s->xorigin = s->yorigin = 0;
    s->x = s->y = 0;
    s->automaticUpdate = 1;
    s->automaticDraw = 1;
    s->colour = 0xFFFFFF;
    s->alpha = 1;
    s->angle = 0;
    s->globalSpace = 0;
    for (int k = 0; k < 16; ++k) s->transform[k] = (k % 5 == 0) ? 1.0f : 0.0f;
}

ParticleElement* FindElement(const ParticleSystem* s, CRoomLayer** layer) {
    if (layer) *layer = nullptr;
    if (!g_CurrentRoom || s->element < 0) return nullptr;
    LayerElement* e = Layer_FindElement(g_CurrentRoom, s->element, layer);
    if (!e || e->Kind() != LAYER_ELEMENT_PARTICLES) return nullptr;
    return static_cast<ParticleElement*>(e);
}

// Only the system's own element goes: an id the room has given to another element since (a
// different room, or the element was replaced) is left alone.
void RemoveElement(ParticleSystem* s) {
    ParticleElement* e = FindElement(s, nullptr);
    if (e && e->systemId == s->id) Layer_RemoveElementById(g_CurrentRoom, s->element, true, false, true);
    s->element = -1;
}

// A new element linked to the system on the first layer of `depth` in the current room (made
// when missing). Without a room the system stays without an element.
void AddAtDepth(ParticleSystem* s, int32_t depth) {
    ParticleElement* e = Layer_NewParticleElement();
    if (Layer_AddElementAtDepth(g_CurrentRoom, depth, e, true, true) < 0) {
        Layer_ReleaseElement(e);
        s->element = -1;
        return;
    }
    e->systemId = s->id;
    s->element = e->id;
}

// Direct slots in index order, then the sorted table; sizes read again after every visit.
template <typename F>
void EachSystem(F&& visit) {
    for (int32_t i = 0; i < g_DirectCount; ++i)
        if (g_Direct[i]) visit(g_Direct[i]);
    for (int32_t i = 0; i < g_SortedCount; ++i) visit(g_Sorted[i]);
}

void ApplyAsset(ParticleSystem* s, const ParticleSystemAsset* asset) {
    s->asset = asset->index;
    s->xorigin = static_cast<float>(asset->xorigin);
    s->yorigin = static_cast<float>(asset->yorigin);
    s->oldToNew = asset->newToOld == 0 ? 1 : 0;
    s->globalSpace = asset->globalSpace;
    for (auto it = asset->templates.rbegin(); it != asset->templates.rend(); ++it) {
        const ParticleEmitter* t = ParticleTemplate_Get(*it);
        if (!t) continue;
        const int32_t index = ParticleEmitter_Create(s->id);
        ParticleEmitter* e = ParticleEmitter_Get(s->id, index);
        e->name = t->name ? MemoryManager_Strdup(t->name) : nullptr;
        e->enabled = t->enabled;
        e->mode = t->mode;
        e->number = t->number;
        e->relative = t->relative;
        e->xmin = t->xmin;
        e->xmax = t->xmax;
        e->ymin = t->ymin;
        e->ymax = t->ymax;
        e->distribution = t->distribution;
        e->shape = t->shape;
        e->particleType = t->particleType;
        e->delayMin = static_cast<float>(t->delayMin);
        e->delayMax = static_cast<float>(t->delayMax);
        e->delayUnit = t->delayUnit;
        ParticleEmitter_RollDelay(e);
        e->intervalMin = static_cast<float>(t->intervalMin);
        e->intervalMax = static_cast<float>(t->intervalMax);
        e->intervalUnit = t->intervalUnit;
        ParticleEmitter_RollInterval(e);
        if (!e->enabled) continue;
        if (t->mode == EMITTER_MODE_STREAM) ParticleEmitter_Stream(s->id, index, t->particleType, t->number);
        else if (e->delayRemaining <= 0) ParticleEmitter_Burst(s->id, index, t->particleType, t->number);
    }
}

} // namespace

ParticleSystem* ParticleSystem_Get(int32_t id) {
    if (id < 0) return nullptr;
    if (id < PARTICLE_DIRECT_LIMIT) return id < g_DirectCount ? g_Direct[id] : nullptr;
    if (g_Cached && g_Cached->id == id) return g_Cached;
    const int32_t at = LowerBound(id);
    if (at < g_SortedCount && g_Sorted[at]->id == id) return g_Cached = g_Sorted[at];
    return nullptr;
}

bool ParticleSystem_Exists(int32_t id) { return ParticleSystem_Get(id) != nullptr; }

int32_t ParticleSystem_AllocSlot(int32_t layerId, bool persistent, ParticleElement* element, int32_t id) {
    if (id >= PARTICLE_DIRECT_LIMIT) {
        // Two systems under one id could never both be found: refuse the second.
        const int32_t at = LowerBound(id);
        if (at < g_SortedCount && g_Sorted[at]->id == id) return -1;
    } else {
        id = 0;
        while (id < g_DirectCount && g_Direct[id]) ++id;
        if (id == g_DirectCount) {
            g_Direct = static_cast<ParticleSystem**>(MemoryManager_Realloc(
                g_Direct, sizeof(ParticleSystem*) * static_cast<size_t>(g_DirectCount + 1), __FILE__, __LINE__, false));
            g_Direct[g_DirectCount++] = nullptr;
        }
    }
    auto* s = static_cast<ParticleSystem*>(MemoryManager_Alloc(sizeof(ParticleSystem), __FILE__, __LINE__, true));
    SetDefaults(s);
    s->id = id;
    if (id < PARTICLE_DIRECT_LIMIT) {
        g_Direct[id] = s;
    } else {
        if (!g_Sorted) ResizeSorted(g_SortedCapacity);
        if (g_SortedCount == g_SortedCapacity) ResizeSorted(g_SortedCapacity * 2);
        const int32_t at = LowerBound(id);
        std::memmove(&g_Sorted[at + 1], &g_Sorted[at], sizeof(ParticleSystem*) * static_cast<size_t>(g_SortedCount - at));
        g_Sorted[at] = s;
        ++g_SortedCount;
    }
    s->element = element ? element->id : -1;
    if (element) element->systemId = id;
    s->destroyAtRoomEnd = !persistent;
    if (layerId != -1 && element && element->layer) s->depth = static_cast<float>(element->layer->depth);
    return id;
}

int32_t ParticleSystem_CreateOnLayer(int32_t layerId, bool persistent, int32_t id) {
    ParticleElement* e = Layer_NewParticleElement();
    if (layerId == -1) {
        if (Layer_AddElementAtDepth(g_CurrentRoom, 0, e, true, true) < 0) {
            Layer_ReleaseElement(e);
            e = nullptr;
        }
    } else {
        CRoom* room = Layer_GetTargetRoom();
        CRoomLayer* layer = room ? Layer_FindById(room, layerId) : nullptr;
        if (!layer) {
            Layer_ReleaseElement(e);
            return -1;
        }
        if (room == g_CurrentRoom) {
            if (Layer_AddElement(room, layer, e, true) < 0) {
                Layer_ReleaseElement(e);
                return -1;
            }
        } else if (Layer_AddElementAtDepth(g_CurrentRoom, 0, e, true, true) < 0) {
            Layer_ReleaseElement(e);
            e = nullptr;
        }
    }
    const int32_t made = ParticleSystem_AllocSlot(layerId, persistent, e, id);
    if (made < 0 && e) Layer_RemoveElementById(g_CurrentRoom, e->id, true, false, true);
    return made;
}

int32_t ParticleSystem_Create(int32_t asset, int32_t layerId, bool persistent, ParticleElement* element, int32_t id) {
    const int32_t made = element ? ParticleSystem_AllocSlot(-1, persistent, element, id)
                                 : ParticleSystem_CreateOnLayer(layerId, persistent, id);
    if (made < 0) return -1;
    if (const ParticleSystemAsset* a = ParticleSystemAsset_Get(asset)) ApplyAsset(ParticleSystem_Get(made), a);
    return made;
}

void ParticleSystem_Clear(int32_t id, bool relink) {
    ParticleSystem* s = ParticleSystem_Get(id);
    if (!s) return;
    ParticleSystem_ClearParticles(id);
    ParticleSystem_FreeEmitters(s);
    SetDefaults(s);
    if (!relink) return;
    CRoomLayer* layer = nullptr;
    ParticleElement* e = FindElement(s, &layer);
    if (e && e->systemId == s->id && layer && layer->depth == 0) return;
    RemoveElement(s);
    AddAtDepth(s, 0);
}

void ParticleSystem_Destroy(int32_t id) {
    ParticleSystem* s = ParticleSystem_Get(id);
    if (!s) return;
    ParticleSystem_Clear(id, false);
    RemoveElement(s);
    MemoryManager_Free(s->savedLayerName);
    if (id < PARTICLE_DIRECT_LIMIT) {
        g_Direct[id] = nullptr;
    } else {
        if (g_Cached == s) g_Cached = nullptr;
        const int32_t at = LowerBound(id);
        std::memmove(&g_Sorted[at], &g_Sorted[at + 1], sizeof(ParticleSystem*) * static_cast<size_t>(g_SortedCount - at - 1));
        --g_SortedCount;
        if (g_SortedCount > 0 && g_SortedCount <= g_SortedCapacity / 4) ResizeSorted(g_SortedCapacity / 2);
    }
    MemoryManager_Free(s);
}

void ParticleSystem_DestroyAll() {
    for (int32_t i = 0; i < g_DirectCount; ++i)
        if (g_Direct[i]) ParticleSystem_Destroy(i);
    while (g_SortedCount > 0) ParticleSystem_Destroy(g_Sorted[g_SortedCount - 1]->id);
    MemoryManager_Free(g_Direct);
    g_Direct = nullptr;
    g_DirectCount = 0;
    MemoryManager_Free(g_Sorted);
    g_Sorted = nullptr;
    g_SortedCount = 0;
    g_SortedCapacity = 2;
    g_Cached = nullptr;
    g_DepthQueue.clear();
}

#define WITH_SYSTEM                          \
    ParticleSystem* s = ParticleSystem_Get(id); \
    if (!s) return

void ParticleSystem_SetDrawOrder(int32_t id, bool oldToNew) {
    WITH_SYSTEM;
    s->oldToNew = oldToNew;
}
void ParticleSystem_SetAutomaticUpdate(int32_t id, bool on) {
    WITH_SYSTEM;
    s->automaticUpdate = on;
}
void ParticleSystem_SetAutomaticDraw(int32_t id, bool on) {
    WITH_SYSTEM;
    s->automaticDraw = on;
}
void ParticleSystem_SetPosition(int32_t id, float x, float y) {
    WITH_SYSTEM;
    s->x = x;
    s->y = y;
}
void ParticleSystem_SetAngle(int32_t id, float angle) {
    WITH_SYSTEM;
    s->angle = angle;
}
void ParticleSystem_SetColour(int32_t id, uint32_t colour, float alpha) {
    WITH_SYSTEM;
    s->colour = colour;
    s->alpha = alpha;
}
void ParticleSystem_SetGlobalSpace(int32_t id, bool on) {
    WITH_SYSTEM;
    s->globalSpace = on;
}
void ParticleSystem_SetMatrix(int32_t id, const float matrix[16]) {
    WITH_SYSTEM;
    std::memcpy(s->transform, matrix, sizeof s->transform);
}

void ParticleSystem_SetDepth(int32_t id, float depth) {
    WITH_SYSTEM;
    s->depth = depth;
    if (std::find(g_DepthQueue.begin(), g_DepthQueue.end(), id) == g_DepthQueue.end()) g_DepthQueue.push_back(id);
}

void ParticleSystem_ApplyDepthChanges() {
    std::vector<int32_t> queue;
    queue.swap(g_DepthQueue);
    for (int32_t id : queue) ParticleSystem_ResetLayerElement(id);
}

void ParticleSystem_ResetLayerElement(int32_t id) {
    WITH_SYSTEM;
    RemoveElement(s);
    AddAtDepth(s, static_cast<int32_t>(s->depth));
}

void ParticleSystem_SetLayer(int32_t id, int32_t layerId) {
    WITH_SYSTEM;
    RemoveElement(s);
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    CRoomLayer* layer = Layer_FindById(room, layerId);
    if (layer && room == g_CurrentRoom) {
        ParticleElement* e = Layer_NewParticleElement();
        if (Layer_AddElement(room, layer, e, true) >= 0) {
            e->systemId = s->id;
            s->element = e->id;
            s->depth = static_cast<float>(layer->depth);
            return;
        }
        Layer_ReleaseElement(e);
    }
    AddAtDepth(s, static_cast<int32_t>(s->depth));
}

int32_t ParticleSystem_GetLayer(int32_t id) {
    const ParticleSystem* s = ParticleSystem_Get(id);
    if (!s) return -1;
    CRoomLayer* layer = nullptr;
    if (!FindElement(s, &layer) || !layer) return -1;
    return layer->id;
}

void ParticleSystem_ForEach(void (*visit)(int32_t id, void* context), void* context) {
    EachSystem([&](ParticleSystem* s) { visit(s->id, context); });
}

void ParticleSystem_UpdateAll() {
    EachSystem([](ParticleSystem* s) {
        if (s->automaticUpdate) ParticleSystem_Update(s->id);
    });
}

void ParticleSystem_SaveLayers() {
    std::vector<int32_t> ids;
    EachSystem([&](ParticleSystem* s) { ids.push_back(s->id); });
    for (int32_t id : ids) {
        ParticleSystem* s = ParticleSystem_Get(id);
        if (!s) continue;
        CRoomLayer* layer = nullptr;
        ParticleElement* e = FindElement(s, &layer);
        if (s->destroyAtRoomEnd) {
            // The room's own element stays on its layer, showing nothing.
            if (e && layer && !layer->dynamic) {
                e->systemId = -1;
                s->element = -1;
            }
            ParticleSystem_Destroy(id);
            continue;
        }
        MemoryManager_Free(s->savedLayerName);
        s->savedLayerName = nullptr;
        if (layer && layer->name && !layer->dynamic) s->savedLayerName = MemoryManager_Strdup(layer->name);
        RemoveElement(s);
    }
}

void ParticleSystem_RestoreLayers() {
    EachSystem([](ParticleSystem* s) {
        if (s->element != -1) return;
        bool placed = false;
        if (s->savedLayerName && g_CurrentRoom) {
            CRoomLayer* layer = Layer_FindByName(g_CurrentRoom, s->savedLayerName);
            if (!layer) layer = Layer_Create(g_CurrentRoom, static_cast<int32_t>(s->depth), s->savedLayerName, LAYER_KIND_ROOM);
            ParticleElement* e = Layer_NewParticleElement();
            if (layer && Layer_AddElement(g_CurrentRoom, layer, e, true) >= 0) {
                e->systemId = s->id;
                s->element = e->id;
                placed = true;
            } else {
                Layer_ReleaseElement(e);
            }
        }
        if (!placed) AddAtDepth(s, static_cast<int32_t>(s->depth));
        MemoryManager_Free(s->savedLayerName);
        s->savedLayerName = nullptr;
    });
}

int32_t ParticleSystem_Count(int32_t* maxIndex, int32_t* allocated) {
    int32_t live = 0, last = -1;
    for (int32_t i = 0; i < g_DirectCount; ++i) {
        if (!g_Direct[i]) continue;
        ++live;
        last = i;
    }
    if (g_SortedCount > 0) {
        live += g_SortedCount;
        last = g_DirectCount + g_SortedCount - 1;
    }
    if (maxIndex) *maxIndex = last;
    if (allocated) *allocated = ParticleSystem_GetSlotCount();
    return live;
}

int32_t ParticleSystem_GetSlotCount() { return g_DirectCount + g_SortedCount; }

void Particle_ClearAll() {
    ParticleType_FreeAll();
    ParticleSystem_DestroyAll();
    LegacyEffects_Reset();
}
