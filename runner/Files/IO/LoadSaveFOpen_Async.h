#pragma once
// Work that finishes outside the frame (HTTP transfers, asynchronous buffer files, posted
// notifications) reaches scripts as asynchronous events: each piece of work is a record in one
// list under "HttpMutex", and the frame's asynchronous step raises an event for every record
// that has finished, with async_load naming a ds_map that lives only during the event.
//
// Lock order: "HttpMutex" before "DsMutex" (records make and destroy their header maps under
// both).
#include <atomic>
#include <cstdint>

class Mutex;
struct HTTP_REQ_CONTEXT;

// (record, user record, out async_load map id) -> event number; 60 or more raises that event.
using AsyncProcessFunc = int32_t (*)(HTTP_REQ_CONTEXT* record, void* user, int32_t* outMap);
// Releases the user record after the event.
using AsyncFinishFunc = void (*)(HTTP_REQ_CONTEXT* record);
// Runs at every asynchronous step while the record is active.
using AsyncFrameHookFunc = void (*)(HTTP_REQ_CONTEXT* record);

enum AsyncRequestState : uint32_t {
    eAsync_Created = 1,    // made, or an HTTP request whose thread started
    eAsync_Receiving = 3,  // receiving the response body: progress events each step
    eAsync_Opened = 5,     // HTTP request opened
    eAsync_OpenedPost = 6, // HTTP request of http_request opened with "POST"
    eAsync_Finished = 7,   // event pending
    eAsync_WaitPost = 8,   // HTTP requests waiting for a free request thread
    eAsync_WaitGet = 9,
    eAsync_WaitRequest = 10,
};

// One piece of asynchronous work. Fields that a request thread writes while the main thread may
// read them (state, sizes, the complete flag) are atomic; the rest belongs to the record's
// creator until the step has seen the record finished.
struct HTTP_REQ_CONTEXT {
    // Under "HttpMutex": a data block of `size` bytes filled with 0xFF (none for 0), state 1,
    // the next request id, and a new header map. Linked at the tail when appendAtTail is set
    // and the list is not empty, else at the head.
    HTTP_REQ_CONTEXT(const char* url, int32_t size, AsyncProcessFunc process, AsyncFinishFunc finish,
                     void* user, bool appendAtTail);
    // Under "HttpMutex": frees the data block and url, destroys the header map. Does not
    // unlink: the step and AsyncRequest_Remove do that first.
    virtual ~HTTP_REQ_CONTEXT();
    HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
    HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

    HTTP_REQ_CONTEXT* m_pNext = nullptr;
    uint8_t* m_pData = nullptr; // from the memory manager
    int32_t m_DataCapacity = 0;
    std::atomic<int32_t> m_DataSize{0};
    std::atomic<int32_t> m_ContentLength{-1}; // -1 while unknown
    void* m_pUser = nullptr;
    char* m_pURL = nullptr;
    AsyncProcessFunc m_pProcess = nullptr;
    AsyncFinishFunc m_pFinish = nullptr;
    AsyncFrameHookFunc m_pFrameHook = nullptr;
    bool m_Active = true;
    std::atomic<uint32_t> m_State{eAsync_Created};
    uint32_t m_ID = 0;
    std::atomic<bool> m_Complete{false};
    int32_t m_HttpStatus = 200;
    int32_t m_HeaderMap = -1;
    uint32_t m_Kind = 0; // dialogs set 1
    // Set (main thread) while a request thread owns the record; such a record is freed by no
    // one but the thread bookkeeping.
    bool m_ThreadRunning = false;
    // Forgotten by AsyncRequests_Forget while its thread ran: the bookkeeping frees it.
    bool m_Orphaned = false;
    // The number of asynchronous steps begun when the record was made: a record made by a
    // script during a step waits for the next one, so an event that posts an event cannot
    // keep one step going for ever.
    uint32_t m_StepBorn = 0;
};

// The head of the list of live records and the next request id. Code that starts a request
// reads the counter before creating the record and hands that value to the script.
extern HTTP_REQ_CONTEXT* g_AsyncRequestList;
extern std::atomic<uint32_t> g_AsyncRequestCounter;

// The recursive "HttpMutex", made by the first caller.
Mutex* HttpMutex();
class HttpMutexLock {
  public:
    HttpMutexLock();
    ~HttpMutexLock();
    HttpMutexLock(const HttpMutexLock&) = delete;
    HttpMutexLock& operator=(const HttpMutexLock&) = delete;
};

// Queues a finished record that raises asynchronous event `event` at the next step with `map`
// as async_load; the map belongs to the record from then on. Any thread.
HTTP_REQ_CONTEXT* CreateAsyncEventRequest(int32_t map, int32_t event);
// The same, deleting buffer `buffer` (unless negative) after the event.
void PostAsyncEvent(int32_t map, int32_t buffer, int32_t event);
int32_t AsyncEvent_Process(HTTP_REQ_CONTEXT* record, void* user, int32_t* outMap);
void AsyncEvent_Finish(HTTP_REQ_CONTEXT* record);

// Unlinks the record and destroys it (a request whose thread could not start).
void AsyncRequest_Remove(HTTP_REQ_CONTEXT* record);

// The walk of the asynchronous step, under "HttpMutex": frame hooks, progress events (62) for
// receiving records, and for each finished record its event, map destruction, finish callback
// and deletion, in list order. Main thread.
void AsyncRequests_Step();
int32_t AsyncRequest_Count();
// Game end: empties the list. Records whose request thread still runs are left to the thread
// bookkeeping, which frees them when the thread ends; the others get their finish callback
// (their user records are released) and are destroyed without an event.
void AsyncRequests_Forget();

// Cloud storage hooks: nothing on this platform (the cloud built-ins answer the next request
// id and no event follows).
using CloudCallback = void (*)(int32_t id, int32_t status, const char* data);
void Cloud_SaveData(const char* text, const char* description, CloudCallback callback);
void Cloud_Synchronise(CloudCallback callback);
