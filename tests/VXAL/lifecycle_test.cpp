// The engine's lifecycle on the null device: ticks before and after the engine exists, sounds
// that play to their end while the device mixes on its thread, and shutdown with everything
// running.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "TestMedia.h"
#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_Assets.h"
#include "VXAL/src/Audio_Emitters.h"
#include "VXAL/src/AudioEngineState.h"
#include "VXAL/src/Audio_Groups.h"
#include "VXAL/src/Audio_Inputs.h"
#include "VXAL/src/Audio_Main.h"
#include "VXAL/src/Audio_Queues.h"
#include "VXAL/src/Audio_Voices.h"
#include "VXAL/src/Audio_SourceIds.h"
#include "VXAL/src/Audio_SyncGroups.h"
#include "VXAL/src/SoundAsset.h"
#include "VXAL/src/SyncGroup.h"
#include "VXAL/src/VXOpenAL/ALCdevice.h"
#include "VXAL/src/VXAL_Error.h"
#include "VXAL/src/VXAL_TestHooks.h"
#include "VxalTestSupport.h"
#include "host/audio/Audio.h"

namespace {

class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        vxal_test::InstallDefaults();
        vxal_test::VirtualClock::Install(1000000000); // the null device then mixes flat out
        host::audio::SetBackend(host::audio::Backend::None);
        AudioVoice_ResetSoundIds();
        const std::vector<uint8_t> wav =
            vxal_test::BuildWav(vxal_test::WaveLayout(vxal_test::Wave::Sine440, 2205, 1, 44100, 16));
        image.resize(4 + wav.size());
        const uint32_t n = static_cast<uint32_t>(wav.size());
        std::memcpy(image.data(), &n, 4);
        std::memcpy(image.data() + 4, wav.data(), wav.size());
        int32_t group = -1;
        ASSERT_EQ(VXAL_GroupCreate("audiogroup_default", "", &group), VXAL_OK);
        ASSERT_EQ(group, 0);
    }
    void TearDown() override {
        VXAL_Quit();
        VXAL_SetManualMixing(false);
        vxal_test::InstallDefaults();
    }
    int32_t AddSound(const char* name, int32_t group = 0) {
        SoundAssetDesc desc;
        desc.name = name;
        desc.groupId = group;
        desc.kind = 101;
        desc.duration = 0.05f;
        int32_t index = -1;
        EXPECT_EQ(VXAL_SoundAdd(&desc, &index), VXAL_OK);
        EXPECT_EQ(VXAL_AssetSetImage(group, 0, image.data()), VXAL_OK);
        return index;
    }
    int32_t Play(int32_t sound, bool loop = false, int32_t mode = 0, int32_t emitter = -1) {
        SoundPlayParams params;
        params.sound = sound;
        params.loop = loop;
        params.mode = mode;
        params.emitter = emitter;
        int32_t id = 0;
        EXPECT_EQ(VXAL_SoundPlay(&params, &id), VXAL_OK);
        return id;
    }
    std::vector<uint8_t> image;
};

TEST_F(Lifecycle, TicksNeedTheEngine) {
    EXPECT_EQ(VXAL_Tick(), VXAL_ERR_NOT_INITIALISED);
    EXPECT_STREQ(VXAL_GetLastError(), "Audio engine is in an uninitialised state\n");
    EXPECT_EQ(VXAL_SubTick(), VXAL_ERR_NOT_INITIALISED);
    ASSERT_EQ(VXAL_Init(), VXAL_OK);
    EXPECT_EQ(VXAL_Tick(), VXAL_OK);
    EXPECT_EQ(VXAL_SubTick(), VXAL_OK);
    EXPECT_EQ(VXAL_Quit(), VXAL_OK);
    EXPECT_EQ(VXAL_Tick(), VXAL_ERR_NOT_INITIALISED);
}

