// UI layers: the chunk, attachment to the room, layout by region and placement of elements.
#include <gtest/gtest.h>

#include "Files/Buffer/IBuffer.h"
#include "Files/Graphics/Graphics_GuiTransform.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Room/Room_UILayerSeam.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/UI/UILayer/UILayer_Element.h"
#include "common/TestSprites.h"
#include "runner/Files/UI/FlexPanelFixture.h"
#include "runner/Files/UI/UILayerChunk.h"

using namespace fptest;
using namespace uinodes;
using namespace kw::uilayer;

namespace {

class UILayerTest : public FlexPanelTest {
protected:
    CRoom* room = nullptr;
    int32_t sprite = -1; // 32 x 16

    void SetUp() override {
        FlexPanelTest::SetUp();
        Layer_InitPools();
        TestSprite t;
        t.width = 32;
        t.height = 16;
        sprite = Sprite_Add(t);
        room = new CRoom();
        room->width = 320;
        room->height = 200;
        g_CurrentRoom = room;
        g_GuiOffsetX = g_GuiOffsetY = kGuiOffsetNotGiven;
    }
    void TearDown() override {
        UILayer_DestroyAll();
        g_UILayerChunk = UILayerChunk();
        g_CurrentRoom = nullptr;
        Layer_ClearRoom(room);
        delete room;
        Sprite_FreeAll();
        FlexPanelTest::TearDown();
    }
    static std::vector<int32_t> Depths(UILayerContainer* c) {
        std::vector<int32_t> d;
        for (UILayerElement* e : c->elements) d.push_back(e->depth);
        return d;
    }
    static UILayerContainer* ChildContainer(UILayerContainer* c, int32_t i) {
        return FlexPanel_GetNodeContainer(c->node->GetChild(i));
    }
    SpriteElement* RoomSprite(UILayerElement* e) {
        return static_cast<SpriteElement*>(Layer_FindElement(room, e->roomElementId, nullptr));
    }
};

TEST_F(UILayerTest, ElementDepthsCountByTensAndStartAgainPerLayer) {
    datafile::UINode skipped;
    skipped.present = false;
    datafile::UINode kind2;
    kind2.kind = 2;
    UILayerFile file({Layer("first", 1, {Sprite(sprite), Panel("p", {Sprite(sprite), Sprite(sprite)}), skipped, kind2,
                                         Sprite(sprite)}),
                      Layer("second", 2, {Sprite(sprite)})});
    ASSERT_TRUE(file.Load());
    ASSERT_EQ(g_UILayers.size(), 2u);
    UILayer* first = g_UILayers[0];
    EXPECT_EQ(Depths(first), (std::vector<int32_t>{10, 40}));
    EXPECT_EQ(Depths(ChildContainer(first, 0)), (std::vector<int32_t>{20, 30}));
    EXPECT_EQ(Depths(g_UILayers[1]), (std::vector<int32_t>{10}));
    EXPECT_EQ(g_Console, "Unexpected node type 2 in UILR chunk\n");
    EXPECT_STREQ(FlexPanel_GetRecord(first->node)->name, "first");
    EXPECT_STREQ(FlexPanel_GetRecord(ChildContainer(first, 0)->node)->name, "p");

    // A restart builds the same layers again, with new nodes.
    int32_t oldRoot = FlexPanel_GetNodeHandle(first->node);
    UILayer_DestroyAll();
    EXPECT_EQ(FlexPanel_GetNodeContainer(FlexPanel_NodeAt(oldRoot)), nullptr);
    UILayer_CreateAll();
    ASSERT_EQ(g_UILayers.size(), 2u);
    EXPECT_STREQ(g_UILayers[0]->name, "first");
    EXPECT_EQ(Depths(ChildContainer(g_UILayers[0], 0)), (std::vector<int32_t>{20, 30}));
    EXPECT_NE(UILayer_RootNodeByName("first"), oldRoot);
    EXPECT_EQ(UILayer_RootNodeByName("First"), -1);
}

TEST_F(UILayerTest, DamagedChunksFailAndNamelessLayersAreSkipped) {
    UILayerFile good({Layer("a", 1, {Panel("p", {Sprite(sprite)})})});
    // A child offset that leads back to its own panel.
    UILayerFile loop = good;
    uint32_t layerOffset;
    std::memcpy(&layerOffset, loop.body + 4, 4);
    uint32_t panelOffset;
    std::memcpy(&panelOffset, &loop.bytes[layerOffset + 12], 4);
    loop.body = loop.bytes.data() + (good.body - good.bytes.data());
    std::memcpy(&loop.bytes[panelOffset + 12], &panelOffset, 4);
    EXPECT_FALSE(loop.Load());
    // A child count running past the file.
    UILayerFile longList = good;
    longList.body = longList.bytes.data() + (good.body - good.bytes.data());
    uint32_t huge = 0x40000000;
    std::memcpy(&longList.bytes[layerOffset + 8], &huge, 4);
    EXPECT_FALSE(longList.Load());
    EXPECT_TRUE(g_UILayers.empty());
    UILayerFile nameless({Layer("", 1, {}), Layer("named", 1, {})});
    ASSERT_TRUE(nameless.Load());
    ASSERT_EQ(g_UILayers.size(), 1u);
    EXPECT_NE(g_Console.find("the layer is skipped"), std::string::npos);
}

TEST_F(UILayerTest, LayersAttachOnceAndLayOutInTheirOwnRegion) {
    UILayerFile file({Layer("screen", 1, {Sprite(sprite)}), Layer("view", 2, {Sprite(sprite)})});
    ASSERT_TRUE(file.Load());
    UILayer_LayoutAllForRoom();
    UILayer_LayoutAllForRoom();
    UILayer* screen = g_UILayers[0];
    UILayer* view = g_UILayers[1];
    ASSERT_NE(screen->roomLayer, nullptr);
    EXPECT_EQ(screen->roomLayer->kind, LAYER_KIND_UI_SCREEN);
    EXPECT_EQ(view->roomLayer->kind, LAYER_KIND_UI_VIEW);
    EXPECT_EQ(screen->roomLayer->depth, 1);
    EXPECT_EQ(view->roomLayer->depth, 2);
    EXPECT_EQ(room->layers.list.count, 2);
    EXPECT_EQ(view->region, LAYER_KIND_UI_VIEW);
    EXPECT_EQ(view->rect.right, 320); // the room's size without views

    UILayer_LayoutAll(0, 0, 50, 60, LAYER_KIND_UI_VIEW);
    EXPECT_EQ(view->rect.right, 50);
    EXPECT_NE(screen->rect.right, 50);
    UILayer_LayoutAll(0, 0, 70, 80, LAYER_KIND_UI_SCREEN);
    EXPECT_EQ(screen->rect.bottom, 80);
    EXPECT_EQ(view->rect.bottom, 60);

    // Hidden after a layout: left alone until shown again.
    view->roomLayer->visible = 0;
    UILayer_LayoutAll(0, 0, 10, 10, LAYER_KIND_UI_VIEW);
    EXPECT_EQ(view->rect.right, 50);
    view->roomLayer->visible = 1;
    UILayer_RelayoutByName("view", LAYER_KIND_UI_VIEW);
    EXPECT_EQ(view->rect.right, 320);
}

TEST_F(UILayerTest, OffsetsMoveEveryElement) {
    UILayerFile file({Layer("screen", 1, {Sprite(sprite)})});
    ASSERT_TRUE(file.Load());
    UILayer_LayoutAllForRoom();
    UILayer* screen = g_UILayers[0];
    EXPECT_TRUE(UILayer_SetLayerOffset(screen->roomLayer, 0, 7));
    g_GuiOffsetY = 5;
    UILayer_LayoutAll(0, 0, 100, 100, LAYER_KIND_UI_SCREEN);
    SpriteElement* s = RoomSprite(screen->elements[0]);
    EXPECT_EQ(s->x, 7);
    EXPECT_EQ(s->y, 5);
    float x = 0;
    EXPECT_TRUE(UILayer_GetLayerOffset(screen->roomLayer, 0, &x));
    EXPECT_EQ(x, 7);
}

TEST_F(UILayerTest, SpritesAnchorStretchTileAndClip) {
    datafile::UINode centred = Sprite(sprite);
    centred.element.anchor = 4;
    centred.x = 1;
    datafile::UINode stretched = Sprite(sprite);
    stretched.element.stretchWidth = stretched.element.stretchHeight = stretched.element.keepAspect = true;
    datafile::UINode tiled = Sprite(sprite);
    tiled.element.tileHorizontal = true;
    datafile::UINode outer = Panel("outer", {Panel("inner", {tiled})});
    outer.width = {60, 1};
    outer.height = {40, 1};
    outer.clipContent = true;
    outer.children[0].width = {100, 1};
    outer.children[0].height = {10, 1};
    outer.children[0].left = {20, 1};
    outer.children[0].clipContent = true;
    datafile::UINode box = Panel("box", {centred, stretched});
    box.width = {100, 1};
    box.height = {100, 1};
    UILayerFile file({Layer("screen", 1, {box, outer})});
    ASSERT_TRUE(file.Load());
    UILayer_LayoutAllForRoom();
    UILayer_LayoutAll(0, 0, 300, 300, LAYER_KIND_UI_SCREEN);
    UILayerContainer* boxC = ChildContainer(g_UILayers[0], 0);
    SpriteElement* c = RoomSprite(boxC->elements[0]);
    EXPECT_EQ(c->x, 0 + 100 / 2 + 1);
    EXPECT_EQ(c->y, 50);
    SpriteElement* s = RoomSprite(boxC->elements[1]);
    EXPECT_FLOAT_EQ(s->xscale, 100.0f / 32);
    EXPECT_FLOAT_EQ(s->yscale, 50.0f / 16);
    // The inner panel lies at (20, 100) to (119, 109); the outer clips at (0, 100) to (59, 139).
    UILayerContainer* inner = ChildContainer(ChildContainer(g_UILayers[0], 1), 0);
    SpriteElement* t = RoomSprite(inner->elements[0]);
    ASSERT_NE(t->clipRect, nullptr);
    EXPECT_EQ(std::vector<float>(t->clipRect, t->clipRect + 4), (std::vector<float>{20, 100, 59, 109}));
    EXPECT_EQ(std::vector<float>(t->tileRect, t->tileRect + 4), (std::vector<float>{20, 100, 100, 10}));
}

TEST_F(UILayerTest, ElementStructsReportTheirErrors) {
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({"layerElements": [{"type": "Blob"}]})", "Unknown layer element type 'Blob' in flexpanel element data"},
        {R"({"layerElements": [{"type": "Sprite"}]})", "Required key 'spriteIndex' missing in flexpanel struct"},
        {R"({"layerElements": [{"type": "Sprite", "spriteIndex": 0, "foo": 1}]})",
         "Unknown property 'foo' in flexpanel element data"},
        {R"({"layerElements": [{"type": "Sprite", "spriteIndex": 0, "flexAnchor": "middleCentre"}]})",
         "Invalid enum constant 'middleCentre' in flexpanel struct"},
        {R"({"layerElements": [3]})", "flexpanel element data must be a struct"},
        {R"({"layerElements": 3})", "'layerElements' property in flexpanel data must be an array"},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorFrom([&] { NodeFromJson(c.json); }), c.error) << c.json;
    EXPECT_EQ(ErrorFrom([&] {
                  NodeFromJson(R"({"layerElements": [{"type": "Sprite", "spriteIndex": 0, "elementId": 9}]})");
              }),
              "<no error>");
    EXPECT_NE(ErrorFrom([&] { NodeFromJson(R"({"layerElements": [{"type": "Sequence", "sequenceIndex": 0}]})"); }),
              "<no error>");
}

