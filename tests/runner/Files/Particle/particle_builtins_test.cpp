// The particle built-ins: registration, argument checks, lenient tests and the effects.
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_Result.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Json.h"
#include "Files/Particle/Particle_Legacy.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "ParticleFixture.h"
#include "runner/BuiltinCall.h"

#include <functional>
#include <regex>

void Particle_RegisterFunctions();

namespace {

class ParticleBuiltinTest : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        Particle_RegisterFunctions();
    }
    void TearDown() override {
        Function_FreeAll();
        LegacyEffects_Reset();
        ParticleTest::TearDown();
    }
    static RValue Ref(int32_t tag, int32_t index) {
        RValue v;
        v.flags = 0;
        RValue_InitUndefined(&v);
        Result_SetRef(&v, tag, index);
        return v;
    }
    static RValue Undefined() {
        RValue v;
        v.flags = 0;
        RValue_InitUndefined(&v);
        return v;
    }
    std::string Error(const char* name, std::vector<RValue> args) {
        BuiltinCall call;
        return ErrorFrom([&] { call.Run(name, std::move(args)); });
    }
    double Number(const char* name, std::vector<RValue> args) {
        BuiltinCall call;
        double value = 0;
        const std::string error = ErrorFrom([&] {
            RValue& r = call.Run(name, std::move(args));
            if (RValue_Kind(&r) != VALUE_UNDEFINED) value = RValue_AsReal(&r);
        });
        EXPECT_EQ(error, "<no error>") << name;
        return value;
    }
    // A handle's index (the low word of a reference).
    int32_t Handle(const char* name, std::vector<RValue> args, int32_t tag) {
        BuiltinCall call;
        RValue& r = call.Run(name, std::move(args));
        EXPECT_EQ(RValue_Kind(&r), VALUE_REF);
        EXPECT_EQ(Ref_Tag(r.v64), tag);
        return Ref_Index(r.v64);
    }
};

TEST_F(ParticleBuiltinTest, EightyInOneGroupInOrder) {
    int32_t first = -1, last = -1, middle = -1;
    ASSERT_TRUE(Function_Find("part_system_create", &first));
    ASSERT_TRUE(Function_Find("effect_create_layer", &last));
    ASSERT_TRUE(Function_Find("part_type_create", &middle));
    EXPECT_EQ(last - first, 79);
    EXPECT_EQ(middle - first, 37);
}

TEST_F(ParticleBuiltinTest, LenientTestsNeverRaise) {
    const int32_t s = Handle("part_system_create", {}, 0x4000004);
    const int32_t t = Handle("part_type_create", {}, 0x4000010);
    const int32_t e = Handle("part_emitter_create", {Ref(0x4000004, s)}, 0x4000008);
    EXPECT_EQ(Number("part_system_exists", {Ref(0x4000004, s)}), 1);
    EXPECT_EQ(Number("part_emitter_exists", {Real(s), Real(e)}), 1);
    EXPECT_EQ(Number("part_type_exists", {Real(t)}), 1);
    Number("part_type_destroy", {Ref(0x4000010, t)});
    Number("part_system_destroy", {Real(s)});
    for (const char* name : {"part_system_exists", "part_type_exists", "particle_exists"}) {
        EXPECT_EQ(Number(name, {Real(s)}), 0) << name;
        EXPECT_EQ(Number(name, {Ref(0x1000001, 0)}), 0) << name; // a handle of another kind
        EXPECT_EQ(Number(name, {Undefined()}), 0) << name;
    }
    EXPECT_EQ(Number("part_emitter_exists", {Real(s), Real(e)}), 0);
    // A destroyed system: destroying its emitter is ignored, clearing it raises.
    EXPECT_EQ(Error("part_emitter_destroy", {Real(s), Real(e)}), "<no error>");
    EXPECT_EQ(Error("part_system_destroy", {Real(s)}), "<no error>");
    EXPECT_EQ(Error("part_emitter_clear", {Real(s), Real(e)}),
              "part_emitter_clear argument 1 invalid reference to (particle_system_instance) - requested 0");
}

