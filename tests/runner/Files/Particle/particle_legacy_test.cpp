// Legacy effects: the frame scale, rounding of lives, sizes, counts and room-wide effects.
#include <cmath>

#include "Files/Particle/Particle_Legacy.h"
#include "Files/Run/Run_Main.h"
#include "ParticleFixture.h"

namespace {

class LegacyEffectsTest : public ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        LegacyEffects_Reset();
        Speed(30, 30);
    }
    void TearDown() override {
        LegacyEffects_Reset();
        Speed(30, 30);
        ParticleTest::TearDown();
    }
    static void Speed(double target, int32_t measured) {
        GameSpeed_SetFPS(target);
        g_FPS = measured;
    }
    // The particles of the front system after one effect.
    static const ParticleEmitter* Create(int32_t kind, int32_t size, int32_t colour = 0xFFFFFF) {
        LegacyEffects_Init();
        ParticleSystem_ClearParticles(LegacyEffects_FrontSystem());
        LegacyEffects_Create(LegacyEffects_FrontSystem(), kind, 100, 100, size, colour);
        const ParticleSystem* s = ParticleSystem_Get(LegacyEffects_FrontSystem());
        return s->emitterCount ? s->emitters[0] : nullptr;
    }
};

TEST_F(LegacyEffectsTest, FrameScale) {
    EXPECT_EQ(LegacyEffects_FrameScale(), 1.0f);
    Speed(60, 60);
    EXPECT_EQ(LegacyEffects_FrameScale(), 0.5f);
    Speed(60, 45);
    EXPECT_EQ(LegacyEffects_FrameScale(), 30.0f / 45.0f);
    Speed(60, 20); // measured at or below 30
    EXPECT_EQ(LegacyEffects_FrameScale(), 1.0f);
}

TEST_F(LegacyEffectsTest, ExplosionLivesAndSpeedsScale) {
    const ParticleEmitter* e = Create(LEGACY_EXPLOSION, 0, 0x00FF00);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->particleCount, 21);
    const ParticleType* a = ParticleType_Get(e->particles[0]->type);
    EXPECT_EQ(a->lifeMin, 10);
    EXPECT_EQ(a->lifeMax, 15);
    EXPECT_EQ(a->speedMin, 2.0f);
    EXPECT_EQ(e->particles[0]->colour, 0x00FF00);
    EXPECT_EQ(e->particles[20]->colour, 0); // the dark core
    EXPECT_EQ(ParticleType_Get(e->particles[20]->type)->lifeMin, 15);

    Speed(60, 60);
    e = Create(LEGACY_EXPLOSION, 0);
    a = ParticleType_Get(e->particles[0]->type);
    EXPECT_EQ(a->lifeMin, 20);
    EXPECT_EQ(a->lifeMax, 30);
    EXPECT_EQ(a->speedMin, 1.0f);
    // 100 / (30 / 45) = 150 and 30 / (30 / 45) = 45, to the nearest whole number.
    Speed(60, 45);
    e = Create(LEGACY_CLOUD, 1);
    EXPECT_EQ(ParticleType_Get(e->particles[0]->type)->lifeMin, 150);
    e = Create(LEGACY_SMOKE, 1);
    EXPECT_EQ(ParticleType_Get(e->particles[0]->type)->lifeMin, 45);
    Speed(60, 60);
    e = Create(LEGACY_RING, 0); // 10 / 0.5 and 12 / 0.5
    EXPECT_EQ(ParticleType_Get(e->particles[0]->type)->lifeMax, 24);
}

TEST_F(LegacyEffectsTest, SizesCountsAndKinds) {
    for (int32_t size : {1, 5, -1}) EXPECT_EQ(Create(LEGACY_FIREWORK, size)->particleCount, 150) << size;
    EXPECT_EQ(Create(LEGACY_FIREWORK, 0)->particleCount, 75);
    EXPECT_EQ(Create(LEGACY_FIREWORK, 2)->particleCount, 250);
    EXPECT_EQ(Create(LEGACY_SMOKE, 2)->particleCount, 16);
    for (int32_t k = 0; k < 16; ++k) {
        const Particle* p = Create(LEGACY_SMOKE, 0)->particles[0];
        EXPECT_GE(p->x, 95);
        EXPECT_LT(p->x, 105);
    }
    const int32_t types = ParticleType_GetSlotCount();
    const ParticleEmitter* none = Create(12, 1);
    EXPECT_TRUE(none == nullptr || none->particleCount == 0);
    EXPECT_EQ(ParticleType_GetSlotCount(), types);
    EXPECT_TRUE(ParticleSystem_Exists(LegacyEffects_BackSystem()));
    EXPECT_EQ(ParticleSystem_Get(LegacyEffects_BackSystem())->depth, 50.0f);
    EXPECT_EQ(ParticleSystem_Get(LegacyEffects_FrontSystem())->depth, -15000.0f);
}

TEST_F(LegacyEffectsTest, RainAndSnowNeedARoom) {
    room->width = 640;
    room->height = 480;
    const ParticleEmitter* e = Create(LEGACY_RAIN, 2);
    ASSERT_EQ(e->particleCount, 9);
    EXPECT_EQ(ParticleType_Get(e->particles[0]->type)->lifeMin, 96);
    for (int32_t k = 0; k < 9; ++k) {
        EXPECT_GE(e->particles[k]->y, -30);
        EXPECT_LT(e->particles[k]->y, -10);
        EXPECT_LT(e->particles[k]->x, 640 * 1.2f);
    }
    EXPECT_EQ(Create(LEGACY_SNOW, 0)->particleCount, 1);
    g_CurrentRoom = nullptr;
    EXPECT_EQ(Create(LEGACY_RAIN, 2)->particleCount, 0);
    g_CurrentRoom = room;
    LegacyEffects_Clear();
    EXPECT_EQ(ParticleSystem_CountParticles(LegacyEffects_FrontSystem()), 0);
}

} // namespace
