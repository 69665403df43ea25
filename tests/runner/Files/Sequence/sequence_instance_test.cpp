// What a sequence instance makes: game instances for instance-track keys (made once per key
// path, nested sequences included, overrides before and after the first walk), their release
// when the instance is destroyed, and the binding of event and moment methods after loading.
#include <gtest/gtest.h>

#include "Files/Code/Code_Function.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Main.h"
#include "Files/Sequence/Sequence_Manager.h"
#include "Files/Sequence/Sequence_Track.h"
#include "Files/Sequence/Sequence_TrackEval.h"
#include "Files/Graphics_API/Graphics_Math.h"
#include "runner/Files/Run/CommandFixture.h"

namespace {

void Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

class SequenceInstances : public CommandTest {
protected:
    int32_t object = -1;
    CSequence* sequence = nullptr;
    CSequenceInstance* instance = nullptr;
    CInstanceTrackKey* key = nullptr;

    void SetUp() override {
        CommandTest::SetUp();
        object = DefineObject("actor");
        DefineObject("other");
        sequence = g_SequenceManager.CreateSequence();
        auto* track = new CSequenceInstanceTrack();
        Sequence_AttachTrack(sequence, track, true);
        key = new CInstanceTrackKey();
        key->channel = 0;
        key->objectIndex = object;
        KeyframeChannelMap* map = KeyframeChannelMap_Create();
        map->Insert(0, key);
        track->Store()->AddKeyframe(0, 10, false, false, map);
        instance = g_SequenceManager.CreateInstance();
        instance->sequenceIndex = sequence->index;
    }
    void TearDown() override {
        Sequence_Free();
        CommandTest::TearDown();
        SequenceTrackStack_Free();
    }
    void Walk(int32_t filter = -1, int32_t replacement = -1) {
        SequenceTrackStackGuard top(sequence);
        instance->CreateTrackInstances(sequence->firstTrack, filter, replacement, -1);
        EXPECT_EQ(SequenceTrackStack.count, 1) << "the walk leaves the stack as it found it";
    }
    const SequenceTrackInstance* OnlyRecord() const {
        EXPECT_EQ(instance->trackInstances.Count(), 1);
        for (int32_t b = 0; b < instance->trackInstances.Capacity(); ++b)
            if (instance->trackInstances.Occupied(b)) return &instance->trackInstances.At(b).value;
        return nullptr;
    }
    int32_t Count(int32_t obj) const { return CountMatchingInstances(obj); }
};

TEST_F(SequenceInstances, OneInstancePerKeyPathMadeOnce) {
    Walk();
    const SequenceTrackInstance* record = OnlyRecord();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->key, key);
    EXPECT_TRUE(record->owned);
    CInstance* made = Instance_FindById(record->instanceId);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->object_index, object);
    Walk();
    EXPECT_EQ(Count(object), 1) << "a second walk makes nothing";
    EXPECT_EQ(instance->trackInstances.Count(), 1);
}

TEST_F(SequenceInstances, ANestedSequenceGivesItsKeysTheirOwnPaths) {
    auto* nesting = new CSequenceSequenceTrack();
    Sequence_AttachTrack(sequence, nesting, true);
    for (float frame : {0.0f, 5.0f}) { // the sequence nested twice, and itself once
        auto* nested = new CSequenceTrackKey();
        nested->channel = 0;
        nested->sequence = sequence->index;
        KeyframeChannelMap* map = KeyframeChannelMap_Create();
        map->Insert(0, nested);
        nesting->Store()->AddKeyframe(frame, 1, false, false, map);
    }
    Walk();
    EXPECT_EQ(Count(object), 1) << "a sequence on the path is not entered again";
}

