// The flex layout kit against layouts worked out by hand from the flexbox rules.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "Files/UI/FlexLayout/FlexLayout.h"

using namespace kw::flex;

namespace {

struct Tree {
    Config config;
    std::vector<std::unique_ptr<Node>> nodes;
    Node* root;
    Tree() { root = Add(nullptr); }
    Node* Add(Node* parent) {
        nodes.push_back(std::make_unique<Node>(&config));
        Node* n = nodes.back().get();
        if (parent) parent->InsertChild(n, parent->GetChildCount());
        return n;
    }
    // Children are freed before their parents' vectors go.
    ~Tree() {
        for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) it->reset();
    }
};

struct Box {
    float left, top, width, height;
};

void ExpectBox(const Node* n, Box b, const char* what, int i) {
    const LayoutResult& l = n->Layout();
    EXPECT_FLOAT_EQ(l.left, b.left) << what << " child " << i;
    EXPECT_FLOAT_EQ(l.top, b.top) << what << " child " << i;
    EXPECT_FLOAT_EQ(l.width, b.width) << what << " child " << i;
    EXPECT_FLOAT_EQ(l.height, b.height) << what << " child " << i;
}

struct Case {
    const char* name;
    float width, height;
    std::function<void(Tree&)> build;
    std::vector<Box> children;
    int32_t direction = DIRECTION_LTR;
};

Node* Sized(Tree& t, float w, float h) {
    Node* n = t.Add(t.root);
    if (w >= 0) n->SetLength(LengthStyle::Width, Length::Points(w));
    if (h >= 0) n->SetLength(LengthStyle::Height, Length::Points(h));
    return n;
}

void Row(Tree& t) { t.root->SetInt(IntStyle::FlexDirection, FLEX_ROW); }

