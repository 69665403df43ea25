#include "Files/IO/IO_Events.h"

#include <unordered_set>

#include "Files/Debug/Profiler.h"
#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/Function/Vexa_Functions.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/Graphics_Port.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/IO/Gesture_Main.h"
#include "Files/IO/IO_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_EventInstances.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Trace.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Win32/Win32_Window.h"
#include "host/window/Window.h"

uint32_t g_LegacyJoystickFlags = 0x10000;

namespace {

constexpr int32_t kKeyboardEvent = 5, kMouseEvent = 6, kKeyPressEvent = 9, kKeyReleaseEvent = 10;
constexpr int32_t kMouseEnter = 10, kMouseLeave = 11;

bool NoLegacyJoystick(int32_t, LegacyJoystickPosition*) { return false; }
LegacyJoystickReader g_LegacyReader = NoLegacyJoystick;
bool g_LegacyJoysticksUsed = false, g_LegacyJoysticksCounted = false;

void PerformOnAll(int32_t type, int32_t k) {
    int64_t stamp = g_PassCounter++;
    ForEventInstances(type, k, stamp, INSTANCE_NOT_LIVE, [&](CInstance* i) { PerformInstanceEvent(i, i, type, k); });
}

// The mouse positions every hit test of one mouse phase uses.
struct MousePoint {
    int32_t roomX, roomY;      // through the views
    int32_t windowX, windowY;  // client pixels
};

MousePoint ReadMousePoint() {
    return {Window_ViewsMouseGetX(0), Window_ViewsMouseGetY(0), Window_MouseGetX(), Window_MouseGetY()};
}

bool MouseInside(CInstance* instance, const MousePoint& m) {
    float x = float(m.roomX), y = float(m.roomY);
    if (instance->instanceFlags & INSTANCE_COLLISION_SPACE_2) {
        x = TransformMouseX(float(m.windowX), float(m.windowY));
        y = TransformMouseY(float(m.windowX), float(m.windowY));
    } else if (instance->instanceFlags & INSTANCE_COLLISION_SPACE_1) {
        Mouse_ViewSpacePoint(m.windowX, m.windowY, &x, &y);
    }
    return instance->CollisionPoint(x, y, true);
}

void PerformUnderMouse(int32_t k, const MousePoint& m) {
    int64_t stamp = g_PassCounter++;
    ForEventInstances(kMouseEvent, k, stamp, INSTANCE_NOT_LIVE, [&](CInstance* i) {
        if (MouseInside(i, m)) PerformInstanceEvent(i, i, kMouseEvent, k);
    });
}

void EnterLeave(const MousePoint& m) {
    int64_t stamp = g_PassCounter++;
    std::unordered_set<CInstance*> visited;
    for (int32_t k : {kMouseEnter, kMouseLeave}) {
        ForEventInstances(kMouseEvent, k, stamp, INSTANCE_NOT_LIVE, [&](CInstance* i) {
            if (!visited.insert(i).second) return;
            uint16_t now = MouseInside(i, m) ? 1 : 2;
            i->hoverState = uint16_t(((i->hoverState & 3) ^ now) << 2 | now);
        });
    }
    stamp = g_PassCounter++;
    ForEventInstances(kMouseEvent, kMouseEnter, stamp, INSTANCE_NOT_LIVE, [&](CInstance* i) {
        if ((i->hoverState & 4) && (i->hoverState & 1)) PerformInstanceEvent(i, i, kMouseEvent, kMouseEnter);
    });
    stamp = g_PassCounter++;
    ForEventInstances(kMouseEvent, kMouseLeave, stamp, INSTANCE_NOT_LIVE, [&](CInstance* i) {
        if ((i->hoverState & 8) && (i->hoverState & 2)) PerformInstanceEvent(i, i, kMouseEvent, kMouseLeave);
    });
}

bool LegacyJoysticksUsed() {
    if (g_LegacyJoysticksCounted) return g_LegacyJoysticksUsed;
    int32_t count = 0;
    for (auto [first, last] : {std::pair{16, 19}, {21, 28}, {31, 34}, {36, 43}})
        for (int32_t k = first; k <= last; ++k) count += ObjectLists_Get(kMouseEvent, k).count;
    g_LegacyJoysticksUsed = count > 0;
    g_LegacyJoysticksCounted = true;
    return g_LegacyJoysticksUsed;
}

void CheckPresence() {
    for (int32_t j = 0; j < 2; ++j) {
        LegacyJoystickPosition position{};
        if (g_LegacyReader(j, &position)) g_LegacyJoystickFlags |= 1u << j;
        else g_LegacyJoystickFlags &= ~(1u << j);
    }
}

}  // namespace

void Event_PerformKeyboardSubtype(int32_t k) { PerformOnAll(kKeyboardEvent, k); }
void Event_PerformKeyPressSubtype(int32_t k) { PerformOnAll(kKeyPressEvent, k); }
void Event_PerformKeyReleaseSubtype(int32_t k) { PerformOnAll(kKeyReleaseEvent, k); }
void Event_PerformMouseSubtype(int32_t k) { PerformOnAll(kMouseEvent, k); }

