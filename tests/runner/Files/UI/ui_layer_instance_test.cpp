// Instance elements of UI layers: attached by an insertion under a layer, they run Pre-Create,
// receive their variables, then run Create; their struct form carries the variables.
#include <gtest/gtest.h>

#include "Files/Code/Code_Variable.h"
#include "Files/Graphics/Graphics_GuiTransform.h"
#include "Files/Object/Object_Collision.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Room/Room_UILayerSeam.h"
#include "Files/Run/Run_Main.h"
#include "Files/UI/UILayer/UILayer_Element.h"
#include "runner/Files/Object/TestObjects.h"
#include "runner/Files/UI/FlexPanelFixture.h"
#include "runner/Files/UI/UILayerChunk.h"

using namespace fptest;

namespace {

class UILayerInstanceTest : public FlexPanelTest {
protected:
    std::vector<std::string> events;

    void SetUp() override {
        FlexPanelTest::SetUp();
        GCEnabled = false; // the stand-in room is not a collector root
        Layer_InitPools();
        InstanceMap_Clear();
        test_objects::Reset();
        Room_SetLastInstanceId(99999);
        g_CurrentRoom = new CRoom();
        g_GuiOffsetX = g_GuiOffsetY = kGuiOffsetNotGiven;
    }
    void TearDown() override {
        UILayer_DestroyAll();
        g_UILayerChunk = UILayerChunk();
        Layer_ClearRoom(g_CurrentRoom);
        delete g_CurrentRoom;
        g_CurrentRoom = nullptr;
        CollisionTrees_Free();
        InstanceMap_Clear();
        test_objects::Reset();
        FlexPanelTest::TearDown();
    }
};

TEST_F(UILayerInstanceTest, InsertionRunsPreCreateVariablesAndCreate) {
    const int32_t hp = Variable_SlotForName("hp");
    auto record = [this, hp](const char* what) {
        return [this, what, hp](CInstance* self, CInstance*) {
            RValue* v = self->FindOwnMember(hp);
            events.push_back(std::string(what) + (v ? " hp=" + std::to_string(int(RValue_ToReal(v))) : ""));
        };
    };
    ASSERT_EQ(Object_Define({"o_ui", {{14, 0, record("precreate")}, {0, 0, record("create")}}}), 0);
    UILayerFile file({uinodes::Layer("view", 2, {})});
    ASSERT_TRUE(file.Load());
    UILayer_LayoutAllForRoom();
    RValue* panel = NodeFromJson(R"({"layerElements": [{"type": "Instance", "instanceObjectIndex": 0,
        "instanceVariables": {"hp": 5}, "instanceOffsetX": 3}]})");
    RValue* root = Num(UILayer_RootNodeByName("view"));
    Call("flexpanel_node_insert_child", {root, panel, Num(0)});
    EXPECT_EQ(events, (std::vector<std::string>{"precreate", "create hp=5"}));
    auto* element = static_cast<kw::uilayer::UILayerInstance*>(FlexPanel_GetNodeContainer(NodeOf(panel))->elements[0]);
    CInstance* made = InstanceMap_Find(element->createdInstanceId);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->id, 100000);
    EXPECT_EQ(made->x, 3);
    EXPECT_NE(element->roomElementId, -1);
    RValue& s = Call("flexpanel_node_get_struct", {panel});
    const RValue* elements = VXObjectBase_FindNamedMember(s.obj, "layerElements");
    ASSERT_NE(elements, nullptr);
    const RValue& e = elements->arr->items[0];
    EXPECT_EQ(MemberText(e, "type"), "Instance");
    const RValue* vars = VXObjectBase_FindNamedMember(e.obj, "instanceVariables");
    ASSERT_NE(vars, nullptr);
    EXPECT_EQ(Member(*vars, "hp"), 5);
    EXPECT_EQ(Member(e, "instanceImageIndex"), 1);
}

} // namespace