TEST_F(Lifecycle, ASoundPlaysToItsEndAndItsVoiceIsFreedByTheTick) {
    const int32_t sound = AddSound("blip");
    ASSERT_EQ(VXAL_Init(), VXAL_OK);
    int32_t emitter = -1;
    ASSERT_EQ(VXAL_EmitterCreate(&emitter), VXAL_OK);
    ASSERT_EQ(VXAL_Tick(), VXAL_OK);
    const int32_t id = Play(sound, false, 2, emitter);
    const int32_t stopped = Play(sound);
    ASSERT_EQ(id, 400001);
    ASSERT_EQ(stopped, 400002);
    ASSERT_EQ(VXAL_SoundStop(stopped), VXAL_OK);

    std::vector<EndOfPlaybackEvent> events;
    const auto start = std::chrono::steady_clock::now();
    while (events.size() < 2) {
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        ASSERT_EQ(VXAL_Tick(), VXAL_OK);
        EndOfPlaybackEvent event{};
        while (VXAL_PopEndOfPlaybackEvent(&event) == VXAL_OK) events.push_back(event);
        std::this_thread::yield();
    }
    // Both may come out of the same tick, in the order they started.
    if (events[0].soundId == 400002u) std::swap(events[0], events[1]);
    EXPECT_EQ(events[0].soundId, 400001u);
    EXPECT_EQ(events[0].assetId, static_cast<uint32_t>(sound));
    EXPECT_EQ(events[0].wasStopped, 0);
    EXPECT_EQ(events[1].soundId, 400002u);
    EXPECT_EQ(events[1].wasStopped, 1);
    // The tick that saw the source stop freed the voice and took it off the emitter.
    ASSERT_EQ(VXAL_Tick(), VXAL_OK);
    EXPECT_FALSE(Audio_Voices()[0]->active);
    EXPECT_EQ(Audio_Voices()[0]->emitter, nullptr);
    bool playing = true;
    EXPECT_EQ(VXAL_SoundIsPlaying(id, &playing), VXAL_OK);
    EXPECT_FALSE(playing);
}

TEST_F(Lifecycle, QuitWhileEverythingRuns) {
    const int32_t sound = AddSound("loop");
    ASSERT_EQ(VXAL_Init(), VXAL_OK);
    int32_t emitter = -1;
    ASSERT_EQ(VXAL_EmitterCreate(&emitter), VXAL_OK);
    for (int round = 0; round < 50; ++round) {
        ASSERT_EQ(VXAL_Tick(), VXAL_OK);
        const int32_t id = Play(sound, true, round % 3 == 0 ? 2 : 0, emitter);
        EXPECT_GT(id, 0);
        if (round % 4 == 1) VXAL_SoundStop(id);
        VXAL_EmitterSetGain(emitter, 0.5, 100);
        VXAL_EmitterSetPosition(emitter, round, 0, 0);
        std::this_thread::yield();
    }
    EXPECT_EQ(VXAL_Quit(), VXAL_OK);
    EXPECT_TRUE(Audio_Voices().empty());
    EXPECT_TRUE(Audio_Assets().empty());
}

TEST_F(Lifecycle, AGroupLoadsOnItsThreadAndUnloadsOnceItsSoundsStop) {
    const int32_t other = AddSound("other");
    ASSERT_EQ(VXAL_Init(), VXAL_OK);
    int32_t loaded = -1;
    EXPECT_EQ(VXAL_GroupPopLoaded(&loaded), VXAL_OK);
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(VXAL_GroupPopLoaded(&loaded), VXAL_NOTHING_LEFT);

    int32_t group = -1;
    ASSERT_EQ(VXAL_GroupCreate("music", "music.dat", &group), VXAL_OK);
    ASSERT_EQ(group, 1);
    EXPECT_EQ(VXAL_GroupLoad(group, image.data()), VXAL_ERR_NOT_ALLOWED); // no asset yet
    const int32_t sound = AddSound("theme", group);
    EXPECT_EQ(Play(sound), -1); // not loaded
    ASSERT_EQ(VXAL_GroupLoad(group, image.data()), VXAL_OK);
    EXPECT_EQ(VXAL_GroupUnload(group), VXAL_ERR_NOT_ALLOWED);
    double progress = -1;
    EXPECT_EQ(VXAL_GroupGetLoadProgress(group, &progress), VXAL_OK);
    EXPECT_EQ(progress, 0.0);

    // The main thread ticks and plays group 0's sounds while the loader prepares group 1.
    int32_t state = 0;
    const auto start = std::chrono::steady_clock::now();
    while (state != AudioGroup::kLoaded) {
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        ASSERT_EQ(VXAL_Tick(), VXAL_OK);
        EXPECT_GT(Play(other), 0);
        ASSERT_EQ(VXAL_GroupGetState(group, &state), VXAL_OK);
        std::this_thread::yield();
    }
    EXPECT_EQ(VXAL_GroupPopLoaded(&loaded), VXAL_OK);
    EXPECT_EQ(loaded, group);
    EXPECT_EQ(VXAL_GroupGetLoadProgress(group, &progress), VXAL_OK);
    EXPECT_EQ(progress, 100.0);

    ASSERT_GT(Play(sound, true), 0);
    ASSERT_EQ(VXAL_GroupSetGain(group, 0.5, 0), VXAL_OK);
    ASSERT_EQ(VXAL_Tick(), VXAL_OK);
    ASSERT_EQ(VXAL_GroupUnload(group), VXAL_OK);
    const uint8_t* freed = nullptr;
    EXPECT_EQ(VXAL_GroupPopFreedImage(&freed), VXAL_NOTHING_LEFT);
    while (state != AudioGroup::kUnloaded) {
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        ASSERT_EQ(VXAL_Tick(), VXAL_OK);
        ASSERT_EQ(VXAL_GroupGetState(group, &state), VXAL_OK);
        std::this_thread::yield();
    }
    EXPECT_EQ(VXAL_GroupPopFreedImage(&freed), VXAL_OK);
    EXPECT_EQ(freed, image.data());
    EXPECT_EQ(Audio_GetSoundAsset(sound)->deviceBuffer, -1);
    EXPECT_EQ(VXAL_GroupUnload(0), VXAL_ERR_NOT_ALLOWED);
}

