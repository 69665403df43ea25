#include "Files/Sprite/Sprite_VectorCache.h"

#include <algorithm>
#include <cstring>

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Run/Run_Main.h"
#include "Files/Sprite/Sprite_Vector.h"
#include "Platform/MemoryManager.h"

int32_t g_VectorCacheLimit = 33554432;
float g_VectorCachePruneFraction = 0.01f;
int64_t g_VectorCachePruneAge = 1800;
int32_t g_VectorCacheUsed = 0;
int32_t g_VectorCacheMaxUsed = 0;
int32_t g_VectorCacheEntryCount = 0;
int32_t g_VectorCachePruneBudget = 0;
VectorCacheEntry* g_VectorCacheOldest = nullptr;
VectorCacheEntry* g_VectorCacheNewest = nullptr;

namespace {

constexpr const char* kUnit = "Files/Sprite/Sprite_Class";

uint32_t HashKey(uint64_t key) {
    uint32_t h = (uint32_t(key >> 32) + uint32_t(key)) & 0x7FFFFFFFu;
    return h ? h : 1;  // 0 marks a free slot
}

// Same colour values; the vertex format counts too, so that a textured draw never takes
// coloured-only vertices (or the reverse).
bool SameTint(const VectorCacheTint& a, const VectorCacheTint& b) {
    return a.textured == b.textured && std::memcmp(a.mult, b.mult, sizeof a.mult) == 0 &&
           std::memcmp(a.add, b.add, sizeof a.add) == 0;
}

void AgeUnlink(VectorCacheEntry* e) {
    if (e->older) e->older->newer = e->newer;
    else g_VectorCacheOldest = e->newer;
    if (e->newer) e->newer->older = e->older;
    else g_VectorCacheNewest = e->older;
    e->older = e->newer = nullptr;
}

void AgeAppendNewest(VectorCacheEntry* e) {
    e->older = g_VectorCacheNewest;
    e->newer = nullptr;
    if (g_VectorCacheNewest) g_VectorCacheNewest->newer = e;
    else g_VectorCacheOldest = e;
    g_VectorCacheNewest = e;
}

void ReleaseBuffer(VectorCacheEntry* e) {
    if (!e->buffer) return;
    VertexBuffer_ReleaseGPU(e->buffer);
    e->buffer->~VertexBufferGPU();
    MemoryManager_Free(e->buffer);
    e->buffer = nullptr;
}

// Unlinks the entry from its tint (deleting an emptied tint unless it is `exempt`) and from the
// age list, and frees it with its buffer; answers the bytes it was charged.
int64_t FreeEntry(VectorCacheEntry* e, const VectorCacheTint* exempt) {
    if (VectorCacheTint* owner = e->owner) VectorShape_RemoveCacheEntry(owner->shape, e, owner != exempt);
    AgeUnlink(e);
    ReleaseBuffer(e);
    int64_t bytes = int64_t(e->byteSize) + kVectorCacheEntryCharge;
    MemoryManager_Free(e);
    --g_VectorCacheEntryCount;
    return bytes;
}

// From the oldest end while less than `need` is freed and the oldest may go.
int64_t FreeOldest(int64_t need, int64_t cutoff, bool respectAge, int32_t entryLimit, const VectorCacheTint* exempt) {
    int64_t freed = 0;
    int32_t removed = 0;
    while (g_VectorCacheOldest && freed < need && removed < entryLimit &&
           (!respectAge || g_VectorCacheOldest->lastFrame <= cutoff)) {
        freed += FreeEntry(g_VectorCacheOldest, exempt);
        ++removed;
    }
    if (!g_VectorCacheOldest) g_VectorCacheNewest = nullptr;
    return freed;
}

int16_t Low16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }
uint64_t Pack16(const int16_t v[4]) {
    return uint64_t(uint16_t(v[0])) << 48 | uint64_t(uint16_t(v[1])) << 32 | uint64_t(uint16_t(v[2])) << 16 |
           uint64_t(uint16_t(v[3]));
}

D3DTexture* White() { return g_WhiteTexture.record ? g_WhiteTexture.record->texture : nullptr; }

} // namespace

int64_t VectorCache_FrameCounter() { return g_TotalFrames; }

// ---- The tint map ------------------------------------------------------------------------------

