#pragma once
// The "Log" window: the console's text, the console's input line with its completion popup, and
// the "Clear" and "Copy" buttons.
#include "Files/DebugOverlay/DebugOverlay_Console.h"
#include "Files/DebugOverlay/DebugOverlay_Window.h"

class KWLogWindow : public KWDebugWindowBase {
public:
    KWLogWindow();
    void Draw() override;

    bool scrollToEnd = true;
    ConsoleState console;

private:
    void DrawInputLine();
    void DrawPopup();
    bool hovered = false;
    bool collapsed = false;
    float inputX = 0, inputY = 0;  // the input line's bottom-left corner
    float inputWidth = 0;
};
