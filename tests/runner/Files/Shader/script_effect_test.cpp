// An effect made by a constructor script: its struct receives the callbacks in frame order, and
// "cleanup" when the collector disposes of it; effects survive a collection while they run.
#include <cstring>
#include <string>
#include <vector>

#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_LayerRender.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Runner_CompiledCode.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Shader/Shader_EffectInfo.h"
#include "Files/Shader/Shader_EffectInstance.h"
#include "Files/Shader/Shader_EffectsManager.h"
#include "datafile/DataFileWriter.h"
#include "runner/Files/Code/ObjectFixture.h"

namespace {

std::vector<std::string> g_Calls;

// Each callback records its name (the native entry cannot know it: one entry per name).
#define KW_CALLBACK(fn, text) \
    void fn(RValue&, CInstance*, CInstance*, int, RValue*) { g_Calls.push_back(text); }
KW_CALLBACK(OnStep, "step")
KW_CALLBACK(OnRoomStart, "room_start")
KW_CALLBACK(OnRoomEnd, "room_end")
KW_CALLBACK(OnLayerBegin, "layer_begin")
KW_CALLBACK(OnLayerEnd, "layer_end")
KW_CALLBACK(OnCleanup, "cleanup")
#undef KW_CALLBACK

RValue& Script_RainEffect(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    auto* object = reinterpret_cast<VXObjectBase*>(self);
    Constructor_Enter(object, Script_GetStaticStruct(100000));
    const struct {
        const char* name;
        BuiltinFunction entry;
    } methods[] = {{"step", OnStep},           {"room_start", OnRoomStart}, {"room_end", OnRoomEnd},
                   {"layer_begin", OnLayerBegin}, {"layer_end", OnLayerEnd},   {"cleanup", OnCleanup}};
    for (const auto& m : methods) object->AddNamedObject(m.name, NativeFunctionObject_Create(m.entry, 0, false), 0);
    object->AddNamedReal("speed", 2, MEMBER_ATTRIBUTES_DATA);
    return result;
}

CompiledFunctionEntry g_Table[1];

class ScriptEffectTest : public ObjectTest {
protected:
    std::vector<uint8_t> image;
    void SetUp() override {
        ObjectTest::SetUp();
        g_Calls.clear();
        Layer_InitPools();
        g_Table[0].name = "kwl_Script_rain_effect";
        g_Table[0].script = Script_RainEffect;
        g_Table[0].extra = nullptr;
        Code_RegisterCompiledFunctions(g_Table, 1);
        // SCPT: the one script, a constructor (negative code index).
        datafile::Writer w;
        auto& chunk = w.Chunk("SCPT");
        chunk.U32(1);
        datafile::Label label = w.NewLabel();
        chunk.Ref(label);
        chunk.Place(label).String("kwl_Script_rain_effect").I32(static_cast<int32_t>(0x80000000u));
        image = w.Build();
        GameData_SetImage(image.data(), static_cast<uint32_t>(image.size()));
        for (size_t at = 8; at + 8 <= image.size();) {
            uint32_t length;
            std::memcpy(&length, &image[at + 4], 4);
            if (std::memcmp(&image[at], "SCPT", 4) == 0) {
                ASSERT_TRUE(Script_LoadChunk(&image[at + 8], length, image.data()));
            }
            at += 8 + length;
        }
        ASSERT_TRUE(Script_Prepare());
        g_RoomTable.push_back(new CRoom());
        room = g_CurrentRoom = g_RoomTable.back();
        layer = Layer_Create(room, 0, "effect_rain", 1);
        EffectInfo* info = EffectInfo_New();
        EffectInfo_Parse(info, R"({"name":"_effect_rain","type":"effect","scriptname":"rain_effect",
            "parameters":[{"name":"speed","type":"float","elements":1,"default":5}]})");
        g_EffectsManager.RegisterInfo(MemoryManager_Strdup("_effect_rain"), info);
    }
    void TearDown() override {
        g_EffectsManager.Cleanup();
        g_EffectsManager.FreeInfos();
        g_CurrentRoom = nullptr;
        Layer_ClearRoom(room);
        delete room;
        g_RoomTable.clear();
        Code_FreeTable();
        ObjectTest::TearDown();
        GameData_SetImage(nullptr, 0);
        Code_ClearCompiledGame();
    }
    CRoom* room = nullptr;
    CRoomLayer* layer = nullptr;
};

TEST_F(ScriptEffectTest, CallbacksInFrameOrderAndCleanupOnDispose) {
    g_EffectsManager.Init(); // the layer's name asks for "_effect_rain"
    VXObjectBase* host = EffectInstance_GetHost(&layer->effect);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(RValue_AsReal(VXObjectBase_FindNamedMember(host, "speed")), 5); // defaults after the constructor
    EXPECT_EQ(room->effectLayerIds, (std::vector<int32_t>{layer->id}));

    LayerEffects_CallMethod("room_start", nullptr, false);
    g_EffectsManager.StepLayerEffects(room);
    Layer_CallEffectMethod(layer, "layer_begin", 8, 0);
    Layer_CallEffectMethod(layer, "layer_end", 8, 0);
    LayerEffects_CallMethod("room_end", nullptr, false);
    Struct_CallMethodByName(host, "@@Dispose@@", 0, nullptr);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"room_start", "step", "layer_begin", "layer_end", "room_end", "cleanup"}));

    // Switched off: no step and no layer calls from the next step on.
    g_Calls.clear();
    layer->effectEnabledRequested = 0;
    g_EffectsManager.StepLayerEffects(room);
    Layer_CallEffectMethod(layer, "layer_begin", 8, 0);
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(ScriptEffectTest, EffectsSurviveACollectionWhileTheyRun) {
    GCEnabled = true;
    g_EffectsManager.Init();
    ASSERT_TRUE(IsEffectInstanceValue(&layer->effect));
    VXObjectBase* instance = layer->effect.obj;
    VXObjectBase* host = EffectInstance_GetHost(&layer->effect);
    GC_Collect(4);
    GC_Collect(4);
    ASSERT_TRUE(IsEffectInstanceValue(&layer->effect));
    EXPECT_EQ(layer->effect.obj, instance);
    EXPECT_EQ(EffectInstance_GetHost(&layer->effect), host);
    g_EffectsManager.StepLayerEffects(room);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"step"}));
    // The hidden instance the constructors run with is kept alive too.
    EXPECT_NE(g_EffectsManager.hiddenInstance, nullptr);
    EXPECT_GE(g_EffectsManager.hiddenInstance->m_slot, 0);
}

} // namespace
