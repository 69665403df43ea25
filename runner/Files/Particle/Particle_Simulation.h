#pragma once
// The particle engine proper: creating particles, one step of a system, and drawing it.
#include <cstdint>

struct Particle;
struct ParticleEmitter;
struct ParticleSystem;

void ParticleEmitter_CreateParticles(ParticleSystem* system, ParticleEmitter* emitter, float x, float y, int32_t type,
                                     int32_t n, bool fixedColour, int32_t colour);
// The first emitter in use and enabled (made when none), n particles at (x, y) as given.
void ParticleSystem_CreateParticles(int32_t system, float x, float y, int32_t type, int32_t n);
void ParticleSystem_CreateParticlesColour(int32_t system, float x, float y, int32_t type, int32_t colour, int32_t n);
// Every template of the asset emitted over its own region moved by (x, y).
void ParticleSystem_BurstAsset(int32_t system, float x, float y, int32_t asset);
void ParticleSystem_ClearParticles(int32_t system);
int32_t ParticleSystem_CountParticles(int32_t system);
void Particle_UpdateColour(Particle* particle);
// One step, whatever the automatic update flag says.
void ParticleSystem_Update(int32_t system);
// The caller sets the world matrix of a local-space system.
void ParticleSystem_Draw(int32_t system, int32_t colour, float alpha);
// Particles first, first + step, ... up to but not including end, tinted by colour and alpha.
void ParticleEmitter_DrawRange(ParticleSystem* system, ParticleEmitter* emitter, int32_t first, int32_t end,
                               int32_t step, int32_t colour, float alpha);
// The triangle wave of every wiggle: -1 at phase 0, +1 at phase q/2.
float Particle_Tri(int32_t p, int32_t q);