TEST_F(ParticleBuiltinTest, ArgumentErrors) {
    const int32_t s = Handle("part_system_create", {}, 0x4000004);
    const int32_t e = Handle("part_emitter_create", {Real(s)}, 0x4000008);
    EXPECT_EQ(Error("part_emitter_delay", {Real(s), Real(e), Real(1), Real(2), Real(2)}),
              "part_emitter_delay invalid argument 5 expecting a time source unit");
    EXPECT_EQ(Error("part_emitter_interval", {Real(s), Real(e), Real(1), Real(2), Real(-1)}),
              "part_emitter_interval invalid argument 5 expecting a time source unit");
    EXPECT_EQ(Error("part_emitter_enable", {Real(s), Real(5), Real(1)}),
              "part_emitter_enable argument 2 invalid reference to (particle_emitter) - requested 5 max is 1");
    EXPECT_EQ(Error("part_type_life", {Real(3), Real(1), Real(2)}),
              "part_type_life argument 1 invalid reference to (particle_type) - requested 3 max is 0");
    EXPECT_EQ(Error("part_system_create", {Real(4)}), "part_system_create particle system resource 4 does not exist");
    EXPECT_EQ(Error("part_system_layer", {Real(s), Real(999)}),
              "part_system_layer invalid argument 2 layer ID (999) does not exist");
    BuiltinCall call;
    RValue name;
    name.flags = 0;
    RValue_InitString(&name, "nowhere");
    EXPECT_EQ(ErrorFrom([&] { call.Run("part_system_create_layer", {name}); }),
              "part_system_create_layer invalid argument 1 layer name (nowhere) does not exist");
}

TEST_F(ParticleBuiltinTest, StreamsTruncateAndDeathTypesGoUnchecked) {
    const int32_t s = Handle("part_system_create", {}, 0x4000004);
    const int32_t e = Handle("part_emitter_create", {Real(s)}, 0x4000008);
    const int32_t t = Handle("part_type_create", {}, 0x4000010);
    Number("part_emitter_stream", {Real(s), Real(e), Real(t), Real(2.9)});
    EXPECT_EQ(ParticleEmitter_Get(s, e)->number, 2.0f);
    Number("part_system_update", {Real(s)});
    EXPECT_EQ(Number("part_particles_count", {Real(s)}), 2);
    EXPECT_EQ(Error("part_type_death", {Real(t), Real(1), Real(12345)}), "<no error>");
    EXPECT_EQ(ParticleType_Get(t)->deathType, 12345);
    Number("part_type_alpha2", {Real(t), Real(1), Real(0)});
    EXPECT_EQ(ParticleType_Get(t)->alpha[1], 0.5f);
}

TEST_F(ParticleBuiltinTest, EffectsGoToTheirSystems) {
    Number("effect_create_above", {Real(LEGACY_FIREWORK), Real(10), Real(10), Real(2), Real(0xFF)});
    EXPECT_EQ(ParticleSystem_CountParticles(LegacyEffects_FrontSystem()), 250);
    Number("effect_create_below", {Real(LEGACY_RING), Real(10), Real(10), Real(0), Real(0xFF)});
    EXPECT_EQ(ParticleSystem_CountParticles(LegacyEffects_BackSystem()), 1);
    Number("effect_create_depth", {Real(300), Real(LEGACY_STAR), Real(10), Real(10), Real(1), Real(0xFF)});
    CRoomLayer* layer = Layer_FindByDepth(room, 300, true);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(ParticleSystem_CountParticles(layer->effectSystem), 1);
    EXPECT_EQ(ParticleSystem_GetLayer(layer->effectSystem), layer->id);
    Number("effect_clear", {});
    EXPECT_EQ(ParticleSystem_CountParticles(LegacyEffects_FrontSystem()), 0);
    EXPECT_EQ(ParticleSystem_CountParticles(layer->effectSystem), 1); // layer systems are left alone
    EXPECT_EQ(Error("effect_create_layer", {Real(4321), Real(0), Real(0), Real(0), Real(0), Real(0)}),
              "effect_create_layer invalid argument 1 layer ID (4321) does not exist");
}

