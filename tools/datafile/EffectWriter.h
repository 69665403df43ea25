#pragma once
// The FEDS chunk: filter and effect definitions, each a name and its JSON text.
#include <string>
#include <vector>

namespace datafile {

class Writer;

struct EffectDefinitionEntry {
    bool present = true; // false leaves the entry offset 0
    std::string name;
    std::string json; // empty: text offset 0
};

void WriteEffectDefinitions(Writer& w, const std::vector<EffectDefinitionEntry>& definitions);

} // namespace datafile
