#include "Files/Particle/Particle_Emitter.h"

#include <cmath>
#include <cstring>

#include "Files/Base/Common.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Particle/Particle_Simulation.h"
#include "Files/Particle/Particle_System.h"
#include "Platform/MemoryManager.h"

int32_t g_ParticleEmitterCount = 0;

namespace {

double Uniform() { return Random_Real(1.0); }

// A whole number in [0, bound); a bound of 0 or less has nothing to draw from and gives 0.
int32_t DrawBelow(int32_t bound) { return bound > 0 ? static_cast<int32_t>(Random_IntBelow(bound)) : 0; }

// A timer's remaining time: whole frames for unit 1, any real time otherwise; hi never drawn.
double RollTimer(double min, double max, int32_t unit) {
    const double lo = std::fmin(min, max), hi = std::fmax(min, max);
    const double range = hi - lo;
    if (range == 0) return lo;
    // A damaged file's range may be NaN or past the int32 range: nothing to draw, or held to it.
    if (unit == 1) return lo + DrawBelow(std::isnan(range) ? 0 : static_cast<int32_t>(std::fmin(range, 2147483647.0)));
    return lo + Random_Real(range);
}

// The gaussian core shared by distributions 1 and 2: g in [-3, 3) accepted by exp(-g^2/2).
double GaussianDraw() {
    for (;;) {
        const double g = (Uniform() - 0.5) * 6.0;
        if (std::exp(-0.5 * g * g) > Uniform()) return g;
    }
}

} // namespace

ParticleEmitter* ParticleEmitter_Get(int32_t system, int32_t index) {
    ParticleSystem* s = ParticleSystem_Get(system);
    if (!s || index < 0 || index >= s->emitterCount) return nullptr;
    return s->emitters[index];
}

namespace {

// The emitter at `index` when it is in use; null otherwise.
ParticleEmitter* InUse(int32_t system, int32_t index) {
    ParticleEmitter* e = ParticleEmitter_Get(system, index);
    return e && e->inUse ? e : nullptr;
}

} // namespace

void ParticleEmitter_Reset(ParticleEmitter* e) {
    e->draining = 0;
    e->name = nullptr;
    e->enabled = 1;
    e->mode = EMITTER_MODE_NONE;
    e->number = 0;
    e->relative = 0;
    e->delayMin = e->delayMax = e->delayRemaining = 0;
    e->delayUnit = 1;
    e->intervalMin = e->intervalMax = e->intervalRemaining = 0;
    e->intervalUnit = 1;
    e->xmin = e->xmax = e->ymin = e->ymax = 0;
    e->distribution = EMITTER_LINEAR;
    e->shape = EMITTER_RECTANGLE;
    e->particleType = 0;
}

int32_t ParticleEmitter_Create(int32_t system) {
    ParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return -1;
    int32_t index = 0;
    while (index < s->emitterCount && (s->emitters[index]->inUse || s->emitters[index]->draining)) ++index;
    if (index == s->emitterCount) {
        s->emitters = static_cast<ParticleEmitter**>(MemoryManager_Realloc(
            s->emitters, sizeof(ParticleEmitter*) * static_cast<size_t>(s->emitterCount + 1), __FILE__, __LINE__, false));
        s->emitters[index] =
            static_cast<ParticleEmitter*>(MemoryManager_Alloc(sizeof(ParticleEmitter), __FILE__, __LINE__, true));
        s->emitterSlots = s->emitterCount = index + 1;
    }
    ParticleEmitter* e = s->emitters[index];
    e->inUse = 1;
    ParticleEmitter_Reset(e);
    ++g_ParticleEmitterCount;
    return index;
}

void ParticleEmitter_Clear(int32_t system, int32_t index) {
    ParticleEmitter* e = InUse(system, index);
    if (!e) return;
    // The name goes with the other settings; freed rather than dropped so nothing leaks.
    MemoryManager_Free(e->name);
    ParticleEmitter_Reset(e);
}

void ParticleEmitter_Destroy(int32_t system, int32_t index) {
    ParticleEmitter* e = InUse(system, index);
    if (!e) return;
    MemoryManager_Free(e->name);
    e->name = nullptr;
    e->inUse = 0;
    e->draining = 1;
    --g_ParticleEmitterCount;
}

void ParticleEmitter_DestroyAll(int32_t system) {
    ParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return;
    for (int32_t i = s->emitterCount - 1; i >= 0; --i) ParticleEmitter_Destroy(system, i);
}

bool ParticleEmitter_Exists(int32_t system, int32_t index) { return InUse(system, index) != nullptr; }

void ParticleEmitter_Enable(int32_t system, int32_t index, bool enabled) {
    if (ParticleEmitter* e = InUse(system, index)) e->enabled = enabled;
}

void ParticleEmitter_SetRelative(int32_t system, int32_t index, bool relative) {
    if (ParticleEmitter* e = InUse(system, index)) e->relative = relative;
}

void ParticleEmitter_SetRegion(int32_t system, int32_t index, float xmin, float xmax, float ymin, float ymax,
                               int32_t shape, int32_t distribution) {
    ParticleEmitter* e = InUse(system, index);
    if (!e) return;
    e->xmin = xmin;
    e->xmax = xmax;
    e->ymin = ymin;
    e->ymax = ymax;
    e->shape = shape;
    e->distribution = distribution;
}

void ParticleEmitter_Stream(int32_t system, int32_t index, int32_t type, float number) {
    if (!ParticleSystem_Exists(system)) {
        g_DebugConsole.Output("part_emitter_stream :: particle system does not exist!\n");
        return;
    }
    ParticleEmitter* e = ParticleEmitter_Get(system, index); // destroyed emitters too
    if (!e) {
        g_DebugConsole.Output("part_emitter_stream :: specified emitter does not exist\n");
        return;
    }
    e->number = number;
    e->particleType = type;
}

