// Flex-panel nodes, their built-ins and their struct and JSON form.
#include <gtest/gtest.h>

#include "runner/Files/UI/FlexPanelFixture.h"

using namespace fptest;
using kw::flex::Node;

namespace {

constexpr const char* kDeleted = "Flexpanel node has already been deleted";

TEST_F(FlexPanelTest, IndicesGrowTheTableAndAreNeverReused) {
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Ref_Index(NewNode()->v64), i);
    EXPECT_EQ(g_FlexPanelNodes.capacity, 10);
    RValue* eleventh = NewNode();
    EXPECT_EQ(Ref_Index(eleventh->v64), 10);
    EXPECT_EQ(g_FlexPanelNodes.capacity, 15);
    EXPECT_EQ(Ref_Tag(eleventh->v64), REFTAG_FLEXPANEL);
    Call("flexpanel_delete_node", {eleventh});
    EXPECT_EQ(Ref_Index(NewNode()->v64), 11);
    EXPECT_EQ(ErrorFrom([&] { Call("flexpanel_delete_node", {eleventh}); }), kDeleted);
    EXPECT_EQ(ErrorFrom([&] { Call("flexpanel_node_get_num_children", {eleventh}); }),
              "flexpanel_node_get_num_children argument 1 invalid reference to (flexpanel) - requested 10 max is 12");
}

TEST_F(FlexPanelTest, DeletingKeepsOrTakesTheSubtree) {
    for (bool recursive : {false, true}) {
        RValue* parent = NodeFromJson(R"({"nodes": [{"nodes": [{}]}, {}]})");
        Node* p = NodeOf(parent);
        Node* child = p->GetChild(0);
        Node* grandchild = child->GetChild(0);
        int32_t ci = FlexPanel_GetNodeHandle(child), gi = FlexPanel_GetNodeHandle(grandchild);
        Call("flexpanel_delete_node", {parent, Num(recursive)});
        EXPECT_EQ(FlexPanel_NodeAt(ci) == nullptr, recursive);
        EXPECT_EQ(FlexPanel_NodeAt(gi) == nullptr, recursive);
        if (!recursive) {
            EXPECT_EQ(FlexPanel_NodeAt(ci)->GetParent(), nullptr);
            EXPECT_EQ(grandchild->GetParent(), child);
        } else {
            EXPECT_EQ(ErrorFrom([&] { Call("flexpanel_delete_node", {Num(gi)}); }), kDeleted);
        }
    }
}

TEST_F(FlexPanelTest, ChildrenAreFoundByNameIndexAndHash) {
    RValue* root = NodeFromJson(
        R"({"name": "x", "nodes": [{"name": "a", "nodes": [{"name": "b"}]}, {"name": "b"}, {}]})");
    Node* r = NodeOf(root);
    EXPECT_EQ(NodeOf(&Call("flexpanel_node_get_child", {root, Str("x")})), r);
    EXPECT_EQ(NodeOf(&Call("flexpanel_node_get_child", {root, Str("b")})), r->GetChild(0)->GetChild(0));
    EXPECT_EQ(NodeOf(&Call("flexpanel_node_get_child", {root, Num(1)})), r->GetChild(1));
    EXPECT_EQ(RValue_Kind(&Call("flexpanel_node_get_child", {root, Num(5)})), VALUE_UNDEFINED);
    // An unnamed node has hash 0; a named one the variable slot of its name.
    EXPECT_EQ(NodeOf(&Call("flexpanel_node_get_child_hash", {root, Num(0)})), r->GetChild(2));
    double hash = FlexPanel_GetRecord(r->GetChild(1))->nameHash;
    EXPECT_EQ(NodeOf(&Call("flexpanel_node_get_child_hash", {root, Num(hash)})), r->GetChild(0)->GetChild(0));
    EXPECT_EQ(Text(Call("flexpanel_node_get_name", {Copy(Call("flexpanel_node_get_parent", {Num(2)}))})), "a");
}

