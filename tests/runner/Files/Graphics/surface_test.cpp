// Surfaces and the surface stack on the CPU device: creation and ids, the first-bind clear, the
// stack's pushes and rebinding, the two stack-full limits, in-use errors, the application
// surface's deferred resize, device release, camera fallback and the rectangle grab; then the
// surface_* built-ins' argument and error rules.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Graphics/Graphics_PNG.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_SurfaceStack.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/StateManagerM.h"
#include "Files/Graphics_API/DirectX11/TexturesM.h"
#include "Files/IO/IO_Files.h"
#include "Platform/TBitmap.h"
#include "Win32/Win32_Paths.h"
#include "host/gpu/Device.h"
#include "runner/Files/Code/ValueMakers.h"
#include "common/TestFiles.h"
#include "runner/RuntimeFixture.h"

namespace {

constexpr int32_t kSurfaceTag = 0x8000004;

class SurfaceTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        host::gpu::DeviceOptions options;
        options.threads = 1;
        host::gpu::FeatureLevel level = host::gpu::FeatureLevel::L11_0;
        ASSERT_EQ(host::gpu::createDevice(options, &level, 1, &m_device, nullptr), host::gpu::kOk);
        GR_D3D_SetDevice(m_device.get());
        GR_SetMaxTextureSize();
        g_RenderTargetStack = {};
        ResetSurfaces();
        CViewCameraManager::FreeAll();
        Function_FreeAll();
        Graphics_RegisterBuiltins();
    }
    void TearDown() override {
        ResetSurfaces();
        CViewCameraManager::FreeAll();
        Function_FreeAll();
        g_RenderTargetStack = {};
        GR_Texture_ResetTable();
        while (g_TextureList) D3DTexture_Free(g_TextureList);
        StateManager_ReleaseObjects();
        GR_D3D_SetDevice(nullptr);
        g_MaxTextureSize = 2048;
        RuntimeTest::TearDown();
    }
    static void ResetSurfaces() {
        g_RenderTargetStack = {};
        Surface_ResetStack();
        Surface_FreeAllTargets();
        g_NextSurfaceId = 0;
        g_SurfaceDepthEnabled = true;
        g_ApplicationSurfaceWidth = g_ApplicationSurfaceHeight = -1;
        g_ApplicationSurfaceResizePending = false;
        g_ApplicationSurfaceResizeWidth = g_ApplicationSurfaceResizeHeight = -1;
    }

    static D3DTexture* Colour(int32_t id) { return GR_Texture_GetHandle(Surface_GetTexture(id)); }
    static uint32_t Pixel(int32_t id, int32_t x, int32_t y) {
        uint8_t* px = D3DTexture_ReadPixels(Colour(id), x, y, 1, 1);
        uint32_t out = 0xDEADBEEF;
        if (px) std::memcpy(&out, px, 4);
        MemoryManager_Free(px);
        return out;
    }
    static void Fill(int32_t id, uint32_t colour) {
        Surface* s = Surface_GetRecord(id);
        std::vector<uint32_t> px(size_t(s->width) * size_t(s->height), colour);
        D3DTexture_WriteRect(px.data(), Colour(id), 0, 0, s->width, s->height);
    }

    const BuiltinFunctionEntry& Entry(const char* name) {
        for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i)
            if (std::strcmp(g_BuiltinFunctions[i].name, name) == 0) return g_BuiltinFunctions[i];
        ADD_FAILURE() << name << " is not registered";
        return g_BuiltinFunctions[0];
    }
    RValue& Call(const char* name, std::vector<RValue> args) {
        makers::Undefined(&result);
        Entry(name).implementation(result, nullptr, nullptr, int(args.size()), args.data());
        return result;
    }
    static RValue R(double d) {
        RValue v;
        makers::Real(&v, d);
        return v;
    }
    static RValue Ref(int32_t id) {
        RValue v;
        v.flags = 0;
        v.v64 = Ref_MakePayload(kSurfaceTag, uint32_t(id));
        v.kind = VALUE_REF;
        return v;
    }
    static RValue Undef() {
        RValue v;
        makers::Undefined(&v);
        return v;
    }
    double Real(const char* name, std::vector<RValue> args) {
        Call(name, std::move(args));
        EXPECT_EQ(RValue_Kind(&result), uint32_t(VALUE_REAL)) << name;
        return result.real;
    }
    std::string Error(const char* name, std::vector<RValue> args) {
        return ErrorFrom([&] { Call(name, std::move(args)); });
    }

    host::gpu::Ref<host::gpu::Device> m_device;
    RValue result{};
};

