// Voices and playback on a current context without a device: choosing, growing and stealing
// voices, stops, pauses, the queries, end-of-playback events and source configuration.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "TestMedia.h"
#include "VXAL/src/AudioEmitter.h"
#include "VXAL/src/AudioEngineState.h"
#include "VXAL/src/AudioMixer.h"
#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_Assets.h"
#include "VXAL/src/Audio_Debug.h"
#include "VXAL/src/Audio_Emitters.h"
#include "VXAL/src/Audio_Main.h"
#include "VXAL/src/Audio_Properties.h"
#include "VXAL/src/Audio_Queues.h"
#include "VXAL/src/Audio_SourceIds.h"
#include "VXAL/src/Audio_Voices.h"
#include "VXAL/src/SoundAsset.h"
#include "VXAL/src/SourceCommandQueues.h"
#include "VXAL/src/VXAL_Error.h"
#include "VXAL/src/VXOpenAL/ALsource.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"
#include "VxalTestSupport.h"

namespace {

using vxal_test::TakeLog;

class Voices : public ::testing::Test {
protected:
    void SetUp() override {
        vxal_test::InstallDefaults();
        ASSERT_TRUE(CreateAudioEngineState());
        ASSERT_TRUE((*GetAudioEngineState())->Start());
        Audio_SetMixer(&mixer);
        Audio_SetSourceCommandQueues(&tracker);
        AudioVoice_ResetSoundIds();
        (*GetAudioEngineState())->SetVoiceLimit(4);
        Audio_CreateSources(4);
        const std::vector<uint8_t> wav =
            vxal_test::BuildWav(vxal_test::WaveLayout(vxal_test::Wave::Sine440, 4410, 1, 44100, 16));
        image.resize(4 + wav.size());
        const uint32_t n = static_cast<uint32_t>(wav.size());
        std::memcpy(image.data(), &n, 4);
        std::memcpy(image.data() + 4, wav.data(), wav.size());
        plain = Add("plain", 101);
        other = Add("other", 101);
        streamed = Add("streamed", 100);
    }
    void TearDown() override {
        Audio_DeleteSources("TearDown");
        Audio_DeleteVoices();
        Audio_ClearAssetTables();
        Audio_Emitters().clear();
        Audio_SetSourceCommandQueues(nullptr);
        Audio_SetMixer(nullptr);
        (*GetAudioEngineState())->StopDecoder();
        DestroyAudioEngineState();
        FadingGainList_Clear();
        TakeLog();
    }
    int32_t Add(const char* name, int32_t kind) {
        SoundAssetDesc desc;
        desc.name = name;
        desc.kind = kind;
        desc.duration = 0.125f;
        desc.indexInGroup = static_cast<int32_t>(Audio_Assets().size());
        int32_t index = -1;
        EXPECT_EQ(VXAL_SoundAdd(&desc, &index), VXAL_OK);
        EXPECT_EQ(VXAL_AssetSetImage(0, index, image.data()), VXAL_OK);
        Prepare(Audio_GetSoundAsset(index));
        return index;
    }
    int32_t Play(int32_t sound, double priority = 0, int32_t mode = 0, int32_t emitter = -1) {
        SoundPlayParams params;
        params.sound = sound;
        params.priority = priority;
        params.mode = mode;
        params.emitter = emitter;
        int32_t id = 0;
        EXPECT_EQ(VXAL_SoundPlay(&params, &id), VXAL_OK);
        return id;
    }
    ALsource* SourceOf(const AudioVoice* voice) {
        return scope.context->FindSource(Audio_SourceIdOfSlot(voice->sourceIndex));
    }
    // The device mix has begun every pending source.
    void BeginMixing() {
        for (const auto& voice : Audio_Voices()) {
            ALsource* source = SourceOf(voice.get());
            if (source->state == AL_PENDING) source->state = source->savedState;
        }
    }

