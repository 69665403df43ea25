// Sprites whose frames their embedded sequence drives: an instance steps by the keyframe timing,
// its messages reach the Broadcast Message event and a wrap raises Animation End; a room sprite
// element moves through the keyframes; sprite_set_speed and sprite_get_info see the sequence.
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Function.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Resource_Asset.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Manager.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "datafile/DataFileWriter.h"
#include "datafile/SpriteWriter.h"
#include "runner/BuiltinCall.h"
#include "runner/Files/Run/RunFixture.h"

namespace {

class SpriteSequenceTest : public RunTest {
protected:
    std::vector<uint8_t> image;
    int32_t sprite = -1;

    void TearDown() override {
        Sequence_ClearMessageEvents();
        Function_FreeAll();
        RunTest::TearDown();
        Sprite_FreeAll();
        GameData_SetImage(nullptr, 0);
    }

    // "spr_walk": four frames that its sequence of 8 frames plays at one frame per step, two
    // frames per keyframe showing images 0 to 3, with the messages "step" and "land" at frame 3.
    void LoadSprite() {
        datafile::Writer w;
        datafile::SpriteEntry s;
        s.name = "spr_walk";
        s.width = 10, s.height = 8, s.bboxRight = 9, s.bboxBottom = 7;
        s.version = 2;
        s.playbackSpeed = 1, s.playbackSpeedType = 1;
        s.frames = {datafile::Label{}, datafile::Label{}, datafile::Label{}, datafile::Label{}};
        datafile::SequenceEntry walk;
        walk.name = "walk";
        walk.loopmode = 1;
        walk.playbackSpeed = 1, walk.playbackSpeedType = 1;
        walk.length = 8;
        datafile::SequenceTrackEntry frames;
        frames.kind = "SpriteFramesTrack";
        for (int32_t i = 0; i < 4; ++i) {
            datafile::SequenceKeyframeEntry k;
            k.frame = float(2 * i), k.length = 2;
            k.keys = {datafile::SequenceKeyEntry{}};
            k.keys[0].index = i;
            frames.keyframes.push_back(k);
        }
        walk.tracks = {frames};
        datafile::SequenceKeyframeEntry message;
        message.frame = 3, message.length = 1;
        message.keys = {datafile::SequenceKeyEntry{}};
        message.keys[0].messages = {"step", "land"};
        walk.messages = {message};
        s.sequence = {walk};
        datafile::WriteSprites(w, {s});
        image = w.Build();
        GameData_SetImage(image.data(), uint32_t(image.size()));
        uint32_t length = 0;
        for (size_t at = 8; at + 8 <= image.size(); at += 8 + length) {
            std::memcpy(&length, &image[at + 4], 4);
            if (std::memcmp(&image[at], "SPRT", 4) == 0) {
                ASSERT_TRUE(Sprite_LoadChunk(&image[at + 8], length, image.data()));
                break;
            }
        }
        sprite = Sprite_Find("spr_walk");
        ASSERT_GE(sprite, 0);
        ASSERT_NE(Sprite_GetByIndex(sprite)->sequence, nullptr);
    }
    CInstance* Start(std::vector<TestHandler> handlers) {
        LoadSprite();
        return StartWithObject("obj_walker", std::move(handlers));
    }
    int Count(const std::string& line) const { return int(std::count(trace.begin(), trace.end(), line)); }
};

TEST_F(SpriteSequenceTest, AnInstanceStepsByTheKeyframesAndHearsItsMessages) {
    CInstance* walker = Start({{7, 7, {}}, {7, 76, {}}});
    ASSERT_NE(walker, nullptr);
    walker->image_index = 5;
    walker->sequenceHead = 5;
    walker->SetSpriteIndex(sprite);
    EXPECT_EQ(walker->sequenceHead, 0) << "a frame past the sprite's starts at the first keyframe";
    EXPECT_EQ(walker->image_index, 0);

    // Across a keyframe the frame moves toward the next keyframe's image.
    const float frames[] = {0.5f, 1, 1.5f, 2};
    for (float expected : frames) {
        CInstance_AdvanceAnimation(walker);
        EXPECT_FLOAT_EQ(walker->image_index, expected) << "head " << walker->sequenceHead;
    }
    EXPECT_EQ(walker->sequenceHead, 4);
    Sequence_DispatchSpriteMessageEvents();
    Sequence_ClearMessageEvents();
    EXPECT_EQ(Count("event 7 76 100000"), 2) << "one Broadcast Message per message passed";
    EXPECT_EQ(Count("event 7 7 100000"), 0);

    for (int k = 0; k < 4; ++k) CInstance_AdvanceAnimation(walker);
    EXPECT_EQ(walker->sequenceHead, 0) << "the loop wraps the head";
    EXPECT_EQ(Count("event 7 7 100000"), 1) << "the wrap raises Animation End";

    // A script that sets image_index moves the head to that frame's keyframe first.
    walker->image_index = 3;
    CInstance_AdvanceAnimation(walker);
    EXPECT_EQ(walker->sequenceHead, 7);
    EXPECT_FLOAT_EQ(walker->image_index, 3.5f);

    // The sequence's speed drives the instance from the next step on.
    Resource_RegisterBuiltins();
    BuiltinCall call;
    RValue id, speed, type;
    id.flags = speed.flags = type.flags = 0;
    RValue_InitReal(&id, sprite);
    RValue_InitReal(&speed, 2);
    RValue_InitReal(&type, 1);
    call.Run("sprite_set_speed", {id, speed, type});
    EXPECT_EQ(Sprite_GetByIndex(sprite)->sequence->playbackSpeed, 2);
    EXPECT_EQ(call.Run("sprite_get_speed", {id}).real, 2);
    CInstance_AdvanceAnimation(walker);
    EXPECT_EQ(walker->sequenceHead, 1) << "7 + 2 wraps to 1";
    EXPECT_EQ(Count("event 7 7 100000"), 2);
}

TEST_F(SpriteSequenceTest, ARoomSpriteElementShowsTheKeyframeUnderItsHead) {
    Start({{7, 76, {}}});
    CRoomLayer* layer = Layer_Create(g_CurrentRoom, 0, nullptr, LAYER_KIND_ROOM);
    auto* element = static_cast<SpriteElement*>(Layer_NewElement(LAYER_ELEMENT_SPRITE));
    element->sprite = sprite;
    Layer_AddElement(g_CurrentRoom, layer, element, false);
    const float shown[] = {0, 1, 1, 2, 2, 3, 3, 0};
    for (float expected : shown) {
        g_CurrentRoom->UpdateLayerScroll();
        EXPECT_EQ(element->imageIndex, expected) << "head " << element->frameTime << ", whole frames only";
    }
    EXPECT_EQ(element->frameTime, 0) << "the loop wrapped the head";
    Sequence_DispatchSpriteMessageEvents();
    EXPECT_EQ(Count("event 7 76 100000"), 2);
}

TEST_F(SpriteSequenceTest, SpriteInfoDescribesTheSequence) {
    LoadSprite();
    Graphics_RegisterBuiltins();
    BuiltinCall call;
    RValue id;
    id.flags = 0;
    RValue_InitReal(&id, sprite);
    RValue& info = call.Run("sprite_get_info", {id});
    ASSERT_EQ(RValue_Kind(&info), VALUE_OBJECT);
    auto member = [](const RValue& v, const char* name) { return VXObjectBase_FindNamedMember(v.obj, name); };
    EXPECT_EQ(member(info, "frame_speed")->real, 1);
    EXPECT_EQ(member(info, "frame_type")->real, 1);
    RValue* messages = member(info, "messages");
    ASSERT_EQ(RValue_Kind(messages), VALUE_ARRAY);
    ASSERT_EQ(messages->arr->length, 2);
    EXPECT_EQ(member(messages->arr->items[1], "frame")->real, 3);
    EXPECT_STREQ(RValue_StringOrEmpty(member(messages->arr->items[1], "message")), "land");
    RValue* frames = member(info, "frame_info");
    ASSERT_EQ(RValue_Kind(frames), VALUE_ARRAY);
    ASSERT_EQ(frames->arr->length, 4);
    const RValue& second = frames->arr->items[1];
    EXPECT_EQ(member(second, "frame")->real, 2);
    EXPECT_EQ(member(second, "duration")->real, 2);
    EXPECT_EQ(member(second, "image_index")->real, 1);
}

} // namespace
