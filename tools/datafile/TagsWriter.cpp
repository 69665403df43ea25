#include "datafile/TagsWriter.h"

#include "datafile/DataFileWriter.h"

namespace datafile {

void WriteTags(Writer& w, const std::vector<std::string>& tagNames, const std::vector<TaggedAssetRecord>& assets,
               uint32_t version) {
    ChunkBuilder& c = w.Chunk("TAGS");
    c.U32(version).U32(static_cast<uint32_t>(tagNames.size()));
    for (const std::string& name : tagNames) c.String(name);
    c.U32(static_cast<uint32_t>(assets.size()));
    std::vector<Label> records;
    for (size_t i = 0; i < assets.size(); ++i) {
        records.push_back(w.NewLabel());
        c.Ref(records.back());
    }
    for (size_t i = 0; i < assets.size(); ++i) {
        c.Place(records[i]).I32(assets[i].key).U32(static_cast<uint32_t>(assets[i].tags.size()));
        for (const std::string& tag : assets[i].tags) c.String(tag);
    }
}

void WriteLanguages(Writer& w, const std::vector<std::string>& keys, const std::vector<LanguageColumn>& languages) {
    ChunkBuilder& c = w.Chunk("LANG");
    c.U32(1).U32(static_cast<uint32_t>(languages.size())).U32(static_cast<uint32_t>(keys.size()));
    for (const std::string& key : keys) c.String(key, true);
    for (const LanguageColumn& language : languages) {
        c.String(language.first, true).String(language.second, true);
        for (size_t k = 0; k < keys.size(); ++k) c.String(k < language.entries.size() ? language.entries[k] : "", true);
    }
}

} // namespace datafile
