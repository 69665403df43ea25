// Lists, maps, grids, queues, stacks and priority queues as structures, the destroy cascade and
// what the collector sees through their proxies.
#include <cstring>

#include "runner/Files/Base/GCTestUtil.h"
#include "runner/Files/Support/DsFixture.h"

namespace {

using StructuresTest = DsTest;

RValue I32(int32_t i) {
    RValue v;
    v.flags = 0;
    RValue_InitInt32(&v, i);
    return v;
}

int32_t NewMap() {
    int32_t index = AllocDsMapIndex();
    g_DsMaps.items[index] = new CDS_Map();
    return index;
}

int32_t NewList() {
    int32_t index = AllocDsListIndex();
    g_DsLists.items[index] = new CDS_List();
    return index;
}

RValue Marked(int32_t index, uint32_t mark) {
    RValue v = R(index);
    v.kind |= mark;
    return v;
}

TEST_F(StructuresTest, ListGrowthAndEdits) {
    CDS_List list;
    RValue one = R(1);
    std::vector<int32_t> capacities;
    for (int i = 0; i < 200; ++i) {
        int32_t before = list.m_capacity;
        list.Add(&one);
        if (list.m_capacity != before) capacities.push_back(list.m_capacity);
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{16, 32, 48, 64, 80, 96, 112, 128, 144, 162, 182, 204}));

    CDS_List set;
    set.Set(5, &one, nullptr);
    EXPECT_EQ(set.Size(), 6);
    EXPECT_EQ(set.GetItem(4)->kind, VALUE_REAL);
    EXPECT_EQ(set.GetItem(4)->real, 0.0);
    RValue two = R(2);
    set.Insert(6, &two); // at count: appends
    set.Insert(8, &two);
    set.Insert(-1, &two);
    EXPECT_EQ(set.Size(), 7);
    set.Delete(6);
    EXPECT_EQ(set.Size(), 6);
    EXPECT_EQ(set.m_items[6].kind, VALUE_REAL);
    EXPECT_EQ(set.m_items[6].real, 0.0);
    EXPECT_EQ(set.FindIndex(&two), -1);
    EXPECT_EQ(set.FindIndex(&one), 5);
    EXPECT_EQ(ErrorFrom([&] { set.Set(-1, &one, nullptr); }), "DS_LIST index is negative (-1)\n");
    EXPECT_EQ(ErrorFrom([&] { set.Replace(6, &one); }), "ds_list_replace :: Trying to access an out-of-bounds index [| 6]");
}

TEST_F(StructuresTest, ShufflingOneItemDrawsEightPairs) {
    CDS_List list;
    RValue one = R(1);
    list.Add(&one);
    Random_SetSeed(9);
    list.Shuffle();
    RandomState after;
    Random_SaveState(&after);
    Random_SetSeed(9);
    for (int i = 0; i < 16; ++i) Random_Next32();
    EXPECT_EQ(std::memcmp(&after, &g_RandomState, sizeof after), 0);
    EXPECT_EQ(list.GetItem(0)->real, 1.0);

    // A fixed seed gives a fixed order.
    auto shuffled = [] {
        CDS_List l;
        for (int i = 0; i < 6; ++i) {
            RValue v = R(i);
            l.Add(&v);
        }
        Random_SetSeed(1234);
        l.Shuffle();
        std::vector<double> out;
        for (int i = 0; i < 6; ++i) out.push_back(l.GetItem(i)->real);
        return out;
    };
    EXPECT_EQ(shuffled(), shuffled());
}

TEST_F(StructuresTest, MapOrderAndKeys) {
    CDS_Map map;
    RValue k1 = R(1), k2 = R(2), v = R(0);
    map.Add(&k1, &v);
    map.Add(&k2, &v);
    EXPECT_EQ(map.FindFirst()->key.real, 2.0);
    EXPECT_EQ(map.FindNext(&k2)->key.real, 1.0);
    EXPECT_EQ(map.FindNext(&k1), nullptr);
    EXPECT_EQ(map.FindLast()->key.real, 1.0);
    EXPECT_EQ(map.FindPrevious(&k1)->key.real, 2.0);
    EXPECT_EQ(map.FindPrevious(&k2), nullptr);

    CDS_Map keys;
    RValue three = R(3), threeInt = I32(3), a = R(10), b = R(20);
    EXPECT_TRUE(keys.Add(&three, &a));
    EXPECT_FALSE(keys.Add(&threeInt, &b));
    keys.Set(&threeInt, &b, nullptr);
    EXPECT_EQ(keys.Size(), 1);
    EXPECT_EQ(keys.FindFirst()->key.kind, VALUE_INT32);
    EXPECT_EQ(keys.FindFirst()->value.real, 20.0);
    RValue near = R(3.000000001);
    EXPECT_TRUE(keys.Add(&near, &a)); // other bits, other hash: a second key
    EXPECT_EQ(keys.Size(), 2);

    RValue undef;
    undef.flags = 0;
    RValue_InitUndefined(&undef);
    keys.Set(&undef, &a, nullptr);
    EXPECT_TRUE(keys.Exists(&undef));
    RValue null;
    null.flags = 0;
    null.v64 = 0;
    null.kind = VALUE_NULL;
    EXPECT_EQ(ErrorFrom([&] { keys.Set(&null, &a, nullptr); }), "Illegal key type for ds_map");
}

