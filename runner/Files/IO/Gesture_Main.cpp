#include "Files/IO/Gesture_Main.h"

#include <algorithm>
#include <cmath>

#include "Files/Code/Code_Lookup.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Vexa_Functions.h"
#include "Files/Graphics/Graphics_GuiTransform.h"
#include "Files/Graphics_API/Graphics_Port.h"
#include "Files/IO/Gesture_Class.h"
#include "Files/IO/Gesture_TwoFinger.h"
#include "Files/IO/IO_Events.h"
#include "Files/IO/IO_Main.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/Run_EventInstances.h"
#include "Files/Run/Run_Main.h"
#include "Files/Support/Support_Timing.h"

std::vector<TouchHistory*> g_TouchHistories;
std::vector<CGesture*> g_Gestures;
std::vector<GestureEvent> g_GestureEvents;
int32_t g_GestureEventMap = -1;

namespace {

constexpr int32_t kGestureEvent = 13;

// -1 until the first step counts the objects with a gesture event.
int32_t g_GestureObjectCount = -1;
int32_t g_NextHistoryId = 0;

int32_t CountGestureObjects() {
    int32_t count = 0;
    for (int32_t kind = kGestureTap; kind <= kGestureRotateEnd; ++kind)
        for (bool global : {false, true}) count += ObjectLists_Get(kGestureEvent, Gesture_EventSubtype(kind, global)).count;
    return count;
}

bool HistoryOf(int32_t device) {
    return std::any_of(g_TouchHistories.begin(), g_TouchHistories.end(),
                       [&](const TouchHistory* h) { return h->device == device; });
}

bool Tracked(int32_t device) {
    return std::any_of(g_Gestures.begin(), g_Gestures.end(),
                       [&](const CGesture* g) { return g->IsTrackingTouch(device); });
}

// The point an instance's shape is tested at: the room point, or for screen-space instances
// the window point through the 2-D mouse transform or in view space.
bool Holds(CInstance* instance, int32_t wx, int32_t wy, int32_t rx, int32_t ry) {
    float x = float(rx), y = float(ry);
    if (instance->instanceFlags & INSTANCE_COLLISION_SPACE_2) {
        x = TransformMouseX(float(wx), float(wy));
        y = TransformMouseY(float(wx), float(wy));
    } else if (instance->instanceFlags & INSTANCE_COLLISION_SPACE_1) {
        Mouse_ViewSpacePoint(wx, wy, &x, &y);
    }
    return instance->CollisionPoint(x, y, true);
}

}  // namespace

void Gesture_Process() {
    if (g_GestureObjectCount < 0) g_GestureObjectCount = CountGestureObjects();
    if (g_GestureObjectCount == 0) return;
    Gesture_ClearEvents();
    int64_t now = GetTimeMicroseconds();
    TouchHistory_UpdateAll(now);
    // Recognisers started during the pass are appended and updated in it too.
    std::vector<CGesture*> finished;
    for (size_t i = 0; i < g_Gestures.size(); ++i) {
        CGesture* g = g_Gestures[i];
        g->Update(now);
        g->lastUpdateTime = now;
        if (g->state == kGestureFinished) finished.push_back(g);
    }
    Gesture_DispatchEvents();
    for (CGesture* g : finished) {
        g_Gestures.erase(std::find(g_Gestures.begin(), g_Gestures.end(), g));
        delete g;
    }
    for (int32_t d = 0; d < kMouseDevices; ++d) {
        if (!IO_MouseButtonDown(1, d) || Tracked(d)) continue;
        auto* g = new CGestureUnknown();
        g->device = d;
        g->curX = g->prevX = g->startX = MouseDevice_GetRawX(d);
        g->curY = g->prevY = g->startY = MouseDevice_GetRawY(d);
        g->Begin(now);
    }
    Gesture_DetectPinch(now);
    Gesture_DetectRotate(now);
}

