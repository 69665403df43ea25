#pragma once
// View ports: the room renderer copies the port rectangles of the current room's visible views
// here every frame, and mouse and touch positions (window client pixels) convert to room
// coordinates through them, their cameras and the letterbox bars of a kept aspect ratio.
// Main thread only.
#include <cstdint>

struct RoomView;

constexpr int kPortCount = 32;

struct ViewPort {
    uint8_t used;
    float viewX, viewY, viewWidth, viewHeight;  // the room rectangle the view shows
    float portX, portY, portWidth, portHeight;  // application-surface pixels
    float angle;                                // stored only
    int32_t targetSurface;                      // -1: the application surface
    int32_t cameraId;
};

extern ViewPort g_Ports[kPortCount];
extern int32_t g_PortsInUse;
// Keep the application surface's aspect ratio in the window (options bit 0x10, set when the
// display starts).
extern bool g_PortKeepAspect;

void Port_InitAll();
void Port_Set(int32_t index, float portX, float portY, float portWidth, float portHeight, float viewX, float viewY,
              float viewWidth, float viewHeight, float angle, int32_t targetSurface, int32_t cameraId);
void Port_Remove(int32_t index);

// The drawn area inside the window (back-buffer pixels).
void Window_GetLetterbox(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
// Writes nothing unless the port is in use and has a size.
void Port_WindowToRoom(int32_t index, int32_t wx, int32_t wy, int32_t* rx, int32_t* ry, bool useCamera);
void Port_RoomToWindow(int32_t index, float rx, float ry, int32_t* wx, int32_t* wy);
// Through the visible view under the point (the highest-numbered one), else the lowest; without
// views the window scaled to the room.
void View_WindowToRoom(int32_t wx, int32_t wy, int32_t* rx, int32_t* ry, bool useCamera);
// The highest-numbered visible view's port under the point, or -1.
int32_t Port_FindAtWindowPos(int32_t wx, int32_t wy);
// The view under the point and the point converted through it; null when none.
RoomView* Port_FindViewAtWindowPos(int32_t wx, int32_t wy, int32_t* rx, int32_t* ry, bool useCamera);

// Room positions of mouse devices 0..9 (0 for others) through the views.
int32_t Window_ViewsMouseGetX(int32_t device);
int32_t Window_ViewsMouseGetY(int32_t device);
// Mouse device 0 through one view's port; the window position itself when the port is unused.
int32_t Window_ViewMouseGetX(int32_t view);
int32_t Window_ViewMouseGetY(int32_t view);
