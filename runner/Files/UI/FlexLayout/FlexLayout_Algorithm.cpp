// The layout of the flex layout kit: the CSS flexbox algorithm (basis, lines, flexible lengths,
// main and cross alignment, align-content, absolute boxes), then rounding to the grid.
//
// Sizes passed between nodes are border-box sizes; margins stay with the container that places
// the box. Each node keeps the results of the constraints it was measured under, so that a
// subtree that did not change is not measured again, and a deep tree costs one measure per
// distinct constraint and node rather than doubling at each level.
#include <algorithm>
#include <cmath>

#include "Files/UI/FlexLayout/FlexLayout.h"

namespace kw::flex {

namespace {

bool Defined(float v) { return !std::isnan(v); }
float Or0(float v) { return Defined(v) ? v : 0.0f; }
bool SameFloat(float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; }
float MaxD(float a, float b) { return Defined(a) ? (Defined(b) ? std::max(a, b) : a) : b; }

// A length against a base: NaN for undefined, auto, and percent of an undefined base.
float Resolve(Length l, float base) {
    if (l.unit == UNIT_POINT) return l.value;
    if (l.unit == UNIT_PERCENT) return Defined(base) ? l.value * base / 100.0f : NAN;
    return NAN;
}

// Physical edges 0..3; the logical start and end follow the direction.
int32_t LogicalEdge(int32_t physical, int32_t direction) {
    bool rtl = direction == DIRECTION_RTL;
    if (physical == EDGE_LEFT) return rtl ? EDGE_END : EDGE_START;
    if (physical == EDGE_RIGHT) return rtl ? EDGE_START : EDGE_END;
    return -1;
}

// The edge value that applies to a physical edge: logical, physical, axis, all.
const Length* EdgeValue(const Length* edges, int32_t physical, int32_t direction) {
    int32_t logical = LogicalEdge(physical, direction);
    if (logical >= 0 && edges[logical].unit != UNIT_UNDEFINED) return &edges[logical];
    if (edges[physical].unit != UNIT_UNDEFINED) return &edges[physical];
    int32_t axis = (physical == EDGE_LEFT || physical == EDGE_RIGHT) ? EDGE_HORIZONTAL : EDGE_VERTICAL;
    if (edges[axis].unit != UNIT_UNDEFINED) return &edges[axis];
    if (edges[EDGE_ALL].unit != UNIT_UNDEFINED) return &edges[EDGE_ALL];
    return nullptr;
}

float EdgeFloat(const float* edges, int32_t physical, int32_t direction) {
    int32_t logical = LogicalEdge(physical, direction);
    if (logical >= 0 && Defined(edges[logical])) return edges[logical];
    if (Defined(edges[physical])) return edges[physical];
    int32_t axis = (physical == EDGE_LEFT || physical == EDGE_RIGHT) ? EDGE_HORIZONTAL : EDGE_VERTICAL;
    if (Defined(edges[axis])) return edges[axis];
    return edges[EDGE_ALL];
}

bool IsRow(int32_t flexDirection) { return flexDirection == FLEX_ROW || flexDirection == FLEX_ROW_REVERSE; }

// Resolved box edges of one node, physical order left, top, right, bottom.
struct Edges {
    float margin[4];
    bool marginAuto[4];
    float padding[4];
    float border[4];
    float Pb(int32_t e) const { return padding[e] + border[e]; }
    float PbH() const { return Pb(EDGE_LEFT) + Pb(EDGE_RIGHT); }
    float PbV() const { return Pb(EDGE_TOP) + Pb(EDGE_BOTTOM); }
    float MarginH() const { return margin[EDGE_LEFT] + margin[EDGE_RIGHT]; }
    float MarginV() const { return margin[EDGE_TOP] + margin[EDGE_BOTTOM]; }
};

Edges ResolveEdges(const Style& s, int32_t direction, float ownerWidth) {
    Edges e{};
    for (int32_t i = 0; i < 4; ++i) {
        const Length* m = EdgeValue(s.margin, i, direction);
        e.marginAuto[i] = m && m->unit == UNIT_AUTO;
        e.margin[i] = m ? Or0(Resolve(*m, ownerWidth)) : 0.0f;
        const Length* p = EdgeValue(s.padding, i, direction);
        e.padding[i] = p ? std::max(0.0f, Or0(Resolve(*p, ownerWidth))) : 0.0f;
        e.border[i] = std::max(0.0f, Or0(EdgeFloat(s.border, i, direction)));
    }
    return e;
}

float Gap(const Style& s, int32_t gutter) {
    float g = Defined(s.gap[gutter]) ? s.gap[gutter] : s.gap[GUTTER_ALL];
    return Defined(g) ? std::max(0.0f, g) : 0.0f;
}

int32_t ResolveDirection(const Style& s, int32_t parent) {
    if (s.ints[static_cast<int>(IntStyle::Direction)] != DIRECTION_INHERIT)
        return s.ints[static_cast<int>(IntStyle::Direction)];
    return parent == DIRECTION_INHERIT ? DIRECTION_LTR : parent;
}

int32_t StyleInt(const Node* n, IntStyle p) { return n->GetInt(p); }

// Flex grow and shrink, with the one-number `flex` filling what is unset.
float FlexGrow(const Style& s) {
    float g = s.floats[static_cast<int>(FloatStyle::FlexGrow)];
    if (Defined(g)) return std::max(0.0f, g);
    float f = s.floats[static_cast<int>(FloatStyle::Flex)];
    return Defined(f) && f > 0 ? f : 0.0f;
}
float FlexShrink(const Style& s) {
    float v = s.floats[static_cast<int>(FloatStyle::FlexShrink)];
    if (Defined(v)) return std::max(0.0f, v);
    float f = s.floats[static_cast<int>(FloatStyle::Flex)];
    return Defined(f) && f < 0 ? -f : 0.0f;
}
Length FlexBasis(const Style& s) {
    Length b = s.lengths[static_cast<int>(LengthStyle::FlexBasis)];
    float f = s.floats[static_cast<int>(FloatStyle::Flex)];
    if (b.unit == UNIT_AUTO && Defined(f) && f > 0) return Length::Points(0);
    return b;
}

float AspectRatio(const Style& s) {
    float r = s.floats[static_cast<int>(FloatStyle::AspectRatio)];
    return Defined(r) && r > 0 && std::isfinite(r) ? r : NAN;
}

} // namespace

class LayoutPass {
public:
    explicit LayoutPass(uint32_t generation) : m_generation(generation) {}

