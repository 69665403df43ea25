// The skeleton block of a sprite record and the skeleton sprites of sprite_add.
#include <cstdio>
#include <string>

#include "Files/Animation/SkeletonInstance_Class.h"
#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Class.h"

namespace {

int32_t ReadI32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void ReportInvalid(const char* label, const char* reason) {
    static const char kBang[] = "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!";
    static_assert(sizeof kBang == 78, "77 marks");
    g_OutputConsole.Output("%s\n%s\nSpine Error Detected: %s - %s\n%s\n%s\n", kBang, kBang, label ? label : "",
                           reason, kBang, kBang);
}

} // namespace

bool CSprite::LoadSkeletonBlock(const uint8_t* fileImage, uint64_t at, int32_t itemCount, const char* label) {
    if (!Image_InRange(at, 16)) return false;
    const uint8_t* block = fileImage + at;
    int32_t version = ReadI32(block);
    int32_t jsonLength = ReadI32(block + 8), atlasLength = ReadI32(block + 12);
    if (version < 0 || version > 3) return true;  // a form this runner does not know: no skeleton
    if (jsonLength < 0 || atlasLength < 0) return false;
    uint64_t texts = uint64_t(jsonLength) + uint64_t(atlasLength);
    auto* record = new CSkeletonSprite();
    if (version <= 1) {
        if (!Image_InRange(at + 16, 12 + texts)) {
            delete record;
            return false;
        }
        record->LoadFromMemory(block + 28, jsonLength, atlasLength, ReadI32(block + 16), ReadI32(block + 20),
                               ReadI32(block + 24), this, itemCount);
    } else {
        if (!Image_InRange(at + 16, 4)) {
            delete record;
            return false;
        }
        int32_t pages = ReadI32(block + 16);
        if (pages < 0 || !Image_InRange(at + 20, texts + 12 * uint64_t(pages))) {
            delete record;
            return false;
        }
        record->LoadFromGameData(block + 20, jsonLength, atlasLength, pages, this, itemCount);
    }
    if (!record->IsValid()) {
        ReportInvalid(label, record->error.empty() ? "the skeleton could not be read" : record->error.c_str());
        delete record;
        return true;
    }
    skeleton = record;
    return true;
}

bool CSprite::LoadSkeletonFromFiles(const char* path, int32_t requestId) {
    auto* record = new CSkeletonSprite();
    record->LoadFromFiles(path, requestId);
    if (requestId < 0 && !record->IsValid()) {
        delete record;
        return false;
    }
    if (requestId >= 0) {
        delete record;  // the asynchronous load keeps its own record in the request
        return true;
    }
    LoadSkeletonRecord(record);
    return true;
}

void CSprite::LoadSkeletonRecord(CSkeletonSprite* record) {
    delete skeleton;
    skeleton = record;
    type = SPRITE_SKELETON;
    frameCount = 2147483647;
    SetSkeletonBounds();
}

void CSprite::SetSkeletonBounds() {
    if (!skeleton || !skeleton->IsValid()) return;
    // The box of the first animation's first frame in the default skin.
    CSkeletonInstance temporary;
    temporary.Init(skeleton);
    float box[4];
    if (temporary.ComputeBoundingBox(box, 0, 0, 0, 1, 1, 0)) {
        bboxLeft = box[0];
        bboxTop = box[1];
        bboxRight = box[2];
        bboxBottom = box[3];
    }
}
