// Saved games: a running game saved to a file or a buffer, changed, loaded and read back at the
// start of the next frame; the byte layout of the game globals; the queue rules of game_load and
// game_load_buffer; the physics refusal; damaged saves and failed writes.
#include <unistd.h>

#include <filesystem>
#include <cstring>
#include <functional>
#include <string>

#include "Files/Base/Instance_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/IO/IO_VirtualKeys.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_SaveGame.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"
#include "common/TestFiles.h"
#include "runner/Files/IO/GameFolderFixture.h"
#include "runner/Files/Room/LayerBuiltinFixture.h"

namespace {

using datafile::LayerKind;

class SaveGameTest : public gamefolder::GameFolderTest<LayerBuiltinTest> {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        IO_CreateVirtualKeys();
        StartGame({Layer("Assets", 12, LayerKind::Assets, 100)}, {Layer("Far", 20, LayerKind::Assets, 50)});
    }
    void TearDown() override {
        Game_ForgetPendingLoad();
        FreeAllBuffers();
        IO_FreeVirtualKeys();
        for (RValueString** c : {&g_CaptionScore, &g_CaptionLives, &g_CaptionHealth}) {
            if (*c) RValueString_Release(*c);
            *c = nullptr;
        }
        GameFolderTest::TearDown();
    }
    static RValue Real(double d) {
        RValue v{};
        RValue_InitReal(&v, d);
        return v;
    }
    static RValue* Global(const char* name) { return GlobalObject->GetOrAddOwnMember(Variable_SlotForName(name)); }
    static std::string Caption(const RValueString* c) { return c ? RValueString_Text(c) : "<none>"; }
    CInstance* Create(float x, float y) {
        return g_CurrentRoom->CreateInstanceOnLayer(x, y, Layer_FindByName(g_CurrentRoom, "Assets"), g_InternalObjectIndex);
    }
    // Console lines of an action.
    static std::string Lines(const std::function<void()>& action) { return testsupport::Captured(action); }
    void GoToRoom(int32_t index) {
        Command_RoomGoto(index);
        Run_HandleRoomRequest();
        ASSERT_EQ(g_CurrentRoomIndex, index);
    }
};

// The state a save should capture; Change() then alters every part of it.
struct Scene {
    int32_t kept = -1, persistent = -1, camera = -1;
};

