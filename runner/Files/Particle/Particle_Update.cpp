// Creating particles and one step of a system: transform, life and spawning, motion,
// appearance and the emitter timers. Every random draw comes from the script generator, one per
// value and in the order below, so a seeded game repeats itself.
#include <bit>
#include <cmath>
#include <utility>
#include <vector>

#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Base/Common.h"
#include "Files/Code/Code_Error.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics_API/Graphics_Colour.h"
#include "Files/Particle/Particle_Asset.h"
#include "Files/Particle/Particle_Emitter.h"
#include "Files/Particle/Particle_Simulation.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Particle/Particle_Type.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr float kPi = 3.1415927f;
// Spawning within one pass: particles spawned by particles spawned in the same pass (lives of
// 1 or less) are processed at once, so a cycle of such types would never end. Generations past
// this depth, or spawns by spawned particles past the budget, age and die but spawn nothing.
constexpr int32_t kMaxSpawnGenerations = 32;
constexpr int32_t kChainSpawnBudget = 1 << 16;

double Uniform() { return Random_Real(1.0); }

// A uniform draw in [min, max), made only when max exceeds min.
float InRange(float min, float max) {
    return max > min ? static_cast<float>(min + Random_Real(1.0) * (static_cast<double>(max) - min)) : min;
}

void Reserve(ParticleEmitter* e, int32_t n) {
    if (e->particleCount + n < e->particleCapacity) return;
    const int32_t capacity = e->particleCount + n + 100;
    e->particles = static_cast<Particle**>(MemoryManager_Realloc(
        e->particles, sizeof(Particle*) * static_cast<size_t>(capacity), __FILE__, __LINE__, true));
    e->particleCapacity = capacity;
}

// How many of a spawn number: negative -n is one with a chance of one in n.
int32_t SpawnCount(int32_t n) {
    if (n >= 0) return n;
    return static_cast<int32_t>(Uniform() * -static_cast<double>(n)) == 0 ? 1 : 0;
}

void BuildTransform(ParticleSystem* s) {
    float sx = 1, sy = 1, theta = s->angle, ex = 0, ey = 0;
    float tx, ty;
    CRoomLayer* layer = nullptr;
    LayerElement* found = (g_CurrentRoom && s->element >= 0) ? Layer_FindElement(g_CurrentRoom, s->element, &layer) : nullptr;
    if (found && found->Kind() == LAYER_ELEMENT_PARTICLES) {
        auto* e = static_cast<ParticleElement*>(found);
        tx = -s->x - s->xorigin;
        ty = -s->y - s->yorigin;
        sx = e->xscale;
        sy = e->yscale;
        theta = e->angle + s->angle;
        ex = e->x;
        ey = e->y;
    } else {
        tx = -s->xorigin - s->x;
        ty = -s->yorigin - s->y;
    }
    const float r = theta * kPi / 180.0f;
    const float c = std::cos(r), sn = std::sin(r);
    float* m = s->transform;
    m[0] = sx * c;
    m[1] = sx * -sn;
    m[2] = m[3] = 0;
    m[4] = sy * sn;
    m[5] = sy * c;
    m[6] = m[7] = 0;
    m[8] = m[9] = m[11] = 0;
    m[10] = 1;
    m[12] = tx * sx * c + ty * sy * sn + ex + s->x;
    m[13] = tx * sx * -sn + ty * sy * c + ey + s->y;
    m[14] = 0;
    m[15] = 1;
}