// A group of two looping tracks, set up as a group's play leaves it.
SyncGroup* PlayingGroup(const std::vector<int32_t>& instances) {
    auto* group = new SyncGroup(true);
    for (int32_t id : instances) {
        AudioVoice* voice = Audio_FindVoiceByInstance(id);
        group->tracks.push_back({voice->assetId, voice, id});
        group->sourceIds.push_back(Audio_SourceIdOfSlot(voice->sourceIndex));
        group->stoppedAtOnce.push_back(0);
    }
    group->state = SyncGroup::kPlaying;
    (*GetAudioEngineState())->GetSyncGroups()->push_back(group);
    return group;
}

// A source still waiting for its start counts too.
bool IsPaused(int32_t instance) {
    bool paused = false;
    EXPECT_EQ(VXAL_SoundIsPaused(instance, &paused), VXAL_OK);
    return paused;
}

TEST_F(Lifecycle, SyncGroupsPauseAndResumeWithEverythingAndFallBackWhenTheirTracksEnd) {
    const int32_t sound = AddSound("stem");
    ASSERT_EQ(VXAL_Init(), VXAL_OK);
    ASSERT_EQ(VXAL_Tick(), VXAL_OK);
    const int32_t a = Play(sound, true), b = Play(sound, true), other = Play(sound, true);
    SyncGroup* group = PlayingGroup({a, b});
    ASSERT_EQ(VXAL_Tick(), VXAL_OK);
    EXPECT_EQ(group->GetState(), SyncGroup::kPlaying);

    ASSERT_EQ(VXAL_SoundPauseAll(), VXAL_OK);
    EXPECT_EQ(group->GetState(), SyncGroup::kPaused);
    for (int32_t id : {a, b, other}) EXPECT_TRUE(IsPaused(id)) << id;
    ASSERT_EQ(VXAL_SoundResumeAll(), VXAL_OK);
    EXPECT_EQ(group->GetState(), SyncGroup::kPlaying);
    for (int32_t id : {a, b, other}) EXPECT_FALSE(IsPaused(id)) << id;
    // A group that plays already is left alone.
    ASSERT_EQ(VXAL_SoundResumeAll(), VXAL_OK);
    for (const auto& line : vxal_test::TakeLog()) EXPECT_NE(line.level, 2) << line.text;

    // The group plays while one track does; the tick after the last one stopped resets it.
    Audio_StopSoundNoise(Audio_FindVoiceByInstance(a), true);
    ASSERT_EQ(VXAL_Tick(), VXAL_OK);
    EXPECT_EQ(group->GetState(), SyncGroup::kPlaying);
    Audio_StopSoundNoise(Audio_FindVoiceByInstance(b), true);
    ASSERT_EQ(VXAL_Tick(), VXAL_OK);
    EXPECT_EQ(group->GetState(), SyncGroup::kStopped);
    EXPECT_TRUE(group->sourceIds.empty());
    EXPECT_EQ(group->tracks[0].voice, nullptr);
    EXPECT_EQ(group->tracks[1].soundId, -1);
    EXPECT_EQ(group->GetTrackCount(), 2u);
}

