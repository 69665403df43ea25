#pragma once
// The per-frame event passes of the step. Each pass walks the objects that handle its event
// and their instances, skipping instances that are not live or were created during the pass.
#include <cstdint>

struct RValue;

void HandleStep(int32_t number);
void HandleAlarm();
void HandleOther();
void HandleAsyncRequests();
void PerformAsyncEvent(int32_t number);

// Asynchronous request records shared with the request threads (under "HttpMutex").
struct AsyncRequest {
    virtual ~AsyncRequest() = default;
    AsyncRequest* next = nullptr;
    void* userData = nullptr;
    const char* url = nullptr;
    // Returns the asynchronous event number to raise (60 or more).
    int32_t (*process)(AsyncRequest* request, void* userData, int32_t* asyncMap) = nullptr;
    void (*finish)(AsyncRequest* request) = nullptr;
    void (*preDispatch)(AsyncRequest* request) = nullptr;
    bool ready = false;
    int32_t status = 0; // 3 in progress, 7 finished
    int32_t id = 0;
    int32_t received = 0;
    int32_t contentLength = 0;
};
void AsyncRequest_Add(AsyncRequest* request);
// Queues a finished request that raises asynchronous event `eventNumber` at the next pass with
// the ds_map `map` as async_load (the pass destroys the map afterwards).
void CreateAsyncEventRequest(int32_t map, int32_t eventNumber);
int32_t AsyncRequest_Count();

extern int32_t CurrentAsyncMap;

// Queues a copy of the callback with the data (null: none) for the next asynchronous pass.
void DebugView_QueueCallback(const RValue* callback, const char* data);
int32_t DebugView_QueuedCount();
// Calls a queued callback (Script_CallValue by default; tests install their own).
using QueuedCallbackRunner = void (*)(const RValue* callback, const RValue* argument);
void DebugView_SetCallbackRunner(QueuedCallbackRunner runner);
