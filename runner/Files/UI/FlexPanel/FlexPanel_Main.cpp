// The flex-panel node table: creating, deleting, searching, inserting, measuring and laying out
// nodes.
#include "Files/UI/FlexPanel/FlexPanel_Main.h"

#include <cstring>
#include <unordered_map>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics/Graphics_GuiTransform.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Room/Room_AppSurface.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/UI/FlexLayout/FlexLayout.h"
#include "Files/UI/UILayer/UILayer_Class.h"
#include "Files/UI/UILayer/UILayer_Main.h"
#include "Platform/MemoryManager.h"

using kw::flex::Node;
using kw::uilayer::UILayer;
using kw::uilayer::UILayerContainer;

FlexPanelNodeTable g_FlexPanelNodes;
RValue g_FlexPanelMeasureFunctions = {{0.0}, 0, VALUE_UNDEFINED};
kw::flex::Config g_FlexLayoutConfig;
const char* g_FlexPanelLastError = nullptr;

const char* const g_FlexPanelKeyNames[FPK_COUNT] = {
    "name", "data", "alignContent", "alignItems", "alignSelf", "aspectRatio", "display", "flex", "flexGrow",
    "flexShrink", "flexBasis", "flexDirection", "flexWrap", "gapColumn", "gapRow", "gap", "rowGap",
    "justifyContent", "direction", "positionType", "position",
    "borderLeft", "borderTop", "borderRight", "borderBottom", "borderStart", "borderEnd", "borderHorizontal",
    "borderVertical", "border", "borderWidth",
    "marginLeft", "marginTop", "marginRight", "marginBottom", "marginStart", "marginEnd", "marginHorizontal",
    "marginVertical", "margin", "marginInline",
    "paddingLeft", "paddingTop", "paddingRight", "paddingBottom", "paddingStart", "paddingEnd",
    "paddingHorizontal", "paddingVertical", "padding",
    "left", "top", "right", "bottom", "start", "end", "horizontal", "vertical",
    "width", "height", "minWidth", "maxWidth", "minHeight", "maxHeight",
    "nodes", "layerElements", "clipContent", "hadOverflow", "value", "unit"};
int32_t g_FlexPanelKeySlots[FPK_COUNT];

namespace {
// -1 in the slot of "nodes" marks the key set-up as not yet done.
[[maybe_unused]] const bool kKeySlotsCleared = [] {
    for (int32_t& slot : g_FlexPanelKeySlots) slot = -1;
    return true;
}();
} // namespace

