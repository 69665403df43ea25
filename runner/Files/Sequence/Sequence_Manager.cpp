#include "Files/Sequence/Sequence_Manager.h"

#include <cstring>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_SequenceServices.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sequence/AnimCurve_Class.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sound/Audio_Interface.h"
#include "Platform/MemoryManager.h"

SequenceManager g_SequenceManager;

extern int32_t g_LayerIdFloor;

namespace {

// The first free slot of a table (doubling from 1 when full), or -1.
template <typename T>
int32_t TakeSlot(T**& slots, int32_t& count, int32_t& capacity) {
    if (count == capacity) {
        const int32_t grown = capacity ? capacity * 2 : 1;
        slots = static_cast<T**>(MemoryManager_Realloc(slots, sizeof(T*) * static_cast<size_t>(grown), __FILE__, __LINE__, false));
        for (int32_t i = capacity; i < grown; ++i) slots[i] = nullptr;
        capacity = grown;
    }
    for (int32_t i = 0; i < capacity; ++i) {
        if (slots[i]) continue;
        ++count;
        return i;
    }
    return -1;
}

template <typename T>
void ReleaseSlot(T** slots, int32_t& count, int32_t capacity, T* object) {
    if (!object) return;
    for (int32_t i = 0; i < capacity; ++i) {
        if (slots[i] != object) continue;
        slots[i] = nullptr;
        --count;
        break;
    }
    GC_RemoveFromKeepAlive(object);
}

template <typename T>
void FreeTable(T**& slots, int32_t& count, int32_t& capacity) {
    for (int32_t i = 0; i < capacity; ++i)
        if (slots[i]) GC_RemoveFromKeepAlive(slots[i]);
    MemoryManager_Free(slots);
    slots = nullptr;
    count = capacity = 0;
}

template <typename T>
T* Discard(T* object) {
    GCObjectTable::Remove(object);
    delete object;
    return nullptr;
}

} // namespace

CSequence* SequenceManager::CreateSequence() {
    auto* sequence = new CSequence();
    const int32_t slot = TakeSlot(sequences, sequenceCount, sequenceCapacity);
    if (slot < 0) return Discard(sequence);
    sequences[slot] = sequence;
    sequence->index = slot;
    GC_AddToKeepAlive(sequence);
    return sequence;
}

CSequenceInstance* SequenceManager::CreateInstance() {
    auto* instance = new CSequenceInstance();
    const int32_t slot = TakeSlot(instances, instanceCount, instanceCapacity);
    if (slot < 0) return Discard(instance);
    instances[slot] = instance;
    instance->id = slot;
    GC_AddToKeepAlive(instance);
    return instance;
}

CSequence* SequenceManager::GetSequence(int32_t index) const {
    return index >= 0 && index < sequenceCapacity ? sequences[index] : nullptr;
}

CSequenceInstance* SequenceManager::GetInstance(int32_t id) const {
    return id >= 0 && id < instanceCapacity ? instances[id] : nullptr;
}

CSequence* SequenceManager::FindSequenceByName(const char* name) const {
    for (int32_t i = 0; name && i < sequenceCapacity; ++i)
        if (sequences[i] && sequences[i]->name && std::strcmp(sequences[i]->name, name) == 0) return sequences[i];
    return nullptr;
}

bool SequenceManager::Contains(const CSequence* sequence) const {
    for (int32_t i = 0; sequence && i < sequenceCapacity; ++i)
        if (sequences[i] == sequence) return true;
    return false;
}

void SequenceManager::DestroySequence(CSequence* sequence) { ReleaseSlot(sequences, sequenceCount, sequenceCapacity, sequence); }

void SequenceManager::DestroyInstance(CSequenceInstance* instance) {
    if (!instance) return;
    instance->ReleaseTrackInstances();
    for (int32_t b = 0; b < instance->audioVoices.Capacity(); ++b) {
        if (!instance->audioVoices.Occupied(b)) continue;
        SequenceAudioVoice& v = instance->audioVoices.At(b).value;
        if (!Audio_EmitterExists(v.emitter)) continue;
        if (v.voice >= 0) Audio_SoundStop(v.voice);
        Audio_EmitterFree(v.emitter);
        v.voice = -1;
        v.emitter = -1;
    }
    instance->DestroyParticleSystems();
    ReleaseSlot(instances, instanceCount, instanceCapacity, instance);
}

void SequenceManager::GetIds(std::vector<int32_t>* ids) const {
    // Every occupied slot: after a destroy the count no longer bounds the occupied slots.
    for (int32_t i = 0; i < sequenceCapacity; ++i)
        if (sequences[i]) ids->push_back(i);
}

void SequenceManager::FreeAll() {
    FreeTable(sequences, sequenceCount, sequenceCapacity);
    FreeTable(instances, instanceCount, instanceCapacity);
}

void SequenceManager::ResetSequences(int32_t n) {
    FreeTable(sequences, sequenceCount, sequenceCapacity);
    if (n <= 0) return;
    sequences = static_cast<CSequence**>(
        MemoryManager_Alloc(sizeof(CSequence*) * static_cast<size_t>(n), __FILE__, __LINE__, true));
    sequenceCount = sequenceCapacity = n;
}

void SequenceManager::CreateRoomElements(CRoom* room, const int32_t* list) {
    const int32_t n = list ? list[0] : 0;
    if (n <= 0) return;
    CRoomLayer* layer = Layer_Create(room, 0, "Sequence", LAYER_KIND_ROOM);
    if (layer->id > g_LayerIdFloor) g_LayerIdFloor = layer->id;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t index = list[1 + i];
        if (index < 0 || index >= sequenceCount || !GetSequence(index)) continue;
        SequenceElement* element = Layer_NewSequenceElement();
        element->sequence = index;
        element->instanceId = -1;
        element->x = element->y = 0;
        Layer_AddElement(room, layer, element, false);
    }
}

void Sequence_Free() {
    g_SequenceManager.FreeAll();
    g_AnimCurveManager.FreeAll();
}

void SequenceManager_CreateRoomElements(CRoom* room, uint32_t sequenceList) {
    if (!sequenceList) return;
    uint32_t count = 0;
    if (!Image_ReadU32(sequenceList, &count)) {
        g_OutputConsole.Output("A room's sequence list lies outside the file\n");
        return;
    }
    const auto n = static_cast<int32_t>(count);
    if (n <= 0) return;
    if (!Image_InRange(sequenceList + 4ull, 4ull * static_cast<uint64_t>(n))) {
        g_OutputConsole.Output("A room's sequence list lies outside the file\n");
        return;
    }
    std::vector<int32_t> list(static_cast<size_t>(n) + 1);
    std::memcpy(list.data(), g_GameData + sequenceList, 4 * list.size());
    g_SequenceManager.CreateRoomElements(room, list.data());
}
