#pragma once
// Assembler for the CPU device's shader bytecode: readable text in, a blob that
// Device::createVertexProgram / createPixelProgram accept out. The text form is
// described in host/gpu/Bytecode.md.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shaderasm {

// On failure returns false and sets `error` to "line N: what is wrong"; `blob` is untouched.
bool assemble(std::string_view source, std::vector<uint8_t>* blob, std::string* error);

}  // namespace shaderasm
