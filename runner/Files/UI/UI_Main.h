#pragma once
// Stand-in for the UI layers until they land.
#include <cstdint>

void UILayer_CreateAll();
void UILayer_DestroyAll();
void UILayer_ClearPending();
void UILayer_Layout();
// Lays the UI layers of a region (2 view space, 4 screen space) out over a rectangle.
void UILayer_LayoutAll(float x0, float y0, float x1, float y1, int32_t region);
// Registers the flexpanel_* built-ins in their fixed order.
void FlexPanel_RegisterFunctions();
