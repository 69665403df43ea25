#pragma once
// Sprite resource built-ins: the nine-slice settings of a sprite.
#include "Files/Code/Code_Function.h"

void F_sprite_nineslice_create(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_sprite_get_nineslice(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_sprite_set_nineslice(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