void ParticleEmitter_RollDelay(ParticleEmitter* e) { e->delayRemaining = RollTimer(e->delayMin, e->delayMax, e->delayUnit); }

void ParticleEmitter_RollInterval(ParticleEmitter* e) {
    e->intervalRemaining = RollTimer(e->intervalMin, e->intervalMax, e->intervalUnit);
}

void ParticleEmitter_SetDelay(int32_t system, int32_t index, double min, double max, int32_t unit) {
    ParticleEmitter* e = InUse(system, index);
    if (!e) return;
    e->delayMin = min;
    e->delayMax = max;
    e->delayUnit = unit;
    ParticleEmitter_RollDelay(e);
}

void ParticleEmitter_SetInterval(int32_t system, int32_t index, double min, double max, int32_t unit) {
    ParticleEmitter* e = InUse(system, index);
    if (!e) return;
    e->intervalMin = min;
    e->intervalMax = max;
    e->intervalUnit = unit;
    ParticleEmitter_RollInterval(e);
}

void ParticleEmitter_Burst(int32_t system, int32_t index, int32_t type, float number) {
    ParticleEmitter* e = InUse(system, index);
    if (!e || !e->enabled) return;
    ParticleEmitter_BurstRegion(ParticleSystem_Get(system), e, e->xmin, e->ymin, e->xmax - e->xmin, e->ymax - e->ymin,
                                e->shape, e->distribution, type, number);
}

double Particle_RandomInRange(double min, double max, int32_t distribution) {
    const double w = max - min;
    if (w <= 0) return min;
    if (distribution == EMITTER_GAUSSIAN) return (GaussianDraw() + 3.0) * static_cast<double>(0.16666667f) * w + min;
    if (distribution == EMITTER_INVGAUSSIAN) {
        double g = GaussianDraw();
        if (g < 0) g += 6.0;
        return g / 6.0 * w + min;
    }
    return min + Uniform() * w;
}

void ParticleEmitter_BurstRegion(ParticleSystem* system, ParticleEmitter* emitter, float x, float y, float width,
                                 float height, int32_t shape, int32_t distribution, int32_t type, float number) {
    if (!system || !emitter || !emitter->inUse) return;
    double n = number;
    if (emitter->relative) n = static_cast<double>(width) * height * number * static_cast<double>(0.00003f);
    if (n < 0) {
        if (DrawBelow(static_cast<int32_t>(-n)) != 0) return;
        n = 1;
    }
    int32_t count = static_cast<int32_t>(n);
    const double fraction = n - count;
    if (fraction > 0 && Uniform() <= fraction) ++count;
    if (count == 0) return;
    if (emitter->particleCount + count >= emitter->particleCapacity) {
        const int32_t capacity = emitter->particleCount + count + 100;
        emitter->particles = static_cast<Particle**>(MemoryManager_Realloc(
            emitter->particles, sizeof(Particle*) * static_cast<size_t>(capacity), __FILE__, __LINE__, true));
        emitter->particleCapacity = capacity;
    }
    float ox = x, oy = y, wx = width, wy = 0, hx = 0, hy = height;
    if (system->globalSpace) {
        const float* m = system->transform;
        const float px = ox + system->x, py = oy + system->y;
        ox = px * m[0] + py * m[4] + m[12];
        oy = px * m[1] + py * m[5] + m[13];
        wx = width * m[0];
        wy = width * m[1];
        hx = height * m[4];
        hy = height * m[5];
    }
    for (int32_t made = 0; made < count;) {
        double u = Particle_RandomInRange(0, 1, distribution);
        double v = Particle_RandomInRange(0, 1, distribution);
        double px, py;
        if (distribution == EMITTER_INVGAUSSIAN && shape == EMITTER_LINE) {
            px = ox + u * (wx + hx);
            py = oy + u * (wy + hy);
        } else {
            if (distribution == EMITTER_INVGAUSSIAN) {
                if (Uniform() < 0.5) u = Uniform();
                else v = Uniform();
            }
            if (shape == EMITTER_ELLIPSE && (u - 0.5) * (u - 0.5) + (v - 0.5) * (v - 0.5) > 0.25) continue;
            if (shape == EMITTER_DIAMOND && std::fabs(u - 0.5) + std::fabs(v - 0.5) > 0.5) continue;
            if (shape == EMITTER_LINE) {
                px = ox + u * (wx + hx);
                py = oy + u * (wy + hy);
            } else {
                px = ox + u * wx + v * hx;
                py = oy + u * wy + v * hy;
            }
        }
        ParticleEmitter_CreateParticles(system, emitter, static_cast<float>(px), static_cast<float>(py), type, 1, false,
                                        0);
        ++made;
    }
}

void ParticleEmitter_Free(ParticleEmitter* e) {
    if (!e) return;
    for (int32_t i = 0; i < e->particleCapacity; ++i) MemoryManager_Free(e->particles[i]);
    MemoryManager_Free(e->particles);
    MemoryManager_Free(e->name);
    MemoryManager_Free(e);
}

void ParticleSystem_FreeEmitters(ParticleSystem* system) {
    for (int32_t i = 0; i < system->emitterCount; ++i) {
        if (system->emitters[i]->inUse) --g_ParticleEmitterCount;
        ParticleEmitter_Free(system->emitters[i]);
    }
    MemoryManager_Free(system->emitters);
    system->emitters = nullptr;
    system->emitterSlots = system->emitterCount = 0;
}
