// The hexadecimal text form of the data structures: a little-endian byte stream holding the
// version (its hundreds digit names the structure), the shape and kind-tagged value records.
//
// Texts come from save files that users can edit, so a read first decodes everything into
// temporaries and only then replaces the structure's contents: a refused text leaves lists,
// grids, queues, stacks and priority queues as they were, and a map empty (as a wrong version
// does). Refused: negative counts and sizes, counts that claim more values than the text has
// bytes (a genuine value takes at least 4), a queue whose head, tail and capacity break
// 0 <= head <= tail <= capacity, a grid of more than INT32_MAX cells, and arrays nested deeper
// than VALUE_RECORD_MAX_DEPTH.
#include <climits>
#include <cstring>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Support_DsProxy.h"
#include "Files/Support/Support_Stream.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr const char* kTag = "Files/Support/Support_Data_Structures_Text";

enum : int32_t { MODE_CURRENT = 0, MODE_LEGACY = 1, MODE_FIRST = 2, MODE_SECOND = 3 };

// Temporaries of one read, released unless handed over.
struct TempValues {
    std::vector<RValue> items;
    explicit TempValues(int64_t n) : items(static_cast<size_t>(n)) {
        for (RValue& v : items) {
            v.flags = 0;
            RValue_InitUndefined(&v);
        }
    }
    ~TempValues() {
        for (RValue& v : items) RValue_Release(&v);
    }
    TempValues(const TempValues&) = delete;
    TempValues& operator=(const TempValues&) = delete;
    RValue* operator[](int64_t i) { return &items[static_cast<size_t>(i)]; }
};

class Reader {
public:
    Reader(ByteStream* stream, int32_t mode) : m_stream(stream), m_mode(mode), m_budget(stream->Remaining()) {}

    bool Failed() const { return m_failed; }
    int32_t Mode() const { return m_mode; }
    void SetMode(int32_t mode) { m_mode = mode; }
    int32_t Int() { return m_stream->ReadInt32(); }

    // Each value claimed by a count costs one unit of the decoded byte count.
    bool Claim(int64_t n) {
        if (n < 0 || n > m_budget) {
            m_failed = true;
            return false;
        }
        m_budget -= n;
        return true;
    }

    bool Values(TempValues& into, int64_t first, int64_t count) {
        for (int64_t i = 0; i < count && !m_failed; ++i) Value(into[first + i], m_mode, 0);
        return !m_failed;
    }

    void Value(RValue* into, int32_t mode, int32_t depth) {
        RValue_Release(into);
        RValue_InitUndefined(into);
        uint32_t kind = static_cast<uint32_t>(m_stream->ReadInt32());
        if (mode == MODE_LEGACY) {
            m_stream->ReadDouble();
            String(into);
            return;
        }
        if (mode == MODE_FIRST) {
            switch (kind) {
            case VALUE_REAL: RValue_InitReal(into, m_stream->ReadDouble()); return;
            case VALUE_STRING: String(into, true); return;
            case VALUE_ARRAY: Rows(into, m_stream->ReadInt32(), mode, depth); return;
            // Pointer kinds and unknown kind words (marks included) carry nothing that could be
            // trusted: a planted mark would let a later clear destroy another structure.
            case VALUE_PTR:
            case VALUE_VEC3:
            case VALUE_OBJECT:
            case VALUE_VEC4:
            case VALUE_VEC44:
            case VALUE_ACCESSOR:
            case VALUE_ITERATOR: return;
            default:
                if (kind > VALUE_REF) return;
                into->v64 = 0;
                into->kind = kind;
                return;
            }
        }
        switch (kind) {
        case VALUE_REAL:
        case VALUE_BOOL:
            into->real = m_stream->ReadDouble();
            into->kind = kind;
            return;
        case VALUE_STRING: String(into); return;
        case VALUE_PTR:
        case VALUE_INT64:
        case VALUE_REF:
            into->v64 = m_stream->ReadInt64();
            into->kind = kind;
            return;
        case VALUE_INT32:
            into->v64 = 0;
            into->v32 = m_stream->ReadInt32();
            into->kind = kind;
            return;
        case VALUE_UNDEFINED: return;
        case VALUE_ARRAY: {
            int32_t n = m_stream->ReadInt32();
            if (mode == MODE_SECOND && n != 1) {
                Rows(into, n, mode, depth);
                return;
            }
            if (mode == MODE_SECOND) n = m_stream->ReadInt32();
            Array(into, n, mode, depth);
            return;
        }
        default: g_DebugConsole.Output("Attempting to ReadValue for unsupported type %d\n", static_cast<int32_t>(kind)); return;
        }
    }

private:
    void String(RValue* into, bool nullForEmpty = false) {
        int32_t n = m_stream->ReadInt32();
        if (n < 0) {
            m_failed = true;
            return;
        }
        if (n == 0) {
            RValue_InitString(into, nullForEmpty ? nullptr : "");
            return;
        }
        char* text = nullptr;
        m_stream->Seek(-4, 1); // ReadString reads the length again
        m_stream->ReadString(&text);
        RValue_InitString(into, text ? text : "");
        MemoryManager_Free(text);
    }

