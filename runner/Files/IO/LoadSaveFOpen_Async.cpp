#include "Files/IO/LoadSaveFOpen_Async.h"

#include <cstring>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Run/Run_Dispatch.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

HTTP_REQ_CONTEXT* g_AsyncRequestList = nullptr;
std::atomic<uint32_t> g_AsyncRequestCounter{0};

namespace {

std::atomic<Mutex*> g_HttpMutex{nullptr};
uint32_t g_StepsBegun = 0; // under "HttpMutex"

struct AsyncEventRecord {
    int32_t map;
    int32_t event;
    int32_t buffer; // deleted after the event; -1 none
};

HTTP_REQ_CONTEXT* MakeEventRecord(int32_t map, int32_t buffer, int32_t event) {
    auto* user = new AsyncEventRecord{map, event, buffer};
    auto* record = new HTTP_REQ_CONTEXT(nullptr, 0, AsyncEvent_Process, AsyncEvent_Finish, user, true);
    // Finished at once: the event comes at the next step.
    record->m_State.store(eAsync_Finished);
    return record;
}

void Unlink(HTTP_REQ_CONTEXT* record) {
    for (HTTP_REQ_CONTEXT** link = &g_AsyncRequestList; *link; link = &(*link)->m_pNext) {
        if (*link == record) {
            *link = record->m_pNext;
            record->m_pNext = nullptr;
            return;
        }
    }
}

void RaiseProgressEvent(HTTP_REQ_CONTEXT* r) {
    CurrentAsyncMap = BuildDsMap(5, "id", static_cast<double>(r->m_ID), nullptr, "status", 1.0, nullptr,
                                 "url", 0.0, r->m_pURL ? r->m_pURL : "", "contentLength",
                                 static_cast<double>(r->m_ContentLength.load()), nullptr, "sizeDownloaded",
                                 static_cast<double>(r->m_DataSize.load()), nullptr);
    PerformAsyncEvent(62);
    if (CurrentAsyncMap >= 0) DestroyDsMap(CurrentAsyncMap, false);
    CurrentAsyncMap = -1;
}

void RaiseFinishedEvent(HTTP_REQ_CONTEXT* r) {
    CurrentAsyncMap = -1;
    if (r->m_pProcess) {
        int32_t event = r->m_pProcess(r, r->m_pUser, &CurrentAsyncMap);
        if (event >= 60) PerformAsyncEvent(event);
        if (CurrentAsyncMap >= 0) DestroyDsMap(CurrentAsyncMap, false);
    }
    CurrentAsyncMap = -1;
    if (r->m_pFinish) r->m_pFinish(r);
}

} // namespace

Mutex* HttpMutex() {
    Mutex* mutex = g_HttpMutex.load(std::memory_order_acquire);
    if (mutex) return mutex;
    auto* made = new Mutex("HttpMutex");
    if (g_HttpMutex.compare_exchange_strong(mutex, made, std::memory_order_acq_rel)) return made;
    delete made; // another thread made it first
    return mutex;
}

HttpMutexLock::HttpMutexLock() {
    HttpMutex()->Lock();
}
HttpMutexLock::~HttpMutexLock() {
    HttpMutex()->Unlock();
}

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* url, int32_t size, AsyncProcessFunc process,
                                   AsyncFinishFunc finish, void* user, bool appendAtTail) {
    HttpMutexLock lock;
    if (size > 0) {
        m_pData =
            static_cast<uint8_t*>(MemoryManager_Alloc(static_cast<size_t>(size), __FILE__, __LINE__, false));
        if (m_pData) std::memset(m_pData, 0xFF, static_cast<size_t>(size));
        m_DataCapacity = m_pData ? size : 0;
    }
    if (appendAtTail && g_AsyncRequestList) {
        HTTP_REQ_CONTEXT* tail = g_AsyncRequestList;
        while (tail->m_pNext)
            tail = tail->m_pNext;
        tail->m_pNext = this;
    } else {
        m_pNext = g_AsyncRequestList;
        g_AsyncRequestList = this;
    }
    m_pProcess = process;
    m_pFinish = finish;
    m_pUser = user;
    m_pURL = String_Duplicate(url);
    m_ID = g_AsyncRequestCounter.fetch_add(1);
    m_StepBorn = g_StepsBegun;
    // One hold over finding the slot and filling it, so that no other thread takes the same one.
    DsMutexLock ds;
    m_HeaderMap = AllocDsMapIndex();
    g_DsMaps.items[m_HeaderMap] = new CDS_Map();
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
    HttpMutexLock lock;
    MemoryManager_Free(m_pData);
    MemoryManager_Free(m_pURL);
    if (m_HeaderMap != -1) {
        DsMutexLock ds;
        DsMap_DestroyIndex(m_HeaderMap);
    }
}

HTTP_REQ_CONTEXT* CreateAsyncEventRequest(int32_t map, int32_t event) {
    return MakeEventRecord(map, -1, event);
}

void PostAsyncEvent(int32_t map, int32_t buffer, int32_t event) {
    MakeEventRecord(map, buffer, event);
}

int32_t AsyncEvent_Process(HTTP_REQ_CONTEXT* record, void*, int32_t* outMap) {
    auto* user = static_cast<AsyncEventRecord*>(record->m_pUser);
    *outMap = user->map;
    return user->event;
}

void AsyncEvent_Finish(HTTP_REQ_CONTEXT* record) {
    auto* user = static_cast<AsyncEventRecord*>(record->m_pUser);
    if (user->buffer >= 0) DestroyBuffer(user->buffer);
    delete user;
    record->m_pUser = nullptr;
}

void AsyncRequest_Remove(HTTP_REQ_CONTEXT* record) {
    HttpMutexLock lock;
    Unlink(record);
    delete record;
}

void AsyncRequests_Step() {
    HttpMutexLock lock;
    uint32_t step = ++g_StepsBegun;
    for (HTTP_REQ_CONTEXT** link = &g_AsyncRequestList; *link;) {
        HTTP_REQ_CONTEXT* r = *link;
        if (!r->m_Active || r->m_StepBorn == step) {
            link = &r->m_pNext;
            continue;
        }
        if (r->m_pFrameHook) r->m_pFrameHook(r);
        uint32_t state = r->m_State.load();
        if (state == eAsync_Receiving && r->m_pProcess) {
            RaiseProgressEvent(r);
            link = &r->m_pNext;
        } else if (state == eAsync_Finished) {
            *link = r->m_pNext;
            r->m_pNext = nullptr;
            RaiseFinishedEvent(r);
            delete r;
            // Scripts of the event may have added records anywhere: start again.
            link = &g_AsyncRequestList;
        } else {
            link = &r->m_pNext;
        }
    }
}

int32_t AsyncRequest_Count() {
    HttpMutexLock lock;
    int32_t n = 0;
    for (HTTP_REQ_CONTEXT* r = g_AsyncRequestList; r; r = r->m_pNext)
        ++n;
    return n;
}

void AsyncRequests_Forget() {
    HttpMutexLock lock;
    HTTP_REQ_CONTEXT* r = g_AsyncRequestList;
    g_AsyncRequestList = nullptr;
    while (r) {
        HTTP_REQ_CONTEXT* next = r->m_pNext;
        r->m_pNext = nullptr;
        if (r->m_ThreadRunning) {
            r->m_Orphaned = true;
        } else {
            if (r->m_pFinish) r->m_pFinish(r);
            delete r;
        }
        r = next;
    }
}

void Cloud_SaveData(const char*, const char*, CloudCallback) {}
void Cloud_Synchronise(CloudCallback) {}
