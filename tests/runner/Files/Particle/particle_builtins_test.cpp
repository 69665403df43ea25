// The particle built-ins: registration, argument checks, lenient tests and the effects.
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_Result.h"
#include "Files/Particle/Particle_Legacy.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "ParticleFixture.h"
#include "runner/BuiltinCall.h"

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

} // namespace
