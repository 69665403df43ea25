#include "VXAL/src/VXOpenAL/ALdeviceContext.h"

#include <algorithm>
#include <cmath>

#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VXOpenAL/ALbufferObject.h"
#include "VXAL/src/VXOpenAL/ALsource.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {

std::atomic<ALdeviceContext*> g_CurrentContext{nullptr};
std::atomic<int32_t> g_LastError{0};

} // namespace

int32_t VXOpenAL_GetError() { return g_LastError.exchange(0); }

const char* VXOpenAL_GetErrorString(int32_t code) {
    switch (code) {
    case AL_NO_ERROR: return "No error";
    case AL_INVALID_NAME: return "Invalid name";
    case AL_INVALID_ENUM: return "Invalid enum";
    case AL_INVALID_VALUE: return "Invalid value";
    case AL_INVALID_OPERATION: return "Invalid operation";
    case AL_OUT_OF_MEMORY: return "Out of memory";
    default: return "Unknown error";
    }
}

void VXOpenAL_SetError(int32_t code) {
    if (ALdeviceContext* context = GetCurrentALContext()) context->lastError.store(code);
    g_LastError.store(code);
}

ALdeviceContext* GetCurrentALContext() { return g_CurrentContext.load(); }

bool VXOpenAL_MakeContextCurrent(ALdeviceContext* context) {
    g_CurrentContext.store(context);
    return true;
}

void VXOpenAL_SetCurrentListenerMask(uint32_t mask) {
    if (ALdeviceContext* context = GetCurrentALContext()) context->listenerMask.store(mask);
}

ALdeviceContext* ALdeviceContext::Create(ALCdevice_struct* device) {
    auto* context = new ALdeviceContext;
    VXALMutex_Create(context->sourceLock);
    context->device = device;
    return context;
}

void ALdeviceContext::Destroy(ALdeviceContext* context) {
    if (!context) return;
    ALdeviceContext* expected = context;
    g_CurrentContext.compare_exchange_strong(expected, nullptr);
    // The context owns its records: the engine deletes its assets only after the context is
    // gone, and then finds no context and frees nothing twice.
    for (ALsource* source : context->sources) delete source;
    for (ALsource* source : context->freeSources) delete source;
    for (ALbufferObject* buffer : context->buffers) {
        if (buffer->ownsData) VXAL_Free(const_cast<void*>(buffer->data));
        delete buffer;
    }
    delete context; // the lock goes with it
}

ALsource* ALdeviceContext::FindSource(int32_t id) const {
    for (ALsource* source : sources) {
        if (source->id == id) return source;
    }
    return nullptr;
}

ALbufferObject* ALdeviceContext::FindBuffer(int32_t id) const {
    // Ids only grow, so the list is sorted by id.
    auto it = std::lower_bound(buffers.begin(), buffers.end(), id,
                               [](const ALbufferObject* buffer, int32_t key) { return buffer->id < key; });
    return it != buffers.end() && (*it)->id == id ? *it : nullptr;
}

void ALdeviceContext::Activate(ALsource* source) {
    if (source->active) return;
    source->active = true;
    activeSources.push_back(source);
}

void ALdeviceContext::Deactivate(ALsource* source) {
    if (!source->active) return;
    source->active = false;
    activeSources.erase(std::find(activeSources.begin(), activeSources.end(), source));
}

void StoreVector(float* target, float x, float y, float z) {
    if (!target) {
        VXOpenAL_SetError(AL_INVALID_ENUM);
        return;
    }
    target[0] = x;
    target[1] = y;
    target[2] = z;
}

void VXOpenAL_DistanceModel(int32_t model) {
    ALdeviceContext* context = GetCurrentALContext();
    if (!context) return;
    VXALLockScope lock(context->sourceLock);
    if (model == 0 || (model >= AL_INVERSE_DISTANCE && model <= AL_FALLOFF_DISTANCE_EXPONENT)) {
        context->distanceModel = model;
    } else {
        VXOpenAL_SetError(AL_INVALID_VALUE);
    }
}

// ---- listener ----

void VXOpenAL_Listener3f(int32_t parameter, float x, float y, float z) {
    ALdeviceContext* context = GetCurrentALContext();
    if (!context) return;
    VXALLockScope lock(context->sourceLock);
    StoreVector(parameter == AL_POSITION   ? context->listenerPosition
                : parameter == AL_VELOCITY ? context->listenerVelocity
                                           : nullptr,
                x, y, z);
}

void VXOpenAL_Listenerf(int32_t parameter, float value) {
    ALdeviceContext* context = GetCurrentALContext();
    if (!context) return;
    VXALLockScope lock(context->sourceLock);
    if (parameter != AL_GAIN) {
        VXOpenAL_SetError(AL_INVALID_ENUM);
    } else if (!(value >= 0.0f)) {
        VXOpenAL_SetError(AL_INVALID_VALUE);
    } else {
        context->listenerGain = value;
    }
}

void VXOpenAL_Listenerfv(int32_t parameter, const float* values) {
    ALdeviceContext* context = GetCurrentALContext();
    if (!context) return;
    VXALLockScope lock(context->sourceLock);
    if (!values) {
        VXOpenAL_SetError(AL_INVALID_VALUE);
        return;
    }
    switch (parameter) {
    case AL_POSITION:
    case AL_VELOCITY: VXOpenAL_Listener3f(parameter, values[0], values[1], values[2]); break;
    case AL_GAIN: VXOpenAL_Listenerf(parameter, values[0]); break;
    case AL_ORIENTATION:
        std::copy(values, values + 3, context->listenerAt);
        std::copy(values + 3, values + 6, context->listenerUp);
        break;
    default: VXOpenAL_SetError(AL_INVALID_ENUM);
    }
}
