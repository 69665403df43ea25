// draw_highscore on the CPU device: ten rows 10 pixels apart from y 20, names at x 10 and the
// scores right-aligned at x 210, compared byte for byte with a PNG (KW_UPDATE_GOLDENS=1
// rewrites it).
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Support/Support_HighScore.h"
#include "Platform/MainThread.h"
#include "runner/BuiltinCall.h"
#include "runner/Files/Graphics_API/GoldenScene.h"

namespace {

class HighScoreGolden : public GoldenScene {
protected:
    void SetUp() override {
        GoldenScene::SetUp();
        MarkMainThread();
        Font_FreeAll();
        Draw_ResetTextState();
        Interaction_RegisterBuiltins();
        HighScore_Init();
        HighScoreLoaded = true;  // the table as the test fills it, no file
    }
    void TearDown() override {
        Font_FreeAll();
        Draw_ResetTextState();
        GoldenScene::TearDown();
    }
    static RValue Real(double d) {
        RValue v;
        v.flags = 0;
        RValue_InitReal(&v, d);
        return v;
    }
};

TEST_F(HighScoreGolden, RowsAtTheirHeightWithScoresRightAligned) {
    Target(220, 130, 6, false);
    const float black[4] = {0, 0, 0, 1};
    m_device->immediateContext()->clearTarget(frame->views->targetView, black);
    HighScore_Add("Ann", 12345);
    HighScore_Add("Bo", 7);
    HighScore_Add("Cyd", 900);
    BuiltinCall call;
    call.Run("draw_highscore", {Real(10), Real(20), Real(210), Real(125)});
    ExpectFrame("draw_highscore");
}

} // namespace