TEST_F(ParticleBuiltinTest, InfoOfASystemAndOfAnAsset) {
    // An asset with templates A, B lists B then A, matching a system's emitters 0 and 1.
    const int32_t typeA = ParticleType_Create(), typeB = ParticleType_Create();
    ParticleType_SetLife(typeB, 10, 20);
    ParticleEmitter* a = ParticleTemplate_New();
    a->particleType = typeA;
    a->number = 0;
    ParticleEmitter* b = ParticleTemplate_New();
    b->particleType = typeB;
    b->number = 3;
    b->mode = EMITTER_MODE_BURST;
    b->delayMin = b->delayMax = 5; // no burst at creation
    auto* asset = new ParticleSystemAsset();
    asset->newToOld = 1;
    asset->templates = {ParticleTemplate_Append(a), ParticleTemplate_Append(b)};
    const int32_t index = ParticleSystemAsset_Append(asset);

    BuiltinCall info;
    RValue& r = info.Run("particle_get_info", {Ref(0x100000B, index)});
    ASSERT_EQ(RValue_Kind(&r), VALUE_OBJECT);
    EXPECT_EQ(RValue_AsReal(VXObjectBase_FindNamedMember(r.obj, "oldtonew")), 0);
    RValue* emitters = VXObjectBase_FindNamedMember(r.obj, "emitters");
    ASSERT_NE(emitters, nullptr);
    ASSERT_EQ(RValueArray_GetLength(emitters->arr), 2);
    RValue* first = RValueArray_GetItem(emitters->arr, 0);
    RValue* type = VXObjectBase_FindNamedMember(first->obj, "parttype");
    ASSERT_EQ(RValue_Kind(type), VALUE_OBJECT);
    EXPECT_EQ(RValue_AsReal(VXObjectBase_FindNamedMember(type->obj, "life_max")), 20);
    EXPECT_EQ(RValue_AsReal(VXObjectBase_FindNamedMember(first->obj, "number")), 3);

    const int32_t s = ParticleSystem_Create(index, -1, true, nullptr, -1);
    BuiltinCall sys;
    RValue& si = sys.Run("part_system_get_info", {Real(s)});
    ASSERT_EQ(RValue_Kind(&si), VALUE_OBJECT);
    RValue* list = VXObjectBase_FindNamedMember(si.obj, "emitters");
    ASSERT_EQ(RValueArray_GetLength(list->arr), 2);
    EXPECT_EQ(RValue_AsReal(VXObjectBase_FindNamedMember(RValueArray_GetItem(list->arr, 0)->obj, "number")), 3);
    // An emitter of a live system with number 0 gives no type.
    EXPECT_EQ(RValue_Kind(VXObjectBase_FindNamedMember(RValueArray_GetItem(list->arr, 1)->obj, "parttype")), VALUE_UNDEFINED);
    EXPECT_EQ(Error("part_system_get_info", {Real(99)}),
              "part_system_get_info argument 1 invalid reference to (particle_system_instance) - requested 99");
}

// ---- particle_add.

RValue Text(const char* text) {
    RValue v;
    v.flags = 0;
    RValue_InitString(&v, text);
    return v;
}

// A new struct holding the members (taken over: each value is released after being copied in).
RValue Struct(std::vector<std::pair<const char*, RValue>> members) {
    RValue v;
    v.flags = 0;
    RValue_NewStruct(&v);
    InitStructObject(&v);
    for (auto& [name, value] : members) {
        v.obj->AddNamedValue(name, &value, MEMBER_ATTRIBUTES_DATA);
        RValue_Release(&value);
    }
    return v;
}

RValue Array(std::vector<RValue> items) {
    RValue v;
    v.flags = 0;
    RValue_MakeNewArray(&v);
    for (size_t i = 0; i < items.size(); ++i) {
        RValueArray_GrowForIndex(&v, &items[i], nullptr, static_cast<int32_t>(i));
        RValue_Release(&items[i]);
    }
    return v;
}

