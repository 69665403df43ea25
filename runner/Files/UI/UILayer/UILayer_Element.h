#pragma once
// The contents of UI-layer boxes: instance, sequence, sprite and text elements. Each keeps its
// designed properties and makes an ordinary room element on the UI layer's room layer, which
// it sizes for the layout and places once the boxes are laid out.
#include <cstdint>

#include "Files/UI/FlexLayout/FlexLayout.h"
#include "Files/UI/UILayer/UILayer_Class.h"

struct RValue;
struct CRoomLayer;
class VXObjectBase;

namespace kw::uilayer {

// Origin values: 0 TopLeft .. 8 BottomRight, 9 Custom.
constexpr int32_t ORIGIN_CUSTOM = 9;
// The struct form's name of an origin; "Custom" for any value without one.
const char* UILayer_OriginName(int32_t origin);
// The origin of a name (exact case), -1 for none.
int32_t UILayer_OriginFromName(const char* name);

struct ElementFlexProperties {
    bool visible = true;
    int32_t anchor = 0;
    bool stretchWidth = false;
    bool stretchHeight = false;
    bool tileHorizontal = false;
    bool tileVertical = false;
    bool keepAspect = false;
};

class UILayerElement {
public:
    virtual ~UILayerElement() = default;
    virtual void CreateRoomElement(CRoomLayer* layer, bool runEvents) = 0;
    virtual flex::Size Measure(flex::Node* node, float width, float height) = 0;
    virtual void Place(const Rect& box, const Rect& clip, bool clipFlag) = 0;
    virtual void ToStruct(RValue* out) = 0;

    int32_t depth = 0; // elementOrder
    int32_t roomElementId = -1;
    ElementFlexProperties flex;

protected:
    // Removes the room element, if any, from the current room.
    void RemoveRoomElement();
    // Links an existing room element into the layer; true when the element had one.
    bool ReuseRoomElement(CRoomLayer* layer);
};

struct UILayerInstanceData {
    int32_t depth = 0;
    int32_t objectIndex = -1;
    int32_t instanceId = -1;
    VXObjectBase* variables = nullptr; // kept alive while held
    int32_t preCreateCode = -1, creationCode = -1;
    float offsetX = 0, offsetY = 0, scaleX = 1, scaleY = 1, imageSpeed = 1, imageIndex = 1;
    int32_t colour = 0;
    float angle = 0;
    ElementFlexProperties flex;
};

struct UILayerGraphicData {
    int32_t depth = 0;
    const char* name = nullptr; // lives in the data file
    int32_t index = -1;
    float offsetX = 0, offsetY = 0, scaleX = 1, scaleY = 1;
    int32_t colour = 0;
    float imageSpeed = 1;
    int32_t speedType = 0;
    float headPosition = 0; // sprites: the image index
    float angle = 0;
    ElementFlexProperties flex;
};

struct UILayerTextData {
    int32_t depth = 0;
    const char* name = nullptr;
    float offsetX = 0, offsetY = 0;
    int32_t fontIndex = -1;
    float scaleX = 1, scaleY = 1, angle = 0;
    int32_t colour = 0;
    float originX = 0, originY = 0;
    int32_t origin = 0;
    const char* text = nullptr; // copied by the element
    int32_t alignment = 0;
    float characterSpacing = 0, lineSpacing = 0, paragraphSpacing = 0, frameWidth = 0, frameHeight = 0;
    bool wrap = false, wrapMode = false;
    ElementFlexProperties flex;
};

class UILayerInstance : public UILayerElement {
public:
    explicit UILayerInstance(const UILayerInstanceData& d);
    ~UILayerInstance() override;
    void CreateRoomElement(CRoomLayer* layer, bool runEvents) override;
    flex::Size Measure(flex::Node* node, float width, float height) override;
    void Place(const Rect& box, const Rect& clip, bool clipFlag) override;
    void ToStruct(RValue* out) override;

    UILayerInstanceData data;
    int32_t createdInstanceId = -1;
};

// Sequences and sprites share one shape; the kind tells them apart.
class UILayerGraphic : public UILayerElement {
public:
    UILayerGraphic(const UILayerGraphicData& d, bool sprite);
    ~UILayerGraphic() override;
    void CreateRoomElement(CRoomLayer* layer, bool runEvents) override;
    flex::Size Measure(flex::Node* node, float width, float height) override;
    void Place(const Rect& box, const Rect& clip, bool clipFlag) override;
    void ToStruct(RValue* out) override;

    UILayerGraphicData data;
    bool isSprite;
};

class UILayerSequenceGraphic : public UILayerGraphic {
public:
    explicit UILayerSequenceGraphic(const UILayerGraphicData& d) : UILayerGraphic(d, false) {}
};

class UILayerSpriteGraphic : public UILayerGraphic {
public:
    explicit UILayerSpriteGraphic(const UILayerGraphicData& d) : UILayerGraphic(d, true) {}
};

class UILayerTextItem : public UILayerElement {
public:
    explicit UILayerTextItem(const UILayerTextData& d);
    ~UILayerTextItem() override;
    void CreateRoomElement(CRoomLayer* layer, bool runEvents) override;
    flex::Size Measure(flex::Node* node, float width, float height) override;
    void Place(const Rect& box, const Rect& clip, bool clipFlag) override;
    void ToStruct(RValue* out) override;
    // The text's size at the scales, wrapped to the offered width where it wraps.
    flex::Size MeasureText(float width);

    UILayerTextData data;
    char* text = nullptr; // owned
};

// Keep-aspect adjustment of a measured size under stretching.
flex::Size UILayerElement_ApplyKeepAspect(flex::Node* node, float width, float height, const ElementFlexProperties& f,
                                          flex::Size size);
// An element from one entry of a "layerElements" array; raises the element-struct errors.
UILayerElement* UILayer_ReadElementStruct(const RValue* entry);

} // namespace kw::uilayer
