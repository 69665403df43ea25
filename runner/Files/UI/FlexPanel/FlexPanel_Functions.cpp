// The flexpanel_* built-ins: nodes, the tree, layout, and each style property's getter and setter.
#include <cmath>
#include <string>

#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/UI/FlexLayout/FlexLayout.h"
#include "Files/UI/FlexPanel/FlexPanel_Main.h"
#include "Files/UI/UILayer/UILayer_Class.h"
#include "Platform/MemoryManager.h"

using namespace kw::flex;

namespace {

using Args = RValue*;

bool IsUndefinedArg(int argc, const RValue* args, int32_t i) {
    return i >= argc || RValue_Kind(&args[i]) == VALUE_UNDEFINED;
}

// A "flexpanel" reference or an index naming a live node; otherwise the reference errors, and
// when those are suppressed "invalid flexpanel node at argument %d".
Node* NodeArg(int argc, const RValue* args, int32_t i) {
    if (i >= argc) {
        RaiseRuntimeError("%s() - wrong number of arguments", Builtin_GetName(CurrentBuiltin));
        return nullptr;
    }
    int32_t index = Arg_GetRefIndex(args, i, REFTAG_FLEXPANEL, g_FlexPanelNodes.count,
                                    reinterpret_cast<void* const*>(g_FlexPanelNodes.nodes), false, false);
    Node* node = FlexPanel_NodeAt(index);
    if (!node) RaiseRuntimeError("invalid flexpanel node at argument %d", i);
    return node;
}

void ReturnNode(RValue& result, const Node* node) {
    if (!node) {
        RValue_AssignUndefined(&result);
        return;
    }
    RValue_Release(&result);
    result.v64 = Ref_MakePayload(REFTAG_FLEXPANEL, static_cast<uint32_t>(FlexPanel_GetNodeHandle(node)));
    result.kind = VALUE_REF;
}

void ReturnLength(RValue& result, Length l) {
    RValue_NewStruct(&result);
    InitStructObject(&result);
    VXObjectBase* o = result.obj;
    GCContainerScope scope(o);
    bool valued = l.unit == UNIT_POINT || l.unit == UNIT_PERCENT;
    o->AddNamedReal("value", valued ? l.value : NAN, MEMBER_ATTRIBUTES_DATA);
    o->AddNamedReal("unit", l.unit, MEMBER_ATTRIBUTES_DATA);
}

bool RequireCount(int argc, int32_t n) {
    if (argc >= n) return true;
    RaiseRuntimeError("%s() - wrong number of arguments", Builtin_GetName(CurrentBuiltin));
    return false;
}

#define FP_BUILTIN(name)                                                                                   \
    void F_##name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc,         \
                  [[maybe_unused]] Args args)

// ---- Nodes, tree, layout ---------------------------------------------------------------------

FP_BUILTIN(flexpanel_create_node) {
    Node* node = FlexPanel_CreateNode(nullptr);
    if (!node) return;
    ReturnNode(result, node);
    if (argc < 1 || RValue_Kind(&args[0]) == VALUE_UNDEFINED) return;
    bool ok;
    if (RValue_Kind(&args[0]) == VALUE_OBJECT) ok = FlexPanel_ApplyStruct(node, &args[0]);
    else ok = FlexPanel_ApplyJson(node, Arg_GetString(args, 0));
    if (!ok) RaiseRuntimeError("%s", g_FlexPanelLastError ? g_FlexPanelLastError : "");
}

FP_BUILTIN(flexpanel_delete_node) {
    if (!RequireCount(argc, 1)) return;
    int32_t index = static_cast<int32_t>(Arg_GetRefOrIndex(args, 0, REFTAG_FLEXPANEL, false));
    Node* node = FlexPanel_NodeAt(index);
    if (!node) {
        RaiseRuntimeError("Flexpanel node has already been deleted");
        return;
    }
    kw::uilayer::UILayerContainer* c = FlexPanel_GetNodeContainer(node);
    if (c && c->IsRoot()) {
        RaiseRuntimeError("The root node of a UI layer cannot be deleted");
        return;
    }
    bool recursive = argc > 1 && Arg_GetBool(args, 1);
    FlexPanel_DeleteNode(node, recursive);
}

