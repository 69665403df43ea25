// Nodes of the flex layout kit: the tree, the style and dirty marking.
#include <algorithm>
#include <cstring>

#include "Files/UI/FlexLayout/FlexLayout.h"

namespace kw::flex {

namespace {
bool SameFloat(float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; }
bool SameLength(Length a, Length b) { return a.unit == b.unit && SameFloat(a.value, b.value); }
// Undefined and auto carry no value.
Length Normalised(Length v) {
    if (v.unit == UNIT_UNDEFINED || v.unit == UNIT_AUTO) v.value = NAN;
    return v;
}
} // namespace

Node::~Node() {
    if (m_parent) m_parent->RemoveChild(this);
    for (Node* c : m_children) c->m_parent = nullptr;
}

Node* Node::GetChild(int32_t index) const {
    if (index < 0 || index >= GetChildCount()) return nullptr;
    return m_children[static_cast<size_t>(index)];
}

void Node::InsertChild(Node* child, int32_t index) {
    if (!child || child->m_parent || m_measure || index < 0 || index > GetChildCount()) return;
    m_children.insert(m_children.begin() + index, child);
    child->m_parent = this;
    MarkDirtyUpwards();
}

void Node::RemoveChild(Node* child) {
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end()) return;
    m_children.erase(it);
    child->m_parent = nullptr;
    child->ResetLayout();
    MarkDirtyUpwards();
}

void Node::RemoveAllChildren() {
    if (m_children.empty()) return;
    for (Node* c : m_children) {
        c->m_parent = nullptr;
        c->ResetLayout();
    }
    m_children.clear();
    MarkDirtyUpwards();
}

void Node::ResetLayout() {
    m_layout = LayoutResult();
    m_cache.clear();
    m_dirty = true;
}

void Node::SetMeasureFunc(MeasureCallback callback) {
    if (callback && !m_children.empty()) return;
    m_measure = callback;
    MarkDirtyUpwards();
}

void Node::MarkDirty() {
    if (m_measure) MarkDirtyUpwards();
}

void Node::MarkDirtyUpwards() {
    for (Node* n = this; n; n = n->m_parent) n->m_dirty = true;
}

void Node::SetInt(IntStyle p, int32_t value) {
    int32_t& slot = m_style.ints[static_cast<int>(p)];
    if (slot == value) return;
    slot = value;
    MarkDirtyUpwards();
}

float Node::GetFloat(FloatStyle p) const {
    float v = m_style.floats[static_cast<int>(p)];
    if ((p == FloatStyle::FlexGrow || p == FloatStyle::FlexShrink) && std::isnan(v)) return 0.0f;
    return v;
}

void Node::SetFloat(FloatStyle p, float value) {
    float& slot = m_style.floats[static_cast<int>(p)];
    if (SameFloat(slot, value)) return;
    slot = value;
    MarkDirtyUpwards();
}

#define KW_FLEX_LENGTH_SETTER(Method, field)                                                                    \
    void Node::Method(int32_t edge, Length value) {                                                             \
        if (edge < 0 || edge >= EDGE_COUNT) return;                                                             \
        value = Normalised(value);                                                                              \
        if (SameLength(m_style.field[edge], value)) return;                                                     \
        m_style.field[edge] = value;                                                                            \
        MarkDirtyUpwards();                                                                                     \
    }
KW_FLEX_LENGTH_SETTER(SetMargin, margin)
KW_FLEX_LENGTH_SETTER(SetPadding, padding)
KW_FLEX_LENGTH_SETTER(SetPosition, position)
#undef KW_FLEX_LENGTH_SETTER

void Node::SetLength(LengthStyle p, Length value) {
    value = Normalised(value);
    Length& slot = m_style.lengths[static_cast<int>(p)];
    if (SameLength(slot, value)) return;
    slot = value;
    MarkDirtyUpwards();
}

void Node::SetBorder(int32_t edge, float value) {
    if (edge < 0 || edge >= EDGE_COUNT || SameFloat(m_style.border[edge], value)) return;
    m_style.border[edge] = value;
    MarkDirtyUpwards();
}

void Node::SetGap(int32_t gutter, float value) {
    if (gutter < 0 || gutter >= GUTTER_COUNT || SameFloat(m_style.gap[gutter], value)) return;
    m_style.gap[gutter] = value;
    MarkDirtyUpwards();
}

} // namespace kw::flex
