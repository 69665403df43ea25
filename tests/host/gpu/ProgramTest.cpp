// Bytecode programs: the assembler, the validator's refusals, the interpreter's results,
// and input layouts matched against program signatures.
#include <cstring>
#include <random>

#include "GpuTestUtil.h"
#include "host/gpu/Bytecode.h"
#include "tools/shaderasm/Assembler.h"

using namespace gputest;

namespace {

std::vector<uint8_t> assemble(const std::string& text) {
    std::vector<uint8_t> blob;
    std::string err;
    EXPECT_TRUE(shaderasm::assemble(text, &blob, &err)) << err << "\n" << text;
    return blob;
}

// One pixel of an RGBA32F target, drawn by a point with a pixel program under test.
struct OnePixel : ::testing::Test {
    void SetUp() override {
        ASSERT_EQ(createDevice({}, nullptr, 0, &dev, nullptr), kOk);
        ctx = dev->immediateContext();
        TextureDesc td;
        td.width = td.height = 1;
        td.format = Format::Rgba32Float;
        td.bind = kBindTarget;
        ASSERT_EQ(dev->createTexture2D(td, nullptr, &target), kOk);
        ASSERT_EQ(dev->createTargetView(target.get(), nullptr, &rtv), kOk);
        td.usage = Usage::Staging;
        td.bind = 0;
        td.cpuAccess = kCpuRead;
        ASSERT_EQ(dev->createTexture2D(td, nullptr, &staging), kOk);
        std::vector<uint8_t> vs = assemble("vs\ninput v0 POSITION 0\nmov o0, v0\n");
        ASSERT_EQ(dev->createVertexProgram(vs.data(), vs.size(), &vsProg), kOk);
        InputElement el{"POSITION", 0, Format::Rgba32Float, 0, 0};
        ASSERT_EQ(dev->createInputLayout(&el, 1, vs.data(), vs.size(), &layout), kOk);
        float point[4] = {0, 0, 0.5f, 1};
        BufferDesc bd{16, Usage::Immutable, kBindVertex, 0};
        SubresourceData init{point, 0, 0};
        ASSERT_EQ(dev->createBuffer(bd, &init, &vb), kOk);
    }
    // Runs `body` as a pixel program; returns the pixel (the clear value -1 if nothing drew).
    std::array<float, 4> run(const std::string& body, Buffer* constants = nullptr) {
        std::vector<uint8_t> ps = assemble("ps\n" + body);
        Ref<PixelProgram> p;
        EXPECT_EQ(dev->createPixelProgram(ps.data(), ps.size(), &p), kOk) << dev->lastError() << "\n" << body;
        TargetView* t = rtv.get();
        ctx->setRenderTargets(1, &t, nullptr);
        float clear[4] = {-1, -1, -1, -1};
        ctx->clearTarget(rtv.get(), clear);
        Viewport vp{0, 0, 1, 1, 0, 1};
        ctx->setViewports(1, &vp);
        ctx->setVertexProgram(vsProg.get());
        ctx->setPixelProgram(p.get());
        ctx->setInputLayout(layout.get());
        ctx->setPixelConstants(0, 1, &constants);
        Buffer* b = vb.get();
        uint32_t stride = 16, offset = 0;
        ctx->setVertexBuffers(0, 1, &b, &stride, &offset);
        ctx->setTopology(Topology::PointList);
        EXPECT_EQ(ctx->draw(1, 0), kOk);
        EXPECT_EQ(ctx->copyResource(staging.get(), target.get()), kOk);
        MappedSubresource m;
        std::array<float, 4> out{};
        EXPECT_EQ(ctx->map(staging.get(), 0, MapKind::Read, 0, &m), kOk);
        std::memcpy(out.data(), m.data, 16);
        ctx->unmap(staging.get(), 0);
        return out;
    }
    Ref<Device> dev;
    Context* ctx = nullptr;
    Ref<Texture2D> target, staging;
    Ref<TargetView> rtv;
    Ref<VertexProgram> vsProg;
    Ref<InputLayout> layout;
    Ref<Buffer> vb;
};

} // namespace

