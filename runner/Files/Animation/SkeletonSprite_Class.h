#pragma once
// The skeleton record of a skeleton sprite (the sprite's `skeleton`): what the kit builds from
// the skeleton JSON and the atlas text - the reader, the skeleton data (bones, slots, skins,
// animations, events), the atlas with its pages - and the clipper used while drawing. Loaded
// from the sprite chunk's skeleton block, or from ".json", ".atlas" and page image files;
// read-only afterwards. Lists are ds_list ids (nothing is appended to a missing list). Main
// thread only, except the asynchronous load's callbacks (Skeleton_Load.h).
//
// The operations the built-ins call are virtual so that their tests can stand in a recording
// record.
#include <cstdint>
#include <string>
#include <vector>

class CInstance;
class CSkeletonInstance;
class CSprite;
struct TexturePageItem;
namespace kit {
class SkeletonJson;
struct SkeletonData;
struct Atlas;
class SkeletonClipping;
}

class CSkeletonSprite {
public:
    CSkeletonSprite() = default;
    virtual ~CSkeletonSprite();
    CSkeletonSprite(const CSkeletonSprite&) = delete;
    CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;

    kit::SkeletonJson* jsonReader = nullptr;
    kit::SkeletonData* skeletonData = nullptr;
    kit::Atlas* atlas = nullptr;
    kit::SkeletonClipping* clipper = nullptr;
    bool premultiplied = false;
    std::string error;  // why the last load failed (the kit's reader or atlas text)

    // ---- Loading (each clears the record first) ----
    // The game-data form: `texts` holds the scrambled JSON and atlas texts followed by one
    // 12-byte record per page (the caller checked that all of it lies in the block); page i uses
    // the sprite's texture page item i of its itemCount items. The block is not changed.
    bool LoadFromGameData(const uint8_t* texts, int32_t jsonLength, int32_t atlasLength, int32_t pageCount,
                          CSprite* sprite, int32_t itemCount);
    // The in-memory form: one page of the given size; it takes the sprite's first texture page
    // item when the sprite has one.
    bool LoadFromMemory(const uint8_t* texts, int32_t jsonLength, int32_t atlasLength, int32_t value, int32_t width,
                        int32_t height, CSprite* sprite, int32_t itemCount);
    // `path` names the ".json" file; requestId < 0 loads at once, else it is the asynchronous
    // sprite load request that the texture load manager drives.
    bool LoadFromFiles(const char* path, int32_t requestId);
    bool LoadSync(const std::string& baseName, const std::string& folder);
    bool LoadAsync(const std::string& baseName, const std::string& folder, int32_t requestId);
    void Free();

    // ---- Queries ----
    bool IsValid() const { return jsonReader && skeletonData && atlas; }
    bool IsPremultiplied() const { return premultiplied; }
    int32_t GetAtlasPageCount() const;
    // The texture id of page n (a page past the last gives the first); -1 without one.
    int32_t GetAtlasPageTexture(int32_t n) const;
    // CSkeletonInstance::Init: a new state in the set-up pose, owned by the caller.
    virtual CSkeletonInstance* CreateInstance();
    // The names, as strings, in the data's order.
    virtual void ListAnimations(int32_t list);
    virtual void ListSkins(int32_t list);
    virtual void ListBones(int32_t list);
    virtual void ListSlots(int32_t list);
    // One new map per slot {"name", "bone", "attachment" (setup, or "(none)")}.
    virtual void GetSlotData(int32_t list);
    // The distinct attachment names any skin holds for the slot, sorted.
    std::vector<std::string> GetSkinInfo(const char* slotName) const;
    float GetAnimationDuration(const char* name) const;
    int32_t GetAnimationFrames(const char* name) const;
    // The first animation's duration in seconds; 0 without animations.
    float FirstAnimationDuration() const;
    // What a fresh instance reports as the frame count of its default (first) animation for
    // this sprite, without making one; 0 without animations.
    float DefaultAnimationFrameCount(const CSprite* sprite) const;
    // Empties the list and appends the names of the slots whose attachment holds the point
    // (relative to the instance), front-most first. Poses the instance's own state when one is
    // given (after the animation and skin, when named), else a temporary one.
    virtual void FindSlotsAtPoint(CInstance* instance, const char* animation, const char* skin, float frame,
                                  float xScale, float yScale, float angle, float px, float py, int32_t list);

