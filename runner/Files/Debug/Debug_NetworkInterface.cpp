#include "Files/Debug/Debug_NetworkInterface.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Files/Base/Instance_Class.h"
#include "Files/Base/MemberValuePool.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Debug.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/DebugInfo.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Debug/Profiler.h"
#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Networking/Network_Table.h"
#include "Files/Networking/vxServer.h"
#include "Files/Networking/Winsock/vxSocketM.h"
#include "Files/Networking/vxSocket.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/Support_Timing.h"
#include "Files/UI/FlexPanel/FlexPanel_Main.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"
#include "Platform/Thread.h"
#include "Win32/Kilnworks.h"
#include "Win32/Win32_Utilities.h"
#include "Win32/Win32_Window.h"

DebugLinkState g_DebugLink;

namespace {

constexpr uint32_t kMagic = 0xBE11C0DEu;
constexpr int32_t kReplySize = 128 * 1024;
constexpr int32_t kFpsSampleLimit = 128;
constexpr const char* kUnit = "Files/Debug/Debug_NetworkInterface";

bool g_InTick = false;

// ---- Reading packets -------------------------------------------------------------------------

// Every count, length and text of a packet is checked against the bytes that remain before it
// is used; a read past the end fails and leaves the reader failed.
class PacketReader {
  public:
    PacketReader(const uint8_t* bytes, int32_t n, int32_t at) : m_Bytes(bytes), m_Size(n), m_At(at) {}
    bool Ok() const { return !m_Failed; }
    int32_t Left() const { return m_Failed ? 0 : m_Size - m_At; }
    template <typename T> bool Read(T* out) {
        if (Left() < static_cast<int32_t>(sizeof(T))) return Fail();
        std::memcpy(out, m_Bytes + m_At, sizeof(T));
        m_At += static_cast<int32_t>(sizeof(T));
        return true;
    }
    bool Bytes(uint32_t n, const uint8_t** out) {
        if (n > static_cast<uint32_t>(Left())) return Fail();
        *out = m_Bytes + m_At;
        m_At += static_cast<int32_t>(n);
        return true;
    }
    // u32 n, then n bytes ending with the terminating zero.
    bool Text(std::string* out) {
        uint32_t n = 0;
        const uint8_t* bytes = nullptr;
        if (!Read(&n) || n == 0 || !Bytes(n, &bytes) || bytes[n - 1] != 0) return Fail();
        out->assign(reinterpret_cast<const char*>(bytes), n - 1);
        return true;
    }
    // A count of items of at least `itemBytes` each that the rest of the packet can hold.
    bool Count(uint32_t* out, int32_t itemBytes) {
        if (!Read(out)) return false;
        if (itemBytes > 0 && *out > static_cast<uint32_t>(Left() / itemBytes)) return Fail();
        return true;
    }
    bool Fail() {
        m_Failed = true;
        return false;
    }

  private:
    const uint8_t* m_Bytes;
    int32_t m_Size;
    int32_t m_At;
    bool m_Failed = false;
};

uint64_t NowMicros() { return static_cast<uint64_t>(GetTimeMicroseconds()); }

// A reply: magic, length (patched at the end), then the rest.
void PatchLengthAndSend(IBuffer* reply, DbgSocket* socket) {
    const int32_t used = reply->m_UsedSize;
    reply->Seek(0, 4);
    Debug_WriteU32(reply, static_cast<uint32_t>(used));
    reply->Seek(0, used);
    if (socket) socket->Write(reply->m_pData, used);
}

// ---- The debug server ------------------------------------------------------------------------

// A TCP server whose clients are debuggers (the socket server's debugger flag); outside the
// socket table, so scripts never see it.
class DebugTCPServer final : public DebugServer {
  public:
    ~DebugTCPServer() override {
        SocketTableLock lock;
        // Debugger clients live outside the socket table: nothing else frees them.
        if (m_Server && m_Server->m_pSet) {
            std::vector<vxSocket*> clients;
            for (int32_t i = 0; i < m_Server->m_pSet->Count(); ++i)
                if (vxSocket* socket = m_Server->m_pSet->Get(i); socket && socket != m_Server->m_pListener)
                    clients.push_back(socket);
            for (vxSocket* client : clients) {
                m_Server->RemoveClient(client);
                client->Close();
                delete client;
            }
        }
        delete m_Server;
    }
    bool Open(int32_t port, const char* address) {
        m_Server = new vxServer(false);
        if (m_Server->Open(0, port, 1, true, address) < 0) {
            delete m_Server;
            m_Server = nullptr;
            return false;
        }
        return true;
    }
    // A command may run bytecode that polls again (a watch reaching the instruction poll):
    // one packet is handled at a time.
    void Poll() override {
        if (!m_Server || m_Polling) return;
        m_Polling = true;
        m_Server->Process();
        m_Polling = false;
    }

  private:
    vxServer* m_Server = nullptr;
    bool m_Polling = false;
};

// ---- Profiler --------------------------------------------------------------------------------

} // namespace

void Debug_SuspendProfiler(bool suspended) { g_profiler.SetSuspended(suspended); }

namespace {

void ProfilerEnable(bool on) { g_profiler.SetEnabled(on); }
void ProfilerWriteTree(IBuffer* buffer) { g_profiler.WriteTree(buffer); }

} // namespace

// ---- Start-up and state ----------------------------------------------------------------------