FP_BUILTIN(flexpanel_node_insert_child) {
    Node* parent = NodeArg(argc, args, 0);
    if (!parent) return;
    Node* child = NodeArg(argc, args, 1);
    if (!child || !RequireCount(argc, 3)) return;
    FlexPanel_InsertChild(parent, child, Arg_GetInt32(args, 2));
}

FP_BUILTIN(flexpanel_node_remove_child) {
    Node* parent = NodeArg(argc, args, 0);
    if (!parent) return;
    Node* child = NodeArg(argc, args, 1);
    if (!child) return;
    if (child->GetParent() != parent) {
        RaiseRuntimeError("flexpanel_node_remove_child() called with child which is not a direct child of root");
        return;
    }
    parent->RemoveChild(child);
}

FP_BUILTIN(flexpanel_node_remove_all_children) {
    if (Node* node = NodeArg(argc, args, 0)) node->RemoveAllChildren();
}

FP_BUILTIN(flexpanel_node_get_num_children) {
    if (Node* node = NodeArg(argc, args, 0)) RValue_AssignReal(&result, node->GetChildCount());
}

void GetChild(RValue& result, int argc, Args args, bool byHash) {
    Node* node = NodeArg(argc, args, 0);
    if (!node || !RequireCount(argc, 2)) return;
    Node* found;
    if (RValue_Kind(&args[1]) == VALUE_STRING) found = FlexPanel_FindNode(node, RValue_StringOrEmpty(&args[1]), 0);
    else if (byHash) found = FlexPanel_FindNode(node, nullptr, Arg_GetInt32(args, 1));
    else found = node->GetChild(Arg_GetInt32(args, 1));
    ReturnNode(result, found);
}

FP_BUILTIN(flexpanel_node_get_child) {
    GetChild(result, argc, args, false);
}

FP_BUILTIN(flexpanel_node_get_child_hash) {
    GetChild(result, argc, args, true);
}

FP_BUILTIN(flexpanel_node_get_struct) {
    if (Node* node = NodeArg(argc, args, 0)) FlexPanel_NodeToStruct(node, &result);
}

FP_BUILTIN(flexpanel_node_get_parent) {
    if (Node* node = NodeArg(argc, args, 0)) ReturnNode(result, node->GetParent());
}

FP_BUILTIN(flexpanel_node_get_name) {
    Node* node = NodeArg(argc, args, 0);
    FlexPanelNode* r = FlexPanel_GetRecord(node);
    if (r && r->name) RValue_SetString(&result, r->name);
}

FP_BUILTIN(flexpanel_node_set_name) {
    Node* node = NodeArg(argc, args, 0);
    if (!node || !RequireCount(argc, 2)) return;
    char* text = RValue_PrintToNewText(&args[1]);
    std::string name = text ? text : "";
    MemoryManager_Free(text);
    FlexPanel_SetNodeName(node, name.c_str());
}

FP_BUILTIN(flexpanel_node_get_data) {
    FlexPanelNode* r = FlexPanel_GetRecord(NodeArg(argc, args, 0));
    if (!r) return;
    if (!r->data) {
        RValue made;
        RValue_InitUndefined(&made);
        RValue_NewPlainStruct(&made);
        r->SetData(made.obj);
        RValue_Release(&made);
    }
    RValue_AssignObject(&result, r->data);
}

FP_BUILTIN(flexpanel_node_set_data) {
    FlexPanelNode* r = FlexPanel_GetRecord(NodeArg(argc, args, 0));
    if (!r || !RequireCount(argc, 2)) return;
    if (RValue_Kind(&args[1]) == VALUE_OBJECT && args[1].obj && !args[1].obj->IsMethod()) r->SetData(args[1].obj);
}

FP_BUILTIN(flexpanel_node_get_measure_function) {
    FlexPanelNode* r = FlexPanel_GetRecord(NodeArg(argc, args, 0));
    if (!r || RValue_Kind(&g_FlexPanelMeasureFunctions) != VALUE_ARRAY) return;
    RValueArray* array = g_FlexPanelMeasureFunctions.arr;
    if (r->index < array->length) RValue_Assign(&result, &array->items[r->index]);
}

FP_BUILTIN(flexpanel_node_set_measure_function) {
    Node* node = NodeArg(argc, args, 0);
    if (!node || !RequireCount(argc, 2)) return;
    FlexPanel_SetMeasureFunction(node, &args[1]);
}

