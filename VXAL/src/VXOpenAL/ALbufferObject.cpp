#include "VXAL/src/VXOpenAL/ALbufferObject.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "VXAL/src/BufferQueue.h"
#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VXOpenAL/ALdeviceContext.h"
#include "VXAL/src/VXOpenAL/ALsource.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {

// Frames in `seconds` at `frequency`, truncated; NaN gives 0 and the result is kept within
// [-1, 2^32] so that it converts safely.
int64_t FramesAt(uint32_t frequency, float seconds) {
    const double frames = std::trunc(static_cast<double>(frequency) * seconds);
    if (std::isnan(frames)) return 0;
    return static_cast<int64_t>(std::clamp(frames, -1.0, 4294967296.0));
}

bool IsMonoOrStereo(int32_t format) {
    return (format >= AL_FORMAT_MONO8 && format <= AL_FORMAT_STEREO16) ||
           (format >= AL_FORMAT_MONO_FLOAT32 && format <= AL_FORMAT_STEREO_DOUBLE);
}

// Checks and fills one buffer under the source lock; returns the error it recorded.
int32_t FillBuffer(ALdeviceContext* context, int32_t id, int32_t format, const void* data, int64_t bytes,
                   int32_t frequency, const std::vector<StreamMarker>* positionMap) {
    ALbufferObject* buffer = id != 0 ? context->FindBuffer(id) : nullptr;
    int32_t error = AL_NO_ERROR;
    if (!buffer || bytes <= 0 || bytes > std::numeric_limits<uint32_t>::max() ||
        frequency < kVXOpenAL_MinBufferFrequency || frequency > kVXOpenAL_MaxBufferFrequency) {
        error = AL_INVALID_VALUE;
    } else if (!IsMonoOrStereo(format)) {
        error = AL_INVALID_ENUM;
    } else {
        error = buffer->Fill(data, static_cast<uint32_t>(bytes), static_cast<uint32_t>(frequency), format);
        if (error == AL_NO_ERROR && positionMap) buffer->positionMap = positionMap;
    }
    if (error != AL_NO_ERROR) VXOpenAL_SetError(error);
    return error;
}

} // namespace

int VXOpenAL_FormatChannels(int32_t format) {
    switch (format) {
    case AL_FORMAT_MONO8:
    case AL_FORMAT_MONO16:
    case AL_FORMAT_MONO_FLOAT32:
    case AL_FORMAT_MONO_DOUBLE: return 1;
    case AL_FORMAT_STEREO8:
    case AL_FORMAT_STEREO16:
    case AL_FORMAT_STEREO_FLOAT32:
    case AL_FORMAT_STEREO_DOUBLE: return 2;
    case AL_FORMAT_QUAD8:
    case AL_FORMAT_QUAD16:
    case AL_FORMAT_QUAD32:
    case AL_FORMAT_QUAD8_LOKI:
    case AL_FORMAT_QUAD16_LOKI: return 4;
    case AL_FORMAT_51CHN8:
    case AL_FORMAT_51CHN16:
    case AL_FORMAT_51CHN32: return 6;
    case AL_FORMAT_61CHN8:
    case AL_FORMAT_61CHN16:
    case AL_FORMAT_61CHN32: return 7;
    case AL_FORMAT_71CHN8:
    case AL_FORMAT_71CHN16:
    case AL_FORMAT_71CHN32: return 8;
    default: return 0;
    }
}

int VXOpenAL_FormatBytes(int32_t format) {
    switch (format) {
    case AL_FORMAT_MONO8:
    case AL_FORMAT_STEREO8:
    case AL_FORMAT_QUAD8:
    case AL_FORMAT_51CHN8:
    case AL_FORMAT_61CHN8:
    case AL_FORMAT_71CHN8:
    case AL_FORMAT_QUAD8_LOKI: return 1;
    case AL_FORMAT_MONO16:
    case AL_FORMAT_STEREO16:
    case AL_FORMAT_QUAD16:
    case AL_FORMAT_51CHN16:
    case AL_FORMAT_61CHN16:
    case AL_FORMAT_71CHN16:
    case AL_FORMAT_QUAD16_LOKI: return 2;
    case AL_FORMAT_QUAD32:
    case AL_FORMAT_51CHN32:
    case AL_FORMAT_61CHN32:
    case AL_FORMAT_71CHN32:
    case AL_FORMAT_MONO_FLOAT32:
    case AL_FORMAT_STEREO_FLOAT32: return 4;
    case AL_FORMAT_MONO_DOUBLE:
    case AL_FORMAT_STEREO_DOUBLE: return 8;
    default: return 0;
    }
}

int32_t ALbufferObject::Fill(const void* samples, uint32_t bytes, uint32_t rate, int32_t sampleFormat) {
    const uint32_t frameBytes = VXOpenAL_FormatChannels(sampleFormat) * VXOpenAL_FormatBytes(sampleFormat);
    if (frameBytes == 0 || bytes % frameBytes != 0) return AL_INVALID_VALUE;
    if (ownsData && samples != data) {
        // A block the buffer owned is replaced: free it, and never free the new, borrowed one.
        VXAL_Free(const_cast<void*>(data));
        ownsData = false;
    }
    data = samples;
    size = bytes;
    format = sampleFormat;
    frequency = rate;
    length = loopEnd = bytes / frameBytes;
    loopStart = 0;
    return AL_NO_ERROR;
}

