// Sync groups through the flat interface on a null device rendered into memory: the list,
// adding tracks, playing them on one frame, pause and resume, stops with fades, looping, and
// a play that fails part-way.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "MixScene.h"
#include "TestMedia.h"
#include "VXAL/src/AudioEngineState.h"
#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_Assets.h"
#include "VXAL/src/Audio_Groups.h"
#include "VXAL/src/Audio_Main.h"
#include "VXAL/src/Audio_SourceIds.h"
#include "VXAL/src/Audio_SyncGroups.h"
#include "VXAL/src/Audio_Voices.h"
#include "VXAL/src/SoundAsset.h"
#include "VXAL/src/SourceCommandQueues.h"
#include "VXAL/src/SyncGroup.h"
#include "VXAL/src/VXAL_Error.h"

namespace {

using vxal_test::Floats;

using vxal_test::TakeLog;

constexpr uint32_t kGroupPeriod = 256;

bool Logged(const std::vector<vxal_test::LogLine>& log, const std::string& text) {
    for (const auto& line : log) {
        if (line.text == text) return true;
    }
    return false;
}

class SyncGroups : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CreateAudioEngineState());
        ASSERT_TRUE((*GetAudioEngineState())->Start());
        Audio_SetSourceCommandQueues(&tracker);
        AudioVoice_ResetSoundIds();
        SetVoices(4);
        int32_t group = -1;
        ASSERT_EQ(VXAL_GroupCreate("default", "", &group), VXAL_OK);
        // 2400 frames at 48000 Hz: 50 ms, a little under ten periods.
        const std::vector<uint8_t> wav =
            vxal_test::BuildWav(vxal_test::WaveLayout(vxal_test::Wave::Sweep, 2400, 1, 48000, 16));
        image = vxal_test::GroupImage(wav);
        sweep = Add("sweep");
        other = Add("other");
        TakeLog();
    }
    void TearDown() override {
        for (SyncGroup*& group : *(*GetAudioEngineState())->GetSyncGroups()) {
            delete group;
            group = nullptr;
        }
        Audio_DeleteSources("TearDown");
        Audio_DeleteVoices();
        Audio_ClearAssetTables();
        Audio_GetGroupManager().Clear();
        Audio_SetSourceCommandQueues(nullptr);
        (*GetAudioEngineState())->StopDecoder();
        DestroyAudioEngineState();
        FadingGainList_Clear();
        TakeLog();
    }
    void SetVoices(int32_t n) {
        (*GetAudioEngineState())->SetVoiceLimit(static_cast<uint64_t>(n));
        Audio_DeleteSources("SetVoices");
        Audio_DeleteVoices();
        Audio_CreateSources(n);
    }
    int32_t Add(const char* name) {
        SoundAssetDesc desc;
        desc.name = name;
        desc.kind = 101;
        desc.indexInGroup = static_cast<int32_t>(Audio_Assets().size());
        int32_t index = -1;
        EXPECT_EQ(VXAL_SoundAdd(&desc, &index), VXAL_OK);
        EXPECT_EQ(VXAL_AssetSetImage(0, desc.indexInGroup, image.data()), VXAL_OK);
        Prepare(Audio_GetSoundAsset(index));
        return index;
    }
    // A group with the given tracks; its id.
    int32_t Group(const std::vector<int32_t>& assets, bool loop = false) {
        int32_t id = -1;
        EXPECT_EQ(VXAL_SyncGroupCreate(loop, &id), VXAL_OK);
        for (int32_t asset : assets) {
            int32_t track = -1;
            EXPECT_EQ(VXAL_SyncGroupAddSound(id, asset, &track), VXAL_OK);
        }
        return id;
    }
    SyncGroup& Get(int32_t id) { return *SyncGroupList::Get(id); }
    // A group of two audible tracks, played for some periods and then fading out.
    int32_t Stopping(int periods) {
        const int32_t id = Group({sweep, other});
        scene.Tick(0);
        EXPECT_EQ(VXAL_SyncGroupPlay(id), VXAL_OK);
        scene.Render(periods);
        EXPECT_EQ(VXAL_SyncGroupStop(id), VXAL_OK);
        EXPECT_EQ(Get(id).GetState(), SyncGroup::kStopping);
        return id;
    }
    int CountStopEvents() {
        EndOfPlaybackEvent event{};
        int stops = 0;
        while (VXAL_PopEndOfPlaybackEvent(&event) == VXAL_OK) stops += event.wasStopped;
        return stops;
    }
    ALsource* SourceOfTrack(int32_t id, size_t track) {
        return scene.Find(Audio_SourceIdOfSlot(Get(id).tracks[track].voice->sourceIndex));
    }

    vxal_test::Scene scene{AL_FORMAT_STEREO_FLOAT32, kGroupPeriod};
    SourceCommandQueues tracker;
    std::vector<uint8_t> image;
    int32_t sweep = -1, other = -1;
};

