#pragma once
// The physics built-ins, registered in their fixed order.
void Physics_RegisterFunctions();

#include <cstdint>

class CInstance;
struct RValue;
// Appends a raycast hit struct to the result, making it an array.
void Physics_AddRaycastResult(RValue& result, CInstance* self, CInstance* other, double x1, double y1, double x2,
                              double y2, float normalX, float normalY, float fraction, int32_t instanceId);
