#pragma once
// A small data file from a chosen part of the manifest, for tests of one object in one room:
// the chosen objects with their parents, the plain block, objects the test registers itself
// (stand-ins not in the manifest), the chosen sprites and sound effects, and one room walled
// with solid blocks.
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
    std::vector<std::string> objects; // manifest objects; their parents come along
    std::vector<std::string> extraObjects; // objects of the test's own rows, after the manifest's
    std::vector<std::string> sprites;      // in this order: sprite k of the file is sprites[k]
    std::vector<std::string> sounds;       // effects only, in this order
    std::string room = "rm_subset";
    int32_t width = 160, height = 120; // the room and the window
    struct Placement {
        std::string object;
        int32_t x = 0, y = 0;
    };
    std::vector<Placement> placements; // created in this order, before the blocks
};

// Fills `writer`; the object, sprite and sound indices follow the lists. Events are bound to
// every row of `code` whose object is in the file (a collision with an object left out is
// dropped). False, with a message, for a name the manifest does not hold, a music track, or a
// row that does not read.
bool BuildSubset(const Manifest& manifest, const Subset& subset, const CodeRows& code, datafile::Writer& writer,
                 std::string* error);

} // namespace worldgen
