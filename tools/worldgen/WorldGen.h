#pragma once
// The placeholder world: the game's data file made from the asset manifest and the compiled
// game's rows. The same manifest and rows give the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Sounds.h"

struct KwlRow;

namespace datafile {
class Writer;
}

namespace worldgen {

struct Manifest;

// What the header says of the game; the save folder is named after `gameName`.
inline constexpr const char* kGameName = "Deepfield";
inline constexpr uint32_t kWindowWidth = 320, kWindowHeight = 240;
inline constexpr float kFramesPerSecond = 60.0f;
inline constexpr uint32_t kFirstInstanceId = 100000;
// The glider's flight loop: a closed smooth path that starts at its own origin (the glider lays
// it out from where it stands) and circles back to it.
inline constexpr int32_t kGliderPath = 2;
inline constexpr float kGliderLoopRadius = 40.0f;
inline constexpr int32_t kGliderLoopPoints = 8;
// The plain solid block the terrain is made of (its index in the manifest).
inline constexpr int32_t kBlockObject = 69;
// The one tile set of the tilemap layers: tile 0 empty, tile 1 the solid block.
inline constexpr const char* kTileSetName = "ts_world";

// The compiled code the file binds to: every row by its index (its code id), and the global
// scripts in the order they run.
struct CodeRows {
    const std::vector<KwlRow>* rows = nullptr;
    std::vector<const KwlRow*> globalOrder;
};

// The room order: the start room, the splash rooms, the title room, then every other room by
// index. Empty, with a message, when a role is missing or doubled.
std::vector<uint32_t> RoomOrder(const Manifest& manifest, std::string* error);

// What the terrain joined: the doors of every room and those reached from every other door of
// their room.
struct WorldReport {
    size_t rooms = 0, doors = 0, doorsJoined = 0;
};

// Fills `writer` with the header and every chunk, the music encoded by `encode`. False, with a
// message, for a manifest that does not hold together (a parent, a placed object or a
// collision partner without an index, an index out of place, a size that does not read) or
// music that does not encode.
bool BuildWorld(const Manifest& manifest, const CodeRows& code, datafile::Writer& writer, std::string* error,
                WorldReport* report = nullptr, const MusicEncoder& encode = EncodeWithOggenc);

} // namespace worldgen
