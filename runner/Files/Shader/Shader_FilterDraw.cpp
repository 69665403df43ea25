// What a filter draws around its layer. Whole-target path: after the layer, everything on the
// current target goes through the filter's shader into a temporary surface, which is copied
// back. Single-layer path: the layer draws alone into a cleared temporary surface with the same
// camera and is then composited through the shader with premultiplied alpha.
#include <cmath>
#include <string>

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_SurfaceStack.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_Main.h"
#include "Files/Shader/Shader_EffectInfo.h"
#include "Files/Shader/Shader_EffectInstance.h"
#include "Files/Shader/Shader_EffectsManager.h"
#include "Files/Shader/Shader_Main.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

namespace {

constexpr int32_t kSpriteTag = 0x1000001;
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Blend factors of the render states.
constexpr uint32_t kBlendOne = 2, kBlendSrcAlpha = 5, kBlendInvSrcAlpha = 6, kBlendInvDestAlpha = 8;

bool InDrawEvent() { return g_EventType == 8 && g_EventNumber == 0; }

bool SingleLayerOnly(VXObjectBase* host) {
    bool found = false;
    const RValue* v = Struct_GetMemberIfPresent(host, "kwAffectsSingleLayerOnly", &found);
    return found && RValue_AsBool(v);
}

float Reciprocal(int32_t size) { return size < 1 ? 0.0f : 1.0f / static_cast<float>(size); }

// The fraction of the current cycle for a time-modulated float: |x| cycles per `modulation`
// seconds, negative for negative x.
float Modulated(float x, float modulation, double time) {
    if (!(modulation > 0) || !(std::fabs(x) > 0)) return x;
    const double cycle = modulation / std::fabs(x);
    return static_cast<float>(std::fmod(time, cycle) / cycle * (x > 0 ? 1 : -1));
}

// Covers clip space exactly with the surface (identity matrices).
void DrawFullTarget(int32_t surface, int32_t w, int32_t h) {
    GR_DrawTexture(Surface_GetTexture(surface), 0, 0, -1, 1, 2.0f / static_cast<float>(w), -2.0f / static_cast<float>(h), 0,
                   0xFFFFFF, 1);
    GR_Batch_Flush();
}

void Identity() { GR_SetViewProjection(kIdentity, kIdentity, kIdentity); }

// A sampler parameter's sprite bound to its stage with its size uniforms and sampler states.
void BindSampler(const RValue* value, const EffectParameterInfo& p, int32_t stage, int32_t dimensions, int32_t texel) {
    const int32_t index =
        Arg_GetRefIndex(value, 0, kSpriteTag, g_SpriteCount, reinterpret_cast<void* const*>(g_SpriteTable), false, false);
    const CSprite* sprite = Sprite_GetByIndex(index);
    if (!sprite || sprite->type != SPRITE_BITMAP) return;
    int32_t texture = -1;
    if (GR_Texture_ResolveValue(static_cast<int64_t>(sprite->GetFrameTexture(0)), &texture) == TextureValue::Texture)
        GR_SetStageTexture(stage, GR_Texture_GetHandle(texture));
    Shader_SetUniformF(dimensions, 2, sprite->width, sprite->height, 0, 0);
    Shader_SetUniformF(texel, 2, Reciprocal(sprite->width), Reciprocal(sprite->height), 0, 0);
    g_RenderStateManager.SetSamplerState(stage, SS_ADDRESSU, p.repeat ? 0 : 1);
    g_RenderStateManager.SetSamplerState(stage, SS_ADDRESSV, p.repeat ? 0 : 1);
    g_RenderStateManager.SetSamplerState(stage, SS_MINFILTER, p.filtered ? 1 : 0);
    g_RenderStateManager.SetSamplerState(stage, SS_MAGFILTER, p.filtered ? 1 : 0);
}

void SendParameter(FilterHost* host, int32_t i, const RValue* value, double time) {
    const EffectParameterInfo& p = host->info->params[i];
    const int32_t handle = host->paramHandles[i];
    if (RValue_Kind(value) == VALUE_ARRAY) {
        if (!value->arr || p.type == EFFECT_PARAM_SAMPLER) return;
        const int32_t n = RValueArray_GetLength(value->arr);
        if (p.type == EFFECT_PARAM_FLOAT) {
            std::vector<float> floats(static_cast<size_t>(n));
            for (int32_t k = 0; k < n; ++k)
                floats[size_t(k)] = Modulated(static_cast<float>(RValue_AsReal(RValueArray_GetItem(value->arr, k))),
                                              p.timeModulation, time);
            Shader_SetUniformFArray(handle, n, floats.data());
        } else {
            std::vector<int32_t> ints(static_cast<size_t>(n));
            for (int32_t k = 0; k < n; ++k) ints[size_t(k)] = RValue_AsInt32(RValueArray_GetItem(value->arr, k));
            Shader_SetUniformIArray(handle, n, ints.data());
        }
        return;
    }
    switch (p.type) {
    case EFFECT_PARAM_FLOAT:
        Shader_SetUniformF(handle, 1, Modulated(static_cast<float>(RValue_AsReal(value)), p.timeModulation, time), 0, 0, 0);
        break;
    case EFFECT_PARAM_INT:
    case EFFECT_PARAM_BOOL: Shader_SetUniformI(handle, 1, RValue_AsInt32(value), 0, 0, 0); break;
    case EFFECT_PARAM_SAMPLER: BindSampler(value, p, handle, host->paramDimensions[i], host->paramTexelSize[i]); break;
    default: break;
    }
}

} // namespace