std::vector<Case> Cases() {
    std::vector<Case> cases;
    cases.push_back({"column stretches across", 100, 100, [](Tree& t) { Sized(t, -1, 20); Sized(t, 30, 10); },
                     {{0, 0, 100, 20}, {0, 20, 30, 10}}});
    cases.push_back({"row stretches down", 300, 100, [](Tree& t) { Row(t); Sized(t, 50, -1); Sized(t, 50, 40); },
                     {{0, 0, 50, 100}, {50, 0, 50, 40}}});
    cases.push_back({"grow against a zero basis", 300, 100,
                     [](Tree& t) {
                         Row(t);
                         Sized(t, -1, -1)->SetFloat(FloatStyle::FlexGrow, 1);
                         Node* b = Sized(t, -1, -1);
                         b->SetFloat(FloatStyle::FlexGrow, 2);
                         b->SetLength(LengthStyle::FlexBasis, Length::Points(30));
                     },
                     {{0, 0, 90, 100}, {90, 0, 210, 100}}});
    cases.push_back({"shrink by basis", 100, 10,
                     [](Tree& t) {
                         Row(t);
                         Sized(t, 120, -1)->SetFloat(FloatStyle::FlexShrink, 1);
                         Sized(t, 40, -1)->SetFloat(FloatStyle::FlexShrink, 1);
                     },
                     {{0, 0, 75, 10}, {75, 0, 25, 10}}});
    cases.push_back({"no shrink by default", 100, 10, [](Tree& t) { Row(t); Sized(t, 80, -1); Sized(t, 80, -1); },
                     {{0, 0, 80, 10}, {80, 0, 80, 10}}});
    cases.push_back({"wrap with align-content center", 100, 100,
                     [](Tree& t) {
                         Row(t);
                         t.root->SetInt(IntStyle::FlexWrap, WRAP_WRAP);
                         t.root->SetInt(IntStyle::AlignContent, ALIGN_CENTER);
                         for (int i = 0; i < 3; ++i) Sized(t, 40, 20);
                     },
                     {{0, 30, 40, 20}, {40, 30, 40, 20}, {0, 50, 40, 20}}});
    cases.push_back({"wrap with align-content stretch", 100, 100,
                     [](Tree& t) {
                         Row(t);
                         t.root->SetInt(IntStyle::FlexWrap, WRAP_WRAP);
                         t.root->SetInt(IntStyle::AlignContent, ALIGN_STRETCH);
                         Sized(t, 60, 20);
                         Sized(t, 60, -1);
                     },
                     {{0, 0, 60, 20}, {0, 60, 60, 40}}});
    cases.push_back({"wrap-reverse", 100, 100,
                     [](Tree& t) {
                         Row(t);
                         t.root->SetInt(IntStyle::FlexWrap, WRAP_REVERSE);
                         Sized(t, 60, 20);
                         Sized(t, 60, 30);
                     },
                     {{0, 80, 60, 20}, {0, 50, 60, 30}}});
    const struct {
        int32_t justify;
        float a, b;
    } justify[] = {{JUSTIFY_FLEX_START, 0, 20}, {JUSTIFY_CENTER, 30, 50},       {JUSTIFY_FLEX_END, 60, 80},
                   {JUSTIFY_SPACE_BETWEEN, 0, 80}, {JUSTIFY_SPACE_AROUND, 15, 65}, {JUSTIFY_SPACE_EVENLY, 20, 60}};
    for (auto j : justify) {
        int32_t value = j.justify;
        cases.push_back({"justify", 100, 10,
                         [value](Tree& t) {
                             Row(t);
                             t.root->SetInt(IntStyle::JustifyContent, value);
                             Sized(t, 20, 10);
                             Sized(t, 20, 10);
                         },
                         {{j.a, 0, 20, 10}, {j.b, 0, 20, 10}}});
    }
    cases.push_back({"column gap", 100, 10,
                     [](Tree& t) {
                         Row(t);
                         t.root->SetGap(GUTTER_COLUMN, 10);
                         for (int i = 0; i < 3; ++i) Sized(t, 20, 10);
                     },
                     {{0, 0, 20, 10}, {30, 0, 20, 10}, {60, 0, 20, 10}}});
    cases.push_back({"gap of all gutters in a column", 10, 100,
                     [](Tree& t) {
                         t.root->SetGap(GUTTER_ALL, 5);
                         Sized(t, 10, 20);
                         Sized(t, 10, 20);
                     },
                     {{0, 0, 10, 20}, {0, 25, 10, 20}}});
    cases.push_back({"auto margins", 100, 50,
                     [](Tree& t) {
                         Row(t);
                         Sized(t, 20, 10)->SetMargin(EDGE_LEFT, Length::Auto());
                         Node* b = Sized(t, 20, 10);
                         b->SetMargin(EDGE_TOP, Length::Auto());
                         b->SetMargin(EDGE_BOTTOM, Length::Auto());
                     },
                     {{60, 0, 20, 10}, {80, 20, 20, 10}}});
    cases.push_back({"percentages", 200, 100,
                     [](Tree& t) {
                         Row(t);
                         Node* a = t.Add(t.root);
                         a->SetLength(LengthStyle::Width, Length::Percent(50));
                         a->SetLength(LengthStyle::Height, Length::Percent(25));
                         a->SetMargin(EDGE_LEFT, Length::Percent(10));
                     },
                     {{20, 0, 100, 25}}});
    cases.push_back({"min and max", 200, 10,
                     [](Tree& t) {
                         Row(t);
                         Node* a = Sized(t, -1, -1);
                         a->SetFloat(FloatStyle::FlexGrow, 1);
                         a->SetLength(LengthStyle::MaxWidth, Length::Points(50));
                         Sized(t, -1, -1)->SetFloat(FloatStyle::FlexGrow, 1);
                         Sized(t, 5, -1)->SetLength(LengthStyle::MinWidth, Length::Points(20));
                     },
                     {{0, 0, 50, 10}, {50, 0, 130, 10}, {180, 0, 20, 10}}});
    cases.push_back({"absolute by edges", 200, 100,
                     [](Tree& t) {
                         t.root->SetBorder(EDGE_ALL, 2);
                         Node* a = Sized(t, -1, 30);
                         a->SetInt(IntStyle::PositionType, POSITION_ABSOLUTE);
                         a->SetPosition(EDGE_LEFT, Length::Points(10));
                         a->SetPosition(EDGE_RIGHT, Length::Points(20));
                         a->SetPosition(EDGE_BOTTOM, Length::Points(5));
                         Sized(t, 10, 10);
                     },
                     {{12, 63, 166, 30}, {2, 2, 10, 10}}});
    cases.push_back({"aspect ratio", 200, 300, [](Tree& t) { Sized(t, -1, -1)->SetFloat(FloatStyle::AspectRatio, 2); },
                     {{0, 0, 200, 100}}});
    cases.push_back({"display none", 100, 100,
                     [](Tree& t) {
                         Sized(t, 50, 50)->SetInt(IntStyle::Display, DISPLAY_NONE);
                         Sized(t, 50, 50);
                     },
                     {{0, 0, 0, 0}, {0, 0, 50, 50}}});
    Case rtl{"right to left", 100, 10,
             [](Tree& t) {
                 Row(t);
                 Sized(t, 20, 10)->SetMargin(EDGE_START, Length::Points(5));
                 Sized(t, 20, 10);
             },
             {{75, 0, 20, 10}, {55, 0, 20, 10}}};
    rtl.direction = DIRECTION_RTL;
    cases.push_back(rtl);
    cases.push_back({"padding and relative offsets", 100, 100,
                     [](Tree& t) {
                         t.root->SetPadding(EDGE_ALL, Length::Points(10));
                         Node* a = Sized(t, -1, 20);
                         a->SetPosition(EDGE_LEFT, Length::Points(3));
                         a->SetPosition(EDGE_BOTTOM, Length::Points(4));
                     },
                     {{13, 6, 80, 20}}});
    return cases;
}

