#include "VXAL/src/Audio_Buses.h"

#include <memory>

#include "VXAL/src/AudioEmitter.h"
#include "VXAL/src/AudioMixer.h"
#include "VXAL/src/Audio_Emitters.h"
#include "VXAL/src/Effects/FilterEffects.h"
#include "VXAL/src/VXAL_Error.h"

namespace {

uint32_t NullParameter() { return VXAL_SetError(VXAL_ERR_NULL_POINTER, "A given parameter was nullptr\n"); }

uint32_t NoMixer() { return VXAL_SetError(VXAL_ERR_NOT_INITIALISED, "Audio mixer has not been initialised\n"); }

uint32_t NoBus() { return VXAL_SetError(VXAL_ERR_NO_SUCH_OBJECT, "Handle did not map to an existing audio bus\n"); }

uint32_t NoEffect() {
    return VXAL_SetError(VXAL_ERR_NO_SUCH_OBJECT, "Handle did not map to an existing audio effect\n");
}

// The mixer's bus for a handle, or null with the failure's code set.
AudioBus* FindBus(uint32_t handle, uint32_t* code) {
    AudioMixer* mixer = Audio_GetMixer();
    if (!mixer) {
        *code = NoMixer();
        return nullptr;
    }
    AudioBus* bus = mixer->FindBus(handle);
    if (!bus) *code = NoBus();
    return bus;
}

std::shared_ptr<AudioEffect> FindEffect(uint32_t handle, uint32_t* code) {
    AudioMixer* mixer = Audio_GetMixer();
    if (!mixer) {
        *code = NoMixer();
        return nullptr;
    }
    std::shared_ptr<AudioEffect> effect = mixer->FindEffect(handle);
    if (!effect) *code = NoEffect();
    return effect;
}

// Every emitter record (active or not) routed to the bus.
template <typename Fn>
void ForEachEmitterOn(const AudioBus* bus, Fn&& fn) {
    const auto& emitters = Audio_Emitters();
    for (size_t i = 0; i < emitters.size(); ++i) {
        if (emitters[i] && emitters[i]->GetBus() == bus) fn(static_cast<int32_t>(i), emitters[i].get());
    }
}

} // namespace

uint32_t VXAL_BusCreate(uint32_t* handle) {
    if (!handle) return NullParameter();
    AudioMixer* mixer = Audio_GetMixer();
    if (!mixer) return NoMixer();
    *handle = mixer->CreateBus();
    return VXAL_OK;
}

uint32_t VXAL_BusDestroy(uint32_t handle) {
    if (handle == AudioBus::kMainBusId) {
        return VXAL_SetError(VXAL_ERR_NOT_ALLOWED, "Cannot free main audio bus\n");
    }
    // Nothing to free once the mixer is gone.
    if (!Audio_GetMixer()) return VXAL_OK;
    uint32_t code = VXAL_OK;
    if (AudioBus* bus = FindBus(handle, &code)) Audio_GetMixer()->DestroyBus(bus);
    return code;
}

uint32_t VXAL_BusClearEmitters(uint32_t handle) {
    uint32_t code = VXAL_OK;
    AudioBus* bus = FindBus(handle, &code);
    if (!bus) return code;
    if (handle == AudioBus::kMainBusId) {
        return VXAL_SetError(VXAL_ERR_NOT_ALLOWED, "Cannot clear emitters on the main audio bus\n");
    }
    AudioMixer* mixer = Audio_GetMixer();
    ForEachEmitterOn(bus, [mixer](int32_t, AudioEmitter* emitter) { mixer->AttachEmitterToMainBus(emitter); });
    return VXAL_OK;
}

uint32_t VXAL_BusGetEmitterCount(uint32_t handle, int32_t* count) {
    if (!count) return NullParameter();
    uint32_t code = VXAL_OK;
    if (const AudioBus* bus = FindBus(handle, &code)) *count = static_cast<int32_t>(bus->GetEmitters().size());
    return code;
}

uint32_t VXAL_BusGetEmitterIds(uint32_t handle, int32_t* ids) {
    if (!ids) return NullParameter();
    uint32_t code = VXAL_OK;
    const AudioBus* bus = FindBus(handle, &code);
    if (!bus) return code;
    int32_t* out = ids;
    ForEachEmitterOn(bus, [&out](int32_t index, const AudioEmitter* emitter) {
        if (emitter->active) *out++ = index;
    });
    return VXAL_OK;
}

