// The interpreter's debug loop under a connected debugger: breakpoints on assembled bytecode
// pause the game while the client reads the break state, conditions decide whether a
// breakpoint stops, stepping into, over and out across a script call, and the "Debugger Thread"
// that answers while a modal box blocks the main thread. The client runs on its own thread
// while the main thread sits in the interpreter.
#include <gtest/gtest.h>

#include <thread>

#include "Files/Debug/DebugInfo.h"
#include "Files/Debug/Profiler.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Networking/Network_Main.h"
#include "host/dialog/Dialog.h"
#include "runner/Files/Debug/DebugClient.h"
#include "runner/Files/Debug/DebuggerFixture.h"

using dbgtest::Bytes;
using dbgtest::DebugClient;
using dbgtest::Reader;

namespace {

// main: line 1 at 0, line 2 (the call) at 24, line 3 at 36; callee: one line.
constexpr const char* kProgram = R"(
.script callee
  push.d 5
  conv.d.v
  pop.v.v global.x
  push.d 0
  conv.d.v
  ret.v
.unit main
  push.d 1
  conv.d.v
  pop.v.v global.a
  call.i callee 0
  popz.v
  push.d 3
  conv.d.v
  pop.v.v global.c
  push.d 0
  conv.d.v
  ret.v
)";

VMBuffer* LineTable(std::initializer_list<DebugLineEntry> entries) {
    std::vector<DebugLineEntry> v(entries);
    return new VMBuffer(reinterpret_cast<const uint8_t*>(v.data()), static_cast<int32_t>(v.size() * sizeof(DebugLineEntry)));
}

struct Stop {
    uint64_t code = 0;
    uint32_t pc = 0;
};

} // namespace

class DebuggerLoopTest : public DebuggerTest {
  protected:
    DebugClient client;
    uint64_t mainCode = 0, calleeCode = 0;
    VMBuffer* tables[2] = {nullptr, nullptr};

    void SetUp() override {
        DebuggerTest::SetUp();
        ASSERT_TRUE(Load(kProgram));
        CCode* main = program->Code("main");
        CCode* callee = program->Code("callee");
        ASSERT_EQ(main->m_code->size, 80);
        main->m_source = "a = 1\nb = callee()\nc = 3\n";
        main->m_lineTable = tables[0] = LineTable({{0, 0}, {24, 6}, {36, 19}});
        callee->m_source = "x = 5\n";
        callee->m_lineTable = tables[1] = LineTable({{0, 0}});
        ListUnit("main");
        ListUnit("callee");
        mainCode = reinterpret_cast<uintptr_t>(main->m_code->code);
        calleeCode = reinterpret_cast<uintptr_t>(callee->m_code->code);
    }
    void TearDown() override {
        program->Code("main")->m_lineTable = nullptr;
        program->Code("callee")->m_lineTable = nullptr;
        delete tables[0];
        delete tables[1];
        host::dialog::UseRealForms();
        DebuggerTest::TearDown();
    }
    void Connect() {
        const int32_t port = dbgtest::InstallServer();
        ASSERT_GT(port, 0);
        client.service = [] { Debug_Tick(); };
        ASSERT_TRUE(client.Connect(port));
        ASSERT_TRUE(client.Login());
    }
    void SetBreakpoint(uint64_t address) {
        client.Send(dbgtest::Packet(9, Bytes().U32(1).U64(address).U32(1).U32(0)));
        client.ServiceUntil([&] { return Debug_FindBreakpoint(reinterpret_cast<uint8_t*>(address)) != nullptr; });
        ASSERT_NE(Debug_FindBreakpoint(reinterpret_cast<uint8_t*>(address)), nullptr);
    }
    // Runs main while `conversation` drives the client on its own thread; it ends by resuming.
    void RunWith(const std::function<void(DebugClient&)>& conversation) {
        client.service = nullptr;
        std::thread debugger([&] {
            conversation(client);
            client.Send(dbgtest::Packet(4));
        });
        Value out;
        Exec("main", &out.v);
        debugger.join();
        client.service = [] { Debug_Tick(); };
    }
    // Asks for the break state until the game is paused; its code address and pc.
    static Stop WaitForStop(DebugClient& c) {
        for (int i = 0; i < 200; ++i) {
            const std::vector<uint8_t> reply = c.Ask(11, Bytes().S32(0x40));
            Reader r(reply);
            r.Skip(12);
            if (reply.empty()) break;
            if (r.U32() != 1) continue;
            r.Skip(12);
            Stop s;
            s.code = r.U64();
            s.pc = r.U32();
            return s;
        }
        return {};
    }
};