class SaveGameRoundTrip : public SaveGameTest, public ::testing::WithParamInterface<int32_t> {
protected:
    Scene Build() {
        Scene s;
        CInstance* kept = Create(32, 48);
        kept->image_angle = 30;
        s.kept = kept->id;
        CInstance* persistent = Create(64, 16);
        persistent->instanceFlags |= INSTANCE_PERSISTENT;
        s.persistent = persistent->id;
        CViewCamera* camera = CViewCameraManager::CreateCamera();
        camera->SetViewX(40);
        camera->SetViewY(24);
        s.camera = camera->GetId();
        g_VirtualKeys[0].keyCode = 65;
        g_VirtualKeyCount = 1;
        g_CurrentRoom->views[1].cameraID = s.camera;
        RValue_AssignReal(Global("coins"), 17);
        RValue_SetString(Global("hero"), "Vessa");
        RValue_NewPlainStruct(Global("gear"));
        g_Score = 1200;
        g_Lives = 3;
        g_Health = 55.5;
        g_ShowScoreSet = true;
        g_ShowHealth = true;
        RValue caption = Text("Points: ");
        g_CaptionScore = caption.str;  // the value's reference moves to the caption
        g_CaptionLives = nullptr;
        g_CursorImage = 7;
        g_TransitionKind = 3;
        return s;
    }
    void Change(const Scene& s) {
        Command_DestroyInstance(Instance_FindById(s.kept), false);
        Create(1, 1);
        RValue_AssignReal(Global("coins"), 0);
        RValue_SetString(Global("hero"), "nobody");
        CViewCameraManager::GetCamera(s.camera)->SetViewX(0);
        g_VirtualKeyCount = 0;
        g_Score = 0;
        g_Lives = 9;
        g_Health = 1;
        g_CursorImage = 0;
        g_TransitionKind = 0;
        RValue empty = Text("changed");
        g_CaptionLives = empty.str;
        GoToRoom(1);
    }
    void Check(const Scene& s, int32_t liveBefore) {
        EXPECT_EQ(g_CurrentRoomIndex, 0);
        ASSERT_NE(g_CurrentRoom, nullptr);
        EXPECT_EQ(g_CurrentRoom, Run_GetLiveRoom(0));
        CInstance* kept = Instance_FindById(s.kept);
        ASSERT_NE(kept, nullptr) << "destroyed after the save, back with the load";
        EXPECT_EQ(kept->x, 32);
        EXPECT_EQ(kept->image_angle, 30);
        EXPECT_EQ(Layer_GetInstanceLayerId(g_CurrentRoom, s.kept), 12);
        EXPECT_NE(Instance_FindById(s.persistent), nullptr);
        EXPECT_EQ(g_CurrentRoom->active.count, liveBefore) << "the instance made after the save is gone";
        ASSERT_NE(CViewCameraManager::GetCamera(s.camera), nullptr);
        EXPECT_EQ(CViewCameraManager::GetCamera(s.camera)->GetViewX(), 40);
        EXPECT_EQ(CViewCameraManager::GetCamera(s.camera)->GetViewY(), 24);
        ASSERT_EQ(g_VirtualKeyCount, 1) << "the input state";
        EXPECT_EQ(g_VirtualKeys[0].keyCode, 65);
        EXPECT_EQ(g_CurrentRoom->views[1].cameraID, s.camera);
        EXPECT_EQ(Global("coins")->real, 17);
        EXPECT_STREQ(RValue_StringOrEmpty(Global("hero")), "Vessa");
        // A struct's record is its kind alone: the struct held now stays, from either load.
        EXPECT_EQ(RValue_Kind(Global("gear")), VALUE_OBJECT);
        EXPECT_NE(Global("gear")->obj, nullptr);
        EXPECT_EQ(g_Score, 1200);
        EXPECT_EQ(g_Lives, 3);
        EXPECT_EQ(g_Health, 55.5);
        EXPECT_TRUE(g_ShowScoreSet);
        EXPECT_TRUE(g_ShowHealth);
        EXPECT_EQ(Caption(g_CaptionScore), "Points: ");
        EXPECT_EQ(Caption(g_CaptionLives), "") << "an unset caption comes back empty";
        EXPECT_EQ(g_CursorImage, 7);
        EXPECT_EQ(g_TransitionKind, 3);
    }
};

TEST_P(SaveGameRoundTrip, ThroughAFileAndThroughABuffer) {
    const int32_t alignment = GetParam();
    Scene s = Build();
    int32_t liveBefore = g_CurrentRoom->active.count;
    int32_t id = -1;
    if (alignment == 0) {
        Run("game_save", {Text("slot/one.sav")});
        ASSERT_TRUE(std::filesystem::exists(save / "slot/one.sav"));
    } else {
        id = CreateBuffer(256, eBuffer_Grow, alignment);
        ASSERT_TRUE(SaveGameToBuffer(id));
    }
    Change(s);
    if (alignment == 0) Run("game_load", {Text("slot/one.sav")});
    else Run("game_load_buffer", {Real(id)});
    EXPECT_EQ(g_CurrentRoomIndex, 1) << "nothing changes before the next frame";
    std::string lines = Lines([] { EXPECT_TRUE(Game_ProcessPendingLoad()); });
    EXPECT_EQ(lines.find("game_load"), std::string::npos) << lines;
    Check(s, liveBefore);
    EXPECT_EQ(Game_PendingLoad(), nullptr);
    EXPECT_EQ(Game_PendingLoadBufferId(), -1);
    if (alignment == 0) {
        int32_t highest = -1, slots = 0;
        EXPECT_EQ(Buffer_CountLive(&highest, &slots), 0) << "the load buffer of game_load is deleted";
    } else {
        EXPECT_NE(GetBufferByIndex(id), nullptr) << "the caller's buffer stays the caller's";
    }
}