// Ages one particle and spawns what its type spawns on a step or at death. False when it died.
bool StepLife(ParticleSystem* s, ParticleEmitter* e, Particle* p, const ParticleType* t, bool mayChain,
              int32_t generation, int32_t& chainSpawns) {
    ++p->age;
    if (p->age >= p->life) {
        p->alive = 0;
        if (!t) return false;
        const int32_t n = SpawnCount(t->deathNumber);
        if (n > 0 && mayChain) {
            if (generation > 0) chainSpawns += n;
            ParticleEmitter_CreateParticles(s, e, p->x, p->y, t->deathType, n, false, 0);
        }
        return false;
    }
    if (!t) return true;
    const int32_t n = SpawnCount(t->stepNumber);
    if (n <= 0) return true;
    if (t->stepType == p->type) {
        RaiseRuntimeError("Error: a particle cannot spawn another of the same type");
        return true;
    }
    if (!mayChain) return true;
    if (generation > 0) chainSpawns += n;
    const float x = p->x, y = p->y;
    ParticleEmitter_CreateParticles(s, e, x, y, t->stepType, n, false, 0);
    return true;
}

// The gravity vector of a type, worked out once for the run of particles of that type.
struct Gravity {
    const ParticleType* type = nullptr;
    float x = 0, y = 0;

    void For(const ParticleType* t) {
        if (t == type) return;
        type = t;
        const float h = t->gravDir * kPi / 180.0f;
        x = std::cos(h) * t->gravAmount;
        y = std::sin(h) * t->gravAmount;
    }
};

// The cosine and sine of an angle in radians, from the particle's record when it holds that
// very angle (compared bit for bit, so signed zeros and NaNs count as different).
void CosSin(Particle* p, float angle, float* c, float* s) {
    if (std::bit_cast<uint32_t>(angle) != std::bit_cast<uint32_t>(p->trigAngle)) {
        p->trigAngle = angle;
        p->trigCos = std::cos(angle);
        p->trigSin = std::sin(angle);
    }
    *c = p->trigCos;
    *s = p->trigSin;
}

// base + the wave of a wiggle times its amount. An amount of 0 adds a signed zero, which leaves
// any other base as it is: the wave is only worked out where it can change the sum.
float Wiggled(float base, float amount, int32_t phase, int32_t period) {
    if (amount == 0 && base != 0) return base;
    return Particle_Tri(phase, period) * amount + base;
}

void StepMotion(Particle* p, const ParticleType* t, Gravity& gravity) {
    p->speed += t->speedIncr;
    if (p->speed < 0) p->speed = 0;
    p->direction += t->dirIncr;
    p->orientation += t->angIncr;
    float c, s;
    if (t->gravAmount != 0) {
        gravity.For(t);
        CosSin(p, p->direction * kPi / 180.0f, &c, &s);
        const float vx = c * p->speed + gravity.x;
        const float vy = -s * p->speed - gravity.y;
        if (vx != 0) {
            const float a = std::atan2(vy, vx) * 180.0f / kPi;
            p->direction = a <= 0 ? -a : 360.0f - a;
        } else if (vy > 0) {
            p->direction = 270;
        } else if (vy < 0) {
            p->direction = 90;
        } // both exactly 0: the direction is kept
        // Floored in float: the same for every direction a type gives, and defined for the NaN
        // or huge speeds and gravities of a damaged file.
        p->direction -= 360.0f * std::floor(p->direction / 360.0f);
        p->speed = std::sqrt(vx * vx + vy * vy);
    }
    const float dw = Wiggled(p->direction, t->dirWiggle, p->age + 3 * p->seed, 24) * kPi / 180.0f;
    const float sw = Wiggled(p->speed, t->speedWiggle, p->age + 4 * p->seed, 20);
    CosSin(p, dw, &c, &s);
    p->x += c * sw;
    p->y -= s * sw;
}

