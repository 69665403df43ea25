#include "Files/Run/Run_Dispatch.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/IO/Win32/LoadSave_Http.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_EventInstances.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Trace.h"
#include "Files/Sequence/Sequence_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Debug/Profiler.h"
#include "Platform/MemoryManager.h"

int32_t CurrentAsyncMap = -1;

namespace {

struct CallbackNode {
    CallbackNode* next;
    RValue callback;
    RValue data;
};
CallbackNode* g_QueueHead = nullptr;
CallbackNode* g_QueueTail = nullptr;
void CallQueuedCallback(const RValue* callback, const RValue* argument) {
    RValue result;
    result.flags = 0;
    RValue_InitUndefined(&result);
    RValue* args[1] = {const_cast<RValue*>(argument)};
    // Overlay callbacks run with the global object as self and other.
    auto* global = reinterpret_cast<CInstance*>(GlobalObject);
    Script_CallValue(global, global, &result, 1, callback, args);
    RValue_Release(&result);
}
QueuedCallbackRunner g_CallbackRunner = CallQueuedCallback;

bool PointOutside(double x, double y, double w, double h) { return x < 0 || x > w || y < 0 || y > h; }

// Instances with a sprite or mask are tested by their bounding box, the others by position.
bool HasShape(const CInstance* i) { return Sprite_Exists(i->sprite_index) || Sprite_Exists(i->mask_index); }

// The box's corners: top-left, top-right, bottom-right, bottom-left.
struct BoxCorners {
    float left, top, right, bottom;
    float x[4], y[4];
    explicit BoxCorners(const CInstance* i)
        : left(i->bbox_left), top(i->bbox_top), right(i->bbox_right), bottom(i->bbox_bottom),
          x{left, right, right, left}, y{top, top, bottom, bottom} {}
};

// A visible view's area in room coordinates for one HandleOther call.
struct ViewGeometry {
    bool used = false;
    bool hasCamera = false;
    float cx[4] = {}, cy[4] = {}; // corners
    float ex[4] = {}, ey[4] = {}; // edges: corner k+1 - corner k
    float inward = 0;             // sign of the quadrilateral's winding: the inner side of each edge
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;

    static ViewGeometry Of(const RoomView& view) {
        ViewGeometry g;
        g.used = true;
        CViewCamera* camera = CViewCameraManager::GetCamera(view.cameraID);
        if (!camera) return g;
        if (camera->IsViewDirty()) camera->Rebuild();
        float m[16];
        camera->GetInvViewProjMat(m);
        static const float ndcX[4] = {-1, 1, 1, -1}, ndcY[4] = {1, 1, -1, -1};
        for (int k = 0; k < 4; ++k) {
            g.cx[k] = ndcX[k] * m[0] + ndcY[k] * m[4] + m[12];
            g.cy[k] = ndcX[k] * m[1] + ndcY[k] * m[5] + m[13];
        }
        for (int k = 0; k < 4; ++k) {
            g.ex[k] = g.cx[(k + 1) % 4] - g.cx[k];
            g.ey[k] = g.cy[(k + 1) % 4] - g.cy[k];
        }
        float lx = g.cx[0], ly = g.cy[0], hx = g.cx[0], hy = g.cy[0];
        for (int k = 1; k < 4; ++k) {
            lx = std::min(lx, g.cx[k]);
            ly = std::min(ly, g.cy[k]);
            hx = std::max(hx, g.cx[k]);
            hy = std::max(hy, g.cy[k]);
        }
        g.minX = static_cast<int32_t>(lx);
        g.minY = static_cast<int32_t>(ly);
        g.maxX = static_cast<int32_t>(hx);
        g.maxY = static_cast<int32_t>(hy);
        // A projection may flip y, so which side of an edge is inside follows the winding.
        float winding = g.ex[0] * g.ey[1] - g.ey[0] * g.ex[1];
        g.inward = winding > 0 ? 1.0f : (winding < 0 ? -1.0f : 0.0f);
        g.hasCamera = true;
        return g;
    }