FP_BUILTIN(flexpanel_calculate_layout) {
    if (argc < 1) {
        RaiseRuntimeError(
            "flexpanel_calculate_layout:: Insufficient arguments, requires at least a node to be passed in \n");
        return;
    }
    Node* node = NodeArg(argc, args, 0);
    if (!node) return;
    float width = IsUndefinedArg(argc, args, 1) ? NAN : Arg_GetFloat(args, 1);
    float height = IsUndefinedArg(argc, args, 2) ? NAN : Arg_GetFloat(args, 2);
    int32_t direction = argc > 3 ? Arg_GetInt32(args, 3) : DIRECTION_INHERIT;
    bool remeasure = !(argc > 4 && !Arg_GetBool(args, 4));
    FlexPanel_CalculateLayout(node, width, height, direction, remeasure);
}

FP_BUILTIN(flexpanel_node_layout_get_position) {
    Node* node = NodeArg(argc, args, 0);
    if (!node) return;
    bool relative = IsUndefinedArg(argc, args, 1) ? true : Arg_GetBool(args, 1);
    FlexPanel_GetLayoutPosition(node, relative, &result);
}

FP_BUILTIN(flexpanel_set_rounding_scale) {
    if (!RequireCount(argc, 1)) return;
    float scale = Arg_GetFloat(args, 0);
    if (!(scale >= 0) || std::isinf(scale)) {
        RaiseRuntimeError("rounding scale factor must be a finite non-negative number");
        return;
    }
    g_FlexLayoutConfig.pointScaleFactor = scale;
}

FP_BUILTIN(flexpanel_get_rounding_scale) {
    RValue_AssignReal(&result, g_FlexLayoutConfig.pointScaleFactor);
}

// ---- Style getters ---------------------------------------------------------------------------

template <IntStyle P>
FP_BUILTIN(get_int) {
    if (Node* node = NodeArg(argc, args, 0)) RValue_AssignReal(&result, node->GetInt(P));
}

template <FloatStyle P>
FP_BUILTIN(get_float) {
    if (Node* node = NodeArg(argc, args, 0)) RValue_AssignReal(&result, node->GetFloat(P));
}

template <LengthStyle P>
FP_BUILTIN(get_length) {
    if (Node* node = NodeArg(argc, args, 0)) ReturnLength(result, node->GetLength(P));
}

// Edge and gutter arguments outside their range read nothing.
bool EdgeArg(int argc, Args args, int32_t i, int32_t count, int32_t* out) {
    if (!RequireCount(argc, i + 1)) return false;
    *out = Arg_GetInt32(args, i);
    return *out >= 0 && *out < count;
}

FP_BUILTIN(flexpanel_node_style_get_gap) {
    Node* node = NodeArg(argc, args, 0);
    int32_t g;
    if (node && EdgeArg(argc, args, 1, GUTTER_COUNT, &g)) RValue_AssignReal(&result, node->GetGap(g));
}

FP_BUILTIN(flexpanel_node_style_get_position) {
    Node* node = NodeArg(argc, args, 0);
    int32_t e;
    if (node && EdgeArg(argc, args, 1, EDGE_COUNT, &e)) ReturnLength(result, node->GetPosition(e));
}

FP_BUILTIN(flexpanel_node_style_get_margin) {
    Node* node = NodeArg(argc, args, 0);
    int32_t e;
    if (node && EdgeArg(argc, args, 1, EDGE_COUNT, &e)) ReturnLength(result, node->GetMargin(e));
}

FP_BUILTIN(flexpanel_node_style_get_padding) {
    Node* node = NodeArg(argc, args, 0);
    int32_t e;
    if (node && EdgeArg(argc, args, 1, EDGE_COUNT, &e)) ReturnLength(result, node->GetPadding(e));
}

FP_BUILTIN(flexpanel_node_style_get_border) {
    Node* node = NodeArg(argc, args, 0);
    int32_t e;
    if (node && EdgeArg(argc, args, 1, EDGE_COUNT, &e)) RValue_AssignReal(&result, node->GetBorder(e));
}

// ---- Style setters ---------------------------------------------------------------------------

