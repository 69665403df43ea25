// Rooms in saved games: a room state written and read back field by field in buffers of
// alignment 1 and 4, the rooms section over a live-room table with gaps, the load steps on the
// running game, the physics refusal, and states cut short or damaged.
#include <cstring>
#include <memory>

#include "Files/Base/Instance_Class.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Object/Object_Main.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Room/Room_SaveState.h"
#include "Files/Run/Run_Main.h"
#include "runner/Files/Room/LayerBuiltinFixture.h"

namespace {

using datafile::LayerKind;

class RoomSaveTest : public LayerBuiltinTest {
protected:
    void SetUp() override {
        LayerBuiltinTest::SetUp();
        StartGame({Layer("Assets", 12, LayerKind::Assets, 100)}, {Layer("Far", 20, LayerKind::Assets, 50)});
    }
    static std::unique_ptr<IBuffer> NewBuffer(int32_t alignment) {
        return std::make_unique<Buffer_Standard>(64, eBuffer_Grow, alignment);
    }
    static int32_t S32(IBuffer* b) {
        RValue v{};
        b->Read(eBuffer_S32, &v);
        return static_cast<int32_t>(RValue_ToReal(&v));
    }
    // A room that is not running, holding every kind of state the section writes.
    static CRoom* FullRoom() {
        auto* room = new CRoom();
        room->caption = "Cave";
        room->width = 800, room->height = 600, room->speed = 60;
        room->persistent = true;
        room->enableViews = true;
        RoomView& v = room->views[2];
        v.visible = true;
        v.xview = 10.75f, v.yview = -3.5f, v.wview = 320, v.hview = 240;
        v.xport = 1, v.yport = 2, v.wport = 3, v.hport = 4;
        v.angle = 12.5f;
        v.hborder = 5, v.vborder = 6, v.hspeed = 7, v.vspeed = 8, v.object = 9, v.surfaceId = 10, v.cameraID = 11;

        CRoomLayer* ground = Layer_Create(room, 100, "Ground", LAYER_KIND_ROOM);
        ground->x = 1.5f, ground->y = 2.5f, ground->hspeed = -1, ground->vspeed = 0.25f;
        ground->visible = 0;
        ground->shader = 4;
        auto* b = static_cast<BackgroundElement*>(Layer_NewElement(LAYER_ELEMENT_BACKGROUND));
        b->record = new BackgroundRecord{1, 1, 6, 1, 0, 2, 3, 1, -1, 0.5f, 1.25f, 0.75f, 1};
        Layer_AddElement(room, ground, b, false);
        auto* map = static_cast<TilemapElement*>(Layer_NewElement(LAYER_ELEMENT_TILEMAP));
        map->tileSet = 0, map->x = 4, map->y = 8, map->width = 3, map->height = 2, map->frame = 2;
        map->name = "Tiles";
        map->cells = new uint32_t[6]{1, 2, 3, 0x80000004u, 5, 6};
        map->tileMask = 0xFFFF;
        Layer_AddElement(room, ground, map, false);
        SpriteElement* s = Layer_NewSpriteElement();
        s->sprite = 2, s->imageSpeed = 0.5f, s->speedType = 1, s->xscale = 2, s->yscale = 3, s->angle = 45;
        s->blend = 0x123456, s->alpha = 0.25f, s->x = 7, s->y = 9;
        s->imageIndex = 3;  // not written
        Layer_AddElement(room, ground, s, false);
        auto* t = static_cast<TileElement*>(Layer_NewElement(LAYER_ELEMENT_TILE));
        t->tileVisible = 1, t->sprite = 3, t->x = 16, t->y = 32, t->width = 8, t->height = 4, t->xscale = 2, t->yscale = 1;
        t->unused = 9, t->blend = -1, t->alpha = 0.5f, t->left = 1, t->top = 2;
        Layer_AddElement(room, ground, t, false);

        CRoomLayer* loose = Layer_CreateAtDepth(room, -5);
        Layer_AddElement(room, loose, Layer_NewTextElement(), false);  // not written
        Layer_AddElement(room, loose, Layer_NewParticleElement(), false);  // not written

        for (int32_t k = 0; k < 3; ++k) {
            auto* i = new CInstance(10.0f * float(k), 20, 200000 + k, g_InternalObjectIndex, false);
            if (k == 2) {
                i->instanceFlags |= INSTANCE_DEACTIVATED | INSTANCE_IN_DEACTIVATED_LIST;
                room->deactivated.Append(i);
            } else {
                room->active.Append(i);
            }
        }
        room->creationOrder = {200000, 200001};
        return room;
    }
    static std::vector<int32_t> Kinds(const CRoomLayer* l) {
        std::vector<int32_t> kinds;
        for (const LayerElement* e = l->elements.first; e; e = e->next) kinds.push_back(e->kind);
        return kinds;
    }
    template <typename T>
    static const T* First(const CRoomLayer* l, int32_t kind) {
        for (const LayerElement* e = l->elements.first; e; e = e->next)
            if (e->kind == kind) return static_cast<const T*>(e);
        return nullptr;
    }
};

class RoomStateRoundTrip : public RoomSaveTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(RoomStateRoundTrip, EveryWrittenFieldComesBack) {
    std::unique_ptr<CRoom> source(FullRoom());
    auto buffer = NewBuffer(GetParam());
    ASSERT_TRUE(source->Serialise(buffer.get()));
    int32_t written = buffer->m_Position;
    buffer->Seek(0, 0);
    int32_t idsBefore = g_ElementIdCounter;
    auto room = std::make_unique<CRoom>();
    ASSERT_TRUE(room->ReadState(buffer.get(), false));
    EXPECT_EQ(buffer->m_Position, written);

