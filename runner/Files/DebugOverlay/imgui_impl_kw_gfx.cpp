#include "Files/DebugOverlay/imgui_impl_kw_gfx.h"

#include <imgui.h>

#include <algorithm>
#include <cstdint>

#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Math.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Runner/Runner_Form.h"

namespace {

D3DTexture* g_FontTexture = nullptr;

// The batcher's 24-byte textured 2-D vertex.
struct GuiVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
static_assert(sizeof(GuiVertex) == 24, "the batcher's 2-D vertex");

// A triangle list longer than this is queued in pieces, whole triangles each.
constexpr int32_t kPieceVertices = 3 * 4096;

}  // namespace

// Whether the texture is still one of the back end's: a device reset or a caller freeing every
// texture may have taken it.
bool DebugOverlay_TextureAlive(const D3DTexture* texture) {
    for (const D3DTexture* t = g_TextureList; t; t = t->next)
        if (t == texture) return true;
    return false;
}

namespace {
void FreeTexture(D3DTexture* texture) {
    if (!DebugOverlay_TextureAlive(texture)) return;
    GR_Batch_ForgetTexture(texture);
    GR_UnbindTexture(texture);
    D3DTexture_Free(texture);
}
}  // namespace

void DebugOverlay_FreeFontTexture() {
    if (g_FontTexture) FreeTexture(g_FontTexture);
    g_FontTexture = nullptr;
    if (ImGui::GetCurrentContext()) ImGui::GetIO().Fonts->SetTexID(nullptr);
}

bool DebugOverlay_CreateFontTexture() {
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    DebugOverlay_FreeFontTexture();
    TextureImageInfo info{};
    g_FontTexture = D3DTexture_Create(pixels, width * height * 4, width, height, &info, eSurfaceFormat_RGBA8, 0);
    io.Fonts->SetTexID(static_cast<ImTextureID>(g_FontTexture));
    return true;
}

D3DTexture* DebugOverlay_FontTexture() {
    if (g_FontTexture && !DebugOverlay_TextureAlive(g_FontTexture)) {
        g_FontTexture = nullptr;
        ImGui::GetIO().Fonts->SetTexID(nullptr);
    }
    return g_FontTexture;
}


DebugOverlay_BoundStages DebugOverlay_TakeBoundStages() {
    // What is batched takes its texture now, so that the stages hold what the next draw would
    // have found.
    GR_Batch_Flush();
    DebugOverlay_BoundStages stages;
    std::copy(g_StageTextures, g_StageTextures + 8, stages.textures);
    return stages;
}

// Restoring the GPU state binds the textures recorded for the stages. A texture that became the
// render target since it was recorded lost its binding then; bound again while it is the target
// its slot stays empty while the back end takes it for bound, so the next draw of it (the
// present's copy of the screen target) would show nothing. The bindings in force before are
// what is put back, but for a texture freed in between.
void DebugOverlay_PutBackBoundStages(const DebugOverlay_BoundStages& stages) {
    for (int32_t stage = 0; stage < 8; ++stage) {
        D3DTexture* texture = stages.textures[stage];
        GR_SetTexture(stage, texture && DebugOverlay_TextureAlive(texture) ? texture : nullptr, false);
    }
}

void DebugOverlay_SetupRenderState() {
    const int32_t width = g_WindowWidth, height = g_WindowHeight;
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (width > 0 && height > 0) {
        view[12] = -float(width / 2) - 1.0f / float(width);
        view[13] = -float(height / 2) + 1.0f / float(height);
    }
    view[14] = 16000.0f;
    float projection[16];
    Matrix_BuildOrtho(projection, float(width), -float(height), 1.0f, 32000.0f);
    GR_SetViewProjection(nullptr, view, projection);
    g_RenderStateManager.SetRenderState(RS_CULLMODE, 0);
    g_RenderStateManager.SetRenderState(RS_ZENABLE, 0);
    g_RenderStateManager.SetRenderState(RS_LIGHTING, 0);
    g_RenderStateManager.SetRenderState(RS_FOGENABLE, 0);
    g_RenderStateManager.SetRenderState(RS_ALPHABLENDENABLE, 1);
}

void DebugOverlay_RenderDrawData(ImDrawData* drawData) {
    if (!drawData) return;
    const ImVec2 scale = drawData->FramebufferScale;
    const int32_t fbWidth = int32_t(drawData->DisplaySize.x * scale.x);
    const int32_t fbHeight = int32_t(drawData->DisplaySize.y * scale.y);
    if (fbWidth <= 0 || fbHeight <= 0) return;

    const DebugOverlay_BoundStages bound = DebugOverlay_TakeBoundStages();
    RenderStateManager& rs = g_RenderStateManager;
    rs.SaveStates();
    const uint32_t depthTest = rs.GetRenderState(RS_ZENABLE), culling = rs.GetRenderState(RS_CULLMODE);
    const uint32_t lighting = rs.GetRenderState(RS_LIGHTING), fog = rs.GetRenderState(RS_FOGENABLE);
    float view[16], projection[16];
    GR_GetMatrix(MATRIX_VIEW, view);
    GR_GetMatrix(MATRIX_PROJECTION, projection);
    DebugOverlay_SetupRenderState();

    const ImVec2 origin = drawData->DisplayPos;
    for (int n = 0; n < drawData->CmdListsCount; ++n) {
        const ImDrawList* list = drawData->CmdLists[n];
        const ImDrawVert* vertices = list->VtxBuffer.Data;
        const ImDrawIdx* indices = list->IdxBuffer.Data;
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                if (cmd.UserCallback == ImDrawCallback_ResetRenderState) DebugOverlay_SetupRenderState();
                else cmd.UserCallback(list, &cmd);
                continue;
            }
            const float x0 = (cmd.ClipRect.x - origin.x) * scale.x, y0 = (cmd.ClipRect.y - origin.y) * scale.y;
            const float x1 = (cmd.ClipRect.z - origin.x) * scale.x, y1 = (cmd.ClipRect.w - origin.y) * scale.y;
            if (x1 - x0 <= 0 || y1 - y0 <= 0) continue;
            GR_Batch_Flush();
            GR_SetScissor(int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0));
            auto* texture = static_cast<D3DTexture*>(cmd.TextureId);
            const ImDrawIdx* index = indices + cmd.IdxOffset;
            const ImDrawVert* base = vertices + cmd.VtxOffset;
            for (int32_t left = int32_t(cmd.ElemCount); left > 0;) {
                const int32_t count = std::min(left, kPieceVertices);
                auto* out = static_cast<GuiVertex*>(GR_Batch_Reserve(PrimType_TriangleList, texture, 24, count));
                if (!out) break;
                for (int32_t i = 0; i < count; ++i) {
                    const ImDrawVert& v = base[*index++];
                    out[i] = GuiVertex{v.uv.x, v.uv.y, v.col, v.pos.x * scale.x, v.pos.y * scale.y, 0.0f};
                }
                left -= count;
            }
        }
    }

    rs.SetRenderState(RS_CULLMODE, culling);
    rs.SetRenderState(RS_ZENABLE, depthTest);
    rs.SetRenderState(RS_LIGHTING, lighting);
    rs.SetRenderState(RS_FOGENABLE, fog);
    rs.SetRenderState(RS_ALPHABLENDENABLE, 1);
    GR_SetViewProjection(nullptr, view, projection);
    rs.RestoreStates(true);
    DebugOverlay_PutBackBoundStages(bound);
    GR_Batch_Flush();
    GR_SetScissor(0, 0, g_WindowWidth, g_WindowHeight);
}
