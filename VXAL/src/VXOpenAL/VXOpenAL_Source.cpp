// The source calls of the device layer. Each holds the context's source lock for its whole
// run and finds a source by walking the source list for the first one with the id.
#include <algorithm>
#include <cmath>
#include <limits>

#include "VXAL/src/BufferQueue.h"
#include "VXAL/src/VXAL_Clock.h"
#include "VXAL/src/VXOpenAL/ALbufferObject.h"
#include "VXAL/src/VXOpenAL/ALdeviceContext.h"
#include "VXAL/src/VXOpenAL/ALsource.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {

// Runs `action(context, source)` under the lock for the source with the id; an id that names
// no source records `missing` (0 for none).
// Runs the per-id call for each id under one hold of the lock, so that no period falls
// between the sources of one call (sources started together begin on the same frame).
template <typename Call>
void ForEachId(int count, const int32_t* ids, Call call) {
    ALdeviceContext* context = GetCurrentALContext();
    if (!context || !ids) return;
    VXALLockScope lock(context->sourceLock);
    for (int i = 0; i < count; ++i) call(i, ids[i]);
}

template <typename Action>
void WithSource(int32_t id, int32_t missing, Action action) {
    ALdeviceContext* context = GetCurrentALContext();
    if (!context) return;
    VXALLockScope lock(context->sourceLock);
    if (ALsource* source = context->FindSource(id)) {
        action(context, source);
    } else if (missing != AL_NO_ERROR) {
        VXOpenAL_SetError(missing);
    }
}

void Play(ALdeviceContext* context, ALsource* source) {
    switch (source->state) {
    case AL_INITIAL:
    case AL_STOPPED:
    case AL_PAUSED:
        // A paused source goes straight back to mixing; any other waits for its data, which
        // the mix's streaming step finds before it mixes.
        source->listenerMask = context->listenerMask.load();
        source->startTime = VXAL_GetTickTime();
        source->freshStart = true;
        source->firstPeriodFrames = 0;
        if (source->state == AL_PAUSED) {
            source->state = AL_PLAYING;
            context->Activate(source);
        } else {
            source->state = AL_PENDING;
            source->savedState = AL_PLAYING;
        }
        break;
    case AL_PENDING: source->savedState = AL_PLAYING; break;
    default: break; // playing, stopping
    }
}

void Pause(ALdeviceContext* context, ALsource* source) {
    context->Deactivate(source);
    if (source->state == AL_PLAYING) {
        source->state = AL_PAUSED;
    } else if (source->state == AL_PENDING) {
        source->savedState = AL_PAUSED;
    }
}

// Writes the flag only for the states a fade-out handles.
void FadeOut(ALdeviceContext* context, ALsource* source, bool* stopped) {
    if (source->state == AL_PLAYING && source->currentGain != 0.0f) {
        source->state = AL_STOPPING;
        source->targetGain = 0.0f;
        if (stopped) *stopped = false;
    } else if (source->state == AL_PLAYING || source->state == AL_PAUSED || source->state == AL_PENDING) {
        VXOpenAL_SourceSetStopped(context, source, false);
        if (stopped) *stopped = true;
    }
}

void StopNow(ALdeviceContext* context, ALsource* source) {
    context->Deactivate(source);
    switch (source->state) {
    case AL_PLAYING:
    case AL_PAUSED:
    case AL_PENDING:
    case AL_STOPPING: VXOpenAL_SourceSetStopped(context, source, false); break;
    default: break;
    }
}

bool InRange(float value, float low, float high) { return value >= low && value <= high; } // NaN fails

// A frame position from a float count of frames, limited to the buffer's length.
uint32_t FramePosition(double frames, uint32_t length) {
    return static_cast<uint32_t>(std::min(std::trunc(frames), static_cast<double>(length)));
}

// Float to int32 by truncation, limited to the int32 range (NaN gives 0).
int32_t Truncate(float value) {
    if (std::isnan(value)) return 0;
    const double clamped = std::clamp(static_cast<double>(value), -2147483648.0, 2147483647.0);
    return static_cast<int32_t>(clamped);
}