    // Measures (and with perform, lays out) node for border-box constraints.
    Size Layout(Node* node, float availW, int32_t wMode, float availH, int32_t hMode, float ownerW, float ownerH,
                int32_t parentDirection, bool perform);
    static void ClearDirty(Node* node);
    static void Round(Node* node, float absLeft, float absTop, float scale);
    static void FinishEdges(Node* node, float parentW, float parentH);
    static void Hide(Node* node);

private:
    struct Item {
        Node* node;
        Edges edges;
        float basis, hypo, target, cross, violation;
        float minMain, maxMain, minCross, maxCross;
        bool frozen;
        float mainPos, crossPos;
    };
    Size Compute(Node* node, float availW, int32_t wMode, float availH, int32_t hMode, float ownerW, float ownerH,
                 int32_t direction, bool perform);
    Size LayoutChildren(Node* node, const Edges& own, float availW, int32_t wMode, float availH, int32_t hMode,
                        float ownerW, float ownerH, int32_t direction, bool perform);
    void LayoutAbsolute(Node* node, Node* child, const Edges& own, float nodeW, float nodeH, int32_t direction);
    // The border-box size of a child under a container, margins removed from the offered room.
    Size MeasureChild(Node* child, const Edges& e, float w, int32_t wMode, float h, int32_t hMode, float ownerW,
                      float ownerH, int32_t direction, bool perform);

