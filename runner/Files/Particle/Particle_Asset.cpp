#include "Files/Particle/Particle_Asset.h"

#include "Files/Particle/Particle_Emitter.h"
#include "Files/Particle/Particle_Type.h"
#include "Platform/MemoryManager.h"

#include <cstring>

namespace {

std::vector<ParticleSystemAsset*> g_Assets;
std::vector<ParticleEmitter*> g_Templates;

} // namespace

ParticleSystemAsset* ParticleSystemAsset_Get(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(g_Assets.size())) return nullptr;
    return g_Assets[static_cast<size_t>(index)];
}

bool ParticleSystemAsset_Exists(int32_t index) { return ParticleSystemAsset_Get(index) != nullptr; }

int32_t ParticleSystemAsset_Count() { return static_cast<int32_t>(g_Assets.size()); }

int32_t ParticleSystem_FindAsset(const char* name) {
    if (!name) return -1;
    for (const ParticleSystemAsset* a : g_Assets)
        if (a && a->name && std::strcmp(a->name, name) == 0) return a->index < 0 ? -1 : a->index;
    return -1;
}

const char* ParticleSystem_GetAssetName(int32_t slot) {
    const ParticleSystemAsset* a = ParticleSystemAsset_Get(slot);
    return a ? a->name : nullptr;
}

void ParticleSystem_GetAssetIds(std::vector<int32_t>* ids) {
    for (const ParticleSystemAsset* a : g_Assets)
        if (a) ids->push_back(a->index);
}

int32_t ParticleSystemAsset_Append(ParticleSystemAsset* asset) {
    const auto index = static_cast<int32_t>(g_Assets.size());
    g_Assets.push_back(asset);
    if (asset) asset->index = index;
    return index;
}

void ParticleSystemAsset_Free(ParticleSystemAsset* asset) {
    if (!asset) return;
    MemoryManager_Free(asset->name);
    asset->name = nullptr;
    if (ParticleSystemAsset_Get(asset->index) == asset) g_Assets[static_cast<size_t>(asset->index)] = nullptr;
    for (int32_t t : asset->madeTemplates) ParticleTemplate_Delete(t);
    for (int32_t t : asset->madeTypes) ParticleType_Destroy(t);
    asset->madeTemplates.clear();
    asset->madeTypes.clear();
    asset->templates.clear();
}

ParticleEmitter* ParticleTemplate_Get(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(g_Templates.size())) return nullptr;
    return g_Templates[static_cast<size_t>(index)];
}

int32_t ParticleTemplate_Count() { return static_cast<int32_t>(g_Templates.size()); }

int32_t ParticleTemplate_Append(ParticleEmitter* emitter) {
    g_Templates.push_back(emitter);
    return static_cast<int32_t>(g_Templates.size()) - 1;
}

int32_t ParticleTemplate_Insert(ParticleEmitter* emitter) {
    for (size_t i = 0; i < g_Templates.size(); ++i) {
        if (g_Templates[i]) continue;
        g_Templates[i] = emitter;
        return static_cast<int32_t>(i);
    }
    return ParticleTemplate_Append(emitter);
}

ParticleEmitter* ParticleTemplate_New() {
    auto* e = static_cast<ParticleEmitter*>(MemoryManager_Alloc(sizeof(ParticleEmitter), __FILE__, __LINE__, true));
    ParticleEmitter_Reset(e);
    return e;
}

void ParticleTemplate_Delete(int32_t index) {
    ParticleEmitter* e = ParticleTemplate_Get(index);
    if (!e) return;
    ParticleEmitter_Free(e);
    g_Templates[static_cast<size_t>(index)] = nullptr;
}

void ParticleAssets_FreeAll() {
    for (ParticleSystemAsset* a : g_Assets) {
        if (!a) continue;
        ParticleSystemAsset_Free(a);
        delete a;
    }
    g_Assets.clear();
    for (ParticleEmitter* e : g_Templates) ParticleEmitter_Free(e);
    g_Templates.clear();
}