TEST_F(DebuggerLoopTest, ABreakpointPausesTheGameAndTheStateShowsWhere) {
    Connect();
    SetBreakpoint(mainCode + 24);
    Stop stop;
    RunWith([&](DebugClient& c) { stop = WaitForStop(c); });
    EXPECT_EQ(stop.code, mainCode);
    EXPECT_EQ(stop.pc, 24u);
    // The restored instruction ran: the callee set x and main went on to c.
    EXPECT_NE(GlobalObject->FindOwnMember(Variable_SlotForName("x")), nullptr);
    EXPECT_EQ(GlobalObject->FindOwnMember(Variable_SlotForName("c"))->real, 3.0);
}

TEST_F(DebuggerLoopTest, StepOverPassesTheCallAndStopsOnTheNextLine) {
    Connect();
    SetBreakpoint(mainCode);
    std::vector<Stop> stops;
    RunWith([&](DebugClient& c) {
        stops.push_back(WaitForStop(c));
        c.Send(dbgtest::Packet(6, Bytes().S32(1)));
        stops.push_back(WaitForStop(c));
        c.Send(dbgtest::Packet(6, Bytes().S32(1)));
        stops.push_back(WaitForStop(c));
    });
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_EQ(stops[0].pc, 0u);
    EXPECT_EQ(stops[1].code, mainCode);
    EXPECT_EQ(stops[1].pc, 24u);
    EXPECT_EQ(stops[2].code, mainCode);
    EXPECT_EQ(stops[2].pc, 36u);
}

TEST_F(DebuggerLoopTest, StepIntoEntersTheCalleeAndStepOutReturnsToTheCaller) {
    Connect();
    SetBreakpoint(mainCode + 24);
    std::vector<Stop> stops;
    RunWith([&](DebugClient& c) {
        stops.push_back(WaitForStop(c));
        c.Send(dbgtest::Packet(6, Bytes().S32(0)));
        stops.push_back(WaitForStop(c));
        c.Send(dbgtest::Packet(6, Bytes().S32(2)));
        stops.push_back(WaitForStop(c));
    });
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_EQ(stops[1].code, calleeCode);
    EXPECT_EQ(stops[1].pc, 0u);
    EXPECT_EQ(stops[2].code, mainCode);
    EXPECT_EQ(stops[2].pc, 32u); // back in main, after the call
}

TEST_F(DebuggerLoopTest, ConditionsStopAboveOneHalfOrOnAnError) {
    // A debug server with no debugger: the loop runs, a stop only suspends the profiler.
    int dummy = 0;
    VMDebuggerConnection = &dummy;
    struct Case {
        const char* condition;
        bool stops;
    } cases[] = {
        {"push.d 0.5\n conv.d.v\n ret.v\n", false},
        {"push.d 0.75\n conv.d.v\n ret.v\n", true},
        {"call.i boom 0\n ret.v\n", true},
    };
    for (const Case& c : cases) {
        vmasm::Program condition;
        ASSERT_TRUE(condition.Assemble(std::string(".unit cond\n ") + c.condition)) << condition.Error();
        Bytes block;
        block.Code(condition.Find("cond")->bytes);
        auto* bytes = static_cast<uint8_t*>(MemoryManager_Alloc(block.b.size(), __FILE__, __LINE__, false));
        std::memcpy(bytes, block.b.data(), block.b.size());
        auto* at = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(mainCode + 36));
        Debug_SetBreakpoint(at, static_cast<int32_t>(block.b.size()), bytes);
        Debug_ArmBreakpoints();
        g_profiler.SetSuspended(false);
        Value out;
        Exec("main", &out.v);
        EXPECT_EQ(g_profiler.Suspended(), c.stops) << c.condition;
        EXPECT_EQ(GlobalObject->FindOwnMember(Variable_SlotForName("c"))->real, 3.0);
        Debug_ClearAllBreakpoints();
    }
    g_profiler.SetSuspended(false);
    VMDebuggerConnection = nullptr;
}

TEST_F(DebuggerLoopTest, TheDebuggerThreadAnswersWhileAModalBoxIsOpen) {
    Connect();
    client.service = nullptr;
    Debug_StartModalThread();
    Debug_StartModalThread(); // a second start makes no second thread
    const std::vector<uint8_t> reply = client.Ask(19, Bytes().S32(0));
    Debug_StopModalThread();
    ASSERT_EQ(reply.size(), 16u);
    EXPECT_EQ(g_DebugLink.modalThread, nullptr);

    // A message box while connected goes through the thread and reaches the event queue.
    client.service = [] { Debug_Tick(); };
    host::dialog::UseScriptedAnswers();
    Debug_TakeEvents(nullptr);
    int32_t id = -1;
    if (!Function_Find("show_message", &id)) Interaction_RegisterBuiltins();
    RValue text;
    text.flags = 0;
    RValue_InitString(&text, "hello");
    Value result;
    Call("show_message", &result.v, 1, &text);
    RValue_Release(&text);
    bool shown = false;
    for (const DebugEvent& e : Debug_TakeEvents(nullptr)) shown |= e.text == "Show modal dialog";
    EXPECT_TRUE(shown);
    EXPECT_EQ(g_DebugLink.modalThread, nullptr);
}
