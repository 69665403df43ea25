#pragma once
// Particle-system assets (PSYS entries and particle_add) and the emitter templates they list
// (PSEM entries, each with the particle type it emits). Main thread only.
#include <cstdint>
#include <vector>

struct ParticleEmitter;

struct ParticleSystemAsset {
    char* name; // owned; null for assets made by particle_add
    int32_t xorigin, yorigin;
    int32_t newToOld; // 0: systems draw old to new
    uint8_t globalSpace;
    std::vector<int32_t> madeTemplates; // made by this asset itself, freed with it
    std::vector<int32_t> madeTypes;
    int32_t index;
    std::vector<int32_t> templates; // instantiated last to first
};

// Null for an index outside the table or an empty slot.
ParticleSystemAsset* ParticleSystemAsset_Get(int32_t index);
bool ParticleSystemAsset_Exists(int32_t index);
int32_t ParticleSystemAsset_Count();
// Appends (null: an empty slot). Answers the index; the asset's index field is set.
int32_t ParticleSystemAsset_Append(ParticleSystemAsset* asset);
// Frees the name, empties the slot, deletes the templates and types it made; the caller frees
// the record (delete).
void ParticleSystemAsset_Free(ParticleSystemAsset* asset);

// Asset lookup by name and slot: the stored index of the first asset of that name (-1 when
// none, or when that index is negative), the name of a used slot (null otherwise) and the
// stored index of every used slot in slot order.
int32_t ParticleSystem_FindAsset(const char* name);
const char* ParticleSystem_GetAssetName(int32_t slot);
void ParticleSystem_GetAssetIds(std::vector<int32_t>* ids);

// Emitter templates: null for an index outside the table or an empty slot.
ParticleEmitter* ParticleTemplate_Get(int32_t index);
int32_t ParticleTemplate_Count();
// Appends (null: an empty slot). Answers the index.
int32_t ParticleTemplate_Append(ParticleEmitter* emitter);
// First empty slot, else appended.
int32_t ParticleTemplate_Insert(ParticleEmitter* emitter);
// A zero-filled template record with the emitter defaults.
ParticleEmitter* ParticleTemplate_New();
void ParticleTemplate_Delete(int32_t index);

// Every asset, template and its game-data type freed (shutdown and start-up clearing).
void ParticleAssets_FreeAll();
