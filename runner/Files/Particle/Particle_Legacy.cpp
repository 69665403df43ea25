#include "Files/Particle/Particle_Legacy.h"

#include <cmath>

#include "Files/Base/Common.h"
#include "Files/Particle/Particle_Simulation.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Particle/Particle_Type.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"

namespace {

int32_t g_Back = -1, g_Front = -1;
bool g_TypesMade = false;
// One type per kind and size (firework, rain and snow use their first), and the explosion's
// second type per size.
int32_t g_Types[12][3];
int32_t g_ExplosionB[3];

enum Shape : int32_t { PIXEL, DISK, SQUARE, LINE, STAR, CIRCLE, RING, SPHERE, FLARE, SPARK, EXPLOSION, CLOUD, SMOKE, SNOW };

int32_t EnsureSystem(int32_t id, float depth) {
    if (ParticleSystem_Exists(id)) return id;
    id = ParticleSystem_CreateOnLayer(-1, true, -1);
    ParticleSystem_SetDepth(id, depth);
    return id;
}

struct Recipe {
    float f;
    int32_t i; // 0 small, 1 medium, 2 large
    // n / f to the nearest whole number, ties to even.
    int32_t L(double n) const { return static_cast<int32_t>(std::nearbyint(n / static_cast<double>(f))); }
};

void Orientation360(int32_t t) { ParticleType_SetOrientation(t, 0, 360, 0, 0, false); }

void Smoke(int32_t system, int32_t t, const Recipe& r, float x, float y, int32_t colour, bool rising) {
    static const float kSizeMin[3] = {0.2f, 0.4f, 0.4f}, kSizeMax[3] = {0.4f, 0.7f, 1.0f};
    static const float kSpeedMin[3] = {3, 5, 6}, kSpeedMax[3] = {4, 6, 7};
    static const int32_t kLife[3] = {25, 30, 50}, kCount[3] = {6, 11, 16}, kSpread[3] = {5, 15, 30};
    ParticleType_SetShape(t, EXPLOSION);
    ParticleType_SetSize(t, kSizeMin[r.i], kSizeMax[r.i], r.f * -0.01f, 0);
    if (rising) {
        ParticleType_SetSpeed(t, r.f * kSpeedMin[r.i], r.f * kSpeedMax[r.i], 0, 0);
        ParticleType_SetDirection(t, 90, 90, 0, 0);
    }
    ParticleType_SetAlpha2(t, 0.4f, 0);
    ParticleType_SetLife(t, r.L(kLife[r.i]), r.L(kLife[r.i]));
    const int32_t h = kSpread[r.i];
    for (int32_t k = 0; k < kCount[r.i]; ++k) {
        const auto dy = static_cast<float>(Random_IntBelow(2 * h));
        const auto dx = static_cast<float>(Random_IntBelow(2 * h));
        ParticleSystem_CreateParticlesColour(system, x - h + dx, y - h + dy, t, colour, 1);
    }
}

// Drops across the top of the room; nothing without a room.
void AcrossRoom(int32_t system, int32_t t, int32_t count, int32_t colour, float shift) {
    if (!g_CurrentRoom) return;
    for (int32_t k = 0; k < count; ++k) {
        const double u = Random_Real(1.0);
        const double v = Random_Real(20.0);
        ParticleSystem_CreateParticlesColour(system, static_cast<float>(g_CurrentRoom->width * u * 1.2 - shift),
                                             static_cast<float>(v - 30), t, colour, 1);
    }
}

} // namespace

float LegacyEffects_FrameScale() {
    const auto speed = static_cast<int32_t>(GameSpeed_GetFPS());
    const int32_t measured = g_FPS;
    if (speed <= 30 || measured <= 30) return 1.0f;
    if (static_cast<float>(speed) / static_cast<float>(measured) < 1.2f) return 30.0f / static_cast<float>(speed);
    return 30.0f / static_cast<float>(measured);
}