// A mutex table over the default recursive mutex that, once armed, mixes a period by hand just
// before the arming thread's n-th outermost lock: the device's thread taking its turn at the
// worst moment, made repeatable.
struct MixBeforeLock {
    // The engine's other threads (the stream decoders) lock through the table as well.
    static inline thread_local int held = 0;
    static inline std::atomic<std::thread::id> armedThread{};
    static inline std::atomic<int> countdown{0};

    static void* Create() { return new std::recursive_mutex; }
    static void Destroy(void* m) { delete static_cast<std::recursive_mutex*>(m); }
    static void Lock(void* m) {
        if (held == 0 && countdown.load() > 0 && std::this_thread::get_id() == armedThread.load() &&
            --countdown == 0) {
            VXAL_MixManually(256);
        }
        static_cast<std::recursive_mutex*>(m)->lock();
        ++held;
    }
    static void Unlock(void* m) {
        --held;
        static_cast<std::recursive_mutex*>(m)->unlock();
    }
    static void Install() {
        static const VXALMutexCallbacks table{Create, Destroy, Lock, Unlock};
        ASSERT_EQ(VXAL_SetMutexCallbacks(&table), VXAL_OK);
    }
    static void Arm(int n) {
        armedThread = std::this_thread::get_id();
        countdown = n;
    }
    // True when the armed mix ran.
    static bool Disarm() { return countdown.exchange(0) == 0; }
};

// The mix may start a source that waits for its start at any moment of a query on this
// thread; a pause asked for before must still be seen, before and after the start.
TEST_F(Lifecycle, APauseOfASoundNotYetStartedIsSeenWhereverTheMixFalls) {
    VXAL_SetManualMixing(true);
    MixBeforeLock::Install();
    const int32_t sound = AddSound("loop");
    ASSERT_EQ(VXAL_Init(), VXAL_OK);
    ASSERT_EQ(VXAL_Tick(), VXAL_OK);
    int at = 1;
    for (;; ++at) {
        const int32_t id = Play(sound, true);
        const int32_t source = Audio_SourceIdOfSlot(Audio_FindVoiceByInstance(id)->sourceIndex);
        ASSERT_EQ(vxal_test::SourceInt(source, AL_SOURCE_STATE), AL_PENDING);
        ASSERT_EQ(VXAL_SoundPause(id), VXAL_OK);
        MixBeforeLock::Arm(at);
        const bool paused = IsPaused(id);
        const bool mixed = MixBeforeLock::Disarm();
        EXPECT_TRUE(paused) << "mix before lock " << at;
        ASSERT_TRUE(VXAL_MixManually(256));
        EXPECT_EQ(vxal_test::SourceInt(source, AL_SOURCE_STATE), AL_PAUSED);
        EXPECT_TRUE(IsPaused(id));
        ASSERT_EQ(VXAL_SoundStopAll(true), VXAL_OK);
        ASSERT_EQ(VXAL_Tick(), VXAL_OK);
        if (!mixed) break; // the query took fewer locks: every moment was tried
    }
    EXPECT_GT(at, 1);
    EXPECT_EQ(VXAL_Quit(), VXAL_OK);
}

TEST_F(Lifecycle, AVoiceLimitChangeAndQuitStopPlayingSyncGroups) {
    const int32_t sound = AddSound("stem");
    ASSERT_EQ(VXAL_Init(), VXAL_OK);
    ASSERT_EQ(VXAL_Tick(), VXAL_OK);
    SyncGroup* group = PlayingGroup({Play(sound, true), Play(sound, true)});
    // The voices the tracks held are gone: the group no longer names them.
    ASSERT_EQ(VXAL_EngineSetNumVoices(16), VXAL_OK);
    EXPECT_EQ(group->GetState(), SyncGroup::kStopped);
    EXPECT_EQ(group->tracks[0].voice, nullptr);
    ASSERT_EQ(VXAL_Tick(), VXAL_OK);

    const int32_t c = Play(sound, true), d = Play(sound, true);
    PlayingGroup({c, d});
    ASSERT_EQ(VXAL_Tick(), VXAL_OK);
    // Shutdown force-stops the group with the engine state.
    EXPECT_EQ(VXAL_Quit(), VXAL_OK);
    for (const auto& line : vxal_test::TakeLog()) EXPECT_NE(line.level, 2) << line.text;
}

// A capture device that counts what is done to it.
struct CountingCapture : ALCdevice_struct {
    explicit CountingCapture(std::vector<std::string>* calls) : calls(calls) {}
    ~CountingCapture() override { calls->push_back("destroyed"); }
    void StopInput() override { calls->push_back("stop"); }
    void CloseInput() override { calls->push_back("close"); }
    std::vector<std::string>* calls;
};