void StepAppearance(Particle* p, const ParticleType* t) {
    p->xsize += t->sizeXIncr;
    if (p->xsize < 0) p->xsize = 0;
    p->ysize += t->sizeYIncr;
    if (p->ysize < 0) p->ysize = 0;
    Particle_UpdateColour(p);
    const float life = static_cast<float>(p->life);
    const float k = p->life > 0 ? 2.0f * static_cast<float>(p->age) / life : 1.0f;
    p->alpha = k < 1 ? (1 - k) * t->alpha[0] + k * t->alpha[1] : (k - 1) * t->alpha[2] + (2 - k) * t->alpha[1];
    const CSprite* sprite = Sprite_GetByIndex(t->sprite);
    if (!sprite || Sprite_GetFrameCount(t->sprite) < 1) return;
    if (!t->animate) {
        p->frame = static_cast<float>(p->startFrame);
    } else if (t->stretch) {
        // A skeleton sprite's frame is a time in seconds: the life spreads its first animation's
        // duration. Without skeleton data it has one frame.
        const float frames = sprite->skeleton ? sprite->skeleton->FirstAnimationDuration()
                                              : static_cast<float>(Sprite_GetFrameCount(t->sprite));
        p->frame = static_cast<float>(p->age) * frames / life + static_cast<float>(p->startFrame);
    } else {
        const float rate = sprite->skeleton ? static_cast<float>(GameSpeed_GetFPS()) : 1.0f;
        if (rate > 0) p->frame += 1.0f / rate;
    }
}

// One pass over the particles, oldest first: life and spawning, then motion and appearance of
// the survivors. Only spawning draws random numbers (motion and appearance draw none once a
// particle has aged), so the draws come in the same order as in separate passes. Particles
// spawned in the pass are appended and reached by it. Survivors move to the front in order by
// moving their pointers; the dead particles' blocks go behind them to be reused.
void StepParticles(ParticleSystem* s, ParticleEmitter* e) {
    Gravity gravity;
    int32_t typeIndex = -1;
    const ParticleType* type = ParticleType_Get(typeIndex);
    int32_t generation = 0, generationEnd = e->particleCount, chainSpawns = 0, kept = 0;
    for (int32_t i = 0; i < e->particleCount; ++i) {
        if (i == generationEnd) {
            ++generation;
            generationEnd = e->particleCount;
        }
        Particle* p = e->particles[i];
        // Streams run in long stretches of one type: its record is looked up once per stretch.
        if (p->type != typeIndex) {
            typeIndex = p->type;
            type = ParticleType_Get(typeIndex);
        }
        const ParticleType* t = type;
        const bool mayChain = generation < kMaxSpawnGenerations && (generation == 0 || chainSpawns < kChainSpawnBudget);
        if (!StepLife(s, e, p, t, mayChain, generation, chainSpawns)) continue;
        if (i != kept) std::swap(e->particles[kept], e->particles[i]);
        ++kept;
        if (!t) continue;
        StepMotion(p, t, gravity);
        StepAppearance(p, t);
    }
    e->particleCount = kept;
}

double TimerStep(int32_t unit) {
    if (unit == 1) return 1.0;
    return static_cast<float>(static_cast<double>(delta_time) * 0.000001);
}

void StepTimers(ParticleSystem* s, int32_t index) {
    ParticleEmitter* e = s->emitters[index];
    if (e->delayRemaining > 0) {
        e->delayRemaining -= TimerStep(e->delayUnit);
        if (e->delayRemaining <= 0) ParticleEmitter_Burst(s->id, index, e->particleType, e->number);
        return;
    }
    if (e->mode != EMITTER_MODE_BURST) {
        e->intervalRemaining -= TimerStep(e->intervalUnit);
        if (e->intervalRemaining <= 0) {
            ParticleEmitter_Burst(s->id, index, e->particleType, e->number);
            ParticleEmitter_RollInterval(e);
        }
    }
    if (e->particleCount == 0) e->draining = 0;
}

} // namespace

float Particle_Tri(int32_t p, int32_t q) {
    float r = static_cast<float>(p % q) / (static_cast<float>(q) / 4.0f);
    if (r > 2) r = 4 - r;
    return r - 1;
}

