// Runner options: the options chunk, options.ini and the command line in their order, each
// switch checked through the code that reads it.
#include <string>

#include "Files/Base/IniFile.h"
#include "Files/Base/Instance_Bounds.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_Game.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Function_Json.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Option/Option_Main.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Sound/Audio_Interface.h"
#include "Win32/Win32_Window.h"
#include "runner/Files/Runner/LoadFixture.h"

namespace {

using datafile::Writer;

constexpr uint64_t Bit(int n) { return uint64_t{1} << n; }
// The flags of a game that keeps every default.
constexpr uint64_t kDefaults = Bit(4) | Bit(9) | Bit(29) | Bit(35);

class OptionTest : public LoadTest {
protected:
    void TearDown() override {
        ParseCommandLine("runner");
        g_SleepMarginFromCommandLine = false;
        g_NoVertexBuffersFromCommandLine = g_MultiVertexBuffersFromCommandLine = g_ManualVSyncFromCommandLine = false;
        Option_Reset();
        CollisionRoundedMode = false;
        FileSandboxDisabled = false;
        StrictJsonParsing = true;
        MethodCallOtherIsSelf = true;
        Audio_SetErrorsFatal(false);
        g_AllowDeprecatedFunctions = true;
        g_PrimitiveOffsetX = g_PrimitiveOffsetY = 1.0f;
        g_OptionSystemCursorPosition = false;
        g_SleepMargin = 10;
        SingleVertexBuffer = true;
        NoVertexBuffers = false;
        ManualVSync = false;
        g_InitialDrawColour = 0xFFFFFFFFu;
        Window_SetColour(0);
        LoadTest::TearDown();
    }
    bool LoadWith(const Writer::OptionsEntry& options) {
        Writer w;
        w.Options(options);
        Use(w);
        PreScan();
        return Load();
    }
    static void ApplyIni(const char* text) {
        IniFile ini;
        ini.CreateFromText(text);
        ApplyOptionsIni(&ini);
    }
};

TEST_F(OptionTest, FlagsReachTheSwitches) {
    Writer::OptionsEntry o;
    o.flags = Bit(15) | Bit(21) | Bit(27) | Bit(28) | Bit(30) | Bit(31) | Bit(32) | Bit(33) | Bit(36);
    o.windowColour = 0x00123456;
    ASSERT_TRUE(LoadWith(o));
    EXPECT_FALSE(g_OptionShowCursor);
    EXPECT_FALSE(g_OptionAllowFullscreenKey);
    EXPECT_TRUE(g_FreezeWhenUnfocused);
    EXPECT_TRUE(g_OptionErrorsAlwaysAbort);
    EXPECT_TRUE(CollisionRoundedMode);
    EXPECT_FALSE(CowArrayMode);
    EXPECT_FALSE(MethodCallOtherIsSelf);
    EXPECT_FALSE(AudioErrorsFatal);
    EXPECT_FALSE(g_AllowDeprecatedFunctions);
    EXPECT_TRUE(g_OptionSystemCursorPosition);
    EXPECT_EQ(Window_GetColour(), 0x123456u);

    // Bit 30: text after the JSON value is accepted.
    Value parsed;
    EXPECT_TRUE(JsonParseText(&parsed.v, "{\"a\":1} trailing"));
    // Bit 31: number parsing takes the leading number.
    double number = 0;
    EXPECT_TRUE(String_ParseNumber("12px", &number));
    EXPECT_EQ(number, 12.0);
    // Bit 28: paths outside the game's folders resolve.
    char path[256];
    ResolveBundlePath(path, sizeof path, "/etc/hostname");
    EXPECT_STREQ(path, "/etc/hostname");
    // Bit 35 clear: primitives lose their edge offsets.
    EXPECT_EQ(g_PrimitiveOffsetX, 0.0f);
    EXPECT_EQ(g_PrimitiveOffsetY, 0.0f);
    // Bit 34 clear: the deprecated built-ins refuse to run.
    int32_t id = -1;
    ASSERT_TRUE(Function_Find("position_change", &id));
    Value result, x, y, object, perform;
    RValue* args[] = {&x.v, &y.v, &object.v, &perform.v};
    EXPECT_EQ(ErrorFrom([&] { Builtin_CallByIndex(nullptr, nullptr, &result.v, 4, id, args); }),
              "Calling position_change when it is marked as deprecated");
}

TEST_F(OptionTest, DefaultsAreStrict) {
    Writer::OptionsEntry o;
    o.flags = kDefaults | Bit(34);
    ASSERT_TRUE(LoadWith(o));
    EXPECT_TRUE(g_OptionShowCursor);
    EXPECT_TRUE(CowArrayMode);
    EXPECT_TRUE(AudioErrorsFatal);
    Value parsed;
    EXPECT_FALSE(JsonParseText(&parsed.v, "{\"a\":1} trailing"));
    double number = 0;
    EXPECT_FALSE(String_ParseNumber("12px", &number));
    char path[256];
    ResolveBundlePath(path, sizeof path, "/etc/hostname");
    EXPECT_STREQ(path, "");
    EXPECT_EQ(g_PrimitiveOffsetX, 1.0f);
}

TEST_F(OptionTest, ChunksThatApplyNothing) {
    struct Case {
        const char* name;
        int32_t marker, version;
    } cases[] = {{"older layout, marker 0", 0, 2}, {"older layout, marker 5", 5, 2}, {"version 3", -1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Writer::OptionsEntry o;
        o.marker = c.marker;
        o.version = c.version;
        o.flags = Bit(27) | Bit(36);
        o.windowColour = 0x00ABCDEF;
        o.constants = {{"@@SleepMargin", "3"}};
        EXPECT_TRUE(LoadWith(o)) << "the dispatcher ignores the reader's answer";
        EXPECT_FALSE(CollisionRoundedMode);
        EXPECT_FALSE(g_OptionSystemCursorPosition);
        EXPECT_TRUE(g_OptionShowCursor);
        EXPECT_EQ(Window_GetColour(), 0u);
        EXPECT_EQ(g_SleepMargin, 10);
        LoadTest::TearDown();
        LoadTest::SetUp();
    }
}

TEST_F(OptionTest, ResetUndoesNoErrorsAndTheResetSwitches) {
    ParseCommandLine("runner -noerrors");
    EXPECT_FALSE(ShowErrorDialogs);
    g_OptionShowCursor = false;
    g_FreezeWhenUnfocused = true;
    CollisionRoundedMode = true; // not a reset switch
    Writer w;
    Use(w);
    PreScan();
    ASSERT_TRUE(Load());
    EXPECT_TRUE(ShowErrorDialogs);
    EXPECT_TRUE(g_OptionShowCursor);
    EXPECT_FALSE(g_FreezeWhenUnfocused);
    EXPECT_TRUE(CollisionRoundedMode);
}

TEST_F(OptionTest, FullScreenAndSandboxDependOnTheCommandLine) {
    ParseCommandLine("runner -inawindow -wallpaper");
    Writer::OptionsEntry o;
    o.flags = kDefaults | Bit(0) | Bit(28);
    ASSERT_TRUE(LoadWith(o));
    EXPECT_FALSE(g_OptionStartFullscreen);
    EXPECT_FALSE(FileSandboxDisabled);
}

TEST_F(OptionTest, Constants) {
    Writer::OptionsEntry o;
    o.flags = kDefaults;
    o.constants = {{"@@DrawColour", "0x00FF00"}, {"@@VersionMajor", "  +3x"}, {"@@VersionMinor", "-2"},
                   {"@@VersionBuild", "none"}, {"@@VersionRevision", "7"}, {"@@VersionRevision", "8"},
                   {"@@Unknown", "1"}};
    ASSERT_TRUE(LoadWith(o));
    EXPECT_EQ(g_InitialDrawColour, 0x00FF00u);
    EXPECT_EQ(g_DrawColour, 0x00FF00u);
    EXPECT_EQ(g_GameVersionMajor, 3);
    EXPECT_EQ(g_GameVersionMinor, -2);
    EXPECT_EQ(g_GameVersionBuild, 0);
    EXPECT_EQ(g_GameVersionRevision, 8) << "the later constant wins";

    o.constants = {{"@@DrawColour", "0777"}};
    ASSERT_TRUE(LoadWith(o));
    EXPECT_EQ(g_InitialDrawColour, 0777u) << "a leading 0 reads as octal";
}

TEST_F(OptionTest, SleepMarginOrder) {
    ParseCommandLine("runner -sleepmargin 4");
    ApplyIni("[Windows]\nSleepMargin=7\n");
    EXPECT_EQ(g_SleepMargin, 4) << "the command line wins over options.ini";
    Writer::OptionsEntry o;
    o.flags = kDefaults;
    o.constants = {{"@@SleepMargin", "2"}};
    ASSERT_TRUE(LoadWith(o));
    EXPECT_EQ(g_SleepMargin, 2) << "the chunk wins over both";

    g_SleepMarginFromCommandLine = false;
    ApplyIni("[Windows]\nSleepMargin=-4\n");
    EXPECT_EQ(g_SleepMargin, 0);
}

TEST_F(OptionTest, IniBackEndMethods) {
    struct Case {
        const char* commandLine;
        const char* ini;
        bool single, none, manual;
    } cases[] = {
        {"runner", "[Windows]\nVertexBufferMethod=0\n", true, false, false},
        {"runner", "[Windows]\nVertexBufferMethod=1\n", false, false, false},
        {"runner", "[Windows]\nVertexBufferMethod=2\n", false, true, false},
        {"runner", "[Windows]\nVertexBufferMethod=3\n", true, false, false},
        {"runner -novb", "[Windows]\nVertexBufferMethod=0\n", false, true, false},
        {"runner -multivb", "[Windows]\nVertexBufferMethod=2\n", false, false, false},
        {"runner", "[Windows]\nAlternateSyncMethod=1\n", true, false, true},
        {"runner -manualvsync", "[Windows]\nAlternateSyncMethod=0\n", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.commandLine) + " / " + c.ini);
        SingleVertexBuffer = true;
        NoVertexBuffers = false;
        ManualVSync = false;
        // The command line's marks last until the next start; each case starts without them.
        g_NoVertexBuffersFromCommandLine = g_MultiVertexBuffersFromCommandLine = g_ManualVSyncFromCommandLine = false;
        ParseCommandLine(c.commandLine);
        ApplyIni(c.ini);
        EXPECT_EQ(SingleVertexBuffer, c.single);
        EXPECT_EQ(NoVertexBuffers, c.none);
        EXPECT_EQ(ManualVSync, c.manual);
    }
}

TEST_F(OptionTest, DamagedChunks) {
    Writer::OptionsEntry o;
    o.flags = kDefaults | Bit(27);
    o.constants = {{"@@SleepMargin", "5"}};
    Writer w;
    w.Options(o);
    Use(w);
    size_t at = ChunkAt("OPTN");
    ASSERT_NE(at, 0u);
    // The count claims more constants than the chunk holds, and the one there names a text
    // past the end of the file.
    PutU32(at + 8 + 60, 1000);
    PutU32(at + 8 + 64, static_cast<uint32_t>(image.size() + 100));
    PreScan();
    EXPECT_TRUE(Load());
    EXPECT_TRUE(CollisionRoundedMode);
    EXPECT_EQ(g_SleepMargin, 10);
    // Short chunks are refused without reading past them.
    static const uint8_t shortChunk[] = {0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 1};
    EXPECT_FALSE(Option_Load(shortChunk, sizeof shortChunk, nullptr));
    EXPECT_TRUE(Option_Load(shortChunk, 3, nullptr));
}

TEST_F(OptionTest, NoGameFileWithoutADialog) {
    EXPECT_EQ(BrowseForGameFile(), nullptr);
}

} // namespace
