#pragma once
// Implementation types of the CPU device, shared by its units. Not installed for callers.
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/gpu/Bytecode.h"
#include "host/gpu/Device.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host::gpu {

// Case-insensitive comparison of semantic names.
bool semanticEquals(const char* a, const char* b);

// ---- formats (Formats.cpp) ----
namespace fmt {
// The format texels are kept in: block formats are decoded to Rgba8Unorm when uploaded.
Format storage(Format f);
bool isDepth(Format f);
bool isUnorm8x4(Format f); // Rgba8Unorm or Bgra8Unorm
void load(Format storageFormat, const uint8_t* texel, float out[4]);
void store(Format storageFormat, const float in[4], uint8_t* texel);
float halfToFloat(uint16_t h);
uint16_t floatToHalf(float f);
// Decodes one 4x4 block into 16 RGBA8 texels (row-major, 64 bytes).
void decodeBlock(Format f, const uint8_t* block, uint8_t out[64]);
uint32_t blockBytes(Format f); // 8 or 16
} // namespace fmt

// ---- resources ----
class BufferImpl final : public Buffer {
public:
    explicit BufferImpl(const BufferDesc& d) : desc_(d), data(d.size) {}
    ResourceKind kind() const override { return ResourceKind::Buffer; }
    const BufferDesc& desc() const override { return desc_; }
    BufferDesc desc_;
    std::vector<uint8_t> data;
    bool mapped = false;
};

struct MipLevel {
    uint32_t width, height, rowPitch;
    size_t offset;
};

class TextureImpl final : public Texture2D {
public:
    ResourceKind kind() const override { return ResourceKind::Texture2D; }
    const TextureDesc& desc() const override { return desc_; }
    uint8_t* texels(uint32_t level) { return data.data() + levels[level].offset; }
    const uint8_t* texels(uint32_t level) const { return data.data() + levels[level].offset; }
    TextureDesc desc_;
    Format storage = Format::Unknown;
    uint32_t texelBytes = 0;
    std::vector<MipLevel> levels;
    std::vector<uint8_t> data;
    uint32_t mappedLevels = 0; // bit per mapped level
    int targetBindings = 0;    // how many current target/depth slots hold it
    bool swapChainBuffer = false;
};

class TextureViewImpl final : public TextureView {
public:
    Resource* resource() const override { return tex.get(); }
    Ref<TextureImpl> tex;
    Format format = Format::Unknown;
    uint32_t firstMip = 0, mipCount = 1;
    bool depthAsRed = false; // R24 view of a depth texture
};
class TargetViewImpl final : public TargetView {
public:
    Resource* resource() const override { return tex.get(); }
    Ref<TextureImpl> tex;
    uint32_t mip = 0;
};
class DepthViewImpl final : public DepthView {
public:
    Resource* resource() const override { return tex.get(); }
    Ref<TextureImpl> tex;
    uint32_t mip = 0;
};

template <class Base, class Desc>
class StateImpl final : public Base {
public:
    explicit StateImpl(const Desc& d) : d_(d) {}
    const Desc& desc() const override { return d_; }
    Desc d_;
};
using BlendImpl = StateImpl<BlendState, BlendDesc>;
using DepthStencilImpl = StateImpl<DepthStencilState, DepthStencilDesc>;
using RasterizerImpl = StateImpl<RasterizerState, RasterizerDesc>;
using SamplerImpl = StateImpl<SamplerState, SamplerDesc>;

// ---- bytecode (Bytecode.cpp, Interpreter.cpp) ----
struct Operand {
    uint8_t file = 0;
    uint8_t swz[4] = {0, 1, 2, 3};
    bool neg = false, abs = false, rel = false;
    uint8_t relReg = 0, relComp = 0;
    uint8_t slot = 0;   // constant buffer slot
    uint32_t index = 0; // register (constant register for the constant file)
};
struct Instr {
    uint8_t op = 0;
    bool sat = false;
    uint8_t dfile = 0, mask = 0;
    uint16_t dindex = 0;
    uint8_t nsrc = 0;
    Operand src[3];
    uint32_t imm = 0;    // loop count; texture slot | sampler slot << 4
    uint32_t target = 0; // instruction index of the matching else/endif/endloop/loop
};
struct Bytecode {
    bc::Stage stage = bc::kVertex;
    uint32_t inputs = 0, outputs = 0, temps = 0;
    std::vector<SignatureEntry> signature;
    std::vector<std::array<uint32_t, 4>> literals;
    std::vector<Instr> code;
};
// Validates a blob completely; on failure `error` says what is wrong.
bool parseBytecode(const void* data, size_t size, Bytecode* out, std::string* error);

