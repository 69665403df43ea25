#include "Files/Particle/Particle_Type.h"

#include <initializer_list>

#include "Platform/MemoryManager.h"

namespace {

ParticleType** g_Types = nullptr;
int32_t g_TypeSlots = 0;

} // namespace

ParticleType* ParticleType_Get(int32_t index) {
    if (index < 0 || index >= g_TypeSlots) return nullptr;
    return g_Types[index];
}

bool ParticleType_Exists(int32_t index) { return ParticleType_Get(index) != nullptr; }

int32_t ParticleType_GetSlotCount() { return g_TypeSlots; }

int32_t ParticleType_Create() {
    int32_t index = 0;
    while (index < g_TypeSlots && g_Types[index]) ++index;
    if (index == g_TypeSlots) {
        g_Types = static_cast<ParticleType**>(
            MemoryManager_Realloc(g_Types, sizeof(ParticleType*) * static_cast<size_t>(g_TypeSlots + 1), __FILE__,
                                  __LINE__, true));
        g_Types[g_TypeSlots++] = nullptr;
    }
    g_Types[index] = static_cast<ParticleType*>(MemoryManager_Alloc(sizeof(ParticleType), __FILE__, __LINE__, true));
    ParticleType_Clear(index);
    return index;
}

void ParticleType_Clear(int32_t index) {
    ParticleType* t = ParticleType_Get(index);
    if (!t) return;
    const uint8_t additive = t->additive;
    const int32_t c4 = t->colour[3], c5 = t->colour[4], c6 = t->colour[5];
    *t = ParticleType{};
    t->sprite = -1;
    t->animate = 1;
    t->sizeXMin = t->sizeXMax = t->sizeYMin = t->sizeYMax = 1;
    t->xscale = t->yscale = 1;
    t->lifeMin = t->lifeMax = 100;
    t->gravDir = 270;
    t->colour[0] = t->colour[1] = t->colour[2] = 0xFFFFFF;
    t->colour[3] = c4;
    t->colour[4] = c5;
    t->colour[5] = c6;
    t->alpha[0] = t->alpha[1] = t->alpha[2] = 1;
    t->additive = additive;
}

void ParticleType_Destroy(int32_t index) {
    if (!ParticleType_Exists(index)) return;
    ParticleType_Clear(index);
    MemoryManager_Free(g_Types[index]);
    g_Types[index] = nullptr;
}

int32_t ParticleType_Count(int32_t* maxIndex, int32_t* allocated) {
    int32_t live = 0, last = -1;
    for (int32_t i = 0; i < g_TypeSlots; ++i) {
        if (!g_Types[i]) continue;
        ++live;
        last = i;
    }
    if (maxIndex) *maxIndex = last;
    if (allocated) *allocated = g_TypeSlots;
    return live;
}

void ParticleType_FreeAll() {
    for (int32_t i = 0; i < g_TypeSlots; ++i) MemoryManager_Free(g_Types[i]);
    MemoryManager_Free(g_Types);
    g_Types = nullptr;
    g_TypeSlots = 0;
}

#define WITH_TYPE                          \
    ParticleType* t = ParticleType_Get(index); \
    if (!t) return

void ParticleType_SetShape(int32_t index, int32_t shape) {
    WITH_TYPE;
    t->shape = shape;
    t->sprite = -1;
}

void ParticleType_SetSprite(int32_t index, int32_t sprite, bool animate, bool stretch, bool random) {
    WITH_TYPE;
    t->sprite = sprite;
    t->animate = animate;
    t->stretch = stretch;
    t->random = random;
}

void ParticleType_SetSubimage(int32_t index, int32_t frame) {
    WITH_TYPE;
    t->frame = frame;
}

void ParticleType_SetSizeX(int32_t index, float min, float max, float incr, float wiggle) {
    WITH_TYPE;
    t->sizeXMin = min;
    t->sizeXMax = max;
    t->sizeXIncr = incr;
    t->sizeXWiggle = wiggle;
}

void ParticleType_SetSizeY(int32_t index, float min, float max, float incr, float wiggle) {
    WITH_TYPE;
    t->sizeYMin = min;
    t->sizeYMax = max;
    t->sizeYIncr = incr;
    t->sizeYWiggle = wiggle;
}

