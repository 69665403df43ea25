#include "VXAL/src/StreamService.h"

#include "VXAL/src/AudioEngineState.h"

void StreamService::OpenFileAsync(const char* path, void* stream, VXALFileSuccess onOpened,
                                  VXALFileFailure onFailed) {
    auto* request = new FileOpenRequest{path, stream, onOpened, onFailed};
    VXAL_FileSystem().open(request->path.c_str(), request, OnFileOpened, OnFileOpenFailed);
}

int StreamService::OnFileOpened(void* file, void* request) {
    auto* open = static_cast<FileOpenRequest*>(request);
    if (*GetAudioEngineState()) {
        open->onOpened(new AudioFileHandle{open->path, file}, open->stream);
    } else {
        // The engine ended while the file opened: nobody can take the handle, so close it.
        VXAL_FileSystem().close(file);
    }
    delete open;
    return 0;
}

int StreamService::OnFileOpenFailed(void* request) {
    auto* open = static_cast<FileOpenRequest*>(request);
    open->onFailed(open->stream);
    delete open;
    return 0;
}

int32_t StreamService::CloseFile(AudioFileHandle* file) {
    const int32_t result = VXAL_FileSystem().close(file->file);
    delete file; // freed whatever close reported
    return result;
}

size_t StreamService::ReadFile(void* destination, size_t size, size_t count, AudioFileHandle* file) {
    return VXAL_FileSystem().read(destination, size, count, file->file);
}

int32_t StreamService::SeekFile(AudioFileHandle* file, int64_t offset, int origin) {
    return VXAL_FileSystem().seek(file->file, offset, origin);
}

int64_t StreamService::TellFile(AudioFileHandle* file) { return VXAL_FileSystem().tell(file->file); }

void AssetCallback_None(StreamService*, const SoundAsset*) {}
void AssetCallback_NoneUnary(const SoundAsset*) {}
int32_t FileOpen_Unsupported(StreamService*, const char*) { return -1; }
void StreamCallback_None(StreamService*, const SoundAsset*, bool) {}
