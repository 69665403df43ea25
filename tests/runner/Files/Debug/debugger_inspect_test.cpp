// The debugger's inspection support: the breakpoint table and its break words, value records,
// the paged data-structure dumps, the debugger's writes, globals and instance dumps, and
// debug_get_callstack.
#include <gtest/gtest.h>

#include "Files/Base/Instance_Class.h"
#include "Files/Base/GCObjects_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Misc.h"
#include "runner/Files/Debug/DebuggerFixture.h"

using dbgtest::Out;
using dbgtest::Reader;

namespace {

uint32_t WordAt(const uint8_t* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
}

} // namespace

TEST_F(DebuggerTest, BreakpointTableKeepsTheFirstConditionAndArmsOnlyWhatItHolds) {
    alignas(4) uint8_t code[16] = {1, 0, 0, 0x80, 2, 0, 0, 0x80, 3, 0, 0, 0x80, 4, 0, 0, 0x80};
    uint8_t first = 1, second = 2;
    Debug_SetBreakpoint(code + 4, 1, &first);
    Debug_SetBreakpoint(code + 4, 1, &second);
    ASSERT_NE(Debug_FindBreakpoint(code + 4), nullptr);
    EXPECT_EQ(Debug_FindBreakpoint(code + 4)->condition, &first);
    Debug_ClearBreakpoint(code + 8); // no breakpoint there: nothing changes
    Debug_SetBreakpoint(code + 12, 0, nullptr);

    Debug_ArmBreakpoints();
    EXPECT_EQ(WordAt(code + 4), VMBreakWord);
    EXPECT_EQ(WordAt(code + 12), VMBreakWord);
    EXPECT_EQ(WordAt(code + 8), 0x80000003u);
    Debug_DisarmBreakpoints();
    EXPECT_EQ(WordAt(code + 4), 0x80000002u);
    EXPECT_EQ(WordAt(code + 12), 0x80000004u);

    // Withdrawn: arming plants nothing, disarming still restores.
    g_DebugLink.skipBreakpoint = true;
    Debug_ArmBreakpoints();
    EXPECT_EQ(WordAt(code + 4), 0x80000002u);
    g_DebugLink.skipBreakpoint = false;
    Debug_ArmBreakpoints();
    g_DebugLink.skipBreakpoint = true;
    Debug_DisarmBreakpoints();
    EXPECT_EQ(WordAt(code + 12), 0x80000004u);
    g_DebugLink.skipBreakpoint = false;

    Debug_ClearBreakpoint(code + 4);
    EXPECT_EQ(Debug_FindBreakpoint(code + 4), nullptr);
    Debug_ClearBreakpoints();
}

TEST_F(DebuggerTest, AFullTableIgnoresFurtherBreakpoints) {
    std::vector<uint32_t> code(300, 0x80000000u);
    auto* bytes = reinterpret_cast<uint8_t*>(code.data());
    for (int32_t i = 0; i < 300; ++i) Debug_SetBreakpoint(bytes + 4 * i, 0, nullptr);
    EXPECT_NE(Debug_FindBreakpoint(bytes + 4 * 254), nullptr);
    EXPECT_EQ(Debug_FindBreakpoint(bytes + 4 * 255), nullptr);
    Debug_ClearBreakpoints();
}

TEST_F(DebuggerTest, ValueRecordsCarryTheWholeKindWordAndTheirPayload) {
    Out out;
    RValue real;
    real.flags = 0;
    RValue_InitReal(&real, 2.5);
    real.kind |= 0x10000000u; // bits above the kind go out as they are
    RValue text;
    text.flags = 0;
    RValue_InitString(&text, "hi");
    RValue nullText;
    nullText.flags = 0;
    nullText.kind = VALUE_STRING;
    nullText.str = nullptr;
    RValue i32;
    i32.flags = 0;
    RValue_InitInt32(&i32, -7);
    RValue unset;
    unset.flags = 0;
    RValue_InitUnset(&unset);
    for (RValue* v : {&real, &text, &nullText, &i32, &unset}) RValue_WriteToDebugBuffer(v, &out);
    RValue_Release(&text);

    Reader r(out.Bytes());
    EXPECT_EQ(r.U32(), 0x10000000u);
    EXPECT_EQ(r.F64(), 2.5);
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.Text(), "hi");
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.Text(), "<null>");
    EXPECT_EQ(r.U32(), 7u);
    EXPECT_EQ(r.S32(), -7);
    EXPECT_EQ(r.U32(), 0xFFFFFFu);
    EXPECT_EQ(r.Left(), 0u);
}

TEST_F(DebuggerTest, ListAndGridDumpsPage) {
    const int32_t list = dbgtest::MakeList(120);
    struct Case {
        int32_t start;
        uint32_t count;
        double first;
    } cases[] = {{-1, 0, -1}, {100, 20, 100}, {130, 0, -1}, {0, 50, 0}, {120, 0, -1}};
    for (const Case& c : cases) {
        Out out;
        GetDSList(&out, list, c.start);
        Reader r(out.Bytes());
        EXPECT_EQ(r.U32(), 120u) << c.start;
        EXPECT_EQ(r.U32(), c.count) << c.start;
        if (c.count) {
            EXPECT_EQ(r.U32(), 0u);
            EXPECT_EQ(r.F64(), c.first) << c.start;
        }
    }
    Out missing;
    GetDSList(&missing, list + 1, 0);
    EXPECT_EQ(Reader(missing.Bytes()).U32(), 0xFFFFFFFFu);

    const int32_t small = dbgtest::MakeGrid(20, 20), big = dbgtest::MakeGrid(21, 20);
    for (auto [grid, start, columns] : {std::tuple{small, -1, 20u}, {big, -1, 0u}, {big, 3, 1u}, {big, 21, 0u}}) {
        Out out;
        GetDSGrid(&out, grid, start);
        Reader r(out.Bytes());
        r.Skip(8);
        EXPECT_EQ(r.U32(), columns);
        EXPECT_EQ(r.Left(), static_cast<size_t>(columns) * 20 * 12);
    }
}

