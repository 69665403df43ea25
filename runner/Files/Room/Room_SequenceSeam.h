#pragma once
// What rooms need of the sequences: the room record's sequence list becomes one sequence element
// per valid index on a new "Sequence" layer (defined by the sequence manager).
#include <cstdint>

class CRoom;

// The room record's sequence list (an image offset; 0: none).
void SequenceManager_CreateRoomElements(CRoom* room, uint32_t sequenceList);
