// One step of a system: motion, gravity, wiggles, colour, alpha, size, spawning and space.
#include <cmath>
#include <cstring>

#include "Files/Code/Code_Error.h"
#include "ParticleFixture.h"

namespace {

class ParticleUpdateTest : public ParticleSystemTypeTest {
protected:
    Particle* One(float x = 0, float y = 0) {
        ParticleSystem_CreateParticles(system, x, y, type, 1);
        return At(system, 0, Emitter(system, 0)->particleCount - 1);
    }
};

TEST_F(ParticleUpdateTest, TriangleWave) {
    EXPECT_EQ(Particle_Tri(0, 16), -1.0f);
    EXPECT_EQ(Particle_Tri(8, 16), 1.0f);
    EXPECT_EQ(Particle_Tri(12, 24), 1.0f);
    EXPECT_EQ(Particle_Tri(4, 16), 0.0f);
    EXPECT_EQ(Particle_Tri(16, 16), -1.0f);
    EXPECT_EQ(Particle_Tri(15, 20), -1.0f + 2.0f * 5 / 10); // falling edge
}

TEST_F(ParticleUpdateTest, GravityTurnsARestingParticleDown) {
    ParticleType_SetGravity(type, 0.5f, 270);
    Particle* p = One(10, 10);
    for (int step = 1; step <= 4; ++step) {
        ParticleSystem_Update(system);
        EXPECT_NEAR(p->direction, 270, 1e-3);
        EXPECT_NEAR(p->speed, 0.5 * step, 1e-5);
    }
    EXPECT_NEAR(p->y, 10 + 0.5 + 1 + 1.5 + 2, 1e-4);
    EXPECT_NEAR(p->x, 10, 1e-4);
}

TEST_F(ParticleUpdateTest, GravityCancellingMotionKeepsTheDirection) {
    ParticleType_SetSpeed(type, 1, 1, 0, 0);
    ParticleType_SetDirection(type, 0, 0, 0, 0);
    ParticleType_SetGravity(type, -1, 0);
    Particle* p = One();
    ParticleSystem_Update(system);
    EXPECT_EQ(p->speed, 0.0f);
    EXPECT_EQ(p->direction, 0.0f);
}

TEST_F(ParticleUpdateTest, ColourAndAlphaOverLife) {
    ParticleType_SetLife(type, 4, 4);
    ParticleType_SetColour3(type, 0x0000FF, 0x00FF00, 0xFF0000);
    ParticleType_SetAlpha2(type, 1, 0);
    Particle* p = One();
    EXPECT_EQ(p->colour, 0x0000FF);
    EXPECT_EQ(p->alpha, 1.0f);
    ParticleSystem_Update(system); // age 1 of 4: half-way through the first blend (ties to even)
    EXPECT_EQ(p->colour, 0x008080);
    ParticleSystem_Update(system); // mid-life
    EXPECT_EQ(p->colour, 0x00FF00);
    EXPECT_EQ(p->alpha, 0.5f);
    ParticleSystem_Update(system);
    EXPECT_EQ(p->colour, 0x808000);
    EXPECT_EQ(p->alpha, 0.25f);

    const int32_t rgb = ParticleType_Create();
    ParticleType_SetColourRGB(rgb, 10, 20, 30, 30, 0, 0);
    ParticleSystem_CreateParticles(system, 0, 0, rgb, 1);
    const Particle* q = At(system, 0, 1);
    EXPECT_GE(q->colour & 0xFF, 10);
    EXPECT_LT(q->colour & 0xFF, 20);
    EXPECT_EQ(q->colour >> 8, 30);
    const int32_t before = q->colour;
    ParticleSystem_Update(system);
    EXPECT_EQ(At(system, 0, 0)->colour, before); // drawn at birth, then fixed
}

TEST_F(ParticleUpdateTest, SizesStopAtZero) {
    ParticleType_SetSize(type, 1, 1, -0.4f, 0);
    Particle* p = One();
    for (int i = 0; i < 4; ++i) ParticleSystem_Update(system);
    EXPECT_EQ(p->xsize, 0.0f);
    EXPECT_EQ(p->ysize, 0.0f);
}

TEST_F(ParticleUpdateTest, LifeOfOneDiesInTheFirstUpdate) {
    ParticleType_SetLife(type, 1, 1);
    One();
    EXPECT_EQ(ParticleSystem_CountParticles(system), 1);
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_CountParticles(system), 0);
}