VectorTintMap::VectorTintMap() {
    capacity = 8;
    slots = static_cast<Slot*>(MemoryManager_Alloc(sizeof(Slot) * size_t(capacity), kUnit, __LINE__, true));
}

VectorTintMap::~VectorTintMap() { MemoryManager_Free(slots); }

int32_t VectorTintMap::Find(const VectorCacheTint& key) const {
    uint32_t hash = HashKey(key.key);
    uint32_t mask = uint32_t(capacity - 1);
    for (uint32_t d = 0, i = hash & mask;; ++d, i = (i + 1) & mask) {
        const Slot& s = slots[i];
        if (s.hash == 0) return -1;
        // Robin Hood order: past a slot nearer its home than we are, the key cannot follow.
        if (((i - s.hash) & mask) < d) return -1;
        if (s.hash == hash && SameTint(*s.tint, key)) return int32_t(i);
        if (d > uint32_t(capacity)) return -1;
    }
}

void VectorTintMap::Place(Slot slot) {
    uint32_t mask = uint32_t(capacity - 1);
    uint32_t d = 0;
    for (uint32_t i = slot.hash & mask;; i = (i + 1) & mask, ++d) {
        Slot& s = slots[i];
        if (s.hash == 0) {
            s = slot;
            return;
        }
        uint32_t theirs = (i - s.hash) & mask;
        if (theirs < d) {
            std::swap(s, slot);
            d = theirs;
        }
    }
}

void VectorTintMap::Grow() {
    Slot* old = slots;
    int32_t oldCapacity = capacity;
    capacity *= 2;
    slots = static_cast<Slot*>(MemoryManager_Alloc(sizeof(Slot) * size_t(capacity), kUnit, __LINE__, true));
    for (int32_t i = 0; i < oldCapacity; ++i)
        if (old[i].hash) Place(old[i]);
    MemoryManager_Free(old);
}

void VectorTintMap::Insert(VectorCacheTint* tint) {
    if (float(count + 1) > 0.6f * float(capacity)) Grow();
    Place({tint, HashKey(tint->key)});
    ++count;
}

bool VectorTintMap::Remove(const VectorCacheTint& key) {
    int32_t at = Find(key);
    if (at < 0) return false;
    uint32_t mask = uint32_t(capacity - 1);
    uint32_t i = uint32_t(at);
    // Backward shift: pull each following displaced slot one step nearer its home.
    for (;;) {
        uint32_t next = (i + 1) & mask;
        Slot& n = slots[next];
        if (n.hash == 0 || ((next - n.hash) & mask) == 0) break;
        slots[i] = n;
        i = next;
    }
    slots[i] = {nullptr, 0};
    --count;
    return true;
}

int32_t VectorShape_FindCacheTint(const VectorTintMap* map, const VectorCacheTint& key) { return map->Find(key); }

void VectorShape_InsertCacheTint(VectorTintMap* map, const VectorCacheTint& key, VectorCacheTint* tint) {
    tint->key = key.key;
    map->Insert(tint);
}

// ---- Entries and pruning -----------------------------------------------------------------------

bool VectorShape_RemoveCacheEntry(VectorShape* shape, VectorCacheEntry* entry, bool removeEmptyTint) {
    if (!entry || !entry->owner || entry->owner->shape != shape) return false;
    VectorCacheTint* tint = entry->owner;
    if (entry->prev) entry->prev->next = entry->next;
    else tint->entries = entry->next;
    if (entry->next) entry->next->prev = entry->prev;
    entry->next = entry->prev = nullptr;
    --tint->entryCount;
    if (tint->entryCount == 0 && removeEmptyTint) {
        if (shape->tintMap) shape->tintMap->Remove(*tint);
        MemoryManager_Free(tint);
        entry->owner = nullptr;
    }
    return true;
}

void VectorShape_FreeCache(VectorShape* shape) {
    VectorTintMap* map = shape->tintMap;
    if (!map) return;
    for (int32_t s = 0; s < map->Capacity(); ++s) {
        VectorCacheTint* tint = map->At(s);
        if (!tint) continue;
        while (VectorCacheEntry* e = tint->entries) {
            tint->entries = e->next;
            e->owner = nullptr;
            g_VectorCacheUsed -= int32_t(FreeEntry(e, nullptr));
        }
        MemoryManager_Free(tint);
    }
    delete map;
    shape->tintMap = nullptr;
}

