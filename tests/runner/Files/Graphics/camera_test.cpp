// Cameras: matrices, following, the manager's slots and the saved form.
#include <cmath>
#include <cstring>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Room/Room_Main.h"
#include "runner/RuntimeFixture.h"

namespace {

RValue& Nothing(CInstance*, CInstance*, RValue& result, int, RValue**) { return result; }

class CameraTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        CViewCameraManager::FreeAll();
    }
    void TearDown() override {
        CViewCameraManager::FreeAll();
        g_InstanceMap.Clear();
        g_CurrentRoom = nullptr;
        RuntimeTest::TearDown();
    }
    static CViewCamera* Camera(float x, float y, float w, float h) {
        CViewCamera* c = CViewCameraManager::CreateCamera();
        c->viewX = x;
        c->viewY = y;
        c->viewWidth = w;
        c->viewHeight = h;
        c->Rebuild();
        return c;
    }
};

TEST_F(CameraTest, OrthographicCameraMovesTheViewCentreToTheOrigin) {
    CViewCamera* c = Camera(0, 0, 320, 240);
    const float centre[4] = {160, 120, -16000, 1};
    float out[4] = {};
    for (int col = 0; col < 4; ++col)
        for (int k = 0; k < 4; ++k) out[col] += centre[k] * c->viewMat[k * 4 + col];
    EXPECT_NEAR(out[0], 0, 1e-3);
    EXPECT_NEAR(out[1], 0, 1e-3);
    EXPECT_NEAR(out[2], 0, 1e-3);
    EXPECT_FLOAT_EQ(c->projMat[0], 0.00625f);
    EXPECT_FLOAT_EQ(c->projMat[5], 0.008333333f);
    EXPECT_TRUE(c->Is2D());
    EXPECT_FALSE(c->IsViewDirty());
    // The inverse of the product takes the view's corners back to room space.
    float inv[16];
    c->GetInvViewProjMat(inv);
    EXPECT_NEAR(-1 * inv[0] + 1 * inv[4] + inv[12], 0, 1e-3);
    EXPECT_NEAR(-1 * inv[1] + 1 * inv[5] + inv[13], 240, 1e-3);

    // Apply hands the renderer the projection flipped in y.
    c->Apply();
    float projection[16];
    GR_GetMatrix(MATRIX_PROJECTION, projection);
    EXPECT_FLOAT_EQ(projection[5], -c->projMat[5]);
    EXPECT_FLOAT_EQ(projection[0], c->projMat[0]);
}

TEST_F(CameraTest, AReplacedPerspectiveProjectionKeepsRebuildingAsPerspective) {
    CViewCamera* c = Camera(0, 0, 320, 240);
    c->RebuildPerspective(160, 120);
    EXPECT_EQ(c->projMat[11], 1.0f);
    EXPECT_FALSE(c->Is2D());
    c->viewX = 10;
    c->dirty = true;
    c->Update();
    EXPECT_EQ(c->projMat[11], 1.0f);
    EXPECT_NEAR(c->viewMat[14], 320, 1e-3) << "the eye stands a view width away";
}

TEST_F(CameraTest, FollowingKeepsTheBorderAndTheSpeedAndTheRoom) {
    struct Case {
        const char* name;
        float border, width, x, speed, instanceX;
        int32_t roomWidth; // 0: no room
        float expected;
    } cases[] = {
        {"inside the right border", 32, 320, 0, -1, 300, 0, 12},
        {"limited by speed", 32, 320, 0, 5, 300, 0, 5},
        {"border wider than half the view centres", 200, 320, 0, -1, 300, 0, 140},
        {"view wider than the room", 32, 320, 0, -1, 100, 200, -120},
        {"speed 0 never moves", 32, 320, 0, 0, 300, 0, 0},
        {"left border", 32, 320, 100, -1, 110, 0, 78},
        {"never left of 0", 32, 320, 10, -1, 20, 0, 0},
    };
    CRoom room;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto* followed = new CInstance(k.instanceX + 0.7f, 50, 100123, -1, false);
        followed->instanceFlags &= ~INSTANCE_BBOX_DIRTY;
        g_InstanceMap.Add(followed);
        room.width = k.roomWidth;
        room.height = 10000;
        g_CurrentRoom = k.roomWidth ? &room : nullptr;
        CViewCamera* c = Camera(k.x, 0, k.width, 240);
        c->borderX = c->borderY = k.border;
        c->speedX = k.speed;
        c->speedY = -1;
        c->target = 100123;
        c->Update();
        EXPECT_FLOAT_EQ(c->viewX, k.expected);
        CViewCameraManager::DestroyCamera(c->id);
        g_InstanceMap.Remove(100123);
        delete followed;
    }
}

