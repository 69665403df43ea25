#include "VXAL/src/Audio_Queues.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>

#include "VXAL/src/AudioEngineState.h"
#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_Assets.h"
#include "VXAL/src/Audio_SourceIds.h"
#include "VXAL/src/Audio_Voices.h"
#include "VXAL/src/SoundAsset.h"
#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VXAL_Error.h"
#include "VXAL/src/VXOpenAL/ALdeviceContext.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"
#include "VXAL/src/VorbisStream.h"
#include "VXAL/src/WavFileStream.h"

namespace {

constexpr char kUnit[] = "VXAL/src/Audio_Queues";

std::deque<AudioQueueEvent>& Events() {
    static std::deque<AudioQueueEvent> events;
    return events;
}

uint32_t NullParameter() { return VXAL_SetError(VXAL_ERR_NULL_POINTER, "A given parameter was nullptr\n"); }

// The first empty entry, or a new one at the end.
size_t FreeSlot(SoundAssetTable& table) {
    for (size_t i = 0; i < table.size(); ++i) {
        if (!table[i]) return i;
    }
    table.emplace_back();
    return table.size() - 1;
}

void DeleteRecord(SoundAssetTable& table, size_t slot) {
    SoundAsset_Release(table[slot].get());
    table[slot].reset();
}

SoundAsset* Slot(SoundAssetTable& table, int32_t handle, int32_t base) {
    const int32_t slot = handle - base;
    if (slot < 0 || static_cast<size_t>(slot) >= table.size()) return nullptr;
    return table[static_cast<size_t>(slot)].get();
}

void StopVoicesOf(int32_t handle) {
    for (const auto& voice : Audio_Voices()) {
        if (voice->assetId == static_cast<uint32_t>(handle)) Audio_StopSoundNoise(voice.get(), true);
    }
}

int32_t SourceOf(const AudioVoice* voice) { return Audio_SourceIdOfSlot(voice->sourceIndex); }

} // namespace

uint32_t VXAL_BufferSoundCreate(const uint8_t* data, int32_t sourceBuffer, int32_t sampleType, int32_t sampleRate,
                                int64_t offset, int64_t length, int32_t channelLayout, int32_t* handle) {
    if (!data || !handle) return NullParameter();
    SoundAssetTable& table = Audio_BufferSounds();
    const size_t slot = FreeSlot(table);
    table[slot] = std::make_unique<SoundAsset>();
    SoundAsset* asset = table[slot].get();
    const int32_t id = kAudioBufferSoundBase + static_cast<int32_t>(slot);

    int32_t buffer = 0;
    VXOpenAL_GenBuffers(1, &buffer);
    if (VXAL_CheckALError("Generating buffer", kUnit, "VXAL_BufferSoundCreate", __LINE__) != 0) {
        DeleteRecord(table, slot);
        return VXAL_SetError(VXAL_ERR_FAILED, "Failed to generate an audio buffer for a buffer sound\n");
    }
    asset->deviceBuffer = buffer;
    const bool stereo = channelLayout == 1;
    const int32_t bytesPerSample = sampleType == 1 ? 1 : 2;
    const int32_t format = sampleType == 1 ? (stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8)
                                           : (stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16);
    const int32_t channels = stereo ? 2 : 1;
    // The script buffer can be resized or freed while the device mixes: the device buffer
    // gets a copy of its own, of whole frames only (the device takes nothing else).
    const int64_t bytes = length > 0 ? length - length % (bytesPerSample * channels) : 0;
    void* copy = bytes > 0 ? VXAL_Alloc(static_cast<size_t>(bytes)) : nullptr;
    if (copy) std::memcpy(copy, data + offset, static_cast<size_t>(bytes));
    VXOpenAL_BufferData(buffer, format, copy, bytes, sampleRate);
    if (VXAL_CheckALError("Buffering data", kUnit, "VXAL_BufferSoundCreate", __LINE__) != 0) {
        VXAL_Free(copy);
        DeleteRecord(table, slot);
        return VXAL_SetError(VXAL_ERR_FAILED, "Failed to buffer the given data\n");
    }
    VXOpenAL_BufferAdoptData(buffer);
    asset->format.channels = channels;
    asset->format.rate = sampleRate;
    asset->format.duration =
        static_cast<float>(length / (bytesPerSample * channels)) / static_cast<float>(sampleRate);
    asset->sourceBuffer = sourceBuffer;
    char name[32];
    std::snprintf(name, sizeof name, "buffer sound: %d", id);
    asset->name = name;
    *handle = id;
    return VXAL_OK;
}