void Debug_PlatformInit() {
    const char* port = std::getenv("KILNWORKS_DEBUG_PORT");
    if (!port || !*port || g_DebugLink.server) return;
    char* end = nullptr;
    const long number = std::strtol(port, &end, 10);
    if (*end != '\0' || number <= 0 || number > 65535) {
        g_DebugConsole.Output("KILNWORKS_DEBUG_PORT: \"%s\" is not a port number; no debug server\n", port);
        return;
    }
    const char* address = std::getenv("KILNWORKS_DEBUG_ADDRESS");
    if (!address || !*address) address = "127.0.0.1";
    auto* server = new DebugTCPServer();
    if (!server->Open(static_cast<int32_t>(number), address)) {
        g_DebugConsole.Output("Debug server: cannot listen on %s port %ld\n", address, number);
        delete server;
        return;
    }
    g_DebugLink.server = server;
    VMDebuggerConnection = server;
    g_DebugLink.pollingEnabled = true;
    g_OutputConsole.Output("Debug server listening on %s port %ld\n", address, number);
    const char* wait = std::getenv("KILNWORKS_DEBUG_WAIT");
    g_DebugLink.waitForDebugger = wait && std::strcmp(wait, "1") == 0;
    if (const char* ping = std::getenv("KILNWORKS_DEBUG_PING")) {
        const char* colon = std::strrchr(ping, ':');
        const long pingPort = colon ? std::strtol(colon + 1, &end, 10) : 0;
        const size_t hostLength = colon ? static_cast<size_t>(colon - ping) : 0;
        if (colon && *end == '\0' && pingPort > 0 && pingPort <= 65535 && hostLength > 0 &&
            hostLength < sizeof g_DebugLink.pingHost) {
            std::memcpy(g_DebugLink.pingHost, ping, hostLength);
            g_DebugLink.pingHost[hostLength] = '\0';
            g_DebugLink.pingPort = static_cast<uint32_t>(pingPort);
            SocketTableLock lock;
            const int32_t slot = AllocSocketSlot();
            if (slot >= 0) {
                auto* socket = new vxSocket(eSocketType_udp, kServerMessageLimit);
                socket->Create();
                socket->m_Id = slot;
                g_SocketTable[slot].socket = socket;
                g_DebugLink.pingSocket = slot;
                g_DebugLink.pingEnabled = true;
            }
        } else {
            g_DebugConsole.Output("KILNWORKS_DEBUG_PING: \"%s\" is not host:port; no ping\n", ping);
        }
    }
}

void Debug_Shutdown() {
    Debug_StopModalThread();
    Debug_StopPing();
    Debug_ClearAllBreakpoints();
    delete g_DebugLink.server;
    g_DebugLink.server = nullptr;
    VMDebuggerConnection = nullptr;
    __atomic_store_n(&g_ConsoleCaptureSink, nullptr, __ATOMIC_RELEASE);
    MemoryManager_Free(g_DebugLink.fpsSamples);
    g_DebugLink = DebugLinkState{};
}

bool Debug_IsConnected() { return g_DebugLink.connected; }

bool Debug_IsWaitingForDebugger() { return g_DebugLink.waitForDebugger; }

void Debug_SetConnected(bool connected) {
    g_DebugLink.connected = connected;
    g_OutputConsole.Output(connected ? "Debugger connected\n" : "Debugger disconnected\n");
    // Output capture runs while a debugger is connected.
    __atomic_store_n(&g_ConsoleCaptureSink, connected ? Debug_AppendOutput : nullptr, __ATOMIC_RELEASE);
    if (!connected) {
        std::atomic_ref<bool>(g_FrameLimiter).store(true);
        ProfilerEnable(false);
    }
}

void Debug_SetPaused(bool paused) {
    Debug_SuspendProfiler(paused);
    g_DebugLink.paused = paused;
    g_GamePaused = paused;
    g_DebugLink.stepLine = -1;
    g_DebugLink.stepSource = nullptr;
    g_DebugLink.stepSelf = nullptr;
    if (!paused && !Window_GetFullscreen()) Window_BringToFront();
}

void Debug_StopPing() {
    if (g_DebugLink.pingSocket >= 0) {
        g_DebugConsole.Output("DebuggerDestroyIPSocket %d\n", g_DebugLink.pingSocket);
        SocketTableLock lock;
        FreeSocket(g_DebugLink.pingSocket);
        g_DebugLink.pingSocket = -1;
    }
    g_DebugLink.pingEnabled = false;
}

namespace {

// Breakpoint conditions belong to the link: freed when their entry goes.
void FreeCondition(VMBreakpoint* entry) {
    if (!entry) return;
    MemoryManager_Free(entry->condition);
    entry->condition = nullptr;
    entry->conditionLength = 0;
}

} // namespace

void Debug_ClearAllBreakpoints() {
    const bool armed = Debug_BreakpointsArmed();
    if (armed) Debug_DisarmBreakpoints();
    for (VMBreakpoint& entry : VMBreakpointTable)
        if (entry.address != VMBreakpointFree) FreeCondition(&entry);
    Debug_ClearBreakpoints();
}

void Debug_RearmBreakpoints() {
    if (!g_DebugLink.server || !g_DebugLink.skipBreakpoint) return;
    g_DebugLink.skipBreakpoint = false;
    Debug_ArmBreakpoints();
}

int32_t Debug_FrameDepth() {
    int32_t depth = 0;
    for (VMFrame* f = CurrentVMFrame; f; f = f->parent) depth += 1 + f->callDepth;
    return depth;
}

void Debug_BeginStep(int32_t mode) {
    DebugLinkState& link = g_DebugLink;
    if (VMFrame* frame = CurrentVMFrame) {
        link.stepLine = DebugInfo_GetSourceLine(DebugInfo_FindLineEntry(frame->lineTable, frame->currentOffset), frame->source);
        link.stepSource = frame->source;
        link.stepSelf = frame->self;
        link.stepDepth = Debug_FrameDepth();
    } else {
        link.stepLine = -1;
        link.stepSource = nullptr;
        link.stepSelf = nullptr;
        link.stepDepth = 0;
    }
    link.paused = false;
    g_GamePaused = false;
    link.stepMode = mode;
}

// ---- Tick, pause loop, modal thread ----------------------------------------------------------

