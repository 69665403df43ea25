#pragma once
// The runner's services for the audio engine: memory, files, log output, locks and threads,
// installed as the engine's five host tables before it starts. Every entry may be called from
// any audio thread.
#include <cstddef>
#include <cstdint>

// Installs the five tables, each checked; a refused table is only reported.
void Audio_InstallHostTables();

void* AudioHost_Alloc(size_t size);
void* AudioHost_AllocAligned(size_t alignment, size_t size);
void AudioHost_Free(void* block);
// Errors and warnings (levels 2 and 3) become script warnings on the main thread only; every
// other level, and those levels from other threads, go to the error console. The text is never
// a format.
int AudioHost_Log(int level, const char* text);
void* AudioHost_MutexCreate();
void AudioHost_MutexDestroy(void* mutex);
void AudioHost_MutexLock(void* mutex);
void AudioHost_MutexUnlock(void* mutex);
void AudioHost_ThreadCreate(void** outHandle, void (*entry)(void* argument), void* argument);
void AudioHost_ThreadJoin(void* thread);
void AudioHost_Sleep(uint32_t milliseconds);
bool AudioHost_ThreadStopRequested(void* thread);