TEST_F(SyncGroups, ListReusesFreedSlotsAndChecksItsArguments) {
    int32_t a = -1, b = -1, c = -1;
    ASSERT_EQ(VXAL_SyncGroupCreate(false, &a), VXAL_OK);
    ASSERT_EQ(VXAL_SyncGroupCreate(true, &b), VXAL_OK);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(VXAL_SyncGroupFree(a), VXAL_OK);
    ASSERT_EQ(VXAL_SyncGroupCreate(false, &c), VXAL_OK);
    EXPECT_EQ(c, 0);
    EXPECT_TRUE(Get(b).loop);

    bool flag = false;
    int32_t track = -1;
    EXPECT_EQ(VXAL_SyncGroupFree(7), VXAL_ERR_NO_SUCH_OBJECT);
    EXPECT_EQ(VXAL_SyncGroupPlay(-1), VXAL_ERR_NO_SUCH_OBJECT);
    EXPECT_STREQ(VXAL_GetLastError(), "Index did not map to an existing audio sync group\n");
    EXPECT_EQ(VXAL_SyncGroupIsPlaying(0, nullptr), VXAL_ERR_NULL_POINTER);
    EXPECT_EQ(VXAL_SyncGroupAddSound(0, 12345, &track), VXAL_ERR_NO_SUCH_OBJECT);
    EXPECT_STREQ(VXAL_GetLastError(), "Index did not map to an existing audio asset\n");

    // An asset of a group that is not loaded is refused before the sync group is looked at.
    SoundAssetDesc desc;
    desc.name = "elsewhere";
    desc.kind = 101;
    desc.groupId = 1;
    int32_t unloaded = -1;
    ASSERT_EQ(VXAL_SoundAdd(&desc, &unloaded), VXAL_OK);
    EXPECT_EQ(VXAL_SyncGroupAddSound(99, unloaded, &track), VXAL_ERR_NOT_ALLOWED);
    EXPECT_STREQ(VXAL_GetLastError(), "Audio group for asset has not been loaded\n");
    EXPECT_EQ(Get(0).GetTrackCount(), 0u);

    // Without the engine state every function reports it.
    AudioEngineState* state = *GetAudioEngineState();
    *GetAudioEngineState() = nullptr;
    EXPECT_EQ(VXAL_SyncGroupCreate(false, &a), VXAL_ERR_NOT_INITIALISED);
    EXPECT_EQ(VXAL_SyncGroupPlay(0), VXAL_ERR_NOT_INITIALISED);
    EXPECT_EQ(VXAL_SyncGroupIsPaused(0, &flag), VXAL_ERR_NOT_INITIALISED);
    EXPECT_EQ(VXAL_SyncGroupAddSound(0, sweep, &track), VXAL_ERR_NOT_INITIALISED);
    *GetAudioEngineState() = state;
}

