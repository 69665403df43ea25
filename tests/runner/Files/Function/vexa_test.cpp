// The platform family: registration order and the stubs of other platforms, URLs, cloud
// saving, system queries, the pause event, the GUI size and mouse positions, Base64, and MD5
// and SHA-1 of text and files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "FileFixture.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Vexa_Functions.h"
#include "Files/Graphics/Graphics_GuiTransform.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/Room/Room_AppSurface.h"
#include "Win32/Win32_System.h"

namespace {

using filetest::FileTest;

class VexaTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        // The family in a registry of its own (it brings the internal names), then the file
        // family that the fixture closes with.
        Function_FreeAll();
        first = g_BuiltinFunctionCount;
        Vexa_RegisterBuiltins();
        File_RegisterBuiltins();
    }
    void TearDown() override {
        FreeAllDataStructures();
        ResetDisplay();
        FileTest::TearDown();
    }
    static void ResetDisplay() {
        g_GuiWidth = g_GuiHeight = -1;
        g_GuiScaleX = g_GuiScaleY = 1.0f;
        g_GuiOffsetX = g_GuiOffsetY = -1.0f;
        g_GuiMaximise = false;
        Matrix_Identity(g_GuiInverseTransform);
        g_AppSurfaceEnabled = g_AppSurfaceActive = g_AppSurfaceAutoDraw = true;
        g_AppSurfaceSavedWidth = g_AppSurfaceSavedHeight = -1;
        g_ApplicationSurfaceWidth = g_ApplicationSurfaceHeight = -1;
        std::memset(g_FrameInput.deviceX, 0, sizeof g_FrameInput.deviceX);
        std::memset(g_FrameInput.deviceY, 0, sizeof g_FrameInput.deviceY);
    }
    // The registered name that follows `name`.
    static std::string After(const char* name) {
        int32_t id = -1;
        if (!Function_Find(name, &id)) return "<missing>";
        const char* next = nullptr;
        BuiltinFunction f = nullptr;
        int32_t count = 0;
        Function_GetInfo(id + 1, &next, &f, &count);
        return next ? next : "";
    }
    std::string Text1(const char* name, const char* text) {
        Str s(text);
        return Text(name, {&s.v});
    }
    int32_t first = 0;
};

TEST_F(VexaTest, TheFamilyRegistersItsOwnRowsThenTheStubsThenTheInternalNames) {
    const char* found = nullptr;
    BuiltinFunction f = nullptr;
    int32_t count = 0;
    Function_GetInfo(first, &found, &f, &count);
    EXPECT_STREQ(found, "virtual_key_add");
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("video_get_volume", &id));
    int32_t stubs = id + 1;
    Function_GetInfo(stubs, &found, &f, &count);
    EXPECT_STREQ(found, "ps4_share_screenshot_enable");
    Function_GetInfo(stubs + Vexa_StubCount(), &found, &f, &count);
    EXPECT_STREQ(found, "@@NewKWLObject@@");
    EXPECT_EQ(Vexa_StubCount(), 463);
    // The display group follows the system queries, input recording the hashes, video_draw the
    // video controls.
    EXPECT_EQ(After("extension_stubfunc_string"), "display_get_dpi_x");
    EXPECT_EQ(After("device_mouse_y"), "base64_encode");
    EXPECT_EQ(After("sha1_file"), "debug_input_record");
    EXPECT_EQ(After("debug_input_playback"), "video_open");
    EXPECT_EQ(After("video_resume"), "video_draw");
    EXPECT_EQ(After("video_draw"), "video_enable_loop");
}

TEST_F(VexaTest, EveryStubAnswersItsValueWhateverItIsGiven) {
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("video_get_volume", &id));
    Str text("x");
    Real number(3.5);
    Value undefined;
    const std::vector<std::vector<const RValue*>> argumentSets = {
        {}, {&number.v}, {&text.v, &undefined.v}, {&number.v, &text.v, &number.v, &text.v, &number.v, &text.v}};
    for (int32_t i = id + 1; i < id + 1 + Vexa_StubCount(); ++i) {
        const char* name = nullptr;
        BuiltinFunction f = nullptr;
        int32_t count = 0;
        Function_GetInfo(i, &name, &f, &count);
        for (const auto& set : argumentSets) {
            Value out;
            // Shallow copies: a stub reads none of them.
            std::vector<RValue> values;
            for (const RValue* a : set) values.push_back(*a);
            f(out.v, nullptr, nullptr, int(values.size()), values.data());
            ASSERT_EQ(RValue_Kind(&out.v), VALUE_REAL) << name;
            EXPECT_TRUE(out.v.real == -1.0 || out.v.real == 0.0) << name;
        }
    }
    const struct {
        const char* name;
        double value;
    } samples[] = {{"xboxlive_get_user_count", -1}, {"psn_tick", -1},           {"switch_check_profanity", -1},
                   {"push_local_notification", 0},  {"achievement_post", 0},    {"clickable_add", 0},
                   {"extension_stubfunc_real", 0},  {"hdx_share", 0},           {"ps5_gamepad_reset_colour", -1}};
    for (const auto& s : samples) {
        Str arg("anything");
        EXPECT_EQ(Num(s.name, {&arg.v}), s.value) << s.name;
    }
}