void ALbufferObject::SetLoopEnd(float seconds) {
    int64_t end = FramesAt(frequency, seconds);
    if (end == 0) end = length;
    const int64_t lowest = std::min<int64_t>(int64_t{loopStart} + 1, length);
    loopEnd = static_cast<uint32_t>(std::min<int64_t>(std::max(lowest, end), length));
}

void ALbufferObject::SetLoopStart(float seconds) {
    const int64_t start = std::max<int64_t>(FramesAt(frequency, seconds), 0);
    const int64_t limit = std::max<int64_t>(int64_t{loopEnd != 0 ? loopEnd : length} - 1, 0);
    loopStart = static_cast<uint32_t>(std::min(start, limit));
}

void VXOpenAL_GenBuffers(int count, int32_t* ids) {
    ALdeviceContext* context = GetCurrentALContext();
    if (!context || !ids) return;
    VXALLockScope lock(context->sourceLock);
    for (int i = 0; i < count; ++i) {
        auto* buffer = new ALbufferObject;
        buffer->id = context->nextBufferId++;
        context->buffers.push_back(buffer);
        ids[i] = buffer->id;
    }
}

void VXOpenAL_DeleteBuffers(int count, const int32_t* ids) {
    ALdeviceContext* context = GetCurrentALContext();
    if (!context || !ids || count <= 0) return;
    VXALLockScope lock(context->sourceLock);
    auto listed = [&](const ALbufferObject* buffer) { return std::find(ids, ids + count, buffer->id) != ids + count; };
    auto doomed = std::stable_partition(context->buffers.begin(), context->buffers.end(),
                                        [&](const ALbufferObject* buffer) { return !listed(buffer); });
    for (auto it = doomed; it != context->buffers.end(); ++it) {
        ALbufferObject* buffer = *it;
        // A source still holding the buffer lets go of it rather than keep a dangling pointer.
        for (ALsource* source : context->sources) source->RemoveFromQueue(buffer);
        for (ALsource* source : context->freeSources) source->RemoveFromQueue(buffer);
        if (buffer->ownsData) VXAL_Free(const_cast<void*>(buffer->data));
        delete buffer;
    }
    context->buffers.erase(doomed, context->buffers.end());
}

void VXOpenAL_BufferData(int32_t id, int32_t format, const void* data, int64_t bytes, int32_t frequency) {
    ALdeviceContext* context = GetCurrentALContext();
    if (!context) return;
    VXALLockScope lock(context->sourceLock);
    FillBuffer(context, id, format, data, bytes, frequency, nullptr);
}

void VXOpenAL_BufferFromStreamBuffer(const StreamBuffer* stream) {
    ALdeviceContext* context = GetCurrentALContext();
    if (!context || !stream) return;
    VXALLockScope lock(context->sourceLock);
    FillBuffer(context, stream->GetBufferId(), stream->GetFormat(), stream->GetData(), stream->GetSize(),
               stream->GetFrequency(), &stream->GetMarkers());
}

int32_t VXOpenAL_CreatePCMBuffer(const void* data, int64_t bytes, int channels, int bitsPerSample, int32_t frequency) {
    int32_t id = 0;
    VXOpenAL_GenBuffers(1, &id);
    if (VXOpenAL_GetError() != AL_NO_ERROR || (channels != 1 && channels != 2)) return 0;
    int32_t format;
    if (bitsPerSample == 16) {
        format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    } else if (bitsPerSample == 8) {
        format = channels == 1 ? AL_FORMAT_MONO8 : AL_FORMAT_STEREO8;
    } else {
        return 0;
    }
    ALdeviceContext* context = GetCurrentALContext();
    if (!context) return 0;
    VXALLockScope lock(context->sourceLock);
    // The error stays recorded for the caller's own check.
    return FillBuffer(context, id, format, data, bytes, frequency, nullptr) == AL_NO_ERROR ? id : 0;
}

bool VXOpenAL_IsBuffer(int32_t id) {
    ALdeviceContext* context = GetCurrentALContext();
    if (!context || id == 0) return false;
    VXALLockScope lock(context->sourceLock);
    return context->FindBuffer(id) != nullptr;
}

void VXOpenAL_BufferAdoptData(int32_t id) {
    ALdeviceContext* context = GetCurrentALContext();
    if (!context || id == 0) return;
    VXALLockScope lock(context->sourceLock);
    if (ALbufferObject* buffer = context->FindBuffer(id)) buffer->ownsData = true;
}

void VXOpenAL_BufferSetName(int32_t id, const char* name) {
    ALdeviceContext* context = GetCurrentALContext();
    if (!context || id == 0) return;
    VXALLockScope lock(context->sourceLock);
    if (ALbufferObject* buffer = context->FindBuffer(id)) buffer->name = name ? name : "";
}
