#include "Files/Sound/Audio_BusStruct.h"

// Stand-in until the bus and effect structs land: the main bus has no script struct yet.
void Audio_CreateMainBusStruct() {}