void Debug_Tick() {
    DebugLinkState& link = g_DebugLink;
    if (!link.server || g_InTick) return;
    g_InTick = true;
    link.lastServiced = NowMicros();
    Debug_DisarmBreakpoints();
    link.server->Poll();
    Debug_ArmBreakpoints();
    if (link.waitForDebugger && !link.paused) link.waitForDebugger = false;
    if (link.pingEnabled && static_cast<int64_t>(NowMicros()) - link.lastPing > 500000) {
        SocketTableLock lock;
        link.lastPing = static_cast<int64_t>(NowMicros());
        g_OutputConsole.Output("PingIP %s Port:%d\n", link.pingHost, static_cast<int32_t>(link.pingPort));
        if (SocketSlot_InUse(link.pingSocket) && g_SocketTable[link.pingSocket].socket) {
            const int32_t sent = g_SocketTable[link.pingSocket].socket->SendPacketTo(
                link.pingHost, static_cast<int32_t>(link.pingPort), "KWS:Ping", 8, true);
            g_DebugConsole.Output("---sent= %d\n", sent);
        }
    }
    if (link.paused) Debug_PickInstance();
    if (!link.paused) {
        if (!link.fpsSamples)
            link.fpsSamples =
                static_cast<float*>(MemoryManager_Alloc(sizeof(float) * kFpsSampleLimit, kUnit, __LINE__, true));
        if (link.fpsSamples && link.fpsSampleCount < kFpsSampleLimit)
            link.fpsSamples[link.fpsSampleCount++] = g_DebugOverlayFrameRate;
    }
    if (!link.connected && link.quitRequested) {
        g_OutputConsole.Output("Killing debug server\n");
        link.quitRequested = false;
        delete link.server;
        link.server = nullptr;
        VMDebuggerConnection = nullptr;
    }
    g_InTick = false;
}

bool Debug_WaitWhilePaused() {
    DebugLinkState& link = g_DebugLink;
    if (!link.server) return false;
    link.paused = true;
    g_GamePaused = true;
    while (link.paused && !g_QuitReceived && link.server) {
        Debug_PickInstance();
        link.lastServiced = NowMicros();
        ProcessMessages();
        link.server->Poll();
        if (link.stepMode >= 0) return true;
        if (link.paused) SleepMilliseconds(1);
    }
    return false;
}

struct DebugModalThread {
    Thread thread;
};

namespace {

int32_t Debug_ModalThreadMain(void* argument) {
    auto* modal = static_cast<DebugModalThread*>(argument);
    if (g_DebugLink.server) g_DebugLink.server->Poll();
    for (;;) {
        if (modal->thread.StopRequested()) return 0;
        SleepMilliseconds(16);
        if (g_DebugLink.server) g_DebugLink.server->Poll();
    }
}

} // namespace

void Debug_StartModalThread() {
    Debug_SuspendProfiler(true);
    if (g_DebugLink.modalThread) return;
    auto* modal = new DebugModalThread();
    modal->thread.termMutex = new Mutex("TermMutex");
    g_DebugLink.modalThread = modal;
    if (!modal->thread.Start(Debug_ModalThreadMain, modal, "Debugger Thread", 1)) {
        delete modal->thread.termMutex;
        delete modal;
        g_DebugLink.modalThread = nullptr;
    }
}

void Debug_StopModalThread() {
    Debug_SuspendProfiler(false);
    if (!g_DebugLink.modalThread) return;
    DebugModalThread* modal = g_DebugLink.modalThread;
    modal->thread.RequestStop();
    modal->thread.Join();
    Mutex* lock = modal->thread.termMutex;
    delete modal;
    delete lock;
    g_DebugLink.modalThread = nullptr;
}

// ---- Code blocks -----------------------------------------------------------------------------

namespace {

// A code block read from a packet: the bytecode with its variables and functions resolved and
// its string table, ready to run. `resolved` is false when a variable name found no slot.
struct CodeBlock {
    std::vector<uint8_t> code;
    std::vector<std::vector<uint8_t>> strings;
    std::vector<const uint8_t*> table;
    bool resolved = true;
};

bool ReadCodeBlock(PacketReader& in, CodeBlock* block) {
    std::string name;
    uint32_t length = 0;
    const uint8_t* bytes = nullptr;
    if (!in.Text(&name) || !in.Read(&length) || !in.Bytes(length, &bytes)) return false;
    block->code.assign(bytes, bytes + length);
    const int64_t size = length;
    uint32_t groups = 0;
    if (!in.Count(&groups, 9)) return false;
    for (uint32_t g = 0; g < groups; ++g) {
        std::string variable;
        uint32_t pairs = 0;
        if (!in.Text(&variable) || !in.Count(&pairs, 8)) return false;
        for (uint32_t p = 0; p < pairs; ++p) {
            uint32_t kind = 0, offset = 0;
            if (!in.Read(&kind) || !in.Read(&offset)) return false;
            // The slot goes into the word after the instruction: it must lie inside the block.
            if (static_cast<int64_t>(offset) + 8 > size) return in.Fail();
            const int32_t slot = Variable_SlotForNameOfKind(variable.c_str(), static_cast<int32_t>(kind));
            if (slot < 0) block->resolved = false;
            uint32_t word;
            std::memcpy(&word, &block->code[offset + 4], 4);
            word = (word & 0xF8000000u) | (static_cast<uint32_t>(slot) & 0x07FFFFFFu);
            std::memcpy(&block->code[offset + 4], &word, 4);
        }
    }
    if (!in.Count(&groups, 9)) return false;
    for (uint32_t g = 0; g < groups; ++g) {
        std::string function;
        uint32_t offsets = 0;
        if (!in.Text(&function) || !in.Count(&offsets, 4)) return false;
        int32_t id = -1;
        Function_Find(function.c_str(), &id);
        for (uint32_t k = 0; k < offsets; ++k) {
            uint32_t offset = 0;
            if (!in.Read(&offset)) return false;
            if (static_cast<int64_t>(offset) + 4 > size) return in.Fail();
            std::memcpy(&block->code[offset], &id, 4);
        }
    }
    uint32_t strings = 0;
    if (!in.Count(&strings, 5)) return false;
    for (uint32_t k = 0; k < strings; ++k) {
        std::string text;
        if (!in.Text(&text)) return false;
        std::vector<uint8_t> entry(4 + text.size() + 1);
        const uint32_t n = static_cast<uint32_t>(text.size());
        std::memcpy(entry.data(), &n, 4);
        std::memcpy(entry.data() + 4, text.c_str(), text.size() + 1);
        block->strings.push_back(std::move(entry));
    }
    for (const std::vector<uint8_t>& entry : block->strings) block->table.push_back(entry.data());
    uint32_t patches = 0;
    if (!in.Count(&patches, 4)) return false;
    for (uint32_t k = 0; k < patches; ++k) {
        uint32_t offset = 0;
        if (!in.Read(&offset)) return false;
        // The push word goes before its operand: both must lie inside the block.
        if (offset < 4 || static_cast<int64_t>(offset) + 4 > size) return in.Fail();
        const uint32_t push = 0xC0070000u;
        std::memcpy(&block->code[offset - 4], &push, 4);
    }
    return true;
}

// Self and other of a watch when no bytecode frame is current.
CInstance* WatchSelf() { return reinterpret_cast<CInstance*>(GlobalObject); }

void SetUnableToEvaluate(RValue* out) {
    RValue_Release(out);
    out->flags = 0;
    RValue_InitString(out, "Unable to evaluate");
}

} // namespace