TEST_F(VexaTest, UrlsAreCheckedBeforeTheyReachTheOpener) {
    EXPECT_EQ(Error("url_open", {}), "Illegal argument count");
    Real number(1);
    EXPECT_EQ(Error("url_open", {&number.v}), "Illegal argument type");
    for (const char* refused : {"file:/etc/passwd", "FILE:/x", "javascript:alert(1)"}) {
        Str url(refused);
        EXPECT_EQ(Error("url_open", {&url.v}), "Requested URI protocol is not supported.") << refused;
    }
    Str missing("no_such_file.txt");
    EXPECT_EQ(Error("url_open", {&missing.v}),
              "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or included "
              "file.");
    // No opener on this PATH: the answer is 1.
    const char* saved = std::getenv("PATH");
    std::string keep = saved ? saved : "";
    setenv("PATH", "/nonexistent", 1);
    Str https("https://example.com/");
    testing::internal::CaptureStdout();
    EXPECT_EQ(Num("url_open_ext", {&https.v, &number.v}), 1.0);
    testing::internal::GetCapturedStdout();
    setenv("PATH", keep.c_str(), 1);
    EXPECT_EQ(Text("url_get_domain", {&https.v}), "localhost");
}

TEST_F(VexaTest, CloudSavesAnswerTheRequestCounterWithoutMovingIt) {
    Str text("data"), description("d");
    double a = Num("cloud_string_save", {&text.v, &description.v});
    double b = Num("cloud_string_save", {&text.v, &description.v});
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, double(g_AsyncRequestCounter.load()));
    EXPECT_EQ(Num("cloud_synchronise", {}), a);
    EXPECT_EQ(Error("cloud_string_save", {&text.v}), "Illegal argument count");
    Str missing("missing.bin");
    EXPECT_EQ(Num("cloud_file_save", {&missing.v, &description.v}), 0.0);
    EXPECT_NE(filetest::g_Log.find("ERROR!!! :: Failed to open file: missing.bin\n"), std::string::npos);
}

TEST_F(VexaTest, SystemQueries) {
    Value first, second;
    Call("os_get_info", first, {});
    Call("os_get_info", second, {});
    ASSERT_EQ(RValue_Kind(&first.v), VALUE_REF);
    EXPECT_NE(first.v.v64, second.v.v64) << "a new map each call";
    CDS_Map* map = GetDsMap(int32_t(first.v.v64 & 0xFFFFFFFF));
    ASSERT_NE(map, nullptr);
    for (const char* key : {"udid", "is64bit", "video_adapter_description"}) {
        Str k(key);
        EXPECT_TRUE(map->Exists(&k.v)) << key;
    }
    Real badMode(7);
    EXPECT_EQ(Error("os_is_network_connected", {&badMode.v}),
              "os_is_network_connected called with unsupported attempt_connection parameter (7)\n");
    EXPECT_EQ(Num("code_is_compiled"), 1.0);
    EXPECT_EQ(Num("device_get_tilt_x"), 0.0);
    EXPECT_EQ(Text("extension_stubfunc_string", {}), "");
}

TEST_F(VexaTest, PauseLastsExactlyOneFrameAfterADeactivation) {
    EXPECT_EQ(Num("os_is_paused"), 0.0);
    RequestPauseEvent();
    UpdatePauseEventState();
    EXPECT_EQ(Num("os_is_paused"), 1.0);
    UpdatePauseEventState();
    EXPECT_EQ(Num("os_is_paused"), 0.0);
    EXPECT_NE(filetest::g_Log.find("Pause event has been registered for this frame\nPause event has been unregistered\n"),
              std::string::npos);
}

