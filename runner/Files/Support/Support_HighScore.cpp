#include "Files/Support/Support_HighScore.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Files/Function/Function_File.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr uint32_t kMagic = 0x43534948;  // "HISC"
constexpr uint32_t kMaxNameLength = 256;
constexpr uint8_t kPadding = 0xF0;
constexpr const char* kFileName = "hiscore.dat";

struct Entry {
    std::optional<std::string> name;  // none: an entry saved without a name
    int32_t score = 0;
};

Entry g_Table[kHighScoreEntries];
bool g_Changed = false;

uint32_t LoadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

uint32_t Padded(uint32_t length) { return (length + 3) & ~3u; }

} // namespace

void HighScore_Init() {
    for (Entry& e : g_Table) e = Entry{std::string("<nobody>"), 0};
}

void HighScore_Clear() { HighScore_Init(); }

void HighScore_Add(const char* name, int32_t score) {
    int32_t at = 0;
    while (at < kHighScoreEntries && g_Table[at].score >= score) ++at;
    if (at == kHighScoreEntries) return;
    for (int32_t i = kHighScoreEntries - 1; i > at; --i) g_Table[i] = std::move(g_Table[i - 1]);
    g_Table[at] = Entry{std::string(name ? name : ""), score};
    g_Changed = true;
}

const char* HighScore_GetName(int32_t i) {
    if (i < 1 || i > kHighScoreEntries || !g_Table[i - 1].name) return "";
    return g_Table[i - 1].name->c_str();
}

int32_t HighScore_GetValue(int32_t i) { return i < 1 || i > kHighScoreEntries ? 0 : g_Table[i - 1].score; }

void HighScore_LoadFromMemory(const uint8_t* data, uint32_t size) {
    g_Changed = false;
    if (!data || size < 8 || LoadU32(data) != kMagic || LoadU32(data + 4) > size) return;
    uint64_t at = 8;
    for (Entry& e : g_Table) {
        if (at + 4 > size) return;
        uint32_t length = LoadU32(data + at);
        if (length > kMaxNameLength) return;
        uint64_t score = at + 4 + Padded(length);
        if (score + 4 > size) return;
        if (length == 0)
            e.name.reset();
        else
            e.name.emplace(reinterpret_cast<const char*>(data + at + 4), length);
        e.score = int32_t(LoadU32(data + score));
        at = score + 4;
    }
}

void HighScore_Load() {
    uint32_t size = 0;
    uint8_t* data = ReadSaveFile(kFileName, &size);
    HighScore_LoadFromMemory(data, size);
    if (data) MemoryManager_Free(data);
}

void HighScore_Save() {
    if (!g_Changed) return;
    g_Changed = false;
    std::vector<uint8_t> bytes;
    PutU32(bytes, kMagic);
    PutU32(bytes, 0);  // the total, known at the end
    for (const Entry& e : g_Table) {
        uint32_t length = e.name ? uint32_t(e.name->size()) : 0;
        PutU32(bytes, length);
        if (length) bytes.insert(bytes.end(), e.name->begin(), e.name->end());
        bytes.insert(bytes.end(), Padded(length) - length, kPadding);
        PutU32(bytes, uint32_t(e.score));
    }
    uint32_t total = uint32_t(bytes.size());
    for (int i = 0; i < 4; ++i) bytes[4 + i] = uint8_t(total >> (8 * i));

    char path[4096];
    if (ResolveSavePath(path, sizeof path, kFileName) != 0) return;
    FileCreateDirectories(path);
    FILE* f = FileOpenUTF8(path, "wb");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

bool HighScore_Changed() { return g_Changed; }

void HighScore_Free() {
    for (Entry& e : g_Table) e = Entry{};
}
