// Tilemap collision and the collision query built-ins (targets, tilemaps, the _list forms).
#include <cstring>

#include "Files/Background/Background_Main.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Game.h"
#include "Files/Function/Function_Game_Tilemap.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Tilemap.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Support_Data_Structures.h"
#include "datafile/BackgroundWriter.h"
#include "runner/Files/Function/GameFixture.h"
#include "tests/common/TileSetImage.h"

namespace {

// Tile set 0: 4 x 4 tiles cut from an 8 x 8 sprite (two per row). Tile index k shows image
// tile k, except index 4, whose frame tile id is 0. Image tile 1 (x 4..7, y 0..3) has only its
// top-left pixel set; image tiles 2 and 3 are solid.
class GameCollisionTest : public GameBuiltinTest {
protected:
    std::vector<uint8_t> image;
    int32_t tileSprite = -1;
    CRoomLayer* layer = nullptr;

    void SetUp() override {
        GameBuiltinTest::SetUp();
        Layer_InitPools();
        TestSprite s;
        s.width = s.height = 8;
        s.bboxRight = s.bboxBottom = 7;
        s.collisionKind = 1; // precise
        s.pixels.assign(64, 0);
        s.pixels[4] = 1;
        for (int32_t y = 4; y < 8; ++y)
            for (int32_t x = 0; x < 8; ++x) s.pixels[static_cast<size_t>(y * 8 + x)] = 1;
        tileSprite = Sprite_Add(s);
        LoadTileSet(tileSprite);
        layer = Layer_Create(g_CurrentRoom, 0, "Tiles", 1);
    }
    void TearDown() override {
        Background_DeleteAll();
        GameData_SetImage(nullptr, 0);
        GameBuiltinTest::TearDown();
    }
    void LoadTileSet(int32_t sprite) {
        datafile::TileSetEntry set;
        set.name = "ts";
        set.tileWidth = set.tileHeight = 4;
        set.tileCount = 5;
        set.columns = 2;
        set.spriteIndex = sprite;
        set.tileIds = {0, 1, 2, 3, 0};
        ASSERT_TRUE(TileSetImage_Load(&image, {set}));
        ASSERT_NE(Background_GetByIndex(0), nullptr);
    }
    // A width x height tilemap at (x, y) on the layer; cells row by row.
    int32_t AddMap(float x, float y, int32_t width, int32_t height, std::vector<uint32_t> cells, int32_t tileSet = 0) {
        auto* map = static_cast<TilemapElement*>(Layer_NewElement(LAYER_ELEMENT_TILEMAP));
        map->tileSet = tileSet;
        map->x = x;
        map->y = y;
        TilemapElement_Resize(map, width, height);
        std::copy(cells.begin(), cells.end(), map->cells);
        return Layer_AddElement(g_CurrentRoom, layer, map, false);
    }
    static TilemapElement* Map(int32_t id) {
        return static_cast<TilemapElement*>(Layer_FindElement(g_CurrentRoom, id, nullptr));
    }
    // A ds_list holding the given reals.
    static int32_t NewList(std::initializer_list<double> items) {
        int32_t index = AllocDsListIndex();
        g_DsLists.items[index] = new CDS_List();
        for (double d : items) {
            RValue v = Real(d);
            g_DsLists.items[index]->Add(&v);
        }
        return index;
    }
    // The entries of a list: reals as themselves, references as "<tag>:<index>".
    static std::vector<std::string> Entries(int32_t index) {
        std::vector<std::string> out;
        CDS_List* list = g_DsLists.Get(index);
        for (int32_t k = 0; list && k < list->Size(); ++k) {
            const RValue* v = list->GetItem(k);
            out.push_back(RValue_Kind(v) == VALUE_REF ? std::to_string(Ref_Tag(v->v64)) + ":" + std::to_string(Ref_Index(v->v64))
                                                      : std::to_string(static_cast<int32_t>(v->real)));
        }
        return out;
    }
    static std::string InstanceEntry(const CInstance* i) { return std::to_string(REFTAG_INSTANCE) + ":" + std::to_string(i->id); }
    static std::string TilemapEntry(int32_t id) { return std::to_string(REFTAG_TILEMAP) + ":" + std::to_string(id); }
};

// ---- Tilemap routines ----

TEST_F(GameCollisionTest, SourceQuadsTurnMirrorThenFlipThenRotate) {
    const CBackground* set = Background_GetByIndex(0);
    struct Case {
        uint32_t bits;
        float p0x, p0y, p1x, p1y;
    } cases[] = {
        {0, 4, 0, 8, 0},
        {TILE_MIRROR, 8, 0, 4, 0},
        {TILE_FLIP, 4, 4, 8, 4},
        {TILE_ROTATE, 4, 4, 4, 0},
        {TILE_MIRROR | TILE_ROTATE, 8, 4, 8, 0},
        {TILE_MIRROR | TILE_FLIP | TILE_ROTATE, 8, 0, 8, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        CSprite::TileQuad q;
        Tile_BuildSourceQuad(&q, 0, 1, 4, 4, c.bits | 1, set);
        EXPECT_EQ(q.sx[0], c.p0x);
        EXPECT_EQ(q.sy[0], c.p0y);
        EXPECT_EQ(q.sx[1], c.p1x);
        EXPECT_EQ(q.sy[1], c.p1y);
    }
}

TEST_F(GameCollisionTest, PointPlaceReadsTheTurnedPixelAndStopsAtTheFarEdges) {
    // One cell per case at (100, 0); the solid pixel of image tile 1 lands in one corner.
    struct Case {
        uint32_t cell;
        float x, y;
        bool hit;
    } cases[] = {
        {1, 100.4f, 0.4f, true},
        {1, 103.6f, 0.4f, false},
        {1 | TILE_MIRROR, 103.6f, 0.4f, true},
        {1 | TILE_MIRROR, 100.4f, 0.4f, false},
        {1 | TILE_FLIP, 100.4f, 3.6f, true},
        {1 | TILE_ROTATE, 103.6f, 0.4f, true},
        {1 | TILE_MIRROR | TILE_ROTATE, 103.6f, 3.6f, true},
        {1 | TILE_MIRROR | TILE_ROTATE, 100.4f, 0.4f, false},
        {2, 102, 2, true},
        {TILE_MIRROR | TILE_FLIP | TILE_ROTATE, 102, 2, false}, // index 0: empty whatever the turn bits
        {4, 102, 2, false},                                      // frame tile id 0
        {2, 99.9f, 2, false},
        {2, 102, -0.1f, false},
        {2, 104, 2, false}, // u equal to the width
        {2, 102, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cell) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        int32_t id = AddMap(100, 0, 1, 1, {c.cell});
        EXPECT_EQ(Tilemap_PointPlace(c.x, c.y, id, nullptr), c.hit);
        Layer_RemoveElementById(g_CurrentRoom, id, false, false, true);
    }
    Sprite_GetByIndex(tileSprite)->collisionKind = 0;
    int32_t id = AddMap(100, 0, 1, 1, {1});
    EXPECT_TRUE(Tilemap_PointPlace(103.6f, 3.6f, id, nullptr)) << "without precise collision any tile hits";
}

TEST_F(GameCollisionTest, ShapesVisitOnlyTheirCellsAndPreciseNeedsBoth) {
    // 3 x 2 map at (0, 0): image tile 1 at (0, 0) and (2, 1), solid tile 2 at (1, 1).
    int32_t id = AddMap(0, 0, 3, 2, {1, 0, 0, 0, 2, 1});
    struct Case {
        const char* what;
        char shape; // r rectangle, e ellipse, l line
        float x1, y1, x2, y2;
        bool prec, hit;
    } cases[] = {
        {"rectangle on tile 1's empty pixels, not precise", 'r', 2, 2, 3, 3, false, true},
        {"the same, precise", 'r', 2, 2, 3, 3, true, false},
        {"rectangle on tile 1's pixel, precise", 'r', 0, 0, 0.5f, 0.5f, true, true},
        {"rectangle on empty cells", 'r', 4.5f, 0.5f, 11.5f, 3.5f, false, false},
        {"rectangle left of the map", 'r', -9, 0, -1, 8, false, false},
        {"rectangle past the far edge", 'r', 12, 0, 20, 8, false, false},
        {"ellipse inside the solid tile", 'e', 4.5f, 4.5f, 7.5f, 7.5f, true, true},
        {"ellipse in tile 1's corner area, precise", 'e', 1, 1, 3.5f, 3.5f, true, false},
        {"ellipse meeting cell (0, 0), not precise", 'e', 1, 1, 3.5f, 3.5f, false, true},
        {"line through the solid tile", 'l', 0, 6, 12, 6, true, true},
        {"the same line right to left", 'l', 12, 6, 0, 6, true, true},
        {"line above the map", 'l', 0, -2, 12, -2, false, false},
        {"line through tile 1's empty rows, precise", 'l', 0, 2.5f, 3.9f, 2.5f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool hit = c.shape == 'r'   ? Tilemap_CollisionRect(c.x1, c.y1, c.x2, c.y2, id, nullptr, c.prec)
                   : c.shape == 'e' ? Tilemap_CollisionEllipse(c.x1, c.y1, c.x2, c.y2, id, nullptr, c.prec)
                                    : Tilemap_CollisionLine(c.x1, c.y1, c.x2, c.y2, id, nullptr, c.prec);
        EXPECT_EQ(hit, c.hit);
    }
    CDS_List list;
    EXPECT_TRUE(Tilemap_CollisionRect(0, 0, 12, 8, id, &list, false));
    ASSERT_EQ(list.Size(), 1) << "a hit appends the reference once";
    EXPECT_EQ(list.GetItem(0)->v64, Ref_MakePayload(REFTAG_TILEMAP, static_cast<uint32_t>(id)));

    Map(id)->tileSet = 7;
    EXPECT_EQ(ErrorFrom([&] { Tilemap_CollisionEllipse(0, 0, 4, 4, id, nullptr, true); }),
              "Tilemap_CollisionRect() - could not find tileset for this map");
    EXPECT_EQ(ErrorFrom([&] { Tilemap_CollisionLine(0, 0, 4, 4, id, nullptr, true); }),
              "Tilemap_CollisionLine() - could not find tileset for this map");
    EXPECT_FALSE(Tilemap_CollisionRect(0, 0, 4, 4, 999, nullptr, false)) << "no such element: silently no hit";
}

TEST_F(GameCollisionTest, InstancePlaceRestoresPositionAndBoxOnEveryPath) {
    int32_t id = AddMap(0, 0, 3, 2, {0, 0, 0, 1, 2, 0});
    int32_t box = DefineSprite(0, 0, 1, 1); // 2 x 2
    CInstance* self = Place(DefineObject("o_self", 0, box), 20, 20);
    self->EnsureBoundingBox(false);
    struct Case {
        float x, y;
        bool hit;
    } cases[] = {
        {5, 5, true},    // on the solid tile
        {1, 1, false},   // an empty cell
        {0, 4.5f, true}, // tile 1, precise: its top-left pixel
        {2, 6, false},   // tile 1 away from its pixel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(Tilemap_InstancePlace(self, c.x, c.y, id, nullptr, true), c.hit);
        EXPECT_EQ(self->x, 20.0f);
        ExpectBox(self, 20, 20, 22, 22);
    }
    // Without precise sprites the overlap is rounded: a sliver of less than half a pixel misses.
    Sprite_GetByIndex(tileSprite)->collisionKind = 0;
    EXPECT_FALSE(Tilemap_InstancePlace(self, 5, 2.4f, id, nullptr, true));
    EXPECT_TRUE(Tilemap_InstancePlace(self, 5, 2.6f, id, nullptr, true));
    Map(id)->tileSet = 7;
    EXPECT_EQ(ErrorFrom([&] { Tilemap_InstancePlace(self, 5, 5, id, nullptr, true); }),
              "Tilemap_InstancePlace() - could not find tileset for this map");
    EXPECT_EQ(self->y, 20.0f) << "restored also when the error unwinds";
    ExpectBox(self, 20, 20, 22, 22);
}

// ---- Built-ins ----

TEST_F(GameCollisionTest, NoOneAndSelfTargetsDifferBetweenCollisionAndPosition) {
    int32_t sprite = DefineSprite(0, 0, 9, 9);
    int32_t object = DefineObject("o_box", 0, sprite);
    CInstance* self = Place(object, 0, 0);
    RValue x = Real(5), y = Real(5), minusOne = Real(-1), yes = Real(1), no = Real(0),
           noOne = RefValue(REFTAG_INSTANCE, -4);

    Call("collision_point", self, {&x, &y, &minusOne, &no, &no});
    EXPECT_EQ(ResultInstance(), SELECTOR_NOONE) << "-1 names nothing in the workers";
    Call("position_meeting", self, {&x, &y, &minusOne});
    EXPECT_EQ(ResultReal(), 1) << "position_meeting puts self in place of -1";
    Call("position_meeting", self, {&x, &y, &noOne});
    EXPECT_EQ(ResultReal(), 0);
    RValue obj = Real(object);
    Call("collision_point", self, {&x, &y, &obj, &no, &yes});
    EXPECT_EQ(ResultInstance(), SELECTOR_NOONE) << "not me";
    Call("collision_point", nullptr, {&x, &y, &obj, &no, &yes});
    EXPECT_EQ(ResultInstance(), self->id) << "not me only counts for an instance self";
    RValue r = Real(3);
    Call("collision_circle", nullptr, {&x, &y, &r, &obj, &no, &no});
    EXPECT_EQ(ResultInstance(), self->id);

    Call("place_meeting", self, {&x, &y, &minusOne});
    EXPECT_EQ(ResultReal(), 0) << "self replaced by its id, and a place test never meets self";
    CInstance* other = Place(object, 20, 0);
    RValue twenty = Real(20), zero = Real(0), minusTwo = Real(-2);
    Call("place_meeting", self, {&twenty, &zero, &minusTwo}, other);
    EXPECT_EQ(ResultReal(), 1) << "-2 is other";
    Call("instance_place", self, {&twenty, &zero, &obj});
    EXPECT_EQ(ResultInstance(), other->id);
    EXPECT_EQ(self->x, 0.0f);
    ExpectBox(self, 0, 0, 10, 10);
    Call("place_empty", self, {&twenty, &zero});
    EXPECT_EQ(ResultReal(), 0);
    RValue missing = Real(77);
    Call("place_empty", self, {&twenty, &zero, &missing});
    EXPECT_EQ(ResultReal(), 1);
    Call("position_empty", nullptr, {&twenty, &zero});
    EXPECT_EQ(ResultReal(), 0);
}

TEST_F(GameCollisionTest, ArraysAndReferencesResolveToInstancesAndTilemaps) {
    int32_t map = AddMap(0, 0, 2, 1, {2, 2});
    int32_t object = DefineObject("o_box", 0, DefineSprite(0, 0, 3, 3));
    CInstance* box = Place(object, 0, 0);
    RValue x = Real(1), y = Real(1), no = Real(0);
    Value array;
    RValueArray* items = RValue_MakeNewArray(&array.v);
    RValueArray_Reserve(items, 2);
    items->length = 2;
    items->items[0] = RefValue(REFTAG_TILEMAP, map);
    items->items[1] = Real(object);
    Call("collision_point", nullptr, {&x, &y, &array.v, &no, &no});
    EXPECT_EQ(result->v64, Ref_MakePayload(REFTAG_TILEMAP, static_cast<uint32_t>(map))) << "the first element hit";
    items->items[0] = RefValue(REFTAG_OBJECT, object);
    Call("collision_point", nullptr, {&x, &y, &array.v, &no, &no});
    EXPECT_EQ(ResultInstance(), box->id);

    RValue dsMap = RefValue(DS_TAG_MAP, 0);
    EXPECT_EQ(ErrorFrom([&] { Call("collision_line", nullptr, {&x, &y, &x, &y, &dsMap, &no, &no}); }),
              "collision_line being called with handle that isn't a tilemap, instance or object 33554434\n");
    RValue tilemap = RefValue(REFTAG_TILEMAP, map), far = Real(50);
    Call("collision_rectangle", nullptr, {&x, &y, &far, &far, &tilemap, &no, &no});
    EXPECT_EQ(result->v64, tilemap.v64);
    Call("instance_position", nullptr, {&far, &far, &tilemap});
    EXPECT_EQ(ResultInstance(), SELECTOR_NOONE);
}

TEST_F(GameCollisionTest, ListFormsAppendAfterExistingEntriesInDistanceOrder) {
    int32_t map = AddMap(40, 0, 2, 1, {2, 2});
    int32_t object = DefineObject("o_box", 0, DefineSprite(0, 0, 3, 3));
    CInstance* near = Place(object, 10, 0);
    CInstance* far = Place(object, 70, 0);
    int32_t list = NewList({7});
    Value array;
    RValueArray* items = RValue_MakeNewArray(&array.v);
    RValueArray_Reserve(items, 2);
    items->length = 2;
    items->items[0] = Real(object);
    items->items[1] = RefValue(REFTAG_TILEMAP, map);
    RValue x1 = Real(0), y1 = Real(0), x2 = Real(100), y2 = Real(4), no = Real(0), yes = Real(1), dest = Real(list);

    // The rectangle's centre is (50, 2): the tilemap at x = 40 is nearer than the instance at 10.
    Call("collision_rectangle_list", nullptr, {&x1, &y1, &x2, &y2, &array.v, &no, &no, &dest, &yes});
    EXPECT_EQ(ResultReal(), 3);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"7", TilemapEntry(map), InstanceEntry(far), InstanceEntry(near)}));

    int32_t plain = NewList({});
    RValue plainList = Real(plain), obj = Real(object), two = Real(2);
    Call("collision_line_list", nullptr, {&x1, &two, &x2, &two, &obj, &no, &no, &plainList, &no});
    EXPECT_EQ(ResultReal(), 2);
    EXPECT_EQ(Entries(plain).size(), 2u);

    RValue missing = Real(99);
    EXPECT_EQ(ErrorFrom([&] { Call("collision_point_list", nullptr, {&x1, &y1, &obj, &no, &no, &missing, &no}); }),
              "Data structure with index does not exist.");
    ErrorSuppressed = true;
    Call("instance_position_list", nullptr, {&x1, &y1, &obj, &missing, &no});
    EXPECT_EQ(RValue_Kind(&result.v), VALUE_UNDEFINED);
    ErrorSuppressed = false;
    RValue dsMap = RefValue(DS_TAG_MAP, 0);
    EXPECT_EQ(ErrorFrom([&] { Call("instance_place_list", near, {&x1, &y1, &dsMap, &dest, &no}); }),
              "instance_place_list being called with handle that isn't a tilemap, instance or object 33554434\n");
    DsList_DestroyIndex(list);
    DsList_DestroyIndex(plain);
}

} // namespace