namespace {

// How many nodes hold each data struct: it stays in the keep-alive set while any does.
std::unordered_map<VXObjectBase*, int32_t>& DataHolders() {
    static std::unordered_map<VXObjectBase*, int32_t> holders;
    return holders;
}

void HoldData(VXObjectBase* object) {
    if (object && DataHolders()[object]++ == 0) GC_AddToKeepAlive(object);
}

void ReleaseData(VXObjectBase* object) {
    if (!object) return;
    auto it = DataHolders().find(object);
    if (it == DataHolders().end()) return;
    if (--it->second == 0) {
        DataHolders().erase(it);
        GC_RemoveFromKeepAlive(object);
    }
}

RValueArray* MeasureArray() {
    return RValue_Kind(&g_FlexPanelMeasureFunctions) == VALUE_ARRAY ? g_FlexPanelMeasureFunctions.arr : nullptr;
}

void SetMeasureElement(int32_t index, const RValue* value) {
    RValueArray* array = MeasureArray();
    if (!array || index < 0) return;
    VXObjectBase* owner = reinterpret_cast<VXObjectBase*>(array->owner);
    GCContainerScope scope(owner);
    RValue* slot = RValue_ArrayElementForWrite(&g_FlexPanelMeasureFunctions, index);
    if (slot) RValue_Assign(slot, value);
}

const RValue* MeasureElement(int32_t index) {
    RValueArray* array = MeasureArray();
    if (!array || index < 0 || index >= array->length) return nullptr;
    return &array->items[index];
}

// A method, or a number or reference naming a built-in, script or extension function.
bool IsCallableValue(const RValue* v) {
    uint32_t kind = RValue_Kind(v);
    if (kind == VALUE_OBJECT) return v->obj && v->obj->IsMethod();
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_REF;
}

void SetUpKeys() {
    if (RValue_Kind(&g_FlexPanelMeasureFunctions) != VALUE_ARRAY) {
        RValueArray* array = RValue_MakeNewArray(&g_FlexPanelMeasureFunctions);
        array->flags |= ARRAY_FLAG_GROW_3_2;
        GC_AddToKeepAlive(reinterpret_cast<VXObjectBase*>(array->owner));
    }
    for (int32_t i = 0; i < FPK_COUNT; ++i) g_FlexPanelKeySlots[i] = Variable_SlotForName(g_FlexPanelKeyNames[i]);
}

void GrowTable() {
    FlexPanelNodeTable& t = g_FlexPanelNodes;
    int32_t capacity = std::max(t.capacity * 3 / 2, 10);
    auto** nodes = static_cast<Node**>(MemoryManager_Alloc(sizeof(Node*) * static_cast<size_t>(capacity),
                                                           "Files/UI/FlexPanel/FlexPanel_Main", __LINE__, true));
    if (t.nodes) {
        std::memcpy(nodes, t.nodes, sizeof(Node*) * static_cast<size_t>(t.capacity));
        MemoryManager_Free(t.nodes);
    }
    t.nodes = nodes;
    t.capacity = capacity;
}

kw::flex::Size MeasureTrampoline(Node* node, float width, int32_t widthMode, float height, int32_t heightMode) {
    FlexPanelSize s = FlexPanel_CallMeasureFunction(node, width, widthMode, height, heightMode);
    return {s.width, s.height};
}

UILayer* LayerOf(UILayerContainer* c) { return c && c->IsRoot() ? static_cast<UILayer*>(c) : nullptr; }

// Lays a layer out where its kind is laid out, as insertion and a first position read do.
void LayOutLayerForKind(UILayer* layer) {
    if (layer->kind == kw::uilayer::UILAYER_KIND_SCREEN) {
        int32_t r[4];
        Display_GetRect(r, nullptr, nullptr);
        layer->Layout({float(r[0]), float(r[1]), float(r[2]), float(r[3])}, 4);
    } else if (layer->kind == kw::uilayer::UILAYER_KIND_VIEW) {
        layer->Layout(UILayer_GetDisplayRect(), 2);
    }
}

} // namespace

void FlexPanelNode::SetName(const char* text) {
    MemoryManager_Free(name);
    name = nullptr;
    if (!text) {
        nameHash = 0;
        return;
    }
    size_t n = std::strlen(text);
    name = static_cast<char*>(MemoryManager_Alloc(n + 1, "Files/UI/FlexPanel/FlexPanel_Main", __LINE__, true));
    std::memcpy(name, text, n + 1);
    nameHash = Variable_SlotForName(name);
}

void FlexPanelNode::SetData(VXObjectBase* object) {
    if (object == data) return;
    HoldData(object);
    ReleaseData(data);
    data = object;
}

FlexPanelNode* FlexPanel_GetRecord(const Node* node) {
    return node ? static_cast<FlexPanelNode*>(node->GetContext()) : nullptr;
}

Node* FlexPanel_NodeAt(int32_t index) {
    if (index < 0 || index >= g_FlexPanelNodes.count) return nullptr;
    return g_FlexPanelNodes.nodes[index];
}

Node* FlexPanel_CreateNode(UILayerContainer* container) {
    if (g_FlexPanelKeySlots[FPK_NODES] == -1) SetUpKeys();
    auto* node = new (std::nothrow) Node(&g_FlexLayoutConfig);
    if (!node) return nullptr;
    FlexPanelNodeTable& t = g_FlexPanelNodes;
    int32_t index = t.count++;
    if (index >= t.capacity) GrowTable();
    t.nodes[index] = node;
    auto* record = new FlexPanelNode();
    record->index = index;
    record->container = container;
    RValue undefined;
    RValue_InitUndefined(&undefined);
    SetMeasureElement(index, &undefined);
    node->SetContext(record);
    return node;
}

