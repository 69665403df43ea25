#pragma once
// The placeholder terrain of a room: 16-pixel cells of solid blocks that close the room's
// edges except at its doors, give every side door a floor at the door's own y, and join all
// doors by a zig-zag staircase, within what the player can climb (rises and gaps of at most
// 48 pixels, 48 pixels of headroom over every standing place: the standing mask and 8).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace worldgen {

inline constexpr int kCell = 16;
inline constexpr int kMaxRise = 48, kMaxGap = 48, kHeadroom = 48;
// How high the player's mask reaches in a jump from a standing place: the jump's 58 pixels
// over the 40-pixel standing mask.
inline constexpr int kJumpReach = 58 + 40;

struct Door {
    int x = 0, y = 0;
};

// True for a door in a floor or a ceiling: between the side edges and not a side door 8
// pixels inside one.
bool IsFloorOrCeiling(const Door& door, int width);

struct Terrain {
    int cols = 0, rows = 0;
    std::vector<uint8_t> solid; // row by row

    bool Solid(int c, int r) const {
        return c >= 0 && c < cols && r >= 0 && r < rows && solid[static_cast<size_t>(r * cols + c)];
    }
};

Terrain BuildTerrain(int width, int height, const std::vector<Door>& doors);

// Which doors can be reached from every other door, walking, jumping and falling between the
// standing places of the terrain under the figures above. `reached[i]` is true when door i is
// reached from every door and reaches every door.
std::vector<bool> DoorsJoined(const Terrain& terrain, int width, int height, const std::vector<Door>& doors);

} // namespace worldgen
