#pragma once
// Shader programs as seen from C++: the register conventions shared by bytecode and
// native programs, and the batch interfaces through which native programs run.
//
// Vertex stage: input register r holds the vertex element fed by the input layout
// (missing components read as 0, 0, 0, 1); output 0 is the clip-space position and
// outputs 1.. are the varyings. Pixel stage: input v holds varying v + 1 of the vertex
// stage, interpolated with perspective correction; output t is the colour of render
// target t.
#include <cstdint>

namespace host::gpu {

constexpr int kMaxProgramInputs = 16;
constexpr int kMaxVaryings = 15; // vertex outputs 1..15, pixel inputs 0..14
constexpr int kMaxProgramOutputs = 16;
constexpr int kMaxSemanticLength = 31;

// One input of a vertex program: which register a semantic name and index arrive in.
struct SignatureEntry {
    char semantic[kMaxSemanticLength + 1] = {};
    uint32_t semanticIndex = 0;
    uint32_t reg = 0;
};

struct ConstantData {
    const uint8_t* data = nullptr; // null when nothing is bound
    uint32_t size = 0;
};

// A batch of vertices for a native vertex program, array-of-vec4 per register.
struct VertexBatch {
    int count = 0;
    const float (*in[kMaxProgramInputs])[4] = {};
    float (*out[kMaxProgramOutputs])[4] = {};
    ConstantData constants[14];
};

class PixelResources; // the textures and samplers of one draw (opaque)

// The most quads one PixelBatch holds, so programs can keep per-lane arrays on the stack.
constexpr int kMaxBatchQuads = 64;
constexpr int kMaxBatchLanes = kMaxBatchQuads * 4;

// A batch of 2x2 pixel quads for a native pixel program, structure-of-arrays: component
// c of input v for lane l is in[v][c][l]; lanes 4q..4q+3 are quad q's pixels (x, y),
// (x+1, y), (x, y+1), (x+1, y+1). Lanes outside the primitive are helpers: they are
// computed (so derivatives work) but never written. All lanes of a batch belong to one
// primitive, or to primitives of one draw whose attributes are the same functions of the
// pixel (the two triangles of a sprite). Programs, vertex and pixel, may run on several
// threads at once, so they must not keep state between calls except through their own
// thread-safe means.
struct PixelBatch {
    int quads = 0; // 1..kMaxBatchQuads
    const float* in[kMaxVaryings][4] = {};
    // Bit 4 * v + c set: component c of input v is the same in every lane of the batch (a
    // sprite's tint, say). All lanes still hold the value, so a program may ignore this; it
    // lets one compute a per-batch constant once. A program must give the same result
    // either way.
    uint64_t flat = 0;
    // Set only for programs that declare independentLanes: the lanes are then runs of
    // pixels along rows, in groups of four consecutive pixels of one row, with no helper
    // lanes except the padding at a run's end. Derivatives between lanes mean nothing, and
    // the device chooses this form only when no bound texture's sampling depends on them
    // (one mip level, not anisotropic, the same minifying and magnifying filter).
    bool spans = false;
    const float* position[4] = {}; // pixel centre x, y, depth z, 1/w
    // A program writes either float colours or, when it declares packed output, one
    // 0xAABBGGRR word per lane for each target (unorm bytes, red in the low byte).
    float* out[4][4] = {};
    uint32_t* outPacked[4] = {};
    uint8_t* live = nullptr; // per lane: non-zero = covered; set 0 to discard
    ConstantData constants[14];
    const PixelResources* resources = nullptr;
    const void* internal = nullptr; // the device's own, for its sampling functions
};

using NativeVertexFn = void (*)(const VertexBatch& batch, const void* user);
using NativePixelFn = void (*)(PixelBatch& batch, const void* user);

struct NativeVertexProgramDesc {
    NativeVertexFn fn = nullptr;
    const void* user = nullptr;
    const SignatureEntry* inputs = nullptr; // the input signature
    uint32_t inputCount = 0;
    uint32_t outputCount = 1; // position plus varyings
};

// What a native pixel program computes, when it is a shape the device knows.
enum class PixelProgramKind : uint32_t {
    General = 0, // anything: the device runs the function
    // Texture times vertex colour in bytes, the runner's textured shader: input 0 is the
    // colour, input 1 the texture coordinate (x, y), sampled from texture and sampler slot
    // 0 as sampleBatchPacked does; byte c of the output is round(texel_c * k_c / 255) with
    // k_c = round(clamp(colour_c, 0, 1) * 255) (0 for NaN). Needs packedOutput,
    // independentLanes, one target and at least 2 inputs. Where it can, the device skips the
    // function and samples, tints and blends in one loop; elsewhere (and on the reference
    // paths) it runs the function, which must give the same bytes.
    TexturedTinted = 1,
};

struct NativePixelProgramDesc {
    NativePixelFn fn = nullptr;
    const void* user = nullptr;
    uint32_t inputCount = 0;  // varyings read
    uint32_t targetCount = 1; // colours written
    bool packedOutput = false;
    bool readsPosition = false; // PixelBatch::position is filled only when asked for
    // The program treats every lane on its own (no differences between lanes, no use of the
    // quad layout), so the device may hand it row spans (PixelBatch::spans): far fewer
    // helper lanes and whole-row blending.
    bool independentLanes = false;
    PixelProgramKind kind = PixelProgramKind::General;
};

// Texture sampling for native pixel programs, over all lanes of a batch. `u` and `v` are
// arrays of batch.quads * 4 coordinates; the level of detail comes from each quad's
// derivatives. A slot with nothing bound reads (0, 0, 0, 0).
void sampleBatch(const PixelBatch& batch, int slot, const float* u, const float* v, float* out[4]);
// The same, giving unorm bytes 0xAABBGGRR per lane: the fast path for byte textures.
void sampleBatchPacked(const PixelBatch& batch, int slot, const float* u, const float* v, uint32_t* out);

} // namespace host::gpu
