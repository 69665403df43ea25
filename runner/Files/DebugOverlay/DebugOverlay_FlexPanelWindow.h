#pragma once
// The "FlexPanel" window: a flex-panel tree edited as JSON text and previewed as its laid-out
// rectangles.
#include <cstdint>
#include <string>

#include "Files/DebugOverlay/DebugOverlay_Window.h"

namespace kw::flex {
class Node;
}

class KWFlexPanelView : public KWDebugWindowBase {
public:
    KWFlexPanelView();
    ~KWFlexPanelView();
    void Draw() override;
    // Applies the text to the root (made first when none): the message, or none for "ok".
    void Apply();
    // The preview's extent: the largest right and bottom edges below the root, (-1, -1) when
    // the root has no children.
    void Extent(int32_t* width, int32_t* height) const;

    char* text;
    int32_t capacity = 16384;
    kw::flex::Node* root = nullptr;
    std::string message;
    bool hasMessage = false;
    bool needsApply = true;
};

// The initial layout text (744 bytes, CR LF line ends).
extern const char kFlexPanelInitialLayout[];
// The preview's colours, used in order and then again.
extern const uint32_t kFlexPanelPalette[14];