INSTANTIATE_TEST_SUITE_P(FileAndAlignments, SaveGameRoundTrip, ::testing::Values(0, 1, 4));

// Instances on a layer of another kind than a room layer are no part of the rooms a load
// rebuilds: the live ones stay as they are, made after the save or not.
TEST_F(SaveGameTest, InstancesOnAUILayerLiveOnThroughALoad) {
    CRoomLayer* ui = Layer_Create(g_CurrentRoom, 0, "HUD", LAYER_KIND_UI_SCREEN);
    CInstance* before = g_CurrentRoom->CreateInstanceOnLayer(3, 4, ui, g_InternalObjectIndex);
    ASSERT_TRUE(before->instanceFlags & INSTANCE_UI_SPACE);
    int32_t beforeId = before->id;
    CInstance* ordinary = Create(8, 8);
    int32_t ordinaryId = ordinary->id;
    int32_t id = CreateBuffer(64, eBuffer_Grow, 1);
    ASSERT_TRUE(SaveGameToBuffer(id));
    before->x = 50;
    CInstance* after = g_CurrentRoom->CreateInstanceOnLayer(6, 7, ui, g_InternalObjectIndex);
    int32_t afterId = after->id;
    ordinary->x = 99;
    ASSERT_TRUE(QueueGameLoadFromBuffer(id));
    ASSERT_TRUE(Game_ProcessPendingLoad());
    EXPECT_EQ(Instance_FindById(beforeId), before) << "the live instance, not a copy from the save";
    EXPECT_EQ(before->x, 50);
    EXPECT_EQ(Instance_FindById(afterId), after);
    CInstance* restored = Instance_FindById(ordinaryId);
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->x, 8);
    int32_t withBeforeId = 0;
    for (CInstance* i : g_CurrentRoom->active) withBeforeId += i->id == beforeId;
    EXPECT_EQ(withBeforeId, 1) << "no second instance with its id";
    CRoomLayer* hud = Layer_FindByName(g_CurrentRoom, "HUD");
    ASSERT_NE(hud, nullptr) << "the UI layer moves into the restored room";
    EXPECT_EQ(Layer_GetInstanceLayerId(g_CurrentRoom, beforeId), hud->id);
    EXPECT_TRUE(before->instanceFlags & INSTANCE_UI_SPACE);
    // UI layers outlive rooms; this one goes with the room when the test ends.
    hud->kind = LAYER_KIND_ROOM;
}

TEST_F(SaveGameTest, TheFileStartsWithTheMarkerAndTheGameId) {
    g_GameId = 0x01020304;
    g_CaptionScore = nullptr;
    Run("game_save", {Text("a.sav")});
    std::string bytes = testsupport::ReadFile(save / "a.sav");
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x56\x03\x00\x00\x04\x03\x02\x01", 8));
    // Fields 3 to 8 are six s32 values; the unset score caption follows as the empty text.
    EXPECT_EQ(bytes[8 + 6 * 4], '\0');
}

TEST_F(SaveGameTest, AlignedBufferPadsEveryField) {
    int32_t id = CreateBuffer(64, eBuffer_Grow, 4);
    g_CaptionScore = nullptr;
    RValue caption = Text("ab");
    g_CaptionLives = caption.str;
    GameState_WriteGlobals(GetBufferByIndex(id));
    IBuffer* b = GetBufferByIndex(id);
    // Field 9, the empty score caption, takes one byte padded to 4; field 12 "ab\0" to 4.
    EXPECT_EQ(b->m_pData[8 * 4], 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b->m_pData + 8 * 4 + 4 + 2 * 4), 2), "ab");
    // Health, an f64, starts on a multiple of 4 after the text.
    b->Seek(0, 0);
    g_Health = 0;
    ASSERT_TRUE(GameState_ReadGlobals(b));
    EXPECT_EQ(g_Health, 100.0);
    EXPECT_EQ(Caption(g_CaptionLives), "ab");
}

