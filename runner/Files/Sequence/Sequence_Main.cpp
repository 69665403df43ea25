#include "Files/Sequence/Sequence_Main.h"

#include <cstring>

#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Math_Builtins.h"
#include "Files/Room/Room_Main.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Manager.h"
#include "Platform/MemoryManager.h"

int32_t CurrentEventDataMap = -1;

void SequenceManager_PerformRoomEvents(int32_t type, int32_t number) {
    g_SequenceManager.PerformRoomEvents(g_CurrentRoom, type, number);
}
void Sequence_UpdateInstances() { g_SequenceManager.UpdateInstances(g_CurrentRoom); }
void Sequence_DeliverMessages() {
    Sequence_DispatchSpriteMessageEvents();
    Sequence_ClearMessageEvents();
}
namespace {

// The event methods a sequence's event numbers 0 to 6 name; other numbers bind nothing.
const char* const kEventMembers[] = {"event_create", "event_destroy",    "event_clean_up",   "event_step",
                                     "event_step_begin", "event_step_end", "event_async_system"};

// The method of a function with no self, through the "method" built-in; false when it gives none.
bool MethodOf(int32_t function, RValue* method) {
    RValue args[2];
    args[0].flags = 0;
    args[1].flags = 0;
    RValue_InitObject(&args[0], nullptr);
    RValue_InitReal(&args[1], function);
    methodfn::F_method(*method, nullptr, nullptr, 2, args);
    RValue_Release(&args[1]);
    return RValue_Kind(method) == VALUE_OBJECT && method->obj;
}

void PrepareSequence(CSequence* s) {
    for (int32_t b = 0; b < s->eventFunctions.Capacity(); ++b) {
        if (!s->eventFunctions.Occupied(b)) continue;
        const int32_t event = s->eventFunctions.At(b).key;
        if (event < 0 || event > 6) continue;
        RValue method;
        method.flags = 0;
        RValue_InitUndefined(&method);
        if (MethodOf(s->eventFunctions.At(b).value, &method)) {
            s->AddNamedValue(kEventMembers[event], &method, 0);
            GC_WriteBarrier(s, method.obj);
        }
        RValue_Release(&method);
    }
    // Each moment keyframe binds the name of its first key; a keyframe without keys is passed over.
    CKeyFrameStore<CMomentEventKey>* moments = s->momentKeyframes;
    for (int32_t k = 0; moments && k < moments->count; ++k) {
        CMomentEventKey* key = moments->KeyframeAt(k)->GetFirstKey();
        if (!key || !key->scriptName) continue;
        int32_t function = -1;
        if (Function_Find(key->scriptName, &function) && function != -1) {
            RValue* member = VXObjectBase_GetOrAddNamedMember(key, "event");
            RValue_AssignReal(member, -1.0);
            RValue method;
            method.flags = 0;
            RValue_InitUndefined(&method);
            if (MethodOf(function, &method)) {
                RValue_AssignObject(member, method.obj);
                GC_WriteBarrier(key, method.obj);
            }
            RValue_Release(&method);
        }
        MemoryManager_Free(key->scriptName);
        key->scriptName = nullptr;
    }
}

} // namespace

bool Sequence_Prepare() {
    for (int32_t i = 0; i < g_SequenceManager.sequenceCapacity; ++i)
        if (CSequence* s = g_SequenceManager.GetSequence(i)) PrepareSequence(s);
    return true;
}
void Sequence_FreeAll() { Sequence_Free(); }

int32_t Sequence_Count() { return g_SequenceManager.sequenceCapacity; }

int32_t Sequence_Find(const char* name) {
    CSequence* sequence = g_SequenceManager.FindSequenceByName(name);
    return sequence ? sequence->index : -1;
}

bool Sequence_Exists(int32_t index) { return g_SequenceManager.GetSequence(index) != nullptr; }

const char* Sequence_GetName(int32_t index) {
    CSequence* sequence = g_SequenceManager.GetSequence(index);
    return sequence ? sequence->name : nullptr;
}

void Sequence_GetIds(std::vector<int32_t>* ids) { g_SequenceManager.GetIds(ids); }

VXObjectBase* Sequence_GetByIndex(int32_t index) { return g_SequenceManager.GetSequence(index); }
