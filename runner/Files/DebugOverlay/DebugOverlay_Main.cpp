#include "Files/DebugOverlay/DebugOverlay_Main.h"

#include <imgui.h>

#include <cstring>
#include <string>

#include "Files/DebugOverlay/DebugOverlay_Log.h"
#include "Files/DebugOverlay/DebugOverlay_Timing.h"
#include "Files/DebugOverlay/DebugOverlay_Window.h"
#include "Files/DebugOverlay/DebugView_Controls.h"
#include "Files/DebugOverlay/DebugView_Main.h"
#include "Files/DebugOverlay/imgui_impl_KW.h"
#include "Files/DebugOverlay/imgui_impl_kw_gfx.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Option/Option_Main.h"
#include "Files/Particle/Particle_RunnerImages.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Support_Timing.h"
#include "Files/Support/Win32/Support_DialogWindows.h"
#include "Platform/MemoryManager.h"

uint32_t g_DebugOverlayMinimised = 0;
float g_DebugOverlayScale = 1.0f;
float g_DebugOverlayAlpha = 0.8f;
bool g_DebugOverlayGamepadEnabled = true;
int32_t g_DebugOverlayGamepadIndex = -1;
float g_DebugOverlayFrameRate = 0.0f;
int64_t g_DebugOverlayClearTime = 0;

namespace {

constexpr uint32_t kTotalZoneColour = 0xFF000080u;

bool g_ProfileBegun = false;
bool g_GuiFrameBegun = false;
int64_t g_FrameNumber = 0;
D3DTexture* g_OverlayTexture = nullptr;

struct FontGlyphRequest {
    FontGlyphRequest* next;
    void* bytes;
    int32_t count;
    int32_t pixelSize;
    int32_t rangeKind;
};
FontGlyphRequest* g_FontRequests = nullptr;  // newest first

// Dear ImGui 1.86 has no Greek table: Greek requests take the default Latin set.
const ImWchar* GlyphRanges(ImFontAtlas* atlas, int32_t kind) {
    switch (kind) {
    case 1: return atlas->GetGlyphRangesKorean();
    case 2: return atlas->GetGlyphRangesJapanese();
    case 3: return atlas->GetGlyphRangesChineseFull();
    case 4: return atlas->GetGlyphRangesChineseSimplifiedCommon();
    case 5: return atlas->GetGlyphRangesCyrillic();
    case 6: return atlas->GetGlyphRangesThai();
    case 7: return atlas->GetGlyphRangesVietnamese();
    default: return atlas->GetGlyphRangesDefault();
    }
}

// Fonts are merged from memory into the default font, which is made first when the atlas is
// still empty (merging needs a font to merge into).
void ApplyFontRequests() {
    if (!g_FontRequests) return;
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    for (FontGlyphRequest* r = g_FontRequests; r;) {
        if (atlas->Fonts.empty()) atlas->AddFontDefault();
        ImFontConfig config;
        config.MergeMode = true;
        // The atlas reads the bytes again whenever it is rebuilt (by the next request, say), so
        // it owns a copy and the request's block can go now.
        void* copy = ImGui::MemAlloc(size_t(r->count));
        std::memcpy(copy, r->bytes, size_t(r->count));
        config.FontDataOwnedByAtlas = true;
        atlas->AddFontFromMemoryTTF(copy, r->count, float(r->pixelSize), &config, GlyphRanges(atlas, r->rangeKind));
        atlas->Build();
        DebugOverlay_CreateFontTexture();
        FontGlyphRequest* next = r->next;
        MemoryManager_Free(r->bytes);
        delete r;
        r = next;
    }
    g_FontRequests = nullptr;
}

// The GUI library's copy and paste go through the overlay's clipboard.
void SetGuiClipboard(void*, const char* text) { DebugView_Clipboard().setText(text); }
const char* GetGuiClipboard(void*) {
    static std::string held;
    char* text = DebugView_Clipboard().getText();
    held = text ? text : "";
    delete[] text;
    return held.c_str();
}

void CreateContext() {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::StyleColorsDark();
    ImGuiIO& io = ImGui::GetIO();
    DebugOverlay_InitPlatform();
    io.BackendRendererName = "imgui_impl_kw_gfx";
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    io.Fonts->SetTexID(nullptr);
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    io.SetClipboardTextFn = SetGuiClipboard;
    io.GetClipboardTextFn = GetGuiClipboard;
    ConsoleRouting_SetOverlaySink(DebugOverlay_AppendLog);
}

// Step 4 of the menu bar: the runner's version, then the game's once its header is loaded.
void DrawVersion() {
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - 400.0f);
    ImGui::Text("Kilnworks v%d.%d.%d.%d", 2026, 0, 0, 23);
    if (g_Header) {
        ImGui::SameLine();
        ImGui::Text(" - v%d.%d.%d.%d %s", g_GameVersionMajor, g_GameVersionMinor, g_GameVersionRevision,
                    g_GameVersionBuild, g_GameName ? g_GameName : "");
    }
}

