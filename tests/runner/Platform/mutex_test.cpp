#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/Mutex.h"

namespace {

TEST(MutexTest, RecursiveLockingAndExclusion) {
    Mutex mutex("TestMutex");
    EXPECT_TRUE(mutex.Lock());
    EXPECT_TRUE(mutex.Lock()); // the same thread may lock again
    std::atomic<bool> entered{false};
    std::thread other([&] {
        mutex.Lock();
        entered = true;
        mutex.Unlock();
    });
    mutex.Unlock();
    EXPECT_FALSE(entered.load()); // still held once
    mutex.Unlock();
    other.join();
    EXPECT_TRUE(entered.load());
}

TEST(MutexTest, MadeOnFirstUse) {
    static Mutex lazy; // storage exists before the lock is made
    EXPECT_TRUE(lazy.Lock());
    lazy.Unlock();
}

} // namespace