TEST_F(FlexPanelTest, InsertionChecksItsIndexAndRefusesCycles) {
    RValue* parent = NodeFromJson(R"({"nodes": [{}, {}]})");
    RValue* child = NewNode();
    EXPECT_EQ(ErrorFrom([&] { Call("flexpanel_node_insert_child", {parent, child, Num(3)}); }),
              "cannot insert child at index 3, only 2 children in this node");
    Call("flexpanel_node_insert_child", {parent, child, Num(2)});
    EXPECT_EQ(NodeOf(parent)->GetChild(2), NodeOf(child));
    EXPECT_EQ(ErrorFrom([&] { Call("flexpanel_node_insert_child", {parent, child, Num(0)}); }),
              "cannot insert child that is already added to another flexpanel node");
    Call("flexpanel_node_remove_child", {parent, child});
    EXPECT_EQ(ErrorFrom([&] { Call("flexpanel_node_remove_child", {parent, child}); }),
              "flexpanel_node_remove_child() called with child which is not a direct child of root");
    // Under itself or a descendant: refused.
    RValue* top = NewNode();
    Call("flexpanel_node_insert_child", {top, parent, Num(0)});
    RValue* grandchild = Copy(Call("flexpanel_node_get_child", {parent, Num(0)}));
    Call("flexpanel_node_remove_child", {parent, Copy(*grandchild)});
    Call("flexpanel_node_insert_child", {parent, grandchild, Num(0)});
    EXPECT_NE(ErrorFrom([&] { Call("flexpanel_node_insert_child", {parent, top, Num(0)}); }), "<no error>");
    EXPECT_EQ(NodeOf(top)->GetParent(), nullptr);
}

RValue& MeasureWidthOnly(CInstance*, CInstance*, RValue& result, int, RValue**) {
    RValue_NewPlainStruct(&result);
    result.obj->AddNamedReal("width", 42, MEMBER_ATTRIBUTES_DATA);
    return result;
}

TEST_F(FlexPanelTest, AMeasureFunctionReturningOnlyAWidthKeepsTheOfferedHeight) {
    RValue* root = NodeFromJson(R"({"flexDirection": "row", "nodes": [{}]})");
    RValue* leaf = Copy(Call("flexpanel_node_get_child", {root, Num(0)}));
    RValue* fn = Keep();
    RValue_SetMethod(fn, MeasureWidthOnly, nullptr);
    GC_AddToKeepAlive(fn->obj);
    Call("flexpanel_node_set_measure_function", {leaf, fn});
    Call("flexpanel_calculate_layout", {root, Num(200), Num(50), Num(1)});
    RValue& pos = Call("flexpanel_node_layout_get_position", {leaf});
    EXPECT_EQ(Member(pos, "width"), 42);
    EXPECT_EQ(Member(pos, "height"), 50); // stretched: offered exactly 50
    EXPECT_EQ(ErrorFrom([&] { Call("flexpanel_node_set_measure_function", {root, fn}); }),
              "Unable to set measure function on flexpanel node");
    // Inserting under the measured leaf drops its callback with a line on the console.
    Call("flexpanel_node_set_name", {leaf, Str("leaf")});
    Call("flexpanel_node_insert_child", {leaf, NewNode(), Num(0)});
    EXPECT_NE(g_Console.find("flexpanel_node_insert_child :: removing measure function from node leaf"),
              std::string::npos);
}

TEST_F(FlexPanelTest, PositionsSumAncestorsWhenNotRelative) {
    RValue* root = NodeFromJson(
        R"({"padding": 10, "nodes": [{"left": 5, "padding": 3, "nodes": [{"width": 20, "height": 20}]}]})");
    Node* r = NodeOf(root);
    RValue* inner = Num(FlexPanel_GetNodeHandle(r->GetChild(0)->GetChild(0)));
    RValue& fresh = Call("flexpanel_node_layout_get_position", {inner});
    EXPECT_TRUE(std::isnan(Member(fresh, "width")));
    Call("flexpanel_calculate_layout", {root, Num(100), Num(100)});
    RValue& rel = Call("flexpanel_node_layout_get_position", {inner});
    EXPECT_EQ(Member(rel, "left"), 3);
    RValue& abs = Call("flexpanel_node_layout_get_position", {inner, Num(0)});
    EXPECT_EQ(Member(abs, "left"), 3 + 15);
    EXPECT_EQ(Member(abs, "top"), 3 + 10);
    EXPECT_EQ(Member(abs, "direction"), 1);
    EXPECT_EQ(RValue_Kind(VXObjectBase_FindNamedMember(abs.obj, "hadOverflow")), VALUE_BOOL);
    EXPECT_EQ(Member(abs, "paddingLeft"), 0);
    // Registered with one argument, it reads the edge as its second: one argument is refused.
    EXPECT_EQ(ErrorFrom([&] { Call("flexpanel_node_style_get_position", {root}); }),
              "flexpanel_node_style_get_position() - wrong number of arguments");
    EXPECT_EQ(Member(Call("flexpanel_node_style_get_position", {Num(1), Num(0)}), "value"), 5);
}