    vxal_test::ContextScope scope;
    AudioMixer mixer;
    SourceCommandQueues tracker;
    std::vector<uint8_t> image;
    int32_t plain = -1, other = -1, streamed = -1;
};

TEST_F(Voices, InstanceIdsCountFrom400001AndNameTheirAsset) {
    const int32_t first = Play(plain);
    const int32_t second = Play(other);
    EXPECT_EQ(first, 400001);
    EXPECT_EQ(second, 400002);
    int32_t asset = -1;
    EXPECT_EQ(VXAL_SoundGetIdFromVoice(second, &asset), VXAL_OK);
    EXPECT_EQ(asset, other);
    EXPECT_EQ(VXAL_SoundGetIdFromVoice(400009, &asset), VXAL_ERR_NO_SUCH_INSTANCE);
    EXPECT_EQ(Audio_Voices().size(), 2u);
}

TEST_F(Voices, StealingTakesTheLowestPriorityBelowTheRequest) {
    struct Case {
        std::vector<double> priorities;
        double request;
        int expected; // pool slot taken, -1 none
    };
    const Case cases[] = {
        {{5, 5, 5, 5}, 5, -1},
        {{5, 5, 5, 5}, 6, 0},
        {{3, 1, 1, 2}, 4, 1},
    };
    for (const Case& c : cases) {
        VXAL_SoundStopAll(true);
        std::vector<int32_t> ids;
        for (double p : c.priorities) ids.push_back(Play(plain, p));
        const int32_t id = Play(other, c.request);
        if (c.expected < 0) {
            EXPECT_EQ(id, -1);
            continue;
        }
        ASSERT_GT(id, 0);
        EXPECT_EQ(Audio_Voices()[static_cast<size_t>(c.expected)]->soundId, static_cast<uint32_t>(id));
        EXPECT_EQ(Audio_FindVoiceByInstance(ids[static_cast<size_t>(c.expected)]), nullptr);
    }
}

TEST_F(Voices, FadingVoicesGoFirstAndStreamedOnesOnlyToStreams) {
    for (double p : {5, 5, 5}) Play(plain, p);
    const int32_t music = Play(streamed, 0);
    ASSERT_GT(music, 0);
    // The streamed voice at priority 0 stays for an uncompressed sound of priority 10.
    const int32_t loud = Play(other, 10);
    EXPECT_EQ(Audio_Voices()[0]->soundId, static_cast<uint32_t>(loud));
    EXPECT_TRUE(Audio_FindVoiceByInstance(music));

    BeginMixing();
    const uint32_t fading = Audio_Voices()[2]->soundId;
    EXPECT_EQ(VXAL_SoundStop(static_cast<int32_t>(fading)), VXAL_OK);
    ASSERT_TRUE(Audio_Voices()[2]->stopping);
    const int32_t low = Play(other, -1);
    EXPECT_EQ(Audio_Voices()[2]->soundId, static_cast<uint32_t>(low));
}

TEST_F(Voices, PausedCountsAsPlayingAndAStopEndsTheInstance) {
    const int32_t id = Play(plain);
    BeginMixing();
    EXPECT_EQ(VXAL_SoundPause(id), VXAL_OK);
    bool playing = false, paused = false;
    EXPECT_EQ(VXAL_SoundIsPlaying(id, &playing), VXAL_OK);
    EXPECT_EQ(VXAL_SoundIsPaused(id, &paused), VXAL_OK);
    EXPECT_TRUE(playing);
    EXPECT_TRUE(paused);
    EXPECT_EQ(VXAL_SoundIsPlaying(plain, &playing), VXAL_OK);
    EXPECT_TRUE(playing);
    EXPECT_EQ(VXAL_SoundResume(id), VXAL_OK);
    BeginMixing();

    EXPECT_EQ(VXAL_SoundStop(id), VXAL_OK);
    EXPECT_EQ(VXAL_SoundIsPlaying(id, &playing), VXAL_OK);
    EXPECT_FALSE(playing);
    EXPECT_EQ(VXAL_SoundPause(id), VXAL_ERR_NO_SUCH_INSTANCE);
    EXPECT_EQ(VXAL_SoundIsPaused(id, &paused), VXAL_ERR_NO_SUCH_INSTANCE);

    tracker.Process();
    EndOfPlaybackEvent event{};
    ASSERT_EQ(VXAL_PopEndOfPlaybackEvent(&event), VXAL_OK);
    EXPECT_EQ(event.soundId, static_cast<uint32_t>(id));
    EXPECT_EQ(event.assetId, static_cast<uint32_t>(plain));
    EXPECT_EQ(event.wasStopped, 1);
    EXPECT_EQ(VXAL_PopEndOfPlaybackEvent(&event), VXAL_NOTHING_LEFT);
    EXPECT_EQ(VXAL_PopEndOfPlaybackEvent(nullptr), VXAL_ERR_NULL_POINTER);
}

TEST_F(Voices, AnImmediateStopFreesTheVoiceForTheNextPlay) {
    for (int i = 0; i < 4; ++i) Play(plain, 5);
    const uint32_t first = Audio_Voices()[0]->soundId;
    EXPECT_EQ(Play(other, 5), -1);
    Audio_StopSoundNoise(Audio_Voices()[0].get(), true);
    const int32_t id = Play(other, 5);
    EXPECT_EQ(Audio_Voices()[0]->soundId, static_cast<uint32_t>(id));
    EXPECT_NE(static_cast<uint32_t>(id), first);
}

TEST_F(Voices, ANegativeVoiceCountLeavesNoVoice) {
    Play(plain);
    EXPECT_EQ(VXAL_EngineSetNumVoices(-5), VXAL_OK);
    EXPECT_EQ((*GetAudioEngineState())->GetVoiceLimit(), 0u);
    EXPECT_TRUE(Audio_Voices().empty());
    EXPECT_EQ(Play(plain, 100), -1);
    // The cancelled instance still reports its end, as stopped.
    tracker.Process();
    EndOfPlaybackEvent event{};
    ASSERT_EQ(VXAL_PopEndOfPlaybackEvent(&event), VXAL_OK);
    EXPECT_EQ(event.wasStopped, 1);
    bool logged = false;
    for (const auto& line : TakeLog()) logged |= line.text == "Setting audio channel count to 0\n";
    EXPECT_TRUE(logged);
}

TEST_F(Voices, PlainSoundsSitOnTheListenerAndEmitterPlaysNeedAnActiveEmitter) {
    const int32_t id = Play(plain);
    const ALsource* source = SourceOf(Audio_FindVoiceByInstance(id));
    EXPECT_TRUE(source->relative);
    EXPECT_EQ(source->maxDistance, 100000.0f);
    EXPECT_EQ(source->position[0], 0.0f);

    TakeLog();
    EXPECT_EQ(Play(plain, 0, 2, -1), -1);
    auto log = TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "Error: No emitter found for index -1\n");