// The largest value of each enumerated property: values beyond leave the node unchanged.
int32_t IntStyleMax(IntStyle p) {
    switch (p) {
    case IntStyle::AlignContent:
    case IntStyle::AlignItems:
    case IntStyle::AlignSelf: return ALIGN_SPACE_EVENLY;
    case IntStyle::Direction: return DIRECTION_RTL;
    case IntStyle::Display: return DISPLAY_NONE;
    case IntStyle::FlexDirection: return FLEX_ROW_REVERSE;
    case IntStyle::FlexWrap: return WRAP_REVERSE;
    case IntStyle::JustifyContent: return JUSTIFY_SPACE_EVENLY;
    case IntStyle::PositionType: return POSITION_ABSOLUTE;
    default: return 0;
    }
}

template <IntStyle P>
FP_BUILTIN(set_int) {
    Node* node = NodeArg(argc, args, 0);
    if (!node || !RequireCount(argc, 2)) return;
    int32_t v = Arg_GetInt32(args, 1);
    if (v < 0 || v > IntStyleMax(P)) return;
    node->SetInt(P, v);
    if constexpr (P == IntStyle::Display) {
        if (kw::uilayer::UILayerContainer* c = FlexPanel_GetNodeContainer(node)) c->SetElementsVisible(v != DISPLAY_NONE);
    }
}

template <FloatStyle P>
FP_BUILTIN(set_float) {
    Node* node = NodeArg(argc, args, 0);
    if (!node || !RequireCount(argc, 2)) return;
    node->SetFloat(P, Arg_GetFloat(args, 1));
}

FP_BUILTIN(flexpanel_node_style_set_flex_basis) {
    Node* node = NodeArg(argc, args, 0);
    if (!node || !RequireCount(argc, 3)) return;
    float v = Arg_GetFloat(args, 1);
    int32_t unit = Arg_GetInt32(args, 2);
    if (unit == UNIT_POINT) node->SetLength(LengthStyle::FlexBasis, Length::Points(v));
    else if (unit == UNIT_PERCENT) node->SetLength(LengthStyle::FlexBasis, Length::Percent(v));
    else if (unit == UNIT_AUTO) node->SetLength(LengthStyle::FlexBasis, Length::Auto());
}

FP_BUILTIN(flexpanel_node_style_set_gap) {
    Node* node = NodeArg(argc, args, 0);
    if (!node || !RequireCount(argc, 3)) return;
    int32_t g = Arg_GetInt32(args, 1);
    float v = Arg_GetFloat(args, 2);
    if (g >= 0 && g < GUTTER_COUNT) node->SetGap(g, v);
}

FP_BUILTIN(flexpanel_node_style_set_position) {
    Node* node = NodeArg(argc, args, 0);
    if (!node || !RequireCount(argc, 3)) return;
    int32_t e = Arg_GetInt32(args, 1);
    if (e < 0 || e >= EDGE_COUNT) return;
    if (IsUndefinedArg(argc, args, 3) || Arg_GetInt32(args, 3) == UNIT_UNDEFINED) {
        node->SetPosition(e, Length::Undefined());
        return;
    }
    int32_t unit = Arg_GetInt32(args, 3);
    float v = Arg_GetFloat(args, 2);
    if (unit == UNIT_POINT) node->SetPosition(e, Length::Points(v));
    else if (unit == UNIT_PERCENT) node->SetPosition(e, Length::Percent(v));
}

void SetEdgeLength(int argc, Args args, bool margin) {
    const char* name = margin ? "flexpanel_node_style_set_margin" : "flexpanel_node_style_set_padding";
    Node* node = NodeArg(argc, args, 0);
    if (!node || !RequireCount(argc, 3)) return;
    uint32_t edge = static_cast<uint32_t>(Arg_GetInt32(args, 1));
    float v = Arg_GetFloat(args, 2);
    int32_t unit = argc > 3 ? Arg_GetInt32(args, 3) : UNIT_POINT;
    if (edge >= static_cast<uint32_t>(EDGE_COUNT)) {
        RaiseRuntimeError("%s() - invalid edge parameter value", name);
        return;
    }
    Length l;
    if (unit == UNIT_POINT) l = Length::Points(v);
    else if (unit == UNIT_PERCENT) l = Length::Percent(v);
    else if (unit == UNIT_AUTO && margin) l = Length::Auto();
    else {
        RaiseRuntimeError("%s() - invalid unit parameter value", name);
        return;
    }
    if (margin) node->SetMargin(static_cast<int32_t>(edge), l);
    else node->SetPadding(static_cast<int32_t>(edge), l);
}

FP_BUILTIN(flexpanel_node_style_set_margin) {
    SetEdgeLength(argc, args, true);
}

