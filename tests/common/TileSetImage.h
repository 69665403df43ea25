#pragma once
// Tile sets for tests and benchmarks without a whole game: a data image holding only a BGND
// chunk written by the writer, made the game data image and its tile sets loaded.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "datafile/BackgroundWriter.h"
#include "datafile/DataFileWriter.h"

// `image` must outlive the tile sets (their tile ids point into it). False when the chunk is
// missing or the reader refuses it.
inline bool TileSetImage_Load(std::vector<uint8_t>* image, const std::vector<datafile::TileSetEntry>& sets) {
    datafile::Writer w;
    datafile::WriteTileSets(w, sets);
    *image = w.Build();
    GameData_SetImage(image->data(), static_cast<uint32_t>(image->size()));
    for (size_t at = 8; at + 8 <= image->size();) {
        uint32_t length = 0;
        std::memcpy(&length, &(*image)[at + 4], 4);
        if (std::memcmp(&(*image)[at], "BGND", 4) == 0) return Background_LoadChunk(&(*image)[at + 8], length, image->data());
        at += 8 + length;
    }
    return false;
}
