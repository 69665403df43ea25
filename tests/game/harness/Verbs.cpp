#include "harness/Verbs.h"

#include <cstring>
#include <iterator>

namespace harness {

namespace {
// One row per verb of the input library, in its order. Empty until the input library lands.
const VerbDefault kVerbs[] = {{nullptr, 0, nullptr}};
} // namespace

const VerbDefault* FindVerb(const char* name) {
    for (const VerbDefault& verb : kVerbs)
        if (verb.name && std::strcmp(verb.name, name) == 0) return &verb;
    return nullptr;
}

} // namespace harness
