// Rooms written by the data-file writer, read by the ROOM and BGND readers and entered by the
// room start: the live room holds the placed instances, on their layers, with their creation
// events in the order the room's format version gives.
#include <cstring>
#include <string>
#include <vector>

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "datafile/BackgroundWriter.h"
#include "datafile/DataFileWriter.h"
#include "datafile/RoomWriter.h"
#include "runner/Files/Run/RunFixture.h"
#include "RoomLayers.h"

namespace {

using datafile::LayerKind;

class RoomLiveTest : public RunTest {
protected:
    std::vector<uint8_t> image;
    int32_t obj = -1;

    void SetUp() override {
        RunTest::SetUp();
        obj = Object_Define("obj_placed", {{0, 0, {}}});
    }
    void TearDown() override {
        Forget();
        RunTest::TearDown();
    }
    // Rooms and tile sets point into the image: they go before it.
    void Forget() {
        Particle_ClearAll();
        Run_FreeLiveRooms();
        Room_FreeAll();
        Background_DeleteAll();
        CViewCameraManager::FreeAll();
        Code_FreeTable();
        GameData_SetImage(nullptr, 0);
        g_FormatVersion = 0;
    }
    const uint8_t* Payload(const char* tag, uint32_t* length) const {
        for (size_t at = 8; at + 8 <= image.size();) {
            std::memcpy(length, &image[at + 4], 4);
            if (std::memcmp(&image[at], tag, 4) == 0) return &image[at + 8];
            at += 8 + *length;
        }
        return nullptr;
    }
    // Writes the room and one tile set, reads both chunks and enters the room.
    void WriteLoadAndStart(const datafile::RoomEntry& room, const datafile::TileSetEntry& tiles) {
        datafile::Writer w;
        datafile::WriteTileSets(w, {tiles});
        datafile::WriteRooms(w, {room});
        image = w.Build();
        GameData_SetImage(image.data(), static_cast<uint32_t>(image.size()));
        g_FormatVersion = w.header.version;
        uint32_t length = 0;
        const uint8_t* bgnd = Payload("BGND", &length);
        ASSERT_TRUE(bgnd && Background_LoadChunk(bgnd, length, image.data()));
        const uint8_t* rooms = Payload("ROOM", &length);
        ASSERT_TRUE(rooms && Room_LoadChunk(rooms, length, image.data()));
        g_RoomOrder = {0};
        g_Running = true;
        Run_GameInit(false);
        ASSERT_NE(g_CurrentRoom, nullptr);
    }
};

datafile::RoomEntry PlacedRoom(int16_t version, int32_t object) {
    datafile::RoomEntry r;
    r.name = "rm_live";
    r.formatVersion = version;
    datafile::RoomView view;
    view.visible = true;
    view.wview = 320;
    view.hview = 240;
    r.enableViews = true;
    r.views = {view};
    datafile::RoomInstance a;
    a.x = 16;
    a.y = 24;
    a.object = object;
    a.id = 100001;
    a.colour = 0x80FF0000;
    a.xscale = 2;
    datafile::RoomInstance b = a;
    b.id = 100002;
    b.x = 48;
    b.colour = 0xFFFFFFFF;
    b.xscale = 1;
    datafile::RoomInstance inert = a;
    inert.id = 100003;
    inert.object = -1;
    r.instances = {a, b, inert};
    r.creationOrder = {100002, 100001};
    auto back = Layer("Back", 10, LayerKind::Background, 300);
    back.background.colour = 0x80112233;
    auto placed = Layer("Instances", 11, LayerKind::Instances, 0);
    placed.instances = {100001, 100002, 100003};
    auto assets = Layer("Assets", 12, LayerKind::Assets, 100);
    datafile::RoomLayerSprite sprite;
    sprite.name = "spr";
    sprite.x = 3;
    assets.sprites = {sprite};
    auto tiles = Layer("Tiles", 13, LayerKind::Tilemap, 200);
    tiles.tileSet = 0;
    tiles.widthCells = 3;
    tiles.heightCells = 2;
    tiles.cells = {1, 1, 1, 2, 3, 0x10000001};
    auto effect = Layer("Fx", 14, LayerKind::Effect, 50);
    effect.effectType = "_filter_tint";
    effect.effectEntries = {{1, "g_Tint", "#FF0000FF"}};
    r.layers = {back, placed, assets, tiles, effect};
    return r;
}

datafile::TileSetEntry TileSet(int32_t format) {
    datafile::TileSetEntry t;
    t.name = "ts_live";
    t.format = format;
    t.columns = 2;
    t.tileCount = 4;
    t.framesPerTile = 1;
    t.tileIds = {0, 1, 2, 3};
    return t;
}

std::vector<std::string> Creates(const std::vector<std::string>& trace) {
    std::vector<std::string> out;
    for (const std::string& t : trace)
        if (t.rfind("event 0 0 ", 0) == 0) out.push_back(t.substr(10));
    return out;
}

} // namespace