// Runs an uploaded code block with errors recorded, not reported; bad references read as
// undefined. The current frame's self, other, locals and arguments are the watch's.
void Debug_EvaluateCode(const CodeBlock& block, RValue* out) {
    RValue_Release(out);
    out->flags = 0;
    RValue_InitUnset(out);
    const bool savedSuppressed = ErrorSuppressed;
    const bool savedDialogs = ShowErrorDialogs;
    const bool savedTolerate = VMTolerateBadReferences;
    ErrorSuppressed = true;
    ShowErrorDialogs = false;
    VMTolerateBadReferences = true;
    ErrorOccurred = false;
    g_DebugLink.evaluating = true;

    VMBuffer buffer(block.code.data(), static_cast<int32_t>(block.code.size()));
    VMFrame* current = CurrentVMFrame;
    VMFrame frame;
    frame.stackSize = 16384;
    frame.stackBlock = static_cast<uint8_t*>(MemoryManager_Alloc(frame.stackSize, kUnit, __LINE__, true));
    const uint8_t* const* savedTable = VMDebugStringTable;
    const int32_t savedCount = VMDebugStringTableCount;
    const int32_t savedStep = g_DebugLink.stepMode;
    if (frame.stackBlock && buffer.IndexInstructions(&frame)) {
        auto* recordAt = frame.StackEnd() - 16 - sizeof(VMCallRecord);
        VMCallRecord record{};
        record.marker = VMCallRecordMarker;
        record.frameTopDistance = -1;
        record.argsDistance = 16;
        std::memcpy(recordAt, &record, sizeof record);
        frame.frameTop = recordAt;
        frame.buffer = &buffer;
        frame.codePointer = buffer.code;
        frame.codeSize = buffer.size;
        frame.handlerList = buffer.handlers;
        frame.offsetIndex = buffer.offsetIndex;
        frame.name = "watch";
        frame.self = current ? current->self : WatchSelf();
        frame.other = current ? current->other : WatchSelf();
        frame.args = current ? current->args : nullptr;
        frame.argCount = current ? current->argCount : 0;
        bool ownLocals = false;
        if (current && current->locals) {
            frame.locals = current->locals;
            frame.localsBorrowed = 1;
        } else {
            frame.locals = LocalsObject_Create(0);
            frame.localsBorrowed = 0;
            ownLocals = true;
        }
        frame.parent = current;
        VMDebugStringTable = block.table.empty() ? nullptr : block.table.data();
        VMDebugStringTableCount = static_cast<int32_t>(block.table.size());
        g_DebugLink.stepMode = -1;
        CurrentVMFrame = &frame;
        RValue result;
        result.flags = 0;
        RValue_InitUnset(&result);
        try {
            VM_Interpret(&frame, &result, ownLocals);
            // The top value is handed over as it is (its reference moves to the result).
            *out = result;
        } catch (...) {
            ErrorOccurred = true;
            while (frame.callDepth > 0) VM_ReturnFromCall(&frame);
            if (ownLocals && frame.locals) VM_FreeLocals(frame.locals, false);
        }
        if (ownLocals) frame.locals = nullptr;
    } else {
        ErrorOccurred = true;
    }
    CurrentVMFrame = current;
    g_DebugLink.stepMode = savedStep;
    VMDebugStringTable = savedTable;
    VMDebugStringTableCount = savedCount;
    MemoryManager_Free(frame.stackBlock);
    if (ErrorOccurred) SetUnableToEvaluate(out);
    g_DebugLink.evaluating = false;
    ErrorSuppressed = savedSuppressed;
    ShowErrorDialogs = savedDialogs;
    VMTolerateBadReferences = savedTolerate;
}

void Debug_ReadCodeBuffer(RValue* out, IBuffer* buffer) {
    PacketReader in(buffer->m_pData, buffer->m_Size, buffer->m_Position < 0 ? 0 : buffer->m_Position);
    CodeBlock block;
    if (!ReadCodeBlock(in, &block)) {
        ErrorOccurred = true;
        SetUnableToEvaluate(out);
        return;
    }
    // A name that found no slot leaves -1 (masked) in the code, as the loader wrote it.
    Debug_EvaluateCode(block, out);
}

