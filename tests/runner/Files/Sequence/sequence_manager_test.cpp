// The sequence manager: slots taken and given back, lookups, track lists, the objects a
// sequence uses, and the room elements made from a room's sequence list.
#include <gtest/gtest.h>

#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sequence/Sequence_Main.h"
#include "SequenceTestUtil.h"

namespace {

using SequenceManagerTest = SequenceTest;

std::vector<CSequenceBaseTrack*> List(CSequenceBaseTrack* first) {
    std::vector<CSequenceBaseTrack*> out;
    for (CSequenceBaseTrack* t = first; t; t = t->next) out.push_back(t);
    return out;
}

TEST_F(SequenceManagerTest, SlotsAreTakenFirstFreeAndTheTableDoubles) {
    std::vector<int32_t> capacities;
    std::vector<CSequence*> made;
    for (int i = 0; i < 5; ++i) {
        made.push_back(g_SequenceManager.CreateSequence());
        EXPECT_EQ(made.back()->index, i);
        capacities.push_back(g_SequenceManager.sequenceCapacity);
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{1, 2, 4, 4, 8}));
    g_SequenceManager.DestroySequence(made[1]);
    EXPECT_EQ(g_SequenceManager.sequenceCount, 4);
    EXPECT_EQ(g_SequenceManager.GetSequence(1), nullptr);
    EXPECT_EQ(g_SequenceManager.CreateSequence()->index, 1) << "the freed slot, without growth";
    EXPECT_EQ(g_SequenceManager.sequenceCapacity, 8);
    EXPECT_EQ(g_SequenceManager.GetSequence(-1), nullptr);
    EXPECT_EQ(g_SequenceManager.GetSequence(8), nullptr);
    CSequenceInstance* instance = g_SequenceManager.CreateInstance();
    EXPECT_EQ(instance->id, 0);
    EXPECT_EQ(g_SequenceManager.GetInstance(0), instance);
}

TEST_F(SequenceManagerTest, NamesMatchExactlyAndTheLowerSlotWins) {
    CSequence* a = g_SequenceManager.CreateSequence();
    CSequence* b = g_SequenceManager.CreateSequence();
    CSequence* unnamed = g_SequenceManager.CreateSequence();
    a->name = MemoryManager_Strdup("Intro");
    b->name = MemoryManager_Strdup("Intro");
    (void)unnamed;
    EXPECT_EQ(g_SequenceManager.FindSequenceByName("Intro"), a);
    EXPECT_EQ(g_SequenceManager.FindSequenceByName("intro"), nullptr);
    EXPECT_EQ(Sequence_Find("Intro"), 0);
    EXPECT_EQ(Sequence_Find(""), -1) << "an unnamed sequence never matches";
    EXPECT_STREQ(Sequence_GetName(1), "Intro");
    EXPECT_EQ(Sequence_GetName(2), nullptr);
}

TEST_F(SequenceManagerTest, IdsListEveryOccupiedSlotAfterADestroy) {
    std::vector<CSequence*> made;
    for (int i = 0; i < 3; ++i) made.push_back(g_SequenceManager.CreateSequence());
    g_SequenceManager.DestroySequence(made[0]);
    std::vector<int32_t> ids;
    Sequence_GetIds(&ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2})) << "slot 2 lies at the count yet holds a sequence";
}

