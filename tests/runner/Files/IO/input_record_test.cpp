// Raw input recording and playback: a run driven by window messages is recorded with -record
// and played back with -playback in a fresh run. The debug recorder: steps recorded into a
// compressed save-area file with the random generator's state, played back over new input.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Base/Common.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/IO/IO_Record.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "InputWindowFixture.h"
#include "runner/Files/IO/GameFolderFixture.h"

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

// The debug recorder over a save area of its own.
class DebugRecorderTest : public gamefolder::GameFolderTest<InputRecordTest> {
protected:
    void TearDown() override {
        InputRecorder_Reset();
        AsyncRequests_Forget();
        FreeAllBuffers();
        GameFolderTest::TearDown();
    }
    // Keys and mouse buttons of device 0 as the step left them, and the keyboard string.
    static std::string Keys() {
        std::ostringstream s;
        for (uint32_t k : {kKeyA, uint32_t('Z'), uint32_t(0x08)})
            s << IO_KeyDown(int32_t(k)) << IO_KeyPressed(int32_t(k)) << IO_KeyReleased(int32_t(k)) << ' ';
        for (int b = 1; b <= 3; ++b)
            s << int(IO_MouseButtonDown(b, 0)) << int(IO_MouseButtonPressed(b, 0)) << int(IO_MouseButtonReleased(b, 0)) << ' ';
        s << int(IO_MouseWheelUp(0)) << int(IO_MouseWheelDown(0)) << ' ';
        s << g_FrameInput.deviceX[0] << ',' << g_FrameInput.deviceY[0] << " key \"" << IO_KeyboardString() << '"';
        return s.str();
    }
    std::vector<std::string> RunKeys(const std::vector<std::function<void()>>& steps) {
        std::vector<std::string> seen;
        for (const auto& before : steps) {
            before();
            IO_StartStep();
            seen.push_back(Keys());
        }
        return seen;
    }
};

TEST_F(DebugRecorderTest, PlaybackRepeatsTheStepsAndTheRandomNumbers) {
    StartRun(false, false);
    Random_SetSeed(4242);
    testsupport::Captured([] { InputRecording_Start(5); });  // one mouse device and the keyboard
    ASSERT_TRUE(InputRecorder_Recording());
    std::vector<uint32_t> draws;
    for (int i = 0; i < 4; ++i) draws.push_back(Random_Next32());
    const std::vector<std::function<void()>> script = {
        [] {},  // the first latch starts from nothing
        [] {
            KeyDown(kKeyA);
            Char('a');
            Char('b');
            Char('c');
        },
        [] {
            KeyUp(kKeyA);
            LeftButton(true, 41, 51);
        },
        [] {
            Char(8);
            LeftButton(false, 42, 52);
            Wheel(-1);
        },
        [] { Wheel(2); },
    };
    std::vector<std::string> recorded = RunKeys(script);
    EXPECT_NE(recorded[3].find("\"ab\""), std::string::npos) << recorded[3];
    testsupport::Captured([] { InputRecording_Save("rec/input.bin"); });
    EXPECT_FALSE(InputRecorder_Recording());
    ASSERT_TRUE(std::filesystem::exists(save / "rec/input.bin"));

    // A fresh run: other keys held, other numbers drawn, until playback takes over.
    StartRun(false, false);
    Random_SetSeed(1);
    std::string loaded = testsupport::Captured([] { InputPlayback_Load("rec/input.bin"); });
    EXPECT_EQ(loaded, "Found input playback of 5 frames \n");
    for (uint32_t d : draws) EXPECT_EQ(Random_Next32(), d) << "the generator comes back as it was";
    InputPlayback_Start();
    ASSERT_TRUE(InputRecorder_Playing());
    std::vector<std::function<void()>> noise(script.size(), [] {
        KeyDown('Z');
        LeftButton(true, 1, 1);
    });
    std::vector<std::string> played = RunKeys(noise);
    for (size_t i = 0; i < script.size(); ++i) {
        // Characters arrive one step later, through the pending string.
        auto keysOnly = [](const std::string& s) { return s.substr(0, s.find(" key ")); };
        EXPECT_EQ(keysOnly(played[i]), keysOnly(recorded[i])) << i;
    }
    EXPECT_EQ(std::string(IO_KeyboardString()), "ab");

    // The stopped event's map takes the lowest free map index.
    const int32_t probe = BuildDsMap(0);
    DestroyDsMap(probe, true);
    std::string end = testsupport::Captured([] { IO_StartStep(); });
    EXPECT_NE(end.find("Ending playback as we have reached the end of the buffer"), std::string::npos) << end;
    EXPECT_FALSE(InputRecorder_Playing());
    EXPECT_EQ(AsyncRequest_Count(), 1) << "the system event debug_input_playback_stopped";
    RValue key{};
    RValue_InitString(&key, "event_type");
    MapEntry* e = GetDsMap(probe) ? GetDsMap(probe)->Find(&key) : nullptr;
    RValue_Release(&key);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(RValue_StringOrEmpty(&e->value), "debug_input_playback_stopped");
}

