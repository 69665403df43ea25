#include "Files/UI/UI_Main.h"

#include "Files/Code/Code_Function.h"

void UILayer_CreateAll() {}
void UILayer_DestroyAll() {}
void UILayer_ClearPending() {}
void UILayer_Layout() {}
void UILayer_LayoutAll(float, float, float, float, int32_t) {}
namespace {
// Until flex panels land each name answers undefined; registering them keeps every later
// built-in at its index.
void FlexPanelStandIn(RValue&, CInstance*, CInstance*, int, RValue*) {}
}  // namespace

void FlexPanel_RegisterFunctions() {
    struct Row {
        const char* name;
        int32_t count;
    };
    static const Row kRows[] = {
        {"flexpanel_create_node", -1},
        {"flexpanel_delete_node", -1},
        {"flexpanel_node_insert_child", 3},
        {"flexpanel_node_remove_child", 2},
        {"flexpanel_node_remove_all_children", 1},
        {"flexpanel_node_get_num_children", 1},
        {"flexpanel_node_get_child", 2},
        {"flexpanel_node_get_child_hash", 2},
        {"flexpanel_node_get_struct", 1},
        {"flexpanel_node_get_parent", 1},
        {"flexpanel_node_get_name", 1},
        {"flexpanel_node_set_name", 2},
        {"flexpanel_node_get_data", 1},
        {"flexpanel_node_set_data", 2},
        {"flexpanel_node_get_measure_function", 1},
        {"flexpanel_node_set_measure_function", 2},
        {"flexpanel_calculate_layout", 4},
        {"flexpanel_node_layout_get_position", -1},
        {"flexpanel_set_rounding_scale", 1},
        {"flexpanel_get_rounding_scale", 0},
        {"flexpanel_node_style_get_align_content", 1},
        {"flexpanel_node_style_get_align_items", 1},
        {"flexpanel_node_style_get_align_self", 1},
        {"flexpanel_node_style_get_aspect_ratio", 1},
        {"flexpanel_node_style_get_display", 1},
        {"flexpanel_node_style_get_flex", 1},
        {"flexpanel_node_style_get_flex_grow", 1},
        {"flexpanel_node_style_get_flex_shrink", 1},
        {"flexpanel_node_style_get_flex_basis", 1},
        {"flexpanel_node_style_get_flex_direction", 1},
        {"flexpanel_node_style_get_flex_wrap", 1},
        {"flexpanel_node_style_get_gap", 2},
        {"flexpanel_node_style_get_position", 1},
        {"flexpanel_node_style_get_justify_content", 1},
        {"flexpanel_node_style_get_direction", 1},
        {"flexpanel_node_style_get_margin", 2},
        {"flexpanel_node_style_get_padding", 2},
        {"flexpanel_node_style_get_border", 2},
        {"flexpanel_node_style_get_position_type", 1},
        {"flexpanel_node_style_get_min_width", 1},
        {"flexpanel_node_style_get_max_width", 1},
        {"flexpanel_node_style_get_min_height", 1},
        {"flexpanel_node_style_get_max_height", 1},
        {"flexpanel_node_style_get_width", 1},
        {"flexpanel_node_style_get_height", 1},
        {"flexpanel_node_style_set_align_content", 2},
        {"flexpanel_node_style_set_align_items", 2},
        {"flexpanel_node_style_set_align_self", 2},
        {"flexpanel_node_style_set_aspect_ratio", 2},
        {"flexpanel_node_style_set_display", 2},
        {"flexpanel_node_style_set_flex", 2},
        {"flexpanel_node_style_set_flex_grow", 2},
        {"flexpanel_node_style_set_flex_shrink", 2},
        {"flexpanel_node_style_set_flex_basis", 3},
        {"flexpanel_node_style_set_flex_direction", 2},
        {"flexpanel_node_style_set_flex_wrap", 2},
        {"flexpanel_node_style_set_gap", 3},
        {"flexpanel_node_style_set_position", 4},
        {"flexpanel_node_style_set_justify_content", 2},
        {"flexpanel_node_style_set_direction", 2},
        {"flexpanel_node_style_set_margin", 3},
        {"flexpanel_node_style_set_padding", 3},
        {"flexpanel_node_style_set_border", 3},
        {"flexpanel_node_style_set_position_type", 2},
        {"flexpanel_node_style_set_min_width", 3},
        {"flexpanel_node_style_set_max_width", 3},
        {"flexpanel_node_style_set_min_height", 3},
        {"flexpanel_node_style_set_max_height", 3},
        {"flexpanel_node_style_set_width", 3},
        {"flexpanel_node_style_set_height", 3},
    };
    static_assert(sizeof kRows / sizeof kRows[0] == 70, "70 flexpanel built-ins");
    for (const Row& r : kRows) Function_Add(r.name, FlexPanelStandIn, r.count, false);
}
