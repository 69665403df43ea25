// Stand-in for the sequence manager's room elements, weak so that the sequence manager replaces
// it by defining the real one: until then a room's sequence list makes no elements.
#include "Files/Room/Room_SequenceSeam.h"

__attribute__((weak)) void SequenceManager_CreateRoomElements(CRoom*, uint32_t) {}
