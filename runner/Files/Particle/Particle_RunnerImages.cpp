#include "Files/Particle/Particle_RunnerImages.h"

bool RunnerImages_Contains(const void*) { return false; }
