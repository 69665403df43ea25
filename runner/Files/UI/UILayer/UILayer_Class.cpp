// UI layers, their boxes and the walks over a container subtree: attaching to a room layer,
// showing and hiding, preparing measured leaves, placing and renumbering.
#include "Files/UI/UILayer/UILayer_Class.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Graphics/Graphics_GuiTransform.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/UI/FlexPanel/FlexPanel_Main.h"
#include "Files/UI/UILayer/UILayer_Element.h"
#include "Platform/MemoryManager.h"

namespace kw::uilayer {

namespace {

constexpr int32_t kEdgeOf[4] = {flex::EDGE_LEFT, flex::EDGE_RIGHT, flex::EDGE_TOP, flex::EDGE_BOTTOM};

template <typename F>
void ForEachChildContainer(flex::Node* node, F f) {
    if (!node) return;
    for (int32_t i = 0; i < node->GetChildCount(); ++i)
        if (UILayerContainer* c = FlexPanel_GetNodeContainer(node->GetChild(i))) f(c);
}

bool DisplayNone(const flex::Node* node) {
    return node && node->GetInt(flex::IntStyle::Display) == flex::DISPLAY_NONE;
}

// The kit's measure callback of leaf boxes: the elements' largest size, within the offer.
flex::Size MeasureCallback(flex::Node* node, float width, int32_t widthMode, float height, int32_t heightMode) {
    UILayerContainer* c = FlexPanel_GetNodeContainer(node);
    if (FlexPanel_HasMeasureFunction(node)) {
        FlexPanelSize s = FlexPanel_CallMeasureFunction(node, width, widthMode, height, heightMode);
        width = s.width;
        height = s.height;
    }
    float offerW = widthMode == flex::MEASURE_UNDEFINED ? FLT_MAX : width;
    float offerH = heightMode == flex::MEASURE_UNDEFINED ? FLT_MAX : height;
    float w = 0, h = 0;
    if (c) {
        for (UILayerElement* e : c->elements) {
            flex::Size s = e->Measure(node, offerW, offerH);
            w = std::max(w, s.width);
            h = std::max(h, s.height);
        }
    }
    auto pick = [](int32_t mode, float offered, float largest) {
        if (mode == flex::MEASURE_EXACTLY) return offered;
        if (mode == flex::MEASURE_AT_MOST) return std::min(offered, largest);
        return largest;
    };
    return {pick(widthMode, width, w), pick(heightMode, height, h)};
}

} // namespace

void UILayer_ApplyLength(flex::Node* node, LengthTarget target, int32_t edge, flex::Length value) {
    if (value.unit != flex::UNIT_POINT && value.unit != flex::UNIT_PERCENT && value.unit != flex::UNIT_AUTO) return;
    bool autoAllowed = target == LengthTarget::Width || target == LengthTarget::Height || target == LengthTarget::Margin;
    if (value.unit == flex::UNIT_AUTO && !autoAllowed) return;
    switch (target) {
    case LengthTarget::Width: node->SetLength(flex::LengthStyle::Width, value); break;
    case LengthTarget::Height: node->SetLength(flex::LengthStyle::Height, value); break;
    case LengthTarget::MinWidth: node->SetLength(flex::LengthStyle::MinWidth, value); break;
    case LengthTarget::MinHeight: node->SetLength(flex::LengthStyle::MinHeight, value); break;
    case LengthTarget::MaxWidth: node->SetLength(flex::LengthStyle::MaxWidth, value); break;
    case LengthTarget::MaxHeight: node->SetLength(flex::LengthStyle::MaxHeight, value); break;
    case LengthTarget::Position: node->SetPosition(edge, value); break;
    case LengthTarget::Margin: node->SetMargin(edge, value); break;
    case LengthTarget::Padding: node->SetPadding(edge, value); break;
    }
}

void ContainerFlexProperties::Apply(flex::Node* node) const {
    node->SetInt(flex::IntStyle::AlignItems, alignItems);
    node->SetInt(flex::IntStyle::FlexDirection, flexDirection);
    node->SetInt(flex::IntStyle::FlexWrap, flexWrap);
    node->SetInt(flex::IntStyle::AlignContent, alignContent);
    node->SetGap(flex::GUTTER_ROW, rowGap);
    node->SetGap(flex::GUTTER_COLUMN, columnGap);
    const flex::Length paddings[4] = {paddingLeft, paddingRight, paddingTop, paddingBottom};
    for (int32_t i = 0; i < 4; ++i) UILayer_ApplyLength(node, LengthTarget::Padding, kEdgeOf[i], paddings[i]);
    node->SetInt(flex::IntStyle::JustifyContent, justifyContent);
    node->SetInt(flex::IntStyle::Direction, direction);
}

UILayerContainer::~UILayerContainer() {
    for (UILayerElement* e : elements) delete e;
}

void UILayerContainer::AttachToRoomLayer(CRoomLayer* layer, bool runEvents) {
    ForEachChildContainer(node, [&](UILayerContainer* c) { c->AttachToRoomLayer(layer, runEvents); });
    for (UILayerElement* e : elements) e->CreateRoomElement(layer, runEvents);
    if (DisplayNone(node)) SetElementsVisible(false);
}

void UILayerContainer::SetElementsVisible(bool visible) {
    bool v = DisplayNone(node) ? false : visible;
    ForEachChildContainer(node, [&](UILayerContainer* c) { c->SetElementsVisible(v); });
    for (UILayerElement* e : elements) {
        if (e->roomElementId == -1) continue;
        if (LayerElement* re = Layer_FindElement(g_CurrentRoom, e->roomElementId, nullptr)) re->visible = v ? 1 : 0;
    }
}

void UILayerContainer::PrepareMeasure() {
    ForEachChildContainer(node, [](UILayerContainer* c) { c->PrepareMeasure(); });
    if (!node) return;
    if (node->GetChildCount() > 0) {
        node->SetMeasureFunc(nullptr);
    } else {
        node->SetMeasureFunc(MeasureCallback);
        node->MarkDirty();
    }
}

void UILayerContainer::Refresh() {
    if (node && node->GetChildCount() > 0) node->SetMeasureFunc(nullptr);
}

void UILayerContainer::Place(const Rect& origin, const Rect& clip, bool clipFlag) {
    if (!node) return;
    const flex::LayoutResult& l = node->Layout();
    Rect box;
    box.left = origin.left + l.left;
    box.top = origin.top + l.top;
    box.right = box.left + l.width - 1;
    box.bottom = box.top + l.height - 1;
    Rect newClip = clip;
    bool newFlag = clipFlag;
    if (clipContent) {
        newClip = {std::max(box.left, clip.left), std::max(box.top, clip.top), std::min(box.right, clip.right),
                   std::min(box.bottom, clip.bottom)};
        newFlag = true;
    }
    ForEachChildContainer(node, [&](UILayerContainer* c) { c->Place(box, newClip, newFlag); });
    for (UILayerElement* e : elements) e->Place(box, newClip, newFlag);
}

int32_t UILayerContainer::GetMaxElementOrder() const {
    int32_t max = 0;
    for (const UILayerElement* e : elements) max = std::max(max, e->depth);
    return max;
}

void UILayerContainer::OffsetElementOrders(int32_t d) {
    ForEachChildContainer(node, [d](UILayerContainer* c) { c->OffsetElementOrders(d); });
    for (UILayerElement* e : elements) e->depth += d;
}

void UILayerContainer::ElementsToArray(RValue* out) const {
    RValue_MakeNewArray(out);
    for (size_t i = 0; i < elements.size(); ++i) {
        RValue item;
        RValue_InitUndefined(&item);
        elements[i]->ToStruct(&item);
        RValue* slot = RValue_ArrayElementForWrite(out, static_cast<int32_t>(i));
        if (slot) RValue_Assign(slot, &item);
        RValue_Release(&item);
    }
}

void UILayerContainer::DetachSubtree() {
    if (!node) return;
    for (int32_t i = 0; i < node->GetChildCount(); ++i) {
        flex::Node* child = node->GetChild(i);
        UILayerContainer* c = FlexPanel_GetNodeContainer(child);
        if (!c) continue;
        c->DetachSubtree();
        if (!c->IsRoot()) delete c;
    }
    if (FlexPanelNode* r = FlexPanel_GetRecord(node)) r->container = nullptr;
    node = nullptr;
}

UILayer::UILayer() { node = FlexPanel_CreateNode(this); }

UILayer::~UILayer() {
    DetachSubtree();
    MemoryManager_Free(name);
}

void UILayer::SetName(const char* text) {
    MemoryManager_Free(name);
    name = MemoryManager_Strdup(text ? text : "");
    if (node) FlexPanel_SetNodeName(node, name);
}

void UILayer::AddRoomLayer(int32_t depth) {
    CRoom* room = g_CurrentRoom;
    if (!room || roomLayer) return;
    int32_t roomKind = kind == UILAYER_KIND_SCREEN ? LAYER_KIND_UI_SCREEN
                       : kind == UILAYER_KIND_VIEW ? LAYER_KIND_UI_VIEW
                                                   : LAYER_KIND_ROOM;
    roomLayer = Layer_Create(room, depth, name, roomKind);
    if (!roomLayer) return;
    roomLayer->visible = visible ? 1 : 0;
    AttachToRoomLayer(roomLayer, false);
}

void UILayer::RemoveRoomLayer() {
    if (!roomLayer) return;
    if (g_CurrentRoom) Layer_Destroy(g_CurrentRoom, roomLayer->id);
    roomLayer = nullptr;
}

void UILayer::Layout(const Rect& r, int32_t layoutRegion) {
    if (!node) return;
    if (roomLayer) {
        if (!roomLayer->visible && laidOut) return;
        if (roomLayer->kind != layoutRegion) return;
    }
    rect = r;
    region = layoutRegion;
    PrepareMeasure();
    FlexPanel_CalculateLayout(node, r.right - r.left, r.bottom - r.top, direction, false);
    Rect o = r;
    if (g_GuiOffsetX != kGuiOffsetNotGiven) {
        o.left += g_GuiOffsetX;
        o.right += g_GuiOffsetX;
    }
    if (g_GuiOffsetY != kGuiOffsetNotGiven) {
        o.top += g_GuiOffsetY;
        o.bottom += g_GuiOffsetY;
    }
    o.left += offsetX;
    o.right += offsetX;
    o.top += offsetY;
    o.bottom += offsetY;
    Place(o, o, false);
    laidOut = true;
}

void UILayer::Relayout(UILayer* layer) {
    if (layer) layer->Layout(layer->rect, layer->region);
}

UILayerFlexPanel::UILayerFlexPanel(UILayerContainer* parent) {
    node = FlexPanel_CreateNode(this);
    if (node && parent && parent->node) parent->node->InsertChild(node, parent->node->GetChildCount());
}

UILayerFlexPanel::UILayerFlexPanel(flex::Node* existing, const RValue* elementArray, bool clip) {
    node = existing;
    clipContent = clip;
    if (!elementArray || RValue_Kind(elementArray) != VALUE_ARRAY || !elementArray->arr) return;
    RValueArray* array = elementArray->arr;
    for (int32_t i = 0; i < array->length; ++i) {
        // Entries are read from a copy: an element's reading may run script code.
        RValue entry;
        RValue_InitUndefined(&entry);
        RValue_Assign(&entry, &array->items[i]);
        struct Release {
            RValue* v;
            ~Release() { RValue_Release(v); }
        } release{&entry};
        UILayerElement* e = UILayer_ReadElementStruct(&entry);
        if (!e) break;
        elements.push_back(e);
    }
}

void UILayerFlexPanel::ApplyStyle() const {
    const PanelStyle& s = style;
    UILayer_ApplyLength(node, LengthTarget::Width, 0, s.width);
    UILayer_ApplyLength(node, LengthTarget::Height, 0, s.height);
    UILayer_ApplyLength(node, LengthTarget::MinWidth, 0, s.minWidth);
    UILayer_ApplyLength(node, LengthTarget::MinHeight, 0, s.minHeight);
    UILayer_ApplyLength(node, LengthTarget::MaxWidth, 0, s.maxWidth);
    UILayer_ApplyLength(node, LengthTarget::MaxHeight, 0, s.maxHeight);
    UILayer_ApplyLength(node, LengthTarget::Position, flex::EDGE_LEFT, s.left);
    UILayer_ApplyLength(node, LengthTarget::Position, flex::EDGE_RIGHT, s.right);
    UILayer_ApplyLength(node, LengthTarget::Position, flex::EDGE_TOP, s.top);
    UILayer_ApplyLength(node, LengthTarget::Position, flex::EDGE_BOTTOM, s.bottom);
    node->SetInt(flex::IntStyle::PositionType, s.positionType);
    node->SetInt(flex::IntStyle::AlignSelf, s.alignSelf);
    const flex::Length margins[4] = {s.marginLeft, s.marginRight, s.marginTop, s.marginBottom};
    for (int32_t i = 0; i < 4; ++i) UILayer_ApplyLength(node, LengthTarget::Margin, kEdgeOf[i], margins[i]);
    node->SetFloat(flex::FloatStyle::FlexGrow, s.flexGrow);
    node->SetFloat(flex::FloatStyle::FlexShrink, s.flexShrink);
}

} // namespace kw::uilayer
