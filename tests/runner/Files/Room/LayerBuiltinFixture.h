#pragma once
// Layer built-in tests: a game data file written with the ROOM and BGND writers, loaded, its
// first room started, and the built-ins called through the registry.
#include <functional>
#include <string>
#include <vector>

#include "Files/Code/Code_RefTypes.h"
#include "Files/Room/Room_Layers.h"
#include "datafile/BackgroundWriter.h"
#include "datafile/RoomWriter.h"
#include "runner/BuiltinCall.h"
#include "runner/Files/Runner/LoadFixture.h"
#include "RoomLayers.h"

class LayerBuiltinTest : public LoadTest {
protected:
    BuiltinCall call;

    // Room 0 (started) and room 1; tile set 0 has 16 x 16 tiles, five of them, four frames of
    // 100000 microseconds.
    void StartGame(std::vector<datafile::RoomLayer> first, std::vector<datafile::RoomLayer> second = {},
                   const std::function<void(datafile::Writer&)>& moreChunks = nullptr) {
        datafile::Writer w;
        w.header.roomOrder = {0, 1};
        datafile::TileSetEntry set;
        set.name = "ts_main";
        set.tileCount = 5;
        set.framesPerTile = 4;
        set.frameLength = 100000;
        set.tileIds.resize(20, 1);
        datafile::WriteTileSets(w, {set});
        datafile::RoomEntry a, b;
        a.name = "rm_first";
        a.layers = std::move(first);
        b.name = "rm_second";
        b.layers = std::move(second);
        datafile::WriteRooms(w, {a, b});
        if (moreChunks) moreChunks(w);
        Use(w);
        ASSERT_EQ(PreScan(), "<no error>");
        ASSERT_TRUE(Load());
        Layer_InitPools();
        Run_StartRoom(0, true);
        ASSERT_NE(g_CurrentRoom, nullptr);
    }
    void TearDown() override {
        g_LayerTargetRoom = -1;
        ErrorOnWarning = false;
        LoadTest::TearDown();
    }
    RValue& Run(const char* name, std::vector<RValue> args) { return call.Run(name, std::move(args)); }
    double Number(const char* name, std::vector<RValue> args) { return RValue_ToReal(&Run(name, std::move(args))); }
    std::string Error(const char* name, std::vector<RValue> args) {
        return ErrorFrom([&] { Run(name, std::move(args)); });
    }
    // The warning a call reports, raised as an error while the test runs.
    std::string Warning(const char* name, std::vector<RValue> args) {
        ErrorOnWarning = true;
        std::string text = Error(name, std::move(args));
        ErrorOnWarning = false;
        return text;
    }
    static RValue Text(const char* s) {
        RValue v;
        v.flags = 0;
        RValue_InitUndefined(&v);
        RValue_SetString(&v, s);
        return v;
    }
    // The result as a reference: its tag and index.
    std::pair<int32_t, int32_t> Ref() const {
        EXPECT_EQ(RValue_Kind(&call.result), VALUE_REF);
        return {Ref_Tag(call.result.v64), Ref_Index(call.result.v64)};
    }
    std::vector<int32_t> RefIndices() const {
        std::vector<int32_t> out;
        EXPECT_EQ(RValue_Kind(&call.result), VALUE_ARRAY);
        if (RValue_Kind(&call.result) != VALUE_ARRAY) return out;
        for (int32_t k = 0; k < call.result.arr->length; ++k) out.push_back(Ref_Index(call.result.arr->items[k].v64));
        return out;
    }
};
