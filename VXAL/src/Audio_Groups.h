#pragma once
// What voices ask of the audio groups: whether a group's sounds may play, and its gain.
#include <cstdint>

bool Audio_GroupIsLoaded(int32_t groupId);
// The current gain of the group; 1 when there is no such group.
float Audio_GroupGain(int32_t groupId);
