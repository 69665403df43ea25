#include "Files/Sound/Audio_Host.h"

#include <cstdio>
#include <new>

#include "Files/Code/Code_Error.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Sound/Audio_Interface.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"
#include "Platform/Thread.h"
#include "VXAL/src/VXAL_Callbacks.h"

namespace {

constexpr int kLogError = 2;
constexpr int kLogWarning = 3;

// The file-system table handed to the engine; made at start-up, freed at shutdown.
VXALFileSystemCallbacks* AudioHostFileSystem = nullptr;

int AudioHost_FileOpen(const char* path, void* request, VXALFileOpened onOpened, VXALFileFailed onFailed) {
    // Paths are UTF-8 on this system and go to the C library as they are.
    FILE* file = std::fopen(path, "rb");
    return file ? onOpened(file, request) : onFailed(request);
}
int AudioHost_FileClose(void* file) { return std::fclose(static_cast<FILE*>(file)); }
size_t AudioHost_FileRead(void* destination, size_t size, size_t count, void* file) {
    return std::fread(destination, size, count, static_cast<FILE*>(file));
}
int AudioHost_FileSeek(void* file, int64_t offset, int origin) {
    return fseeko(static_cast<FILE*>(file), static_cast<off_t>(offset), origin);
}
int64_t AudioHost_FileTell(void* file) { return ftello(static_cast<FILE*>(file)); }

// What a new engine thread runs, handed over in runner memory.
struct AudioThreadStart {
    void (*entry)(void* argument);
    void* argument;
};

int32_t AudioHost_ThreadEntry(void* record) {
    auto* start = static_cast<AudioThreadStart*>(record);
    void (*entry)(void*) = start->entry;
    void* argument = start->argument;
    MemoryManager_Free(start);
    entry(argument);
    return 0;
}

} // namespace

void* AudioHost_Alloc(size_t size) { return MemoryManager_Alloc(size, __FILE__, __LINE__, true); }

void* AudioHost_AllocAligned(size_t alignment, size_t size) {
    return MemoryManager_AllocAligned(size, alignment, __FILE__, __LINE__);
}

void AudioHost_Free(void* block) { MemoryManager_Free(block); }

int AudioHost_Log(int level, const char* text) {
    // A script warning reads the script's stack and may throw, so only the main thread may
    // raise one; the render, decoder, capture and loader threads log to the console instead.
    if ((level == kLogError || level == kLogWarning) && IsMainThread())
        ReportWarning("%s", text);
    else
        g_DebugConsole.Output("%s", text);
    return 0;
}

void* AudioHost_MutexCreate() {
    void* storage = MemoryManager_AllocRaw(sizeof(Mutex), __FILE__, __LINE__, true);
    return storage ? new (storage) Mutex("") : nullptr;
}

void AudioHost_MutexDestroy(void* mutex) {
    if (!mutex) return;
    static_cast<Mutex*>(mutex)->~Mutex();
    MemoryManager_Free(mutex);
}

void AudioHost_MutexLock(void* mutex) { static_cast<Mutex*>(mutex)->Lock(); }
void AudioHost_MutexUnlock(void* mutex) { static_cast<Mutex*>(mutex)->Unlock(); }

void AudioHost_ThreadCreate(void** outHandle, void (*entry)(void* argument), void* argument) {
    auto* start = static_cast<AudioThreadStart*>(MemoryManager_Alloc(sizeof(AudioThreadStart), __FILE__, __LINE__, true));
    start->entry = entry;
    start->argument = argument;
    auto* thread = new (MemoryManager_Alloc(sizeof(Thread), __FILE__, __LINE__, true)) Thread();
    thread->termMutex = new (MemoryManager_Alloc(sizeof(Mutex), __FILE__, __LINE__, true)) Mutex("TermMutex");
    thread->passSelf = false;
    // Stored before the thread runs: it polls its own handle.
    *outHandle = thread;
    // A thread that did not start never frees its record; the handle stays for join to release.
    if (!thread->Start(AudioHost_ThreadEntry, start, "", 1)) MemoryManager_Free(start);
}

void AudioHost_ThreadJoin(void* handle) {
    auto* thread = static_cast<Thread*>(handle);
    thread->RequestStop();
    thread->Join();
    Mutex* termMutex = thread->termMutex;
    thread->~Thread();
    termMutex->~Mutex();
    MemoryManager_Free(termMutex);
    MemoryManager_Free(thread);
}

void AudioHost_Sleep(uint32_t milliseconds) { SleepMilliseconds(milliseconds); }

bool AudioHost_ThreadStopRequested(void* thread) { return static_cast<Thread*>(thread)->StopRequested(); }

void Audio_InstallHostTables() {
    const VXALAllocatorCallbacks allocator{AudioHost_Alloc, AudioHost_AllocAligned, AudioHost_Free};
    Audio_CheckError(VXAL_SetAllocatorCallbacks(&allocator));
    if (!AudioHostFileSystem) {
        AudioHostFileSystem = static_cast<VXALFileSystemCallbacks*>(
            MemoryManager_Alloc(sizeof(VXALFileSystemCallbacks), __FILE__, __LINE__, true));
        *AudioHostFileSystem = {AudioHost_FileOpen, AudioHost_FileClose, AudioHost_FileRead, AudioHost_FileSeek,
                                AudioHost_FileTell};
    }
    Audio_CheckError(VXAL_SetFileSystemCallbacks(AudioHostFileSystem));
    const VXALLoggingCallbacks logging{AudioHost_Log};
    Audio_CheckError(VXAL_SetLoggingCallback(&logging));
    const VXALMutexCallbacks mutexes{AudioHost_MutexCreate, AudioHost_MutexDestroy, AudioHost_MutexLock,
                                     AudioHost_MutexUnlock};
    Audio_CheckError(VXAL_SetMutexCallbacks(&mutexes));
    const VXALThreadCallbacks threads{AudioHost_ThreadCreate, AudioHost_ThreadJoin, AudioHost_Sleep,
                                      AudioHost_ThreadStopRequested};
    Audio_CheckError(VXAL_SetThreadCallbacks(&threads));
}

void Audio_ReleaseHostTables() {
    MemoryManager_Free(AudioHostFileSystem);
    AudioHostFileSystem = nullptr;
}
