// The script array builders: reals, pairs, appends that share what they append, and lengths.
#include <gtest/gtest.h>

#include <string>

#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Graphics_Arrays.h"
#include "runner/RuntimeFixture.h"

namespace {

using GraphicsArraysTest = RuntimeTest;

TEST_F(GraphicsArraysTest, RealsAndPairsFillANewArrayOfExactlyTheirCount) {
    Value empty;
    Array_CreateFromReals(&empty.v, 0);
    EXPECT_EQ(RValue_Kind(&empty.v), uint32_t(VALUE_ARRAY)) << "an empty array, not undefined";
    EXPECT_EQ(Array_GetLength(&empty.v), 0);

    Value reals;
    Array_CreateFromReals(&reals.v, 3, 1.5, -2.0, 8.0);
    ASSERT_EQ(Array_GetLength(&reals.v), 3);
    EXPECT_EQ(reals.v.arr->capacity, 3);
    EXPECT_EQ(reals.v.arr->items[1].real, -2.0);
    EXPECT_EQ(reals.v.arr->items[2].real, 8.0);

    Value pairs;
    Array_CreateFromPairs(&pairs.v, 2, 4.0, static_cast<const char*>(nullptr), 0.0, "bone");
    ASSERT_EQ(Array_GetLength(&pairs.v), 2);
    EXPECT_EQ(pairs.v.arr->items[0].real, 4.0);
    EXPECT_EQ(std::string(RValue_StringOrEmpty(&pairs.v.arr->items[1])), "bone");

    Value real;
    RValue_AssignReal(&real.v, 3.0);
    EXPECT_EQ(Array_GetLength(&real.v), -1);
}

TEST_F(GraphicsArraysTest, AppendsGrowByOneAndShareAppendedArrays) {
    Value list, inner, number;
    Array_CreateFromReals(&list.v, 1, 1.0);
    Array_CreateFromReals(&inner.v, 2, 5.0, 6.0);
    RValue_AssignReal(&number.v, 9.0);
    Array_AppendValue(&list.v, &number.v);
    EXPECT_EQ(list.v.arr->capacity, 2) << "no spare capacity is kept";
    Array_AppendValue(&list.v, &inner.v);
    ASSERT_EQ(Array_GetLength(&list.v), 3);
    EXPECT_EQ(list.v.arr->items[1].real, 9.0);
    EXPECT_EQ(list.v.arr->items[2].arr, inner.v.arr) << "the element shares the appended array";

    Array_AppendValue(&number.v, &inner.v);
    EXPECT_EQ(RValue_Kind(&number.v), uint32_t(VALUE_REAL)) << "appending to a non-array is ignored";
}

} // namespace
