#pragma once
// The CPU graphics device: resources, views, state objects, programs, input layouts and
// the immediate context that draws with them. Every call that can be given bad input
// returns a Result and leaves state unchanged on failure; Device::lastError() then holds
// a one-line explanation.
#include <cstddef>
#include <cstdint>

#include "host/gpu/Object.h"
#include "host/gpu/Program.h"
#include "host/gpu/Result.h"
#include "host/gpu/Types.h"

namespace host::gpu {

class Adapter;

enum class ResourceKind : uint32_t { Buffer = 1, Texture2D = 2 };

class Resource : public Object {
public:
    virtual ResourceKind kind() const = 0;
};
class Buffer : public Resource {
public:
    virtual const BufferDesc& desc() const = 0;
};
class Texture2D : public Resource {
public:
    virtual const TextureDesc& desc() const = 0;
};
class TextureView : public Object {
public:
    virtual Resource* resource() const = 0;
};
class TargetView : public Object {
public:
    virtual Resource* resource() const = 0;
};
class DepthView : public Object {
public:
    virtual Resource* resource() const = 0;
};
class BlendState : public Object {
public:
    virtual const BlendDesc& desc() const = 0;
};
class DepthStencilState : public Object {
public:
    virtual const DepthStencilDesc& desc() const = 0;
};
class RasterizerState : public Object {
public:
    virtual const RasterizerDesc& desc() const = 0;
};
class SamplerState : public Object {
public:
    virtual const SamplerDesc& desc() const = 0;
};
class InputLayout : public Object {};
class VertexProgram : public Object {
public:
    // The input signature: which semantic name and index each input register carries.
    virtual uint32_t inputCount() const = 0;
    virtual const SignatureEntry& input(uint32_t i) const = 0;
};
class PixelProgram : public Object {};

class Context;

struct DeviceOptions {
    int threads = 0; // rasteriser threads including the caller; 0 = one per core
    // Draw with the plain per-pixel paths instead of the SIMD span paths. The two give the
    // same bytes; tests draw both ways to prove it. Much slower.
    bool referencePaths = false;
    // Use the AVX2 forms of the integer pixel stages when the processor has them. They give
    // the same bytes as the SSE2 forms; tests draw both ways to prove it.
    bool avx2 = true;
};

class Device : public Object {
public:
    virtual FeatureLevel featureLevel() const = 0;
    virtual Context* immediateContext() = 0; // owned by the device
    virtual Result getAdapter(Ref<Adapter>* out) = 0;
    virtual int threadCount() const = 0;
    virtual const char* lastError() const = 0;

    // `init` is one entry for a buffer, or one per mip level for a texture (may be null).
    virtual Result createBuffer(const BufferDesc& desc, const SubresourceData* init, Ref<Buffer>* out) = 0;
    virtual Result createTexture2D(const TextureDesc& desc, const SubresourceData* init, Ref<Texture2D>* out) = 0;
    // A null description views the whole resource in its own format.
    virtual Result createTextureView(Resource* res, const TextureViewDesc* desc, Ref<TextureView>* out) = 0;
    virtual Result createTargetView(Resource* res, const TargetViewDesc* desc, Ref<TargetView>* out) = 0;
    virtual Result createDepthView(Resource* res, const DepthViewDesc* desc, Ref<DepthView>* out) = 0;

    virtual Result createBlendState(const BlendDesc& desc, Ref<BlendState>* out) = 0;
    virtual Result createDepthStencilState(const DepthStencilDesc& desc, Ref<DepthStencilState>* out) = 0;
    virtual Result createRasterizerState(const RasterizerDesc& desc, Ref<RasterizerState>* out) = 0;
    virtual Result createSamplerState(const SamplerDesc& desc, Ref<SamplerState>* out) = 0;

    // Programs from the device's bytecode (see host/gpu/Bytecode.md); the blob is validated
    // and copied, nothing in it is trusted.
    virtual Result createVertexProgram(const void* code, size_t size, Ref<VertexProgram>* out) = 0;
    virtual Result createPixelProgram(const void* code, size_t size, Ref<PixelProgram>* out) = 0;
    virtual Result createNativeVertexProgram(const NativeVertexProgramDesc& desc, Ref<VertexProgram>* out) = 0;
    virtual Result createNativePixelProgram(const NativePixelProgramDesc& desc, Ref<PixelProgram>* out) = 0;