// The JSON text of an info struct without its "ind" members (type indices differ between a
// source asset and its copy).
std::string InfoText(const RValue& info) {
    RValue text;
    text.flags = 0;
    RValue_InitUndefined(&text);
    json_stringify(&text, &info, false);
    std::string s = RValue_StringOrEmpty(&text);
    RValue_Release(&text);
    return std::regex_replace(s, std::regex("\"ind\":[^,}]*,?"), "");
}

class ParticleAddTest : public ParticleBuiltinTest {
protected:
    // The error of particle_add on the struct; afterwards the asset table holds one more slot,
    // empty, and nothing the failed call made is left.
    std::string AddError(RValue arg) {
        const int32_t assets = ParticleSystemAsset_Count();
        int32_t maxType = -1, slots = 0;
        const int32_t types = ParticleType_Count(&maxType, &slots);
        const std::string error = Error("particle_add", {arg});
        if (error == "<no error>") return error;
        if (RValue_Kind(&arg) == VALUE_OBJECT) {
            EXPECT_EQ(ParticleSystemAsset_Count(), assets + 1) << error;
            EXPECT_FALSE(ParticleSystemAsset_Exists(assets)) << error;
        }
        EXPECT_EQ(ParticleType_Count(&maxType, &slots), types) << error;
        for (int32_t i = 0; i < ParticleTemplate_Count(); ++i) EXPECT_EQ(ParticleTemplate_Get(i), nullptr) << error;
        return error;
    }
    int32_t Add(RValue arg) { return Handle("particle_add", {arg}, 0x100000B); }
};

TEST_F(ParticleAddTest, ErrorsFreeWhatWasMade) {
    // Each case: a first emitter that reads fine (with a type of its own), then the faulty one.
    using Emitter = std::vector<std::pair<const char*, RValue>>;
    auto withEmitter = [](Emitter faulty) {
        return Struct({{"emitters", Array({Struct({{"parttype", Struct({})}}), Struct(std::move(faulty))})}});
    };
    const struct {
        std::function<RValue()> make;
        const char* error;
    } cases[] = {
        {[] { return Real(1); }, "particle_add argument 0 invalid type (number) needs to be a struct"},
        {[] { return Struct({{"xorigin", Text("1")}}); },
         "particle_add xorigin invalid type (string) needs to be a number"},
        {[] { return Struct({{"global_space", Text("1")}}); },
         "particle_add global_space invalid type (string) needs to be a bool"},
        {[] { return Struct({{"emitters", Real(3)}}); },
         "particle_add emitters invalid type (number) needs to be an array"},
        {[] { return Struct({{"emitters", Array({Struct({}), Real(2)})}}); },
         "particle_add emitters[1] invalid type (number) needs to be a struct"},
        {[&] { return withEmitter({{"name", Real(2)}}); },
         "particle_add emitters[1].name invalid type (number) needs to be a string"},
        {[&] { return withEmitter({{"mode", Real(2)}}); },
         "particle_add emitters[1].mode invalid value (2) needs to be a valid particle emitter mode constant"},
        {[&] { return withEmitter({{"delay_unit", Real(2.7)}}); },
         "particle_add emitters[1].delay_unit invalid value (2) needs to be a valid time source unit constant"},
        {[&] { return withEmitter({{"shape", Real(4)}}); },
         "particle_add emitters[1].shape invalid value (4) needs to be a valid particle emitter shape constant"},
        {[&] { return withEmitter({{"parttype", Struct({{"shape", Real(14)}})}}); },
         "particle_add emitters[1].parttype.shape invalid value (14) needs to be a valid particle shape constant"},
        {[&] { return withEmitter({{"parttype", Struct({{"sprite", Real(0)}})}}); },
         "particle_add emitters[1].parttype.sprite invalid type (number) needs to be a sprite ref"},
        {[&] { return withEmitter({{"parttype", Struct({{"death_type", Real(0)}})}}); },
         "particle_add emitters[1].parttype.death_type invalid type (number) needs to be a particle type ref"},
        {[&] { return withEmitter({{"parttype", Ref(0x1000001, 0)}}); },
         "particle_add emitters[1].parttype invalid type (ref) needs to be a particle type ref"},
        {[&] { return withEmitter({{"parttype", Text("x")}}); },
         "particle_add emitters[1].parttype invalid type (string) needs to be a particle type ref or a struct"},
    };
    for (const auto& c : cases) EXPECT_EQ(AddError(c.make()), c.error);
    EXPECT_EQ(Error("particle_add", {}), "particle_add: Illegal argument count expected 1 got 0");
}

