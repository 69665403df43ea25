#include "VXAL/src/Audio_Emitters.h"

#include <algorithm>
#include <limits>

#include "VXAL/src/AudioEmitter.h"
#include "VXAL/src/AudioMixer.h"
#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_Listener.h"
#include "VXAL/src/Audio_SourceIds.h"
#include "VXAL/src/Audio_Voices.h"
#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VXAL_Error.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {
uint32_t g_GlobalListenerMask = 1;
int32_t g_FalloffModel = 0;
} // namespace

std::vector<std::unique_ptr<AudioEmitter>>& Audio_Emitters() {
    static std::vector<std::unique_ptr<AudioEmitter>> emitters;
    return emitters;
}

AudioEmitter* Audio_GetEmitter(int32_t index) {
    auto& emitters = Audio_Emitters();
    if (index < 0 || static_cast<size_t>(index) >= emitters.size()) return nullptr;
    AudioEmitter* emitter = emitters[static_cast<size_t>(index)].get();
    return emitter && emitter->active ? emitter : nullptr;
}

uint32_t Audio_GetGlobalListenerMask() { return g_GlobalListenerMask; }
void Audio_SetGlobalListenerMask(uint32_t mask) { g_GlobalListenerMask = mask; }

int32_t Audio_GetFalloffModel() { return g_FalloffModel; }

namespace {
// Model 0 attenuates nothing; 1 to 8 are the device's distance models in their order.
int32_t DistanceModelOf(int32_t model) { return model == 0 ? 0 : AL_INVERSE_DISTANCE - 1 + model; }
} // namespace

int32_t FalloffModelToAL() {
    if (g_FalloffModel >= 0 && g_FalloffModel <= 8) return DistanceModelOf(g_FalloffModel);
    VXALLog_Printf(2, "Audio falloff is an unknown model\n");
    return -1;
}

// ---- The flat interface ----

namespace {

constexpr char kUnit[] = "VXAL/src/Audio_Emitters";

uint32_t NoEmitter() {
    return VXAL_SetError(VXAL_ERR_NO_SUCH_OBJECT, "Index did not map to an existing audio emitter\n");
}
uint32_t NullParameter() { return VXAL_SetError(VXAL_ERR_NULL_POINTER, "A given parameter was nullptr\n"); }

// Every voice on the emitter that plays, is not stopping and has a slot.
template <typename Fn>
void ForLiveVoices(AudioEmitter* emitter, Fn&& fn) {
    for (AudioVoice* voice : emitter->voices) {
        if (voice && voice->active && !voice->stopping && voice->sourceIndex >= 0) fn(voice);
    }
}

void ResetEmitter(AudioEmitter* emitter) {
    const AudioEmitter defaults;
    for (int i = 0; i < 3; ++i) {
        emitter->position[i] = defaults.position[i];
        emitter->velocity[i] = defaults.velocity[i];
    }
    emitter->falloffReference = defaults.falloffReference;
    emitter->falloffMaximum = defaults.falloffMaximum;
    emitter->falloffFactor = defaults.falloffFactor;
    FadingGainList_Remove(&emitter->gain);
    emitter->gain.Init(1.0f);
    emitter->pitch = 1.0f;
    emitter->listenerMask = g_GlobalListenerMask;
    emitter->voices.clear();
}

void ToMainBus(AudioEmitter* emitter) {
    if (AudioMixer* mixer = Audio_GetMixer()) mixer->AttachEmitterToMainBus(emitter);
}

// The listener functions' checks: the listener, then the index.
uint32_t CheckListener(int32_t index, AudioListener** listener) {
    *listener = Audio_GetListener();
    if (!*listener) return VXAL_SetError(VXAL_ERR_NOT_INITIALISED, "Audio listener has not been initialised\n");
    if (index != 0) return VXAL_SetError(VXAL_ERR_NO_SUCH_OBJECT, "Index did not map to an existing audio listener\n");
    return VXAL_OK;
}

} // namespace

