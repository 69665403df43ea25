#include "Files/Graphics/Graphics_Support.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/GC_ValueProxy.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Compare.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Graphics/Graphics_SurfaceStack.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script_Main.h"

// Keeps a camera's script methods alive: it sits in the keep-alive container while its camera
// exists and traces the camera's three script values.
class Camera_GCProxy : public GCValueProxy {
public:
    explicit Camera_GCProxy(CViewCamera* camera)
        : GCValueProxy(&camera->beginScript, &camera->endScript, &camera->updateScript), camera(camera) {}

    CViewCamera* camera;
};

int32_t g_DefaultCameraId = -1;

namespace {

struct CameraManagerState {
    CViewCamera* active = nullptr;
    CInstance* scriptInstance = nullptr;
    std::vector<CViewCamera*> slots = std::vector<CViewCamera*>(1, nullptr);
    CViewCamera* viewCameras[CViewCameraManager::VIEW_CAMERA_COUNT] = {};
    int32_t firstUserSlot = 0;
    int32_t lastFound = -1;
    CViewCamera* defaultCamera = nullptr;
};
// Never destroyed: cameras left at exit stay reachable rather than outliving their table.
CameraManagerState& g_Cameras = *new CameraManagerState;

void Identity(float m[16]) {
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// The inverse, or the identity for a singular matrix.
void Inverse(const float m[16], float out[16]) {
    float copy[16];
    std::memcpy(copy, m, sizeof(copy));
    if (Matrix_Inverse(copy)) std::memcpy(out, copy, sizeof(copy));
    else Identity(out);
}

bool IsObjectValue(const RValue* v) { return RValue_Kind(v) == VALUE_OBJECT && v->obj; }
bool IsMethodValue(const RValue* v) { return IsObjectValue(v) && v->obj->IsMethod(); }

void DeleteCamera(CViewCamera* camera) {
    camera->Release();
    delete camera;
}

int32_t FirstFreeSlot() {
    for (size_t i = static_cast<size_t>(std::max(g_Cameras.firstUserSlot, 0)); i < g_Cameras.slots.size(); ++i)
        if (!g_Cameras.slots[i]) return static_cast<int32_t>(i);
    int32_t at = static_cast<int32_t>(g_Cameras.slots.size());
    g_Cameras.slots.resize(std::max<size_t>(g_Cameras.slots.size() * 2, 1), nullptr);
    return at;
}

void Place(CViewCamera* camera, int32_t slot) {
    g_Cameras.slots[static_cast<size_t>(slot)] = camera;
    camera->id = slot;
    g_Cameras.lastFound = slot;
}

} // namespace

// ---- CViewCamera ----

CViewCamera::CViewCamera() {
    for (float* m : {projMat, viewMat, viewProjMat, invProjMat, invViewMat, invViewProjMat}) Identity(m);
    RValue_InitReal(&beginScript, -1);
    RValue_InitReal(&endScript, -1);
    RValue_InitReal(&updateScript, -1);
    beginScript.flags = endScript.flags = updateScript.flags = 0;
}

CViewCamera::~CViewCamera() { Release(); }

void CViewCamera::Release() {
    if (gcProxy) {
        gcProxy->camera = nullptr;
        gcProxy->DetachOwner();
        gcProxy = nullptr;
    }
    RValue_AssignReal(&beginScript, -1);
    RValue_AssignReal(&endScript, -1);
    RValue_AssignReal(&updateScript, -1);
}

void CViewCamera::UpdateIs2D() {
    is2D = projMat[1] == 0 && projMat[2] == 0 && projMat[4] == 0 && projMat[6] == 0 && projMat[8] == 0 &&
           projMat[9] == 0 && projMat[11] == 0 && viewMat[2] == 0 && viewMat[6] == 0;
}

void CViewCamera::SetViewMat(const float m[16]) {
    std::memcpy(viewMat, m, sizeof(viewMat));
    Inverse(viewMat, invViewMat);
    Matrix_Multiply(viewProjMat, viewMat, projMat);
    Inverse(viewProjMat, invViewProjMat);
    UpdateIs2D();
}

void CViewCamera::SetProjMat(const float m[16]) {
    std::memcpy(projMat, m, sizeof(projMat));
    Inverse(projMat, invProjMat);
    Matrix_Multiply(viewProjMat, viewMat, projMat);
    Inverse(viewProjMat, invViewProjMat);
    UpdateIs2D();
}

void CViewCamera::GetViewMat(float out[16]) const { std::memcpy(out, viewMat, sizeof(viewMat)); }
void CViewCamera::GetProjMat(float out[16]) const { std::memcpy(out, projMat, sizeof(projMat)); }
void CViewCamera::GetViewProjMat(float out[16]) const { std::memcpy(out, viewProjMat, sizeof(viewProjMat)); }
void CViewCamera::GetInvViewProjMat(float out[16]) const { std::memcpy(out, invViewProjMat, sizeof(invViewProjMat)); }

void CViewCamera::Rebuild(bool perspective, float cx, float cy) {
    float theta = -angle * 0.017453292f;
    float up[3] = {std::sin(theta), std::cos(theta), 0.0f};
    float eye[3] = {cx, cy, perspective ? -viewWidth : -16000.0f};
    float at[3] = {cx, cy, 0.0f};
    float view[16], projection[16];
    Matrix_BuildLookAt(view, eye, at, up);
    if (perspective) Matrix_BuildPerspective(projection, 1.0f, -viewHeight / viewWidth, 1.0f, 32000.0f);
    else Matrix_BuildOrtho(projection, viewWidth, viewHeight, 0.0f, 32000.0f);
    SetViewMat(view);
    SetProjMat(projection);
    dirty = false;
}

void CViewCamera::RebuildOrtho(float cx, float cy) { Rebuild(false, cx, cy); }
void CViewCamera::RebuildPerspective(float cx, float cy) { Rebuild(true, cx, cy); }
void CViewCamera::Rebuild() { Rebuild(projMat[11] != 0, viewX + viewWidth / 2, viewY + viewHeight / 2); }

void CViewCamera::Apply() {
    if (dirty) Rebuild();
    GR_ApplyViewAndProjection(viewMat, projMat, invViewMat, invViewProjMat);
    // The renderer's y runs down the target: the projection it gets is flipped.
    float flipped[16];
    std::memcpy(flipped, projMat, sizeof(flipped));
    for (int r = 0; r < 4; ++r) flipped[r * 4 + 1] = -flipped[r * 4 + 1];
    GR_SetViewProjection(nullptr, viewMat, flipped);
}

bool CViewCamera::CallScript(const RValue* value) {
    int32_t savedObject = g_EventObject;
    g_EventObject = id;
    bool ran = true;
    CInstance* self = g_Cameras.scriptInstance;
    RValue result;
    RValue_InitUndefined(&result);
    result.flags = 0;
    if (IsMethodValue(value)) {
        Method_CallWithSelf(self, &result, value, 0, nullptr);
    } else {
        int32_t script = Arg_GetInt32(value, 0);
        if (script == -1) ran = false;
        else if (self) Script_Execute(script > 99999 ? script : script + 100000, self, self, 0, &result, nullptr);
    }
    RValue_Release(&result);
    g_EventObject = savedObject;
    return ran;
}

void CViewCamera::Update() {
    if (!CallScript(&updateScript) && target >= 0) {
        CInstance* followed = nullptr;
        if (target > 99999) {
            followed = Instance_FindById(target);
            if (followed && (followed->instanceFlags & INSTANCE_NOT_LIVE)) followed = nullptr;
        } else if (CObjectDef* object = Object_FindByIndex(target)) {
            for (InstanceNode* n = object->instances.head; n; n = n->next)
                if (!(n->instance->instanceFlags & INSTANCE_NOT_LIVE)) {
                    followed = n->instance;
                    break;
                }
        }
        if (followed) {
            if (followed->instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(followed, true);
            float tx = std::floor(followed->x), ty = std::floor(followed->y);
            auto axis = [](float t, float pos, float size, float border, float speed, float roomSize, bool inRoom) {
                float n;
                if (2 * border >= size) n = t - size / 2;
                else if (pos > t - border) n = t - border;
                else if (t + border > pos + size) n = t + border - size;
                else n = pos;
                n = std::max(0.0f, n);
                if (inRoom && n + size > roomSize) n = roomSize - size;
                if (speed >= 0) {
                    if (pos > n && pos - n > speed) n = pos - speed;
                    if (n > pos && n - pos > speed) n = pos + speed;
                }
                return n;
            };
            bool inRoom = g_CurrentRoom != nullptr;
            float roomW = inRoom ? static_cast<float>(g_CurrentRoom->width) : 0;
            float roomH = inRoom ? static_cast<float>(g_CurrentRoom->height) : 0;
            viewX = axis(tx, viewX, viewWidth, borderX, speedX, roomW, inRoom);
            viewY = axis(ty, viewY, viewHeight, borderY, speedY, roomH, inRoom);
            Rebuild(projMat[11] != 0, viewX + viewWidth / 2, viewY + viewHeight / 2);
        }
    }
    if (dirty) Rebuild();
}

void CViewCamera::StoreScript(RValue* slot, const RValue* value, const char* name) {
    if (!Script_CheckReference(value, name)) return;
    if (IsMethodValue(value) && !gcProxy) gcProxy = new Camera_GCProxy(this);
    GC_PushContainer(gcProxy);
    RValue_Assign(slot, value);
    GC_PopContainers(1);
}

void CViewCamera::SetBeginScript(const RValue* value) { StoreScript(&beginScript, value, "camera_set_begin_script"); }
void CViewCamera::SetEndScript(const RValue* value) { StoreScript(&endScript, value, "camera_set_end_script"); }
void CViewCamera::SetUpdateScript(const RValue* value) { StoreScript(&updateScript, value, "camera_set_update_script"); }

void CViewCamera::CopyTransformsFrom(const CViewCamera* other) {
    if (!other || other == this) return;
    std::memcpy(projMat, other->projMat, sizeof(projMat));
    std::memcpy(viewMat, other->viewMat, sizeof(viewMat));
    std::memcpy(viewProjMat, other->viewProjMat, sizeof(viewProjMat));
    std::memcpy(invProjMat, other->invProjMat, sizeof(invProjMat));
    std::memcpy(invViewMat, other->invViewMat, sizeof(invViewMat));
    std::memcpy(invViewProjMat, other->invViewProjMat, sizeof(invViewProjMat));
    viewX = other->viewX;
    viewY = other->viewY;
    viewWidth = other->viewWidth;
    viewHeight = other->viewHeight;
    angle = other->angle;
}

// ---- Saved form ----

namespace {

void WriteS32(IBuffer* b, int32_t v) { b->WriteNumber(eBuffer_S32, v); }
void WriteF32(IBuffer* b, float v) {
    RValue r;
    RValue_InitReal(&r, v);
    b->Write(eBuffer_F32, &r);
}
bool ReadS32(IBuffer* b, int32_t* out) {
    RValue r;
    if (b->Read(eBuffer_S32, &r) != 0) return false;
    *out = r.v32;
    return true;
}
bool ReadF32(IBuffer* b, float* out) {
    RValue r;
    if (b->Read(eBuffer_F32, &r) != 0) return false;
    *out = static_cast<float>(r.real);
    return true;
}

float* Matrices(CViewCamera* c, int k) {
    float* all[6] = {c->projMat, c->viewMat, c->viewProjMat, c->invProjMat, c->invViewMat, c->invViewProjMat};
    return all[k];
}

// id + 6 matrices + 9 floats + target + 3 scripts + 2 flags, 4 bytes each.
constexpr int32_t CAMERA_RECORD_BYTES = 4 * (1 + 6 * 16 + 9 + 1 + 3 + 2);

} // namespace

void CViewCamera::WriteToBuffer(IBuffer* b) const {
    auto* self = const_cast<CViewCamera*>(this);
    WriteS32(b, id);
    for (int k = 0; k < 6; ++k)
        for (int e = 0; e < 16; ++e) WriteF32(b, Matrices(self, k)[e]);
    for (float v : {viewX, viewY, viewWidth, viewHeight, speedX, speedY, borderX, borderY, angle}) WriteF32(b, v);
    WriteS32(b, target);
    for (const RValue* s : {&beginScript, &endScript, &updateScript}) WriteS32(b, IsMethodValue(s) ? -1 : Arg_GetInt32(s, 0));
    WriteS32(b, is2D ? 1 : 0);
    WriteS32(b, dirty ? 1 : 0);
}

bool CViewCamera::ReadFromBuffer(IBuffer* b) {
    int32_t start = b->m_Position;
    CViewCamera read;
    bool ok = ReadS32(b, &read.id);
    for (int k = 0; ok && k < 6; ++k)
        for (int e = 0; ok && e < 16; ++e) ok = ReadF32(b, &Matrices(&read, k)[e]);
    for (float* v : {&read.viewX, &read.viewY, &read.viewWidth, &read.viewHeight, &read.speedX, &read.speedY,
                     &read.borderX, &read.borderY, &read.angle})
        ok = ok && ReadF32(b, v);
    int32_t scripts[3] = {-1, -1, -1}, flags2D = 0, flagDirty = 0;
    ok = ok && ReadS32(b, &read.target) && ReadS32(b, &scripts[0]) && ReadS32(b, &scripts[1]) &&
         ReadS32(b, &scripts[2]) && ReadS32(b, &flags2D) && ReadS32(b, &flagDirty);
    if (!ok) {
        b->m_Position = start;
        return false;
    }
    Release();
    id = read.id;
    for (int k = 0; k < 6; ++k) std::memcpy(Matrices(this, k), Matrices(&read, k), 16 * sizeof(float));
    viewX = read.viewX;
    viewY = read.viewY;
    viewWidth = read.viewWidth;
    viewHeight = read.viewHeight;
    speedX = read.speedX;
    speedY = read.speedY;
    borderX = read.borderX;
    borderY = read.borderY;
    angle = read.angle;
    target = read.target;
    RValue_InitReal(&beginScript, scripts[0]);
    RValue_InitReal(&endScript, scripts[1]);
    RValue_InitReal(&updateScript, scripts[2]);
    is2D = flags2D != 0;
    dirty = flagDirty != 0;
    roomCopy = keep = false;
    return true;
}

void CViewCameraManager::SerialiseCameras(IBuffer* b) {
    WriteS32(b, static_cast<int32_t>(g_Cameras.slots.size()));
    for (CViewCamera* c : g_Cameras.slots) {
        WriteS32(b, c ? 1 : 0);
        if (c) c->WriteToBuffer(b);
    }
}

bool CViewCameraManager::DeserialiseCameras(IBuffer* b) {
    if (!b) return false;
    int32_t start = b->m_Position;
    auto fail = [&] {
        b->m_Position = start;
        return false;
    };
    int32_t capacity = 0;
    // Every slot takes at least its presence word: a larger count cannot be in the buffer.
    if (!ReadS32(b, &capacity) || capacity < 0 || capacity > (b->m_Size - b->m_Position) / 4) return fail();
    std::vector<std::unique_ptr<CViewCamera>> read(static_cast<size_t>(capacity));
    for (int32_t slot = 0; slot < capacity; ++slot) {
        int32_t present = 0;
        if (!ReadS32(b, &present) || (present != 0 && present != 1)) return fail();
        if (!present) continue;
        if (b->m_Size - b->m_Position < CAMERA_RECORD_BYTES) return fail();
        auto camera = std::make_unique<CViewCamera>();
        // A camera sits in the slot of its id: one outside the table or taken twice is damage.
        if (!camera->ReadFromBuffer(b) || camera->id < 0 || camera->id >= capacity ||
            read[static_cast<size_t>(camera->id)])
            return fail();
        int32_t at = camera->id;
        read[static_cast<size_t>(at)] = std::move(camera);
    }
    for (size_t i = 0; i < g_Cameras.slots.size(); ++i)
        if (g_Cameras.slots[i]) DestroyCamera(static_cast<int32_t>(i));
    for (auto& camera : read)
        if (camera) {
            int32_t at = camera->id;
            AddAtSlot(camera.release(), at);
        }
    return true;
}

// ---- CViewCameraManager ----

CViewCamera* CViewCameraManager::CreateCamera() {
    auto* camera = new CViewCamera();
    Place(camera, FirstFreeSlot());
    return camera;
}

CViewCamera* CViewCameraManager::CreateFromRoomView(const uint8_t* entry) {
    if (!entry) return nullptr;
    auto field = [entry](int at) {
        int32_t v;
        std::memcpy(&v, entry + at, 4);
        return v;
    };
    CViewCamera* camera = CreateCamera();
    camera->viewX = static_cast<float>(field(4));
    camera->viewY = static_cast<float>(field(8));
    camera->viewWidth = static_cast<float>(field(12));
    camera->viewHeight = static_cast<float>(field(16));
    camera->borderX = static_cast<float>(field(36));
    camera->borderY = static_cast<float>(field(40));
    camera->speedX = static_cast<float>(field(44));
    camera->speedY = static_cast<float>(field(48));
    camera->target = field(52);
    camera->angle = 0;
    camera->RebuildOrtho(camera->viewX + camera->viewWidth / 2, camera->viewY + camera->viewHeight / 2);
    return camera;
}

CViewCamera* CViewCameraManager::CloneCamera(int32_t id) {
    CViewCamera* source = GetCamera(id);
    if (!source) return nullptr;
    CViewCamera* camera = CreateCamera();
    camera->viewX = source->viewX;
    camera->viewY = source->viewY;
    camera->viewWidth = source->viewWidth;
    camera->viewHeight = source->viewHeight;
    camera->speedX = source->speedX;
    camera->speedY = source->speedY;
    camera->borderX = source->borderX;
    camera->borderY = source->borderY;
    camera->angle = source->angle;
    camera->target = source->target;
    camera->SetBeginScript(&source->beginScript);
    camera->SetEndScript(&source->endScript);
    camera->SetUpdateScript(&source->updateScript);
    camera->SetViewMat(source->viewMat);
    camera->SetProjMat(source->projMat);
    camera->roomCopy = true;
    camera->keep = source->keep;
    return camera;
}

void CViewCameraManager::AddAtSlot(CViewCamera* camera, int32_t index) {
    if (!camera) return;
    if (index == -1) {
        Place(camera, FirstFreeSlot());
        return;
    }
    if (index < 0) return;
    auto capacity = static_cast<int32_t>(g_Cameras.slots.size());
    if (index >= capacity)
        g_Cameras.slots.resize(static_cast<size_t>(index >= 2 * capacity ? index + 16 : 2 * capacity), nullptr);
    if (g_Cameras.slots[static_cast<size_t>(index)]) DestroyCamera(index);
    Place(camera, index);
}

int32_t CViewCameraManager::FindSlot(int32_t id) {
    if (id == -1) return -1;
    auto& s = g_Cameras.slots;
    if (g_Cameras.lastFound >= 0 && g_Cameras.lastFound < static_cast<int32_t>(s.size()) &&
        s[static_cast<size_t>(g_Cameras.lastFound)] && s[static_cast<size_t>(g_Cameras.lastFound)]->id == id)
        return g_Cameras.lastFound;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] && s[i]->id == id) return g_Cameras.lastFound = static_cast<int32_t>(i);
    return -1;
}