FP_BUILTIN(flexpanel_node_style_set_padding) {
    SetEdgeLength(argc, args, false);
}

FP_BUILTIN(flexpanel_node_style_set_border) {
    Node* node = NodeArg(argc, args, 0);
    if (!node || !RequireCount(argc, 3)) return;
    int32_t e = Arg_GetInt32(args, 1);
    float v = Arg_GetFloat(args, 2);
    if (e >= 0 && e < EDGE_COUNT) node->SetBorder(e, v);
}

// Minimum and maximum sizes: an undefined unit, or unit 0, clears; 1 points, 2 percent.
template <LengthStyle P>
FP_BUILTIN(set_min_max) {
    Node* node = NodeArg(argc, args, 0);
    if (!node || !RequireCount(argc, 3)) return;
    // The maximum height reads its value before looking at the unit.
    float v = P == LengthStyle::MaxHeight ? Arg_GetFloat(args, 1) : 0.0f;
    if (RValue_Kind(&args[2]) == VALUE_UNDEFINED) {
        node->SetLength(P, Length::Undefined());
        return;
    }
    if (P != LengthStyle::MaxHeight) v = Arg_GetFloat(args, 1);
    int32_t unit = Arg_GetInt32(args, 2);
    if (unit == UNIT_UNDEFINED) node->SetLength(P, Length::Undefined());
    else if (unit == UNIT_POINT) node->SetLength(P, Length::Points(v));
    else if (unit == UNIT_PERCENT) node->SetLength(P, Length::Percent(v));
}

// Width and height: 1 points, 2 percent, any other unit auto.
template <LengthStyle P>
FP_BUILTIN(set_size) {
    Node* node = NodeArg(argc, args, 0);
    if (!node || !RequireCount(argc, 3)) return;
    float v = Arg_GetFloat(args, 1);
    int32_t unit = Arg_GetInt32(args, 2);
    if (unit == UNIT_POINT) node->SetLength(P, Length::Points(v));
    else if (unit == UNIT_PERCENT) node->SetLength(P, Length::Percent(v));
    else node->SetLength(P, Length::Auto());
}

struct Row {
    const char* name;
    BuiltinFunction function;
    int32_t count;
};

#define FP_ROW(name, count) {#name, F_##name, count}

} // namespace