    // A new array of n zeroed elements (real 0); null when n is refused. As the writer does,
    // only empty arrays may stand at the depth limit.
    RValueArray* NewArray(RValue* into, int32_t n, int32_t depth) {
        if ((depth >= VALUE_RECORD_MAX_DEPTH && n != 0) || !Claim(n)) {
            m_failed = true;
            return nullptr;
        }
        RValueArray* array = RValue_MakeNewArray(into);
        if (n > 0) array->items = static_cast<RValue*>(MemoryManager_Alloc(sizeof(RValue) * static_cast<size_t>(n), kTag, __LINE__, true));
        array->length = array->capacity = n;
        return array;
    }

    void Array(RValue* into, int32_t n, int32_t mode, int32_t depth) {
        RValueArray* array = NewArray(into, n, depth);
        if (!array) return;
        GC_PushContainer(array->owner);
        for (int32_t i = 0; i < n && !m_failed; ++i) Value(&array->items[i], mode, depth + 1);
        GC_PopContainers(1);
    }

    // An array of `rows` arrays, each an int32 length and that many records.
    void Rows(RValue* into, int32_t rows, int32_t mode, int32_t depth) {
        RValueArray* outer = NewArray(into, rows, depth);
        if (!outer) return;
        GC_PushContainer(outer->owner);
        for (int32_t r = 0; r < rows && !m_failed; ++r) Array(&outer->items[r], m_stream->ReadInt32(), mode, depth + 1);
        GC_PopContainers(1);
    }

    ByteStream* m_stream;
    int32_t m_mode;
    int64_t m_budget;
    bool m_failed = false;
};

// Decodes the text and checks its version against the structure's three (base + 1 .. base + 3).
// The mode follows the version unless the legacy form was asked for.
bool OpenText(ByteStream& stream, const char* text, int32_t base, bool legacy, int32_t* mode) {
    stream.FromHexText(text);
    uint32_t version = static_cast<uint32_t>(stream.ReadInt32());
    if (version - static_cast<uint32_t>(base + 1) > 2) return false;
    int32_t form = static_cast<int32_t>(version) - base;
    *mode = legacy ? MODE_LEGACY : form == 1 ? MODE_FIRST : form == 2 ? MODE_SECOND : MODE_CURRENT;
    return true;
}

char* Finish(const ByteStream& stream) {
    char* text = nullptr;
    stream.ToHexText(&text);
    return text;
}

void WriteAll(ByteStream& stream, const RValue* values, int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i) WriteValue(&stream, &values[i]);
}

// Replaces a slot block with exactly n slots (real 0) for a structure that was just cleared.
RValue* Reblock(RValue* items, int32_t n) {
    MemoryManager_Free(items);
    if (n <= 0) return nullptr;
    return static_cast<RValue*>(MemoryManager_Alloc(sizeof(RValue) * static_cast<size_t>(n), kTag, __LINE__, true));
}

void StoreAll(DS_GCProxy*& proxy, int32_t type, void* target, RValue* slots, TempValues& values, int64_t first, int32_t n) {
    for (int32_t i = 0; i < n; ++i) DS_StoreValue(proxy, type, target, &slots[i], values[first + i]);
}

} // namespace

void ReadValue(RValue* into, ByteStream* stream, int32_t mode) {
    Reader reader(stream, mode);
    reader.Value(into, mode, 0);
}

// ---------------------------------------------------------------------------------------------
// Writers

char* CDS_List::WriteToString() const {
    ByteStream stream(0);
    stream.WriteInt32(303);
    stream.WriteInt32(m_count);
    WriteAll(stream, m_items, 0, m_count);
    return Finish(stream);
}