TEST_F(StructuresTest, CascadesDestroyWhatMarksNameOnce) {
    // A list holding a marked map.
    int32_t map = NewMap();
    int32_t list = NewList();
    RValue mark = Marked(map, DS_MARK_MAP);
    g_DsLists.items[list]->Add(&mark);
    DsList_DestroyIndex(list);
    EXPECT_EQ(g_DsMaps.items[map], nullptr);

    // A map holding itself, and two maps holding each other.
    int32_t self = NewMap();
    RValue key = R(1), selfMark = Marked(self, DS_MARK_MAP);
    g_DsMaps.items[self]->Add(&key, &selfMark);
    int32_t a = NewMap(), b = NewMap();
    RValue toB = Marked(b, DS_MARK_MAP), toA = Marked(a, DS_MARK_MAP);
    g_DsMaps.items[a]->Add(&key, &toB);
    g_DsMaps.items[b]->Add(&key, &toA);
    DsMap_DestroyIndex(self);
    DsMap_DestroyIndex(a);
    EXPECT_EQ(g_DsMaps.items[self], nullptr);
    EXPECT_EQ(g_DsMaps.items[a], nullptr);
    EXPECT_EQ(g_DsMaps.items[b], nullptr);

    // Clearing keeps the holder; a copy shares the marked structures.
    int32_t holder = NewMap(), nested = NewMap();
    RValue toNested = Marked(nested, DS_MARK_MAP);
    g_DsMaps.items[holder]->Add(&key, &toNested);
    int32_t copy = NewMap();
    g_DsMaps.items[copy]->Assign(g_DsMaps.items[holder]);
    EXPECT_EQ(g_DsMaps.items[copy]->FindFirst()->value.kind, VALUE_REAL | DS_MARK_MAP);
    DsMap_DestroyIndex(copy);
    EXPECT_EQ(g_DsMaps.items[nested], nullptr);
    EXPECT_NE(g_DsMaps.items[holder], nullptr);
    g_DsMaps.items[holder]->Clear(); // its mark now names a free slot: skipped
    EXPECT_EQ(g_DsMaps.items[holder]->Size(), 0);
}

TEST_F(StructuresTest, LowestIndexIsReused) {
    int32_t i0 = NewMap(), i1 = NewMap(), i2 = NewMap();
    EXPECT_EQ(i0, 0);
    EXPECT_EQ(i2, 2);
    DsMap_DestroyIndex(i1);
    DsMap_DestroyIndex(i0);
    EXPECT_EQ(NewMap(), 0);
    EXPECT_EQ(NewMap(), 1);
    EXPECT_EQ(g_DsMaps.count, 3);
}

TEST_F(StructuresTest, ArrayHeldOnlyByAStructureSurvivesCollections) {
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind == 0 ? "clear" : "destroy");
        int32_t list = NewList();
        RValue array;
        array.flags = 0;
        RValue_InitUndefined(&array);
        RValue_MakeNewArray(&array);
        GCArrayThing* holder = array.arr->owner;
        g_DsLists.items[list]->Add(&array);
        RValue_Release(&array);
        ASSERT_NE(g_DsLists.items[list]->m_gcProxy, nullptr);
        GC_CollectAll();
        GC_CollectAll();
        EXPECT_TRUE(InTable(holder));
        if (kind == 0) g_DsLists.items[list]->Clear();
        else DsList_DestroyIndex(list);
        GC_CollectAll();
        GC_CollectAll();
        EXPECT_FALSE(InTable(holder));
    }
}