// The properties both getters read as floats.
bool ReadFloat(const ALsource* source, int32_t property, float* value) {
    switch (property) {
    case AL_CONE_INNER_ANGLE: *value = source->coneInnerAngle; return true;
    case AL_CONE_OUTER_ANGLE: *value = source->coneOuterAngle; return true;
    case AL_REFERENCE_DISTANCE: *value = source->referenceDistance; return true;
    case AL_ROLLOFF_FACTOR: *value = source->rolloffFactor; return true;
    case AL_MAX_DISTANCE: *value = source->maxDistance; return true;
    case AL_SEC_OFFSET: *value = source->GetPlaybackOffset(); return true;
    case AL_SAMPLE_OFFSET:
        *value = source->state == AL_PLAYING || source->state == AL_PAUSED ? static_cast<float>(source->offset) : 0.0f;
        return true;
    case AL_BYTE_OFFSET: *value = 0.0f; return true;
    case AL_DOPPLER_FACTOR: *value = source->dopplerFactor; return true;
    default: return false;
    }
}

} // namespace

void VXOpenAL_SourceSetStopped(ALdeviceContext* context, ALsource* source, bool ranOut) {
    if (source->sourceType == AL_STREAMING) {
        source->buffersProcessed = source->buffersQueued;
        source->UnqueueProcessed(context);
        source->DetachBufferQueue();
    } else {
        source->currentBuffer = nullptr;
    }
    source->state = AL_STOPPED;
    source->savedState = 0;
    source->offset = 0;
    source->offsetFraction = 0;
    source->sourceType = AL_UNDETERMINED;
    source->bus = nullptr;
    if (source->syncLeader) {
        source->syncLeader->RemoveSyncMember(source);
        source->syncLeader = nullptr;
    }
    for (ALsource* member : source->syncMembers) member->syncLeader = nullptr;
    source->syncMembers.clear();
    context->Deactivate(source);
    if (ranOut) context->stoppedIds.push_back(source->id);
}

void VXOpenAL_GenSources(int count, int32_t* ids) {
    ALdeviceContext* context = GetCurrentALContext();
    if (!context || !ids) return;
    VXALLockScope lock(context->sourceLock);
    for (int i = 0; i < count; ++i) {
        ALsource* source;
        if (!context->freeSources.empty()) {
            source = context->freeSources.back(); // reused as it was, with its old id
            context->freeSources.pop_back();
        } else {
            source = new ALsource(context->nextSourceId++);
        }
        context->sources.push_back(source);
        ids[i] = source->id;
    }
}

void VXOpenAL_DeleteSources(int count, const int32_t* ids) {
    ALdeviceContext* context = GetCurrentALContext();
    if (!context || !ids || count <= 0) return;
    VXALLockScope lock(context->sourceLock);
    int left = 0;
    for (auto it = context->sources.begin(); it != context->sources.end() && left < count;) {
        ALsource* source = *it;
        if (std::find(ids, ids + count, source->id) == ids + count) {
            ++it;
            continue;
        }
        context->Deactivate(source); // a deleted source is never mixed
        context->freeSources.push_back(source);
        it = context->sources.erase(it);
        ++left;
    }
}

void VXOpenAL_SourcePlay(int32_t id) { WithSource(id, AL_NO_ERROR, Play); }

void VXOpenAL_SourcePlayv(int count, const int32_t* ids) {
    ForEachId(count, ids, [](int, int32_t id) { VXOpenAL_SourcePlay(id); });
}

void VXOpenAL_SourcePause(int32_t id) { WithSource(id, AL_NO_ERROR, Pause); }

void VXOpenAL_SourcePausev(int count, const int32_t* ids) {
    ForEachId(count, ids, [](int, int32_t id) { VXOpenAL_SourcePause(id); });
}

void VXOpenAL_SourceFadeOut(int32_t id, bool* stopped) {
    WithSource(id, AL_NO_ERROR, [stopped](ALdeviceContext* context, ALsource* source) { FadeOut(context, source, stopped); });
}

void VXOpenAL_SourceStopv(int count, const int32_t* ids, bool* stopped) {
    ForEachId(count, ids, [stopped](int i, int32_t id) { VXOpenAL_SourceFadeOut(id, stopped ? &stopped[i] : nullptr); });
}

void VXOpenAL_SourceStop(int32_t id) { WithSource(id, AL_NO_ERROR, StopNow); }

void VXOpenAL_SourceForceStopv(int count, const int32_t* ids) {
    ForEachId(count, ids, [](int, int32_t id) { VXOpenAL_SourceStop(id); });
}

void VXOpenAL_SourceResetStream(int32_t id) {
    WithSource(id, AL_INVALID_NAME, [](ALdeviceContext* context, ALsource* source) {
        if (source->streamQueue) source->streamQueue->RecycleFilled();
        source->buffersProcessed = source->buffersQueued;
        source->UnqueueProcessed(context);
        source->offset = 0;
        source->offsetFraction = 0;
        if (source->state != AL_PENDING) {
            context->Deactivate(source);
            source->savedState = source->state;
            source->state = AL_PENDING;
        }
    });
}

