// Background, sprite and particle-system element built-ins on a loaded room: the shared frame
// (count, miss values, kind check), colours, frame wrapping, destroy across families and other
// rooms, and the systems behind particle elements.
#include "Files/Particle/Particle_System.h"
#include "Files/Room/Room_Main.h"
#include "datafile/SpriteWriter.h"
#include "runner/Files/Room/LayerBuiltinFixture.h"

namespace {

using datafile::LayerKind;

class LayerElementTest : public LayerBuiltinTest {
protected:
    void SetUp() override {
        LayerBuiltinTest::SetUp();
        // Sprite 0 has four frames.
        StartGame({Layer("Assets", 12, LayerKind::Assets, 100), Layer("Other", 13, LayerKind::Assets, 200)},
                  {Layer("Far", 20, LayerKind::Assets, 50)}, [](datafile::Writer& w) {
                      datafile::SpriteEntry sprite;
                      sprite.name = "spr_four";
                      std::vector<datafile::Writer::PageItemEntry> items;
                      for (int i = 0; i < 4; ++i) {
                          datafile::Writer::PageItemEntry item;
                          item.sourceWidth = item.targetWidth = item.boundingWidth = 1;
                          item.sourceHeight = item.targetHeight = item.boundingHeight = 1;
                          item.label = w.NewLabel();
                          sprite.frames.push_back(item.label);
                          items.push_back(item);
                      }
                      sprite.masks.assign(4, datafile::PackSpriteMask(sprite, {1}));
                      datafile::WriteSprites(w, {sprite});
                      w.PageItems(items);
                      datafile::Writer::TextureEntry page;
                      page.width = page.height = 4;
                      w.Textures({page});
                  });
    }
    double Background(const char* layer, double sprite = 0) {
        return Number("layer_background_create", {Text(layer), Real(sprite)});
    }
    double Sprite(const char* layer, double sprite = 0) {
        return Number("layer_sprite_create", {Text(layer), Real(3), Real(5), Real(sprite)});
    }
};

TEST_F(LayerElementTest, BackgroundMissesAndFreshValues) {
    double id = Background("Assets");
    const struct {
        const char* name;
        double fresh, miss;
    } getters[] = {
        {"layer_background_get_visible", 1, 1}, {"layer_background_get_htiled", 0, 0},
        {"layer_background_get_vtiled", 0, 0},  {"layer_background_get_stretch", 0, 0},
        {"layer_background_get_xscale", 1, 1},  {"layer_background_get_yscale", 1, 1},
        {"layer_background_get_blend", 4294967295.0, 0}, {"layer_background_get_alpha", 1, 0},
        {"layer_background_get_index", 0, -1}, {"layer_background_get_speed", 1, 0},
    };
    for (const auto& g : getters) {
        EXPECT_EQ(Number(g.name, {Real(id)}), g.fresh) << g.name;
        EXPECT_EQ(Number(g.name, {Real(99999)}), g.miss) << g.name;
    }
    Run("layer_background_get_sprite", {Real(id)});
    EXPECT_EQ(Ref(), std::make_pair(0x1000001, 0));
    Run("layer_background_get_sprite", {Real(99999)});
    EXPECT_EQ(Ref(), std::make_pair(0x1000001, -1));
    EXPECT_EQ(Number("layer_background_alpha", {Real(99999), Real(0.5)}), -1);
    EXPECT_EQ(Error("layer_background_alpha", {Real(id)}), "layer_background_alpha() - wrong number of arguments");
    EXPECT_EQ(Error("layer_background_change", {Real(id)}), "layer_background_sprite() - wrong number of arguments");
    EXPECT_EQ(Error("layer_background_create", {Text("nope"), Real(0)}),
              "layer_background_create() - could not find specified layer in current room");
    // A sprite element is not a background.
    double sprite = Sprite("Assets");
    EXPECT_EQ(Number("layer_background_get_visible", {Real(sprite)}), 1);
    EXPECT_EQ(Error("layer_background_alpha", {Real(sprite), Text("x")}), "<no error>");
}

TEST_F(LayerElementTest, BackgroundSettersColoursAndFrameWrapping) {
    double id = Background("Assets");
    Number("layer_background_blend", {Real(id), Real(-1)});
    EXPECT_EQ(Number("layer_background_get_blend", {Real(id)}), 4294967295.0);
    const struct {
        double value, stored;
    } wraps[] = {{7.5, 3.5}, {-1, 3}, {2.25, 2.25}, {4, 0}};
    for (const auto& w : wraps) {
        Number("layer_background_index", {Real(id), Real(w.value)});
        EXPECT_EQ(Number("layer_background_get_index", {Real(id)}), w.stored) << w.value;
    }
    // Both names change the sprite and keep the frame.
    for (const char* name : {"layer_background_sprite", "layer_background_change"}) {
        Number("layer_background_index", {Real(id), Real(2.5)});
        Number(name, {Real(id), Real(7)});
        EXPECT_EQ(Number("layer_background_get_index", {Real(id)}), 2.5) << name;
        Run("layer_background_get_sprite", {Real(id)});
        EXPECT_EQ(Ref().second, 7);
        Number(name, {Real(id), Real(0)});
    }
    // A sprite that does not exist: stored as given.
    Number("layer_background_change", {Real(id), Real(42)});
    Number("layer_background_index", {Real(id), Real(7.5)});
    EXPECT_EQ(Number("layer_background_get_index", {Real(id)}), 7.5);
    Number("layer_background_htiled", {Real(id), Real(1)});
    EXPECT_EQ(Number("layer_background_get_htiled", {Real(id)}), 1);
    Number("layer_background_xscale", {Real(id), Real(2.5)});
    EXPECT_EQ(Number("layer_background_get_xscale", {Real(id)}), 2.5);
}

TEST_F(LayerElementTest, BackgroundLookupsByLayer) {
    double first = Background("Assets");
    double second = Background("Assets");
    double sprite = Sprite("Assets");
    EXPECT_EQ(Number("layer_background_exists", {Text("Assets"), Real(first)}), 1);
    EXPECT_EQ(Number("layer_background_exists", {Text("Other"), Real(first)}), 0);
    EXPECT_EQ(Number("layer_background_exists", {Text("Assets"), Real(sprite)}), 0);
    // The background nearest the end of the list; one named as the layer comes first.
    CRoomLayer* layer = Layer_FindById(g_CurrentRoom, 12);
    int32_t nearestEnd = -1;
    for (LayerElement* e = layer->elements.last; e && nearestEnd == -1; e = e->prev)
        if (e->kind == LAYER_ELEMENT_BACKGROUND) nearestEnd = e->id;
    EXPECT_EQ(Number("layer_background_get_id", {Text("Assets")}), nearestEnd);
    LayerElement* named = Layer_FindElement(g_CurrentRoom, static_cast<int32_t>(nearestEnd == first ? second : first), nullptr);
    named->name = "assets";
    EXPECT_EQ(Number("layer_background_get_id", {Text("Assets")}), named->id);
    named->name = nullptr;
    EXPECT_EQ(Number("layer_background_get_id", {Text("Other")}), -1);
}

TEST_F(LayerElementTest, DestroyRemovesAnyKindAtTheEndOfThePhase) {
    double background = Background("Assets");
    double sprite = Sprite("Assets");
    // Destroyed through another family's built-in: flagged now, gone after the phase.
    Number("layer_background_destroy", {Real(sprite)});
    Number("layer_sprite_destroy", {Real(background)});
    EXPECT_EQ(Number("layer_background_get_alpha", {Real(background)}), 0);
    EXPECT_EQ(Number("layer_sprite_get_alpha", {Real(sprite)}), 0);
    EXPECT_EQ(Number("layer_get_element_type", {Real(background)}), 65537);
    EXPECT_EQ(Layer_FindById(g_CurrentRoom, 12)->elements.count, 2);
    Layer_RemovePendingElements();
    EXPECT_EQ(Layer_FindById(g_CurrentRoom, 12)->elements.count, 0);
}

TEST_F(LayerElementTest, CreateInARoomNotRunningLinksWithoutSetUp) {
    Run("layer_set_target_room", {Real(1)});
    int32_t before = g_ElementIdCounter;
    double background = Background("Far");
    double sprite = Sprite("Far");
    EXPECT_EQ(g_ElementIdCounter, before + 2);
    CRoom* second = Room_GetByIndex(1);
    for (double id : {background, sprite}) {
        LayerElement* e = Layer_FindElement(second, static_cast<int32_t>(id), nullptr);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->setUp, 0);
    }
    EXPECT_EQ(Number("layer_sprite_get_x", {Real(sprite)}), 3);
    // Another room loses the element at once.
    Number("layer_background_destroy", {Real(sprite)});
    EXPECT_EQ(Layer_FindElement(second, static_cast<int32_t>(sprite), nullptr), nullptr);
}

