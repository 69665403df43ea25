#include <gtest/gtest.h>

#include "Files/Platform/cArray.h"
#include "Platform/MemoryManager.h"

namespace {

struct Room {
    static int destroyed;
    ~Room() { ++destroyed; }
};
int Room::destroyed = 0;

class PointerArrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        MemoryManager_Startup();
        Room::destroyed = 0;
    }
};

TEST_F(PointerArrayTest, ReleaseOutsideTheArrayAnswersFalseAndChangesNothing) {
    cArray<Room*> plain;
    EXPECT_FALSE(plain.Release(0));  // no storage
    Room room;
    plain.SetLength(2);
    plain[1] = &room;
    EXPECT_FALSE(plain.Release(2));
    EXPECT_FALSE(plain.Release(-1));
    EXPECT_EQ(plain[1], &room);
    EXPECT_TRUE(plain.Release(1));
    EXPECT_EQ(plain[1], nullptr);
    EXPECT_EQ(Room::destroyed, 0);
}

TEST_F(PointerArrayTest, OwningArrayDeletesEachRoomOnceAndPlainArrayNone) {
    Room* rooms[3] = {new Room, new Room, new Room};
    {
        cArray<Room*> plain(3);
        for (int i = 0; i < 3; ++i) plain[i] = rooms[i];
        plain.Clear();
        EXPECT_EQ(plain.Length(), 0);
        EXPECT_EQ(plain.Data(), nullptr);
    }
    EXPECT_EQ(Room::destroyed, 0);

    cOwningArrayDelete<Room*> owning(4);  // one slot left null
    for (int i = 0; i < 3; ++i) owning[i] = rooms[i];
    owning.Clear();
    EXPECT_EQ(Room::destroyed, 3);
    owning.Clear();  // empty: nothing happens
    EXPECT_EQ(Room::destroyed, 3);
}

TEST_F(PointerArrayTest, SetLengthReleasesTheTailGrowsWithNullsAndZeroFreesAll) {
    cOwningArrayDelete<Room*> owning;
    owning.SetLength(2);
    owning[0] = new Room;
    owning[1] = new Room;
    owning.SetLength(5);
    EXPECT_EQ(owning.Length(), 5);
    EXPECT_NE(owning[0], nullptr);
    for (int i = 2; i < 5; ++i) EXPECT_EQ(owning[i], nullptr);
    owning.SetLength(1);
    EXPECT_EQ(Room::destroyed, 1);
    owning.SetLength(0);
    EXPECT_EQ(Room::destroyed, 2);
    EXPECT_EQ(owning.Data(), nullptr);
}

TEST_F(PointerArrayTest, DestructorsOfOwningFormsReleaseThroughTheirOwnRule) {
    {
        cOwningArrayDelete<Room*> owning(2);
        owning[0] = new Room;
        owning[1] = new Room;
    }
    EXPECT_EQ(Room::destroyed, 2);
    {
        cOwningArrayFree<char*> texts(2);
        texts[0] = MemoryManager_Strdup("first");
        texts[1] = MemoryManager_Strdup("second");
    }  // freed through the memory manager (ASan sees a leak otherwise)
    cArray<char*>* base = new cOwningArrayFree<char*>(1);
    (*base)[0] = MemoryManager_Strdup("through the base");
    delete base;
}

}  // namespace
