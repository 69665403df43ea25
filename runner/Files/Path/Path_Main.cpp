#include "Files/Path/Path_Main.h"

#include <cstdio>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Runner/Runner_Form.h"

namespace {

CPathAsset** g_Paths = nullptr;
char** g_PathNames = nullptr;
int32_t g_PathCount = 0;
int32_t g_PathCapacity = 0;

char* CopyText(const char* text) {
    size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    return copy;
}

// Both arrays to exactly `capacity` entries, the new ones empty.
void Resize(int32_t capacity) {
    auto** paths = new CPathAsset*[static_cast<size_t>(capacity)]();
    auto** names = new char*[static_cast<size_t>(capacity)]();
    int32_t keep = g_PathCount < capacity ? g_PathCount : capacity;
    for (int32_t i = 0; i < keep; ++i) paths[i] = g_Paths[i], names[i] = g_PathNames[i];
    delete[] g_Paths;
    delete[] g_PathNames;
    g_Paths = paths;
    g_PathNames = names;
    g_PathCapacity = capacity;
}

int32_t AppendSlot(CPathAsset* path) {
    int32_t index = g_PathCount;
    char name[32];
    std::snprintf(name, sizeof name, "__newpath%d", index);
    g_Paths[index] = path;
    g_PathNames[index] = CopyText(name);
    ++g_PathCount;
    return index;
}

bool Damaged(int32_t index, const char* what) {
    g_OutputConsole.Output("PATH: path %d: %s lies outside the file\n", index, what);
    return false;
}

} // namespace

bool Path_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t*) {
    Path_FreeAll();
    int32_t count = Chunk_RecordCount(payload, length);
    if (count < 0) return Damaged(-1, "path count or offsets");
    if (count > 0) Resize(count);
    g_PathCount = count;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t record = Chunk_RecordOffset(payload, i);
        if (record == 0) continue;
        const char* name = nullptr;
        if (!Image_ReadRecordName(record, &name)) return Damaged(i, "record or name");
        auto* path = new CPathAsset();
        g_Paths[i] = path;
        if (name) g_PathNames[i] = CopyText(name);
        if (!path->LoadFromChunk(record)) {
            g_OutputConsole.Output("PATH: path %d (%s): points lie outside the file or the curve has more than %d "
                                   "points\n",
                                   i, name ? name : "<no name>", CPathAsset::kMaxLoadedDerivedPoints);
            return false;
        }
    }
    return true;
}

int32_t Path_Add() {
    int32_t count = g_PathCount + 1;
    if (count > g_PathCapacity) {
        int32_t capacity = g_PathCapacity * 3 / 2;
        if (capacity < count) capacity = g_PathCount + 11;
        Resize(capacity);
    }
    return AppendSlot(new CPathAsset());
}

int32_t Path_Duplicate(int32_t index) {
    CPathAsset* source = Path_GetByIndex(index);
    if (!source) return -1;
    auto* copy = new CPathAsset();
    copy->Assign(source);
    Resize(g_PathCount + 1);
    return AppendSlot(copy);
}

bool Path_Assign(int32_t target, int32_t source) {
    CPathAsset* from = Path_GetByIndex(source);
    if (!from || target < 0 || target >= g_PathCount) return false;
    if (target == source) {
        RaiseRuntimeError("ERROR: Can not assign a path to itself!");
        return false;
    }
    if (!g_Paths[target]) g_Paths[target] = new CPathAsset();
    g_Paths[target]->Assign(from);
    return true;
}

bool Path_Delete(int32_t index) {
    if (!Path_Exists(index)) return false;
    delete g_Paths[index];
    delete[] g_PathNames[index];
    g_Paths[index] = nullptr;
    g_PathNames[index] = nullptr;
    return true;
}

bool Path_Exists(int32_t index) { return Path_GetByIndex(index) != nullptr; }

CPathAsset* Path_GetByIndex(int32_t index) {
    if (index < 0 || index >= g_PathCount) return nullptr;
    return g_Paths[index];
}

const char* Path_GetName(int32_t index) {
    if (!Path_Exists(index) || !g_PathNames[index]) return "<undefined>";
    return g_PathNames[index];
}

int32_t Path_Find(const char* name) {
    if (!name) return -1;
    for (int32_t i = 0; i < g_PathCount; ++i)
        if (g_Paths[i] && g_PathNames[i] && std::strcmp(g_PathNames[i], name) == 0) return i;
    return -1;
}

int32_t Path_Count() { return g_PathCount; }

int32_t Path_CountExisting() {
    int32_t n = 0;
    for (int32_t i = 0; i < g_PathCount; ++i) n += g_Paths[i] != nullptr;
    return n;
}

void Path_GetIds(std::vector<int32_t>* ids) {
    for (int32_t i = 0; i < g_PathCount; ++i)
        if (g_Paths[i]) ids->push_back(i);
}

void Path_FreeAll() {
    for (int32_t i = 0; i < g_PathCount; ++i) {
        delete g_Paths[i];
        delete[] g_PathNames[i];
    }
    delete[] g_Paths;
    delete[] g_PathNames;
    Path_ClearTable();
}

void Path_FreeAll_Alt() { Path_FreeAll(); }

void Path_ClearTable() {
    g_Paths = nullptr;
    g_PathNames = nullptr;
    g_PathCount = 0;
    g_PathCapacity = 0;
}
