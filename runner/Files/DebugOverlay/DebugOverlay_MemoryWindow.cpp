#include <imgui.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "Files/Base/GC_Main.h"
#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/DebugOverlay/DebugOverlay_Plot.h"
#include "Files/DebugOverlay/DebugOverlay_Windows.h"
#include "Platform/MemoryManager.h"

namespace {
constexpr size_t kHistory = 999;
constexpr double kMegabyte = 1048576.0;

void Row(const char* label, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Row(const char* label, const char* format, ...) {
    ImGui::TextUnformatted(label);
    ImGui::NextColumn();
    va_list args;
    va_start(args, format);
    ImGui::TextV(format, args);
    va_end(args);
    ImGui::NextColumn();
}

PlotLimits Limits(int32_t draws, double top) {
    const double start = std::max(0, draws - 1000);
    return PlotLimits{start, start + 1000, 0, top};
}

template <typename T>
double Highest(const std::vector<T>& values) {
    double top = 1;
    for (T v : values) top = std::max(top, double(v) * 1.1);
    return top;
}
}  // namespace

KWMemoryView::KWMemoryView() : KWDebugWindowBase("Memory", kDebugWindowMemory) {
    inUse.reserve(1000);
    overhead.reserve(1000);
    touched.reserve(1000);
    collected.reserve(1000);
}

void KWMemoryView::Sample() {
    int64_t used = 0, books = 0, peak = 0;
    Memory_GetHeapUsage(&used, &books, &peak);
    if (inUse.size() >= kHistory) {
        inUse.erase(inUse.begin());
        overhead.erase(overhead.begin());
    }
    inUse.push_back(double(used) / kMegabyte);
    overhead.push_back(double(books) / kMegabyte);
    GCStats stats{};
    GC_GetStats(&stats);
    const bool valid = stats.generationCollected >= 0 && stats.generationCollected <= 4;
    if (touched.size() >= kHistory) {
        touched.erase(touched.begin());
        collected.erase(collected.begin());
    }
    touched.push_back(valid ? uint32_t(stats.objectsTouched) : 0);
    collected.push_back(valid ? uint32_t(stats.objectsCollected) : 0);
}

void KWMemoryView::Draw() {
    Sample();
    int64_t used = 0, books = 0, peak = 0;
    Memory_GetHeapUsage(&used, &books, &peak);
    ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Memory", &open)) {
        ImGui::Columns(1);
        const ImU32 frame = ImGui::GetColorU32(ImGuiCol_FrameBg), area = ImGui::GetColorU32(ImGuiCol_WindowBg);
        if (ImGui::CollapsingHeader("Memory##header", ImGuiTreeNodeFlags_DefaultOpen)) {
            ImGui::Columns(2);
            Row("Allocated memory", "%lld (0x%08llx) bytes %.2fMB", (long long)used, (unsigned long long)used,
                double(used) / kMegabyte);
            Row("Free memory", "%lld (0x%08llx) bytes %.2fMB", (long long)books, (unsigned long long)books,
                double(books) / kMegabyte);
            ImGui::Columns(1);
            const double top = std::max(Highest(inUse), Highest(overhead));
            if (Plot_Begin("Memory Graph", ImVec2(-1, 200), Limits(draws, top), frame, area)) {
                const double x0 = std::max(0, draws - 1000);
                Plot_LineValues("alloc", inUse.data(), int32_t(inUse.size()), x0, 1);
                Plot_LineValues("free", overhead.data(), int32_t(overhead.size()), x0, 1);
                Plot_End();
            }
        }
        if (ImGui::CollapsingHeader("Garbage Collector##header", ImGuiTreeNodeFlags_DefaultOpen)) {
            if (ImGui::Button("Force Collection")) GC_RequestCollection();
            ImGui::SameLine();
            if (ImGui::Button("Toggle GC")) GC_UserEnable = !GC_UserEnable;
            GCStats stats{};
            GC_GetStats(&stats);
            const bool valid = stats.generationCollected >= 0 && stats.generationCollected <= 4;
            ImGui::Columns(2);
            Row("GC Enabled", "%s", GC_UserEnable ? "true" : "false");
            Row("Objects Touched", "%d", int32_t(stats.objectsTouched));
            Row("Objects Collected", "%d", int32_t(stats.objectsCollected));
            Row("Traversal Time", "%lld", (long long)(valid ? stats.traversalTime : 0));
            Row("Collection Time", "%d", int32_t(stats.collectionTime));
            Row("GC Frame", "%d", int32_t(stats.gcFrame));
            Row("Generation Collected", "%d", int32_t(stats.generationCollected));
            for (int32_t g = 0; g <= 4; ++g) {
                char label[32];
                std::snprintf(label, sizeof label, "Generation %d", g);
                Row(label, "%d", GC_CountObjectsInGeneration(g));
            }
            ImGui::Columns(1);
            std::vector<double> t(touched.begin(), touched.end()), c(collected.begin(), collected.end());
            const double top = std::max(Highest(t), Highest(c));
            if (Plot_Begin("GC graph", ImVec2(-1, 200), Limits(draws, top), frame, area)) {
                const double x0 = std::max(0, draws - 1000);
                Plot_LineValues("touched", t.data(), int32_t(t.size()), x0, 1);
                Plot_LineValues("collected", c.data(), int32_t(c.size()), x0, 1);
                Plot_End();
            }
        }
    }
    RecordCollapsed();
    ImGui::End();
    ++draws;
}