void ParticleType_SetSize(int32_t index, float min, float max, float incr, float wiggle) {
    ParticleType_SetSizeX(index, min, max, incr, wiggle);
    ParticleType_SetSizeY(index, min, max, incr, wiggle);
}

void ParticleType_SetScale(int32_t index, float xscale, float yscale) {
    WITH_TYPE;
    t->xscale = xscale;
    t->yscale = yscale;
}

void ParticleType_SetLife(int32_t index, int32_t min, int32_t max) {
    WITH_TYPE;
    t->lifeMin = min;
    t->lifeMax = max;
}

void ParticleType_SetStep(int32_t index, int32_t number, int32_t type) {
    WITH_TYPE;
    t->stepNumber = number;
    t->stepType = type;
}

void ParticleType_SetDeath(int32_t index, int32_t number, int32_t type) {
    WITH_TYPE;
    t->deathNumber = number;
    t->deathType = type;
}

void ParticleType_SetSpeed(int32_t index, float min, float max, float incr, float wiggle) {
    WITH_TYPE;
    t->speedMin = min;
    t->speedMax = max;
    t->speedIncr = incr;
    t->speedWiggle = wiggle;
}

void ParticleType_SetDirection(int32_t index, float min, float max, float incr, float wiggle) {
    WITH_TYPE;
    t->dirMin = min;
    t->dirMax = max;
    t->dirIncr = incr;
    t->dirWiggle = wiggle;
}

void ParticleType_SetOrientation(int32_t index, float min, float max, float incr, float wiggle, bool relative) {
    WITH_TYPE;
    t->angMin = min;
    t->angMax = max;
    t->angIncr = incr;
    t->angWiggle = wiggle;
    t->angRelative = relative;
}

void ParticleType_SetGravity(int32_t index, float amount, float direction) {
    WITH_TYPE;
    t->gravAmount = amount;
    t->gravDir = direction;
}

namespace {

// Writes the mode and its own parameters only; the others keep their values.
void SetColours(int32_t index, int32_t mode, std::initializer_list<int32_t> values) {
    ParticleType* t = ParticleType_Get(index);
    if (!t) return;
    t->colourMode = mode;
    int32_t i = 0;
    for (int32_t v : values) t->colour[i++] = v;
}

} // namespace

void ParticleType_SetColour1(int32_t index, int32_t c1) { SetColours(index, PARTICLE_COLOUR_ONE, {c1}); }
void ParticleType_SetColour2(int32_t index, int32_t c1, int32_t c2) {
    SetColours(index, PARTICLE_COLOUR_TWO, {c1, c2});
}
void ParticleType_SetColour3(int32_t index, int32_t c1, int32_t c2, int32_t c3) {
    SetColours(index, PARTICLE_COLOUR_THREE, {c1, c2, c3});
}
void ParticleType_SetColourRGB(int32_t index, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                               int32_t bmax) {
    SetColours(index, PARTICLE_COLOUR_RGB, {rmin, rmax, gmin, gmax, bmin, bmax});
}
void ParticleType_SetColourHSV(int32_t index, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin,
                               int32_t vmax) {
    SetColours(index, PARTICLE_COLOUR_HSV, {hmin, hmax, smin, smax, vmin, vmax});
}
void ParticleType_SetColourMix(int32_t index, int32_t c1, int32_t c2) {
    SetColours(index, PARTICLE_COLOUR_MIX, {c1, c2});
}

void ParticleType_SetAlpha1(int32_t index, float a) { ParticleType_SetAlpha3(index, a, a, a); }
void ParticleType_SetAlpha2(int32_t index, float a1, float a3) {
    ParticleType_SetAlpha3(index, a1, (a1 + a3) / 2, a3);
}
void ParticleType_SetAlpha3(int32_t index, float a1, float a2, float a3) {
    WITH_TYPE;
    t->alpha[0] = a1;
    t->alpha[1] = a2;
    t->alpha[2] = a3;
}

void ParticleType_SetBlend(int32_t index, bool additive) {
    WITH_TYPE;
    t->additive = additive;
}
