#include "Files/Particle/Particle_Main.h"

#include "Files/Particle/Particle_Shapes.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Run/Run_Trace.h"

void Particle_FreeAll() {
    Particle_ClearAll(); // destroying a system frees its particles and emitters
    Particle_FreeShapeTextures();
}

void EffectsManager_Init() {}
void EffectsManager_Step() { RunTrace("EffectsManager_Step"); }
void EffectsManager_RoomStart() { RunTrace("EffectsManager_RoomStart"); }
void EffectsManager_RoomEnd() { RunTrace("EffectsManager_RoomEnd"); }
void EffectsManager_Clean() {}
