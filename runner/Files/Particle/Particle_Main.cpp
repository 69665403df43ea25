#include "Files/Particle/Particle_Main.h"

#include "Files/Particle/Particle_Asset.h"
#include "Files/Particle/Particle_Shapes.h"
#include "Files/Particle/Particle_System.h"

void Particle_FreeAll() {
    Particle_ClearAll(); // destroying a system frees its particles and emitters
    ParticleAssets_FreeAll();
    Particle_FreeShapeTextures();
}