TEST_F(SurfaceTest, IdsOnlyGrowAndAFailedTargetLeavesNoRecord) {
    EXPECT_EQ(Surface_Create(4, 4, -1, 6), 0);
    EXPECT_EQ(Surface_Create(4, 4, -1, 6), 1);
    Surface_Free(0, false);
    EXPECT_FALSE(Surface_Exists(0));
    EXPECT_EQ(Surface_Create(4, 4, -1, 6), 2) << "a freed id is not handed out again";
    // 0 and 128 share a bucket: each is still found by its own id.
    g_NextSurfaceId = 128;
    EXPECT_EQ(Surface_Create(2, 3, -1, 6), 128);
    EXPECT_EQ(Surface_GetHeight(128), 3);
    EXPECT_EQ(Surface_GetHeight(0), -1);

    // The device refuses a target past its largest size: no crash, no record, no new count.
    int32_t before = Surface_Count();
    EXPECT_EQ(Surface_Create(20000, 4, -1, 6), -1);
    EXPECT_EQ(Surface_Count(), before);
    EXPECT_EQ(Surface_Create(4, 20000, -1, 6), -1) << "the depth target is refused too";
    EXPECT_EQ(Surface_Count(), before);
}

TEST_F(SurfaceTest, TheFirstBindClearsToZeroAndDepthOneLaterBindsKeepThePixels) {
    int32_t id = Surface_Create(4, 3, -1, 6);
    Fill(id, 0xFF00FF00u);
    ASSERT_EQ(Pixel(id, 1, 1), 0xFF00FF00u);
    ASSERT_TRUE(Surface_SetTarget(0, id, -1));
    EXPECT_EQ(Pixel(id, 0, 0), 0u);
    EXPECT_EQ(Pixel(id, 3, 2), 0u);
    float* depth = D3DTexture_ReadDepth(GR_Texture_GetHandle(Surface_GetDepthTexture(id)));
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth[0], 1.0f);
    MemoryManager_Free(depth);
    EXPECT_EQ(g_ViewportRect[2], 4);
    EXPECT_EQ(g_ViewportRect[3], 3);
    ASSERT_TRUE(Surface_ResetTarget());

    Fill(id, 0xFF0000FFu);
    ASSERT_TRUE(Surface_SetTarget(0, id, -1));
    EXPECT_EQ(Pixel(id, 2, 2), 0xFF0000FFu) << "only the first bind clears";
    ASSERT_TRUE(Surface_ResetTarget());
}

TEST_F(SurfaceTest, SettingTheBoundSurfaceAgainPushesWithoutRebinding) {
    int32_t id = Surface_Create(4, 4, -1, 6);
    ASSERT_TRUE(Surface_SetTarget(0, id, -1));
    EXPECT_EQ(g_RenderTargetStack.top, 1);
    EXPECT_EQ(g_SurfaceTargets[0], id);
    EXPECT_EQ(g_SurfaceTargetDepth, id);
    ASSERT_TRUE(Surface_SetTarget(0, id, -1));
    EXPECT_EQ(g_SurfaceStackDepth, 2);
    EXPECT_EQ(g_RenderTargetStack.top, 1) << "no GPU level for an unchanged target";
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(g_SurfaceTargets[0], id) << "the first reset restores the same target";
    EXPECT_EQ(g_RenderTargetStack.top, 1);
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(g_SurfaceTargets[0], -1);
    EXPECT_EQ(g_RenderTargetStack.top, 0);
    EXPECT_EQ(ErrorFrom([] { Surface_ResetTarget(); }),
              "Unbalanced surface stack. you are trying to pop a surface that has not been set.");
}

