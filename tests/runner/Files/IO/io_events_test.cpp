// The step's keyboard, mouse and legacy-joystick events on test objects, from input latched by
// IO_StartStep.
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics_API/Graphics_Frame.h"
#include "Files/Graphics_API/Graphics_Port.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/IO/IO_Events.h"
#include "Files/IO/IO_Main.h"
#include "RoomWindowFixture.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Win32/Win32_SharedBlock.h"
#include "Win32/Win32_Window.h"
#include "host/window/Window.h"
#include "tests/common/TestSprites.h"
#include "runner/Files/Run/RunFixture.h"
#include "tests/common/TestSprites.h"

namespace hw = host::window;

namespace {

constexpr int kKeyA = 0x41;

class InputEventsTest : public RunTest {
protected:
    RoomWindow room;

    void SetUp() override {
        RunTest::SetUp();
        IO_Init();
        room.Open();
    }
    void TearDown() override {
        room.Close();
        Joystick_SetLegacyReader(nullptr);
        Joystick_ResetLegacy();
        Sprite_FreeAll();
        CViewCameraManager::FreeAll();
        IO_Clear();
        RunTest::TearDown();
    }
    // One instance (100000) at (100, 100) of an object with these handlers and a 32 x 32 box.
    CInstance* Start(std::vector<TestHandler> handlers) {
        TestSprite sprite;
        sprite.width = sprite.height = 32;
        sprite.bboxRight = sprite.bboxBottom = 31;
        int32_t obj = Object_Define("obj", std::move(handlers));
        DefineRooms({{{100000, obj, 100, 100}}});
        g_Running = true;
        Run_GameInit(false);
        CInstance* instance = InstanceMap_Find(100000);
        instance->sprite_index = Sprite_Add(sprite);
        instance->MarkBoxDirty();
        IO_StartStep();  // the first latch takes the step's state as the pending one
        trace.clear();
        return instance;
    }
    int Count(const std::string& line) const { return static_cast<int>(std::count(trace.begin(), trace.end(), line)); }
    // Events fired, in order, less the phase markers.
    std::vector<std::string> Events() const {
        std::vector<std::string> out;
        for (const std::string& t : trace)
            if (t.rfind("event ", 0) == 0) out.push_back(t.substr(6, t.rfind(' ') - 6));
        return out;
    }
    void Step() {
        trace.clear();
        IO_StartStep();
        HandleKeyboard();
        Joystick_HandleEvents();
        HandleMouse();
    }
    static void MoveMouse(int32_t x, int32_t y) {
        g_PendingInput.moveX = x;
        g_PendingInput.moveY = y;
    }
};

using Lines = std::vector<std::string>;

TEST_F(InputEventsTest, KeyboardSubtypesFireEveryStepAndKeysWhileHeld) {
    Start({{5, 0, {}}, {5, 1, {}}, {9, 0, {}}, {9, 1, {}}, {10, 0, {}}, {10, 1, {}}, {5, kKeyA, {}}, {9, kKeyA, {}},
           {10, kKeyA, {}}});
    Step();
    EXPECT_EQ(Events(), (Lines{"5 0", "9 0", "10 0"}));
    IO_OnKeyDown(kKeyA, false);
    Step();
    EXPECT_EQ(Events(), (Lines{"5 65", "9 65", "5 1", "9 1", "10 0"}));
    Step();
    EXPECT_EQ(Events(), (Lines{"5 65", "5 1", "9 0", "10 0"}));
    IO_OnKeyUp(kKeyA);
    Step();
    EXPECT_EQ(Events(), (Lines{"10 65", "5 0", "9 0", "10 1"}));
}

TEST_F(InputEventsTest, AClickBetweenStepsFiresOnlyTheReleaseAndNoButton) {
    std::vector<TestHandler> handlers;
    for (int k : {0, 3, 4, 7, 50, 53, 56}) handlers.push_back({6, k, {}});
    Start(handlers);
    MoveMouse(110, 110);
    IO_OnMouseButtonDown(1, 110, 110);
    IO_OnMouseButtonUp(1, 110, 110);
    Step();
    EXPECT_EQ(Events(), (Lines{"6 3", "6 7", "6 56"}));
    Step();
    EXPECT_EQ(Events(), (Lines{"6 3"}));
}

TEST_F(InputEventsTest, HeldButtonHitsOnlyUnderTheMouseButGlobalEventsEverywhere) {
    Start({{6, 0, {}}, {6, 50, {}}, {6, 60, {}}});
    MoveMouse(10, 10);
    IO_OnMouseButtonDown(1, 10, 10);
    Step();
    EXPECT_EQ(Count("event 6 0 100000"), 0);
    EXPECT_EQ(Count("event 6 50 100000"), 1);
    MoveMouse(120, 120);
    Step();
    EXPECT_EQ(Count("event 6 0 100000"), 1);
    bool handled = false;
    IO_OnMouseWheelUp(&handled);
    Step();
    EXPECT_EQ(Count("event 6 60 100000"), 1);

    // Not while the window is hidden.
    room.window->Hide();
    Step();
    EXPECT_EQ(Count("event 6 0 100000"), 0);
}

TEST_F(InputEventsTest, AnInstanceCreatedByAHandlerWaitsForTheNextStep) {
    static CInstance* made = nullptr;
    made = nullptr;
    Start({{6, 53, [](CInstance*, CInstance*) {
                if (!made) made = g_CurrentRoom->CreateInstance(0, 0, 0);
            }}});
    IO_OnMouseButtonDown(1, 0, 0);
    Step();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Count("event 6 53 " + std::to_string(made->id)), 0);
    IO_OnMouseButtonUp(1, 0, 0);
    IO_OnMouseButtonDown(1, 0, 0);
    Step();
    EXPECT_EQ(Count("event 6 53 " + std::to_string(made->id)), 1);
}

