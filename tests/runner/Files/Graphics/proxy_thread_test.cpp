// The proxies of layers and cameras keep their script methods alive through collections, and
// once their owner lets them go the collector's thread frees them. Also run under
// ThreadSanitizer.
#include <thread>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Method.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "runner/RuntimeFixture.h"

namespace {

RValue& Nothing(CInstance*, CInstance*, RValue& result, int, RValue**) { return result; }

class ProxyThreadTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        GC_TimeBudget = 1000000;
        GC_CreateGlobalObject(16);
        GC_LaunchThread();
    }
    void TearDown() override {
        GC_StopThread();
        CViewCameraManager::FreeAll();
        RuntimeTest::TearDown();
    }
    static bool InTable(const VXObjectBase* o) {
        GCObjectTable& table = GCObjectTable::Get();
        for (int32_t s = 0; s < table.capacity; ++s)
            if (table.slots[s] == o) return true;
        return false;
    }
    // A complete collection of every generation, its dead objects freed on the thread.
    static void CollectAndWait() {
        GC_Collect(4);
        while (!GC_ThreadIdle()) std::this_thread::yield();
    }
};

TEST_F(ProxyThreadTest, ProxiesKeepMethodsWhileTheirOwnersLiveAndAreFreedAfter) {
    CRoom room;
    CRoomLayer* layer = Layer_Create(&room, 0, nullptr, LAYER_KIND_ROOM);
    CViewCamera* camera = CViewCameraManager::CreateCamera();
    Value method;
    RValue_SetMethod(&method.v, Nothing, nullptr);
    CRoomLayer::SetScriptBegin(layer, &method.v);
    camera->SetUpdateScript(&method.v);
    VXObjectBase* target = method->obj;
    RValue_AssignReal(&method.v, -1);
    auto* layerProxy = reinterpret_cast<VXObjectBase*>(layer->gcProxy);
    auto* cameraProxy = reinterpret_cast<VXObjectBase*>(camera->gcProxy);
    ASSERT_TRUE(layerProxy && cameraProxy);

    CollectAndWait();
    EXPECT_TRUE(InTable(target)) << "held by the layer and the camera";
    EXPECT_TRUE(InTable(layerProxy));

    Layer_ClearRoom(&room);
    CViewCameraManager::DestroyCamera(camera->GetId());
    CollectAndWait();
    EXPECT_FALSE(InTable(layerProxy));
    EXPECT_FALSE(InTable(cameraProxy));
    EXPECT_FALSE(InTable(target));
}

} // namespace