CViewCamera* CViewCameraManager::GetCamera(int32_t id) {
    auto& s = g_Cameras.slots;
    if (g_Cameras.lastFound >= 0 && g_Cameras.lastFound < static_cast<int32_t>(s.size()) &&
        s[static_cast<size_t>(g_Cameras.lastFound)] && s[static_cast<size_t>(g_Cameras.lastFound)]->id == id)
        return s[static_cast<size_t>(g_Cameras.lastFound)];
    for (CViewCamera* c : g_Cameras.viewCameras)
        if (c && c->id == id) return c;
    int32_t slot = FindSlot(id);
    return slot < 0 ? nullptr : s[static_cast<size_t>(slot)];
}

void CViewCameraManager::DestroyCamera(int32_t id) {
    int32_t slot = FindSlot(id);
    if (slot < 0) return;
    CViewCamera* camera = g_Cameras.slots[static_cast<size_t>(slot)];
    if (g_Cameras.active == camera) g_Cameras.active = nullptr;
    if (g_Cameras.defaultCamera == camera) g_Cameras.defaultCamera = nullptr;
    Surface_ForgetCamera(id);
    g_Cameras.slots[static_cast<size_t>(slot)] = nullptr;
    if (g_Cameras.lastFound == slot) g_Cameras.lastFound = -1;
    DeleteCamera(camera);
    RefreshViewCameras();
    // With no current room the refresh keeps the table: drop the freed camera from it.
    for (CViewCamera*& c : g_Cameras.viewCameras)
        if (c == camera) c = nullptr;
}

