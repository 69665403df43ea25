#include <imgui.h>

#include <strings.h>

#include <algorithm>

#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/DebugOverlay/DebugOverlay_Windows.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureGroup.h"
#include "Files/Graphics/Graphics_TextureLoad.h"
#include "Files/Graphics_API/DirectX11/RenderStateManagerM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"

bool TextureGroup_IsHiddenFromOverlay(int32_t group) {
    const TextureGroup* g = TextureGroup_Get(group);
    return !g || !g->inUse || (g->name && strncasecmp(g->name, "__VX__", 6) == 0);
}

// ---- Texture Groups -----------------------------------------------------------------------------

KWTextureGroupView::KWTextureGroupView() : KWDebugWindowBase("Texture Groups", kDebugWindowTextureGroups) {}

void KWTextureGroupView::Draw() {
    ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_FirstUseEver);
    TextureLoadManager* loader = g_TextureLoadManager;
    if (ImGui::Begin("TextureGroup", &open) && loader) {
        ImGui::Checkbox("Autoload textures", &loader->implicitLoading);
        ImGui::Checkbox("Async textures", &loader->asynchronous);
        ImGui::Text("Default Sprite : %d", loader->placeholderSprite);
        const ImGuiTableFlags flags = ImGuiTableFlags_Resizable | ImGuiTableFlags_Reorderable |
                                      ImGuiTableFlags_Hideable | ImGuiTableFlags_BordersOuter |
                                      ImGuiTableFlags_BordersInnerV | ImGuiTableFlags_SizingFixedFit;
        if (ImGui::BeginTable("Texture Groups", 4, flags)) {
            ImGui::TableSetupColumn("Name  ");
            ImGui::TableSetupColumn("Status");
            ImGui::TableHeadersRow();
            const int32_t count = TextureGroup_Count();
            if (int32_t(prefetch.size()) != count) prefetch.resize(size_t(std::max(count, 0)), true);
            static const char* const kStatus[] = {"Unloaded", "Loading", "Loaded", "Fetched"};
            for (int32_t i = 0; i < count; ++i) {
                if (TextureGroup_IsHiddenFromOverlay(i)) continue;
                ImGui::PushID(i);
                const int32_t status = TextureGroup_GetStatus(i);
                ImGui::TableNextRow();
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(TextureGroup_Get(i)->name ? TextureGroup_Get(i)->name : "");
                ImGui::TableNextColumn();
                ImGui::TextUnformatted(status >= 0 && status <= 3 ? kStatus[status] : "Unknown");
                ImGui::TableNextColumn();
                bool fetch = prefetch[size_t(i)];
                if (ImGui::Checkbox("prefetch", &fetch)) prefetch[size_t(i)] = fetch;
                ImGui::TableNextColumn();
                if (status == 0 && ImGui::Button("Load")) loader->LoadGroup(i, prefetch[size_t(i)], loader->asynchronous);
                else if ((status == 2 || status == 3) && ImGui::Button("Unload")) loader->UnloadGroup(i);
                ImGui::PopID();
            }
            ImGui::EndTable();
        }
    }
    RecordCollapsed();
    ImGui::End();
}

// ---- Texture ------------------------------------------------------------------------------------

namespace {

// Draw-list callbacks around the image: point sampling, and the blend factors that show the
// alpha channel as grey on white; both put back afterwards.
uint32_t g_SavedFilters[2];
uint32_t g_SavedBlend[4];
constexpr int32_t kBlendStates[4] = {RS_SRCBLEND, RS_DESTBLEND, RS_SRCBLENDALPHA, RS_DESTBLENDALPHA};

void SavePointSampling(const ImDrawList*, const ImDrawCmd*) {
    GR_Batch_Flush();
    g_SavedFilters[0] = g_RenderStateManager.GetSamplerState(0, SS_MINFILTER);
    g_SavedFilters[1] = g_RenderStateManager.GetSamplerState(0, SS_MAGFILTER);
    g_RenderStateManager.SetSamplerState(0, SS_MINFILTER, 0);
    g_RenderStateManager.SetSamplerState(0, SS_MAGFILTER, 0);
}
void SaveBlend(const ImDrawList*, const ImDrawCmd*) {
    for (int32_t i = 0; i < 4; ++i) g_SavedBlend[i] = g_RenderStateManager.GetRenderState(kBlendStates[i]);
}
void AlphaAsGrey(const ImDrawList*, const ImDrawCmd*) {
    GR_Batch_Flush();
    const uint32_t values[4] = {1, 5, 1, 2};  // zero, source alpha; zero, one
    for (int32_t i = 0; i < 4; ++i) g_RenderStateManager.SetRenderState(kBlendStates[i], values[i]);
}
void RestoreBlend(const ImDrawList*, const ImDrawCmd*) {
    GR_Batch_Flush();
    for (int32_t i = 0; i < 4; ++i) g_RenderStateManager.SetRenderState(kBlendStates[i], g_SavedBlend[i]);
}
void RestoreSampling(const ImDrawList*, const ImDrawCmd*) {
    GR_Batch_Flush();
    g_RenderStateManager.SetSamplerState(0, SS_MINFILTER, g_SavedFilters[0]);
    g_RenderStateManager.SetSamplerState(0, SS_MAGFILTER, g_SavedFilters[1]);
}

ImU32 Packed(const float rgb[3]) {
    return IM_COL32(int(rgb[0] * 255.0f), int(rgb[1] * 255.0f), int(rgb[2] * 255.0f), 255);
}

void Checkerboard(ImDrawList* draw, ImVec2 p, ImVec2 size, float square, ImU32 light, ImU32 dark) {
    for (int32_t row = 0; float(row) * square < size.y; ++row)
        for (int32_t col = 0; float(col) * square < size.x; ++col) {
            const ImVec2 a(p.x + float(col) * square, p.y + float(row) * square);
            draw->AddRectFilled(a, ImVec2(a.x + square, a.y + square), (row + col) % 2 == 0 ? light : dark);
        }
}

}  // namespace

