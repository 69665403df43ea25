#include "Files/Sprite/Sprite_Class.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/TexturePageItem.h"
#include "Files/Support/Support_Various.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sequence/Sequence_ChunkCursor.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sprite/Sprite_NineSlice.h"
#include "Files/Variable/Variable_Names.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kUnit = "Files/Sprite/Sprite_Class";

int32_t I32At(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Looks the pointer up without reading through it.
bool InObjectTable(const VXObjectBase* object) {
    const GCObjectTable& table = GCObjectTable::Get();
    for (int32_t s = 0; s < table.capacity; ++s)
        if (table.slots[s] == object) return true;
    return false;
}

bool Damaged(const char* name, const char* what) {
    g_DebugConsole.Output("SPRT: sprite %s: %s lies outside the file\n", name ? name : "?", what);
    return false;
}

} // namespace

uint32_t HashString(const char* text) { return HashMurmur3(text, static_cast<int32_t>(std::strlen(text)), 0); }

bool StringEquals(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

float WrapFloat(float value, float range) {
    if (range <= 0 || (value >= 0 && value < range)) return value;
    return std::fmod(std::fmod(value, range) + range, range);
}

CSprite::CSprite() { Clear(); }

CSprite::~CSprite() { Clear(); }

bool CSprite::NineSliceEnabled() const { return nineSlice && nineSlice->enabled; }

void CSprite::ComputeCullRadius() {
    // Sizes and origins may come from a texture-group definition at the ends of the int32
    // range: the sums are taken in double (exact for every sprite a game draws), and a radius
    // past the int32 range is held to it.
    double ox = xOrigin, oy = yOrigin, w = width, h = height;
    double sums[4] = {ox * ox + oy * oy, (w - ox) * (w - ox) + oy * oy, ox * ox + (h - oy) * (h - oy),
                      (w - ox) * (w - ox) + (h - oy) * (h - oy)};
    int32_t best = 0;
    for (double s : sums) {
        int32_t r = Image_WholeInt32(std::ceil(std::sqrt(static_cast<float>(s))));
        if (r > best) best = r;
    }
    cullRadius = best;
}

void CSprite::Clear() {
    if (type == SPRITE_VECTOR) FreeVectorItems();
    if (type == SPRITE_VECTOR_FRAMES) FreeVectorFrames();
    delete skeleton;
    skeleton = nullptr;
    if (ownsFrames) {
        for (int32_t i = 0; i < ownedFrameCount; ++i) TexturePageItem_Free(frames[i]);
        ownsFrames = 0;
        ownedFrameCount = 0;
    }
    // The pointer array is the sprite's either way; only the items of game-data frames live in
    // the data image.
    MemoryManager_Free(frames);
    for (int32_t i = 0; i < bitmapCount; ++i) {
        delete bitmaps[i];
        bitmaps[i] = nullptr;
    }
    if (sequence) {
        // Freeing every object (shutdown, restart) may have taken the sequence already.
        if (InObjectTable(sequence)) {
            if (GCEnabled) GC_RemoveFromKeepAlive(sequence);
            else delete sequence;
        }
        sequence = nullptr;
    }
    if (gcProxy) {
        gcProxy->sprite = nullptr;
        GC_RemoveFromKeepAlive(gcProxy);
        gcProxy = nullptr;
    }
    if (nineSlice && !GCEnabled) delete nineSlice;
    nineSlice = nullptr;
    for (int32_t i = 0; i < textureCount; ++i) {
        if (textureIds[i] >= 0) GR_Texture_Free(textureIds[i]);
        textureIds[i] = -1;
    }
    MemoryManager_Free(bitmaps);
    MemoryManager_Free(textureIds);
    bitmaps = nullptr;
    textureIds = nullptr;
    bitmapCount = textureCount = frameCount = 0;
    bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
    width = height = 1;
    xOrigin = yOrigin = 0;
    transparent = 1;
    smooth = 0;
    preload = 1;
    bboxMode = 0;
    collisionKind = SPRITE_COLLISION_PRECISE;
    frames = nullptr;
    FreeMasks();
    name = nullptr;
    index = 0;
    type = SPRITE_BITMAP;
}

void CSprite::ClearKeepingName() {
    int32_t keptIndex = index;
    const char* keptName = name;
    Clear();
    index = keptIndex;
    name = keptName;
}

void CSprite::SetNineSlice(CSprite* sprite, CNineSliceData* settings) {
    if (!GCEnabled && sprite->nineSlice && sprite->nineSlice != settings) delete sprite->nineSlice;
    sprite->nineSlice = settings;
    if (!GCEnabled) return;
    if (settings) {
        if (!sprite->gcProxy) {
            sprite->gcProxy = new Sprite_GCProxy(sprite);
            GC_AddToKeepAlive(sprite->gcProxy);
        }
        GC_WriteBarrier(sprite->gcProxy, settings);
    } else if (sprite->gcProxy) {
        sprite->gcProxy->sprite = nullptr;
        GC_RemoveFromKeepAlive(sprite->gcProxy);
        sprite->gcProxy = nullptr;
    }
}

bool CSprite::LoadFromChunk(uint32_t record, const uint8_t* fileImage) {
    Clear();
    const char* label = nullptr;
    if (!Image_ReadRecordName(record, &label)) return Damaged(label, "record or name");
    if (!Image_InRange(record, 60)) return Damaged(label, "record");
    const uint8_t* r = fileImage + record;
    width = I32At(r + 4);
    height = I32At(r + 8);
    bboxLeft = static_cast<float>(I32At(r + 12));
    bboxRight = static_cast<float>(I32At(r + 16));
    bboxBottom = static_cast<float>(I32At(r + 20));
    bboxTop = static_cast<float>(I32At(r + 24));
    transparent = I32At(r + 28) != 0;
    smooth = I32At(r + 32) != 0;
    preload = I32At(r + 36) != 0;
    bboxMode = I32At(r + 40);
    collisionKind = I32At(r + 44);
    xOrigin = I32At(r + 48);
    yOrigin = I32At(r + 52);
    int32_t storedFrames = I32At(r + 56);
    fromGameData = 1;

    uint64_t at = record + 60ull;
    uint32_t nineSliceAt = 0;
    uint32_t sequenceAt = 0;
    if (storedFrames == -1) {
        if (!Image_InRange(record, 76)) return Damaged(label, "extended header");
        int32_t version = I32At(r + 60);
        type = I32At(r + 64);
        std::memcpy(&playbackSpeed, r + 68, 4);
        playbackSpeedType = I32At(r + 72);
        at = record + 76ull;
        if (version >= 2) {
            if (!Image_InRange(record, 80)) return Damaged(label, "extended header");
            sequenceAt = static_cast<uint32_t>(I32At(r + 76));
            at = record + 80ull;
        }
        if (version >= 3) {
            if (!Image_InRange(record, 84)) return Damaged(label, "extended header");
            nineSliceAt = static_cast<uint32_t>(I32At(r + 80));
            at = record + 84ull;
        }
        frameCount = 0;
    } else {
        type = SPRITE_BITMAP;
        frameCount = storedFrames;
    }

    if (sequenceAt != 0) {
        // The embedded sequence: a record 4 bytes past the offset; the sprite takes its origin.
        auto* embedded = new CSequence();
        sequence = embedded;
        if (GCEnabled) GC_AddToKeepAlive(embedded);
        SequenceChunkCursor cursor{sequenceAt};
        cursor.Skip(4);
        if (!cursor.ok || !embedded->LoadFromChunk(cursor)) {
            Clear();
            return Damaged(label, "embedded sequence");
        }
        xOrigin = static_cast<int32_t>(embedded->xorigin);
        yOrigin = static_cast<int32_t>(embedded->yorigin);
    }

    auto readCount = [&](int32_t* out) {
        if (!Image_InRange(at, 4)) return false;
        *out = I32At(fileImage + at);
        at += 4;
        return true;
    };
    // `count` page-item offsets at `at` into a new pointer array (null for offset 0).
    auto readFrames = [&](int32_t count) {
        if (count < 0 || !Image_InRange(at, 4ull * static_cast<uint64_t>(count))) return false;
        if (count == 0) return true;
        frames = static_cast<TexturePageItem**>(
            MemoryManager_Alloc(sizeof(TexturePageItem*) * static_cast<size_t>(count), kUnit, __LINE__, true));
        for (int32_t i = 0; i < count; ++i) {
            uint32_t item = static_cast<uint32_t>(I32At(fileImage + at + 4ull * static_cast<uint64_t>(i)));
            if (item == 0) continue;
            if (!Image_InRange(item, sizeof(TexturePageItem))) return false;
            frames[i] = reinterpret_cast<TexturePageItem*>(const_cast<uint8_t*>(fileImage) + item);
        }
        at += 4ull * static_cast<uint64_t>(count);
        return true;
    };

    switch (type) {
    case SPRITE_SKELETON: {
        int32_t pages;
        if (!readCount(&pages) || !readFrames(pages)) {
            Clear();
            return Damaged(label, "atlas pages");
        }
        frameCount = 2147483647;
        if (!LoadSkeletonBlock(fileImage, at, pages, label)) {
            Clear();
            return Damaged(label, "skeleton block");
        }
        break;
    }
    case SPRITE_VECTOR:
    case SPRITE_VECTOR_FRAMES: {
        int32_t version, pages = 0;
        if (!readCount(&version)) return Damaged(label, "vector version");
        if (version >= (type == SPRITE_VECTOR ? 8 : 1)) {
            if (!readCount(&pages) || !readFrames(pages)) {
                Clear();
                return Damaged(label, "vector page items");
            }
        }
        // The payload runs at most to the end of the image.
        const uint8_t* payload = fileImage + at;
        uint32_t size = at <= g_GameDataSize ? static_cast<uint32_t>(g_GameDataSize - at) : 0;
        bool loaded = type == SPRITE_VECTOR ? LoadVectorData(payload, size, pages, xOrigin, yOrigin)
                                            : LoadFrameListData(payload, size, pages, xOrigin, yOrigin, version);
        if (!loaded) {
            g_DebugConsole.Output("SPRT: sprite %s: the vector data is damaged\n", label ? label : "?");
            Clear();
            return false;
        }
        break;
    }
    default: {
        if (storedFrames == -1 || storedFrames == 0) {
            if (!readCount(&frameCount)) return Damaged(label, "frame count");
        }
        if (frameCount < 0 || !readFrames(frameCount)) {
            Clear();
            return Damaged(label, "frames");
        }
        int32_t maskTotal;
        if (!readCount(&maskTotal) || maskTotal < 0) {
            Clear();
            return Damaged(label, "mask count");
        }
        fileMaskCount = maskTotal;
        if (maskTotal > 0) {
            int64_t rows = static_cast<int64_t>(bboxBottom) - static_cast<int64_t>(bboxTop) + 1;
            int64_t stride = (static_cast<int64_t>(bboxRight) - static_cast<int64_t>(bboxLeft) + 1 + 7) / 8;
            if (rows <= 0 || stride <= 0 ||
                !Image_InRange(at, static_cast<uint64_t>(rows) * static_cast<uint64_t>(stride) *
                                       static_cast<uint64_t>(maskTotal))) {
                Clear();
                fileMaskCount = 0;
                return Damaged(label, "masks");
            }
            separateMasks = maskTotal == frameCount;
            fileMasks = fileImage + at;
            fileMaskBytes = static_cast<uint32_t>(rows * stride * maskTotal);
        } else {
            fileMasks = nullptr;
            fileMaskBytes = 0;
        }
        ComputeCullRadius();
        break;
    }
    }

    if (nineSliceAt != 0) {
        if (!Image_InRange(nineSliceAt, 40)) {
            Clear();
            return Damaged(label, "nine-slice record");
        }
        const uint8_t* n = fileImage + nineSliceAt;
        auto* settings = new CNineSliceData();
        settings->left = I32At(n);
        settings->top = I32At(n + 4);
        settings->right = I32At(n + 8);
        settings->bottom = I32At(n + 12);
        settings->enabled = I32At(n + 16) != 0;
        for (int k = 0; k < 5; ++k) settings->tileModes[k] = I32At(n + 20 + 4 * k);
        settings->changed = 1;
        SetNineSlice(this, settings);
    }
    return true;
}
