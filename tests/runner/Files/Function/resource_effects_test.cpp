// The fx_ and layer fx built-ins over a recording stand-in of the effects services, on the layers
// of a loaded room.
#include <map>
#include <string>
#include <vector>

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_LayerBuiltins.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Shader/Effects_Services.h"
#include "runner/Files/Room/LayerBuiltinFixture.h"

namespace {

using datafile::LayerKind;

// Effect types with their declared parameters; an instance keeps its parameters as its own
// members, as the real host does.
class RecordingEffects : public EffectsServices {
public:
    struct Type {
        std::string name;
        std::vector<std::string> parameters;
    };
    std::vector<Type> types{{"_filter_tint", {"g_Colour", "g_Strength"}}, {"_filter_plain", {}}};
    std::map<VXObjectBase*, const Type*> made;
    std::vector<std::string> calls;

    VXObjectBase* CreateEffectInstance(const char* name) override {
        calls.push_back(std::string("create ") + name);
        for (const Type& type : types) {
            if (type.name != name) continue;
            auto* instance = new VXObjectBase(OBJECT_KIND_EFFECT_INSTANCE);
            for (const std::string& p : type.parameters) instance->AddNamedReal(p.c_str(), 0.5, 0);
            instance->AddNamedInt("kwAffectsSingleLayerOnly", 0, 0);
            made[instance] = &type;
            return instance;
        }
        return nullptr;
    }
    const char* GetName(VXObjectBase* instance) override { return made.at(instance)->name.c_str(); }
    void GetParameterNames(VXObjectBase* instance, RValue* result) override {
        const Type* type = made.at(instance);
        if (type->parameters.empty()) return;
        RValueArray* record = RValue_MakeNewArray(result);
        RValueArray_Reserve(record, int64_t(type->parameters.size()));
        for (size_t i = 0; i < type->parameters.size(); ++i) RValue_SetString(&record->items[i], type->parameters[i].c_str());
        record->length = int32_t(type->parameters.size());
    }
    bool Declared(VXObjectBase* instance, const char* name) {
        for (const std::string& p : made.at(instance)->parameters)
            if (p == name) return true;
        return false;
    }
    RValue* GetParameter(VXObjectBase* instance, const char* name) override {
        return Declared(instance, name) ? VXObjectBase_FindNamedMember(instance, name) : nullptr;
    }
    VXObjectBase* GetParameters(VXObjectBase* instance) override {
        const Type* type = made.at(instance);
        if (type->parameters.empty()) return nullptr;
        auto* values = new VXObjectBase(OBJECT_KIND_STRUCT);
        for (const std::string& p : type->parameters)
            values->AddNamedValue(p.c_str(), VXObjectBase_FindNamedMember(instance, p.c_str()), 0);
        return values;
    }
    RValue* GetMember(VXObjectBase* instance, const char* name) override {
        return VXObjectBase_FindNamedMember(instance, name);
    }
    bool SetParameter(VXObjectBase* instance, const char* name, const RValue* value) override {
        calls.push_back(std::string("set ") + name);
        if (!Declared(instance, name)) return false;
        instance->AddNamedValue(name, value, 0);
        return true;
    }
    bool SetParameters(VXObjectBase* instance, VXObjectBase* values) override {
        calls.push_back("set parameters");
        for (const std::string& p : made.at(instance)->parameters)
            if (RValue* v = VXObjectBase_FindNamedMember(values, p.c_str())) instance->AddNamedValue(p.c_str(), v, 0);
        return true;
    }
    void SetParameterFromData(VXObjectBase* instance, const char* name, int32_t type, int32_t count,
                              const void* values) override {
        calls.push_back(std::string("data ") + name + " " + std::to_string(type) + " " + std::to_string(count));
        instance->AddNamedInt(name, *static_cast<const uint8_t*>(values), 0);
    }
};

class EffectBuiltinsTest : public LayerBuiltinTest {
protected:
    RecordingEffects effects;
    BuiltinCall second;  // keeps an FX object while `call` makes the next result

