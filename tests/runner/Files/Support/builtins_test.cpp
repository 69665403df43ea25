// The ds_* built-ins: registration, handles, results, nesting marks, the grid accessors with
// checks on and off, values leaving structures, and the asynchronous maps.
#include <string>

#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/Run/Run_Dispatch.h"
#include "Files/Support/Support_Stream.h"
#include "runner/Files/Support/DsFixture.h"

namespace {

class BuiltinsTest : public DsTest {
protected:
    // A handle made by a create built-in.
    void Create(const char* name, Value& handle, std::vector<const RValue*> args = {}) {
        Ds(name, handle, args);
        ASSERT_EQ(handle.v.kind, VALUE_REF) << name;
    }
    double RealOf(const char* name, std::vector<const RValue*> args) {
        Value out;
        Ds(name, out, args);
        return out.v.kind == VALUE_REAL ? out.v.real : -999;
    }
    std::string ErrorOf(const char* name, std::vector<const RValue*> args) {
        Value out;
        return ErrorFrom([&] { Ds(name, out, args); });
    }
};

TEST_F(BuiltinsTest, RegistersTheFamilyInOrder) {
    int32_t first = -1, last = -1;
    ASSERT_TRUE(Function_Find("ds_set_precision", &first));
    ASSERT_TRUE(Function_Find("ds_map_secure_load_buffer", &last));
    EXPECT_EQ(last - first + 1, 137);
    const char* expected[] = {"ds_set_precision", "ds_exists", "ds_list_create"};
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(g_BuiltinFunctions[first + i].name, expected[i]);
    EXPECT_STREQ(g_BuiltinFunctions[first + 53].name, "ds_grid_create");
    EXPECT_STREQ(g_BuiltinFunctions[first + 94].name, "ds_stack_create");
    EXPECT_STREQ(g_BuiltinFunctions[first + 132].name, "ds_priority_find_max");
    EXPECT_STREQ(g_BuiltinFunctions[first + 133].name, "ds_map_secure_save");
}

TEST_F(BuiltinsTest, HandlesAreCheckedByKindAndRange) {
    Value list, map;
    Create("ds_list_create", list);
    Create("ds_map_create", map);
    EXPECT_EQ(ErrorOf("ds_list_size", {&map.v}), "ds_list_size argument 1 incorrect type (ds_map) expecting a ds_list");
    Value undef;
    EXPECT_EQ(ErrorOf("ds_list_size", {&undef.v}), "ds_list_size argument 1 incorrect type (undefined) expecting a ds_list");
    Real zero(0), minus(-1);
    Str two("2"), abc("abc");
    EXPECT_EQ(RealOf("ds_list_size", {&zero.v}), 0);
    EXPECT_EQ(ErrorOf("ds_list_size", {&minus.v}), "ds_list_size argument 1 invalid reference to (ds_list) - requested -1 max is 1");
    EXPECT_EQ(ErrorOf("ds_list_size", {&two.v}), "ds_list_size argument 1 invalid reference to (ds_list) - requested 2 max is 1");
    EXPECT_NE(ErrorOf("ds_list_size", {&abc.v}).find("expecting a Number (VXGI32)"), std::string::npos);

    // ds_exists never raises.
    Real t1(1), t2(2), t7(7), three(3);
    auto exists = [&](const RValue* h, const RValue* t) {
        Value out;
        Ds("ds_exists", out, {h, t});
        EXPECT_EQ(out.v.kind, VALUE_BOOL);
        return out.v.real != 0;
    };
    EXPECT_FALSE(exists(&undef.v, &t1.v));
    EXPECT_FALSE(exists(&list.v, &t1.v));
    EXPECT_TRUE(exists(&list.v, &t2.v));
    EXPECT_TRUE(exists(&map.v, &t1.v));
    EXPECT_FALSE(exists(&three.v, &t2.v));
    EXPECT_FALSE(exists(&map.v, &t7.v));

    // Create, destroy, create reuses the index; the stale handle names the new structure.
    Value out, again;
    Ds("ds_list_destroy", out, {&list.v});
    Ds("ds_list_destroy", out, {&list.v}); // nothing the second time
    Create("ds_list_create", again);
    EXPECT_EQ(HandleIndex(again), HandleIndex(list));
    EXPECT_TRUE(exists(&list.v, &t2.v));
    testing::internal::CaptureStdout();
    Ds("ds_map_destroy", out, {&map.v});
    Ds("ds_map_destroy", out, {&map.v});
    EXPECT_NE(testing::internal::GetCapturedStdout().find("ds_map_destroy::Attempting to destroy a dsmap that is already null at index 0"),
              std::string::npos);
    Real far(5);
    EXPECT_NE(ErrorOf("ds_map_destroy", {&far.v}).find("invalid reference to (ds_map) - requested 5 max is 1"), std::string::npos);
    Value stack;
    Create("ds_stack_create", stack);
    Ds("ds_stack_destroy", out, {&stack.v});
    EXPECT_NE(ErrorOf("ds_stack_destroy", {&stack.v}).find("invalid reference to (ds_stack)"), std::string::npos);
    Real precision(-0.5);
    Ds("ds_set_precision", out, {&precision.v});
    EXPECT_EQ(g_DsPrecision, 0.5);
}

TEST_F(BuiltinsTest, MapAndListResults) {
    Value map, list;
    Create("ds_map_create", map);
    Create("ds_list_create", list);
    Str key("k");
    Real one(1), two(2), minus(-1), ten(10);
    EXPECT_EQ(RealOf("ds_map_add", {&map.v, &key.v, &one.v}), 1);
    EXPECT_EQ(RealOf("ds_map_add", {&map.v, &key.v, &two.v}), 0);
    EXPECT_EQ(RealOf("ds_map_replace", {&map.v, &key.v, &two.v}), 1);
    Str fresh("fresh");
    EXPECT_EQ(RealOf("ds_map_replace", {&map.v, &fresh.v, &one.v}), 0);
    EXPECT_EQ(RealOf("ds_map_set_post", {&map.v, &key.v, &ten.v}), 2);
    Str newer("newer");
    EXPECT_EQ(RealOf("ds_map_set_post", {&map.v, &newer.v, &ten.v}), 10);

    Value out;
    testing::internal::CaptureStdout();
    Ds("ds_list_set", out, {&list.v, &minus.v, &one.v});
    EXPECT_NE(testing::internal::GetCapturedStdout().find("LIST 0 index is negative (-1)"), std::string::npos);
    EXPECT_EQ(ErrorOf("ds_list_set_post", {&list.v, &minus.v, &one.v}), "DS_LIST index is negative (-1)\n");
    Ds("ds_list_set", out, {&list.v, &ten.v, &one.v});
    EXPECT_EQ(RealOf("ds_list_size", {&list.v}), 11);
    Real past(20);
    EXPECT_EQ(RealOf("ds_list_mark_as_list", {&list.v, &past.v}), -1);
    Ds("ds_list_is_list", out, {&list.v, &past.v});
    EXPECT_EQ(out.v.kind, VALUE_UNDEFINED);
    Ds("ds_list_add", out, {&list.v});
    EXPECT_EQ(RealOf("ds_list_size", {&list.v}), 11);

    // Nesting: the handle comes back without marks; destroying the holder destroys the nested map.
    Value nested, holder;
    Create("ds_map_create", nested);
    Create("ds_map_create", holder);
    Str child("child");
    Ds("ds_map_add_map", out, {&holder.v, &child.v, &nested.v});
    Ds("ds_map_is_map", out, {&holder.v, &child.v});
    EXPECT_EQ(out.v.kind, VALUE_BOOL);
    EXPECT_EQ(out.v.real, 1);
    Ds("ds_map_find_value", out, {&holder.v, &child.v});
    EXPECT_EQ(out.v.kind, VALUE_REF);
    EXPECT_EQ(out.v.v64, nested.v.v64);
    EXPECT_EQ(ErrorOf("ds_map_replace_map", {&holder.v, &child.v, &holder.v}), "Unable to use same map for replace");
    Ds("ds_map_destroy", out, {&holder.v});
    EXPECT_EQ(g_DsMaps.items[HandleIndex(nested)], nullptr);
    Value gone;
    Create("ds_list_create", gone);
    Ds("ds_list_destroy", out, {&gone.v});
    EXPECT_EQ(ErrorOf("ds_map_replace_list", {&map.v, &child.v, &gone.v}), "Invalid list index for value");

    // Keys into an array that already holds two items.
    Value small, keys;
    Create("ds_map_create", small);
    for (double k : {1.0, 2.0, 3.0}) {
        Real kv(k);
        Ds("ds_map_add", out, {&small.v, &kv.v, &kv.v});
    }
    Value array;
    RValue_MakeNewArray(&array.v);
    RValue_InitReal(RValue_ArrayElementForWrite(&array.v, 1), 9);
    Ds("ds_map_keys_to_array", keys, {&small.v, &array.v});
    ASSERT_EQ(RValue_Kind(&keys.v), VALUE_ARRAY);
    EXPECT_EQ(keys.v.arr->length, 5);
    EXPECT_EQ(keys.v.arr->items[2].real, 2); // bucket order: 2.0 (6), then 3.0, then 1.0 (22)
    EXPECT_EQ(ErrorOf("ds_map_keys_to_array", {&small.v, &one.v}), "expected array got number\n");

    Real sixteen(16), none(0);
    Value m16, m0;
    Create("ds_map_create", m16, {&sixteen.v});
    Create("ds_map_create", m0, {&none.v});
    EXPECT_EQ(g_DsMaps.items[HandleIndex(m16)]->m_table->mask, 15);
    EXPECT_EQ(g_DsMaps.items[HandleIndex(m0)]->m_table->mask, 255);
}

TEST_F(BuiltinsTest, ValuesLeavingStructures) {
    Value stack, queue, priority, out;
    Create("ds_stack_create", stack);
    Create("ds_queue_create", queue);
    Create("ds_priority_create", priority);
    Real one(1), two(2), three(3);
    Ds("ds_stack_push", out, {&stack.v, &one.v, &two.v, &three.v});
    EXPECT_EQ(RealOf("ds_stack_pop", {&stack.v}), 3);
    Ds("ds_queue_enqueue", out, {&queue.v, &one.v, &two.v, &three.v});
    EXPECT_EQ(RealOf("ds_queue_dequeue", {&queue.v}), 1);
    EXPECT_EQ(RealOf("ds_queue_tail", {&queue.v}), 3);
    EXPECT_EQ(RealOf("ds_priority_delete_max", {&priority.v}), 0);
    Ds("ds_priority_find_max", out, {&priority.v});
    EXPECT_EQ(out.v.kind, VALUE_UNDEFINED);
    Str first("first"), second("second");
    Ds("ds_priority_add", out, {&priority.v, &first.v, &two.v});
    Ds("ds_priority_add", out, {&priority.v, &second.v, &two.v});
    Ds("ds_priority_delete_max", out, {&priority.v});
    EXPECT_EQ(Text(&out.v), "first");

    // A popped string keeps the structure's reference: it outlives the structure.
    Value popped, dequeued;
    {
        Value made;
        RValue_SetString(&made.v, "kept");
        Ds("ds_stack_push", out, {&stack.v, &made.v});
        Ds("ds_queue_enqueue", out, {&queue.v, &made.v});
        Ds("ds_queue_clear", out, {&queue.v});
        Ds("ds_queue_enqueue", out, {&queue.v, &made.v});
    }
    Ds("ds_stack_pop", popped, {&stack.v});
    Ds("ds_queue_dequeue", dequeued, {&queue.v});
    Ds("ds_stack_destroy", out, {&stack.v});
    Ds("ds_queue_destroy", out, {&queue.v});
    EXPECT_EQ(Text(&popped.v), "kept");
    EXPECT_EQ(Text(&dequeued.v), "kept");
    EXPECT_EQ(popped.v.str->refCount, 2);

    // The third argument of ds_priority_read is a bool, of ds_queue_read an int32.
    Value p2, q2, text;
    Create("ds_priority_create", p2);
    Create("ds_queue_create", q2);
    Real point7(0.7);
    Str legacyPriority(("F7010000" + std::string("01000000") + "00000000" + "0000000000000000" + "01000000" + "41" +
                        "00000000" + "0000000000000000" + "01000000" + "42")
                           .c_str());
    Ds("ds_priority_read", out, {&p2.v, &legacyPriority.v, &point7.v});
    Ds("ds_priority_find_max", text, {&p2.v});
    EXPECT_EQ(Text(&text.v), "B");
}

TEST_F(BuiltinsTest, GridAccessorsWithAndWithoutChecks) {
    Value grid, out;
    Real zero(0), five(5), minusOne(-1), one(1), two(2), seven(7), nine(9);
    Create("ds_grid_create", grid, {&zero.v, &five.v});
    EXPECT_EQ(ErrorOf("ds_grid_create", {&minusOne.v, &five.v}), "ds_grid_create :: invalid ds_grid size (-1, 5)");
    Ds("ds_grid_destroy", out, {&grid.v});
    Create("ds_grid_create", grid, {&two.v, &two.v});

    testing::internal::CaptureStdout();
    Ds("ds_grid_get", out, {&grid.v, &two.v, &zero.v});
    EXPECT_EQ(out.v.kind, VALUE_UNDEFINED);
    Ds("ds_grid_set_post", out, {&grid.v, &zero.v, &two.v, &seven.v});
    EXPECT_EQ(out.v.kind, VALUE_UNDEFINED);
    std::string warnings = testing::internal::GetCapturedStdout();
    EXPECT_NE(warnings.find("Grid 0, index out of bounds reading [2,0] - size is [2,2]"), std::string::npos);
    EXPECT_NE(warnings.find("Grid 0, index out of bounds writing [0,2] - size is [2,2]"), std::string::npos);
    Ds("ds_grid_set", out, {&grid.v, &one.v, &one.v, &seven.v});
    EXPECT_EQ(RealOf("ds_grid_set_post", {&grid.v, &one.v, &one.v, &nine.v}), 7);
    EXPECT_EQ(RealOf("ds_grid_set_pre", {&grid.v, &one.v, &one.v, &five.v}), 5);

    Value fast;
    Fast_ds_grid_get(&fast.v, 0, -1, 0);
    EXPECT_EQ(fast.v.kind, VALUE_UNDEFINED);
    EXPECT_EQ(Fast_ds_grid_get(&fast.v, 0, 1, 1)->real, 5);

    // Release mode: the unchecked forms stay silent and never reach outside the cells.
    SetRuntimeChecks(false);
    Real far(1000000), huge(2147483647);
    testing::internal::CaptureStdout();
    EXPECT_EQ(RealOf("ds_grid_get", {&grid.v, &one.v, &one.v}), 5);
    Ds("ds_grid_get", out, {&grid.v, &far.v, &minusOne.v});
    EXPECT_EQ(out.v.kind, VALUE_UNDEFINED);
    Ds("ds_grid_set", out, {&grid.v, &huge.v, &huge.v, &seven.v});
    Fast_ds_grid_set(0, -1, 3, &seven.v);
    Fast_ds_grid_set(12345, 0, 0, &seven.v);
    Fast_ds_grid_get(&fast.v, 12345, 0, 0);
    Fast_ds_grid_get(&fast.v, 0, 1000000, 0);
    EXPECT_EQ(fast.v.kind, VALUE_UNDEFINED);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    Ds("ds_grid_destroy", out, {&grid.v});
    EXPECT_NE(ErrorOf("ds_grid_get", {&grid.v, &one.v, &one.v}).find("invalid reference to (ds_grid)"), std::string::npos);
    SetRuntimeChecks(true);
    EXPECT_EQ(ErrorFrom([&] { Fast_ds_grid_set(12345, 0, 0, &seven.v); }), "Data structure with index does not exist.");

    EXPECT_EQ(ErrorOf("ds_grid_to_mp_grid", {&zero.v, &zero.v}), "ds_grid_to_mp_grid :: Invalid source or destination grid");
}

int32_t FinishedWithMap(HTTP_REQ_CONTEXT*, void*, int32_t* asyncMap) {
    *asyncMap = BuildDsMap(1, "status", 0.0, nullptr);
    return 62;
}

TEST_F(BuiltinsTest, AsynchronousEventsGetTheirMapsForTheEventOnly) {
    auto* progress = new HTTP_REQ_CONTEXT("http://example.invalid/", 0, FinishedWithMap, nullptr, nullptr, true);
    progress->m_State = eAsync_Receiving;
    HandleAsyncRequests();
    EXPECT_EQ(g_DsMaps.count, 2); // the header map and the progress map
    EXPECT_EQ(DsMap_CountLive(nullptr, nullptr), 1) << "only the header map is left";
    EXPECT_EQ(CurrentAsyncMap, -1);
    progress->m_State = eAsync_Finished;
    HandleAsyncRequests();
    EXPECT_EQ(AsyncRequest_Count(), 0);
    EXPECT_EQ(DsMap_CountLive(nullptr, nullptr), 0);
    EXPECT_EQ(CurrentAsyncMap, -1);
}

} // namespace