CViewCamera* CViewCameraManager::GetActiveCamera() { return g_Cameras.active; }
void CViewCameraManager::SetActiveCamera(int32_t id) { g_Cameras.active = GetCamera(id); }

CViewCamera* CViewCameraManager::GetDefaultCamera() {
    if (!g_Cameras.defaultCamera) g_Cameras.defaultCamera = CreateCamera();
    return g_Cameras.defaultCamera;
}

void CViewCameraManager::RefreshViewCameras() {
    if (!g_CurrentRoom) return;
    g_Cameras.viewCameras[0] = nullptr;
    for (int v = 0; v < ROOM_VIEW_COUNT; ++v) g_Cameras.viewCameras[1 + v] = nullptr;
    // Looked up with the table emptied, so that a freed camera is never answered from it.
    g_Cameras.viewCameras[0] = g_DefaultCameraId == -1 ? nullptr : GetCamera(g_DefaultCameraId);
    for (int v = 0; v < ROOM_VIEW_COUNT; ++v) {
        int32_t id = g_CurrentRoom->views[v].cameraID;
        g_Cameras.viewCameras[1 + v] = id == -1 ? nullptr : GetCamera(id);
    }
}

CViewCamera* CViewCameraManager::GetViewCamera(int32_t entry) {
    return entry >= 0 && entry < VIEW_CAMERA_COUNT ? g_Cameras.viewCameras[entry] : nullptr;
}

