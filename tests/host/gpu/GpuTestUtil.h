#pragma once
// Helpers for the CPU device tests: a device with one colour target, sprite-style native
// programs, read-back, and golden-image comparison (set KW_UPDATE_GOLDENS=1 to rewrite
// the PNG files under tests/host/gpu/golden instead of comparing).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/gpu/Device.h"

namespace gputest {

using namespace host::gpu;

// The runner's 24-byte textured vertex: u, v, colour (0xAABBGGRR), x, y, z.
struct SpriteVertex {
    float u, v;
    uint32_t colour;
    float x, y, z;
};
// The 16-byte untextured vertex: x, y, z, colour.
struct ColourVertex {
    float x, y, z;
    uint32_t colour;
};

struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

bool readPng(const std::string& path, Image* out);
bool writePng(const std::string& path, const Image& img);
// Compares with golden/<name>.png, or writes it when KW_UPDATE_GOLDENS is set.
::testing::AssertionResult matchesGolden(const std::string& name, const Image& img);

class Scene {
public:
    // `reference`: draw with the device's plain per-pixel paths (DeviceOptions::referencePaths).
    explicit Scene(uint32_t width, uint32_t height, int threads = 0, bool reference = false);
    // `spriteKind`: what the sprite pixel program declares itself (it computes the
    // textured-tinted shape either way).
    Scene(uint32_t width, uint32_t height, const DeviceOptions& options,
          PixelProgramKind spriteKind = PixelProgramKind::TexturedTinted);
    Device* device() { return device_.get(); }
    Context* context() { return ctx_; }

    Ref<Texture2D> texture(uint32_t w, uint32_t h, const std::vector<uint32_t>& rgba, uint32_t mips = 1);
    Ref<TextureView> view(Texture2D* t);
    Ref<Buffer> constants(const void* data, uint32_t size);
    Ref<SamplerState> sampler(FilterMode f, AddressMode a = AddressMode::Clamp);
    Ref<BlendState> blend(const TargetBlend& b);

    // Binds the sprite programs and a pixel-space projection of the current target size.
    void useSprites();
    void useColour();
    void setTarget(TargetView* rt, DepthView* ds, uint32_t w, uint32_t h);
    void resetTarget();
    void clear(uint32_t rgba);
    // Draws vertices from a dynamic buffer (write-discard) with the bound programs.
    void drawSprites(Topology t, const std::vector<SpriteVertex>& v);
    void drawColour(Topology t, const std::vector<ColourVertex>& v);
    void quad(std::vector<SpriteVertex>& out, float x0, float y0, float x1, float y1, uint32_t colour, float u0 = 0,
              float v0 = 0, float u1 = 1, float v1 = 1);

    Image read(Texture2D* t, uint32_t mip = 0);
    Image read() { return read(target_.get()); }

    Ref<Texture2D> target_;
    Ref<TargetView> targetView_;

private:
    void projection(uint32_t w, uint32_t h);
    Ref<Device> device_;
    Context* ctx_ = nullptr;
    Ref<VertexProgram> spriteVs_, colourVs_;
    Ref<PixelProgram> spritePs_, colourPs_;
    Ref<InputLayout> spriteLayout_, colourLayout_;
    Ref<Buffer> vb_, proj_;
    uint32_t width_, height_;
};

uint32_t rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);

// An enabled blend of colour and alpha alike (an inverse source colour factor takes the inverse
// source alpha for the alpha channel).
TargetBlend blendOf(BlendFactor s, BlendFactor d, BlendOp op = BlendOp::Add, uint8_t mask = kMaskAll);

} // namespace gputest
