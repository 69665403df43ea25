#include "Files/DebugOverlay/imgui_impl_KW.h"

#include <imgui.h>

#include <cmath>

#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/Gamepad_XInput.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Form.h"

namespace {

// Virtual-key codes the GUI library is told about; the key-state index is the code itself.
bool IsGuiKey(int32_t vk) {
    switch (vk) {
    case 8: case 9: case 13: case 19: case 27: case 32: case 33: case 34: case 35: case 36:
    case 37: case 38: case 39: case 40: case 44: case 45: case 46:
    case 91: case 92: case 106: case 107: case 109: case 110: case 111:
    case 160: case 161: case 162: case 163: case 164: case 165:
    case 186: case 187: case 188: case 189: case 190: case 191: case 192:
    case 219: case 220: case 221: case 222:
        return true;
    default:
        return (vk >= 48 && vk <= 57) || (vk >= 65 && vk <= 90) || (vk >= 96 && vk <= 105) || (vk >= 112 && vk <= 123);
    }
}

constexpr float kStickDeadZone = 0.1f;

void UpdateGamepad(ImGuiIO& io) {
    int32_t pad = -1;
    GamepadDevice* device = XInput_IsLoaded() && g_DebugOverlayGamepadEnabled ? DebugOverlay_ChooseGamepad(&pad) : nullptr;
    if (!device) {
        io.BackendFlags &= ~ImGuiBackendFlags_HasGamepad;
        return;
    }
    // 1.86's navigation has no Start, Back, stick clicks or right stick: those are not fed.
    static const struct {
        int32_t code;
        ImGuiNavInput input;
    } kButtons[] = {
        {32771, ImGuiNavInput_Menu},      {32770, ImGuiNavInput_Cancel},    {32772, ImGuiNavInput_Input},
        {32769, ImGuiNavInput_Activate},  {32783, ImGuiNavInput_DpadLeft},  {32784, ImGuiNavInput_DpadRight},
        {32781, ImGuiNavInput_DpadUp},    {32782, ImGuiNavInput_DpadDown},  {32773, ImGuiNavInput_FocusPrev},
        {32774, ImGuiNavInput_FocusNext}, {32775, ImGuiNavInput_TweakSlow}, {32776, ImGuiNavInput_TweakFast},
    };
    for (const auto& b : kButtons)
        if (device->ButtonCheck(TranslateGamepadButton(pad, b.code))) io.NavInputs[b.input] = 1.0f;
    auto axis = [&](int32_t code) {
        float v = device->AxisValue(Gamepad_AxisIndex(pad, code));
        return std::fabs(v) <= kStickDeadZone ? 0.0f : v;
    };
    const float x = axis(32785), y = axis(32786);
    if (x < 0) io.NavInputs[ImGuiNavInput_LStickLeft] = -x;
    if (x > 0) io.NavInputs[ImGuiNavInput_LStickRight] = x;
    if (y < 0) io.NavInputs[ImGuiNavInput_LStickUp] = -y;
    if (y > 0) io.NavInputs[ImGuiNavInput_LStickDown] = y;
    io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
}

}  // namespace

GamepadDevice* DebugOverlay_ChooseGamepad(int32_t* padOut) {
    for (int32_t pad = 0; pad < g_GamepadCount; ++pad) {
        GamepadDevice* device = Gamepad_Slot(pad);
        if (!device || !device->connected) continue;
        if (g_DebugOverlayGamepadIndex != -1 && g_DebugOverlayGamepadIndex != pad) continue;
        *padOut = pad;
        return device;
    }
    return nullptr;
}

int32_t DebugOverlay_KeyFromVirtualKey(int32_t virtualKey) { return IsGuiKey(virtualKey) ? virtualKey : -1; }

void DebugOverlay_InitPlatform() {
    ImGuiIO& io = ImGui::GetIO();
    io.BackendPlatformName = "imgui_impl_KW";
    io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
    static const struct {
        ImGuiKey key;
        int32_t vk;
    } kMap[] = {
        {ImGuiKey_Tab, 9},       {ImGuiKey_LeftArrow, 37}, {ImGuiKey_RightArrow, 39}, {ImGuiKey_UpArrow, 38},
        {ImGuiKey_DownArrow, 40}, {ImGuiKey_PageUp, 33},   {ImGuiKey_PageDown, 34},   {ImGuiKey_Home, 36},
        {ImGuiKey_End, 35},      {ImGuiKey_Insert, 45},    {ImGuiKey_Delete, 46},     {ImGuiKey_Backspace, 8},
        {ImGuiKey_Space, 32},    {ImGuiKey_Enter, 13},     {ImGuiKey_Escape, 27},     {ImGuiKey_KeyPadEnter, 13},
        {ImGuiKey_A, 'A'},       {ImGuiKey_C, 'C'},        {ImGuiKey_V, 'V'},         {ImGuiKey_X, 'X'},
        {ImGuiKey_Y, 'Y'},       {ImGuiKey_Z, 'Z'},
    };
    for (const auto& m : kMap) io.KeyMap[m.key] = m.vk;
}

void DebugOverlay_UpdateInput() {
    ImGuiIO& io = ImGui::GetIO();
    const float scale = g_DebugOverlayScale > 0 ? g_DebugOverlayScale : 1.0f;
    io.DisplaySize = ImVec2(float(g_WindowWidth) / scale, float(g_WindowHeight) / scale);
    // The library needs time to pass between frames; a frame of no length counts as 1 µs.
    io.DeltaTime = delta_time > 0 ? float(double(delta_time) / 1000000.0) : 1e-6f;

    io.MousePos = ImVec2(float(g_FrameInput.mouseX) / scale, float(g_FrameInput.mouseY) / scale);
    for (int32_t b = 0; b < 3; ++b) io.MouseDown[b] = IO_MouseButtonDown(b + 1, 0) != 0;
    io.MouseWheelH = IO_MouseWheelDeltaX(0);
    io.MouseWheel = IO_MouseWheelDeltaY(0);

    // Modifiers follow the keys every frame, so a released Ctrl never stays held in the GUI.
    io.KeyCtrl = IO_KeyDown(17) != 0;
    io.KeyShift = IO_KeyDown(16) != 0;
    io.KeyAlt = IO_KeyDown(18) != 0;
    io.KeySuper = IO_KeyDown(91) != 0 || IO_KeyDown(92) != 0;
    for (int32_t vk = 0; vk < 256; ++vk) {
        int32_t key = DebugOverlay_KeyFromVirtualKey(vk);
        if (key >= 0) io.KeysDown[key] = IO_KeyDown(vk) != 0;
    }
    UpdateGamepad(io);
}