TEST_F(InputEventsTest, EnterAndLeaveFireOnceEach) {
    CInstance* instance = Start({{6, 10, {}}, {6, 11, {}}});
    MoveMouse(110, 110);
    Step();
    EXPECT_EQ(Events(), (Lines{"6 10"}));
    EXPECT_EQ(instance->hoverState, 1 | (1 << 2));
    Step();
    EXPECT_TRUE(Events().empty());
    MoveMouse(300, 300);
    Step();
    EXPECT_EQ(Events(), (Lines{"6 11"}));
    Step();
    EXPECT_TRUE(Events().empty());
}

TEST_F(InputEventsTest, ScreenSpaceInstancesAreHitAtTheWindowPosition) {
    CInstance* instance = Start({{6, 3, {}}});
    // Views put the room position far from the window position.
    g_CurrentRoom->enableViews = true;
    g_CurrentRoom->views[0].visible = true;
    g_CurrentRoom->views[0].surfaceId = -1;
    CViewCamera* camera = CViewCameraManager::CreateCamera();
    camera->viewX = camera->viewY = 1000;
    camera->viewWidth = 640;
    camera->viewHeight = 480;
    camera->Rebuild();
    g_CurrentRoom->views[0].cameraID = camera->id;
    Port_Set(0, 0, 0, 640, 480, 1000, 1000, 640, 480, 0, -1, camera->id);
    MoveMouse(110, 110);
    Step();
    EXPECT_EQ(Count("event 6 3 100000"), 0);
    instance->instanceFlags |= INSTANCE_COLLISION_SPACE_2;
    Step();
    EXPECT_EQ(Count("event 6 3 100000"), 1);
    instance->instanceFlags &= ~INSTANCE_COLLISION_SPACE_2;
    instance->instanceFlags |= INSTANCE_COLLISION_SPACE_1;  // view space: room minus the view origin
    Step();
    EXPECT_EQ(Count("event 6 3 100000"), 1);
}

TEST_F(InputEventsTest, ALegacyJoystickHeldLeftWithButtonsOneAndThree) {
    Start({{6, 16, {}}, {6, 17, {}}, {6, 21, {}}, {6, 22, {}}, {6, 23, {}}, {6, 31, {}}});
    Step();
    EXPECT_TRUE(Events().empty()) << "no joystick by default";
    Joystick_ResetLegacy();
    Joystick_SetLegacyReader([](int32_t j, LegacyJoystickPosition* p) {
        if (j != 0) return false;
        *p = {1000, 32768, 0x5};
        return true;
    });
    for (int i = 0; i < 2; ++i) {
        Step();
        EXPECT_EQ(Events(), (Lines{"6 16", "6 21", "6 23"}));
    }
    EXPECT_EQ(g_LegacyJoystickFlags, 1u);
    // Unplugged: the device change clears its presence.
    Joystick_SetLegacyReader(nullptr);
    Joystick_PollLegacy();
    EXPECT_EQ(g_LegacyJoystickFlags, 0u);
}

} // namespace
