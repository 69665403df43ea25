// libFuzzer target for debugger packets: the input is a run of packets, each a length byte and
// that many bytes (the last one takes what is left), sent after the debugger header to
// ProcessDebugPacket on a small game: a code unit with its bytecode, data structures of every
// kind, a buffer and a struct. Every reply's length word must equal the bytes sent. The normal
// test run replays the corpus.
//
// Watch code is the link's to read, patch and frame, not to run: the interpreter checks the
// shape of the code it is given but trusts the types it names (as it trusts the data file's),
// so random words run as code only find that, or loop for ever as a script may. Here every
// instruction ends the run at once.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Internal.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Debug.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Variable/Variable_Names.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

// Checks every reply as a debugger would receive it.
class CheckingSocket final : public DbgSocket {
  public:
    int32_t Write(const void* bytes, int32_t n) override {
        uint32_t magic = 0, length = 0;
        if (n < 8) std::abort();
        std::memcpy(&magic, bytes, 4);
        std::memcpy(&length, static_cast<const uint8_t*>(bytes) + 4, 4);
        if (magic != 0xBE11C0DEu || length != static_cast<uint32_t>(n)) std::abort();
        return n;
    }
};

uint8_t* EndRun(uint32_t, uint8_t* sp, const uint8_t*, VMFrame* frame) {
    frame->pc = frame->codeSize;
    return sp;
}

// push.d 1.0; conv.d.v; ret.v
const uint32_t kCode[] = {0xC0000000u, 0x00000000u, 0x3FF00000u, 0x07500000u, 0x9C050000u};

void MakeGame() {
    MarkMainThread();
    MemoryManager_Startup();
    for (VMHandler& handler : VMHandlerTable)
        handler = EndRun;
    GC_SetCurrentAllocGeneration(0);
    Register_InternalFunctions();
    GC_CreateGlobalObject(0);
    GlobalObject->m_capacityHint = 64;
    VariableTables_Init(0, 0, 0);
    Variable_Global_Init();
    auto* unit = new CCode(0, 0);
    unit->m_code = new VMBuffer(reinterpret_cast<const uint8_t*>(kCode), sizeof kCode);
    unit->m_name = "gml_Script_fuzz";
    const int32_t list = AllocDsListIndex();
    g_DsLists.items[list] = new CDS_List();
    for (int32_t i = 0; i < 60; ++i) {
        RValue v;
        v.flags = 0;
        RValue_InitReal(&v, i);
        g_DsLists.items[list]->Add(&v);
    }
    const int32_t grid = g_DsGrids.Alloc();
    g_DsGrids.items[grid] = new CDS_Grid(21, 20);
    const int32_t map = AllocDsMapIndex();
    g_DsMaps.items[map] = new CDS_Map();
    RValue key, value;
    key.flags = value.flags = 0;
    RValue_InitReal(&key, 1);
    RValue_InitReal(&value, 2);
    g_DsMaps.items[map]->Add(&key, &value);
    const int32_t stack = g_DsStacks.Alloc();
    g_DsStacks.items[stack] = new CDS_Stack();
    const int32_t queue = g_DsQueues.Alloc();
    g_DsQueues.items[queue] = new CDS_Queue();
    const int32_t priority = g_DsPriorities.Alloc();
    g_DsPriorities.items[priority] = new CDS_Priority();
    CreateBuffer(3000, eBuffer_Grow, 1);
    VXObjectBase* s = VXObjectBase_Create(8, VALUE_UNSET, OBJECT_KIND_STRUCT);
    RValue member;
    member.flags = 0;
    RValue_InitReal(&member, 3);
    RValue_Assign(s->GetOrAddOwnMember(Variable_SlotForName("hp")), &member);
    GC_AddToKeepAlive(s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MakeGame();
        return true;
    }();
    (void)started;
    CheckingSocket socket;
    size_t at = 0;
    while (at < size) {
        size_t length = data[at++];
        if (length > size - at) length = size - at;
        // The header the framing checked, then the fuzzer's bytes (command first), exact size.
        std::vector<uint8_t> packet(12 + length);
        const uint32_t header[3] = {0xBE11C0DEu, 44u, static_cast<uint32_t>(packet.size())};
        std::memcpy(packet.data(), header, 12);
        if (length) std::memcpy(packet.data() + 12, data + at, length);
        at += length;
        uint8_t* exact = static_cast<uint8_t*>(std::malloc(packet.size()));
        std::memcpy(exact, packet.data(), packet.size());
        int32_t command = -1;
        if (packet.size() >= 16) std::memcpy(&command, exact + 12, 4);
        // Restart and quit act on the whole game; the rest of the link is under test.
        if (command != 14 && command != 20)
            ProcessDebugPacket(&socket, exact, static_cast<int32_t>(packet.size()));
        std::free(exact);
        Debug_ClearAllBreakpoints();
        g_DebugLink.stepMode = -1;
        g_DebugLink.paused = false;
        g_GamePaused = false;
        Debug_TakeEvents(nullptr);
    }
    return 0;
}
