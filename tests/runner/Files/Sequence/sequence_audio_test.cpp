// Audio emitters of a sequence instance: one per audio key with a sound and per key path
// (clip-mask parts and nested sequences included), made once; the instance's Detach, which the
// collector calls, stops the voices and frees the emitters. Audio tracks in evaluation: the
// offset a voice starts at, its restart when the head runs against it, and its stop.
#include <gtest/gtest.h>

#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Manager.h"
#include "Files/Sequence/Sequence_Track.h"
#include "Files/Graphics_API/Graphics_Math.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sequence/Sequence_TrackEval.h"
#include "VXAL/TestMedia.h"
#include "VXAL/src/Audio_Assets.h"
#include "VXAL/src/SoundAsset.h"
#include "VXAL/src/VXAL_Error.h"
#include "runner/Files/Sound/AudioFixture.h"

namespace {

class SequenceAudio : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        GC_CreateGlobalObject(16);
        AddDefaultGroup();
        AddSounds();
        testsupport::Captured([] { Audio_Init(); });
        ASSERT_EQ(AudioInterfaceState, 1);
    }
    // Sounds join the default group before audio starts.
    virtual void AddSounds() {}
    void TearDown() override {
        Sequence_Free();
        AudioTest::TearDown();
        SequenceTrackStack_Free();
    }
    static CSequenceAudioTrack* AudioTrack(std::initializer_list<int32_t> sounds) {
        auto* t = new CSequenceAudioTrack();
        float frame = 0;
        for (int32_t sound : sounds) {
            auto* key = new CAudioTrackKey();
            key->channel = 0;
            key->soundIndex = sound;
            KeyframeChannelMap* map = KeyframeChannelMap_Create();
            map->Insert(0, key);
            t->Store()->AddKeyframe(frame++, 1, false, false, map);
        }
        return t;
    }
    static std::vector<int32_t> Emitters(CSequenceInstance* i) {
        std::vector<int32_t> out;
        for (int32_t b = 0; b < i->audioVoices.Capacity(); ++b)
            if (i->audioVoices.Occupied(b)) out.push_back(i->audioVoices.At(b).value.emitter);
        return out;
    }
};

TEST_F(SequenceAudio, OneEmitterPerKeyPathWithASoundMadeOnce) {
    CSequence* s = g_SequenceManager.CreateSequence();
    Sequence_AttachTrack(s, AudioTrack({3, -1, 4}), true);
    auto* clip = new CSequenceClipMaskTrack();
    Sequence_AttachTrack(s, clip, true);
    SequenceTrack_AttachTrack(clip, AudioTrack({5}), true);
    auto* mask = new CSequenceClipMask_MaskTrack();
    SequenceTrack_AttachTrack(clip, mask, true);
    SequenceTrack_AttachTrack(mask, AudioTrack({6}), true);
    CSequenceInstance* instance = g_SequenceManager.CreateInstance();
    {
        SequenceTrackStackGuard top(s);
        instance->CreateAudioEmitters(s->firstTrack);
        instance->CreateAudioEmitters(s->firstTrack);
    }
    EXPECT_EQ(SequenceTrackStack.count, 0);
    std::vector<int32_t> emitters = Emitters(instance);
    EXPECT_EQ(emitters.size(), 4u) << "two keys of the first track, the clip mask's track and the mask's";
    for (int32_t e : emitters) EXPECT_TRUE(Audio_EmitterExists(e));
    for (int32_t b = 0; b < instance->audioVoices.Capacity(); ++b) {
        if (!instance->audioVoices.Occupied(b)) continue;
        EXPECT_EQ(instance->audioVoices.At(b).value.voice, -1);
        EXPECT_EQ(instance->audioVoices.At(b).value.direction, 1);
    }

    instance->Detach();
    for (int32_t e : emitters) EXPECT_FALSE(Audio_EmitterExists(e));
    EXPECT_EQ(instance->audioVoices.Count(), 0);
}

// One audio key from 10 (length 60) in a sequence of length 100 playing 60 frames per second,
// its sound half a second of tone.
class AudioTracks : public SequenceAudio {
protected:
    CSequence* sequence = nullptr;
    CSequenceInstance* instance = nullptr;
    CSequenceAudioTrack* track = nullptr;
    std::vector<uint8_t> wav;

    int32_t sound = -1;