uint32_t VXAL_EmitterCreate(int32_t* index) {
    if (!index) return NullParameter();
    auto& emitters = Audio_Emitters();
    size_t slot = 0;
    while (slot < emitters.size() && emitters[slot]->active) ++slot;
    if (slot < emitters.size()) {
        ResetEmitter(emitters[slot].get());
    } else {
        emitters.push_back(std::make_unique<AudioEmitter>());
        emitters.back()->listenerMask = g_GlobalListenerMask;
    }
    AudioEmitter* emitter = emitters[slot].get();
    ToMainBus(emitter);
    emitter->active = true;
    *index = static_cast<int32_t>(slot);
    return VXAL_OK;
}

uint32_t VXAL_EmitterExists(int32_t index, bool* exists) {
    if (!exists) return NullParameter();
    *exists = Audio_GetEmitter(index) != nullptr;
    return VXAL_OK;
}

uint32_t VXAL_EmitterFree(int32_t index) {
    AudioEmitter* emitter = Audio_GetEmitter(index);
    if (!emitter) return NoEmitter();
    // Copied: a stop takes the voice out of the list.
    const std::vector<AudioVoice*> voices = emitter->voices;
    for (AudioVoice* voice : voices) {
        if (voice && voice->active && !voice->stopping && voice->sourceIndex >= 0) Audio_StopSoundNoise(voice, true);
    }
    ToMainBus(emitter);
    emitter->active = false;
    return VXAL_OK;
}

namespace {

uint32_t StoreVector(int32_t index, bool velocity, double x, double y, double z) {
    AudioEmitter* emitter = Audio_GetEmitter(index);
    if (!emitter) return NoEmitter();
    float* v = velocity ? emitter->velocity : emitter->position;
    v[0] = static_cast<float>(x);
    v[1] = static_cast<float>(y);
    v[2] = static_cast<float>(z);
    return VXAL_OK;
}

uint32_t ReadVector(int32_t index, bool velocity, float* xyz) {
    if (!xyz) return NullParameter();
    const AudioEmitter* emitter = Audio_GetEmitter(index);
    if (!emitter) return NoEmitter();
    const float* v = velocity ? emitter->velocity : emitter->position;
    for (int i = 0; i < 3; ++i) xyz[i] = v[i];
    return VXAL_OK;
}

} // namespace

uint32_t VXAL_EmitterSetPosition(int32_t index, double x, double y, double z) { return StoreVector(index, false, x, y, z); }
uint32_t VXAL_EmitterSetVelocity(int32_t index, double x, double y, double z) { return StoreVector(index, true, x, y, z); }
uint32_t VXAL_EmitterGetPosition(int32_t index, float* xyz) { return ReadVector(index, false, xyz); }
uint32_t VXAL_EmitterGetVelocity(int32_t index, float* xyz) { return ReadVector(index, true, xyz); }

uint32_t VXAL_EmitterSetFalloff(int32_t index, double reference, double maximum, double factor) {
    AudioEmitter* emitter = Audio_GetEmitter(index);
    if (!emitter) return NoEmitter();
    emitter->falloffReference = static_cast<float>(reference);
    emitter->falloffMaximum = static_cast<float>(maximum);
    emitter->falloffFactor = static_cast<float>(factor);
    ForLiveVoices(emitter, [emitter](AudioVoice* voice) {
        const int32_t source = Audio_SourceIdOfSlot(voice->sourceIndex);
        VXOpenAL_SourceSetParam(source, AL_REFERENCE_DISTANCE, emitter->falloffReference);
        VXAL_CheckALError("Setting source reference distance", kUnit, "VXAL_EmitterSetFalloff", __LINE__);
        VXOpenAL_SourceSetParam(source, AL_MAX_DISTANCE, emitter->falloffMaximum);
        VXAL_CheckALError("Setting source max distance", kUnit, "VXAL_EmitterSetFalloff", __LINE__);
        VXOpenAL_SourceSetParam(source, AL_ROLLOFF_FACTOR, emitter->falloffFactor);
        VXAL_CheckALError("Setting source rolloff factor", kUnit, "VXAL_EmitterSetFalloff", __LINE__);
    });
    return VXAL_OK;
}

