// Layers and elements: reading them from ROOM records, the depth rule, ids, pools, whole-room
// copies and clears, instances on layers and room-start set-up.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Code/Code_String.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "datafile/DataFileWriter.h"
#include "datafile/RoomWriter.h"
#include "runner/RuntimeFixture.h"
#include "RoomLayers.h"

namespace {

using datafile::LayerKind;

class LayerTest : public RuntimeTest {
protected:
    std::vector<uint8_t> image;
    uint32_t layerList = 0;
    std::vector<CRoom*> rooms;
    std::vector<CInstance*> instances;

    void SetUp() override {
        RuntimeTest::SetUp();
        GCEnabled = false;
        Layer_InitPools();
    }
    void TearDown() override {
        ClearRooms();
        // UI layers a clear parked between rooms.
        CRoom sink;
        Layer_AttachPendingLayers(&sink);
        for (CRoomLayer* l = sink.layers.list.first; l; l = l->next) l->kind = LAYER_KIND_ROOM;
        Layer_ClearRoom(&sink);
        g_InstanceMap.Clear();
        for (CInstance* i : instances) delete i;
        ErrorOnWarning = false;
        GameData_SetImage(nullptr, 0);
        RuntimeTest::TearDown();
    }
    // Rooms go before the image their names point into.
    void ClearRooms() {
        for (CRoom* r : rooms) {
            Layer_ClearRoom(r);
            delete r;
        }
        rooms.clear();
    }
    CRoom* NewRoom() {
        rooms.push_back(new CRoom());
        return rooms.back();
    }
    CInstance* NewInstance(int32_t id, float depth) {
        auto* i = new CInstance(0, 0, id, -1, false);
        i->depth = depth;
        g_InstanceMap.Add(i);
        instances.push_back(i);
        return i;
    }
    void Write(const std::vector<datafile::RoomLayer>& layers) {
        ClearRooms();
        datafile::Writer w;
        datafile::RoomEntry r;
        r.layers = layers;
        datafile::WriteRooms(w, {r});
        image = w.Build();
        uint32_t chunk = 0;
        for (size_t at = 8; at + 8 <= image.size();) {
            uint32_t length = 0;
            std::memcpy(&length, &image[at + 4], 4);
            if (std::memcmp(&image[at], "ROOM", 4) == 0) chunk = static_cast<uint32_t>(at + 8);
            at += 8 + length;
        }
        ASSERT_NE(chunk, 0u);
        layerList = U32At(U32At(chunk + 4) + 92);
        GameData_SetImage(image.data(), static_cast<uint32_t>(image.size()));
    }
    uint32_t U32At(uint32_t at) const {
        uint32_t v = 0;
        std::memcpy(&v, &image[at], 4);
        return v;
    }
    static std::vector<LayerElement*> Elements(const CRoomLayer* l) {
        std::vector<LayerElement*> out;
        for (LayerElement* e = l->elements.first; e; e = e->next) out.push_back(e);
        return out;
    }
    static std::vector<int32_t> Depths(const CRoom* room) {
        std::vector<int32_t> out;
        for (CRoomLayer* l = room->layers.list.first; l; l = l->next) out.push_back(l->depth);
        return out;
    }
};

std::vector<datafile::RoomLayer> EveryLayerType() {
    auto bg = Layer("Back", 10, LayerKind::Background, 300);
    bg.background.sprite = 4;
    bg.background.htiled = true;
    bg.background.colour = 0x80112233;
    bg.background.firstFrame = 2;
    bg.background.animationSpeed = 0.5f;
    auto inst = Layer("Instances", 11, LayerKind::Instances, 0);
    inst.instances = {100001, 100002, 100003};
    auto assets = Layer("Assets", 12, LayerKind::Assets, 100);
    datafile::RoomLayerTile tile;
    tile.x = 5;
    tile.source = 2;
    tile.width = 16;
    tile.colour = 0xFF0000FF;
    assets.tiles = {tile, tile};
    datafile::RoomLayerSprite sprite;
    sprite.name = "spr";
    sprite.sprite = 3;
    sprite.x = 3;
    sprite.y = -2;
    sprite.frame = 2.5f;
    sprite.rotation = 45;
    assets.sprites = {sprite};
    datafile::RoomLayerSequence seq;
    seq.name = "seq";
    seq.sequence = 1;
    seq.headPosition = 7;
    assets.sequences = {seq};
    datafile::RoomLayerParticles ps;
    ps.name = "ps";
    ps.systemId = 9;
    ps.asset = 2;
    assets.particles = {ps};
    datafile::RoomLayerText text;
    text.name = "label";
    text.text = "Hello";
    text.alignment = 0x0102;
    text.wrap = true;
    text.frameWidth = 120;
    assets.texts = {text};
    auto tiles = Layer("Tiles", 13, LayerKind::Tilemap, 200);
    tiles.tileSet = 1;
    tiles.widthCells = 3;
    tiles.heightCells = 2;
    tiles.cells = {1, 1, 1, 7, 8, 0x10000005};
    auto noTiles = Layer("NoTiles", 14, LayerKind::Tilemap, 210);
    auto effect = Layer("Fx", 70, LayerKind::Effect, 50);
    effect.effectType = "_filter_tint";
    effect.effectEntries = {{1, "g_Tint", "#FF0000FF"}, {1, "g_Tint", "#00FF0080"}, {2, "g_Noise", "noise.png"},
                            {0, "g_Amount", "2.5"}, {2, "g_Map", "spr_map"}, {7, "g_Odd", "1"}, {0, "g_None", ""}};
    auto odd = Layer("Odd", 15, LayerKind::Background, 400);
    odd.rawType = 5;
    return {bg, inst, assets, tiles, noTiles, effect, odd};
}

TEST_F(LayerTest, EveryLayerTypeIsReadWithItsElementsInTheDepthOrder) {
    Write(EveryLayerType());
    CRoom* room = NewRoom();
    int32_t firstId = g_ElementIdCounter;
    ASSERT_TRUE(Layer_LoadRoomLayers(room, layerList));
    EXPECT_EQ(Depths(room), (std::vector<int32_t>{0, 50, 100, 200, 210, 300, 400}));
    EXPECT_EQ(room->layers.list.count, 7);
    EXPECT_GE(g_LayerIdFloor, 70);
    EXPECT_TRUE(GameData_Contains(Layer_FindById(room, 10)->name)) << "names stay in the image";
    EXPECT_EQ(Layer_FindByName(room, "tILES")->id, 13);

    CRoomLayer* bg = Layer_FindById(room, 10);
    ASSERT_EQ(bg->elements.count, 1);
    auto* b = static_cast<BackgroundElement*>(bg->elements.first);
    EXPECT_EQ(b->record->sprite, 4);
    EXPECT_EQ(b->record->htiled, 1);
    EXPECT_EQ(b->record->blend, 0x112233);
    EXPECT_FLOAT_EQ(b->record->alpha, 128 / 255.0f);
    EXPECT_EQ(b->record->imageIndex, 2);
    EXPECT_EQ(b->record->xscale, 1);
    EXPECT_EQ(b->name, bg->name);

    // Ordered linking puts each new instance element first: the file's order reversed.
    std::vector<int32_t> ids;
    for (LayerElement* e : Elements(Layer_FindById(room, 11))) ids.push_back(static_cast<InstanceElement*>(e)->instanceId);
    EXPECT_EQ(ids, (std::vector<int32_t>{100003, 100002, 100001}));
    EXPECT_EQ(Layer_GetInstanceLayerId(room, 100002), 11);

    std::vector<int32_t> kinds;
    for (LayerElement* e : Elements(Layer_FindById(room, 12))) kinds.push_back(e->kind);
    EXPECT_EQ(kinds, (std::vector<int32_t>{9, 6, 8, 4, 7, 7}));
    for (LayerElement* e : Elements(Layer_FindById(room, 12))) {
        EXPECT_EQ(Layer_FindElement(room, e->id, nullptr), e);
        EXPECT_EQ(e->setUp, 0) << "nothing is set up while loading";
        if (auto* s = e->kind == LAYER_ELEMENT_SPRITE ? static_cast<SpriteElement*>(e) : nullptr) {
            EXPECT_EQ(s->x, 3.0f);
            EXPECT_EQ(s->y, -2.0f);
            EXPECT_EQ(s->imageIndex, 2.5f);
            EXPECT_EQ(s->frameTime, 2.5f);
            EXPECT_EQ(s->angle, 45);
            EXPECT_STREQ(s->name, "spr");
        }
        if (e->kind == LAYER_ELEMENT_TILE) {
            auto* t = static_cast<TileElement*>(e);
            EXPECT_EQ(t->tileVisible, 1);
            EXPECT_EQ(t->x, 5);
            EXPECT_EQ(t->blend, 0x0000FF);
            EXPECT_EQ(t->alpha, 1);
        }
        if (e->kind == LAYER_ELEMENT_TEXT) {
            auto* t = static_cast<TextElement*>(e);
            EXPECT_STREQ(t->text, "Hello");
            EXPECT_EQ(t->alignment, 0x0102);
            EXPECT_EQ(t->wrap, 1);
            EXPECT_EQ(t->frameWidth, 120);
        }
        if (e->kind == LAYER_ELEMENT_PARTICLES) {
            EXPECT_EQ(static_cast<ParticleElement*>(e)->systemAsset, 2);
        }
        if (e->kind == LAYER_ELEMENT_SEQUENCE) {
            EXPECT_EQ(static_cast<SequenceElement*>(e)->headPosition, 7);
        }
    }
    EXPECT_EQ(g_ElementIdCounter, firstId + 1 + 3 + 6 + 1);

    auto* map = static_cast<TilemapElement*>(Layer_FindById(room, 13)->elements.first);
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(GameData_Contains(map->cells)) << "cells stay coded in the image until needed";
    EXPECT_EQ(Layer_FindById(room, 14)->elements.count, 0) << "a tilemap layer without a tile set";
    EXPECT_EQ(Layer_FindById(room, 15)->elements.count, 0) << "an unknown type has no elements";

    LayerEffectParams* fx = Layer_FindById(room, 70)->effectParams;
    ASSERT_NE(fx, nullptr);
    EXPECT_STREQ(fx->effectType, "_filter_tint");
    EXPECT_EQ(fx->singleLayer, 0);
    ASSERT_EQ(fx->count, 3);
    EXPECT_STREQ(fx->params[0].name, "g_Tint");
    ASSERT_EQ(fx->params[0].count, 8);
    auto* tint = static_cast<float*>(fx->params[0].values);
    EXPECT_EQ(std::vector<float>(tint, tint + 8), (std::vector<float>{1, 0, 0, 1, 128 / 255.0f, 0, 1, 0}));
    EXPECT_STREQ(fx->params[1].name, "g_Amount");
    EXPECT_EQ(static_cast<float*>(fx->params[1].values)[0], 2.5f);
    EXPECT_EQ(fx->params[2].type, 4);
    EXPECT_STREQ(static_cast<char**>(fx->params[2].values)[0], "spr_map");
}

TEST_F(LayerTest, ALiveCopyHoldsTheFileOrderKeepsIdsAndDecodesItsTilemaps) {
    Write(EveryLayerType());
    CRoom* loaded = NewRoom();
    ASSERT_TRUE(Layer_LoadRoomLayers(loaded, layerList));
    CRoom* live = NewRoom();
    Layer_CloneRoomLayers(live, loaded);
    EXPECT_EQ(Depths(live), Depths(loaded));
    std::vector<int32_t> ids;
    for (LayerElement* e : Elements(Layer_FindById(live, 11))) ids.push_back(static_cast<InstanceElement*>(e)->instanceId);
    EXPECT_EQ(ids, (std::vector<int32_t>{100001, 100002, 100003}));
    std::vector<int32_t> kinds;
    for (LayerElement* e : Elements(Layer_FindById(live, 12))) kinds.push_back(e->kind);
    EXPECT_EQ(kinds, (std::vector<int32_t>{7, 7, 4, 8, 6, 9}));
    for (CRoomLayer* l = loaded->layers.list.first; l; l = l->next)
        for (LayerElement* e : Elements(l)) {
            LayerElement* copy = Layer_FindElement(live, e->id, nullptr);
            ASSERT_NE(copy, nullptr) << "a copy keeps its source's id";
            EXPECT_NE(copy, e);
            EXPECT_EQ(copy->kind, e->kind);
        }
    auto* map = static_cast<TilemapElement*>(Layer_FindById(live, 13)->elements.first);
    ASSERT_FALSE(GameData_Contains(map->cells));
    EXPECT_EQ(std::vector<uint32_t>(map->cells, map->cells + 6), (std::vector<uint32_t>{1, 1, 1, 7, 8, 0x10000005}));
    EXPECT_NE(Layer_FindById(live, 70)->effectParams, Layer_FindById(loaded, 70)->effectParams);
    EXPECT_STREQ(Layer_FindById(live, 70)->effectParams->params[2].name, "g_Map");

    // A copy of a decoded tilemap is a plain copy.
    CRoom* again = NewRoom();
    Layer_CloneRoomLayers(again, live);
    auto* map2 = static_cast<TilemapElement*>(Layer_FindById(again, 13)->elements.first);
    EXPECT_NE(map2->cells, map->cells);
    EXPECT_EQ(std::vector<uint32_t>(map2->cells, map2->cells + 6), std::vector<uint32_t>(map->cells, map->cells + 6));
}

TEST_F(LayerTest, RunLengthCellsDecodeToTheCountAndStopAtTheData) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        int32_t count;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"repeat run", {0x83, 5, 0, 0, 0}, 4, {5, 5, 5, 5}},
        {"literal run", {0x02, 7, 0, 0, 0, 8, 0, 0, 0}, 2, {7, 8}},
        {"empty literal moves one byte on", {0x00, 0x80, 9, 0, 0, 0}, 1, {9}},
        {"more cells than asked stop at the count", {0x8F, 1, 0, 0, 0}, 3, {1, 1, 1}},
        {"data ends inside a literal run", {0x03, 1, 0, 0, 0, 2, 0}, 3, {1, 0, 0}},
        {"data ends inside a repeat run", {0x81, 1, 0}, 2, {0, 0}},
        {"no data", {}, 2, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> out(static_cast<size_t>(c.count), 0);
        TileData_DecodeRLE(c.data.data(), c.data.data() + c.data.size(), out.data(), c.count);
        EXPECT_EQ(out, c.expected);
    }
    std::vector<uint32_t> cells = {1, 2, 2, 2, 3, 4, 5, 5};
    for (int i = 0; i < 300; ++i) cells.push_back(static_cast<uint32_t>(i % 3 == 0 ? 9 : i));
    std::vector<uint8_t> coded = datafile::EncodeTileCells(cells);
    std::vector<uint32_t> out(cells.size());
    EXPECT_EQ(TileData_DecodeRLE(coded.data(), coded.data() + coded.size(), out.data(), static_cast<int32_t>(out.size())),
              static_cast<int32_t>(cells.size()));
    EXPECT_EQ(out, cells);
}