uint32_t VXAL_BufferSoundFree(int32_t handle, int32_t* sourceBuffer) {
    if (!sourceBuffer) return NullParameter();
    SoundAssetTable& table = Audio_BufferSounds();
    SoundAsset* asset = Slot(table, handle, kAudioBufferSoundBase);
    if (!asset) return VXAL_SetError(VXAL_ERR_NO_SUCH_OBJECT, "Index did not map to an existing buffer sound\n");
    StopVoicesOf(handle);
    *sourceBuffer = asset->sourceBuffer;
    DeleteRecord(table, static_cast<size_t>(handle - kAudioBufferSoundBase));
    return VXAL_OK;
}

uint32_t VXAL_QueueCreate(int32_t sampleType, int32_t sampleRate, int32_t channelLayout, bool events, int32_t* handle) {
    if (!handle) return NullParameter();
    SoundAssetTable& table = Audio_Queues();
    const size_t slot = FreeSlot(table);
    table[slot] = std::make_unique<SoundAsset>();
    SoundAsset* queue = table[slot].get();
    queue->deviceBuffer = -1;
    queue->format.channels = 1;
    queue->format.rate = sampleRate;
    queue->queueFormat = sampleType;
    queue->queueChannels = channelLayout;
    queue->isQueue = true;
    queue->queueEvents = events;
    *handle = kAudioQueueBase + static_cast<int32_t>(slot);
    VXALLog_Printf(5, "create queue %d\n", *handle);
    return VXAL_OK;
}

uint32_t VXAL_QueueBuffer(int32_t handle, const uint8_t* data, int32_t sourceBuffer, int64_t offset, int64_t length,
                          int32_t* instanceId) {
    if (!instanceId) return NullParameter();
    SoundAsset* queue = Slot(Audio_Queues(), handle, kAudioQueueBase);
    if (!queue) return VXAL_SetError(VXAL_ERR_NO_SUCH_OBJECT, "Index did not map to an existing audio queue\n");
    int32_t sound = -1;
    if (VXAL_BufferSoundCreate(data, sourceBuffer, queue->queueFormat, queue->format.rate, offset, length,
                               queue->queueChannels, &sound) != VXAL_OK) {
        return VXAL_SetError(VXAL_ERR_FAILED, "Failed to create a buffer sound from a given buffer\n");
    }
    if (!queue->queueVoice || queue->queueVoice->stopping) {
        AudioVoice* voice = Audio_GetSoundSourceToPlay(handle, 10.0f);
        if (!voice) return VXAL_SetError(VXAL_ERR_FAILED, "Failed to reserve a voice for an audio queue\n");
        voice->Reset(VoicePlayRequest(handle, 10.0, false));
        queue->queueVoice = voice;
    }
    const int32_t source = SourceOf(queue->queueVoice);
    const int32_t buffer = Audio_GetSoundAsset(sound)->deviceBuffer;
    VXOpenAL_SourceQueueBuffers(source, 1, &buffer);
    VXAL_CheckALError("Queueing source buffer", kUnit, "VXAL_QueueBuffer", __LINE__);
    VXOpenAL_SourceSetInt(source, AL_LOOPING, 0);
    VXAL_CheckALError("Setting source loop state", kUnit, "VXAL_QueueBuffer", __LINE__);
    *instanceId = static_cast<int32_t>(queue->queueVoice->soundId);
    return VXAL_OK;
}

void Audio_ProcessQueueBuffers(AudioVoice* voice, int32_t queue, bool shutdown) {
    if (!voice) return;
    const SoundAsset* asset = Audio_GetSoundAsset(static_cast<int32_t>(voice->assetId));
    const bool wanted = asset && asset->queueEvents;
    ALdeviceContext* context = GetCurrentALContext();
    if (!context) return;
    // The context lock is recursive: freeing a buffer sound takes it again.
    VXALLockScope lock(context->sourceLock);
    const auto found = context->processedBuffers.find(SourceOf(voice));
    if (found == context->processedBuffers.end()) return;
    std::deque<int32_t>& processed = found->second;
    while (!processed.empty()) {
        const int32_t buffer = processed.front();
        int32_t sourceBuffer = -1;
        SoundAssetTable& sounds = Audio_BufferSounds();
        for (size_t i = 0; i < sounds.size(); ++i) {
            if (sounds[i] && sounds[i]->deviceBuffer == buffer) {
                VXAL_BufferSoundFree(kAudioBufferSoundBase + static_cast<int32_t>(i), &sourceBuffer);
                break;
            }
        }
        if (asset && asset->isQueue && wanted) Events().push_back({queue, sourceBuffer, shutdown});
        processed.pop_front();
    }
}