TEST_F(SyncGroups, PlayStartsEveryTrackInOneCallWithTheFirstSourceLeading) {
    SetVoices(3);
    const int32_t id = Group({sweep, other, sweep});
    int32_t track = -1;
    scene.Tick(0);
    ASSERT_EQ(VXAL_SyncGroupPlay(id), VXAL_OK);
    SyncGroup& group = Get(id);
    ASSERT_EQ(group.GetState(), SyncGroup::kPlaying);
    ASSERT_EQ(group.sourceIds.size(), 3u);
    EXPECT_EQ(vxal_test::SourceInt(group.sourceIds[0], AL_SYNC_LEADER), -1);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(SourceOfTrack(id, i)->state, AL_PENDING) << i;
        EXPECT_EQ(group.tracks[i].voice->priority, std::numeric_limits<float>::max());
        EXPECT_EQ(group.tracks[i].soundId, static_cast<int32_t>(group.tracks[i].voice->soundId));
        if (i > 0) {
            EXPECT_EQ(vxal_test::SourceInt(group.sourceIds[i], AL_SYNC_LEADER), group.sourceIds[0]);
        }
    }
    // Tracks outrank any later sound: with every voice taken, a new sound finds none.
    SoundPlayParams params;
    params.sound = other;
    params.priority = 1e30;
    int32_t instance = 0;
    EXPECT_EQ(VXAL_SoundPlay(&params, &instance), VXAL_OK);
    EXPECT_EQ(instance, -1);

    bool playing = false, paused = true;
    EXPECT_EQ(VXAL_SyncGroupIsPlaying(id, &playing), VXAL_OK);
    EXPECT_EQ(VXAL_SyncGroupIsPaused(id, &paused), VXAL_OK);
    EXPECT_TRUE(playing);
    EXPECT_FALSE(paused);
    EXPECT_EQ(VXAL_SyncGroupPlay(id), VXAL_OK);
    EXPECT_EQ(VXAL_SyncGroupResume(id), VXAL_OK);
    EXPECT_EQ(VXAL_SyncGroupAddSound(id, other, &track), VXAL_OK);
    EXPECT_EQ(track, 2);
    const auto log = TakeLog();
    EXPECT_TRUE(Logged(log, "Error: Cannot play a sync group that isn't stopped\n"));
    EXPECT_TRUE(Logged(log, "Error: Cannot resume a sync group that isn't paused\n"));
    EXPECT_TRUE(Logged(log, "Error: Cannot add assets to a sync group that isn't stopped\n"));

    int32_t empty = -1;
    ASSERT_EQ(VXAL_SyncGroupCreate(false, &empty), VXAL_OK);
    EXPECT_EQ(VXAL_SyncGroupPlay(empty), VXAL_OK);
    EXPECT_TRUE(Logged(TakeLog(), "Error: Cannot play a sync group that contains no tracks\n"));
}

TEST_F(SyncGroups, TracksSoundOnTheSameFrameAndStayTogetherAcrossPause) {
    // Reference: the sweep alone through the engine.
    std::vector<float> alone;
    {
        const int32_t id = Group({sweep});
        scene.Tick(0);
        ASSERT_EQ(VXAL_SyncGroupPlay(id), VXAL_OK);
        alone = Floats(scene.Render(4));
        ASSERT_EQ(VXAL_SyncGroupStop(id), VXAL_OK);
        scene.Render(1);
        ASSERT_EQ(VXAL_Tick(), VXAL_OK);
        ASSERT_EQ(Get(id).GetState(), SyncGroup::kStopped);
        ASSERT_EQ(VXAL_SyncGroupFree(id), VXAL_OK);
    }
    const int32_t id = Group({sweep, sweep});
    scene.Tick(1000000); // a millisecond into the period: both tracks start on that frame
    ASSERT_EQ(VXAL_SyncGroupPlay(id), VXAL_OK);
    std::vector<float> both = Floats(scene.Render(2));
    ASSERT_EQ(VXAL_SyncGroupPause(id), VXAL_OK);
    EXPECT_EQ(Get(id).GetState(), SyncGroup::kPaused);
    const std::vector<float> silent = Floats(scene.Render(2));
    for (float v : silent) ASSERT_EQ(v, 0.0f);
    ASSERT_EQ(VXAL_SyncGroupResume(id), VXAL_OK);
    const std::vector<float> rest = Floats(scene.Render(2));
    both.insert(both.end(), rest.begin(), rest.end());
    ASSERT_EQ(SourceOfTrack(id, 0)->offset, SourceOfTrack(id, 1)->offset);

    // The pair starts at the tick's place in the first period (48 frames in) and plays exactly
    // twice the lone sweep from there on, frame for frame: neither track is a frame late.
    const size_t shift = 48 * 2; // 48 frames, 2 channels
    for (size_t i = 0; i < shift; ++i) ASSERT_EQ(both[i], 0.0f) << i;
    size_t differences = 0;
    for (size_t i = 0; i + shift < both.size() && i < alone.size(); ++i) differences += both[shift + i] != 2.0f * alone[i];
    EXPECT_EQ(differences, 0u);
    float seconds = -1.0f;
    EXPECT_EQ(VXAL_SyncGroupGetPlaybackPosition(id, &seconds), VXAL_OK);
    EXPECT_GT(seconds, 0.0f);
}