TEST_F(OnePixel, InstructionResults) {
    struct Case {
        const char* body;
        std::array<float, 4> want;
    } cases[] = {
        {"add o0, l(1.5, 2.0, 3.0, 4.0), l(0.5)", {2, 2.5f, 3.5f, 4.5f}},
        {"mad o0, l(2.0), l(3.0, 4.0, 5.0, 6.0), l(1.0)", {7, 9, 11, 13}},
        {"dp3 o0, l(1.0, 2.0, 3.0, 4.0), l(1.0)", {6, 6, 6, 6}},
        {"mov o0, -abs(l(-1.5, 2.0, -3.0, 0.0))", {-1.5f, -2, -3, -0.0f}},
        {"mov o0, l(1.0, 2.0, 3.0, 4.0).wzyx", {4, 3, 2, 1}},
        {"frc o0, l(1.25, -0.25, 3.0, 2.5)", {0.25f, 0.75f, 0, 0.5f}},
        {"rnd o0, l(0.5, 1.5, 2.5, -0.5)", {0, 2, 2, -0.0f}},
        {"mov_sat o0, l(-1.0, 0.5, 2.0, nan)", {0, 0.5f, 1, 0}},
        {"min o0, l(1.0, 5.0, -2.0, 0.0), l(3.0)", {1, 3, -2, 0}},
        {"iadd r0, l(7, -3, 0x7FFFFFFF, 10), l(1)\nitof o0, r0", {8, -2, -2147483648.0f, 11}},
        {"ftoi r0, l(2.7, -2.7, 1e20, nan)\nitof o0, r0", {2, -2, 2147483648.0f, 0}},
        {"shl r0, l(1), l(0, 4, 33, 31)\nutof o0, r0", {1, 16, 2, 2147483648.0f}},
        {"ishr r0, l(-16), l(2)\nitof o0, r0", {-4, -4, -4, -4}},
        {"lt r0, l(1.0, 2.0, 3.0, 4.0), l(2.5)\nmovc o0, r0, l(1.0), l(0.0)", {1, 1, 0, 0}},
        {"mov r0, l(0.0)\nloop 5\nadd r0.x, r0.x, l(1.0)\nendloop\nmov o0, r0.x", {5, 5, 5, 5}},
        {"mov r0, l(0.0)\nloop 10\nadd r0.x, r0.x, l(1.0)\nge r1.x, r0.x, l(3.0)\nbreakc_nz r1.x\nendloop\nmov o0, r0.x",
         {3, 3, 3, 3}},
        {"if_z l(0)\nif_nz l(1)\nmov r0, l(2.0)\nelse\nmov r0, l(3.0)\nendif\nelse\nmov r0, l(4.0)\nendif\nmov o0, r0",
         {2, 2, 2, 2}},
        {"mov r0, l(1.0)\nif_nz l(0)\nmov r0, l(5.0)\nendif\nmov o0, r0", {1, 1, 1, 1}},
        {"mov o0, pos", {0.5f, 0.5f, 0.5f, 1}},
        {"discard_nz l(1)\nmov o0, l(9.0)", {-1, -1, -1, -1}},
        {"mov o0, c0[0]", {0, 0, 0, 0}}, // nothing bound reads zero
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.body), c.want) << c.body;
}

TEST_F(OnePixel, ConstantsWithRelativeIndex) {
    float regs[12] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 4, 5, 6};
    BufferDesc bd{48, Usage::Default, kBindConstant, 0};
    SubresourceData init{regs, 0, 0};
    Ref<Buffer> cb;
    ASSERT_EQ(dev->createBuffer(bd, &init, &cb), kOk);
    EXPECT_EQ(run("mov o0, c0[2]", cb.get()), (std::array<float, 4>{3, 4, 5, 6}));
    EXPECT_EQ(run("mov r0.x, l(1)\nmov o0, c0[r0.x + 1]", cb.get()), (std::array<float, 4>{3, 4, 5, 6}));
    EXPECT_EQ(run("mov r0.x, l(3)\nmov o0, c0[r0.x]", cb.get()), (std::array<float, 4>{0, 0, 0, 0})); // past the end
    EXPECT_EQ(run("mov r0.x, l(-1)\nmov o0, c0[r0.x]", cb.get()), (std::array<float, 4>{0, 0, 0, 0}));
}