TEST_F(ParticleUpdateTest, SpawningOnDeathAndEachStep) {
    const int32_t child = ParticleType_Create();
    ParticleType_SetLife(type, 2, 2);
    ParticleType_SetDeath(type, 2, type); // its own type is allowed on death
    ParticleType_SetStep(type, -1, child); // -1: one every step
    One(3, 4);
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_CountParticles(system), 2);
    EXPECT_EQ(At(system, 0, 1)->type, child);
    EXPECT_EQ(At(system, 0, 1)->x, 3.0f);
    ParticleSystem_Update(system);
    // The parent died spawning two of its own, which are stepped in the same pass and each
    // spawn a child; the first child lives on.
    EXPECT_EQ(ParticleSystem_CountParticles(system), 5);
    EXPECT_EQ(At(system, 0, 1)->type, type);

    ParticleType_SetStep(type, 1, type);
    EXPECT_EQ(ErrorFrom([&] { ParticleSystem_Update(system); }),
              "Error: a particle cannot spawn another of the same type");
}

TEST_F(ParticleUpdateTest, EndlessDeathChainsEndWithinTheStep) {
    ParticleType_SetLife(type, 1, 1);
    for (int32_t fanOut : {1, 2}) { // every death makes more that die at once
        ParticleType_SetDeath(type, fanOut, type);
        One();
        ParticleSystem_Update(system);
        EXPECT_EQ(ParticleSystem_CountParticles(system), 0);
    }
    // A chain that ends by itself runs to its end in one step.
    const int32_t last = ParticleType_Create();
    const int32_t middle = ParticleType_Create();
    ParticleType_SetLife(middle, 1, 1);
    ParticleType_SetDeath(middle, 3, last);
    ParticleType_SetDeath(type, 2, middle);
    One();
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_CountParticles(system), 6);
}

TEST_F(ParticleUpdateTest, DestroyedTypesAgeButDoNotMove) {
    ParticleType_SetSpeed(type, 2, 2, 0, 0);
    ParticleType_SetLife(type, 3, 3);
    Particle* p = One();
    ParticleType_Destroy(type);
    ParticleSystem_Update(system);
    EXPECT_EQ(p->x, 0.0f);
    EXPECT_EQ(p->age, 1);
    ParticleSystem_Update(system);
    ParticleSystem_Update(system);
    EXPECT_EQ(ParticleSystem_CountParticles(system), 0);
}

TEST_F(ParticleUpdateTest, GlobalSpaceKeepsRoomPositions) {
    const int32_t e = ParticleEmitter_Create(system);
    ParticleEmitter_SetRegion(system, e, 0, 0, 0, 0, EMITTER_RECTANGLE, EMITTER_LINEAR);
    ParticleSystem_SetPosition(system, 100, 50);
    ParticleSystem_SetGlobalSpace(system, true);
    ParticleSystem_Update(system); // builds the transform for the position
    ParticleEmitter_Burst(system, e, type, 1);
    const Particle* p = At(system, e, 0);
    EXPECT_EQ(p->x, 100.0f);
    EXPECT_EQ(p->y, 50.0f);
    ParticleSystem_SetPosition(system, 0, 0);
    ParticleSystem_Update(system);
    EXPECT_EQ(p->x, 100.0f); // the room position stays

    // Local space: the particle sits at the region point and moves with the system's transform.
    const int32_t local = ParticleSystem_CreateOnLayer(-1, true, -1);
    const int32_t le = ParticleEmitter_Create(local);
    ParticleSystem_SetPosition(local, 100, 50);
    ParticleSystem_Update(local);
    ParticleEmitter_Burst(local, le, type, 1);
    EXPECT_EQ(At(local, le, 0)->x, 0.0f);
    const float* m = ParticleSystem_Get(local)->transform;
    EXPECT_EQ(m[12], 0.0f); // an unscaled, unrotated system: p - position + position
    EXPECT_EQ(m[0], 1.0f);
}