TEST_F(CameraTest, AnUpdateScriptStopsFollowingAndADeadTargetIsNotFollowed) {
    auto* followed = new CInstance(300, 50, 100001, -1, false);
    followed->instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    g_InstanceMap.Add(followed);
    CViewCamera* c = Camera(0, 0, 320, 240);
    c->borderX = 32;
    c->speedX = -1;
    c->target = 100001;
    RValue script;
    script.flags = 0;
    RValue_InitReal(&script, 7); // no script instance: counts as run
    c->SetUpdateScript(&script);
    c->Update();
    EXPECT_EQ(c->viewX, 0);

    RValue_InitReal(&script, -1);
    c->SetUpdateScript(&script);
    followed->instanceFlags |= INSTANCE_DEACTIVATED;
    c->Update();
    EXPECT_EQ(c->viewX, 0);
    followed->instanceFlags &= ~INSTANCE_DEACTIVATED;
    c->Update();
    EXPECT_EQ(c->viewX, 12);
    g_InstanceMap.Remove(100001);
    delete followed;
}

TEST_F(CameraTest, SlotsAreReusedFromTheFirstUserSlotAndTheTableDoubles) {
    CViewCamera* a = CViewCameraManager::CreateCamera();
    EXPECT_EQ(a->id, 0);
    EXPECT_EQ(CViewCameraManager::GetCapacity(), 1);
    CViewCameraManager::CreateCamera();
    EXPECT_EQ(CViewCameraManager::GetCapacity(), 2);
    CViewCameraManager::MarkRoomCamerasLoaded();
    EXPECT_EQ(CViewCameraManager::GetFirstUserSlot(), 2);
    for (int i = 2; i < 7; ++i) EXPECT_EQ(CViewCameraManager::CreateCamera()->id, i);
    EXPECT_EQ(CViewCameraManager::GetCapacity(), 8);
    CViewCameraManager::DestroyCamera(5);
    EXPECT_EQ(CViewCameraManager::GetCamera(5), nullptr);
    EXPECT_EQ(CViewCameraManager::CreateCamera()->id, 5);
    CViewCameraManager::DestroyCamera(0);
    EXPECT_EQ(CViewCameraManager::CreateCamera()->id, 7) << "slots of the rooms as loaded are not handed out";
    EXPECT_EQ(CViewCameraManager::GetCamera(-1), nullptr);

    // AddAtSlot beyond twice the capacity grows to index + 16 and replaces an occupant.
    CViewCameraManager::AddAtSlot(new CViewCamera(), 40);
    EXPECT_EQ(CViewCameraManager::GetCapacity(), 56);
    auto* replacement = new CViewCamera();
    CViewCameraManager::AddAtSlot(replacement, 40);
    EXPECT_EQ(CViewCameraManager::GetCamera(40), replacement);
}