TEST_F(SurfaceTest, StagesAboveZeroAreUndoneByTheEarlierStageZeroReset) {
    int32_t a = Surface_Create(4, 4, -1, 6), b = Surface_Create(4, 4, -1, 6);
    ASSERT_TRUE(Surface_SetTarget(0, a, -1));
    Fill(a, 0xFF123456u);
    Fill(b, 0xFF654321u);
    ASSERT_TRUE(Surface_SetTarget(1, b, -1));
    EXPECT_EQ(g_SurfaceStackDepth, 1) << "stages 1 to 3 push nothing";
    EXPECT_EQ(Surface_GetTargetExt(1), b);
    EXPECT_EQ(Pixel(b, 0, 0), 0u) << "stage 1's first bind clears it";
    EXPECT_EQ(Pixel(a, 0, 0), 0xFF123456u) << "and only it";
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(Surface_GetTargetExt(1), -1);
    EXPECT_EQ(g_RenderTargetStack.levels[0].colour[1], nullptr);

    EXPECT_FALSE(Surface_SetTarget(4, a, -1)) << "stage 4 logs and fails";
    EXPECT_FALSE(Surface_SetTarget(-1, a, -1));
    EXPECT_EQ(Surface_GetTargetExt(4), -1);
    EXPECT_EQ(g_SurfaceStackDepth, 0);
}