namespace {
const char* kGoodVs = "vs\ninput v0 POSITION 0\ninput v1 TEXCOORD 0\nmov o0, v0\nmov o1, v1\n";
const char* kGoodPs = "ps\nmov r0, l(0.0)\nloop 4\nadd r0, r0, c0[r0.x]\nif_nz r0.x\nbreak\nendif\nendloop\n"
                      "sample r1, v0.xy, t0, s0\nddx r2, v0\nmul o0, r1, r2\n";

// Patches a blob byte; the blob stays otherwise valid.
std::vector<uint8_t> with(std::vector<uint8_t> b, size_t at, uint8_t v) {
    if (at < b.size()) b[at] = v;
    return b;
}
} // namespace

TEST(GpuPrograms, MalformedBlobsAreRefused) {
    Ref<Device> dev;
    ASSERT_EQ(createDevice({}, nullptr, 0, &dev, nullptr), kOk);
    std::vector<uint8_t> ps = assemble(kGoodPs), vs = assemble(kGoodVs);
    Ref<PixelProgram> p;
    Ref<VertexProgram> v;
    ASSERT_EQ(dev->createPixelProgram(ps.data(), ps.size(), &p), kOk) << dev->lastError();
    ASSERT_EQ(dev->createVertexProgram(vs.data(), vs.size(), &v), kOk) << dev->lastError();
    const size_t code = ps.size() - 4 * (ps[16] | ps[17] << 8); // first code word
    std::vector<uint8_t> truncated(ps.begin(), ps.end() - 1), longer = ps;
    longer.push_back(0);
    std::vector<uint8_t> unterminated = vs;
    std::memset(&unterminated[20 + 4], 'A', 32);
    std::vector<uint8_t> badTarget = ps; // first if_nz: point its target somewhere else
    for (size_t i = code; i + 4 <= badTarget.size(); i += 4)
        if (badTarget[i] == host::gpu::bc::kIfNz) {
            badTarget[i + 2] ^= 1;
            break;
        }
    struct Case {
        const char* what;
        std::vector<uint8_t> blob;
        bool vertex;
    } cases[] = {
        {"empty", {}, false},
        {"truncated", truncated, false},
        {"trailing byte", longer, false},
        {"magic", with(ps, 0, 'X'), false},
        {"version", with(ps, 4, 9), false},
        {"stage", with(ps, 6, 2), false},
        {"no outputs", with(ps, 9, 0), false},
        {"too many temps", with(ps, 10, 65), false},
        {"unknown opcode", with(ps, code, 200), false},
        {"branch target", badTarget, false},
        {"pixel program as vertex", ps, true},
        {"unterminated semantic", unterminated, true},
        {"temp out of range", assemble("ps\ntemps 1\nmov o0, r1"), false},
        {"output out of range", assemble("ps\noutputs 1\nmov o1, l(1.0)"), false},
        {"input out of range", assemble("ps\ninputs 1\nmov o0, v3"), false},
        {"texture slot", assemble("ps\nsample o0, l(0.0), t9, s0"), false},
        {"sampling in a vertex program", assemble("vs\nsample o0, l(0.0), t0, s0"), true},
        {"derivative in a vertex program", assemble("vs\nddx o0, l(0.0)"), true},
        {"zero loop count", assemble("ps\nloop 0\nendloop\nmov o0, l(1.0)"), false},
        {"loop count too big", assemble("ps\nloop 2000\nendloop\nmov o0, l(1.0)"), false},
        {"unbounded work", assemble("ps\nloop 1024\nloop 1024\nnop\nendloop\nendloop\nmov o0, l(1.0)"), false},
        {"break outside a loop", assemble("ps\nbreak\nmov o0, l(1.0)"), false},
        {"ret inside a block", assemble("ps\nif_nz l(1)\nret\nendif\nmov o0, l(1.0)"), false},
        {"duplicate semantic", assemble("vs\ninput v0 POSITION 0\ninput v1 position 0\nmov o0, v0"), true},
    };
    for (const Case& c : cases) {
        Result r = c.vertex ? dev->createVertexProgram(c.blob.data(), c.blob.size(), &v)
                            : dev->createPixelProgram(c.blob.data(), c.blob.size(), &p);
        EXPECT_EQ(r, kErrInvalidArg) << c.what;
        EXPECT_NE(std::string(dev->lastError()).find("bad program"), std::string::npos) << c.what;
    }
    EXPECT_EQ(dev->createPixelProgram(nullptr, 20, &p), kErrInvalidArg);
}