    EXPECT_EQ(room->caption, "Cave");
    EXPECT_EQ(room->width, 800);
    EXPECT_EQ(room->height, 600);
    EXPECT_EQ(room->speed, 60);
    EXPECT_TRUE(room->persistent);
    EXPECT_TRUE(room->enableViews);
    const RoomView& v = room->views[2];
    EXPECT_TRUE(v.visible);
    EXPECT_EQ(v.xview, 10.0f) << "views keep whole pixels";
    EXPECT_EQ(v.yview, -3.0f);
    EXPECT_EQ(v.wview, 320.0f);
    EXPECT_EQ(v.hport, 4);
    EXPECT_EQ(v.angle, 12.5f);
    EXPECT_EQ(v.object, 9);
    EXPECT_EQ(v.surfaceId, 10);
    EXPECT_EQ(v.cameraID, 11);
    EXPECT_FALSE(room->views[0].visible);

    ASSERT_EQ(room->layers.list.count, 2);
    const CRoomLayer* loose = room->layers.list.first;
    const CRoomLayer* ground = loose->next;
    EXPECT_EQ(loose->depth, -5);
    EXPECT_EQ(loose->dynamic, 1);
    EXPECT_TRUE(Kinds(loose).empty()) << "text and particle elements are not saved";
    EXPECT_STREQ(ground->name, "Ground");
    EXPECT_EQ(ground->id, source->layers.list.last->id);
    EXPECT_EQ(ground->x, 1.5f);
    EXPECT_EQ(ground->vspeed, 0.25f);
    EXPECT_EQ(ground->visible, 0);
    EXPECT_EQ(ground->shader, 4);
    EXPECT_EQ(RValue_ToReal(&ground->scriptBegin), -1);
    EXPECT_EQ(Layer_FindById(room.get(), ground->id), ground);
    EXPECT_EQ(Kinds(ground).size(), 4u);

    const auto* b = First<BackgroundElement>(ground, LAYER_ELEMENT_BACKGROUND);
    ASSERT_TRUE(b && b->record);
    const BackgroundRecord& r = *b->record;
    EXPECT_EQ(r.visible, 1);
    EXPECT_EQ(r.foreground, 1);
    EXPECT_EQ(r.sprite, 6);
    EXPECT_EQ(r.htiled, 1);
    EXPECT_EQ(r.xscale, 2);
    EXPECT_EQ(r.yscale, 3);
    EXPECT_EQ(r.stretch, 1);
    EXPECT_EQ(r.blend, -1);
    EXPECT_EQ(r.alpha, 0.5f);
    EXPECT_EQ(r.imageIndex, 1.25f);
    EXPECT_EQ(r.imageSpeed, 0.75f);
    EXPECT_EQ(r.speedType, 1);
    EXPECT_GE(b->id, idsBefore) << "elements take new ids";