TEST_F(VexaTest, GuiMaximiseAndSizeSetTheDisplayTransformsInputs) {
    const struct {
        std::vector<double> args;
        float scaleX, scaleY, offsetX, offsetY;
    } cases[] = {
        {{-1, -1}, 1, 1, kGuiOffsetNotGiven, kGuiOffsetNotGiven},
        {{2, 3}, 2, 3, kGuiOffsetNotGiven, kGuiOffsetNotGiven},
        {{2, 3, 10, 20}, 2, 3, 10, 20},
        {{-1}, -1, 1, kGuiOffsetNotGiven, kGuiOffsetNotGiven},
        {{}, 1, 1, kGuiOffsetNotGiven, kGuiOffsetNotGiven},
    };
    for (const auto& c : cases) {
        g_GuiWidth = 640;
        std::vector<Real> values(c.args.begin(), c.args.end());
        std::vector<const RValue*> args;
        for (const Real& v : values) args.push_back(&v.v);
        for (const char* name : {"display_set_gui_maximise", "display_set_gui_maximize"}) {
            Value out;
            Call(name, out, args);
            EXPECT_TRUE(g_GuiMaximise) << name;
            EXPECT_EQ(g_GuiWidth, -1);
            EXPECT_EQ(g_GuiScaleX, c.scaleX) << name << " " << c.args.size();
            EXPECT_EQ(g_GuiScaleY, c.scaleY);
            EXPECT_EQ(g_GuiOffsetX, c.offsetX);
            EXPECT_EQ(g_GuiOffsetY, c.offsetY);
        }
    }

    Real w(640.7), h(360);
    EXPECT_EQ(Num("display_set_gui_size", {&w.v, &h.v}), 0.0);
    EXPECT_FALSE(g_GuiMaximise);
    EXPECT_EQ(g_GuiScaleX, 1.0f);
    EXPECT_EQ(g_GuiOffsetX, kGuiOffsetNotGiven);
    EXPECT_EQ(Num("display_get_gui_width"), 640.0);
    EXPECT_EQ(Num("display_get_gui_height"), 360.0);

    // Unset: the application surface's size, a zero scale counting as one.
    g_GuiWidth = g_GuiHeight = -1;
    g_GuiScaleX = 0.0f, g_GuiScaleY = 2.0f;
    g_ApplicationSurfaceWidth = 320, g_ApplicationSurfaceHeight = 200;
    EXPECT_EQ(Num("display_get_gui_width"), 320.0);
    EXPECT_EQ(Num("display_get_gui_height"), 100.0);
}

TEST_F(VexaTest, ApplicationSurfaceSwitchesKeepTheSizeOfTheSurfaceTheyTurnOff) {
    g_ApplicationSurfaceWidth = 320, g_ApplicationSurfaceHeight = 200;
    Real off(0), on(1);
    Do("application_surface_enable", {&off.v});
    EXPECT_EQ(Num("application_surface_is_enabled"), 0.0);
    EXPECT_EQ(g_AppSurfaceSavedWidth, 320);
    EXPECT_EQ(g_AppSurfaceSavedHeight, 200);
    g_ApplicationSurfaceWidth = 64;
    Do("application_surface_enable", {&off.v});
    EXPECT_EQ(g_AppSurfaceSavedWidth, 320) << "only an enabled surface's size is kept";
    Do("application_surface_enable", {&on.v});
    EXPECT_EQ(Num("application_surface_is_enabled"), 1.0);

    Do("application_surface_draw_enable", {&off.v});
    EXPECT_EQ(Num("application_surface_is_draw_enabled"), 0.0);
    EXPECT_FALSE(g_AppSurfaceAutoDraw);

    Value position;
    Call("application_get_position", position, {});
    ASSERT_EQ(RValue_Kind(&position.v), VALUE_ARRAY);
    EXPECT_EQ(RValueArray_GetLength(position.v.arr), 4);
}

