#pragma once
// The vector sprite cache: GPU vertex buffers of shapes already expanded for one colour (a
// tint) and one fringe width (an entry), reused across frames. Entries sit in their tint's list
// (most recently used first) and in one age list over the whole cache; the cache is bounded in
// bytes (vertex data plus a bookkeeping charge per entry), evicts the least recently used first,
// never evicts an entry drawn in the last three frames and spreads age eviction over frames.
// Main thread only.
#include <cstdint>

class CSprite;
class D3DTexture;
struct VectorShape;
struct VertexBufferGPU;
struct VectorCacheTint;

struct VectorCacheEntry {
    float scale;  // fringe width built for; 0 without fringes
    VertexBufferGPU* buffer;
    int32_t vertexCount;
    int32_t byteSize;
    int64_t lastFrame;
    VectorCacheTint* owner;  // null once detached
    VectorCacheEntry* next;  // the tint's list
    VectorCacheEntry* prev;
    VectorCacheEntry* older;  // the age list
    VectorCacheEntry* newer;
};

struct VectorCacheTint {
    uint64_t key;
    int32_t textured;
    int16_t mult[4];
    int16_t add[4];
    VectorShape* shape;
    VectorCacheEntry* entries;
    int32_t entryCount;
};

// A shape's tints by colour: open addressing with Robin Hood displacement, capacity 8 at first,
// doubling past 60 % use, removal by shifting back.
class VectorTintMap {
public:
    struct Slot {
        VectorCacheTint* tint;
        uint32_t hash;  // 0 free
    };
    VectorTintMap();
    ~VectorTintMap();
    VectorTintMap(const VectorTintMap&) = delete;
    VectorTintMap& operator=(const VectorTintMap&) = delete;

    int32_t Find(const VectorCacheTint& key) const;
    void Insert(VectorCacheTint* tint);
    bool Remove(const VectorCacheTint& key);
    VectorCacheTint* At(int32_t slot) const { return slots[slot].tint; }
    int32_t Capacity() const { return capacity; }
    int32_t Count() const { return count; }

private:
    Slot* slots = nullptr;
    int32_t capacity = 0;
    int32_t count = 0;
    void Place(Slot slot);
    void Grow();
};

constexpr int32_t kVectorCacheEntryCharge = 72;

extern int32_t g_VectorCacheLimit;
extern float g_VectorCachePruneFraction;
extern int64_t g_VectorCachePruneAge;
extern int32_t g_VectorCacheUsed;
extern int32_t g_VectorCacheMaxUsed;
extern int32_t g_VectorCacheEntryCount;
extern int32_t g_VectorCachePruneBudget;
extern VectorCacheEntry* g_VectorCacheOldest;
extern VectorCacheEntry* g_VectorCacheNewest;
// The frame number entries are stamped with (the frame function's counter).
int64_t VectorCache_FrameCounter();

// Draws the shape under `matrix` (shape units to world), through the cache when it may; the
// number of triangles drawn. textured: 24-byte vertices sampling `texture` at (u, v).
int32_t VectorShape_Draw(const CSprite* sprite, VectorShape* shape, const float matrix[16], float fringeWidth,
                         bool fringes, bool textured, const float uvBase[16], uint32_t colour, const int32_t mult[4],
                         const int32_t add[4], D3DTexture* texture, float u, float v);
int32_t VectorShape_FindCacheTint(const VectorTintMap* map, const VectorCacheTint& key);
void VectorShape_InsertCacheTint(VectorTintMap* map, const VectorCacheTint& key, VectorCacheTint* tint);
bool VectorShape_RemoveCacheEntry(VectorShape* shape, VectorCacheEntry* entry, bool removeEmptyTint);
// Frees the shape's tints and entries (its buffers too), as the shape goes away.
void VectorShape_FreeCache(VectorShape* shape);
// Frees from the oldest end until `bytes` (below 0: the whole budget) fit under the budget.
bool VectorSpriteCache_Prune(int32_t bytes, const VectorCacheTint* exempt, bool respectAge, int64_t ageLimit,
                             int32_t entryLimit);
void VectorSpriteCache_Update();
void VectorSpriteCache_SetLimit(int32_t bytes);
int64_t VectorSpriteCache_GetOldestAge();
// Frees every entry and restores the start values (tests, game restart).
void VectorSpriteCache_Reset();
