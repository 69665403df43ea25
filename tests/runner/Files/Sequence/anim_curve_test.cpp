// Animation curves: linear, bezier and catmull-rom samples, evaluation, rebuilding only after
// a stamp moved, the script properties, the curve table and the ACRV chunk.
#include <gtest/gtest.h>

#include <cmath>

#include "Files/Code/Code_String.h"
#include "Files/Sequence/Sequence_Main.h"
#include "SequenceTestUtil.h"
#include "datafile/DataFileWriter.h"
#include "datafile/SequenceWriter.h"

namespace {

class AnimCurves : public SequenceTest {
protected:
    CAnimCurveChannel* Channel(int32_t type, std::initializer_list<std::pair<float, float>> points,
                               int32_t iterations = 16) {
        auto* channel = new CAnimCurveChannel();
        StoreObject(GlobalObject, "channel", channel);
        channel->type = type;
        channel->iterations = iterations;
        channel->SetPointCount(static_cast<int32_t>(points.size()));
        int32_t i = 0;
        for (auto [x, v] : points) {
            auto* p = new CCurvePoint();
            p->posx = x;
            p->value = v;
            channel->SetPoint(i++, p);
        }
        return channel;
    }
    // The script property `name` of an object, read or written as compiled code would.
    static void Read(VXObjectBase* o, const char* name, RValue* out, int32_t index = ARRAY_INDEX_NONE) {
        RValue* property = nullptr;
        for (VXObjectBase* p = o; p && !property; p = p->m_prototype)
            property = p->FindOwnMember(Variable_SlotForName(name));
        ASSERT_NE(property, nullptr) << name;
        RValue_ReadIndexed(out, property, reinterpret_cast<CInstance*>(o), index, false, false);
    }
    static void Write(VXObjectBase* o, const char* name, const RValue* value, int32_t index = ARRAY_INDEX_NONE) {
        RValue* property = nullptr;
        for (VXObjectBase* p = o; p && !property; p = p->m_prototype)
            property = p->FindOwnMember(Variable_SlotForName(name));
        ASSERT_NE(property, nullptr) << name;
        RValue_WriteIndexed(property, value, reinterpret_cast<CInstance*>(o), index);
    }
    static void WriteReal(VXObjectBase* o, const char* name, double d, int32_t index = ARRAY_INDEX_NONE) {
        Value v;
        RValue_InitReal(&v.v, d);
        Write(o, name, &v.v, index);
    }
    static void WriteObject(VXObjectBase* o, const char* name, VXObjectBase* object, int32_t index = ARRAY_INDEX_NONE) {
        Value v;
        RValue_InitObject(&v.v, object);
        Write(o, name, &v.v, index);
    }
};

TEST_F(AnimCurves, ALinearChannelInterpolatesClampsAndExtrapolates) {
    CAnimCurveChannel* c = Channel(0, {{0, 0}, {1, 10}});
    EXPECT_FLOAT_EQ(c->Evaluate(0.25f), 2.5f);
    EXPECT_EQ(c->Evaluate(-3), 0.0f);
    EXPECT_EQ(c->Evaluate(7), 10.0f);
    CAnimCurveChannel* inner = Channel(0, {{0.2f, 1}, {0.8f, 2}});
    EXPECT_EQ(inner->Evaluate(0), 0.6666667f);
    EXPECT_EQ(inner->Evaluate(1), 2.3333333f);
    CAnimCurveChannel* step = Channel(0, {{0, 1}, {0.5f, 1}, {0.5f, 5}});
    EXPECT_EQ(step->Evaluate(0.5f), 1.0f) << "two samples at one x: the first one's value";
}

TEST_F(AnimCurves, SampleCountsByType) {
    struct Case {
        int32_t type, iterations, expected;
    };
    for (const Case& k : {Case{2, 16, 65}, Case{1, 16, 33}, Case{0, 16, 3}, Case{0, 1, 3}, Case{2, 0, 1}, Case{7, 16, 3}}) {
        CAnimCurveChannel* c = Channel(k.type, {{0, 0}, {0.5f, 1}, {1, 0}}, k.iterations);
        c->RebuildSamples();
        EXPECT_EQ(c->sampleCount, k.expected) << "type " << k.type << " iterations " << k.iterations;
    }
}

TEST_F(AnimCurves, CollinearBezierHandlesGiveSamplesOnTheLine) {
    CAnimCurveChannel* c = Channel(2, {{0, 0}, {1, 2}}, 4);
    c->points[0]->outHandleX = 0.25f;
    c->points[0]->outHandleY = 0.5f;
    c->points[1]->inHandleX = -0.25f;
    c->points[1]->inHandleY = -0.5f;
    c->RebuildSamples();
    ASSERT_EQ(c->sampleCount, 9);
    for (int32_t i = 0; i < c->sampleCount; ++i)
        EXPECT_NEAR(c->samples[i].y, 2 * c->samples[i].x, 1e-6) << i;
    EXPECT_EQ(c->samples[8].x, 1.0f);
}

TEST_F(AnimCurves, CatmullRomKeepsXMonotonicAndStartsSegmentsAtTheirPoints) {
    CAnimCurveChannel* c = Channel(1, {{0, 0}, {0.3f, 0}, {1, 0}});
    c->RebuildSamples();
    ASSERT_EQ(c->sampleCount, 33);
    EXPECT_NEAR(c->samples[0].x, 0, 1e-6);
    EXPECT_NEAR(c->samples[16].x, 0.3f, 1e-6);
    for (int32_t i = 1; i < c->sampleCount; ++i) EXPECT_LE(c->samples[i - 1].x, c->samples[i].x) << i;
    for (int32_t i = 0; i < 16; ++i) EXPECT_LE(c->samples[i].x, 0.3f) << i;
    CAnimCurveChannel* wave = Channel(1, {{0, 0}, {0.5f, 10}, {1, 0}}, 8);
    EXPECT_NEAR(wave->Evaluate(0.5f), 10.0f, 1e-4);
    EXPECT_NEAR(wave->Evaluate(0), 0.0f, 1e-4);
}

TEST_F(AnimCurves, SamplesRebuildOnlyAfterAStampMoved) {
    CAnimCurveChannel* c = Channel(0, {{0, 0}, {1, 10}});
    EXPECT_FLOAT_EQ(c->Evaluate(0.5f), 5);
    SequenceChannelSample* table = c->samples;
    c->samples[1].y = 99; // a rebuild would undo this
    EXPECT_FLOAT_EQ(c->Evaluate(0.5f), 49.5f) << "nothing changed: nothing rebuilt";
    EXPECT_EQ(c->samples, table);
    WriteReal(c->points[1], "value", 20);
    EXPECT_FLOAT_EQ(c->Evaluate(0.5f), 10) << "the point's new value";
    WriteReal(c, "iterations", 3);
    EXPECT_EQ(c->sampleCount, 0) << "writing iterations empties the table";
    EXPECT_FLOAT_EQ(c->Evaluate(0.5f), 10);
}

TEST_F(AnimCurves, FewerThanTwoPointsLogAndEvaluateSafely) {
    CAnimCurveChannel* none = Channel(2, {});
    EXPECT_EQ(none->Evaluate(0.5f), 0.0f);
    CAnimCurveChannel* one = Channel(1, {{0.5f, 3}});
    EXPECT_EQ(one->Evaluate(0.5f), 0.0f) << "no samples: nothing to evaluate";
    CAnimCurveChannel* linearOne = Channel(0, {{0.5f, 3}});
    EXPECT_EQ(linearOne->Evaluate(0.9f), 3.0f) << "one sample: its value";
}

TEST_F(AnimCurves, ScalarPropertiesReadWriteAndRefuseAnIndex) {
    CAnimCurveChannel* c = Channel(0, {{0, 0}, {1, 10}});
    Value v;
    Read(c->points[1], "value", &v.v);
    EXPECT_EQ(RValue_ToReal(&v.v), 10.0);
    Value name;
    RValue_SetString(&name.v, "wave");
    Write(c, "name", &name.v);
    EXPECT_STREQ(c->name, "wave");
    Read(c, "name", &v.v);
    EXPECT_STREQ(RValue_StringOrEmpty(&v.v), "wave");
    EXPECT_EQ(ErrorFrom([&] { Read(c, "type", &v.v, 0); }), "trying to index a property which is not an array");
}

TEST_F(AnimCurves, ArrayPropertiesAppendOverwriteAndRefuse) {
    CAnimCurveChannel* c = Channel(0, {{0, 0}, {1, 10}});
    auto* extra = new CCurvePoint();
    extra->posx = 2;
    WriteObject(c, "points", extra, 2);
    ASSERT_EQ(c->pointCount, 3);
    EXPECT_EQ(c->points[2], extra);
    EXPECT_EQ(ErrorFrom([&] { WriteObject(c, "points", extra, 4); }),
              "Array index 4 passed to points property is invalid\nYou can only overwrite an existing entry or add a "
              "new one just following the existing entries");
    EXPECT_EQ(ErrorFrom([&] { WriteObject(c, "points", extra, -1); }).substr(0, 14), "Array index -1");
    EXPECT_EQ(ErrorFrom([&] { WriteObject(c, "points", c, 0); }), "Parameter passed to points property is not a point");
    EXPECT_EQ(c->pointCount, 3);

    CAnimCurve* curve = g_AnimCurveManager.CreateCurve();
    WriteObject(curve, "channels", c, 0);
    Value v;
    EXPECT_EQ(ErrorFrom([&] { Read(curve, "channels", &v.v, 1); }), "Trying to access entry 1 in an array with 1 elements");
    EXPECT_EQ(ErrorFrom([&] { Read(curve, "channels", &v.v, -1); }), "Trying to access entry -1 in an array with 1 elements");
    Read(curve, "channels", &v.v);
    ASSERT_EQ(RValue_Kind(&v.v), VALUE_ARRAY);
    EXPECT_EQ(v->arr->length, 1);
    EXPECT_EQ(v->arr->items[0].obj, c);
}

TEST_F(AnimCurves, TheTableReusesFreedSlotsAndFindsByExactName) {
    std::vector<CAnimCurve*> curves;
    for (int i = 0; i < 4; ++i) curves.push_back(g_AnimCurveManager.CreateCurve());
    curves[2]->name = MemoryManager_Strdup("Bounce");
    EXPECT_EQ(AnimCurve_Find("Bounce"), 2);
    EXPECT_EQ(AnimCurve_Find("bounce"), -1);
    g_AnimCurveManager.Destroy(curves[0]);
    std::vector<int32_t> ids;
    g_AnimCurveManager.GetIds(&ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(g_AnimCurveManager.CreateCurve()->index, 0);
}

TEST_F(AnimCurves, TheCurveChunkFillsTheTableByEntry) {
    datafile::Writer w;
    datafile::AnimCurveEntry bounce;
    bounce.name = "Bounce";
    bounce.channels.push_back({"x", 2, 8, {{0, 0, 0, 0, 0.1f, 0.2f}, {1, 1, -0.1f, -0.2f, 0, 0}}});
    bounce.channels.push_back({"", 0, 16, {}});
    datafile::AnimCurveEntry empty;
    empty.present = false;
    datafile::WriteAnimCurves(w, {bounce, empty, {true, "", {}}});
    TestImage image{w.Build()};
    ASSERT_TRUE(image.Load("ACRV", AnimCurve_LoadChunk));
    EXPECT_EQ(g_AnimCurveManager.count, 3);
    EXPECT_EQ(g_AnimCurveManager.capacity, 3);
    CAnimCurve* c = g_AnimCurveManager.GetCurve(0);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->name, "Bounce");
    EXPECT_TRUE(c->fromDataFile);
    ASSERT_EQ(c->channelCount, 2);
    EXPECT_STREQ(c->channels[0]->name, "x");
    EXPECT_EQ(c->channels[1]->name, nullptr);
    EXPECT_EQ(c->channels[0]->type, 2);
    EXPECT_EQ(c->channels[0]->iterations, 8);
    ASSERT_EQ(c->channels[0]->pointCount, 2);
    EXPECT_EQ(c->channels[0]->points[1]->inHandleY, -0.2f);
    EXPECT_EQ(c->channels[0]->points[0]->outHandleX, 0.1f);
    EXPECT_FALSE(AnimCurve_Exists(1));
    EXPECT_EQ(g_AnimCurveManager.GetCurve(2)->name, nullptr);
    EXPECT_EQ(g_AnimCurveManager.CreateCurve()->index, 1) << "the table doubles and fills the empty entry";
    EXPECT_EQ(g_AnimCurveManager.capacity, 6);
}

TEST_F(AnimCurves, ADamagedCurveChunkFailsTheLoad) {
    datafile::Writer w;
    datafile::AnimCurveEntry curve;
    curve.channels.push_back({"x", 0, 16, {{0, 0}, {1, 1}}});
    datafile::WriteAnimCurves(w, {curve});
    TestImage image{w.Build()};
    uint32_t length = 0;
    const size_t body = image.PayloadOf("ACRV", &length);
    uint32_t record = 0;
    std::memcpy(&record, &image.bytes[body + 8], 4);
    struct Damage {
        const char* what;
        size_t at;
        uint32_t value;
    };
    const Damage damages[] = {
        {"curve count past the chunk", body + 4, 1000},
        {"record offset past the file", body + 8, 0xFFFFFFF0u},
        {"name offset past the file", record, 0xFFFFFFF0u},
        {"channel count past the file", record + 8, 0x7FFFFFFF},
        {"channel name past the file", record + 12, static_cast<uint32_t>(image.bytes.size())},
        {"point count past the file", record + 24, 0x10000000},
    };
    for (const Damage& d : damages) {
        TestImage damaged{image.bytes};
        damaged.PutU32(d.at, d.value);
        EXPECT_FALSE(damaged.Load("ACRV", AnimCurve_LoadChunk)) << d.what;
        g_AnimCurveManager.FreeAll();
    }
}

} // namespace