TEST_F(Lifecycle, QuitStopsActiveInputsAndEmptiesTheInputTable) {
    ASSERT_EQ(VXAL_Init(), VXAL_OK);
    AudioInputTable& table = Audio_Inputs();
    std::vector<std::string> activeCalls, idleCalls;
    for (bool active : {true, false}) {
        auto input = std::make_unique<AudioInput>();
        input->deviceName = active ? "mic" : "line";
        input->captureDevice = new CountingCapture(active ? &activeCalls : &idleCalls);
        input->active = active;
        table.inputs.emplace(table.AcquireHandle(), std::move(input));
    }
    EXPECT_EQ(table.AcquireHandle(), 2);
    table.ReleaseHandle(2);

    EXPECT_EQ(VXAL_Quit(), VXAL_OK);
    EXPECT_EQ(activeCalls, (std::vector<std::string>{"stop", "close", "destroyed"}));
    EXPECT_EQ(idleCalls, (std::vector<std::string>{"destroyed"}));
    EXPECT_TRUE(table.inputs.empty());
    // Handles start again from 0: the released ones are forgotten with the counter.
    EXPECT_EQ(table.AcquireHandle(), 0);
    EXPECT_EQ(table.AcquireHandle(), 1);
    for (const auto& line : vxal_test::TakeLog()) EXPECT_NE(line.level, 2) << line.text;
    table.Shutdown();
}

// Streamed sounds of every storage decode on the workers' threads while the device mixes on
// its own and the main thread ticks, plays and stops; each ends with one event.
TEST_F(Lifecycle, StreamedVoicesDecodeOnTheWorkersWhileTheDeviceMixes) {
    const std::string oggFile = std::string(KW_VXAL_MEDIA_DIR) + "/sine_mono.ogg";
    const std::string wavFile = std::string(KW_VXAL_MEDIA_DIR) + "/sweep_mono.wav";
    const std::vector<uint8_t> oggImage =
        vxal_test::GroupImage(vxal_test::ReadFile(std::string(KW_VXAL_MEDIA_DIR) + "/sine_stereo.ogg"));
    SoundAssetDesc desc;
    desc.name = "file";
    desc.kind = 100;
    desc.fileName = oggFile.c_str();
    desc.indexInGroup = 1;
    int32_t fromFile = -1, perVoice = -1, wav = -1;
    ASSERT_EQ(VXAL_SoundAdd(&desc, &fromFile), VXAL_OK);
    desc = SoundAssetDesc{};
    desc.name = "image";
    desc.kind = 102;
    desc.indexInGroup = 2;
    ASSERT_EQ(VXAL_SoundAdd(&desc, &perVoice), VXAL_OK);
    ASSERT_EQ(VXAL_AssetSetImage(0, 2, oggImage.data()), VXAL_OK);
    ASSERT_EQ(VXAL_Init(), VXAL_OK);
    ASSERT_EQ(VXAL_StreamCreate(wavFile.c_str(), 0, &wav), VXAL_OK);

    std::vector<int32_t> played, stopped;
    std::vector<EndOfPlaybackEvent> events;
    for (int round = 0; round < 6; ++round) {
        ASSERT_EQ(VXAL_Tick(), VXAL_OK);
        for (int32_t sound : {fromFile, perVoice, wav}) {
            SoundPlayParams params;
            params.sound = sound;
            params.loop = round == 5;
            params.offset = round % 3 == 0 ? 0.25 : -1.0; // a start part-way in, through a seek
            int32_t id = -1;
            ASSERT_EQ(VXAL_SoundPlay(&params, &id), VXAL_OK);
            ASSERT_GT(id, 0);
            played.push_back(id);
        }
        if (round == 1 || round == 3) {
            stopped.push_back(played[played.size() - 2]);
            ASSERT_EQ(VXAL_SoundStop(stopped.back()), VXAL_OK);
        }
        std::this_thread::yield();
    }
    // The last round loops: those three still play when everything else has ended.
    const auto start = std::chrono::steady_clock::now();
    while (events.size() < played.size() - 3) {
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        ASSERT_EQ(VXAL_Tick(), VXAL_OK);
        EndOfPlaybackEvent event{};
        while (VXAL_PopEndOfPlaybackEvent(&event) == VXAL_OK) events.push_back(event);
        std::this_thread::yield();
    }
    for (const EndOfPlaybackEvent& event : events) {
        const int32_t id = static_cast<int32_t>(event.soundId);
        EXPECT_EQ(std::count(played.begin(), played.end() - 3, id), 1) << id;
        EXPECT_EQ(std::count_if(events.begin(), events.end(),
                                [&event](const EndOfPlaybackEvent& e) { return e.soundId == event.soundId; }),
                  1)
            << id;
        const bool wasStopped = std::count(stopped.begin(), stopped.end(), id) > 0;
        EXPECT_EQ(event.wasStopped, wasStopped ? 1 : 0) << id;
    }
    for (const auto& line : vxal_test::TakeLog()) EXPECT_NE(line.level, 2) << line.text;
    // Shutdown with three streamed voices playing, while the group image they decode from is
    // still alive (the workers read it until the quit has stopped them).
    EXPECT_EQ(VXAL_Quit(), VXAL_OK);
}

