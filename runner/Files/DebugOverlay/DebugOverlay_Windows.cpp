// The chain of built-in windows, in the order of the "Debug" menu.
#include <imgui.h>

#include "Files/DebugOverlay/DebugOverlay_FPSWindow.h"
#include "Files/DebugOverlay/DebugOverlay_LogWindow.h"
#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/DebugOverlay/DebugOverlay_Window.h"
#include "Files/DebugOverlay/DebugOverlay_Windows.h"
#include "Files/DebugOverlay/DebugView_Controls.h"

KWDebugWindowBase* g_DebugWindows = nullptr;

namespace {
class KWPendingWindow : public KWDebugWindowBase {
public:
    using KWDebugWindowBase::KWDebugWindowBase;
    void Draw() override {
        ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_FirstUseEver);
        if (ImGui::Begin(name, &open)) {
        }
        RecordCollapsed();
        ImGui::End();
    }
};
}  // namespace

void DebugOverlay_CreateWindows() {
    if (g_DebugWindows) return;
    KWDebugWindowBase* windows[] = {
        new KWFPSWindow(),
        new KWLogWindow(),
        new KWAudioWindow(),
        new KWMemoryView(),
        new KWTextureGroupView(),
        new KWTextureView(),
        new KWPendingWindow("FlexPanel", kDebugWindowFlexPanel),
        g_DebugViewControl ? g_DebugViewControl : (g_DebugViewControl = new KWDebugViewControl()),
    };
    for (size_t i = 0; i + 1 < sizeof windows / sizeof windows[0]; ++i) windows[i]->next = windows[i + 1];
    g_DebugWindows = windows[0];
}
