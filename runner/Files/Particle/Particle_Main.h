#pragma once
// Stand-in for particles and layer effects until they land.

void Particle_ClearAll();
void Particle_FreeAll();
void Particle_CreateShapeTextures();
// Finds the particle shape images among the embedded images (after EMBI is read).
void Particle_FindShapeImages();
void Particle_UpdateAll();
void Particle_RecordLayers();
void Particle_RestoreLayers();
void Particle_ClearLegacyEffects();

void EffectsManager_Init();
void EffectsManager_Step();
void EffectsManager_RoomStart();
void EffectsManager_RoomEnd();
void EffectsManager_Clean();

// Slots of particle systems and particle types (live or free); none until particles land.
int ParticleSystem_GetSlotCount();
