#pragma once
// Particle types: how the particles of a type look and behave over their lives. Types are
// global, reached by index; emitters and particles hold indices, never pointers, so a destroyed
// type simply stops being found. Main thread only.
#include <cstdint>

// Colours are 0x00BBGGRR; angles degrees counter-clockwise; speeds pixels per step; lives steps.
struct ParticleType {
    int32_t sprite;
    int32_t frame;
    uint8_t animate;
    uint8_t stretch;
    uint8_t random;
    int32_t shape;
    float sizeXMin, sizeXMax;
    float sizeYMin, sizeYMax;
    float sizeXIncr, sizeYIncr;
    float sizeXWiggle, sizeYWiggle;
    float xscale, yscale;
    int32_t lifeMin, lifeMax;
    int32_t deathType;
    int32_t deathNumber;
    int32_t stepType;
    int32_t stepNumber;
    float speedMin, speedMax;
    float speedIncr, speedWiggle;
    float dirMin, dirMax;
    float dirIncr, dirWiggle;
    float gravAmount;
    float gravDir;
    float angMin, angMax;
    float angIncr, angWiggle;
    uint8_t angRelative;
    int32_t colourMode; // ParticleColourMode
    int32_t colour[6];
    float alpha[3];
    uint8_t additive;
};

// ParticleColourMode: what colour[] holds.
enum {
    PARTICLE_COLOUR_ONE = 0,   // colour 1 throughout
    PARTICLE_COLOUR_TWO = 1,   // colour 1 to 2 over the life
    PARTICLE_COLOUR_THREE = 2, // 1 to 2 over the first half, 2 to 3 over the second
    PARTICLE_COLOUR_RGB = 3,   // red, green, blue ranges drawn at birth
    PARTICLE_COLOUR_HSV = 4,   // hue, saturation, value ranges drawn at birth
    PARTICLE_COLOUR_MIX = 5,   // a random blend of colours 1 and 2 drawn at birth
};

// The record of a live type, null for a bad index or an empty slot.
ParticleType* ParticleType_Get(int32_t index);
// First empty slot, else the table grows by one slot. Answers the index.
int32_t ParticleType_Create();
// Every field back to its default except additive and colours 4 to 6.
void ParticleType_Clear(int32_t index);
void ParticleType_Destroy(int32_t index);
bool ParticleType_Exists(int32_t index);
int32_t ParticleType_GetSlotCount();
// Live types; maxIndex the last live index (-1 none); allocated the slot count.
int32_t ParticleType_Count(int32_t* maxIndex, int32_t* allocated);
void ParticleType_FreeAll();

// Setters: each does nothing for a bad index.
void ParticleType_SetShape(int32_t index, int32_t shape);
void ParticleType_SetSprite(int32_t index, int32_t sprite, bool animate, bool stretch, bool random);
void ParticleType_SetSubimage(int32_t index, int32_t frame);
void ParticleType_SetSize(int32_t index, float min, float max, float incr, float wiggle);
void ParticleType_SetSizeX(int32_t index, float min, float max, float incr, float wiggle);
void ParticleType_SetSizeY(int32_t index, float min, float max, float incr, float wiggle);
void ParticleType_SetScale(int32_t index, float xscale, float yscale);
void ParticleType_SetLife(int32_t index, int32_t min, int32_t max);
void ParticleType_SetStep(int32_t index, int32_t number, int32_t type);
void ParticleType_SetDeath(int32_t index, int32_t number, int32_t type);
void ParticleType_SetSpeed(int32_t index, float min, float max, float incr, float wiggle);
void ParticleType_SetDirection(int32_t index, float min, float max, float incr, float wiggle);
void ParticleType_SetOrientation(int32_t index, float min, float max, float incr, float wiggle, bool relative);
void ParticleType_SetGravity(int32_t index, float amount, float direction);
void ParticleType_SetColour1(int32_t index, int32_t c1);
void ParticleType_SetColour2(int32_t index, int32_t c1, int32_t c2);
void ParticleType_SetColour3(int32_t index, int32_t c1, int32_t c2, int32_t c3);
void ParticleType_SetColourRGB(int32_t index, int32_t rmin, int32_t rmax, int32_t gmin, int32_t gmax, int32_t bmin,
                               int32_t bmax);
void ParticleType_SetColourHSV(int32_t index, int32_t hmin, int32_t hmax, int32_t smin, int32_t smax, int32_t vmin,
                               int32_t vmax);
void ParticleType_SetColourMix(int32_t index, int32_t c1, int32_t c2);
void ParticleType_SetAlpha1(int32_t index, float a);
void ParticleType_SetAlpha2(int32_t index, float a1, float a3);
void ParticleType_SetAlpha3(int32_t index, float a1, float a2, float a3);
void ParticleType_SetBlend(int32_t index, bool additive);
