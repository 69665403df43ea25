// Layer structure built-ins: creating, destroying and re-ordering layers, moving elements and
// instances between them, and activating a layer's instances.
#include "Files/Base/Instance_Class.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "runner/Files/Room/LayerBuiltinFixture.h"

namespace {

using datafile::LayerKind;

class LayerStructureTest : public LayerBuiltinTest {
protected:
    void SetUp() override {
        LayerBuiltinTest::SetUp();
        StartGame({Layer("Assets", 12, LayerKind::Assets, 100), Layer("Instances", 11, LayerKind::Instances, 0)},
                  {Layer("Far", 20, LayerKind::Assets, 50)});
    }
    void TearDown() override {
        Instance_PendingActivationSet().clear();
        Instance_DepthChangedList().clear();
        LayerBuiltinTest::TearDown();
    }
    CRoomLayer* LayerOf(const char* name) { return Layer_FindByName(g_CurrentRoom, name); }
    CInstance* Make(const char* layer) {
        return g_CurrentRoom->CreateInstanceOnLayer(0, 0, LayerOf(layer), g_InternalObjectIndex);
    }
    std::vector<int32_t> Ids(const char* layer) {
        std::vector<int32_t> ids;
        for (LayerElement* e = LayerOf(layer)->elements.first; e; e = e->next) ids.push_back(e->id);
        return ids;
    }
};

TEST_F(LayerStructureTest, CreateNamesKindsAndPlacesNewLayers) {
    int32_t idBefore = std::max(g_LayerIdCounter, g_LayerIdFloor);
    Run("layer_create", {Real(100)});
    int32_t first = Ref().second;
    Run("layer_create", {Real(100)});
    int32_t second = Ref().second;
    EXPECT_EQ(first, idBefore + 1);
    EXPECT_EQ(second, idBefore + 2);
    CRoomLayer* a = Layer_FindById(g_CurrentRoom, first);
    CRoomLayer* b = Layer_FindById(g_CurrentRoom, second);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(LayerOf("Assets")->next, a) << "after the older layer of equal depth";
    EXPECT_EQ(a->next, b);
    char name[32];
    std::snprintf(name, sizeof name, "_layer_%x", first);
    EXPECT_STREQ(a->name, name);
    EXPECT_EQ(a->dynamic, 0);

    const struct {
        const char* name;
        int32_t kind;
    } kinds[] = {{"my_gui_layer_1", LAYER_KIND_UI_VIEW}, {"x_gui_gui_layer", LAYER_KIND_UI_SCREEN},
                 {"GUI_LAYER", LAYER_KIND_ROOM}};
    for (const auto& k : kinds) {
        Run("layer_create", {Real(0), Text(k.name)});
        CRoomLayer* l = Layer_FindById(g_CurrentRoom, Ref().second);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->kind, k.kind) << k.name;
        EXPECT_STREQ(l->name, k.name);
    }
    EXPECT_EQ(Error("layer_depth", {Text("my_gui_layer_1"), Real(5)}), "Can't set depth on a UI layer");
    EXPECT_EQ(Error("layer_create", {}), "layer_create() - must have at least 1 argument");
}

TEST_F(LayerStructureTest, DepthMovesTheLayerAndQueuesItsInstances) {
    CInstance* i = Make("Instances");
    Instance_DepthChangedList().clear();
    Number("layer_depth", {Text("Instances"), Real(150)});
    EXPECT_EQ(LayerOf("Instances")->depth, 150);
    EXPECT_EQ(LayerOf("Assets")->next, LayerOf("Instances"));
    EXPECT_EQ(i->depth, 150.0f);
    EXPECT_EQ(Instance_DepthChangedList(), std::vector<CInstance*>{i});
    Number("layer_depth", {Text("Instances"), Real(160)});
    EXPECT_EQ(Instance_DepthChangedList().size(), 1u) << "each instance once";
    EXPECT_EQ(Warning("layer_depth", {Text("nope"), Real(1)}), "layer_depth() - can't find specified layer\n");
    EXPECT_EQ(Error("layer_depth", {Text("nope")}), "layer_depth() - wrong number of parameters");
}

