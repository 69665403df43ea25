// Debug drawing and raycasts.
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Physics/PhysicsDebugRender.h"
#include "runner/Files/Physics/PhysicsFixture.h"

namespace {

class RaycastTest : public PhysicsTest {
protected:
    // physics_raycast with the arguments; the result is left in `out`.
    void Raycast(Value& out, std::initializer_list<double> values) {
        int32_t id = -1;
        ASSERT_TRUE(Function_Find("physics_raycast", &id));
        std::vector<RValue> args(values.size());
        size_t k = 0;
        for (double v : values) {
            args[k].flags = 0;
            RValue_InitReal(&args[k++], v);
        }
        g_BuiltinFunctions[id].implementation(out.v, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    }
    static double Member(const RValue& array, int32_t index, const char* name) {
        RValue* item = &array.arr->items[index];
        RValue* m = VXObjectBase_FindNamedMember(item->obj, name);
        return m ? RValue_AsReal(m) : -12345;
    }
};

TEST_F(RaycastTest, NearestHitOrEveryHit) {
    int32_t object = DefineObject("o_box");
    CInstance* near = Place(object, 100, 100);
    CInstance* far = Place(object, 200, 100);
    AttachBox(near, b2_staticBody);
    AttachBox(far, b2_staticBody);
    {
        Value out;
        Raycast(out, {0, 100, 300, 100, double(object)});
        ASSERT_EQ(RValue_Kind(&out.v), VALUE_ARRAY);
        ASSERT_EQ(out->arr->length, 1);
        EXPECT_EQ(Member(out.v, 0, "instance"), near->id);
        EXPECT_NEAR(Member(out.v, 0, "hitpointX"), 92, 1e-3) << "the near face";
        EXPECT_NEAR(Member(out.v, 0, "hitpointY"), 100, 1e-3);
        EXPECT_NEAR(Member(out.v, 0, "normalX"), -1, 1e-5);
        EXPECT_NEAR(Member(out.v, 0, "fraction"), 92.0 / 300, 1e-5);
    }
    {
        Value out;
        // Visiting order decides: the far box, met second, is still nearer than nothing.
        Raycast(out, {0, 100, 300, 100, double(object), 1});
        ASSERT_EQ(RValue_Kind(&out.v), VALUE_ARRAY);
        EXPECT_EQ(out->arr->length, 2);
    }
    {
        Value out;
        Raycast(out, {0, 0, 300, 0, double(object)});
        EXPECT_EQ(RValue_Kind(&out.v), VALUE_UNDEFINED) << "a miss";
    }
    Value out;
    EXPECT_EQ(ErrorFrom([&] { Raycast(out, {0, 0, 1, 1}); }), "physics_raycast() :: must have at least 5 parameters");
    g_CurrentRoom->SetPhysicsWorld(nullptr);
    EXPECT_EQ(ErrorFrom([&] { Raycast(out, {0, 0, 1, 1, 0}); }),
              "physics_raycast() The current room does not have a physics world representation");
}

TEST_F(RaycastTest, DebugDrawingPutsTheDrawColourBack) {
    CInstance* box = Place(DefineObject("o_box"), 100, 100);
    AttachBox(box, b2_dynamicBody);
    GR_SetDrawColour(0x123456);
    Call("physics_world_draw_debug", {1 + 2 + 4 + 8 + 64});
    Call("physics_draw_debug", {}, box);
    EXPECT_EQ(GR_GetDrawColour() & 0xFFFFFF, 0x123456u);
    g_CurrentRoom->SetPhysicsWorld(nullptr);
    EXPECT_EQ(CallError("physics_world_draw_debug", {1}), "The current room does not have a physics world representation");
}

TEST_F(RaycastTest, DebugColoursAndFlags) {
    EXPECT_EQ(PhysicsDebug_Colour(b2Color(1, 0.5f, 0)), int32_t(Colour_MakeRGB(255, 128, 0)));
    EXPECT_EQ(PhysicsDebug_KitFlags(1 | 2 | 4 | 8 | 16 | 64),
              uint32_t(b2Draw::e_shapeBit | b2Draw::e_jointBit | b2Draw::e_centerOfMassBit | b2Draw::e_aabbBit |
                       b2Draw::e_pairBit));
}

} // namespace
