// The effects manager: layers given effects at game start, steps, room calls, temporary
// surfaces and clean-up, and the instance operations behind the fx_* built-ins.
#include "EffectsFixture.h"

namespace shadertest {
namespace {

class EffectsManagerTest : public EffectsTest {
protected:
    static void SetTime(int64_t microseconds) { VirtualNow() = microseconds; }
    void SetUp() override {
        EffectsTest::SetUp();
        ASSERT_TRUE(Load({Tinted("_filter_tint_shader"), Tinted("wave_shader")}));
        Define("wave", R"({"name":"wave","type":"filter","parameters":[
            {"name":"g_Amount","type":"float","elements":1,"default":0.25},
            {"name":"g_Colour","type":"float","elements":3,"defaults":[1,0,1]}]})");
    }
};

TEST_F(EffectsManagerTest, LayersGetEffectsByRecordOrByName) {
    CRoom* room = AddRoom();
    CRoomLayer* recorded = AddLayer(room, "Backdrop", 100);
    GiveRecord(recorded, "wave", "g_Amount", {0.75f}, true);
    CRoomLayer* named = AddLayer(room, "filter_tint", 50);
    CRoomLayer* missing = AddLayer(room, "filter_nothing", 40); // no shader "_filter_nothing_shader"
    CRoomLayer* plain = AddLayer(room, "Instances", 0);
    g_EffectsManager.Init();

    ASSERT_NE(Fx(recorded), nullptr);
    EXPECT_EQ(Member(Host(recorded), "g_Amount"), 0.75); // the record over the default
    EXPECT_EQ(Member(Host(recorded), "kwAffectsSingleLayerOnly"), 1);
    RValue* colour = VXObjectBase_FindNamedMember(Host(recorded), "g_Colour");
    ASSERT_EQ(RValue_Kind(colour), VALUE_ARRAY);
    EXPECT_EQ(RValueArray_GetLength(colour->arr), 3);
    ASSERT_NE(Fx(named), nullptr);
    EXPECT_STREQ(Fx(named)->info->name, "_filter_tint");
    EXPECT_EQ(Host(named)->shader, Shader_Get(0));
    EXPECT_EQ(Member(Host(named), "kwAffectsSingleLayerOnly"), 0);
    EXPECT_EQ(Fx(missing), nullptr);
    EXPECT_NE(g_EffectsManager.FindInfo("_filter_nothing"), nullptr); // defined, yet no instance
    EXPECT_EQ(Fx(plain), nullptr);
    EXPECT_EQ(room->effectLayerIds, (std::vector<int32_t>{named->id, recorded->id})); // layer list order

    // Clean-up drops every effect; the next game start sets them up again.
    g_EffectsManager.Cleanup();
    EXPECT_EQ(RValue_Kind(&named->effect), VALUE_UNDEFINED);
    EXPECT_TRUE(room->effectLayerIds.empty());
    g_EffectsManager.Init();
    EXPECT_NE(Fx(named), nullptr);
    EXPECT_NE(Fx(recorded), nullptr);
}

TEST_F(EffectsManagerTest, SharedStructStepsOnceAndDisabledLayersNotAtAll) {
    CRoom* room = AddRoom();
    CRoomLayer* a = AddLayer(room, "filter_tint", 10);
    CRoomLayer* b = AddLayer(room, "Other", 20);
    g_EffectsManager.Init();
    CRoomLayer::SetEffect(b, &a->effect);
    room->AddEffectLayer(b->id);
    FilterHost* host = Host(a);
    SetTime(1000000);
    g_EffectsManager.StepLayerEffects(room);
    EXPECT_EQ(host->firstStepTime, 1000000);
    EXPECT_EQ(Fx(a)->lastStepFrame, 0);
    SetTime(1250000);
    g_EffectsManager.StepLayerEffects(room);
    EXPECT_EQ(host->elapsedTime, 250000); // one step of the struct per frame, though on two layers

    a->effectEnabledRequested = b->effectEnabledRequested = 0;
    EXPECT_EQ(a->effectEnabled, 1); // adopted at the next step
    SetTime(2000000);
    g_EffectsManager.StepLayerEffects(room);
    EXPECT_EQ(a->effectEnabled, 0);
    EXPECT_EQ(host->elapsedTime, 250000);
    EXPECT_EQ(Fx(a)->lastStepFrame, 1);
    EXPECT_TRUE(IsEffectInstanceValue(&a->effect)); // the FX struct stays on the layer
}

TEST_F(EffectsManagerTest, TemporarySurfacesArePooledBySize) {
    const int32_t s1 = g_EffectsManager.AcquireTempSurface(64, 32);
    const int32_t s2 = g_EffectsManager.AcquireTempSurface(64, 32);
    EXPECT_NE(s1, s2);
    g_EffectsManager.ReleaseTempSurface(s1);
    EXPECT_EQ(g_EffectsManager.AcquireTempSurface(32, 32), 2);  // another size: a new one
    EXPECT_EQ(g_EffectsManager.AcquireTempSurface(64, 32), s1); // reused
    g_EffectsManager.ReleaseTempSurface(s1);
    g_EffectsManager.ReleaseTempSurface(s1);
    EXPECT_EQ(EffectsConsole(), "Releasing temporary surface 0 which is not in use\n");
    // Released in frame 0, a free surface lives through the steps of frames 0 and 1.
    g_EffectsManager.StepLayerEffects(nullptr);
    g_EffectsManager.StepLayerEffects(nullptr);
    EXPECT_TRUE(Surface_Exists(s1));
    g_EffectsManager.StepLayerEffects(nullptr);
    EXPECT_FALSE(Surface_Exists(s1));
    EXPECT_TRUE(Surface_Exists(s2)); // still in use
    EXPECT_EQ(g_EffectsManager.tempSurfaces.size(), 2u);
    g_EffectsManager.Cleanup();
    EXPECT_FALSE(Surface_Exists(s2));
    EXPECT_TRUE(g_EffectsManager.tempSurfaces.empty());
}

TEST_F(EffectsManagerTest, InstanceOperations) {
    EffectInstance* fx = g_EffectsManager.CreateEffectInstance("wave");
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(g_EffectsManager.CreateEffectInstance("no_such_effect"), nullptr);
    EXPECT_EQ(g_EffectsManager.CreateEffectInstance(nullptr), nullptr);
    EXPECT_NE(fx->GetParameter("g_Amount"), nullptr);
    EXPECT_EQ(fx->GetParameter("g_amount"), nullptr); // case-sensitive
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, 3);
    EXPECT_TRUE(fx->SetParameter("g_Amount", &v));
    EXPECT_FALSE(fx->SetParameter("kwAffectsSingleLayerOnly", &v)); // not a declared parameter
    EXPECT_EQ(RValue_AsReal(fx->GetParameter("g_Amount")), 3);
    EXPECT_NE(fx->GetMember("kwAffectsSingleLayerOnly"), nullptr);
    EXPECT_EQ(fx->GetMember("missing"), nullptr);
    VXObjectBase* all = fx->GetParameters();
    ASSERT_NE(all, nullptr);
    EXPECT_STREQ(all->m_className, "EffectParameterObject");
    EXPECT_STREQ(all->m_prototype->m_className, "[[EffectParameterObject]]");
    EXPECT_EQ(RValue_AsReal(VXObjectBase_FindNamedMember(all, "g_Amount")), 3);
}

} // namespace
} // namespace shadertest
