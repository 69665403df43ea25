#include "Files/Code/Code_Compiled.h"
#include "runner/RuntimeFixture.h"

namespace {

class ArrayTest : public RuntimeTest {};

// An array value of the given reals, written under the current owner token.
void MakeArray(Value& out, std::initializer_list<double> items) {
    int32_t i = 0;
    for (double d : items) RValue_AssignReal(RValueArray_ElementForWrite(&out.v, i++), d);
}

TEST_F(ArrayTest, CopyOnWriteUnderAnotherOwner) {
    CowArrayMode = true;
    CowOwnerToken = 1;
    Value b;
    MakeArray(b, {10, 20});
    Value a;
    RValue_Assign(&a.v, &b.v);
    EXPECT_EQ(a.v.arr, b.v.arr);
    EXPECT_EQ(b.v.arr->refCount, 2);

    CowOwnerToken = 2; // another function writes through its copy
    RValue_AssignReal(RValueArray_ElementForWrite(&a.v, 0), 1);
    EXPECT_NE(a.v.arr, b.v.arr);
    EXPECT_EQ(a.v.arr->refCount, 1);
    EXPECT_EQ(a.v.arr->ownerToken, 2);
    EXPECT_EQ(b.v.arr->refCount, 1);
    EXPECT_EQ(b.v.arr->items[0].real, 10);
    EXPECT_EQ(a.v.arr->items[0].real, 1);
    EXPECT_EQ(a.v.arr->items[1].real, 20);
}

TEST_F(ArrayTest, CopyOnWriteWithTheOwnTokenWritesInPlace) {
    CowArrayMode = true;
    CowOwnerToken = 5;
    Value b;
    MakeArray(b, {10, 20});
    Value a;
    RValue_Assign(&a.v, &b.v);
    RValue_AssignReal(RValueArray_ElementForWrite(&a.v, 0), 1);
    EXPECT_EQ(a.v.arr, b.v.arr);
    EXPECT_EQ(b.v.arr->items[0].real, 1);
}

TEST_F(ArrayTest, WithoutCopyOnWriteEveryHolderSharesWrites) {
    Value b;
    MakeArray(b, {10, 20});
    Value a;
    RValue_Assign(&a.v, &b.v);
    CowOwnerToken = 9;
    RValue_WriteIndexed(&a.v, &b.v.arr->items[1], nullptr, 0);
    EXPECT_EQ(a.v.arr, b.v.arr);
    EXPECT_EQ(b.v.arr->items[0].real, 20);
}

TEST_F(ArrayTest, GrowingExposesZerosAndLeftovers) {
    Value v;
    MakeArray(v, {1, 2});
    RValue_AssignReal(RValueArray_ElementForWrite(&v.v, 5), 6);
    ASSERT_EQ(v.v.arr->length, 6);
    EXPECT_GE(v.v.arr->capacity, 6);
    for (int i = 2; i <= 4; ++i) {
        EXPECT_EQ(v.v.arr->items[i].kind, VALUE_REAL);
        EXPECT_EQ(v.v.arr->items[i].real, 0.0);
    }
    // Items a shrinking built-in left beyond a shortened length are within the capacity: a
    // growth within it exposes them as they were left, and only new storage reads as zero.
    for (int i = 3; i < 6; ++i) {
        RValue_Release(&v.v.arr->items[i]);
        RValue_InitUndefined(&v.v.arr->items[i]);
    }
    v.v.arr->length = 3;
    RValue_AssignReal(RValueArray_ElementForWrite(&v.v, 5), 7);
    EXPECT_EQ(v.v.arr->length, 6);
    for (int i = 3; i <= 4; ++i) EXPECT_EQ(v.v.arr->items[i].kind, VALUE_UNDEFINED);
    const int32_t capacity = v.v.arr->capacity;
    RValue_AssignReal(RValueArray_ElementForWrite(&v.v, capacity + 2), 8);
    for (int i = 6; i < capacity + 2; ++i) {
        EXPECT_EQ(v.v.arr->items[i].kind, VALUE_REAL);
        EXPECT_EQ(v.v.arr->items[i].real, 0.0);
    }
}

// Whichever path writes, filling an array one index at a time keeps the length exact and
// reallocates a logarithmic number of times: the capacity grows by half, never past 3/2 of the
// length it was grown for.
TEST_F(ArrayTest, FillingByIndexGrowsTheCapacityGeometrically) {
    struct Path {
        const char* name;
        void (*write)(Value& array, int32_t i);
    };
    const Path paths[] = {
        {"ElementForWrite", [](Value& a, int32_t i) { RValue_AssignReal(RValueArray_ElementForWrite(&a.v, i), i); }},
        {"WriteIndexed",
         [](Value& a, int32_t i) {
             Value x;
             RValue_InitReal(&x.v, i);
             RValue_WriteIndexed(&a.v, &x.v, nullptr, i);
         }},
        {"ReadIndexed for a growing write",
         [](Value& a, int32_t i) {
             Value reference;
             RValue_ReadIndexed(&reference.v, &a.v, nullptr, i, true, true);
             reference.v.kind = VALUE_UNDEFINED; // the reference holds nothing
         }},
    };
    constexpr int32_t kCount = 10000;
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        Value a;
        int reallocations = 0;
        int32_t capacity = 0;
        for (int32_t i = 0; i < kCount; ++i) {
            path.write(a, i);
            ASSERT_EQ(a.v.arr->length, i + 1);
            if (a.v.arr->capacity != capacity) {
                ++reallocations;
                capacity = a.v.arr->capacity;
                ASSERT_LE(static_cast<int64_t>(capacity) * 2, static_cast<int64_t>(i + 1) * 3);
            }
        }
        EXPECT_LE(reallocations, 30); // exact sizing would take 10000
    }
}