// A textured-tinted declaration is believed only with the description it needs.
TEST(GpuPrograms, TexturedTintedKindNeedsItsShape) {
    Ref<Device> dev;
    ASSERT_EQ(createDevice({}, nullptr, 0, &dev, nullptr), kOk);
    auto fn = [](PixelBatch&, const void*) {};
    auto desc = [&](uint32_t inputs, uint32_t targets, bool packed, bool independent) {
        NativePixelProgramDesc d{fn, nullptr, inputs, targets, packed};
        d.independentLanes = independent;
        d.kind = PixelProgramKind::TexturedTinted;
        return d;
    };
    struct Case {
        const char* what;
        NativePixelProgramDesc d;
    } bad[] = {
        {"float output", desc(2, 1, false, true)},
        {"quad lanes", desc(2, 1, true, false)},
        {"two targets", desc(2, 2, true, true)},
        {"no texture coordinate", desc(1, 1, true, true)},
    };
    Ref<PixelProgram> p;
    for (const Case& c : bad) EXPECT_EQ(dev->createNativePixelProgram(c.d, &p), kErrInvalidArg) << c.what;
    NativePixelProgramDesc unknown = desc(2, 1, true, true);
    unknown.kind = PixelProgramKind(7);
    EXPECT_EQ(dev->createNativePixelProgram(unknown, &p), kErrInvalidArg);
    EXPECT_EQ(dev->createNativePixelProgram(desc(2, 1, true, true), &p), kOk);
}

// Random damage to valid blobs: creation either refuses or gives a program that runs.
TEST_F(OnePixel, MutatedBlobsNeverCrash) {
    std::vector<uint8_t> good = assemble(kGoodPs);
    std::mt19937 rng(1234);
    int accepted = 0;
    for (int i = 0; i < 1500; ++i) {
        std::vector<uint8_t> b = good;
        int flips = 1 + int(rng() % 3);
        for (int k = 0; k < flips; ++k) b[rng() % b.size()] ^= uint8_t(1u << (rng() % 8));
        Ref<PixelProgram> p;
        if (failed(dev->createPixelProgram(b.data(), b.size(), &p))) continue;
        ++accepted;
        TargetView* t = rtv.get();
        ctx->setRenderTargets(1, &t, nullptr);
        Viewport vp{0, 0, 1, 1, 0, 1};
        ctx->setViewports(1, &vp);
        ctx->setVertexProgram(vsProg.get());
        ctx->setPixelProgram(p.get());
        ctx->setInputLayout(layout.get());
        Buffer* vbp = vb.get();
        uint32_t stride = 16, offset = 0;
        ctx->setVertexBuffers(0, 1, &vbp, &stride, &offset);
        ctx->setTopology(Topology::PointList);
        EXPECT_EQ(ctx->draw(1, 0), kOk);
        ctx->flush();
    }
    EXPECT_GT(accepted, 0);
}

