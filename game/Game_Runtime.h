#pragma once
// The game's one door into the runner. Units under game/scripts, game/objects, game/rooms and
// game/constants include this header, the asset index headers (Game_Asset_<kind>.h) and the
// game's own headers, and nothing else of the runner: what compiled game code may touch is
// what these declare. The check game_include_check (tests/game) holds the rule, and the header
// is precompiled for the game target, so that the game's many small units parse it once.
//
// Through it: the registration macros (Game_Registry.h), asset references (Game_Assets.h),
// values and their operators, built-in calls and variable slots (Code_Compiled.h), script errors,
// structs, methods and instances. A unit that needs more of the runner adds it here, where the
// next person sees it.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Variable.h"
#include "Game_Assets.h"
#include "Game_Registry.h"
