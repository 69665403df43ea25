#pragma once
// Run-time texture groups made from image files or buffers and a sprite definition.
#include <cstdint>

struct RValue;

// texturegroup_add: a new group of load type 3 named by the text of name, one texture per
// source (a buffer reference or a file in the save area or the bundle; an array of them or one),
// and the sprites of the definition (a struct, or JSON text). Raises the script error of the
// first fault; a group already registered stays, with what was made, for texturegroup_delete.
// The group's index.
int32_t TextureGroup_AddFromDefinition(const RValue* name, const RValue* sources, const RValue* definition);