void Particle_UpdateColour(Particle* p) {
    const int32_t* c = p->colourParam;
    if (p->age <= 0 || p->life <= 0) {
        switch (p->colourMode) {
        case PARTICLE_COLOUR_ONE:
        case PARTICLE_COLOUR_TWO:
        case PARTICLE_COLOUR_THREE: p->colour = c[0]; break;
        case PARTICLE_COLOUR_RGB: {
            const int32_t r = static_cast<int32_t>(Particle_RandomInRange(c[0], c[1], 0));
            const int32_t g = static_cast<int32_t>(Particle_RandomInRange(c[2], c[3], 0));
            const int32_t b = static_cast<int32_t>(Particle_RandomInRange(c[4], c[5], 0));
            p->colour = r | g << 8 | b << 16;
            break;
        }
        case PARTICLE_COLOUR_HSV: {
            const double h = Particle_RandomInRange(c[0], c[1], 0);
            const double sat = Particle_RandomInRange(c[2], c[3], 0);
            const double v = Particle_RandomInRange(c[4], c[5], 0);
            p->colour = static_cast<int32_t>(
                HSVColour(static_cast<float>(static_cast<int32_t>(h)), static_cast<float>(static_cast<int32_t>(sat)),
                          static_cast<float>(static_cast<int32_t>(v)))
                    .ToRGB());
            break;
        }
        case PARTICLE_COLOUR_MIX:
            p->colour = static_cast<int32_t>(Colour_Merge(c[0], c[1], static_cast<float>(Uniform())));
            break;
        default: break;
        }
        return;
    }
    const float k = static_cast<float>(p->age) / static_cast<float>(p->life);
    switch (p->colourMode) {
    case PARTICLE_COLOUR_ONE: p->colour = c[0]; break;
    case PARTICLE_COLOUR_TWO: p->colour = static_cast<int32_t>(Colour_Merge(c[0], c[1], std::fmin(1.0f, k))); break;
    case PARTICLE_COLOUR_THREE: {
        const float t2 = std::fmin(2.0f, 2.0f * k);
        p->colour = static_cast<int32_t>(t2 < 1 ? Colour_Merge(c[0], c[1], t2) : Colour_Merge(c[1], c[2], t2 - 1));
        break;
    }
    default: break;
    }
}

void ParticleEmitter_CreateParticles(ParticleSystem* s, ParticleEmitter* e, float x, float y, int32_t type, int32_t n,
                                     bool fixedColour, int32_t colour) {
    if (!s || !e || n <= 0) return;
    Reserve(e, n);
    for (int32_t k = 0; k < n; ++k) {
        Particle*& slot = e->particles[e->particleCount];
        if (!slot) slot = static_cast<Particle*>(MemoryManager_Alloc(sizeof(Particle), __FILE__, __LINE__, true));
        const ParticleType* t = ParticleType_Get(type);
        if (!t) return;
        Particle* p = slot;
        p->x = x;
        p->y = y;
        p->alive = 1;
        p->type = type;
        p->speed = InRange(t->speedMin, t->speedMax);
        p->direction = InRange(t->dirMin, t->dirMax);
        p->orientation = InRange(t->angMin, t->angMax);
        p->life = static_cast<int32_t>(
            t->lifeMax > t->lifeMin ? t->lifeMin + Random_Real(1.0) * (static_cast<double>(t->lifeMax) - t->lifeMin)
                                    : t->lifeMin);
        p->age = 0;
        p->colourMode = t->colourMode;
        for (int32_t c = 0; c < 6; ++c) p->colourParam[c] = t->colour[c];
        Particle_UpdateColour(p);
        p->alpha = t->alpha[0];
        const float g = static_cast<float>(Uniform());
        p->xsize = t->sizeXMin + (t->sizeXMax - t->sizeXMin) * g;
        p->ysize = t->sizeYMin + (t->sizeYMax - t->sizeYMin) * g;
        p->startFrame = t->random ? static_cast<int32_t>(Random_IntBelow(10000)) : t->frame;
        p->frame = static_cast<float>(p->startFrame);
        if (s->globalSpace) p->direction += std::atan2(s->transform[4], s->transform[0]) * 57.295776f;
        p->seed = static_cast<int32_t>(Random_IntBelow(100000));
        p->trigAngle = 0;
        p->trigCos = 1;
        p->trigSin = 0;
        if (fixedColour) {
            p->colourMode = PARTICLE_COLOUR_ONE;
            p->colourParam[0] = colour;
            p->colour = colour;
        }
        ++e->particleCount;
    }
}

