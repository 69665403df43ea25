#pragma once
// Emitters: each belongs to one particle system and holds the particles of one source, a region
// new particles appear in, and the delay and interval timers of its stream. Emitter records also
// serve as the emitter templates of particle-system assets. Main thread only.
#include <cstdint>

struct ParticleSystem;

// One particle. Records are allocated once per slot and reused: removal copies the contents of
// surviving records downwards instead of freeing.
struct Particle {
    uint8_t alive;
    int32_t type;
    int32_t age;
    int32_t life;
    float x, y; // system space (room space for a global-space system)
    float speed;
    float direction;
    float orientation;
    int32_t colourMode;
    int32_t colourParam[6];
    int32_t colour;
    float alpha;
    float xsize, ysize;
    int32_t startFrame;
    float frame;
    int32_t seed; // phase of every wiggle
    // The cosine and sine of trigAngle (radians): a particle that does not turn asks for the
    // angle of its last move again at the start of its next step. Always consistent (0, 1, 0 at
    // birth), so a hit is exactly what the calls would give.
    float trigAngle, trigCos, trigSin;
};

enum EmitterMode : int32_t { EMITTER_MODE_NONE = -1, EMITTER_MODE_STREAM = 0, EMITTER_MODE_BURST = 1 };
enum EmitterDistribution : int32_t { EMITTER_LINEAR = 0, EMITTER_GAUSSIAN = 1, EMITTER_INVGAUSSIAN = 2 };
enum EmitterShape : int32_t { EMITTER_RECTANGLE = 0, EMITTER_ELLIPSE = 1, EMITTER_DIAMOND = 2, EMITTER_LINE = 3 };

struct ParticleEmitter {
    int32_t particleCapacity;
    Particle** particles; // oldest first
    int32_t particleCount;
    uint8_t inUse;
    uint8_t draining; // destroyed but still holding particles
    char* name;       // owned
    uint8_t enabled;
    int32_t mode; // EmitterMode
    float number; // negative -n: one particle with a chance of one in n
    uint8_t relative;
    double delayMin, delayMax, delayRemaining;
    int32_t delayUnit; // 0 seconds, 1 frames
    double intervalMin, intervalMax, intervalRemaining;
    int32_t intervalUnit;
    float xmin, xmax, ymin, ymax;
    int32_t distribution; // EmitterDistribution
    int32_t shape;        // EmitterShape
    int32_t particleType;
};

// Live (in-use) emitters of every system, for the resource counts.
extern int32_t g_ParticleEmitterCount;

// The emitter record of system `system` at `index`, null when either is missing (in use or not).
ParticleEmitter* ParticleEmitter_Get(int32_t system, int32_t index);
int32_t ParticleEmitter_Create(int32_t system);
// Field defaults; in use and the particles stay as they are.
void ParticleEmitter_Reset(ParticleEmitter* emitter);
void ParticleEmitter_Clear(int32_t system, int32_t index);
void ParticleEmitter_Destroy(int32_t system, int32_t index);
void ParticleEmitter_DestroyAll(int32_t system);
bool ParticleEmitter_Exists(int32_t system, int32_t index);
void ParticleEmitter_Enable(int32_t system, int32_t index, bool enabled);
void ParticleEmitter_SetRelative(int32_t system, int32_t index, bool relative);
void ParticleEmitter_SetRegion(int32_t system, int32_t index, float xmin, float xmax, float ymin, float ymax,
                               int32_t shape, int32_t distribution);
void ParticleEmitter_Stream(int32_t system, int32_t index, int32_t type, float number);
void ParticleEmitter_SetDelay(int32_t system, int32_t index, double min, double max, int32_t unit);
void ParticleEmitter_SetInterval(int32_t system, int32_t index, double min, double max, int32_t unit);
void ParticleEmitter_RollDelay(ParticleEmitter* emitter);
void ParticleEmitter_RollInterval(ParticleEmitter* emitter);
void ParticleEmitter_Burst(int32_t system, int32_t index, int32_t type, float number);
void ParticleEmitter_BurstRegion(ParticleSystem* system, ParticleEmitter* emitter, float x, float y, float width,
                                 float height, int32_t shape, int32_t distribution, int32_t type, float number);
// A value in [min, max) spread by the distribution; min when max <= min.
double Particle_RandomInRange(double min, double max, int32_t distribution);
// Every emitter record (with its particles) freed; both emitter counts 0.
void ParticleSystem_FreeEmitters(ParticleSystem* system);
// Frees one emitter record, its particles and its name (templates and system teardown).
void ParticleEmitter_Free(ParticleEmitter* emitter);
