#pragma once
// Shared set-up for tests of the script runtime: the main-thread mark, a clean error, array and
// collector state for each test, and every collected object freed afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "Win32/Kilnworks.h"

// The collector's clock in tests stands still unless a test moves it, so whether a pass runs
// out of its budget, and the scheduler's time figures, never depend on the machine's speed.
inline int64_t StoppedClock() { return 0; }

class RuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        MarkMainThread();
        MemoryManager_Startup();
        ErrorSuppressed = false;
        ErrorOccurred = false;
        CowArrayMode = false;
        CowOwnerToken = 0;
        StrictNumberParsing = false;
        g_ArrayIndexError = {false, 0, 0, 0, -1};
        GC_ResetTouchedGenerationHint();
        GCEnabled = true;
        GC_UserEnable = true;
        GC_AutomaticChoice = true;
        GC_MultithreadSetting = true;
        GC_TimeBudget = 100;
        g_Running = false;
        GC_SetCurrentAllocGeneration(0);
        GC_SetClock(StoppedClock);
    }
    void TearDown() override {
        ErrorSuppressed = false;
        GCObjectTable::FreeAll();
    }
};

// The message of the script error that `action` raises, or "<no error>".
inline std::string ErrorFrom(const std::function<void()>& action) {
    try {
        action();
    } catch (const VXKWLException& e) {
        // Runtime errors throw the exception struct; a script may throw any value.
        if (RValue_Kind(&e.m_value) == VALUE_OBJECT && e.m_value.obj) {
            RValue* message = VXObjectBase_FindNamedMember(e.m_value.obj, "message");
            return message ? RValue_StringOrEmpty(message) : "<no message>";
        }
        return RValue_StringOrEmpty(&e.m_value);
    }
    return "<no error>";
}

// A value owned by a test: released when it leaves scope.
struct Value {
    RValue v;
    Value() {
        v.flags = 0;
        RValue_InitUndefined(&v);
    }
    ~Value() { RValue_Release(&v); }
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    RValue* operator->() { return &v; }
};