// A looping group of a streamed and a static track mixes on the device's thread while this
// thread pauses, resumes and stops it; the static track waits for the stream's data.
TEST_F(Lifecycle, SyncGroupTracksMixWhileTheMainThreadControlsTheGroup) {
    const std::string oggFile = std::string(KW_VXAL_MEDIA_DIR) + "/sine_mono.ogg";
    const int32_t tone = AddSound("tone");
    SoundAssetDesc desc;
    desc.name = "file";
    desc.kind = 100;
    desc.fileName = oggFile.c_str();
    desc.indexInGroup = 1;
    int32_t streamed = -1;
    ASSERT_EQ(VXAL_SoundAdd(&desc, &streamed), VXAL_OK);
    ASSERT_EQ(VXAL_Init(), VXAL_OK);
    int32_t id = -1, track = -1;
    ASSERT_EQ(VXAL_SyncGroupCreate(true, &id), VXAL_OK);
    ASSERT_EQ(VXAL_SyncGroupAddSound(id, streamed, &track), VXAL_OK);
    ASSERT_EQ(VXAL_SyncGroupAddSound(id, tone, &track), VXAL_OK);
    ASSERT_EQ(VXAL_Tick(), VXAL_OK);
    ASSERT_EQ(VXAL_SyncGroupPlay(id), VXAL_OK);
    const SyncGroup* group = SyncGroupList::Get(id);
    ASSERT_EQ(group->sourceIds.size(), 2u);
    // Neither track sounds before the stream has data; then both do.
    const auto start = std::chrono::steady_clock::now();
    auto both = [&](int32_t state) {
        return vxal_test::SourceInt(group->sourceIds[0], AL_SOURCE_STATE) == state &&
               vxal_test::SourceInt(group->sourceIds[1], AL_SOURCE_STATE) == state;
    };
    while (!both(AL_PLAYING)) {
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        ASSERT_EQ(VXAL_Tick(), VXAL_OK);
        std::this_thread::yield();
    }
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(VXAL_SyncGroupPause(id), VXAL_OK);
        bool paused = false;
        ASSERT_EQ(VXAL_SyncGroupIsPaused(id, &paused), VXAL_OK);
        EXPECT_TRUE(paused);
        // A stalled stream stays pending with its pause saved; neither track sounds.
        for (int32_t source : group->sourceIds) EXPECT_NE(vxal_test::SourceInt(source, AL_SOURCE_STATE), AL_PLAYING);
        ASSERT_EQ(VXAL_Tick(), VXAL_OK);
        ASSERT_EQ(VXAL_SyncGroupResume(id), VXAL_OK);
        ASSERT_EQ(VXAL_Tick(), VXAL_OK);
        std::this_thread::yield();
    }
    float seconds = -1.0f;
    ASSERT_EQ(VXAL_SyncGroupGetPlaybackPosition(id, &seconds), VXAL_OK);
    EXPECT_GE(seconds, 0.0f);
    ASSERT_EQ(VXAL_SyncGroupStop(id), VXAL_OK);
    bool playing = true;
    while (playing) {
        ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        ASSERT_EQ(VXAL_Tick(), VXAL_OK);
        ASSERT_EQ(VXAL_SyncGroupIsPlaying(id, &playing), VXAL_OK);
        if (group->GetState() == SyncGroup::kStopping) playing = true;
        std::this_thread::yield();
    }
    EXPECT_EQ(group->GetState(), SyncGroup::kStopped);
    for (const auto& line : vxal_test::TakeLog()) EXPECT_NE(line.level, 2) << line.text;
}

} // namespace