TEST_F(ParticleUpdateTest, TransformUsesTheElement) {
    auto* element = static_cast<ParticleElement*>(Layer_FindElement(room, ParticleSystem_Get(system)->element, nullptr));
    ASSERT_NE(element, nullptr);
    element->x = 10;
    element->y = 20;
    element->xscale = 2;
    element->yscale = 3;
    ParticleSystem_SetPosition(system, 1, 2);
    ParticleSystem_Update(system);
    const float* m = ParticleSystem_Get(system)->transform;
    // (p - position) scaled, plus element position and position.
    EXPECT_FLOAT_EQ(m[0], 2);
    EXPECT_FLOAT_EQ(m[5], 3);
    EXPECT_FLOAT_EQ(m[12], -1 * 2 + 10 + 1);
    EXPECT_FLOAT_EQ(m[13], -2 * 3 + 20 + 2);
}

// A seeded run of three streams pinned by a hash of every live particle's state after each
// step: gravity with speed and size changes (no turning), wiggles with turning and no gravity,
// and both at once, from a rectangle, an ellipse and a line. Any change to the step's
// arithmetic, or to the order of its random draws, changes the hash.
TEST_F(ParticleUpdateTest, ManyStepsRepeatBitForBit) {
    const int32_t wiggly = ParticleType_Create(), both = ParticleType_Create();
    ParticleType_SetSize(type, 0.1f, 0.3f, -0.001f, 0);
    ParticleType_SetSpeed(type, 1, 3, 0.01f, 0);
    ParticleType_SetDirection(type, 0, 360, 0, 0);
    ParticleType_SetGravity(type, 0.05f, 270);
    ParticleType_SetColour2(type, 0xFFC040, 0x4020FF);
    ParticleType_SetAlpha2(type, 1, 0);
    ParticleType_SetLife(type, 30, 50);
    ParticleType_SetSpeed(wiggly, 0.5f, 2, -0.02f, 0.7f);
    ParticleType_SetDirection(wiggly, 45, 135, 1.5f, 20);
    ParticleType_SetColour3(wiggly, 0x0000FF, 0x00FF00, 0xFF0000);
    ParticleType_SetLife(wiggly, 20, 40);
    ParticleType_SetSpeed(both, 0, 2, 0, 0.3f);
    ParticleType_SetDirection(both, 0, 0, -2, 5);
    ParticleType_SetGravity(both, 0.2f, 90);
    ParticleType_SetLife(both, 25, 25);
    const int32_t types[3] = {type, wiggly, both};
    const int32_t shapes[3] = {EMITTER_RECTANGLE, EMITTER_ELLIPSE, EMITTER_LINE};
    int32_t emitters[3];
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t e = emitters[i] = ParticleEmitter_Create(system);
        ParticleEmitter_SetRegion(system, e, 0, 300, 0, 200, shapes[i], i == 1 ? EMITTER_GAUSSIAN : EMITTER_LINEAR);
        ParticleEmitter_Stream(system, e, types[i], 12.5f);
    }
    uint64_t hash = 1469598103934665603u;
    auto mix = [&](const void* data, size_t n) {
        for (size_t k = 0; k < n; ++k) hash = (hash ^ static_cast<const uint8_t*>(data)[k]) * 1099511628211u;
    };
    int32_t live = 0;
    for (int step = 0; step < 120; ++step) {
        ParticleSystem_Update(system);
        for (int32_t i = 0; i < 3; ++i) {
            const ParticleEmitter* e = Emitter(system, emitters[i]);
            for (int32_t k = 0; k < e->particleCount; ++k) {
                const Particle* p = e->particles[k];
                const float f[7] = {p->x, p->y, p->speed, p->direction, p->alpha, p->xsize, p->ysize};
                mix(f, sizeof f);
                mix(&p->colour, sizeof p->colour);
                mix(&p->age, sizeof p->age);
            }
            live += e->particleCount;
        }
    }
    EXPECT_GT(live, 60000);
    EXPECT_EQ(hash, 3817848344829310200u);
}

} // namespace
