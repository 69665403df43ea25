#pragma once
// Input, login and file dialogs as GUI windows over the game frame, drawn with the debug
// overlay's renderer: the window forms of the host's dialogs. A modal dialog runs its own loop
// (messages, a GUI frame over the last game frame, present) until answered; a modeless one is
// drawn with every frame by the overlay's draw. Main thread only.

// Installs the forms with the host's dialogs (start-up, once the window and device are up); they
// draw only while a window and a device exist.
void DialogWindows_Install();
// How many dialog frames have been drawn so far, from any thread: something feeding a dialog
// keys from outside (a test's typist) waits on it for the dialog to have taken them, since a
// field that gains the focus only takes keys from the frame after.
unsigned DialogWindows_FramesDrawn();
// Whether the frame has a modeless dialog to draw.
bool DialogWindows_ModelessShown();
// Draws the modeless dialog into the open GUI frame and answers it when the player has.
void DialogWindows_DrawModeless();
