// Text items: the layer_text_* built-ins on a loaded room.
#include "Files/Room/Room_Main.h"
#include "datafile/FontWriter.h"
#include "runner/Files/Room/LayerBuiltinFixture.h"

namespace {

using datafile::LayerKind;

class LayerTextTest : public LayerBuiltinTest {
protected:
    void SetUp() override {
        LayerBuiltinTest::SetUp();
        // Font 0: a sheet font of one glyph, so that font arguments have a slot to name.
        StartGame({Layer("Assets", 12, LayerKind::Assets, 100), Layer("Other", 13, LayerKind::Assets, 200)},
                  {Layer("Far", 20, LayerKind::Assets, 50)}, [](datafile::Writer& w) {
                      datafile::FontEntry font;
                      font.name = "fnt_label";
                      font.sheet = w.NewLabel();
                      datafile::FontGlyphEntry glyph;
                      glyph.chr = 'A';
                      glyph.w = glyph.h = 8;
                      glyph.shift = 8;
                      font.glyphs = {glyph};
                      datafile::WriteFonts(w, {font});
                      datafile::Writer::PageItemEntry item;
                      item.sourceWidth = item.targetWidth = item.boundingWidth = 16;
                      item.sourceHeight = item.targetHeight = item.boundingHeight = 16;
                      item.label = font.sheet;
                      w.PageItems({item});
                      datafile::Writer::TextureEntry page;
                      page.width = page.height = 16;
                      w.Textures({page});
                  });
    }
    double Create(const char* layer, const char* text) {
        return Number("layer_text_create", {Text(layer), Real(4), Real(6), Real(0), Text(text)});
    }
    TextElement* Element(double id) {
        return static_cast<TextElement*>(Layer_FindElement(g_CurrentRoom, static_cast<int32_t>(id), nullptr));
    }
};

TEST_F(LayerTextTest, CreateGivesAFreshElementWithTheArguments) {
    int32_t before = g_ElementIdCounter;
    double id = Create("assets", "Hello");
    EXPECT_EQ(id, before);
    EXPECT_EQ(g_ElementIdCounter, before + 1);
    TextElement* t = Element(id);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->setUp, 1);
    EXPECT_EQ(Number("layer_text_get_x", {Real(id)}), 4);
    EXPECT_EQ(Number("layer_text_get_y", {Real(id)}), 6);
    EXPECT_EQ(Number("layer_text_get_blend", {Real(id)}), 0xFFFFFF);
    EXPECT_EQ(Number("layer_text_get_framew", {Real(id)}), -1);
    Run("layer_text_get_text", {Real(id)});
    EXPECT_STREQ(RValue_StringOrEmpty(&call.result), "Hello");
    Run("layer_text_get_font", {Real(id)});
    EXPECT_EQ(Ref(), std::make_pair(0x1000006, 0));
    EXPECT_EQ(Number("layer_text_exists", {Text("Assets"), Real(id)}), 1);
    EXPECT_EQ(Number("layer_text_exists", {Text("Other"), Real(id)}), 0);

    EXPECT_EQ(Error("layer_text_create", {Text("nope"), Real(0), Real(0), Real(0), Text("x")}),
              "layer_textitem_create() - could not find specified layer in current room\n");
    EXPECT_EQ(Error("layer_text_create", {Text("Assets")}), "layer_textitem_create() - wrong number of arguments");
    EXPECT_EQ(g_ElementIdCounter, before + 1);
}

TEST_F(LayerTextTest, CreateInARoomNotRunningLinksWithoutSetUp) {
    Run("layer_set_target_room", {Real(1)});
    int32_t before = g_ElementIdCounter;
    double id = Create("Far", "later");
    EXPECT_EQ(g_ElementIdCounter, before + 1);
    CRoom* second = Room_GetByIndex(1);
    LayerElement* e = Layer_FindElement(second, static_cast<int32_t>(id), nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->setUp, 0);
    EXPECT_EQ(e->layer, Layer_FindById(second, 20));
    // Destroyed at once there.
    Run("layer_text_destroy", {Real(id)});
    EXPECT_EQ(Layer_FindElement(second, static_cast<int32_t>(id), nullptr), nullptr);
}