// A recording of the keyboard only (flags 4) plays back over the live mouse.
TEST_F(DebugRecorderTest, AKeyboardRecordingLeavesTheMouseAlone) {
    StartRun(false, false);
    testsupport::Captured([] { InputRecording_Start(4); });
    RunKeys({[] {}, [] { LeftButton(true, 7, 8); }, [] { KeyDown('Z'); }, [] {}});
    testsupport::Captured([] { InputRecording_Save("keys.bin"); });
    StartRun(false, false);
    testsupport::Captured([] {
        InputPlayback_Load("keys.bin");
        InputPlayback_Start();
    });
    RunKeys({[] {}, [] { RightButton(true, 30, 40); }, [] {}, [] {}});
    EXPECT_TRUE(IO_MouseButtonDown(2, 0)) << "the live right button";
    EXPECT_FALSE(IO_MouseButtonDown(1, 0)) << "the recorded left button is not played";
    EXPECT_TRUE(IO_KeyDown('Z')) << "the recorded key is";
}

// The recorder's refusals, one action each after a given start.
TEST_F(DebugRecorderTest, RefusalLines) {
    struct Case {
        const char* state;
        std::function<void()> action;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"recording", [] { InputRecording_Start(4); }, "Input already recording, can't record\n"},
        {"recording", [] { InputPlayback_Start(); }, "Input already recording, can't playback\n"},
        {"recording", [] { InputRecorder_PlayFrame(); }, "Recording, can't playback frame\n"},
        {"playing", [] { InputRecording_Start(4); }, "Input already playing back, can't record\n"},
        {"playing", [] { InputPlayback_Start(); }, "Input already playing back\n"},
        {"playing", [] { InputRecorder_PlayFrame(); }, "Unable to find PlayBuffer, can't playback frame\n"},
        {"idle", [] { InputRecorder_RecordFrame(); }, "Not recording, can't record frame\n"},
        {"idle", [] { InputRecording_Save("x.bin"); }, "Unable to find RecordBuffer, can't save recording\n"},
    };
    StartRun(false, false);
    for (const Case& c : cases) {
        InputRecorder_Reset();
        testsupport::Captured([&] {
            if (std::string(c.state) == "recording") InputRecording_Start(4);
            if (std::string(c.state) == "playing") InputPlayback_Start();
        });
        EXPECT_EQ(testsupport::Captured(c.action), c.line) << c.state;
    }
}

TEST_F(DebugRecorderTest, RefusalsAndDamagedFilesAreLinesOnly) {
    StartRun(false, false);
    std::string out = testsupport::Captured([] {
        InputRecorder_RecordFrame();
        InputRecording_Save("none.bin");
        InputPlayback_Load("missing.bin");
        InputPlayback_Start();
        InputRecorder_PlayFrame();
    });
    EXPECT_EQ(out,
              "Not recording, can't record frame\n"
              "Unable to find RecordBuffer, can't save recording\n"
              "Unable to load file unable to playback input missing.bin\n"
              "Unable to find PlayBuffer, can't playback frame\n");
    InputRecorder_Reset();

    out = testsupport::Captured([] {
        InputRecording_Start(4);
        InputRecording_Start(4);
        InputPlayback_Start();
    });
    EXPECT_EQ(out, "Input already recording, can't record\nInput already recording, can't playback\n");
    InputRecorder_Reset();

    // Another version, then bytes that are no compressed block at all.
    const int32_t id = CreateBuffer(64, eBuffer_Grow, 1);
    IBuffer* b = GetBufferByIndex(id);
    RValue v{};
    RValue_InitReal(&v, 99);
    b->Write(eBuffer_S32, &v);
    int32_t size = 0;
    uint8_t* packed = b->Compress(0, b->m_UsedSize, &size);
    ASSERT_NE(packed, nullptr);
    gamefolder::WriteBytes(save / "old.bin", std::string(reinterpret_cast<char*>(packed), size_t(size)));
    MemoryManager_Free(packed);
    DestroyBuffer(id);
    gamefolder::WriteBytes(save / "junk.bin", "not a recording at all");
    out = testsupport::Captured([] {
        InputPlayback_Load("old.bin");
        InputPlayback_Load("junk.bin");
    });
    EXPECT_NE(out.find("Version mismatch in input playback 99 to 20833 \n"), std::string::npos) << out;
    // A recording of another version is not played, even when a junk load follows it.
    InputPlayback_Start();
    EXPECT_EQ(testsupport::Captured([] { InputRecorder_PlayFrame(); }),
              "Unable to find PlayBuffer, can't playback frame\n");
    EXPECT_NE(out.find("Unable to decompress input playback junk.bin\n"), std::string::npos) << out;
}

} // namespace