TEST_F(SequenceInstances, OverridesBeforeTheFirstWalk) {
    const int32_t replacement = DefineObject("replacement");
    Walk(object, replacement);
    EXPECT_EQ(Count(object), 0);
    EXPECT_EQ(Count(replacement), 0) << "an object override is made by the next creating walk";
    Walk();
    EXPECT_EQ(Count(object), 0);
    EXPECT_EQ(Count(replacement), 1);

    CInstance* given = Command_CreateInstanceDepth(object, 0, 0, 0, nullptr, nullptr);
    Walk(object, given->id);
    EXPECT_EQ(Count(replacement), 0) << "the owned instance of the old record is destroyed";
    EXPECT_EQ(OnlyRecord()->instanceId, given->id);
    EXPECT_FALSE(OnlyRecord()->owned);
    Walk();
    EXPECT_EQ(Count(object), 1) << "an instance override makes nothing";
}

TEST_F(SequenceInstances, AnOverrideAfterTheFirstWalkDestroysTheMadeInstance) {
    Walk();
    const int32_t madeId = OnlyRecord()->instanceId;
    CInstance* made = Instance_FindById(madeId);
    events.clear();
    Walk(object, 5000);
    EXPECT_TRUE(made->instanceFlags & INSTANCE_DESTROYED);
    EXPECT_EQ(events, (std::vector<std::string>{"1,0:" + std::to_string(madeId), "12,0:" + std::to_string(madeId)}));
}

TEST_F(SequenceInstances, DestroyingTheInstanceDestroysOwnedAndReleasesBound) {
    Walk();
    CInstance* owned = Instance_FindById(OnlyRecord()->instanceId);
    CInstance* bound = Command_CreateInstanceDepth(object, 0, 0, 0, nullptr, nullptr);
    bound->instanceFlags |= INSTANCE_IN_SEQUENCE | INSTANCE_SEQUENCE_TAKEN;
    bound->sequenceInstance = instance;
    SequenceTrackStackGuard top(sequence);
    SequenceTrackStackGuard other(sequence); // a second path to the same key
    instance->trackInstances.Insert(PtrArray_Copy(SequenceTrackStack), SequenceTrackInstance{key, -1, bound->id, false});
    g_SequenceManager.DestroyInstance(instance);
    EXPECT_TRUE(owned->instanceFlags & INSTANCE_DESTROYED);
    EXPECT_FALSE(bound->instanceFlags & INSTANCE_DESTROYED);
    EXPECT_EQ(bound->instanceFlags & (INSTANCE_IN_SEQUENCE | INSTANCE_SEQUENCE_TAKEN), 0u);
    EXPECT_EQ(bound->sequenceInstance, nullptr);
    EXPECT_EQ(g_SequenceManager.GetInstance(0), nullptr);
}

TEST_F(SequenceInstances, DetachingLetsTheInstancesGoButKeepsThem) {
    Walk();
    CInstance* made = Instance_FindById(OnlyRecord()->instanceId);
    made->instanceFlags |= INSTANCE_IN_SEQUENCE | INSTANCE_SEQUENCE_TAKEN;
    instance->DetachTrackInstances();
    EXPECT_EQ(made->instanceFlags & (INSTANCE_IN_SEQUENCE | INSTANCE_SEQUENCE_TAKEN), 0u);
    EXPECT_EQ(OnlyRecord()->instanceId, made->id);
}

