#pragma once
// UI layers and flex panels live in their own units (UILayer/UILayer_Main.h,
// FlexPanel/FlexPanel_Main.h), included here for the callers.
#include "Files/UI/FlexPanel/FlexPanel_Main.h"
#include "Files/UI/UILayer/UILayer_Main.h"
