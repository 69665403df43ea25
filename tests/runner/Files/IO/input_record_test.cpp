// Raw input recording and playback: a run driven by window messages is recorded with -record
// and played back with -playback in a fresh run.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Files/IO/IO_Record.h"
#include "InputWindowFixture.h"

namespace {

constexpr uint32_t kKeyA = 'A', kKeyLeft = 0x25;

class InputRecordTest : public InputWindowTest {
protected:
    void SetUp() override {
        InputWindowTest::SetUp();
        file_ = testsupport::ScratchFolder("input_record_") / "input.raw";
    }

    // Starts a fresh run: every input state cleared and the raw file opened as asked.
    void StartRun(bool record, bool playback) {
        testsupport::Captured([] { IO_Shutdown(); });
        g_InputRecord = record;
        g_InputPlayback = playback;
        SetInputFileName(file_.string().c_str());
        IO_Init();
    }

    // What the step's events and built-ins see of the snapshot.
    static std::string Observe() {
        std::ostringstream s;
        for (uint32_t k : {kKeyA, kKeyLeft, uint32_t(0x08)})
            s << IO_KeyDown(int32_t(k)) << IO_KeyPressed(int32_t(k)) << IO_KeyReleased(int32_t(k)) << ' ';
        for (int b = 1; b <= 3; ++b)
            s << int(IO_MouseButtonDown(b, 0)) << int(IO_MouseButtonPressed(b, 0)) << int(IO_MouseButtonReleased(b, 0)) << ' ';
        s << int(IO_MouseWheelUp(0)) << int(IO_MouseWheelDown(0)) << ' ' << IO_MouseButton(0) << ' '
          << IO_MouseLastButton(0) << ' ' << g_FrameInput.mouseX << ',' << g_FrameInput.mouseY << " key "
          << IO_KeyboardKey() << ' ' << IO_KeyboardLastKey() << ' ' << IO_KeyboardLastChar() << " \""
          << IO_KeyboardString() << '"';
        return s.str();
    }

    // Each entry: the messages sent before one step.
    std::vector<std::string> Run(const std::vector<std::function<void()>>& steps) {
        std::vector<std::string> seen;
        for (const auto& before : steps) {
            before();
            IO_StartStep();
            seen.push_back(Observe());
        }
        return seen;
    }

    static void SetInputFileName(const char* name) {
        delete[] g_InputFileName;
        g_InputFileName = new char[std::strlen(name) + 1];
        std::strcpy(g_InputFileName, name);
    }

    std::filesystem::path file_;
};

TEST_F(InputRecordTest, PlaybackRepeatsTheRecordedStepsInAFreshRun) {
    const std::vector<std::function<void()>> script = {
        [] {},
        [] {
            KeyDown(kKeyA);
            Char('a');
            Char('b');
            Char('c');  // three characters in one step
            MouseMove(40, 50);
        },
        [] {
            KeyUp(kKeyA);
            KeyDown(kKeyLeft);
            LeftButton(true, 41, 51);
        },
        [] {
            Char(8);  // backspace
            LeftButton(false, 42, 52);
            Wheel(1);
        },
        [] {
            KeyUp(kKeyLeft);
            RightButton(true, 60, 70);
            RightButton(false, 60, 70);
            Wheel(-1);
        },
        [] {},
    };
    StartRun(true, false);
    ASSERT_TRUE(InputRaw_Recording());
    std::vector<std::string> recorded = Run(script);
    EXPECT_NE(recorded[1].find("\"abc\""), std::string::npos) << recorded[1];
    EXPECT_NE(recorded[3].find("\"ab\""), std::string::npos) << recorded[3];
    EXPECT_EQ(std::filesystem::file_size(file_), script.size() * kRawInputFrameBytes);

    // The played-back run ignores its own messages.
    StartRun(false, true);
    ASSERT_TRUE(InputRaw_Playing());
    std::vector<std::function<void()>> noise(script.size(), [] {
        KeyDown('Z');
        Char('z');
        MouseMove(1, 1);
    });
    EXPECT_EQ(Run(noise), recorded);

    // Past the end nothing changes, and the real input still stays out.
    std::string last = Observe();
    std::vector<std::string> after = Run({[] { Char('q'); }});
    EXPECT_EQ(after[0], last);
}

TEST_F(InputRecordTest, RecordingAndPlaybackExcludeEachOther) {
    StartRun(true, true);  // both switches: playback wins and nothing is written
    EXPECT_FALSE(InputRaw_Recording());
    EXPECT_FALSE(InputRaw_Playing()) << "there is no file to play yet";

    std::ofstream(file_, std::ios::binary).close();
    StartRun(true, true);
    EXPECT_TRUE(InputRaw_Playing());
    EXPECT_FALSE(InputRaw_Recording());
    IO_StartStep();
    EXPECT_EQ(std::filesystem::file_size(file_), 0u);
}

TEST_F(InputRecordTest, ACutOffLastFrameEndsPlaybackAndAFullStringEndsInItsSlots) {
    std::vector<uint8_t> bytes(kRawInputFrameBytes + kRawInputFrameBytes / 2, 0);
    // Frame 1: every one of the 1,025 string slots holds 'x', A held, mouse at (7, 9).
    for (int i = 0; i <= kKeyboardStringMax; ++i) bytes[4 + 4 * i] = 'x';
    bytes[4112 + kKeyA] = 1;
    bytes[5130] = 7;
    bytes[5134] = 9;
    // The half frame after it would set the last character.
    bytes[kRawInputFrameBytes] = 'Q';
    std::ofstream(file_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    StartRun(false, true);
    IO_StartStep();
    EXPECT_EQ(std::string(IO_KeyboardString()), std::string(kKeyboardStringMax, 'x'));
    EXPECT_EQ(g_FrameInput.keyboardStringLength, kKeyboardStringMax);
    EXPECT_TRUE(IO_KeyDown(kKeyA));
    EXPECT_EQ(g_FrameInput.mouseX, 7);
    EXPECT_EQ(g_FrameInput.mouseY, 9);
    IO_StartStep();
    EXPECT_EQ(IO_KeyboardLastChar(), 0) << "half a frame is not played";
    EXPECT_TRUE(IO_KeyDown(kKeyA)) << "held keys stay as the last frame left them";
    EXPECT_TRUE(InputRaw_Playing());
}

} // namespace
