// The display and window built-ins over the game window, on the no-window form and on a real
// SDL window over Xvfb (skipped without Xvfb): the same table of cases on both.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Win32/Kilnworks.h"
#include "Win32/Win32_SharedBlock.h"
#include "Win32/Win32_Window.h"
#include "common/TestFiles.h"
#include "common/VirtualDisplay.h"
#include "host/window/Window.h"
#include "runner/RuntimeFixture.h"

namespace hw = host::window;

namespace {

// Calls built-ins by name with real or text arguments.
class DisplayBuiltinsBase : public RuntimeTest {
protected:
    Value result;

    void SetUp() override {
        RuntimeTest::SetUp();
        Function_FreeAll();
        Graphics_RegisterBuiltins();
    }
    void TearDown() override {
        RValue_Release(&result.v);
        RValue_InitUndefined(&result.v);
        Function_FreeAll();
        RuntimeTest::TearDown();
    }

    struct Arg {
        Arg(double d) { RValue_InitReal(&v, d); }  // NOLINT: tables of numbers read best plain
        Arg(int i) { RValue_InitReal(&v, i); }     // NOLINT
        Arg(const char* text) { RValue_InitConstString(&v, text); }  // NOLINT
        RValue v{};
    };
    RValue& Call(const char* name, std::vector<Arg> args = {}) {
        int32_t id = -1;
        BuiltinFunction fn = nullptr;
        const char* found = nullptr;
        int32_t count = 0;
        EXPECT_TRUE(Function_Find(name, &id)) << name;
        Function_GetInfo(id, &found, &fn, &count);
        std::vector<RValue> values;
        for (Arg& a : args) values.push_back(a.v);
        RValue_Release(&result.v);
        RValue_InitUndefined(&result.v);
        if (fn) fn(result.v, nullptr, nullptr, int(values.size()), values.data());
        return result.v;
    }
    double Real(const char* name, std::vector<Arg> args = {}) {
        RValue& r = Call(name, std::move(args));
        EXPECT_EQ(RValue_Kind(&r), uint32_t(VALUE_REAL)) << name;
        return r.real;
    }
};

// ---- Frame timing: no window needed -----------------------------------------------------------

class DisplayTimingTest : public DisplayBuiltinsBase {
protected:
    int32_t savedMargin = g_SleepMargin;
    void TearDown() override {
        g_SleepMargin = savedMargin;
        Run_SetTimingMethod(0);
        g_FrameLimiter = true;
        g_DisplayResetCountdown = 0;
        DisplayBuiltinsBase::TearDown();
    }
};

TEST_F(DisplayTimingTest, TimingMethodStoresKnownMethodsWithTheLimiterFlag) {
    struct Case {
        double method;
        double stored;
        bool limiter;
    };
    // Each case starts from method 1 with the limiter off, so every write shows.
    const Case kCases[] = {{0, 0, true}, {1, 1, true}, {2, 2, false}, {3, 3, true}, {7, 1, false}, {-1, 1, false}};
    for (const Case& c : kCases) {
        Run_SetTimingMethod(1);
        g_FrameLimiter = false;
        Call("display_set_timing_method", {c.method});
        EXPECT_EQ(Real("display_get_timing_method"), c.stored) << c.method;
        EXPECT_EQ(g_FrameLimiter, c.limiter) << c.method;
    }
}

TEST_F(DisplayTimingTest, SleepMarginReadsBackUnsigned) {
    Call("display_set_sleep_margin", {-1});
    EXPECT_EQ(Real("display_get_sleep_margin"), 4294967295.0);
    Call("display_set_sleep_margin", {4});
    EXPECT_EQ(Real("display_get_sleep_margin"), 4.0);
}

TEST_F(DisplayTimingTest, ResetRecordsVSyncAndRaisesTheRequest) {
    bool savedSync = g_Sync;
    Call("display_reset", {0x100, 1});
    EXPECT_EQ(g_DisplayResetCountdown, 1);
    EXPECT_TRUE(g_Sync);
    EXPECT_EQ(GR_D3D_AntialiasLevel(), 0);  // the low byte, 0, is what was asked for
    g_Sync = savedSync;
}

// ---- The game window --------------------------------------------------------------------------

enum class Form { NoWindow, Sdl };

class WindowBuiltinsTest : public DisplayBuiltinsBase, public ::testing::WithParamInterface<Form> {
protected:
    static testsupport::VirtualDisplay* display_;
    static bool xvfb_;

    static void SetUpTestSuite() {
        display_ = new testsupport::VirtualDisplay();
        xvfb_ = display_->Start();
    }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }

    void SetUp() override {
        DisplayBuiltinsBase::SetUp();
        if (GetParam() == Form::Sdl) {
            if (!xvfb_) GTEST_SKIP() << "Xvfb is not installed or did not start";
            setenv("DISPLAY", display_->Name().c_str(), 1);
            unsetenv("KILNWORKS_NO_WINDOW");
            unsetenv("SDL_VIDEODRIVER");
            ASSERT_EQ(hw::Initialise(hw::Backend::Sdl), hw::Backend::Sdl);
        } else {
            hw::Initialise(hw::Backend::NoWindow);
        }
        unsetenv(kRunnerBlockVariable);
        SharedRunnerBlock_Init();
        IO_Init();
        g_WindowWidth = 320;
        g_WindowHeight = 240;
        g_WindowFlags = kHeaderSizeable | kHeaderShowCursor;
        testsupport::Captured([] { Window_CreateMain(); });
        ASSERT_NE(g_MainWindow, nullptr);
        g_DisplayResetCountdown = 0;
        made_ = true;
    }
    void TearDown() override {
        if (made_) {
            Window_Destroy();
            SharedRunnerBlock_Release();
        }
        hw::Shutdown();
        g_DisplayResetCountdown = 0;
        DisplayBuiltinsBase::TearDown();
    }
    bool made_ = false;
};