TEST_F(LayerTextTest, MissesGiveEachBuiltInsOwnValue) {
    double id = Create("Assets", "gone");
    Run("layer_text_destroy", {Real(id)});
    // Flagged for removal: every built-in treats it as missing until the phase ends.
    ASSERT_NE(Element(id), nullptr);
    const struct {
        const char* name;
        double miss;
    } getters[] = {
        {"layer_text_get_x", 0},         {"layer_text_get_xscale", 1},  {"layer_text_get_yscale", 1},
        {"layer_text_get_angle", 0},     {"layer_text_get_blend", 0xFFFFFF}, {"layer_text_get_alpha", 1},
        {"layer_text_get_font", 0},      {"layer_text_get_origin", 0},  {"layer_text_get_text", 0},
        {"layer_text_get_halign", 0},    {"layer_text_get_framew", -1}, {"layer_text_get_frameh", -1},
        {"layer_text_get_wrap", 0},      {"layer_text_get_wrapmode", 0}, {"layer_text_get_charspacing", 0},
    };
    for (double target : {id, 99999.0})
        for (const auto& g : getters) EXPECT_EQ(Number(g.name, {Real(target)}), g.miss) << g.name;
    const struct {
        const char* name;
        double miss;
    } setters[] = {
        {"layer_text_x", 0}, {"layer_text_xscale", 0}, {"layer_text_angle", -1}, {"layer_text_font", 0},
        {"layer_text_text", 0}, {"layer_text_halign", 0}, {"layer_text_wrap", -1},
    };
    // The value argument is read only once the element is found: a wrong type raises nothing.
    for (const auto& s : setters) {
        EXPECT_EQ(Error(s.name, {Real(id), RValue{}}), "<no error>") << s.name;
        EXPECT_EQ(Number(s.name, {Real(id), Real(1)}), s.miss) << s.name;
    }
    // Getters preset before the count check; x and y make none.
    EXPECT_EQ(Error("layer_text_get_alpha", {}), "layer_text_get_alpha() - wrong number of arguments");
    EXPECT_EQ(Error("layer_text_get_x", {Real(id), Real(2)}), "<no error>");
    Layer_RemovePendingElements();
    EXPECT_EQ(Element(id), nullptr);
}

TEST_F(LayerTextTest, SettersStoreAndAlignmentKeepsItsBytes) {
    double id = Create("Assets", "a");
    Number("layer_text_valign", {Real(id), Real(0x102)});
    Number("layer_text_halign", {Real(id), Real(258)});
    EXPECT_EQ(Element(id)->alignment, 0x0202);
    Run("layer_text_get_halign", {Real(id)});
    EXPECT_EQ(RValue_Kind(&call.result), VALUE_INT32);
    EXPECT_EQ(call.result.v32, 2);
    Element(id)->alignment = 0x7F030001;
    Number("layer_text_valign", {Real(id), Real(1)});
    EXPECT_EQ(Element(id)->alignment, 0x0101);

    Number("layer_text_blend", {Real(id), Real(-1)});
    EXPECT_EQ(Number("layer_text_get_blend", {Real(id)}), 4294967295.0);
    Number("layer_text_origin", {Real(id), Real(9)});
    EXPECT_EQ(Number("layer_text_get_origin", {Real(id)}), 9);
    Number("layer_text_text", {Real(id), Text("replaced")});
    Run("layer_text_get_text", {Real(id)});
    EXPECT_STREQ(RValue_StringOrEmpty(&call.result), "replaced");
    Number("layer_text_wrap", {Real(id), Real(1)});
    EXPECT_EQ(Number("layer_text_get_wrap", {Real(id)}), 1);
    Number("layer_text_framew", {Real(id), Real(40.5)});
    EXPECT_EQ(Number("layer_text_get_framew", {Real(id)}), 40.5);
    Number("layer_text_xscale", {Real(id), Real(2)});
    EXPECT_EQ(Number("layer_text_get_xscale", {Real(id)}), 2);
    EXPECT_NE(Error("layer_text_font", {Real(id), Real(5)}), "<no error>");
}

TEST_F(LayerTextTest, GetIdStopsAtTheFirstElementOfTheName) {
    double text = Create("Assets", "t");
    CRoomLayer* layer = Layer_FindById(g_CurrentRoom, 12);
    SpriteElement* sprite = Layer_NewSpriteElement();
    Layer_AddElement(g_CurrentRoom, layer, sprite, true);
    Element(text)->name = "Label";
    sprite->name = "label";
    // The sprite was linked ahead of the text: it decides.
    ASSERT_EQ(layer->elements.first, sprite);
    EXPECT_EQ(Number("layer_text_get_id", {Text("Assets"), Text("LABEL")}), -1);
    sprite->name = nullptr;
    EXPECT_EQ(Number("layer_text_get_id", {Text("Assets"), Text("LABEL")}), text);
    Element(text)->name = nullptr;
}

} // namespace