// ---- Collectors ------------------------------------------------------------------------------

namespace {

constexpr size_t kEventLimit = 4096;
std::vector<DebugEvent> g_Events;
bool g_EventsOverflowed = false;

// Console lines may come from any thread; the capture has its own lock.
std::mutex g_CaptureMutex;
std::string g_Capture;
bool g_CaptureMade = false;
constexpr size_t kCaptureLimit = 32766;

const char* g_PendingMessage = nullptr;

} // namespace

void Debug_AddEvent(int category, const char* format, ...) {
    if (g_Events.size() >= kEventLimit) {
        g_EventsOverflowed = true;
        return;
    }
    char text[512];
    va_list list;
    va_start(list, format);
    std::vsnprintf(text, sizeof text, format, list);
    va_end(list);
    if (g_Events.capacity() == 0) g_Events.reserve(64);
    g_Events.push_back({category, text});
}

std::vector<DebugEvent> Debug_TakeEvents(bool* overflowed) {
    if (overflowed) *overflowed = g_EventsOverflowed;
    g_EventsOverflowed = false;
    std::vector<DebugEvent> taken;
    taken.swap(g_Events);
    return taken;
}

void Debug_WriteEvents(IBuffer* buffer) {
    std::vector<DebugEvent> events = Debug_TakeEvents(nullptr);
    Debug_WriteU16(buffer, static_cast<uint16_t>(events.size()));
    for (const DebugEvent& e : events) {
        Debug_WriteU16(buffer, static_cast<uint16_t>(e.category));
        Debug_WriteString(buffer, e.text.c_str());
    }
}

void Debug_AppendOutput(const char* line) {
    if (!line) return;
    std::lock_guard<std::mutex> hold(g_CaptureMutex);
    if (!g_CaptureMade) {
        g_Capture.reserve(32768);
        g_CaptureMade = true;
    }
    const size_t n = std::strlen(line);
    if (g_Capture.size() + n > kCaptureLimit) return;
    g_Capture.append(line, n);
}

void Debug_WriteOutput(IBuffer* buffer) {
    std::string text;
    {
        std::lock_guard<std::mutex> hold(g_CaptureMutex);
        text.swap(g_Capture);
    }
    Debug_WriteString(buffer, text.c_str());
}

void Debug_SetPendingMessage(const char* text) { g_PendingMessage = text; }

void Debug_WritePendingMessage(IBuffer* buffer) {
    Debug_WriteString(buffer, g_PendingMessage ? g_PendingMessage : "");
    g_PendingMessage = nullptr;
}

void Debug_SetRunState(int32_t stepMode) { g_DebugLink.stepMode = stepMode; }

void Debug_WriteTextureInfo(IBuffer* buffer, bool detailed) {
    if (!detailed) {
        Debug_WriteU32(buffer, 0);
        Debug_WriteU32(buffer, 0);
        return;
    }
    const int32_t at = buffer->m_Position;
    Debug_WriteU32(buffer, 0);
    Debug_WriteU32(buffer, 0);
    uint32_t textures = 0;
    for (int32_t id = 0; id < GR_Texture_Count(); ++id) {
        if (!GR_Texture_Exists(id)) continue;
        Debug_WriteU32(buffer, static_cast<uint32_t>(id));
        ++textures;
    }
    struct Pairs {
        IBuffer* buffer;
        uint32_t count;
    } pairs{buffer, 0};
    Surface_ForEach(
        [](Surface* surface, void* user) {
            auto* p = static_cast<Pairs*>(user);
            Debug_WriteU32(p->buffer, static_cast<uint32_t>(surface->id));
            Debug_WriteU32(p->buffer, static_cast<uint32_t>(surface->colourTexture));
            ++p->count;
        },
        &pairs);
    const int32_t end = buffer->m_Position;
    buffer->Seek(0, at);
    Debug_WriteU32(buffer, textures);
    Debug_WriteU32(buffer, pairs.count);
    buffer->Seek(0, end);
}

// ---- Commands --------------------------------------------------------------------------------

namespace {

void WriteMemory(IBuffer* reply) {
    int64_t usage = 0, overhead = 0, peak = 0;
    Memory_GetHeapUsage(&usage, &overhead, &peak);
    HeapPeak_Raise(usage);
    Debug_WriteU32(reply, static_cast<uint32_t>(usage));
    Debug_WriteU64(reply, static_cast<uint64_t>(HeapPoolBytes + HeapMemberPoolBytes));
}

// Patches the count word at `at` with the number of items actually answered (a packet cut
// short answers only the items it held).
void PatchCount(IBuffer* reply, int32_t at, uint32_t count) {
    const int32_t end = reply->m_Position;
    reply->Seek(0, at);
    Debug_WriteU32(reply, count);
    reply->Seek(0, end);
}

void ReadImages(IBuffer* reply, PacketReader& in) {
    uint32_t count = 0;
    if (!in.Count(&count, 8)) return;
    Debug_WriteU32(reply, count);
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t id = 0, isTexture = 0;
        in.Read(&id);
        in.Read(&isTexture);
        D3DTexture* texture = nullptr;
        int32_t textureId = static_cast<int32_t>(id), surfaceId = -1;
        if (GR_D3D_Device) {
            GR_Batch_Flush();
            if (!isTexture) {
                surfaceId = static_cast<int32_t>(id);
                Surface* surface = Surface_GetRecord(surfaceId);
                textureId = surface ? surface->colourTexture : -1;
            }
            texture = textureId >= 0 ? GR_Texture_GetHandle(textureId) : nullptr;
        }
        uint8_t* pixels = nullptr;
        if (texture && texture->format == eSurfaceFormat_RGBA8 && texture->width > 0 && texture->height > 0)
            pixels = D3DTexture_ReadPixels(texture, 0, 0, texture->width, texture->height);
        if (!pixels) {
            Debug_WriteU32(reply, 0xFFFFFFFFu);
            continue;
        }
        const uint32_t bytes = static_cast<uint32_t>(texture->width) * static_cast<uint32_t>(texture->height) * 4u;
        Debug_WriteU32(reply, static_cast<uint32_t>(textureId));
        Debug_WriteU32(reply, static_cast<uint32_t>(surfaceId));
        Debug_WriteU32(reply, static_cast<uint32_t>(texture->width));
        Debug_WriteU32(reply, static_cast<uint32_t>(texture->height));
        Debug_WriteU32(reply, bytes);
        reply->WriteBlock(1, pixels, static_cast<int32_t>(bytes));
        MemoryManager_Free(pixels);
    }
}