void FlexPanel_DeleteNode(Node* node, bool recursive) {
    if (!node) return;
    if (recursive) {
        for (int32_t n = node->GetChildCount(); n > 0; --n) FlexPanel_DeleteNode(node->GetChild(0), true);
    }
    FlexPanelNode* record = FlexPanel_GetRecord(node);
    delete node;
    if (!record) return;
    RValue undefined;
    RValue_InitUndefined(&undefined);
    SetMeasureElement(record->index, &undefined);
    if (record->index >= 0 && record->index < g_FlexPanelNodes.count) g_FlexPanelNodes.nodes[record->index] = nullptr;
    if (record->container) {
        record->container->node = nullptr;
        delete record->container;
    }
    ReleaseData(record->data);
    MemoryManager_Free(record->name);
    delete record;
}

int32_t FlexPanel_GetNodeHandle(const Node* node) {
    FlexPanelNode* r = FlexPanel_GetRecord(node);
    return r ? r->index : -1;
}

UILayerContainer* FlexPanel_GetNodeContainer(const Node* node) {
    FlexPanelNode* r = FlexPanel_GetRecord(node);
    return r ? r->container : nullptr;
}

void FlexPanel_SetNodeName(Node* node, const char* text) {
    if (FlexPanelNode* r = FlexPanel_GetRecord(node)) r->SetName(text);
}

Node* FlexPanel_FindNode(Node* node, const char* name, int32_t hash) {
    if (!node) return nullptr;
    FlexPanelNode* r = FlexPanel_GetRecord(node);
    if (r) {
        if (name ? (r->name && std::strcmp(r->name, name) == 0) : r->nameHash == hash) return node;
    }
    for (int32_t i = 0; i < node->GetChildCount(); ++i)
        if (Node* found = FlexPanel_FindNode(node->GetChild(i), name, hash)) return found;
    return nullptr;
}

bool FlexPanel_HasMeasureFunction(const Node* node) {
    FlexPanelNode* r = FlexPanel_GetRecord(node);
    const RValue* fn = r ? MeasureElement(r->index) : nullptr;
    return fn && RValue_Kind(fn) != VALUE_UNDEFINED;
}

FlexPanelSize FlexPanel_CallMeasureFunction(Node* node, float width, int32_t widthMode, float height,
                                            int32_t heightMode) {
    FlexPanelSize size{width, height};
    FlexPanelNode* r = FlexPanel_GetRecord(node);
    const RValue* stored = r ? MeasureElement(r->index) : nullptr;
    if (!stored || RValue_Kind(stored) == VALUE_UNDEFINED) return size;
    // The element may change while the function runs: call a copy.
    RValue fn;
    RValue_InitUndefined(&fn);
    RValue_Assign(&fn, stored);
    RValue args[4], result;
    RValue_InitReal(&args[0], width);
    RValue_InitReal(&args[1], widthMode);
    RValue_InitReal(&args[2], height);
    RValue_InitReal(&args[3], heightMode);
    RValue_InitUndefined(&result);
    RValue* pointers[4] = {&args[0], &args[1], &args[2], &args[3]};
    auto* global = reinterpret_cast<CInstance*>(GlobalObject);
    struct Release {
        RValue* a;
        RValue* b;
        ~Release() {
            RValue_Release(a);
            RValue_Release(b);
        }
    } release{&fn, &result};
    Script_CallValue(global, global, &result, 4, &fn, pointers);
    if (RValue_Kind(&result) == VALUE_OBJECT && result.obj && !result.obj->IsMethod()) {
        if (const RValue* w = result.obj->FindOwnMember(g_FlexPanelKeySlots[FPK_WIDTH]))
            size.width = static_cast<float>(RValue_ToReal(w));
        if (const RValue* h = result.obj->FindOwnMember(g_FlexPanelKeySlots[FPK_HEIGHT]))
            size.height = static_cast<float>(RValue_ToReal(h));
    }
    return size;
}

bool FlexPanel_IsInSubtree(const Node* node, const Node* ancestor) {
    for (const Node* n = node; n; n = n->GetParent())
        if (n == ancestor) return true;
    return false;
}

