#include "VXAL/src/VXAL_Callbacks.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "VXAL/src/AudioEngineState.h"
#include "VXAL/src/StreamService.h"
#include "VXAL/src/VXAL_Error.h"

namespace {

// ---- defaults ----

void* DefaultAlloc(size_t size) { return calloc(size, 1); }
void* DefaultAllocAligned(size_t, size_t size) { return calloc(size, 1); }
void DefaultFree(void* block) { free(block); }

int DefaultOpen(const char* path, void* request, VXALFileOpened onOpened, VXALFileFailed onFailed) {
    FILE* file = fopen(path, "rb");
    return file ? onOpened(file, request) : onFailed(request);
}
int DefaultClose(void* file) { return fclose(static_cast<FILE*>(file)); }
size_t DefaultRead(void* destination, size_t size, size_t count, void* file) {
    return fread(destination, size, count, static_cast<FILE*>(file));
}
int DefaultSeek(void* file, int64_t offset, int origin) {
    return fseeko(static_cast<FILE*>(file), static_cast<off_t>(offset), origin);
}
int64_t DefaultTell(void* file) { return ftello(static_cast<FILE*>(file)); }

int DefaultLog(int, const char* text) { return printf("%s", text); }

void* DefaultMutexCreate() { return new std::recursive_mutex; }
void DefaultMutexDestroy(void* mutex) { delete static_cast<std::recursive_mutex*>(mutex); }
void DefaultMutexLock(void* mutex) { static_cast<std::recursive_mutex*>(mutex)->lock(); }
void DefaultMutexUnlock(void* mutex) { static_cast<std::recursive_mutex*>(mutex)->unlock(); }

struct DefaultThread {
    std::thread native;
    std::atomic<bool> stop{false};
};

void DefaultThreadCreate(void** outHandle, VXALThreadEntry entry, void* argument) {
    auto* record = new DefaultThread;
    *outHandle = record; // before the thread runs, so that it can poll its own handle
    try {
        record->native = std::thread([entry, argument] { entry(argument); });
    } catch (...) {
        *outHandle = nullptr;
        delete record;
        throw;
    }
}
void DefaultThreadJoin(void* thread) {
    auto* record = static_cast<DefaultThread*>(thread);
    record->stop.store(true);
    if (record->native.joinable()) record->native.join(); // throws when a thread joins itself
    delete record;
}
void DefaultThreadSleep(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
bool DefaultThreadShouldStop(void* thread) { return static_cast<DefaultThread*>(thread)->stop.load(); }

const VXALAllocatorCallbacks kDefaultAllocator{DefaultAlloc, DefaultAllocAligned, DefaultFree};
const VXALFileSystemCallbacks kDefaultFileSystem{DefaultOpen, DefaultClose, DefaultRead, DefaultSeek, DefaultTell};
const VXALLoggingCallbacks kDefaultLogging{DefaultLog};
const VXALMutexCallbacks kDefaultMutex{DefaultMutexCreate, DefaultMutexDestroy, DefaultMutexLock, DefaultMutexUnlock};
const VXALThreadCallbacks kDefaultThread{DefaultThreadCreate, DefaultThreadJoin, DefaultThreadSleep,
                                         DefaultThreadShouldStop};

// ---- installed slots: empty at start, written only while no engine thread runs ----

VXALAllocatorCallbacks g_Allocator{};
VXALFileSystemCallbacks g_FileSystem{};
VXALLoggingCallbacks g_Logging{};
VXALMutexCallbacks g_Mutex{};
VXALThreadCallbacks g_Thread{};

// A whole table or nothing: any missing entry refuses it and keeps the slot.
template <typename Table, typename... Entries>
uint32_t Install(Table& slot, const Table* table, const Table& defaults, const char* message, Entries... entries) {
    if (!table) {
        slot = defaults;
        return VXAL_OK;
    }
    if (!((table->*entries != nullptr) && ...)) return VXAL_SetError(VXAL_ERR_NULL_POINTER, "%s", message);
    slot = *table;
    return VXAL_OK;
}

const VXALMutexCallbacks& Mutexes() { return g_Mutex.create ? g_Mutex : kDefaultMutex; }
const VXALThreadCallbacks& Threads() { return g_Thread.create ? g_Thread : kDefaultThread; }

} // namespace

uint32_t VXAL_SetAllocatorCallbacks(const VXALAllocatorCallbacks* table) {
    using T = VXALAllocatorCallbacks;
    return Install(g_Allocator, table, kDefaultAllocator, "Required allocator function was not supplied\n", &T::alloc,
                   &T::allocAligned, &T::free);
}
uint32_t VXAL_SetFileSystemCallbacks(const VXALFileSystemCallbacks* table) {
    using T = VXALFileSystemCallbacks;
    return Install(g_FileSystem, table, kDefaultFileSystem, "Required filesystem function was not supplied\n",
                   &T::open, &T::close, &T::read, &T::seek, &T::tell);
}
uint32_t VXAL_SetLoggingCallback(const VXALLoggingCallbacks* table) {
    return Install(g_Logging, table, kDefaultLogging, "Required logging function was not supplied\n",
                   &VXALLoggingCallbacks::log);
}
uint32_t VXAL_SetMutexCallbacks(const VXALMutexCallbacks* table) {
    using T = VXALMutexCallbacks;
    return Install(g_Mutex, table, kDefaultMutex, "Required mutex function was not supplied\n", &T::create,
                   &T::destroy, &T::lock, &T::unlock);
}
uint32_t VXAL_SetThreadCallbacks(const VXALThreadCallbacks* table) {
    using T = VXALThreadCallbacks;
    return Install(g_Thread, table, kDefaultThread, "Required thread function was not supplied\n", &T::create,
                   &T::join, &T::sleep, &T::shouldStop);
}

const VXALAllocatorCallbacks& VXAL_Allocator() { return g_Allocator.alloc ? g_Allocator : kDefaultAllocator; }
const VXALThreadCallbacks& VXAL_Threads() { return Threads(); }
const VXALFileSystemCallbacks& VXAL_FileSystem() { return g_FileSystem.open ? g_FileSystem : kDefaultFileSystem; }

void* VXAL_Alloc(size_t size) { return VXAL_Allocator().alloc(size); }
void VXAL_Free(void* block) {
    if (block) VXAL_Allocator().free(block);
}

int VXALLog_Printf(int level, const char* format, ...) {
    char buffer[1024] = {};
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return g_Logging.log ? g_Logging.log(level, buffer) : 0;
}

// ---- mutex holder ----

VXALMutex::VXALMutex(VXALMutex&& other) noexcept : handle(std::exchange(other.handle, nullptr)) {}
VXALMutex& VXALMutex::operator=(VXALMutex&& other) noexcept {
    if (this != &other) VXALMutex_Move(*this, other);
    return *this;
}
VXALMutex::~VXALMutex() { VXALMutex_Destroy(*this); }

void VXALMutex_Create(VXALMutex& mutex) {
    VXALMutex_Destroy(mutex);
    mutex.handle = Mutexes().create();
}
void VXALMutex_Destroy(VXALMutex& mutex) {
    if (mutex.handle) Mutexes().destroy(std::exchange(mutex.handle, nullptr));
}
void VXALMutex_Lock(VXALMutex& mutex) { Mutexes().lock(mutex.handle); }
void VXALMutex_Unlock(VXALMutex& mutex) { Mutexes().unlock(mutex.handle); }
VXALMutex VXALMutex_Take(VXALMutex& from) { return VXALMutex(std::move(from)); }
void VXALMutex_Move(VXALMutex& to, VXALMutex& from) {
    VXALMutex_Destroy(to);
    to.handle = std::exchange(from.handle, nullptr);
}
void VXALMutex_LockScope(VXALMutex& mutex) { VXALMutex_Lock(mutex); }
void VXALMutex_UnlockScope(VXALMutex& mutex) { VXALMutex_Unlock(mutex); }

// ---- thread holder ----

VXALThread::~VXALThread() { VXALThread_Release(*this); }

void VXALThread_Create(VXALThread& thread, VXALThreadEntry entry, void* argument) {
    VXALThread_Release(thread); // never drop a running thread unjoined
    Threads().create(&thread.handle, entry, argument);
}
void VXALThread_Join(VXALThread& thread) {
    if (!thread.handle) return;
    // The handle stays readable until the thread has ended: the thread polls it.
    Threads().join(thread.handle);
    thread.handle = nullptr;
}
void VXALThread_Release(VXALThread& thread) { VXALThread_Join(thread); }
void VXALThread_Reset(VXALThread& thread) { thread.handle = nullptr; }
void VXALThread_Swap(VXALThread& a, VXALThread& b) { std::swap(a.handle, b.handle); }
void VXALThread_Sleep(uint32_t milliseconds) { Threads().sleep(milliseconds); }
bool VXALThread_StopRequested(const VXALThread& thread) { return VXALThread_StopRequested(thread.handle); }
bool VXALThread_StopRequested(void* handle) { return handle && Threads().shouldStop(handle); }

// ---- files: through the engine state's stream service ----

namespace {
StreamService* Service() {
    AudioEngineState* state = *GetAudioEngineState();
    return state ? state->GetStreamService()->get() : nullptr;
}
} // namespace

void VXALFile_OpenAsync(const char* path, void* user, VXALFileSuccess onSuccess, VXALFileFailure onFailure) {
    if (StreamService* service = Service()) {
        service->OpenFileAsync(path, user, onSuccess, onFailure);
    } else {
        onFailure(user);
    }
}

int VXALFile_Close(AudioFileHandle* file) {
    StreamService* service = Service();
    return service && file ? service->CloseFile(file) : -1;
}

size_t VXALFile_Read(void* destination, size_t size, size_t count, AudioFileHandle* file) {
    StreamService* service = Service();
    return service && file ? service->ReadFile(destination, size, count, file) : 0;
}

int VXALFile_Seek(AudioFileHandle* file, int64_t offset, int origin) {
    StreamService* service = Service();
    return service && file ? service->SeekFile(file, offset, origin) : -1;
}

int64_t VXALFile_Tell(AudioFileHandle* file) {
    StreamService* service = Service();
    return service && file ? service->TellFile(file) : -1;
}
