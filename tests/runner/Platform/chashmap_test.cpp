#include <gtest/gtest.h>

#include <vector>

#include "Platform/CHashMap.h"

namespace {

std::vector<int32_t> g_Released;
void Release(int32_t key, int32_t) { g_Released.push_back(key); }

TEST(CHashMapTest, InsertReplaceFindAndRemoveByBackwardShift) {
    CHashMap map;
    map.Init();
    EXPECT_EQ(map.Capacity(), 8);
    for (int32_t k = -500; k < 500; ++k) map.Insert(k, k * 3);
    map.Insert(7, -1); // replaces
    EXPECT_EQ(map.Count(), 1000);
    EXPECT_EQ(map.Capacity(), 2048); // doubled past 60 % each time
    g_Released.clear();
    for (int32_t k = -500; k < 500; k += 2) EXPECT_TRUE(map.Remove(k, Release));
    EXPECT_FALSE(map.Remove(-500));
    EXPECT_EQ(g_Released.size(), 500u);
    for (int32_t k = -500; k < 500; ++k) {
        int32_t* v = map.Find(k);
        if (k % 2 == 0) {
            EXPECT_EQ(v, nullptr) << k;
            EXPECT_EQ(map.FindSlot(k), -1) << k;
        } else {
            ASSERT_NE(v, nullptr) << k;
            EXPECT_EQ(*v, k == 7 ? -1 : k * 3);
        }
    }
    EXPECT_EQ(map.Count(), 500);
}

} // namespace