    void SetUp() override {
        LayerBuiltinTest::SetUp();
        StartGame({Layer("Back", 10, LayerKind::Background, 300), Layer("Front", 11, LayerKind::Assets, 100),
                   Layer("Top", 12, LayerKind::Assets, 50)});
        Effects_InstallServices(&effects);
    }
    void TearDown() override {
        Effects_InstallServices(nullptr);
        LayerBuiltinTest::TearDown();
    }
    // A new FX object of the type, held by `holder`.
    RValue Fx(const char* type, BuiltinCall& holder) {
        RValue& fx = holder.Run("fx_create", {Text(type)});
        EXPECT_TRUE(IsEffectInstanceValue(&fx)) << type;
        return fx;  // the holder keeps the reference; the copy only borrows it
    }
    std::vector<double> Reals(const RValue& array) {
        std::vector<double> out;
        if (RValue_Kind(&array) != VALUE_ARRAY) return out;
        for (int32_t i = 0; i < array.arr->length; ++i) out.push_back(RValue_ToReal(&array.arr->items[i]));
        return out;
    }
    static RValue Borrow(const RValue& v) {
        RValue copy;
        copy.flags = 0;
        RValue_InitUndefined(&copy);
        RValue_Copy(&copy, &v);
        return copy;
    }
};

TEST_F(EffectBuiltinsTest, CreateNamesAndReadsParameters) {
    EXPECT_EQ(Number("fx_create", {Text("_filter_missing")}), -1.0);
    RValue fx = Fx("_filter_tint", second);
    EXPECT_EQ(RValue_StringOrEmpty(&Run("fx_get_name", {Borrow(fx)})), std::string("_filter_tint"));

    RValue& names = Run("fx_get_parameter_names", {Borrow(fx)});
    ASSERT_EQ(RValue_Kind(&names), uint32_t(VALUE_ARRAY));
    ASSERT_EQ(names.arr->length, 2);
    EXPECT_STREQ(RValue_StringOrEmpty(&names.arr->items[1]), "g_Strength");

    EXPECT_EQ(Number("fx_get_parameter", {Borrow(fx), Text("g_Strength")}), 0.5);
    // Only declared names answer, whatever else the host holds.
    EXPECT_EQ(Number("fx_get_parameter", {Borrow(fx), Text("g_strength")}), -1.0);
    EXPECT_EQ(Number("fx_get_parameter", {Borrow(fx), Text("kwAffectsSingleLayerOnly")}), -1.0);

    RValue& parameters = Run("fx_get_parameters", {Borrow(fx)});
    ASSERT_EQ(RValue_Kind(&parameters), uint32_t(VALUE_OBJECT));
    EXPECT_NE(VXObjectBase_FindNamedMember(parameters.obj, "g_Colour"), nullptr);

    RValue plain = Fx("_filter_plain", second);
    EXPECT_EQ(Number("fx_get_parameter_names", {Borrow(plain)}), -1.0);
    EXPECT_EQ(Number("fx_get_parameters", {Borrow(plain)}), -1.0);
}

TEST_F(EffectBuiltinsTest, SetParameterStoresOneValueOrAnArray) {
    RValue fx = Fx("_filter_tint", second);
    Run("fx_set_parameter", {Borrow(fx), Text("g_Strength"), Real(2)});
    EXPECT_EQ(Number("fx_get_parameter", {Borrow(fx), Text("g_Strength")}), 2.0);

    Run("fx_set_parameter", {Borrow(fx), Text("g_Colour"), Real(1), Real(0.25), Real(0)});
    EXPECT_EQ(Reals(Run("fx_get_parameter", {Borrow(fx), Text("g_Colour")})), (std::vector<double>{1, 0.25, 0}));

    Run("fx_set_parameter", {Borrow(fx), Text("g_Other"), Real(3)});
    EXPECT_EQ(VXObjectBase_FindNamedMember(fx.obj, "g_Other"), nullptr);

    BuiltinCall values;
    RValue& s = values.Run("fx_get_parameters", {Borrow(fx)});
    VXObjectBase_GetOrAddNamedMember(s.obj, "g_Strength")->real = 9;
    Run("fx_set_parameters", {Borrow(fx), Borrow(s)});
    EXPECT_EQ(Number("fx_get_parameter", {Borrow(fx), Text("g_Strength")}), 9.0);
}

TEST_F(EffectBuiltinsTest, SingleLayerFlagGoesThroughTheTypedSetter) {
    RValue fx = Fx("_filter_tint", second);
    EXPECT_EQ(Number("fx_get_single_layer", {Borrow(fx)}), 0.0);
    Run("fx_set_single_layer", {Borrow(fx), Real(1)});
    EXPECT_EQ(effects.calls.back(), "data kwAffectsSingleLayerOnly 3 1");
    EXPECT_EQ(Number("fx_get_single_layer", {Borrow(fx)}), 1.0);
}

TEST_F(EffectBuiltinsTest, CountAndKindErrorsChangeNothing) {
    RValue fx = Fx("_filter_tint", second);
    const struct {
        const char* name;
        std::vector<RValue> args;
        const char* message;
    } cases[] = {
        {"fx_create", {}, "fx_create() - wrong number of arguments"},
        {"fx_get_name", {Real(1)}, "fx_get_name() - parameter should be an FX object"},
        {"fx_get_parameter_names", {}, "fx_get_parameter_names() - wrong number of arguments"},
        {"fx_get_parameter", {Real(1), Text("a")}, "fx_get_parameter() - first parameter should be an FX object"},
        {"fx_get_parameters", {Text("x")}, "fx_get_parameters() - parameter should be an FX object"},
        {"fx_get_single_layer", {Real(0)}, "fx_get_single_layer() - parameter should be an FX object"},
        {"fx_set_parameter", {Borrow(fx), Text("g_Strength")}, "fx_set_parameter() - wrong number of arguments"},
        {"fx_set_parameter", {Real(3), Text("a"), Real(1)}, "fx_set_parameter() - first parameter should be an FX object"},
        {"fx_set_parameters", {Borrow(fx), Real(1)}, "fx_set_parameters() - second parameter should be a parameter struct"},
        {"fx_set_parameters", {Real(1), Real(1)}, "fx_set_parameters() - first parameter should be an FX object"},
        {"fx_set_single_layer", {Real(1), Real(1)}, "fx_set_single_layer() - first parameter should be an FX object"},
        {"layer_set_fx", {Text("Back")}, "layer_set_fx() - wrong number of arguments"},
        // The effect is checked before the layer is looked for.
        {"layer_set_fx", {Text("Nowhere"), Real(1)}, "layer_set_fx() - second parameter should be an FX object"},
        {"layer_get_fx", {}, "layer_get_fx() - wrong number of arguments"},
        {"layer_clear_fx", {}, "layer_clear_fx() - wrong number of arguments"},
        {"layer_enable_fx", {Text("Back")}, "layer_enable_fx() - wrong number of arguments"},
        {"layer_fx_is_enabled", {}, "layer_fx_is_enabled() - wrong number of arguments"},
    };
    size_t callsBefore = effects.calls.size();
    for (const auto& c : cases) {
        std::vector<RValue> args;
        for (const RValue& a : c.args) args.push_back(Borrow(a));
        EXPECT_EQ(Error(c.name, std::move(args)), c.message) << c.name;
    }
    EXPECT_EQ(effects.calls.size(), callsBefore);
    for (const auto& c : cases)
        for (const RValue& a : c.args) RValue_Release(const_cast<RValue*>(&a));
    EXPECT_TRUE(g_CurrentRoom->effectLayerIds.empty());
}

TEST_F(EffectBuiltinsTest, LayersKeepOneListEntryAndTheRequestedState) {
    RValue fx = Fx("_filter_tint", second);
    Run("layer_set_fx", {Text("Front"), Borrow(fx)});
    Run("layer_set_fx", {Text("front"), Borrow(fx)});
    Run("layer_set_fx", {RefValue(LAYER_REF_TAG, 10), Borrow(fx)});
    Run("layer_set_fx", {Real(12), Borrow(fx)});
    EXPECT_EQ(g_CurrentRoom->effectLayerIds, (std::vector<int32_t>{11, 10, 12}));

    RValue& got = Run("layer_get_fx", {Text("Front")});
    ASSERT_EQ(RValue_Kind(&got), uint32_t(VALUE_OBJECT));
    EXPECT_EQ(got.obj, fx.obj);

    // The last entry takes the cleared one's place.
    Run("layer_clear_fx", {Text("Front")});
    EXPECT_EQ(g_CurrentRoom->effectLayerIds, (std::vector<int32_t>{12, 10}));
    EXPECT_EQ(Number("layer_get_fx", {Text("Front")}), -1.0);
    EXPECT_EQ(RValue_Kind(&Layer_FindById(g_CurrentRoom, 11)->effect), uint32_t(VALUE_UNDEFINED));

    EXPECT_EQ(Number("layer_fx_is_enabled", {Text("Back")}), 1.0);
    Run("layer_enable_fx", {Text("Back"), Real(0)});
    EXPECT_EQ(Number("layer_fx_is_enabled", {Text("Back")}), 0.0);  // before any renderer step
    EXPECT_EQ(Number("layer_fx_is_enabled", {Text("Nowhere")}), 1.0);
    EXPECT_EQ(Number("layer_get_fx", {Text("Nowhere")}), -1.0);
}

TEST_F(EffectBuiltinsTest, WithoutEffectServicesNothingIsMade) {
    Effects_InstallServices(nullptr);
    EXPECT_EQ(Number("fx_create", {Text("_filter_tint")}), -1.0);
}

}  // namespace
