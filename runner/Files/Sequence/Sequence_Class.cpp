#include "Files/Sequence/Sequence_Class.h"

#include <algorithm>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Run/Run_Command.h"
#include "Files/Sequence/Sequence_Manager.h"
#include "Files/Sequence/Sequence_Properties.h"
#include "Files/Sequence/Sequence_Track.h"
#include "Files/Sound/Audio_Interface.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

const char* const kEventMembers[] = {"event_create",     "event_destroy",   "event_clean_up",
                                     "event_step",       "event_step_begin", "event_step_end",
                                     "event_async_system", "event_broadcast_message"};

CInstance* LiveInstance(int32_t id) { return id >= 0 ? Instance_FindById(id) : nullptr; }

// Lets a game instance go from the sequence: its flags and back-reference cleared.
void Unbind(CInstance* instance) {
    instance->instanceFlags &= ~(INSTANCE_IN_SEQUENCE | INSTANCE_SEQUENCE_TAKEN);
    instance->sequenceInstance = nullptr;
    GC_WriteBarrier(instance, nullptr);
}

} // namespace

CSequence::CSequence() {
    m_objectKind = OBJECT_KIND_SEQUENCE;
    Sequence_SetupClass(this, kSequenceClass);
    for (const char* member : kEventMembers) AddNamedReal(member, -1.0, 0);
    messageEventKeyframes = new CKeyFrameStore<CMessageEventKey>();
    GC_WriteBarrier(this, messageEventKeyframes);
    momentKeyframes = new CKeyFrameStore<CMomentEventKey>();
    GC_WriteBarrier(this, momentKeyframes);
}

CSequence::~CSequence() {
    // A sequence deleted with every other object must not stay in the table.
    SequenceManager& m = g_SequenceManager;
    if (IsMainThread() && index >= 0 && index < m.sequenceCapacity && m.sequences[index] == this) {
        m.sequences[index] = nullptr;
        --m.sequenceCount;
    }
    MemoryManager_Free(name);
}

bool CSequence::Mark(uint32_t* bitmap, int32_t bitCount) {
    if (!VXObjectBase::Mark(bitmap, bitCount)) return false;
    if (messageEventKeyframes) GC_QueueForMark(messageEventKeyframes, false, this);
    if (momentKeyframes) GC_QueueForMark(momentKeyframes, false, this);
    for (CSequenceBaseTrack* t = firstTrack; t; t = t->next) GC_QueueForMark(t, false, this);
    return true;
}

namespace {

void CollectObjects(CSequenceBaseTrack* first, std::vector<int32_t>& out, std::vector<const CSequence*>& walking) {
    for (CSequenceBaseTrack* t = first; t; t = t->next) {
        if (t->type == TRACK_INSTANCE) {
            if (auto* store = static_cast<CSequenceInstanceTrack*>(t)->Store()) {
                for (int32_t k = 0; k < store->count; ++k) {
                    Keyframe<CInstanceTrackKey>* keyframe = store->KeyframeAt(k);
                    for (int32_t b = 0; b < keyframe->channels->Capacity(); ++b) {
                        CInstanceTrackKey* key = keyframe->KeyAt(b);
                        if (key && key->objectIndex != -1 &&
                            std::find(out.begin(), out.end(), key->objectIndex) == out.end())
                            out.push_back(key->objectIndex);
                    }
                }
            }
        } else if (t->type == TRACK_SEQUENCE) {
            if (auto* store = static_cast<CSequenceSequenceTrack*>(t)->Store()) {
                for (int32_t k = 0; k < store->count; ++k) {
                    Keyframe<CSequenceTrackKey>* keyframe = store->KeyframeAt(k);
                    for (int32_t b = 0; b < keyframe->channels->Capacity(); ++b) {
                        CSequenceTrackKey* key = keyframe->KeyAt(b);
                        CSequence* nested = key ? g_SequenceManager.GetSequence(key->sequence) : nullptr;
                        if (!nested || std::find(walking.begin(), walking.end(), nested) != walking.end()) continue;
                        walking.push_back(nested);
                        CollectObjects(nested->firstTrack, out, walking);
                    }
                }
            }
        }
        CollectObjects(t->firstChild, out, walking);
    }
}

} // namespace