    Audio_Emitters().push_back(std::make_unique<AudioEmitter>());
    EXPECT_EQ(Play(plain, 0, 2, 0), -1);
    log = TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "Error: Emitter 0 is inactive\n");

    AudioEmitter& emitter = *Audio_Emitters()[0];
    emitter.active = true;
    emitter.position[0] = 30.0f;
    const int32_t positioned = Play(plain, 0, 2, 0);
    AudioVoice* voice = Audio_FindVoiceByInstance(positioned);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->emitter, &emitter);
    EXPECT_EQ(emitter.voices[0], voice);
    EXPECT_FALSE(SourceOf(voice)->relative);
    EXPECT_EQ(SourceOf(voice)->position[0], 30.0f);
    Audio_StopSoundNoise(voice, true);
    EXPECT_EQ(voice->emitter, nullptr);
    EXPECT_EQ(emitter.voices[0], nullptr);
}

TEST_F(Voices, PitchIsClippedToTheSourceRange) {
    struct Case {
        float pitch;
        bool streamed;
        float expected;
        size_t messages;
    };
    const Case cases[] = {
        {0.001f, false, 1.0f / 256, 1}, {300, false, 256, 1}, {5, true, 4, 2}, {4, true, 4, 0}, {256, false, 256, 0},
    };
    for (const Case& c : cases) {
        AudioVoice voice;
        voice.assetId = static_cast<uint32_t>(plain);
        voice.pitch = c.pitch;
        voice.streamed = c.streamed;
        TakeLog();
        EXPECT_EQ(voice.ComputePitch(), c.expected) << c.pitch;
        const auto log = TakeLog();
        EXPECT_EQ(log.size(), c.messages) << c.pitch;
        if (c.messages == 2) {
            EXPECT_EQ(log[1].text, "Note: Compressed sounds have a lower pitch limit than uncompressed sounds\n");
        }
    }
}