TEST_F(FlexPanelTest, RoundingScaleRefusesNegativeInfiniteAndNaN) {
    const char* refusal = "rounding scale factor must be a finite non-negative number";
    Call("flexpanel_set_rounding_scale", {Num(0)});
    EXPECT_EQ(RValue_ToReal(&Call("flexpanel_get_rounding_scale", {})), 0);
    for (double bad : {-0.5, double(INFINITY), double(NAN)})
        EXPECT_EQ(ErrorFrom([&] { Call("flexpanel_set_rounding_scale", {Num(bad)}); }), refusal);
    Call("flexpanel_set_rounding_scale", {Num(2)});
    EXPECT_EQ(RValue_ToReal(&Call("flexpanel_get_rounding_scale", {})), 2);
}

TEST_F(FlexPanelTest, StyleSettersCheckEdgesAndUnits) {
    RValue* n = NewNode();
    const struct {
        const char* name;
        double edge, unit;
        const char* error;
    } errors[] = {
        {"flexpanel_node_style_set_margin", 9, 1, "flexpanel_node_style_set_margin() - invalid edge parameter value"},
        {"flexpanel_node_style_set_margin", -1, 1, "flexpanel_node_style_set_margin() - invalid edge parameter value"},
        {"flexpanel_node_style_set_margin", 0, 4, "flexpanel_node_style_set_margin() - invalid unit parameter value"},
        {"flexpanel_node_style_set_padding", 0, 3, "flexpanel_node_style_set_padding() - invalid unit parameter value"},
    };
    for (const auto& e : errors)
        EXPECT_EQ(ErrorFrom([&] { Call(e.name, {n, Num(e.edge), Num(10), Num(e.unit)}); }), e.error);
    Call("flexpanel_node_style_set_margin", {n, Num(8), Num(10)});
    RValue& m = Call("flexpanel_node_style_get_margin", {n, Num(8)});
    EXPECT_EQ(Member(m, "value"), 10);
    EXPECT_EQ(Member(m, "unit"), 1);
    Call("flexpanel_node_style_set_width", {n, Num(100), Num(0)});
    RValue& w = Call("flexpanel_node_style_get_width", {n});
    EXPECT_TRUE(std::isnan(Member(w, "value")));
    EXPECT_EQ(Member(w, "unit"), 3);
    Call("flexpanel_node_style_set_flex_basis", {n, Num(10), Num(0)});
    EXPECT_EQ(Member(Call("flexpanel_node_style_get_flex_basis", {n}), "unit"), 3);
    EXPECT_EQ(RValue_ToReal(&Call("flexpanel_node_style_get_flex_grow", {n})), 0);
    EXPECT_TRUE(std::isnan(RValue_ToReal(&Call("flexpanel_node_style_get_flex", {n}))));
    // Minimum width: unit 0 clears like the other three; out-of-range enumerations change nothing.
    Call("flexpanel_node_style_set_min_width", {n, Num(5), Num(1)});
    Call("flexpanel_node_style_set_min_width", {n, Num(5), Num(0)});
    EXPECT_EQ(Member(Call("flexpanel_node_style_get_min_width", {n}), "unit"), 0);
    Call("flexpanel_node_style_set_align_items", {n, Num(42)});
    EXPECT_EQ(RValue_ToReal(&Call("flexpanel_node_style_get_align_items", {n})), 4);
    RValue* data = Copy(Call("flexpanel_node_get_data", {n}));
    EXPECT_EQ(Call("flexpanel_node_get_data", {n}).obj, data->obj);
}

// ---- Struct and JSON form ----------------------------------------------------------------------

