#pragma once
// The debugger's tests: the interpreter fixture, a reader over the little-endian replies, and
// data structures made directly in their tables.
#include <cstring>
#include <string>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/VM_Debug.h"
#include "Files/Debug/DebugInfo.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "runner/Files/Code/VmFixture.h"

namespace dbgtest {

// Reads what the dump writers and the link wrote, field by field.
class Reader {
  public:
    // Keeps its own copy (replies are often temporaries).
    explicit Reader(std::vector<uint8_t> v) : m_Data(std::move(v)), m_Bytes(m_Data.data()), m_Size(m_Data.size()) {}
    template <typename T> T Get() {
        T v{};
        if (m_At + sizeof(T) > m_Size) {
            m_Over = true;
            return v;
        }
        std::memcpy(&v, m_Bytes + m_At, sizeof(T));
        m_At += sizeof(T);
        return v;
    }
    uint32_t U32() { return Get<uint32_t>(); }
    int32_t S32() { return Get<int32_t>(); }
    uint64_t U64() { return Get<uint64_t>(); }
    float F32() { return Get<float>(); }
    double F64() { return Get<double>(); }
    uint16_t U16() { return Get<uint16_t>(); }
    // A text field: u32 count with the zero, bytes, zero.
    std::string Text() {
        const uint32_t n = U32();
        if (n == 0 || m_At + n > m_Size) {
            m_Over = true;
            return "<bad text>";
        }
        std::string s(reinterpret_cast<const char*>(m_Bytes + m_At), n - 1);
        m_At += n;
        return s;
    }
    void Skip(size_t n) { m_At += n; }
    // A value record: its kind word, and its number when it carries one (else 0).
    double Value(uint32_t* kind = nullptr) {
        const uint32_t k = U32();
        if (kind) *kind = k;
        switch (k & 0x0FFFFFFFu) {
        case 0:
        case 13: return F64();
        case 1: Text(); return 0;
        case 2:
        case 3:
        case 10:
        case 15: return static_cast<double>(U64());
        case 6: U64(), S32(); return 0;
        case 7: return S32();
        default: return 0;
        }
    }
    size_t At() const { return m_At; }
    size_t Left() const { return m_At <= m_Size ? m_Size - m_At : 0; }
    bool Over() const { return m_Over; }

  private:
    std::vector<uint8_t> m_Data;
    const uint8_t* m_Bytes;
    size_t m_Size;
    size_t m_At = 0;
    bool m_Over = false;
};

// A grow buffer for the writers; Bytes() gives what was written.
struct Out {
    Buffer_Standard buffer{64, eBuffer_Grow, 1};
    IBuffer* operator&() { return &buffer; }
    std::vector<uint8_t> Bytes() const { return {buffer.m_pData, buffer.m_pData + buffer.m_UsedSize}; }
};

inline int32_t MakeList(int32_t items) {
    const int32_t id = AllocDsListIndex();
    auto* list = new CDS_List();
    for (int32_t i = 0; i < items; ++i) {
        RValue v;
        v.flags = 0;
        RValue_InitReal(&v, i);
        list->Add(&v);
    }
    g_DsLists.items[id] = list;
    return id;
}

inline int32_t MakeGrid(int32_t w, int32_t h) {
    const int32_t id = g_DsGrids.Alloc();
    g_DsGrids.items[id] = new CDS_Grid(w, h);
    return id;
}

} // namespace dbgtest

class DebuggerTest : public VmTest {
  protected:
    // Assembled units are not in the runner's code list; a loaded game's are, and breakpoints
    // are taken only inside those.
    void ListUnit(const char* name) {
        CCode* code = program->Code(name);
        code->m_next = g_CodeListHead;
        g_CodeListHead = code;
        ++g_CodeListCount;
    }
    void SetUp() override {
        VmTest::SetUp();
        Debug_ClearBreakpoints_Alt();
        DebugSentNameLimit = 0;
    }
    void TearDown() override {
        Debug_Shutdown();
        DebugInfo_FreeLineMaps();
        Debug_TakeEvents(nullptr);
        FreeAllDataStructures();
        VMDebuggerConnection = nullptr;
        VmTest::TearDown();
    }
};