void ReadBuffers(IBuffer* reply, PacketReader& in, int32_t requestBuffer) {
    uint32_t count = 0;
    if (!in.Count(&count, 8)) return;
    Debug_WriteU32(reply, count);
    for (uint32_t k = 0; k < count; ++k) {
        int32_t id = 0;
        uint32_t page = 0;
        in.Read(&id);
        in.Read(&page);
        Debug_WriteU32(reply, static_cast<uint32_t>(id));
        IBuffer* buffer = id == requestBuffer ? nullptr : GetBufferByIndex(id);
        if (!buffer) {
            Debug_WriteU32(reply, 0xFFFFFFFFu);
            continue;
        }
        const int64_t size = buffer->m_Size;
        int64_t offset = static_cast<int64_t>(page) * 1024;
        if (offset >= size) offset = size > 0 ? ((size - 1) / 1024) * 1024 : 0;
        int64_t n = size - offset;
        if (n < 0) n = 0;
        if (n > 1024) n = 1024;
        Debug_WriteU32(reply, static_cast<uint32_t>(size));
        Debug_WriteU32(reply, static_cast<uint32_t>(buffer->m_Type));
        Debug_WriteU32(reply, static_cast<uint32_t>(buffer->m_Alignment));
        Debug_WriteU32(reply, static_cast<uint32_t>(buffer->m_Position));
        Debug_WriteU32(reply, static_cast<uint32_t>(offset));
        Debug_WriteU32(reply, static_cast<uint32_t>(n));
        if (n > 0) reply->WriteBlock(1, buffer->m_pData + offset, static_cast<int32_t>(n));
    }
}

void ReadWatches(IBuffer* reply, PacketReader& in) {
    uint32_t count = 0;
    if (!in.Count(&count, 8)) return;
    const int32_t at = reply->m_Position;
    Debug_WriteU32(reply, count);
    VMFrame* current = CurrentVMFrame;
    uint32_t answered = 0;
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t requestId = 0;
        CodeBlock block;
        if (!in.Read(&requestId) || !ReadCodeBlock(in, &block)) break;
        RValue value;
        value.flags = 0;
        RValue_InitUnset(&value);
        if (block.resolved)
            Debug_EvaluateCode(block, &value);
        else
            SetUnableToEvaluate(&value);
        CurrentVMFrame = current;
        Debug_WriteU32(reply, requestId);
        RValue_WriteToDebugBuffer(&value, reply);
        RValue_Release(&value);
        ++answered;
    }
    if (answered != count) PatchCount(reply, at, answered);
}

void SetStructureValue(IBuffer* reply, PacketReader& in) {
    uint32_t kind = 0, id = 0, index = 0, y = 0, isText = 0;
    in.Read(&kind), in.Read(&id), in.Read(&index), in.Read(&y), in.Read(&isText);
    RValue value;
    value.flags = 0;
    RValue_InitUndefined(&value);
    bool ok = false;
    if (isText == 1) {
        std::string text;
        if (in.Text(&text)) {
            RValue_InitString(&value, text.c_str());
            ok = true;
        }
    } else {
        double number = 0;
        if (in.Read(&number)) {
            RValue_InitReal(&value, number);
            ok = true;
        }
    }
    bool done = false;
    if (ok) {
        const int32_t i = static_cast<int32_t>(id), n = static_cast<int32_t>(index), row = static_cast<int32_t>(y);
        switch (kind) {
        case 0: done = Debug_SetDsListItem(i, n, &value); break;
        case 1: done = Debug_SetDsMapValue(i, n, &value); break;
        case 2: done = Debug_SetDsStackItem(i, n, &value); break;
        case 3: done = Debug_SetDsQueueItem(i, n, &value); break;
        case 4: done = Debug_SetDsPriorityItem(i, n, &value); break;
        case 5: done = Debug_SetDsGridCell(i, n, row, &value); break;
        default: break;
        }
    }
    RValue_Release(&value);
    Debug_WriteU32(reply, done ? 1 : 0);
}