uint32_t VXAL_QueueFree(int32_t handle) {
    SoundAssetTable& table = Audio_Queues();
    SoundAsset* queue = Slot(table, handle, kAudioQueueBase);
    if (!queue) return VXAL_SetError(VXAL_ERR_NO_SUCH_OBJECT, "Index did not map to an existing audio queue\n");
    if (AudioVoice* voice = queue->queueVoice) {
        const int32_t source = SourceOf(voice);
        VXOpenAL_SourcePlay(source);
        VXAL_CheckALError("Playing source", kUnit, "VXAL_QueueFree", __LINE__);
        VXOpenAL_SourceStop(source);
        VXAL_CheckALError("Stopping source", kUnit, "VXAL_QueueFree", __LINE__);
        Audio_ProcessQueueBuffers(voice, handle, true);
        Audio_StopSoundNoise(voice, true);
    }
    DeleteRecord(table, static_cast<size_t>(handle - kAudioQueueBase));
    return VXAL_OK;
}

uint32_t VXAL_QueueGetNumBuffers(int32_t handle, int32_t* count) {
    if (!count) return NullParameter();
    if (!Audio_GetSoundAsset(handle)) {
        return VXAL_SetError(VXAL_ERR_NO_SUCH_OBJECT, "Index did not map to an existing audio queue\n");
    }
    *count = 0;
    if (const AudioVoice* voice = Audio_FindVoiceByAsset(handle)) {
        VXOpenAL_SourceGetInt(SourceOf(voice), AL_BUFFERS_QUEUED, count);
        VXAL_CheckALError("Getting source buffers queued", kUnit, "VXAL_QueueGetNumBuffers", __LINE__);
    }
    return VXAL_OK;
}

uint32_t VXAL_QueueGetEventCount(int32_t* count) {
    if (!count) return NullParameter();
    *count = static_cast<int32_t>(Events().size());
    return VXAL_OK;
}

uint32_t VXAL_QueueTakeEvents(AudioQueueEvent* events) {
    if (!events) return NullParameter();
    size_t i = 0;
    for (const AudioQueueEvent& e : Events()) events[i++] = e;
    Events().clear();
    return VXAL_OK;
}

void Audio_ClearQueueEvents() { Events().clear(); }

uint32_t VXAL_StreamCreate(const char* path, int32_t compressed, int32_t* handle) {
    if (!path || !handle) return NullParameter();
    if (!*GetAudioEngineState()) {
        return VXAL_SetError(VXAL_ERR_NOT_INITIALISED, "Audio engine is in an uninitialised state\n");
    }
    SoundAssetTable& table = Audio_Streams();
    const size_t slot = FreeSlot(table);
    table[slot] = std::make_unique<SoundAsset>();
    SoundAsset* stream = table[slot].get();
    stream->deviceBuffer = 0;
    stream->format.channels = 1;
    stream->streamed = true;
    stream->compressed = compressed != 0;
    stream->name = path;
    stream->fileName = path;
    // The length, rate and channels come from the file's header.
    if (stream->compressed) {
        VorbisFile_GetStreamInfo(path, &stream->format);
    } else {
        WavFile_GetStreamInfo(path, &stream->format);
    }
    *handle = kAudioStreamBase + static_cast<int32_t>(slot);
    return VXAL_OK;
}

uint32_t VXAL_StreamFree(int32_t handle, bool) {
    if (!*GetAudioEngineState()) {
        return VXAL_SetError(VXAL_ERR_NOT_INITIALISED, "Audio engine is in an uninitialised state\n");
    }
    SoundAssetTable& table = Audio_Streams();
    if (!Slot(table, handle, kAudioStreamBase)) {
        return VXAL_SetError(VXAL_ERR_NO_SUCH_OBJECT, "Index did not map to an existing audio stream\n");
    }
    StopVoicesOf(handle);
    DeleteRecord(table, static_cast<size_t>(handle - kAudioStreamBase));
    return VXAL_OK;
}
