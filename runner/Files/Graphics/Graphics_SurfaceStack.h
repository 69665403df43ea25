#pragma once
// The surface stack's part in camera destruction. Stand-in until surfaces land: there is no
// stack yet, so no saved entry can name a camera.
#include <cstdint>

// Every saved surface-stack entry that names the camera gets -2.
void SurfaceStack_ForgetCamera(int32_t cameraId);
