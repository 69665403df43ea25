// The game-state globals: start values at every start, released at every stop.
#include <gtest/gtest.h>

#include <cstring>

#include "Files/Code/Code_String.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Win32/Kilnworks.h"
#include "Win32/Win32_GameState.h"
#include "runner/RuntimeFixture.h"

namespace {

using GameStateTest = RuntimeTest;

TEST_F(GameStateTest, ARestartBeginsFromTheStartValues) {
    Runner_ResetGameState();
    ASSERT_NE(caption_health, nullptr);
    EXPECT_STREQ(caption_health->text, "Health: ");
    EXPECT_EQ(caption_score, nullptr) << "reads as an empty caption";
    EXPECT_EQ(caption_lives, nullptr);

    // The game changes them, stops and starts again.
    lives = 3;
    health = 12;
    score = 900;
    show_lives = true;
    g_CursorSprite = 4;  // what scripts read as cursor_sprite
    g_GameId = 77;
    g_ApplicationSurface = 5;
    Runner_SetGameFileName("game.win");
    Runner_FreeGameState();
    EXPECT_EQ(caption_health, nullptr);
    EXPECT_EQ(g_GameId, 0);
    EXPECT_EQ(g_ApplicationSurface, kNoApplicationSurface);
    EXPECT_EQ(g_ApplicationSurfaceWidth, -1);
    EXPECT_EQ(g_GameFileName, nullptr);

    Runner_ResetGameState();
    EXPECT_EQ(lives, -1);
    EXPECT_EQ(health, 100);
    EXPECT_EQ(score, 0);
    EXPECT_TRUE(show_score);
    EXPECT_FALSE(show_lives);
    EXPECT_FALSE(show_health);
    EXPECT_EQ(g_CursorSprite, -1);
    EXPECT_EQ(g_CurrentView, 0);
    EXPECT_EQ(transition_kind, 0);
    EXPECT_STREQ(caption_health->text, "Health: ");
    Runner_FreeGameState();
}

TEST(UIOrigins, NamesInValueOrder) {
    EXPECT_STREQ(g_UIOriginNames[0], "TopLeft");
    EXPECT_STREQ(g_UIOriginNames[4], "MiddleCentre");
    EXPECT_STREQ(g_UIOriginNames[9], "Custom");
}

} // namespace