uint32_t VXAL_EmitterSetGain(int32_t index, double gain, int64_t milliseconds) {
    AudioEmitter* emitter = Audio_GetEmitter(index);
    if (!emitter) return NoEmitter();
    emitter->gain.Set(static_cast<float>(std::max(gain, 0.0)), std::max<int64_t>(milliseconds, 0));
    ForLiveVoices(emitter, [](AudioVoice* voice) {
        VXOpenAL_SourceSetParam(Audio_SourceIdOfSlot(voice->sourceIndex), AL_GAIN, voice->GetEffectiveGain());
        VXAL_CheckALError("Setting source gain", kUnit, "VXAL_EmitterSetGain", __LINE__);
    });
    return VXAL_OK;
}

uint32_t VXAL_EmitterGetGain(int32_t index, float* gain) {
    if (!gain) return NullParameter();
    const AudioEmitter* emitter = Audio_GetEmitter(index);
    if (!emitter) return NoEmitter();
    *gain = emitter->gain.Get();
    return VXAL_OK;
}

uint32_t VXAL_EmitterSetPitch(int32_t index, double pitch) {
    AudioEmitter* emitter = Audio_GetEmitter(index);
    if (!emitter) return NoEmitter();
    // The smallest normal double narrows to 0: a pitch of 0 or below stores 0.
    emitter->pitch = static_cast<float>(std::max(pitch, std::numeric_limits<double>::min()));
    ForLiveVoices(emitter, [](AudioVoice* voice) {
        VXOpenAL_SourceSetParam(Audio_SourceIdOfSlot(voice->sourceIndex), AL_PITCH, voice->ComputePitch());
        VXAL_CheckALError("Setting source pitch", kUnit, "VXAL_EmitterSetPitch", __LINE__);
    });
    return VXAL_OK;
}

uint32_t VXAL_EmitterGetPitch(int32_t index, float* pitch) {
    if (!pitch) return NullParameter();
    const AudioEmitter* emitter = Audio_GetEmitter(index);
    if (!emitter) return NoEmitter();
    *pitch = emitter->pitch;
    return VXAL_OK;
}

uint32_t VXAL_EmitterSetListenerMask(int32_t index, uint32_t mask) {
    AudioEmitter* emitter = Audio_GetEmitter(index);
    if (!emitter) return NoEmitter();
    emitter->listenerMask = mask;
    ForLiveVoices(emitter, [mask](AudioVoice* voice) {
        voice->listenerMask = mask;
        VXOpenAL_SourceSetListenerMask(Audio_SourceIdOfSlot(voice->sourceIndex), mask);
        VXAL_CheckALError("Setting source listener mask", kUnit, "VXAL_EmitterSetListenerMask", __LINE__);
    });
    return VXAL_OK;
}

uint32_t VXAL_EmitterGetListenerMask(int32_t index, uint32_t* mask) {
    if (!mask) return NullParameter();
    const AudioEmitter* emitter = Audio_GetEmitter(index);
    if (!emitter) return NoEmitter();
    *mask = emitter->listenerMask;
    return VXAL_OK;
}

uint32_t VXAL_EmitterSetBus(int32_t index, uint32_t busId) {
    AudioMixer* mixer = Audio_GetMixer();
    if (!mixer) return VXAL_SetError(VXAL_ERR_NOT_INITIALISED, "Audio mixer has not been initialised\n");
    AudioBus* bus = mixer->FindBus(busId);
    if (!bus) return VXAL_SetError(VXAL_ERR_NO_SUCH_OBJECT, "Handle did not map to an existing audio bus\n");
    AudioEmitter* emitter = Audio_GetEmitter(index);
    if (!emitter) return NoEmitter();
    mixer->AttachEmitter(emitter, bus);
    return VXAL_OK;
}

uint32_t VXAL_EmitterGetBus(int32_t index, uint32_t* busId) {
    if (!busId) return NullParameter();
    const AudioEmitter* emitter = Audio_GetEmitter(index);
    if (!emitter) return NoEmitter();
    if (!emitter->GetBus()) return VXAL_SetError(VXAL_ERR_NO_SUCH_OBJECT, "Handle did not map to an existing audio bus\n");
    *busId = emitter->GetBus()->GetId();
    return VXAL_OK;
}

