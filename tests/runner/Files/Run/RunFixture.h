#pragma once
// Tests of the frame and the room flow: objects, rooms and instances come from the stand-ins,
// every event and service call is recorded through the run trace, and ending the process
// throws EndProcess instead.
#include <algorithm>
#include <string>
#include <vector>

#include "Files/Object/Object_Collision.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Trace.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Networking/Network_Main.h"
#include "Files/Particle/Particle_Main.h"
#include "Files/Particle/Particle_System.h"
#include "Files/TimeSource/TimeSource_Main.h"
#include "Files/Support/Support_Timing.h"
#include "runner/Files/Object/TestObjects.h"
#include "runner/RuntimeFixture.h"
#include "Win32/Kilnworks.h"

struct EndProcess {
    int code;
};

class RunTest : public RuntimeTest {
protected:
    std::vector<std::string> trace;
    // When set, the trace sink calls it with every line (to act at a chosen point).
    std::function<void(const std::string&)> onTrace;

    void SetUp() override {
        RuntimeTest::SetUp();
        // Rooms hold their instances in the collector's keep-alive container: the collector
        // runs as in the game.
        GCEnabled = true;
        GC_CreateGlobalObject(16);
        TimeSource_Init();
        ResetWorld();
        RunTrace_SetSink(
            [](void* context, const char* text) {
                auto* self = static_cast<RunTest*>(context);
                self->trace.emplace_back(text);
                if (self->onTrace) self->onTrace(text);
            },
            this);
        Runner_SetEndProcessHook([](int code) { throw EndProcess{code}; });
    }
    void TearDown() override {
        RunTrace_SetSink(nullptr, nullptr);
        Runner_SetEndProcessHook(nullptr);
        ResetWorld();
        TimeSource_Shutdown();
        RuntimeTest::TearDown();
    }
    static void ResetWorld() {
        Particle_ClearAll();
        Run_FreeLiveRooms();
        Run_FreeCarriedInstances();
        InstanceMap_Clear();
        test_objects::Reset();
        Room_FreeAll();
        Room_SetLastInstanceId(99999); // instance ids from 100000, above every object index
        g_PendingDestroyCount = 0;
        g_FirstRoomBuilt = false;
        TimeLine_FreeAll();
        g_NewRoomRequest = ROOM_REQUEST_NONE;
        g_CurrentRoomIndex = -1;
        g_PassCounter = 0;
        g_GamePaused = false;
        g_NoDebug = true;
        g_Running = false;
        g_RoomStarted = false;
        g_ExitCode = 0;
        GameSpeed_SetFPS(60);
    }
    // The game started in one room holding instance 100000 of a new object with the handlers.
    CInstance* StartWithObject(const char* name, std::vector<TestHandler> handlers) {
        int32_t obj = Object_Define(name, std::move(handlers));
        DefineRooms({{{100000, obj, 10, 10}}});
        g_Running = true;
        Run_GameInit(false);
        trace.clear();
        return InstanceMap_Find(100000);
    }
    bool Traced(const std::string& prefix) const {
        return std::any_of(trace.begin(), trace.end(), [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
    }
    size_t IndexOf(const std::string& prefix) const {
        for (size_t i = 0; i < trace.size(); ++i)
            if (trace[i].rfind(prefix, 0) == 0) return i;
        return trace.size();
    }
    // A placed instance of a test room: id and object first.
    struct PlacedInstance {
        int32_t id;
        int32_t objectIndex;
        double x = 0, y = 0;
        uint32_t colour = 0xFFFFFFFF;
        float xscale = 1;
        int32_t imageIndex = 0;
    };
    // Rooms 0..n-1, each with the placed instances given, its creation order their ids.
    static void DefineRooms(const std::vector<std::vector<PlacedInstance>>& rooms) {
        for (size_t r = 0; r < rooms.size(); ++r) {
            auto* room = new CRoom();
            room->name = "rm_" + std::to_string(r);
            room->ownedRecord = std::make_unique<uint8_t[]>(ROOM_RECORD_SIZE);
            room->record = room->ownedRecord.get();
            room->instanceRecords = std::make_shared<std::vector<RoomInstanceRecord>>();
            for (const PlacedInstance& p : rooms[r]) {
                RoomInstanceRecord record;
                record.id = static_cast<uint32_t>(p.id);
                record.object_index = p.objectIndex;
                record.x = static_cast<int32_t>(p.x);
                record.y = static_cast<int32_t>(p.y);
                record.colour = p.colour;
                record.xscale = p.xscale;
                record.image_index = p.imageIndex;
                room->instanceRecords->push_back(record);
                room->creationOrder.push_back(p.id);
                // As the data file's header does, the counter covers the placed ids.
                g_LastInstanceId = std::max(g_LastInstanceId, p.id);
            }
            g_RoomTable.push_back(room);
            g_RoomOrder.push_back(static_cast<int32_t>(r));
        }
    }
};
