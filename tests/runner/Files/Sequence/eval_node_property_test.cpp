// Evaluation-node properties as scripts see them.
#include <gtest/gtest.h>

#include <cmath>

#include "Files/Code/Code_RefTypes.h"
#include "SequenceScriptUtil.h"

namespace {

class EvalNodeProperties : public SequenceScriptTest {
protected:
    TrackEvalNode* NewNode(int32_t trackType) {
        auto* node = Keep(new TrackEvalNode());
        node->track = SequenceTrack_Create(trackType);
        GC_WriteBarrier(node, node->track);
        return node;
    }
    static bool Near(const std::vector<double>& a, const std::vector<double>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::fabs(a[i] - b[i]) > 1e-6) return false;
        return true;
    }
};

TEST_F(EvalNodeProperties, AFreshNodeReadsItsStartValues) {
    TrackEvalNode* n = NewNode(TRACK_GRAPHIC);
    EXPECT_STREQ(n->m_className, "SequenceEvalNode");
    const std::pair<const char*, double> values[] = {
        {"posx", 0},        {"scalex", 1},          {"gain", 1},       {"falloffRef", 100}, {"falloffMax", 10000},
        {"imagespeed", 1},  {"spriteIndex", 0},     {"soundIndex", -1}, {"frameSizeX", -1}, {"thickness", 0},
        {"sequenceID", -1}, {"effectsEnabled", 0},  {"parent", -1},
    };
    for (const auto& [name, value] : values) EXPECT_EQ(Real(n, name), value) << name;
    EXPECT_EQ(Reals(n, "colormultiply"), (std::vector<double>{1, 1, 1, 1}));
    EXPECT_EQ(Object(n, "track"), n->track);

    // No instance: the instance reference with index -4.
    Value id;
    Get(n, "instanceID", id);
    ASSERT_EQ(RValue_Kind(&id.v), VALUE_REF);
    EXPECT_EQ(Ref_Tag(id.v.v64), REFTAG_INSTANCE);
    EXPECT_EQ(Ref_Index(id.v.v64), -4);
    TrackEvalNode* instanceNode = NewNode(TRACK_INSTANCE);
    instanceNode->values.kindValues.words[0] = 100007;
    Get(instanceNode, "instanceID", id);
    EXPECT_EQ(Ref_Index(id.v.v64), 100007);
    EXPECT_EQ(Real(NewNode(TRACK_TEXT), "spriteIndex"), -1);
    EXPECT_EQ(ErrorFrom([&] { SetReal(n, "spriteIndex", 1); }), "Unable to set property");
}

TEST_F(EvalNodeProperties, NodeColoursAreAlphaFirstAndNumbersAreARGB) {
    TrackEvalNode* n = NewNode(TRACK_GRAPHIC);
    SetReal(n, "colormultiply", static_cast<double>(0x40FF0000));
    EXPECT_TRUE(Near(Reals(n, "colormultiply"), {64 / 255.0, 1, 0, 0}));
    EXPECT_FLOAT_EQ(n->values.colormultiply[3], 64 / 255.0f); // stored red, green, blue, alpha
    EXPECT_EQ(n->values.colormultiply[0], 1.0f);
    EXPECT_TRUE(n->values.passMask & (uint64_t{1} << 10));

    EXPECT_EQ(ErrorFrom([&] { SetReal(n, "colourmultiply", 1, 4); }), "Trying to access index 4 from an array with 4 elements");
    Value out;
    EXPECT_EQ(ErrorFrom([&] { Get(n, "colourmultiply", out, 4); }), "trying to access index 4 from an array with 4 elements");
    EXPECT_EQ(ErrorFrom([&] { SetReals(n, "coloradd", {1, 1, 1}); }), "Invalid array passed to colorAdd property");
    EXPECT_FALSE(n->values.passMask & (uint64_t{1} << 9));
    SetReals(n, "colouradd", {0.5, 0.25, 0, 1});
    EXPECT_EQ(Reals(n, "coloradd"), (std::vector<double>{0.5, 0.25, 0, 1}));
    SetReal(n, "coloradd", 0.75, 2);
    EXPECT_EQ(Real(n, "coloradd", 2), 0.75);
    EXPECT_TRUE(n->values.passMask & (uint64_t{1} << 9));
}