TEST_F(LayerTest, DamagedLayerRecordsFailTheLoad) {
    struct Case {
        const char* name;
        std::function<void(std::vector<datafile::RoomLayer>&)> change;
    } cases[] = {
        {"negative tilemap size", [](auto& l) { l[3].widthCells = -1; l[3].cells.clear(); }},
        {"tilemap beyond int32", [](auto& l) { l[3].widthCells = 70000; l[3].heightCells = 70000; l[3].cells.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto layers = EveryLayerType();
        c.change(layers);
        Write(layers);
        CRoom* room = NewRoom();
        EXPECT_FALSE(Layer_LoadRoomLayers(room, layerList));
    }
    // Offsets that leave the image: the list, a record, an asset list, an instance count.
    Write(EveryLayerType());
    auto patched = [&](uint32_t at, uint32_t value) {
        std::vector<uint8_t> saved = image;
        std::memcpy(&image[at], &value, 4);
        CRoom* room = NewRoom();
        bool ok = Layer_LoadRoomLayers(room, layerList);
        image = saved;
        return ok;
    };
    uint32_t size = static_cast<uint32_t>(image.size());
    EXPECT_FALSE(patched(layerList, 0x10000000)) << "layer count";
    uint32_t instances = U32At(layerList + 8);
    EXPECT_FALSE(patched(instances + 48, 0x7FFFFFFF)) << "instance count";
    uint32_t assets = U32At(layerList + 12);
    EXPECT_FALSE(patched(assets + 48 + 4, size + 4)) << "sprite list";
    EXPECT_FALSE(patched(layerList + 4, size - 8)) << "layer record";
    EXPECT_FALSE(patched(instances + 44, 0x40000000)) << "effect entries";
    EXPECT_TRUE(patched(layerList + 4, 0)) << "an absent record is skipped";
    EXPECT_FALSE(Layer_LoadRoomLayers(NewRoom(), size + 100));
}

TEST_F(LayerTest, RunTimeLayersFollowTheDepthRuleAndTheIdFloor) {
    CRoom* room = NewRoom();
    g_LayerIdFloor = std::max(g_LayerIdFloor, 70);
    g_LayerIdCounter = 3;
    int32_t start = std::max(g_LayerIdCounter, g_LayerIdFloor);
    CRoomLayer* a = Layer_Create(room, 100, "a", LAYER_KIND_ROOM);
    CRoomLayer* b = Layer_Create(room, 0, nullptr, LAYER_KIND_ROOM);
    CRoomLayer* c = Layer_Create(room, 100, nullptr, LAYER_KIND_ROOM);
    EXPECT_EQ(a->id, start + 1);
    EXPECT_EQ(b->id, start + 2);
    EXPECT_EQ(room->layers.list.first, b);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(a->next, c);
    CRoomLayer* ui = Layer_Create(room, 500, nullptr, LAYER_KIND_UI_VIEW);
    EXPECT_EQ(room->layers.list.first, ui);
    EXPECT_STREQ(Layer_FindByName(room, "A")->name, "a");
    EXPECT_EQ(Layer_FindById(room, c->id), c);

    // Moved nearer to a depth its kind has, a layer goes in front; moved away, after them.
    CRoomLayer* d = Layer_Create(room, 300, nullptr, LAYER_KIND_ROOM);
    Layer_SetDepth(room, d, 100, false);
    EXPECT_EQ(b->next, d);
    Layer_SetDepth(room, b, 100, false);
    EXPECT_EQ(c->next, b);
    EXPECT_EQ(room->layers.list.last, b);
    Layer_Destroy(room, c->id);
    EXPECT_EQ(Layer_FindById(room, c->id), nullptr);
    EXPECT_EQ(room->layers.list.count, 4);
}

TEST_F(LayerTest, InstancesFindDynamicLayersByDepthAndTakeThemAlong) {
    CRoom* room = NewRoom();
    CInstance* i = NewInstance(100001, 37.8f);
    CRoomLayer* fixed = Layer_Create(room, 37, nullptr, LAYER_KIND_ROOM);
    Layer_PlaceInstance(room, i);
    CRoomLayer* dyn = Layer_FindById(room, i->layer);
    ASSERT_NE(dyn, nullptr);
    EXPECT_NE(dyn, fixed);
    EXPECT_TRUE(dyn->dynamic);
    EXPECT_EQ(fixed->next, dyn);
    EXPECT_EQ(i->depth, 37.0f);
    EXPECT_TRUE(i->instanceFlags & INSTANCE_ON_LAYER);
    CInstance* j = NewInstance(100002, 37.2f);
    Layer_PlaceInstance(room, j);
    EXPECT_EQ(j->layer, dyn->id);

    ErrorOnWarning = true;
    j->instanceFlags &= ~INSTANCE_ON_LAYER;
    EXPECT_EQ(ErrorFrom([&] { Layer_AddInstance(room, dyn, j, 0); }), "Attempting to add instance 100002 multiple times to a layer\n");
    j->instanceFlags |= INSTANCE_ON_LAYER;
    ErrorOnWarning = false;

    // Alone on a dynamic layer, a small depth change takes the layer along; a large one moves
    // the instance to another layer and the emptied dynamic layer goes.
    CRoom* other = NewRoom();
    CInstance* k = NewInstance(100003, 0);
    Layer_PlaceInstance(other, k);
    CRoomLayer* own = Layer_FindById(other, k->layer);
    k->depth = 10;
    Layer_UpdateInstanceDepth(other, k);
    EXPECT_EQ(own->depth, 10);
    EXPECT_EQ(k->layer, own->id);
    int32_t ownId = own->id;
    k->depth = 35; // 25 away
    Layer_UpdateInstanceDepth(other, k);
    EXPECT_EQ(Layer_FindById(other, ownId), nullptr);
    EXPECT_EQ(Layer_FindById(other, k->layer)->depth, 35);

    // Removing the last element: a fixed layer stays, a dynamic one goes.
    Layer_AddInstance(room, fixed, NewInstance(100004, 0), 0);
    Layer_RemoveInstance(room, instances.back());
    EXPECT_EQ(Layer_FindById(room, fixed->id), fixed);
    EXPECT_EQ(instances.back()->layer, -1);
    Layer_RemoveInstance(room, i);
    Layer_RemoveInstance(room, j);
    EXPECT_EQ(Layer_FindById(room, dyn->id), nullptr);
}

TEST_F(LayerTest, MergingDynamicLayersKeepsBothLayersElements) {
    CRoom* room = NewRoom();
    CInstance* a = NewInstance(100001, 10);
    CInstance* b = NewInstance(100002, 12);
    Layer_PlaceInstance(room, a);
    Layer_PlaceInstance(room, b);
    CRoomLayer* la = Layer_FindById(room, a->layer);
    CRoomLayer* lb = Layer_FindById(room, b->layer);
    ASSERT_NE(la, lb);
    auto* s = Layer_NewSpriteElement();
    Layer_AddElement(room, lb, s, false);
    Layer_SetDepth(room, lb, 10, true);
    EXPECT_EQ(room->layers.list.count, 1);
    EXPECT_EQ(la->elements.count, 3);
    EXPECT_EQ(b->layer, la->id);
    EXPECT_EQ(s->layer, la);
    EXPECT_EQ(Layer_GetInstanceLayerId(room, 100002), la->id);
}

TEST_F(LayerTest, PoolsRecycleRecordsAndDoubleTheirGrowth) {
    int32_t free = Layer_PoolFreeCount(LAYER_ELEMENT_TILE);
    LayerElement* e = Layer_NewElement(LAYER_ELEMENT_TILE);
    EXPECT_EQ(Layer_PoolFreeCount(LAYER_ELEMENT_TILE), free - 1);
    static_cast<TileElement*>(e)->x = 99;
    e->clipRect = new float[4]{};
    Layer_ReleaseElement(e);
    EXPECT_EQ(Layer_PoolFreeCount(LAYER_ELEMENT_TILE), free);
    LayerElement* again = Layer_NewElement(LAYER_ELEMENT_TILE);
    EXPECT_EQ(again, e) << "the record released last is served first";
    EXPECT_EQ(static_cast<TileElement*>(again)->x, 0) << "fresh values";
    EXPECT_EQ(again->clipRect, nullptr);
    Layer_ReleaseElement(again);

    int32_t growth = Layer_PoolGrowth(LAYER_ELEMENT_INSTANCE);
    std::vector<LayerElement*> taken;
    for (int32_t n = Layer_PoolFreeCount(LAYER_ELEMENT_INSTANCE); n >= 0; --n) taken.push_back(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
    EXPECT_EQ(Layer_PoolGrowth(LAYER_ELEMENT_INSTANCE), growth * 2);
    EXPECT_EQ(Layer_PoolFreeCount(LAYER_ELEMENT_INSTANCE), growth - 1);
    for (LayerElement* t : taken) Layer_ReleaseElement(t);
    EXPECT_EQ(Layer_NewElement(99), nullptr);
}

TEST_F(LayerTest, ScriptsResizeAndClearRoom) {
    CRoom* room = NewRoom();
    CRoomLayer* l = Layer_Create(room, 0, nullptr, LAYER_KIND_ROOM);
    Value text;
    RValue_SetString(&text.v, "nope");
    EXPECT_EQ(ErrorFrom([&] { CRoomLayer::SetScriptBegin(l, &text.v); }), "layer_script_begin :: invalid script reference");
    Value none;
    RValue_InitReal(&none.v, -1);
    CRoomLayer::SetScriptEnd(l, &none.v);
    EXPECT_FALSE(CRoomLayer::HasScriptEnd(l));
    Value script;
    RValue_InitReal(&script.v, 3);
    CRoomLayer::SetScriptBegin(l, &script.v);
    EXPECT_TRUE(CRoomLayer::HasScriptBegin(l));

    auto* map = static_cast<TilemapElement*>(Layer_NewElement(LAYER_ELEMENT_TILEMAP));
    map->width = 2;
    map->height = 2;
    map->cells = new uint32_t[4]{11, 12, 13, 14};
    Layer_AddElement(room, l, map, false);
    TilemapElement_Resize(map, 0, 0);
    EXPECT_EQ(map->width, 1);
    EXPECT_EQ(map->height, 1);
    EXPECT_EQ(map->cells[0], 11u);
    TilemapElement_Resize(map, 3, 2);
    EXPECT_EQ(std::vector<uint32_t>(map->cells, map->cells + 6), (std::vector<uint32_t>{11, 0, 0, 0, 0, 0}));

    CRoomLayer* ui = Layer_Create(room, 5, nullptr, LAYER_KIND_UI_SCREEN);
    auto* label = Layer_NewTextElement();
    int32_t labelId = Layer_AddElement(room, ui, label, false);
    int32_t freeLayers = Layer_PoolFreeCount(0);
    Layer_ClearRoom(room);
    EXPECT_EQ(room->layers.list.count, 0);
    EXPECT_EQ(Layer_PoolFreeCount(0), freeLayers + 1) << "the room layer went back to the pool";
    EXPECT_EQ(g_PendingLayers.last, ui) << "the UI layer waits for the next room";
    EXPECT_EQ(Layer_FindElement(room, labelId, nullptr), nullptr);
    CRoom* next = NewRoom();
    Layer_AttachPendingLayers(next);
    EXPECT_EQ(Layer_FindElement(next, labelId, nullptr), label);
    EXPECT_EQ(g_PendingLayers.count, 0);
}

TEST_F(LayerTest, RoomStartLinksInstancesPlacesTheRestAndDropsOrphans) {
    Write(EveryLayerType());
    CRoom* loaded = NewRoom();
    ASSERT_TRUE(Layer_LoadRoomLayers(loaded, layerList));
    CRoom* live = NewRoom();
    Layer_CloneRoomLayers(live, loaded);
    CInstance* one = NewInstance(100001, 0);
    CInstance* three = NewInstance(100003, 0);
    three->instanceFlags |= INSTANCE_DEACTIVATED;
    CInstance* loose = NewInstance(100009, -40);
    Layer_SetupRoomElements(live);
    CRoomLayer* layer = Layer_FindById(live, 11);
    std::vector<CInstance*> order;
    for (LayerElement* e : Elements(layer)) order.push_back(static_cast<InstanceElement*>(e)->instance);
    EXPECT_EQ(order, (std::vector<CInstance*>{one, three})) << "the orphan element went, the deactivated one is last";
    EXPECT_EQ(one->layer, 11);
    EXPECT_TRUE(loose->instanceFlags & INSTANCE_ON_LAYER);
    EXPECT_EQ(Layer_FindById(live, loose->layer)->depth, -40);
    EXPECT_EQ(live->sequenceElementIds.size(), 1u);

    Layer_DetachRoomInstances(live);
    EXPECT_FALSE(one->instanceFlags & INSTANCE_ON_LAYER);
    EXPECT_EQ(one->layer, -1);
    EXPECT_TRUE(live->sequenceElementIds.empty());
}

} // namespace
