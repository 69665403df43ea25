#pragma once
// The per-frame event passes of the step. Each pass walks the objects that handle its event
// and their instances, skipping instances that are not live or were created during the pass.
#include <cstdint>

struct RValue;

void HandleStep(int32_t number);
void HandleAlarm();
void HandleOther();
// The asynchronous step: request-thread bookkeeping, then under "HttpMutex" the overlay's
// queued callbacks and the events of the request list.
void HandleAsyncRequests();
void PerformAsyncEvent(int32_t number);

// The ds_map id of async_load: -1 outside asynchronous events.
extern int32_t CurrentAsyncMap;

// Queues a copy of the callback for the next asynchronous pass, which calls it with one
// argument: the data as a string (a MemoryManager block taken over and freed here), undefined
// without data.
void DebugView_QueueCallback(const RValue* callback, char* data);
int32_t DebugView_QueuedCount();
// Calls a queued callback (Script_CallValue by default; tests install their own).
using QueuedCallbackRunner = void (*)(const RValue* callback, const RValue* argument);
void DebugView_SetCallbackRunner(QueuedCallbackRunner runner);
