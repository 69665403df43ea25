// The per-step advance of layers and their elements, on rooms loaded from the data file.
#include "Files/Room/Room_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "tests/common/TestSprites.h"
#include "runner/Files/Room/LayerBuiltinFixture.h"

namespace {

using datafile::LayerKind;

class LayerScrollTest : public LayerBuiltinTest {
protected:
    int32_t fourFrames = -1;

    void SetUp() override {
        LayerBuiltinTest::SetUp();
        GameSpeed_SetFPS(60);
    }
    // Loading the data file empties the sprite table: sprites are made after it.
    void Start(std::vector<datafile::RoomLayer> layers) {
        StartGame(std::move(layers));
        fourFrames = Sprite_Define(4);
    }
    void TearDown() override {
        Sprite_FreeAll();
        LayerBuiltinTest::TearDown();
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) g_CurrentRoom->UpdateLayerScroll();
    }
    datafile::RoomLayer Background(int32_t speedType, float speed) const {
        auto l = Layer("Back", 10, LayerKind::Background, 300);
        l.background.speedType = speedType;
        l.background.animationSpeed = speed;
        return l;
    }
    static BackgroundRecord* BackgroundOf(const char* layer) {
        CRoomLayer* l = Layer_FindByName(g_CurrentRoom, layer);
        for (LayerElement* e = l ? l->elements.first : nullptr; e; e = e->next)
            if (e->Kind() == LAYER_ELEMENT_BACKGROUND) return static_cast<BackgroundElement*>(e)->record;
        return nullptr;
    }
};

TEST_F(LayerScrollTest, LayersMoveByTheirSpeeds) {
    auto layer = Layer("Moving", 5, LayerKind::Assets, 0);
    layer.hspeed = -0.5f;
    layer.vspeed = 2;
    Start({layer});
    Steps(3);
    CRoomLayer* l = Layer_FindById(g_CurrentRoom, 5);
    EXPECT_EQ(l->x, -1.5f);
    EXPECT_EQ(l->y, 6.0f);
}

TEST_F(LayerScrollTest, BackgroundsAdvanceInFramesPerSecondAndWrapOncePerStep) {
    Start({Background(0, 10)});
    BackgroundRecord* r = BackgroundOf("Back");
    ASSERT_NE(r, nullptr);
    r->sprite = fourFrames;
    Steps(1);
    EXPECT_FLOAT_EQ(r->imageIndex, 1.0f / 6.0f);
    r->imageIndex = 3.9f;
    Steps(1);
    EXPECT_NEAR(r->imageIndex, 0.0666667f, 1e-5);

    // Frames per step, and only one wrap a step from far outside.
    r->speedType = 1;
    r->imageSpeed = 0.25f;
    r->imageIndex = 9.5f;
    Steps(1);
    EXPECT_FLOAT_EQ(r->imageIndex, 5.75f);
    r->imageIndex = -0.5f;
    Steps(1);
    EXPECT_FLOAT_EQ(r->imageIndex, 3.75f);

    // A missing sprite has no frames: the index keeps what it reached.
    r->sprite = 99;
    r->imageIndex = 7;
    Steps(1);
    EXPECT_FLOAT_EQ(r->imageIndex, 7.25f);
    // A skeleton sprite without skeleton data counts one frame.
    r->sprite = Sprite_Define(4, SPRITE_SKELETON);
    r->imageIndex = 0.5f;
    Steps(3);
    EXPECT_FLOAT_EQ(r->imageIndex, 0.25f);
    r->sprite = 99;
    r->imageIndex = 7.25f;
    // A game speed of 0 stops a frames-per-second background.
    r->speedType = 0;
    GameSpeed_SetFPS(0);
    Steps(1);
    EXPECT_FLOAT_EQ(r->imageIndex, 7.25f);
}

TEST_F(LayerScrollTest, SpriteElementsUseTheSpritesOwnSpeed) {
    datafile::RoomLayerSprite sprite;
    sprite.animationSpeed = 2;
    auto assets = Layer("Assets", 12, LayerKind::Assets, 100);
    assets.sprites = {sprite};
    Start({assets});
    auto* e = static_cast<SpriteElement*>(Layer_FindById(g_CurrentRoom, 12)->elements.first);
    ASSERT_EQ(e->Kind(), LAYER_ELEMENT_SPRITE);
    e->sprite = fourFrames;
    CSprite* s = Sprite_GetByIndex(fourFrames);
    s->playbackSpeed = 30;
    s->playbackSpeedType = 0; // frames per second
    e->imageSpeed = 2;
    e->imageIndex = 0;
    Steps(1);
    EXPECT_FLOAT_EQ(e->imageIndex, 1.0f);
    s->playbackSpeedType = 1; // frames per step
    s->playbackSpeed = 1.5f;
    Steps(2);
    EXPECT_FLOAT_EQ(e->imageIndex, 3.0f); // 1 + 3 wraps once to 0, then + 3
}

TEST_F(LayerScrollTest, TilemapFramesRunOverTheFrameLength) {
    auto tiles = Layer("Tiles", 14, LayerKind::Tilemap, 200);
    tiles.tileSet = 0; // four frames of 100000 microseconds
    tiles.widthCells = tiles.heightCells = 1;
    tiles.cells = {1};
    Start({tiles});
    auto* map = static_cast<TilemapElement*>(Layer_FindById(g_CurrentRoom, 14)->elements.first);
    ASSERT_EQ(map->Kind(), LAYER_ELEMENT_TILEMAP);
    Steps(1);
    EXPECT_FLOAT_EQ(map->frame, 1.0f / 6.0f);
    Steps(22);
    EXPECT_GT(map->frame, 3.8f);
    EXPECT_LT(map->frame, 4.0f);
    Steps(1);
    EXPECT_LT(map->frame, 0.001f);
    EXPECT_GE(map->frame, 0.0f);
    float before = map->frame;
    GameSpeed_SetFPS(0);
    Steps(1);
    EXPECT_EQ(map->frame, before);
}

TEST_F(LayerScrollTest, ADeactivatedInstanceEndsItsRoomLayersScan) {
    Start({Background(1, 1)});
    CRoomLayer* layer = Layer_FindByName(g_CurrentRoom, "Back");
    BackgroundOf("Back")->sprite = fourFrames;
    GCEnabled = false;
    auto* sleeper = new CInstance(0, 0, 100001, -1, false);
    sleeper->instanceFlags |= INSTANCE_DEACTIVATED;
    auto* element = static_cast<InstanceElement*>(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
    element->instance = sleeper;
    element->instanceId = sleeper->id;
    // First in the list, before the background.
    element->next = layer->elements.first;
    layer->elements.first->prev = element;
    layer->elements.first = element;
    ++layer->elements.count;
    element->layer = layer;

    BackgroundRecord* r = BackgroundOf("Back");
    Steps(2);
    EXPECT_EQ(r->imageIndex, 0.0f);
    sleeper->instanceFlags &= ~INSTANCE_DEACTIVATED;
    Steps(1);
    EXPECT_EQ(r->imageIndex, 1.0f);

    layer->elements.first = element->next;
    layer->elements.first->prev = nullptr;
    --layer->elements.count;
    element->next = nullptr;
    Layer_ReleaseElement(element);
    delete sleeper;
}

} // namespace