TEST_F(LayerStructureTest, VisibilityOfARoomLayerLeavesInstancesActive) {
    CInstance* i = Make("Instances");
    Number("layer_set_visible", {Text("Instances"), Real(0)});
    EXPECT_EQ(LayerOf("Instances")->visible, 0);
    EXPECT_FALSE(i->instanceFlags & INSTANCE_DEACTIVATED);
    // On a UI layer the instances follow.
    Run("layer_create", {Real(0), Text("hud_gui_layer")});
    int32_t ui = Ref().second;
    Number("layer_add_instance", {Real(ui), Real(i->id)});
    EXPECT_EQ(i->layer, ui);
    EXPECT_TRUE(i->instanceFlags & INSTANCE_COLLISION_SPACE_1);
    Number("layer_set_visible", {Real(ui), Real(0)});
    EXPECT_TRUE(i->instanceFlags & INSTANCE_DEACTIVATED);
    Number("layer_set_visible", {Real(ui), Real(1)});
    EXPECT_FALSE(i->instanceFlags & INSTANCE_DEACTIVATED);
}

TEST_F(LayerStructureTest, ElementMoveAndQueries) {
    CInstance* i = Make("Instances");
    int32_t element = LayerOf("Instances")->elements.first->id;
    EXPECT_EQ(Number("layer_get_element_layer", {Real(element)}), 11);
    EXPECT_EQ(RValue_Kind(&call.result), VALUE_REAL) << "a plain number, not a reference";
    EXPECT_EQ(Number("layer_get_element_type", {Real(element)}), LAYER_ELEMENT_INSTANCE);
    Run("layer_instance_get_instance", {Real(element)});
    EXPECT_EQ(Ref(), std::make_pair(0x4000001, i->id));
    Run("layer_instance_get_instance", {Real(99999)});
    EXPECT_EQ(Ref(), std::make_pair(0x4000001, -4));

    ErrorOnWarning = true;
    EXPECT_EQ(Error("layer_element_move", {Real(element), Text("Instances")}), "<no error>") << "already there";
    ErrorOnWarning = false;
    Number("layer_element_move", {Real(element), Text("Assets")});
    EXPECT_EQ(Ids("Assets"), std::vector<int32_t>{element});
    EXPECT_TRUE(Ids("Instances").empty());
    EXPECT_EQ(i->layer, 12);
    EXPECT_EQ(Number("layer_get_element_layer", {Real(element)}), 12);
    EXPECT_EQ(Warning("layer_element_move", {Real(99999), Text("Assets")}),
              "layer_element_move() - can't find specified element\n");
    EXPECT_EQ(Warning("layer_element_move", {Real(element), Text("nope")}),
              "layer_element_move() - can't find target layer\n");
    EXPECT_EQ(Warning("layer_get_element_type", {Real(99999)}), "layer_get_element_type() - can't find specified element\n");

    // A flagged element reports its kind plus 65536 until it goes.
    Layer_QueueElementRemoval(Layer_FindElement(g_CurrentRoom, element, nullptr));
    EXPECT_EQ(Number("layer_get_element_type", {Real(element)}), LAYER_ELEMENT_INSTANCE + 65536);
    Layer_RemovePendingElements();
}

TEST_F(LayerStructureTest, AllElementsLeaveOutDestroyedInstances) {
    CInstance* a = Make("Instances");
    CInstance* b = Make("Instances");
    std::vector<int32_t> ids = Ids("Instances");
    ASSERT_EQ(ids.size(), 2u);
    b->instanceFlags |= INSTANCE_DESTROYED;
    Run("layer_get_all_elements", {Text("Instances")});
    ASSERT_EQ(RValue_Kind(&call.result), VALUE_ARRAY);
    ASSERT_EQ(call.result.arr->length, 1);
    LayerElement* kept = Layer_FindElement(g_CurrentRoom, static_cast<int32_t>(RValue_ToReal(&call.result.arr->items[0])), nullptr);
    EXPECT_EQ(static_cast<InstanceElement*>(kept)->instance, a);
    b->instanceFlags &= ~INSTANCE_DESTROYED;
    EXPECT_EQ(Warning("layer_get_all_elements", {Text("nope")}), "layer_get_all_elements() - can't find specified layer\n");
}

