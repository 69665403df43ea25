#pragma once
// Stand-in for particles, layer effects and time sources until they land. The three root time
// sources exist so that the frame's time passes can be watched through the run trace.
#include <cstdint>

void Particle_ClearAll();
void Particle_FreeAll();
void Particle_CreateShapeTextures();
void Particle_UpdateAll();
void Particle_RecordLayers();
void Particle_RestoreLayers();
void Particle_ClearLegacyEffects();

void EffectsManager_Init();
void EffectsManager_Step();
void EffectsManager_RoomStart();
void EffectsManager_RoomEnd();
void EffectsManager_Clean();

class CTimeSource {
public:
    explicit CTimeSource(int32_t id) : m_id(id) {}
    virtual ~CTimeSource() = default;
    virtual void AddTime(double microseconds) { m_accumulated += microseconds; }
    void PropagateTime();
    void Tick();
    int32_t m_id;
    double m_accumulated = 0;
    double m_total = 0;
};

void TimeSource_Init();
void TimeSource_Shutdown();
// Roots 0, 1 and 2; null when not made.
CTimeSource* TimeSource_GetRoot(int32_t id);
void TimeSource_ResetGameRoot();
