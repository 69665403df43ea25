// The input, login and file dialogs as windows drawn over the game frame, on a real X server
// (Xvfb): a thread of the test types into them with XTest while the runner's modal loop, or its
// frames for a queued dialog, draw and answer them. Skipped when Xvfb is not installed; a
// watchdog ends the program when a dialog never gets its answer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Win32/Support_DialogWindows.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "Win32/Kilnworks.h"
#include "Win32/Win32_SharedBlock.h"
#include "Win32/Win32_Window.h"
#include "common/TestFiles.h"
#include "common/VirtualDisplay.h"
#include "common/Watchdog.h"
#include "host/dialog/Dialog.h"
#include "host/window/Window.h"
#include "runner/BuiltinCall.h"
#include "runner/Files/IO/GameFolderFixture.h"
#include "runner/RuntimeFixture.h"

// Last: Xlib defines names (None, Always) that the runner's headers use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace hw = host::window;
namespace fs = std::filesystem;

namespace {

// The game frame's colour: the dialog is up once the window's centre shows something else.
constexpr uint32_t kClearColour = 0xFF2850C8u;  // 0xAABBGGRR
constexpr unsigned long kClearPixel = 0xC85028;  // as the X server keeps it (0xRRGGBB)

// Keys through the X server, from a thread of the test with its own connection.
class Typist {
public:
    // The server repeats none of the keys: a key is held until the dialog has taken it, which
    // on a loaded machine can be longer than the repeat delay.
    // `finished` is set once the dialog has been answered.
    Typist(const std::string& display, const std::atomic<bool>& finished)
        : x_(XOpenDisplay(display.c_str())), finished_(finished) {
        if (x_) {
            XAutoRepeatOff(x_);
            XSync(x_, False);
        }
    }
    ~Typist() {
        if (x_) XCloseDisplay(x_);
    }
    Typist(const Typist&) = delete;
    Typist& operator=(const Typist&) = delete;

    // Waits until a dialog shows in the middle of the game window, then puts the pointer there
    // (without a window manager the keyboard follows it) and gives the dialog a few frames to
    // take the keys.
    bool WaitForDialog() {
        for (int i = 0; i < 3000; ++i) {
            ::Window window = GameWindow();
            XWindowAttributes a;
            if (window && XGetWindowAttributes(x_, window, &a) && a.map_state == IsViewable) {
                if (XImage* image = XGetImage(x_, window, a.width / 2, a.height / 2, 1, 1, AllPlanes, ZPixmap)) {
                    unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
                    XDestroyImage(image);
                    if (pixel != kClearPixel && pixel != 0) {
                        int rx = 0, ry = 0;
                        ::Window child;
                        XTranslateCoordinates(x_, window, DefaultRootWindow(x_), a.width / 2, a.height / 2 + 60, &rx,
                                              &ry, &child);
                        XTestFakeMotionEvent(x_, -1, rx, ry, CurrentTime);
                        XSync(x_, False);
                        Settle();
                        return true;
                    }
                }
            }
            Pause(10);
        }
        return false;
    }
    // A press and its release, each held until the dialog has drawn the frames that take it (the
    // GUI sees a key held from one frame to the next, not a press and release in one frame).
    void Key(KeySym key) {
        const KeyCode code = XKeysymToKeycode(x_, key);
        XTestFakeKeyEvent(x_, code, True, CurrentTime);
        XSync(x_, False);
        Settle();
        XTestFakeKeyEvent(x_, code, False, CurrentTime);
        XSync(x_, False);
        Settle();
    }
    // Waits until the events sent so far have been taken: the frame drawing as they arrived may
    // have read its messages already, the next reads them, and two more let the GUI take a
    // character it put off and move the focus. A slow machine only makes this wait longer; an
    // answered dialog draws no more frames.
    void Settle() {
        const unsigned start = DialogWindows_FramesDrawn();
        for (int i = 0; i < 4000 && !finished_ && DialogWindows_FramesDrawn() - start < 4; ++i) Pause(5);
    }
    // Lower-case letters, digits, '.', '/' and '_'.
    void Type(const std::string& text) {
        for (char c : text) {
            KeySym key = c == '.' ? XK_period : c == '/' ? XK_slash : KeySym(c);
            if (c == '_') {
                const KeyCode shift = XKeysymToKeycode(x_, XK_Shift_L);
                XTestFakeKeyEvent(x_, shift, True, CurrentTime);
                Key(XK_minus);
                XTestFakeKeyEvent(x_, shift, False, CurrentTime);
                continue;
            }
            Key(key);
        }
    }
    static void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

private:
    // The game's window: the one viewable top-level window.
    ::Window GameWindow() {
        ::Window root, up, *children = nullptr, found = 0;
        unsigned count = 0;
        if (!XQueryTree(x_, DefaultRootWindow(x_), &root, &up, &children, &count)) return 0;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes a;
            if (XGetWindowAttributes(x_, children[i], &a) && a.map_state == IsViewable) found = children[i];
        }
        if (children) XFree(children);
        return found;
    }

