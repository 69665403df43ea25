#pragma once
// Writes the debug-symbol file that the runner looks for beside the game data file (the game
// file's name with the extension ".vxdebug"). The runner reads it with the same layout
// (runner/Files/Debug/DebugInfo.cpp).
//
// Layout, all numbers u32 little-endian, every offset counted from the first byte of the file:
//
//   "FORM" u32 length-of-the-rest                      the container of the game data file
//   "DBGI" u32 length
//       u32 N, then N record indices, one per code index (0xFFFFFFFF: the code has none)
//       u32 M, then M record offsets (0: no record)
//       the M debug records, each at a 4-aligned offset:
//           u32 offset of the code's source text (0: none)
//           u32 W, the count of line-data words (even), then W words: pairs of
//               {code offset (byte offset of an instruction in the code's bytecode),
//                source position (code points from the start of the source text)},
//               sorted by code offset
//   "SCPT" u32 length
//       u32 count, then count offsets of script names (in script index order)
//   "INST" u32 length
//       u32 count, then count offsets of the names of instance creation codes (in the order in
//       which the rooms list their instances, across all rooms)
//   "DSTR" u32 length
//       the texts: each a u32 byte count, the UTF-8 bytes and a terminating zero, padded to a
//       multiple of 4; a text's offset is that of its first byte (after its byte count)
//
// Source texts may carry "#line NAME NUMBER" directives: the lines after one report NAME and
// the numbers counted on from NUMBER. The marker may stand at the start of a line or one
// character in.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace datafile {

struct DebugLine {
    int32_t codeOffset;
    int32_t sourcePosition;
};

class DebugSymbolWriter {
public:
    // The source text and line entries of a code index (sorted here by code offset).
    void SetCode(int32_t codeIndex, const std::string& source, std::vector<DebugLine> lines);
    void AddScriptName(const std::string& name) { m_scripts.push_back(name); }
    void AddInstanceName(const std::string& name) { m_instances.push_back(name); }

    std::vector<uint8_t> Build() const;
    // Writes the file; false when it cannot be written.
    bool WriteFile(const std::string& path) const;

private:
    struct Code {
        std::string source;
        std::vector<DebugLine> lines;
    };
    std::map<int32_t, Code> m_codes;
    std::vector<std::string> m_scripts, m_instances;
};

} // namespace datafile