bool VectorSpriteCache_Prune(int32_t bytes, const VectorCacheTint* exempt, bool respectAge, int64_t ageLimit,
                             int32_t entryLimit) {
    int64_t need = int64_t(bytes < 0 ? g_VectorCacheLimit : bytes) - (int64_t(g_VectorCacheLimit) - g_VectorCacheUsed);
    if (need <= 0) return true;
    int64_t cutoff = VectorCache_FrameCounter() - 3;
    if (ageLimit >= 0 && ageLimit < cutoff) cutoff = ageLimit;
    if (entryLimit < 0) entryLimit = g_VectorCacheEntryCount;
    int64_t freed = FreeOldest(need, cutoff, respectAge, entryLimit, exempt);
    g_VectorCacheUsed -= int32_t(freed);
    return freed >= need;
}

void VectorSpriteCache_Update() {
    int64_t now = VectorCache_FrameCounter();
    bool ageActive = now - g_VectorCachePruneAge >= 0;
    if (ageActive) {
        int64_t q = int64_t(double(g_VectorCacheLimit) * double(g_VectorCachePruneFraction));
        q = std::min<int64_t>(std::max<int64_t>(q, 1), g_VectorCacheUsed);
        g_VectorCachePruneBudget = int32_t(q + std::min(g_VectorCachePruneBudget, 0));
    }
    int64_t freed = 0;
    if (g_VectorCacheUsed > g_VectorCacheLimit) {
        freed = FreeOldest(int64_t(g_VectorCacheUsed) - g_VectorCacheLimit, now - 3, true, INT32_MAX, nullptr);
        g_VectorCacheUsed -= int32_t(freed);
        g_VectorCacheMaxUsed = g_VectorCacheUsed;
    }
    if (ageActive) {
        int64_t budget = int64_t(g_VectorCachePruneBudget) - freed;
        if (budget > 0) {
            int64_t cutoff = std::min(now - 3, now - g_VectorCachePruneAge);
            int64_t more = FreeOldest(budget, cutoff, true, INT32_MAX, nullptr);
            g_VectorCacheUsed -= int32_t(more);
            budget -= more;
        }
        g_VectorCachePruneBudget = int32_t(std::max<int64_t>(budget, INT32_MIN));
    }
}

void VectorSpriteCache_SetLimit(int32_t n) {
    if (n != g_VectorCacheLimit) g_VectorCacheMaxUsed = 0;
    if (n >= g_VectorCacheLimit) {
        g_VectorCacheLimit = n;
        return;
    }
    int32_t target = std::max(n, 0);
    if (g_VectorCacheUsed > target &&
        !VectorSpriteCache_Prune(int32_t(int64_t(g_VectorCacheLimit) - target), nullptr, true, -1, -1)) {
        // What is still in use stays until it is old enough; no draw may find it again.
        int64_t over = int64_t(g_VectorCacheUsed) - target, detached = 0;
        for (VectorCacheEntry* e = g_VectorCacheOldest; e && detached < over; e = e->newer) {
            if (VectorCacheTint* owner = e->owner) {
                VectorShape_RemoveCacheEntry(owner->shape, e, true);
                e->owner = nullptr;
            }
            detached += int64_t(e->byteSize) + kVectorCacheEntryCharge;
        }
    }
    g_VectorCacheLimit = target;
}

int64_t VectorSpriteCache_GetOldestAge() {
    return g_VectorCacheOldest ? VectorCache_FrameCounter() - g_VectorCacheOldest->lastFrame : -1;
}

void VectorSpriteCache_Reset() {
    while (g_VectorCacheOldest) FreeEntry(g_VectorCacheOldest, nullptr);
    g_VectorCacheNewest = nullptr;
    g_VectorCacheLimit = 33554432;
    g_VectorCachePruneFraction = 0.01f;
    g_VectorCachePruneAge = 1800;
    g_VectorCacheUsed = g_VectorCacheMaxUsed = g_VectorCacheEntryCount = g_VectorCachePruneBudget = 0;
}

// ---- Drawing -----------------------------------------------------------------------------------

