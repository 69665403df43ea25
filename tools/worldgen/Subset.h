#pragma once
// A small data file for tests of a few objects in a room or two, in which compiled code finds
// every asset where the world has it: every object of the manifest at its index with the events
// of every row, then the test's own objects (stand-ins the manifest does not hold); every sprite,
// font, shader, path and sound effect at its index as the world writes it; the global scripts
// in the order they run. Music tracks are short silences unless the test names them, since
// encoding them is most of the world's build time. The rooms are the test's own, walled with
// solid blocks, their layers and code bindings the world's.
#include <cstdint>
#include <string>
#include <vector>

namespace datafile {
class Writer;
}

namespace worldgen {

struct CodeRows;
struct Manifest;

struct Subset {
    std::string gameName = "Subset";
    std::vector<std::string> extraObjects; // objects of the test's own rows, after the manifest's
    std::vector<std::string> music;        // tracks encoded as the world encodes them
    struct Placement {
        std::string object;
        int32_t x = 0, y = 0;
        std::string n; // the instance's code number: binds kwl_RoomCC_<room>_<n>_PreCreate / _Create
    };
    struct Room {
        std::string name = "rm_subset";
        int32_t width = 160, height = 120;
        std::vector<Placement> placements; // created in this order, before the walls
        bool walled = true;                // a wall of blocks one cell thick all round
    };
    std::vector<Room> rooms{Room{}}; // the room order; the first one's size is the window's
};

// Fills `writer`. False, with a message, for a manifest that does not hold together (as for the
// world), an own object that the manifest holds, a music track the manifest does not hold, a
// placed object that is not in the file, or no room.
bool BuildSubset(const Manifest& manifest, const Subset& subset, const CodeRows& code, datafile::Writer& writer,
                 std::string* error);

} // namespace worldgen
