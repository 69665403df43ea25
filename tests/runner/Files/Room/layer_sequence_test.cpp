// Sequence element built-ins over the sequence manager's instances: placement and its dirty
// flags, the playback of the element's instance (head position clamps, play rewinds), destroy in
// the current and another room, and sequence_instance_exists.
#include <cmath>

#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Room/Room_Main.h"
#include "Files/Room/Room_SequenceServices.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Manager.h"
#include "runner/Files/Room/LayerBuiltinFixture.h"

namespace {

// The sequences' destroy events: the sequence instance each ran on.
std::vector<VXObjectBase*> g_Destroyed;

RValue& RecordDestroy(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    g_Destroyed.push_back(reinterpret_cast<VXObjectBase*>(self));
    return result;
}

using datafile::LayerKind;

class LayerSequenceTest : public LayerBuiltinTest {
protected:
    void SetUp() override {
        LayerBuiltinTest::SetUp();
        g_Destroyed.clear();
        StartGame({Layer("Assets", 12, LayerKind::Assets, 100)}, {Layer("Far", 20, LayerKind::Assets, 50)});
        // Sequence 3 has length 60 and records its destroy event; sequence 9 does not exist.
        for (int32_t i = 0; i < 4; ++i) g_SequenceManager.CreateSequence()->length = 60;
        RValue method;
        method.flags = 0;
        RValue_InitMethod(&method, RecordDestroy, nullptr);
        g_SequenceManager.GetSequence(3)->AddNamedValue("event_destroy", &method, 0);
        RValue_Release(&method);
    }
    void TearDown() override {
        Sequence_Free();
        LayerBuiltinTest::TearDown();
    }
    // A sequence element of the current room, with its instance unless `withInstance` is false.
    double Element(int32_t sequence, bool withInstance = true, CRoom* room = nullptr, int32_t layerId = 12) {
        room = room ? room : g_CurrentRoom;
        SequenceElement* e = Layer_NewSequenceElement();
        e->sequence = sequence;
        const double id = Layer_AddElement(room, Layer_FindById(room, layerId), e, room == g_CurrentRoom);
        if (!withInstance) {
            g_SequenceManager.DestroyInstance(g_SequenceManager.GetInstance(e->instanceId));
            e->instanceId = -1;
        }
        return id;
    }
    SequenceElement* Get(double id) {
        return static_cast<SequenceElement*>(Layer_FindElement(g_CurrentRoom, static_cast<int32_t>(id), nullptr));
    }
    CSequenceInstance* InstanceOf(double id) { return g_SequenceManager.GetInstance(Get(id)->instanceId); }
};

TEST_F(LayerSequenceTest, PlacementSettersSetDirtyBitsAndWarnOnMisses) {
    double id = Element(3, false);
    const struct {
        const char* setter;
        const char* getter;
        uint64_t bit;
    } rows[] = {
        {"layer_sequence_x", "layer_sequence_get_x", 0x4000},
        {"layer_sequence_y", "layer_sequence_get_y", 0x4000},
        {"layer_sequence_xscale", "layer_sequence_get_xscale", 0x8000},
        {"layer_sequence_yscale", "layer_sequence_get_yscale", 0x8000},
        {"layer_sequence_angle", "layer_sequence_get_angle", 0x100},
        {"layer_sequence_alpha", nullptr, 0x400},
        {"layer_sequence_blend", nullptr, 0x400},
    };
    for (const auto& r : rows) {
        Get(id)->dirtyFlags = 0;
        EXPECT_EQ(Number(r.setter, {Real(id), Real(7)}), -1);
        EXPECT_EQ(Get(id)->dirtyFlags, r.bit) << r.setter;
        if (r.getter) {
            EXPECT_EQ(Number(r.getter, {Real(id)}), 7) << r.getter;
            EXPECT_EQ(Number(r.getter, {Real(99999)}), -1) << r.getter;
        }
        EXPECT_EQ(Warning(r.setter, {Real(99999), Real(1)}),
                  std::string(r.setter) + "() - invalid sequence element specified");
    }
    EXPECT_EQ(Error("layer_sequence_x", {Real(id)}), "layer_sequence_x() - wrong number of arguments");
    // Without an instance the instance built-ins miss silently with their presets.
    ErrorOnWarning = true;
    EXPECT_EQ(Number("layer_sequence_get_headdir", {Real(id)}), 1);
    EXPECT_EQ(Number("layer_sequence_get_headpos", {Real(id)}), -1);
    EXPECT_EQ(Number("layer_sequence_is_paused", {Real(id)}), -1);
    EXPECT_EQ(Number("layer_sequence_is_finished", {Real(99999)}), -1);
    EXPECT_EQ(Number("layer_sequence_headpos", {Real(id), Real(5)}), -1);
    ErrorOnWarning = false;
}

TEST_F(LayerSequenceTest, HeadPositionClampsAndSetsItsBitOnChange) {
    double id = Element(3);
    const struct {
        double value, stored;
    } cases[] = {{-5, 0}, {std::nan(""), 0}, {12.5, 12.5}, {60, 60}, {75, 60}};
    for (const auto& c : cases) {
        Number("layer_sequence_headpos", {Real(id), Real(c.value)});
        EXPECT_EQ(Number("layer_sequence_get_headpos", {Real(id)}), c.stored) << c.value;
        EXPECT_EQ(InstanceOf(id)->prevHeadPosition, c.stored);
    }
    Get(id)->dirtyFlags = 0;
    Number("layer_sequence_headpos", {Real(id), Real(60)});
    EXPECT_EQ(Get(id)->dirtyFlags, 0u) << "the same position again";
    Number("layer_sequence_headpos", {Real(id), Real(10)});
    EXPECT_EQ(Get(id)->dirtyFlags, 0x1000000000000ull);
    // A sequence that does not exist has no upper clamp.
    double other = Element(9);
    Number("layer_sequence_headpos", {Real(other), Real(500)});
    EXPECT_EQ(Number("layer_sequence_get_headpos", {Real(other)}), 500);
}

TEST_F(LayerSequenceTest, DirectionSpeedPauseAndPlayRewinds) {
    double id = Element(3);
    Number("layer_sequence_headdir", {Real(id), Real(-2)});
    EXPECT_EQ(Number("layer_sequence_get_headdir", {Real(id)}), -1);
    Number("layer_sequence_headdir", {Real(id), Real(0)});
    EXPECT_EQ(Number("layer_sequence_get_headdir", {Real(id)}), -1) << "0 keeps the direction";
    Number("layer_sequence_speedscale", {Real(id), Real(2.5)});
    EXPECT_EQ(Number("layer_sequence_get_speedscale", {Real(id)}), 2.5);
    EXPECT_EQ(Get(id)->speedScale, 1) << "the element's own value stays";
    Number("layer_sequence_pause", {Real(id)});
    EXPECT_EQ(Number("layer_sequence_is_paused", {Real(id)}), 1);
    EXPECT_EQ(Number("layer_sequence_get_length", {Real(id)}), 60);

    const struct {
        int32_t sequence;
        float direction;
        double rewound;
    } rewinds[] = {{3, -1, 59}, {3, 1, 0}, {9, -1, 30}};
    for (const auto& r : rewinds) {
        CSequenceInstance& p = *InstanceOf(id);
        p.sequenceIndex = r.sequence;
        p.headDirection = r.direction;
        p.headPosition = p.prevHeadPosition = 30;
        p.finished = true;
        Number("layer_sequence_play", {Real(id)});
        EXPECT_FALSE(p.finished);
        EXPECT_FALSE(p.paused);
        EXPECT_EQ(p.headPosition, r.rewound) << r.sequence << " " << r.direction;
        EXPECT_EQ(p.prevHeadPosition, r.rewound);
    }
}

TEST_F(LayerSequenceTest, DestroyRunsTheEventAndRemovesByRoom) {
    double id = Element(3);
    Number("layer_sequence_destroy", {Real(id)});
    EXPECT_EQ(g_Destroyed, std::vector<VXObjectBase*>{InstanceOf(id)});
    ASSERT_NE(Get(id), nullptr) << "linked until the phase ends";
    EXPECT_EQ(Number("layer_sequence_exists", {Text("Assets"), Real(id)}), 0);
    // Still counted by sequence_instance_exists until it goes.
    Run("sequence_instance_exists", {Real(3)});
    EXPECT_EQ(RValue_Kind(&call.result), VALUE_BOOL);
    EXPECT_TRUE(RValue_ToBool(&call.result));
    EXPECT_FALSE(RValue_ToBool(&Run("sequence_instance_exists", {Real(4)})));
    Layer_RemovePendingElements();
    EXPECT_EQ(Get(id), nullptr);
    EXPECT_FALSE(RValue_ToBool(&Run("sequence_instance_exists", {Real(3)})));

    // Another room: an element of any kind with the id goes at once.
    Run("layer_set_target_room", {Real(1)});
    CRoom* second = Room_GetByIndex(1);
    SpriteElement* sprite = Layer_NewSpriteElement();
    int32_t spriteId = Layer_AddElement(second, Layer_FindById(second, 20), sprite, false);
    Number("layer_sequence_destroy", {Real(spriteId)});
    EXPECT_EQ(Layer_FindElement(second, spriteId, nullptr), nullptr);
}

TEST_F(LayerSequenceTest, ExistsAndCreateMisses) {
    double id = Element(3, false);
    EXPECT_EQ(Number("layer_sequence_exists", {Text("Assets"), Real(id)}), 1);
    EXPECT_EQ(Error("layer_sequence_exists", {Text("Assets"), RValue{}}), "<no error>");
    EXPECT_EQ(Number("layer_sequence_exists", {Text("Assets"), RValue{}}), 0);
    EXPECT_EQ(Error("layer_sequence_create", {Text("nope"), Real(0), Real(0), Text("seq")}),
              "layer_sequence_create() - could not find specified layer in current room");
    EXPECT_EQ(Error("layer_sequence_create", {Text("Assets"), Real(0), Real(0), Text("seq")}),
              "layer_sequence_create() - couldn't find specified sequence\n");
    EXPECT_EQ(Error("sequence_instance_exists", {}), "sequence_instance_exists() - wrong number of arguments");
}

} // namespace