void VXOpenAL_SourceSetPointer(int32_t id, int32_t property, void* pointer) {
    WithSource(id, AL_INVALID_NAME, [&](ALdeviceContext*, ALsource* source) {
        if (property == AL_SOURCE_BUS) {
            source->bus = static_cast<AudioBus*>(pointer);
        } else if (property == AL_SOURCE_BUFFER_QUEUE) {
            source->streamQueue = static_cast<BufferQueue*>(pointer);
        } else {
            VXOpenAL_SetError(AL_INVALID_ENUM);
        }
    });
}

void VXOpenAL_SourceSetListenerMask(int32_t id, uint32_t mask) {
    WithSource(id, AL_NO_ERROR, [mask](ALdeviceContext*, ALsource* source) { source->listenerMask = mask; });
}

void VXOpenAL_SourceSetFloat(int32_t id, int32_t property, float seconds) {
    WithSource(id, AL_NO_ERROR, [&](ALdeviceContext*, ALsource* source) {
        if (property != AL_LOOP_START && property != AL_LOOP_END) {
            VXOpenAL_SetError(AL_INVALID_ENUM);
        } else if (ALbufferObject* buffer = source->currentBuffer) {
            // The loop points belong to the buffer: every source playing it shares them.
            property == AL_LOOP_START ? buffer->SetLoopStart(seconds) : buffer->SetLoopEnd(seconds);
        }
    });
}

void VXOpenAL_SourceSet3f(int32_t id, int32_t property, float x, float y, float z) {
    WithSource(id, AL_NO_ERROR, [&](ALdeviceContext*, ALsource* source) {
        StoreVector(property == AL_POSITION    ? source->position
                    : property == AL_DIRECTION ? source->direction
                    : property == AL_VELOCITY  ? source->velocity
                                               : nullptr,
                    x, y, z);
    });
}

void VXOpenAL_SourceSetParam(int32_t id, int32_t property, float value) {
    WithSource(id, AL_NO_ERROR, [&](ALdeviceContext*, ALsource* source) {
        constexpr float kAny = std::numeric_limits<float>::infinity();
        float* field = nullptr;
        float high = kAny;
        switch (property) {
        case AL_CONE_INNER_ANGLE: field = &source->coneInnerAngle, high = 360.0f; break;
        case AL_CONE_OUTER_ANGLE: field = &source->coneOuterAngle, high = 360.0f; break;
        case AL_PITCH: field = &source->pitch; break;
        case AL_GAIN: field = &source->targetGain; break;
        case AL_MIN_GAIN: field = &source->minGain, high = 1.0f; break;
        case AL_MAX_GAIN: field = &source->maxGain, high = 1.0f; break;
        case AL_REFERENCE_DISTANCE: field = &source->referenceDistance; break;
        case AL_ROLLOFF_FACTOR: field = &source->rolloffFactor; break;
        case AL_CONE_OUTER_GAIN: field = &source->coneOuterGain, high = 1.0f; break;
        case AL_MAX_DISTANCE: field = &source->maxDistance; break;
        case AL_DOPPLER_FACTOR: field = &source->dopplerFactor, high = 1.0f; break;
        case AL_SEC_OFFSET:
        case AL_SAMPLE_OFFSET:
        case AL_BYTE_OFFSET: break;
        default: VXOpenAL_SetError(AL_INVALID_ENUM); return;
        }
        if (!InRange(value, 0.0f, high)) {
            VXOpenAL_SetError(AL_INVALID_VALUE);
            return;
        }
        if (field) {
            if (property == AL_GAIN && source->state == AL_STOPPING) return; // the fade keeps its 0
            *field = value;
            return;
        }
        ALbufferObject* buffer = source->currentBuffer;
        if (!buffer || property == AL_BYTE_OFFSET) return;
        const double frames = property == AL_SEC_OFFSET ? static_cast<double>(buffer->frequency) * value : value;
        source->offset = FramePosition(frames, buffer->length);
    });
}

