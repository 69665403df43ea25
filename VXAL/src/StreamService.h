#pragma once
// The engine's one way to files: opens are asynchronous by contract (the host's open
// callback completes at once or later, on any thread), and every other file call goes to the
// installed filesystem table unchanged. The service keeps no state of its own.
#include <cstddef>
#include <cstdint>
#include <string>

#include "VXAL/src/VXAL_Callbacks.h"

// An open file as streams hold it: the path it was opened with and the host's handle.
struct AudioFileHandle {
    std::string path;
    void* file;
};

struct FileOpenRequest {
    std::string path;
    void* stream; // handed back to the completions
    VXALFileSuccess onOpened;
    VXALFileFailure onFailed;
};

struct SoundAsset;

class StreamService {
public:
    void OpenFileAsync(const char* path, void* stream, VXALFileSuccess onOpened, VXALFileFailure onFailed);
    int32_t CloseFile(AudioFileHandle* file);
    size_t ReadFile(void* destination, size_t size, size_t count, AudioFileHandle* file);
    int32_t SeekFile(AudioFileHandle* file, int64_t offset, int origin);
    int64_t TellFile(AudioFileHandle* file);

    // Completions given to the host's open callback; each releases the request.
    static int OnFileOpened(void* file, void* request);
    static int OnFileOpenFailed(void* request);
};

// Hooks the engine core calls that have nothing to do in this program.
void AssetCallback_None(StreamService* service, const SoundAsset* asset);
void AssetCallback_NoneUnary(const SoundAsset* asset);
int32_t FileOpen_Unsupported(StreamService* service, const char* path); // -1: no stream yet
void StreamCallback_None(StreamService* service, const SoundAsset* asset, bool flag);
