#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"

#include <cmath>
#include <cstring>

#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Graphics_API/Graphics_StateBlock.h"
#include "Files/Room/Room_Main.h"
#include "Files/Shader/Shader_Main.h"
#include "Win32/Win32_SharedBlock.h"
#include "host/gpu/Device.h"

using namespace host::gpu;

int32_t g_ViewAreaWidth = 0, g_ViewAreaHeight = 0;
int32_t g_ViewportRect[4] = {0, 0, 0, 0};
float g_ViewRect[5] = {0, 0, 0, 0, 0};
CullRect g_CullRect = {0, 0, 0, 0};

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

void SetViewRect(float x, float y, float w, float h, float angle) {
    g_ViewRect[0] = x, g_ViewRect[1] = y, g_ViewRect[2] = w, g_ViewRect[3] = h, g_ViewRect[4] = angle;
    GR_SetCullRect(x, y, w, h, angle);
}

// Length of the first three numbers; 0 when the square is not positive.
float Length3(const float* v) {
    float square = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    return square > 0.0f ? std::sqrt(square) : 0.0f;
}

// The clear as a drawn strip over the clip square, for targets the viewport does not cover.
void ClearByDrawing(D3DTexture* const* textures, int32_t count, uint32_t colour, float z, uint32_t stencil,
                    uint32_t flags) {
    float saved[3][16];
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int32_t m = 0; m < 3; ++m) {
        GR_GetMatrix(m, saved[m]);
        GR_SetMatrix(m, identity);
    }
    StateManager_Save();
    StateValues& v = g_StateManager.values;
    v.rasterizer.cull = 0;  // none
    v.alphaTestEnable = 0;
    v.blend.enable = 0;
    v.blend.writeMask = (flags & 1) ? 15 : 0;
    v.depthStencil.depthEnable = (flags & 2) ? 1 : 0;
    if (flags & 2) v.depthStencil.depthFunc = 8, v.depthStencil.depthWrite = 1;
    v.depthStencil.stencilEnable = (flags & 4) ? 1 : 0;
    if (flags & 4) {
        v.depthStencil.stencilFunc = 8;
        v.depthStencil.stencilReadMask = v.depthStencil.stencilWriteMask = 0xFF;
        v.depthStencil.stencilPass = 3;
        v.depthStencil.stencilRef = int32_t(stencil);
    }
    g_StateManager.flags |= kStateDirtyStates;
    if (count > 1) GR_PushRenderTarget();
    // The built-in shaders draw the clear (a user shader would shade it as its own).
    Shader* shader = g_CurrentShader;
    g_CurrentShader = nullptr;
    for (int32_t i = 0; i < count || i == 0; ++i) {
        if (count > 1) GR_SetRenderTarget(0, textures[i], textures[i]);
        struct Corner {
            float x, y, z;
            uint32_t colour;
        };
        auto* c = static_cast<Corner*>(GR_Batch_Reserve(PrimType_TriangleStrip, nullptr, 16, 4));
        c[0] = {-1, -1, z, colour}, c[1] = {-1, 1, z, colour}, c[2] = {1, -1, z, colour}, c[3] = {1, 1, z, colour};
        GR_Batch_Flush();
    }
    if (count > 1) GR_PopRenderTarget();
    for (int32_t m = 0; m < 3; ++m) GR_SetMatrix(m, saved[m]);
    StateManager_Restore();
    g_CurrentShader = shader;
}

} // namespace

void GR_SetViewArea(int32_t width, int32_t height) {
    // Without a window size yet (0) the area is taken as given.
    int32_t windowWidth = SharedRunnerBlock_GetWindowWidth(), windowHeight = SharedRunnerBlock_GetWindowHeight();
    if (windowWidth > 0 && width > windowWidth) width = windowWidth;
    if (windowHeight > 0 && height > windowHeight) height = windowHeight;
    if (width == g_ViewAreaWidth && height == g_ViewAreaHeight) return;
    g_ViewAreaWidth = width;
    g_ViewAreaHeight = height;
    if (GR_D3D_Device) GR_SetViewport(0, 0, width, height);
    GR_SetViewProjectionForArea(0, 0, float(width), float(height), 0);
}

void GR_GetBackbufferSize(int32_t* width, int32_t* height) {
    *width = g_ViewAreaWidth;
    *height = g_ViewAreaHeight;
}

void GR_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!GR_D3D_Device) return;
    GR_Batch_Flush();
    g_ViewportRect[0] = x, g_ViewportRect[1] = y, g_ViewportRect[2] = width, g_ViewportRect[3] = height;
    GR_ApplyViewport(x, y, width, height);
}

