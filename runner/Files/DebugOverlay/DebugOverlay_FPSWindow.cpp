#include "Files/DebugOverlay/DebugOverlay_FPSWindow.h"

#include <imgui.h>

#include <cmath>
#include <cstdio>

#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/DebugOverlay/DebugOverlay_Plot.h"
#include "Files/DebugOverlay/DebugOverlay_Timing.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Runner/Runner_Form.h"

namespace {
float Seconds(const TimingZone& zone) { return float(zone.end - zone.start) / 1e6f; }
}  // namespace

KWFPSWindow::KWFPSWindow() : KWDebugWindowBase("FPS", kDebugWindowFPS) {}

void KWFPSWindow::History::Add(float x, float y) {
    if (int32_t(xs.size()) < kCapacity) {
        xs.push_back(x);
        ys.push_back(y);
        return;
    }
    xs[size_t(offset)] = x;
    ys[size_t(offset)] = y;
    offset = (offset + 1) % kCapacity;
}

void KWFPSWindow::Sample(float deltaTime) {
    const int32_t n = g_TimingZones.count;
    if (histories.empty() || n != zoneCount) {
        histories.assign(size_t(n), History{});
        zoneCount = n;
        if (colormap < 0) {
            std::vector<ImU32> colours{0xFFFFFFFFu};
            for (int32_t k = 1; k < n; ++k) colours.push_back(g_TimingZones.zones[k].colour);
            colours.push_back(0xFFFFFFFFu);
            colormap = Plot_AddColormap("FPS", colours.data(), int32_t(colours.size()));
        }
    }
    accumulated += deltaTime;
    if (n <= 0) return;
    histories[0].Add(accumulated, Seconds(g_TimingZones.zones[0]));
    float sum = 0;
    for (int32_t k = 1; k < n; ++k) {
        sum += Seconds(g_TimingZones.zones[k]);
        histories[size_t(k)].Add(accumulated, sum);
    }
    if (n >= 2 && sum < 1.0f / 30.0f) {
        const double top = double(std::pow(10.0f, std::ceil(std::log10(sum))));
        if (top > yMax) yMax = top;
    }
}

void KWFPSWindow::Draw() {
    if (warmUp > 0) {
        --warmUp;
        return;
    }
    Sample(ImGui::GetIO().DeltaTime);
    ImGui::SetNextWindowSize(ImVec2(float(g_WindowWidth) * 0.8f, -1.0f), ImGuiCond_FirstUseEver);
    char title[160];
    std::snprintf(title, sizeof title, "FPS - tswaps=%d, vbatches=%d, %dfps###%s", tswaps, g_Batch.drawCount,
                  int32_t(g_DebugOverlayFrameRate), name);
    const bool shown = ImGui::Begin(title, &open);

    // The zones against the frame budget, to the right of the title's width.
    const ImVec2 titleSize = ImGui::CalcTextSize(title);
    const int32_t o = (int32_t(titleSize.x) / 75 + 1) * 75;
    const ImVec2 cursor = ImGui::GetCursorScreenPos();
    const float x = cursor.x + float(o), y = cursor.y + ImGui::GetStyle().FramePadding.y;
    const int32_t barWidth = int32_t(ImGui::GetContentRegionAvail().x - 75.0f - float(o));
    const float h = float(int32_t(titleSize.y));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const double budget = g_TimingZones.budget;
    for (int32_t k = 1; k < g_TimingZones.count; ++k) {
        const TimingZone& z = g_TimingZones.zones[k];
        const float x0 = x + float(double(z.start - g_TimingZones.frameStart) / budget * barWidth);
        const float x1 = x + float(double(z.end - g_TimingZones.frameStart) / budget * barWidth);
        draw->AddRectFilled(ImVec2(x0, y), ImVec2(x1, y + h), z.colour);
    }
    for (int32_t i = 0; i <= 4; ++i) {
        const float at = x + float(i * (barWidth / 4));
        draw->AddLine(ImVec2(at, y), ImVec2(at, y + h), 0xFFFFFFFFu, 1.0f);
    }

    if (shown) {
        ImGui::BeginGroup();
        ImGui::Checkbox("Stacked", &stacked);
        ImGui::SameLine();
        ImGui::TextUnformatted("       ");
        ImGui::SameLine();
        ImGui::SliderFloat("History", &span, 1.0f, 30.0f, "%.1f s");
        ImGui::EndGroup();
        const ImU32 grey = ImGui::GetColorU32(ImVec4(0.2f, 0.2f, 0.2f, g_DebugOverlayAlpha));
        const PlotLimits limits{double(accumulated - span), double(accumulated), 0.0, yMax};
        if (Plot_Begin("##Scrolling", ImVec2(-1, 200), limits, grey, grey)) {
            if (stacked) {
                Plot_PushColormap(colormap);
                for (int32_t k = 1; k < zoneCount; ++k) {
                    const History& hk = histories[size_t(k)];
                    Plot_Line(g_TimingZones.zones[k].name, hk.xs.data(), hk.ys.data(), int32_t(hk.xs.size()), hk.offset);
                }
                Plot_PopColormap();
            }
            if (!histories.empty()) {
                const History& h0 = histories[0];
                Plot_Line("FrameTime", h0.xs.data(), h0.ys.data(), int32_t(h0.xs.size()), h0.offset);
            }
            Plot_End();
        }
    }
    RecordCollapsed();
    ImGui::End();
}
