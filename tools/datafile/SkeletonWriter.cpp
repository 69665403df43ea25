#include "datafile/SkeletonWriter.h"

#include "Files/Animation/Skeleton_Scramble.h"

namespace datafile {

namespace {
void PutI32(std::vector<uint8_t>& out, int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(u >> (8 * k)));
}
void PutScrambled(std::vector<uint8_t>& out, const std::string& text) {
    size_t at = out.size();
    out.insert(out.end(), text.begin(), text.end());
    Skeleton_ScrambleBytes(out.data() + at, text.size(), false);
}
} // namespace

std::vector<uint8_t> SkeletonBlockBytes(const SkeletonBlock& block) {
    std::vector<uint8_t> out;
    PutI32(out, block.version);
    PutI32(out, 0);
    PutI32(out, static_cast<int32_t>(block.json.size()));
    PutI32(out, static_cast<int32_t>(block.atlas.size()));
    if (block.version <= 1) {
        PutI32(out, block.value);
        PutI32(out, block.width);
        PutI32(out, block.height);
        PutScrambled(out, block.json);
        PutScrambled(out, block.atlas);
        return out;
    }
    PutI32(out, static_cast<int32_t>(block.pages.size()));
    PutScrambled(out, block.json);
    PutScrambled(out, block.atlas);
    for (const auto& page : block.pages)
        for (int32_t v : page) PutI32(out, v);
    return out;
}

} // namespace datafile
