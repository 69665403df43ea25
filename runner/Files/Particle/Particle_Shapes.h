#pragma once
// The fourteen particle shapes: the built-in textures made from the runner's image table, and
// the game's own images for them (embedded images named like "pt_shape_star").
#include <cstdint>

class D3DTexture;
struct EmbeddedImage;

constexpr int32_t PARTICLE_SHAPE_COUNT = 14;

// Names of the shapes, "pt_shape_pixel" .. "pt_shape_snow".
const char* Particle_ShapeName(int32_t shape);
// Null outside 0..13 or before the textures are made.
D3DTexture* Particle_ShapeTexture(int32_t shape);
// The game's image for the shape, null when it supplies none.
const EmbeddedImage* Particle_ShapeImage(int32_t shape);
void Particle_FreeShapeTextures();