    // Matches every input of the program's signature with the element of the same semantic
    // name and index; fails when an input is not supplied. The program is given either as
    // a vertex bytecode blob or as a created vertex program (bytecode or native).
    virtual Result createInputLayout(const InputElement* elements, uint32_t count, const void* code, size_t size,
                                     Ref<InputLayout>* out) = 0;
    virtual Result createInputLayout(const InputElement* elements, uint32_t count, const VertexProgram* program,
                                     Ref<InputLayout>* out) = 0;

    virtual Result checkFormatSupport(Format format, uint32_t* flags) = 0;
    // Only single-sample: 1 level for one sample, 0 levels for more.
    virtual Result checkMultisampleQualityLevels(Format format, uint32_t samples, uint32_t* levels) = 0;
};

class Context {
public:
    virtual ~Context() = default;

    virtual void setInputLayout(InputLayout* layout) = 0;
    virtual void setTopology(Topology t) = 0;
    virtual void setVertexBuffers(uint32_t first, uint32_t count, Buffer* const* buffers, const uint32_t* strides,
                                  const uint32_t* offsets) = 0;
    virtual void setIndexBuffer(Buffer* buffer, Format format, uint32_t offset) = 0; // R16Uint or R32Uint
    virtual void setVertexProgram(VertexProgram* p) = 0;
    virtual void setPixelProgram(PixelProgram* p) = 0;
    virtual void setVertexConstants(uint32_t first, uint32_t count, Buffer* const* buffers) = 0;
    virtual void setPixelConstants(uint32_t first, uint32_t count, Buffer* const* buffers) = 0;
    // Binding a view whose texture is a current render target leaves the slot empty.
    virtual void setPixelTextures(uint32_t first, uint32_t count, TextureView* const* views) = 0;
    virtual void setPixelSamplers(uint32_t first, uint32_t count, SamplerState* const* samplers) = 0;

    // Null states select the defaults of the description structs.
    virtual void setBlendState(BlendState* s, const float factor[4], uint32_t sampleMask) = 0;
    virtual void setDepthStencilState(DepthStencilState* s, uint32_t stencilRef) = 0;
    virtual void setRasterizerState(RasterizerState* s) = 0;
    virtual void setViewports(uint32_t count, const Viewport* v) = 0;
    virtual void setScissorRects(uint32_t count, const Rect* r) = 0;
    // Binding a texture as a target unbinds it from every pixel texture slot.
    virtual void setRenderTargets(uint32_t count, TargetView* const* targets, DepthView* depth) = 0;

    virtual void getViewports(uint32_t* count, Viewport* v) = 0;
    virtual void getRenderTargets(uint32_t count, Ref<TargetView>* targets, Ref<DepthView>* depth) = 0;

    virtual void clearTarget(TargetView* target, const float rgba[4]) = 0;
    virtual void clearDepthStencil(DepthView* depth, uint32_t flags, float z, uint8_t stencil) = 0;

    virtual Result draw(uint32_t vertexCount, uint32_t firstVertex) = 0;
    virtual Result drawIndexed(uint32_t indexCount, uint32_t firstIndex, int32_t baseVertex) = 0;

    virtual Result map(Resource* res, uint32_t subresource, MapKind kind, uint32_t flags, MappedSubresource* out) = 0;
    virtual void unmap(Resource* res, uint32_t subresource) = 0;
    // `box` null: the whole subresource. Pitches describe `data`.
    virtual Result updateSubresource(Resource* dst, uint32_t subresource, const Box* box, const void* data,
                                     uint32_t rowPitch, uint32_t depthPitch) = 0;
    virtual Result copyResource(Resource* dst, Resource* src) = 0;
    virtual Result copySubresourceRegion(Resource* dst, uint32_t dstSub, uint32_t x, uint32_t y, uint32_t z,
                                         Resource* src, uint32_t srcSub, const Box* box) = 0;

    virtual void clearState() = 0;
    // Finishes every queued draw. Reads and writes of resources do this by themselves.
    virtual void flush() = 0;
};

// Creates the device. `levels` lists acceptable feature levels in order of preference
// (null: 11_0 down to 9_1); the first one the device supports is chosen. The device
// supports 11_0 and below, so a list starting at 11_1 succeeds at 11_0.
Result createDevice(const DeviceOptions& options, const FeatureLevel* levels, uint32_t levelCount, Ref<Device>* device,
                    FeatureLevel* chosen);

} // namespace host::gpu