TEST(FlexLayoutKit, LayoutsMatchTheFlexboxRules) {
    for (const Case& c : Cases()) {
        Tree t;
        c.build(t);
        t.root->CalculateLayout(c.width, c.height, c.direction);
        ASSERT_EQ(t.root->GetChildCount(), static_cast<int32_t>(c.children.size())) << c.name;
        for (int32_t i = 0; i < t.root->GetChildCount(); ++i) ExpectBox(t.root->GetChild(i), c.children[i], c.name, i);
    }
}

TEST(FlexLayoutKit, RoundsToTheGridOfTheScale) {
    const struct {
        float scale;
        Box boxes[3];
    } grids[] = {{1, {{0, 0, 33, 10}, {33, 0, 34, 10}, {67, 0, 33, 10}}},
                 {2, {{0, 0, 33.5f, 10}, {33.5f, 0, 33, 10}, {66.5f, 0, 33.5f, 10}}},
                 {0, {{0, 0, 100.0f / 3, 10}, {100.0f / 3, 0, 100.0f / 3, 10}, {200.0f / 3, 0, 100.0f / 3, 10}}}};
    for (const auto& g : grids) {
        Tree t;
        t.config.pointScaleFactor = g.scale;
        Row(t);
        for (int i = 0; i < 3; ++i) Sized(t, -1, -1)->SetFloat(FloatStyle::FlexGrow, 1);
        t.root->CalculateLayout(100, 10, DIRECTION_LTR);
        for (int i = 0; i < 3; ++i) ExpectBox(t.root->GetChild(i), g.boxes[i], "scale", i);
    }
}

struct Measured {
    static std::vector<std::vector<int32_t>> calls;
    static Size Fixed(Node*, float, int32_t wMode, float, int32_t hMode) {
        calls.push_back({wMode, hMode});
        return {40, 10};
    }
};
std::vector<std::vector<int32_t>> Measured::calls;