TEST_F(StructuresTest, GridResizeOpsAndAreas) {
    CDS_Grid grid(3, 3);
    RValue seven = R(7);
    grid.StoreCell(0, 0, &seven);
    grid.StoreCell(2, 2, &seven);
    grid.ResizeKeep(4, 4);
    EXPECT_EQ(grid.Cell(0, 0)->real, 7);
    EXPECT_EQ(grid.Cell(2, 2)->real, 7);
    EXPECT_EQ(grid.Cell(3, 3)->real, 0);
    grid.ResizeKeep(2, 2);
    EXPECT_EQ(grid.Cell(0, 0)->real, 7);
    grid.Resize(4, 4);
    EXPECT_EQ(grid.Cell(0, 0)->real, 0);
    grid.Resize(-2, 5);
    EXPECT_EQ(grid.m_width, 0);
    EXPECT_EQ(grid.m_height, 5);
    EXPECT_EQ(grid.m_cells, nullptr);

    // Cell operations.
    CDS_Grid cells(2, 1);
    Value ab, cd, five, three;
    RValue_InitString(&ab.v, "ab");
    RValue_InitString(&cd.v, "cd");
    RValue_InitReal(&five.v, 5);
    RValue_InitReal(&three.v, 3);
    cells.StoreCell(0, 0, &ab.v);
    cells.ApplyToCell(0, DS_CELL_ADD, 0, 0, &cd.v);
    EXPECT_EQ(Text(cells.Cell(0, 0)), "abcd");
    cells.ApplyToCell(0, DS_CELL_MULTIPLY, 0, 0, &three.v);
    EXPECT_EQ(Text(cells.Cell(0, 0)), "abcd");
    cells.ApplyToCell(0, DS_CELL_ADD, 0, 0, &five.v);
    EXPECT_EQ(cells.Cell(0, 0)->real, 5);
    cells.ApplyToCell(0, DS_CELL_ADD, 0, 0, &three.v);
    EXPECT_EQ(cells.Cell(0, 0)->real, 8);
    cells.ApplyToCell(0, DS_CELL_ADD, 2, 0, &three.v); // outside: a message only
    EXPECT_EQ(cells.Cell(1, 0)->real, 0);

    // Regions clip; disks hold the cells within the radius.
    CDS_Grid area(4, 4);
    RValue one = R(1);
    area.ApplyToRegion(DS_CELL_SET, 5, 5, -3, -3, &one);
    Value sum;
    area.GetSum(&sum.v, 0, 0, 3, 3);
    EXPECT_EQ(sum.v.real, 16);
    CDS_Grid disk(4, 4);
    disk.ApplyToDisk(DS_CELL_SET, 1.5, 1.5, 0, &one);
    disk.GetDiskSum(&sum.v, 1.5, 1.5, 3);
    EXPECT_EQ(sum.v.real, 0);
    disk.ApplyToDisk(DS_CELL_SET, 1, 1, 0, &one);
    disk.GetSum(&sum.v, 0, 0, 3, 3);
    EXPECT_EQ(sum.v.real, 1);
    disk.ApplyToDisk(DS_CELL_SET, 1, 1, 1, &one);
    disk.GetSum(&sum.v, 0, 0, 3, 3);
    EXPECT_EQ(sum.v.real, 5);
    EXPECT_EQ(disk.Cell(2, 2)->real, 0);
    disk.ApplyToDisk(DS_CELL_SET, 1e300, -1e300, 1e300, &one); // no coordinate overflows

    // A grid with no rows may be two billion columns wide: nothing walks its columns.
    CDS_Grid wide(2000000000, 0);
    wide.SetAll(&one);
    wide.ApplyToRegion(DS_CELL_SET, 0, 0, INT32_MAX, INT32_MAX, &one);
    wide.ApplyToDisk(DS_CELL_SET, 0, 0, 1e9, &one);
    wide.ResizeKeep(2000000000, 0);
    std::string text = HexText(wide.WriteToString());
    EXPECT_EQ(text, "5B02000000943577" + std::string("00000000"));
    EXPECT_TRUE(wide.ReadFromString(text.c_str(), false));
    EXPECT_EQ(wide.m_width, 2000000000);
}

TEST_F(StructuresTest, GridRegionCopiesOntoItselfWithoutSmearing) {
    for (int shift : {1, -1}) {
        CDS_Grid g(4, 4);
        for (int x = 0; x < 4; ++x)
            for (int y = 0; y < 4; ++y) {
                RValue v = R(10 * x + y);
                g.StoreCell(x, y, &v);
            }
        int from = shift > 0 ? 0 : 1;
        g.ApplyGridRegion(DS_CELL_SET, &g, from, from, from + 2, from + 2, from + shift, from + shift);
        for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y)
                EXPECT_EQ(g.Cell(from + shift + x, from + shift + y)->real, 10 * (from + x) + (from + y)) << shift;
    }
    CDS_Grid g(2, 2);
    g.ApplyGridRegion(DS_CELL_SET, &g, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MAX);
}