void VXOpenAL_SourceSetInt(int32_t id, int32_t property, int32_t value) {
    WithSource(id, AL_NO_ERROR, [&](ALdeviceContext* context, ALsource* source) {
        const bool flag = value == 0 || value == 1;
        switch (property) {
        case AL_SOURCE_RELATIVE:
        case AL_LOOPING:
        case AL_REPORT_PROCESSED:
            if (!flag) {
                VXOpenAL_SetError(AL_INVALID_VALUE);
            } else {
                (property == AL_SOURCE_RELATIVE ? source->relative
                 : property == AL_LOOPING       ? source->looping
                                                : source->reportProcessed) = value == 1;
            }
            break;
        case AL_BUFFER: {
            if (source->state != AL_INITIAL && source->state != AL_STOPPED) {
                VXOpenAL_SetError(AL_INVALID_VALUE);
                break;
            }
            ALbufferObject* buffer = value != 0 ? context->FindBuffer(value) : nullptr;
            source->currentBuffer = buffer;
            source->offset = 0;
            if (!buffer) source->buffersProcessed = 0;
            break;
        }
        case AL_SOURCE_TYPE:
            if (value == AL_STATIC || value == AL_STREAMING || value == AL_UNDETERMINED) {
                source->sourceType = value;
            } else {
                VXOpenAL_SetError(AL_INVALID_VALUE);
            }
            break;
        case AL_SYNC_LEADER: {
            ALsource* leader = context->FindSource(value);
            if (!leader) {
                VXOpenAL_SetError(AL_INVALID_VALUE);
                break;
            }
            if (source->syncLeader) source->syncLeader->RemoveSyncMember(source);
            source->syncLeader = nullptr;
            if (leader != source) {
                source->syncLeader = leader;
                leader->syncMembers.push_back(source);
            }
            break;
        }
        case AL_DISTANCE_MODEL: source->distanceModel = value; break;
        case AL_DIRECT: source->direct = value != 0; break;
        default: VXOpenAL_SetError(AL_INVALID_ENUM);
        }
    });
}

void VXOpenAL_SourceGetFloat(int32_t id, int32_t property, float* value) {
    if (!value) {
        if (GetCurrentALContext()) VXOpenAL_SetError(AL_INVALID_VALUE);
        return;
    }
    WithSource(id, AL_INVALID_NAME, [&](ALdeviceContext*, ALsource* source) {
        if (ReadFloat(source, property, value)) return;
        switch (property) {
        case AL_PITCH: *value = source->pitch; break;
        case AL_GAIN: *value = source->currentGain; break;
        case AL_MIN_GAIN: *value = source->minGain; break;
        case AL_MAX_GAIN: *value = source->maxGain; break;
        case AL_CONE_OUTER_GAIN: *value = source->coneOuterGain; break;
        default: VXOpenAL_SetError(AL_INVALID_ENUM);
        }
    });
}

void VXOpenAL_SourceGetInt(int32_t id, int32_t property, int32_t* value) {
    if (!value) {
        if (GetCurrentALContext()) VXOpenAL_SetError(AL_INVALID_VALUE);
        return;
    }
    WithSource(id, AL_INVALID_NAME, [&](ALdeviceContext*, ALsource* source) {
        float real = 0.0f;
        if (ReadFloat(source, property, &real)) {
            *value = Truncate(real);
            return;
        }
        switch (property) {
        case AL_SOURCE_RELATIVE: *value = source->relative; break;
        case AL_LOOPING: *value = source->looping; break;
        case AL_BUFFER: *value = source->currentBuffer != nullptr; break;
        case AL_SOURCE_STATE: *value = source->state; break;
        case AL_SAVED_STATE: *value = source->savedState; break;
        case AL_BUFFERS_QUEUED: *value = source->buffersQueued; break;
        case AL_BUFFERS_PROCESSED: *value = source->buffersProcessed; break;
        case AL_SOURCE_TYPE: *value = source->sourceType; break;
        case AL_SYNC_LEADER: *value = source->syncLeader ? source->syncLeader->id : -1; break;
        case AL_REPORT_PROCESSED: *value = source->reportProcessed; break;
        case AL_DISTANCE_MODEL: *value = source->distanceModel; break;
        default: VXOpenAL_SetError(AL_INVALID_ENUM);
        }
    });
}

void VXOpenAL_SourceQueueBuffers(int32_t id, int count, const int32_t* bufferIds) {
    if (!bufferIds) return;
    WithSource(id, AL_NO_ERROR, [&](ALdeviceContext* context, ALsource* source) {
        for (int i = 0; i < count; ++i) {
            ALbufferObject* buffer = bufferIds[i] != 0 ? context->FindBuffer(bufferIds[i]) : nullptr;
            if (!buffer) continue;
            source->AppendToQueue(buffer);
            ++source->buffersQueued;
        }
        if (!source->currentBuffer) source->currentBuffer = source->queueHead;
    });
}
