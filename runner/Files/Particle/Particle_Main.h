#pragma once
// Start-up and shutdown of the particles.
// The particle tables themselves are Particle_System.h and Particle_Type.h.

// The built-in shape textures from the runner's image table (game start-up).
void Particle_CreateShapeTextures();
// Finds the particle shape images among the embedded images (after EMBI is read).
void Particle_FindShapeImages();
