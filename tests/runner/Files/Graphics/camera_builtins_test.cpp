// The camera_* and view_* built-ins through the registry, and the view variables they share
// their getters and setters with.
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Room/Room_Main.h"
#include "runner/BuiltinCall.h"
#include "runner/RuntimeFixture.h"

namespace {

class CameraBuiltinsTest : public RuntimeTest {
protected:
    BuiltinCall call;
    CRoom room;

    void SetUp() override {
        RuntimeTest::SetUp();
        GCEnabled = false;
        Camera_RegisterBuiltins();
        CViewCameraManager::FreeAll();
    }
    void TearDown() override {
        CViewCameraManager::FreeAll();
        g_CurrentRoom = nullptr;
        g_DefaultCameraId = -1;
        RuntimeTest::TearDown();
    }
    double Number(const char* name, std::vector<RValue> args) { return RValue_ToReal(&call.Run(name, std::move(args))); }
    std::string Error(const char* name, std::vector<RValue> args) {
        return ErrorFrom([&] { call.Run(name, std::move(args)); });
    }
    static RValue Matrix(const float m[16], int count = 16) {
        RValue v;
        v.flags = 0;
        RValue_InitUndefined(&v);
        for (int k = 0; k < count; ++k) RValue_AssignReal(RValue_ArrayElementForWrite(&v, k), m[k]);
        return v;
    }
    std::vector<float> ResultMatrix() {
        std::vector<float> out;
        EXPECT_EQ(RValue_Kind(&call.result), VALUE_ARRAY);
        if (RValue_Kind(&call.result) != VALUE_ARRAY) return out;
        for (int32_t k = 0; k < call.result.arr->length; ++k) out.push_back(static_cast<float>(call.result.arr->items[k].real));
        return out;
    }
};

TEST_F(CameraBuiltinsTest, CreatedIdsAreReusedAfterDestroy) {
    double a = Number("camera_create", {});
    double b = Number("camera_create", {});
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(Number("camera_destroy", {Real(a)}), -1);
    EXPECT_EQ(CViewCameraManager::GetCamera(static_cast<int32_t>(a)), nullptr);
    EXPECT_EQ(Number("camera_create", {}), a);
    EXPECT_EQ(Error("camera_create", {Real(1)}), "camera_create() - doesn't take any arguments");
}

TEST_F(CameraBuiltinsTest, CreateViewDefaultsAndFrameMessages) {
    double plain = Number("camera_create", {});
    EXPECT_EQ(Number("camera_get_view_speed_x", {Real(plain)}), 0);
    EXPECT_EQ(Number("camera_get_view_border_x", {Real(plain)}), 0);

    double view = Number("camera_create_view", {Real(10), Real(20), Real(320), Real(240)});
    EXPECT_EQ(Number("camera_get_view_speed_x", {Real(view)}), -1);
    EXPECT_EQ(Number("camera_get_view_speed_y", {Real(view)}), -1);
    EXPECT_EQ(Number("camera_get_view_border_x", {Real(view)}), 0);
    EXPECT_EQ(Number("camera_get_view_width", {Real(view)}), 320);
    EXPECT_EQ(RValue_ToReal(&call.Run("camera_get_view_target", {Real(view)})), -1);
    EXPECT_EQ(RValue_Kind(&call.result), VALUE_REAL);

    double full = Number("camera_create_view", {Real(0), Real(0), Real(64), Real(64), Real(30), Real(3), Real(4),
                                                 Real(5), Real(6), Real(7), Real(99)});
    EXPECT_EQ(Number("camera_get_view_angle", {Real(full)}), 30);
    EXPECT_EQ(Number("camera_get_view_border_y", {Real(full)}), 7);
    // A followed object comes back as an instance reference with its index.
    call.Run("camera_get_view_target", {Real(full)});
    ASSERT_EQ(RValue_Kind(&call.result), VALUE_REF);
    EXPECT_EQ(Ref_Tag(call.result.v64), REFTAG_INSTANCE);
    EXPECT_EQ(Ref_Index(call.result.v64), 3);

    EXPECT_EQ(Error("camera_create_view", {Real(0), Real(0), Real(1)}), "camera_create_view() - must have at least 4 arguments");
    EXPECT_EQ(Error("camera_get_view_x", {}), "camera_get_view_x() - wrong number of arguments");
    EXPECT_EQ(Error("camera_set_view_pos", {Real(view), Real(1)}), "camera_set_view_pos() - wrong number of arguments");
    // An unknown camera is silent, with the preset, and reads no further argument.
    EXPECT_EQ(Number("camera_set_view_angle", {Real(77), Real(1)}), -1);
    EXPECT_EQ(Number("camera_get_view_x", {Real(77)}), -1);
}

TEST_F(CameraBuiltinsTest, MatricesFollowAPositionChangeAndTheProjectionComesFlipped) {
    double id = Number("camera_create_view", {Real(0), Real(0), Real(320), Real(240)});
    Number("camera_set_view_pos", {Real(id), Real(100), Real(50)});
    EXPECT_TRUE(CViewCameraManager::GetCamera(static_cast<int32_t>(id))->IsViewDirty());
    call.Run("camera_get_view_mat", {Real(id)});
    CViewCamera reference;
    reference.viewX = 100;
    reference.viewY = 50;
    reference.viewWidth = 320;
    reference.viewHeight = 240;
    reference.Rebuild();
    std::vector<float> got = ResultMatrix();
    ASSERT_EQ(got.size(), 16u);
    for (int k = 0; k < 16; ++k) EXPECT_FLOAT_EQ(got[static_cast<size_t>(k)], reference.viewMat[k]) << k;
    EXPECT_FALSE(CViewCameraManager::GetCamera(static_cast<int32_t>(id))->IsViewDirty());

    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(Number("camera_set_proj_mat", {Real(id), Matrix(identity)}), -1);
    call.Run("camera_get_proj_mat", {Real(id)});
    std::vector<float> proj = ResultMatrix();
    ASSERT_EQ(proj.size(), 16u);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(proj[static_cast<size_t>(k)], k == 5 ? -1.0f : identity[k]) << k;

    EXPECT_EQ(Error("camera_set_view_mat", {Real(id), Real(3)}),
              "camera_set_view_mat() - array invalid (has it been created properly?)");
    EXPECT_EQ(Error("camera_set_view_mat", {Real(id), Matrix(identity, 15)}), "camera_set_view_mat() - must be 16 entries in array");
    EXPECT_EQ(Error("camera_set_proj_mat", {Real(id), Matrix(identity, 15)}), "camera_set_proj_mat() - must be 16 entries in array");
}

TEST_F(CameraBuiltinsTest, CopyTransformsChecksBothCameras) {
    double a = Number("camera_create_view", {Real(0), Real(0), Real(100), Real(100)});
    double b = Number("camera_create_view", {Real(5), Real(6), Real(200), Real(50), Real(0), Real(-1), Real(8), Real(9)});
    EXPECT_EQ(Error("camera_copy_transforms", {Real(99), Real(a)}), "camera_copy_transforms() - camera to copy to doesn't exist");
    EXPECT_EQ(Error("camera_copy_transforms", {Real(a), Real(99)}), "camera_copy_transforms() - camera to copy from doesn't exist");
    EXPECT_EQ(Error("camera_copy_transforms", {Real(a), Real(a)}), "camera_copy_transforms() - source and destination cameras are the same");
    Number("camera_copy_transforms", {Real(a), Real(b)});
    EXPECT_EQ(Number("camera_get_view_x", {Real(a)}), 5);
    EXPECT_EQ(Number("camera_get_view_speed_y", {Real(a)}), 9);
    CViewCamera* to = CViewCameraManager::GetCamera(static_cast<int32_t>(a));
    CViewCamera* from = CViewCameraManager::GetCamera(static_cast<int32_t>(b));
    for (int k = 0; k < 16; ++k) EXPECT_EQ(to->viewMat[k], from->viewMat[k]);
}

TEST_F(CameraBuiltinsTest, DefaultActiveAndScripts) {
    double a = Number("camera_create", {});
    g_DefaultCameraId = static_cast<int32_t>(a);
    EXPECT_EQ(Number("camera_get_default", {}), a);
    call.Run("camera_set_default", {Real(1234)});
    EXPECT_EQ(RValue_Kind(&call.result), VALUE_UNDEFINED);
    EXPECT_EQ(g_DefaultCameraId, a);

    EXPECT_EQ(Number("camera_get_active", {}), -1);
    Number("camera_apply", {Real(a)});
    EXPECT_EQ(Number("camera_get_active", {}), a);
    Number("camera_destroy", {Real(a)});
    EXPECT_EQ(Number("camera_get_active", {}), -1);
    EXPECT_EQ(Number("camera_get_default", {}), -1);

    double b = Number("camera_create", {});
    EXPECT_EQ(Number("camera_get_update_script", {Real(b)}), -1);
    Number("camera_set_update_script", {Real(b), Real(4)});
    EXPECT_EQ(Number("camera_get_update_script", {Real(b)}), 4);
    RValue text;
    text.flags = 0;
    RValue_SetString(&text, "scr");
    EXPECT_EQ(Error("camera_set_begin_script", {Real(b), text}), "camera_set_begin_script :: invalid script reference");
}

TEST_F(CameraBuiltinsTest, ViewsByIndexRoundingAndWithoutARoom) {
    // No room: getters -1 (the camera 0), setters nothing.
    EXPECT_EQ(Number("view_get_xport", {Real(0)}), -1);
    EXPECT_EQ(Number("view_get_camera", {Real(0)}), 0);
    call.Run("view_set_xport", {Real(0), Real(5)});
    EXPECT_EQ(RValue_Kind(&call.result), VALUE_UNDEFINED);

    g_CurrentRoom = &room;
    room.views[0].cameraID = 7;
    room.views[3].cameraID = 3;
    EXPECT_EQ(Number("view_get_camera", {Real(9)}), 7);
    EXPECT_EQ(Number("view_get_camera", {Real(-1)}), 7);
    EXPECT_EQ(Number("view_get_camera", {Real(3)}), 3);

    call.Run("view_set_visible", {Real(0), Real(0.5)});
    EXPECT_FALSE(room.views[0].visible);
    call.Run("view_set_visible", {Real(0), Real(1.5)});
    EXPECT_TRUE(room.views[0].visible);
    EXPECT_EQ(Number("view_get_visible", {Real(0)}), 1);
    call.Run("view_set_wport", {Real(2), Real(2.5)});
    EXPECT_EQ(room.views[2].wport, 2);
    call.Run("view_set_hport", {Real(2), Real(3.5)});
    EXPECT_EQ(room.views[2].hport, 4);

    call.Run("view_set_surface_id", {Real(1), Real(12)});
    call.Run("view_get_surface_id", {Real(1)});
    ASSERT_EQ(RValue_Kind(&call.result), VALUE_REF);
    EXPECT_EQ(Ref_Tag(call.result.v64), 0x8000004);
    EXPECT_EQ(Ref_Index(call.result.v64), 12);

    // The view variables go through the same getters and setters.
    Value out;
    RValue value = Real(6.5);
    View_Set(ViewField::XPort, INT32_MIN, &value);
    EXPECT_EQ(room.views[0].xport, 6);
    View_Get(ViewField::XPort, 0, &out.v);
    EXPECT_EQ(out->real, 6);
}

} // namespace