TEST_F(CameraTest, DestroyingForgetsTheActiveDefaultAndViewCameras) {
    CRoom room;
    g_CurrentRoom = &room;
    CViewCamera* c = CViewCameraManager::CreateCamera();
    room.views[2].cameraID = c->id;
    g_DefaultCameraId = Camera_SetDefaultId();
    CViewCameraManager::RefreshViewCameras();
    EXPECT_EQ(CViewCameraManager::GetViewCamera(3), c);
    EXPECT_EQ(CViewCameraManager::GetViewCamera(0)->id, g_DefaultCameraId);
    CViewCameraManager::SetActiveCamera(c->id);
    EXPECT_EQ(CViewCameraManager::GetActiveCamera(), c);
    CViewCameraManager::DestroyCamera(c->id);
    EXPECT_EQ(CViewCameraManager::GetActiveCamera(), nullptr);
    EXPECT_EQ(CViewCameraManager::GetViewCamera(3), nullptr);
    CViewCamera* d = CViewCameraManager::GetDefaultCamera();
    EXPECT_EQ(CViewCameraManager::GetDefaultCamera(), d);
    d->angle = 45; // marks the old camera: a new one may be allocated at the same address
    CViewCameraManager::DestroyCamera(d->id);
    CViewCamera* remade = CViewCameraManager::GetDefaultCamera();
    ASSERT_NE(remade, nullptr) << "a destroyed default camera is made again";
    EXPECT_EQ(remade->angle, 0) << "a destroyed default camera is made again";
}

TEST_F(CameraTest, RoomEndKeepsTheLoadedAndKeptCamerasAndClonesCopyTheirSource) {
    CViewCamera* loaded = Camera(10, 20, 320, 240);
    loaded->speedX = 4;
    loaded->target = 3;
    CViewCameraManager::MarkRoomCamerasLoaded();
    CViewCamera* copy = CViewCameraManager::CloneCamera(loaded->id);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(CViewCameraManager::CloneCamera(99), nullptr);
    EXPECT_TRUE(copy->roomCopy);
    EXPECT_EQ(copy->viewX, 10);
    EXPECT_EQ(copy->speedX, 4);
    EXPECT_EQ(copy->target, 3);
    EXPECT_EQ(std::memcmp(copy->viewProjMat, loaded->viewProjMat, sizeof(copy->viewProjMat)), 0);
    CViewCamera* kept = CViewCameraManager::CloneCamera(loaded->id);
    kept->keep = true;
    CViewCamera* user = CViewCameraManager::CreateCamera();
    int32_t copyId = copy->id, keptId = kept->id, userId = user->id;
    CViewCameraManager::CreateScriptInstance();
    EXPECT_NE(CViewCameraManager::GetScriptInstance(), nullptr);
    CViewCameraManager::FreeScriptInstance();
    EXPECT_EQ(CViewCameraManager::GetScriptInstance(), nullptr);
    EXPECT_EQ(CViewCameraManager::GetCamera(copyId), nullptr);
    EXPECT_NE(CViewCameraManager::GetCamera(keptId), nullptr);
    EXPECT_NE(CViewCameraManager::GetCamera(userId), nullptr);
    EXPECT_NE(CViewCameraManager::GetCamera(loaded->id), nullptr);
}

TEST_F(CameraTest, ScriptsAcceptNumbersMethodsAndScriptReferencesOnly) {
    CViewCamera* c = CViewCameraManager::CreateCamera();
    Value text;
    RValue_SetString(&text.v, "nope");
    EXPECT_EQ(ErrorFrom([&] { c->SetBeginScript(&text.v); }), "camera_set_begin_script :: invalid script reference");
    EXPECT_EQ(RValue_Kind(&c->beginScript), VALUE_REAL);
    Value method;
    RValue_SetMethod(&method.v, Nothing, nullptr);
    c->SetEndScript(&method.v);
    EXPECT_NE(c->gcProxy, nullptr);
    EXPECT_TRUE(c->CallScript(&c->endScript));
    Value none;
    RValue_InitReal(&none.v, -1);
    EXPECT_FALSE(c->CallScript(&none.v));
    Value ref;
    ref->kind = VALUE_REF;
    ref->v64 = Ref_MakePayload(REFTAG_SCRIPT, 3);
    EXPECT_TRUE(Script_CheckReference(&ref.v, "x"));
    ref->v64 = Ref_MakePayload(REFTAG_INSTANCE, 3);
    EXPECT_EQ(ErrorFrom([&] { Script_CheckReference(&ref.v, "layer_script_end"); }),
              "layer_script_end :: invalid script reference");
}

