// The runner-options chunk (OPTN).
#include "datafile/DataFileWriter.h"

namespace datafile {

void Writer::Options(const OptionsEntry& options) {
    ChunkBuilder& c = Chunk("OPTN");
    c.I32(options.marker).I32(options.version).U64(options.flags).U32(0).U32(options.windowColour).Zeros(36);
    c.U32(static_cast<uint32_t>(options.constants.size()));
    for (const auto& [name, value] : options.constants) c.String(name).String(value);
}

} // namespace datafile

