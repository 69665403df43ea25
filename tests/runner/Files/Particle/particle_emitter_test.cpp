// Emitters: slots and draining, timers, random ranges and bursts over regions.
#include <cmath>

#include "ParticleFixture.h"

namespace {

class ParticleEmitterTest : public ParticleSystemTypeTest {
protected:
    // Particles of one burst into a fresh emitter.
    int32_t BurstCount(float number) {
        const int32_t e = ParticleEmitter_Create(system);
        ParticleEmitter_SetRegion(system, e, 0, 10, 0, 10, EMITTER_RECTANGLE, EMITTER_LINEAR);
        ParticleEmitter_Burst(system, e, type, number);
        const int32_t n = Emitter(system, e)->particleCount;
        ParticleEmitter_Destroy(system, e);
        ParticleSystem_ClearParticles(system);
        return n;
    }
};

TEST_F(ParticleEmitterTest, BurstNumbers) {
    int32_t threes = 0;
    for (int i = 0; i < 200; ++i) {
        const int32_t n = BurstCount(2.5f);
        ASSERT_TRUE(n == 2 || n == 3) << n;
        threes += n == 3;
    }
    EXPECT_GT(threes, 60);
    EXPECT_LT(threes, 140);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(BurstCount(-1), 1);
    EXPECT_EQ(BurstCount(0), 0);
    // A fraction of -1 asks for a whole number below 0, which gives 0: one particle.
    EXPECT_EQ(BurstCount(-0.5f), 1);
}

TEST_F(ParticleEmitterTest, RelativeNumberIsADensity) {
    const int32_t e = ParticleEmitter_Create(system);
    ParticleEmitter_SetRelative(system, e, true);
    ParticleEmitter_SetRegion(system, e, 0, 100, 0, 100, EMITTER_RECTANGLE, EMITTER_LINEAR);
    // 100 x 100 x 10 x 0.00003 in single precision is 2.9999999: 2 plus one almost always.
    ParticleEmitter_Burst(system, e, type, 10);
    EXPECT_EQ(Emitter(system, e)->particleCount, 3);
}

TEST_F(ParticleEmitterTest, RegionShapesPlaceParticles) {
    struct Case {
        int32_t shape, distribution;
    };
    for (Case c : {Case{EMITTER_LINE, EMITTER_LINEAR}, Case{EMITTER_LINE, EMITTER_INVGAUSSIAN},
                   Case{EMITTER_LINE, EMITTER_GAUSSIAN}}) {
        const int32_t e = ParticleEmitter_Create(system);
        ParticleEmitter_SetRegion(system, e, 10, 50, 20, 40, c.shape, c.distribution);
        ParticleEmitter_Burst(system, e, type, 50);
        for (int32_t i = 0; i < 50; ++i) {
            const Particle* p = At(system, e, i);
            EXPECT_NEAR((p->x - 10) / 40, (p->y - 20) / 20, 1e-5) << c.distribution;
            EXPECT_GE(p->x, 10);
            EXPECT_LE(p->x, 50);
        }
    }
    const int32_t ellipse = ParticleEmitter_Create(system);
    ParticleEmitter_SetRegion(system, ellipse, -10, 10, -10, 10, EMITTER_ELLIPSE, EMITTER_LINEAR);
    ParticleEmitter_Burst(system, ellipse, type, 100);
    ASSERT_EQ(Emitter(system, ellipse)->particleCount, 100); // rejected draws do not count
    const int32_t diamond = ParticleEmitter_Create(system);
    ParticleEmitter_SetRegion(system, diamond, -10, 10, -10, 10, EMITTER_DIAMOND, EMITTER_GAUSSIAN);
    ParticleEmitter_Burst(system, diamond, type, 100);
    for (int32_t i = 0; i < 100; ++i) {
        const Particle* p = At(system, ellipse, i);
        EXPECT_LE(p->x * p->x + p->y * p->y, 100.0f + 1e-3f);
        const Particle* q = At(system, diamond, i);
        EXPECT_LE(std::fabs(q->x) + std::fabs(q->y), 10.0f + 1e-4f);
    }
}

TEST_F(ParticleEmitterTest, RandomInRange) {
    EXPECT_EQ(Particle_RandomInRange(5, 5, 0), 5);
    EXPECT_EQ(Particle_RandomInRange(5, 2, 1), 5);
    double low = 0, high = 0;
    for (int i = 0; i < 2000; ++i) {
        const double g = Particle_RandomInRange(0, 1, EMITTER_GAUSSIAN);
        const double inv = Particle_RandomInRange(0, 1, EMITTER_INVGAUSSIAN);
        ASSERT_GE(g, 0);
        ASSERT_LT(g, 1);
        ASSERT_GE(inv, 0);
        ASSERT_LT(inv, 1);
        low += g > 0.3 && g < 0.7;
        high += inv > 0.3 && inv < 0.7;
    }
    EXPECT_GT(low, high * 2); // gaussian crowds the middle, inverse gaussian the ends
}

TEST_F(ParticleEmitterTest, TimersRoll) {
    const int32_t e = ParticleEmitter_Create(system);
    ParticleEmitter_SetDelay(system, e, 5, 2, 1);
    for (int i = 0; i < 50; ++i) {
        ParticleEmitter_RollDelay(Emitter(system, e));
        const double d = Emitter(system, e)->delayRemaining;
        EXPECT_EQ(d, std::floor(d));
        EXPECT_GE(d, 2);
        EXPECT_LT(d, 5);
    }
    ParticleEmitter_SetInterval(system, e, 1, 1.5, 0);
    EXPECT_GE(Emitter(system, e)->intervalRemaining, 1);
    EXPECT_LT(Emitter(system, e)->intervalRemaining, 1.5);
    // A frames range below 1 has no whole number to draw: the low end.
    ParticleEmitter_SetInterval(system, e, 3, 3.5, 1);
    EXPECT_EQ(Emitter(system, e)->intervalRemaining, 3);
}

TEST_F(ParticleEmitterTest, DelayOfTwoFramesStreamsOnTheSecondUpdate) {
    ParticleType_SetLife(type, 100, 100);
    const int32_t e = ParticleEmitter_Create(system);
    ParticleEmitter_SetRegion(system, e, 0, 0, 0, 0, EMITTER_RECTANGLE, EMITTER_LINEAR);
    ParticleEmitter_Stream(system, e, type, 1);
    ParticleEmitter_SetInterval(system, e, 2, 2, 1);
    ParticleEmitter_SetDelay(system, e, 2, 2, 1);
    std::vector<int32_t> counts;
    for (int i = 0; i < 6; ++i) {
        ParticleSystem_Update(system);
        counts.push_back(ParticleSystem_CountParticles(system));
    }
    // Delay burst in update 2; the interval counts down from update 3 and fires every 2.
    EXPECT_EQ(counts, (std::vector<int32_t>{0, 1, 1, 2, 2, 3}));
}

TEST_F(ParticleEmitterTest, DestroyedEmittersDrainBeforeTheirSlotIsReused) {
    ParticleType_SetLife(type, 2, 2);
    const int32_t a = ParticleEmitter_Create(system);
    ParticleEmitter_Burst(system, a, type, 3);
    ParticleEmitter_Destroy(system, a);
    EXPECT_FALSE(ParticleEmitter_Exists(system, a));
    EXPECT_EQ(g_ParticleEmitterCount, 0);
    const int32_t b = ParticleEmitter_Create(system);
    EXPECT_NE(b, a);
    ParticleSystem_Update(system);
    EXPECT_EQ(Emitter(system, a)->particleCount, 3); // still drawn and updated
    ParticleSystem_Update(system);
    EXPECT_EQ(Emitter(system, a)->particleCount, 0);
    EXPECT_EQ(Emitter(system, a)->draining, 0);
    ParticleEmitter_Destroy(system, b);
    EXPECT_EQ(ParticleEmitter_Create(system), a);
    // Streams still reach a destroyed emitter; other operations ignore it.
    ParticleEmitter_Stream(system, b, type, 4);
    EXPECT_EQ(Emitter(system, b)->number, 4.0f);
    ParticleEmitter_Enable(system, b, false);
    EXPECT_EQ(Emitter(system, b)->enabled, 1);
}

} // namespace
