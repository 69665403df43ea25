#pragma once
// The UILR chunk: UI layers as trees of nodes. A layer or flex panel holds children (panels and
// elements); elements are instances, sequences, sprites and texts with their flex blocks.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace datafile {

class Writer;

struct UILength {
    float value = 0;
    int32_t unit = 0; // 0 undefined, 1 points, 2 percent, 3 auto
};

struct UIContainerFlex {
    int32_t alignItems = 4, flexDirection = 0, flexWrap = 0, alignContent = 1;
    float rowGap = 0, columnGap = 0;
    UILength paddingLeft, paddingRight, paddingTop, paddingBottom;
    int32_t justifyContent = 0, direction = 0;
};

struct UIElementFlex {
    bool visible = true;
    int32_t anchor = 0;
    bool stretchWidth = false, stretchHeight = false, tileHorizontal = false, tileVertical = false,
         keepAspect = false;
};

struct UINode {
    // 0 layer (top level only), 1 flex panel, 3 instance, 4 sequence, 5 sprite, 6 text; any other
    // kind writes a bare 12-byte head.
    int32_t kind = 1;
    bool present = true; // false: the parent's list holds offset 0
    // Layer and panel.
    std::string name;
    int32_t layerKind = 1; // layers: 1 screen, 2 view
    bool visible = true;
    UIContainerFlex flex;
    UILength width{0, 3}, height{0, 3}, minWidth, minHeight, maxWidth, maxHeight, left, right, top, bottom;
    bool clipContent = false;
    int32_t positionType = 1, alignSelf = 0;
    UILength marginLeft, marginRight, marginTop, marginBottom;
    float flexGrow = 0, flexShrink = 0;
    std::vector<UINode> children;
    // Elements.
    int32_t index = -1; // object, sequence, sprite or font
    int32_t x = 0, y = 0;
    int32_t instanceId = -1, creationCode = -1, preCreateCode = -1;
    float scaleX = 1, scaleY = 1, imageSpeed = 1, headPosition = 0, angle = 0;
    int32_t imageIndex = 0, speedType = 0;
    uint32_t colour = 0xFFFFFFFF;
    std::string text;
    float originX = 0, originY = 0;
    int32_t origin = 0, alignment = 0;
    float characterSpacing = 0, lineSpacing = 0, paragraphSpacing = 0, frameWidth = 0, frameHeight = 0;
    bool wrap = false, wrapMode = false;
    UIElementFlex element;
};

void WriteUILayers(Writer& writer, const std::vector<UINode>& layers);

} // namespace datafile