int32_t VectorShape_Draw(const CSprite* sprite, VectorShape* shape, const float M[16], float w, bool fringes,
                         bool textured, const float B[16], uint32_t colour, const int32_t mult[4],
                         const int32_t add[4], D3DTexture* texture, float u, float v) {
    int32_t e[4];
    for (int i = 0; i < 4; ++i) e[i] = int32_t((((colour >> (8 * i)) & 0xFFu) + 1u) * uint32_t(mult[i]) >> 8);
    if (g_VectorCacheLimit <= 0 || shape->textureFill)
        return VectorShape_DrawImmediate(sprite, shape, M, w, fringes, textured, B, e, add, texture, u, v);

    if (!shape->tintMap) shape->tintMap = new VectorTintMap();
    VectorCacheTint key{};
    key.textured = textured ? 1 : 0;
    for (int i = 0; i < 4; ++i) key.mult[i] = Low16(e[i]), key.add[i] = Low16(add[i]);
    uint64_t A = Pack16(key.add), E = Pack16(key.mult);
    key.key = ((A << 8) | (A >> 56)) ^ E ^ uint64_t(key.textured);
    VectorCacheTint* tint;
    int32_t slot = VectorShape_FindCacheTint(shape->tintMap, key);
    if (slot >= 0) {
        tint = shape->tintMap->At(slot);
    } else {
        tint = static_cast<VectorCacheTint*>(MemoryManager_Alloc(sizeof(VectorCacheTint), kUnit, __LINE__, true));
        *tint = key;
        tint->shape = shape;
        VectorShape_InsertCacheTint(shape->tintMap, key, tint);
    }

    float s = fringes ? w : 0.0f;
    VectorCacheEntry* entry = nullptr;
    for (VectorCacheEntry* c = tint->entries; c; c = c->next)
        if (c->buffer && 0.8f * c->scale <= s && s <= 1.25f * c->scale) {
            entry = c;
            break;
        }
    if (entry && entry != tint->entries) {
        entry->prev->next = entry->next;
        if (entry->next) entry->next->prev = entry->prev;
        entry->prev = nullptr;
        entry->next = tint->entries;
        tint->entries->prev = entry;
        tint->entries = entry;
    }
    int32_t stride = textured ? 24 : 16;
    if (!entry) {
        int32_t count = fringes ? shape->fullVertexCount : shape->triangleVertexCount;
        int64_t bytes = int64_t(count) * stride;
        if (int64_t(g_VectorCacheUsed) + bytes + kVectorCacheEntryCharge > g_VectorCacheLimit &&
            (bytes + kVectorCacheEntryCharge > INT32_MAX ||
             !VectorSpriteCache_Prune(int32_t(bytes + kVectorCacheEntryCharge), tint, true, -1, -1)))
            return VectorShape_DrawImmediate(sprite, shape, M, w, fringes, textured, B, e, add, texture, u, v);
        VertexBufferGPU* buffer = nullptr;
        VectorShape_BuildVertexBuffer(&buffer, count, shape, w, fringes, textured, e, add, u, v);
        entry = static_cast<VectorCacheEntry*>(MemoryManager_Alloc(sizeof(VectorCacheEntry), kUnit, __LINE__, true));
        entry->scale = s;
        entry->buffer = buffer;
        entry->vertexCount = buffer->stride ? buffer->byteSize / buffer->stride : 0;
        entry->byteSize = int32_t(bytes);
        entry->owner = tint;
        entry->next = tint->entries;
        if (tint->entries) tint->entries->prev = entry;
        tint->entries = entry;
        ++tint->entryCount;
        g_VectorCacheUsed += int32_t(bytes) + kVectorCacheEntryCharge;
        g_VectorCacheMaxUsed = std::max(g_VectorCacheMaxUsed, g_VectorCacheUsed);
        AgeAppendNewest(entry);
        ++g_VectorCacheEntryCount;
    }

    entry->lastFrame = VectorCache_FrameCounter();
    AgeUnlink(entry);
    AgeAppendNewest(entry);
    float saved[16], world[16];
    GR_GetMatrix(MATRIX_WORLD, saved);
    Matrix_Multiply(world, M, saved);
    GR_SetMatrix(MATRIX_WORLD, world);
    GR_Batch_Flush();
    if (entry->vertexCount > 0)
        GR_DrawVertexBuffer(PrimType_TriangleList, entry->vertexCount, 0, stride, textured ? texture : White(),
                            entry->buffer);
    GR_SetMatrix(MATRIX_WORLD, saved);
    return entry->vertexCount / 3;
}
