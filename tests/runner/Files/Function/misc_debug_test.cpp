// Debug output in console-sized pieces, formats, the overlay switches and debug_event's
// command words, reports and debugger events.
#include <string>

#include "Files/Code/VM_Exec.h"
#include "Files/DebugOverlay/DebugOverlay_Main.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/DirectX11/Graphics_PresentM.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Sprite/Sprite_Main.h"
#include "runner/Files/Function/MiscFixture.h"

namespace {

class MiscDebugTest : public MiscTest {
protected:
    void SetUp() override {
        MiscTest::SetUp();
        savedMask = g_DebugOverlayMask;
        g_DebugOverlayMask = 0;
        g_DebugOverlayMinimised = 0;
        g_DebugOverlayScale = 1;
        g_DebugOverlayAlpha = 1;
        g_NoAudio = true; // audio emitters then count as none, without a warning
    }
    void TearDown() override {
        g_DebugOverlayMask = savedMask;
        ErrorOnWarning = false;
        BreakOnError = false;
        VMTraceEnabled = false;
        VMTolerateBadReferences = false;
        g_NoDebug = false;
        g_NoAudio = false;
        MiscTest::TearDown();
    }
    std::vector<std::string> Events() {
        std::vector<std::string> texts;
        for (const DebugEvent& e : Debug_TakeEvents(nullptr)) {
            EXPECT_EQ(e.category, 1);
            texts.push_back(e.text);
        }
        return texts;
    }
    // The struct's members as "name=value" in listing order.
    std::string Members(const RValue& s) {
        std::string out;
        const MemberMap* map = s.obj->m_members;
        for (int32_t k = 0; map && k < map->capacity; ++k)
            if (map->entries[k].hash > 0) out += std::string(Variable_NameOfSlot(map->entries[k].key)) + " ";
        return out;
    }
    uint32_t savedMask = 0;
};

}  // namespace

TEST_F(MiscDebugTest, LongMessagesPrintInPieces) {
    std::string text(3000, 'a');
    text[1022] = 'b';
    text[2999] = 'z';
    Call("show_debug_message", {S(text.c_str())});
    ASSERT_EQ(Printed().size(), 3u);
    EXPECT_EQ(Printed()[0], text.substr(0, 1023));
    EXPECT_EQ(Printed()[1], text.substr(1023, 1023));
    EXPECT_EQ(Printed()[2], text.substr(2046) + "\n");
    EXPECT_EQ(Printed()[2].size(), 955u) << "954 bytes and the line break";
    auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], text.substr(0, 511)) << "the debugger's events are cut at 511";

    struct Case {
        size_t length;
        size_t pieces;
    } cases[] = {{1024, 1}, {1025, 2}, {2046, 2}, {2047, 3}};
    for (const Case& c : cases) {
        Printed().clear();
        Call("show_debug_message", {S(std::string(c.length, 'x').c_str())});
        EXPECT_EQ(Printed().size(), c.pieces) << c.length;
    }
}

TEST_F(MiscDebugTest, FormatsAndValues) {
    struct Case {
        std::vector<RValue*> args;
        const char* printed;
    } cases[] = {
        {{S("{1} then {0}"), R(1), R(2)}, "2 then 1\n"},
        {{S("only {0}")}, "only {0}\n"},
        {{R(2.5)}, "2.50\n"},
        {{R(7), R(8)}, "7\n"},
        {{}, "\n"},
    };
    for (const Case& c : cases) {
        Printed().clear();
        int32_t index = -1;
        Function_Find("show_debug_message", &index);
        std::vector<RValue*> args = c.args;
        Builtin_CallByIndex(nullptr, nullptr, &result.v, static_cast<int32_t>(args.size()), index, args.data());
        ASSERT_EQ(Printed().size(), 1u);
        EXPECT_EQ(Printed()[0], c.printed);
    }
    RValue* values = Undefined();
    RValue_MakeNewArray(values);
    RValue_WriteIndexed(values, S("x"), nullptr, 0);
    RValue_WriteIndexed(values, R(3), nullptr, 1);
    Printed().clear();
    Call("show_debug_message_ext", {S("{0}={1}"), values});
    EXPECT_EQ(Printed().at(0), "x=3\n");
    EXPECT_EQ(ErrorFrom([&] { Call("show_debug_message_ext", {R(1), values}); }),
              "show_debug_message_ext :: argument 0 is not a string");
    EXPECT_EQ(ErrorFrom([&] { Call("show_debug_message_ext", {S("{0}"), R(1)}); }),
              "show_debug_message_ext :: argument 1 is not an array");
    g_NoDebug = true;
    Debug_TakeEvents(nullptr);
    Call("show_debug_message", {S("quiet")});
    EXPECT_TRUE(Events().empty()) << "no debugger events while they are off";
}