namespace {

// The first emitter in use and enabled, made when there is none.
ParticleEmitter* PointEmitter(ParticleSystem* s) {
    for (int32_t i = 0; i < s->emitterCount; ++i)
        if (s->emitters[i]->inUse && s->emitters[i]->enabled) return s->emitters[i];
    return ParticleEmitter_Get(s->id, ParticleEmitter_Create(s->id));
}

void CreateAt(int32_t system, float x, float y, int32_t type, int32_t n, bool fixed, int32_t colour) {
    ParticleSystem* s = ParticleSystem_Get(system);
    if (!s) {
        g_DebugConsole.Output("part_particles_create :: particle system does not exist!\n");
        return;
    }
    if (!ParticleType_Exists(type)) {
        g_DebugConsole.Output("part_particles_create :: particle type does not exist!\n");
        return;
    }
    ParticleEmitter_CreateParticles(s, PointEmitter(s), x, y, type, n, fixed, colour);
}

} // namespace

void ParticleSystem_CreateParticles(int32_t system, float x, float y, int32_t type, int32_t n) {
    CreateAt(system, x, y, type, n, false, 0);
}

void ParticleSystem_CreateParticlesColour(int32_t system, float x, float y, int32_t type, int32_t colour, int32_t n) {
    CreateAt(system, x, y, type, n, true, colour);
}

void ParticleSystem_BurstAsset(int32_t system, float x, float y, int32_t asset) {
    ParticleSystem* s = ParticleSystem_Get(system);
    if (!s) {
        g_DebugConsole.Output("part_particles_burst :: particle system does not exist!\n");
        return;
    }
    const ParticleSystemAsset* a = ParticleSystemAsset_Get(asset);
    if (!a) {
        g_DebugConsole.Output("part_particles_burst :: particle system asset does not exist!\n");
        return;
    }
    std::vector<int32_t> enabled;
    for (int32_t i = 0; i < s->emitterCount; ++i)
        if (s->emitters[i]->enabled) enabled.push_back(i);
    while (enabled.size() < a->templates.size()) enabled.push_back(ParticleEmitter_Create(system));
    size_t pair = 0;
    for (auto it = a->templates.rbegin(); it != a->templates.rend(); ++it, ++pair) {
        const ParticleEmitter* t = ParticleTemplate_Get(*it);
        if (!t || !t->enabled) continue;
        ParticleEmitter_BurstRegion(s, s->emitters[enabled[pair]], t->xmin + x, t->ymin + y, t->xmax - t->xmin,
                                    t->ymax - t->ymin, t->shape, t->distribution, t->particleType, t->number);
    }
}

void ParticleSystem_ClearParticles(int32_t system) {
    ParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return;
    for (int32_t i = 0; i < s->emitterCount; ++i) {
        ParticleEmitter* e = s->emitters[i];
        for (int32_t k = 0; k < e->particleCapacity; ++k) MemoryManager_Free(e->particles[k]);
        MemoryManager_Free(e->particles);
        e->particles = nullptr;
        e->particleCapacity = e->particleCount = 0;
    }
}

int32_t ParticleSystem_CountParticles(int32_t system) {
    const ParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return 0;
    int32_t total = 0;
    for (int32_t i = 0; i < s->emitterCount; ++i) total += s->emitters[i]->particleCount;
    return total;
}

void ParticleSystem_Update(int32_t system) {
    ParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return;
    BuildTransform(s);
    for (int32_t i = 0; i < s->emitterCount; ++i) {
        ParticleEmitter* e = s->emitters[i];
        if (!e->enabled || (!e->inUse && !e->draining)) continue;
        StepParticles(s, e);
        StepTimers(s, i);
    }
}
