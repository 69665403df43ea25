#include "Files/Particle/Particle_Main.h"

#include "Files/Particle/Particle_Emitter.h"
#include "Files/Particle/Particle_Legacy.h"
#include "Files/Particle/Particle_Shapes.h"
#include "Files/Particle/Particle_Simulation.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Particle/Particle_Type.h"
#include "Files/Run/Run_Trace.h"

void Particle_FreeAll() {
    ParticleSystem_ForEach(
        [](int32_t id, void*) {
            ParticleSystem_ClearParticles(id);
            ParticleSystem_FreeEmitters(ParticleSystem_Get(id));
        },
        nullptr);
    ParticleType_FreeAll();
    ParticleSystem_DestroyAll();
    Particle_FreeShapeTextures();
    LegacyEffects_Reset();
}


void EffectsManager_Init() {}
void EffectsManager_Step() { RunTrace("EffectsManager_Step"); }
void EffectsManager_RoomStart() { RunTrace("EffectsManager_RoomStart"); }
void EffectsManager_RoomEnd() { RunTrace("EffectsManager_RoomEnd"); }
void EffectsManager_Clean() {}