void TouchHistory_UpdateAll(int64_t now) {
    // A lifted finger's history stays one step, so that two-finger recognisers see the end.
    std::vector<TouchHistory*> kept;
    for (TouchHistory* h : g_TouchHistories) {
        if (h->released) {
            delete h;
            continue;
        }
        if (IO_MouseButtonDown(1, h->device)) {
            h->AddSample(now, MouseDevice_GetRawX(h->device), MouseDevice_GetRawY(h->device));
        } else {
            h->released = 1;
            h->releaseTime = now;
        }
        kept.push_back(h);
    }
    g_TouchHistories.swap(kept);
    for (int32_t d = 0; d < kMouseDevices; ++d) {
        if (!IO_MouseButtonDown(1, d) || HistoryOf(d)) continue;
        auto* h = new TouchHistory();
        h->device = d;
        h->id = g_NextHistoryId++;
        h->AddSample(now, MouseDevice_GetRawX(d), MouseDevice_GetRawY(d));
        h->first = h->samples[h->Newest()];
        g_TouchHistories.push_back(h);
    }
}

TouchHistory* TouchHistory_Find(int32_t id) {
    for (TouchHistory* h : g_TouchHistories)
        if (h->id == id) return h;
    return nullptr;
}

void Gesture_FindInstancesAt(int32_t subtype, int32_t x, int32_t y, CGesture* recogniser, bool append) {
    std::vector<int32_t>& targets = recogniser->targets;
    if (!append) targets.clear();
    int32_t rx = 0, ry = 0;
    View_WindowToRoom(x, y, &rx, &ry, true);
    int64_t stamp = g_PassCounter++;
    ForEventInstances(kGestureEvent, subtype, stamp, INSTANCE_NOT_LIVE, [&](CInstance* instance) {
        if (!Holds(instance, x, y, rx, ry)) return;
        if (append && std::find(targets.begin(), targets.end(), instance->id) != targets.end()) return;
        targets.push_back(instance->id);
    });
}

void Gesture_QueueEvent(int32_t kind, int32_t map, const CGesture* recogniser) {
    g_GestureEvents.push_back(GestureEvent{kind, map, recogniser->targets});
}

void Gesture_DispatchEvents() {
    // By index: a handler may reach the queue through a built-in.
    for (size_t e = 0; e < g_GestureEvents.size(); ++e) {
        int32_t kind = g_GestureEvents[e].kind;
        std::vector<int32_t> targets = g_GestureEvents[e].targets;
        int64_t stamp = g_PassCounter++;
        g_GestureEventMap = g_GestureEvents[e].map;
        for (int32_t id : targets) {
            CInstance* instance = Instance_FindById(id);
            if (!instance || !instance->IsLive() || instance->createdStep > stamp || !instance->objectDef ||
                !Object_HasEvent(instance->objectDef, kGestureEvent, kind))
                continue;
            PerformInstanceEvent(instance, instance, kGestureEvent, kind);
        }
        int32_t global = Gesture_EventSubtype(kind, true);
        ForEventInstances(kGestureEvent, global, stamp, INSTANCE_NOT_LIVE,
                          [&](CInstance* instance) { PerformInstanceEvent(instance, instance, kGestureEvent, global); });
        g_GestureEventMap = -1;
    }
}

void Gesture_ClearEvents() {
    std::vector<GestureEvent> events;
    events.swap(g_GestureEvents);
    for (const GestureEvent& e : events)
        if (e.map >= 0) DestroyDsMap(e.map, true);
}

float Gesture_InchDistance(float dx, float dy) {
    float x = dx / GetDisplayDpiX(), y = dy / GetDisplayDpiY();
    return std::sqrt(x * x + y * y);
}

void Gesture_FreeAll() {
    for (CGesture* g : g_Gestures) delete g;
    g_Gestures.clear();
    for (TouchHistory* h : g_TouchHistories) delete h;
    g_TouchHistories.clear();
    Gesture_ClearEvents();
    g_GestureEventMap = -1;
    g_GestureObjectCount = -1;
}
