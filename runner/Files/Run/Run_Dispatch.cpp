#include "Files/Run/Run_Dispatch.h"

#include <cmath>
#include <vector>

#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Object/Object_Main.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Trace.h"
#include "Files/Sequence/Sequence_Main.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

int32_t CurrentAsyncMap = -1;

namespace {

AsyncRequest* g_Requests = nullptr;
Mutex* g_HttpMutex = nullptr;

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
    Script_CallValue(nullptr, nullptr, &result, 1, callback, args);
    RValue_Release(&result);
}
QueuedCallbackRunner g_CallbackRunner = CallQueuedCallback;

// Walks the instances of the objects that handle (type, number): object list order, each
// object's instances in list order, live ones not newer than the stamp.
template <typename Visit>
void ForEventInstances(int32_t type, int32_t number, int64_t stamp, uint32_t skipMask, Visit visit) {
    const std::vector<int32_t> objects = ObjectLists_Get(type, number);
    for (int32_t index : objects) {
        CObjectDef* object = Object_FindByIndex(index);
        if (!object) continue;
        // A copy, so that the handler may add or remove instances (taking the next node first).
        std::vector<SeamInstance*> instances = object->instances;
        for (SeamInstance* instance : instances) {
            if (!instance) break;
            if ((instance->flags & skipMask) || instance->createdStep > stamp) continue;
            visit(instance);
        }
    }
}

bool BoxOutside(double x, double y, double w, double h) { return x < 0 || x > w || y < 0 || y > h; }

} // namespace

void HandleStep(int32_t number) {
    int64_t stamp = g_StepCounter++;
    ForEventInstances(3, number, stamp, INSTANCE_NOT_LIVE,
                      [&](SeamInstance* i) { PerformInstanceEvent(i, i, 3, number); });
}

void HandleAlarm() {
    int64_t stamp = g_StepCounter++;
    for (int32_t a = 0; a < 12; ++a) {
        ForEventInstances(2, a, stamp, INSTANCE_NOT_LIVE, [&](SeamInstance* i) {
            if (i->alarm[a] >= 0) --i->alarm[a];
            if (i->alarm[a] == 0) PerformInstanceEvent(i, i, 2, a);
        });
    }
}

void HandleTimelines() {
    if (!g_CurrentRoom) return;
    int64_t stamp = g_StepCounter++;
    std::vector<SeamInstance*> list = g_CurrentRoom->active;
    for (SeamInstance* i : list) {
        if (!i->IsLive() || i->createdStep > stamp || !(i->flags & INSTANCE_TIMELINE_RUNNING)) continue;
        CTimeLine* timeline = TimeLine_GetByIndex(i->timelineIndex);
        if (!timeline || timeline->moments.empty()) continue;
        const std::vector<int32_t>& m = timeline->moments;
        int32_t count = static_cast<int32_t>(m.size());
        auto firstAtOrAfter = [&](double t) {
            int32_t k = 0;
            while (k < count && m[static_cast<size_t>(k)] < t) ++k;
            return k;
        };
        auto lastAtOrBefore = [&](double t) {
            int32_t k = count - 1;
            while (k >= 0 && m[static_cast<size_t>(k)] > t) --k;
            return k;
        };
        double pos = i->timelinePosition, speed = i->timelineSpeed, prev = i->timelinePrevious;
        int32_t index = i->timelineIndex;
        if (speed == 0) {
            for (int32_t k = firstAtOrAfter(prev), e = firstAtOrAfter(pos); k < e; ++k)
                TimeLine_PerformMoment(i, i, index, k);
        } else if (speed > 0) {
            for (int32_t k = firstAtOrAfter(pos), e = firstAtOrAfter(pos + speed); k < e; ++k)
                TimeLine_PerformMoment(i, i, index, k);
        } else {
            for (int32_t k = lastAtOrBefore(pos); k >= 0 && m[static_cast<size_t>(k)] > pos + speed; --k)
                TimeLine_PerformMoment(i, i, index, k);
        }
        if (i->timelinePosition == pos) i->timelinePosition = static_cast<float>(pos + speed);
        i->timelinePrevious = pos;
        if (i->flags & INSTANCE_TIMELINE_LOOP) {
            double last = m.back();
            if (speed >= 0 && i->timelinePosition > last) i->timelinePosition = 0;
            if (speed < 0 && i->timelinePosition < 0) i->timelinePosition = last;
        }
    }
}

