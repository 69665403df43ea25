#pragma once
// Sprites for tests and benchmarks without a data file: appended to the sprite table with the
// fields a case sets. Their animation defaults to one frame per game frame at image speed 1.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

struct TestSprite {
    int32_t width = 1, height = 1;
    int32_t xOrigin = 0, yOrigin = 0;
    int32_t frameCount = 1;
    int32_t type = 0;
    int32_t collisionKind = 0;
    float bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    float playbackSpeed = 1;
    int32_t playbackSpeedType = 1;
    // width x height bytes of the frame (non-zero = solid), made into one mask over the box that
    // serves every frame; empty: no mask.
    std::vector<uint8_t> pixels;
    // A whole texture holding the sprite's frames (the sprite frees it), -1 none.
    int32_t texture = -1;
};

// Run-time masks of `sprite` from per-pixel bytes of each frame (width x height each).
inline void TestSprite_SetMasks(CSprite* s, const std::vector<std::vector<uint8_t>>& frames) {
    s->FreeMasks();
    int32_t rows = s->MaskRows(), stride = s->MaskStride();
    int32_t count = static_cast<int32_t>(frames.size());
    s->masks = static_cast<SpriteMask*>(MemoryManager_Alloc(sizeof(SpriteMask) * frames.size(), __FILE__, __LINE__, true));
    s->maskCount = count;
    int32_t L = static_cast<int32_t>(s->bboxLeft), T = static_cast<int32_t>(s->bboxTop);
    for (int32_t f = 0; f < count; ++f) {
        SpriteMask& m = s->masks[f];
        m.size = rows * stride;
        m.bits = static_cast<uint8_t*>(MemoryManager_Alloc(static_cast<size_t>(m.size), __FILE__, __LINE__, true));
        for (int32_t y = 0; y < rows; ++y)
            for (int32_t x = 0; x <= static_cast<int32_t>(s->bboxRight) - L; ++x) {
                size_t at = static_cast<size_t>(T + y) * static_cast<size_t>(s->width) + static_cast<size_t>(L + x);
                if (at < frames[static_cast<size_t>(f)].size() && frames[static_cast<size_t>(f)][at])
                    m.bits[y * stride + x / 8] |= static_cast<uint8_t>(0x80 >> (x & 7));
            }
    }
    s->masksBuilt = 1;
}

inline int32_t Sprite_Add(const TestSprite& t) {
    int32_t index = Sprite_AddEmpty(nullptr);
    CSprite* s = Sprite_GetByIndex(index);
    s->width = t.width;
    s->height = t.height;
    s->xOrigin = t.xOrigin;
    s->yOrigin = t.yOrigin;
    s->frameCount = t.frameCount;
    s->type = t.type;
    s->collisionKind = t.collisionKind;
    s->bboxLeft = t.bboxLeft;
    s->bboxTop = t.bboxTop;
    s->bboxRight = t.bboxRight;
    s->bboxBottom = t.bboxBottom;
    s->playbackSpeed = t.playbackSpeed;
    s->playbackSpeedType = t.playbackSpeedType;
    s->ComputeCullRadius();
    if (!t.pixels.empty()) TestSprite_SetMasks(s, {t.pixels});
    if (t.texture >= 0) {
        s->textureIds = static_cast<int32_t*>(MemoryManager_Alloc(sizeof(int32_t), __FILE__, __LINE__, false));
        s->textureIds[0] = t.texture;
        s->textureCount = 1;
    }
    return index;
}

// A sprite of that many frames (box 0, 0, 0, 0, no mask); a skeleton sprite has type 2.
inline int32_t Sprite_Define(int32_t frames, int32_t type = 0) {
    TestSprite t;
    t.frameCount = frames;
    t.type = type;
    return Sprite_Add(t);
}
