#pragma once
// The shader built-ins (the first rows of the "Shaders.." group) and the typed entries that
// compiled game code calls in their place.
#include <cstdint>

struct RValue;

void Shader_RegisterBuiltins();

// Index of the pending shader, -1 when none.
int32_t Fast_shader_current();
void Fast_shader_reset();
// -1 resets; an index outside the table raises "Illegal shader handle".
void Fast_shader_set(int32_t index);
// args: argc pointers, the uniform handle first, then up to four values.
void Fast_shader_set_uniform_f(int32_t argc, RValue** args);
void Fast_shader_set_uniform_i(int32_t argc, RValue** args);