TEST_F(Voices, LoopPointsOfAPlayingVoiceClip) {
    const int32_t id = Play(plain);
    AudioVoice* voice = Audio_FindVoiceByInstance(id);
    ASSERT_NE(voice, nullptr);
    struct Case {
        bool end;
        double loopStart, loopEnd, x, stored;
        const char* warning;
    };
    const Case cases[] = {
        {true, 0, 0, -1, 0, "Warning: Loop end (-1.000000) was clipped to 0.000000 as it cannot be less than the loop start (0.000000)\n"},
        {true, 0, 0, 0, 0, nullptr},
        {true, 0.05, 0, 0.02, 0.05, "Warning: Loop end (0.020000) was clipped to 0.050000 as it cannot be less than the loop start (0.050000)\n"},
        {true, 0, 0, 1, 0.125, "Warning: Loop end (1.000000) was clipped to 0.125000 as it cannot be greater than the duration\n"},
        {false, 0, 0, -2, 0, "Warning: Loop start was clipped to 0.000000 as it cannot be negative (-2.000000)\n"},
        {false, 0, 0.05, 0.08, 0.05, "Warning: Loop start (0.080000) was clipped to 0.050000 as it cannot be greater than the loop end (0.050000)\n"},
        {false, 0, 0, 0.5, 0.125, "Warning: Loop start (0.500000) was clipped to 0.125000 as it cannot be greater than the loop end (0.125000)\n"},
    };
    for (const Case& c : cases) {
        voice->loopStart = c.loopStart;
        voice->loopEnd = c.loopEnd;
        TakeLog();
        c.end ? voice->SetLoopEnd(c.x) : voice->SetLoopStart(c.x);
        EXPECT_DOUBLE_EQ(c.end ? voice->GetLoopEnd() : voice->GetLoopStart(), c.stored) << c.x;
        const auto log = TakeLog();
        if (c.warning) {
            ASSERT_EQ(log.size(), 1u) << c.x;
            EXPECT_EQ(log[0].text, c.warning);
        } else {
            EXPECT_TRUE(log.empty()) << c.x;
        }
    }
    // A stopping voice keeps its loop points and reads as none.
    voice->stopping = true;
    voice->SetLoopEnd(0.07);
    EXPECT_EQ(voice->GetLoopEnd(), 0.0);
    EXPECT_TRUE(TakeLog().empty());
}

// ---- Properties of assets and instances ----

bool Logged(const std::vector<vxal_test::LogLine>& log, int level, const std::string& text) {
    for (const auto& line : log) {
        if (line.level == level && line.text == text) return true;
    }
    return false;
}

TEST_F(Voices, GainIsNeverNegativeAndAnAssetFadeMovesItsInstancesEachTick) {
    vxal_test::VirtualClock::Install(vxal_test::VirtualClock::now.load());
    const int32_t id = Play(plain);
    ALsource* source = SourceOf(Audio_FindVoiceByInstance(id));
    float gain = 1.0f;
    ASSERT_EQ(VXAL_AudioSetGain(other, -0.5f, 0), VXAL_OK);
    EXPECT_EQ(VXAL_AudioGetGain(other, &gain), VXAL_OK);
    EXPECT_EQ(gain, 0.0f);
    ASSERT_EQ(VXAL_AudioSetGain(id, -0.5f, 0), VXAL_OK);
    EXPECT_EQ(source->targetGain, 0.0f); // an immediate change reaches the source at once
    ASSERT_EQ(VXAL_AudioSetGain(id, 1.0f, 0), VXAL_OK);
    EXPECT_EQ(source->targetGain, 1.0f);

    // A fade of the asset's gain leaves the source to the tick.
    ASSERT_EQ(VXAL_AudioSetGain(plain, 0.0f, 1000), VXAL_OK);
    EXPECT_EQ(source->targetGain, 1.0f);
    float previous = 1.0f;
    for (int tick = 1; tick <= 4; ++tick) {
        vxal_test::VirtualClock::now += 250000000;
        ASSERT_EQ(VXAL_Tick(), VXAL_OK);
        EXPECT_LT(source->targetGain, previous) << tick;
        EXPECT_NEAR(source->targetGain, 1.0f - 0.25f * tick, 1e-3) << tick;
        previous = source->targetGain;
    }
    EXPECT_EQ(source->targetGain, 0.0f);
    EXPECT_EQ(VXAL_AudioSetGain(400999, 1.0f, 0), VXAL_ERR_NO_SUCH_INSTANCE);
    EXPECT_EQ(VXAL_AudioSetGain(77, 1.0f, 0), VXAL_ERR_NO_SUCH_OBJECT);
}