void Debug_ReadCommand(int32_t command, IBuffer* reply, PacketReader& in, int32_t requestBuffer) {
    DebugLinkState& link = g_DebugLink;
    switch (command) {
    case 1: {
        uint32_t token = 0;
        int32_t flags = 0;
        in.Read(&token);
        in.Read(&flags);
        Debug_WriteU32(reply, link.paused ? 1 : 0);
        Debug_WriteU32(reply, token);
        Debug_WriteU32(reply, static_cast<uint32_t>(link.fpsSampleCount));
        for (int32_t i = 0; i < link.fpsSampleCount; ++i) Debug_WriteF32(reply, link.fpsSamples[i]);
        link.fpsSampleCount = 0;
        Debug_WriteU32(reply, static_cast<uint32_t>(g_FPS));
        WriteMemory(reply);
        Debug_WriteEvents(reply);
        Debug_WriteOutput(reply);
        ProfilerEnable(flags & 1);
        std::atomic_ref<bool>(g_FrameLimiter).store((flags & 2) == 0);
        ProfilerWriteTree(reply);
        break;
    }
    case 7: {
        uint32_t count = 0;
        if (!in.Count(&count, 4)) break;
        Debug_WriteU32(reply, count);
        for (uint32_t k = 0; k < count; ++k) {
            int32_t id = -1;
            in.Read(&id);
            Debug_WriteU32(reply, static_cast<uint32_t>(id));
            CInstance* instance = id >= 0 ? Instance_FindById(id) : nullptr;
            if (!instance) {
                Debug_WriteU32(reply, 0);
                continue;
            }
            Debug_WriteU32(reply, 1);
            Debug_WriteInstance(reply, instance);
        }
        break;
    }
    case 8: {
        uint32_t count = 0;
        if (!in.Count(&count, 8)) break;
        Debug_WriteU32(reply, count);
        for (uint32_t k = 0; k < count; ++k) {
            uint64_t handle = 0;
            in.Read(&handle);
            Debug_WriteU64(reply, handle);
            VXObjectBase* object = Debug_LiveObject(handle);
            Debug_WriteU32(reply, object ? 1 : 0);
            if (object) Debug_WriteObjectMembers(reply, object, true);
        }
        break;
    }
    case 10: ReadWatches(reply, in); break;
    case 11: {
        int32_t flags = 0;
        in.Read(&flags);
        Debug_WriteU32(reply, link.paused ? 1 : 0);
        if (link.paused) {
            WriteMemory(reply);
            Debug_WriteBreakState(reply, static_cast<uint32_t>(flags));
        } else {
            Debug_WriteGlobalsAndInstances(reply, static_cast<uint32_t>(flags));
        }
        break;
    }
    case 12: {
        uint32_t count = 0;
        if (!in.Count(&count, 12)) break;
        Debug_WriteU32(reply, count);
        for (uint32_t k = 0; k < count; ++k) {
            uint64_t handle = 0;
            int32_t ignored = 0;
            in.Read(&handle);
            in.Read(&ignored);
            Debug_WriteU64(reply, handle);
            RValueArray* array = Debug_LiveArray(handle);
            const int32_t n = array && array->items && array->length > 0 ? array->length : 0;
            Debug_WriteU32(reply, static_cast<uint32_t>(n));
            Debug_WriteU32(reply, 0);
            Debug_WriteU32(reply, static_cast<uint32_t>(n));
            for (int32_t i = 0; i < n; ++i) RValue_WriteToDebugBuffer(&array->items[i], reply);
        }
        break;
    }
    case 13: {
        uint32_t count = 0;
        if (!in.Count(&count, 12)) break;
        Debug_WriteU32(reply, count);
        for (uint32_t k = 0; k < count; ++k) {
            uint32_t kind = 0, id = 0;
            int32_t start = 0;
            in.Read(&kind), in.Read(&id), in.Read(&start);
            Debug_WriteU32(reply, kind);
            Debug_WriteU32(reply, id);
            Debug_WriteU32(reply, static_cast<uint32_t>(start < 0 ? 0 : start));
            const int32_t index = static_cast<int32_t>(id);
            switch (kind) {
            case 0: GetDSList(reply, index, start); break;
            case 1: GetDSMap(reply, index, start); break;
            case 2: GetDSStack(reply, index, start); break;
            case 3: GetDSQueue(reply, index, start); break;
            case 4: GetDSPriority(reply, index, start); break;
            case 5: GetDSGrid(reply, index, start); break;
            default: break;
            }
        }
        break;
    }
    case 15: Debug_WriteU32(reply, static_cast<uint32_t>(g_DebugPickedInstance)); break;
    case 16: ReadBuffers(reply, in, requestBuffer); break;
    case 17: SetStructureValue(reply, in); break;
    case 18: ReadImages(reply, in); break;
    case 22: {
        uint32_t count = 0;
        if (!in.Count(&count, 8)) break;
        Debug_WriteU32(reply, count);
        for (uint32_t k = 0; k < count; ++k) {
            uint64_t index = 0;
            in.Read(&index);
            Debug_WriteU64(reply, index);
            RValue node;
            node.flags = 0;
            RValue_InitUndefined(&node);
            if (index <= static_cast<uint64_t>(INT32_MAX))
                FlexPanel_NodeToStructByIndex(static_cast<int32_t>(index), &node);
            VXObjectBase* object = RValue_Kind(&node) == VALUE_OBJECT ? node.obj : nullptr;
            Debug_WriteU32(reply, object ? 1 : 0);
            if (object) Debug_WriteObjectMembers(reply, object, true);
            RValue_Release(&node);
        }
        break;
    }
    default: g_DebugConsole.Output("Debug_ReadCommand: unknown command %d\n", command); break;
    }
}

// A breakpoint address is used only when it is an instruction of a loaded code block.
bool IsLoadedInstruction(uint64_t address) {
    for (CCode* code = g_CodeListHead; code; code = code->m_next) {
        VMBuffer* buffer = code->m_code;
        if (!buffer || !buffer->code || buffer->size <= 0) continue;
        const uint64_t begin = reinterpret_cast<uintptr_t>(buffer->code);
        if (address < begin || address + 4 > begin + static_cast<uint64_t>(buffer->size)) continue;
        const uint64_t offset = address - begin;
        if (offset % 4) return false;
        if (!buffer->indexed) {
            const bool saved = ErrorSuppressed;
            ErrorSuppressed = true;
            buffer->IndexInstructions(nullptr);
            ErrorSuppressed = saved;
        }
        return buffer->valid && buffer->offsetIndex[offset / 4] >= 0;
    }
    return false;
}

