#include "Files/Graphics/Graphics_Lights.h"

DrawLightTable DrawLights = {{}, 0xFF000000u, 0};