TEST_F(SurfaceTest, SeventeenSetsOfTheBoundTargetFitAndTheNinthDistinctTargetOverflowsTheGpuStack) {
    int32_t id = Surface_Create(2, 2, -1, 6);
    for (int32_t i = 0; i < kSurfaceStackSize; ++i) ASSERT_TRUE(Surface_SetTarget(0, id, -1)) << i;
    EXPECT_EQ(ErrorFrom([&] { Surface_SetTarget(0, id, -1); }),
              "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    EXPECT_EQ(ErrorFrom([&] { Surface_SetTarget(2, id, -1); }),
              "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().")
        << "every stage counts the stack";
    while (g_SurfaceStackDepth > 0) ASSERT_TRUE(Surface_ResetTarget());

    std::vector<int32_t> ids;
    for (int32_t i = 0; i < 9; ++i) ids.push_back(Surface_Create(2, 2, -1, 6));
    for (int32_t i = 0; i < 8; ++i) ASSERT_TRUE(Surface_SetTarget(0, ids[size_t(i)], -1)) << i;
    EXPECT_EQ(ErrorFrom([&] { Surface_SetTarget(0, ids[8], -1); }),
              "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
    EXPECT_EQ(g_SurfaceStackDepth, 9) << "the entry stays on the stack";
}

TEST_F(SurfaceTest, SurfacesInUseCannotBeFreedOrResized) {
    int32_t a = Surface_Create(4, 4, -1, 6), b = Surface_Create(4, 4, -1, 6);
    ASSERT_TRUE(Surface_SetTarget(0, a, -1));
    ASSERT_TRUE(Surface_SetTarget(0, b, -1));
    EXPECT_TRUE(Surface_IsInUse(a)) << "saved inside an entry only";
    EXPECT_EQ(Error("surface_free", {Ref(a)}),
              "Surface in use via surface_set_target(). It can not be freed until it has been removed from the "
              "surface stack.");
    EXPECT_EQ(Error("surface_resize", {Ref(b), R(8), R(8)}),
              "Surface in use via surface_set_target(). It can not be resized until it has been removed from the "
              "surface stack.");
    EXPECT_EQ(Error("surface_free", {Undef()}), "<no error>");
    EXPECT_EQ(Error("surface_free", {R(-3)}), "<no error>");
    ASSERT_TRUE(Surface_ResetTarget());
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(Real("surface_resize", {Ref(b), R(8), R(6)}), 1.0);
    EXPECT_EQ(Surface_GetWidth(b), 8);
    EXPECT_EQ(Surface_GetFormat(b), 6);
    Call("surface_free", {Ref(a)});
    EXPECT_FALSE(Surface_Exists(a));
}

TEST_F(SurfaceTest, TheApplicationSurfaceIsFreedOnlyByForceAndResizesAtTheNextFrame) {
    g_ApplicationSurface = Surface_Create(8, 8, -1, 6);
    ASSERT_TRUE(Surface_Resize(g_ApplicationSurface, 64, 48));
    EXPECT_EQ(g_ApplicationSurfaceWidth, 64) << "the record's size is the cached size";
    Call("surface_free", {Ref(g_ApplicationSurface)});
    EXPECT_TRUE(Surface_Exists(g_ApplicationSurface));
    EXPECT_EQ(Real("surface_resize", {Ref(g_ApplicationSurface), R(32), R(16)}), 1.0);
    EXPECT_TRUE(g_ApplicationSurfaceResizePending);
    EXPECT_EQ(g_ApplicationSurfaceResizeWidth, 32);
    EXPECT_EQ(Real("surface_get_width", {Ref(g_ApplicationSurface)}), 64.0) << "the old cached width until applied";
    ASSERT_TRUE(Surface_Resize(g_ApplicationSurface, 32, 16));
    EXPECT_EQ(Real("surface_get_width", {Ref(g_ApplicationSurface)}), 32.0);
    Surface_Free(g_ApplicationSurface, true);
    EXPECT_FALSE(Surface_Exists(g_ApplicationSurface));
}

TEST_F(SurfaceTest, ReleasingTheDeviceForgetsEverySurface) {
    int32_t a = Surface_Create(4, 4, -1, 6), b = Surface_Create(4, 4, -1, 6);
    g_ApplicationSurface = b;
    ASSERT_TRUE(Surface_SetTarget(0, a, -1));
    Surface_FreeAllTargets();
    EXPECT_EQ(Real("surface_exists", {Ref(a)}), 0.0);
    EXPECT_EQ(Real("surface_exists", {R(b)}), 0.0);
    EXPECT_EQ(g_ApplicationSurface, kNoApplicationSurface);
    EXPECT_EQ(g_SurfaceStackDepth, 0) << "the bound surface was reset once";
    EXPECT_EQ(Surface_Create(4, 4, -1, 6), 2) << "the next surface takes the next id";
}

TEST_F(SurfaceTest, AResetFallsBackToTheSavedRectangleWhenItsCameraWasDestroyed) {
    CViewCamera* first = CViewCameraManager::CreateCamera();
    first->SetViewX(10), first->SetViewY(20), first->SetViewWidth(320), first->SetViewHeight(240);
    first->RebuildOrtho(170, 140);
    CViewCameraManager::SetActiveCamera(first->id);
    int32_t id = Surface_Create(8, 8, -1, 6);
    GR_SetViewport(1, 2, 30, 40);
    ASSERT_TRUE(Surface_SetTarget(0, id, -1));
    EXPECT_EQ(g_SurfaceStack[0].cameraId, first->id);
    CViewCamera* other = CViewCameraManager::CreateCamera();
    CViewCameraManager::SetActiveCamera(other->id);
    CViewCameraManager::DestroyCamera(first->id);
    EXPECT_EQ(g_SurfaceStack[0].cameraId, -2);
    ASSERT_TRUE(Surface_ResetTarget());
    EXPECT_EQ(CViewCameraManager::GetActiveCamera(), other);
    EXPECT_EQ(other->GetViewX(), 10.0f);
    EXPECT_EQ(other->GetViewWidth(), 320.0f);
    EXPECT_EQ(g_ViewportRect[1], 2) << "the viewport saved before the set is back";
    EXPECT_EQ(g_ViewportRect[2], 30);
}

TEST_F(SurfaceTest, TheRectangleGrabZeroesWhatLiesOutsideTheSurface) {
    int32_t id = Surface_Create(2, 2, -1, 6);
    const uint32_t px[4] = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u};
    D3DTexture_WriteRect(px, Colour(id), 0, 0, 2, 2);
    TBitmap* bitmap = GR_Surface_Screenshot_Part(id, -1, 1, 3, 2);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 3);
    uint8_t* row = nullptr;
    int32_t stride = 0;
    bitmap->Lock(0, &row, &stride);
    uint32_t got[3];
    std::memcpy(got, row, sizeof got);
    EXPECT_EQ(got[0], 0u);
    EXPECT_EQ(got[1], 0xFF000003u);
    EXPECT_EQ(got[2], 0xFF000004u);
    bitmap->Lock(1, &row, &stride);
    std::memcpy(got, row, sizeof got);
    EXPECT_EQ(got[1], 0u) << "below the surface";
    delete bitmap;
    EXPECT_EQ(GR_Surface_Screenshot_Part(id + 1, 0, 0, 1, 1), nullptr);
    int32_t single = Surface_Create(2, 2, -1, 12);
    EXPECT_EQ(GR_Surface_Screenshot_Part(single, 0, 0, 1, 1), nullptr) << "only rgba8unorm";
}

