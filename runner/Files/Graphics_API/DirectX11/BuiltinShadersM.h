#pragma once
// The programs of the built-in shaders, which stand in for the fixed-function pipeline when
// no user shader is active. They run as native programs of the device and read the constant
// buffers that StateManagerM uploads:
//   vertex slot 0, transforms: world (rows 0..3), world-view (4..7), world-view-projection
//     (8..11), row-major, positions multiplied as row vectors;
//   vertex slot 1, fog: int lighting, int fog, float fog start, float 1 / (end - start);
//   vertex slot 2, lights: ambient, then 8 directional and 8 point records of
//     (x, y, z, range) and (red, green, blue, alpha);
//   pixel slot 0: int fog, float3 fog colour, int alpha test, float reference.
//
// Vertex programs: A (position, normal, colour, texcoord; unlit), B (the same, lit), C
// (position, colour) and D (position, colour, texcoord). Each writes the clip position, the
// colour, the texture coordinate (A, B, D) and the fog amount, clamp((view z - start) *
// scale, 0, 1) when fog is on and 0 when off.
//
// B's lighting: n = the normal through the world matrix's upper 3x3, normalised; p = the
// position through the world matrix. light = ambient + for each directional light
// colour * max(0, n . -normalise(direction)) + for each point light within range
// colour * max(0, n . normalise(light - p)) * (1 - distance / range). The colour's red,
// green and blue are multiplied by clamp(light, 0, 1); alpha stays.
//
// Pixel programs, all with packed output and independent lanes: the textured one samples
// the base texture (stage 0) in bytes and tints it, byte c = round(texel_c * k_c / 255) with
// k_c = round(clamp(colour_c, 0, 1) * 255) (the device's textured-tinted shape); the colour
// one takes the colour as bytes. Then the alpha test discards alpha <= reference (the test
// is always "greater"), and fog mixes red, green and blue towards the fog colour by the
// fog amount. A fast variant of the textured program does only the tint and declares the
// textured-tinted kind so the device may fuse it; it serves while fog and alpha test are off.
#include <cstdint>

namespace host::gpu {
struct NativeVertexProgramDesc;
struct NativePixelProgramDesc;
}  // namespace host::gpu

enum BuiltinVertexProgram : int32_t { kBuiltinVS_A, kBuiltinVS_B, kBuiltinVS_C, kBuiltinVS_D, kBuiltinVSCount };
enum BuiltinPixelProgram : int32_t {
    kBuiltinPS_Textured,  // A, B and D with fog or alpha test
    kBuiltinPS_Colour,    // C
    kBuiltinPS_Tinted,    // D's fast form
    kBuiltinPSCount
};

host::gpu::NativeVertexProgramDesc BuiltinShader_VertexDesc(BuiltinVertexProgram which);
host::gpu::NativePixelProgramDesc BuiltinShader_PixelDesc(BuiltinPixelProgram which);