TEST(GpuPrograms, AssemblerReportsLineErrors) {
    struct Case {
        const char* text;
        const char* fragment;
    } cases[] = {
        {"ps\nfoo r0, r1", "line 2"},
        {"ps\nmov r0.xq, r1", "write mask"},
        {"ps\nif_nz r0.x\nmov o0, r0", "not closed"},
        {"mov o0, r0", "starts with"},
        {"ps\nmov o0, l(1.0, 2.0)", "1 or 4"},
        {"ps\nendloop", "without loop"},
        {"ps\nadd o0, r0", "operands"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> blob;
        std::string err;
        EXPECT_FALSE(shaderasm::assemble(c.text, &blob, &err)) << c.text;
        EXPECT_NE(err.find(c.fragment), std::string::npos) << c.text << " -> " << err;
    }
}

TEST(GpuPrograms, InputLayoutsMatchSignatures) {
    Ref<Device> dev;
    ASSERT_EQ(createDevice({}, nullptr, 0, &dev, nullptr), kOk);
    std::vector<uint8_t> vs = assemble("vs\ninput v0 POSITION 0\ninput v1 TEXCOORD 1\nmov o0, v0\nmov o1, v1");
    Ref<InputLayout> l;
    InputElement good[] = {{"position", 0, Format::Rgb32Float, 0, 0}, {"TEXCOORD", 1, Format::Rg32Float, 0, 12}};
    EXPECT_EQ(dev->createInputLayout(good, 2, vs.data(), vs.size(), &l), kOk);
    InputElement wrongIndex[] = {{"POSITION", 0, Format::Rgb32Float, 0, 0}, {"TEXCOORD", 0, Format::Rg32Float, 0, 12}};
    EXPECT_EQ(dev->createInputLayout(wrongIndex, 2, vs.data(), vs.size(), &l), kErrInvalidArg);
    EXPECT_NE(std::string(dev->lastError()).find("TEXCOORD1"), std::string::npos);
    InputElement missing[] = {{"POSITION", 0, Format::Rgb32Float, 0, 0}};
    EXPECT_EQ(dev->createInputLayout(missing, 1, vs.data(), vs.size(), &l), kErrInvalidArg);
    InputElement badFormat[] = {{"POSITION", 0, Format::Bc1Unorm, 0, 0}, {"TEXCOORD", 1, Format::Rg32Float, 0, 12}};
    EXPECT_EQ(dev->createInputLayout(badFormat, 2, vs.data(), vs.size(), &l), kErrInvalidArg);
    InputElement badOffset[] = {{"POSITION", 0, Format::Rgb32Float, 9, 0}, {"TEXCOORD", 1, Format::Rg32Float, 0, 4096}};
    EXPECT_EQ(dev->createInputLayout(badOffset, 2, vs.data(), vs.size(), &l), kErrInvalidArg);
}

// Draw-time refusals and reads past the end of vertex data.
TEST(GpuPrograms, DrawRefusalsAndOverruns) {
    Scene s(16, 16);
    Context* ctx = s.context();
    EXPECT_EQ(ctx->draw(3, 0), kErrInvalidCall); // no programs yet
    s.useSprites();
    // A layout made for another program does not feed this one.
    std::vector<uint8_t> vs = assemble("vs\ninput v0 NORMAL 0\nmov o0, v0");
    Ref<VertexProgram> other;
    ASSERT_EQ(s.device()->createVertexProgram(vs.data(), vs.size(), &other), kOk);
    ctx->setVertexProgram(other.get());
    EXPECT_EQ(ctx->draw(3, 0), kErrInvalidArg);
    s.useSprites();
    // Vertices past the end of the buffer read as zero; nothing is read out of bounds.
    std::vector<SpriteVertex> q;
    s.quad(q, 0, 0, 16, 16, rgba(255, 255, 255));
    s.drawSprites(Topology::TriangleList, q);
    EXPECT_EQ(ctx->draw(100000, 40000), kOk);
    // Indices past the end of the index buffer are refused; large index values read zero.
    uint16_t idx[3] = {0, 65535, 2};
    BufferDesc bd{6, Usage::Default, kBindIndex, 0};
    SubresourceData init{idx, 0, 0};
    Ref<Buffer> ib;
    ASSERT_EQ(s.device()->createBuffer(bd, &init, &ib), kOk);
    ctx->setIndexBuffer(ib.get(), Format::R16Uint, 0);
    EXPECT_EQ(ctx->drawIndexed(3, 0, 0), kOk);
    EXPECT_EQ(ctx->drawIndexed(3, 1, 0), kErrInvalidArg);
    EXPECT_EQ(ctx->drawIndexed(3, 0, 1 << 30), kOk);
    ctx->setIndexBuffer(ib.get(), Format::R16Uint, 4);
    EXPECT_EQ(ctx->drawIndexed(2, 0, 0), kErrInvalidArg);
    ctx->flush();
}