TEST_F(SurfaceTest, CreationAndResizeArgumentRules) {
    struct Case {
        const char* name;
        std::vector<double> args;
        const char* error;
    } cases[] = {
        {"surface_create", {0, 4}, "Can't create a surface with either a width or height with a value less than or "
                                   "equal to zero"},
        {"surface_create", {4, -1}, "Can't create a surface with either a width or height with a value less than or "
                                    "equal to zero"},
        {"surface_create", {4, 4, 7}, "Surface can't be created with format 7\n"},
        {"surface_create", {4, 4, 16}, "Surface can't be created with format 16\n"},
        {"surface_create", {4, 4, 15}, "<no error>"},
        {"surface_create_ext", {1, 2, 3}, "surface_create_ext() not supported"},
        {"surface_resize", {0, 8193, 1}, "Invalid surface dimensions"},
        {"surface_resize", {0, 1, 8193}, "Invalid surface dimensions"},
        {"surface_resize", {0, 1, 0}, "Invalid surface dimensions"},
        {"surface_resize", {0, 8192, 1}, "<no error>"},
        {"surface_resize", {99, 8, 8}, "Surface does not exist"},
        {"surface_has_depth", {99}, "surface_has_depth() - surface does not exist!"},
        {"surface_set_target", {99}, "Trying to set a surface target that does not exist."},
        {"surface_set_target", {0, 99}, "Trying to use a depth buffer of a surface target that does not exist."},
    };
    Surface_Create(4, 4, -1, 6);
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(R(d));
        EXPECT_EQ(Error(c.name, args), c.error) << c.name;
    }
    EXPECT_EQ(Surface_GetWidth(0), 8192);
    EXPECT_NE(Error("surface_get_width", {Undef()}).find("argument 1 incorrect type (undefined) expecting a surface"),
              std::string::npos);
    EXPECT_EQ(Real("surface_exists", {Undef()}), 0.0) << "surface_exists is lenient";
}