    const auto* map = First<TilemapElement>(ground, LAYER_ELEMENT_TILEMAP);
    ASSERT_TRUE(map && map->cells);
    EXPECT_STREQ(map->name, "Tiles");
    EXPECT_EQ(map->x, 4);
    EXPECT_EQ(map->frame, 2);
    EXPECT_EQ(map->width, 3);
    EXPECT_EQ(map->height, 2);
    EXPECT_EQ(std::vector<uint32_t>(map->cells, map->cells + 6), (std::vector<uint32_t>{1, 2, 3, 0x80000004u, 5, 6}));
    EXPECT_EQ(map->tileMask, 0xFFFFu);

    const auto* s = First<SpriteElement>(ground, LAYER_ELEMENT_SPRITE);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->sprite, 2);
    EXPECT_EQ(s->imageSpeed, 0.5f);
    EXPECT_EQ(s->speedType, 1);
    EXPECT_EQ(s->angle, 45);
    EXPECT_EQ(s->blend, 0x123456);
    EXPECT_EQ(s->alpha, 0.25f);
    EXPECT_EQ(s->y, 9);
    EXPECT_EQ(s->imageIndex, 0) << "not saved";

    const auto* t = First<TileElement>(ground, LAYER_ELEMENT_TILE);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->tileVisible, 1);
    EXPECT_EQ(t->sprite, 3);
    EXPECT_EQ(t->y, 32);
    EXPECT_EQ(t->height, 4);
    EXPECT_EQ(t->xscale, 2);
    EXPECT_EQ(t->unused, 9);
    EXPECT_EQ(t->blend, -1);
    EXPECT_EQ(t->left, 1);
    EXPECT_EQ(t->top, 2);

    ASSERT_EQ(room->active.count, 2);
    EXPECT_EQ(room->active.At(0)->id, 200000);
    EXPECT_EQ(room->active.At(1)->x, 10);
    ASSERT_EQ(room->deactivated.count, 1);
    CInstance* asleep = room->deactivated.At(0);
    EXPECT_EQ(asleep->id, 200002);
    EXPECT_TRUE(asleep->instanceFlags & INSTANCE_IN_DEACTIVATED_LIST);
    EXPECT_TRUE(asleep->instanceFlags & INSTANCE_DEACTIVATED);
    EXPECT_TRUE(room->creationOrder.empty());
    EXPECT_EQ(room->record, nullptr);
    EXPECT_EQ(Instance_FindById(200000), nullptr) << "a room that is not running keeps its instances to itself";
}

INSTANTIATE_TEST_SUITE_P(Alignments, RoomStateRoundTrip, ::testing::Values(1, 4));

TEST_F(RoomSaveTest, MethodScriptsAndEffectsAreWrittenAsMinusOne) {
    std::unique_ptr<CRoom> source(new CRoom());
    CRoomLayer* layer = Layer_Create(source.get(), 0, nullptr, LAYER_KIND_ROOM);
    RValue_InitReal(&layer->scriptEnd, 7);
    auto buffer = NewBuffer(4);
    Layer_WriteState(layer, buffer.get());
    buffer->Seek(0, 0);
    EXPECT_EQ(S32(buffer.get()), layer->id);
    RValue text{};
    buffer->Read(eBuffer_String, &text);
    EXPECT_STREQ(RValue_StringOrEmpty(&text), "");
    RValue_Release(&text);
    S32(buffer.get());  // depth
    for (int k = 0; k < 4; ++k) {
        RValue f{};
        buffer->Read(eBuffer_F32, &f);
    }
    S32(buffer.get()), S32(buffer.get());  // visible, dynamic
    EXPECT_EQ(S32(buffer.get()), -1) << "begin";
    EXPECT_EQ(S32(buffer.get()), 7) << "end";
    EXPECT_EQ(S32(buffer.get()), -1) << "an undefined effect";
}