TEST_F(SaveGameTest, AWrongMarkerChangesNothingAndDeletesTheLoadBuffer) {
    gamefolder::WriteBytes(save / "bad.sav", std::string("\x55\x03\x00\x00 and more bytes", 20));
    g_Score = 5;
    Run("game_load", {Text("bad.sav")});
    EXPECT_GE(Game_PendingLoadBufferId(), 0);
    std::string lines = Lines([] { EXPECT_FALSE(Game_ProcessPendingLoad()); });
    EXPECT_NE(lines.find("game globals"), std::string::npos) << lines;
    EXPECT_EQ(g_Score, 5);
    EXPECT_EQ(g_CurrentRoomIndex, 0);
    int32_t highest = -1, slots = 0;
    EXPECT_EQ(Buffer_CountLive(&highest, &slots), 0);
}

// A section that cannot be read stops the load there; what came before it stays restored.
TEST_F(SaveGameTest, ACutSaveKeepsTheSectionsReadBeforeTheCut) {
    g_Score = 40;
    int32_t whole = CreateBuffer(64, eBuffer_Grow, 1);
    ASSERT_TRUE(SaveGameToBuffer(whole));
    IBuffer* b = GetBufferByIndex(whole);
    // Without the input state's last bytes: everything up to the rooms reads.
    int32_t cut = CreateBufferFromMemory(std::memcpy(MemoryManager_Alloc(b->m_Position - 2, __FILE__, __LINE__, true),
                                                     b->m_pData, size_t(b->m_Position - 2)),
                                         b->m_Position - 2, true, eBuffer_Fixed, 1);
    g_Score = 0;
    CInstance* made = Create(1, 1);
    int32_t madeId = made->id;
    ASSERT_TRUE(QueueGameLoadFromBuffer(cut));
    std::string lines = Lines([] { EXPECT_FALSE(Game_ProcessPendingLoad()); });
    EXPECT_NE(lines.find("ERROR: game_load stopped, the input state section of the saved game could not be read\n"),
              std::string::npos)
        << lines;
    EXPECT_EQ(g_Score, 40);
    EXPECT_EQ(Instance_FindById(madeId), nullptr) << "the rooms were rebuilt";
    EXPECT_EQ(g_CurrentRoom, Run_GetLiveRoom(0));
}

TEST_F(SaveGameTest, QueueRules) {
    g_Score = 0;
    Run("game_save", {Text("q.sav")});
    g_Score = 1;
    // Two game_load in one step: the second warns and its buffer goes at once.
    Run("game_load", {Text("q.sav")});
    int32_t first = Game_PendingLoadBufferId();
    std::string lines = Lines([&] { Run("game_load", {Text("q.sav")}); });
    EXPECT_EQ(lines, "WARNING: Load game being ignored due to load game already queued\n");
    EXPECT_EQ(Game_PendingLoadBufferId(), first);
    int32_t highest = -1, slots = 0;
    EXPECT_EQ(Buffer_CountLive(&highest, &slots), 1);
    // game_load_buffer while a game_load is queued.
    int32_t own = CreateBuffer(16, eBuffer_Grow, 1);
    lines = Lines([&] { EXPECT_FALSE(QueueGameLoadFromBuffer(own)); });
    EXPECT_EQ(lines, "WARNING: Load game being ignored due to load game already queued\n");
    ASSERT_TRUE(Game_ProcessPendingLoad());
    EXPECT_EQ(g_Score, 0);

    // A queued game_load_buffer is replaced silently, by either form.
    ASSERT_TRUE(SaveGameToBuffer(own));
    int32_t other = CreateBuffer(16, eBuffer_Grow, 1);
    lines = Lines([&] {
        EXPECT_TRUE(QueueGameLoadFromBuffer(other));
        EXPECT_TRUE(QueueGameLoadFromBuffer(own));
    });
    EXPECT_EQ(lines, "");
    EXPECT_EQ(Game_PendingLoad(), GetBufferByIndex(own));
    lines = Lines([&] { Run("game_load", {Text("q.sav")}); });
    EXPECT_EQ(lines, "");
    EXPECT_GE(Game_PendingLoadBufferId(), 0);
    Game_ForgetPendingLoad();

    // A deleted buffer, a null name, a missing file.
    DestroyBuffer(other);
    lines = Lines([&] {
        EXPECT_FALSE(QueueGameLoadFromBuffer(other));
        QueueGameLoad(nullptr);
        Run("game_load", {Text("none.sav")});
    });
    EXPECT_EQ(lines, "WARNING: No buffer available for " + std::to_string(other) +
                         "\nWARNING: Game load failed, null filename passed\n"
                         "WARNING: Game load failed, none.sav not found\n");
    EXPECT_EQ(Game_PendingLoad(), nullptr);
}

