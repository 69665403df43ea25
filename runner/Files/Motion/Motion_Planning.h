#pragma once
// Settings of potential-field stepping, shared by every instance and kept until changed. The
// stepping itself is CInstance::MpLinearStep and its neighbours (Motion_Planning.cpp).
#include <cstdint>

struct MpPotentialSettings {
    float maxRotation = 30;  // largest change of direction one step may make, in degrees
    float rotationStep = 10; // how far the tried directions move away from the goal direction
    float aheadFactor = 3;   // how many step lengths ahead a direction must be free
    bool onSpot = true;      // turn on the spot by maxRotation when no direction works
};
extern MpPotentialSettings g_MpPotentialSettings;

// Each value is raised to at least 1.
void SetMpPotentialSettings(float maxRotation, float rotationStep, float aheadFactor, bool onSpot);