    uint32_t m_generation;
};

namespace {

// min and max of a node on one axis (row: width), border-box, against the owner size.
void MinMax(const Style& s, bool row, float owner, float* mn, float* mx) {
    *mn = Resolve(s.lengths[static_cast<int>(row ? LengthStyle::MinWidth : LengthStyle::MinHeight)], owner);
    *mx = Resolve(s.lengths[static_cast<int>(row ? LengthStyle::MaxWidth : LengthStyle::MaxHeight)], owner);
}

float Clamp(float v, float mn, float mx, float floor) {
    if (Defined(mx) && v > mx) v = mx;
    if (Defined(mn) && v < mn) v = mn;
    return std::max(v, floor);
}

} // namespace

Size LayoutPass::Layout(Node* node, float availW, int32_t wMode, float availH, int32_t hMode, float ownerW,
                        float ownerH, int32_t parentDirection, bool perform) {
    int32_t direction = ResolveDirection(node->m_style, parentDirection);
    if (wMode == MEASURE_UNDEFINED) availW = NAN;
    if (hMode == MEASURE_UNDEFINED) availH = NAN;
    if (node->m_dirty && node->m_cacheGeneration != m_generation) {
        node->m_cache.clear();
        node->m_cacheGeneration = m_generation;
    }
    for (const Node::CacheEntry& c : node->m_cache) {
        if (c.wMode == wMode && c.hMode == hMode && c.direction == direction && SameFloat(c.availW, availW) &&
            SameFloat(c.availH, availH) && SameFloat(c.ownerW, ownerW) && SameFloat(c.ownerH, ownerH) &&
            (c.performed || !perform)) {
            if (perform) {
                node->m_layout.width = c.width;
                node->m_layout.height = c.height;
            }
            return {c.width, c.height};
        }
    }
    Size size = Compute(node, availW, wMode, availH, hMode, ownerW, ownerH, direction, perform);
    // A few entries cover what one layout asks of a node; older ones go first.
    if (node->m_cache.size() >= 16) node->m_cache.erase(node->m_cache.begin());
    node->m_cache.push_back({availW, availH, ownerW, ownerH, wMode, hMode, direction, perform, size.width, size.height});
    return size;
}

Size LayoutPass::Compute(Node* node, float availW, int32_t wMode, float availH, int32_t hMode, float ownerW,
                         float ownerH, int32_t direction, bool perform) {
    const Style& s = node->m_style;
    Edges e = ResolveEdges(s, direction, ownerW);
    float minW, maxW, minH, maxH;
    MinMax(s, true, ownerW, &minW, &maxW);
    MinMax(s, false, ownerH, &minH, &maxH);
    Size size;
    if (node->m_measure && node->m_children.empty()) {
        if (wMode == MEASURE_EXACTLY && hMode == MEASURE_EXACTLY) {
            size = {availW, availH};
        } else {
            float innerW = Defined(availW) ? std::max(0.0f, availW - e.PbH()) : NAN;
            float innerH = Defined(availH) ? std::max(0.0f, availH - e.PbV()) : NAN;
            Size m = node->m_measure(node, innerW, wMode, innerH, hMode);
            size.width = wMode == MEASURE_EXACTLY ? availW : Clamp(Or0(m.width) + e.PbH(), minW, maxW, e.PbH());
            size.height = hMode == MEASURE_EXACTLY ? availH : Clamp(Or0(m.height) + e.PbV(), minH, maxH, e.PbV());
        }
    } else if (node->m_children.empty()) {
        size.width = wMode == MEASURE_EXACTLY ? availW : Clamp(e.PbH(), minW, maxW, e.PbH());
        size.height = hMode == MEASURE_EXACTLY ? availH : Clamp(e.PbV(), minH, maxH, e.PbV());
    } else {
        size = LayoutChildren(node, e, availW, wMode, availH, hMode, ownerW, ownerH, direction, perform);
    }
    if (perform) {
        LayoutResult& l = node->m_layout;
        l.width = size.width;
        l.height = size.height;
        l.direction = direction;
        for (int32_t i = 0; i < 4; ++i) {
            l.margin[i] = e.margin[i];
            l.padding[i] = e.padding[i];
            l.border[i] = e.border[i];
        }
    }
    return size;
}

Size LayoutPass::MeasureChild(Node* child, const Edges& e, float w, int32_t wMode, float h, int32_t hMode,
                              float ownerW, float ownerH, int32_t direction, bool perform) {
    if (Defined(w) && wMode != MEASURE_EXACTLY) w = std::max(0.0f, w - e.MarginH());
    if (Defined(h) && hMode != MEASURE_EXACTLY) h = std::max(0.0f, h - e.MarginV());
    // A box with one definite side and an aspect ratio has both.
    float ratio = AspectRatio(child->m_style);
    if (Defined(ratio)) {
        if (wMode == MEASURE_EXACTLY && hMode != MEASURE_EXACTLY) {
            h = w / ratio;
            hMode = MEASURE_EXACTLY;
        } else if (hMode == MEASURE_EXACTLY && wMode != MEASURE_EXACTLY) {
            w = h * ratio;
            wMode = MEASURE_EXACTLY;
        }
    }
    return Layout(child, w, wMode, h, hMode, ownerW, ownerH, direction, perform);
}

Size LayoutPass::LayoutChildren(Node* node, const Edges& own, float availW, int32_t wMode, float availH,
                                int32_t hMode, float ownerW, float ownerH, int32_t direction, bool perform) {
    const Style& s = node->m_style;
    const int32_t fd = s.ints[static_cast<int>(IntStyle::FlexDirection)];
    const bool row = IsRow(fd);
    const bool rtl = direction == DIRECTION_RTL;
    const int32_t wrap = s.ints[static_cast<int>(IntStyle::FlexWrap)];
    const bool mainReversed = fd == FLEX_COLUMN_REVERSE || (fd == FLEX_ROW && rtl) || (fd == FLEX_ROW_REVERSE && !rtl);
    const bool crossReversed = ((!row && rtl) != (wrap == WRAP_REVERSE));
    // Physical edges at the start and end of each axis.
    const int32_t mainStart = row ? (mainReversed ? EDGE_RIGHT : EDGE_LEFT) : (mainReversed ? EDGE_BOTTOM : EDGE_TOP);
    const int32_t mainEnd = row ? (mainReversed ? EDGE_LEFT : EDGE_RIGHT) : (mainReversed ? EDGE_TOP : EDGE_BOTTOM);
    const int32_t crossStart = row ? (crossReversed ? EDGE_BOTTOM : EDGE_TOP) : (crossReversed ? EDGE_RIGHT : EDGE_LEFT);
    const int32_t crossEnd = row ? (crossReversed ? EDGE_TOP : EDGE_BOTTOM) : (crossReversed ? EDGE_LEFT : EDGE_RIGHT);

    float minW, maxW, minH, maxH;
    MinMax(s, true, ownerW, &minW, &maxW);
    MinMax(s, false, ownerH, &minH, &maxH);
    const float innerW = Defined(availW) ? std::max(0.0f, availW - own.PbH()) : NAN;
    const float innerH = Defined(availH) ? std::max(0.0f, availH - own.PbV()) : NAN;
    const float mainAvail = row ? innerW : innerH;
    const int32_t mainMode = row ? wMode : hMode;
    const float crossAvail = row ? innerH : innerW;
    const int32_t crossMode = row ? hMode : wMode;
    const float pbMain = row ? own.PbH() : own.PbV();
    const float pbCross = row ? own.PbV() : own.PbH();
    const float minMainInner = Defined(row ? minW : minH) ? (row ? minW : minH) - pbMain : NAN;
    const float maxMainInner = Defined(row ? maxW : maxH) ? (row ? maxW : maxH) - pbMain : NAN;
    const float gapMain = Gap(s, row ? GUTTER_COLUMN : GUTTER_ROW);
    const float gapCross = Gap(s, row ? GUTTER_ROW : GUTTER_COLUMN);
    const int32_t alignItems = s.ints[static_cast<int>(IntStyle::AlignItems)];

    auto mainOf = [row](Size z) { return row ? z.width : z.height; };
    auto crossOf = [row](Size z) { return row ? z.height : z.width; };
    auto marginMain = [&](const Edges& e) { return e.margin[mainStart] + e.margin[mainEnd]; };
    auto marginCross = [&](const Edges& e) { return e.margin[crossStart] + e.margin[crossEnd]; };
    auto alignOf = [&](Node* c) {
        int32_t a = StyleInt(c, IntStyle::AlignSelf);
        return a == ALIGN_AUTO ? alignItems : a;
    };

    // Collect the items and their flex base sizes.
    std::vector<Item> items;
    items.reserve(node->m_children.size());
    for (Node* c : node->m_children) {
        const Style& cs = c->m_style;
        if (cs.ints[static_cast<int>(IntStyle::Display)] == DISPLAY_NONE) {
            if (perform) Hide(c);
            continue;
        }
        if (cs.ints[static_cast<int>(IntStyle::PositionType)] == POSITION_ABSOLUTE) continue;
        int32_t cdir = ResolveDirection(cs, direction);
        Item it{};
        it.node = c;
        it.edges = ResolveEdges(cs, cdir, innerW);
        const float cpbMain = row ? it.edges.PbH() : it.edges.PbV();
        const float cpbCross = row ? it.edges.PbV() : it.edges.PbH();
        MinMax(cs, row, mainAvail, &it.minMain, &it.maxMain);
        MinMax(cs, !row, crossAvail, &it.minCross, &it.maxCross);
        it.minMain = MaxD(it.minMain, cpbMain);
        it.minCross = MaxD(it.minCross, cpbCross);
        const float dimW = Resolve(cs.lengths[static_cast<int>(LengthStyle::Width)], innerW);
        const float dimH = Resolve(cs.lengths[static_cast<int>(LengthStyle::Height)], innerH);
        const float dimMain = row ? dimW : dimH;
        const float dimCross = row ? dimH : dimW;
        const float ratio = AspectRatio(cs);
        float basis = Resolve(FlexBasis(cs), mainAvail);
        if (!Defined(basis)) basis = dimMain;
        if (!Defined(basis) && Defined(ratio) && Defined(dimCross)) basis = row ? dimCross * ratio : dimCross / ratio;
        if (!Defined(basis)) {
            // Content size: definite sides exactly, others at most the container's room.
            float w = dimW, h = dimH;
            int32_t wm = Defined(w) ? MEASURE_EXACTLY : MEASURE_UNDEFINED;
            int32_t hm = Defined(h) ? MEASURE_EXACTLY : MEASURE_UNDEFINED;
            if (!Defined(w) && Defined(innerW)) {
                w = innerW;
                wm = MEASURE_AT_MOST;
            }
            if (!Defined(h) && Defined(innerH)) {
                h = innerH;
                hm = MEASURE_AT_MOST;
            }
            bool crossAuto = !it.edges.marginAuto[crossStart] && !it.edges.marginAuto[crossEnd];
            if (!Defined(dimCross) && crossMode == MEASURE_EXACTLY && wrap == WRAP_NONE &&
                alignOf(c) == ALIGN_STRETCH && crossAuto) {
                float stretched = std::max(0.0f, crossAvail - marginCross(it.edges));
                if (row) {
                    h = stretched;
                    hm = MEASURE_EXACTLY;
                } else {
                    w = stretched;
                    wm = MEASURE_EXACTLY;
                }
            }
            basis = mainOf(MeasureChild(c, it.edges, w, wm, h, hm, innerW, innerH, direction, false));
        }
        it.basis = std::max(basis, cpbMain);
        it.hypo = Clamp(it.basis, it.minMain, it.maxMain, cpbMain);
        items.push_back(it);
    }

    // Lines.
    std::vector<std::pair<size_t, size_t>> lines; // [first, last)
    {
        size_t first = 0;
        float used = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            float outer = items[i].hypo + marginMain(items[i].edges);
            if (wrap != WRAP_NONE && Defined(mainAvail) && i > first && used + gapMain + outer > mainAvail) {
                lines.emplace_back(first, i);
                first = i;
                used = 0;
            }
            used += (i > first ? gapMain : 0) + outer;
        }
        if (first < items.size() || lines.empty()) lines.emplace_back(first, items.size());
    }