TEST_F(UILayerTest, ASpriteStructGetsItsDefaults) {
    RValue* n = NodeFromJson(R"({"layerElements": [{"type": "Sprite", "spriteIndex": 0}]})");
    RValue& s = Call("flexpanel_node_get_struct", {n});
    EXPECT_EQ(MemberText(s, "clipContent"), "0");
    const RValue* elements = VXObjectBase_FindNamedMember(s.obj, "layerElements");
    ASSERT_NE(elements, nullptr);
    ASSERT_EQ(elements->arr->length, 1);
    const RValue& e = elements->arr->items[0];
    EXPECT_EQ(MemberText(e, "type"), "Sprite");
    EXPECT_EQ(Member(e, "elementOrder"), 0);
    EXPECT_EQ(Member(e, "spriteColour"), -1);
    EXPECT_EQ(Member(e, "spriteScaleX"), 1);
    EXPECT_EQ(Member(e, "spriteImageIndex"), 0);
    EXPECT_EQ(MemberText(e, "flexAnchor"), "TopLeft");
    EXPECT_EQ(Member(e, "elementId"), -1);
}

TEST_F(UILayerTest, DebugInfoCountsInstancesWithCode) {
    IBuffer none(16, eBuffer_Grow, 1);
    UILayer_WriteDebugInfo(&none, 0);
    EXPECT_EQ(none.m_Position, 4);
    datafile::UINode instance;
    instance.kind = 3;
    instance.index = 2; // an object index, not checked here
    UILayerFile file({Layer("screen", 1, {instance})});
    ASSERT_TRUE(file.Load());
    IBuffer b(16, eBuffer_Grow, 1);
    UILayer_WriteDebugInfo(&b, 0);
    ASSERT_EQ(b.m_Position, 4); // no creation code: no entry
    uint32_t count;
    std::memcpy(&count, b.m_pData, 4);
    EXPECT_EQ(count, 0u);
}

} // namespace