namespace {

TEST_F(BuiltinsTest, HelpersForOtherSubsystems) {
    int32_t map = BuildDsMap(3, "id", 4.0, nullptr, "url", 0.0, "http://x/", "id", 9.0, nullptr);
    CDS_Map* built = GetDsMap(map);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->Size(), 2);
    Str id("id"), url("url");
    EXPECT_EQ(built->Find(&id.v)->value.real, 4); // the first triple wins
    EXPECT_EQ(Text(&built->Find(&url.v)->value), "http://x/");
    EXPECT_TRUE(DsMap_AddBool(map, "ok", true));
    EXPECT_TRUE(DsMap_AddRealChecked(map, "ok", 2)); // present: nothing added, still true
    EXPECT_FALSE(DsMap_AddBool(map, nullptr, true));
    EXPECT_FALSE(DsMap_AddRealChecked(77, "x", 1));
    EXPECT_TRUE(DsMap_AddString(map, "s", "text"));
    EXPECT_FALSE(DsMap_AddReal(map, "s", 1));
    EXPECT_FALSE(DsMap_AddInt64(99, "i", 1)); // no map: nothing, no crash
    EXPECT_EQ(built->Size(), 4);

    int32_t list = DsList_Create();
    DsList_AddInt64(list, 5);
    DsList_AddMap(list, map);
    EXPECT_EQ(g_DsLists.items[list]->GetItem(1)->kind, VALUE_REAL | DS_MARK_MAP);
    int32_t maxIndex = 0, slots = 0;
    EXPECT_EQ(DsList_CountLive(&maxIndex, &slots), 1);
    EXPECT_EQ(maxIndex, 0);
    DsList_Clear(list); // the marked map goes with it
    EXPECT_EQ(GetDsMap(map), nullptr);
    EXPECT_EQ(DsMap_CountLive(&maxIndex, &slots), 0);
    EXPECT_EQ(maxIndex, -1);
    EXPECT_EQ(slots, 1);

    testing::internal::CaptureStdout();
    DestroyDsMap(map, false);
    DestroyDsMap(map, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "DestroyDsMap Attempting to destroy map that has already been destroyed 0\n");
    EXPECT_EQ(ErrorFrom([] { GetDsList(42); }), "Data structure with index does not exist.");

    Value grid;
    Fast_ds_grid_create(&grid.v, 2, 2);
    FreeAllDataStructures();
    EXPECT_EQ(g_DsLists.items[list], nullptr);
    EXPECT_EQ(g_DsGrids.items[0], nullptr);
    EXPECT_EQ(g_DsGrids.count, 1);
    EXPECT_EQ(CurrentAsyncMap, -1);
}

TEST(MessageBox, WithoutADisplayGoesToStandardErrorUnderTheCaption) {
    Window_SetCaption("Kiln");
    testing::internal::CaptureStderr();
    EXPECT_EQ(ShowMessageBoxUTF8("Failed"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Kiln: Failed\n");
    Window_SetCaption("");
}

} // namespace