TEST_F(SequenceManagerTest, TracksAttachAtEitherEndAndMoveBetweenParents) {
    CSequence* s = g_SequenceManager.CreateSequence();
    auto* a = new CSequenceGroupTrack();
    auto* b = new CSequenceGroupTrack();
    auto* c = new CSequenceGroupTrack();
    Sequence_AttachTrack(s, a, false);
    Sequence_AttachTrack(s, b, false);
    Sequence_AttachTrack(s, c, true);
    EXPECT_EQ(List(s->firstTrack), (std::vector<CSequenceBaseTrack*>{b, a, c}));
    EXPECT_EQ(s->lastTrack, c);
    EXPECT_EQ(c->prev, a);

    CSequence* other = g_SequenceManager.CreateSequence();
    Sequence_AttachTrack(other, b, true);
    EXPECT_EQ(List(s->firstTrack), (std::vector<CSequenceBaseTrack*>{a, c}));
    EXPECT_EQ(s->firstTrack->prev, nullptr);
    EXPECT_EQ(b->parent, other);
    SequenceTrack_AttachTrack(a, c, true);
    EXPECT_EQ(List(s->firstTrack), (std::vector<CSequenceBaseTrack*>{a}));
    EXPECT_EQ(s->lastTrack, a);
    EXPECT_EQ(List(a->firstChild), (std::vector<CSequenceBaseTrack*>{c}));

    s->UnlinkTrack(c); // not its parent: nothing
    EXPECT_EQ(c->parent, a);
    auto* loose = new CSequenceGroupTrack();
    loose->parent = new CSequenceInstance();
    StoreObject(GlobalObject, "loose", loose);
    EXPECT_EQ(ErrorFrom([&] { Sequence_AttachTrack(s, loose, true); }), "Sequence track has invalid parent");
}

TEST_F(SequenceManagerTest, ObjectsOfInstanceTracksInFirstMetOrderWithNestingWalkedOnce) {
    CSequence* outer = g_SequenceManager.CreateSequence();
    CSequence* inner = g_SequenceManager.CreateSequence();
    auto instanceTrack = [](std::initializer_list<int32_t> objects) {
        auto* t = new CSequenceInstanceTrack();
        float frame = 0;
        for (int32_t o : objects) {
            auto* key = new CInstanceTrackKey();
            key->channel = 0;
            key->objectIndex = o;
            t->Store()->AddKeyframe(frame++, 1, false, false, ChannelMap({key}));
        }
        return t;
    };
    auto nesting = [](std::initializer_list<int32_t> sequences) {
        auto* t = new CSequenceSequenceTrack();
        float frame = 0;
        for (int32_t s : sequences) {
            auto* key = new CSequenceTrackKey();
            key->channel = 0;
            key->sequence = s;
            t->Store()->AddKeyframe(frame++, 1, false, false, ChannelMap({key}));
        }
        return t;
    };
    Sequence_AttachTrack(outer, instanceTrack({3, 5, 3, -1}), true);
    auto* group = new CSequenceGroupTrack();
    Sequence_AttachTrack(outer, group, true);
    SequenceTrack_AttachTrack(group, nesting({inner->index, outer->index, 40}), true);
    Sequence_AttachTrack(inner, instanceTrack({7, 5}), true);
    Sequence_AttachTrack(inner, nesting({outer->index}), true);
    int32_t count = -1;
    int32_t* objects = outer->GetObjects(&count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::vector<int32_t>(objects, objects + count), (std::vector<int32_t>{3, 5, 7}));
    MemoryManager_Free(objects);
    EXPECT_EQ(g_SequenceManager.CreateSequence()->GetObjects(&count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(SequenceManagerTest, ARoomSequenceListMakesOneLayerOfElements) {
    Layer_InitPools();
    for (int i = 0; i < 5; ++i) g_SequenceManager.CreateSequence();
    CRoom room;
    const int32_t list[] = {2, 4, -1};
    g_SequenceManager.CreateRoomElements(&room, list);
    CRoomLayer* layer = Layer_FindByName(&room, "Sequence");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->depth, 0);
    int32_t elements = 0;
    for (LayerElement* e = layer->elements.first; e; e = e->next) {
        ++elements;
        EXPECT_EQ(static_cast<SequenceElement*>(e)->sequence, 4);
        EXPECT_EQ(static_cast<SequenceElement*>(e)->instanceId, -1);
    }
    EXPECT_EQ(elements, 1);
    CRoom empty;
    const int32_t none[] = {0};
    g_SequenceManager.CreateRoomElements(&empty, none);
    EXPECT_EQ(empty.layers.list.first, nullptr);
    Layer_ClearRoom(&room);
}

} // namespace