void GR_SetViewProjectionForArea(float x, float y, float w, float h, float angle) {
    SetViewRect(x, y, w, h, angle);
    const float eye[3] = {x + w / 2, y + h / 2, -16000.0f};
    const float at[3] = {x + w / 2, y + h / 2, 0.0f};
    const float up[3] = {std::sin(-angle * kDegreesToRadians), std::cos(-angle * kDegreesToRadians), 0.0f};
    float view[16], projection[16];
    Matrix_BuildLookAt(view, eye, at, up);
    Matrix_BuildOrtho(projection, w, -h, 1.0f, 32000.0f);
    GR_SetViewProjection(nullptr, view, projection);
}

void GR_SetCullRect(float x, float y, float w, float h, float angle) {
    if (std::fabs(angle) < 0.001f) {
        g_CullRect = {x - 0.999f, y - 0.999f, x + w + 0.999f, y + h + 0.999f};
        return;
    }
    float r = angle * kDegreesToRadians;
    float s = std::fabs(std::sin(r)), c = std::fabs(std::cos(r));
    float W = c * w + s * h, H = s * w + c * h;
    g_CullRect = {x + (w - W) / 2, y + (h - H) / 2, x + (w + W) / 2, y + (h + H) / 2};
}

void GR_ApplyViewAndProjection(const float view[16], const float projection[16], const float* inverseView,
                               const float* inverseViewProjection) {
    if (projection[11] != 0.0f) {
        float w = g_CurrentRoom ? float(g_CurrentRoom->width) : 1.0f;
        float h = g_CurrentRoom ? float(g_CurrentRoom->height) : 1.0f;
        SetViewRect(0, 0, w, h, 0);
        return;
    }
    float iv[16], ivp[16];
    if (inverseView) {
        std::memcpy(iv, inverseView, 64);
    } else {
        std::memcpy(iv, view, 64);
        Matrix_Inverse(iv);
    }
    if (inverseViewProjection) {
        std::memcpy(ivp, inverseViewProjection, 64);
    } else {
        Matrix_Multiply(ivp, view, projection);
        Matrix_Inverse(ivp);
    }
    float width = 2.0f * Length3(ivp), height = 2.0f * Length3(ivp + 4);
    float x = iv[12] - width / 2, y = iv[13] - height / 2;
    float angle = 0.0f;
    float length = Length3(ivp + 4);
    if (length > 0.0f) {
        float ux = ivp[4] / length, uy = ivp[5] / length;
        float a = std::acos(uy < -1.0f ? -1.0f : uy > 1.0f ? 1.0f : uy);
        const float twoPi = 6.2831853f;
        if (ux < 0.0f) a = twoPi - a;
        angle = a / twoPi * 360.0f;
    }
    SetViewRect(x, y, width, height, angle);
}

void GR_ClearTarget(uint32_t colour, float z, uint32_t stencil, uint32_t flags) {
    if (!GR_D3D_Device || flags == 0) return;
    const RenderTargetLevel& level = g_RenderTargetStack.levels[g_RenderTargetStack.top];
    TargetView* views[4] = {};
    D3DTexture* textures[4] = {};
    int32_t count = 0, width = 0, height = 0;
    for (int32_t slot = 0; slot < 4; ++slot) {
        D3DTexture* texture = level.colour[slot];
        if (!texture) continue;
        // Flag 8: only the stages named by the bits 0x1000000 << stage (a surface's first clear).
        if ((flags & 8) && !(flags & (0x1000000u << slot))) continue;
        D3DTexture_Setup(texture, true, -1);
        if (!texture->views || !texture->views->targetView) continue;
        if (count == 0) width = texture->width, height = texture->height;
        textures[count] = texture;
        views[count++] = texture->views->targetView;
    }
    DepthView* depth = nullptr;
    if (level.depth) {
        D3DTexture_Setup(level.depth, true, -1);
        if (level.depth->views) depth = level.depth->views->depthView;
    }
    // A surface's first clear names its own stages: never the back buffer.
    if (count == 0 && (flags & 8)) return;
    bool backBuffer = count == 0;
    if (backBuffer) {
        if (!(views[0] = GR_D3D_BackBufferView())) return;
        width = GR_D3D_BackBufferWidth(), height = GR_D3D_BackBufferHeight();
        depth = nullptr;
    }
    if (g_ViewportX != 0 || g_ViewportY != 0 || g_ViewportW != width || g_ViewportH != height) {
        ClearByDrawing(textures, count, colour, z, stencil, flags);
        return;
    }
    GR_Batch_Flush();
    if (flags & 1) {
        const float rgba[4] = {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                               float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 24) & 0xFF) / 255.0f};
        for (int32_t i = 0; i < (backBuffer ? 1 : count); ++i) GR_D3D_Context->clearTarget(views[i], rgba);
    }
    uint32_t depthFlags = ((flags & 2) ? kClearDepth : 0u) | ((flags & 4) ? kClearStencil : 0u);
    if (depth && depthFlags) GR_D3D_Context->clearDepthStencil(depth, depthFlags, z, uint8_t(stencil));
}
