// Nine-slice settings as scripts see them (properties, the three built-ins, lifetime under the
// collector) and the convex hull of a sprite frame.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Nursery.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Graphics_Sprite.h"
#include "Files/Function/Function_Resource_Sprite.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_ConvexHull.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Sprite/Sprite_NineSlice.h"
#include "runner/BuiltinCall.h"
#include "runner/Files/Base/GCTestUtil.h"
#include "runner/Files/Run/RunFixture.h"

namespace {

class NineSliceTest : public RunTest {
protected:
    int32_t spriteIndex = -1;
    CSprite* sprite = nullptr;

    void SetUp() override {
        RunTest::SetUp();
        spriteIndex = Sprite_AddEmpty("spr_panel");
        sprite = Sprite_GetByIndex(spriteIndex);
    }
    void TearDown() override {
        Sprite_FreeTable();
        RunTest::TearDown();
    }

    static int32_t Slot(const char* name) { return Variable_SlotForName(name); }
    // As compiled code reads and writes a struct's member, optionally at an element index.
    static void Read(Value* out, CNineSliceData* n, const char* name, int32_t index = ARRAY_INDEX_NONE) {
        Variable_GetOnObject(n, Slot(name), index, &out->v);
    }
    static void Write(CNineSliceData* n, const char* name, const RValue& value, int32_t index = ARRAY_INDEX_NONE) {
        Variable_SetOnObject(n, Slot(name), index, &value);
    }
    static std::vector<double> Reals(const RValue& v) {
        std::vector<double> out;
        if (RValue_Kind(&v) != VALUE_ARRAY || !v.arr) return out;
        for (int32_t i = 0; i < v.arr->length; ++i) out.push_back(v.arr->items[i].real);
        return out;
    }
    static RValue Array(const std::vector<double>& values) {
        RValue a;
        a.flags = 0;
        RValue_InitUndefined(&a);
        for (size_t i = 0; i < values.size(); ++i) {
            RValue r = Real(values[i]);
            RValue_WriteIndexed(&a, &r, nullptr, static_cast<int32_t>(i));
        }
        return a;
    }
    static std::string Captured(const std::function<void()>& action) {
        ::testing::internal::CaptureStdout();
        action();
        return ::testing::internal::GetCapturedStdout();
    }
    CNineSliceData* Created() {
        BuiltinCall call;
        F_sprite_nineslice_create(call.result, nullptr, nullptr, 0, nullptr);
        EXPECT_EQ(RValue_Kind(&call.result), VALUE_OBJECT);
        return static_cast<CNineSliceData*>(call.result.obj);
    }
};

TEST_F(NineSliceTest, NewSettingsReadTheDefaultsThroughTheirClass) {
    CNineSliceData* n = Created();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->m_objectKind, OBJECT_KIND_NINESLICE);
    EXPECT_STREQ(n->m_className, "NineSlice");
    ASSERT_NE(n->m_prototype, nullptr);
    EXPECT_STREQ(n->m_prototype->m_className, "NineSlicePrototype");
    EXPECT_EQ(Created()->m_prototype, n->m_prototype) << "one prototype per class";
    EXPECT_EQ(n->changed, 1);
    for (const char* name : {"left", "top", "right", "bottom", "enabled"}) {
        Value v;
        Read(&v, n, name);
        EXPECT_EQ(RValue_Kind(&v.v), VALUE_REAL) << name;
        EXPECT_EQ(v->real, 0.0) << name;
    }
    Value modes;
    Read(&modes, n, "tilemode");
    EXPECT_EQ(Reals(modes.v), std::vector<double>(5, 0.0));
}

TEST_F(NineSliceTest, BordersAndEnabledWriteThroughTheirProperties) {
    CNineSliceData* n = Created();
    n->changed = 0;
    Write(n, "enabled", Real(1));
    EXPECT_EQ(n->enabled, 1);
    EXPECT_EQ(n->changed, 0) << "switching drawing on does not rebuild the geometry";
    Write(n, "left", Real(3.7));
    Write(n, "bottom", Real(-2));
    EXPECT_EQ(n->left, 3);
    EXPECT_EQ(n->bottom, -2);
    EXPECT_EQ(n->changed, 1);
    Value v;
    Read(&v, n, "left");
    EXPECT_EQ(v->real, 3.0);

    EXPECT_EQ(ErrorFrom([&] { Read(&v, n, "left", 0); }), "trying to index a property which is not an array");
    EXPECT_EQ(ErrorFrom([&] { Write(n, "enabled", Real(0), 1); }), "trying to index a property which is not an array");
}

