#include "VXAL/src/Audio_Debug.h"

#include <cmath>

#include "VXAL/src/AudioBuffer.h"
#include "VXAL/src/AudioEngineState.h"
#include "VXAL/src/VXAL_Error.h"
#include "VXAL/src/VXOpenAL/ALCdevice.h"
#include "VXAL/src/VXOpenAL/ALbufferObject.h"
#include "VXAL/src/VXOpenAL/ALdeviceContext.h"
#include "VXAL/src/VXOpenAL/ALsource.h"

namespace {

uint32_t NullParameter() { return VXAL_SetError(VXAL_ERR_NULL_POINTER, "A given parameter was nullptr\n"); }

uint32_t NotInitialised() {
    return VXAL_SetError(VXAL_ERR_NOT_INITIALISED, "Audio engine is in an uninitialised state\n");
}

uint32_t DebugOff() { return VXAL_SetError(VXAL_ERR_NOT_ALLOWED, "Debug mode is not enabled\n"); }

// The debug window's number for a device source state; -1 for one it does not show.
int32_t StateNumber(int32_t state) {
    switch (state) {
    case AL_INITIAL: return 0;
    case AL_PENDING: return 1;
    case AL_PLAYING: return 2;
    case AL_PAUSED: return 3;
    case AL_STOPPING: return 4;
    case AL_STOPPED: return 5;
    default: return -1;
    }
}

} // namespace

uint32_t VXAL_EngineSetDebugMode(int32_t mode) {
    AudioEngineState* state = *GetAudioEngineState();
    if (!state) return NotInitialised();
    state->SetDebugMode(mode);
    return VXAL_OK;
}

uint32_t VXAL_EngineAcquireDebugSignal(AudioDebugSignal* signal) {
    if (!signal) return NullParameter();
    AudioEngineState* state = *GetAudioEngineState();
    if (!state) return NotInitialised();
    if (state->GetDebugFlags() == 0) return DebugOff();
    const AudioBuffer& buffer = state->GetDebugInfo();
    *signal = {buffer.GetData(), buffer.GetFrames(), buffer.GetChannels()};
    return VXAL_OK;
}

uint32_t VXAL_EngineReleaseDebugSignal() {
    AudioEngineState* state = *GetAudioEngineState();
    if (!state) return NotInitialised();
    if (state->GetDebugFlags() == 0) return DebugOff();
    state->ClearDebugInfo();
    return VXAL_OK;
}

uint32_t VXAL_EngineGetDebugInfo(AudioDebugSourceInfo* sources) {
    if (!sources) return NullParameter();
    ALdeviceContext* context = GetCurrentALContext();
    if (!context) return VXAL_SetError(VXAL_ERR_NOT_INITIALISED, "The audio context has not been initialised\n");
    // The mix changes sources on its own thread.
    VXALLockScope lock(context->sourceLock);
    AudioDebugSourceInfo* out = sources;
    for (const ALsource* source : context->sources) {
        const ALbufferObject* buffer = source->currentBuffer;
        out->sourceId = source->id;
        out->bufferId = buffer ? buffer->id : -1;
        out->bufferName = buffer && !buffer->name.empty() ? buffer->name.c_str() : "none";
        out->linkedSource = source->syncLeader ? source->syncLeader->id : -1;
        out->buffersQueued = source->buffersQueued;
        out->gain = static_cast<int32_t>(source->currentGain * 65535.0f);
        out->sampleOffset = static_cast<int32_t>(source->offset);
        out->seconds = buffer && buffer->frequency ? static_cast<float>(source->offset) / buffer->frequency : 0.0f;
        if (const int32_t state = StateNumber(source->state); state >= 0) out->state = state;
        ++out;
    }
    return VXAL_OK;
}

uint32_t VXAL_EngineGetSourceCount(int32_t* count) {
    if (!count) return NullParameter();
    ALdeviceContext* context = GetCurrentALContext();
    if (!context) return VXAL_SetError(VXAL_ERR_NOT_INITIALISED, "Audio context has not been initialised\n");
    VXALLockScope lock(context->sourceLock);
    *count = static_cast<int32_t>(context->sources.size());
    return VXAL_OK;
}

uint32_t VXAL_EngineIsAvailable(bool* available) {
    if (!available) return NullParameter();
    *available = true;
    return VXAL_OK;
}

uint32_t VXAL_EngineGetOutputRate(int32_t* rate) {
    if (!rate) return NullParameter();
    const ALdeviceContext* context = GetCurrentALContext();
    const ALCdevice_struct* device = context ? context->GetDevice() : nullptr;
    if (!device) return VXAL_SetError(VXAL_ERR_NOT_INITIALISED, "Audio output device has not been initialised\n");
    *rate = device->frequency ? static_cast<int32_t>(device->frequency) : 48000;
    return VXAL_OK;
}

uint32_t VXAL_DbToLin(double decibels, double* linear) {
    if (!linear) return NullParameter();
    *linear = std::pow(10.0, decibels / 20.0);
    return VXAL_OK;
}

uint32_t VXAL_LinToDb(double linear, double* decibels) {
    if (!decibels) return NullParameter();
    *decibels = 20.0 * std::log10(linear);
    return VXAL_OK;
}
