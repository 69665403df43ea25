#pragma once
// The twelve ready-made legacy effects (explosion, ring, firework, smoke, rain, snow, ...): a
// fixed recipe of particle-type settings and a burst, in the front or back system owned here or
// in a layer's effect system. Tuned for 30 steps per second and scaled for faster games.
#include <cstdint>

enum LegacyEffectKind : int32_t {
    LEGACY_EXPLOSION = 0,
    LEGACY_RING = 1,
    LEGACY_ELLIPSE = 2,
    LEGACY_FIREWORK = 3,
    LEGACY_SMOKE = 4,
    LEGACY_SMOKE_UP = 5,
    LEGACY_STAR = 6,
    LEGACY_SPARK = 7,
    LEGACY_FLARE = 8,
    LEGACY_CLOUD = 9,
    LEGACY_RAIN = 10,
    LEGACY_SNOW = 11,
};

// Makes the back (depth 50) and front (depth -15000) systems when missing, and the recipe
// types the first time.
void LegacyEffects_Init();
// Sizes: 0 small, 2 large, anything else medium. Other kinds create nothing.
void LegacyEffects_Create(int32_t system, int32_t kind, float x, float y, int32_t size, int32_t colour);
// Every particle of the back and front systems goes; layer systems are left alone.
void LegacyEffects_Clear();
// Factor applied to per-step values; lives are divided by it.
float LegacyEffects_FrameScale();
int32_t LegacyEffects_BackSystem();
int32_t LegacyEffects_FrontSystem();
// Forgets the systems and types (their tables were emptied).
void LegacyEffects_Reset();
