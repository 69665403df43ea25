#pragma once
// The built-in overlay windows: one chain, in the order of the "Debug" menu. Each window's open
// flag and collapsed state are mirrored into the window mask and the minimised mask every drawn
// frame, so the menu, the built-ins and the close buttons act on the same bits.
#include <cstdint>

class KWDebugWindowBase {
public:
    KWDebugWindowBase(const char* name, uint32_t bit);
    // Not virtual: windows live until the process ends and are never deleted through the base.
    ~KWDebugWindowBase();
    KWDebugWindowBase(const KWDebugWindowBase&) = delete;
    KWDebugWindowBase& operator=(const KWDebugWindowBase&) = delete;

    // open = the window's bit in the window mask.
    virtual void SyncOpen();
    // Collapsed exactly when the minimised mask says so; background alpha from the settings.
    virtual void PrepareWindow();
    virtual void Draw() = 0;
    virtual void AfterDraw() {}
    // From inside the window: the GUI library's collapsed state into the minimised mask.
    virtual void RecordCollapsed();
    // open into the window mask.
    virtual void StoreOpen();

    KWDebugWindowBase* next = nullptr;
    char* name;
    bool open = false;
    uint32_t bit;
};

// The first window of the chain (null until the first overlay frame).
extern KWDebugWindowBase* g_DebugWindows;
// Creates the eight windows and chains them; once.
void DebugOverlay_CreateWindows();