KWTextureView::KWTextureView() : KWDebugWindowBase("Texture", kDebugWindowTexture) {}

int32_t KWTextureView::ImageWidth(float available) {
    // The width minus 1, rounded up to a power of two, halved.
    uint32_t v = uint32_t(std::max(available, 2.0f)) - 1;
    --v;
    v |= v >> 1, v |= v >> 2, v |= v >> 4, v |= v >> 8, v |= v >> 16;
    return int32_t((v + 1) / 2);
}

void KWTextureView::Draw() {
    TextureLoadManager* loader = g_TextureLoadManager;
    const bool autoload = loader && loader->implicitLoading;
    if (loader) loader->implicitLoading = false;
    ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Textures", &open)) {
        ImGui::Columns(2);
        ImGui::TextUnformatted("Texture Index");
        ImGui::NextColumn();
        ImGui::SliderInt("##1", &textureIndex, 0, std::max(GR_Texture_Count() - 1, 0), "%d");
        ImGui::NextColumn();
        GR_Texture* record = GR_Texture_Get(textureIndex, false, false, false, false);
        if (!record) {
            ImGui::Columns(1);
            ImGui::TextUnformatted("texture is NULL");
        } else {
            const TextureGroup* group = record->group >= 0 ? TextureGroup_Get(record->group) : nullptr;
            if (group && !group->inUse) group = nullptr;
            auto row = [](const char* label, const char* format, auto value) {
                ImGui::TextUnformatted(label);
                ImGui::NextColumn();
                ImGui::Text(format, value);
                ImGui::NextColumn();
            };
            row("width", "%d", int(record->width));
            row("height", "%d", int(record->height));
            row("group", "%s", group && group->name ? group->name : "<unknown>");
            row("index in group", "%d", record->fileIndex);
            row("num mips", "%d", record->mipLevels);
            ImGui::Columns(1);
            ImGui::Checkbox("Grid Enable", &grid);
            ImGui::SameLine();
            ImGui::ColorEdit3("dark", dark, ImGuiColorEditFlags_NoInputs);
            ImGui::SameLine();
            ImGui::ColorEdit3("light", light, ImGuiColorEditFlags_NoInputs);
            ImGui::SameLine();
            ImGui::Checkbox("Draw Alpha Enable", &drawAlpha);
            ImGui::SameLine();
            ImGui::Checkbox("Tooltip Zoom Enable", &tooltipZoom);
            ImGui::TextUnformatted("zoom");
            ImGui::SameLine();
            ImGui::SliderInt("##2", &zoom, 1, 5);

            const int32_t d = ImageWidth(ImGui::GetContentRegionAvail().x);
            const int32_t e = record->width > 0 ? int32_t(int64_t(record->height) * d / record->width) : 0;
            const ImU32 lightColour = Packed(light), darkColour = Packed(dark);
            ImDrawList* draw = ImGui::GetWindowDrawList();
            const ImVec2 p = ImGui::GetCursorScreenPos();
            const ImVec2 size{float(d), float(e)};
            auto image = [&](ImVec2 at, ImVec2 extent, float square, ImVec2 uv0, ImVec2 uv1) {
                draw->AddCallback(SavePointSampling, nullptr);
                draw->AddCallback(SaveBlend, nullptr);
                if (grid) Checkerboard(draw, at, extent, square, lightColour, darkColour);
                if (drawAlpha) {
                    draw->AddRectFilled(at, ImVec2(at.x + extent.x, at.y + extent.y), IM_COL32_WHITE);
                    draw->AddCallback(AlphaAsGrey, nullptr);
                }
                draw->AddImage(static_cast<ImTextureID>(record->texture), at, ImVec2(at.x + extent.x, at.y + extent.y), uv0, uv1);
                draw->AddCallback(RestoreBlend, nullptr);
                draw->AddCallback(RestoreSampling, nullptr);
            };
            image(p, size, 32.0f, ImVec2(0, 0), ImVec2(1, 1));
            ImGui::Dummy(size);
            const ImVec2 mouse = ImGui::GetIO().MousePos;
            if (tooltipZoom && d > 0 && e > 0 && mouse.x >= p.x && mouse.y >= p.y && mouse.x < p.x + size.x &&
                mouse.y < p.y + size.y) {
                const float z = float(1 << zoom), side = 128.0f / z;
                const float cx = std::clamp(mouse.x - p.x - side / 2, 0.0f, std::max(size.x - side, 0.0f));
                const float cy = std::clamp(mouse.y - p.y - side / 2, 0.0f, std::max(size.y - side, 0.0f));
                ImGui::BeginTooltip();
                draw = ImGui::GetWindowDrawList();
                const float shown = std::min(64.0f * z, 256.0f);
                image(ImGui::GetCursorScreenPos(), ImVec2(shown, shown), 16.0f, ImVec2(cx / size.x, cy / size.y),
                      ImVec2((cx + side) / size.x, (cy + side) / size.y));
                ImGui::Dummy(ImVec2(shown, shown));
                ImGui::EndTooltip();
            }
        }
    }
    RecordCollapsed();
    ImGui::End();
    if (loader) loader->implicitLoading = autoload;
}
