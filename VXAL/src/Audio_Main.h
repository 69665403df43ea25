#pragma once
// The engine's lifecycle: initialisation, the per-frame tick, the sub-tick of the step and
// shutdown. Main thread only.
#include <cstdint>

uint32_t VXAL_Init();
uint32_t VXAL_Tick();
uint32_t VXAL_SubTick();
uint32_t VXAL_Quit();
