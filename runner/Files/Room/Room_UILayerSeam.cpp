// Stand-ins, weak so that the UI layers replace them by defining the real ones.
#include "Files/Room/Room_UILayerSeam.h"

__attribute__((weak)) void UILayer_MoveItem(CRoomLayer*, void*, int32_t, float) {}
__attribute__((weak)) void UILayer_ScaleItem(void*, int32_t, float) {}
__attribute__((weak)) void UILayer_RelayoutByName(const char*, int32_t) {}