TEST_F(ArrayTest, NegativeIndexStoresNothing) {
    Value v, x;
    MakeArray(v, {1, 2});
    RValue_InitReal(&x.v, 7);
    RValue_WriteIndexed(&v.v, &x.v, nullptr, -1);
    EXPECT_TRUE(g_ArrayIndexError.occurred);
    EXPECT_EQ(g_ArrayIndexError.index, -1);
    EXPECT_EQ(g_ArrayIndexError.length, 2);
    EXPECT_EQ(g_ArrayIndexError.minusOne, -1);
    EXPECT_EQ(v.v.arr->length, 2);
    EXPECT_EQ(RValueArray_ElementForWrite(&v.v, -1), nullptr);
}

TEST_F(ArrayTest, ElementReadErrors) {
    Value v, number;
    MakeArray(v, {1, 2, 3});
    EXPECT_EQ(ErrorFrom([&] { RValue_ArrayElement(&v.v, 3); }), "index out of bounds request 3 maximum size is 3");
    EXPECT_EQ(RValue_ArrayElement(&v.v, 2)->real, 3);
    RValue_InitReal(&number.v, 1);
    EXPECT_EQ(ErrorFrom([&] { RValue_ArrayElement(&number.v, 0); }), "trying to index variable that is not an array");
    Value out;
    EXPECT_EQ(ErrorFrom([&] { RValue_ReadIndexed(&out.v, &number.v, nullptr, 0, false, false); }),
              "trying to index a variable which is not an array");
    ErrorSuppressed = true;
    EXPECT_EQ(RValue_ArrayElement(&number.v, 0), &number.v);
    EXPECT_EQ(RValue_ArrayElement(&v.v, -1), nullptr);
    ErrorSuppressed = false;

    Value unset;
    RValue_InitUnset(&unset.v);
    EXPECT_EQ(ErrorFrom([&] { RValue_PeekArrayElement(&unset.v, 0); }), "ARRAY argument is unset");
    EXPECT_EQ(RValue_PeekArrayElement(&v.v, 9), nullptr);
    EXPECT_EQ(RValue_PeekArrayElement(&number.v, 0), nullptr);
}

TEST_F(ArrayTest, ReadIndexedOutOfRangeFillsTheErrorRecord) {
    Value v, out;
    MakeArray(v, {1});
    EXPECT_FALSE(RValue_ReadIndexed(&out.v, &v.v, nullptr, 4, false, false));
    EXPECT_TRUE(g_ArrayIndexError.occurred);
    EXPECT_EQ(g_ArrayIndexError.index, 4);
    EXPECT_EQ(g_ArrayIndexError.length, 1);
    EXPECT_EQ(out.v.kind, VALUE_REAL);
    EXPECT_EQ(out.v.real, 0.0);
    EXPECT_TRUE(RValue_ReadIndexed(&out.v, &v.v, nullptr, 0, false, false));
    EXPECT_EQ(out.v.real, 1.0);
}

TEST_F(ArrayTest, IndexedWriteGivesAnElementReferenceToANestedArray) {
    Value v, out;
    MakeArray(v, {1});
    ASSERT_TRUE(RValue_ReadIndexed(&out.v, &v.v, nullptr, 2, true, true));
    EXPECT_EQ(v.v.arr->length, 3);
    ASSERT_EQ(out.v.kind, VALUE_PTR);
    EXPECT_EQ(out.v.flags, ElementReferenceStamp);
    EXPECT_EQ(out.v.ptr, &v.v.arr->items[2]);
    EXPECT_EQ(RValue_Kind(&v.v.arr->items[2]), VALUE_ARRAY);
    EXPECT_EQ(CurrentElementOwner, v.v.arr->owner);
    out.v.kind = VALUE_UNDEFINED; // the reference holds nothing
}