void LegacyEffects_Init() {
    g_Back = EnsureSystem(g_Back, 50);
    g_Front = EnsureSystem(g_Front, -15000);
    if (g_TypesMade) return;
    for (auto& kind : g_Types)
        for (int32_t& t : kind) t = ParticleType_Create();
    for (int32_t& t : g_ExplosionB) t = ParticleType_Create();
    g_TypesMade = true;
}

int32_t LegacyEffects_BackSystem() { return g_Back; }
int32_t LegacyEffects_FrontSystem() { return g_Front; }

void LegacyEffects_Reset() {
    g_Back = g_Front = -1;
    g_TypesMade = false;
}

void LegacyEffects_Clear() {
    ParticleSystem_ClearParticles(g_Back);
    ParticleSystem_ClearParticles(g_Front);
}

void LegacyEffects_Create(int32_t system, int32_t kind, float x, float y, int32_t size, int32_t colour) {
    LegacyEffects_Init();
    if (kind < 0 || kind > LEGACY_SNOW) return;
    const Recipe r{LegacyEffects_FrameScale(), size == 0 ? 0 : (size == 2 ? 2 : 1)};
    const int32_t i = r.i;
    const float f = r.f;
    const int32_t t = g_Types[kind][(kind == LEGACY_FIREWORK || kind >= LEGACY_RAIN) ? 0 : i];
    switch (kind) {
    case LEGACY_EXPLOSION: {
        static const float kSize[3] = {0.1f, 0.3f, 0.4f}, kGrowA[3] = {0.05f, 0.1f, 0.2f}, kGrowB[3] = {0.1f, 0.2f, 0.4f};
        static const float kSpeed[3] = {2, 4, 7}, kSlow[3] = {-0.1f, -0.18f, -0.2f};
        static const int32_t kLifeMin[3] = {10, 12, 15}, kLifeMax[3] = {15, 17, 20};
        ParticleType_SetShape(t, EXPLOSION);
        ParticleType_SetSize(t, kSize[i], kSize[i], f * kGrowA[i], 0);
        Orientation360(t);
        ParticleType_SetDirection(t, 0, 360, 0, 0);
        ParticleType_SetSpeed(t, f * kSpeed[i], f * kSpeed[i], f * kSlow[i], 0);
        ParticleType_SetAlpha2(t, 0.6f, 0);
        ParticleType_SetLife(t, r.L(kLifeMin[i]), r.L(kLifeMax[i]));
        ParticleSystem_CreateParticlesColour(system, x, y, t, colour, 20);
        const int32_t b = g_ExplosionB[i];
        ParticleType_SetShape(b, EXPLOSION);
        ParticleType_SetSize(b, kSize[i], kSize[i], f * kGrowB[i], 0);
        Orientation360(b);
        ParticleType_SetAlpha2(b, 0.8f, 0);
        ParticleType_SetLife(b, r.L(kLifeMax[i]), r.L(kLifeMax[i]));
        ParticleSystem_CreateParticlesColour(system, x, y, b, 0, 1);
        return;
    }
    case LEGACY_RING:
    case LEGACY_ELLIPSE: {
        static const float kRing[3] = {0.15f, 0.25f, 0.4f}, kEllipse[3] = {0.2f, 0.35f, 0.6f};
        static const int32_t kLifeMin[3] = {10, 13, 18}, kLifeMax[3] = {12, 15, 20};
        ParticleType_SetShape(t, RING);
        ParticleType_SetSize(t, 0, 0, f * (kind == LEGACY_RING ? kRing[i] : kEllipse[i]), 0);
        if (kind == LEGACY_ELLIPSE) ParticleType_SetScale(t, 1, 0.5f);
        ParticleType_SetAlpha2(t, 1, 0);
        ParticleType_SetLife(t, r.L(kLifeMin[i]), r.L(kLifeMax[i]));
        ParticleSystem_CreateParticlesColour(system, x, y, t, colour, 1);
        return;
    }
    case LEGACY_FIREWORK: {
        static const float kSpeed[3] = {3, 6, 8}, kGravity[3] = {0.1f, 0.15f, 0.17f};
        static const int32_t kLifeMin[3] = {15, 20, 30}, kLifeMax[3] = {25, 30, 40}, kCount[3] = {75, 150, 250};
        ParticleType_SetShape(t, FLARE);
        ParticleType_SetSize(t, 0.1f, 0.2f, 0, 0);
        ParticleType_SetSpeed(t, f * 0.5f, f * kSpeed[i], 0, 0);
        ParticleType_SetDirection(t, 0, 360, 0, 0);
        ParticleType_SetGravity(t, f * kGravity[i], 270);
        ParticleType_SetAlpha2(t, 1, 0.4f);
        ParticleType_SetLife(t, r.L(kLifeMin[i]), r.L(kLifeMax[i]));
        ParticleSystem_CreateParticlesColour(system, x, y, t, colour, kCount[i]);
        return;
    }
    case LEGACY_SMOKE:
    case LEGACY_SMOKE_UP: Smoke(system, t, r, x, y, colour, kind == LEGACY_SMOKE_UP); return;
    case LEGACY_STAR:
    case LEGACY_SPARK:
    case LEGACY_FLARE: {
        // The small star shrinks from 0.4 to 0.3 (minimum above maximum).
        static const float kMin[3] = {0.4f, 0.75f, 1.2f}, kGrow[3] = {-0.02f, -0.03f, -0.04f};
        static const int32_t kLife[3] = {20, 25, 30};
        const float max = (kind == LEGACY_STAR && i == 0) ? 0.3f : kMin[i];
        ParticleType_SetShape(t, kind == LEGACY_STAR ? STAR : (kind == LEGACY_SPARK ? SPARK : FLARE));
        ParticleType_SetSize(t, kMin[i], max, f * kGrow[i], 0);
        Orientation360(t);
        ParticleType_SetLife(t, r.L(kLife[i]), r.L(kLife[i]));
        ParticleSystem_CreateParticlesColour(system, x, y, t, colour, 1);
        return;
    }
    case LEGACY_CLOUD: {
        static const float kSize[3] = {2, 4, 8};
        ParticleType_SetShape(t, EXPLOSION);
        ParticleType_SetSize(t, kSize[i], kSize[i], 0, 0);
        ParticleType_SetScale(t, 1, 0.5f);
        ParticleType_SetAlpha3(t, 0, 0.3f, 0);
        ParticleType_SetLife(t, r.L(100), r.L(100));
        ParticleSystem_CreateParticlesColour(system, x, y, t, colour, 1);
        return;
    }
    case LEGACY_RAIN:
    case LEGACY_SNOW: {
        if (!g_CurrentRoom) return;
        const bool rain = kind == LEGACY_RAIN;
        ParticleType_SetShape(t, rain ? LINE : SNOW);
        ParticleType_SetSize(t, rain ? 0.2f : 0.1f, rain ? 0.3f : 0.25f, 0, 0);
        if (rain) {
            ParticleType_SetOrientation(t, 0, 0, 0, 0, true);
            ParticleType_SetSpeed(t, f * 7, f * 7, 0, 0);
            ParticleType_SetDirection(t, 260, 260, 0, 0);
            ParticleType_SetAlpha1(t, 0.4f);
        } else {
            Orientation360(t);
            ParticleType_SetSpeed(t, f * 2.5f, f * 3, 0, 0);
            ParticleType_SetDirection(t, 240, 300, 0, 20);
            ParticleType_SetAlpha1(t, 0.6f);
        }
        const int32_t life = r.L(g_CurrentRoom->height * (rain ? 0.2 : 0.5));
        ParticleType_SetLife(t, life, life);
        static const int32_t kRain[3] = {2, 5, 9}, kSnow[3] = {1, 3, 7};
        AcrossRoom(system, t, rain ? kRain[i] : kSnow[i], colour, rain ? 0 : 60);
        return;
    }
    default: return;
    }
}
