#pragma once
// What the surface stack needs of the room draw pass: the camera set-up for an area, the GUI
// pass's switch and projection, and the camera of the view being drawn. Stand-ins until the
// room draw pass lands: the area set-up rebuilds the camera every time (no camera cache, 2-D
// only), and the GUI projection is a plain orthographic one over the back buffer.
#include <cstdint>

class CViewCamera;

// True while the room draw pass draws the GUI pass.
extern bool g_DrawingGUI;
// The camera of the view being drawn (-1 none).
extern int32_t g_CurrentViewCameraId;

// Gives the camera the view and projection that show the area (centred, turned by the angle
// in degrees) and applies it; the area becomes the graphics layer's view area. Nothing for a
// null camera.
void Camera_ApplyToViewport(float x, float y, float width, float height, float angle, CViewCamera* camera);
// Applies the default camera to the area and makes it the active camera; answers the camera
// that was active before.
CViewCamera* View_ApplyCurrentCamera(float x, float y, float width, float height, float angle);
// Restores the GUI pass's viewport and projection.
void GUI_ApplyProjection();
