#include "VXAL/src/Audio_Groups.h"

// Until the group manager keeps group records, every group counts as loaded at full gain.
bool Audio_GroupIsLoaded(int32_t) { return true; }
float Audio_GroupGain(int32_t) { return 1.0f; }
