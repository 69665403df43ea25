#pragma once
// One background or tile-set image: a texture page item of the data file, or a bitmap of its
// own with a texture and an item made from it, plus the tile-set geometry tilemaps use.
#include <cstdint>

class CBitmap32;
struct TexturePageItem;

class CBackground {
public:
    CBackground() = default;
    ~CBackground() { Free(); }
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    // Reads one entry of the background chunk (an entry inside the data image; its item offset
    // absolute). False when the item or the tile-id list lies outside the image.
    bool LoadFromChunk(const uint8_t* entry);
    // A texture made from the bitmap (none without one); preloaded when asked.
    void InitTexture();
    // An owned item covering the whole bitmap, unless the record keeps a data-file item.
    void MakePageItem();
    void FreeTexture();
    void Free();

    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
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
    int64_t frameLength = 0;  // microseconds per animation frame
    const int32_t* tileIds = nullptr;  // tileCount x framesPerTile ids in the data image
};

void CBackground_Delete(CBackground* record);
