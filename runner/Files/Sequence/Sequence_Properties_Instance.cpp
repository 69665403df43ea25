// Script properties of sequence instances: what plays, where the head stands, its direction,
// speed and volume, and the instance's state (its evaluation nodes, the room element that shows
// it, the maps of the event being dispatched).
#include <vector>

#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Dispatch.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Keys.h"
#include "Files/Sequence/Sequence_Main.h"
#include "Files/Sequence/Sequence_Manager.h"
#include "Files/Sequence/Sequence_Properties.h"

using namespace seqprop;

namespace {

CSequenceInstance* InstanceOf(CInstance* self) {
    return As<CSequenceInstance>(self, OBJECT_KIND_SEQUENCE_INSTANCE);
}

void GetSequence(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CSequenceInstance* in = InstanceOf(self);
    if (!in || RefuseIndex(&args[0])) return;
    if (CSequence* s = g_SequenceManager.GetSequence(in->sequenceIndex)) RValue_AssignObject(&result, s);
    else RValue_AssignReal(&result, in->sequenceIndex);
}
void SetSequence(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CSequenceInstance* in = InstanceOf(self);
    if (!in || RefuseIndex(&args[1])) return;
    const RValue* value = &args[0];
    CSequence* sequence = nullptr;
    // Refusals are console lines only: the script goes on.
    if (RValue_Kind(value) == VALUE_OBJECT) {
        if (!value->obj) {
            g_DebugConsole.Output("sequence property - invalid sequence specified\n");
            return;
        }
        if (value->obj->m_objectKind != OBJECT_KIND_SEQUENCE) {
            g_DebugConsole.Output("sequence property - specified object is not a sequence\n");
            return;
        }
        sequence = static_cast<CSequence*>(value->obj);
    } else {
        sequence = g_SequenceManager.GetSequence(RValue_ToInt32(value));
        if (!sequence) {
            g_DebugConsole.Output("sequence property - specified sequence does not exist\n");
            return;
        }
    }
    // Only the index changes: head, direction, flags and nodes stay as they are.
    in->sequenceIndex = sequence->index;
    GC_WriteBarrier(in, sequence);
    g_DebugConsole.Output("setting sequence ID %d!!!\n", in->sequenceIndex);
}

void GetHead(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CSequenceInstance* in = InstanceOf(self);
    if (in && !RefuseIndex(&args[0])) RValue_AssignReal(&result, in->headPosition);
}
void SetHead(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CSequenceInstance* in = InstanceOf(self);
    if (!in || RefuseIndex(&args[1])) return;
    auto x = static_cast<float>(RValue_ToReal(&args[0]));
    if (!(x > 0)) x = 0;
    if (CSequence* s = g_SequenceManager.GetSequence(in->sequenceIndex))
        if (!(s->length > x)) x = s->length;
    in->headPosition = x;
    in->prevHeadPosition = x;
}

void GetDirection(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CSequenceInstance* in = InstanceOf(self);
    if (in && !RefuseIndex(&args[0])) RValue_AssignReal(&result, in->headDirection);
}
void SetDirection(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CSequenceInstance* in = InstanceOf(self);
    if (!in || RefuseIndex(&args[1])) return;
    const auto d = static_cast<float>(RValue_ToReal(&args[0]));
    if (d > 0) in->headDirection = 1.0f;
    else if (d < 0) in->headDirection = -1.0f; // 0 and NaN keep the direction
}

void GetSpeedScale(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CSequenceInstance* in = InstanceOf(self);
    if (in && !RefuseIndex(&args[0])) RValue_AssignReal(&result, in->speedScale);
}
void SetSpeedScale(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CSequenceInstance* in = InstanceOf(self);
    if (in && !RefuseIndex(&args[1])) in->speedScale = static_cast<float>(RValue_ToReal(&args[0]));
}

void GetVolume(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CSequenceInstance* in = InstanceOf(self);
    if (in && !RefuseIndex(&args[0])) RValue_AssignReal(&result, in->volume);
}
void SetVolume(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    CSequenceInstance* in = InstanceOf(self);
    if (!in || RefuseIndex(&args[1])) return;
    const auto v = static_cast<float>(RValue_ToReal(&args[0]));
    in->volume = v > 0 ? v : 0.0f;
}

void GetPaused(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CSequenceInstance* in = InstanceOf(self);
    if (in && !RefuseIndex(&args[0])) RValue_AssignReal(&result, in->paused ? 1.0 : 0.0);
}
void GetFinished(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CSequenceInstance* in = InstanceOf(self);
    if (in && !RefuseIndex(&args[0])) RValue_AssignReal(&result, in->finished ? 1.0 : 0.0);
}

void GetActiveTracks(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CSequenceInstance* in = InstanceOf(self);
    if (!in) return;
    std::vector<VXObjectBase*> nodes;
    for (TrackEvalNode* n = in->evalRoot; n; n = n->next) nodes.push_back(n);
    ReadObjectList(result, nodes.data(), static_cast<int32_t>(nodes.size()), &args[0]);
}

bool ShowsInstance(const LayerElement* e, int32_t id) {
    return e && e->kind == LAYER_ELEMENT_SEQUENCE && static_cast<const SequenceElement*>(e)->instanceId == id;
}
void GetElementId(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    CSequenceInstance* in = InstanceOf(self);
    if (!in) return;
    RValue_AssignReal(&result, -1.0);
    if (RefuseIndex(&args[0])) return;
    CRoom* room = g_CurrentRoom;
    if (!room) {
        in->elementID = -1;
        return;
    }
    // The remembered element first; the room is searched again when it no longer shows us.
    if (in->elementID != -1 && ShowsInstance(Layer_FindElement(room, in->elementID, nullptr), in->id)) {
        RValue_AssignReal(&result, in->elementID);
        return;
    }
    for (CRoomLayer* layer = room->layers.list.first; layer; layer = layer->next) {
        for (LayerElement* e = layer->elements.first; e; e = e->next) {
            if (ShowsInstance(e, in->id)) {
                in->elementID = e->id;
                RValue_AssignReal(&result, e->id);
                return;
            }
        }
    }
    in->elementID = -1;
}

// The maps of the event being dispatched, whatever instance they are read through.
void GetAsyncLoad(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    if (InstanceOf(self) && !RefuseIndex(&args[0])) RValue_AssignReal(&result, CurrentAsyncMap);
}
void GetEventData(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    if (InstanceOf(self) && !RefuseIndex(&args[0])) RValue_AssignReal(&result, CurrentEventDataMap);
}

const NativePropertyRow kInstanceRows[] = {
    {"sequence", GetSequence, SetSequence},
    {"headPosition", GetHead, SetHead},
    {"headDirection", GetDirection, SetDirection},
    {"speedScale", GetSpeedScale, SetSpeedScale},
    {"volume", GetVolume, SetVolume},
    {"paused", GetPaused, nullptr},
    {"finished", GetFinished, nullptr},
    {"activeTracks", GetActiveTracks, nullptr},
    {"elementID", GetElementId, nullptr},
    {"async_load", GetAsyncLoad, nullptr},
    {"event_data", GetEventData, nullptr},
};
NativeClassHolder g_InstanceHolder;

} // namespace

const SequenceClassInfo kInstanceClass = {&g_InstanceHolder, "SequenceInstance", "SequenceInstancePrototype",
                                          KW_SEQUENCE_ROWS(kInstanceRows)};
