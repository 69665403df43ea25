#pragma once
// The room draw pass: one frame of the running room drawn view by view into the application
// surface, then the surface copied to the window, the GUI pass in window space, the
// surface-stack check and the cursor. Also the per-frame update of views and ports and the
// camera set-up for an area (with its cache), which the surface stack uses when it restores a
// target. Main thread only.
#include <cstdint>

class CViewCamera;
class D3DTexture;

// The area of the room (or of GUI space) the current pass covers: x0, y0, x1, y1.
extern float g_VisibleRect[4];
// True while the room draw pass draws the GUI pass.
extern bool g_DrawingGUI;
// The camera the pass made active: the view's in the view loop, the default one without
// views, -1 outside.
extern int32_t g_CurrentViewCameraId;
// The view being drawn (view_current); 0 outside the view loop.
extern int32_t g_CurrentView;
// Set while the current view draws into a surface of its own.
extern D3DTexture* g_ViewSurfaceActive;
// The cursor's image index (its sprite is g_CursorSprite, Variable_BuiltIn.h); the frame
// advances it.
extern int32_t g_CursorImage;
// Microseconds spent this frame in the application surface's target reset and in the per-view
// clears; the debug overlay reads and zeroes it.
extern int64_t g_DrawClearTime;

void DrawRoom();
// Draws one view (or the whole room): depth and stencil cleared when the room clears the
// display, Draw Begin, the layers, Draw End.
void DrawTheRoom(const float rect[4], float width, float height);
// Per frame: the visible views' cameras update, the ports are registered again, and the port
// scale becomes the application surface over the ports' extent.
void Views_Update();

// Gives the camera the view and projection that show the area (centred, turned by the angle
// in degrees) and applies it; the area becomes the graphics layer's view area. 2-D set-ups
// come from a cache of the last 16 areas. Nothing for a null camera.
void Camera_ApplyToViewport(float x, float y, float width, float height, float angle, CViewCamera* camera);
// Applies the default camera to the area and makes it the active camera; answers the camera
// that was active before.
CViewCamera* View_ApplyCurrentCamera(float x, float y, float width, float height, float angle);
// Empties the camera cache (game restart, tests).
void Camera_ClearCache();
