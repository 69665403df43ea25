#pragma once
// The time-source tree and its table. Three roots feed it: root 0 (real time between frame
// starts; the game's per-frame sources hang below it), root 1 (the game's delta_time; the only
// root that can be started, paused and resumed) and root 2 (real time; parent of every
// call_later source). Scripts reach sources by id through the id map, which holds roots 0 and 1
// and every source made by TimeSource_Create; root 2 and call_later sources stay out of it.
// Refused operations print a line on the debug console and change nothing.
#include <cstdint>
#include <vector>

struct RValue;
class CTimeSource;

// Runner initialisation: the missing roots and the id map.
void TimeSource_Init();
// Runner shutdown: the roots with their subtrees and the id map.
void TimeSource_Shutdown();
// The frame's start: the real time since the previous frame's start, to roots 0 and 2.
void TimeSource_AddFrameTime(int64_t microseconds);
// The step's time-source phase: all the phase's time reaches the whole tree, then the sources
// fire in tree order (root 0, root 2, root 1).
void TimeSource_UpdateAll();
// Game end and restart: every call_later source goes.
void TimeSource_DestroyCallLaterSources();
// The sources scripts made (call_later ones included).
int32_t TimeSource_Count();

CTimeSource* TimeSource_Find(int32_t id);
bool TimeSource_Exists(int32_t id);
// The new source's id, or -1. Configuration errors are raised as script errors.
int32_t TimeSource_Create(int32_t parentId, double period, int32_t units, const RValue* callback, const RValue* args,
                          int64_t reps, int32_t expiry);
int32_t TimeSource_CallLater(double period, int32_t units, const RValue* callback, bool loop);
void TimeSource_CancelCallLater(int32_t id);
void TimeSource_Destroy(int32_t id);
// Any kind: the source and its subtree (a root keeps itself and loses its children).
void TimeSource_DestroyTree(int32_t id);
void TimeSource_Start(int32_t id);
void TimeSource_Pause(int32_t id);
void TimeSource_Resume(int32_t id);
void TimeSource_Stop(int32_t id);
void TimeSource_Reset(int32_t id);
void TimeSource_Reconfigure(int32_t id, double period, int32_t units, const RValue* callback, const RValue* args,
                            int64_t reps, int32_t expiry);

// Getters: -1 (after the index error) for an id not in the map, and -1 where the source's kind
// has no such value (roots).
const std::vector<CTimeSource*>* TimeSource_GetChildren(int32_t id); // null for a bad id
int32_t TimeSource_GetParent(int32_t id);
double TimeSource_GetPeriod(int32_t id); // frames, or seconds
int64_t TimeSource_GetRepsCompleted(int32_t id);
int64_t TimeSource_GetRepsRemaining(int32_t id);
int32_t TimeSource_GetState(int32_t id);
double TimeSource_GetTimeRemaining(int32_t id); // frames, or seconds
int32_t TimeSource_GetUnits(int32_t id);

// 60 / x for x > 0, else positive infinity (the same formula both ways).
double Time_BpmToSeconds(double bpm);
double Time_SecondsToBpm(double seconds);