TEST_F(RoomLiveTest, RoomsOfEachFormatVersionComeAliveWithTheirInstancesAndLayers) {
    struct Case {
        int16_t version;
        int32_t tileFormat;
        bool layersInFile;
        std::vector<std::string> creates; // the first build of the first room
    };
    const Case cases[] = {
        {1, 1, false, {}},
        {3, 2, true, {}},
        {4, 2, true, {"100002", "100001"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        trace.clear();
        WriteLoadAndStart(PlacedRoom(c.version, obj), TileSet(c.tileFormat));
        if (HasFatalFailure()) return;
        CRoom* loaded = g_RoomTable[0];
        CRoom* live = g_CurrentRoom;
        EXPECT_NE(live, loaded);
        EXPECT_TRUE(loaded->active.empty()) << "the room as loaded holds no instances";
        EXPECT_EQ(Creates(trace), c.creates);

        std::vector<int32_t> ids;
        for (CInstance* i : live->active) ids.push_back(i->id);
        EXPECT_EQ(ids, (std::vector<int32_t>{100001, 100002})) << "record order; the inert record makes none";
        CInstance* a = InstanceMap_Find(100001);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->x, 16.0f);
        EXPECT_EQ(a->y, 24.0f);
        EXPECT_EQ(a->image_xscale, 2.0f);
        EXPECT_EQ(a->image_blend, 0xFF0000u);
        EXPECT_FLOAT_EQ(a->image_alpha, 128.0f / 255.0f);
        for (CInstance* i : live->active) {
            EXPECT_TRUE(i->instanceFlags & INSTANCE_ON_LAYER) << i->id;
            if (c.layersInFile) {
                EXPECT_EQ(i->layer, 11) << i->id;
            }
        }

        ASSERT_NE(live->views[0].cameraID, -1);
        EXPECT_NE(live->views[0].cameraID, loaded->views[0].cameraID) << "a live room has cameras of its own";
        EXPECT_NE(CViewCameraManager::GetCamera(live->views[0].cameraID), nullptr);

        if (c.layersInFile) {
            std::vector<int32_t> depths;
            for (CRoomLayer* l = live->layers.list.first; l; l = l->next) depths.push_back(l->depth);
            EXPECT_EQ(depths, (std::vector<int32_t>{0, 50, 100, 200, 300})) << "smallest depth first";
            std::vector<CInstance*> onLayer;
            for (LayerElement* e = Layer_FindById(live, 11)->elements.first; e; e = e->next)
                onLayer.push_back(static_cast<InstanceElement*>(e)->instance);
            EXPECT_EQ(onLayer, (std::vector<CInstance*>{a, InstanceMap_Find(100002)})) << "the inert record's element went";
            EXPECT_EQ(Layer_FindById(live, 10)->elements.first->Kind(), LAYER_ELEMENT_BACKGROUND);
            EXPECT_EQ(Layer_FindById(live, 12)->elements.first->Kind(), LAYER_ELEMENT_SPRITE);
            auto* map = static_cast<TilemapElement*>(Layer_FindById(live, 13)->elements.first);
            ASSERT_EQ(map->Kind(), LAYER_ELEMENT_TILEMAP);
            EXPECT_EQ(map->tileSet, 0);
            EXPECT_NE(Background_GetByIndex(map->tileSet), nullptr);
            EXPECT_EQ(std::vector<uint32_t>(map->cells, map->cells + 6),
                      (std::vector<uint32_t>{1, 1, 1, 2, 3, 0x10000001}));
            EXPECT_STREQ(Layer_FindById(live, 14)->effectParams->effectType, "_filter_tint");
        } else {
            ASSERT_NE(Layer_FindById(live, a->layer), nullptr);
            EXPECT_EQ(Layer_FindById(live, a->layer)->depth, 0) << "placed on a new layer at its depth";
        }
        g_Running = false;
        Forget();
    }
}