uint32_t VXAL_EngineGetNumEmitters(int32_t* highest, int32_t* slots, int32_t* active) {
    if (!highest || !slots || !active) return NullParameter();
    const auto& emitters = Audio_Emitters();
    *slots = static_cast<int32_t>(emitters.size());
    *highest = *slots - 1;
    *active = 0;
    for (const auto& emitter : emitters) *active += emitter->active;
    return VXAL_OK;
}

uint32_t VXAL_ListenerGetCount(int32_t* count) {
    if (!count) return NullParameter();
    *count = 1;
    return VXAL_OK;
}

uint32_t VXAL_ListenerGetInfo(int32_t index, VXALListenerInfo* info) {
    if (!info) return NullParameter();
    if (index != 0) return VXAL_SetError(VXAL_ERR_NO_SUCH_OBJECT, "Index did not map to an existing audio listener\n");
    *info = {"default", 1u, 0};
    return VXAL_OK;
}

uint32_t VXAL_ListenerGetData(int32_t index, float* data) {
    if (!data) return NullParameter();
    AudioListener* listener;
    if (const uint32_t code = CheckListener(index, &listener)) return code;
    for (int i = 0; i < 3; ++i) {
        data[i] = listener->GetPosition()[i];
        data[3 + i] = listener->GetVelocity()[i];
    }
    for (int i = 0; i < 6; ++i) data[6 + i] = listener->GetOrientation()[i];
    return VXAL_OK;
}

uint32_t VXAL_ListenerGetGain(int32_t index, float* gain) {
    if (!gain) return NullParameter();
    AudioListener* listener;
    if (const uint32_t code = CheckListener(index, &listener)) return code;
    *gain = listener->GetGain();
    return VXAL_OK;
}

uint32_t VXAL_ListenerSetGain(int32_t index, double gain) {
    AudioListener* listener;
    if (const uint32_t code = CheckListener(index, &listener)) return code;
    listener->SetGain(static_cast<float>(std::max(gain, 0.0)));
    return VXAL_OK;
}

uint32_t VXAL_ListenerSetPosition(int32_t index, double x, double y, double z) {
    AudioListener* listener;
    if (const uint32_t code = CheckListener(index, &listener)) return code;
    listener->SetPosition(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    return VXAL_OK;
}

uint32_t VXAL_ListenerSetVelocity(int32_t index, double x, double y, double z) {
    AudioListener* listener;
    if (const uint32_t code = CheckListener(index, &listener)) return code;
    listener->SetVelocity(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    return VXAL_OK;
}

uint32_t VXAL_ListenerSetOrientation(int32_t index, double atX, double atY, double atZ, double upX, double upY,
                                     double upZ) {
    AudioListener* listener;
    if (const uint32_t code = CheckListener(index, &listener)) return code;
    listener->SetOrientation(static_cast<float>(atX), static_cast<float>(atY), static_cast<float>(atZ),
                             static_cast<float>(upX), static_cast<float>(upY), static_cast<float>(upZ));
    return VXAL_OK;
}

uint32_t VXAL_ListenerGetGlobalMask(uint32_t* mask) {
    if (!mask) return NullParameter();
    *mask = g_GlobalListenerMask;
    return VXAL_OK;
}

uint32_t VXAL_ListenerSetGlobalMask(uint32_t mask) {
    g_GlobalListenerMask = mask;
    return VXAL_OK;
}

uint32_t VXAL_EngineSetFalloffModel(int32_t model) {
    if (model < 0 || model > 8) {
        return VXAL_SetError(VXAL_ERR_BAD_VALUE, "Value does not map to an audio falloff model\n");
    }
    VXOpenAL_DistanceModel(DistanceModelOf(model));
    VXAL_CheckALError("Setting distance model", kUnit, "VXAL_EngineSetFalloffModel", __LINE__);
    g_FalloffModel = model;
    return VXAL_OK;
}
