#pragma once
// The host services of the audio library: five tables of functions that the host installs
// before the engine starts, the holders through which engine code uses locks and threads,
// the library's log output and its file access. Every table entry may be called from any
// audio thread at once.
#include <cstddef>
#include <cstdint>

struct VXALAllocatorCallbacks {
    void* (*alloc)(size_t size);                     // zero-filled block
    void* (*allocAligned)(size_t alignment, size_t size);
    void (*free)(void* block);
};

// `open` calls exactly one continuation and returns what it returned.
using VXALFileOpened = int (*)(void* file, void* request);
using VXALFileFailed = int (*)(void* request);
struct VXALFileSystemCallbacks {
    int (*open)(const char* path, void* request, VXALFileOpened onOpened, VXALFileFailed onFailed);
    int (*close)(void* file);
    size_t (*read)(void* destination, size_t size, size_t count, void* file);
    int (*seek)(void* file, int64_t offset, int origin);
    int64_t (*tell)(void* file);
};

struct VXALLoggingCallbacks {
    int (*log)(int level, const char* text); // text of at most 1023 characters
};

// Mutexes must be re-entrant.
struct VXALMutexCallbacks {
    void* (*create)();
    void (*destroy)(void* mutex);
    void (*lock)(void* mutex);
    void (*unlock)(void* mutex);
};

using VXALThreadEntry = void (*)(void* argument);
struct VXALThreadCallbacks {
    // Stores the handle in *outHandle before the thread can run.
    void (*create)(void** outHandle, VXALThreadEntry entry, void* argument);
    void (*join)(void* thread);           // asks the thread to stop, waits, releases the handle
    void (*sleep)(uint32_t milliseconds);
    bool (*shouldStop)(void* thread);      // true once join has been called
};

// Each returns 0, or 3 with the last-error text set when an entry is missing (the old table
// stays). A null table installs the defaults (C library and standard threads).
uint32_t VXAL_SetAllocatorCallbacks(const VXALAllocatorCallbacks* table);
uint32_t VXAL_SetFileSystemCallbacks(const VXALFileSystemCallbacks* table);
uint32_t VXAL_SetLoggingCallback(const VXALLoggingCallbacks* table);
uint32_t VXAL_SetMutexCallbacks(const VXALMutexCallbacks* table);
uint32_t VXAL_SetThreadCallbacks(const VXALThreadCallbacks* table);

// The installed tables (the defaults stand in for a table never installed; logging stays
// empty until installed, and log output is then dropped).
const VXALAllocatorCallbacks& VXAL_Allocator();
const VXALFileSystemCallbacks& VXAL_FileSystem();
const VXALThreadCallbacks& VXAL_Threads();

void* VXAL_Alloc(size_t size);
void VXAL_Free(void* block);

// Formats at most 1023 characters and passes them to the log callback; returns its result,
// or 0 when none is installed.
int VXALLog_Printf(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// One mutex handle; move-only. The destructor destroys a handle still held.
struct VXALMutex {
    void* handle = nullptr;
    VXALMutex() = default;
    VXALMutex(const VXALMutex&) = delete;
    VXALMutex& operator=(const VXALMutex&) = delete;
    VXALMutex(VXALMutex&& other) noexcept;
    VXALMutex& operator=(VXALMutex&& other) noexcept;
    ~VXALMutex();
};
void VXALMutex_Create(VXALMutex& mutex);
void VXALMutex_Destroy(VXALMutex& mutex);
void VXALMutex_Lock(VXALMutex& mutex);
void VXALMutex_Unlock(VXALMutex& mutex);
VXALMutex VXALMutex_Take(VXALMutex& from);
void VXALMutex_Move(VXALMutex& to, VXALMutex& from);
void VXALMutex_LockScope(VXALMutex& mutex);
void VXALMutex_UnlockScope(VXALMutex& mutex);

// Brackets a locked region.
class VXALLockScope {
public:
    explicit VXALLockScope(VXALMutex& mutex) : mutex_(mutex) { VXALMutex_LockScope(mutex_); }
    ~VXALLockScope() { VXALMutex_UnlockScope(mutex_); }
    VXALLockScope(const VXALLockScope&) = delete;
    VXALLockScope& operator=(const VXALLockScope&) = delete;

private:
    VXALMutex& mutex_;
};

// One thread handle, empty or running; move-only. The destructor joins a running thread.
struct VXALThread {
    void* handle = nullptr;
    VXALThread() = default;
    VXALThread(const VXALThread&) = delete;
    VXALThread& operator=(const VXALThread&) = delete;
    ~VXALThread();
};
// Joins a thread the holder still runs, then starts a new one on it.
void VXALThread_Create(VXALThread& thread, VXALThreadEntry entry, void* argument);
void VXALThread_Join(VXALThread& thread);
void VXALThread_Release(VXALThread& thread);
void VXALThread_Reset(VXALThread& thread);
void VXALThread_Swap(VXALThread& a, VXALThread& b);
void VXALThread_Sleep(uint32_t milliseconds);
bool VXALThread_StopRequested(const VXALThread& thread);
bool VXALThread_StopRequested(void* handle);

// File access of all engine code, through the engine state's stream service. Without one the
// calls fail at once: open calls onFailure before returning, read gives 0, the others -1.
struct AudioFileHandle;
using VXALFileSuccess = void (*)(AudioFileHandle* file, void* user);
using VXALFileFailure = void (*)(void* user);
void VXALFile_OpenAsync(const char* path, void* user, VXALFileSuccess onSuccess, VXALFileFailure onFailure);
int VXALFile_Close(AudioFileHandle* file);
size_t VXALFile_Read(void* destination, size_t size, size_t count, AudioFileHandle* file);
int VXALFile_Seek(AudioFileHandle* file, int64_t offset, int origin);
int64_t VXALFile_Tell(AudioFileHandle* file);
