// The camera_* and view_* built-ins. The view getters and setters are shared with the built-in
// view variables, which call them with an explicit view index.
#include <cmath>

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_Result.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Room/Room_Main.h"

namespace {

constexpr int32_t kTagSurface = 0x8000004;

#define CAMERA_BUILTIN(name)                                                                                     \
    void F_##name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self,                             \
                  [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

// The common frame: preset real -1, the count, then the camera of argument 0 (null: the
// built-in stops silently).
CViewCamera* CameraFrame(RValue& result, int argc, int expected, const char* name, RValue* args) {
    RValue_AssignReal(&result, -1);
    if (argc != expected) {
        RaiseRuntimeError("%s() - wrong number of arguments", name);
        return nullptr;
    }
    return CViewCameraManager::GetCamera(Arg_GetInt32(args, 0));
}

#define WITH_CAMERA(name, count)                                                                                 \
    CViewCamera* camera = CameraFrame(result, argc, count, #name, args);                                         \
    if (!camera) return

CAMERA_BUILTIN(camera_create) {
    RValue_AssignReal(&result, -1);
    if (argc != 0) {
        RaiseRuntimeError("camera_create() - doesn't take any arguments");
        return;
    }
    RValue_AssignReal(&result, CViewCameraManager::CreateCamera()->id);
}

CAMERA_BUILTIN(camera_create_view) {
    RValue_AssignReal(&result, -1);
    if (argc < 4) {
        RaiseRuntimeError("camera_create_view() - must have at least 4 arguments");
        return;
    }
    CViewCamera* camera = CViewCameraManager::CreateCamera();
    RValue_AssignReal(&result, camera->id);
    camera->viewX = Arg_GetFloat(args, 0);
    camera->viewY = Arg_GetFloat(args, 1);
    camera->viewWidth = Arg_GetFloat(args, 2);
    camera->viewHeight = Arg_GetFloat(args, 3);
    camera->angle = argc > 4 ? Arg_GetFloat(args, 4) : 0.0f;
    camera->target = argc > 5 ? Arg_GetInt32(args, 5) : -1;
    camera->speedX = argc > 6 ? Arg_GetFloat(args, 6) : -1.0f;
    camera->speedY = argc > 7 ? Arg_GetFloat(args, 7) : -1.0f;
    camera->borderX = argc > 8 ? Arg_GetFloat(args, 8) : 0.0f;
    camera->borderY = argc > 9 ? Arg_GetFloat(args, 9) : 0.0f;
    camera->Rebuild();
}

CAMERA_BUILTIN(camera_destroy) {
    WITH_CAMERA(camera_destroy, 1);
    if (CViewCameraManager::GetActiveCamera() == camera) CViewCameraManager::SetActiveCamera(-1);
    CViewCameraManager::DestroyCamera(camera->id);
}

CAMERA_BUILTIN(camera_apply) {
    WITH_CAMERA(camera_apply, 1);
    camera->Apply();
    CViewCameraManager::SetActiveCamera(camera->id);
}

CAMERA_BUILTIN(camera_copy_transforms) {
    RValue_AssignReal(&result, -1);
    if (argc != 2) {
        RaiseRuntimeError("camera_copy_transforms() - wrong number of arguments");
        return;
    }
    CViewCamera* to = CViewCameraManager::GetCamera(Arg_GetInt32(args, 0));
    if (!to) {
        RaiseRuntimeError("camera_copy_transforms() - camera to copy to doesn't exist");
        return;
    }
    CViewCamera* from = CViewCameraManager::GetCamera(Arg_GetInt32(args, 1));
    if (!from) {
        RaiseRuntimeError("camera_copy_transforms() - camera to copy from doesn't exist");
        return;
    }
    if (from == to) {
        RaiseRuntimeError("camera_copy_transforms() - source and destination cameras are the same");
        return;
    }
    to->viewX = from->viewX;
    to->viewY = from->viewY;
    to->viewWidth = from->viewWidth;
    to->viewHeight = from->viewHeight;
    to->speedX = from->speedX;
    to->speedY = from->speedY;
    to->borderX = from->borderX;
    to->borderY = from->borderY;
    to->angle = from->angle;
    to->SetViewMat(from->viewMat);
    to->SetProjMat(from->projMat);
}

CAMERA_BUILTIN(camera_get_active) {
    CViewCamera* camera = CViewCameraManager::GetActiveCamera();
    RValue_AssignReal(&result, camera ? camera->id : -1);
}

CAMERA_BUILTIN(camera_get_default) {
    CViewCamera* camera = CViewCameraManager::GetCamera(g_DefaultCameraId);
    RValue_AssignReal(&result, camera ? camera->id : -1);
}

CAMERA_BUILTIN(camera_set_default) {
    int32_t id = Arg_GetInt32(args, 0);
    if (CViewCameraManager::GetCamera(id)) g_DefaultCameraId = id;
}

// The 16 entries of argument 1, row by row; false after raising the error.
bool ReadMatrix(RValue* args, const char* name, float out[16]) {
    if (RValue_Kind(&args[1]) != VALUE_ARRAY || !args[1].arr) {
        RaiseRuntimeError("%s() - array invalid (has it been created properly?)", name);
        return false;
    }
    RValueArray* array = args[1].arr;
    if (array->length != 16) {
        RaiseRuntimeError("%s() - must be 16 entries in array", name);
        return false;
    }
    for (int32_t k = 0; k < 16; ++k) out[k] = Arg_GetFloat(array->items, k);
    return true;
}

CAMERA_BUILTIN(camera_set_view_mat) {
    WITH_CAMERA(camera_set_view_mat, 2);
    float m[16];
    if (!ReadMatrix(args, "camera_set_view_mat", m)) return;
    // A pending rectangle change must not be applied later over the new matrix.
    if (camera->IsViewDirty()) camera->Rebuild();
    camera->SetViewMat(m);
}

CAMERA_BUILTIN(camera_set_proj_mat) {
    WITH_CAMERA(camera_set_proj_mat, 2);
    float m[16];
    if (!ReadMatrix(args, "camera_set_proj_mat", m)) return;
    if (camera->IsViewDirty()) camera->Rebuild();
    camera->SetProjMat(m);
}

CAMERA_BUILTIN(camera_set_update_script) {
    WITH_CAMERA(camera_set_update_script, 2);
    camera->SetUpdateScript(&args[1]);
}
CAMERA_BUILTIN(camera_set_begin_script) {
    WITH_CAMERA(camera_set_begin_script, 2);
    camera->SetBeginScript(&args[1]);
}
CAMERA_BUILTIN(camera_set_end_script) {
    WITH_CAMERA(camera_set_end_script, 2);
    camera->SetEndScript(&args[1]);
}

// Setters of two float fields, and of one, marking the matrices stale where the rectangle moved.
#define CAMERA_SET_PAIR(name, a, b, makesDirty)                                                                   \
    CAMERA_BUILTIN(name) {                                                                                        \
        WITH_CAMERA(name, 3);                                                                                     \
        camera->a = Arg_GetFloat(args, 1);                                                                        \
        camera->b = Arg_GetFloat(args, 2);                                                                        \
        if (makesDirty) camera->dirty = true;                                                                     \
    }
CAMERA_SET_PAIR(camera_set_view_pos, viewX, viewY, true)
CAMERA_SET_PAIR(camera_set_view_size, viewWidth, viewHeight, true)
CAMERA_SET_PAIR(camera_set_view_speed, speedX, speedY, false)
CAMERA_SET_PAIR(camera_set_view_border, borderX, borderY, false)
#undef CAMERA_SET_PAIR

CAMERA_BUILTIN(camera_set_view_angle) {
    WITH_CAMERA(camera_set_view_angle, 2);
    camera->angle = Arg_GetFloat(args, 1);
    camera->dirty = true;
}

CAMERA_BUILTIN(camera_set_view_target) {
    WITH_CAMERA(camera_set_view_target, 2);
    camera->target = Arg_GetInt32(args, 1);
}

void SetMatrix(RValue& result, const float m[16]) {
    double values[16];
    for (int k = 0; k < 16; ++k) values[k] = m[k];
    Result_SetRealArray(&result, values, 16);
}

CAMERA_BUILTIN(camera_get_view_mat) {
    WITH_CAMERA(camera_get_view_mat, 1);
    if (camera->IsViewDirty()) camera->Rebuild();
    SetMatrix(result, camera->viewMat);
}

CAMERA_BUILTIN(camera_get_proj_mat) {
    WITH_CAMERA(camera_get_proj_mat, 1);
    if (camera->IsViewDirty()) camera->Rebuild();
    // As the renderer receives it: y flipped, column 1 negated.
    float m[16];
    camera->GetProjMat(m);
    for (int r = 0; r < 4; ++r) m[r * 4 + 1] = -m[r * 4 + 1];
    SetMatrix(result, m);
}

CAMERA_BUILTIN(camera_get_update_script) {
    WITH_CAMERA(camera_get_update_script, 1);
    RValue_Assign(&result, &camera->updateScript);
}
CAMERA_BUILTIN(camera_get_begin_script) {
    WITH_CAMERA(camera_get_begin_script, 1);
    RValue_Assign(&result, &camera->beginScript);
}
CAMERA_BUILTIN(camera_get_end_script) {
    WITH_CAMERA(camera_get_end_script, 1);
    RValue_Assign(&result, &camera->endScript);
}

#define CAMERA_GET(name, field)                                                                                   \
    CAMERA_BUILTIN(name) {                                                                                        \
        WITH_CAMERA(name, 1);                                                                                     \
        RValue_AssignReal(&result, camera->field);                                                                \
    }
CAMERA_GET(camera_get_view_x, viewX)
CAMERA_GET(camera_get_view_y, viewY)
CAMERA_GET(camera_get_view_width, viewWidth)
CAMERA_GET(camera_get_view_height, viewHeight)
CAMERA_GET(camera_get_view_speed_x, speedX)
CAMERA_GET(camera_get_view_speed_y, speedY)
CAMERA_GET(camera_get_view_border_x, borderX)
CAMERA_GET(camera_get_view_border_y, borderY)
CAMERA_GET(camera_get_view_angle, angle)
#undef CAMERA_GET

CAMERA_BUILTIN(camera_get_view_target) {
    WITH_CAMERA(camera_get_view_target, 1);
    if (camera->target < 0) RValue_AssignReal(&result, camera->target);
    else Result_SetRef(&result, REFTAG_INSTANCE, camera->target);
}

// view_*: no count check; getters write the result, setters leave the dispatcher's preset.
#define VIEW_BUILTINS(name, field)                                                                                \
    CAMERA_BUILTIN(view_get_##name) { View_Get(field, Arg_GetInt32(args, 0), &result); }                          \
    CAMERA_BUILTIN(view_set_##name) { View_Set(field, Arg_GetInt32(args, 0), &args[1]); }
VIEW_BUILTINS(camera, ViewField::Camera)
VIEW_BUILTINS(visible, ViewField::Visible)
VIEW_BUILTINS(xport, ViewField::XPort)
VIEW_BUILTINS(yport, ViewField::YPort)
VIEW_BUILTINS(wport, ViewField::WPort)
VIEW_BUILTINS(hport, ViewField::HPort)
VIEW_BUILTINS(surface_id, ViewField::SurfaceId)
#undef VIEW_BUILTINS

#undef WITH_CAMERA
#undef CAMERA_BUILTIN

// Any index outside 0 to 7, negative ones too, selects view 0.
RoomView* ViewOf(int32_t index) {
    if (!g_CurrentRoom) return nullptr;
    auto v = static_cast<uint32_t>(index);
    return &g_CurrentRoom->views[v < static_cast<uint32_t>(ROOM_VIEW_COUNT) ? v : 0];
}

} // namespace

void View_Get(ViewField field, int32_t index, RValue* out) {
    RoomView* view = ViewOf(index);
    if (!view) {
        RValue_AssignReal(out, field == ViewField::Camera ? 0 : -1);
        return;
    }
    switch (field) {
    case ViewField::Camera: RValue_AssignReal(out, view->cameraID); break;
    case ViewField::Visible: RValue_AssignReal(out, view->visible ? 1 : 0); break;
    case ViewField::XPort: RValue_AssignReal(out, view->xport); break;
    case ViewField::YPort: RValue_AssignReal(out, view->yport); break;
    case ViewField::WPort: RValue_AssignReal(out, view->wport); break;
    case ViewField::HPort: RValue_AssignReal(out, view->hport); break;
    case ViewField::SurfaceId: Result_SetRef(out, kTagSurface, view->surfaceId); break;
    case ViewField::XView: RValue_AssignReal(out, view->xview); break;
    case ViewField::YView: RValue_AssignReal(out, view->yview); break;
    case ViewField::WView: RValue_AssignReal(out, view->wview); break;
    case ViewField::HView: RValue_AssignReal(out, view->hview); break;
    case ViewField::Angle: RValue_AssignReal(out, view->angle); break;
    case ViewField::HBorder: RValue_AssignReal(out, view->hborder); break;
    case ViewField::VBorder: RValue_AssignReal(out, view->vborder); break;
    case ViewField::HSpeed: RValue_AssignReal(out, view->hspeed); break;
    case ViewField::VSpeed: RValue_AssignReal(out, view->vspeed); break;
    case ViewField::Object: RValue_AssignReal(out, view->object); break;
    }
}

void View_Set(ViewField field, int32_t index, const RValue* value) {
    RoomView* view = ViewOf(index);
    if (!view) return;
    if (field == ViewField::SurfaceId) {
        view->surfaceId = Arg_GetRefIndex(value, 0, kTagSurface, 0, nullptr, true, false);
        return;
    }
    // The view rectangle and angle keep the value as given; the rest are whole numbers.
    const double real = Arg_GetReal(value, 0);
    switch (field) {
    case ViewField::XView: view->xview = float(real); return;
    case ViewField::YView: view->yview = float(real); return;
    case ViewField::WView: view->wview = float(real); return;
    case ViewField::HView: view->hview = float(real); return;
    case ViewField::Angle: view->angle = float(real); return;
    default: break;
    }
    // Halves round to even (the default rounding mode).
    double rounded = std::nearbyint(real);
    int32_t whole = Real_ToInt32(rounded);
    switch (field) {
    case ViewField::Camera: view->cameraID = whole; break;
    case ViewField::Visible: view->visible = rounded > 0.5; break;
    case ViewField::XPort: view->xport = whole; break;
    case ViewField::YPort: view->yport = whole; break;
    case ViewField::WPort: view->wport = whole; break;
    case ViewField::HPort: view->hport = whole; break;
    case ViewField::HBorder: view->hborder = whole; break;
    case ViewField::VBorder: view->vborder = whole; break;
    case ViewField::HSpeed: view->hspeed = whole; break;
    case ViewField::VSpeed: view->vspeed = whole; break;
    case ViewField::Object: view->object = whole; break;
    default: break;
    }
}

void Camera_RegisterBuiltins() {
    // The registry outlives a restart of the outer loop unless shutdown freed it.
    int32_t id = -1;
    if (Function_Find("camera_create", &id) && id >= 0 && id < g_BuiltinFunctionCount) return;
    static const struct {
        const char* name;
        BuiltinFunction function;
        int32_t count;
    } rows[] = {
        {"camera_create", F_camera_create, 0},
        {"camera_create_view", F_camera_create_view, -1},
        {"camera_destroy", F_camera_destroy, 1},
        {"camera_apply", F_camera_apply, 1},
        {"camera_copy_transforms", F_camera_copy_transforms, 2},
        {"camera_get_active", F_camera_get_active, 0},
        {"camera_get_default", F_camera_get_default, 0},
        {"camera_set_default", F_camera_set_default, 1},
        {"camera_set_view_mat", F_camera_set_view_mat, 2},
        {"camera_set_proj_mat", F_camera_set_proj_mat, 2},
        {"camera_set_update_script", F_camera_set_update_script, 2},
        {"camera_set_begin_script", F_camera_set_begin_script, 2},
        {"camera_set_end_script", F_camera_set_end_script, 2},
        {"camera_set_view_pos", F_camera_set_view_pos, 3},
        {"camera_set_view_size", F_camera_set_view_size, 3},
        {"camera_set_view_speed", F_camera_set_view_speed, 3},
        {"camera_set_view_border", F_camera_set_view_border, 3},
        {"camera_set_view_angle", F_camera_set_view_angle, 2},
        {"camera_set_view_target", F_camera_set_view_target, 2},
        {"camera_get_view_mat", F_camera_get_view_mat, 1},
        {"camera_get_proj_mat", F_camera_get_proj_mat, 1},
        {"camera_get_update_script", F_camera_get_update_script, 1},
        {"camera_get_begin_script", F_camera_get_begin_script, 1},
        {"camera_get_end_script", F_camera_get_end_script, 1},
        {"camera_get_view_x", F_camera_get_view_x, 1},
        {"camera_get_view_y", F_camera_get_view_y, 1},
        {"camera_get_view_width", F_camera_get_view_width, 1},
        {"camera_get_view_height", F_camera_get_view_height, 1},
        {"camera_get_view_speed_x", F_camera_get_view_speed_x, 1},
        {"camera_get_view_speed_y", F_camera_get_view_speed_y, 1},
        {"camera_get_view_border_x", F_camera_get_view_border_x, 1},
        {"camera_get_view_border_y", F_camera_get_view_border_y, 1},
        {"camera_get_view_angle", F_camera_get_view_angle, 1},
        {"camera_get_view_target", F_camera_get_view_target, 1},
        {"view_get_camera", F_view_get_camera, 1},
        {"view_get_visible", F_view_get_visible, 1},
        {"view_get_xport", F_view_get_xport, 1},
        {"view_get_yport", F_view_get_yport, 1},
        {"view_get_wport", F_view_get_wport, 1},
        {"view_get_hport", F_view_get_hport, 1},
        {"view_get_surface_id", F_view_get_surface_id, 1},
        {"view_set_camera", F_view_set_camera, 2},
        {"view_set_visible", F_view_set_visible, 2},
        {"view_set_xport", F_view_set_xport, 2},
        {"view_set_yport", F_view_set_yport, 2},
        {"view_set_wport", F_view_set_wport, 2},
        {"view_set_hport", F_view_set_hport, 2},
        {"view_set_surface_id", F_view_set_surface_id, 2},
    };
    static_assert(sizeof(rows) / sizeof(rows[0]) == 48, "48 camera and view built-ins");
    for (const auto& row : rows) Function_Add(row.name, row.function, row.count, false);
}
