#include "Files/DebugOverlay/DebugOverlay_Plot.h"

#include <map>
#include <string>
#include <vector>

namespace {

struct Colormap {
    std::string name;
    std::vector<ImU32> colours;
};

// The default line colours.
std::vector<Colormap> g_Colormaps = {{"Default",
                                      {IM_COL32(76, 114, 176, 255), IM_COL32(221, 132, 82, 255),
                                       IM_COL32(85, 168, 104, 255), IM_COL32(196, 78, 82, 255),
                                       IM_COL32(129, 114, 179, 255), IM_COL32(147, 120, 96, 255),
                                       IM_COL32(218, 139, 195, 255), IM_COL32(140, 140, 140, 255),
                                       IM_COL32(204, 185, 116, 255), IM_COL32(100, 181, 205, 255)}}};
std::vector<int32_t> g_ColormapStack;

// Each plot remembers the colour slot of every line in the order lines first appeared.
struct PlotState {
    std::map<std::string, int32_t> slots;
};
std::map<ImGuiID, PlotState> g_Plots;

struct Current {
    bool open = false;
    ImGuiID id = 0;
    ImVec2 min, max;
    PlotLimits limits{};
    std::vector<std::pair<std::string, ImU32>> legend;
} g_Current;

const Colormap& ActiveColormap() { return g_Colormaps[size_t(g_ColormapStack.empty() ? 0 : g_ColormapStack.back())]; }

ImU32 ColourFor(const char* label) {
    PlotState& state = g_Plots[g_Current.id];
    auto found = state.slots.find(label);
    int32_t slot = found != state.slots.end() ? found->second : (state.slots[label] = int32_t(state.slots.size()));
    const Colormap& map = ActiveColormap();
    return map.colours[size_t(slot) % map.colours.size()];
}

ImVec2 ToScreen(double x, double y) {
    const PlotLimits& l = g_Current.limits;
    const double w = l.xMax - l.xMin, h = l.yMax - l.yMin;
    const double fx = w != 0 ? (x - l.xMin) / w : 0, fy = h != 0 ? (y - l.yMin) / h : 0;
    return ImVec2(g_Current.min.x + float(fx) * (g_Current.max.x - g_Current.min.x),
                  g_Current.max.y - float(fy) * (g_Current.max.y - g_Current.min.y));
}

void DrawPolyline(const char* label, const std::vector<ImVec2>& points) {
    const ImU32 colour = ColourFor(label);
    g_Current.legend.emplace_back(label, colour);
    if (points.size() >= 2)
        ImGui::GetWindowDrawList()->AddPolyline(points.data(), int(points.size()), colour, ImDrawFlags_None, 1.0f);
}

}  // namespace

bool Plot_Begin(const char* id, ImVec2 size, const PlotLimits& limits, ImU32 frameColour, ImU32 areaColour) {
    if (size.x <= 0) size.x = ImGui::GetContentRegionAvail().x;
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    ImGui::Dummy(size);
    if (!ImGui::IsItemVisible()) return false;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(pos, ImVec2(pos.x + size.x, pos.y + size.y), frameColour);
    const float pad = 10.0f;
    g_Current = Current{};
    g_Current.open = true;
    g_Current.id = ImGui::GetID(id);
    g_Current.min = ImVec2(pos.x + pad, pos.y + pad);
    g_Current.max = ImVec2(pos.x + size.x - pad, pos.y + size.y - pad);
    g_Current.limits = limits;
    draw->AddRectFilled(g_Current.min, g_Current.max, areaColour);
    draw->PushClipRect(g_Current.min, g_Current.max, true);
    return true;
}

void Plot_Line(const char* label, const float* xs, const float* ys, int32_t count, int32_t offset) {
    std::vector<ImVec2> points;
    points.reserve(size_t(count > 0 ? count : 0));
    for (int32_t i = 0; i < count; ++i) {
        int32_t k = (offset + i) % count;
        points.push_back(ToScreen(xs[k], ys[k]));
    }
    DrawPolyline(label, points);
}

void Plot_LineValues(const char* label, const double* ys, int32_t count, double x0, double step) {
    std::vector<ImVec2> points;
    points.reserve(size_t(count > 0 ? count : 0));
    for (int32_t i = 0; i < count; ++i) points.push_back(ToScreen(x0 + step * i, ys[i]));
    DrawPolyline(label, points);
}

void Plot_End() {
    if (!g_Current.open) return;
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PopClipRect();
    // The legend, right to left from the top right corner.
    const float square = ImGui::GetTextLineHeight() * 0.6f, gap = 6.0f;
    float x = g_Current.max.x - gap;
    const float y = g_Current.min.y + gap;
    for (auto it = g_Current.legend.rbegin(); it != g_Current.legend.rend(); ++it) {
        const ImVec2 text = ImGui::CalcTextSize(it->first.c_str());
        x -= text.x;
        draw->AddText(ImVec2(x, y), IM_COL32_WHITE, it->first.c_str());
        x -= square + 3.0f;
        const float top = y + (text.y - square) * 0.5f;
        draw->AddRectFilled(ImVec2(x, top), ImVec2(x + square, top + square), it->second);
        x -= gap * 2;
    }
    g_Current.open = false;
}

int32_t Plot_AddColormap(const char* name, const ImU32* colours, int32_t count) {
    for (size_t i = 0; i < g_Colormaps.size(); ++i)
        if (g_Colormaps[i].name == name) return int32_t(i);
    if (count <= 0) return 0;
    g_Colormaps.push_back(Colormap{name, std::vector<ImU32>(colours, colours + count)});
    return int32_t(g_Colormaps.size() - 1);
}

void Plot_PushColormap(int32_t index) {
    if (index >= 0 && size_t(index) < g_Colormaps.size()) g_ColormapStack.push_back(index);
    else g_ColormapStack.push_back(0);
}

void Plot_PopColormap() {
    if (!g_ColormapStack.empty()) g_ColormapStack.pop_back();
}
