#include "Files/Particle/Particle_Main.h"

#include "Files/Run/Run_Trace.h"

namespace {
CTimeSource* g_Roots[3] = {};
}

void Particle_ClearAll() {}
void Particle_FreeAll() {}
void Particle_CreateShapeTextures() {}
void Particle_UpdateAll() { RunTrace("Particle_UpdateAll"); }
void Particle_RecordLayers() {}
void Particle_RestoreLayers() {}
void Particle_ClearLegacyEffects() {}

void EffectsManager_Init() {}
void EffectsManager_Step() { RunTrace("EffectsManager_Step"); }
void EffectsManager_RoomStart() { RunTrace("EffectsManager_RoomStart"); }
void EffectsManager_RoomEnd() { RunTrace("EffectsManager_RoomEnd"); }
void EffectsManager_Clean() {}

void CTimeSource::PropagateTime() {
    m_total += m_accumulated;
    m_accumulated = 0;
}

void CTimeSource::Tick() { RunTrace("TimeSource_Tick %d", m_id); }

void TimeSource_Init() {
    for (int32_t i = 0; i < 3; ++i)
        if (!g_Roots[i]) g_Roots[i] = new CTimeSource(i);
}

void TimeSource_Shutdown() {
    for (CTimeSource*& root : g_Roots) {
        delete root;
        root = nullptr;
    }
}

CTimeSource* TimeSource_GetRoot(int32_t id) { return id >= 0 && id < 3 ? g_Roots[id] : nullptr; }

void TimeSource_ResetGameRoot() {
    if (g_Roots[1]) g_Roots[1]->m_total = g_Roots[1]->m_accumulated = 0;
}