    Display* x_;
    const std::atomic<bool>& finished_;
};

RValue Rv(double d) {
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, d);
    return v;
}
RValue Tx(const char* text) {
    RValue v;
    v.flags = 0;
    RValue_InitString(&v, text);
    return v;
}

class DialogWindowsX11Test : public gamefolder::GameFolderTest<RuntimeTest> {
protected:
    static void SetUpTestSuite() {
        GameFolderTest::SetUpTestSuite();
        display_ = testsupport::StartSuiteDisplay();
    }
    static void TearDownTestSuite() {
        delete display_;
        display_ = nullptr;
    }

    void SetUp() override {
        GameFolderTest::SetUp();
        if (!display_) GTEST_SKIP() << "Xvfb is not installed or did not start";
        unsetenv(kRunnerBlockVariable);
        ASSERT_EQ(hw::Initialise(hw::Backend::Auto), hw::Backend::Sdl);
        SharedRunnerBlock_Init();
        IO_Init();
        IO_LatchPending();
        g_QuitReceived = false;
        g_WindowWidth = 600;
        g_WindowHeight = 420;
        g_WindowFlags = kHeaderShowCursor;
        Window_CreateMain();
        ASSERT_NE(g_MainWindow, nullptr);
        ASSERT_TRUE(GR_D3D_Init(g_WindowWidth, g_WindowHeight, 0));
        g_DisplayResetCountdown = 0;
        DialogWindows_Install();
        int32_t found = -1;
        if (!Function_Find("get_string", &found)) Interaction_RegisterBuiltins();
        if (!Function_Find("file_text_open_read", &found)) File_RegisterBuiltins();
        Frame();  // the game's frame the dialogs are drawn over
        Window_SetFocus();
    }
    void TearDown() override {
        if (display_) {
            host::dialog::CloseModeless();
            host::dialog::InstallWindowForms(nullptr);
            GR_D3D_Shutdown();
            Window_Destroy();
            hw::Shutdown();
            SharedRunnerBlock_Release();
        }
        GameFolderTest::TearDown();
    }

    // One frame of the main loop: messages, the step's input, the game's frame and its present.
    static void Frame() {
        ProcessMessages();
        IO_StartStep();
        Start_Frame();
        GR_ClearTarget(kClearColour, 1.0f, 0, 1);
        End_Frame(true);
    }

    // Runs `answer` on a typist's thread while `show` blocks on the main thread, under a watchdog.
    template <typename Show>
    static void WhileTyping(const std::function<void(Typist&)>& answer, Show show) {
        testsupport::Watchdog watchdog(std::chrono::seconds(90), "a dialog under Xvfb", [] { delete display_; });
        std::atomic<bool> typed{false}, shown{false};
        std::thread typist([&] {
            Typist t(display_->Name(), shown);
            answer(t);
            typed = true;
            // A dialog that took the keys wrongly is cancelled after a while, so the test
            // fails on its answer rather than on the watchdog.
            for (int i = 0; i < 150 && !shown; ++i) Typist::Pause(100);
            while (!shown) t.Key(XK_Escape);
        });
        show();
        shown = true;
        typist.join();
        EXPECT_TRUE(typed);
    }

    static std::string Call(const char* name, std::vector<RValue> args) {
        BuiltinCall call;
        RValue& r = call.Run(name, std::move(args));
        return RValue_Kind(&r) == VALUE_STRING ? RValue_StringOrEmpty(&r) : "<" + std::to_string(RValue_ToReal(&r)) + ">";
    }
    static double Num(const char* name, std::vector<RValue> args) {
        BuiltinCall call;
        RValue& r = call.Run(name, std::move(args));
        return RValue_Kind(&r) == VALUE_UNDEFINED ? -12345.0 : RValue_ToReal(&r);
    }