TEST_F(MiscDebugTest, OverlaySwitches) {
    Call("show_debug_overlay", {R(1)});
    EXPECT_EQ(g_DebugOverlayMask, 0x40000002u);
    EXPECT_EQ(g_DebugOverlayMinimised, 0x40000002u) << "the FPS window starts collapsed";
    Call("is_debug_overlay_open", {});
    EXPECT_EQ(RValue_Kind(&result.v), VALUE_BOOL);
    EXPECT_EQ(result.v.real, 1);
    Call("show_debug_overlay", {R(1), R(0), R(10), R(-1), R(0), R(2)});
    EXPECT_EQ(g_DebugOverlayMinimised, 0x40000000u) << "expanded";
    EXPECT_EQ(g_DebugOverlayScale, 4.0f);
    EXPECT_EQ(g_DebugOverlayAlpha, 0.0f);
    EXPECT_FALSE(g_DebugOverlayGamepadEnabled);
    EXPECT_EQ(g_DebugOverlayGamepadIndex, 2);
    Call("show_debug_overlay", {R(1), Undefined(), R(NAN)});
    EXPECT_EQ(g_DebugOverlayScale, 0.5f);
    EXPECT_EQ(g_DebugOverlayAlpha, 0.0f) << "kept when not passed";
    EXPECT_TRUE(g_DebugOverlayGamepadEnabled) << "reset on every call";
    EXPECT_EQ(g_DebugOverlayGamepadIndex, -1);
    Call("show_debug_log", {R(1)});
    EXPECT_EQ(g_DebugOverlayMask, 0x40000006u);
    Call("show_debug_log", {R(0)});
    Call("is_debug_overlay_open", {});
    EXPECT_EQ(result.v.real, 0) << "hiding the log hides the overlay";
    Call("show_debug_overlay", {R(0)});
    EXPECT_EQ(g_DebugOverlayMask, 0x2u) << "the window bits stay";
}

TEST_F(MiscDebugTest, CommandWordsMatchTheirPrefixes) {
    struct Case {
        const char* command;
        bool* flag;
        bool expected;
    } cases[] = {
        {"ErrorOnWarni", &ErrorOnWarning, true},   {"BreakOnError", &BreakOnError, true},
        {"VMTraceOn", &VMTraceEnabled, true},      {"VMTraceOff", &VMTraceEnabled, false},
        {"VMBadRefsIgnore", &VMTolerateBadReferences, true}, {"VMBadRefsCrash", &VMTolerateBadReferences, false},
        {"WinPresentRestartOff", &g_PresentRestart, false}, {"WinPresentRestartOn", &g_PresentRestart, true},
        {"WinPresentDoNotWaitOff", &g_PresentDoNotWait, false}, {"WinPresentDoNotWaitOn", &g_PresentDoNotWait, true},
    };
    for (const Case& c : cases) {
        *c.flag = !c.expected;
        Call("debug_event", {S(c.command)});
        EXPECT_EQ(*c.flag, c.expected) << c.command;
        EXPECT_EQ(RValue_Kind(&result.v), VALUE_OBJECT);
    }
    ErrorOnWarning = false;
    BreakIntoDebugger();  // no tracer is attached: nothing happens
    bool tearing = g_AllowTearing;
    g_ForceSwapChainRecreate = false;
    g_DisplayResetCountdown = 0;
    Call("debug_event", {S(tearing ? "WinAllowTearingOff" : "WinAllowTearingOn")});
    EXPECT_NE(g_AllowTearing, tearing);
    EXPECT_TRUE(g_ForceSwapChainRecreate) << "the swap chain is made again";
    EXPECT_EQ(g_DisplayResetCountdown, 1) << "by a display reset at the next frame";
    Call("debug_event", {S(tearing ? "WinAllowTearingOn" : "WinAllowTearingOff")});
    g_ForceSwapChainRecreate = false;
    g_DisplayResetCountdown = 0;

    Debug_TakeEvents(nullptr);
    Call("debug_event", {S("DumpMe"), R(1)});
    EXPECT_NE(Members(result.v).find("totalUsed"), std::string::npos) << "DumpMe is DumpMemory";
    Call("debug_event", {S("Dump")});
    EXPECT_EQ(Members(result.v), "") << "too short for any word";
    Call("debug_event", {S("NoSuchWord %s %d")});
    EXPECT_EQ(Members(result.v), "");
    Call("debug_event", {S("GetUsedMem")});
    RValue* used = VXObjectBase_FindNamedMember(result.v.obj, "usedMem");
    ASSERT_NE(used, nullptr);
    EXPECT_EQ(RValue_Kind(used), VALUE_INT64);
    EXPECT_GT(used->v64, 0);
    auto events = Events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[2], "NoSuchWord %s %d") << "queued verbatim";
}