TEST_F(EvalNodeProperties, TransformWritesRecomposeAndMatrixWritesDoNot) {
    TrackEvalNode* n = NewNode(TRACK_GRAPHIC);
    SetReal(n, "scalex", 2);
    SetReal(n, "scaley", 2);
    SetReal(n, "posx", 10);
    const std::vector<double> scaledAndMoved = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    EXPECT_TRUE(Near(Reals(n, "matrix"), scaledAndMoved));
    EXPECT_EQ(n->values.passMask, (uint64_t{1} << 14) | (uint64_t{1} << 15));

    // An origin is taken off first, and counts as given.
    SetReal(n, "xorigin", 1);
    EXPECT_EQ(Real(n, "matrix", 12), 8); // (-1 x 2) + 10
    EXPECT_EQ(n->values.overrideFlags & 1, 1);
    EXPECT_TRUE(n->values.passMask & (uint64_t{1} << 16));

    std::vector<double> given(16, 0);
    given[0] = 3;
    Value array;
    RValueArray* record = RValue_MakeNewArray(&array.v);
    RValueArray_Reserve(record, 16);
    record->length = 16;
    for (int32_t i = 0; i < 16; ++i) RValue_InitReal(&record->items[i], given[i]);
    Set(n, "matrix", &array.v);
    EXPECT_EQ(Reals(n, "matrix"), given);
    EXPECT_EQ(Real(n, "posx"), 10);
    EXPECT_EQ(Real(n, "scalex"), 2);
    EXPECT_EQ(Real(n, "rotation"), 0);
    EXPECT_TRUE(n->values.passMask & (uint64_t{1} << 8));
    SetReal(n, "matrix", 7, 15);
    EXPECT_EQ(Real(n, "matrix", 15), 7);
    EXPECT_EQ(ErrorFrom([&] { SetReal(n, "matrix", 7, 16); }), "Trying to access index 16 from an array with 16 elements");
    Value out;
    EXPECT_EQ(ErrorFrom([&] { Get(n, "matrix", out, 16); }), "trying to access index 16 from an array with 16 elements");
    EXPECT_EQ(ErrorFrom([&] { SetReals(n, "matrix", {1, 2}); }), "Invalid array passed to matrix property");
    EXPECT_EQ(ErrorFrom([&] { SetReal(n, "posx", 1, 0); }), "trying to index a property which is not an array");
}

TEST_F(EvalNodeProperties, TextValuesBelongToTextNodesOnly) {
    TrackEvalNode* graphic = NewNode(TRACK_GRAPHIC);
    EXPECT_EQ(Reals(graphic, "coreColour"), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(Real(graphic, "coreColour", 99), 0);
    SetReals(graphic, "coreColour", {1, 1, 1, 1});
    SetReal(graphic, "frameSizeX", 5);
    SetReal(graphic, "glowEnabled", 1);
    EXPECT_EQ(Real(graphic, "frameSizeX"), -1);
    EXPECT_EQ(Real(graphic, "glowEnabled"), 0);
    EXPECT_EQ(graphic->values.passMask, 0u);
    EXPECT_EQ(ErrorFrom([&] { SetReal(graphic, "frameSizeX", 5, 0); }), "trying to index a property which is not an array");

    TrackEvalNode* text = NewNode(TRACK_TEXT);
    SetReal(text, "coreColour", static_cast<double>(0x80FF8040));
    EXPECT_EQ(static_cast<uint32_t>(text->values.textEffects->coreColour), 0x4080FFu);
    EXPECT_TRUE(Near(Reals(text, "coreColor"), {128 / 255.0, 1, 128 / 255.0, 64 / 255.0}));
    SetReal(text, "glowColour", 0.5, 1);
    EXPECT_EQ(static_cast<uint32_t>(text->values.textEffects->glowColour) & 0xFFu, 127u);
    Value out;
    EXPECT_EQ(ErrorFrom([&] { Get(text, "glowColor", out, 4); }), "trying to access index 4 from an array with 4 elements");
    EXPECT_EQ(ErrorFrom([&] { SetReal(text, "glowColor", 1, 4); }), "Trying to access index 4 from an array with 4 elements");
    SetReal(text, "lineSpacing", 3);
    SetReal(text, "shadowOffsetY", 2);
    SetReal(text, "outlineEnabled", 1);
    EXPECT_EQ(Real(text, "lineSpacing"), 3);
    EXPECT_EQ(Real(text, "shadowOffsetY"), 2);
    EXPECT_EQ(Real(text, "outlineEnabled"), 1);
    const uint64_t bits = (uint64_t{1} << 25) | (uint64_t{1} << 28) | (uint64_t{1} << 22) | (uint64_t{1} << 32);
    EXPECT_EQ(text->values.passMask, bits);
}

TEST_F(EvalNodeProperties, ChildrenAndParents) {
    TrackEvalNode* n = NewNode(TRACK_GROUP);
    TrackEvalNode* a = NewNode(TRACK_GRAPHIC);
    TrackEvalNode* b = NewNode(TRACK_GRAPHIC);
    n->firstChild = a;
    a->next = b;
    a->parent = b->parent = n;
    EXPECT_EQ(Objects(n, "activeTracks"), (std::vector<VXObjectBase*>{a, b}));
    Value out;
    EXPECT_EQ(ErrorFrom([&] { Get(n, "activeTracks", out, -1); }), "trying to access index -1 from an array with 2 elements");
    EXPECT_EQ(Object(b, "parent"), n);
    EXPECT_EQ(Real(n, "parent"), -1);
}

} // namespace
