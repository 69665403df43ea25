#include "Files/Sound/Audio_BusStruct.h"

#include <cfloat>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Sound/Audio_EffectStruct.h"
#include "Files/Sound/Audio_Interface.h"
#include "VXAL/src/Audio_Buses.h"

namespace {

const AudioParameterRow kBusRows[] = {{"bypass", 0, 1, 0, true}, {"gain", 0, DBL_MAX, 1, false}};

// ---- Script properties ----
// Getters get the element index (ARRAY_INDEX_NONE without one) as their argument; setters get
// the value and then the index. A struct that merely inherits from the bus prototype holds no
// bus, so the hooks do nothing for it.

AudioBusStruct* Bus(CInstance* self) {
    auto* object = reinterpret_cast<VXObjectBase*>(self);
    return object && object->m_objectKind == OBJECT_KIND_AUDIO_BUS ? static_cast<AudioBusStruct*>(object) : nullptr;
}

int32_t IndexArg(const RValue* index) { return static_cast<int32_t>(index->v64); }

// Bypass and gain are asked from the engine, so they read the facade's default once it is gone.
void GetBypass(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    if (AudioBusStruct* bus = Bus(self)) RValue_AssignBool(&result, Audio_BusGetParameter(bus, 0) != 0);
}

void SetBypass(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    if (AudioBusStruct* bus = Bus(self)) bus->SetParameter(0, RValue_ToBool(&args[0]) ? 1 : 0);
}

void GetGain(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    if (AudioBusStruct* bus = Bus(self)) RValue_AssignReal(&result, Audio_BusGetParameter(bus, 1));
}

void SetGain(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    if (AudioBusStruct* bus = Bus(self)) bus->SetParameter(1, RValue_ToReal(&args[0]));
}

bool SlotIndexValid(int32_t i) {
    if (i < kAudioBusSlots) return true;
    RaiseRuntimeError("Invalid index %d for array of size %d.", i, kAudioBusSlots);
    return false;
}

void StoreSlot(RValue* out, AudioEffectStruct* effect, VXObjectBase* container) {
    if (!effect) {
        RValue_AssignUndefined(out);
        return;
    }
    RValue_Release(out);
    RValue_InitObject(out, effect);
    GC_WriteBarrier(container, effect);
}

void GetEffects(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    AudioBusStruct* bus = Bus(self);
    if (!bus) return;
    const int32_t i = IndexArg(&args[0]);
    if (i != ARRAY_INDEX_NONE) {
        if (!SlotIndexValid(i)) return;
        if (i < 0) RValue_AssignUndefined(&result);
        else StoreSlot(&result, bus->effects[i], GC_CurrentContainer());
        return;
    }
    RValueArray* record = NewResultArray(&result);
    if (!record) return;
    ArrayResize(record, kAudioBusSlots);
    for (int32_t k = 0; k < kAudioBusSlots && k < record->length; ++k)
        StoreSlot(&record->items[k], bus->effects[k], record->owner);
}

void SetEffects(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    AudioBusStruct* bus = Bus(self);
    if (!bus) return;
    const int32_t i = IndexArg(&args[1]);
    if (i == ARRAY_INDEX_NONE) {
        RaiseRuntimeError("Cannot overwrite Struct.AudioBus.effects - access elements by index.");
        return;
    }
    if (!SlotIndexValid(i) || i < 0) return;
    const RValue* value = &args[0];
    if (RValue_Kind(value) == VALUE_OBJECT && value->obj && value->obj->m_objectKind == OBJECT_KIND_AUDIO_EFFECT) {
        bus->SetEffect(i, static_cast<AudioEffectStruct*>(value->obj));
    } else if (RValue_Kind(value) == VALUE_UNDEFINED) {
        bus->SetEffect(i, nullptr);
    } else {
        RaiseRuntimeError("Elements in AudioBus.effects must be either of type Struct.AudioEffect or undefined.");
    }
}

const NativePropertyRow kBusProperties[] = {
    {"bypass", GetBypass, SetBypass},
    {"gain", GetGain, SetGain},
    {"effects", GetEffects, SetEffects},
};

NativeClassHolder g_BusClassHolder;

// Guards the registry and the hand-over lists: the collector's thread frees structs while the
// main thread makes and looks them up.
std::mutex g_StructLock;
std::unordered_map<int32_t, AudioBusStruct*> AudioBusRegistry;
std::vector<int32_t> g_HandedOverBuses;
std::vector<int32_t> g_HandedOverEffects;
// Hand-overs are taken only while the engine runs: the handles of a shut-down engine would name
// other objects of the next one.
bool g_TakingHandOvers = false;

AudioBusStruct* MainAudioBusStruct = nullptr;

} // namespace

AudioBusStruct::AudioBusStruct(int32_t busHandle)
    : VXObjectBase(InstanceCapacityHint, VALUE_UNSET), handle(busHandle), values{kBusRows[0].defaultValue,
                                                                                  kBusRows[1].defaultValue} {
    Register(OBJECT_KIND_AUDIO_BUS);
    SetupNativeClass(&g_BusClassHolder, "AudioBus", "AudioBusPrototype", kBusProperties,
                     static_cast<int32_t>(sizeof kBusProperties / sizeof kBusProperties[0]));
}