bool FlexPanel_InsertChild(Node* parent, Node* child, int32_t index) {
    if (child->GetParent()) {
        RaiseRuntimeError("cannot insert child that is already added to another flexpanel node");
        return false;
    }
    if (index < 0 || index > parent->GetChildCount()) {
        RaiseRuntimeError("cannot insert child at index %d, only %d children in this node", index,
                          parent->GetChildCount());
        return false;
    }
    // A tree with a cycle could be neither walked nor laid out.
    if (FlexPanel_IsInSubtree(parent, child)) {
        RaiseRuntimeError("cannot insert a flexpanel node under itself or one of its own children");
        return false;
    }
    FlexPanelNode* pr = FlexPanel_GetRecord(parent);
    const RValue* fn = pr ? MeasureElement(pr->index) : nullptr;
    if (fn && IsCallableValue(fn))
        g_OutputConsole.Output("flexpanel_node_insert_child :: removing measure function from node %s\n",
                               pr->name ? pr->name : "");
    parent->SetMeasureFunc(nullptr);
    parent->InsertChild(child, index);

    UILayerContainer* childContainer = FlexPanel_GetNodeContainer(child);
    if (childContainer) {
        int32_t d = 0;
        for (Node* n = parent; n && d == 0; n = n->GetParent())
            if (UILayerContainer* c = FlexPanel_GetNodeContainer(n)) d = c->GetMaxElementOrder();
        if (d != 0) {
            int32_t m = childContainer->GetMaxElementOrder();
            for (int32_t i = 0; i < child->GetChildCount(); ++i) {
                Node* grandchild = child->GetChild(i);
                FlexPanel_MaxElementDepth(grandchild, &m);
                if (UILayerContainer* gc = FlexPanel_GetNodeContainer(grandchild))
                    m = std::max(m, gc->GetMaxElementOrder());
            }
            childContainer->OffsetElementOrders(d - m - 1);
        }
    }
    UILayer* top = nullptr;
    for (Node* n = parent; n; n = n->GetParent())
        if (UILayer* l = LayerOf(FlexPanel_GetNodeContainer(n))) top = l;
    if (!top) return true;
    FlexPanel_EnsureContainers(child);
    if (UILayerContainer* pc = FlexPanel_GetNodeContainer(parent)) pc->Refresh();
    for (Node* n = child; n; n = n->GetParent()) {
        if (UILayer* l = LayerOf(FlexPanel_GetNodeContainer(n))) {
            if (l->roomLayer) FlexPanel_GetNodeContainer(child)->AttachToRoomLayer(l->roomLayer, true);
            break;
        }
    }
    LayOutLayerForKind(top);
    return true;
}

bool FlexPanel_SetMeasureFunction(Node* node, const RValue* fn) {
    FlexPanelNode* r = FlexPanel_GetRecord(node);
    uint32_t kind = RValue_Kind(fn);
    if (!r || node->GetChildCount() > 0 || !(IsCallableValue(fn) || kind == VALUE_UNDEFINED)) {
        RaiseRuntimeError("Unable to set measure function on flexpanel node");
        return false;
    }
    SetMeasureElement(r->index, fn);
    if (kind == VALUE_UNDEFINED) {
        node->SetMeasureFunc(nullptr);
    } else {
        node->SetMeasureFunc(MeasureTrampoline);
        node->MarkDirty();
    }
    return true;
}

void FlexPanel_MarkMeasuredLeavesDirty(Node* node) {
    if (node->GetParent() && node->GetChildCount() == 0 && node->HasMeasureFunc() &&
        FlexPanel_HasMeasureFunction(node)) {
        node->MarkDirty();
        return;
    }
    for (int32_t i = 0; i < node->GetChildCount(); ++i) FlexPanel_MarkMeasuredLeavesDirty(node->GetChild(i));
}

void FlexPanel_CalculateLayout(Node* node, float width, float height, int32_t direction, bool remeasure) {
    if (remeasure) FlexPanel_MarkMeasuredLeavesDirty(node);
    node->CalculateLayout(width, height, direction);
}

