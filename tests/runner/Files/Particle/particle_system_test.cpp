// Particle systems: the id table, layer links, room end and start, counts.
#include "ParticleFixture.h"

namespace {

using ParticleSystemTest = ParticleTest;

TEST_F(ParticleSystemTest, DirectIdsAreReused) {
    EXPECT_EQ(ParticleSystem_CreateOnLayer(-1, true, -1), 0);
    EXPECT_EQ(ParticleSystem_CreateOnLayer(-1, true, -1), 1);
    EXPECT_EQ(ParticleSystem_CreateOnLayer(-1, true, -1), 2);
    ParticleSystem_Destroy(1);
    EXPECT_FALSE(ParticleSystem_Exists(1));
    EXPECT_EQ(ParticleSystem_CreateOnLayer(-1, true, -1), 1);
    // An explicit id below the sorted range takes a direct slot like -1.
    EXPECT_EQ(ParticleSystem_CreateOnLayer(-1, true, 5), 3);
    int32_t maxIndex = 0, allocated = 0;
    EXPECT_EQ(ParticleSystem_Count(&maxIndex, &allocated), 4);
    EXPECT_EQ(maxIndex, 3);
    EXPECT_EQ(allocated, 4);
}

TEST_F(ParticleSystemTest, ExplicitIdsLiveInTheSortedTable) {
    const int32_t big = PARTICLE_DIRECT_LIMIT + 10;
    EXPECT_EQ(ParticleSystem_CreateOnLayer(-1, false, big), big);
    EXPECT_EQ(ParticleSystem_CreateOnLayer(-1, false, big - 5), big - 5);
    EXPECT_EQ(ParticleSystem_CreateOnLayer(-1, false, big + 5), big + 5);
    // A second system under a taken id could never be found: refused, and its element goes.
    const int32_t elements = room->layers.elementIds.Count();
    EXPECT_EQ(ParticleSystem_CreateOnLayer(-1, false, big), -1);
    EXPECT_EQ(room->layers.elementIds.Count(), elements);

    ASSERT_NE(ParticleSystem_Get(big), nullptr); // now the cached record
    ParticleSystem_Destroy(big);
    EXPECT_EQ(ParticleSystem_Get(big), nullptr);
    EXPECT_NE(ParticleSystem_Get(big - 5), nullptr);
    EXPECT_NE(ParticleSystem_Get(big + 5), nullptr);
    int32_t maxIndex = 0, allocated = 0;
    EXPECT_EQ(ParticleSystem_Count(&maxIndex, &allocated), 2);
    EXPECT_EQ(maxIndex, 1);
    std::vector<int32_t> order;
    ParticleSystem_ForEach([](int32_t id, void* c) { static_cast<std::vector<int32_t>*>(c)->push_back(id); }, &order);
    EXPECT_EQ(order, (std::vector<int32_t>{big - 5, big + 5}));

    ParticleSystem_DestroyAll();
    EXPECT_EQ(ParticleSystem_Count(&maxIndex, &allocated), 0);
    EXPECT_EQ(maxIndex, -1);
    EXPECT_EQ(allocated, 0);
}

TEST_F(ParticleSystemTest, DepthMovesOnceWhenTheQueueIsApplied) {
    const int32_t id = ParticleSystem_CreateOnLayer(-1, true, -1);
    ASSERT_NE(LayerOf(id), nullptr);
    EXPECT_EQ(LayerOf(id)->depth, 0);
    const int32_t element = ParticleSystem_Get(id)->element;
    ParticleSystem_SetDepth(id, 100);
    ParticleSystem_SetDepth(id, 200.7f);
    EXPECT_EQ(ParticleSystem_Get(id)->element, element); // nothing moves before the queue runs
    ParticleSystem_ApplyDepthChanges();
    ASSERT_NE(LayerOf(id), nullptr);
    EXPECT_EQ(LayerOf(id)->depth, 200);
    EXPECT_EQ(ParticleSystem_GetLayer(id), LayerOf(id)->id);
    // One move: the element id advanced by exactly one new element.
    EXPECT_EQ(ParticleSystem_Get(id)->element, element + 1);
    ParticleSystem_ApplyDepthChanges();
    EXPECT_EQ(ParticleSystem_Get(id)->element, element + 1);
}

TEST_F(ParticleSystemTest, ClearRelinksOffDepthZeroOnly) {
    const int32_t id = ParticleSystem_CreateOnLayer(-1, true, -1);
    ParticleSystem_SetPosition(id, 5, 6);
    ParticleEmitter_Create(id);
    const int32_t element = ParticleSystem_Get(id)->element;
    ParticleSystem_Clear(id, true);
    EXPECT_EQ(ParticleSystem_Get(id)->element, element);
    EXPECT_EQ(ParticleSystem_Get(id)->x, 0.0f);
    EXPECT_EQ(ParticleSystem_Get(id)->emitterCount, 0);

    CRoomLayer* deep = Layer_Create(room, 50, "deep", LAYER_KIND_ROOM);
    ParticleSystem_SetLayer(id, deep->id);
    EXPECT_EQ(LayerOf(id), deep);
    EXPECT_EQ(ParticleSystem_Get(id)->depth, 50.0f);
    ParticleSystem_Clear(id, true);
    ASSERT_NE(LayerOf(id), nullptr);
    EXPECT_EQ(LayerOf(id)->depth, 0);
    EXPECT_EQ(deep->elements.first, nullptr);
}

TEST_F(ParticleSystemTest, CreateOnAMissingLayerFails) {
    EXPECT_EQ(ParticleSystem_CreateOnLayer(12345, true, -1), -1);
    EXPECT_EQ(ParticleSystem_GetSlotCount(), 0);
    CRoomLayer* named = Layer_Create(room, 10, "fx", LAYER_KIND_ROOM);
    const int32_t id = ParticleSystem_CreateOnLayer(named->id, false, -1);
    EXPECT_EQ(LayerOf(id), named);
    EXPECT_EQ(ParticleSystem_Get(id)->depth, 10.0f);
    EXPECT_EQ(ParticleSystem_Get(id)->destroyAtRoomEnd, 1);
}

TEST_F(ParticleSystemTest, RoomChangeCarriesPersistentSystemsByLayerName) {
    CRoomLayer* fx = Layer_Create(room, 10, "FX", LAYER_KIND_ROOM);
    CRoomLayer* other = Layer_Create(room, 20, "Other", LAYER_KIND_ROOM);
    const int32_t kept = ParticleSystem_CreateOnLayer(fx->id, true, -1);
    const int32_t lost = ParticleSystem_CreateOnLayer(other->id, false, -1);
    const int32_t missing = ParticleSystem_CreateOnLayer(other->id, true, -1);
    auto* roomElement = static_cast<ParticleElement*>(Layer_FindElement(room, ParticleSystem_Get(lost)->element, nullptr));
    ASSERT_NE(roomElement, nullptr);

    ParticleSystem_SaveLayers();
    EXPECT_FALSE(ParticleSystem_Exists(lost));
    // The room's own element stays on its layer, showing nothing.
    EXPECT_EQ(other->elements.first != nullptr, true);
    EXPECT_EQ(roomElement->systemId, -1);
    EXPECT_EQ(ParticleSystem_Get(kept)->element, -1);
    EXPECT_EQ(fx->elements.first, nullptr);

    CRoom* next = NewRoom();
    CRoomLayer* fx2 = Layer_Create(next, 30, "fx", LAYER_KIND_ROOM); // names match without case
    g_CurrentRoom = next;
    ParticleSystem_RestoreLayers();
    EXPECT_EQ(LayerOf(kept), fx2);
    ASSERT_NE(LayerOf(missing), nullptr);
    EXPECT_STREQ(LayerOf(missing)->name, "Other");
    EXPECT_EQ(LayerOf(missing)->depth, 20);
}

TEST_F(ParticleSystemTest, RoomDataElementsMakeTheirSystems) {
    auto* asset = new ParticleSystemAsset();
    asset->globalSpace = 1;
    const int32_t index = ParticleSystemAsset_Append(asset);
    CRoomLayer* layer = Layer_Create(room, 5, "parts", LAYER_KIND_ROOM);
    ParticleElement* element = Layer_NewParticleElement();
    element->systemAsset = index;
    const int32_t id = PARTICLE_DIRECT_LIMIT + 3;
    element->systemId = id;
    Layer_AddElement(room, layer, element, true); // set-up makes the system under the element's id
    const ParticleSystem* s = ParticleSystem_Get(id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->element, element->id);
    EXPECT_EQ(s->globalSpace, 1);
    EXPECT_EQ(s->destroyAtRoomEnd, 1);
    EXPECT_EQ(s->depth, 0.0f); // a given element leaves the depth at 0
    EXPECT_EQ(ParticleSystem_GetLayer(id), layer->id);
}

} // namespace