AudioBusStruct::~AudioBusStruct() {
    // The collector may run this on its own thread: everything shared is read under the lock.
    std::lock_guard<std::mutex> hold(g_StructLock);
    auto it = AudioBusRegistry.find(handle);
    if (it != AudioBusRegistry.end() && it->second == this) AudioBusRegistry.erase(it);
    if (this != MainAudioBusStruct && g_TakingHandOvers) g_HandedOverBuses.push_back(handle);
}

bool AudioBusStruct::Mark(uint32_t* bitmap, int32_t bitCount) {
    if (!VXObjectBase::Mark(bitmap, bitCount)) return false;
    for (AudioEffectStruct* effect : effects)
        if (effect) GC_QueueForMark(effect, false, this);
    return true;
}

void AudioBusStruct::Free(bool keepMap) {
    VXObjectBase::Free(keepMap);
    delete this;
}

void AudioBusStruct::ThreadFree(bool keepMap, GCHandBackLists* batch) {
    VXObjectBase::ThreadFree(keepMap, batch);
    delete this;
}

AudioEffectStruct* AudioBusStruct::GetEffect(int32_t slot) const {
    return slot >= 0 && slot < kAudioBusSlots ? effects[slot] : nullptr;
}

void AudioBusStruct::SetEffect(int32_t slot, AudioEffectStruct* effect) {
    if (slot < 0 || slot >= kAudioBusSlots) return;
    const auto bus = static_cast<uint32_t>(handle);
    int32_t current = -1;
    Audio_CheckError(VXAL_BusGetEffect(bus, slot, &current));
    if (current >= 0) {
        Audio_CheckError(VXAL_BusClearEffect(bus, slot));
        // An engine effect no struct holds (the runner never makes one) is destroyed all the same.
        if (!effects[slot] || !effects[slot]->RemoveEngineEffect(current))
            VXAL_EffectDestroy(static_cast<uint32_t>(current));
    }
    effects[slot] = effect;
    if (!effect) return;
    GC_WriteBarrier(this, effect);
    VXAL_BusSetEffect(bus, slot, static_cast<uint32_t>(effect->CreateEngineEffect()));
}

void AudioBusStruct::SetParameter(int32_t index, double value) {
    if (index < 0 || index > 1) return;
    values[index] = AudioParameter_Clamp(kBusRows[index], value);
    Audio_BusSetParameter(this, index, values[index]);
}

const AudioParameterRow* AudioBusStruct::GetParameterTable(int32_t* count) {
    *count = 2;
    return kBusRows;
}

AudioBusStruct* Audio_CreateBusStruct() {
    uint32_t handle = static_cast<uint32_t>(-1);
    if (Audio_CheckError(VXAL_BusCreate(&handle)) != 0) return nullptr;
    auto* bus = new AudioBusStruct(static_cast<int32_t>(handle));
    std::lock_guard<std::mutex> hold(g_StructLock);
    AudioBusRegistry[bus->handle] = bus;
    return bus;
}

void Audio_ForgetBusStruct(int32_t handle) {
    std::lock_guard<std::mutex> hold(g_StructLock);
    AudioBusRegistry.erase(handle);
}

AudioBusStruct* Audio_FindBusStruct(int32_t handle) {
    if (MainAudioBusStruct && MainAudioBusStruct->handle == handle) return MainAudioBusStruct;
    std::lock_guard<std::mutex> hold(g_StructLock);
    auto it = AudioBusRegistry.find(handle);
    return it == AudioBusRegistry.end() ? nullptr : it->second;
}

void Audio_CreateMainBusStruct() {
    auto* bus = new AudioBusStruct(0);
    GC_AddToKeepAlive(bus);
    std::lock_guard<std::mutex> hold(g_StructLock);
    MainAudioBusStruct = bus;
    g_TakingHandOvers = true;
}

AudioBusStruct* GetMainAudioBusStruct() { return MainAudioBusStruct; }

void AudioStructs_HandOverEffect(int32_t handle) {
    std::lock_guard<std::mutex> hold(g_StructLock);
    if (g_TakingHandOvers) g_HandedOverEffects.push_back(handle);
}

void AudioStructs_DestroyHandedOver() {
    std::vector<int32_t> buses, effects;
    {
        std::lock_guard<std::mutex> hold(g_StructLock);
        buses.swap(g_HandedOverBuses);
        effects.swap(g_HandedOverEffects);
    }
    if (AudioInterfaceState != 1) return;
    // Buses first: a dead bus's slots may still hold effects that died with it.
    for (int32_t bus : buses) Audio_BusDestroy(bus);
    for (int32_t effect : effects) VXAL_EffectDestroy(static_cast<uint32_t>(effect));
}

void AudioStructs_Shutdown() {
    AudioStructs_DestroyHandedOver();
    std::lock_guard<std::mutex> hold(g_StructLock);
    g_TakingHandOvers = false;
    g_HandedOverBuses.clear();
    g_HandedOverEffects.clear();
    AudioBusRegistry.clear();
    // The struct itself lives on until the collector frees everything at shutdown; a restart
    // makes a new one for the new engine.
    MainAudioBusStruct = nullptr;
}
