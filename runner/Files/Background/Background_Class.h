#pragma once
// One tile set (a background in the data file): an image on a texture page item from the data
// file, or a bitmap of its own with a texture and an item made from it, and the tile geometry
// that tilemaps use. Frame tile ids and data-file page items lie inside the game data image and
// are never freed.
#include <cstdint>

class CBitmap32;
struct TexturePageItem;

class CBackground {
public:
    CBackground() = default;
    ~CBackground() { Free(); }
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    // Fills the record from the BGND entry at `entry` (an image offset). False, with one line
    // naming the entry and the fault, when the entry, its page item or its tile ids leave the
    // image or its tile counts are impossible; the record is then left reset.
    bool LoadFromChunk(uint32_t entry, uint32_t index);
    // A texture made from the bitmap (none without one); preloaded when asked.
    void InitTexture();
    // An owned item covering the whole bitmap, unless the record keeps a data-file item.
    void MakePageItem();
    void FreeTexture();
    // Releases the bitmap, the texture and an owned page item; back to the new state.
    void Free();

    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    // The tile id shown by a tile in an animation frame; 0 for a tile or frame past the ids.
    uint32_t GetFrameTileId(int32_t tile, int32_t frame) const;
    // The page item, or without one the texture id, in one pointer-sized value.
    intptr_t GetTexture() const;
    // Draws a part of the image, rotation in degrees, four corner colours (top-left, top-right,
    // bottom-right, bottom-left).
    bool DrawGeneral(float left, float top, float width, float height, float x, float y, float xscale, float yscale,
                     float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);

    int32_t width = 0, height = 0;
    bool transparent = false, smooth = false, preload = false;
    int32_t textureId = -1;
    CBitmap32* bitmap = nullptr;
    TexturePageItem* pageItem = nullptr;
    bool ownsPageItem = false;
    int32_t tileWidth = 0, tileHeight = 0;
    int32_t separationX = 0, separationY = 0;
    int32_t borderX = 0, borderY = 0;
    int32_t columns = 0;
    int32_t framesPerTile = 0;
    int32_t tileCount = 0;
    int32_t spriteIndex = -1;
    int64_t frameLength = 0;            // microseconds per animation frame
    const uint32_t* tileIds = nullptr;  // tileCount x framesPerTile ids in the data image
};

void CBackground_Delete(CBackground* record);