TEST_F(NineSliceTest, TileModeTakesArraysAndElements) {
    CNineSliceData* n = Created();
    RValue modes = Array({0, 1, 2, 3, 7});
    std::string out = Captured([&] { Write(n, "tilemode", modes); });
    RValue_Release(&modes);
    EXPECT_EQ(out, "Invalid mode (7) passed to tilemode property in nineslice, defaulting to stretch mode\n");
    Value read;
    Read(&read, n, "tilemode");
    EXPECT_EQ(Reals(read.v), (std::vector<double>{0, 1, 2, 3, 0}));

    n->changed = 0;
    EXPECT_EQ(Captured([&] { Write(n, "tilemode", Real(9), 4); }), "") << "an element takes any value";
    EXPECT_EQ(n->tileModes[4], 9);
    EXPECT_EQ(n->changed, 1);
    Read(&read, n, "tilemode", 2);
    EXPECT_EQ(read->real, 2.0);

    RValue shortArray = Array({1, 2});
    EXPECT_EQ(ErrorFrom([&] { Write(n, "tilemode", shortArray); }),
              "Array passed to tilemode property is too small - should have 5 elements");
    RValue_Release(&shortArray);
    for (int32_t bad : {5, -1})
        EXPECT_EQ(ErrorFrom([&] { Read(&read, n, "tilemode", bad); }),
                  "trying to access index " + std::to_string(bad) + " from an array with 5 elements");
    EXPECT_EQ(ErrorFrom([&] { Write(n, "tilemode", Real(1), 5); }), "trying to access index 5 from an array with 5 elements");
    Write(n, "tilemode", Real(2));
    EXPECT_EQ(n->tileModes[0], 0) << "a plain value without an index changes nothing";
}

