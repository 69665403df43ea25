// Drawing a system: each enabled emitter's particles in age order, sprites through the sprite
// drawer, the game's shape images as page items and the built-in shapes as quads straight into
// the primitive batch. Blend state changes only where the additive flag changes.
#include <cmath>

#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Colour.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Particle/Particle_Emitter.h"
#include "Files/Particle/Particle_Shapes.h"
#include "Files/Particle/Particle_Simulation.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Particle/Particle_Type.h"
#include "Files/Room/Room_LayerRender.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

// The batcher's 24-byte textured 2-D vertex.
struct ShapeVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
static_assert(sizeof(ShapeVertex) == 24, "the batcher's 2-D vertex");

constexpr int32_t kBlendStates[4] = {RS_SRCBLEND, RS_DESTBLEND, RS_SRCBLENDALPHA, RS_DESTBLENDALPHA};

void DrawShape(D3DTexture* texture, float x, float y, float xs, float ys, float angle, uint32_t colour, float alpha) {
    auto* v = static_cast<ShapeVertex*>(GR_Batch_Reserve(PrimType_TriangleList, texture, 24, 6));
    if (!v) return;
    const float cx = static_cast<float>(static_cast<int32_t>(x)), cy = static_cast<float>(static_cast<int32_t>(y));
    const float a = 32 * xs, b = 32 * ys;
    float px[4] = {-a, a, a, -a}, py[4] = {-b, -b, b, b};
    if (std::fabs(angle) >= 0.0001f) {
        const float theta = angle * 0.017453292f, c = std::cos(theta), s = std::sin(theta);
        for (int k = 0; k < 4; ++k) {
            const float dx = px[k], dy = py[k];
            px[k] = dx * c + dy * s;
            py[k] = -dx * s + dy * c;
        }
    }
    uint32_t colours[4];
    GR_MakeQuadColours(static_cast<int32_t>(colour), alpha, colours);
    const float z = g_GR_Depth;
    const ShapeVertex corner[4] = {{0, 0, colours[0], cx + px[0], cy + py[0], z},
                                   {1, 0, colours[1], cx + px[1], cy + py[1], z},
                                   {1, 1, colours[2], cx + px[2], cy + py[2], z},
                                   {0, 1, colours[3], cx + px[3], cy + py[3], z}};
    v[0] = corner[0];
    v[1] = corner[1];
    v[2] = corner[2];
    v[3] = corner[2];
    v[4] = corner[3];
    v[5] = corner[0];
}

} // namespace

void ParticleEmitter_DrawRange(ParticleSystem* s, ParticleEmitter* e, int32_t first, int32_t end, int32_t step,
                               int32_t colour, float alpha) {
    const float ox = s->globalSpace ? 0 : s->x, oy = s->globalSpace ? 0 : s->y;
    uint32_t saved[4];
    for (int k = 0; k < 4; ++k) saved[k] = g_RenderStateManager.GetRenderState(kBlendStates[k]);
    bool additive = false;
    const auto restore = [&] {
        for (int k = 0; k < 4; ++k) g_RenderStateManager.SetRenderState(kBlendStates[k], saved[k]);
        additive = false;
    };
    for (int32_t i = first; i != end; i += step) {
        const Particle* p = e->particles[i];
        const ParticleType* t = ParticleType_Get(p->type);
        if (p->life <= 0 || !t) continue;
        CSprite* sprite = Sprite_GetByIndex(t->sprite);
        const EmbeddedImage* image = nullptr;
        D3DTexture* shape = nullptr;
        if (sprite) {
            if (Sprite_GetFrameCount(t->sprite) < 1) continue;
        } else {
            if (t->shape < 0 || t->shape >= PARTICLE_SHAPE_COUNT) continue;
            image = Particle_ShapeImage(t->shape);
            if (!image) shape = Particle_ShapeTexture(t->shape);
            if (!image && !shape) continue;
        }
        float angle = p->orientation;
        if (t->angRelative) angle += p->direction;
        angle += Particle_Tri(p->age + 2 * p->seed, 16) * t->angWiggle;
        const float w = Particle_Tri(p->age + p->seed, 16);
        const float xs = (w * t->sizeXWiggle + p->xsize) * t->xscale, ys = (w * t->sizeYWiggle + p->ysize) * t->yscale;
        if (t->additive && !additive) {
            GR_SetBlendMode(1);
            additive = true;
        } else if (!t->additive && additive) {
            restore();
        }
        const uint32_t tint = Colour_Multiply(static_cast<int32_t>(s->colour),
                                              static_cast<int32_t>(Colour_Multiply(colour, p->colour)));
        const float a = s->alpha * p->alpha * alpha;
        const float x = ox + p->x, y = oy + p->y;
        if (sprite) SpriteDraw(sprite, p->frame, x, y, xs, ys, angle, tint, a);
        else if (image) GR_DrawPageItem(image->item, 32, 32, x, y, xs, ys, angle * 0.017453292f, tint, a);
        else DrawShape(shape, x, y, xs, ys, angle, tint, a);
    }
    if (additive) restore();
}

void ParticleSystem_Draw(int32_t system, int32_t colour, float alpha) {
    ParticleSystem* s = ParticleSystem_Get(system);
    if (!s) return;
    float world[16];
    if (s->globalSpace) {
        static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        GR_GetMatrix(MATRIX_WORLD, world);
        GR_SetMatrix(MATRIX_WORLD, kIdentity);
    }
    for (int32_t i = 0; i < s->emitterCount; ++i) {
        ParticleEmitter* e = s->emitters[i];
        if (!e->enabled) continue;
        if (s->oldToNew) ParticleEmitter_DrawRange(s, e, 0, e->particleCount, 1, colour, alpha);
        else ParticleEmitter_DrawRange(s, e, e->particleCount - 1, -1, -1, colour, alpha);
    }
    if (s->globalSpace) GR_SetMatrix(MATRIX_WORLD, world);
}

// The layer renderer's particle-system element: a live system with automatic draw, through its
// own transform, tinted by the element.
void Layer_DrawParticleSystem(ParticleElement* element) {
    const ParticleSystem* s = element ? ParticleSystem_Get(element->systemId) : nullptr;
    if (!s || !s->automaticDraw) return;
    float world[16];
    GR_GetMatrix(MATRIX_WORLD, world);
    GR_SetMatrix(MATRIX_WORLD, s->transform);
    ParticleSystem_Draw(s->id, element->blend, element->alpha);
    GR_SetMatrix(MATRIX_WORLD, world);
}
