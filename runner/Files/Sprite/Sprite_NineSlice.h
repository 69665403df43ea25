#pragma once
// Nine-slice settings of a sprite: four border widths that cut each frame into a 3x3 grid,
// whether nine-slice drawing is on, and the fill mode of the five stretchable regions; with
// the drawing cache of the tiled modes. While the collector runs, a sprite keeps its settings
// alive through a Sprite_GCProxy in the keep-alive container, as the sprite itself is not
// collected.
#include <cstdint>

#include "Files/Base/VXObjectBase_Class.h"

class CSprite;

enum NineSliceTileMode : int32_t {
    NINESLICE_STRETCH = 0,
    NINESLICE_REPEAT = 1,
    NINESLICE_MIRROR = 2,
    NINESLICE_BLANK = 3,
    NINESLICE_HIDE = 4,
};

// Regions in the order of tileModes.
enum NineSliceRegion : int32_t { NINESLICE_LEFT = 0, NINESLICE_TOP, NINESLICE_RIGHT, NINESLICE_BOTTOM, NINESLICE_CENTRE };

class CNineSliceData : public VXObjectBase {
public:
    CNineSliceData();
    ~CNineSliceData() override;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCHandBackLists* batch) override;

    int32_t left = 0, top = 0, right = 0, bottom = 0;
    uint8_t enabled = 0;
    int32_t tileModes[5] = {0, 0, 0, 0, 0};
    uint8_t changed = 1;

    // Draws frame `frame` of `sprite` into a box of drawn width and height (negative mirrors)
    // placed at (x, y): its top-left corner with `noOrigin`, else the sprite's origin scaled to
    // the box; turned by `angle` degrees about that point.
    void Draw(float x, float y, float drawnWidth, float drawnHeight, float angle, uint32_t colour, float alpha,
              int32_t frame, const CSprite* sprite, bool noOrigin);
    void BuildMesh(float drawnWidth, float drawnHeight, int32_t frame, const CSprite* sprite);
    void DrawMesh(float x, float y, float angle, uint32_t colour, float alpha, const CSprite* sprite, bool noOrigin);

    // ---- Drawing cache of the tiled modes ----
    float cachedWidth = 0, cachedHeight = 0;
    int32_t cachedSprite = 0, cachedFrame = 0;
    float cachedOriginX = 0, cachedOriginY = 0;
    int32_t vertexCapacity = 0, vertexCount = 0;
    float* positions = nullptr; // vertexCount (x, y) pairs from the box's top-left corner
    float* texcoords = nullptr; // vertexCount (u, v) pairs on the frame's page
    void AddVertex(float x, float y, float u, float v);
};

class Sprite_GCProxy : public VXObjectBase {
public:
    explicit Sprite_GCProxy(CSprite* owner);
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCHandBackLists* batch) override;

    CSprite* sprite; // null once detached
};