TEST_F(MiscDebugTest, ResourceCounts) {
    Printed().clear();
    Call("debug_event", {S("ResourceCounts"), R(1)});
    EXPECT_TRUE(Printed().empty()) << "quiet";
    const char* members[] = {"listCount", "listMaxIndex", "listArrayAllocatedSize", "mapCount", "queueCount",
                             "gridCount", "priorityCount", "stackCount", "mpGridCount", "bufferCount",
                             "vertexBufferCount", "surfaceCount", "audioEmitterCount", "partSystemCount",
                             "partEmitterCount", "partTypeCount", "timeSourceCount", "spriteCount", "pathCount",
                             "fontCount", "roomCount", "timelineCount"};
    for (const char* m : members) EXPECT_NE(VXObjectBase_FindNamedMember(result.v.obj, m), nullptr) << m;
    EXPECT_EQ(VXObjectBase_FindNamedMember(result.v.obj, "surfaceMaxIndex"), nullptr);
    EXPECT_EQ(VXObjectBase_FindNamedMember(result.v.obj, "instanceCount"), nullptr) << "no current room";

    Call("debug_event", {S("ResourceCounts")});
    ASSERT_GE(Printed().size(), 2u);
    EXPECT_EQ(Printed()[0], "Resource Counts\n");
    EXPECT_EQ(Printed()[1].rfind("DS Lists: ", 0), 0u);
    ASSERT_EQ(Printed().size(), 1u + 12 + 8);
    EXPECT_EQ(Printed()[13], "Surfaces: 0\n") << "count-only lines come after the indexed ones";
    EXPECT_EQ(Printed()[20], "Timelines: 0\n");

    // Live sprites are counted, emptied slots are not.
    const int32_t first = Sprite_AddEmpty("spr_counted");
    Sprite_AddEmpty(nullptr);
    Sprite_AddEmpty(nullptr);
    Sprite_Delete(first);
    Call("debug_event", {S("ResourceCounts"), R(1)});
    EXPECT_EQ(VXObjectBase_FindNamedMember(result.v.obj, "spriteCount")->real, 2);
    Sprite_FreeAll();
}

TEST_F(MiscDebugTest, InstancesOfTheRoomAndCrashNow) {
    CRoom room;
    g_CurrentRoom = &room;
    int32_t object = DefineObject("obj_listed");
    room.active.Append(NewInstance(100060, object));
    room.active.Append(NewInstance(100061, object));
    CObjectDef* definition = room.active.last->objectDef;
    room.active.last->objectDef = nullptr;
    Printed().clear();
    Call("debug_event", {S("DumpInstances")});
    room.active.last->objectDef = definition;
    ASSERT_EQ(Printed().size(), 2u);
    EXPECT_EQ(Printed()[0], "Instance 0 of type obj_listed\n");
    EXPECT_EQ(Printed()[1], "Instance 1 of unknown type \n");
    Call("debug_event", {S("ResourceCounts"), R(1)});
    RValue* count = VXObjectBase_FindNamedMember(result.v.obj, "instanceCount");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->real, 2);
    g_CurrentRoom = nullptr;
    // The process ends through a fault that the crash reporter catches.
    EXPECT_DEATH(Call("debug_event", {S("CrashNow")}), "");
}
