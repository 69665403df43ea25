#pragma once
// The gesture step of the mouse phase: touch histories, the recognisers and the gesture events
// (event type 13) they queue, dispatched with their ds_map as `event_data`. It runs only when
// some object has a gesture event. Main thread only; the maps are made and destroyed through
// the data-structure functions, which take their own lock.
#include <cstdint>
#include <vector>

class CGesture;
struct TouchHistory;

struct GestureEvent {
    int32_t kind;
    int32_t map;                   // ds_map index, -1 until built
    std::vector<int32_t> targets;  // the recogniser's targets when it was queued
};

// In creation order.
extern std::vector<TouchHistory*> g_TouchHistories;
extern std::vector<CGesture*> g_Gestures;
// In queueing order; their maps live until the next gesture step.
extern std::vector<GestureEvent> g_GestureEvents;
// What `event_data` names: the map of the gesture event being performed, else -1.
extern int32_t g_GestureEventMap;

void Gesture_Process();
void TouchHistory_UpdateAll(int64_t now);
// The history with that id, or null.
TouchHistory* TouchHistory_Find(int32_t id);
// Fills (or, appending, adds to) the recogniser's targets: the instances whose object has
// gesture event `subtype` and whose shape holds the window point.
void Gesture_FindInstancesAt(int32_t subtype, int32_t x, int32_t y, CGesture* recogniser, bool append);
// Queues an event of the kind with its map and the recogniser's current targets.
void Gesture_QueueEvent(int32_t kind, int32_t map, const CGesture* recogniser);
void Gesture_DispatchEvents();
void Gesture_ClearEvents();
// The length of a pixel vector in inches.
float Gesture_InchDistance(float dx, float dy);
// Shutdown: every recogniser, history and queued event goes, and the next step counts the
// objects' gesture events again.
void Gesture_FreeAll();