TEST_F(SyncGroups, StopFadesAudibleTracksAndEndsSilentOnesAtOnce) {
    const int32_t id = Stopping(1);
    float seconds = -1.0f;
    EXPECT_EQ(VXAL_SyncGroupGetPlaybackPosition(id, &seconds), VXAL_OK);
    EXPECT_EQ(seconds, 0.0f);
    EXPECT_EQ(VXAL_SyncGroupStop(id), VXAL_OK);
    EXPECT_TRUE(Logged(TakeLog(), "Error: Cannot stop a sync group that isn't playing\n"));
    // Tracks may be added while the fades run.
    int32_t track = -1;
    EXPECT_EQ(VXAL_SyncGroupAddSound(id, sweep, &track), VXAL_OK);
    EXPECT_EQ(track, 2);
    scene.Render(1);
    ASSERT_EQ(VXAL_Tick(), VXAL_OK);
    EXPECT_EQ(Get(id).GetState(), SyncGroup::kStopped);
    // Each track's end-of-playback event reports a stop.
    EXPECT_EQ(CountStopEvents(), 2);

    // Tracks at gain 0 stop at once and the group is stopped straight away.
    ASSERT_EQ(VXAL_SyncGroupPlay(id), VXAL_OK);
    scene.Render(1);
    for (const SyncGroupTrack& t : Get(id).tracks) {
        if (t.voice) VXOpenAL_SourceSetParam(Audio_SourceIdOfSlot(t.voice->sourceIndex), AL_GAIN, 0.0f);
    }
    scene.Render(1); // the mix reaches the silent gain
    ASSERT_EQ(VXAL_SyncGroupStop(id), VXAL_OK);
    EXPECT_EQ(Get(id).GetState(), SyncGroup::kStopped);
    for (const auto& voice : Audio_Voices()) EXPECT_FALSE(voice->active);
}

TEST_F(SyncGroups, PlayWhileStoppingRestartsFromTheStart) {
    const int32_t id = Stopping(2);
    ASSERT_EQ(VXAL_SyncGroupPlay(id), VXAL_OK);
    EXPECT_EQ(Get(id).GetState(), SyncGroup::kPlaying);
    EXPECT_EQ(Get(id).sourceIds.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(SourceOfTrack(id, i)->offset, 0u);
        EXPECT_TRUE(Get(id).tracks[i].voice->active);
    }
}

TEST_F(SyncGroups, ALoopingGroupLoopsEachTrackAndStaysPlaying) {
    const int32_t id = Group({sweep, other}, true);
    scene.Tick(0);
    ASSERT_EQ(VXAL_SyncGroupPlay(id), VXAL_OK);
    for (int i = 0; i < 30; ++i) { // three times the sounds' length
        scene.Render(1);
        ASSERT_EQ(VXAL_Tick(), VXAL_OK);
    }
    EXPECT_EQ(Get(id).GetState(), SyncGroup::kPlaying);
    EXPECT_EQ(SourceOfTrack(id, 0)->offset, SourceOfTrack(id, 1)->offset);
    EXPECT_EQ(SourceOfTrack(id, 0)->state, AL_PLAYING);

    // A group that does not loop falls back to stopped once its tracks have ended.
    ASSERT_EQ(VXAL_SyncGroupStop(id), VXAL_OK);
    scene.Render(1);
    ASSERT_EQ(VXAL_Tick(), VXAL_OK);
    const int32_t once = Group({sweep});
    ASSERT_EQ(VXAL_SyncGroupPlay(once), VXAL_OK);
    for (int i = 0; i < 12; ++i) {
        scene.Render(1);
        ASSERT_EQ(VXAL_Tick(), VXAL_OK);
    }
    EXPECT_EQ(Get(once).GetState(), SyncGroup::kStopped);
}

// A play that runs out of voices part-way gives back the voices it had set up, so they are
// not left flagged active, never started, for ever.
TEST_F(SyncGroups, APlayThatFailsPartWayGivesItsVoicesBack) {
    SetVoices(2);
    const int32_t id = Group({sweep, other, sweep});
    scene.Tick(0);
    ASSERT_EQ(VXAL_SyncGroupPlay(id), VXAL_OK);
    EXPECT_TRUE(Logged(TakeLog(), "Error: Failed to play sync group - could not acquire voice for channel\n"));
    SyncGroup& group = Get(id);
    EXPECT_EQ(group.GetState(), SyncGroup::kStopped);
    EXPECT_TRUE(group.sourceIds.empty());
    for (const SyncGroupTrack& track : group.tracks) EXPECT_EQ(track.voice, nullptr);
    for (const auto& voice : Audio_Voices()) EXPECT_FALSE(voice->active);
    ASSERT_EQ(VXAL_Tick(), VXAL_OK);
    EXPECT_EQ(CountStopEvents(), 2);

    // The voices serve the next sound.
    SoundPlayParams params;
    params.sound = other;
    int32_t instance = 0;
    EXPECT_EQ(VXAL_SoundPlay(&params, &instance), VXAL_OK);
    EXPECT_GT(instance, 0);
}

} // namespace