void FilterHost::LayerBegin() {
    if (!InDrawEvent() || !SingleLayerOnly(this)) return;
    int32_t w = 0, h = 0;
    GR_GetBackbufferSize(&w, &h);
    const int32_t target = Surface_GetTarget();
    if (target != -1) {
        w = Surface_GetWidth(target);
        h = Surface_GetHeight(target);
    }
    tempSurface = g_EffectsManager.AcquireTempSurface(w, h);
    GR_GetMatrix(MATRIX_WORLD, savedWorld);
    GR_GetMatrix(MATRIX_VIEW, savedView);
    GR_GetMatrix(MATRIX_PROJECTION, savedProjection);
    // Render targets are addressed with y flipped.
    for (int32_t row = 0; row < 4; ++row) savedProjection[row * 4 + 1] = -savedProjection[row * 4 + 1];
    Surface_SetTarget(0, tempSurface, -1);
    Draw_ClearAlpha(0, 0);
    GR_SetMatrix(MATRIX_WORLD, savedWorld);
    if (CViewCamera* camera = CViewCameraManager::GetActiveCamera()) {
        camera->SetViewMat(savedView);
        camera->SetProjMat(savedProjection);
        camera->Apply();
    }
    g_RenderStateManager.SaveStates();
    // Let the surface accumulate alpha for premultiplied compositing.
    if (g_RenderStateManager.GetRenderState(RS_SEPARATEALPHABLENDENABLE) == 0 &&
        g_RenderStateManager.GetRenderState(RS_SRCBLEND) == kBlendSrcAlpha &&
        g_RenderStateManager.GetRenderState(RS_DESTBLEND) == kBlendInvSrcAlpha) {
        g_RenderStateManager.SetRenderState(RS_SEPARATEALPHABLENDENABLE, 1);
        g_RenderStateManager.SetRenderState(RS_SRCBLENDALPHA, kBlendInvDestAlpha);
        g_RenderStateManager.SetRenderState(RS_DESTBLENDALPHA, kBlendOne);
    }
}