TEST_F(Voices, PitchIsClippedToWhatTheSourceCanPlay) {
    const int32_t id = Play(plain);
    ALsource* source = SourceOf(Audio_FindVoiceByInstance(id));
    TakeLog();
    ASSERT_EQ(VXAL_AudioSetPitch(plain, 0.0f), VXAL_OK);
    float pitch = 0.0f;
    EXPECT_EQ(VXAL_AudioGetPitch(plain, &pitch), VXAL_OK);
    EXPECT_EQ(pitch, 1.1754944e-38f);
    EXPECT_EQ(source->pitch, 1.0f / 256.0f);
    EXPECT_TRUE(Logged(TakeLog(), 3, "Warning: Source pitch was clipped to 0.003906\n"));
    ASSERT_EQ(VXAL_AudioSetPitch(plain, 1.0f), VXAL_OK);
    ASSERT_EQ(VXAL_AudioSetPitch(id, 3.0f), VXAL_OK);
    EXPECT_EQ(source->pitch, 3.0f);

    // A streamed voice stops at 4, and says why.
    const int32_t music = Play(streamed);
    ASSERT_GT(music, 0);
    ALsource* streamSource = SourceOf(Audio_FindVoiceByInstance(music));
    TakeLog();
    ASSERT_EQ(VXAL_AudioSetPitch(streamed, 2.0f), VXAL_OK);
    ASSERT_EQ(VXAL_AudioSetPitch(music, 4.0f), VXAL_OK);
    EXPECT_EQ(streamSource->pitch, 4.0f);
    const auto log = TakeLog();
    EXPECT_TRUE(Logged(log, 3, "Warning: Source pitch was clipped to 4.000000\n"));
    EXPECT_TRUE(Logged(log, 4, "Note: Compressed sounds have a lower pitch limit than uncompressed sounds\n"));
}

TEST_F(Voices, PlaybackPositionOfAssetsQueuesAndPendingInstances) {
    float seconds = -1.0f;
    // The asset's default position must lie inside its duration.
    ASSERT_EQ(VXAL_AudioSetPlaybackPosition(plain, 0.05f), VXAL_OK);
    EXPECT_EQ(VXAL_AudioGetPlaybackPosition(plain, &seconds), VXAL_OK);
    EXPECT_EQ(seconds, 0.05f);
    EXPECT_EQ(VXAL_AudioSetPlaybackPosition(plain, 0.2f), VXAL_ERR_BAD_VALUE);
    EXPECT_STREQ(VXAL_GetLastError(), "Audio playback position cannot be greater than its duration\n");
    SoundAssetDesc desc;
    desc.name = "unknown";
    desc.kind = 101;
    int32_t unknown = -1;
    ASSERT_EQ(VXAL_SoundAdd(&desc, &unknown), VXAL_OK);
    for (float at : {0.0f, 1.0f}) EXPECT_EQ(VXAL_AudioSetPlaybackPosition(unknown, at), VXAL_ERR_BAD_VALUE);

    int32_t queue = -1;
    ASSERT_EQ(VXAL_QueueCreate(0, 8000, 0, false, &queue), VXAL_OK);
    EXPECT_EQ(VXAL_AudioSetPlaybackPosition(queue, 0.0f), VXAL_ERR_NO_SUCH_OBJECT);
    EXPECT_STREQ(VXAL_GetLastError(), "Audio queues do not support seek operations\n");
    EXPECT_EQ(VXAL_AudioGetPlaybackPosition(queue, &seconds), VXAL_ERR_NO_SUCH_INSTANCE);

    // A pending instance reports where it is going to start.
    SoundPlayParams params;
    params.sound = plain;
    params.offset = 0.025;
    int32_t id = 0;
    ASSERT_EQ(VXAL_SoundPlay(&params, &id), VXAL_OK);
    ASSERT_EQ(SourceOf(Audio_FindVoiceByInstance(id))->state, AL_PENDING);
    EXPECT_EQ(VXAL_AudioGetPlaybackPosition(id, &seconds), VXAL_OK);
    EXPECT_EQ(seconds, 0.025f);
    params.offset = 2.5; // past the end: only the report of a pending start
    ASSERT_EQ(VXAL_SoundPlay(&params, &id), VXAL_OK);
    EXPECT_EQ(VXAL_AudioGetPlaybackPosition(id, &seconds), VXAL_OK);
    EXPECT_EQ(seconds, 2.5f);
    params.offset = -1.0; // none: the asset's default position
    ASSERT_EQ(VXAL_SoundPlay(&params, &id), VXAL_OK);
    EXPECT_EQ(VXAL_AudioGetPlaybackPosition(id, &seconds), VXAL_OK);
    EXPECT_EQ(seconds, 0.05f);

    // Once mixing, the source's own offset; a seek moves it without looking at the duration.
    BeginMixing();
    ASSERT_EQ(VXAL_AudioSetPlaybackPosition(id, 0.075f), VXAL_OK);
    EXPECT_EQ(VXAL_AudioGetPlaybackPosition(id, &seconds), VXAL_OK);
    EXPECT_NEAR(seconds, 0.075f, 1.0f / 44100);

    // A streamed voice drops what is queued and waits for the decoder to refill from there.
    const int32_t music = Play(streamed);
    BeginMixing();
    ASSERT_EQ(VXAL_AudioSetPlaybackPosition(music, 0.05f), VXAL_OK);
    EXPECT_EQ(SourceOf(Audio_FindVoiceByInstance(music))->state, AL_PENDING);
    EXPECT_EQ(Audio_FindVoiceByInstance(music)->startOffset, 0.05f);

    AudioEngineState* state = *GetAudioEngineState();
    *GetAudioEngineState() = nullptr;
    EXPECT_EQ(VXAL_AudioSetPlaybackPosition(plain, 0.0f), VXAL_ERR_NOT_INITIALISED);
    *GetAudioEngineState() = state;
}