    // Positive inside edge k, zero on its line, negative outside.
    float Side(int k, float px, float py) const { return inward * (ex[k] * (py - cy[k]) - ey[k] * (px - cx[k])); }

    bool RectMisses(const BoxCorners& b) const {
        return b.right < minX || b.left > maxX || b.bottom < minY || b.top > maxY;
    }
    bool RectMissesPoint(float px, float py) const { return px < minX || px > maxX || py < minY || py > maxY; }
    bool RectStrictlyContains(const BoxCorners& b) const {
        return minX < b.left && b.right < maxX && minY < b.top && b.bottom < maxY;
    }
    // One edge has all four box corners on its outer side or line.
    bool BeyondOneEdge(const BoxCorners& b) const {
        for (int k = 0; k < 4; ++k) {
            bool all = true;
            for (int c = 0; c < 4 && all; ++c) all = Side(k, b.x[c], b.y[c]) <= 0;
            if (all) return true;
        }
        return false;
    }
    bool PointBeyondAnEdge(float px, float py) const {
        for (int k = 0; k < 4; ++k)
            if (Side(k, px, py) <= 0) return true;
        return false;
    }
    bool SomeCornerStrictlyOutside(const BoxCorners& b) const {
        for (int k = 0; k < 4; ++k)
            for (int c = 0; c < 4; ++c)
                if (Side(k, b.x[c], b.y[c]) < 0) return true;
        return false;
    }
};

} // namespace

void HandleStep(int32_t number) {
    ProfilerScope zone(PZ_HandleStep);
    int64_t stamp = g_PassCounter++;
    ForEventInstances(3, number, stamp, INSTANCE_NOT_LIVE,
                      [&](CInstance* i) { PerformInstanceEvent(i, i, 3, number); });
}

void HandleAlarm() {
    ProfilerScope zone(PZ_HandleAlarm);
    int64_t stamp = g_PassCounter++;
    for (int32_t a = 0; a < 12; ++a) {
        ForEventInstances(2, a, stamp, INSTANCE_NOT_LIVE, [&](CInstance* i) {
            if (i->alarm[a] >= 0) --i->alarm[a];
            if (i->alarm[a] == 0) PerformInstanceEvent(i, i, 2, a);
        });
    }
}