char* CDS_Stack::WriteToString() const {
    ByteStream stream(0);
    stream.WriteInt32(103);
    stream.WriteInt32(m_count);
    WriteAll(stream, m_items, 0, m_count);
    return Finish(stream);
}

char* CDS_Queue::WriteToString() const {
    ByteStream stream(0);
    stream.WriteInt32(203);
    stream.WriteInt32(m_tail);
    stream.WriteInt32(m_head);
    stream.WriteInt32(m_capacity);
    WriteAll(stream, m_items, 0, m_capacity);
    return Finish(stream);
}

char* CDS_Map::WriteToString() const {
    ByteStream stream(0);
    stream.WriteInt32(403);
    stream.WriteInt32(Size());
    ForEach([&](MapEntry* e) {
        WriteValue(&stream, &e->key);
        WriteValue(&stream, &e->value);
        return true;
    });
    return Finish(stream);
}

char* CDS_Priority::WriteToString() const {
    ByteStream stream(0);
    stream.WriteInt32(503);
    stream.WriteInt32(m_count);
    WriteAll(stream, m_priorities, 0, m_count);
    WriteAll(stream, m_values, 0, m_count);
    return Finish(stream);
}

char* CDS_Grid::WriteToString() const {
    ByteStream stream(0);
    stream.WriteInt32(603);
    stream.WriteInt32(m_width);
    stream.WriteInt32(m_height);
    // A grid with no rows may still be very wide: loop only over grids that have cells.
    for (int32_t x = 0; m_height > 0 && x < m_width; ++x)
        for (int32_t y = 0; y < m_height; ++y) WriteValue(&stream, Cell(x, y));
    return Finish(stream);
}

// ---------------------------------------------------------------------------------------------
// Readers

namespace {

// Lists and stacks: a count, then that many values into exactly that many slots.
template <typename T>
bool ReadCounted(T& target, const char* text, bool legacy, int32_t base, int32_t type) {
    ByteStream stream(0);
    int32_t mode = 0;
    if (!OpenText(stream, text, base, legacy, &mode)) return false;
    Reader reader(&stream, mode);
    int32_t count = reader.Int();
    if (!reader.Claim(count)) return false;
    TempValues values(count);
    if (!reader.Values(values, 0, count)) return false;
    target.Clear();
    target.m_items = Reblock(target.m_items, count);
    target.m_capacity = target.m_count = target.m_items ? count : 0;
    StoreAll(target.m_gcProxy, type, &target, target.m_items, values, 0, target.m_count);
    return true;
}

} // namespace

bool CDS_List::ReadFromString(const char* text, bool legacy) { return ReadCounted(*this, text, legacy, 300, DS_TYPE_LIST); }

bool CDS_Stack::ReadFromString(const char* text, bool legacy) { return ReadCounted(*this, text, legacy, 100, DS_TYPE_STACK); }

bool CDS_Queue::ReadFromString(const char* text, bool legacy) {
    ByteStream stream(0);
    int32_t mode = 0;
    if (!OpenText(stream, text, 200, legacy, &mode)) return false;
    Reader reader(&stream, mode);
    int32_t tail = reader.Int(), head = reader.Int(), capacity = reader.Int();
    if (head < 0 || head > tail || tail > capacity || !reader.Claim(capacity)) return false;
    TempValues values(capacity);
    if (!reader.Values(values, 0, capacity)) return false;
    Clear();
    m_items = Reblock(m_items, capacity);
    m_capacity = m_items ? capacity : 0;
    m_tail = m_items ? tail : 0;
    m_head = m_items ? head : 0;
    StoreAll(m_gcProxy, DS_TYPE_QUEUE, this, m_items, values, 0, m_capacity);
    return true;
}

bool CDS_Priority::ReadFromString(const char* text, bool legacy) {
    ByteStream stream(0);
    int32_t mode = 0;
    if (!OpenText(stream, text, 500, legacy, &mode)) return false;
    Reader reader(&stream, mode);
    int32_t count = reader.Int();
    if (!reader.Claim(count) || !reader.Claim(count)) return false;
    TempValues values(2 * static_cast<int64_t>(count));
    if (!reader.Values(values, 0, 2 * static_cast<int64_t>(count))) return false;
    Clear();
    m_priorities = Reblock(m_priorities, count);
    m_values = Reblock(m_values, count);
    m_count = m_priorityCapacity = m_valueCapacity = m_values ? count : 0;
    StoreAll(m_gcProxy, DS_TYPE_PRIORITY, this, m_priorities, values, 0, m_count);
    StoreAll(m_gcProxy, DS_TYPE_PRIORITY, this, m_values, values, count, m_count);
    return true;
}

