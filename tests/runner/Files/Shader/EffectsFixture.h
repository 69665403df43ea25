#pragma once
// Layer effects on the CPU device: filter shaders loaded from a SHDR chunk, rooms of the room
// table with layers, the resource built-ins registered, and the effects manager, the rooms and
// the surfaces emptied afterwards.
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Resource_Asset.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_SurfaceStack.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Shader/Shader_EffectInfo.h"
#include "Files/Shader/Shader_EffectInstance.h"
#include "Files/Shader/Shader_EffectsManager.h"
#include "Files/Support/Support_Timing.h"
#include "ShaderFixture.h"

namespace shadertest {

inline std::string& EffectsConsole() {
    static std::string text;
    return text;
}

// The virtual clock filters read their time from: microseconds set by the test.
inline int64_t& VirtualNow() {
    static int64_t now = 0;
    return now;
}

class EffectsTest : public ShaderAssets {
protected:
    void SetUp() override {
        ShaderAssets::SetUp();
        VirtualNow() = 0;
        static const ClockMachine kClock{1000000, [](void*) { return VirtualNow(); }, [](void*, int64_t) {}, nullptr};
        Timing_SetMachine(&kClock);
        GCEnabled = false;
        Layer_InitPools();
        g_RenderTargetStack = {};
        Surface_ResetStack();
        Surface_FreeAllTargets();
        g_NextSurfaceId = 0;
        Resource_RegisterBuiltins();
        EffectsConsole().clear();
        ConsoleRouting_SetOverlaySink([](const char* text) { EffectsConsole() += text; });
    }
    void TearDown() override {
        Timing_SetMachine(nullptr);
        ConsoleRouting_SetOverlaySink(nullptr);
        g_EffectsManager.Cleanup();
        g_EffectsManager.FreeInfos();
        g_EffectsManager.frameCounter = 0;
        g_CurrentRoom = nullptr;
        for (CRoom* r : g_RoomTable) {
            if (!r) continue;
            Layer_ClearRoom(r);
            delete r;
        }
        g_RoomTable.clear();
        g_RenderTargetStack = {};
        Surface_ResetStack();
        Surface_FreeAllTargets();
        CViewCameraManager::FreeAll();
        GR_Texture_ResetTable();
        ShaderAssets::TearDown();
    }
    // A room of the room table; the first one made becomes the current room.
    CRoom* AddRoom() {
        g_RoomTable.push_back(new CRoom());
        if (!g_CurrentRoom) g_CurrentRoom = g_RoomTable.back();
        return g_RoomTable.back();
    }
    static CRoomLayer* AddLayer(CRoom* room, const char* name, int32_t depth) {
        return Layer_Create(room, depth, name, 1);
    }
    // The FX record a room gives a layer: float parameters of the given values.
    static void GiveRecord(CRoomLayer* layer, const char* type, const char* param, std::vector<float> values,
                           bool single) {
        auto* record = new LayerEffectParams();
        record->effectType = strdup(type);
        record->count = 1;
        record->params = static_cast<LayerEffectParam*>(std::calloc(1, sizeof(LayerEffectParam)));
        record->params[0].name = strdup(param);
        record->params[0].type = 1;
        record->params[0].count = int32_t(values.size());
        record->params[0].values = std::malloc(values.size() * sizeof(float));
        std::memcpy(record->params[0].values, values.data(), values.size() * sizeof(float));
        record->singleLayer = single ? 1 : 0;
        layer->effectParams = record;
    }
    // Definitions registered as a FEDS entry would register them.
    static void Define(const char* name, const std::string& json) {
        EffectInfo* info = EffectInfo_New();
        EffectInfo_Parse(info, json.c_str());
        g_EffectsManager.RegisterInfo(MemoryManager_Strdup(name), info);
    }
    static EffectInstance* Fx(const CRoomLayer* layer) {
        return IsEffectInstanceValue(&layer->effect) ? static_cast<EffectInstance*>(layer->effect.obj) : nullptr;
    }
    static FilterHost* Host(const CRoomLayer* layer) {
        EffectInstance* fx = Fx(layer);
        return fx ? static_cast<FilterHost*>(fx->host) : nullptr;
    }
    static double Member(VXObjectBase* host, const char* name) {
        bool found = false;
        RValue* v = Struct_GetMemberIfPresent(host, name, &found);
        return found ? RValue_AsReal(v) : -999;
    }
};

}  // namespace shadertest
