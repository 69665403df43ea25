#pragma once
// The process-wide buffer table: ids are slots, reused lowest first. "Buffer_Alloc" guards slot
// allocation and deletion; g_pBufferMutex (held by the frame) guards the buffers' contents
// against other threads.
#include <atomic>
#include <cstdint>

class IBuffer;
class Mutex;

// The reference tag of buffers.
constexpr int32_t REFTAG_BUFFER = 0x8000001;

// The number of slots, live or free. The table only grows.
extern std::atomic<int32_t> g_BufferSlots;

// A Buffer_Standard (kinds 0, 1, 2, 4) or a Buffer_Fast (kind 3) in the lowest free slot; its
// id. Any other kind raises "Unknown buffer type, ..." and gives -1 with no slot taken.
int32_t CreateBuffer(int32_t size, int32_t kind, int32_t alignment);
// Kind 3 copies the bytes into a new fast buffer (position at its end; owned bytes are freed);
// other kinds wrap the bytes themselves with the given ownership. The used size is the size.
int32_t CreateBufferFromMemory(void* bytes, int32_t size, bool owns, int32_t kind, int32_t alignment);
// Puts a buffer made elsewhere into the lowest free slot; its id, or -1 (the buffer deleted).
int32_t AddBuffer(IBuffer* buffer);
// The buffer in the slot, or null. Takes no lock: safe against a table growing on another
// thread, not against a concurrent delete of the same id.
IBuffer* GetBufferByIndex(int32_t id);
// Deletes the buffer in the slot whatever its reference count, and empties the slot.
void DestroyBuffer(int32_t id);
// Deletes every buffer (shutdown and game change); no other thread may use buffers meanwhile.
void FreeAllBuffers();
// Live buffers; highestId -1 when there is none.
int32_t Buffer_CountLive(int32_t* highestId, int32_t* slotCount);
// WriteBlock (mode 1) and Write through an id; a bad id raises "Illegal Buffer Index %d" and
// gives -1. Compiled game code calls Fast_buffer_write in place of buffer_write.
int WriteBufferBlock(int32_t id, const void* bytes, int32_t count);
struct RValue;
int Fast_buffer_write(int32_t id, int32_t type, RValue* value);

// Holds "Buffer_Alloc" for its scope, also when an error is raised inside it (re-entrant).
class BufferAllocLock {
  public:
    BufferAllocLock();
    ~BufferAllocLock();
    BufferAllocLock(const BufferAllocLock&) = delete;
    BufferAllocLock& operator=(const BufferAllocLock&) = delete;
};

// The frame's buffer lock, made once by whichever caller comes first.
Mutex* Buffers_FrameMutex();
void Buffers_CreateLocks();
// Makes both locks and registers the buffer built-ins.
void Buffers_RegisterBuiltins();