    // Flexible lengths, line by line.
    bool overflow = false;
    float maxLineMain = 0;
    for (const auto& line : lines) {
        const size_t first = line.first, last = line.second;
        size_t n = last - first;
        float used = n > 1 ? gapMain * static_cast<float>(n - 1) : 0;
        bool anyGrow = false;
        for (size_t i = first; i < last; ++i) {
            used += items[i].hypo + marginMain(items[i].edges);
            anyGrow = anyGrow || FlexGrow(items[i].node->m_style) > 0;
        }
        float target;
        if (mainMode == MEASURE_EXACTLY) {
            target = mainAvail;
        } else {
            target = used;
            if (mainMode == MEASURE_AT_MOST) {
                if (anyGrow) target = mainAvail;
                target = std::min(target, mainAvail);
            }
            if (Defined(maxMainInner)) target = std::min(target, maxMainInner);
            if (Defined(minMainInner)) target = std::max(target, minMainInner);
        }
        float free = target - used;
        bool growing = free > 0;
        for (size_t i = first; i < last; ++i) {
            Item& it = items[i];
            float factor = growing ? FlexGrow(it.node->m_style) : FlexShrink(it.node->m_style);
            it.target = it.hypo;
            it.frozen = factor == 0 || (growing && it.basis > it.hypo) || (!growing && it.basis < it.hypo) || free == 0;
        }
        float gaps = n > 1 ? gapMain * static_cast<float>(n - 1) : 0;
        auto spaceLeft = [&]() {
            float sum = gaps;
            for (size_t i = first; i < last; ++i)
                sum += (items[i].frozen ? items[i].target : items[i].basis) + marginMain(items[i].edges);
            return target - sum;
        };
        const float initialFree = spaceLeft();
        for (int32_t round = 0; round <= static_cast<int32_t>(n); ++round) {
            bool anyUnfrozen = false;
            float sumFactors = 0, sumScaled = 0;
            for (size_t i = first; i < last; ++i) {
                if (items[i].frozen) continue;
                anyUnfrozen = true;
                const Style& cs = items[i].node->m_style;
                sumFactors += growing ? FlexGrow(cs) : FlexShrink(cs);
                sumScaled += FlexShrink(cs) * items[i].basis;
            }
            if (!anyUnfrozen) break;
            float remaining = spaceLeft();
            if (sumFactors < 1) {
                float candidate = initialFree * sumFactors;
                if (std::fabs(candidate) < std::fabs(remaining)) remaining = candidate;
            }
            float violation = 0;
            for (size_t i = first; i < last; ++i) {
                Item& it = items[i];
                if (it.frozen) continue;
                const Style& cs = it.node->m_style;
                float t = it.basis;
                if (growing && sumFactors > 0) t += remaining * FlexGrow(cs) / sumFactors;
                else if (!growing && sumScaled > 0) t += remaining * FlexShrink(cs) * it.basis / sumScaled;
                float cpb = row ? it.edges.PbH() : it.edges.PbV();
                float clamped = Clamp(t, it.minMain, it.maxMain, cpb);
                violation += clamped - t;
                it.target = clamped;
                it.violation = clamped - t;
            }
            for (size_t i = first; i < last; ++i) {
                Item& it = items[i];
                if (it.frozen) continue;
                if (violation == 0 || (violation > 0 && it.violation > 0) || (violation < 0 && it.violation < 0)) it.frozen = true;
            }
        }
        float lineMain = gaps;
        for (size_t i = first; i < last; ++i) lineMain += items[i].target + marginMain(items[i].edges);
        if (Defined(mainAvail) && lineMain > mainAvail + 0.001f) overflow = true;
        maxLineMain = std::max(maxLineMain, lineMain);
    }

