// The layer built-ins of lookup, properties, target room and forced depth, and the registration
// of every layer built-in.
#include <cstring>

#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Room/Room_LayerBuiltins.h"
#include "runner/Files/Room/LayerBuiltinFixture.h"

namespace {

using datafile::LayerKind;

struct Row {
    const char* name;
    const char* function;
    int32_t count;
};
#define ROW(name, count) {#name, #name, count},
#define ALIAS(name, function, count) {#name, #function, count},
const Row kLayerRows[] = {LAYER_RUNS(ROW, ALIAS)};
#undef ROW
#undef ALIAS

TEST_F(LayerBuiltinTest, StartUpRegistersTheCameraNamesFirstAndEveryLayerNameOnce) {
    datafile::Writer w;
    Use(w);
    Function_FreeAll();
    Camera_RegisterBuiltins();
    ASSERT_EQ(PreScan(), "<no error>");
    // A second pre-scan in the same process registers nothing twice.
    ASSERT_EQ(PreScan(), "<no error>");
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("camera_create", &id));
    EXPECT_EQ(id, 0);
    ASSERT_TRUE(Function_Find("view_set_surface_id", &id));
    EXPECT_EQ(id, 47);

    ASSERT_EQ(sizeof(kLayerRows) / sizeof(kLayerRows[0]), 253u);
    int32_t previous = -1;
    for (const Row& row : kLayerRows) {
        ASSERT_TRUE(Function_Find(row.name, &id)) << row.name;
        EXPECT_GT(id, previous) << row.name << " out of order";
        previous = id;
        EXPECT_EQ(g_BuiltinFunctions[id].argumentCount, row.count) << row.name;
    }
    // The layer names end the "Vexa.." group; one function serves two names.
    EXPECT_EQ(std::string(g_BuiltinFunctions[previous].name), "layer_text_get_wrapmode");
    int32_t sprite = -1, change = -1;
    ASSERT_TRUE(Function_Find("layer_background_sprite", &sprite));
    ASSERT_TRUE(Function_Find("layer_background_change", &change));
    EXPECT_EQ(g_BuiltinFunctions[sprite].implementation, g_BuiltinFunctions[change].implementation);
}

class LayerPropertiesTest : public LayerBuiltinTest {
protected:
    void SetUp() override {
        LayerBuiltinTest::SetUp();
        StartGame({Layer("Back", 10, LayerKind::Background, 300), Layer("Twin", 12, LayerKind::Assets, 100),
                   Layer("twin", 13, LayerKind::Assets, 100), Layer("Instances", 11, LayerKind::Instances, 0)},
                  {Layer("Far", 20, LayerKind::Assets, 50)});
    }
};

TEST_F(LayerPropertiesTest, CountMessages) {
    const struct {
        const char* name;
        std::vector<double> args;
        const char* message;
    } cases[] = {
        {"layer_get_id", {}, "layer_get_id() - takes a single argument"},
        {"layer_get_id_at_depth", {1, 2}, "layer_get_id_at_depth() - takes a single argument"},
        {"layer_exists", {}, "layer_exists() - wrong number of arguments"},
        {"layer_get_all", {1}, "layer_get_all() - doesn't take any arguments"},
        {"layer_get_name", {}, "layer_get_name() - takes a layer name or ID"},
        {"layer_get_depth", {}, "layer_get_depth() - wrong number of arguments"},
        {"layer_x", {10}, "layer_x() - wrong number of arguments"},
        {"layer_get_vspeed", {10, 1}, "layer_get_vspeed() - wrong number of arguments"},
        {"layer_get_script_end", {}, "layer_get_script_end() - wrong number of arguments"},
        {"layer_get_flexpanel_node", {}, "layer_get_flexpanel_node() - wrong number of arguments"},
        {"layer_force_draw_depth", {1}, "layer_force_draw_depth() - takes two parameters"},
    };
    for (const auto& c : cases) {
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(Real(d));
        EXPECT_EQ(Error(c.name, std::move(args)), c.message) << c.name;
    }
    // No count check of their own.
    EXPECT_EQ(Number("layer_get_type", {Real(10), Real(1)}), LAYER_KIND_ROOM);
    EXPECT_EQ(Error("layer_get_target_room", {Real(1)}), "<no error>");
}

TEST_F(LayerPropertiesTest, MissesAndWarnings) {
    EXPECT_EQ(Warning("layer_get_depth", {Text("nope")}), "layer_get_depth() - layer not found in current room\n");
    EXPECT_EQ(Warning("layer_get_visible", {Real(999)}),
              "layer_get_visible() - could not find specified layer in current room\n");
    EXPECT_EQ(Warning("layer_get_name", {Real(999)}), "layer_get_name() - can't find specified layer\n");
    EXPECT_EQ(Warning("layer_exists", {Real(999)}), "<no error>");
    EXPECT_EQ(Number("layer_exists", {Real(999)}), 0);
    EXPECT_EQ(Number("layer_get_visible", {Real(999)}), 0);
    EXPECT_EQ(Number("layer_get_type", {Real(999)}), -1);
    EXPECT_EQ(Number("layer_get_x", {Real(999)}), 0);
    EXPECT_EQ(Number("layer_x", {Real(999), Real(4)}), -1);
    Run("layer_get_shader", {Real(999)});
    EXPECT_EQ(Ref(), std::make_pair(0x1000008, -1));
    Run("layer_get_script_begin", {Real(999)});
    EXPECT_EQ(Ref(), std::make_pair(REFTAG_SCRIPT, -1));
    // A missing layer reads no value argument: a wrong type raises nothing.
    EXPECT_EQ(Error("layer_hspeed", {Real(999), Text("x")}), "<no error>");
    EXPECT_NE(Error("layer_hspeed", {Real(10), Text("x")}), "<no error>");

    // Without any room: silent, even where a layer would warn.
    CRoom* room = g_CurrentRoom;
    g_CurrentRoom = nullptr;
    EXPECT_EQ(Warning("layer_get_name", {Real(999)}), "<no error>");
    Run("layer_get_id", {});
    EXPECT_EQ(Ref(), std::make_pair(LAYER_REF_TAG, -1));
    EXPECT_EQ(Number("layer_get_all", {}), -1);
    Run("layer_get_id_at_depth", {Real(0)});
    EXPECT_EQ(RefIndices(), std::vector<int32_t>{-1});
    g_CurrentRoom = room;
}