void CViewCameraManager::CreateScriptInstance() {
    if (!g_Cameras.scriptInstance) g_Cameras.scriptInstance = new CInstance(0, 0, 0, g_InternalObjectIndex, false);
    RefreshViewCameras();
}

void CViewCameraManager::FreeScriptInstance() {
    // With the collector on, the instance is a collected object: forgetting it lets it go.
    if (!GCEnabled) delete g_Cameras.scriptInstance;
    g_Cameras.scriptInstance = nullptr;
    for (size_t i = static_cast<size_t>(std::max(g_Cameras.firstUserSlot, 0)); i < g_Cameras.slots.size(); ++i) {
        CViewCamera* c = g_Cameras.slots[i];
        if (c && c->roomCopy && !c->keep) DestroyCamera(c->id);
    }
    for (CViewCamera*& c : g_Cameras.viewCameras) c = nullptr;
}

CInstance* CViewCameraManager::GetScriptInstance() { return g_Cameras.scriptInstance; }

void CViewCameraManager::FreeAll() {
    for (CViewCamera*& c : g_Cameras.slots) {
        if (c) DeleteCamera(c);
        c = nullptr;
    }
    for (CViewCamera*& c : g_Cameras.viewCameras) c = nullptr;
    g_Cameras.active = nullptr;
    g_Cameras.scriptInstance = nullptr;
    g_Cameras.defaultCamera = nullptr;
    g_Cameras.lastFound = -1;
    g_Cameras.firstUserSlot = 0;
}