testsupport::VirtualDisplay* WindowBuiltinsTest::display_ = nullptr;
bool WindowBuiltinsTest::xvfb_ = false;

TEST_P(WindowBuiltinsTest, CaptionColourAndPositionReadBack) {
    Call("window_set_caption", {"Kiln test"});
    RValue& caption = Call("window_get_caption");
    ASSERT_EQ(RValue_Kind(&caption), uint32_t(VALUE_STRING));
    EXPECT_STREQ(RValue_StringOrEmpty(&caption), "Kiln test");

    Call("window_set_colour", {double(0x123456)});
    EXPECT_EQ(Real("window_get_colour"), double(0x123456));
    Call("window_set_color", {double(0xFF0000FFu)});
    EXPECT_EQ(Real("window_get_color"), double(0x0000FF));

    Call("window_set_position", {40, 30});
    EXPECT_EQ(Real("window_get_x"), 40.0);
    EXPECT_EQ(Real("window_get_y"), 30.0);
    EXPECT_EQ(Real("window_get_width"), 320.0);
    EXPECT_EQ(Real("display_get_width"), double(Display_GetWidth()));

    Call("window_set_cursor", {-1});
    EXPECT_EQ(Real("window_get_cursor"), -1.0);
}

TEST_P(WindowBuiltinsTest, FixedAnswersIgnoreTheirSetters) {
    Call("window_set_visible", {0});
    Call("window_set_stayontop", {1});
    Call("window_set_sizeable", {1});
    Call("window_set_showicons", {1});
    const std::pair<const char*, double> kFixed[] = {
        {"window_get_visible", 1},   {"window_get_stayontop", 0},    {"window_get_sizeable", 0},
        {"window_get_showicons", 0}, {"display_get_orientation", 0}, {"window_get_fullscreen", 0},
    };
    for (const auto& [name, value] : kFixed) EXPECT_EQ(Real(name), value) << name;
    EXPECT_EQ(Real("display_set_ui_visibility", {1}), 0.0);
    EXPECT_EQ(Real("display_set_windows_alternate_sync", {1}), 0.0);
    EXPECT_EQ(RValue_Kind(&Call("window_minimise")), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(RValue_Kind(&Call("window_restore")), uint32_t(VALUE_UNDEFINED));
}

TEST_P(WindowBuiltinsTest, FlagsAnswerAsTheirKinds) {
    EXPECT_EQ(Real("window_get_borderless_fullscreen"), 0.0);
    Call("window_enable_borderless_fullscreen", {1});
    EXPECT_EQ(Real("window_get_borderless_fullscreen"), 1.0);
    EXPECT_EQ(Real("window_get_showborder"), 1.0);

    RValue& locked = Call("window_mouse_get_locked");
    EXPECT_EQ(RValue_Kind(&locked), uint32_t(VALUE_BOOL));
    EXPECT_EQ(locked.real, 0.0);
    Call("window_mouse_set_locked", {1});
    EXPECT_EQ(Call("window_mouse_get_locked").real, 1.0);
    Call("window_mouse_set_locked", {0.0});
}

INSTANTIATE_TEST_SUITE_P(Forms, WindowBuiltinsTest, ::testing::Values(Form::NoWindow, Form::Sdl),
                         [](const ::testing::TestParamInfo<Form>& info) {
                             return info.param == Form::Sdl ? std::string("Sdl") : std::string("NoWindow");
                         });

// Two displays exist only in the no-window form (Xvfb has one).
class VisibleRectsTest : public DisplayBuiltinsBase {
protected:
    void SetUp() override {
        DisplayBuiltinsBase::SetUp();
        hw::Initialise(hw::Backend::NoWindow);
        hw::SetNoWindowDisplay(1920, 1080, 60, 96.0f);
        hw::AddNoWindowDisplay({1920, 0, 3200, 1024});
    }
    void TearDown() override {
        hw::Shutdown();
        DisplayBuiltinsBase::TearDown();
    }
    std::vector<double> Values(RValue& array) {
        std::vector<double> out;
        RValueArray* record = RValue_Kind(&array) == VALUE_ARRAY ? array.arr : nullptr;
        for (int32_t i = 0; record && i < record->length; ++i) out.push_back(RValue_AsReal(&record->items[i]));
        return out;
    }
};

TEST_F(VisibleRectsTest, EightValuesPerDisplayInEnumerationOrder) {
    EXPECT_EQ(Values(Call("window_get_visible_rects", {2000, 100, 2100, 200})),
              (std::vector<double>{0, 0, 0, 0, 0, 0, 1920, 1080, 2000, 100, 2100, 200, 1920, 0, 3200, 1024}));
    // Across the seam: each display gets its own part.
    EXPECT_EQ(Values(Call("window_get_visible_rects", {1900, 10, 1950, 20})),
              (std::vector<double>{1900, 10, 1920, 20, 0, 0, 1920, 1080, 1920, 10, 1950, 20, 1920, 0, 3200, 1024}));
}

}  // namespace
