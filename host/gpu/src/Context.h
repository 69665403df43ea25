#pragma once
// The immediate context and the draw pipeline behind it (Context.cpp, Raster.cpp).
#include <memory>

#include "Internal.h"

namespace host::gpu {

class DeviceImpl;
class Renderer;

class ContextImpl final : public Context {
public:
    ContextImpl(DeviceImpl* device, const DeviceOptions& options);
    ~ContextImpl() override;

    void setInputLayout(InputLayout* layout) override;
    void setTopology(Topology t) override;
    void setVertexBuffers(uint32_t first, uint32_t count, Buffer* const* buffers, const uint32_t* strides,
                          const uint32_t* offsets) override;
    void setIndexBuffer(Buffer* buffer, Format format, uint32_t offset) override;
    void setVertexProgram(VertexProgram* p) override;
    void setPixelProgram(PixelProgram* p) override;
    void setVertexConstants(uint32_t first, uint32_t count, Buffer* const* buffers) override;
    void setPixelConstants(uint32_t first, uint32_t count, Buffer* const* buffers) override;
    void setPixelTextures(uint32_t first, uint32_t count, TextureView* const* views) override;
    void setPixelSamplers(uint32_t first, uint32_t count, SamplerState* const* samplers) override;
    void setBlendState(BlendState* s, const float factor[4], uint32_t sampleMask) override;
    void setDepthStencilState(DepthStencilState* s, uint32_t stencilRef) override;
    void setRasterizerState(RasterizerState* s) override;
    void setViewports(uint32_t count, const Viewport* v) override;
    void setScissorRects(uint32_t count, const Rect* r) override;
    void setRenderTargets(uint32_t count, TargetView* const* targets, DepthView* depth) override;
    void getViewports(uint32_t* count, Viewport* v) override;
    void getRenderTargets(uint32_t count, Ref<TargetView>* targets, Ref<DepthView>* depth) override;
    void clearTarget(TargetView* target, const float rgba[4]) override;
    void clearDepthStencil(DepthView* depth, uint32_t flags, float z, uint8_t stencil) override;
    Result draw(uint32_t vertexCount, uint32_t firstVertex) override;
    Result drawIndexed(uint32_t indexCount, uint32_t firstIndex, int32_t baseVertex) override;
    Result map(Resource* res, uint32_t subresource, MapKind kind, uint32_t flags, MappedSubresource* out) override;
    void unmap(Resource* res, uint32_t subresource) override;
    Result updateSubresource(Resource* dst, uint32_t subresource, const Box* box, const void* data, uint32_t rowPitch,
                             uint32_t depthPitch) override;
    Result copyResource(Resource* dst, Resource* src) override;
    Result copySubresourceRegion(Resource* dst, uint32_t dstSub, uint32_t x, uint32_t y, uint32_t z, Resource* src,
                                 uint32_t srcSub, const Box* box) override;
    void clearState() override;
    void flush() override;

    int threads() const;

private:
    struct State;
    struct VertexWork;
    struct FrontEnd;
    Result drawCommon(uint32_t count, const uint32_t* indices, uint32_t first, int32_t baseVertex);
    void recordDraw(const State& s, uint32_t count, bool indexed, const RasterizerDesc& rs);
    Result fail(Result r, const char* message);
    DeviceImpl* device_;
    std::unique_ptr<State> s_;
    std::unique_ptr<Renderer> renderer_;
};

// Shared by Device.cpp and Context.cpp: writes `data` into a texture level region,
// decoding block formats. The box is already validated.
void writeTextureRegion(TextureImpl* t, uint32_t level, const Box& box, const uint8_t* data, uint32_t rowPitch);

class DeviceImpl final : public Device {
public:
    DeviceImpl(FeatureLevel level, const DeviceOptions& options);
    ~DeviceImpl() override;
    FeatureLevel featureLevel() const override { return level_; }
    Context* immediateContext() override { return context_.get(); }
    Result getAdapter(Ref<Adapter>* out) override;
    int threadCount() const override { return context_->threads(); }
    const char* lastError() const override { return error_.c_str(); }

    Result createBuffer(const BufferDesc& desc, const SubresourceData* init, Ref<Buffer>* out) override;
    Result createTexture2D(const TextureDesc& desc, const SubresourceData* init, Ref<Texture2D>* out) override;
    Result createTextureView(Resource* res, const TextureViewDesc* desc, Ref<TextureView>* out) override;
    Result createTargetView(Resource* res, const TargetViewDesc* desc, Ref<TargetView>* out) override;
    Result createDepthView(Resource* res, const DepthViewDesc* desc, Ref<DepthView>* out) override;
    Result createBlendState(const BlendDesc& desc, Ref<BlendState>* out) override;
    Result createDepthStencilState(const DepthStencilDesc& desc, Ref<DepthStencilState>* out) override;
    Result createRasterizerState(const RasterizerDesc& desc, Ref<RasterizerState>* out) override;
    Result createSamplerState(const SamplerDesc& desc, Ref<SamplerState>* out) override;
    Result createVertexProgram(const void* code, size_t size, Ref<VertexProgram>* out) override;
    Result createPixelProgram(const void* code, size_t size, Ref<PixelProgram>* out) override;
    Result createNativeVertexProgram(const NativeVertexProgramDesc& desc, Ref<VertexProgram>* out) override;
    Result createNativePixelProgram(const NativePixelProgramDesc& desc, Ref<PixelProgram>* out) override;
    Result createInputLayout(const InputElement* elements, uint32_t count, const void* code, size_t size,
                             Ref<InputLayout>* out) override;
    Result createInputLayout(const InputElement* elements, uint32_t count, const VertexProgram* program,
                             Ref<InputLayout>* out) override;
    Result checkFormatSupport(Format format, uint32_t* flags) override;
    Result checkMultisampleQualityLevels(Format format, uint32_t samples, uint32_t* levels) override;

    Result fail(Result r, std::string message) {
        error_ = std::move(message);
        return r;
    }
    // Makes a texture without checks (swap-chain buffers).
    Ref<TextureImpl> makeTexture(const TextureDesc& desc);

private:
    Result layoutFor(const InputElement* elements, uint32_t count, const SignatureEntry* sig, uint32_t sigCount,
                     Ref<InputLayout>* out);
    FeatureLevel level_;
    std::string error_;
    std::unique_ptr<ContextImpl> context_;
};

} // namespace host::gpu