void FilterHost::LayerEnd() {
    if (!InDrawEvent() || Surface_GetTarget() == -1) return;
    const int32_t source = Surface_GetTarget();
    const int32_t w = Surface_GetWidth(source), h = Surface_GetHeight(source);
    const bool single = tempSurface != -1;
    int32_t work = -1;
    if (single) {
        g_RenderStateManager.RestoreStates(false);
        Surface_ResetTarget();
        GR_SetMatrix(MATRIX_WORLD, savedWorld);
        if (CViewCamera* camera = CViewCameraManager::GetDefaultCamera()) {
            camera->SetViewMat(savedView);
            camera->SetProjMat(savedProjection);
            camera->Apply();
        }
    } else {
        work = g_EffectsManager.AcquireTempSurface(w, h);
    }

    Shader* savedShader = g_CurrentShader;
    g_RenderStateManager.SaveStates();
    float world[16], view[16], projection[16];
    GR_GetMatrix(MATRIX_WORLD, world);
    GR_GetMatrix(MATRIX_VIEW, view);
    GR_GetMatrix(MATRIX_PROJECTION, projection);
    const float depth = g_GR_Depth;
    const CViewCamera* active = CViewCameraManager::GetActiveCamera();
    const float camX = active ? active->GetViewX() : 0, camY = active ? active->GetViewY() : 0;
    if (!single) Surface_SetTarget(0, work, -1);

    Shader_SetPending(shader);
    Shader_Apply();
    g_RenderStateManager.SetRenderState(RS_ZENABLE, 0);
    g_RenderStateManager.SetRenderState(RS_ZWRITEENABLE, 0);
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 0);
    g_RenderStateManager.SetRenderState(RS_COLORWRITEENABLE, 0xFFFFFFFFu);
    g_RenderStateManager.SetRenderState(RS_CULLMODE, 0);
    Identity();

    const double time = static_cast<double>(elapsedTime) / 1000000.0;
    Shader_SetUniformF(uniforms[FILTER_U_VTIME], 1, time, 0, 0, 0);
    Shader_SetUniformF(uniforms[FILTER_U_PTIME], 1, time, 0, 0, 0);
    Shader_SetUniformF(uniforms[FILTER_U_SURFACE_DIMENSIONS], 2, w, h, 0, 0);
    Shader_SetUniformF(uniforms[FILTER_U_SURFACE_TEXEL_SIZE], 2, Reciprocal(w), Reciprocal(h), 0, 0);
    Shader_SetUniformF(uniforms[FILTER_U_CAM_OFFSET], 2, camX, camY, 0, 0);
    Shader_SetUniformF(uniforms[FILTER_U_PREMULTIPLY_ALPHA], 1, single ? 1 : 0, 0, 0, 0);
    if (info && paramHandles) {
        for (int32_t i = 0; i < info->paramCount; ++i) {
            if (!info->params[i].name) continue;
            bool found = false;
            const RValue* value = Struct_GetMemberIfPresent(this, info->params[i].name, &found);
            if (found) SendParameter(this, i, value, time);
        }
    }
    if (single) {
        g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 1);
        g_RenderStateManager.SetRenderState(RS_SEPARATEALPHABLENDENABLE, 0);
        g_RenderStateManager.SetRenderState(RS_SRCBLEND, kBlendOne);
        g_RenderStateManager.SetRenderState(RS_DESTBLEND, kBlendInvSrcAlpha);
    }

    g_GR_Depth = 0;
    if (g_CurrentRoom && g_CurrentRoom->enableViews && g_CurrentView >= 0 && g_CurrentView < ROOM_VIEW_COUNT) {
        const RoomView& v = g_CurrentRoom->views[g_CurrentView];
        if (v.surfaceId != -1 && Surface_Exists(v.surfaceId))
            GR_SetScissor(0, 0, Surface_GetWidth(v.surfaceId), Surface_GetHeight(v.surfaceId));
        else
            GR_SetScissor(static_cast<int32_t>(v.xport * g_PortScaleX), static_cast<int32_t>(v.yport * g_PortScaleY),
                          static_cast<int32_t>(v.wport * g_PortScaleX), static_cast<int32_t>(v.hport * g_PortScaleY));
    }
    DrawFullTarget(single ? tempSurface : source, w, h);

    if (single) {
        g_EffectsManager.ReleaseTempSurface(tempSurface);
        tempSurface = -1;
    } else {
        Surface_ResetTarget();
        int32_t viewport[4];
        for (int32_t k = 0; k < 4; ++k) viewport[k] = g_ViewportRect[k];
        GR_SetViewport(0, 0, w, h);
        Identity();
        Shader_SetPending(nullptr);
        Shader_Apply();
        DrawFullTarget(work, w, h);
        g_EffectsManager.ReleaseTempSurface(work);
        GR_SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    }

    g_RenderStateManager.RestoreStates(false);
    Shader_SetPending(savedShader);
    Shader_Apply();
    g_GR_Depth = depth;
    GR_SetViewProjection(world, view, projection);
}