void DrawMenuBar() {
    if (!ImGui::BeginMainMenuBar()) return;
    if (ImGui::BeginMenu("Debug")) {
        for (KWDebugWindowBase* w = g_DebugWindows; w; w = w->next) ImGui::MenuItem(w->name, nullptr, &w->open);
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Views")) {
        DebugView_DrawMenuItems();
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("System")) {
        if (ImGui::BeginMenu("Scale")) {
            static const struct {
                const char* label;
                float value;
            } kScales[] = {{"x0.5", 0.5f}, {"x1", 1.0f}, {"x2", 2.0f}, {"x3", 3.0f}, {"x4", 4.0f}};
            for (const auto& s : kScales) {
                bool checked = s.value == 0.5f ? g_DebugOverlayScale <= 0.5f : g_DebugOverlayScale == s.value;
                if (ImGui::MenuItem(s.label, nullptr, checked)) g_DebugOverlayScale = s.value;
            }
            ImGui::EndMenu();
        }
        if (ImGui::BeginMenu("Alpha")) {
            static const struct {
                const char* label;
                float value;
            } kAlphas[] = {{"0.5", 0.5f}, {"0.8", 0.8f}, {"1.0", 1.0f}};
            for (const auto& a : kAlphas) {
                bool checked = a.value == 0.5f ? g_DebugOverlayAlpha <= 0.5f : g_DebugOverlayAlpha == a.value;
                if (ImGui::MenuItem(a.label, nullptr, checked)) g_DebugOverlayAlpha = a.value;
            }
            ImGui::EndMenu();
        }
        ImGui::EndMenu();
    }
    DrawVersion();
    ImGui::EndMainMenuBar();
}

}  // namespace

void DebugOverlay_InitGraphics() {
    g_TimingZones.budget = 66666.664f;
    g_TimingZones.depth = 0;
    if (g_OverlayTexture && !DebugOverlay_TextureAlive(g_OverlayTexture)) g_OverlayTexture = nullptr;
    if (!g_OverlayTexture && GR_D3D_Device) g_OverlayTexture = RunnerImages_Decode(15);
    g_ProfileBegun = false;
    DebugView_InstallOverlayServices();
}

void DebugOverlay_EnsureContext() {
    DebugView_InstallOverlayServices();
    if (!ImGui::GetCurrentContext()) CreateContext();
    if (!g_DebugWindows) DebugOverlay_CreateWindows();
}

bool DebugOverlay_GuiFrameBegun() { return g_GuiFrameBegun; }

void DebugOverlay_BeginGuiFrame() {
    if (!ImGui::GetCurrentContext() || g_GuiFrameBegun) return;
    ApplyFontRequests();
    DebugOverlay_UpdateInput();
    if (!DebugOverlay_FontTexture()) DebugOverlay_CreateFontTexture();
    ImGui::NewFrame();
    g_GuiFrameBegun = true;
}

void DebugOverlay_RenderGuiFrame() {
    if (!g_GuiFrameBegun) return;
    ImGui::GetIO().DisplayFramebufferScale = ImVec2(g_DebugOverlayScale, g_DebugOverlayScale);
    ImGui::Render();
    g_GuiFrameBegun = false;
    DebugOverlay_RenderDrawData(ImGui::GetDrawData());
}

void DebugOverlay_NewFrame() {
    TimingZones_StartFrame(GetTimeMicroseconds());
    g_ProfileBegun = true;
    tswaps = 0;
    g_Batch.drawCount = 0;
    ++g_FrameNumber;
    g_DebugOverlayClearTime = g_DrawClearTime;
    g_DrawClearTime = 0;
    DebugOverlay_EnsureContext();
    DebugOverlay_BeginGuiFrame();
    TimingZones_Open(kTotalZoneColour, "Total", GetTimeMicroseconds());
}

void DebugOverlay_BeginTiming(uint32_t colour, const char* name) {
    if (!g_ProfileBegun) DebugOverlay_NewFrame();
    TimingZones_Open(colour, name, GetTimeMicroseconds());
}

void DebugOverlay_EndTiming() { TimingZones_Close(GetTimeMicroseconds()); }