bool CDS_Grid::ReadFromString(const char* text, bool legacy) {
    ByteStream stream(0);
    int32_t mode = 0;
    if (!OpenText(stream, text, 600, legacy, &mode)) return false;
    Reader reader(&stream, mode);
    int32_t width = reader.Int(), height = reader.Int();
    int64_t cells = static_cast<int64_t>(width) * height;
    if (width < 0 || height < 0 || cells > INT32_MAX || !reader.Claim(cells)) return false;
    TempValues values(cells);
    for (int64_t x = 0; cells > 0 && x < width && !reader.Failed(); ++x)
        for (int64_t y = 0; y < height && !reader.Failed(); ++y) reader.Value(values[x + y * width], mode, 0);
    if (reader.Failed()) return false;
    Resize(width, height);
    if (static_cast<int64_t>(m_width) * m_height != cells) return true;
    StoreAll(m_gcProxy, DS_TYPE_GRID, this, m_cells, values, 0, static_cast<int32_t>(cells));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Maps, with the older "flag:key:value,..." form

namespace {

int UpperHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A token runs to ',', ':' or the end. Strict: only upper-case digit pairs; a real token holds
// at most 8 pairs (missing low bytes are 0), a string token whole pairs.
bool OldToken(const char*& p, bool isString, RValue* out) {
    const char* start = p;
    while (*p && *p != ',' && *p != ':') {
        if (UpperHexDigit(*p) < 0) return false;
        ++p;
    }
    size_t digits = static_cast<size_t>(p - start);
    if (digits % 2 != 0) return false;
    if (isString) {
        std::vector<char> text(digits / 2 + 1, 0);
        for (size_t i = 0; i < digits / 2; ++i)
            text[i] = static_cast<char>(UpperHexDigit(start[2 * i]) << 4 | UpperHexDigit(start[2 * i + 1]));
        RValue_InitString(out, text.data());
        return true;
    }
    if (digits > 16) return false;
    uint64_t bits = 0;
    for (size_t i = 0; i < 8; ++i) {
        uint64_t byte = 2 * i < digits ? uint64_t(UpperHexDigit(start[2 * i]) << 4 | UpperHexDigit(start[2 * i + 1])) : 0;
        bits = bits << 8 | byte;
    }
    double d;
    std::memcpy(&d, &bits, 8);
    RValue_InitReal(out, d);
    return true;
}

struct OldPair {
    RValue key, value;
};

bool ParseOldForm(const char* text, std::vector<OldPair>& pairs) {
    const char* p = text;
    while (*p) {
        char flag = *p++;
        if (*p++ != ':') return false;
        OldPair pair{};
        RValue_InitUndefined(&pair.key);
        RValue_InitUndefined(&pair.value);
        bool ok = OldToken(p, (flag & 1) != 0, &pair.key);
        if (ok && *p == ':') {
            ++p;
            ok = OldToken(p, (flag & 2) != 0, &pair.value);
        } else {
            ok = false;
        }
        pairs.push_back(pair);
        if (!ok) return false;
        if (*p == ',') ++p;
        else if (*p) return false;
    }
    return true;
}

} // namespace

bool CDS_Map::ReadFromString(const char* text) {
    Clear();
    if (!text || !text[0] || !text[1]) return false;
    if (text[1] == ':') {
        std::vector<OldPair> pairs;
        bool ok = ParseOldForm(text, pairs);
        for (OldPair& pair : pairs) {
            if (ok) Insert(&pair.key, &pair.value, HashValueForMap(&pair.key));
            RValue_Release(&pair.key);
            RValue_Release(&pair.value);
        }
        return ok;
    }
    ByteStream stream(0);
    int32_t mode = 0;
    if (!OpenText(stream, text, 400, false, &mode)) return false;
    Reader reader(&stream, mode);
    int32_t count = reader.Int();
    if (!reader.Claim(count) || !reader.Claim(count)) return false;
    TempValues values(2 * static_cast<int64_t>(count));
    if (!reader.Values(values, 0, 2 * static_cast<int64_t>(count))) return false;
    for (int64_t i = 0; i < count; ++i) Add(values[2 * i], values[2 * i + 1]);
    return true;
}