TEST_F(LayerStructureTest, HasInstanceByIdOrObject) {
    CInstance* i = Make("Instances");
    Run("layer_has_instance", {Text("Instances"), Real(i->id)});
    EXPECT_EQ(RValue_Kind(&call.result), VALUE_BOOL);
    EXPECT_TRUE(RValue_ToBool(&call.result));
    EXPECT_FALSE(RValue_ToBool(&Run("layer_has_instance", {Text("Assets"), Real(i->id)})));
    EXPECT_TRUE(RValue_ToBool(&Run("layer_has_instance", {Text("Instances"), Real(g_InternalObjectIndex)})));
    EXPECT_FALSE(RValue_ToBool(&Run("layer_has_instance", {Text("Assets"), Real(g_InternalObjectIndex)})));
    EXPECT_EQ(Warning("layer_has_instance", {Text("Instances"), Real(199999)}),
              "layer_has_instance() - could not find specified instance\n");
}

TEST_F(LayerStructureTest, AddInstanceErrorsAndAnotherRoom) {
    CInstance* i = Make("Instances");
    EXPECT_EQ(Error("layer_add_instance", {Text("nope"), Real(i->id)}),
              "layer_add_instance() - could not find specified layer in current room");
    EXPECT_EQ(Error("layer_add_instance", {Text("Assets"), Real(199999)}),
              "layer_add_instance() - could not find specified instance");
    // In a room that is not running only an element is made, twice over for one id.
    Run("layer_set_target_room", {Real(1)});
    CRoom* second = Room_GetByIndex(1);
    Number("layer_add_instance", {Text("Far"), Real(123456)});
    Number("layer_add_instance", {Text("Far"), Real(123456)});
    CRoomLayer* far = Layer_FindById(second, 20);
    ASSERT_EQ(far->elements.count, 1);
    auto* e = static_cast<InstanceElement*>(far->elements.first);
    EXPECT_EQ(e->instanceId, 123456);
    EXPECT_EQ(e->instance, nullptr);
}

TEST_F(LayerStructureTest, DestroyInstancesKeepsTheLayer) {
    CInstance* a = Make("Instances");
    Make("Instances");
    Number("layer_destroy_instances", {Text("Instances")});
    ASSERT_NE(LayerOf("Instances"), nullptr);
    EXPECT_EQ(LayerOf("Instances")->elements.count, 0);
    EXPECT_TRUE(a->instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING));
    Number("layer_destroy", {Text("Instances")});
    EXPECT_EQ(LayerOf("Instances"), nullptr);
    EXPECT_EQ(Warning("layer_destroy", {Text("Instances")}), "layer_destroy() - layer not found in current room\n");
}

// Deactivation walks from the first element, activation from the last, each stopping at the
// first instance already in the state.
TEST_F(LayerStructureTest, ActivationWalksStopAtTheFirstInstanceInTheState) {
    CInstance* a = Make("Instances");
    CInstance* b = Make("Instances");
    CInstance* c = Make("Instances");
    // List order: the newest first.
    ASSERT_EQ(static_cast<InstanceElement*>(LayerOf("Instances")->elements.first)->instance, c);
    Instance_PendingActivationSet().clear();
    b->SetDeactivatedFlag(true);
    EXPECT_EQ(Number("instance_deactivate_layer", {Text("Instances")}), 0);
    EXPECT_TRUE(c->instanceFlags & INSTANCE_DEACTIVATED);
    EXPECT_FALSE(a->instanceFlags & INSTANCE_DEACTIVATED) << "stopped at b";
    EXPECT_EQ(Instance_PendingActivationSet(), std::vector<CInstance*>{c});
    EXPECT_EQ(Number("instance_activate_layer", {Text("Instances")}), 0);
    EXPECT_TRUE(c->instanceFlags & INSTANCE_DEACTIVATED) << "stopped at a, the last and active";
    a->SetDeactivatedFlag(true);
    Number("instance_activate_layer", {Text("Instances")});
    EXPECT_FALSE(a->instanceFlags & INSTANCE_DEACTIVATED);
    EXPECT_FALSE(b->instanceFlags & INSTANCE_DEACTIVATED);
    EXPECT_FALSE(c->instanceFlags & INSTANCE_DEACTIVATED);
    ErrorOnWarning = true;
    EXPECT_EQ(Number("instance_activate_layer", {Text("nope")}), 0);
    ErrorOnWarning = false;
}

} // namespace
