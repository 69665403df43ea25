// Particle types: defaults, what a clear keeps, slot reuse and the setters.
#include <gtest/gtest.h>

#include "Files/Particle/Particle_Type.h"
#include "runner/RuntimeFixture.h"

namespace {

class ParticleTypeTest : public RuntimeTest {
protected:
    void TearDown() override {
        ParticleType_FreeAll();
        RuntimeTest::TearDown();
    }
};

TEST_F(ParticleTypeTest, NewTypeHasTheDefaults) {
    const int32_t i = ParticleType_Create();
    const ParticleType* t = ParticleType_Get(i);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->sprite, -1);
    EXPECT_EQ(t->shape, 0);
    EXPECT_EQ(t->animate, 1);
    EXPECT_EQ(t->sizeXMin, 1.0f);
    EXPECT_EQ(t->sizeYMax, 1.0f);
    EXPECT_EQ(t->xscale, 1.0f);
    EXPECT_EQ(t->yscale, 1.0f);
    EXPECT_EQ(t->lifeMin, 100);
    EXPECT_EQ(t->lifeMax, 100);
    EXPECT_EQ(t->gravDir, 270.0f);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(t->colour[k], 0xFFFFFF);
        EXPECT_EQ(t->alpha[k], 1.0f);
    }
    EXPECT_EQ(t->additive, 0);
}

TEST_F(ParticleTypeTest, ClearKeepsAdditiveAndTheLastThreeColours) {
    const int32_t i = ParticleType_Create();
    ParticleType_SetBlend(i, true);
    ParticleType_SetColourRGB(i, 1, 2, 3, 4, 5, 6);
    ParticleType_SetSpeed(i, 3, 4, 0, 0);
    ParticleType_Clear(i);
    const ParticleType* t = ParticleType_Get(i);
    EXPECT_EQ(t->additive, 1);
    EXPECT_EQ(t->colourMode, 0);
    EXPECT_EQ(t->colour[0], 0xFFFFFF);
    EXPECT_EQ(t->colour[3], 4);
    EXPECT_EQ(t->colour[5], 6);
    EXPECT_EQ(t->speedMax, 0.0f);
}

TEST_F(ParticleTypeTest, SlotsAreReusedLowestFirstAndCounted) {
    EXPECT_EQ(ParticleType_Create(), 0);
    EXPECT_EQ(ParticleType_Create(), 1);
    EXPECT_EQ(ParticleType_Create(), 2);
    ParticleType_Destroy(0);
    ParticleType_Destroy(2);
    int32_t maxIndex = 0, allocated = 0;
    EXPECT_EQ(ParticleType_Count(&maxIndex, &allocated), 1);
    EXPECT_EQ(maxIndex, 1);
    EXPECT_EQ(allocated, 3);
    EXPECT_FALSE(ParticleType_Exists(0));
    EXPECT_FALSE(ParticleType_Exists(3));
    EXPECT_FALSE(ParticleType_Exists(-1));
    EXPECT_EQ(ParticleType_Create(), 0);
    EXPECT_EQ(ParticleType_GetSlotCount(), 3);
    ParticleType_FreeAll();
    EXPECT_EQ(ParticleType_Count(&maxIndex, &allocated), 0);
    EXPECT_EQ(maxIndex, -1);
    EXPECT_EQ(allocated, 0);
}

TEST_F(ParticleTypeTest, SettersWriteTheirFieldsOnly) {
    const int32_t i = ParticleType_Create();
    ParticleType_SetAlpha2(i, 1, 0);
    const ParticleType* t = ParticleType_Get(i);
    EXPECT_EQ(t->alpha[0], 1.0f);
    EXPECT_EQ(t->alpha[1], 0.5f);
    EXPECT_EQ(t->alpha[2], 0.0f);

    // The shape drops the sprite; a sprite keeps the shape field.
    ParticleType_SetSprite(i, 7, false, true, true);
    ParticleType_SetShape(i, 4);
    EXPECT_EQ(t->sprite, -1);
    ParticleType_SetSprite(i, 7, false, true, true);
    EXPECT_EQ(t->shape, 4);
    EXPECT_EQ(t->animate, 0);
    EXPECT_EQ(t->stretch, 1);

    ParticleType_SetColour3(i, 1, 2, 3);
    ParticleType_SetColour1(i, 9);
    EXPECT_EQ(t->colourMode, PARTICLE_COLOUR_ONE);
    EXPECT_EQ(t->colour[0], 9);
    EXPECT_EQ(t->colour[1], 2); // other parameters keep their values
    ParticleType_SetSizeY(i, 2, 3, 0.5f, 0.25f);
    EXPECT_EQ(t->sizeXMin, 1.0f);
    EXPECT_EQ(t->sizeYMax, 3.0f);
    EXPECT_EQ(t->sizeYWiggle, 0.25f);

    // A bad index changes nothing and does not crash.
    ParticleType_SetLife(-1, 1, 2);
    ParticleType_SetLife(99, 1, 2);
    EXPECT_EQ(t->lifeMin, 100);
}

} // namespace