TEST_F(Voices, ListenerMaskAndLoopsBelongToInstances) {
    const int32_t id = Play(plain);
    uint32_t mask = 0xABCD;
    EXPECT_EQ(VXAL_AudioGetListenerMask(plain, &mask), VXAL_OK);
    EXPECT_EQ(mask, 0xABCDu); // an asset has none: left as it was
    EXPECT_EQ(VXAL_AudioSetListenerMask(plain, 3), VXAL_ERR_NO_SUCH_INSTANCE);
    ASSERT_EQ(VXAL_AudioSetListenerMask(id, 6), VXAL_OK);
    EXPECT_EQ(VXAL_AudioGetListenerMask(id, &mask), VXAL_OK);
    EXPECT_EQ(mask, 6u);
    EXPECT_EQ(SourceOf(Audio_FindVoiceByInstance(id))->listenerMask, 6u);

    bool loop = true;
    EXPECT_EQ(VXAL_LoopGetState(id, &loop), VXAL_OK);
    EXPECT_FALSE(loop);
    ASSERT_EQ(VXAL_LoopSetState(id, true), VXAL_OK);
    EXPECT_EQ(VXAL_LoopGetState(id, &loop), VXAL_OK);
    EXPECT_TRUE(loop);
    EXPECT_TRUE(SourceOf(Audio_FindVoiceByInstance(id))->looping);
    EXPECT_EQ(VXAL_LoopGetState(plain, &loop), VXAL_ERR_NO_SUCH_INSTANCE);

    // Asset loop points pass on to the asset's playing voices.
    ASSERT_EQ(VXAL_LoopSetStart(plain, 0.02), VXAL_OK);
    ASSERT_EQ(VXAL_LoopSetEnd(plain, 0.08), VXAL_OK);
    double at = 0.0;
    EXPECT_EQ(VXAL_LoopGetEnd(plain, &at), VXAL_OK);
    EXPECT_EQ(at, 0.08);
    EXPECT_EQ(VXAL_LoopGetStart(id, &at), VXAL_OK);
    EXPECT_EQ(at, 0.02);
    ASSERT_EQ(VXAL_LoopSetEnd(id, 0.06), VXAL_OK);
    EXPECT_EQ(VXAL_LoopGetEnd(id, &at), VXAL_OK);
    EXPECT_EQ(at, 0.06);
    EXPECT_EQ(VXAL_LoopGetEnd(plain, &at), VXAL_OK);
    EXPECT_EQ(at, 0.08);

    SoundAssetDesc desc;
    desc.name = "unknown";
    desc.kind = 101;
    int32_t unknown = -1;
    ASSERT_EQ(VXAL_SoundAdd(&desc, &unknown), VXAL_OK);
    EXPECT_EQ(VXAL_LoopSetEnd(unknown, 0.1), VXAL_ERR_FAILED);
    EXPECT_STREQ(VXAL_GetLastError(), "Audio asset did not have a valid duration\n");

    // A queue's instance does not loop.
    int32_t queue = -1, sourceBuffer = 0;
    ASSERT_EQ(VXAL_QueueCreate(0, 8000, 0, false, &queue), VXAL_OK);
    std::vector<uint8_t> data(1600, 0);
    ASSERT_EQ(VXAL_QueueBuffer(queue, data.data(), 11, 0, 800, &sourceBuffer), VXAL_OK);
    const int32_t queued = Play(queue);
    ASSERT_GT(queued, 0);
    EXPECT_EQ(VXAL_LoopSetState(queued, true), VXAL_ERR_NO_SUCH_OBJECT);
    EXPECT_STREQ(VXAL_GetLastError(), "Audio queues do not support looping operations\n");
    EXPECT_EQ(VXAL_LoopSetEnd(queue, 0.01), VXAL_ERR_NO_SUCH_OBJECT);
}