uint32_t VXAL_BusGetParameter(uint32_t handle, int32_t parameter, double* value) {
    if (!value) return NullParameter();
    uint32_t code = VXAL_OK;
    const AudioBus* bus = FindBus(handle, &code);
    if (!bus) return code;
    switch (parameter) {
    case 0: *value = bus->GetBypass() ? 1.0 : 0.0; return VXAL_OK;
    case 1: *value = bus->GetGain(); return VXAL_OK;
    default: return VXAL_SetError(VXAL_ERR_NOT_ALLOWED, "Attempted to get unknown bus parameter\n");
    }
}

uint32_t VXAL_BusSetParameter(uint32_t handle, int32_t parameter, double value) {
    uint32_t code = VXAL_OK;
    AudioBus* bus = FindBus(handle, &code);
    if (!bus) return code;
    switch (parameter) {
    case 0: bus->SetBypass(value != 0.0 ? 1 : 0); return VXAL_OK;
    case 1: bus->SetGain(value); return VXAL_OK;
    default: return VXAL_SetError(VXAL_ERR_NOT_ALLOWED, "Attempted to set unknown bus parameter\n");
    }
}

uint32_t VXAL_BusGetEffect(uint32_t handle, int32_t slot, int32_t* effect) {
    if (!effect) return NullParameter();
    uint32_t code = VXAL_OK;
    const AudioBus* bus = FindBus(handle, &code);
    if (!bus) return code;
    const std::shared_ptr<AudioEffect> held = bus->GetEffect(slot);
    *effect = held ? static_cast<int32_t>(held->GetId()) : -1;
    return VXAL_OK;
}

uint32_t VXAL_BusSetEffect(uint32_t handle, int32_t slot, uint32_t effect) {
    uint32_t code = VXAL_OK;
    AudioBus* bus = FindBus(handle, &code);
    if (!bus) return code;
    std::shared_ptr<AudioEffect> held = FindEffect(effect, &code);
    if (!held) return code;
    bus->SetEffect(slot, std::move(held));
    return VXAL_OK;
}

uint32_t VXAL_BusClearEffect(uint32_t handle, int32_t slot) {
    if (slot > AudioBus::kSlots - 1) {
        return VXAL_SetError(VXAL_ERR_BAD_VALUE, "Attempted to clear a non-existent effect slot\n");
    }
    uint32_t code = VXAL_OK;
    AudioBus* bus = FindBus(handle, &code);
    if (!bus) return code;
    // A negative slot reads as empty.
    const bool wasEmpty = !bus->GetEffect(slot);
    bus->SetEffect(slot, nullptr);
    if (wasEmpty) return VXAL_SetError(VXAL_ERR_NOT_ALLOWED, "Attempted to clear an empty bus slot\n");
    return VXAL_OK;
}

uint32_t VXAL_EffectCreate(int32_t type, const double* parameters, uint32_t* handle) {
    // The effect reads its parameters: a missing array is refused like a missing result.
    if (!parameters || !handle) return NullParameter();
    AudioMixer* mixer = Audio_GetMixer();
    if (!mixer) return NoMixer();
    *handle = mixer->CreateEffect(type, parameters);
    return VXAL_OK;
}

uint32_t VXAL_EffectDestroy(uint32_t handle) {
    if (AudioMixer* mixer = Audio_GetMixer()) mixer->EraseEffect(handle);
    return VXAL_OK;
}

uint32_t VXAL_EffectSetParameter(uint32_t handle, int32_t parameter, double value) {
    uint32_t code = VXAL_OK;
    const std::shared_ptr<AudioEffect> effect = FindEffect(handle, &code);
    if (effect) effect->SetParam(parameter, value);
    return code;
}

uint32_t VXAL_EffectSetSubEffect(uint32_t handle, int32_t slot, uint32_t subEffect) {
    uint32_t code = VXAL_OK;
    const std::shared_ptr<AudioEffect> effect = FindEffect(handle, &code);
    if (!effect) return code;
    // Only an equaliser has bands; an unknown band effect leaves the band empty.
    if (auto* equaliser = dynamic_cast<EQEffect*>(effect.get())) {
        equaliser->SetBand(slot, Audio_GetMixer()->FindEffect(subEffect));
    }
    return VXAL_OK;
}
