#pragma once
// Cameras and the camera manager. A camera holds a view rectangle in room units, the rules for
// following an instance, three optional scripts, and the view and projection matrices built
// from the rectangle (4 x 4 float, row-major, row vectors, left-handed). Every camera lives in
// the manager's slot table; a camera's id is its slot. Main thread only: the collector sees a
// camera only through its proxy.
#include <cstdint>

#include "Files/Code/Code_RValue.h"

class CInstance;
class Camera_GCProxy;

class CViewCamera {
public:
    CViewCamera();
    ~CViewCamera();
    CViewCamera(const CViewCamera&) = delete;
    CViewCamera& operator=(const CViewCamera&) = delete;

    // Rebuilds when dirty, then hands the matrices to the renderer (projection flipped in y).
    void Apply();
    void RebuildOrtho(float cx, float cy);
    void RebuildPerspective(float cx, float cy);
    // By the projection's kind (perspective when element 11 is set), around the centre.
    void Rebuild();
    // Once per frame for a visible view: update script, else following; then a pending rebuild.
    void Update();
    void RunBeginScript() { CallScript(&beginScript); }
    void RunEndScript() { CallScript(&endScript); }
    // True when a script or method ran (also a script with no instance to run it as).
    bool CallScript(const RValue* value);

    // Neither changes `dirty`.
    void SetViewMat(const float m[16]);
    void SetProjMat(const float m[16]);
    void SetBeginScript(const RValue* value);
    void SetEndScript(const RValue* value);
    void SetUpdateScript(const RValue* value);

    int32_t GetId() const { return id; }
    float GetViewX() const { return viewX; }
    float GetViewY() const { return viewY; }
    float GetViewWidth() const { return viewWidth; }
    float GetViewHeight() const { return viewHeight; }
    float GetAngle() const { return angle; }
    bool IsViewDirty() const { return dirty; }
    bool Is2D() const { return is2D; }
    void GetViewMat(float out[16]) const;
    void GetProjMat(float out[16]) const;
    void GetViewProjMat(float out[16]) const;
    void GetInvViewProjMat(float out[16]) const;
    void SetViewX(float v) { viewX = v; }
    void SetViewY(float v) { viewY = v; }
    void SetViewWidth(float v) { viewWidth = v; }
    void SetViewHeight(float v) { viewHeight = v; }
    void SetAngle(float v) { angle = v; }

    // The six matrices and the rectangle; speeds, borders, target, scripts and flags stay.
    void CopyTransformsFrom(const CViewCamera* other);
    void WriteToBuffer(IBuffer* buffer) const;
    // Reads what WriteToBuffer wrote (scripts as reals); false, unchanged, when short.
    bool ReadFromBuffer(IBuffer* buffer);
    // Releases the scripts and lets the proxy go (before the camera is freed).
    void Release();

    Camera_GCProxy* gcProxy = nullptr;
    float projMat[16];
    float viewMat[16];
    float viewProjMat[16];
    float invProjMat[16];
    float invViewMat[16];
    float invViewProjMat[16];
    float viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
    float speedX = 0, speedY = 0;
    float borderX = 0, borderY = 0;
    float angle = 0;
    // -1 none; 0 to 99999 an object index; 100000 and above an instance id.
    int32_t target = -1;
    int32_t id = -1;
    RValue beginScript, endScript, updateScript;
    bool is2D = true;
    bool dirty = false;
    bool roomCopy = false;
    bool keep = false;

private:
    void StoreScript(RValue* slot, const RValue* value, const char* name);
    void Rebuild(bool perspective, float cx, float cy);
    void UpdateIs2D();
};

// All cameras of the program. Slots below `firstUserSlot` hold the cameras of the rooms as
// loaded (and the default camera), which room-end clean-up and free-slot searches skip.
class CViewCameraManager {
public:
    static constexpr int32_t VIEW_CAMERA_COUNT = 9;

    static CViewCamera* CreateCamera();
    // A camera from a ROOM chunk view entry (56 bytes: visible, x, y, w, h, port x, y, w, h,
    // borders, speeds, followed object); null for no entry.
    static CViewCamera* CreateFromRoomView(const uint8_t* entry);
    static CViewCamera* CloneCamera(int32_t id);
    // index -1: the first free slot at or after firstUserSlot.
    static void AddAtSlot(CViewCamera* camera, int32_t index);
    static int32_t FindSlot(int32_t id);
    static CViewCamera* GetCamera(int32_t id);
    static void DestroyCamera(int32_t id);
    static CViewCamera* GetActiveCamera();
    static void SetActiveCamera(int32_t id);
    static CViewCamera* GetDefaultCamera();
    // Entry 0 the default camera, 1 + v the camera of the current room's view v.
    static void RefreshViewCameras();
    static CViewCamera* GetViewCamera(int32_t entry);
    static void CreateScriptInstance();
    static void FreeScriptInstance();
    static CInstance* GetScriptInstance();
    static void FreeAll();
    // Fixes the slots in use now as those of the rooms as loaded.
    static void MarkRoomCamerasLoaded();
    static int32_t GetFirstUserSlot();
    static int32_t GetCapacity();
    static void SerialiseCameras(IBuffer* buffer);
    // Checks the capacity and every record against the buffer before destroying any camera;
    // false, changing nothing, for a short or impossible form.
    static bool DeserialiseCameras(IBuffer* buffer);
};

// The camera used while views are off.
extern int32_t g_DefaultCameraId;
// Makes a camera for drawing without views and remembers its id (once per game-data load).
int32_t Camera_SetDefaultId();

// Registers the 48 camera_* and view_* built-ins; start-up calls it before every other group,
// so they hold the first built-in indices. Once per registry.
void Camera_RegisterBuiltins();

// The values of the current room's views that the view_* built-ins and the built-in view
// variables share. Any index outside 0 to 7 selects view 0. Without a room the getters give real
// -1 (the camera: 0) and the setters do nothing; setters round halves to even.
enum class ViewField {
    Camera, Visible, XPort, YPort, WPort, HPort, SurfaceId,
    XView, YView, WView, HView, Angle, HBorder, VBorder, HSpeed, VSpeed, Object
};
void View_Get(ViewField field, int32_t index, RValue* out);
void View_Set(ViewField field, int32_t index, const RValue* value);

// Accepts a number or bool (a script index), a method or a script reference; anything else
// raises "<name> :: invalid script reference". False when it raised (errors suppressed).
bool Script_CheckReference(const RValue* value, const char* name);
// The float clamped to [0, 1], times 255, truncated.
int32_t ClampUnitToByte(float value);

struct RotateRect {
    float left, top, right, bottom;
};
// The bounding box of the rectangle's corners turned about (px, py) by angle degrees.
RotateRect Rect_RotateBounds(RotateRect rect, float px, float py, float angle);
