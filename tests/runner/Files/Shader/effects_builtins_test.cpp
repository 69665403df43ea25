// The fx_* built-ins and the layer_*fx built-ins over real effects.
#include "EffectsFixture.h"
#include "Files/Code/Code_Object.h"

namespace shadertest {
namespace {

RValue Text(const char* text) {
    RValue v;
    v.flags = 0;
    RValue_InitString(&v, text);
    return v;
}

class EffectBuiltinsTest : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        ASSERT_TRUE(Load({Tinted("wave_shader"), Tinted("plain_shader")}));
        Define("wave", R"({"name":"wave","type":"filter","parameters":[
            {"name":"g_Amount","type":"float","elements":1,"default":0.25},
            {"name":"g_Colour","type":"float","elements":3,"defaults":[1,0,1]}]})");
        Define("plain", R"({"name":"plain","type":"filter"})");
        room = AddRoom();
        layer = AddLayer(room, "Backdrop", 100);
    }
    // A new FX struct of a definition, held in `fx`.
    RValue Create(const char* name) {
        RValue out;
        out.flags = 0;
        RValue_InitUndefined(&out);
        EXPECT_EQ(Call("fx_create", {Text(name)}, &out), "<no error>");
        return out;
    }
    static RValue Copy(const RValue& v) {
        RValue out;
        out.flags = 0;
        RValue_InitUndefined(&out);
        RValue_Copy(&out, &v);
        return out;
    }
    double Number(const char* name, std::vector<RValue> args) {
        RValue out;
        out.flags = 0;
        RValue_InitUndefined(&out);
        EXPECT_EQ(Call(name, std::move(args), &out), "<no error>") << name;
        const double d = RValue_AsReal(&out);
        RValue_Release(&out);
        return d;
    }
    CRoom* room = nullptr;
    CRoomLayer* layer = nullptr;
};

TEST_F(EffectBuiltinsTest, ArgumentErrors) {
    const struct {
        const char* name;
        std::vector<double> args; // reals: never an FX struct
        const char* error;
    } cases[] = {
        {"fx_create", {}, "fx_create() - wrong number of arguments"},
        {"fx_get_name", {1}, "fx_get_name() - parameter should be an FX object"},
        {"fx_get_parameter_names", {1, 2}, "fx_get_parameter_names() - wrong number of arguments"},
        {"fx_get_parameter", {1, 2}, "fx_get_parameter() - first parameter should be an FX object"},
        {"fx_get_parameters", {1}, "fx_get_parameters() - parameter should be an FX object"},
        {"fx_get_single_layer", {1}, "fx_get_single_layer() - parameter should be an FX object"},
        {"fx_set_parameter", {1, 2}, "fx_set_parameter() - wrong number of arguments"},
        {"fx_set_parameter", {1, 2, 3}, "fx_set_parameter() - first parameter should be an FX object"},
        {"fx_set_parameters", {1, 2}, "fx_set_parameters() - first parameter should be an FX object"},
        {"fx_set_single_layer", {1, 2}, "fx_set_single_layer() - first parameter should be an FX object"},
        {"layer_set_fx", {1, 2}, "layer_set_fx() - second parameter should be an FX object"},
        {"layer_get_fx", {}, "layer_get_fx() - wrong number of arguments"},
        {"layer_clear_fx", {1, 2}, "layer_clear_fx() - wrong number of arguments"},
        {"layer_enable_fx", {1}, "layer_enable_fx() - wrong number of arguments"},
        {"layer_fx_is_enabled", {}, "layer_fx_is_enabled() - wrong number of arguments"},
    };
    for (const auto& c : cases) {
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(Real(d));
        EXPECT_EQ(Call(c.name, std::move(args)), c.error) << c.name;
    }
    RValue fx = Create("wave");
    EXPECT_EQ(Call("fx_set_parameters", {Copy(fx), Real(1)}),
              "fx_set_parameters() - second parameter should be a parameter struct");
}