TEST_F(FlexPanelTest, LengthsReadAndWriteInTheirTextForms) {
    const struct {
        const char* json;
        const char* key;
        int32_t unit;
        float value;
    } reads[] = {
        {R"({"width": "50%"})", "width", 2, 50},      {R"({"width": "50px"})", "width", 1, 50},
        {R"({"width": "50"})", "width", 1, 50},       {R"({"width": 50})", "width", 1, 50},
        {R"({"width": "auto"})", "width", 3, NAN},    {R"({"minWidth": "auto"})", "minWidth", 1, 0},
        {R"({"margin": "auto"})", "margin", 1, 0},
    };
    for (const auto& r : reads) {
        Node* n = NodeOf(NodeFromJson(r.json));
        kw::flex::Length l = std::string(r.key) == "width"      ? n->GetLength(kw::flex::LengthStyle::Width)
                             : std::string(r.key) == "minWidth" ? n->GetLength(kw::flex::LengthStyle::MinWidth)
                                                                : n->GetMargin(kw::flex::EDGE_ALL);
        EXPECT_EQ(l.unit, r.unit) << r.json;
        if (!std::isnan(r.value)) {
            EXPECT_EQ(l.value, r.value) << r.json;
        }
    }
    RValue* n = NewNode();
    Call("flexpanel_node_style_set_width", {n, Num(12.5), Num(2)});
    Call("flexpanel_node_style_set_height", {n, Num(40), Num(2)});
    RValue& s = Call("flexpanel_node_get_struct", {n});
    EXPECT_EQ(MemberText(s, "width"), "12.50%");
    EXPECT_EQ(MemberText(s, "height"), "40%");
}

TEST_F(FlexPanelTest, EnumeratedKeysMatchTheirNamesExactly) {
    Node* a = NodeOf(NodeFromJson(R"({"position": "absolute", "alignItems": "Center", "flexWrap": "initial"})"));
    EXPECT_EQ(a->GetInt(kw::flex::IntStyle::PositionType), 2);
    EXPECT_EQ(a->GetInt(kw::flex::IntStyle::AlignItems), 4);
    EXPECT_EQ(a->GetInt(kw::flex::IntStyle::FlexWrap), 0);
    RValue* n = NewNode();
    EXPECT_EQ(MemberCount(Call("flexpanel_node_get_struct", {n})), 0);
    Call("flexpanel_node_style_set_align_items", {n, Num(4)});
    EXPECT_EQ(MemberCount(Call("flexpanel_node_get_struct", {n})), 0);
    Call("flexpanel_node_style_set_align_items", {n, Num(2)});
    Call("flexpanel_node_style_set_align_self", {n, Num(5)});
    RValue& s = Call("flexpanel_node_get_struct", {n});
    EXPECT_EQ(MemberText(s, "alignItems"), "center");
    EXPECT_EQ(MemberText(s, "alignSelf"), "");
}

TEST_F(FlexPanelTest, UnknownKeysAndBadShapesAreReported) {
    EXPECT_EQ(ErrorFrom([&] { NodeFromJson(R"({"width": 5, "colour": 3})"); }), "unknown flexpanel style key colour");
    Node* styled = FlexPanel_NodeAt(g_FlexPanelNodes.count - 1);
    EXPECT_EQ(styled->GetLength(kw::flex::LengthStyle::Width).value, 5);
    EXPECT_NE(g_Console.find("unknown flexpanel style key colour\n"), std::string::npos);
    EXPECT_EQ(ErrorFrom([&] { NodeFromJson(R"({"nodes": [{"nodes": [{"bogus": 1}]}, {"width": 3}]})"); }),
              "unknown flexpanel style key bogus");
    EXPECT_EQ(ErrorFrom([&] { NodeFromJson(R"({"unit": 1})"); }), "unknown flexpanel style key unit");
    EXPECT_EQ(ErrorFrom([&] { NodeFromJson(R"({"nodes": 3})"); }),
              "'nodes' property in flexpanel data must be an array");
    EXPECT_EQ(ErrorFrom([&] { NodeFromJson(R"({"data": 3})"); }), "flexpanel data must be a struct");
    EXPECT_EQ(ErrorFrom([&] { NodeFromJson(R"({"width": )"); }).rfind("json parsing error - ", 0), 0u);
    // A child that is not a struct still becomes a child; "nodes": [] empties the node.
    Node* odd = NodeOf(NodeFromJson(R"({"nodes": [3]})"));
    EXPECT_EQ(odd->GetChildCount(), 1);
}