TEST_F(NineSliceTest, GetAttachesOnceAndSetSharesOrDetaches) {
    BuiltinCall get1, get2;
    RValue args[2] = {Real(spriteIndex), Real(0)};
    F_sprite_get_nineslice(get1.result, nullptr, nullptr, 1, args);
    ASSERT_EQ(RValue_Kind(&get1.result), VALUE_OBJECT);
    EXPECT_EQ(get1.result.obj, sprite->nineSlice);
    F_sprite_get_nineslice(get2.result, nullptr, nullptr, 1, args);
    EXPECT_EQ(get2.result.obj, get1.result.obj) << "the same settings the second time";

    // The script's object is the sprite's own: writes are seen by both.
    CNineSliceData* mine = Created();
    RValue set[2];
    set[0] = Real(spriteIndex);
    RValue_InitObject(&set[1], mine);
    BuiltinCall r;
    F_sprite_set_nineslice(r.result, nullptr, nullptr, 2, set);
    EXPECT_EQ(r.result.real, -1.0);
    EXPECT_EQ(sprite->nineSlice, mine);
    Write(mine, "enabled", Real(1));
    EXPECT_TRUE(sprite->NineSliceEnabled());

    set[1] = Real(-1);
    F_sprite_set_nineslice(r.result, nullptr, nullptr, 2, set);
    EXPECT_EQ(sprite->nineSlice, nullptr);
    EXPECT_EQ(sprite->gcProxy, nullptr);

    RValue_InitObject(&set[1], NewStruct());
    EXPECT_EQ(Captured([&] { F_sprite_set_nineslice(r.result, nullptr, nullptr, 2, set); }),
              "Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
    EXPECT_EQ(sprite->nineSlice, nullptr);

    RValue text;
    text.flags = 0;
    RValue_InitString(&text, "panel");
    set[1] = text;
    EXPECT_NE(ErrorFrom([&] { F_sprite_set_nineslice(r.result, nullptr, nullptr, 2, set); }), "<no error>");
    RValue_Release(&text);

    EXPECT_EQ(ErrorFrom([&] { F_sprite_get_nineslice(r.result, nullptr, nullptr, 2, set); }),
              "Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
    EXPECT_EQ(ErrorFrom([&] { F_sprite_set_nineslice(r.result, nullptr, nullptr, 1, set); }),
              "Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");

    // A missing sprite is reported on the console only while errors are suppressed.
    ErrorSuppressed = true;
    args[0] = Real(spriteIndex + 5);
    EXPECT_EQ(Captured([&] { F_sprite_get_nineslice(r.result, nullptr, nullptr, 1, args); }),
              "Sprite id " + std::to_string(spriteIndex + 5) + " not found\n");
    EXPECT_EQ(r.result.real, -1.0);
}

// The sprite is not collected: its proxy keeps the settings alive while no script holds them,
// and lets them go once detached.
TEST_F(NineSliceTest, TheProxyKeepsAttachedSettingsAliveUnderTheCollector) {
    CNineSliceData* settings = Created();
    CSprite::SetNineSlice(sprite, settings);
    ASSERT_NE(sprite->gcProxy, nullptr);
    Nursery_Reset();
    GC_Collect(4);
    GC_Collect(4);
    EXPECT_TRUE(InTable(settings));
    EXPECT_EQ(sprite->nineSlice, settings);

    CSprite::SetNineSlice(sprite, nullptr);
    GC_Collect(4);
    GC_Collect(4);
    EXPECT_FALSE(InTable(settings));
}

// A filled disc and a square, each 16 x 16 with the origin at (8, 8).
class ConvexHullTest : public NineSliceTest {
protected:
    void SetUp() override {
        NineSliceTest::SetUp();
        Graphics_RegisterBuiltins();
    }
    void TearDown() override {
        Function_FreeAll();
        NineSliceTest::TearDown();
    }
    void UseFrame(bool disc) {
        sprite->width = sprite->height = 16;
        sprite->xOrigin = sprite->yOrigin = 8;
        sprite->frameCount = 1;
        auto* b = new CBitmap32(16, 16, 0);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x) {
                float dx = static_cast<float>(x) - 7.5f, dy = static_cast<float>(y) - 7.5f;
                bool on = !disc || dx * dx + dy * dy <= 56.0f;
                uint32_t& p = b->GetBits()[y * 16 + x];
                p = on ? p | 0xFF000000u : p & 0x00FFFFFFu;
            }
        sprite->bitmaps = static_cast<CBitmap32**>(MemoryManager_Alloc(sizeof(CBitmap32*), __FILE__, __LINE__, true));
        sprite->bitmaps[0] = b;
        sprite->bitmapCount = 1;
    }
    std::vector<float> Hull(int32_t maxPoints, int32_t frame = 0) {
        std::vector<float> points;
        Sprite_ConvexHull(sprite, maxPoints, frame, &points);
        return points;
    }
};

TEST_F(ConvexHullTest, SquareGivesItsCornersAndADiscReducesToTheLimit) {
    UseFrame(false);
    std::vector<float> square = Hull(-1);
    ASSERT_EQ(square.size(), 8u) << "only the four corners stay";
    for (size_t i = 0; i < square.size(); ++i) EXPECT_TRUE(square[i] == -8.0f || square[i] == 7.0f) << i;
    EXPECT_EQ(Hull(-1, 3), square) << "the frame wraps into the sprite's frames";

    UseFrame(true);
    std::vector<float> full = Hull(0);
    EXPECT_GT(full.size(), 8u);
    std::vector<float> four = Hull(4);
    ASSERT_EQ(four.size(), 8u);
    for (size_t i = 0; i < four.size(); i += 2)
        EXPECT_LE(std::hypot(four[i] + 0.5f, four[i + 1] + 0.5f), 8.5f) << "merged points stay inside the disc";

    std::vector<float> one = Hull(1);
    EXPECT_EQ(one.size(), 2u);
}

TEST_F(ConvexHullTest, BuiltinChecksItsArgumentsAndAnswersAnArray) {
    UseFrame(true);
    BuiltinCall call;
    RValue args[3] = {Real(spriteIndex), Real(4), Real(0)};
    RValue undefinedMax;
    undefinedMax.flags = 0;
    RValue_InitUndefined(&undefinedMax);
    EXPECT_EQ(ErrorFrom([&] { call.Run("sprite_get_convex_hull", {}); }),
              "sprite_get_convex_hull takes 1,2 or 3 parameters, called with 0\n");
    call.Run("sprite_get_convex_hull", {args[0], args[1]});
    EXPECT_EQ(Reals(call.result).size(), 8u);
    call.Run("sprite_get_convex_hull", {args[0], undefinedMax, args[2]});
    EXPECT_EQ(Reals(call.result).size(), Hull(-1).size()) << "undefined is no limit";

    // An empty frame has no hull.
    for (int32_t i = 0; i < 256; ++i) sprite->bitmaps[0]->GetBits()[i] = 0;
    call.Run("sprite_get_convex_hull", {args[0]});
    EXPECT_EQ(RValue_Kind(&call.result), VALUE_ARRAY);
    EXPECT_TRUE(Reals(call.result).empty());
}

} // namespace
