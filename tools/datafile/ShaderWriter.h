#pragma once
// The SHDR chunk: a slot list of shader records, each with its name, type word, the six blocks
// for other back ends, the Direct3D 11 vertex and pixel blocks (made with BuildShaderBlob),
// the vertex attribute names and, with bit 31 of the type, a version word and from version 1
// four (offset, size) blocks.
#include <cstdint>
#include <string>
#include <vector>

namespace datafile {

class Writer;

struct ShaderEntry {
    bool present = true;  // false leaves the slot empty (offset 0)
    std::string name;
    uint32_t type = 1;    // bits 0..30
    std::vector<uint8_t> otherBlocks[6];  // an empty block is written as offset 0
    std::vector<uint8_t> vertexBlock, pixelBlock;
    std::vector<std::string> attributes;
    bool hasVersion = false;  // sets bit 31 of the type word
    int32_t version = 1;
    std::vector<uint8_t> extraBlocks[4];  // written only from version 1
};

void WriteShaders(Writer& writer, const std::vector<ShaderEntry>& shaders);

}  // namespace datafile