TEST_F(SurfaceTest, QueriesAndTheDepthSwitch) {
    RValue made = Call("surface_create", {R(5), R(7)});
    ASSERT_EQ(RValue_Kind(&made), uint32_t(VALUE_REF));
    EXPECT_EQ(Ref_Tag(made.v64), kSurfaceTag);
    int32_t id = Ref_Index(made.v64);
    EXPECT_EQ(Real("surface_get_height", {made}), 7.0);
    EXPECT_EQ(Real("surface_get_format", {made}), 6.0);
    EXPECT_EQ(Real("surface_get_format", {R(id + 1)}), 0.0);
    Call("surface_get_texture", {made});
    EXPECT_EQ(RValue_Kind(&result), uint32_t(VALUE_INT64));
    EXPECT_EQ(result.v64, Surface_GetTexture(id));
    Call("surface_has_depth", {made});
    EXPECT_EQ(RValue_Kind(&result), uint32_t(VALUE_BOOL));
    EXPECT_TRUE(result.v64 != 0);
    EXPECT_EQ(Real("surface_format_is_supported", {R(6)}), 1.0);
    EXPECT_EQ(Real("surface_format_is_supported", {R(8)}), 0.0);

    Call("surface_depth_disable", {R(1)});
    EXPECT_EQ(Real("surface_get_depth_disable", {}), 1.0);
    RValue flat = Call("surface_create", {R(2), R(2)});
    Call("surface_get_texture_depth", {flat});
    EXPECT_EQ(result.v64, -1);
    EXPECT_EQ(Real("surface_set_target", {flat}), 1.0) << "no depth target is bound then";
    EXPECT_EQ(Real("surface_get_target", {}), double(Ref_Index(flat.v64)));
    EXPECT_EQ(Real("surface_get_target_depth", {}), double(Ref_Index(flat.v64)));
    EXPECT_EQ(Real("surface_set_target_ext", {R(1), made}), 1.0);
    EXPECT_EQ(Real("surface_get_target_ext", {R(1)}), double(id));
    EXPECT_EQ(Real("surface_reset_target", {}), 1.0);
    EXPECT_EQ(Real("surface_get_target", {}), -1.0);
}

TEST_F(SurfaceTest, TheClearsFillTheBoundSurfaceAndCheckTheirArguments) {
    int32_t id = Surface_Create(3, 3, -1, 6);
    ASSERT_TRUE(Surface_SetTarget(0, id, -1));
    Call("draw_clear_alpha", {R(0x0000FF), R(0.5)});
    EXPECT_EQ(Pixel(id, 1, 1), 0x7F0000FFu);
    Call("draw_clear", {R(0x00FF00)});
    EXPECT_EQ(Pixel(id, 2, 0), 0xFF00FF00u);
    Call("draw_clear_ext", {Undef(), Undef(), R(0.5)});
    EXPECT_EQ(Pixel(id, 0, 2), 0xFF00FF00u) << "depth only: the colour stays";
    Call("draw_clear_ext", {R(0x123456), R(1)});
    EXPECT_EQ(Pixel(id, 0, 0), 0xFF123456u);
    EXPECT_EQ(Error("draw_clear_ext", {R(1)}),
              "draw_clear_ext() - argument alpha must be specified if argument col is not undefined");
    EXPECT_EQ(Error("draw_clear_ext", {Undef(), R(1)}),
              "draw_clear_ext() - argument col must be specified if argument alpha is not undefined");
    EXPECT_EQ(Error("draw_clear_depth", {}), "draw_clear_depth() - should be passed a single parameter");
    EXPECT_EQ(Error("draw_clear_stencil", {R(1), R(2)}), "draw_clear_stencil() - should be passed a single parameter");
    EXPECT_EQ(Pixel(id, 0, 0), 0xFF123456u) << "a refused clear clears nothing";
    ASSERT_TRUE(Surface_ResetTarget());
}

} // namespace

// ---- Pixels, saves, copies and draws of a surface's contents ----

namespace {
RValue Text(const char* text) {
    RValue v;
    makers::String(&v, text);
    return v;
}
} // namespace

