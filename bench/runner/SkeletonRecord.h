#pragma once
// A skeleton record for the skeleton benchmarks, loaded from its texts as the data file holds
// them: scrambled, followed by one square page record.
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Animation/Skeleton_Scramble.h"

class CSprite;

// Null when the texts do not load. `sprite` is the owner of the page's texture (none: no
// texture).
inline CSkeletonSprite* LoadSkeletonRecord(const std::string& json, const std::string& atlas, uint32_t pageSide,
                                           CSprite* sprite) {
    std::vector<uint8_t> texts(json.begin(), json.end());
    texts.insert(texts.end(), atlas.begin(), atlas.end());
    Skeleton_ScrambleBytes(texts.data(), json.size(), false);
    Skeleton_ScrambleBytes(texts.data() + json.size(), atlas.size(), false);
    // The page record: width, height (little-endian 32 bits) and a texture index of 0.
    uint8_t page[12] = {};
    for (int b = 0; b < 4; ++b) page[b] = page[4 + b] = uint8_t(pageSide >> (8 * b));
    texts.insert(texts.end(), page, page + 12);
    auto* record = new CSkeletonSprite();
    if (!record->LoadFromGameData(texts.data(), int32_t(json.size()), int32_t(atlas.size()), 1, sprite,
                                  sprite ? 1 : 0)) {
        delete record;
        return nullptr;
    }
    return record;
}