TEST_F(VexaTest, MousePositionsOfDevicesInWindowAndGuiCoordinates) {
    g_FrameInput.deviceX[3] = 101, g_FrameInput.deviceY[3] = 51;
    g_FrameInput.deviceX[9] = 7;
    // Window to GUI: half size, then moved by (10, -4).
    g_GuiInverseTransform[0] = g_GuiInverseTransform[5] = 0.5f;
    g_GuiInverseTransform[12] = 10.0f, g_GuiInverseTransform[13] = -4.0f;
    const struct {
        double device;
        double rawX, rawY, guiX, guiY;
        bool guiDefined;
    } cases[] = {
        {3, 101, 51, 60, 21, true},  // floor(60.5), floor(21.5)
        {9, 7, 0, 13, -4, true},
        {0, 0, 0, 10, -4, true},
        {10, 0, 0, 0, 0, false},
        {-1, 0, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        Real device(c.device);
        EXPECT_EQ(Num("device_mouse_raw_x", {&device.v}), c.rawX) << c.device;
        EXPECT_EQ(Num("device_mouse_raw_y", {&device.v}), c.rawY) << c.device;
        Value x, y;
        Call("device_mouse_x_to_gui", x, {&device.v});
        Call("device_mouse_y_to_gui", y, {&device.v});
        if (!c.guiDefined) {
            EXPECT_EQ(RValue_Kind(&x.v), VALUE_UNDEFINED) << c.device;
            EXPECT_EQ(RValue_Kind(&y.v), VALUE_UNDEFINED);
            continue;
        }
        EXPECT_EQ(x.v.real, c.guiX) << c.device;
        EXPECT_EQ(y.v.real, c.guiY) << c.device;
    }
    EXPECT_EQ(TransformMouseX(101, 51), 60.5f);
    EXPECT_EQ(TransformMouseY(101, 51), 21.5f);
    EXPECT_EQ(MouseDevice_GetRawX(10), 0);
}

TEST(VexaHelpers, ViewTransformAddsHalfTheWindowAndStrNICmpIgnoresCase) {
    float m[16];
    Matrix_Identity(m);
    m[0] = 2.0f, m[4] = 1.0f, m[12] = 3.0f;
    m[1] = 0.5f, m[5] = 1.0f, m[13] = -1.0f;
    float saved[16];
    GR_GetMatrix(0, saved);
    GR_SetMatrix(0, m);
    EXPECT_EQ(ViewTransformX(4, 6), 2 * 4 + 6 + 3 + float(Window_GetWidth() / 2));
    EXPECT_EQ(ViewTransformY(4, 6), 0.5f * 4 + 6 - 1 + float(Window_GetHeight() / 2));
    GR_SetMatrix(0, saved);

    EXPECT_EQ(StrNICmp("Hello", "hELLO world", 5), 0);
    EXPECT_LT(StrNICmp("abc", "abd", 3), 0);
    EXPECT_EQ(StrNICmp("abc", "abd", 2), 0);
}

TEST_F(VexaTest, Base64AndDigests) {
    EXPECT_EQ(Text1("base64_encode", "hello"), "aGVsbG8=");
    EXPECT_EQ(Text1("base64_decode", "aGVsbG8="), "hello");
    EXPECT_EQ(Text1("base64_decode", "QQBC"), "A") << "the text stops at the zero byte";
    EXPECT_EQ(Text1("md5_string_utf8", "abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Text1("sha1_string_utf8", "abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(Text1("md5_string_unicode", "A"), "8214d1003f68a7d9b0356c0cbd7eee1a");
    EXPECT_EQ(Text1("sha1_string_unicode", "A"), "ef420abfddbda7b9ee665d85ef62e4a437554003");
    EXPECT_EQ(Text1("md5_string_unicode", "\xF0\x9F\x98\x80"), "3a027bf5e5541e10f98dc576cc42b991")
        << "above 65535: the low 16 bits, then the bits above";

    gamefolder::WriteBytes(save / "hash.bin", "file bytes");
    WriteBundle("bundled.bin", "bundle!");
    EXPECT_EQ(Text1("md5_file", "hash.bin"), "78205afdc31c9e4ffb1541bb14462afd");
    EXPECT_EQ(Text1("sha1_file", "hash.bin"), "a669e6be1eed8270acf1fcd72122d1d37ffa37c4");
    EXPECT_EQ(Text1("md5_file", "bundled.bin"), "f7e702f90009d0c690222b2dcfaa60e7");
    EXPECT_EQ(Text1("md5_file", "none.bin"), "");
}

}  // namespace

namespace {

TEST(VexaVariables, TheSystemVariablesAreReadOnlyAndAnswerThisPlatform) {
    MemoryManager_Startup();
    BuiltinVariables_Init();
    OS_RegisterVariables();
    const struct {
        const char* name;
        double value;
    } fixed[] = {{"os_type", 0}, {"os_device", -1}, {"os_browser", -1}, {"os_version", GetSystemVersion()}};
    for (const auto& f : fixed) {
        int32_t id = BuiltinVariable_Find(f.name);
        ASSERT_GE(id, 0) << f.name;
        RValue out{};
        ASSERT_TRUE(BuiltinVariable_Get(nullptr, id, 0, &out));
        EXPECT_EQ(out.real, f.value) << f.name;
        EXPECT_FALSE(BuiltinVariable_Set(nullptr, id, 0, &out)) << f.name;
    }
    EXPECT_GE(BuiltinVariable_Find("browser_height"), 0);
    BuiltinVariables_Free();
}

}  // namespace