TEST_F(SurfaceTest, GetPixelByFormat) {
    int32_t rgba = Surface_Create(4, 4, -1, 6), half = Surface_Create(4, 4, -1, 14);
    Fill(rgba, 0x80112233u);
    EXPECT_EQ(Real("surface_getpixel_ext", {Ref(rgba), R(1), R(1)}), double(0x80112233u));
    EXPECT_EQ(Real("surface_getpixel", {Ref(rgba), R(1), R(1)}), double(0x112233));
    EXPECT_EQ(Real("surface_getpixel", {Ref(rgba), R(9), R(1)}), 0) << "outside the surface";
    EXPECT_EQ(Real("surface_getpixel_ext", {Ref(rgba), R(-1), R(0)}), 0);
    Call("surface_getpixel_ext", {Ref(half), R(0), R(0)});
    ASSERT_EQ(RValue_Kind(&result), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(result.arr->length, 4);
    Call("surface_getpixel", {Ref(half), R(0), R(0)});
    ASSERT_EQ(RValue_Kind(&result), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(result.arr->length, 3);
    EXPECT_EQ(Error("surface_getpixel", {Ref(77), R(0), R(0)}), "Trying to use non-existing surface.");
}

TEST_F(SurfaceTest, SavesWritePngsOfTheRectangle) {
    std::filesystem::path folder = testsupport::ScratchFolder("kw-surface-save-");
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    Paths_ResetSavePrePend();
    Paths_SetGameHeader("kwsurfaces", 0);
    int32_t s = Surface_Create(4, 4, -1, 6), grey = Surface_Create(4, 4, -1, 12);
    Fill(s, 0xFF0000FFu);
    EXPECT_EQ(Error("surface_save", {Ref(grey), Text("g.png")}),
              "F_SurfaceSave: surface format is surface_r8unorm but must be surface_rgba8unorm");
    Call("surface_save_part", {Ref(s), Text("half.png"), R(2), R(0), R(4), R(2)});
    Call("surface_save_part", {Ref(s), Text("none.png"), R(10), R(10), R(4), R(2)});
    EXPECT_FALSE(FileExistsInSaveArea("none.png")) << "a rectangle wholly outside writes nothing";
    uint32_t size = 0;
    uint8_t* bytes = ReadSaveFile("half.png", &size);
    ASSERT_NE(bytes, nullptr);
    int32_t w = 0, h = 0;
    FreePNGReader();
    const uint8_t* px = DecodePNG(bytes, size, &w, &h, false);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    uint32_t inside, outside;
    std::memcpy(&inside, px + 4, 4);
    std::memcpy(&outside, px + 12, 4);
    EXPECT_EQ(inside, 0xFF0000FFu);
    EXPECT_EQ(outside, 0u) << "transparent black past the surface";
    FreePNGReader();
    MemoryManager_Free(bytes);
    // Into a buffer: appended at its position.
    int32_t buffer = CreateBuffer(16, 1, 1);
    GetBufferByIndex(buffer)->m_Position = 3;
    RValue b;
    makers::Real(&b, buffer);
    Call("surface_save", {Ref(s), b});
    IBuffer* out = GetBufferByIndex(buffer);
    EXPECT_GT(out->m_UsedSize, 3 + 8);
    EXPECT_EQ(std::memcmp(out->m_pData + 3, "\x89PNG", 4), 0);
    DestroyBuffer(buffer);
    Paths_ResetSavePrePend();
    std::filesystem::remove_all(folder);
}

TEST_F(SurfaceTest, DrawsCheckTheirSurfaceExceptTiledOutsideARoom) {
    EXPECT_EQ(Error("draw_surface", {Ref(55), R(0), R(0)}), "Trying to use non-existing surface.");
    EXPECT_EQ(Error("draw_surface_tiled", {Ref(55), R(0), R(0)}), "<no error>");
    EXPECT_EQ(Error("draw_surface_tiled_ext", {Ref(55), R(0), R(0), R(1), R(1), R(0), R(1)}), "<no error>");
}
