#pragma once
// The game's verbs and the key or pad button each has by default, for "verb <name> press"
// lines of an input script. The input library's change fills the table (Verbs.cpp) from the
// game's own default bindings; until then it is empty and tests post keys.
#include <cstdint>

namespace harness {

struct VerbDefault {
    const char* name;
    uint32_t key;          // virtual key, or 0 when the verb's default is a pad button
    const char* padButton; // SDL game-controller button name when key is 0
};

// Null when the table has no such verb.
const VerbDefault* FindVerb(const char* name);

} // namespace harness
