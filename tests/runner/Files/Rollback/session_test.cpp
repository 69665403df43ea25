// The saved-frame ring, the checksum, the diagnostic log switches and the assertion, and the two
// session backends driven through a small game of the test's own (a listener whose state is a
// counter fed by the inputs), so that the sync test's re-simulation and its reports show.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Files/Rollback/Rollback_Session.h"
#include "Files/Rollback/Rollback_Sync.h"
#include "Win32/Kilnworks.h"
#include "host/dialog/Dialog.h"

namespace {

struct EndProcess {
    int code;
};

// The game: a 64-bit total that every frame adds the inputs of all players to. `leak` adds a
// number kept outside the state, the desync the sync test must catch.
class CounterGame : public SessionListener {
public:
    Backend* backend = nullptr;
    int32_t numPlayers = 1, inputSize = 2;
    int64_t total = 0;
    int64_t outside = 0;
    bool leak = false;
    int32_t frames = 0;        // simulated frames, first runs and re-simulations
    int32_t loads = 0, logs = 0, compares = 0;
    std::vector<std::vector<uint8_t>> inputsSeen;
    std::vector<int32_t> events;
    std::vector<std::string> eventTexts;
    int32_t blocks = 0;        // blocks handed out and not yet released

    // One frame as the frame driver runs it: inputs, step, end of frame.
    bool RunFrame() {
        std::vector<uint8_t> inputs(static_cast<size_t>(numPlayers * inputSize));
        int32_t flags = -1;
        if (backend->GetFrameInputs(inputs.data(), static_cast<int32_t>(inputs.size()), &flags) != Success) return false;
        EXPECT_EQ(flags, 0);
        inputsSeen.push_back(inputs);
        for (uint8_t b : inputs) total += b;
        if (leak) total += ++outside;
        ++frames;
        backend->AdvanceFrame();
        return true;
    }

    bool SaveState(uint8_t** bytes, int32_t* size, uint8_t** idList, int32_t* idListSize) override {
        *bytes = Allocate(8);
        std::memcpy(*bytes, &total, 8);
        *size = 8;
        *idList = nullptr;
        *idListSize = 0;
        return true;
    }
    bool LoadState(const uint8_t* bytes, int32_t size, const uint8_t*, int32_t) override {
        EXPECT_EQ(size, 8);
        std::memcpy(&total, bytes, 8);
        ++loads;
        return true;
    }
    bool CompressState(const uint8_t*, int32_t, uint8_t**, int32_t*) override { return false; }
    bool DecompressState(const uint8_t*, int32_t, uint8_t**, int32_t*) override { return false; }
    bool LogState(const char*, const uint8_t*, int32_t) override {
        ++logs;
        return false;
    }
    bool CompareStates(const uint8_t*, int32_t, const uint8_t*, int32_t) override {
        ++compares;
        return true;
    }
    uint8_t* Allocate(int32_t size) override {
        ++blocks;
        return static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    }
    void Release(void* block) override {
        --blocks;
        std::free(block);
    }
    bool AdvanceFrame() override { return RunFrame(); }
    bool OnEvent(const SessionEvent& event) override {
        events.push_back(event.code);
        if (event.code == EventChatReceived) eventTexts.emplace_back(event.text);
        return true;
    }
    bool ArePlayersReady() override { return true; }
};

class SessionTest : public ::testing::Test {
protected:
    CounterGame game;
    RollbackSession* session = RollbackSession::Create();