class PixelResources;
struct ShadeEnv {
    const ConstantData* constants = nullptr; // 14 slots
    const PixelResources* resources = nullptr;
};
// Runs the program on 4 lanes. in/out: [register][component][lane]. `live` gets discards.
void runBytecode(const Bytecode& p, const ShadeEnv& env, const float (*in)[4][4], const float (*pos)[4],
                 float (*out)[4][4], uint8_t live[4]);

// ---- programs ----
class VertexProgramImpl final : public VertexProgram {
public:
    uint32_t inputCount() const override { return uint32_t(signature.size()); }
    const SignatureEntry& input(uint32_t i) const override { return signature[i]; }
    std::vector<SignatureEntry> signature;
    uint32_t inputRegs = 0, outputs = 1;
    NativeVertexProgramDesc native;
    std::unique_ptr<Bytecode> code;
    uint32_t serial = 0; // creation number, for the draw log
};
class PixelProgramImpl final : public PixelProgram {
public:
    uint32_t inputs = 0, targets = 1;
    bool packed = false;
    bool readsPosition = true;
    NativePixelProgramDesc native;
    std::unique_ptr<Bytecode> code;
    uint32_t serial = 0; // creation number, for the draw log
};

struct LayoutElement {
    std::string semantic; // upper case
    uint32_t index;
    Format format;
    uint32_t slot, offset;
};
class InputLayoutImpl final : public InputLayout {
public:
    std::vector<LayoutElement> elements;
};

// Textures and samplers as one draw sees them.
class PixelResources {
public:
    const TextureViewImpl* views[kTextureSlots] = {};
    const SamplerDesc* samplers[kTextureSlots] = {};
    bool reference = false; // use the plain per-lane sampling paths
};

// What the row-span path tells the sampler about a batch (PixelBatch::internal). An
// interpolated component c is, at column i and row j of the tables, col[c][i] + row[c][j]
// (i, j counted from qx0, qy0). When u does not vary with y and v not with x, a point
// sample's texel column depends on the pixel's column alone and its row on the pixel's
// row, so texel offsets are worked out once per column and row.
constexpr int kSpanCols = 68, kSpanRows = 66;
struct SpanBatchInfo {
    const float* in = nullptr; // lanes of component c: in + c * kMaxBatchLanes
    uint64_t alongX = 0;       // components that vary along x only (y slope 0)
    uint64_t alongY = 0;       // components that vary along y only (x slope 0)
    const float (*col)[kSpanCols] = nullptr;
    const float (*row)[kSpanRows] = nullptr;
    int cols = 0, rows = 0, qx0 = 0, qy0 = 0;
    int runs = 0;
    const int32_t *runX = nullptr, *runY = nullptr, *runLane = nullptr, *runLen = nullptr;
    const float* planes = nullptr; // the primitive's: value at its origin, x slope, y slope
    int originX = 0, originY = 0;  // the primitive's first pixel
    // The sampler's cache of texel offsets, for one key (compared as bytes).
    struct Key {
        float planes[6];
        const void* texture;
        const void* sampler;
        uint32_t level;
        int32_t origin[6];
    };
    struct Cache {
        bool valid = false;
        Key key;
        int32_t colOffset[kSpanCols];
        int32_t rowOffset[kSpanRows];
    };
    Cache* cache = nullptr;
};

// ---- sampling (Sampler.cpp) ----
enum class LodMode { Implicit, Bias, Level };
// Samples one quad: u, v per lane; lod holds the bias or level per lane.
void sampleQuad(const PixelResources& r, int texSlot, int samplerSlot, const float u[4], const float v[4], LodMode mode,
                const float lod[4], float out[4][4]);

const SamplerDesc& defaultSampler();

// The texel column (or row) a point sample at `coord` reads along an axis of `size`
// texels, wrapping or clamping, exactly as sampleBatchPacked's byte path finds it.
int32_t pointTexel(float coord, int32_t size, bool wrap);

#if defined(__SSE2__)
// floor() of four coordinates as safe integers, as pointTexel computes it: clamped to
// +-2^24 first, NaN to the low end.
inline __m128i floor4(__m128 v) {
    v = _mm_min_ps(_mm_max_ps(v, _mm_set1_ps(-16777216.0f)), _mm_set1_ps(16777216.0f));
    __m128i i = _mm_cvttps_epi32(v);
    return _mm_add_epi32(i, _mm_castps_si128(_mm_cmplt_ps(v, _mm_cvtepi32_ps(i))));
}
#endif

} // namespace host::gpu