TEST_F(FlexPanelTest, AStructRoundTripKeepsTheStyle) {
    const char* json = R"({"name": "root", "flexDirection": "row", "flexWrap": "wrap", "gap": 4,
        "paddingLeft": "10%", "marginTop": 3, "borderRight": 2, "left": 7, "aspectRatio": 1.5, "flex": 2,
        "maxHeight": 90, "justifyContent": "space-evenly", "direction": "rtl",
        "nodes": [{"width": 10, "positionType": "absolute"}, {"alignSelf": "flex-end", "flexGrow": 1}]})";
    RValue* a = NodeFromJson(json);
    RValue* s = Copy(Call("flexpanel_node_get_struct", {a}));
    RValue* b = NewNode({s});
    RValue* s2 = Copy(Call("flexpanel_node_get_struct", {b}));
    char* t1 = RValue_PrintToNewText(s);
    char* t2 = RValue_PrintToNewText(s2);
    EXPECT_STREQ(t1, t2);
    MemoryManager_Free(t1);
    MemoryManager_Free(t2);
    EXPECT_EQ(MemberText(*s, "paddingLeft"), "10%");
    EXPECT_EQ(NodeOf(b)->GetChild(0)->GetInt(kw::flex::IntStyle::PositionType), 2);
}

// The debug overlay's initial FlexPanel text, laid out as its window does.
TEST_F(FlexPanelTest, TheOverlaysInitialLayoutGivesExactBoxes) {
    const char* text =
        "{\r\n  \"width\" : 250,\r\n  \"height\" : 475,\r\n  \"padding\" : 10,\r\n  \"nodes\" : [\r\n    {\r\n"
        "      \"flex\":1,\r\n      \"rowGap\" : 10,\r\n      \"nodes\" : [\r\n        { \"height\": 60 },\r\n"
        "        { \"flex\": 1, \"marginInline\" : 10 },\r\n        { \"flex\": 2, \"marginInline\" : 10 },\r\n"
        "        {\r\n          \"position\": \"absolute\",\r\n          \"width\": \"100%\",\r\n"
        "          \"bottom\": 0,\r\n          \"height\": 64,\r\n          \"flexDirection\": \"row\",\r\n"
        "          \"alignItems\": \"center\",\r\n          \"justifyContent\": \"space-around\",\r\n"
        "          \"nodes\" : [\r\n            { \"width\": 40, \"height\" : 40 },\r\n"
        "            { \"width\": 40, \"height\" : 40 },\r\n            { \"width\": 40, \"height\" : 40 },\r\n"
        "            { \"width\": 40, \"height\" : 40 }\r\n          ]\r\n        }\r\n      ]\r\n    }\r\n  ]\r\n}";
    Node* root = FlexPanel_CreateNode(nullptr);
    ASSERT_TRUE(FlexPanel_ApplyJson(root, text));
    root->CalculateLayout(1920, 1080, kw::flex::DIRECTION_LTR);
    auto box = [](const Node* n) {
        const kw::flex::LayoutResult& l = n->Layout();
        return std::vector<float>{l.left, l.top, l.width, l.height};
    };
    EXPECT_EQ(box(root), (std::vector<float>{0, 0, 250, 475}));
    Node* a = root->GetChild(0);
    EXPECT_EQ(box(a), (std::vector<float>{10, 10, 230, 455}));
    EXPECT_EQ(box(a->GetChild(0)), (std::vector<float>{0, 0, 230, 60}));
    EXPECT_EQ(box(a->GetChild(1)), (std::vector<float>{10, 70, 210, 125}));
    EXPECT_EQ(box(a->GetChild(2)), (std::vector<float>{10, 205, 210, 250}));
    Node* bar = a->GetChild(3);
    EXPECT_EQ(box(bar), (std::vector<float>{0, 391, 230, 64}));
    const float lefts[4] = {9, 66, 124, 181};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(box(bar->GetChild(i)), (std::vector<float>{lefts[i], 12, 40, 40})) << i;
}

} // namespace
