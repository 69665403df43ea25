// Audio emitters of a sequence instance: one per audio key with a sound and per key path
// (clip-mask parts and nested sequences included), made once; the instance's Detach, which the
// collector calls, stops the voices and frees the emitters.
#include <gtest/gtest.h>

#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Manager.h"
#include "Files/Sequence/Sequence_Track.h"
#include "runner/Files/Sound/AudioFixture.h"

namespace {

class SequenceAudio : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        GC_CreateGlobalObject(16);
        AddDefaultGroup();
        testsupport::Captured([] { Audio_Init(); });
        ASSERT_EQ(AudioInterfaceState, 1);
    }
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

} // namespace
