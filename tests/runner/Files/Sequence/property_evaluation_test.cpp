// Script edits of keys, keyframes and stores reach the next update's evaluation: the cached
// sample rows of parameter tracks are rebuilt after a property write.
#include <gtest/gtest.h>

#include "Files/Room/Room_Layers.h"
#include "SequenceScriptUtil.h"

namespace {

class PropertyEvaluation : public SequenceScriptTest {
protected:
    CSequence* sequence = nullptr;
    SequenceElement* element = nullptr;
    CSequenceRealTrack* gain = nullptr;
    CRealTrackKey* first = nullptr;
    CRealTrackKey* second = nullptr;

    void SetUp() override {
        SequenceScriptTest::SetUp();
        GameSpeed_SetFPS(60);
        sequence = g_SequenceManager.CreateSequence();
        sequence->length = 60;
        // A group whose node takes its gain from a real track: 0.5 from frame 0, 0.9 from 50.
        auto* group = new CSequenceGroupTrack();
        Sequence_AttachTrack(sequence, group, true);
        gain = new CSequenceRealTrack();
        gain->subType = 5;
        SequenceTrack_AttachTrack(group, gain, true);
        first = AddKey(0, 0.5f);
        second = AddKey(50, 0.9f);
        element = Layer_NewSequenceElement();
        element->id = 5;
        element->sequence = sequence->index;
        ASSERT_TRUE(Sequence_SetupElement(element));
    }
    void TearDown() override {
        Sequence_TeardownElement(element);
        Layer_ReleaseElement(element);
        SequenceScriptTest::TearDown();
    }
    CRealTrackKey* AddKey(float frame, float value) {
        auto* key = new CRealTrackKey();
        key->channel = 0;
        key->value = value;
        gain->GetKeyframeStore()->AddKeyframe(frame, 1, false, false, ChannelMap({key}));
        return key;
    }
    CKeyframeBase* KeyframeAt(int32_t i) { return gain->GetKeyframeStore()->keyframes[i]; }
    // The gain of the group's node after one more update.
    float GainAfterStep() {
        g_SequenceManager.UpdateInstance(element, false);
        CSequenceInstance* in = g_SequenceManager.GetInstance(element->instanceId);
        return in && in->evalRoot ? in->evalRoot->values.gain : -1.0f;
    }
};

TEST_F(PropertyEvaluation, AKeysValueReachesTheNode) {
    EXPECT_FLOAT_EQ(GainAfterStep(), 0.5f);
    SetReal(first, "value", 0.25);
    EXPECT_FLOAT_EQ(GainAfterStep(), 0.25f);
}

TEST_F(PropertyEvaluation, AKeyframesFrameReachesTheNode) {
    EXPECT_FLOAT_EQ(GainAfterStep(), 0.5f);
    SetReal(KeyframeAt(1), "frame", 0.25); // the second keyframe now starts before the head
    EXPECT_FLOAT_EQ(GainAfterStep(), 0.9f);
}

TEST_F(PropertyEvaluation, AStoresKeyframesReachTheNode) {
    EXPECT_FLOAT_EQ(GainAfterStep(), 0.5f);
    SetObjects(gain->GetKeyframeStore(), "keyframes", {KeyframeAt(1)});
    EXPECT_FLOAT_EQ(GainAfterStep(), 0.9f);
}

} // namespace