    void AddSounds() override {
        wav = vxal_test::GroupImage(
            vxal_test::BuildWav(vxal_test::WaveLayout(vxal_test::Wave::Sine440, 22050, 1, 44100, 16)));
        SoundAssetDesc desc;
        desc.name = "tone";
        desc.kind = 101;
        desc.groupId = 0;
        desc.indexInGroup = 0;
        ASSERT_EQ(VXAL_SoundAdd(&desc, &sound), VXAL_OK);
        ASSERT_EQ(VXAL_AssetSetImage(0, 0, wav.data()), VXAL_OK);
    }
    void SetUp() override {
        SequenceAudio::SetUp();
        sequence = g_SequenceManager.CreateSequence();
        sequence->length = 100;
        sequence->playbackSpeed = 60;
        track = new CSequenceAudioTrack();
        auto* key = new CAudioTrackKey();
        key->channel = 0;
        key->soundIndex = sound;
        KeyframeChannelMap* map = KeyframeChannelMap_Create();
        map->Insert(0, key);
        track->Store()->AddKeyframe(10, 60, false, false, map);
        Sequence_AttachTrack(sequence, track, true);
        instance = g_SequenceManager.CreateInstance();
        instance->sequenceIndex = sequence->index;
        SequenceTrackStackGuard top(sequence);
        instance->CreateAudioEmitters(sequence->firstTrack);
    }
    SequenceAudioVoice& Voice() {
        for (int32_t b = 0; b < instance->audioVoices.Capacity(); ++b)
            if (instance->audioVoices.Occupied(b)) return instance->audioVoices.At(b).value;
        static SequenceAudioVoice none;
        ADD_FAILURE() << "no voice record";
        return none;
    }
    void Walk(float prevHead, float head, float direction) {
        float world[16];
        Matrix_Identity(world);
        SequenceTrackStackGuard top(sequence);
        TrackEval_WalkTracks(nullptr, sequence, instance, &instance->evalRoot, instance, world, nullptr,
                             sequence->firstTrack, head, prevHead, direction, false);
    }
};

TEST_F(AudioTracks, VoicesStartAtTheHeadsPlaceInTheKey) {
    const struct {
        float prevHead, head, direction, offset;
    } cases[] = {{24, 25, 1, 0.25f}, {51, 50, -1, (10 + 60 - 1 - 50) / 60.0f}};
    for (const auto& c : cases) {
        Walk(c.prevHead, c.head, c.direction);
        SequenceAudioVoice& r = Voice();
        ASSERT_NE(r.voice, -1);
        EXPECT_EQ(r.direction, static_cast<int32_t>(c.direction));
        EXPECT_NEAR(Audio_SoundGetPlaybackPosition(r.voice), c.offset, 1e-4) << c.head;
        EXPECT_EQ(instance->evalRoot->values.kindValues.words[1], r.voice) << "the node shows the voice";
        Walk(c.head, 5, c.direction);
        EXPECT_EQ(r.voice, -1) << "outside the key the voice stops";
    }
    instance->speedScale = 0;
    Walk(10, 10.25f, 1);
    EXPECT_NEAR(Audio_SoundGetPlaybackPosition(Voice().voice), 0.25f, 1e-4) << "no speed: the offset is frames";
}

TEST_F(AudioTracks, AHeadRunningAgainstTheVoiceRestartsIt) {
    Walk(19, 20, 1);
    const int32_t first = Voice().voice;
    ASSERT_NE(first, -1);
    Walk(20, 21, 1);
    EXPECT_EQ(Voice().voice, first) << "moving on keeps the voice";
    Walk(65, 12, 1); // a wrap back to the key's start
    EXPECT_NE(Voice().voice, first);
    EXPECT_NEAR(Audio_SoundGetPlaybackPosition(Voice().voice), 2 / 60.0f, 1e-4);
    const int32_t second = Voice().voice;
    Walk(12, 11, -1); // the direction turned
    EXPECT_NE(Voice().voice, second);
    EXPECT_EQ(Voice().direction, -1);
    track->SetTag(new TagInvisible());
    Walk(11, 10.5f, -1);
    EXPECT_EQ(Voice().voice, -1) << "an invisible track stops its voices";
}

TEST_F(AudioTracks, FinishingStopsTheVoices) {
    // Played once through an element, with the key reaching the end of the sequence.
    track->GetKeyframeStore()->keyframes[0]->length = 90;
    SequenceElement* element = Layer_NewSequenceElement();
    element->sequence = sequence->index;
    ASSERT_TRUE(Sequence_SetupElement(element));
    CSequenceInstance* played = g_SequenceManager.GetInstance(element->instanceId);
    GameSpeed_SetFPS(60);
    played->headPosition = 50;
    g_SequenceManager.UpdateInstance(element, false);
    const auto voiceOf = [&] {
        for (int32_t b = 0; b < played->audioVoices.Capacity(); ++b)
            if (played->audioVoices.Occupied(b)) return played->audioVoices.At(b).value.voice;
        return -2;
    };
    EXPECT_NE(voiceOf(), -1);
    played->headPosition = 99.5f;
    g_SequenceManager.UpdateInstance(element, false);
    EXPECT_TRUE(played->finished);
    EXPECT_EQ(played->headPosition, 100);
    EXPECT_EQ(voiceOf(), -1) << "the finish stops the voice";
    Sequence_TeardownElement(element);
    Layer_ReleaseElement(element);
}

} // namespace