    // Cross sizes of the items (stretching waits for the line sizes).
    std::vector<float> lineCross(lines.size(), 0.0f);
    for (size_t li = 0; li < lines.size(); ++li) {
        for (size_t i = lines[li].first; i < lines[li].second; ++i) {
            Item& it = items[i];
            Node* c = it.node;
            const Style& cs = c->m_style;
            float dimCross = Resolve(cs.lengths[static_cast<int>(row ? LengthStyle::Height : LengthStyle::Width)],
                                     row ? innerH : innerW);
            float ratio = AspectRatio(cs);
            if (Defined(dimCross)) {
                it.cross = Clamp(dimCross, it.minCross, it.maxCross, 0);
            } else if (Defined(ratio)) {
                it.cross = Clamp(row ? it.target / ratio : it.target * ratio, it.minCross, it.maxCross, 0);
            } else {
                bool crossAuto = !it.edges.marginAuto[crossStart] && !it.edges.marginAuto[crossEnd];
                if (crossMode == MEASURE_EXACTLY && lines.size() == 1 && wrap == WRAP_NONE &&
                    alignOf(c) == ALIGN_STRETCH && crossAuto) {
                    it.cross = Clamp(crossAvail - marginCross(it.edges), it.minCross, it.maxCross, 0);
                } else {
                    float cr = Defined(crossAvail) ? crossAvail : NAN;
                    int32_t cm = Defined(cr) ? MEASURE_AT_MOST : MEASURE_UNDEFINED;
                    Size m = row ? MeasureChild(c, it.edges, it.target, MEASURE_EXACTLY, cr, cm, innerW, innerH,
                                                direction, false)
                                 : MeasureChild(c, it.edges, cr, cm, it.target, MEASURE_EXACTLY, innerW, innerH,
                                                direction, false);
                    it.cross = crossOf(m);
                }
            }
            lineCross[li] = std::max(lineCross[li], it.cross + marginCross(it.edges));
        }
    }
    if (lines.size() == 1 && crossMode == MEASURE_EXACTLY) lineCross[0] = crossAvail;

    // The container's own size.
    float sumCross = lines.size() > 1 ? gapCross * static_cast<float>(lines.size() - 1) : 0;
    for (float lc : lineCross) sumCross += lc;
    float mainSize, crossSize;
    const float minMain = row ? minW : minH, maxMain = row ? maxW : maxH;
    const float minCross = row ? minH : minW, maxCross = row ? maxH : maxW;
    if (mainMode == MEASURE_EXACTLY) {
        mainSize = row ? availW : availH;
    } else {
        mainSize = Clamp(maxLineMain + pbMain, minMain, maxMain, pbMain);
        if (mainMode == MEASURE_AT_MOST) mainSize = std::max(std::min(mainSize, (row ? availW : availH)), pbMain);
    }
    if (crossMode == MEASURE_EXACTLY) {
        crossSize = row ? availH : availW;
    } else {
        crossSize = Clamp(sumCross + pbCross, minCross, maxCross, pbCross);
        if (crossMode == MEASURE_AT_MOST) crossSize = std::max(std::min(crossSize, (row ? availH : availW)), pbCross);
    }
    Size result = row ? Size{mainSize, crossSize} : Size{crossSize, mainSize};
    node->m_layout.hadOverflow = perform ? overflow : node->m_layout.hadOverflow;
    if (!perform) return result;

