#include "Files/DebugOverlay/DebugOverlay_LogWindow.h"

#include <imgui.h>

#include <string>

#include "Files/DebugOverlay/DebugOverlay_Log.h"
#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Platform/Mutex.h"

KWLogWindow::KWLogWindow() : KWDebugWindowBase("Log", kDebugWindowLog) {}

void KWLogWindow::DrawInputLine() {
    ConsoleState& c = console;
    if (ImGui::IsWindowAppearing() || c.refocus) {
        ImGui::SetKeyboardFocusHere();
        c.refocus = false;
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    inputWidth = ImGui::GetContentRegionAvail().x - 12.0f * style.ItemSpacing.x;
    ImGui::PushItemWidth(inputWidth);
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackCompletion |
                                ImGuiInputTextFlags_CallbackHistory | ImGuiInputTextFlags_CallbackAlways;
    if (c.popupShown) flags |= ImGuiInputTextFlags_AlwaysOverwrite;
    const bool entered = ImGui::InputText("##Console", c.input, sizeof c.input, flags, Console_InputCallback, &c);
    ImGui::PopItemWidth();
    inputX = ImGui::GetItemRectMin().x;
    inputY = ImGui::GetItemRectMax().y;
    if (entered) {
        if (c.popupShown) {
            c.accepted = c.highlighted;
        } else {
            scrollToEnd = true;
            Console_RunLine(c, c.input);
            c.input[0] = '\0';
            c.refocus = true;
            c.historyCursor = nullptr;
            c.popupShown = false;
            c.highlighted = -1;
        }
    }
    if (c.accepted != -1) ImGui::SetKeyboardFocusHere(-1);
    if (ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows) && !ImGui::IsAnyItemActive() && !ImGui::IsMouseClicked(0)) {
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), true)) {
            c.popupShown = false;
            c.accepted = c.highlighted = -1;
            c.input[0] = '\0';
        }
        ImGui::SetKeyboardFocusHere(-1);
    }
}

void KWLogWindow::DrawPopup() {
    ConsoleState& c = console;
    if (!c.popupShown || collapsed) return;
    const float frame = ImGui::GetFrameHeightWithSpacing();
    ImGui::SetNextWindowPos(ImVec2(inputX, inputY), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(inputWidth - 60.0f, 4.0f * frame), ImGuiCond_Always);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_HorizontalScrollbar |
                                   ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoFocusOnAppearing;
    bool popupHovered = false;
    if (ImGui::Begin("input_popup", nullptr, flags)) {
        ImGui::PushAllowKeyboardFocus(false);
        for (size_t i = 0; i < c.candidates.size(); ++i) {
            ImGui::PushID(int(i));
            const bool selected = int32_t(i) == c.highlighted;
            if (selected) ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(1, 0, 0, 1));
            if (ImGui::Selectable(c.candidates[i], selected)) c.accepted = int32_t(i);
            if (selected) {
                ImGui::PopStyleColor();
                if (c.scrollToHighlight) {
                    ImGui::SetScrollHereY(0.5f);
                    c.scrollToHighlight = false;
                }
            }
            ImGui::PopID();
        }
        ImGui::PopAllowKeyboardFocus();
        popupHovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows);
    }
    ImGui::End();
    ImGui::PopStyleVar();
    if (!hovered && !popupHovered) c.popupShown = false;
}

void KWLogWindow::Draw() {
    ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_FirstUseEver);
    const bool shown = ImGui::Begin("console", &open);
    collapsed = !shown;
    if (shown) {
        DebugOverlay_LogMutex().Lock();
        const ImGuiStyle& style = ImGui::GetStyle();
        const float footer = style.ItemSpacing.y + ImGui::GetFrameHeightWithSpacing();
        ImGui::BeginChild("scrolling", ImVec2(0, -footer), false, ImGuiWindowFlags_HorizontalScrollbar);
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 1));
        ImGui::TextUnformatted(g_DebugOverlayLog.data(), g_DebugOverlayLog.data() + g_DebugOverlayLog.size());
        if (scrollToEnd) ImGui::SetScrollHereY(1.0f);
        ImGui::PopStyleVar();
        ImGui::EndChild();
        ImGui::Separator();
        DrawInputLine();
        ImGui::SameLine();
        if (ImGui::Button("Clear")) DebugOverlay_ClearLog();
        ImGui::SameLine();
        // The whole log goes on the clipboard.
        if (ImGui::Button("Copy")) ImGui::SetClipboardText(g_DebugOverlayLog.c_str());
        DebugOverlay_LogMutex().Unlock();
    }
    RecordCollapsed();
    hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows);
    ImGui::End();
    DrawPopup();
}