TEST_F(LayerPropertiesTest, LookupsByNameDepthAndAll) {
    Run("layer_get_id", {Text("TWIN")});
    EXPECT_EQ(Ref(), std::make_pair(LAYER_REF_TAG, 12));
    Run("layer_get_id", {Text("nothing")});
    EXPECT_EQ(Ref(), std::make_pair(LAYER_REF_TAG, -1));
    Run("layer_get_id_at_depth", {Real(100)});
    EXPECT_EQ(RefIndices(), (std::vector<int32_t>{12, 13}));

    CRoomLayer* dynamic = Layer_CreateAtDepth(g_CurrentRoom, 77);
    Run("layer_get_id_at_depth", {Real(77)});
    EXPECT_EQ(RefIndices(), std::vector<int32_t>{-1});
    Run("layer_get_all", {});
    EXPECT_EQ(RefIndices(), (std::vector<int32_t>{11, 12, 13, 10}));
    // A layer without a name answers the empty string; a name lookup never finds it.
    Run("layer_get_name", {Real(dynamic->id)});
    EXPECT_EQ(std::string(RValue_StringOrEmpty(&call.result)), "");
    Run("layer_get_name", {Real(13)});
    EXPECT_EQ(std::string(RValue_StringOrEmpty(&call.result)), "twin");
    EXPECT_EQ(Number("layer_get_depth", {Text("back")}), 300);
    EXPECT_EQ(Number("layer_exists", {Text("Instances")}), 1);
}

TEST_F(LayerPropertiesTest, PropertiesScriptsAndForcedDepth) {
    EXPECT_EQ(Number("layer_x", {Text("Back"), Real(12.5)}), -1);
    Number("layer_hspeed", {Real(10), Real(-0.5)});
    EXPECT_EQ(Number("layer_get_x", {Real(10)}), 12.5);
    EXPECT_EQ(Number("layer_get_hspeed", {Real(10)}), -0.5);
    Number("layer_shader", {Real(10), Real(-1)});
    Run("layer_get_shader", {Real(10)});
    EXPECT_EQ(Ref(), std::make_pair(0x1000008, -1));
    Number("layer_shader", {Real(10), Real(3)});
    Run("layer_get_shader", {Real(10)});
    EXPECT_EQ(Ref(), std::make_pair(0x1000008, 3));

    // A layer that never had a script answers the real -1 a new layer holds.
    Run("layer_get_script_begin", {Real(10)});
    EXPECT_EQ(RValue_Kind(&call.result), VALUE_REAL);
    EXPECT_EQ(call.result.real, -1);
    EXPECT_EQ(Error("layer_script_begin", {Real(10), Text("scr")}), "layer_script_begin :: invalid script reference");
    EXPECT_EQ(g_LayerScriptInstance, nullptr);
    Number("layer_script_end", {Real(10), Real(4)});
    EXPECT_NE(g_LayerScriptInstance, nullptr);
    EXPECT_EQ(Number("layer_get_script_end", {Real(10)}), 4);

    Run("layer_force_draw_depth", {Real(1), Real(20000)});
    EXPECT_EQ(RValue_Kind(&call.result), VALUE_UNDEFINED);
    EXPECT_EQ(Number("layer_is_draw_depth_forced", {}), 1);
    EXPECT_EQ(Number("layer_get_forced_depth", {}), 16000);
    Run("layer_force_draw_depth", {Real(0), Real(0)});
    EXPECT_EQ(Number("layer_is_draw_depth_forced", {}), 0);
}

TEST_F(LayerPropertiesTest, TargetRoomChangesARoomBeforeItStarts) {
    CRoom* second = Room_GetByIndex(1);
    ASSERT_NE(second, nullptr);
    Run("layer_set_target_room", {Real(1)});
    EXPECT_EQ(Number("layer_get_target_room", {}), 1);
    Number("layer_x", {Text("Far"), Real(9)});
    EXPECT_EQ(Layer_FindById(second, 20)->x, 9);
    EXPECT_EQ(Number("layer_exists", {Text("Back")}), 0);
    // An index that names no room acts on the current room.
    Run("layer_set_target_room", {Real(57)});
    EXPECT_EQ(Number("layer_exists", {Text("Back")}), 1);
    Run("layer_reset_target_room", {});
    EXPECT_EQ(Number("layer_get_target_room", {}), -1);
    EXPECT_EQ(Number("layer_exists", {Text("Far")}), 0);
    // The room that starts later is built from the changed room.
    g_NewRoomRequest = 1;
    Run_StartRoom(1, false);
    EXPECT_EQ(Number("layer_get_x", {Text("Far")}), 9);
}

} // namespace
