#pragma once
// The flex layout kit: trees of boxes laid out by the flexbox rules. Flex-panel nodes and UI
// layers build on it. Values that are not given here follow the CSS Flexible Box Layout rules,
// with these defaults of our own: column direction, flex shrink 0, align content flex-start,
// position relative. Main thread only.
#include <cmath>
#include <cstdint>
#include <vector>

namespace kw::flex {

// Length units.
constexpr int32_t UNIT_UNDEFINED = 0;
constexpr int32_t UNIT_POINT = 1;
constexpr int32_t UNIT_PERCENT = 2;
constexpr int32_t UNIT_AUTO = 3;

// Measure modes offered to a measure callback.
constexpr int32_t MEASURE_UNDEFINED = 0;
constexpr int32_t MEASURE_EXACTLY = 1;
constexpr int32_t MEASURE_AT_MOST = 2;

// Edges: 0 left, 1 top, 2 right, 3 bottom, 4 start, 5 end, 6 horizontal, 7 vertical, 8 all.
constexpr int32_t EDGE_LEFT = 0, EDGE_TOP = 1, EDGE_RIGHT = 2, EDGE_BOTTOM = 3, EDGE_START = 4, EDGE_END = 5,
                  EDGE_HORIZONTAL = 6, EDGE_VERTICAL = 7, EDGE_ALL = 8;
constexpr int32_t EDGE_COUNT = 9;
// Gutters: 0 column, 1 row, 2 all.
constexpr int32_t GUTTER_COLUMN = 0, GUTTER_ROW = 1, GUTTER_ALL = 2;
constexpr int32_t GUTTER_COUNT = 3;

// Enumerated style values.
constexpr int32_t ALIGN_AUTO = 0, ALIGN_FLEX_START = 1, ALIGN_CENTER = 2, ALIGN_FLEX_END = 3, ALIGN_STRETCH = 4,
                  ALIGN_BASELINE = 5, ALIGN_SPACE_BETWEEN = 6, ALIGN_SPACE_AROUND = 7, ALIGN_SPACE_EVENLY = 8;
constexpr int32_t JUSTIFY_FLEX_START = 0, JUSTIFY_CENTER = 1, JUSTIFY_FLEX_END = 2, JUSTIFY_SPACE_BETWEEN = 3,
                  JUSTIFY_SPACE_AROUND = 4, JUSTIFY_SPACE_EVENLY = 5;
constexpr int32_t DIRECTION_INHERIT = 0, DIRECTION_LTR = 1, DIRECTION_RTL = 2;
constexpr int32_t FLEX_COLUMN = 0, FLEX_COLUMN_REVERSE = 1, FLEX_ROW = 2, FLEX_ROW_REVERSE = 3;
constexpr int32_t WRAP_NONE = 0, WRAP_WRAP = 1, WRAP_REVERSE = 2;
constexpr int32_t DISPLAY_FLEX = 0, DISPLAY_NONE = 1;
constexpr int32_t POSITION_STATIC = 0, POSITION_RELATIVE = 1, POSITION_ABSOLUTE = 2;

struct Length {
    float value = NAN;
    int32_t unit = UNIT_UNDEFINED;

