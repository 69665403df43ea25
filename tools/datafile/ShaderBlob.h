#pragma once
// Builds the shader blobs of shader assets: the 52-byte header, the constant-buffer, uniform,
// sampler and input records with their names, then the program's bytecode from the shader
// assembler. The input records come from the program's input signature.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace datafile {

struct ShaderBlobSpec {
    struct ConstantBuffer {
        std::string name;
        uint32_t slot = 0;
        uint32_t size = 0;
    };
    struct Uniform {
        std::string name;
        uint32_t buffer = 0, offset = 0, size = 0, type = 0, columns = 1, rows = 1, elements = 0;
    };
    struct Sampler {
        std::string name;
        uint32_t reg = 0;
    };
    uint32_t firstWord = 0;
    std::vector<ConstantBuffer> buffers;
    std::vector<Uniform> uniforms;
    std::vector<Sampler> samplers;
};

// The blob for assembled program text; false with `error` set when the text does not assemble.
bool BuildShaderBlob(const ShaderBlobSpec& spec, std::string_view source, std::vector<uint8_t>* blob, std::string* error);
// The same around bytecode made elsewhere (signature read from it when it has one).
std::vector<uint8_t> BuildShaderBlobFromBytecode(const ShaderBlobSpec& spec, const std::vector<uint8_t>& bytecode);

}  // namespace datafile