    const float finalInnerMain = mainSize - pbMain;
    const float finalInnerCross = crossSize - pbCross;
    const float finalInnerW = row ? finalInnerMain : finalInnerCross;
    const float finalInnerH = row ? finalInnerCross : finalInnerMain;

    // align-content: where the lines sit and how much each one grows.
    float crossLead = 0, crossBetween = gapCross, lineExtra = 0;
    if (lines.size() > 1 || wrap != WRAP_NONE) {
        float freeCross = finalInnerCross - sumCross;
        int32_t ac = s.ints[static_cast<int>(IntStyle::AlignContent)];
        float count = static_cast<float>(lines.size());
        switch (ac) {
        case ALIGN_CENTER: crossLead = freeCross / 2; break;
        case ALIGN_FLEX_END: crossLead = freeCross; break;
        case ALIGN_STRETCH:
            if (freeCross > 0) lineExtra = freeCross / count;
            break;
        case ALIGN_SPACE_BETWEEN:
            if (freeCross > 0 && lines.size() > 1) crossBetween += freeCross / (count - 1);
            break;
        case ALIGN_SPACE_AROUND:
            if (freeCross > 0) {
                crossLead = freeCross / count / 2;
                crossBetween += freeCross / count;
            } else {
                crossLead = freeCross / 2;
            }
            break;
        case ALIGN_SPACE_EVENLY:
            if (freeCross > 0) {
                crossLead = freeCross / (count + 1);
                crossBetween += freeCross / (count + 1);
            } else {
                crossLead = freeCross / 2;
            }
            break;
        default: break;
        }
    }

    const int32_t justify = s.ints[static_cast<int>(IntStyle::JustifyContent)];
    float lineCrossPos = crossLead;
    for (size_t li = 0; li < lines.size(); ++li) {
        auto [first, last] = lines[li];
        const float lc = lineCross[li] + lineExtra;
        size_t n = last - first;
        float used = n > 1 ? gapMain * static_cast<float>(n - 1) : 0;
        int32_t autoMargins = 0;
        for (size_t i = first; i < last; ++i) {
            used += items[i].target + marginMain(items[i].edges);
            autoMargins += items[i].edges.marginAuto[mainStart] + items[i].edges.marginAuto[mainEnd];
        }
        float free = finalInnerMain - used;
        float lead = 0, between = gapMain, autoMargin = 0;
        float count = static_cast<float>(n);
        if (autoMargins > 0) {
            if (free > 0) autoMargin = free / static_cast<float>(autoMargins);
        } else {
            switch (justify) {
            case JUSTIFY_CENTER: lead = free / 2; break;
            case JUSTIFY_FLEX_END: lead = free; break;
            case JUSTIFY_SPACE_BETWEEN:
                if (free > 0 && n > 1) between += free / (count - 1);
                break;
            case JUSTIFY_SPACE_AROUND:
                if (free > 0) {
                    lead = free / count / 2;
                    between += free / count;
                } else {
                    lead = free / 2;
                }
                break;
            case JUSTIFY_SPACE_EVENLY:
                if (free > 0) {
                    lead = free / (count + 1);
                    between += free / (count + 1);
                } else {
                    lead = free / 2;
                }
                break;
            default: break;
            }
        }
        float pos = lead;
        for (size_t i = first; i < last; ++i) {
            Item& it = items[i];
            Node* c = it.node;
            if (it.edges.marginAuto[mainStart]) pos += autoMargin;
            it.mainPos = pos + it.edges.margin[mainStart];
            pos = it.mainPos + it.target + it.edges.margin[mainEnd];
            if (it.edges.marginAuto[mainEnd]) pos += autoMargin;
            pos += between;

            // Cross: stretch, auto margins, then alignment within the line.
            int32_t align = alignOf(c);
            bool autoStart = it.edges.marginAuto[crossStart], autoEnd = it.edges.marginAuto[crossEnd];
            float dimCross = Resolve(c->m_style.lengths[static_cast<int>(row ? LengthStyle::Height : LengthStyle::Width)],
                                     finalInnerCross);
            if (align == ALIGN_STRETCH && !autoStart && !autoEnd && !Defined(dimCross) &&
                !Defined(AspectRatio(c->m_style)))
                it.cross = Clamp(lc - marginCross(it.edges), it.minCross, it.maxCross, 0);
            float freeCross = lc - it.cross - marginCross(it.edges);
            float offset = 0;
            if (autoStart || autoEnd) {
                if (autoStart && autoEnd) offset = std::max(0.0f, freeCross) / 2;
                else if (autoStart) offset = std::max(0.0f, freeCross);
            } else if (align == ALIGN_CENTER) {
                offset = freeCross / 2;
            } else if (align == ALIGN_FLEX_END) {
                offset = freeCross;
            }
            it.crossPos = lineCrossPos + offset + it.edges.margin[crossStart];

            float w = row ? it.target : it.cross, h = row ? it.cross : it.target;
            Layout(c, w, MEASURE_EXACTLY, h, MEASURE_EXACTLY, finalInnerW, finalInnerH, direction, true);
            // From logical offsets to the physical left and top inside the border box.
            float fromMainStart = own.Pb(mainStart) + it.mainPos;
            float fromCrossStart = own.Pb(crossStart) + it.crossPos;
            float mainCoord = (mainStart == EDGE_LEFT || mainStart == EDGE_TOP) ? fromMainStart
                                                                                : mainSize - fromMainStart - it.target;
            float crossCoord = (crossStart == EDGE_LEFT || crossStart == EDGE_TOP)
                                   ? fromCrossStart
                                   : crossSize - fromCrossStart - it.cross;
            LayoutResult& cl = c->m_layout;
            cl.left = row ? mainCoord : crossCoord;
            cl.top = row ? crossCoord : mainCoord;
            // Relative boxes move by their insets.
            if (c->m_style.ints[static_cast<int>(IntStyle::PositionType)] == POSITION_RELATIVE) {
                int32_t cdir = cl.direction;
                const Length* l = EdgeValue(c->m_style.position, EDGE_LEFT, cdir);
                const Length* r = EdgeValue(c->m_style.position, EDGE_RIGHT, cdir);
                const Length* t = EdgeValue(c->m_style.position, EDGE_TOP, cdir);
                const Length* b = EdgeValue(c->m_style.position, EDGE_BOTTOM, cdir);
                float lv = l ? Resolve(*l, finalInnerW) : NAN, rv = r ? Resolve(*r, finalInnerW) : NAN;
                float tv = t ? Resolve(*t, finalInnerH) : NAN, bv = b ? Resolve(*b, finalInnerH) : NAN;
                if (Defined(lv)) cl.left += lv;
                else if (Defined(rv)) cl.left -= rv;
                if (Defined(tv)) cl.top += tv;
                else if (Defined(bv)) cl.top -= bv;
            }
        }
        lineCrossPos += lc + crossBetween;
    }

