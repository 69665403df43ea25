// A unit that goes around the game's door: game_include_check must refuse it.
#include <SDL2/SDL.h>

#include "Files/Code/Code_RValue.h"
#include "Game_Runtime.h"
