#pragma once
// Buffers saved to and loaded from files without waiting: each save or load (or each group of
// them between buffer_async_group_begin and _end) is a request on the asynchronous request
// list; its file work runs on the main thread in the first asynchronous step after it was
// queued, and its outcome arrives as asynchronous event 72 in the same step. Main thread only.
#include <cstdint>

#include "Files/IO/LoadSaveFOpen_Async.h"

// One file of a request. Entries are put at the front, so a request performs them in the
// reverse order of queuing.
struct BufferAsyncEntry {
    BufferAsyncEntry* next = nullptr;
    int32_t bufferId = -1;    // read from (save) or loaded into (load)
    char* fileName = nullptr; // owned copy
    uint8_t* data = nullptr;  // save only: the bytes as they were when queued (owned)
    int32_t size = 0;         // save: bytes in data; load: bytes to take from the file start (-1 all)
    int32_t offset = 0;       // save: where the bytes came from; load: destination offset
    void* userData = nullptr; // for a caller's completion callback
    bool skip = false;        // passed over when loading
};

struct ASYNC_SAVE_LOAD_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    // At the front of the request list, with ProcessBufferAsyncRequest as its frame hook.
    explicit ASYNC_SAVE_LOAD_REQ_CONTEXT(AsyncProcessFunc completion);
    ~ASYNC_SAVE_LOAD_REQ_CONTEXT() override;

    BufferAsyncEntry* m_pEntries = nullptr;
    char* m_pGroupName = nullptr;
    bool m_IsSave = false;
    int32_t m_Status = 1; // 0 once any file failed
    int32_t m_Error = 0;
    bool m_NoGroupFolder = false;
    void* m_pSaveContext = nullptr; // handed through; nothing reads it on this platform
};

// The functions behind the built-ins, also for other subsystems (null completion: the default
// one). The request id, or -1 (queued into an open group, or refused).
int32_t QueueBufferLoadAsync(int32_t bufferId, const char* fileName, int32_t offset, int32_t size,
                             AsyncProcessFunc completion, void* userData, void* saveContext, bool grouped,
                             const char* groupName);
int32_t QueueBufferSaveAsync(int32_t bufferId, const char* fileName, int32_t offset, int32_t size,
                             AsyncProcessFunc completion, void* userData, void* saveContext, bool grouped,
                             const char* groupName);
bool IsBufferAsyncGroupOpen();
int32_t StartBufferAsyncRequest(bool isSave, BufferAsyncEntry* entries, const char* groupName,
                                AsyncProcessFunc completion, void* saveContext, bool resetGroup);
void ProcessBufferAsyncRequest(HTTP_REQ_CONTEXT* request);
// The default completion: lowers the loaded buffers' use counts and builds {"id", "status",
// "error"}; 72.
int32_t OnBufferAsyncComplete(HTTP_REQ_CONTEXT* request, void* user, int32_t* outMap);

// Forgets an open group and its queued entries (game end and tests).
void BufferAsync_ResetGroup();

struct RValue;
class CInstance;
void F_buffer_save_async(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_buffer_load_async(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_buffer_async_group_begin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_buffer_async_group_end(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_buffer_async_group_option(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
