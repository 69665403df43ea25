// Script error reports: the headline of each context, the error form's layout, the fatal
// display's once-only end of the game and its switches, and an error raised off the main
// thread ending the main loop.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <thread>

#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Shader/Shader_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "host/window/Messages.h"
#include "host/window/Window.h"
#include "runner/Files/Run/RunFixture.h"

namespace {

std::string g_Console;

// A clock that stands still and only moves when the code sleeps (the form's settling waits).
int64_t g_Now = 0;
const VirtualClock kClock = {[](void*) { return g_Now; }, [](void*, int64_t us) { g_Now += us; }, nullptr};

class ErrorReportTest : public RunTest {
protected:
    void SetUp() override {
        RunTest::SetUp();
        Timing_SetVirtualClock(&kClock);
        g_Console.clear();
        ConsoleRouting_SetOverlaySink([](const char* text) { g_Console += text; });
        host::window::ClearMessageQueue();
    }
    void TearDown() override {
        ConsoleRouting_SetOverlaySink(nullptr);
        Timing_SetVirtualClock(nullptr);
        ShowErrorDialogs = true;
        g_Headless = false;
        FatalErrorRaised = false;
        error_occurred = false;
        RValueString_Release(error_last);
        error_last = nullptr;
        g_EventType = 0, g_EventNumber = 0, g_EventObject = -1;
        host::window::ClearMessageQueue();
        RunTest::TearDown();
    }
    // The long message of the exception a raise in the current context throws.
    static std::string LongMessage(const char* text) {
        try {
            RaiseRuntimeErrorText(text);
        } catch (const VXKWLException& e) {
            RValue* m = VXObjectBase_FindNamedMember(e.m_value.obj, "longMessage");
            return m ? RValue_StringOrEmpty(m) : "<none>";
        }
        return "<no error>";
    }
    static bool QuitPosted() {
        host::window::Message m;
        while (host::window::PeekMessage(&m))
            if (m.message == host::window::kMsgQuit) return true;
        return false;
    }
    // What the error form showed (without a display it is a line on standard error).
    static std::string FormOf(const char* text) {
        testing::internal::CaptureStderr();
        ShowErrorMessage(text);
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(ErrorReportTest, HeadlinesNameTheContext) {
    int32_t timeline = Timeline_Define("tl_intro", {{30, {}}});
    std::string inStep;
    CInstance* self = StartWithObject("obj_player", {{3, 0, [&](CInstance*, CInstance*) { inStep = LongMessage("bad step"); }}});
    ASSERT_NE(self, nullptr);
    Run_Frame();
    EXPECT_EQ(inStep, std::string("ERROR in action number 1\nof ") + Event_GetName(3, 0) + " for object obj_player:\nbad step\n");

    struct Case {
        int32_t type, number, object, stage;
        const char* expected;
    } cases[] = {
        {100000, 30, timeline, 0, "ERROR in action number 1\nat time step30 of time line tl_intro:\nbad\n"},
        {-2, -1, -1, 0, "FATAL ERROR in Room Creation Code for room rm_0\n\n\nbad\n\n"},
        {-1, 0, -1, 0, "FATAL ERROR in Vertex Shader compilation\n\nShaderName: shd_glow\n\n\nbad\n\n"},
        {-1, 0, -1, 1, "FATAL ERROR in Fragment Shader compilation\n\nShaderName: shd_glow\n\n\nbad\n\n"},
    };
    for (const Case& c : cases) {
        g_EventType = c.type, g_EventNumber = c.number, g_EventObject = c.object;
        Shader_SetErrorContext("shd_glow", c.stage);
        EXPECT_EQ(LongMessage("bad"), c.expected) << c.type;
    }
}

TEST_F(ErrorReportTest, ErrorBoxLaysTheTextOut) {
    const std::string rule = "\r\n___________________________________________\r\n";
    struct Case {
        const char* text;
        std::string shown;
    } cases[] = {
        {"a\tb\r\nc", rule + "a       b\r\nc"},
        {"a\n\nb", rule + "a\r\nb"},  // two line feeds make one line end
        {"a\n\r\nb", rule + "a\r\n\r\nb"},
    };
    for (const Case& c : cases) {
        FatalErrorRaised = false;
        EXPECT_EQ(FormOf(c.text), "Code Error: " + c.shown + "\n") << c.text;
    }
}

TEST_F(ErrorReportTest, FatalDisplayEndsTheGameOnce) {
    std::string form = FormOf("first");
    EXPECT_NE(form.find("first"), std::string::npos);
    EXPECT_EQ(g_Console, "ERROR!!! :: first\n");
    ASSERT_NE(error_last, nullptr);
    EXPECT_STREQ(error_last->text, "first");
    EXPECT_EQ(error_last->refCount, 1);
    EXPECT_TRUE(error_occurred);
    EXPECT_TRUE(FatalErrorRaised);
    EXPECT_EQ(g_NewRoomRequest, ROOM_REQUEST_ERROR_END);
    EXPECT_TRUE(QuitPosted());

    // A second fatal error changes nothing: no form, no console line, the same error_last.
    g_NewRoomRequest = ROOM_REQUEST_NONE;
    EXPECT_EQ(FormOf("second"), "");
    EXPECT_EQ(g_Console, "ERROR!!! :: first\n");
    EXPECT_STREQ(error_last->text, "first");
    EXPECT_EQ(g_NewRoomRequest, ROOM_REQUEST_NONE);
    EXPECT_FALSE(QuitPosted());
}

TEST_F(ErrorReportTest, SwitchesDropOnlyTheirPart) {
    struct Case {
        bool suppressed, dialogs, headless, formShown, logged;
    } cases[] = {
        {true, true, false, true, false},   // ErrorSuppressed: no console line
        {false, false, false, false, true}, // -noerrors: no form
        {false, true, true, false, true},   // -headless: no form
    };
    for (const Case& c : cases) {
        FatalErrorRaised = false;
        g_Console.clear();
        g_NewRoomRequest = ROOM_REQUEST_NONE;
        ErrorSuppressed = c.suppressed, ShowErrorDialogs = c.dialogs, g_Headless = c.headless;
        EXPECT_EQ(!FormOf("oops").empty(), c.formShown) << c.suppressed << c.dialogs << c.headless;
        EXPECT_EQ(g_Console == "ERROR!!! :: oops\n", c.logged) << c.suppressed << c.dialogs << c.headless;
        EXPECT_STREQ(error_last->text, "oops");
        EXPECT_EQ(g_NewRoomRequest, ROOM_REQUEST_ERROR_END);
        EXPECT_TRUE(QuitPosted());
        ErrorSuppressed = false;
    }
}

TEST_F(ErrorReportTest, BuiltInVariablesReadTheShownError) {
    ShowErrorDialogs = false;
    BuiltinVariables_Init();
    BuiltinVariables_RegisterGlobal();
    int32_t last = BuiltinVariable_Find("error_last"), occurred = BuiltinVariable_Find("error_occurred");
    ASSERT_TRUE(last >= 0 && occurred >= 0);
    Value v;
    ASSERT_TRUE(BuiltinVariable_Get(nullptr, occurred, INT_MIN, &v.v));
    EXPECT_EQ(v.v.real, 0.0);
    ShowErrorMessage("recorded");
    BuiltinVariable_Get(nullptr, last, INT_MIN, &v.v);
    EXPECT_STREQ(RValue_StringOrEmpty(&v.v), "recorded");
    BuiltinVariable_Get(nullptr, occurred, INT_MIN, &v.v);
    EXPECT_EQ(v.v.real, 1.0);
    // The runtime's own flag (an error while errors are suppressed) is not error_occurred.
    error_occurred = false;
    ErrorOccurred = true;
    BuiltinVariable_Get(nullptr, occurred, INT_MIN, &v.v);
    EXPECT_EQ(v.v.real, 0.0);
    ErrorOccurred = false;
    BuiltinVariables_Free();
}

TEST_F(ErrorReportTest, ErrorOffTheMainThreadEndsTheMainLoop) {
    ShowErrorDialogs = false;
    StartWithObject("obj_worker", {{3, 0, [](CInstance*, CInstance*) {
                                        // Off the main thread nothing can be thrown: the error is shown.
                                        std::thread worker([] { RaiseRuntimeErrorText("from a worker"); });
                                        worker.join();
                                    }}});
    int frames = 0;
    while (g_Running && frames < 5) {
        Run_Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 1);
    EXPECT_FALSE(g_Running);
    EXPECT_EQ(g_ExitCode, 1);
    EXPECT_TRUE(QuitPosted());
    EXPECT_NE(g_Console.find("ERROR!!! :: ERROR in action number 1\n"), std::string::npos) << g_Console;
    EXPECT_NE(g_Console.find("from a worker"), std::string::npos);
}

} // namespace