void HandleTimeSources() {
    for (int32_t id : {0, 2})
        if (CTimeSource* root = TimeSource_GetRoot(id)) root->PropagateTime();
    if (CTimeSource* root = TimeSource_GetRoot(1)) {
        root->AddTime(static_cast<double>(delta_time));
        root->PropagateTime();
    }
    for (int32_t id : {0, 2, 1})
        if (CTimeSource* root = TimeSource_GetRoot(id)) root->Tick();
}

void HandleOther() {
    if (!g_CurrentRoom) return;
    double w = g_CurrentRoom->width, h = g_CurrentRoom->height;
    // Instances have no sprite or mask until sprites load, so they are tested by position.
    int64_t stamp = g_StepCounter++;
    ForEventInstances(7, 0, stamp, INSTANCE_NOT_LIVE, [&](SeamInstance* i) {
        if (!BoxOutside(i->x, i->y, w, h)) {
            i->flags &= ~INSTANCE_OUTSIDE_ROOM;
            return;
        }
        if (!(i->flags & INSTANCE_OUTSIDE_ROOM)) PerformInstanceEvent(i, i, 7, 0);
        i->flags |= INSTANCE_OUTSIDE_ROOM;
    });
    stamp = g_StepCounter++;
    ForEventInstances(7, 1, stamp, INSTANCE_NOT_LIVE | INSTANCE_UI_SPACE, [&](SeamInstance* i) {
        if (BoxOutside(i->x, i->y, w, h)) PerformInstanceEvent(i, i, 7, 1);
    });
    // The view passes need views and cameras, which rooms do not have yet.
    g_StepCounter += 2;
}

void AsyncRequest_Add(AsyncRequest* request) {
    if (!g_HttpMutex) g_HttpMutex = new Mutex("HttpMutex");
    g_HttpMutex->Lock();
    request->next = nullptr;
    AsyncRequest** tail = &g_Requests;
    while (*tail) tail = &(*tail)->next;
    *tail = request;
    g_HttpMutex->Unlock();
}

int32_t AsyncRequest_Count() {
    int32_t n = 0;
    for (AsyncRequest* r = g_Requests; r; r = r->next) ++n;
    return n;
}

void HandleAsyncRequests() {
    if (!g_HttpMutex) g_HttpMutex = new Mutex("HttpMutex");
    g_HttpMutex->Lock();
    struct Unlock {
        ~Unlock() { g_HttpMutex->Unlock(); }
    } unlock;
    while (CallbackNode* node = g_QueueHead) {
        g_QueueHead = node->next;
        if (!g_QueueHead) g_QueueTail = nullptr;
        if (g_CallbackRunner) g_CallbackRunner(&node->callback, &node->data);
        RValue_Release(&node->callback);
        RValue_Release(&node->data);
        delete node;
    }
    for (AsyncRequest** link = &g_Requests; *link;) {
        AsyncRequest* r = *link;
        if (!r->ready) {
            link = &r->next;
            continue;
        }
        if (r->preDispatch) r->preDispatch(r);
        if (r->status == 3) {
            // Progress events need the ds_map of the data structures, which is not built yet.
            link = &r->next;
        } else if (r->status == 7) {
            *link = r->next;
            CurrentAsyncMap = -1;
            if (r->process) {
                int32_t event = r->process(r, r->userData, &CurrentAsyncMap);
                if (event >= 60) PerformAsyncEvent(event);
            }
            CurrentAsyncMap = -1;
            if (r->finish) r->finish(r);
            delete r;
            link = &g_Requests;
        } else {
            link = &r->next;
        }
    }
}

void PerformAsyncEvent(int32_t number) {
    bool raised = (number >= 60 && number <= 64) || (number >= 66 && number <= 75) || number == 80;
    if (!raised) return;
    SequenceManager_PerformRoomEvents(7, number);
    int64_t stamp = g_StepCounter++;
    ForEventInstances(7, number, stamp, INSTANCE_NOT_LIVE,
                      [&](SeamInstance* i) { PerformObjectEvent(i, i, i->objectIndex, 7, number); });
}

void DebugView_QueueCallback(const RValue* callback, const char* data) {
    auto* node = new CallbackNode{};
    node->callback.flags = 0;
    node->data.flags = 0;
    RValue_InitUndefined(&node->callback);
    RValue_InitUndefined(&node->data);
    if (callback) RValue_Copy(&node->callback, callback);
    if (data) {
        RValue_InitString(&node->data, data);
    } else {
        RValue_InitReal(&node->data, 0.0);
    }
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
