#pragma once
// UI layers and their boxes: a UI layer is a room layer whose contents are arranged by flexbox
// layout. Each box it knows is a container that owns the box's flex-panel node (recorded in the
// node) and the layer elements placed in the box. Main thread only.
#include <cstdint>
#include <vector>

#include "Files/UI/FlexLayout/FlexLayout.h"

struct RValue;
struct CRoomLayer;

namespace kw::uilayer {

class UILayerElement;

// Rectangles: left, top, right, bottom.
struct Rect {
    float left, top, right, bottom;
};

struct ContainerFlexProperties {
    int32_t alignItems = flex::ALIGN_STRETCH;
    int32_t flexDirection = flex::FLEX_COLUMN;
    int32_t flexWrap = flex::WRAP_NONE;
    int32_t alignContent = flex::ALIGN_FLEX_START;
    float rowGap = NAN;
    float columnGap = NAN;
    flex::Length paddingLeft, paddingRight, paddingTop, paddingBottom;
    int32_t justifyContent = flex::JUSTIFY_FLEX_START;
    int32_t direction = flex::DIRECTION_INHERIT;

    void Apply(flex::Node* node) const;
};

// Which sized property a length is applied to, for the units each accepts.
enum class LengthTarget { Width, Height, MinWidth, MinHeight, MaxWidth, MaxHeight, Position, Margin, Padding };
// Points and percent always; auto only for width, height and margins; anything else changes nothing.
void UILayer_ApplyLength(flex::Node* node, LengthTarget target, int32_t edge, flex::Length value);

class UILayerBase {
public:
    virtual ~UILayerBase() = default;
};

class UILayerRoot : public UILayerBase {
public:
    virtual void AddRoomLayer(int32_t depth) = 0;
    virtual void RemoveRoomLayer() = 0;
    virtual void Layout(const Rect& rect, int32_t region) = 0;
};

class UILayerChild : public UILayerBase {};

class UILayerContainer : public UILayerBase {
public:
    // Deletes the elements (each removes its room element); the node stays.
    ~UILayerContainer() override;
    virtual bool IsRoot() const = 0;

    void AttachToRoomLayer(CRoomLayer* layer, bool runEvents);
    void SetElementsVisible(bool visible);
    void PrepareMeasure();
    void Place(const Rect& origin, const Rect& clip, bool clipFlag);
    int32_t GetMaxElementOrder() const;
    void OffsetElementOrders(int32_t d);
    // out (released first): a new array of the elements' structs.
    void ElementsToArray(RValue* out) const;
    bool GetClipContent() const { return clipContent; }
    // Called when the node gained or lost children: a box with children is not measured.
    void Refresh();
    // Forgets the node's link to this container, and those of the panels below it, deleting the
    // panels (a layer that goes leaves its nodes in the table without containers).
    void DetachSubtree();

    std::vector<UILayerElement*> elements; // owned
    flex::Node* node = nullptr;
    bool clipContent = false;
};

// Kinds of UI layer: 1 laid out in the display rectangle by the GUI pass, 2 in each view.
constexpr int32_t UILAYER_KIND_SCREEN = 1;
constexpr int32_t UILAYER_KIND_VIEW = 2;

class UILayer : public UILayerRoot, public UILayerContainer, public ContainerFlexProperties {
public:
    // Makes the root node; the chunk reader or a test fills the rest.
    UILayer();
    ~UILayer() override;
    bool IsRoot() const override { return true; }

    void AddRoomLayer(int32_t depth) override;
    void RemoveRoomLayer() override;
    void Layout(const Rect& rect, int32_t region) override;
    static void Relayout(UILayer* layer);

    flex::Node* GetRootNode() const { return node; }
    CRoomLayer* GetRoomLayer() const { return roomLayer; }
    float GetX() const { return offsetX; }
    float GetY() const { return offsetY; }
    void SetX(float x) { offsetX = x; }
    void SetY(float y) { offsetY = y; }
    void SetName(const char* text);

    char* name = nullptr; // owned
    int32_t kind = UILAYER_KIND_SCREEN;
    bool visible = true;
    bool laidOut = false;
    CRoomLayer* roomLayer = nullptr;
    Rect rect{0, 0, 0, 0};
    int32_t region = 0;
    float offsetX = 0, offsetY = 0;
};

// The panel's own box style as the chunk gave it.
struct PanelStyle {
    flex::Length width, height, minWidth, minHeight, maxWidth, maxHeight, left, right, top, bottom;
    int32_t positionType = 0;
    int32_t alignSelf = 0;
    flex::Length marginLeft, marginRight, marginTop, marginBottom;
    float flexGrow = NAN, flexShrink = NAN;
};

class UILayerFlexPanel : public UILayerChild, public UILayerContainer {
public:
    // A panel from the chunk: a new node, inserted as the parent's last child.
    explicit UILayerFlexPanel(UILayerContainer* parent);
    // A panel on an existing script node. elements: a script array of element structs, or null.
    // Raises the element-struct errors; the caller deletes the panel then.
    UILayerFlexPanel(flex::Node* existing, const RValue* elementArray, bool clip);
    bool IsRoot() const override { return false; }
    // Applies the kept box style to the node in the chunk's order.
    void ApplyStyle() const;

    PanelStyle style;
};

} // namespace kw::uilayer
