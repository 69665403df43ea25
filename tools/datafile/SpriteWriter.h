#pragma once
// The SPRT chunk: sprite records in the short form (frame count at +56) or the extended form
// (versions 1 to 3 with type, speed, sequence and nine-slice offsets), bitmap bodies with their
// frames as TPAG item labels and their one-bit masks, and the headers of vector and skeleton
// bodies.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "datafile/DataFileWriter.h"
#include "datafile/SequenceWriter.h"

namespace datafile {

struct NineSliceRecord {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool enabled = true;
    std::array<int32_t, 5> tileModes{0, 0, 0, 0, 0};
};

struct SpriteEntry {
    bool present = true; // false leaves the index empty (offset 0)
    std::string name;
    int32_t width = 1, height = 1;
    int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    bool transparent = true, smooth = false, preload = true;
    int32_t bboxMode = 0, collisionKind = 1;
    int32_t xOrigin = 0, yOrigin = 0;
    // Extended form: version 1 to 3 (0 writes the short form).
    int32_t version = 0;
    int32_t type = 0;
    float playbackSpeed = 30;
    int32_t playbackSpeedType = 0;
    std::vector<NineSliceRecord> nineSlice; // at most one; version 3
    // At most one; version 2 and up: its offset points at a word followed by the record.
    std::vector<SequenceEntry> sequence;
    // Bitmap body: frames (an invalid label writes offset 0); the short form stores the count in
    // the body when `countInBody` (the word at +56 is then 0).
    std::vector<Label> frames;
    bool countInBody = false;
    // Masks as stored: rows x ((right - left + 1) + 7) / 8 bytes each.
    std::vector<std::vector<uint8_t>> masks;
    // Vector (1, 3) and skeleton (2) bodies: the version word (1, 3) or the page count (2) with
    // the page labels, then these raw bytes.
    int32_t bodyVersion = 0;
    std::vector<uint8_t> rawBody;
};

// Packs a mask from per-pixel bytes (width x height, non-zero solid) over the entry's box.
std::vector<uint8_t> PackSpriteMask(const SpriteEntry& sprite, const std::vector<uint8_t>& pixels);

void WriteSprites(Writer& writer, const std::vector<SpriteEntry>& sprites);

} // namespace datafile