TEST_F(EffectBuiltinsTest, Parameters) {
    EXPECT_EQ(Number("fx_create", {Text("no_such_effect")}), -1);
    RValue fx = Create("wave");
    ASSERT_TRUE(IsEffectInstanceValue(&fx));
    RValue out;
    out.flags = 0;
    RValue_InitUndefined(&out);
    ASSERT_EQ(Call("fx_get_name", {Copy(fx)}, &out), "<no error>");
    EXPECT_STREQ(RValue_StringOrEmpty(&out), "wave");
    ASSERT_EQ(Call("fx_get_parameter_names", {Copy(fx)}, &out), "<no error>");
    ASSERT_EQ(RValue_Kind(&out), VALUE_ARRAY);
    EXPECT_STREQ(RValue_StringOrEmpty(RValueArray_GetItem(out.arr, 1)), "g_Colour");
    EXPECT_EQ(Number("fx_get_parameter", {Copy(fx), Text("g_Amount")}), 0.25);
    EXPECT_EQ(Number("fx_get_parameter", {Copy(fx), Text("G_AMOUNT")}), -1); // case-sensitive

    // Five arguments: an array of the last three.
    EXPECT_EQ(Number("fx_set_parameter", {Copy(fx), Text("g_Colour"), Real(0.5), Real(0.25), Real(1)}), -1);
    ASSERT_EQ(Call("fx_get_parameter", {Copy(fx), Text("g_Colour")}, &out), "<no error>");
    ASSERT_EQ(RValue_Kind(&out), VALUE_ARRAY);
    EXPECT_EQ(RValueArray_GetLength(out.arr), 3);
    EXPECT_EQ(RValue_AsReal(RValueArray_GetItem(out.arr, 1)), 0.25);
    Number("fx_set_parameter", {Copy(fx), Text("g_Amount"), Real(4)});
    EXPECT_EQ(Number("fx_get_parameter", {Copy(fx), Text("g_Amount")}), 4);

    // A parameter struct: its text lists the parameters; undeclared members are ignored.
    ASSERT_EQ(Call("fx_get_parameters", {Copy(fx)}, &out), "<no error>");
    ASSERT_EQ(RValue_Kind(&out), VALUE_OBJECT);
    char* text = RValue_PrintToNewText(&out);
    EXPECT_NE(std::string(text).find("g_Amount"), std::string::npos) << text;
    MemoryManager_Free(text);
    out.obj->AddNamedReal("g_Amount", 7, MEMBER_ATTRIBUTES_DATA);
    out.obj->AddNamedReal("g_Other", 9, MEMBER_ATTRIBUTES_DATA);
    EXPECT_EQ(Number("fx_set_parameters", {Copy(fx), Copy(out)}), -1);
    EXPECT_EQ(Number("fx_get_parameter", {Copy(fx), Text("g_Amount")}), 7);
    EXPECT_EQ(Number("fx_get_parameter", {Copy(fx), Text("g_Other")}), -1);
    EXPECT_EQ(Number("fx_get_parameters", {Create("plain")}), -1); // no parameters

    EXPECT_EQ(Number("fx_get_single_layer", {Copy(fx)}), 0);
    Number("fx_set_single_layer", {Copy(fx), Real(1)});
    EXPECT_EQ(Number("fx_get_single_layer", {Copy(fx)}), 1);
    RValue_Release(&out);
}

TEST_F(EffectBuiltinsTest, LayersCarryFxStructs) {
    RValue fx = Create("wave");
    EXPECT_EQ(Number("layer_set_fx", {Text("backdrop"), Copy(fx)}), -1); // names ignore case
    EXPECT_EQ(Number("layer_set_fx", {Real(layer->id), Copy(fx)}), -1);
    EXPECT_EQ(room->effectLayerIds, (std::vector<int32_t>{layer->id}));
    RValue out;
    out.flags = 0;
    RValue_InitUndefined(&out);
    ASSERT_EQ(Call("layer_get_fx", {Text("Backdrop")}, &out), "<no error>");
    EXPECT_EQ(out.obj, fx.obj);
    EXPECT_EQ(Number("layer_fx_is_enabled", {Text("Backdrop")}), 1);
    Number("layer_enable_fx", {Text("Backdrop"), Real(0)});
    EXPECT_EQ(Number("layer_fx_is_enabled", {Text("Backdrop")}), 0); // at once, before the renderer
    EXPECT_EQ(Number("layer_fx_is_enabled", {Text("nowhere")}), 1);
    Number("layer_clear_fx", {Text("Backdrop")});
    EXPECT_TRUE(room->effectLayerIds.empty());
    EXPECT_EQ(Number("layer_get_fx", {Text("Backdrop")}), -1);
    RValue_Release(&out);
}

} // namespace
} // namespace shadertest