    void TearDown() override {
        delete session;
        EXPECT_EQ(game.blocks, 0) << "every saved block goes back to the listener";
    }
    SyncTestBackend* StartSyncTest(int32_t players, int32_t inputSize = 2) {
        game.numPlayers = players;
        game.inputSize = inputSize;
        session->StartSyncTest(&game, players, inputSize, false, false);
        game.backend = session->GetBackend();
        for (int32_t p = 0; p < players; ++p) {
            int32_t handle = -1;
            EXPECT_EQ(session->AddPlayer({p == 0 ? 0 : 1, p + 1}, &handle), Success);
            EXPECT_EQ(handle, p);
        }
        session->Poll();
        return static_cast<SyncTestBackend*>(game.backend);
    }
    // Frames with the local player pressing `local` each frame; the standard error they wrote.
    std::string Run(int32_t frames, uint8_t local = 1) {
        testing::internal::CaptureStderr();
        for (int32_t f = 0; f < frames; ++f) {
            uint8_t bytes[2] = {local, 0};
            EXPECT_EQ(session->AddLocalInput(0, bytes, 2), Success);
            game.RunFrame();
        }
        return testing::internal::GetCapturedStderr();
    }
};

TEST(StateChecksumTest, KnownValues) {
    struct Case {
        std::string bytes;
        uint32_t checksum;
    } cases[] = {{"abc", 0xC52562C4u}, {"", 0xFFFFFFFFu}};
    for (const Case& c : cases)
        EXPECT_EQ(StateChecksum(reinterpret_cast<const uint8_t*>(c.bytes.data()), static_cast<int32_t>(c.bytes.size())),
                  c.checksum)
            << c.bytes;
    // Long runs of extreme words wrap the sums without changing with the machine: the same
    // bytes always give the same sum, and one changed byte another.
    std::vector<uint8_t> big(100000, 0x80);
    uint32_t a = StateChecksum(big.data(), static_cast<int32_t>(big.size()));
    big[5000] = 0x7F;
    EXPECT_NE(StateChecksum(big.data(), static_cast<int32_t>(big.size())), a);
}

// Runs one log line under the given switches; answers what standard output got.
class LogSwitchTest : public ::testing::Test {
protected:
    std::filesystem::path folder, previous;
    void SetUp() override {
        previous = std::filesystem::current_path();
        folder = std::filesystem::temp_directory_path() / ("kw_rollback_log_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
    }
    void TearDown() override {
        RollbackLog_ResetForTests();
        unsetenv("ggpo_log");
        unsetenv("ggpo_log_file");
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(folder);
    }
    static void Set(const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    std::string LogOnce(const char* log, const char* file) {
        Set("ggpo_log", log);
        Set("ggpo_log_file", file);
        RollbackLog_ResetForTests();
        testing::internal::CaptureStdout();
        RollbackLog("=== Saved frame info %d (size: %d  checksum: %08x).\n", 3, 10, 0xABCDu);
        return testing::internal::GetCapturedStdout();
    }
    std::string LogFile() const {
        std::ifstream in(folder / ("log-" + std::to_string(getpid()) + ".log"));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(LogSwitchTest, ValuesOfTheSwitch) {
    struct Case {
        const char* value;
        bool on;
    } cases[] = {{nullptr, false}, {"TRUE", true}, {"1", true}, {"0", false}, {"false", false}, {"yes", false},
                 {"", false}, {"true", true}, {"12abc", true}};
    for (const Case& c : cases) {
        std::string out = LogOnce(c.value, nullptr);
        if (c.on)
            EXPECT_EQ(out, "0.000 : === Saved frame info 3 (size: 10  checksum: 0000abcd).\n") << c.value;
        else
            EXPECT_EQ(out, "") << (c.value ? c.value : "unset");
    }
}

TEST_F(LogSwitchTest, FileOnlyWithTheLogOn) {
    EXPECT_EQ(LogOnce(nullptr, "true"), "");
    EXPECT_FALSE(std::filesystem::exists(folder / ("log-" + std::to_string(getpid()) + ".log")));
    EXPECT_EQ(LogOnce("1", "1"), "");
    EXPECT_EQ(LogFile(), "0.000 : === Saved frame info 3 (size: 10  checksum: 0000abcd).\n");
}

TEST_F(LogSwitchTest, DecidedOncePerProcess) {
    EXPECT_EQ(LogOnce(nullptr, nullptr), "");
    setenv("ggpo_log", "1", 1);
    testing::internal::CaptureStdout();
    RollbackLog("later\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

class AssertTest : public SessionTest {
protected:
    void SetUp() override {
        host::dialog::UseScriptedAnswers();
        Runner_SetEndProcessHook([](int code) { throw EndProcess{code}; });
    }
    void TearDown() override {
        Runner_SetEndProcessHook(nullptr);
        host::dialog::TakeShown();
        host::dialog::UseRealForms();
        SessionTest::TearDown();
    }
    // The exit code and the box's text of a failed assertion inside action.
    std::pair<int, std::string> Failure(const std::function<void()>& action) {
        try {
            action();
        } catch (const EndProcess& e) {
            std::vector<host::dialog::Request> shown = host::dialog::TakeShown();
            if (shown.size() != 1) return {e.code, "<" + std::to_string(shown.size()) + " boxes>"};
            EXPECT_EQ(shown[0].caption, "GGPO Assertion Failed");
            EXPECT_EQ(shown[0].icon, host::dialog::Icon::Warning);
            return {e.code, shown[0].text};
        }
        return {-1, "<no failure>"};
    }
};

TEST_F(AssertTest, RestoringAFrameTheRingNoLongerHoldsFails) {
    SyncTestBackend* backend = StartSyncTest(1);
    Run(23);
    // Frame 22 now sits in the slot of frame 0; frame 5 is still held.
    auto [code, text] = Failure([&] { backend->Ring().RestoreFrame(0); });
    EXPECT_EQ(code, 1) << "an assertion is a failure, never a success";
    EXPECT_EQ(text.rfind("Assertion: state->frame == frame @ ", 0), 0u) << text;
    EXPECT_NE(text.find("(pid:" + std::to_string(getpid()) + ")"), std::string::npos) << text;
    EXPECT_EQ(Failure([&] { backend->Ring().RestoreFrame(5); }).second, "<no failure>");
}

TEST_F(AssertTest, EmptySlotAndInputSizes) {
    // A save that failed leaves the slot without a state.
    struct FailingSave : CounterGame {
        bool SaveState(uint8_t**, int32_t*, uint8_t**, int32_t*) override { return false; }
    } failing;
    Sync sync;
    sync.Configure({&failing, 8, 0, 0});
    sync.SaveFrame();
    EXPECT_EQ(sync.LatestSavedFrame()->state, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(sync.LatestSavedFrame()->checksum), 0xFFFFFFFFu);
    EXPECT_NE(Failure([&] { sync.RestoreFrame(0); }).second.find("state->state && state->state_size"),
              std::string::npos);
    GameInput input;
    EXPECT_NE(Failure([&] { input.Init(0, nullptr); }).second.find("Assertion: new_size @"), std::string::npos);
    EXPECT_NE(Failure([&] { input.Init(31, nullptr); }).second.find("new_size <= GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS"),
              std::string::npos);
    uint8_t bytes[30] = {9, 8};
    EXPECT_EQ(Failure([&] { input.Init(30, bytes); }).second, "<no failure>");
    EXPECT_EQ(input.frame, -1);
    EXPECT_EQ(input.bits[1], 8);
}

TEST_F(SessionTest, SyncTestOfOnePlayerRunsEveryFrameTwice) {
    StartSyncTest(1);
    EXPECT_EQ(game.events, std::vector<int32_t>{EventRunning});
    EXPECT_EQ(Run(50), "");
    // The first frame is not verified; every later one is run again from the state before it.
    EXPECT_EQ(game.frames, 50 + 49);
    EXPECT_EQ(game.loads, 49);
    EXPECT_EQ(game.total, 50);
    EXPECT_EQ(session->GetConfirmedFrame(), 49);
    for (const auto& inputs : game.inputsSeen) EXPECT_EQ(inputs, (std::vector<uint8_t>{1, 0}));
}

TEST_F(SessionTest, SyncTestRandomInputsRepeatInTheResimulation) {
    StartSyncTest(3);
    EXPECT_EQ(Run(300), "") << "a deterministic game never reports";
    ASSERT_EQ(game.inputsSeen.size(), 300u + 299u);
    // Frame 2 runs as [first run of 2][re-run of 2]; players 1 and 2 draw fresh bytes each frame.
    EXPECT_EQ(game.inputsSeen[1], game.inputsSeen[2]);
    EXPECT_NE(game.inputsSeen[1], game.inputsSeen[3]);
    EXPECT_EQ(game.inputsSeen[1][0], 1) << "player 0 keeps the local input";
    EXPECT_EQ(game.inputsSeen[1][1], 0);
    // The generator is the same in every process: a second session repeats the bytes.
    CounterGame other;
    RollbackSession* second = RollbackSession::Create();
    other.numPlayers = 3;
    second->StartSyncTest(&other, 3, 2, false, false);
    other.backend = second->GetBackend();
    second->Poll();
    uint8_t local[2] = {1, 0};
    second->AddLocalInput(0, local, 2);
    other.RunFrame();
    EXPECT_EQ(other.inputsSeen[0], game.inputsSeen[0]);
    delete second;
}

TEST_F(SessionTest, SyncTestWithoutRandomInputKeepsOtherPlayersSilent) {
    StartSyncTest(2);
    EXPECT_EQ(session->SetRandomInput(false), Success);
    Run(3);
    for (const auto& inputs : game.inputsSeen) EXPECT_EQ(inputs, (std::vector<uint8_t>{1, 0, 0, 0}));
}

TEST_F(SessionTest, SyncTestCatchesAStepThatReadsOutsideTheState) {
    StartSyncTest(2);
    EXPECT_EQ(Run(5), "");
    game.leak = true;
    std::string errors = Run(1);
    EXPECT_NE(errors.find("Checksum for frame 6 does not match saved ("), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Frame number"), std::string::npos);
    EXPECT_EQ(game.logs, 2) << "both states printed";
    EXPECT_EQ(game.compares, 1) << "and compared";
}

TEST_F(SessionTest, RoomChangeLeavesTwoFramesUnverified) {
    SyncTestBackend* backend = StartSyncTest(1);
    Run(5);
    int32_t loads = game.loads;
    // The frame that asks for a room change tells the backend before it ends.
    backend->SetSyncFrame(true);
    game.leak = true; // a desync in these two frames goes unseen
    EXPECT_EQ(Run(2), "");
    EXPECT_EQ(game.loads, loads);
    game.leak = false;
    EXPECT_EQ(Run(1), "");
    EXPECT_EQ(game.loads, loads + 1) << "verification resumes";
}

TEST_F(SessionTest, PreferencesAndManualStart) {
    struct Case {
        bool usePrefs, running;
        uint32_t size;
        RollbackResult expected;
    } cases[] = {{true, false, 800, Success},
                 {true, false, 801, PrefsTooLarge},
                 {false, false, 10, NotAllowed},
                 {true, true, 10, NotAllowed}};
    for (const Case& c : cases) {
        CounterGame listener;
        SinglePlayerBackend backend(&listener, false, c.usePrefs);
        uint8_t first = 1;
        if (c.running) {
            EXPECT_EQ(backend.SetLocalPrefs(&first, 1), Success);
            backend.StartGame();
            backend.Poll();
            ASSERT_TRUE(backend.Running());
            listener.events.clear();
        }
        std::vector<uint8_t> bytes(c.size, 7);
        EXPECT_EQ(backend.SetLocalPrefs(bytes.data(), c.size), c.expected) << c.size;
        EXPECT_EQ(listener.events.size(), c.expected == Success ? 1u : 0u) << "refused preferences make no event";
    }
    // With preferences, the game starts only after rollback_start_game and the preferences.
    CounterGame listener;
    SyncTestBackend backend(&listener, 2, 2, false, true);
    EXPECT_EQ(backend.StartGame(), NotAllowed);
    backend.Poll();
    EXPECT_FALSE(backend.Running());
    uint8_t prefs[3] = {1, 2, 3};
    EXPECT_EQ(backend.SetPlayerPrefs(prefs, 3, 1), Success);
    EXPECT_EQ(backend.StartGame(), Success);
    backend.Poll();
    EXPECT_TRUE(backend.Running());
    EXPECT_EQ(listener.events, (std::vector<int32_t>{EventPrefsSet, EventRunning}));
    // Manual start alone waits for the start only.
    CounterGame manual;
    SinglePlayerBackend waiting(&manual, true, false);
    waiting.Poll();
    EXPECT_FALSE(waiting.Running());
    EXPECT_EQ(waiting.StartGame(), Success);
    waiting.Poll();
    waiting.Poll();
    EXPECT_EQ(manual.events, std::vector<int32_t>{EventRunning}) << "Running is delivered once";
}

TEST_F(SessionTest, SinglePlayerAndTheBaseAnswers) {
    session->StartSinglePlayer(&game, false, false);
    game.backend = session->GetBackend();
    int32_t handle = -1;
    EXPECT_EQ(session->AddPlayer({0, 2}, &handle), BadPlayerNumber);
    EXPECT_EQ(session->AddPlayer({0, 1}, &handle), Success);
    EXPECT_EQ(handle, 0);
    uint8_t bytes[2] = {3, 0};
    EXPECT_EQ(session->AddLocalInput(0, bytes, 2), NotRunning);
    EXPECT_EQ(session->GetConfirmedFrame(), -1);
    session->Poll();
    EXPECT_EQ(Run(2, 4), "");
    EXPECT_EQ(game.frames, 2) << "single player runs each frame once";
    EXPECT_EQ(session->GetConfirmedFrame(), 1);
    EXPECT_EQ(session->SetInputDelay(2), NotSupported);
    EXPECT_EQ(session->SetExtraLatency(2), NotSupported);
    EXPECT_EQ(session->SetRandomInput(true), NotSupported);
    EXPECT_EQ(session->SetPlayerPrefs(bytes, 2, 0), NotSupported);
    EXPECT_EQ(session->SetSyncFrame(true), Success);
    // Chat goes straight back as an event, cut to 128 bytes.
    std::string longText(200, 'x');
    EXPECT_EQ(session->GetBackend()->SendChat(longText.c_str(), -1), Success);
    ASSERT_EQ(game.eventTexts.size(), 1u);
    EXPECT_EQ(game.eventTexts[0], std::string(128, 'x'));
    // A handle without a backend.
    RollbackSession empty;
    EXPECT_EQ(empty.Poll(), NoSession);
    EXPECT_EQ(empty.AddLocalInput(0, bytes, 2), NoSession);
    EXPECT_EQ(empty.SetSyncFrame(false), NoSession);
    EXPECT_EQ(empty.GetConfirmedFrame(), -1);
}

} // namespace