void FlexPanel_RegisterFunctions() {
    static const Row kRows[] = {
        FP_ROW(flexpanel_create_node, -1),
        FP_ROW(flexpanel_delete_node, -1),
        FP_ROW(flexpanel_node_insert_child, 3),
        FP_ROW(flexpanel_node_remove_child, 2),
        FP_ROW(flexpanel_node_remove_all_children, 1),
        FP_ROW(flexpanel_node_get_num_children, 1),
        FP_ROW(flexpanel_node_get_child, 2),
        FP_ROW(flexpanel_node_get_child_hash, 2),
        FP_ROW(flexpanel_node_get_struct, 1),
        FP_ROW(flexpanel_node_get_parent, 1),
        FP_ROW(flexpanel_node_get_name, 1),
        FP_ROW(flexpanel_node_set_name, 2),
        FP_ROW(flexpanel_node_get_data, 1),
        FP_ROW(flexpanel_node_set_data, 2),
        FP_ROW(flexpanel_node_get_measure_function, 1),
        FP_ROW(flexpanel_node_set_measure_function, 2),
        FP_ROW(flexpanel_calculate_layout, 4),
        FP_ROW(flexpanel_node_layout_get_position, -1),
        FP_ROW(flexpanel_set_rounding_scale, 1),
        FP_ROW(flexpanel_get_rounding_scale, 0),
        {"flexpanel_node_style_get_align_content", F_get_int<IntStyle::AlignContent>, 1},
        {"flexpanel_node_style_get_align_items", F_get_int<IntStyle::AlignItems>, 1},
        {"flexpanel_node_style_get_align_self", F_get_int<IntStyle::AlignSelf>, 1},
        {"flexpanel_node_style_get_aspect_ratio", F_get_float<FloatStyle::AspectRatio>, 1},
        {"flexpanel_node_style_get_display", F_get_int<IntStyle::Display>, 1},
        {"flexpanel_node_style_get_flex", F_get_float<FloatStyle::Flex>, 1},
        {"flexpanel_node_style_get_flex_grow", F_get_float<FloatStyle::FlexGrow>, 1},
        {"flexpanel_node_style_get_flex_shrink", F_get_float<FloatStyle::FlexShrink>, 1},
        {"flexpanel_node_style_get_flex_basis", F_get_length<LengthStyle::FlexBasis>, 1},
        {"flexpanel_node_style_get_flex_direction", F_get_int<IntStyle::FlexDirection>, 1},
        {"flexpanel_node_style_get_flex_wrap", F_get_int<IntStyle::FlexWrap>, 1},
        FP_ROW(flexpanel_node_style_get_gap, 2),
        FP_ROW(flexpanel_node_style_get_position, 1),
        {"flexpanel_node_style_get_justify_content", F_get_int<IntStyle::JustifyContent>, 1},
        {"flexpanel_node_style_get_direction", F_get_int<IntStyle::Direction>, 1},
        FP_ROW(flexpanel_node_style_get_margin, 2),
        FP_ROW(flexpanel_node_style_get_padding, 2),
        FP_ROW(flexpanel_node_style_get_border, 2),
        {"flexpanel_node_style_get_position_type", F_get_int<IntStyle::PositionType>, 1},
        {"flexpanel_node_style_get_min_width", F_get_length<LengthStyle::MinWidth>, 1},
        {"flexpanel_node_style_get_max_width", F_get_length<LengthStyle::MaxWidth>, 1},
        {"flexpanel_node_style_get_min_height", F_get_length<LengthStyle::MinHeight>, 1},
        {"flexpanel_node_style_get_max_height", F_get_length<LengthStyle::MaxHeight>, 1},
        {"flexpanel_node_style_get_width", F_get_length<LengthStyle::Width>, 1},
        {"flexpanel_node_style_get_height", F_get_length<LengthStyle::Height>, 1},
        {"flexpanel_node_style_set_align_content", F_set_int<IntStyle::AlignContent>, 2},
        {"flexpanel_node_style_set_align_items", F_set_int<IntStyle::AlignItems>, 2},
        {"flexpanel_node_style_set_align_self", F_set_int<IntStyle::AlignSelf>, 2},
        {"flexpanel_node_style_set_aspect_ratio", F_set_float<FloatStyle::AspectRatio>, 2},
        {"flexpanel_node_style_set_display", F_set_int<IntStyle::Display>, 2},
        {"flexpanel_node_style_set_flex", F_set_float<FloatStyle::Flex>, 2},
        {"flexpanel_node_style_set_flex_grow", F_set_float<FloatStyle::FlexGrow>, 2},
        {"flexpanel_node_style_set_flex_shrink", F_set_float<FloatStyle::FlexShrink>, 2},
        FP_ROW(flexpanel_node_style_set_flex_basis, 3),
        {"flexpanel_node_style_set_flex_direction", F_set_int<IntStyle::FlexDirection>, 2},
        {"flexpanel_node_style_set_flex_wrap", F_set_int<IntStyle::FlexWrap>, 2},
        FP_ROW(flexpanel_node_style_set_gap, 3),
        FP_ROW(flexpanel_node_style_set_position, 4),
        {"flexpanel_node_style_set_justify_content", F_set_int<IntStyle::JustifyContent>, 2},
        {"flexpanel_node_style_set_direction", F_set_int<IntStyle::Direction>, 2},
        FP_ROW(flexpanel_node_style_set_margin, 3),
        FP_ROW(flexpanel_node_style_set_padding, 3),
        FP_ROW(flexpanel_node_style_set_border, 3),
        {"flexpanel_node_style_set_position_type", F_set_int<IntStyle::PositionType>, 2},
        {"flexpanel_node_style_set_min_width", F_set_min_max<LengthStyle::MinWidth>, 3},
        {"flexpanel_node_style_set_max_width", F_set_min_max<LengthStyle::MaxWidth>, 3},
        {"flexpanel_node_style_set_min_height", F_set_min_max<LengthStyle::MinHeight>, 3},
        {"flexpanel_node_style_set_max_height", F_set_min_max<LengthStyle::MaxHeight>, 3},
        {"flexpanel_node_style_set_width", F_set_size<LengthStyle::Width>, 3},
        {"flexpanel_node_style_set_height", F_set_size<LengthStyle::Height>, 3},
    };
    static_assert(sizeof kRows / sizeof kRows[0] == 70, "70 flexpanel built-ins");
    for (const Row& r : kRows) Function_Add(r.name, r.function, r.count, false);
}