TEST_F(LayerElementTest, SpriteMissesPresetsAndFields) {
    double id = Sprite("Assets", 0);
    const struct {
        const char* name;
        double fresh, miss;
    } getters[] = {
        {"layer_sprite_get_sprite", 0, -1}, {"layer_sprite_get_index", 0, -1}, {"layer_sprite_get_speed", 1, 0},
        {"layer_sprite_get_xscale", 1, 1},  {"layer_sprite_get_yscale", 1, 1}, {"layer_sprite_get_angle", 0, 0},
        {"layer_sprite_get_blend", 4294967295.0, 0}, {"layer_sprite_get_alpha", 1, 0},
        {"layer_sprite_get_x", 3, 0},       {"layer_sprite_get_y", 5, 0},
    };
    for (const auto& g : getters) {
        EXPECT_EQ(Number(g.name, {Real(id)}), g.fresh) << g.name;
        EXPECT_EQ(Number(g.name, {Real(99999)}), g.miss) << g.name;
    }
    Run("layer_sprite_get_sprite", {Real(id)});
    EXPECT_EQ(RValue_Kind(&call.result), VALUE_REAL) << "a plain number";
    EXPECT_EQ(Number("layer_sprite_x", {Real(99999), Real(1)}), 0);
    EXPECT_EQ(Number("layer_sprite_alpha", {Real(99999), Real(1)}), -1);
    EXPECT_EQ(Error("layer_sprite_x", {Real(id), Real(8), Real(9)}), "<no error>") << "no count check";
    EXPECT_EQ(Number("layer_sprite_get_x", {Real(id)}), 8);
    EXPECT_EQ(Error("layer_sprite_alpha", {Real(id)}), "layer_sprite_alpha() - wrong number of arguments");
    EXPECT_EQ(Error("layer_sprite_create", {Text("nope"), Real(0), Real(0), Real(0)}),
              "layer_sprite_create() - could not find specified layer in current room\n");
    // An ordinary sprite's index is stored unwrapped.
    Number("layer_sprite_index", {Real(id), Real(7.5)});
    EXPECT_EQ(Number("layer_sprite_get_index", {Real(id)}), 7.5);
    Number("layer_sprite_blend", {Real(id), Real(-1)});
    EXPECT_EQ(Number("layer_sprite_get_blend", {Real(id)}), 4294967295.0);
    Number("layer_sprite_change", {Real(id), Real(3)});
    EXPECT_EQ(Number("layer_sprite_get_sprite", {Real(id)}), 3);
    EXPECT_EQ(Number("layer_sprite_exists", {Text("Assets"), Real(id)}), 1);
    EXPECT_EQ(Number("layer_sprite_exists", {Text("Other"), Real(id)}), 0);
}

