// libFuzzer target for shader blobs: the input is a 4-byte length, the vertex blob of that
// length (cut at the end of the input) and the pixel blob (the rest). Both are parsed and,
// when they parse, made into device programs, tables and input layouts on a CPU device; no
// blob may make anything read past the input or write past a uniform. The normal test run
// replays the corpus through this function.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"
#include "Files/Shader/Shader_Main.h"
#include "Platform/MemoryManager.h"
#include "host/gpu/Device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static host::gpu::Ref<host::gpu::Device> device = [] {
        MemoryManager_Startup();
        host::gpu::DeviceOptions options;
        options.threads = 1;
        host::gpu::Ref<host::gpu::Device> made;
        host::gpu::createDevice(options, nullptr, 0, &made, nullptr);
        GR_D3D_SetDevice(made.get());
        return made;
    }();
    if (size < 4) return 0;
    uint32_t split;
    std::memcpy(&split, data, 4);
    size_t rest = size - 4;
    size_t vertexSize = split < rest ? split : rest;
    // Exact-size copies, so that the sanitizers catch a read past either blob.
    std::vector<uint8_t> vertex(data + 4, data + 4 + vertexSize), pixel(data + 4 + vertexSize, data + size);
    Shader shader;
    shader.type = data[size - 1] & 1;
    shader.vertexBlock = vertex.empty() ? nullptr : vertex.data();
    shader.vertexBlockReach = uint32_t(vertex.size());
    shader.pixelBlock = pixel.empty() ? nullptr : pixel.data();
    shader.pixelBlockReach = uint32_t(pixel.size());
    if (Shader_Compile(&shader)) {
        CompiledShader* compiled = g_CompiledShaders[size_t(shader.compiledIndex)];
        g_CurrentShader = &shader;
        float values[80];
        for (int i = 0; i < 80; ++i) values[i] = float(i);
        for (int32_t u = 0; u < int32_t(compiled->uniforms.size()); ++u) {
            for (int32_t n : {1, 3, 8, 20}) compiled->WriteUniform(u, values, n * 4);
            Shader_SetUniformMatrix(u, 1, values);
        }
        g_CurrentShader = nullptr;
        for (int32_t key : {16, 24, 36}) compiled->GetInputLayout(key);
        compiled->BindConstantBuffers();
        CompiledShaders_ReleaseAll();
        CompiledShaders_RecreateAll();
    }
    CompiledShaders_FreeAll();
    return 0;
}