void DebugOverlay_Draw() {
    if (!g_ProfileBegun) DebugOverlay_NewFrame();
    TimingZones_Close(GetTimeMicroseconds());
    g_TimingZones.depth = 0;
    const TimingZone& total = g_TimingZones.zones[0];
    const float rate = float(1e6 / double(total.end - total.start));
    const bool overlay = ImGui::GetCurrentContext() && (g_DebugOverlayMask & kDebugOverlayShown) && g_DrawEventEnabled;
    // An open dialog window is drawn with every frame, over the overlay, shown or not.
    const bool dialog = ImGui::GetCurrentContext() && DialogWindows_ModelessShown();
    if (overlay || dialog) {
        if (!g_GuiFrameBegun) DebugOverlay_BeginGuiFrame();
        if (overlay) {
            for (KWDebugWindowBase* w = g_DebugWindows; w; w = w->next) w->SyncOpen();
            DrawMenuBar();
            for (KWDebugWindowBase* w = g_DebugWindows; w; w = w->next) {
                if (!w->open) continue;
                w->PrepareWindow();
                w->Draw();
                w->AfterDraw();
            }
        }
        if (dialog) DialogWindows_DrawModeless();
        DebugOverlay_RenderGuiFrame();
        if (overlay)
            for (KWDebugWindowBase* w = g_DebugWindows; w; w = w->next) w->StoreOpen();
    }
    g_DebugOverlayFrameRate = rate;
    g_ProfileBegun = false;
}

void DebugOverlay_Shutdown() {
    // The textures go with the device; a new device gets new ones.
    DebugOverlay_FreeFontTexture();
    if (g_OverlayTexture && DebugOverlay_TextureAlive(g_OverlayTexture)) {
        GR_UnbindTexture(g_OverlayTexture);
        D3DTexture_Free(g_OverlayTexture);
    }
    g_OverlayTexture = nullptr;
}

int64_t DebugOverlay_FrameNumber() { return g_FrameNumber; }

// A dialog window over the frame takes the keys and the mouse from the game as the shown
// overlay does.
bool DebugOverlay_WantsKeyboard() {
    return ImGui::GetCurrentContext() && ((g_DebugOverlayMask & kDebugOverlayShown) || DialogWindows_ModelessShown()) &&
           ImGui::GetIO().WantCaptureKeyboard;
}

bool DebugOverlay_WantsMouse() {
    return ImGui::GetCurrentContext() && ((g_DebugOverlayMask & kDebugOverlayShown) || DialogWindows_ModelessShown()) &&
           ImGui::GetIO().WantCaptureMouse;
}

void DebugOverlay_AddInputCharacter(uint32_t code) {
    if (ImGui::GetCurrentContext()) ImGui::GetIO().AddInputCharacter(code);
}

void DebugOverlay_AddFontGlyphs(void* bytes, int32_t count, int32_t pixelSize, int32_t rangeKind) {
    if (!bytes) return;
    g_FontRequests = new FontGlyphRequest{g_FontRequests, bytes, count, pixelSize, rangeKind};
}

namespace {
struct PushedState {
    uint32_t depthTest, culling, lighting, fog;
    float view[16], projection[16];
    DebugOverlay_BoundStages bound;
};
PushedState g_Pushed;
}  // namespace

void DebugOverlay_PushRenderState() {
    g_Pushed.bound = DebugOverlay_TakeBoundStages();
    RenderStateManager& rs = g_RenderStateManager;
    rs.SaveStates();
    g_Pushed.depthTest = rs.GetRenderState(RS_ZENABLE);
    g_Pushed.culling = rs.GetRenderState(RS_CULLMODE);
    g_Pushed.lighting = rs.GetRenderState(RS_LIGHTING);
    g_Pushed.fog = rs.GetRenderState(RS_FOGENABLE);
    GR_GetMatrix(MATRIX_VIEW, g_Pushed.view);
    GR_GetMatrix(MATRIX_PROJECTION, g_Pushed.projection);
    DebugOverlay_SetupRenderState();
    if (g_OverlayTexture && !DebugOverlay_TextureAlive(g_OverlayTexture)) g_OverlayTexture = nullptr;
    GR_SetStageTexture(0, g_OverlayTexture);
}

void DebugOverlay_PopRenderState() {
    RenderStateManager& rs = g_RenderStateManager;
    GR_Batch_Flush();
    GR_SetStageTexture(0, nullptr);
    rs.SetRenderState(RS_ZENABLE, g_Pushed.depthTest);
    rs.SetRenderState(RS_CULLMODE, g_Pushed.culling);
    rs.SetRenderState(RS_LIGHTING, g_Pushed.lighting);
    rs.SetRenderState(RS_FOGENABLE, g_Pushed.fog);
    rs.SetRenderState(RS_ALPHABLENDENABLE, 1);
    GR_SetViewProjection(nullptr, g_Pushed.view, g_Pushed.projection);
    rs.RestoreStates(true);
    DebugOverlay_PutBackBoundStages(g_Pushed.bound);
}
