#pragma once
// The skeleton block of a skeleton sprite's body (after its page item labels): the skeleton JSON
// and atlas texts, scrambled as the runner's loader expects, with the page values of the form.
// Versions 0 and 1: one page described by (value, width, height); versions 2 and 3: one record
// (width, height, value) per atlas page, the pages being the sprite's page items in order.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace datafile {

struct SkeletonBlock {
    int32_t version = 3;
    std::string json, atlas;
    int32_t value = 0, width = 0, height = 0;         // versions 0-1
    std::vector<std::array<int32_t, 3>> pages;         // versions 2-3: width, height, value
};

// The bytes for SpriteEntry::rawBody.
std::vector<uint8_t> SkeletonBlockBytes(const SkeletonBlock& block);

} // namespace datafile