void CViewCameraManager::MarkRoomCamerasLoaded() {
    int32_t last = -1;
    for (size_t i = 0; i < g_Cameras.slots.size(); ++i)
        if (g_Cameras.slots[i]) last = static_cast<int32_t>(i);
    g_Cameras.firstUserSlot = last + 1;
}

int32_t CViewCameraManager::GetFirstUserSlot() { return g_Cameras.firstUserSlot; }
int32_t CViewCameraManager::GetCapacity() { return static_cast<int32_t>(g_Cameras.slots.size()); }

int32_t Camera_SetDefaultId() {
    g_DefaultCameraId = CViewCameraManager::CreateCamera()->id;
    return g_DefaultCameraId;
}

// ---- Helpers ----

bool Script_CheckReference(const RValue* value, const char* name) {
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
        return true;
    case VALUE_OBJECT:
        if (IsMethodValue(value)) return true;
        break;
    case VALUE_REF:
        if (Ref_Tag(value->v64) == REFTAG_SCRIPT) return true;
        break;
    default:
        break;
    }
    RaiseRuntimeError("%s :: invalid script reference", name);
    return false;
}

int32_t ClampUnitToByte(float value) {
    if (!(value > 0.0f)) return 0; // NaN too
    float v = std::min(value, 1.0f);
    return static_cast<int32_t>(v * 255.0f);
}

RotateRect Rect_RotateBounds(RotateRect rect, float px, float py, float angle) {
    if (std::fabs(static_cast<double>(angle)) <= MathEpsilon) return rect;
    double theta = static_cast<double>(angle) * 3.1415927 / 180.0;
    auto c = static_cast<float>(std::cos(theta)), s = static_cast<float>(std::sin(theta));
    const float xs[4] = {0, rect.right, 0, rect.right}, ys[4] = {0, 0, rect.bottom, rect.bottom};
    RotateRect out{0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        float x = px + (xs[k] - px) * c - (ys[k] - py) * s;
        float y = py + (xs[k] - px) * s + (ys[k] - py) * c;
        if (k == 0 || x < out.left) out.left = x;
        if (k == 0 || y < out.top) out.top = y;
        if (k == 0 || x > out.right) out.right = x;
        if (k == 0 || y > out.bottom) out.bottom = y;
    }
    return out;
}