    for (Node* c : node->m_children) {
        const Style& cs = c->m_style;
        if (cs.ints[static_cast<int>(IntStyle::PositionType)] == POSITION_ABSOLUTE &&
            cs.ints[static_cast<int>(IntStyle::Display)] != DISPLAY_NONE)
            LayoutAbsolute(node, c, own, result.width, result.height, direction);
    }
    return result;
}

void LayoutPass::LayoutAbsolute(Node* node, Node* child, const Edges& own, float nodeW, float nodeH,
                                int32_t direction) {
    const Style& cs = child->m_style;
    const Style& s = node->m_style;
    int32_t cdir = ResolveDirection(cs, direction);
    // Insets and sizes are taken against the padding box.
    const float boxW = nodeW - own.border[EDGE_LEFT] - own.border[EDGE_RIGHT];
    const float boxH = nodeH - own.border[EDGE_TOP] - own.border[EDGE_BOTTOM];
    Edges e = ResolveEdges(cs, cdir, boxW);
    auto inset = [&](int32_t edge, float base) {
        const Length* l = EdgeValue(cs.position, edge, cdir);
        return l ? Resolve(*l, base) : NAN;
    };
    float left = inset(EDGE_LEFT, boxW), right = inset(EDGE_RIGHT, boxW);
    float top = inset(EDGE_TOP, boxH), bottom = inset(EDGE_BOTTOM, boxH);
    float w = Resolve(cs.lengths[static_cast<int>(LengthStyle::Width)], boxW);
    float h = Resolve(cs.lengths[static_cast<int>(LengthStyle::Height)], boxH);
    if (!Defined(w) && Defined(left) && Defined(right)) w = std::max(0.0f, boxW - left - right - e.MarginH());
    if (!Defined(h) && Defined(top) && Defined(bottom)) h = std::max(0.0f, boxH - top - bottom - e.MarginV());
    float mnW, mxW, mnH, mxH;
    MinMax(cs, true, boxW, &mnW, &mxW);
    MinMax(cs, false, boxH, &mnH, &mxH);
    if (Defined(w)) w = Clamp(w, mnW, mxW, e.PbH());
    if (Defined(h)) h = Clamp(h, mnH, mxH, e.PbV());
    int32_t wm = Defined(w) ? MEASURE_EXACTLY : MEASURE_UNDEFINED;
    int32_t hm = Defined(h) ? MEASURE_EXACTLY : MEASURE_UNDEFINED;
    if (wm != MEASURE_EXACTLY || hm != MEASURE_EXACTLY) {
        float ratio = AspectRatio(cs);
        if (!Defined(ratio) && wm == MEASURE_UNDEFINED) {
            w = boxW;
            wm = MEASURE_AT_MOST;
        }
        Size m = MeasureChild(child, e, w, wm, h, hm, boxW, boxH, direction, false);
        w = m.width;
        h = m.height;
    }
    Layout(child, w, MEASURE_EXACTLY, h, MEASURE_EXACTLY, boxW, boxH, direction, true);

    // Without insets the box takes its place from the container's alignment.
    const int32_t fd = s.ints[static_cast<int>(IntStyle::FlexDirection)];
    const bool row = IsRow(fd);
    const bool rtl = direction == DIRECTION_RTL;
    auto aligned = [&](bool horizontal) {
        bool isMain = horizontal == row;
        float room = horizontal ? nodeW - own.PbH() - w - e.MarginH() : nodeH - own.PbV() - h - e.MarginV();
        int32_t a;
        bool reversed;
        if (isMain) {
            int32_t j = s.ints[static_cast<int>(IntStyle::JustifyContent)];
            a = j == JUSTIFY_CENTER ? ALIGN_CENTER : j == JUSTIFY_FLEX_END ? ALIGN_FLEX_END : ALIGN_FLEX_START;
            reversed = fd == FLEX_COLUMN_REVERSE || (fd == FLEX_ROW && rtl) || (fd == FLEX_ROW_REVERSE && !rtl);
        } else {
            a = cs.ints[static_cast<int>(IntStyle::AlignSelf)];
            if (a == ALIGN_AUTO) a = s.ints[static_cast<int>(IntStyle::AlignItems)];
            reversed = (horizontal && rtl) != (s.ints[static_cast<int>(IntStyle::FlexWrap)] == WRAP_REVERSE);
        }
        float off = a == ALIGN_CENTER ? room / 2 : a == ALIGN_FLEX_END ? room : 0;
        if (reversed) off = room - off;
        return horizontal ? own.Pb(EDGE_LEFT) + off + e.margin[EDGE_LEFT] : own.Pb(EDGE_TOP) + off + e.margin[EDGE_TOP];
    };
    LayoutResult& cl = child->m_layout;
    if (Defined(left)) cl.left = own.border[EDGE_LEFT] + left + e.margin[EDGE_LEFT];
    else if (Defined(right)) cl.left = nodeW - own.border[EDGE_RIGHT] - right - e.margin[EDGE_RIGHT] - w;
    else cl.left = aligned(true);
    if (Defined(top)) cl.top = own.border[EDGE_TOP] + top + e.margin[EDGE_TOP];
    else if (Defined(bottom)) cl.top = nodeH - own.border[EDGE_BOTTOM] - bottom - e.margin[EDGE_BOTTOM] - h;
    else cl.top = aligned(false);
}

