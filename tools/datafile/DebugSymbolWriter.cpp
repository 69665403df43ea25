#include "datafile/DebugSymbolWriter.h"

#include <algorithm>
#include <cstdio>

namespace datafile {

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void SetU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

// Texts are written once, at the end; their offsets are patched in afterwards.
struct TextPatches {
    std::vector<std::pair<size_t, std::string>> uses;
    void Use(std::vector<uint8_t>& out, const std::string& text) {
        uses.emplace_back(out.size(), text);
        PutU32(out, 0);
    }
};

} // namespace

void DebugSymbolWriter::SetCode(int32_t codeIndex, const std::string& source, std::vector<DebugLine> lines) {
    std::stable_sort(lines.begin(), lines.end(),
                     [](const DebugLine& a, const DebugLine& b) { return a.codeOffset < b.codeOffset; });
    m_codes[codeIndex] = Code{source, std::move(lines)};
}

std::vector<uint8_t> DebugSymbolWriter::Build() const {
    std::vector<uint8_t> out;
    TextPatches texts;
    PutTag(out, "FORM");
    PutU32(out, 0);

    // DBGI: the code map, the record offsets, then the records.
    PutTag(out, "DBGI");
    const size_t dbgiLength = out.size();
    PutU32(out, 0);
    const int32_t codeCount = m_codes.empty() ? 0 : m_codes.rbegin()->first + 1;
    PutU32(out, static_cast<uint32_t>(codeCount));
    std::map<int32_t, uint32_t> recordOf;
    uint32_t records = 0;
    for (const auto& [index, code] : m_codes) recordOf[index] = records++;
    for (int32_t i = 0; i < codeCount; ++i) {
        auto found = recordOf.find(i);
        PutU32(out, found == recordOf.end() ? 0xFFFFFFFFu : found->second);
    }
    PutU32(out, records);
    const size_t offsetsAt = out.size();
    for (uint32_t i = 0; i < records; ++i) PutU32(out, 0);
    uint32_t record = 0;
    for (const auto& [index, code] : m_codes) {
        SetU32(out, offsetsAt + 4 * record++, static_cast<uint32_t>(out.size()));
        if (code.source.empty()) PutU32(out, 0);
        else texts.Use(out, code.source);
        PutU32(out, static_cast<uint32_t>(2 * code.lines.size()));
        for (const DebugLine& line : code.lines) {
            PutU32(out, static_cast<uint32_t>(line.codeOffset));
            PutU32(out, static_cast<uint32_t>(line.sourcePosition));
        }
    }
    SetU32(out, dbgiLength, static_cast<uint32_t>(out.size() - dbgiLength - 4));

    for (const auto& [tag, names] : {std::make_pair("SCPT", &m_scripts), std::make_pair("INST", &m_instances)}) {
        PutTag(out, tag);
        PutU32(out, static_cast<uint32_t>(4 + 4 * names->size()));
        PutU32(out, static_cast<uint32_t>(names->size()));
        for (const std::string& name : *names) texts.Use(out, name);
    }

    // DSTR: each text once.
    PutTag(out, "DSTR");
    const size_t dstrLength = out.size();
    PutU32(out, 0);
    std::map<std::string, uint32_t> placed;
    for (const auto& [at, text] : texts.uses) {
        auto found = placed.find(text);
        if (found == placed.end()) {
            PutU32(out, static_cast<uint32_t>(text.size()));
            found = placed.emplace(text, static_cast<uint32_t>(out.size())).first;
            out.insert(out.end(), text.begin(), text.end());
            out.push_back(0);
            while (out.size() % 4) out.push_back(0);
        }
        SetU32(out, at, found->second);
    }
    SetU32(out, dstrLength, static_cast<uint32_t>(out.size() - dstrLength - 4));
    SetU32(out, 4, static_cast<uint32_t>(out.size() - 8));
    return out;
}

bool DebugSymbolWriter::WriteFile(const std::string& path) const {
    std::vector<uint8_t> bytes = Build();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

} // namespace datafile