void HandleKeyboard() {
    RunTrace("HandleKeyboard");
    if (DebugOverlay_WantsKeyboard()) return;
    const FrameInput& f = g_FrameInput;
    bool held = f.anyKeyHeld || f.anyKeyPressed, pressed = f.anyKeyPressed, released = f.anyKeyReleased;
    for (int32_t k = 8; k < kKeyCount; ++k) {
        if (f.keyDown[k] || f.keyPressed[k]) {
            Event_PerformKeyboardSubtype(k);
            held = true;
            if (f.keyPressed[k]) {
                Event_PerformKeyPressSubtype(k);
                pressed = true;
            }
        }
        if (f.keyReleased[k]) {
            Event_PerformKeyReleaseSubtype(k);
            released = true;
        }
    }
    Event_PerformKeyboardSubtype(held ? 1 : 0);
    Event_PerformKeyPressSubtype(pressed ? 1 : 0);
    Event_PerformKeyReleaseSubtype(released ? 1 : 0);
}

void Mouse_ViewSpacePoint(int32_t windowX, int32_t windowY, float* x, float* y) {
    if (g_CurrentRoom && g_CurrentRoom->enableViews) {
        int32_t rx = 0, ry = 0;
        RoomView* view = Port_FindViewAtWindowPos(windowX, windowY, &rx, &ry, true);
        CViewCamera* camera = view ? CViewCameraManager::GetCamera(view->cameraID) : nullptr;
        if (camera) {
            *x = float(rx) - camera->GetViewX();
            *y = float(ry) - camera->GetViewY();
            return;
        }
    }
    int32_t rx = 0, ry = 0;
    View_WindowToRoom(windowX, windowY, &rx, &ry, false);
    *x = float(rx);
    *y = float(ry);
}

void Mouse_PerformInstanceEvent(int32_t k) { PerformUnderMouse(k, ReadMousePoint()); }

void Mouse_HandleEnterLeave() { EnterLeave(ReadMousePoint()); }

void HandleMouse() {
    RunTrace("HandleMouse");
    if (!g_MainWindow || !g_MainWindow->IsVisible() || DebugOverlay_WantsMouse()) return;
    Profiler_Zone(PZ_HandleMouse);
    Gesture_Process();
    MousePoint m = ReadMousePoint();
    for (int32_t b = 1; b <= 3; ++b) {
        if (!IO_MouseButtonPressed(b, 0)) continue;
        PerformUnderMouse(3 + b, m);
        Event_PerformMouseSubtype(52 + b);
    }
    bool any = false;
    for (int32_t b = 1; b <= 3; ++b) {
        if (!IO_MouseButtonDown(b, 0) && !IO_MouseButtonPressed(b, 0)) continue;
        any = true;
        PerformUnderMouse(b - 1, m);
        Event_PerformMouseSubtype(49 + b);
    }
    if (!any) PerformUnderMouse(3, m);
    for (int32_t b = 1; b <= 3; ++b) {
        if (!IO_MouseButtonReleased(b, 0)) continue;
        PerformUnderMouse(6 + b, m);
        Event_PerformMouseSubtype(55 + b);
    }
    EnterLeave(m);
    if (IO_MouseWheelUp(0)) Event_PerformMouseSubtype(60);
    if (IO_MouseWheelDown(0)) Event_PerformMouseSubtype(61);
    Profiler_EndZone();
}

void Joystick_HandleEvents() {
    RunTrace("Joystick_HandleEvents");
    if (g_NoDirectInput || !LegacyJoysticksUsed()) return;
    if (g_LegacyJoystickFlags & 0x10000) {
        g_LegacyJoystickFlags &= ~0x10000u;
        CheckPresence();
    }
    if ((g_LegacyJoystickFlags & 3) == 0) return;
    for (int32_t j = 0; j < 2; ++j) {
        if (!(g_LegacyJoystickFlags & (1u << j))) continue;
        LegacyJoystickPosition p{};
        if (!g_LegacyReader(j, &p)) continue;
        int32_t base = j == 0 ? 16 : 31;
        if (p.x < 20000) Event_PerformMouseSubtype(base);
        if (p.x > 44000) Event_PerformMouseSubtype(base + 1);
        if (p.y < 20000) Event_PerformMouseSubtype(base + 2);
        if (p.y > 44000) Event_PerformMouseSubtype(base + 3);
        for (int32_t n = 1; n <= 8; ++n)
            if (p.buttons & (1u << (n - 1))) Event_PerformMouseSubtype(base + 4 + n);
    }
}

void Joystick_PollLegacy() {
    if (g_LegacyJoysticksCounted && g_LegacyJoysticksUsed) CheckPresence();
}

void Joystick_SetLegacyReader(LegacyJoystickReader reader) { g_LegacyReader = reader ? reader : NoLegacyJoystick; }

void Joystick_ResetLegacy() {
    g_LegacyJoystickFlags = 0x10000;
    g_LegacyJoysticksUsed = g_LegacyJoysticksCounted = false;
}
