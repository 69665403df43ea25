#include "Files/Particle/Particle_Main.h"

#include "Files/Run/Run_Trace.h"

void Particle_ClearAll() {}
void Particle_FreeAll() {}
void Particle_CreateShapeTextures() {}
void Particle_FindShapeImages() {}
void Particle_UpdateAll() { RunTrace("Particle_UpdateAll"); }
void Particle_RecordLayers() {}
void Particle_RestoreLayers() {}
void Particle_ClearLegacyEffects() {}

void EffectsManager_Init() {}
void EffectsManager_Step() { RunTrace("EffectsManager_Step"); }
void EffectsManager_RoomStart() { RunTrace("EffectsManager_RoomStart"); }
void EffectsManager_RoomEnd() { RunTrace("EffectsManager_RoomEnd"); }
void EffectsManager_Clean() {}
int ParticleSystem_GetSlotCount() { return 0; }
int32_t ParticleSystem_FindAsset(const char*) { return -1; }
const char* ParticleSystem_GetAssetName(int32_t) { return nullptr; }
void ParticleSystem_GetAssetIds(std::vector<int32_t>*) {}