TEST_F(RoomSaveTest, SectionWritesPresenceFlagsAndTheLoadRebuildsTheTable) {
    ASSERT_EQ(g_CurrentRoomIndex, 0);
    CRoom* running = g_CurrentRoom;
    CInstance* mover = running->CreateInstanceOnLayer(32, 48, Layer_FindByName(running, "Assets"), g_InternalObjectIndex);
    int32_t moverId = mover->id;
    Run_SetLiveRoomCount(5);
    Run_SetLiveRoom(3, FullRoom());
    auto buffer = NewBuffer(4);
    ASSERT_TRUE(Room_WriteSavedRooms(buffer.get()));
    buffer->Seek(0, 0);
    EXPECT_EQ(S32(buffer.get()), 5);
    EXPECT_EQ(S32(buffer.get()), g_LastInstanceId);
    EXPECT_EQ(S32(buffer.get()), g_ElementIdCounter);
    std::vector<int32_t> flags;
    for (int32_t i = 0; i < 5; ++i) {
        flags.push_back(S32(buffer.get()));
        if (flags.back() == 1) {
            CRoom skipped;
            ASSERT_TRUE(skipped.ReadState(buffer.get(), false));
            skipped.active.Clear();  // read only to step over it
            skipped.deactivated.Clear();
        }
    }
    EXPECT_EQ(flags, (std::vector<int32_t>{1, 0, 0, 1, 0}));

    // The load: the running room's instances go, and come back from the section.
    int32_t counter = g_ElementIdCounter;
    buffer->Seek(0, 0);
    ASSERT_TRUE(GameState_ReadRooms(buffer.get()));
    EXPECT_GE(g_ElementIdCounter, counter) << "never lowered";
    EXPECT_EQ(Run_LiveRoomCount(), 5);
    ASSERT_NE(g_CurrentRoom, nullptr);
    EXPECT_NE(g_CurrentRoom, running);
    EXPECT_EQ(Run_GetLiveRoom(0), g_CurrentRoom);
    EXPECT_EQ(Run_GetLiveRoom(1), nullptr);
    ASSERT_NE(Run_GetLiveRoom(3), nullptr);
    EXPECT_EQ(Run_GetLiveRoom(3)->caption, "Cave");
    CInstance* back = Instance_FindById(moverId);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->x, 32);
    EXPECT_TRUE(back->instanceFlags & INSTANCE_ON_LAYER);
    EXPECT_EQ(back->layer, 12);
    EXPECT_EQ(Layer_GetInstanceLayerId(g_CurrentRoom, moverId), 12);
    EXPECT_EQ(Instance_FindById(200000), nullptr) << "another room's instances stay out of the map";
}

TEST_F(RoomSaveTest, APhysicsRoomIsRefusedBeforeAnythingIsWritten) {
    Run_SetLiveRoomCount(2);
    auto* physics = new CRoom();
    physics->SetPhysicsWorld(new CPhysicsWorld(0.1f, 60));
    Run_SetLiveRoom(1, physics);
    auto buffer = NewBuffer(1);
    EXPECT_EQ(ErrorFrom([&] { EXPECT_FALSE(Room_WriteSavedRooms(buffer.get())); }),
              "ERROR: game_save unavailable for rooms using physics");
    EXPECT_EQ(buffer->m_Position, 0);
    EXPECT_EQ(ErrorFrom([&] { EXPECT_FALSE(physics->Serialise(buffer.get())); }),
              "ERROR: game_save unavailable for rooms using physics");
    EXPECT_EQ(buffer->m_Position, 0);
}

// Every cut of a valid state, and damaged counts, are refused without a crash or a leak.
TEST_F(RoomSaveTest, CutAndDamagedStatesAreRefused) {
    std::unique_ptr<CRoom> source(FullRoom());
    auto whole = NewBuffer(4);
    ASSERT_TRUE(source->Serialise(whole.get()));
    int32_t size = whole->m_Position;
    auto readFrom = [&](const std::vector<uint8_t>& bytes) {
        Buffer_Standard b(int32_t(bytes.size()), eBuffer_Fixed, 4);
        if (!bytes.empty()) std::memcpy(b.m_pData, bytes.data(), bytes.size());
        CRoom room;
        bool ok = room.ReadState(&b, false);
        return ok;
    };
    std::vector<uint8_t> bytes(whole->m_pData, whole->m_pData + size);
    EXPECT_TRUE(readFrom(bytes));
    for (int32_t cut = 0; cut < size; cut += 3) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + cut);
        EXPECT_FALSE(readFrom(part)) << "cut at " << cut;
    }
    // The layer count made huge, then negative.
    size_t layerCount = 4 + 4 * 4 + 4 + 4 + 4 + ROOM_VIEW_COUNT * 17 * 4;  // caption "Cave\0" padded, ...
    for (uint32_t bad : {0x7FFFFFFFu, 0xFFFFFFFFu}) {
        std::vector<uint8_t> damaged = bytes;
        std::memcpy(&damaged[layerCount], &bad, 4);
        EXPECT_FALSE(readFrom(damaged));
    }
}

} // namespace
