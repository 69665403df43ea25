#include "datafile/EffectWriter.h"

#include "datafile/DataFileWriter.h"

namespace datafile {

void WriteEffectDefinitions(Writer& w, const std::vector<EffectDefinitionEntry>& definitions) {
    ChunkBuilder& c = w.Chunk("FEDS");
    c.U32(1);
    std::vector<Label> records = WriteOffsetList(w, c, definitions);
    for (size_t i = 0; i < definitions.size(); ++i) {
        const EffectDefinitionEntry& d = definitions[i];
        if (d.present) c.Place(records[i]).String(d.name, true).String(d.json, true);
    }
}

} // namespace datafile
