// Scripts that built code calls before their own code lands, each in one line:
//
//   KWL_SCRIPT_STANDIN(map_offset);
//
// A stand-in warns "<name> is not built yet" once and returns undefined. The change that
// builds a script deletes its line here; none is left once the game is complete.
#include "Game_Runtime.h"
