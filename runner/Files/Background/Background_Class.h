#pragma once
// One tile set (a background in the data file): an image on a texture page item from the data
// file, or a bitmap of its own with a texture made from it, and the tile geometry that tilemaps
// use. Frame tile ids and data-file page items lie inside the game data image and are never
// freed.
#include <cstdint>

class CBitmap32;
struct TexturePageItem;

class CBackground {
public:
    CBackground() = default;
    ~CBackground();
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    // Fills the record from the BGND entry at `entry` (an image offset). False, with one line
    // naming the entry and the fault, when the entry, its page item or its tile ids leave the
    // image or its tile counts are impossible; the record is then left reset.
    bool LoadFromChunk(uint32_t entry, uint32_t index);
    // Releases the bitmap, the texture and an owned page item; back to the new state.
    void Free();
    void FreeTexture();
    // Graphics start: a texture from the bitmap (-1 without one), and a page item over it.
    void InitTexture();
    void MakePageItem();

    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    // The tile id shown by a tile in an animation frame; 0 for a tile or frame past the ids.
    uint32_t GetFrameTileId(int32_t tile, int32_t frame) const;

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
    int64_t frameLength = 0;
    const uint32_t* tileIds = nullptr;
};

void CBackground_Delete(CBackground* record);
