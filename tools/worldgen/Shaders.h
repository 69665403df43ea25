#pragma once
// The world's shaders: every shader of the manifest as a program for the CPU device that draws
// the batch with its texture and colour as they are, declaring the uniforms and samplers the
// game sets on it (so that it compiles and answers for them), then the distance-field text
// shaders.
#include <string>

namespace datafile {
class Writer;
}

namespace worldgen {

struct Manifest;

// Array uniforms (the game fills them with shader_set_uniform_f_array) hold this many
// four-float registers; the others one.
inline constexpr unsigned kArrayRegisters = 32;

// SHDR. False, with a message, when a program does not assemble.
bool WriteShaders(const Manifest& manifest, datafile::Writer& writer, std::string* error);

} // namespace worldgen
