#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <vector>

#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/DebugOverlay/DebugOverlay_Plot.h"
#include "Files/DebugOverlay/DebugOverlay_Windows.h"
#include "Files/Sound/Audio_Interface.h"
#include "Platform/MemoryManager.h"
#include "VXAL/src/Audio_Debug.h"

namespace {
// The plot's extremes over every sample shown since start.
double g_Minimum = DBL_MAX, g_Maximum = DBL_MIN;
bool g_DebugModeOn = false;

ImU32 StateColour(int32_t state) {
    switch (state) {
    case 1: return 0xFFFF00FFu;
    case 2: return 0xFFFFFFFFu;
    case 3: return 0xFF00FFFFu;
    case 4: return 0xFFFFFF00u;
    case 5: return 0xFF0000FFu;
    default: return 0;
    }
}
}  // namespace

KWAudioWindow::KWAudioWindow() : KWDebugWindowBase("Audio", kDebugWindowAudio) {}

void KWAudioWindow::Draw() {
    ImGui::SetNextWindowPos(ImVec2(20, 40), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(520, 400), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Audio", &open)) {
        ImGui::BeginChild("##Audio");
        if (ImGui::CollapsingHeader("Main Mix", ImGuiTreeNodeFlags_DefaultOpen)) {
            const AudioDebugSignal signal = Audio_EngineAcquireDebugSignal();
            const double spread = g_Maximum - g_Minimum > 1e-6 ? (g_Maximum - g_Minimum) / 2 : 0.5;
            const bool extremes = g_Minimum <= g_Maximum;
            const PlotLimits limits{0, double(signal.frames), extremes ? g_Minimum - spread : -0.5,
                                    extremes ? g_Maximum + spread : 0.5};
            const ImU32 frame = ImGui::GetColorU32(ImGuiCol_FrameBg), area = ImGui::GetColorU32(ImGuiCol_WindowBg);
            if (Plot_Begin("##MainMix", ImVec2(-1, 200), limits, frame, area)) {
                if (!g_DebugModeOn) {
                    g_DebugModeOn = true;
                    Audio_CheckError(VXAL_EngineSetDebugMode(1));
                }
                for (int32_t c = 0; signal.samples && c < signal.channels; ++c) {
                    std::vector<double> values(size_t(std::max(signal.frames, 0)));
                    for (int32_t i = 0; i < signal.frames; ++i) {
                        const double v = signal.samples[size_t(i) * size_t(signal.channels) + size_t(c)];
                        values[size_t(i)] = v;
                        g_Minimum = std::min(g_Minimum, v);
                        g_Maximum = std::max(g_Maximum, v);
                    }
                    char label[16];
                    std::snprintf(label, sizeof label, "ch%d", c);
                    Plot_LineValues(label, values.data(), signal.frames, 0, 1);
                }
                Plot_End();
            }
            if (signal.samples) Audio_EngineReleaseDebugSignal();
        }
        int32_t count = 0;
        AudioDebugSourceInfo* sources = Audio_EngineGetDebugInfo(&count);
        if (ImGui::BeginTable("Sources", 8)) {
            static const struct {
                const char* name;
                float width;
            } kColumns[] = {{"source", 45},    {"buffer", 45}, {"syncSource", 70}, {"numQueued", 65},
                            {"gain", 40},      {"name", 100},  {"pos", 80}};
            for (const auto& column : kColumns) ImGui::TableSetupColumn(column.name, ImGuiTableColumnFlags_WidthFixed, column.width);
            ImGui::TableHeadersRow();
            for (int32_t i = 0; sources && i < count; ++i) {
                const AudioDebugSourceInfo& s = sources[i];
                const ImU32 colour = StateColour(s.state);
                if (!(colour >> 24)) continue;
                ImGui::TableNextRow();
                const ImVec4 c = ImGui::ColorConvertU32ToFloat4(colour);
                ImGui::TableNextColumn();
                ImGui::TextColored(c, "%d", s.sourceId);
                ImGui::TableNextColumn();
                ImGui::TextColored(c, "%d", s.bufferId);
                ImGui::TableNextColumn();
                ImGui::TextColored(c, "%d", s.linkedSource);
                ImGui::TableNextColumn();
                ImGui::TextColored(c, "%d", s.buffersQueued);
                ImGui::TableNextColumn();
                ImGui::TextColored(c, "%d", s.gain);
                ImGui::TableNextColumn();
                ImGui::TextColored(c, "%-10s", s.bufferName ? s.bufferName : "");
                ImGui::TableNextColumn();
                ImGui::TextColored(c, "%08x", uint32_t(s.sampleOffset));
            }
            ImGui::EndTable();
        }
        MemoryManager_Free(sources);
        ImGui::EndChild();
    }
    RecordCollapsed();
    ImGui::End();
}
