// The high-score built-ins: the table loads once, lazily, and not at all after a first clear;
// entry numbers outside 1 to 10 answer "" and 0.
#include <string>

#include "Win32/Win32_ErrorForm.h"
#include "runner/Files/Function/InteractionFixture.h"

namespace {

using namespace interactiontest;

std::string U32(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += char(v >> (8 * i));
    return s;
}

// A file whose best entry is "filed" with 77.
std::string OneEntryFile() {
    std::string f = "HISC" + U32(0) + U32(5) + "filed" + "\xF0\xF0\xF0" + U32(77);
    f.replace(4, 4, U32(uint32_t(f.size())));
    return f;
}

TEST_F(InteractionTest, TheFirstHighScoreCallLoadsTheFile) {
    gamefolder::WriteBytes(save / "hiscore.dat", OneEntryFile());
    EXPECT_EQ(Call("highscore_name", {Rv(1)}), "filed");
    EXPECT_EQ(Num("highscore_value", {Rv(1)}), 77);
    // Loaded once: a changed file is not read again.
    gamefolder::WriteBytes(save / "hiscore.dat", "HISC");
    Call("highscore_add", {Tx("new"), Rv(100)});
    EXPECT_EQ(Call("highscore_name", {Rv(2)}), "filed");
    EXPECT_EQ(Call("highscore_name", {Rv(1)}), "new");
}

TEST_F(InteractionTest, AClearFirstNeverLoadsTheFile) {
    gamefolder::WriteBytes(save / "hiscore.dat", OneEntryFile());
    Call("highscore_clear");
    EXPECT_EQ(Call("highscore_name", {Rv(1)}), "<nobody>");
    EXPECT_EQ(Num("highscore_value", {Rv(1)}), 0);
    EXPECT_FALSE(HighScore_Changed());
}

TEST_F(InteractionTest, EntryNumbersOutsideTheTable) {
    Call("highscore_add", {Tx("a"), Rv(5)});
    for (double n : {0.0, -1.0, 11.0, 1e9}) {
        EXPECT_EQ(Call("highscore_name", {Rv(n)}), "") << n;
        EXPECT_EQ(Num("highscore_value", {Rv(n)}), 0) << n;
    }
}

TEST_F(InteractionTest, UnsupportedPlatformBuiltinsAnswerZeroAndLog) {
    UnsupportedPlatform_RegisterBuiltins();
    UnsupportedPlatform_RegisterBuiltins();  // a second pre-scan adds nothing
    int32_t win8 = -1, uwp = -1, last = -1;
    ASSERT_TRUE(Function_Find("win8_livetile_tile_notification", &win8));
    ASSERT_TRUE(Function_Find("uwp_livetile_tile_clear", &uwp));
    ASSERT_TRUE(Function_Find("uwp_device_touchscreen_available", &last));
    EXPECT_EQ(uwp, win8 + 33);
    EXPECT_EQ(last, uwp + 20);
    EXPECT_EQ(Num("win8_device_touchscreen_available"), 0);
    EXPECT_EQ(Num("win8_device_touchscreen_available"), 0);
    EXPECT_EQ(Num("uwp_appbar_add_element", {Rv(1), Rv(2), Rv(3), Rv(4), Rv(5), Rv(6), Rv(7)}), 0);
    EXPECT_EQ(g_Log, "Windows8 functionality not supported\nWindows8 functionality not supported\n"
                     "Windows UWP functionality not supported\n");
}

} // namespace
