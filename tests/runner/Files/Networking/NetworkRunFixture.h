#pragma once
// Network built-ins as scripts call them, with the pump run by hand and every networking event's
// async_load copied (with the bytes of its buffer) as the event runs.
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Network.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Networking/Network_Table.h"
#include "Files/Networking/vxServer.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Run/Run_Dispatch.h"
#include "Files/Support/Support_Data_Structures.h"
#include "runner/Files/Networking/NetworkFixture.h"
#include "runner/Files/Run/RunFixture.h"

namespace net_test {

struct NetEvent {
    std::map<std::string, std::string> keys;
    std::string bytes; // the buffer's contents during the event
    int32_t buffer = -1;
};
inline std::vector<NetEvent> g_Events;

inline std::string PrintedValue(const RValue* v) {
    char* text = RValue_PrintToNewText(v);
    std::string copy = text ? text : "";
    MemoryManager_Free(text);
    return copy;
}

inline void CopyEvent(CInstance*, CInstance*) {
    NetEvent e;
    if (CDS_Map* map = GetDsMap(CurrentAsyncMap))
        map->ForEach([&](MapEntry* entry) {
            const std::string key = PrintedValue(&entry->key);
            if (key == "buffer") {
                e.buffer = static_cast<int32_t>(entry->value.v64 & 0xFFFFFFFF);
                if (IBuffer* b = GetBufferByIndex(e.buffer))
                    e.bytes.assign(reinterpret_cast<const char*>(b->m_pData), static_cast<size_t>(b->m_UsedSize));
                e.keys[key] = "buffer";
            } else {
                e.keys[key] = PrintedValue(&entry->value);
            }
            return true;
        });
    g_Events.push_back(e);
}

inline RValue Num(double d) {
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, d);
    return v;
}
inline RValue Text(const char* text) {
    RValue v;
    v.flags = 0;
    RValue_InitString(&v, text);
    return v;
}
inline RValue BufferRef(int32_t id) {
    RValue v;
    v.flags = 0;
    v.kind = VALUE_REF;
    v.v64 = Ref_MakePayload(REFTAG_BUFFER, static_cast<uint32_t>(id));
    return v;
}

} // namespace net_test

class NetworkRunTest : public RunTest {
  protected:
    std::vector<int32_t> buffers;
    // The script error the last Call raised, or "<no error>".
    std::string lastError;
    // Event handlers of the test object beside the networking event's.
    std::vector<TestHandler> extraHandlers;

    void SetUp() override {
        RunTest::SetUp();
        net_test::g_Log.clear();
        net_test::g_Events.clear();
        ConsoleRouting_SetOverlaySink([](const char* text) { net_test::g_Log += text; });
        g_network_async_connect = false;
        g_network_connect_timeout = 50000;
        int32_t found = -1;
        if (!Function_Find("network_create_socket", &found)) Network_RegisterFunctions();
        std::vector<TestHandler> handlers{{7, 68, net_test::CopyEvent}};
        handlers.insert(handlers.end(), extraHandlers.begin(), extraHandlers.end());
        StartWithObject("obj_net", std::move(handlers));
    }
    void TearDown() override {
        Network_FreeAllSockets();
        for (int32_t b : buffers)
            DestroyBuffer(b);
        ConsoleRouting_SetOverlaySink(nullptr);
        g_network_async_connect = false;
        g_network_connect_timeout = 50000;
        g_Wallpaper = false;
        RunTest::TearDown();
    }

    // Calls the built-in; lastError holds the script error it raised, or "<no error>".
    void Invoke(const char* name, std::vector<RValue> args, Value& out) {
        int32_t id = -1;
        EXPECT_TRUE(Function_Find(name, &id)) << name;
        std::vector<RValue*> pointers;
        for (RValue& a : args)
            pointers.push_back(&a);
        lastError = ErrorFrom(
            [&] { Builtin_CallByIndex(nullptr, nullptr, &out.v, static_cast<int32_t>(args.size()), id, pointers.data()); });
        for (RValue& a : args)
            RValue_Release(&a);
    }
    double Call(const char* name, std::vector<RValue> args) {
        Value out;
        Invoke(name, std::move(args), out);
        return RValue_Kind(&out.v) == VALUE_UNDEFINED ? 0 : RValue_ToReal(&out.v);
    }
    std::string CallText(const char* name, std::vector<RValue> args) {
        Value out;
        Invoke(name, std::move(args), out);
        return net_test::PrintedValue(&out.v);
    }
    // A buffer holding the bytes (kept until the test ends).
    int32_t Buffer(const std::string& bytes) {
        int32_t id = CreateBuffer(static_cast<int32_t>(bytes.size()), 1, 1);
        IBuffer* b = GetBufferByIndex(id);
        std::memcpy(b->m_pData, bytes.data(), bytes.size());
        b->m_UsedSize = static_cast<int32_t>(bytes.size());
        buffers.push_back(id);
        return id;
    }
    // One step's networking: the pump, then the asynchronous dispatch.
    static void Pump() {
        Network_ProcessSockets();
        HandleAsyncRequests();
    }
    // Pumps until `done` holds; false after 10 s of real time (loopback answers in microseconds).
    template <typename Done> static bool PumpUntil(Done done) {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            Pump();
            std::this_thread::yield();
        }
        return true;
    }
    static bool EventCount(size_t n) { return net_test::g_Events.size() >= n; }
    static bool Logged(const std::string& text) { return net_test::g_Log.find(text) != std::string::npos; }
};