    static testsupport::VirtualDisplay* display_;
};

testsupport::VirtualDisplay* DialogWindowsX11Test::display_ = nullptr;

TEST_F(DialogWindowsX11Test, AnInputDialogIsTypedIntoAndConfirmedOrCancelled) {
    // The default 10 is selected as the dialog opens: what is typed replaces it.
    double value = 0;
    WhileTyping(
        [](Typist& t) {
            ASSERT_TRUE(t.WaitForDialog());
            t.Type("12abc");
            t.Key(XK_Return);
        },
        [&] { value = Num("get_integer", {Tx("How many?"), Rv(10)}); });
    EXPECT_EQ(value, 12);

    std::string text = "<none>";
    WhileTyping(
        [](Typist& t) {
            ASSERT_TRUE(t.WaitForDialog());
            t.Type("abc");
            t.Key(XK_Escape);
        },
        [&] { text = Call("get_string", {Tx("Name?"), Tx("you")}); });
    EXPECT_EQ(text, "");
}

TEST_F(DialogWindowsX11Test, AFileDialogBrowsesIntoAFolderAndChoosesAFileTheBuiltInsMayThenRead) {
    const fs::path scratch = testsupport::ScratchFolder("dialog_x11_");
    gamefolder::WriteBytes(scratch / "docs" / "notes.txt", "hello\n");
    gamefolder::WriteBytes(scratch / "docs" / "other.txt", "no\n");
    const std::string chosen = (scratch / "docs" / "notes.txt").string();
    EXPECT_LT(Num("file_text_open_read", {Tx(chosen.c_str())}), 0) << "outside the game's folders";
    char* before = getcwd(nullptr, 0);

    std::string path;
    WhileTyping(
        [](Typist& t) {
            ASSERT_TRUE(t.WaitForDialog());
            t.Type("docs");
            t.Key(XK_Return);  // into the folder
            t.Type("notes.txt");
            t.Key(XK_Return);
        },
        [&] { path = Call("get_open_filename_ext", {Tx("Text|*.txt"), Tx(""), Tx(scratch.c_str()), Tx("Pick")}); });
    EXPECT_EQ(path, chosen);
    char* after = getcwd(nullptr, 0);
    EXPECT_STREQ(after, before) << "browsing leaves the current folder";
    std::free(before);
    std::free(after);

    double file = Num("file_text_open_read", {Tx(chosen.c_str())});
    ASSERT_GE(file, 0);
    EXPECT_EQ(Call("file_text_read_string", {Rv(file)}), "hello");
    Num("file_text_close", {Rv(file)});
    // The entry is for that whole path only.
    EXPECT_LT(Num("file_text_open_read", {Tx((scratch / "docs" / "other.txt").c_str())}), 0);
    fs::remove_all(scratch);
}

TEST_F(DialogWindowsX11Test, AQueuedLoginDialogIsDrawnWithTheFramesAndAnswered) {
    host::dialog::Request login;
    login.kind = host::dialog::Kind::Login;
    login.caption = "Login";
    bool answered = false;
    host::dialog::Response got;
    struct Sink {
        bool* answered;
        host::dialog::Response* got;
    } sink{&answered, &got};
    host::dialog::OpenModeless(login, [](void* c, const host::dialog::Response& r) {
        auto* s = static_cast<Sink*>(c);
        *s->answered = true;
        *s->got = r;
    }, &sink);
    WhileTyping(
        [](Typist& t) {
            ASSERT_TRUE(t.WaitForDialog());
            t.Type("ab");
            t.Key(XK_Tab);
            t.Type("pw");
            t.Key(XK_Return);
        },
        [&] {
            for (int i = 0; i < 3000 && !answered; ++i) {
                Frame();
                Typist::Pause(5);
            }
        });
    ASSERT_TRUE(answered);
    EXPECT_EQ(got.button, 1);
    EXPECT_EQ(got.text, "ab");
    EXPECT_EQ(got.text2, "pw");
    EXPECT_FALSE(host::dialog::ModelessOpen());
    EXPECT_FALSE(DialogWindows_ModelessShown());
}

} // namespace
