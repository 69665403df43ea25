#include "Files/DebugOverlay/DebugOverlay_Window.h"

#include <imgui.h>

#include <cstring>

#include "Files/DebugOverlay/DebugOverlay_Main.h"

namespace {
char* CopyName(const char* name) {
    size_t n = std::strlen(name) + 1;
    char* copy = new char[n];
    std::memcpy(copy, name, n);
    return copy;
}
}  // namespace

KWDebugWindowBase::KWDebugWindowBase(const char* windowName, uint32_t windowBit)
    : name(CopyName(windowName)), bit(windowBit) {}

KWDebugWindowBase::~KWDebugWindowBase() { delete[] name; }

void KWDebugWindowBase::SyncOpen() {
    if (bit) open = (bit & g_DebugOverlayMask & ~kDebugOverlayShown) != 0;
}

void KWDebugWindowBase::PrepareWindow() {
    ImGui::SetNextWindowCollapsed((bit & g_DebugOverlayMinimised & ~kDebugOverlayShown) != 0, ImGuiCond_Always);
    ImGui::SetNextWindowBgAlpha(g_DebugOverlayAlpha);
}

void KWDebugWindowBase::RecordCollapsed() {
    uint32_t own = bit & ~kDebugOverlayShown;
    if (ImGui::IsWindowCollapsed()) g_DebugOverlayMinimised |= own;
    else g_DebugOverlayMinimised &= ~own;
}

void KWDebugWindowBase::StoreOpen() {
    if (!bit) return;
    uint32_t own = bit & ~kDebugOverlayShown;
    if (open) g_DebugOverlayMask |= own;
    else g_DebugOverlayMask &= ~own;
}
