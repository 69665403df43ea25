// Sequence playback: the loop modes, the head's advance by speed type, paused and finished
// instances, evaluation at the element's place, and the instances an instance track drives.
#include <gtest/gtest.h>

#include <cmath>

#include "Files/Graphics_API/Graphics_Math.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_SequenceServices.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Manager.h"
#include "Files/Sequence/Sequence_Track.h"
#include "SequenceTestUtil.h"

namespace {

class Playback : public SequenceTest {
protected:
    CSequence* sequence = nullptr;
    SequenceElement* element = nullptr;
    void SetUp() override {
        SequenceTest::SetUp();
        GameSpeed_SetFPS(60);
        sequence = g_SequenceManager.CreateSequence();
        sequence->length = 60;
        element = Layer_NewSequenceElement();
        element->id = 5;
        element->sequence = sequence->index;
        ASSERT_TRUE(Sequence_SetupElement(element));
    }
    void TearDown() override {
        Sequence_TeardownElement(element);
        Layer_ReleaseElement(element);
        SequenceTest::TearDown();
    }
    CSequenceInstance* Instance() const { return g_SequenceManager.GetInstance(element->instanceId); }
    void Step(bool drawOnly = false) { g_SequenceManager.UpdateInstance(element, drawOnly); }
};

TEST_F(Playback, LoopModes) {
    const struct {
        int32_t mode;
        float head, direction;
        float wrapped, newDirection;
        bool finished, wrappedFlag;
    } cases[] = {
        {0, 61.5f, 1, 60, 1, true, true},     {0, -3, 1, 0, 1, false, false},   {0, 61.5f, -1, 60, -1, false, false},
        {0, 30, 1, 30, 1, false, false},      {1, 61.5f, 1, 1.5f, 1, false, true}, {1, -0.5f, 1, 59.5f, 1, false, true},
        {1, 60, 1, 0, 1, false, true},        {2, 61.5f, 1, 58.5f, -1, false, true}, {2, -2, -1, 2, 1, false, true},
        {2, 125, 1, 5, 1, false, true},       {2, 60, 1, 60, -1, false, true},   {7, 99, 1, 99, 1, false, false},
    };
    for (const auto& c : cases) {
        sequence->loopmode = c.mode;
        float head = c.head, direction = c.direction;
        bool finished = true, wrapped = false;
        CSequence::WrapHeadPosition(sequence, &head, &direction, &finished, &wrapped);
        EXPECT_EQ(head, c.wrapped) << c.mode << " " << c.head;
        EXPECT_EQ(direction, c.newDirection) << c.mode << " " << c.head;
        EXPECT_EQ(finished, c.finished) << c.mode << " " << c.head;
        EXPECT_EQ(wrapped, c.wrappedFlag) << c.mode << " " << c.head;
    }
    for (int32_t mode : {0, 1, 2}) {
        sequence->loopmode = mode;
        float head = NAN, direction = 1;
        bool finished = false, wrapped = false;
        CSequence::WrapHeadPosition(sequence, &head, &direction, &finished, &wrapped);
        EXPECT_TRUE(std::isnan(head)) << "a head that is not a number changes nothing";
        EXPECT_FALSE(wrapped);
    }
}

TEST_F(Playback, HeadAdvancesBySpeedTypeAndScale) {
    const struct {
        float speed;
        int32_t type;
        float scale, advance;
    } cases[] = {{30, 0, 1, 0.5f}, {2, 1, 1, 2}, {2, 1, -1, -2}};
    for (const auto& c : cases) {
        sequence->playbackSpeed = c.speed;
        sequence->playbackSpeedType = c.type;
        sequence->loopmode = 1;
        CSequenceInstance* i = Instance();
        i->speedScale = c.scale;
        i->headPosition = 10;
        Step();
        EXPECT_EQ(i->headPosition, 10 + c.advance) << c.speed << " " << c.type;
        EXPECT_EQ(i->prevHeadPosition, 10);
        EXPECT_TRUE(i->started);
    }
}

TEST_F(Playback, PlayOnceFinishesAndPausedOrDrawTimeUpdatesMoveOnlyWhenTheElementChanged) {
    sequence->playbackSpeed = 30;
    sequence->playbackSpeedType = 1;
    CSequenceInstance* i = Instance();
    i->headPosition = 45;
    Step();
    EXPECT_EQ(i->headPosition, 60);
    EXPECT_TRUE(i->finished);
    Step();
    EXPECT_EQ(i->headPosition, 60) << "finished: no update";

    i->finished = false;
    i->headPosition = 10;
    i->Pause();
    Step();
    EXPECT_EQ(i->headPosition, 10) << "paused: no advance";
    auto* group = new CSequenceGroupTrack();
    Sequence_AttachTrack(sequence, group, true);
    element->x = 40;
    element->dirtyFlags = uint64_t{1} << 14;
    Step();
    EXPECT_EQ(i->headPosition, 10) << "paused: evaluated at the new place without advancing";
    ASSERT_NE(i->evalRoot, nullptr);
    EXPECT_EQ(element->dirtyFlags, 0u);
    Step(true);
    i->Play();
    Step(true);
    EXPECT_EQ(i->headPosition, 10) << "a draw-time update never advances";
    Step();
    EXPECT_EQ(i->headPosition, 40);
}

TEST_F(Playback, PathsKeysAndStackStayBalancedOverUpdates) {
    auto* group = new CSequenceGroupTrack();
    Sequence_AttachTrack(sequence, group, true);
    auto* inner = new CSequenceGroupTrack();
    SequenceTrack_AttachTrack(group, inner, true);
    sequence->loopmode = 1;
    for (int32_t n = 0; n < 5; ++n) Step();
    EXPECT_EQ(SequenceTrackStack.count, 0);
    CSequenceInstance* i = Instance();
    ASSERT_NE(i->evalRoot, nullptr);
    EXPECT_EQ(i->evalRoot->track, group);
    ASSERT_NE(i->evalRoot->firstChild, nullptr);
    EXPECT_EQ(i->evalRoot->firstChild->track, inner);
    EXPECT_EQ(i->evalRoot->next, nullptr);
}

TEST_F(Playback, SpriteFramesFromASequenceWrapIntoTheKeyframes) {
    auto* frames = new CSequenceSpriteFramesTrack();
    Sequence_AttachTrack(sequence, frames, true);
    float wrapped = -1, time = -1;
    EXPECT_FALSE(Sequence_SpriteFramesTime(sequence, 7.5f, &wrapped, &time)) << "no keyframes";
    for (int32_t i = 0; i < 4; ++i) frames->GetKeyframeStore()->AddKeyframe(2.0f * i, 2, false, false, nullptr);
    ASSERT_TRUE(Sequence_SpriteFramesTime(sequence, 7.5f, &wrapped, &time));
    EXPECT_EQ(wrapped, 3.5f);
    EXPECT_EQ(time, 7) << "the middle of the fourth keyframe";
    ASSERT_TRUE(Sequence_SpriteFramesTime(sequence, -0.5f, &wrapped, &time));
    EXPECT_EQ(wrapped, 3.5f);
    EXPECT_EQ(Sequence_GetLength(sequence->index, &time), true);
    EXPECT_EQ(time, 60);
    EXPECT_EQ(Sequence_IndexOf(sequence), sequence->index);
    EXPECT_EQ(Sequence_IndexOf(nullptr), -1);
}

} // namespace
