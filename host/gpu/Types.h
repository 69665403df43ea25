#pragma once
// Plain descriptions and enumerations of the CPU graphics device: formats, resource and
// view descriptions, state descriptions, viewports. No behaviour lives here.
#include <cstdint>

namespace host::gpu {

enum class Format : uint32_t {
    Unknown = 0,
    Rgba32Float, // 4 x float32
    Rgb32Float,  // vertex data only
    Rg32Float,   // vertex data only
    R32Float,
    Rgba16Float,
    R16Float,
    Rgba8Unorm, // bytes r, g, b, a
    Rgba8Uint,  // vertex data only
    Bgra8Unorm, // bytes b, g, r, a
    Bgra4Unorm, // 16-bit word: blue bits 0-3, green 4-7, red 8-11, alpha 12-15
    Rg8Unorm,
    R8Unorm,
    Bc1Unorm, // block-compressed; decoded when uploaded
    Bc2Unorm,
    Bc3Unorm,
    Bc7Unorm,
    R24G8Typeless,      // depth texture: 32-bit word, depth in bits 0-23, stencil in 24-31
    D24UnormS8Uint,     // depth view of an R24G8Typeless texture
    R24UnormX8Typeless, // sampled view of an R24G8Typeless texture (depth as red)
    R16Uint,            // index data only
    R32Uint,            // index data only
    Count
};

// Bytes per texel (per 4x4 block for block formats); 0 for Unknown.
uint32_t formatBytes(Format f);
bool formatIsBlock(Format f);

// Format capability bits answered by Device::checkFormatSupport.
enum FormatSupport : uint32_t {
    kSupportBuffer = 0x1,
    kSupportVertex = 0x8,
    kSupportIndex = 0x10,
    kSupportTexture2D = 0x20,
    kSupportMip = 0x100,
    kSupportSample = 0x200,
    kSupportRenderTarget = 0x4000,
    kSupportBlendable = 0x8000,
    kSupportDepthStencil = 0x10000,
    kSupportCpuLockable = 0x20000,
};

enum class Usage : uint32_t { Default = 0, Immutable = 1, Dynamic = 2, Staging = 3 };

enum BindFlags : uint32_t {
    kBindVertex = 0x1,
    kBindIndex = 0x2,
    kBindConstant = 0x4,
    kBindSampled = 0x8,
    kBindTarget = 0x20,
    kBindDepth = 0x40,
};

enum CpuAccess : uint32_t { kCpuWrite = 0x10000, kCpuRead = 0x20000 };

enum class MapKind : uint32_t { Read = 1, Write = 2, ReadWrite = 3, WriteDiscard = 4, WriteNoOverwrite = 5 };

struct BufferDesc {
    uint32_t size = 0;
    Usage usage = Usage::Default;
    uint32_t bind = 0;
    uint32_t cpuAccess = 0;
};

struct TextureDesc {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t mipLevels = 1; // 0 = the full chain down to 1x1
    uint32_t arraySize = 1; // must be 1
    Format format = Format::Unknown;
    uint32_t samples = 1; // must be 1: the device has no multisampling
    uint32_t quality = 0;
    Usage usage = Usage::Default;
    uint32_t bind = 0;
    uint32_t cpuAccess = 0;
};

// Initial data of one subresource (buffer, or one mip level of a texture). For block
// formats a row is a row of 4x4 blocks.
struct SubresourceData {
    const void* data = nullptr;
    uint32_t rowPitch = 0;
    uint32_t slicePitch = 0;
};

struct MappedSubresource {
    void* data = nullptr;
    uint32_t rowPitch = 0;
    uint32_t depthPitch = 0;
};

// A region: [left, right) x [top, bottom) x [front, back); for buffers bytes [left, right).
struct Box {
    uint32_t left = 0, top = 0, front = 0, right = 0, bottom = 1, back = 1;
};

// Views address mip levels of one texture. A Format of Unknown takes the texture's format.
struct TextureViewDesc {
    Format format = Format::Unknown;
    uint32_t mostDetailedMip = 0;
    uint32_t mipLevels = ~0u; // ~0u = all from mostDetailedMip
};
struct TargetViewDesc {
    Format format = Format::Unknown;
    uint32_t mipSlice = 0;
};
struct DepthViewDesc {
    Format format = Format::Unknown;
    uint32_t mipSlice = 0;
};

// Blend factors, operations, comparisons and stencil operations keep the runner's own
// numbering so that its values pass through unchanged.
enum class BlendFactor : uint32_t {
    Zero = 1,
    One = 2,
    SrcColor = 3,
    InvSrcColor = 4,
    SrcAlpha = 5,
    InvSrcAlpha = 6,
    DestAlpha = 7,
    InvDestAlpha = 8,
    DestColor = 9,
    InvDestColor = 10,
    SrcAlphaSat = 11,
    Constant = 14,
    InvConstant = 15
};
enum class BlendOp : uint32_t { Add = 1, Subtract = 2, RevSubtract = 3, Min = 4, Max = 5 };
enum class Compare : uint32_t {
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8
};
enum class StencilOp : uint32_t {
    Keep = 1,
    Zero = 2,
    Replace = 3,
    IncrSat = 4,
    DecrSat = 5,
    Invert = 6,
    Incr = 7,
    Decr = 8
};

enum ColorMask : uint8_t { kMaskRed = 1, kMaskGreen = 2, kMaskBlue = 4, kMaskAlpha = 8, kMaskAll = 15 };

struct TargetBlend {
    bool enable = false;
    BlendFactor src = BlendFactor::One, dst = BlendFactor::Zero;
    BlendOp op = BlendOp::Add;
    BlendFactor srcAlpha = BlendFactor::One, dstAlpha = BlendFactor::Zero;
    BlendOp opAlpha = BlendOp::Add;
    uint8_t writeMask = kMaskAll;
};
constexpr int kMaxTargets = 4;
struct BlendDesc {
    bool alphaToCoverage = false; // accepted, no effect without multisampling
    bool independent = false;     // false: target[0] applies to every target
    TargetBlend target[kMaxTargets];
};

struct StencilFace {
    StencilOp fail = StencilOp::Keep, depthFail = StencilOp::Keep, pass = StencilOp::Keep;
    Compare func = Compare::Always;
};
struct DepthStencilDesc {
    bool depthEnable = true;
    bool depthWrite = true;
    Compare depthFunc = Compare::Less;
    bool stencilEnable = false;
    uint8_t stencilReadMask = 0xFF;
    uint8_t stencilWriteMask = 0xFF;
    StencilFace front, back;
};

enum class FillMode : uint32_t { Wireframe = 2, Solid = 3 };
enum class CullMode : uint32_t { None = 1, Front = 2, Back = 3 };
struct RasterizerDesc {
    FillMode fill = FillMode::Solid;
    CullMode cull = CullMode::Back;
    bool frontCounterClockwise = false; // false: clockwise triangles on screen are front faces
    int32_t depthBias = 0;
    float depthBiasClamp = 0.0f;
    float slopeScaledDepthBias = 0.0f;
    bool depthClip = true;
    bool scissor = false;
    bool multisample = false;      // accepted, no effect
    bool antialiasedLines = false; // accepted, no effect
};

enum class FilterMode : uint32_t { Point = 0, Linear = 1 };
enum class AddressMode : uint32_t { Wrap = 1, Mirror = 2, Clamp = 3, Border = 4 };
struct SamplerDesc {
    FilterMode minFilter = FilterMode::Linear, magFilter = FilterMode::Linear, mipFilter = FilterMode::Linear;
    bool anisotropic = false; // overrides the three filters
    AddressMode addressU = AddressMode::Clamp, addressV = AddressMode::Clamp, addressW = AddressMode::Clamp;
    float mipBias = 0.0f;
    uint32_t maxAnisotropy = 1; // 1..16
    Compare compare = Compare::Never;
    float border[4] = {0, 0, 0, 0};
    float minLod = 0.0f;
    float maxLod = 3.402823466e38f;
};

enum class Topology : uint32_t {
    Undefined = 0,
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5
};

// One vertex element: read from vertex buffer `slot` at `offset` bytes into each vertex,
// and fed to the program input with the same semantic name (case-insensitive) and index.
struct InputElement {
    const char* semantic = nullptr;
    uint32_t semanticIndex = 0;
    Format format = Format::Unknown;
    uint32_t slot = 0;
    uint32_t offset = 0;
};
constexpr int kMaxVertexSlots = 8;
constexpr int kMaxInputElements = 32;

struct Viewport {
    float x = 0, y = 0, width = 0, height = 0, minDepth = 0, maxDepth = 1;
};
struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

enum ClearFlags : uint32_t { kClearDepth = 1, kClearStencil = 2 };

enum class FeatureLevel : uint32_t {
    L9_1 = 0x9100,
    L9_2 = 0x9200,
    L9_3 = 0x9300,
    L10_0 = 0xA000,
    L10_1 = 0xA100,
    L11_0 = 0xB000,
    L11_1 = 0xB100
};

constexpr int kTextureSlots = 8;
constexpr int kConstantSlots = 14;
constexpr uint32_t kMaxTextureSize = 16384;

} // namespace host::gpu