void HandleOther() {
    if (!g_CurrentRoom) return;
    ProfilerScope zone(PZ_HandleOther);
    CRoom* room = g_CurrentRoom;
    float w = static_cast<float>(room->width), h = static_cast<float>(room->height);
    constexpr uint32_t kBoundsSkip = INSTANCE_NOT_LIVE | INSTANCE_UI_SPACE;

    int64_t stamp = g_PassCounter++;
    ForEventInstances(7, 0, stamp, INSTANCE_NOT_LIVE, [&](CInstance* i) {
        bool inside;
        if (HasShape(i)) {
            i->EnsureBoundingBox(true);
            inside = i->bbox_right >= 0 && i->bbox_left <= w && i->bbox_bottom >= 0 && i->bbox_top <= h;
        } else {
            inside = !PointOutside(i->x, i->y, w, h);
        }
        if (inside) {
            i->instanceFlags &= ~INSTANCE_OUTSIDE_ROOM;
            return;
        }
        if (!(i->instanceFlags & INSTANCE_OUTSIDE_ROOM)) PerformInstanceEvent(i, i, 7, 0);
        i->instanceFlags |= INSTANCE_OUTSIDE_ROOM;
    });

    stamp = g_PassCounter++;
    ForEventInstances(7, 1, stamp, kBoundsSkip, [&](CInstance* i) {
        bool crossing;
        if (HasShape(i)) {
            i->EnsureBoundingBox(true);
            crossing = i->bbox_left < 0 || i->bbox_right > w || i->bbox_top < 0 || i->bbox_bottom > h;
        } else {
            crossing = PointOutside(i->x, i->y, w, h);
        }
        if (crossing) PerformInstanceEvent(i, i, 7, 1);
    });

    ViewGeometry views[ROOM_VIEW_COUNT];
    bool anyView = false;
    if (room->enableViews) {
        for (int32_t n = 0; n < ROOM_VIEW_COUNT; ++n) {
            if (!room->views[n].visible) continue;
            views[n] = ViewGeometry::Of(room->views[n]);
            anyView = true;
        }
    }

    stamp = g_PassCounter++;
    for (int32_t n = 0; anyView && n < ROOM_VIEW_COUNT; ++n) {
        const ViewGeometry& v = views[n];
        if (!v.used) continue;
        ForEventInstances(7, 40 + n, stamp, kBoundsSkip, [&](CInstance* i) {
            bool outside;
            if (HasShape(i)) {
                i->EnsureBoundingBox(true);
                BoxCorners box(i);
                outside = v.RectMisses(box) || (v.hasCamera && v.BeyondOneEdge(box));
            } else {
                float px = static_cast<float>(i->x), py = static_cast<float>(i->y);
                outside = v.RectMissesPoint(px, py) || (v.hasCamera && v.PointBeyondAnEdge(px, py));
            }
            if (outside) PerformInstanceEvent(i, i, 7, 40 + n);
        });
    }

    stamp = g_PassCounter++;
    for (int32_t n = 0; anyView && n < ROOM_VIEW_COUNT; ++n) {
        const ViewGeometry& v = views[n];
        if (!v.used) continue;
        ForEventInstances(7, 50 + n, stamp, kBoundsSkip, [&](CInstance* i) {
            if (!HasShape(i)) return;
            i->EnsureBoundingBox(true);
            BoxCorners box(i);
            if (v.RectMisses(box)) return;
            bool crossing;
            if (v.hasCamera)
                crossing = !v.BeyondOneEdge(box) && v.SomeCornerStrictlyOutside(box);
            else
                crossing = !v.RectStrictlyContains(box);
            if (crossing) PerformInstanceEvent(i, i, 7, 50 + n);
        });
    }
}

void HandleAsyncRequests() {
    Http_ProcessThreads();
    HttpMutexLock lock;
    while (CallbackNode* node = g_QueueHead) {
        g_QueueHead = node->next;
        if (!g_QueueHead) g_QueueTail = nullptr;
        if (g_CallbackRunner) g_CallbackRunner(&node->callback, &node->data);
        RValue_Release(&node->callback);
        RValue_Release(&node->data);
        delete node;
    }
    AsyncRequests_Step();
}

void PerformAsyncEvent(int32_t number) {
    bool raised = (number >= 60 && number <= 64) || (number >= 66 && number <= 75) || number == 80;
    if (!raised) return;
    SequenceManager_PerformRoomEvents(7, number);
    int64_t stamp = g_PassCounter++;
    ForEventInstances(7, number, stamp, INSTANCE_NOT_LIVE,
                      [&](CInstance* i) { PerformObjectEvent(i, i, i->object_index, 7, number); });
}

void DebugView_QueueCallback(const RValue* callback, char* data) {
    auto* node = new CallbackNode{};
    node->callback.flags = 0;
    node->data.flags = 0;
    RValue_InitUndefined(&node->callback);
    RValue_InitUndefined(&node->data);
    if (callback) RValue_Copy(&node->callback, callback);
    if (data) {
        RValue_InitString(&node->data, data);
        MemoryManager_Free(data);
    }
    HttpMutexLock lock;
    if (g_QueueTail)
        g_QueueTail->next = node;
    else
        g_QueueHead = node;
    g_QueueTail = node;
}

int32_t DebugView_QueuedCount() {
    int32_t n = 0;
    for (CallbackNode* node = g_QueueHead; node; node = node->next) ++n;
    return n;
}

void DebugView_SetCallbackRunner(QueuedCallbackRunner runner) { g_CallbackRunner = runner; }