void FlexPanel_GetLayoutPosition(Node* node, bool relative, RValue* out) {
    if (std::isnan(node->Layout().width)) {
        UILayer* layer = nullptr;
        for (Node* n = node; n && !layer; n = n->GetParent()) layer = LayerOf(FlexPanel_GetNodeContainer(n));
        // A screen layer lays out where the GUI pass does; a view layer over the window.
        if (layer && layer->kind == kw::uilayer::UILAYER_KIND_SCREEN) {
            LayOutLayerForKind(layer);
        } else if (layer) {
            layer->Layout({0, 0, float(g_WindowWidth), float(g_WindowHeight)}, layer->kind);
        }
    }
    float sumLeft = 0, sumTop = 0;
    if (!relative) {
        for (Node* p = node->GetParent(); p; p = p->GetParent()) {
            sumLeft += p->Layout().left;
            sumTop += p->Layout().top;
        }
    }
    const kw::flex::LayoutResult& l = node->Layout();
    RValue_NewStruct(out);
    InitStructObject(out);
    VXObjectBase* o = out->obj;
    GCContainerScope scope(o);
    o->AddNamedReal("left", l.left + sumLeft, MEMBER_ATTRIBUTES_DATA);
    o->AddNamedReal("top", l.top + sumTop, MEMBER_ATTRIBUTES_DATA);
    o->AddNamedReal("width", l.width, MEMBER_ATTRIBUTES_DATA);
    o->AddNamedReal("height", l.height, MEMBER_ATTRIBUTES_DATA);
    o->AddNamedReal("bottom", l.bottom + sumTop, MEMBER_ATTRIBUTES_DATA);
    o->AddNamedReal("right", l.right + sumLeft, MEMBER_ATTRIBUTES_DATA);
    o->AddNamedBool("hadOverflow", l.hadOverflow, MEMBER_ATTRIBUTES_DATA);
    o->AddNamedReal("direction", l.direction, MEMBER_ATTRIBUTES_DATA);
    const char* const padding[] = {"paddingLeft", "paddingRight", "paddingTop", "paddingBottom"};
    const char* const margin[] = {"marginLeft", "marginRight", "marginTop", "marginBottom"};
    const int32_t edges[] = {kw::flex::EDGE_LEFT, kw::flex::EDGE_RIGHT, kw::flex::EDGE_TOP, kw::flex::EDGE_BOTTOM};
    for (int32_t i = 0; i < 4; ++i) o->AddNamedReal(padding[i], l.padding[edges[i]], MEMBER_ATTRIBUTES_DATA);
    for (int32_t i = 0; i < 4; ++i) o->AddNamedReal(margin[i], l.margin[edges[i]], MEMBER_ATTRIBUTES_DATA);
}

void FlexPanel_MaxElementDepth(Node* node, int32_t* max) {
    for (int32_t i = 0; i < node->GetChildCount(); ++i) {
        Node* c = node->GetChild(i);
        FlexPanel_MaxElementDepth(c, max);
        if (UILayerContainer* container = FlexPanel_GetNodeContainer(c))
            *max = std::max(*max, container->GetMaxElementOrder());
    }
}

void FlexPanel_EnsureContainers(Node* node) {
    FlexPanelNode* r = FlexPanel_GetRecord(node);
    if (r && !r->container) r->container = new kw::uilayer::UILayerFlexPanel(node, nullptr, false);
    for (int32_t i = 0; i < node->GetChildCount(); ++i) FlexPanel_EnsureContainers(node->GetChild(i));
}

void FlexPanel_NodeToStructByIndex(int32_t index, RValue* out) {
    RValue_Release(out);
    RValue_InitUnset(out);
    if (Node* node = FlexPanel_NodeAt(index)) FlexPanel_NodeToStruct(node, out);
}

void FlexPanel_Shutdown() {
    FlexPanelNodeTable& t = g_FlexPanelNodes;
    // Containers first: a panel's elements may reach other nodes' records.
    for (int32_t i = 0; i < t.count; ++i) {
        if (!t.nodes[i]) continue;
        if (FlexPanelNode* r = FlexPanel_GetRecord(t.nodes[i])) {
            if (r->container && !r->container->IsRoot()) {
                r->container->node = nullptr;
                delete r->container;
            }
            r->container = nullptr;
        }
    }
    for (int32_t i = 0; i < t.count; ++i) {
        Node* node = t.nodes[i];
        if (!node) continue;
        FlexPanelNode* r = FlexPanel_GetRecord(node);
        delete node;
        if (r) {
            MemoryManager_Free(r->name);
            delete r;
        }
    }
    MemoryManager_Free(t.nodes);
    t = FlexPanelNodeTable();
    DataHolders().clear();
    RValue_Release(&g_FlexPanelMeasureFunctions);
    RValue_InitUndefined(&g_FlexPanelMeasureFunctions);
    g_FlexPanelKeySlots[FPK_NODES] = -1;
    g_FlexPanelLastError = nullptr;
}