TEST_F(CameraTest, SavedFormRoundTripsAndDamageChangesNothing) {
    CViewCamera* a = Camera(5, 6, 320, 240);
    a->speedX = 3;
    a->target = 100007;
    Value method;
    RValue_SetMethod(&method.v, Nothing, nullptr);
    a->SetBeginScript(&method.v);
    Value number;
    RValue_InitReal(&number.v, 12);
    a->SetUpdateScript(&number.v);
    CViewCameraManager::CreateCamera();
    CViewCameraManager::DestroyCamera(1);
    CViewCamera* b = CViewCameraManager::CreateCamera();
    b->angle = 30;
    b->dirty = true;
    ASSERT_EQ(b->id, 1);

    float matrix[16];
    a->GetInvViewProjMat(matrix);
    IBuffer saved(64, eBuffer_Grow, 1);
    CViewCameraManager::SerialiseCameras(&saved);
    int32_t written = saved.m_UsedSize, size = saved.m_Size;
    saved.m_Position = 0;

    // Every shortened form (the table's capacity may exceed two: the table never shrinks) and a damaged capacity or id is refused with the cameras untouched.
    for (int32_t length : {0, 3, 8, written / 2, written - 1}) {
        saved.m_Size = length; // reads stop at the size
        saved.m_Position = 0;
        EXPECT_FALSE(CViewCameraManager::DeserialiseCameras(&saved)) << length;
        EXPECT_EQ(saved.m_Position, 0);
        EXPECT_EQ(CViewCameraManager::GetCamera(0), a);
    }
    saved.m_Size = size;
    for (auto [offset, value] : {std::pair{0, -1}, {0, 1 << 28}, {4, 2}, {8, 1}, {8, -3}}) {
        int32_t old;
        std::memcpy(&old, saved.m_pData + offset, 4);
        std::memcpy(saved.m_pData + offset, &value, 4);
        saved.m_Position = 0;
        EXPECT_FALSE(CViewCameraManager::DeserialiseCameras(&saved)) << offset << " " << value;
        EXPECT_EQ(CViewCameraManager::GetCamera(1), b);
        std::memcpy(saved.m_pData + offset, &old, 4);
    }

    saved.m_Position = 0;
    ASSERT_TRUE(CViewCameraManager::DeserialiseCameras(&saved));
    CViewCamera* ra = CViewCameraManager::GetCamera(0);
    CViewCamera* rb = CViewCameraManager::GetCamera(1);
    ASSERT_TRUE(ra && rb);
    EXPECT_EQ(ra->viewX, 5);
    EXPECT_EQ(ra->speedX, 3);
    EXPECT_EQ(ra->target, 100007);
    EXPECT_EQ(RValue_Kind(&ra->beginScript), VALUE_REAL);
    EXPECT_EQ(ra->beginScript.real, -1) << "methods are not saved";
    EXPECT_EQ(ra->updateScript.real, 12);
    EXPECT_EQ(std::memcmp(ra->invViewProjMat, matrix, sizeof(matrix)), 0);
    EXPECT_EQ(rb->angle, 30);
    EXPECT_TRUE(rb->dirty);
    EXPECT_FALSE(ra->roomCopy);
}

TEST_F(CameraTest, RotatedBoundsAndByteClamp) {
    RotateRect r = Rect_RotateBounds({0, 0, 10, 20}, 0, 0, 90);
    EXPECT_NEAR(r.left, -20, 1e-4);
    EXPECT_NEAR(r.top, 0, 1e-4);
    EXPECT_NEAR(r.right, 0, 1e-4);
    EXPECT_NEAR(r.bottom, 10, 1e-4);
    RotateRect same = Rect_RotateBounds({1, 2, 3, 4}, 5, 5, 0.000001f);
    EXPECT_EQ(same.left, 1);
    EXPECT_EQ(same.bottom, 4);
    EXPECT_EQ(ClampUnitToByte(-1), 0);
    EXPECT_EQ(ClampUnitToByte(0.5f), 127);
    EXPECT_EQ(ClampUnitToByte(2), 255);
    EXPECT_EQ(ClampUnitToByte(NAN), 0);
}

} // namespace