    static Length Points(float v) { return {v, UNIT_POINT}; }
    static Length Percent(float v) { return {v, UNIT_PERCENT}; }
    static Length Auto() { return {NAN, UNIT_AUTO}; }
    static Length Undefined() { return {NAN, UNIT_UNDEFINED}; }
};

struct Size {
    float width;
    float height;
};

class Node;
using MeasureCallback = Size (*)(Node* node, float width, int32_t widthMode, float height, int32_t heightMode);

// Layout results are rounded to a grid of 1 / pointScaleFactor; 0 turns rounding off.
struct Config {
    float pointScaleFactor = 1.0f;
};

// The small integer properties of a node's style.
enum class IntStyle : int32_t {
    AlignContent,
    AlignItems,
    AlignSelf,
    Direction,
    Display,
    FlexDirection,
    FlexWrap,
    JustifyContent,
    PositionType,
    Count
};
// The float properties (unset: NaN).
enum class FloatStyle : int32_t { AspectRatio, Flex, FlexGrow, FlexShrink, Count };
// The sized properties.
enum class LengthStyle : int32_t { FlexBasis, Width, Height, MinWidth, MaxWidth, MinHeight, MaxHeight, Count };

struct Style {
    int32_t ints[static_cast<int>(IntStyle::Count)] = {ALIGN_FLEX_START, ALIGN_STRETCH, ALIGN_AUTO, DIRECTION_INHERIT,
                                                       DISPLAY_FLEX,     FLEX_COLUMN,   WRAP_NONE,  JUSTIFY_FLEX_START,
                                                       POSITION_RELATIVE};
    float floats[static_cast<int>(FloatStyle::Count)] = {NAN, NAN, NAN, NAN};
    Length lengths[static_cast<int>(LengthStyle::Count)] = {Length::Auto(), Length::Auto(), Length::Auto()};
    Length margin[EDGE_COUNT];
    Length padding[EDGE_COUNT];
    Length position[EDGE_COUNT];
    float border[EDGE_COUNT] = {NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN};
    float gap[GUTTER_COUNT] = {NAN, NAN, NAN};
};

// What a layout computed for a node. Edges of margin and padding are left, top, right, bottom.
struct LayoutResult {
    float left = 0, top = 0, right = 0, bottom = 0;
    float width = NAN, height = NAN;
    int32_t direction = DIRECTION_INHERIT;
    bool hadOverflow = false;
    float margin[4] = {0, 0, 0, 0};
    float padding[4] = {0, 0, 0, 0};
    float border[4] = {0, 0, 0, 0};
};

class Node {
public:
    explicit Node(Config* config) : m_config(config) {}
    // Leaves its parent; the children lose their parent link.
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    void SetContext(void* context) { m_context = context; }
    void* GetContext() const { return m_context; }
    Config* GetConfig() const { return m_config; }

    Node* GetParent() const { return m_parent; }
    int32_t GetChildCount() const { return static_cast<int32_t>(m_children.size()); }
    // None when index is out of range.
    Node* GetChild(int32_t index) const;
    // The child must have no parent and this node no measure callback; index 0..count.
    void InsertChild(Node* child, int32_t index);
    // Each removed child loses its parent link and its computed layout.
    void RemoveChild(Node* child);
    void RemoveAllChildren();

    void SetMeasureFunc(MeasureCallback callback);
    MeasureCallback GetMeasureFunc() const { return m_measure; }
    bool HasMeasureFunc() const { return m_measure != nullptr; }
    // Only a node with a measure callback can be marked by hand; its ancestors follow.
    void MarkDirty();
    bool IsDirty() const { return m_dirty; }

    // Lays out the tree under this node for an available width and height (NaN: unconstrained).
    void CalculateLayout(float width, float height, int32_t direction);
    const LayoutResult& Layout() const { return m_layout; }

    int32_t GetInt(IntStyle p) const { return m_style.ints[static_cast<int>(p)]; }
    void SetInt(IntStyle p, int32_t value);
    // Unset floats read NaN, but flex grow and flex shrink read 0.
    float GetFloat(FloatStyle p) const;
    void SetFloat(FloatStyle p, float value);
    Length GetLength(LengthStyle p) const { return m_style.lengths[static_cast<int>(p)]; }
    void SetLength(LengthStyle p, Length value);
    Length GetMargin(int32_t edge) const { return m_style.margin[edge]; }
    void SetMargin(int32_t edge, Length value);
    Length GetPadding(int32_t edge) const { return m_style.padding[edge]; }
    void SetPadding(int32_t edge, Length value);
    Length GetPosition(int32_t edge) const { return m_style.position[edge]; }
    void SetPosition(int32_t edge, Length value);
    float GetBorder(int32_t edge) const { return m_style.border[edge]; }
    void SetBorder(int32_t edge, float value);
    float GetGap(int32_t gutter) const { return m_style.gap[gutter]; }
    void SetGap(int32_t gutter, float value);
    const Style& GetStyle() const { return m_style; }

private:
    friend class LayoutPass;
    struct CacheEntry {
        float availW, availH, ownerW, ownerH;
        int32_t wMode, hMode, direction;
        bool performed;
        float width, height;
    };
    void MarkDirtyUpwards();
    void ResetLayout();

    Config* m_config;
    void* m_context = nullptr;
    Node* m_parent = nullptr;
    std::vector<Node*> m_children;
    MeasureCallback m_measure = nullptr;
    Style m_style;
    LayoutResult m_layout;
    bool m_dirty = true;
    uint32_t m_cacheGeneration = 0;
    std::vector<CacheEntry> m_cache;
};

} // namespace kw::flex