int32_t* CSequence::GetObjects(int32_t* count) {
    std::vector<int32_t> found;
    std::vector<const CSequence*> walking{this};
    CollectObjects(firstTrack, found, walking);
    *count = static_cast<int32_t>(found.size());
    if (found.empty()) return nullptr;
    auto* block = static_cast<int32_t*>(
        MemoryManager_Alloc(sizeof(int32_t) * found.size(), __FILE__, __LINE__, false));
    std::copy(found.begin(), found.end(), block);
    return block;
}

CSequenceInstance::CSequenceInstance() {
    m_objectKind = OBJECT_KIND_SEQUENCE_INSTANCE;
    Sequence_SetupClass(this, kInstanceClass);
}

CSequenceInstance::~CSequenceInstance() {
    SequenceManager& m = g_SequenceManager;
    if (IsMainThread() && id >= 0 && id < m.instanceCapacity && m.instances[id] == this) {
        m.instances[id] = nullptr;
        --m.instanceCount;
    }
}

bool CSequenceInstance::Mark(uint32_t* bitmap, int32_t bitCount) {
    if (!VXObjectBase::Mark(bitmap, bitCount)) return false;
    if (CSequence* sequence = g_SequenceManager.GetSequence(sequenceIndex)) GC_QueueForMark(sequence, false, this);
    if (evalRoot) GC_QueueForMark(evalRoot, false, this);
    for (int32_t b = 0; b < trackInstances.Capacity(); ++b) {
        if (!trackInstances.Occupied(b)) continue;
        if (CInstance* instance = LiveInstance(trackInstances.At(b).value.instanceId))
            GC_QueueForMark(instance, false, this);
    }
    return true;
}

void CSequenceInstance::Detach() {
    for (int32_t b = 0; b < audioVoices.Capacity(); ++b) {
        if (!audioVoices.Occupied(b)) continue;
        const SequenceAudioVoice& v = audioVoices.At(b).value;
        if (v.voice >= 0) Audio_SoundStop(v.voice);
        if (Audio_EmitterExists(v.emitter)) Audio_EmitterFree(v.emitter);
    }
    audioVoices.FreeEntries();
    VXObjectBase::Detach();
}

void CSequenceInstance::ReleaseTrackInstances() {
    for (int32_t b = 0; b < trackInstances.Capacity(); ++b) {
        if (!trackInstances.Occupied(b)) continue;
        SequenceTrackInstance& record = trackInstances.At(b).value;
        CInstance* instance = LiveInstance(record.instanceId);
        if (!instance) continue;
        Unbind(instance);
        if (record.owned) Command_DestroyInstance(instance, true);
        record.instanceId = -1;
    }
}

void CSequenceInstance::DestroyParticleSystems() {
    for (int32_t b = 0; b < particleSystems.Capacity(); ++b)
        if (particleSystems.Occupied(b) && particleSystems.At(b).value.systemId != -1)
            ParticleSystem_Destroy(particleSystems.At(b).value.systemId);
    particleSystems.FreeEntries();
}

void CSequenceInstance::DetachTrackInstances() {
    for (int32_t b = 0; b < trackInstances.Capacity(); ++b)
        if (trackInstances.Occupied(b))
            if (CInstance* instance = LiveInstance(trackInstances.At(b).value.instanceId)) Unbind(instance);
}

void Sequence_ObjectsToArray(RValue& result, VXObjectBase* const* objects, int32_t count) {
    RValueArray* record = RValue_MakeNewArray(&result);
    if (!record) return;
    GC_WriteBarrier(GC_CurrentContainer(), record->owner);
    if (count <= 0) return;
    RValueArray_Reserve(record, count);
    record->length = count;
    for (int32_t i = 0; i < count; ++i) {
        RValue* item = &record->items[i];
        item->flags = 0;
        if (objects[i]) RValue_InitObject(item, objects[i]);
        else RValue_InitUndefined(item);
        if (objects[i]) GC_WriteBarrier(record->owner, objects[i]);
    }
}
