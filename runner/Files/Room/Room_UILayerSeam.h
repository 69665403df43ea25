#pragma once
// What layer elements and layers need of UI layers (defined with the UI layers): an element a UI
// layer placed carries its UI-layer element in uiItem; layers of kinds 2 and 4 belong to one.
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
// The offsets of the layer's UI layer (axis 0 x, 1 y): false when it has none.
bool UILayer_GetLayerOffset(const CRoomLayer* layer, int32_t axis, float* out);
bool UILayer_SetLayerOffset(const CRoomLayer* layer, int32_t axis, float value);
// The node index of the root of the UI layer of that name (exact case), -1 when none.
int32_t UILayer_RootNodeByName(const char* name);
