// Sequence events: message keyframes become "sequence event" async maps each followed by a
// Broadcast Message pass (preceded by the sequences' broadcast methods), moment methods run after
// them with the sequence instance as self, and the sequences' event methods by room.
#include <gtest/gtest.h>

#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_Dispatch.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Manager.h"
#include "Files/Sequence/Sequence_Track.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"
#include "SequenceTestUtil.h"
#include "runner/Files/Run/CommandFixture.h"

namespace {

std::vector<std::string>* g_Log = nullptr;

std::string MapText(const char* key) {
    CDS_Map* map = GetDsMap(CurrentAsyncMap);
    if (!map) return "<no map>";
    RValue k;
    k.flags = 0;
    RValue_InitString(&k, key);
    MapEntry* e = map->Find(&k);
    RValue_Release(&k);
    if (!e) return "<none>";
    if (RValue_Kind(&e->value) == VALUE_STRING) return RValue_StringOrEmpty(&e->value);
    return std::to_string(static_cast<int>(RValue_ToReal(&e->value)));
}

VXObjectBase* g_Self = nullptr;
RValue& Broadcast(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    g_Self = reinterpret_cast<VXObjectBase*>(self);
    g_Log->push_back("sequence broadcast " + MapText("message"));
    return result;
}
RValue& MomentA(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    g_Log->push_back(std::string("moment a ") + (reinterpret_cast<VXObjectBase*>(self) == g_Self ? "instance" : "?"));
    return result;
}
RValue& MomentB(CInstance*, CInstance*, RValue& result, int, RValue**) {
    g_Log->push_back("moment b");
    return result;
}
RValue& StepMethod(CInstance*, CInstance*, RValue& result, int, RValue**) {
    g_Log->push_back("sequence step");
    return result;
}

void SetMethod(VXObjectBase* object, const char* member, CompiledFunction function) {
    RValue method;
    method.flags = 0;
    RValue_InitMethod(&method, function, nullptr);
    object->AddNamedValue(member, &method, 0);
    RValue_Release(&method);
}

class SequenceEvents : public CommandTest {
protected:
    CSequence* sequence = nullptr;
    SequenceElement* element = nullptr;
    int32_t listener = -1;

    void SetUp() override {
        CommandTest::SetUp();
        g_Log = &events;
        GameSpeed_SetFPS(60);
        TestObject spec = TestObject::WithFlags("listener", 0, -1, -1);
        spec.handlers.push_back({7, 76, [this](CInstance* self, CInstance*) {
                                     events.push_back("broadcast " + std::to_string(self->id) + " " + MapText("event_type") +
                                                      " " + MapText("element_id") + " " + MapText("message"));
                                     // Made during the pass: it does not receive this pass.
                                     if (self->id == first) Command_CreateInstanceDepth(listener, 0, 0, 0, nullptr, nullptr);
                                 }});
        listener = Object_Define(std::move(spec));
        ObjectLists_Build();
        first = Command_CreateInstanceDepth(listener, 0, 0, 0, nullptr, nullptr)->id;

        sequence = g_SequenceManager.CreateSequence();
        sequence->length = 60;
        sequence->playbackSpeed = 1;
        sequence->playbackSpeedType = 1;
        auto* message = new CMessageEventKey();
        message->channel = 0;
        message->SetMessageCount(2);
        message->messages[0] = MemoryManager_Strdup("one");
        message->messages[1] = MemoryManager_Strdup("two");
        sequence->messageEventKeyframes->AddKeyframe(1, 1, false, false, ChannelMap({message}));
        const std::pair<float, CompiledFunction> moments[] = {{1.0f, MomentA}, {0.5f, MomentB}};
        for (auto [frame, function] : moments) {
            auto* moment = new CMomentEventKey();
            moment->channel = 0;
            SetMethod(moment, "event", function);
            sequence->momentKeyframes->AddKeyframe(frame, 1, false, false, ChannelMap({moment}));
        }
        SetMethod(sequence, "event_broadcast_message", Broadcast);
        SetMethod(sequence, "event_step", StepMethod);

        CRoomLayer* layer = Layer_Create(g_CurrentRoom, 0, "Sequences", LAYER_KIND_ROOM);
        element = Layer_NewSequenceElement();
        element->sequence = sequence->index;
        Layer_AddElement(g_CurrentRoom, layer, element, true);
        events.clear();
    }
    void TearDown() override {
        Sequence_Free();
        CommandTest::TearDown();
        SequenceTrackStack_Free();
        g_Log = nullptr;
    }
    int32_t first = -1;
};

TEST_F(SequenceEvents, MessagesBroadcastThenMomentsRunWithTheInstanceAsSelf) {
    g_SequenceManager.UpdateInstances(g_CurrentRoom); // head 0 -> 1: passes the moment at 0.5
    EXPECT_EQ(events, std::vector<std::string>{"moment b"});
    events.clear();
    g_SequenceManager.UpdateInstances(g_CurrentRoom); // 1 -> 2: the message and the moment at 1
    const std::string id = std::to_string(element->id);
    const std::string who = std::to_string(first);
    EXPECT_EQ(events, (std::vector<std::string>{
                          "sequence broadcast one",
                          "broadcast " + who + " sequence event " + id + " one",
                          "sequence broadcast two",
                          "broadcast " + who + " sequence event " + id + " two",
                          "broadcast " + std::to_string(first + 1) + " sequence event " + id + " two",
                          "moment a instance",
                      }));
    EXPECT_EQ(CurrentAsyncMap, -1);
    EXPECT_EQ(g_Self, g_SequenceManager.GetInstance(element->instanceId));
    EXPECT_EQ(CountMatchingInstances(listener), 3) << "one made in each pass, not receiving that pass";
    g_SequenceManager.UpdateInstances(g_CurrentRoom);
    events.clear();
    g_SequenceManager.UpdateInstances(g_CurrentRoom);
    EXPECT_TRUE(events.empty()) << "nothing passed between 3 and 4";
}

TEST_F(SequenceEvents, RoomEventsSkipPausedInstances) {
    g_SequenceManager.PerformRoomEvents(g_CurrentRoom, 3, 0);
    EXPECT_EQ(events, std::vector<std::string>{"sequence step"});
    g_SequenceManager.PerformRoomEvents(g_CurrentRoom, 3, 7);
    g_SequenceManager.PerformRoomEvents(g_CurrentRoom, 0, 0); // create is not a room event
    EXPECT_EQ(events.size(), 1u);
    g_SequenceManager.GetInstance(element->instanceId)->Pause();
    g_SequenceManager.PerformRoomEvents(g_CurrentRoom, 3, 0);
    EXPECT_EQ(events.size(), 1u);
}

} // namespace
