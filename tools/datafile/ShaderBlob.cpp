#include "ShaderBlob.h"

#include <cstring>

#include "tools/shaderasm/Assembler.h"

namespace datafile {

namespace {

struct Input {
    std::string name;
    uint32_t index;
};

// The input signature of a vertex program blob: entries of 36 bytes from byte 20.
std::vector<Input> SignatureOf(const std::vector<uint8_t>& code) {
    std::vector<Input> inputs;
    if (code.size() < 20 || std::memcmp(code.data(), "KWSH", 4) != 0 || code[6] != 0) return inputs;
    uint32_t count = code[11];
    for (uint32_t i = 0; i < count && 20 + size_t(i + 1) * 36 <= code.size(); ++i) {
        const uint8_t* entry = code.data() + 20 + size_t(i) * 36;
        const char* name = reinterpret_cast<const char*>(entry + 4);
        inputs.push_back({std::string(name, strnlen(name, 32)), entry[1]});
    }
    return inputs;
}

void Put(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> BuildShaderBlobFromBytecode(const ShaderBlobSpec& spec, const std::vector<uint8_t>& bytecode) {
    std::vector<Input> inputs = SignatureOf(bytecode);
    const size_t buffersAt = 52, uniformsAt = buffersAt + spec.buffers.size() * 20,
                 samplersAt = uniformsAt + spec.uniforms.size() * 32, inputsAt = samplersAt + spec.samplers.size() * 12,
                 namesAt = inputsAt + inputs.size() * 20;
    std::vector<uint8_t> out(namesAt, 0);
    auto name = [&](const std::string& text) {
        auto at = uint32_t(out.size());
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
        return at;
    };
    Put(out, 0, spec.firstWord);
    Put(out, 4, uint32_t(spec.buffers.size()));
    Put(out, 8, uint32_t(spec.uniforms.size()));
    Put(out, 12, uint32_t(spec.samplers.size()));
    Put(out, 16, 0);
    Put(out, 20, uint32_t(inputs.size()));
    Put(out, 28, spec.buffers.empty() ? 0 : uint32_t(buffersAt));
    Put(out, 32, spec.uniforms.empty() ? 0 : uint32_t(uniformsAt));
    Put(out, 36, spec.samplers.empty() ? 0 : uint32_t(samplersAt));
    Put(out, 44, inputs.empty() ? 0 : uint32_t(inputsAt));
    for (size_t i = 0; i < spec.buffers.size(); ++i) {
        const auto& b = spec.buffers[i];
        size_t at = buffersAt + i * 20;
        Put(out, at, name(b.name));
        Put(out, at + 4, b.slot);
        Put(out, at + 16, b.size);
    }
    for (size_t i = 0; i < spec.uniforms.size(); ++i) {
        const auto& u = spec.uniforms[i];
        size_t at = uniformsAt + i * 32;
        Put(out, at, name(u.name));
        const uint32_t fields[] = {u.buffer, u.offset, u.size, u.type, u.columns, u.rows, u.elements};
        for (size_t f = 0; f < 7; ++f) Put(out, at + 4 + 4 * f, fields[f]);
    }
    for (size_t i = 0; i < spec.samplers.size(); ++i) {
        size_t at = samplersAt + i * 12;
        Put(out, at, name(spec.samplers[i].name));
        Put(out, at + 4, spec.samplers[i].reg);
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        size_t at = inputsAt + i * 20;
        Put(out, at, name(inputs[i].name));
        Put(out, at + 4, inputs[i].index);
    }
    while (out.size() % 4) out.push_back(0);
    Put(out, 24, uint32_t(bytecode.size()));
    Put(out, 48, bytecode.empty() ? 0 : uint32_t(out.size()));
    out.insert(out.end(), bytecode.begin(), bytecode.end());
    return out;
}

bool BuildShaderBlob(const ShaderBlobSpec& spec, std::string_view source, std::vector<uint8_t>* blob, std::string* error) {
    std::vector<uint8_t> code;
    if (!shaderasm::assemble(source, &code, error)) return false;
    *blob = BuildShaderBlobFromBytecode(spec, code);
    return true;
}

}  // namespace datafile
