#pragma once
// Flex-panel nodes: layout nodes of the flex layout kit paired with the runner's record of each,
// held in a table of indices that are never reused. Scripts reach a node through a "flexpanel"
// reference to its index; UI layers build their boxes from the same nodes. Main thread only.
#include <cstdint>

#include "Files/Code/Code_RValue.h"

namespace kw::flex {
class Node;
struct Config;
} // namespace kw::flex
namespace kw::uilayer {
class UILayerContainer;
} // namespace kw::uilayer
class VXObjectBase;

constexpr int32_t REFTAG_FLEXPANEL = 0x8000007;

// The record a layout node carries as its context.
struct FlexPanelNode {
    char* name = nullptr;            // owned copy
    VXObjectBase* data = nullptr;    // kept alive while any node holds it
    int32_t nameHash = 0;            // variable slot of the name; 0 until named
    int32_t index = -1;              // slot in the node table
    kw::uilayer::UILayerContainer* container = nullptr; // the UI-layer container that owns the node

    // Frees the old name, keeps a copy and its variable slot.
    void SetName(const char* text);
    // The old data struct is let go, the new one kept alive.
    void SetData(VXObjectBase* object);
};

// The node table: index -> layout node, null once deleted.
struct FlexPanelNodeTable {
    kw::flex::Node** nodes = nullptr;
    int32_t count = 0;    // the next index to hand out
    int32_t capacity = 0; // grows to max(capacity * 3 / 2, 10)
};
extern FlexPanelNodeTable g_FlexPanelNodes;
// One element per node index: the node's script measure function, or undefined.
extern RValue g_FlexPanelMeasureFunctions;
// The configuration of every node; its point scale factor is the rounding scale.
extern kw::flex::Config g_FlexLayoutConfig;
// The last unknown-key text of the struct form (until the end of the frame).
extern const char* g_FlexPanelLastError;

// Variable slots of the struct-form keys, set up at the first node creation.
enum FlexPanelKey : int32_t {
    FPK_NAME, FPK_DATA, FPK_ALIGN_CONTENT, FPK_ALIGN_ITEMS, FPK_ALIGN_SELF, FPK_ASPECT_RATIO, FPK_DISPLAY, FPK_FLEX,
    FPK_FLEX_GROW, FPK_FLEX_SHRINK, FPK_FLEX_BASIS, FPK_FLEX_DIRECTION, FPK_FLEX_WRAP, FPK_GAP_COLUMN, FPK_GAP_ROW,
    FPK_GAP, FPK_ROW_GAP, FPK_JUSTIFY_CONTENT, FPK_DIRECTION, FPK_POSITION_TYPE, FPK_POSITION,
    FPK_BORDER_LEFT, FPK_BORDER_TOP, FPK_BORDER_RIGHT, FPK_BORDER_BOTTOM, FPK_BORDER_START, FPK_BORDER_END,
    FPK_BORDER_HORIZONTAL, FPK_BORDER_VERTICAL, FPK_BORDER, FPK_BORDER_WIDTH,
    FPK_MARGIN_LEFT, FPK_MARGIN_TOP, FPK_MARGIN_RIGHT, FPK_MARGIN_BOTTOM, FPK_MARGIN_START, FPK_MARGIN_END,
    FPK_MARGIN_HORIZONTAL, FPK_MARGIN_VERTICAL, FPK_MARGIN, FPK_MARGIN_INLINE,
    FPK_PADDING_LEFT, FPK_PADDING_TOP, FPK_PADDING_RIGHT, FPK_PADDING_BOTTOM, FPK_PADDING_START, FPK_PADDING_END,
    FPK_PADDING_HORIZONTAL, FPK_PADDING_VERTICAL, FPK_PADDING,
    FPK_LEFT, FPK_TOP, FPK_RIGHT, FPK_BOTTOM, FPK_START, FPK_END, FPK_HORIZONTAL, FPK_VERTICAL,
    FPK_WIDTH, FPK_HEIGHT, FPK_MIN_WIDTH, FPK_MAX_WIDTH, FPK_MIN_HEIGHT, FPK_MAX_HEIGHT,
    FPK_NODES, FPK_LAYER_ELEMENTS, FPK_CLIP_CONTENT, FPK_HAD_OVERFLOW, FPK_VALUE, FPK_UNIT,
    FPK_COUNT
};
extern int32_t g_FlexPanelKeySlots[FPK_COUNT];
extern const char* const g_FlexPanelKeyNames[FPK_COUNT];

FlexPanelNode* FlexPanel_GetRecord(const kw::flex::Node* node);
// The live node at an index, or none.
kw::flex::Node* FlexPanel_NodeAt(int32_t index);

kw::flex::Node* FlexPanel_CreateNode(kw::uilayer::UILayerContainer* container);
void FlexPanel_DeleteNode(kw::flex::Node* node, bool recursive);
int32_t FlexPanel_GetNodeHandle(const kw::flex::Node* node);
kw::uilayer::UILayerContainer* FlexPanel_GetNodeContainer(const kw::flex::Node* node);
void FlexPanel_SetNodeName(kw::flex::Node* node, const char* text);
// With a name: equal names; without one: equal hashes. Pre-order from the node itself.
kw::flex::Node* FlexPanel_FindNode(kw::flex::Node* node, const char* name, int32_t hash);
bool FlexPanel_HasMeasureFunction(const kw::flex::Node* node);
struct FlexPanelSize {
    float width;
    float height;
};
FlexPanelSize FlexPanel_CallMeasureFunction(kw::flex::Node* node, float width, int32_t widthMode, float height,
                                            int32_t heightMode);
// Raises the built-in's errors itself; false when it refused.
bool FlexPanel_InsertChild(kw::flex::Node* parent, kw::flex::Node* child, int32_t index);
// Stores fn (a callable or undefined) as the node's measure function; false when not allowed.
bool FlexPanel_SetMeasureFunction(kw::flex::Node* node, const RValue* fn);
// Lays the tree out from the node; measured leaves are re-marked first unless remeasure is false.
void FlexPanel_CalculateLayout(kw::flex::Node* node, float width, float height, int32_t direction, bool remeasure);
// out (released first) becomes the computed-layout struct of the node.
void FlexPanel_GetLayoutPosition(kw::flex::Node* node, bool relative, RValue* out);
void FlexPanel_MarkMeasuredLeavesDirty(kw::flex::Node* node);
void FlexPanel_MaxElementDepth(kw::flex::Node* node, int32_t* max);
void FlexPanel_EnsureContainers(kw::flex::Node* node);
// A node of the subtree of ancestor (ancestor included).
bool FlexPanel_IsInSubtree(const kw::flex::Node* node, const kw::flex::Node* ancestor);

// Struct and JSON form.
void FlexPanel_NodeToStruct(kw::flex::Node* node, RValue* out);
bool FlexPanel_ApplyStruct(kw::flex::Node* node, const RValue* value);
void FlexPanel_NodeToStructByIndex(int32_t index, RValue* out);
// Parses JSON text and applies it; raises "json parsing error - %s" for text that does not parse.
bool FlexPanel_ApplyJson(kw::flex::Node* node, const char* text);

// Registers the flexpanel_* built-ins in their fixed order.
void FlexPanel_RegisterFunctions();
// Deletes every node and forgets the measure functions (shutdown and tests).
void FlexPanel_Shutdown();