    // The skeleton drawers. Skeleton_Draw: on the instance's state when one is given, else on a
    // temporary state; the animation (track 0, looping) and skin change only when they differ.
    virtual void Draw(const char* animation, const char* skin, float frame, float x, float y, float xScale,
                      float yScale, float angle, uint32_t colour, float alpha, CInstance* instance,
                      CSprite* sprite);
    // Skeleton_DrawTime: a time in seconds, always on a temporary state.
    virtual void DrawTime(const char* animation, const char* skin, float time, float x, float y, float xScale,
                          float yScale, float angle, uint32_t colour, float alpha);
    // Skeleton_DrawCollision: the outlines of the bounding polygons of a temporary pose.
    virtual void DrawCollision(const char* animation, float frame, float x, float y, float xScale, float yScale,
                               float angle, uint32_t colour);

private:
    // Atlas, reader and skeleton data from plain texts; false with the reader's error kept.
    bool Parse(const char* json, size_t jsonLength, const char* atlasText, size_t atlasLength, const char* folder,
               void* rendererObject);
    // Parse over unscrambled copies of the data image's texts (the image stays as it was, so a
    // second load reads it again), with the page table filled; empties the table afterwards.
    bool ParseScrambled(const uint8_t* texts, int32_t jsonLength, int32_t atlasLength);
};

// The renderer record hung on every atlas page: its texture is the page item's when there is
// one, else textureId; a borrowed texture is someone else's and is never freed with the page.
struct SkeletonPageTexture {
    TexturePageItem* pageItem = nullptr;
    int32_t textureId = -1;
    bool borrowed = false;
};

// The page hand-over table the in-memory loaders fill just before the atlas is read; the
// creation hook consumes it in page order. Count 0: pages come from image files. Main thread.
struct SkeletonPageTable {
    int32_t capacity = 0, count = 0, position = 0;
    std::vector<TexturePageItem*> items;
    std::vector<int32_t> widths, heights, values;
    void Reserve(int32_t n);
};
extern SkeletonPageTable g_SkeletonPageTable;
// Set while a sprite's atlas is disposed: only then do pages give back their textures.
extern bool Skeleton_FreeingSprite;

// The kit's page hooks (installed before any atlas is read).
namespace kit {
struct AtlasPage;
}
void Skeleton_CreatePageTexture(kit::AtlasPage* page, const char* path);
void Skeleton_DisposePageTexture(kit::AtlasPage* page);
// Installs the hooks and switches the kit's y-down mode on; called before every build.
void Skeleton_PrepareKit();

// Splits a ".json" path into its folder (with its last separator; "" without one) and the name
// before the extension.
void Skeleton_SplitPath(const char* path, std::string* baseName, std::string* folder);
// Of skeleton data: an animation's duration in seconds, and its frames at the game speed; 0 with
// "WARNING: Could not find animation" for a missing one.
float Skeleton_AnimationDuration(const kit::SkeletonData* data, const char* name);
int32_t Skeleton_AnimationFrames(const kit::SkeletonData* data, const char* name);
namespace kit {
struct Slot;
struct MeshAttachment;
}
// Whether the point lies strictly inside one of the mesh's triangles (world coordinates).
bool Skeleton_MeshContainsPoint(const kit::Slot& slot, const kit::MeshAttachment& mesh, float px, float py);

// The texts of the sprite chunk's skeleton block are stored scrambled with this seed; the data
// file writer scrambles with the same one.
void Skeleton_Unscramble(uint8_t* bytes, size_t length);
