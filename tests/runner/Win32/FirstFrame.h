#pragma once
// Presents one frame through a display made for the main window, as the first frame of a run,
// then lets the display go.
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Win32/Win32_Window.h"

inline void PresentFirstFrame() {
    GR_ResetPresentState();
    GR_D3D_InitDisplay(g_MainWindow, g_WindowWidth, g_WindowHeight, 0);
    g_DisplayResetCountdown = 0;
    Flip();
    GR_D3D_Shutdown();
}