void ReadBreakpoints(PacketReader& in) {
    g_DebugLink.breakpointsReceived = true;
    uint32_t count = 0;
    if (!in.Count(&count, 16)) return;
    // The table changes only while the code holds its own words.
    const bool armed = Debug_BreakpointsArmed();
    if (armed) Debug_DisarmBreakpoints();
    for (uint32_t k = 0; k < count; ++k) {
        uint64_t address = 0;
        uint32_t set = 0, size = 0;
        const uint8_t* bytes = nullptr;
        if (!in.Read(&address) || !in.Read(&set) || !in.Read(&size) || !in.Bytes(size, &bytes)) break;
        if (!IsLoadedInstruction(address)) continue;
        auto* at = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address));
        if (set == 0) {
            FreeCondition(Debug_FindBreakpoint(at));
            Debug_ClearBreakpoint(at);
            continue;
        }
        if (Debug_FindBreakpoint(at) || !Debug_FindBreakpoint(VMBreakpointFree)) continue;
        uint8_t* condition = nullptr;
        if (size > 0) {
            condition = static_cast<uint8_t*>(MemoryManager_Alloc(size, kUnit, __LINE__, false));
            std::memcpy(condition, bytes, size);
        }
        Debug_SetBreakpoint(at, static_cast<int32_t>(size), condition);
    }
    if (armed) Debug_ArmBreakpoints();
}

} // namespace

void Debug_ReplyToCommand(int32_t command, DbgSocket* socket, const uint8_t* bytes, int32_t n) {
    Buffer_Standard reply(kReplySize, eBuffer_Grow, 1);
    Debug_WriteU32(&reply, kMagic);
    Debug_WriteU32(&reply, 0);
    Debug_WriteU32(&reply, static_cast<uint32_t>(command));
    // The request sits in a temporary buffer of the table while it is answered (the buffers
    // command does not show it).
    std::vector<uint8_t> copy(bytes, bytes + n);
    const int32_t requestBuffer = CreateBufferFromMemory(copy.data(), n, false, eBuffer_Fixed, 1);
    PacketReader in(copy.data(), n, 16);
    if (command == 19) {
        int32_t count = 0;
        if (in.Read(&count) && count > 0) {
            const int32_t at = reply.m_Position;
            Debug_WriteU32(&reply, static_cast<uint32_t>(count));
            uint32_t done = 0;
            for (int32_t k = 0; k < count && in.Left() >= 4; ++k, ++done) {
                int32_t sub = 0;
                in.Read(&sub);
                Debug_WriteU32(&reply, static_cast<uint32_t>(sub));
                if (sub == 19) {
                    g_DebugConsole.Output("Debug_ReadCommand: unknown command %d\n", sub);
                    continue;
                }
                Debug_ReadCommand(sub, &reply, in, requestBuffer);
            }
            if (done != static_cast<uint32_t>(count)) PatchCount(&reply, at, done);
        } else {
            Debug_WriteU32(&reply, 0);
        }
    } else {
        Debug_ReadCommand(command, &reply, in, requestBuffer);
    }
    if (requestBuffer >= 0) DestroyBuffer(requestBuffer);
    PatchLengthAndSend(&reply, socket);
}

void ProcessDebugPacket(DbgSocket* socket, const uint8_t* bytes, int32_t n) {
    if (!bytes || n < 16) return;
    int32_t command = 0;
    std::memcpy(&command, bytes + 12, 4);
    DebugLinkState& link = g_DebugLink;
    switch (command) {
    case 1:
    case 7:
    case 8:
    case 10:
    case 11:
    case 12:
    case 13:
    case 16:
    case 17:
    case 18:
    case 19:
    case 22: Debug_ReplyToCommand(command, socket, bytes, n); break;
    case 2: Debug_SendGameData(socket); break;
    case 3:
        Debug_SuspendProfiler(true);
        link.paused = true;
        g_GamePaused = true;
        link.stepLine = -1;
        link.stepSource = nullptr;
        link.stepSelf = nullptr;
        break;
    case 4: Debug_SetPaused(false); break;
    case 6: {
        PacketReader in(bytes, n, 16);
        int32_t mode = -1;
        if (in.Read(&mode)) Debug_BeginStep(mode);
        break;
    }
    case 9: {
        PacketReader in(bytes, n, 16);
        ReadBreakpoints(in);
        break;
    }
    case 14:
        link.skipBreakpoint = true;
        Debug_DisarmBreakpoints();
        g_DebuggerRestartPending = true;
        Command_GameRestart();
        if (link.paused) Debug_SetPaused(false);
        break;
    case 15: {
        Buffer_Standard reply(16, eBuffer_Grow, 1);
        Debug_WriteU32(&reply, kMagic);
        Debug_WriteU32(&reply, 0);
        Debug_WriteU32(&reply, 15);
        Debug_WriteU32(&reply, static_cast<uint32_t>(g_DebugPickedInstance));
        PatchLengthAndSend(&reply, socket);
        break;
    }
    case 20:
        link.quitRequested = true;
        g_OutputConsole.Output("Got Debugger quit command\n");
        break;
    case 21: Debug_SendVXDebug(socket); break;
    default: g_OutputConsole.Output("ProcessDebugPacket called with unknown command %d\n", command); break;
    }
}

void Debug_SendVXDebug(DbgSocket* socket) {
    uint32_t size = 0;
    const uint8_t* file = DebugInfo_GetSymbolFile(&size);
    Buffer_Standard reply(8, eBuffer_Grow, 1);
    Debug_WriteU32(&reply, kMagic);
    Debug_WriteU32(&reply, 0);
    if (file && size > 0)
        reply.WriteBlock(1, file, static_cast<int32_t>(size));
    else
        Debug_WriteU32(&reply, 0);
    g_DebugConsole.Output("Debug_SendVXDebug: packet size %d\n", reply.m_UsedSize);
    PatchLengthAndSend(&reply, socket);
}