TEST_F(SaveGameTest, ABufferDeletedWhileQueuedIsNotRead) {
    int32_t own = CreateBuffer(16, eBuffer_Grow, 1);
    ASSERT_TRUE(SaveGameToBuffer(own));
    ASSERT_TRUE(QueueGameLoadFromBuffer(own));
    DestroyBuffer(own);
    std::string lines = Lines([] { EXPECT_FALSE(Game_ProcessPendingLoad()); });
    EXPECT_EQ(lines, "WARNING: No buffer available for " + std::to_string(own) + "\n");
}

TEST_F(SaveGameTest, DebuggerEventsUnlessQuiet) {
    g_NoDebug = false;
    bool overflowed = false;
    Debug_TakeEvents(&overflowed);
    int32_t own = CreateBuffer(16, eBuffer_Grow, 1);
    SaveGameToBuffer(own);
    QueueGameLoadFromBuffer(own);
    std::vector<DebugEvent> events = Debug_TakeEvents(&overflowed);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].category, 2);
    EXPECT_EQ(events[0].text, "Save game");
    EXPECT_EQ(events[1].text, "Load game");
    g_NoDebug = true;
    SaveGameToBuffer(own);
    EXPECT_TRUE(Debug_TakeEvents(&overflowed).empty());
}

TEST_F(SaveGameTest, APhysicsRoomWritesNothing) {
    g_CurrentRoom->SetPhysicsWorld(new CPhysicsWorld(0.1f, 60));
    EXPECT_EQ(ErrorFrom([&] { Run("game_save", {Text("p.sav")}); }),
              "ERROR: game_save unavailable for rooms using physics");
    EXPECT_FALSE(std::filesystem::exists(save / "p.sav"));
    int32_t highest = -1, slots = 0;
    EXPECT_EQ(Buffer_CountLive(&highest, &slots), 0) << "the save's own buffer is deleted";
    int32_t own = CreateBuffer(16, eBuffer_Grow, 1);
    EXPECT_EQ(ErrorFrom([&] { SaveGameToBuffer(own); }), "ERROR: game_save unavailable for rooms using physics");
    EXPECT_EQ(GetBufferByIndex(own)->m_Position, 0);
}

TEST_F(SaveGameTest, AFailedWriteSaysSoAndKeepsTheOldSave) {
    Run("game_save", {Text("keep.sav")});
    std::string before = testsupport::ReadFile(save / "keep.sav");
    std::filesystem::create_directories(save / "folder.sav");
    std::string lines = Lines([&] { Run("game_save", {Text("folder.sav")}); });
    EXPECT_EQ(lines, "ERROR: game_save could not write folder.sav\n");
    // A save area that refuses new files: the old save stays whole.
    g_Score = 77;
    std::filesystem::permissions(save, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    lines = Lines([&] { Run("game_save", {Text("keep.sav")}); });
    std::filesystem::permissions(save, std::filesystem::perms::owner_all);
    if (geteuid() == 0) return;  // root writes anyway
    EXPECT_EQ(lines, "ERROR: game_save could not write keep.sav\n");
    EXPECT_EQ(testsupport::ReadFile(save / "keep.sav"), before);
}

} // namespace