void LayoutPass::Hide(Node* node) {
    LayoutResult& l = node->m_layout;
    l.left = l.top = l.right = l.bottom = 0;
    l.width = l.height = 0;
    l.hadOverflow = false;
    for (Node* c : node->m_children) Hide(c);
}

void LayoutPass::ClearDirty(Node* node) {
    node->m_dirty = false;
    for (Node* c : node->m_children) ClearDirty(c);
}

void LayoutPass::Round(Node* node, float absLeft, float absTop, float scale) {
    LayoutResult& l = node->m_layout;
    const float left = absLeft + l.left, top = absTop + l.top;
    if (scale > 0 && Defined(l.width) && Defined(l.height)) {
        auto snap = [scale](float v) { return std::round(v * scale) / scale; };
        l.width = snap(left + l.width) - snap(left);
        l.height = snap(top + l.height) - snap(top);
        l.left = snap(l.left);
        l.top = snap(l.top);
    }
    for (Node* c : node->m_children) Round(c, left, top, scale);
}

// right and bottom: the distance from the parent's right and bottom edges.
void LayoutPass::FinishEdges(Node* node, float parentW, float parentH) {
    LayoutResult& l = node->m_layout;
    l.right = Defined(parentW) && Defined(l.width) ? parentW - l.left - l.width : 0.0f;
    l.bottom = Defined(parentH) && Defined(l.height) ? parentH - l.top - l.height : 0.0f;
    for (Node* c : node->m_children) FinishEdges(c, l.width, l.height);
}

void Node::CalculateLayout(float width, float height, int32_t direction) {
    static uint32_t s_generation = 0;
    LayoutPass pass(++s_generation);
    int32_t dir = ResolveDirection(m_style, direction);
    Edges e = ResolveEdges(m_style, dir, width);
    auto rootSide = [&](bool row, float avail, int32_t* mode) {
        float dim = Resolve(m_style.lengths[static_cast<int>(row ? LengthStyle::Width : LengthStyle::Height)], avail);
        float mn, mx;
        MinMax(m_style, row, avail, &mn, &mx);
        float pb = row ? e.PbH() : e.PbV();
        if (Defined(dim)) {
            *mode = MEASURE_EXACTLY;
            return Clamp(dim, mn, mx, pb);
        }
        if (Defined(mx)) {
            *mode = MEASURE_AT_MOST;
            return mx;
        }
        if (Defined(avail)) {
            *mode = MEASURE_EXACTLY;
            return Clamp(std::max(0.0f, avail - (row ? e.MarginH() : e.MarginV())), mn, mx, pb);
        }
        *mode = MEASURE_UNDEFINED;
        return NAN;
    };
    int32_t wMode, hMode;
    float w = rootSide(true, width, &wMode);
    float h = rootSide(false, height, &hMode);
    float ratio = AspectRatio(m_style);
    if (Defined(ratio)) {
        if (wMode == MEASURE_EXACTLY && hMode != MEASURE_EXACTLY) {
            h = w / ratio;
            hMode = MEASURE_EXACTLY;
        } else if (hMode == MEASURE_EXACTLY && wMode != MEASURE_EXACTLY) {
            w = h * ratio;
            wMode = MEASURE_EXACTLY;
        }
    }
    if (m_style.ints[static_cast<int>(IntStyle::Display)] == DISPLAY_NONE) {
        LayoutPass::Hide(this);
    } else {
        pass.Layout(this, w, wMode, h, hMode, width, height, direction, true);
        m_layout.left = e.margin[EDGE_LEFT];
        m_layout.top = e.margin[EDGE_TOP];
    }
    float scale = m_config ? m_config->pointScaleFactor : 0.0f;
    LayoutPass::Round(this, 0, 0, scale);
    LayoutPass::FinishEdges(this, width, height);
    LayoutPass::ClearDirty(this);
}

} // namespace kw::flex