TEST_F(DebuggerTest, DebuggerWritesCheckTheirTargetAndStoreTheValue) {
    const int32_t grid = dbgtest::MakeGrid(3, 2), list = dbgtest::MakeList(2);
    RValue text;
    text.flags = 0;
    RValue_InitString(&text, "set");
    EXPECT_TRUE(Debug_SetDsGridCell(grid, 2, 1, &text));
    EXPECT_EQ(RValue_StringOrEmpty(g_DsGrids.items[grid]->Cell(2, 1)), std::string("set"));
    EXPECT_FALSE(Debug_SetDsGridCell(grid, 3, 0, &text));
    EXPECT_FALSE(Debug_SetDsGridCell(grid, 0, -1, &text));
    EXPECT_TRUE(Debug_SetDsListItem(list, 1, &text));
    EXPECT_EQ(RValue_StringOrEmpty(g_DsLists.items[list]->GetItem(1)), std::string("set"));
    EXPECT_FALSE(Debug_SetDsListItem(list, 2, &text));
    EXPECT_FALSE(Debug_SetDsListItem(list + 5, 0, &text));
    EXPECT_FALSE(Debug_SetDsStackItem(0, 0, &text));
    RValue_Release(&text);
}

TEST_F(DebuggerTest, GlobalsLeaveOutMethodsAndContainersAndNameUnsentSlots) {
    ASSERT_TRUE(Load(".unit init\n push.d 5\n conv.d.v\n pop.v.v global.score\n push.d 0\n conv.d.v\n ret.v\n"));
    Value out;
    Exec("init", &out.v);
    auto* container = new GCObjectContainer();
    RValue holder;
    holder.flags = 0;
    RValue_InitObject(&holder, container);
    const int32_t boxSlot = Variable_SlotForName("box");
    RValue_Assign(GlobalObject->GetOrAddOwnMember(boxSlot), &holder);

    Out dump;
    DebugSentNameLimit = 0;
    Debug_WriteGlobals(&dump, true);
    Reader r(dump.Bytes());
    const uint32_t count = r.U32();
    bool sawScore = false;
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t index = r.S32();
        std::string name;
        if (index == -1) name = r.Text();
        const uint32_t kind = r.U32();
        EXPECT_NE(kind & 0xFFFFFFu, static_cast<uint32_t>(VALUE_OBJECT)) << name;
        if (kind == VALUE_REAL || kind == VALUE_INT32) r.Skip(kind == VALUE_REAL ? 8 : 4);
        if (name == "score") sawScore = true;
    }
    EXPECT_TRUE(sawScore);
    Out off;
    Debug_WriteGlobals(&off, false);
    EXPECT_EQ(off.Bytes().size(), 4u);
}

TEST_F(DebuggerTest, InstanceWithoutPathOrTimelineDumpsTheirDefaults) {
    auto* instance = new CInstance(100123);
    instance->x = 4;
    Out out;
    Debug_WriteInstance(&out, instance);
    const std::vector<uint8_t> bytes = out.Bytes();
    auto field = [&](int row) {
        Reader r(bytes);
        r.Skip(static_cast<size_t>(row - 1) * 4);
        return r;
    };
    EXPECT_EQ(field(1).U32(), 100123u);
    EXPECT_EQ(field(3).F32(), 4.0f);
    EXPECT_EQ(field(35).S32(), -1);
    EXPECT_EQ(field(36).F32(), 0.0f);
    EXPECT_EQ(field(39).F32(), 1.0f);
    EXPECT_EQ(field(57).U32(), 0u); // no physics body
    EXPECT_EQ(field(75).S32(), -1);
    EXPECT_EQ(field(77).F32(), -1.0f);
    EXPECT_EQ(field(78).F32(), -1.0f);
}

TEST_F(DebuggerTest, CallstackBuiltinListsTheCompiledFunctionsInnermostFirst) {
    int32_t id = -1;
    if (!Function_Find("debug_get_callstack", &id)) Misc_RegisterBuiltins();
    Value none, zero, two;
    RValue depth0;
    depth0.flags = 0;
    RValue_InitReal(&depth0, 0);
    Call("debug_get_callstack", &none.v, 0, nullptr);
    ASSERT_EQ(RValue_Kind(&none.v), static_cast<uint32_t>(VALUE_ARRAY));
    EXPECT_EQ(none.v.arr->length, 1);
    EXPECT_EQ(none.v.arr->items[0].real, 0.0);

    StackTraceScope outer("kwl_Script_outer", 4);
    StackTraceScope inner("kwl_Script_inner", -1);
    Call("debug_get_callstack", &zero.v, 1, &depth0);
    EXPECT_EQ(zero.v.arr->length, 1);
    Call("debug_get_callstack", &two.v, 0, nullptr);
    ASSERT_EQ(two.v.arr->length, 3);
    EXPECT_EQ(RValue_StringOrEmpty(&two.v.arr->items[0]), std::string("kwl_Script_inner"));
    EXPECT_EQ(RValue_StringOrEmpty(&two.v.arr->items[1]), std::string("kwl_Script_outer:5"));
    EXPECT_EQ(RValue_Kind(&two.v.arr->items[2]), static_cast<uint32_t>(VALUE_REAL));
}