TEST_F(ParticleAddTest, BuildsAnAssetSystemsAreMadeFrom) {
    const int32_t empty = Add(Struct({}));
    const ParticleSystemAsset* a = ParticleSystemAsset_Get(empty);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->templates.empty());
    EXPECT_EQ(a->newToOld, 0);
    EXPECT_EQ(ParticleSystem_Get(ParticleSystem_Create(empty, -1, true, nullptr, -1))->emitterCount, 0);

    const int32_t shared = ParticleType_Create();
    const int32_t index = Add(Struct({
        {"xorigin", Real(-2.7)},
        {"oldtonew", Real(0)},
        {"emitters", Array({Struct({{"name", Text("a")}, {"parttype", Ref(0x4000010, shared)}}),
                            Struct({{"number", Real(3)},
                                    {"mode", Real(1)},
                                    {"parttype", Struct({{"life_min", Real(10)}, {"life_max", Real(20.9)}})}})})},
    }));
    a = ParticleSystemAsset_Get(index);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->xorigin, -2);
    EXPECT_EQ(a->newToOld, 1);
    ASSERT_EQ(a->templates.size(), 2u);
    EXPECT_STREQ(ParticleTemplate_Get(a->templates[0])->name, "a");
    EXPECT_EQ(ParticleTemplate_Get(a->templates[0])->particleType, shared);
    const ParticleEmitter* second = ParticleTemplate_Get(a->templates[1]);
    EXPECT_EQ(second->mode, EMITTER_MODE_BURST);
    const int32_t madeType = second->particleType;
    const ParticleType* t = ParticleType_Get(madeType);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->lifeMin, 10);
    EXPECT_EQ(t->lifeMax, 20);
    EXPECT_EQ(t->colourMode, PARTICLE_COLOUR_THREE); // a struct without colours still gets mode 2
    EXPECT_EQ(t->sizeXMin, 1.0f);

    // Deleting the asset frees the type it made and leaves the referenced one.
    Number("particle_delete", {Ref(0x100000B, index)});
    EXPECT_EQ(ParticleType_Get(madeType), nullptr);
    EXPECT_TRUE(ParticleType_Exists(shared));
}

TEST_F(ParticleAddTest, InfoFedBackMakesAnEqualAsset) {
    const int32_t type = ParticleType_Create();
    ParticleType_SetLife(type, 10, 20);
    ParticleType_SetColour3(type, 0x102030, 0x405060, 0x708090);
    ParticleType_SetShape(type, 5);
    ParticleType_SetGravity(type, 0.5f, 90);
    ParticleEmitter* e = ParticleTemplate_New();
    e->particleType = type;
    e->number = 4;
    e->mode = EMITTER_MODE_STREAM;
    e->shape = EMITTER_ELLIPSE;
    e->xmin = -5;
    e->xmax = 5;
    auto* asset = new ParticleSystemAsset();
    asset->xorigin = 3;
    asset->globalSpace = 1;
    asset->templates = {ParticleTemplate_Append(e)};
    const int32_t source = ParticleSystemAsset_Append(asset);

    BuiltinCall info;
    const std::string before = InfoText(info.Run("particle_get_info", {Ref(0x100000B, source)}));
    RValue copy;
    copy.flags = 0;
    RValue_InitUndefined(&copy);
    RValue_Copy(&copy, &info.result);
    const int32_t made = Add(copy);
    BuiltinCall again;
    EXPECT_EQ(InfoText(again.Run("particle_get_info", {Ref(0x100000B, made)})), before);
    EXPECT_NE(before.find("\"color3\":7372944.0"), std::string::npos) << before;
}

} // namespace