// ---- Debug and utility functions ----

TEST_F(Voices, DebugFunctionsReportSourcesAndConvertDecibels) {
    AudioDebugSignal signal{};
    EXPECT_EQ(VXAL_EngineAcquireDebugSignal(&signal), VXAL_ERR_NOT_ALLOWED);
    EXPECT_STREQ(VXAL_GetLastError(), "Debug mode is not enabled\n");
    EXPECT_EQ(VXAL_EngineReleaseDebugSignal(), VXAL_ERR_NOT_ALLOWED);
    ASSERT_EQ(VXAL_EngineSetDebugMode(1), VXAL_OK);
    EXPECT_EQ(VXAL_EngineAcquireDebugSignal(&signal), VXAL_OK);
    EXPECT_EQ(VXAL_EngineReleaseDebugSignal(), VXAL_OK);

    double value = 0.0;
    EXPECT_EQ(VXAL_DbToLin(-6.0, &value), VXAL_OK);
    EXPECT_NEAR(value, 0.501, 1e-3);
    EXPECT_EQ(VXAL_LinToDb(1.0, &value), VXAL_OK);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(VXAL_LinToDb(0.0, &value), VXAL_OK);
    EXPECT_EQ(value, -std::numeric_limits<double>::infinity());
    bool available = false;
    EXPECT_EQ(VXAL_EngineIsAvailable(&available), VXAL_OK);
    EXPECT_TRUE(available);
    int32_t rate = 0;
    EXPECT_EQ(VXAL_EngineGetOutputRate(&rate), VXAL_ERR_NOT_INITIALISED); // no device here
    EXPECT_EQ(VXAL_DbToLin(0.0, nullptr), VXAL_ERR_NULL_POINTER);

    const int32_t first = Play(plain);
    BeginMixing();
    const int32_t second = Play(other);
    int32_t count = 0;
    ASSERT_EQ(VXAL_EngineGetSourceCount(&count), VXAL_OK);
    ASSERT_EQ(count, 4);
    std::vector<AudioDebugSourceInfo> info(static_cast<size_t>(count));
    for (auto& i : info) i.state = 99;
    ASSERT_EQ(VXAL_EngineGetDebugInfo(info.data()), VXAL_OK);
    const AudioVoice* playing = Audio_FindVoiceByInstance(first);
    const AudioVoice* started = Audio_FindVoiceByInstance(second);
    const AudioDebugSourceInfo& a = info[static_cast<size_t>(playing->sourceIndex)];
    const AudioDebugSourceInfo& b = info[static_cast<size_t>(started->sourceIndex)];
    EXPECT_EQ(a.sourceId, Audio_SourceIdOfSlot(playing->sourceIndex));
    EXPECT_EQ(a.state, 2);
    EXPECT_EQ(b.state, 1);
    EXPECT_EQ(a.gain, 65535);
    EXPECT_EQ(a.linkedSource, -1);
    EXPECT_EQ(a.bufferId, Audio_GetSoundAsset(plain)->deviceBuffer);
    EXPECT_STREQ(a.bufferName, "none"); // nothing named the buffer
    EXPECT_EQ(info[3].state, 0);        // never used
    EXPECT_EQ(info[3].bufferId, -1);
    EXPECT_STREQ(info[3].bufferName, "none");
    VXOpenAL_BufferSetName(Audio_GetSoundAsset(plain)->deviceBuffer, "plain");
    ASSERT_EQ(VXAL_EngineGetDebugInfo(info.data()), VXAL_OK);
    EXPECT_STREQ(a.bufferName, "plain");
}

} // namespace