TEST(FlexLayoutKit, MeasureModesFollowTheConstraints) {
    Measured::calls.clear();
    Tree t;
    Row(t);
    Node* leaf = t.Add(t.root);
    leaf->SetMeasureFunc(Measured::Fixed);
    t.root->CalculateLayout(200, 100, DIRECTION_LTR);
    // Basis: width at most the row, height stretched exactly.
    ASSERT_FALSE(Measured::calls.empty());
    EXPECT_EQ(Measured::calls[0], (std::vector<int32_t>{MEASURE_AT_MOST, MEASURE_EXACTLY}));
    ExpectBox(leaf, {0, 0, 40, 100}, "measured", 0);

    // An unconstrained root is measured with both sides undefined; a clean tree is not again.
    Measured::calls.clear();
    Tree lone;
    lone.root->SetMeasureFunc(Measured::Fixed);
    lone.root->CalculateLayout(NAN, NAN, DIRECTION_LTR);
    EXPECT_EQ(Measured::calls, (std::vector<std::vector<int32_t>>{{MEASURE_UNDEFINED, MEASURE_UNDEFINED}}));
    ExpectBox(lone.root, {0, 0, 40, 10}, "lone", 0);
    lone.root->CalculateLayout(NAN, NAN, DIRECTION_LTR);
    EXPECT_EQ(Measured::calls.size(), 1u);
    lone.root->MarkDirty();
    lone.root->CalculateLayout(NAN, NAN, DIRECTION_LTR);
    EXPECT_EQ(Measured::calls.size(), 2u);
}

TEST(FlexLayoutKit, FreshNodeDefaultsAndTreeOperations) {
    Tree t;
    Node* n = t.root;
    EXPECT_EQ(n->GetInt(IntStyle::AlignContent), 1);
    EXPECT_EQ(n->GetInt(IntStyle::AlignItems), 4);
    EXPECT_EQ(n->GetInt(IntStyle::PositionType), 1);
    EXPECT_EQ(n->GetInt(IntStyle::FlexDirection), 0);
    EXPECT_EQ(n->GetFloat(FloatStyle::FlexGrow), 0);
    EXPECT_EQ(n->GetFloat(FloatStyle::FlexShrink), 0);
    EXPECT_TRUE(std::isnan(n->GetFloat(FloatStyle::Flex)));
    EXPECT_EQ(n->GetLength(LengthStyle::Width).unit, UNIT_AUTO);
    EXPECT_EQ(n->GetLength(LengthStyle::MinWidth).unit, UNIT_UNDEFINED);
    EXPECT_TRUE(std::isnan(n->Layout().width));
    EXPECT_EQ(n->Layout().left, 0);

    Node* a = t.Add(n);
    Node* b = t.Add(n);
    EXPECT_EQ(n->GetChild(2), nullptr);
    t.root->CalculateLayout(10, 10, DIRECTION_LTR);
    n->RemoveChild(a);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_TRUE(std::isnan(a->Layout().width));
    EXPECT_EQ(n->GetChild(0), b);
    // A node with a measure callback takes no children.
    a->SetMeasureFunc(Measured::Fixed);
    a->InsertChild(t.Add(nullptr), 0);
    EXPECT_EQ(a->GetChildCount(), 0);
}

// A chain far deeper than two measures per level could afford.
TEST(FlexLayoutKit, DeepChainsLayOutOncePerConstraint) {
    Tree t;
    Node* n = t.root;
    for (int i = 0; i < 200; ++i) {
        n = t.Add(n);
        n->SetPadding(EDGE_LEFT, Length::Points(1));
    }
    n->SetLength(LengthStyle::Height, Length::Points(5));
    t.root->CalculateLayout(1000, NAN, DIRECTION_LTR);
    EXPECT_FLOAT_EQ(t.root->Layout().height, 5);
    EXPECT_FLOAT_EQ(n->Layout().width, 1000 - 199);
}

} // namespace
