#include "Files/Particle/Particle_Shapes.h"

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Particle/Particle_RunnerImages.h"

namespace {

const char* const kShapeNames[PARTICLE_SHAPE_COUNT] = {
    "pt_shape_pixel",  "pt_shape_disk",  "pt_shape_square",    "pt_shape_line",  "pt_shape_star",
    "pt_shape_circle", "pt_shape_ring",  "pt_shape_sphere",    "pt_shape_flare", "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke", "pt_shape_snow"};

D3DTexture* g_ShapeTextures[PARTICLE_SHAPE_COUNT] = {};
const EmbeddedImage* g_ShapeImages[PARTICLE_SHAPE_COUNT] = {};

bool InRange(int32_t shape) { return shape >= 0 && shape < PARTICLE_SHAPE_COUNT; }

} // namespace

const char* Particle_ShapeName(int32_t shape) { return InRange(shape) ? kShapeNames[shape] : ""; }

D3DTexture* Particle_ShapeTexture(int32_t shape) { return InRange(shape) ? g_ShapeTextures[shape] : nullptr; }

const EmbeddedImage* Particle_ShapeImage(int32_t shape) { return InRange(shape) ? g_ShapeImages[shape] : nullptr; }

void Particle_FindShapeImages() {
    for (int32_t s = 0; s < PARTICLE_SHAPE_COUNT; ++s) g_ShapeImages[s] = EmbeddedImage_FindByName(kShapeNames[s], true);
}

void Particle_CreateShapeTextures() {
    for (int32_t s = 0; s < PARTICLE_SHAPE_COUNT; ++s) {
        if (g_ShapeTextures[s]) D3DTexture_Free(g_ShapeTextures[s]);
        g_ShapeTextures[s] = RunnerImages_Decode(s + 1);
    }
}

void Particle_FreeShapeTextures() {
    for (D3DTexture*& t : g_ShapeTextures) {
        if (t) D3DTexture_Free(t);
        t = nullptr;
    }
}