TEST_F(LayerElementTest, SpriteGetIdStopsAtTheFirstName) {
    double background = Background("Assets");
    double sprite = Sprite("Assets");
    LayerElement* b = Layer_FindElement(g_CurrentRoom, static_cast<int32_t>(background), nullptr);
    LayerElement* s = Layer_FindElement(g_CurrentRoom, static_cast<int32_t>(sprite), nullptr);
    b->name = "thing";
    s->name = "THING";
    CRoomLayer* layer = Layer_FindById(g_CurrentRoom, 12);
    bool backgroundFirst = layer->elements.first == b;
    EXPECT_EQ(Number("layer_sprite_get_id", {Text("Assets"), Text("Thing")}), backgroundFirst ? -1 : sprite);
    b->name = nullptr;
    EXPECT_EQ(Number("layer_sprite_get_id", {Text("Assets"), Text("Thing")}), sprite);
    s->name = nullptr;
}

TEST_F(LayerElementTest, ParticleElementsKeepTheirValuesAndNameTheirSystem) {
    CRoomLayer* layer = Layer_FindById(g_CurrentRoom, 12);
    ParticleElement* live = Layer_NewParticleElement();
    double liveId = Layer_AddElement(g_CurrentRoom, layer, live, false);
    int32_t system = ParticleSystem_AllocSlot(12, false, live, -1);
    ASSERT_NE(ParticleSystem_Get(system), nullptr);
    ParticleSystem_Get(system)->asset = 5;
    Run("layer_particle_get_system", {Real(liveId)});
    EXPECT_EQ(Ref(), std::make_pair(0x100000b, 5));
    Run("layer_particle_get_instance", {Real(liveId)});
    EXPECT_EQ(Ref(), std::make_pair(0x4000004, system));

    // An element whose system is gone keeps the handle but names no asset.
    ParticleElement* orphan = Layer_NewParticleElement();
    double orphanId = Layer_AddElement(g_CurrentRoom, layer, orphan, false);
    orphan->systemId = 777;
    Run("layer_particle_get_instance", {Real(orphanId)});
    EXPECT_EQ(Ref(), std::make_pair(0x4000004, 777));
    Run("layer_particle_get_system", {Real(orphanId)});
    EXPECT_EQ(Ref(), std::make_pair(0x100000b, -1));
    EXPECT_EQ(Error("layer_particle_get_system", {}), "layer_particle_get_system() - wrong number of arguments");

    const struct {
        const char* setter;
        const char* getter;
        double fresh, miss, value;
    } fields[] = {
        {"layer_particle_x", "layer_particle_get_x", 0, 0, 12.5},
        {"layer_particle_y", "layer_particle_get_y", 0, 0, -3},
        {"layer_particle_xscale", "layer_particle_get_xscale", 1, 1, 2},
        {"layer_particle_yscale", "layer_particle_get_yscale", 1, 1, 0.5},
        {"layer_particle_angle", "layer_particle_get_angle", 0, 0, 45},
        {"layer_particle_blend", "layer_particle_get_blend", 0xFFFFFF, 0, -1},
        {"layer_particle_alpha", "layer_particle_get_alpha", 1, 0, 0.25},
    };
    for (const auto& f : fields) {
        EXPECT_EQ(Number(f.getter, {Real(orphanId)}), f.fresh) << f.getter;
        EXPECT_EQ(Number(f.getter, {Real(99999)}), f.miss) << f.getter;
        EXPECT_EQ(Number(f.setter, {Real(99999), Real(f.value)}), -1) << f.setter;
        EXPECT_EQ(Number(f.setter, {Real(orphanId), Real(f.value)}), -1) << f.setter;
        double stored = f.value == -1 ? 4294967295.0 : f.value;
        EXPECT_EQ(Number(f.getter, {Real(orphanId)}), stored) << f.getter;
    }
    orphan->name = "smoke";
    EXPECT_EQ(Number("layer_particle_get_id", {Text("Assets"), Text("SMOKE")}), orphanId);
    orphan->name = nullptr;
    ParticleSystem_Destroy(system);
}

} // namespace
