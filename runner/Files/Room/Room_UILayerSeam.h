#pragma once
// What layer elements and layers need of UI layers. Until UI layers exist no layer has one, no
// element is placed by one (uiItem stays null), and these change nothing.
#include <cstdint>

struct CRoomLayer;

// The element's UI layer is laid out again, then the placing item's offset on one axis
// (0 horizontal, 1 vertical) grows by delta.
void UILayer_MoveItem(CRoomLayer* layer, void* item, int32_t axis, float delta);
// The placing item's scale on one axis.
void UILayer_ScaleItem(void* item, int32_t axis, float scale);
// The UI layer of that name laid out again for a layer of the kind (2 in the view area, 4 over
// the window); nothing when there is no such UI layer.
void UILayer_RelayoutByName(const char* name, int32_t kind);
