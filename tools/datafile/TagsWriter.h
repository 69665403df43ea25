#pragma once
// The TAGS chunk (asset tags) and the LANG chunk (the language table).
#include <cstdint>
#include <string>
#include <vector>

namespace datafile {

class Writer;

struct TaggedAssetRecord {
    int32_t key; // (kind << 24) | index
    std::vector<std::string> tags; // each must be one of the chunk's tag names
};

// Version, the tag names, then one record per asset naming its tags by the same text offsets.
void WriteTags(Writer& writer, const std::vector<std::string>& tagNames, const std::vector<TaggedAssetRecord>& assets,
               uint32_t version = 1);

struct LanguageColumn {
    std::string first, second;
    std::vector<std::string> entries; // one per key
};

// A word not read by the runner, the language and entry counts, the keys, then one record of
// two texts and the entries per language.
void WriteLanguages(Writer& writer, const std::vector<std::string>& keys, const std::vector<LanguageColumn>& languages);

} // namespace datafile