TEST_F(ArrayTest, ImmutableArraysRefuseWrites) {
    Value v, x;
    MakeArray(v, {1});
    v.v.arr->flags |= ARRAY_FLAG_IMMUTABLE;
    RValue_InitReal(&x.v, 2);
    EXPECT_EQ(ErrorFrom([&] { RValue_WriteIndexed(&v.v, &x.v, nullptr, 0); }), "Unable to write to immutable array");
    EXPECT_EQ(v.v.arr->items[0].real, 1);
    ErrorSuppressed = true; // with errors suppressed the write goes on
    RValue_WriteIndexed(&v.v, &x.v, nullptr, 0);
    EXPECT_EQ(v.v.arr->items[0].real, 2);
}

TEST_F(ArrayTest, SourceInsideTheSameArraySurvivesReallocation) {
    Value v;
    MakeArray(v, {0});
    RValue_SetString(&v.v.arr->items[0], "kept");
    // From a pool block to a heap block, then a heap block resized by the heap (moved, under the
    // sanitizers' allocator).
    for (int32_t i : {1000, 50000}) {
        RValue_WriteIndexed(&v.v, &v.v.arr->items[0], nullptr, i);
        ASSERT_EQ(v.v.arr->length, i + 1);
        EXPECT_STREQ(RValue_StringOrEmpty(&v.v.arr->items[i]), "kept");
    }
    EXPECT_EQ(v.v.arr->items[0].str->refCount, 3);
}

TEST_F(ArrayTest, WriteWithoutIndexReplacesTheValue) {
    Value target, source;
    MakeArray(target, {1});
    RValue_SetString(&source.v, "s");
    RValue_WriteIndexed(&target.v, &source.v, nullptr, ARRAY_INDEX_NONE);
    EXPECT_STREQ(RValue_StringOrEmpty(&target.v), "s");
    Value number;
    RValue_InitReal(&number.v, 3);
    RValue_WriteIndexed(&number.v, &source.v, nullptr, 0); // an indexed write makes an array
    ASSERT_EQ(RValue_Kind(&number.v), VALUE_ARRAY);
    EXPECT_STREQ(RValue_StringOrEmpty(&number.v.arr->items[0]), "s");
}

TEST_F(ArrayTest, CopyRange) {
    Value v;
    MakeArray(v, {1, 2, 3, 4});
    RValueArray* copy = RValueArray_CopyRange(v.v.arr, 7, 1, 2);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->length, 2);
    EXPECT_EQ(copy->ownerToken, 7);
    EXPECT_EQ(copy->items[0].real, 2);
    EXPECT_EQ(copy->items[1].real, 3);
    RValueArray* all = RValueArray_CopyRange(v.v.arr, 0, 0, 0x7FFFFFFF);
    EXPECT_EQ(all->length, 4);
    RValueArray* beyond = RValueArray_CopyRange(v.v.arr, 0, 3, 3); // past the end reads zeros
    EXPECT_EQ(beyond->items[0].real, 4);
    EXPECT_EQ(beyond->items[2].real, 0);
    EXPECT_EQ(RValueArray_CopyRange(nullptr, 0, 0, 1), nullptr);
}

// Compiled code's `a[i] = value`: the array's holder is the container only for the statement.
TEST_F(ArrayTest, CompiledElementWrites) {
    Locals<2> local;
    for (int32_t i = 0; i < 100; ++i) {
        RValue_AssignReal(local[1], i);
        ElementForWrite(local[0], RValue_AsInt32(local[1])) = local[1];
        ASSERT_EQ(GC_CurrentContainer(), nullptr);
    }
    ASSERT_EQ(RValue_Kind(local[0]), VALUE_ARRAY);
    EXPECT_EQ(local[0]->arr->length, 100);
    EXPECT_EQ(local[0]->arr->items[99].real, 99);
    {
        ElementForWrite element(local[0], 3);
        EXPECT_EQ(GC_CurrentContainer(), local[0]->arr->owner);
        element = 7.5;
    }
    EXPECT_EQ(local[0]->arr->items[3].real, 7.5);
    ElementForWrite(local[0], -1) = 1.0;
    EXPECT_EQ(local[0]->arr->length, 100);
    EXPECT_EQ(GC_CurrentContainer(), nullptr);
}

TEST_F(ArrayTest, ElementForWriteReportsTheContainer) {
    Value v;
    RValue_ArrayElementForWrite(&v.v, 0);
    EXPECT_EQ(GC_CurrentContainer(), v.v.arr->owner);
    GC_PopContainers(1);
    EXPECT_EQ(GC_CurrentContainer(), nullptr);
}

} // namespace
