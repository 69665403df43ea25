// Object and room built-ins: the three conversions, the object and room rows, and
// room_get_info of a written room with every layer and element kind.
#include <string>
#include <vector>

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "runner/Files/Function/ResourceFixture.h"
#include "runner/Files/Room/LayerBuiltinFixture.h"

namespace {

class ObjectRoomTest : public ResourceTest {};

TEST_F(ObjectRoomTest, ObjectsAndTheirConversions) {
    int32_t sprite = DefineSprite(0, 0, 1, 1);
    int32_t parent = DefineObject("parent");
    int32_t child = DefineObject("child", OBJECT_SOLID | OBJECT_VISIBLE, sprite, parent);
    RValue p = Real(parent), c = Real(child), far = Real(99), spriteRef = RefValue(0x1000001, 0),
           undefinedValue = Undefined();

    Call("object_get_parent", nullptr, {&p});
    EXPECT_EQ(ResultRef(), std::make_pair(0x1000000, -1)) << "no parent: an object reference to -1";
    Call("object_get_parent", nullptr, {&c});
    EXPECT_EQ(ResultRef(), std::make_pair(0x1000000, parent));
    Call("object_get_sprite", nullptr, {&c});
    EXPECT_EQ(ResultRef(), std::make_pair(0x1000001, sprite));
    Call("object_get_mask", nullptr, {&c});
    EXPECT_EQ(ResultRef(), std::make_pair(0x1000001, -1));
    Call("object_get_solid", nullptr, {&c});
    EXPECT_EQ(ResultReal(), 1);
    Call("object_get_persistent", nullptr, {&c});
    EXPECT_EQ(ResultReal(), 0);
    Call("object_is_ancestor", nullptr, {&c, &p});
    EXPECT_EQ(ResultReal(), 1);
    Call("object_is_ancestor", nullptr, {&c, &c});
    EXPECT_EQ(ResultReal(), 0) << "the object itself is no ancestor";

    RValue no = Real(0), yes = Real(1), seven = Real(7);
    Call("object_set_solid", nullptr, {&c, &no});
    Call("object_set_persistent", nullptr, {&c, &yes});
    Call("object_set_mask", nullptr, {&c, &seven});
    const CObjectDef* def = Object_FindByIndex(child);
    EXPECT_EQ(def->flags & (OBJECT_SOLID | OBJECT_PERSISTENT | OBJECT_VISIBLE), OBJECT_PERSISTENT | OBJECT_VISIBLE);
    EXPECT_EQ(def->maskIndex, 7) << "no check that the sprite exists";

    // Quiet: no errors at all; lenient: kind errors only; strict: both.
    for (RValue* bad : {&far, &spriteRef, &undefinedValue}) {
        Call("object_exists", nullptr, {bad});
        EXPECT_EQ(RValue_Kind(&result.v), VALUE_BOOL);
        EXPECT_FALSE(RValue_ToBool(&result.v));
    }
    Call("object_exists", nullptr, {&c});
    EXPECT_TRUE(RValue_ToBool(&result.v));
    Call("object_get_name", nullptr, {&far});
    EXPECT_EQ(ResultText(), "<undefined>");
    Call("object_get_name", nullptr, {&c});
    EXPECT_EQ(ResultText(), "child");
    EXPECT_NE(ErrorFrom([&] { Call("object_get_name", nullptr, {&spriteRef}); }).find("incorrect type (sprite) expecting a object"),
              std::string::npos);
    EXPECT_NE(ErrorFrom([&] { Call("object_get_solid", nullptr, {&far}); }).find("invalid reference to (object) - requested 99"),
              std::string::npos);
}

TEST_F(ObjectRoomTest, RoomsViewsAndPlacedInstances) {
    Call("room_add", nullptr, {});
    auto [tag, index] = ResultRef();
    ASSERT_EQ(tag, REFTAG_ROOM);
    CRoom* room = Room_GetByIndex(index);
    ASSERT_NE(room, nullptr);
    RValue r = Real(index);
    struct ViewCase {
        double view;
        double camera;
        std::vector<double> viewport;
    };
    room->views[2].cameraID = 5;
    room->views[2].visible = true;
    room->views[2].xport = 3;
    const ViewCase cases[] = {
        {2, 5, {1, 3, 0, 640, 480}},
        {8, -1, {0, 0, 0, 0, 0}},
        {-1, -1, {0, 0, 0, 0, 0}},
        {0, -1, {0, 0, 0, 640, 480}},
    };
    for (const ViewCase& c : cases) {
        RValue v = Real(c.view);
        Call("room_get_camera", nullptr, {&r, &v});
        EXPECT_EQ(ResultReal(), c.camera) << c.view;
        Call("room_get_viewport", nullptr, {&r, &v});
        ASSERT_EQ(RValue_Kind(&result.v), VALUE_ARRAY);
        std::vector<double> got;
        for (int32_t i = 0; i < result->arr->length; ++i) got.push_back(result->arr->items[i].real);
        EXPECT_EQ(got, c.viewport) << c.view;
    }
    RValue view = Real(1), on = Real(1), x = Real(10), y = Real(20), w = Real(30), h = Real(40), cam = Real(9);
    Call("room_set_viewport", nullptr, {&r, &view, &on, &x, &y, &w, &h});
    EXPECT_TRUE(room->views[1].visible);
    EXPECT_EQ(room->views[1].hport, 40);
    Call("room_set_camera", nullptr, {&r, &view, &cam});
    EXPECT_EQ(room->views[1].cameraID, 9);
    RValue size = Real(1234);
    Call("room_set_width", nullptr, {&r, &size});
    Call("room_set_persistent", nullptr, {&r, &on});
    Call("room_set_view_enabled", nullptr, {&r, &on});
    EXPECT_EQ(room->width, 1234);
    EXPECT_TRUE(room->persistent && room->enableViews);

    int32_t object = DefineObject("placed");
    RValue px = Real(10.7), py = Real(-5.2), o = Real(object);
    Call("room_instance_add", nullptr, {&r, &px, &py, &o});
    auto [instanceTag, id] = ResultRef();
    EXPECT_EQ(instanceTag, REFTAG_INSTANCE);
    ASSERT_TRUE(room->instanceRecords);
    ASSERT_EQ(room->instanceRecords->size(), 1u);
    EXPECT_EQ((*room->instanceRecords)[0].x, 10);
    EXPECT_EQ((*room->instanceRecords)[0].y, -5) << "truncated toward zero";
    EXPECT_EQ(static_cast<int32_t>((*room->instanceRecords)[0].id), id);
    Call("room_instance_clear", nullptr, {&r});
    EXPECT_FALSE(room->instanceRecords);

    Call("room_duplicate", nullptr, {&r});
    auto [copyTag, copy] = ResultRef();
    EXPECT_EQ(copyTag, REFTAG_ROOM);
    EXPECT_EQ(Room_GetByIndex(copy)->width, 1234);

    g_RoomTable.push_back(nullptr); // an empty room index
    RValue empty = Real(static_cast<double>(g_RoomTable.size() - 1));
    Call("room_duplicate", nullptr, {&empty});
    EXPECT_EQ(ResultReal(), -1);
    Call("room_exists", nullptr, {&empty});
    EXPECT_EQ(ResultReal(), 0);
    EXPECT_EQ(ErrorFrom([&] { Call("room_assign", nullptr, {&r, &empty}); }), "Error assigning a room.");
    RValue colour = Real(0xFF);
    Call("room_set_background_colour", nullptr, {&r, &colour, &on});
    EXPECT_EQ(ResultReal(), 0);
}

// ---- room_get_info ----

class RoomInfoTest : public LayerBuiltinTest {
protected:
    const RValue* Member(const RValue& object, const char* name) {
        EXPECT_EQ(RValue_Kind(&object), VALUE_OBJECT) << name;
        if (RValue_Kind(&object) != VALUE_OBJECT) return nullptr;
        const RValue* m = VXObjectBase_FindNamedMember(object.obj, name);
        EXPECT_NE(m, nullptr) << name;
        return m;
    }
    double Num(const RValue& object, const char* name) {
        const RValue* m = Member(object, name);
        return m ? RValue_ToReal(m) : -12345;
    }
    const RValue& Item(const RValue& array, int32_t i) { return array.arr->items[i]; }
    int32_t Length(const RValue* array) { return array && RValue_Kind(array) == VALUE_ARRAY ? array->arr->length : -1; }
};

TEST_F(RoomInfoTest, AWrittenRoomFieldByField) {
    datafile::RoomLayer background = Layer("back", 10, datafile::LayerKind::Background, 300);
    background.background.sprite = 0;
    background.background.htiled = true;
    background.background.animationSpeed = 2;
    datafile::RoomLayer assets = Layer("assets", 11, datafile::LayerKind::Assets, 200);
    assets.tiles.push_back({4, 5, 0, 1, 2, 8, 9, 1, 1, 0xFF00FF00});
    datafile::RoomLayerSprite sprite;
    sprite.name = "spr_el";
    sprite.x = 7;
    sprite.rotation = 45;
    assets.sprites.push_back(sprite);
    datafile::RoomLayerSequence sequence;
    sequence.x = 3;
    sequence.headPosition = 2.75f;
    assets.sequences.push_back(sequence);
    datafile::RoomLayerParticles particles;
    particles.asset = 2;
    assets.particles.push_back(particles);
    datafile::RoomLayerText text;
    text.text = "hello";
    text.alignment = 0x0201;
    text.wrap = true;
    assets.texts.push_back(text);
    datafile::RoomLayer tiles = Layer("tiles", 12, datafile::LayerKind::Tilemap, 100);
    tiles.tileSet = 0;
    tiles.widthCells = 3;
    tiles.heightCells = 2;
    tiles.cells = {7, 7, 7, 7, 1, 2};
    datafile::RoomLayer instances = Layer("inst", 13, datafile::LayerKind::Instances, 0);
    datafile::RoomLayer effect = Layer("fx", 14, datafile::LayerKind::Effect, -100);
    effect.effectType = "_filter_tint";
    effect.effectEntries = {{0, "g_Strength", "0.5"}, {2, "g_Sampler", "spr_noise"}};
    StartGame({background, assets, tiles, instances, effect});
    CRoom* loaded = Room_GetByIndex(0);
    // A placed instance whose object does not exist.
    int32_t placed = loaded->AddInstanceRecord(4.9f, 2, 77);
    int kind = -1;
    EXPECT_EQ(Asset_Find("ts_main", &kind), 0);
    EXPECT_EQ(kind, 13) << "tile sets are assets";
    EXPECT_EQ(Asset_Find("rm_second", &kind), 1);
    EXPECT_EQ(kind, 3);
    EXPECT_STREQ(Asset_GetName(0, 13), "ts_main");
    loaded->views[0].object = 100005;
    loaded->views[1].object = 3;

    BuiltinCall first;
    ASSERT_EQ(ErrorFrom([&] { first.Run("room_get_info", {Real(0)}); }), "<no error>");
    const RValue& info = first.result;
    EXPECT_EQ(Num(info, "width"), loaded->width);
    EXPECT_EQ(Num(info, "height"), loaded->height);
    EXPECT_EQ(Num(info, "creationCode"), -1);
    EXPECT_EQ(Num(info, "physicsPixToMeters"), loaded->physicsPixToMeters);
    const RValue* views = Member(info, "views");
    ASSERT_EQ(Length(views), 8);
    const RValue* object0 = Member(Item(*views, 0), "object");
    ASSERT_EQ(RValue_Kind(object0), VALUE_INT64);
    EXPECT_EQ(object0->v64, Ref_MakePayload(REFTAG_INSTANCE, 100005));
    EXPECT_EQ(Member(Item(*views, 1), "object")->v64, Ref_MakePayload(REFTAG_OBJECT, 3));
    EXPECT_EQ(Num(Item(*views, 0), "wview"), loaded->views[0].wview);

    const RValue* layers = Member(info, "layers");
    ASSERT_EQ(Length(layers), loaded->layers.list.count);
    int32_t i = 0;
    for (const CRoomLayer* l = loaded->layers.list.first; l; l = l->next, ++i) {
        const RValue& layer = Item(*layers, i);
        EXPECT_EQ(Num(layer, "id"), l->id);
        EXPECT_EQ(RValue_StringOrEmpty(Member(layer, "name")), std::string(l->name));
        EXPECT_EQ(Num(layer, "depth"), l->depth);
        EXPECT_EQ(Num(layer, "effect"), -1);
        EXPECT_EQ(VXObjectBase_FindNamedMember(layer.obj, "effectInfo") != nullptr, l->effectParams != nullptr);
        if (l->effectParams) {
            const RValue* effectInfo = Member(layer, "effectInfo");
            EXPECT_EQ(RValue_StringOrEmpty(Member(*effectInfo, "name")), std::string("_filter_tint"));
            const RValue* params = Member(*effectInfo, "effectParams");
            ASSERT_EQ(Length(params), 2);
            EXPECT_EQ(RValue_StringOrEmpty(Member(Item(*params, 0), "name")), std::string("g_Strength"));
            const RValue* strength = Member(Item(*params, 0), "values");
            ASSERT_EQ(Length(strength), 1);
            EXPECT_EQ(Item(*strength, 0).real, 0.5);
            const RValue* sampler = Member(Item(*params, 1), "values");
            ASSERT_EQ(Length(sampler), 1);
            EXPECT_EQ(RValue_StringOrEmpty(&Item(*sampler, 0)), std::string("spr_noise"));
        }
        const RValue* elements = Member(layer, "elements");
        ASSERT_EQ(Length(elements), l->elements.count);
        int32_t k = 0;
        for (const LayerElement* e = l->elements.first; e; e = e->next, ++k) {
            const RValue& element = Item(*elements, k);
            EXPECT_EQ(Num(element, "id"), e->id);
            EXPECT_EQ(Num(element, "type"), e->Kind());
            switch (e->Kind()) {
            case LAYER_ELEMENT_BACKGROUND:
                EXPECT_EQ(Num(element, "image_speed"), 2);
                EXPECT_EQ(Member(element, "sprite_index")->v64, Ref_MakePayload(0x1000001, 0));
                EXPECT_EQ(RValue_ToBool(Member(element, "htiled")), true);
                break;
            case LAYER_ELEMENT_TILE:
                EXPECT_EQ(Num(element, "x"), 4);
                EXPECT_EQ(Num(element, "xo"), 1);
                EXPECT_EQ(Num(element, "height"), 9);
                break;
            case LAYER_ELEMENT_SPRITE:
                EXPECT_EQ(RValue_StringOrEmpty(Member(element, "name")), std::string("spr_el"));
                EXPECT_EQ(Num(element, "image_angle"), 45);
                EXPECT_EQ(Num(element, "x"), 7);
                break;
            case LAYER_ELEMENT_SEQUENCE:
                EXPECT_EQ(Num(element, "head_position"), 2) << "truncated";
                EXPECT_EQ(Num(element, "x"), 3);
                break;
            case LAYER_ELEMENT_PARTICLES:
                EXPECT_EQ(Member(element, "ps")->v64, Ref_MakePayload(0x100000B, 2));
                break;
            case LAYER_ELEMENT_TEXT:
                EXPECT_EQ(RValue_StringOrEmpty(Member(element, "text")), std::string("hello"));
                EXPECT_EQ(Num(element, "h_align"), 1);
                EXPECT_EQ(Num(element, "v_align"), 2);
                break;
            case LAYER_ELEMENT_TILEMAP: {
                EXPECT_EQ(Num(element, "width"), 3);
                EXPECT_EQ(Member(element, "tileset_index")->v64, Ref_MakePayload(0x100000D, 0));
                const RValue* cells = Member(element, "tiles");
                ASSERT_EQ(Length(cells), 6);
                std::vector<int64_t> got;
                for (int32_t c = 0; c < 6; ++c) got.push_back(Item(*cells, c).v64);
                EXPECT_EQ(got, (std::vector<int64_t>{7, 7, 7, 7, 1, 2}));
                break;
            }
            default: break;
            }
        }
    }
    const RValue* placedInstances = Member(info, "instances");
    ASSERT_EQ(Length(placedInstances), 1);
    const RValue& record = Item(*placedInstances, 0);
    EXPECT_EQ(Num(record, "x"), 4);
    EXPECT_EQ(RValue_StringOrEmpty(Member(record, "object_index")), std::string("<undefined>"));
    EXPECT_EQ(Member(record, "id")->v64, Ref_MakePayload(REFTAG_INSTANCE, static_cast<uint32_t>(placed)));
    EXPECT_EQ(Num(record, "creation_code"), -1);

    BuiltinCall second;
    const RValue& bare = second.Run("room_get_info", {Real(0), Real(0), Real(1), Real(1), Real(0)});
    EXPECT_EQ(VXObjectBase_FindNamedMember(bare.obj, "views"), nullptr);
    const RValue* bareLayers = Member(bare, "layers");
    ASSERT_GT(Length(bareLayers), 0);
    EXPECT_EQ(VXObjectBase_FindNamedMember(Item(*bareLayers, 0).obj, "elements"), nullptr);
    EXPECT_NE(Error("room_get_info", {Real(2)}).find("invalid reference to (room) - requested 2 max is 2"),
              std::string::npos);
    g_RoomTable.push_back(nullptr);
    EXPECT_EQ(RValue_Kind(&Run("room_get_info", {Real(2)})), VALUE_UNDEFINED) << "an empty room index";
    g_RoomTable.pop_back();
}

TEST_F(RoomInfoTest, RunLengthCellsAndAPersistentRoomsKeptState) {
    // 0x83 and one word: four equal cells; 0x02 and two words: those two.
    datafile::RoomLayer tiles = Layer("tiles", 12, datafile::LayerKind::Tilemap, 100);
    tiles.tileSet = 0;
    tiles.widthCells = 3;
    tiles.heightCells = 2;
    tiles.cells = {9, 9, 9, 9, 4, 5};
    std::vector<uint8_t> encoded = datafile::EncodeTileCells(tiles.cells);
    ASSERT_EQ(encoded.size(), 5u + 9u);
    EXPECT_EQ(encoded[0], 0x83);
    EXPECT_EQ(encoded[5], 0x02);
    StartGame({}, {tiles});
    g_RoomTable[1]->persistent = true;
    Run_RoomSwitch(1);
    g_CurrentRoom->width = 999;
    Run_RoomSwitch(0);

    BuiltinCall first;
    const RValue& asLoaded = first.Run("room_get_info", {Real(1)});
    EXPECT_EQ(Num(asLoaded, "width"), 640);
    RValue undefinedValue;
    undefinedValue.flags = 0;
    RValue_InitUndefined(&undefinedValue);
    BuiltinCall second;
    const RValue& kept = second.Run("room_get_info", {Real(1), undefinedValue, undefinedValue, undefinedValue, undefinedValue,
                                        undefinedValue, Real(1)});
    EXPECT_EQ(Num(kept, "width"), 999) << "live: the state kept for the room";
    const RValue* layers = Member(kept, "layers");
    ASSERT_EQ(Length(layers), 1);
    const RValue* elements = Member(Item(*layers, 0), "elements");
    ASSERT_EQ(Length(elements), 1);
    const RValue* cells = Member(Item(*elements, 0), "tiles");
    ASSERT_EQ(Length(cells), 6);
    EXPECT_EQ(Item(*cells, 5).v64, 5);
    BuiltinCall third;
    const RValue& current = third.Run("room_get_info", {Real(0), undefinedValue, undefinedValue, undefinedValue, undefinedValue,
                                           undefinedValue, Real(1)});
    EXPECT_EQ(RValue_Kind(&current), VALUE_OBJECT) << "the running room";
}

} // namespace
