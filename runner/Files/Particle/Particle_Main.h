#pragma once
// Stand-in for particles and layer effects until they land.
#include <cstdint>
#include <vector>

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

// The particle-system assets, by slot (empty until particles land): the stored index of the
// first asset of that name (-1 when none, or when that index is negative), the name of a used
// slot (null otherwise) and the stored index of every used slot in slot order.
int32_t ParticleSystem_FindAsset(const char* name);
const char* ParticleSystem_GetAssetName(int32_t slot);
void ParticleSystem_GetAssetIds(std::vector<int32_t>* ids);