TEST_F(SequenceInstances, PreparationBindsEventAndMomentMethods) {
    Function_Add("seq_prepare_step", Nothing, 0, false);
    int32_t step = -1;
    ASSERT_TRUE(Function_Find("seq_prepare_step", &step));
    sequence->eventFunctions.Insert(3, step);
    sequence->eventFunctions.Insert(9, step); // no event has that number
    auto moment = [&](float frame, std::initializer_list<const char*> names) {
        KeyframeChannelMap* map = KeyframeChannelMap_Create();
        int32_t channel = 0;
        std::vector<CMomentEventKey*> keys;
        for (const char* name : names) {
            auto* k = new CMomentEventKey();
            k->channel = channel++;
            k->scriptName = MemoryManager_Strdup(name);
            map->Insert(k->channel, k);
            keys.push_back(k);
        }
        sequence->momentKeyframes->AddKeyframe(frame, 0, false, false, map);
        return keys;
    };
    std::vector<CMomentEventKey*> two = moment(1, {"seq_prepare_step", "seq_prepare_step"});
    std::vector<CMomentEventKey*> missing = moment(2, {"no_such_function"});
    sequence->momentKeyframes->AddKeyframe(3, 0, false, false, KeyframeChannelMap_Create()); // no keys
    ASSERT_TRUE(Sequence_Prepare());

    RValue* stepMember = VXObjectBase_FindNamedMember(sequence, "event_step");
    ASSERT_NE(stepMember, nullptr);
    EXPECT_EQ(RValue_Kind(stepMember), VALUE_OBJECT);
    EXPECT_TRUE(stepMember->obj->IsMethod());
    EXPECT_EQ(RValue_ToReal(VXObjectBase_FindNamedMember(sequence, "event_create")), -1.0);
    EXPECT_EQ(RValue_ToReal(VXObjectBase_FindNamedMember(sequence, "event_broadcast_message")), -1.0);

    CMomentEventKey* first = sequence->momentKeyframes->KeyframeAt(0)->GetFirstKey();
    CMomentEventKey* second = first == two[0] ? two[1] : two[0];
    EXPECT_EQ(RValue_Kind(VXObjectBase_FindNamedMember(first, "event")), VALUE_OBJECT);
    EXPECT_EQ(RValue_ToReal(VXObjectBase_FindNamedMember(second, "event")), -1.0) << "only the first key";
    EXPECT_EQ(first->scriptName, nullptr);
    EXPECT_STREQ(second->scriptName, "seq_prepare_step") << "the other keys keep their names";
    EXPECT_EQ(RValue_ToReal(VXObjectBase_FindNamedMember(missing[0], "event")), -1.0);
    EXPECT_EQ(missing[0]->scriptName, nullptr) << "found or not, the name is used up";
}

TEST_F(SequenceInstances, TheActiveKeysInstanceTakesTheDecomposedWorldMatrix) {
    Walk();
    CInstance* made = Instance_FindById(OnlyRecord()->instanceId);
    ASSERT_NE(made, nullptr);
    // Mirrored in x at (30, 40), the node unrotated, with a red multiplier of 1.5.
    float world[16];
    Matrix_Identity(world);
    world[0] = -1;
    world[12] = 30;
    world[13] = 40;
    TrackEvalValues values{};
    TrackEvalValues_Init(values);
    values.passMask = (uint64_t{1} << 8) | (uint64_t{1} << 10) | (uint64_t{1} << 14) | (uint64_t{1} << 15);
    values.colormultiply[0] = 1.5f;
    values.colormultiply[3] = 0.5f;
    const auto walk = [&](float head) {
        SequenceTrackStackGuard top(sequence);
        SequenceTrackStackGuard trackLevel(sequence->firstTrack);
        TrackEval_InstanceTrack(TrackEvalContext{nullptr, sequence, instance, head, head, 1, world}, &values,
                                sequence->firstTrack);
    };
    walk(5);
    EXPECT_EQ(values.kindValues.words[0], made->id);
    EXPECT_EQ(made->image_xscale, -1);
    EXPECT_EQ(made->image_yscale, 1);
    EXPECT_EQ(made->image_angle, -360);
    EXPECT_EQ(made->x, 30);
    EXPECT_EQ(made->y, 40);
    EXPECT_EQ(made->image_blend & 0xFF, 126u) << "the low 8 bits of 382";
    EXPECT_EQ(made->image_blend >> 8, 0xFFFFu);
    EXPECT_EQ(made->image_alpha, 0.5f);
    EXPECT_TRUE(made->instanceFlags & INSTANCE_IN_SEQUENCE);
    EXPECT_TRUE(made->instanceFlags & INSTANCE_VISIBLE);
    walk(20); // after the only key: hidden
    EXPECT_EQ(values.kindValues.words[0], -4);
    EXPECT_FALSE(made->instanceFlags & INSTANCE_VISIBLE);
    TrackEvalValues_Destroy(values);
}

} // namespace