TEST_F(StructuresTest, GridStatisticsSearchesAndSort) {
    CDS_Grid g(1, 3);
    Value a;
    RValue_InitString(&a.v, "a");
    RValue three = R(3);
    g.StoreCell(0, 0, &three);
    g.StoreCell(0, 1, &a.v);
    g.StoreCell(0, 2, &three);
    Value best;
    testing::internal::CaptureStdout();
    g.GetMax(&best.v, 0, 0, 0, 2);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(best.v.real, 3);
    EXPECT_NE(out.find("Warning:: ds_grid_get_max called on grid with mix of strings and numerical values"), std::string::npos);
    EXPECT_EQ(ErrorFrom([&] { g.GetSum(&best.v, 0, 0, 0, 2); }).find("incorrect type (string) expecting a Number"),
              std::string("Unknown Function argument 1 ").size());
    Value found;
    RValue four = R(4);
    g.ValueX(&found.v, 0, 0, 0, 2, &four);
    EXPECT_EQ(found.v.real, -1);
    g.ValueExists(&found.v, 0, 0, 0, 2, &four);
    EXPECT_EQ(found.v.real, 0);
    g.ValueY(&found.v, 0, 0, 0, 2, &a.v);
    EXPECT_EQ(found.v.real, 1);

    CDS_Grid rows(2, 3);
    for (int y = 0; y < 3; ++y) {
        RValue key = R(2 - y), tag = R(y);
        rows.StoreCell(0, y, &key);
        rows.StoreCell(1, y, &tag);
    }
    rows.SortColumn(2, 1); // a column past the width: nothing
    EXPECT_EQ(rows.Cell(1, 0)->real, 0);
    rows.SortColumn(0, 1);
    EXPECT_EQ(rows.Cell(1, 0)->real, 2);
    rows.SortColumn(0, -1);
    EXPECT_EQ(rows.Cell(1, 0)->real, 0);
}

TEST_F(StructuresTest, QueueCompaction) {
    CDS_Queue q;
    for (int i = 0; i < 40; ++i) {
        RValue v = R(i);
        q.Enqueue(&v);
    }
    for (int i = 0; i < 20; ++i) EXPECT_EQ(q.Dequeue()->real, i);
    EXPECT_EQ(q.m_head, 20);
    RValue* last = q.Dequeue();
    EXPECT_EQ(last->real, 20); // still holds the dequeued value
    EXPECT_EQ(q.m_head, 0);
    EXPECT_EQ(q.m_tail, 19);
    EXPECT_EQ(q.Head()->real, 21);
    EXPECT_EQ(q.Tail()->real, 39);

    CDS_Queue drained;
    for (int i = 0; i < 17; ++i) {
        RValue v = R(i);
        drained.Enqueue(&v);
    }
    for (int i = 0; i < 17; ++i) drained.Dequeue();
    EXPECT_EQ(drained.m_head, 0);
    EXPECT_EQ(drained.m_tail, 0);
    EXPECT_EQ(drained.Head(), nullptr);
    drained.Clear();
    RValue v = R(1);
    drained.Enqueue(&v);
    EXPECT_EQ(drained.m_capacity, 16);
    EXPECT_EQ(drained.m_tail, 1);
}

TEST_F(StructuresTest, StackAndPriorityOrder) {
    CDS_Stack s;
    EXPECT_EQ(s.Pop(), nullptr);
    for (int i = 1; i <= 3; ++i) {
        RValue v = R(i);
        s.Push(&v);
    }
    EXPECT_EQ(s.Pop()->real, 3);
    EXPECT_EQ(s.Top()->real, 2);

    CDS_Priority p;
    double priorities[] = {5, 9, 9, 1};
    for (int i = 0; i < 4; ++i) {
        RValue value = R(i), priority = R(priorities[i]);
        p.Add(&value, &priority);
    }
    EXPECT_EQ(p.FindMax()->real, 1);
    Value out;
    p.DeleteMax(&out.v);
    EXPECT_EQ(out.v.real, 1);
    EXPECT_EQ(p.m_priorities[0].real, 5);
    EXPECT_EQ(p.m_priorities[1].real, 1);
    EXPECT_EQ(p.m_priorities[2].real, 9);
    RValue absent = R(42), priority = R(0);
    p.ChangePriority(&absent, &priority);
    EXPECT_EQ(p.Size(), 3);
    CDS_Priority empty;
    RValue_AssignUndefined(&out.v);
    empty.DeleteMin(&out.v);
    EXPECT_EQ(out.v.kind, VALUE_REAL);
    EXPECT_EQ(out.v.real, 0);
}

} // namespace
