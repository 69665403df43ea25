// Vertex formats as scripts build them: layout, handles, input descriptions, the builder's
// errors, deletion and the info struct.
#include <initializer_list>
#include <string>
#include <vector>

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Function/Function_Math.h"
#include "Files/Graphics_API/DirectX11/VertexFormatM.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "runner/RuntimeFixture.h"

namespace {

class VertexFormats : public RuntimeTest {
protected:
    Value result;

    void SetUp() override {
        RuntimeTest::SetUp();
        GC_CreateGlobalObject(16);
        InitFunctions_Shaders();
        VertexFormat_FreeAll();
    }
    void TearDown() override {
        VertexFormat_FreeAll();
        RuntimeTest::TearDown();
    }
    RValue& Call(const char* name, std::initializer_list<double> args = {}) {
        std::vector<Value> values(args.size());
        std::vector<RValue*> pointers;
        size_t i = 0;
        for (double d : args) {
            RValue_AssignReal(&values[i].v, d);
            pointers.push_back(&values[i++].v);
        }
        return CallValues(name, pointers);
    }
    RValue& CallValues(const char* name, std::vector<RValue*> args) {
        int32_t index = -1;
        EXPECT_TRUE(Function_Find(name, &index)) << name;
        RValue_Release(&result.v);
        RValue_InitUndefined(&result.v);
        Builtin_CallByIndex(nullptr, nullptr, &result.v, int32_t(args.size()), index, args.data());
        return result.v;
    }
    // Builds a format from the named add_* built-ins; its handle.
    int32_t Build(std::initializer_list<const char*> adds) {
        Call("vertex_format_begin");
        for (const char* add : adds) Call(add);
        RValue& ref = Call("vertex_format_end");
        EXPECT_EQ(RValue_Kind(&ref), VALUE_REF);
        return int32_t(uint32_t(ref.v64));
    }
    static double Member(VXObjectBase* object, const char* name) {
        RValue* m = VXObjectBase_FindNamedMember(object, name);
        return m ? RValue_ToReal(m) : -1;
    }
};

TEST_F(VertexFormats, PositionColourTexcoordPackWithoutAlignment) {
    int32_t handle = Build({"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_texcoord"});
    EXPECT_EQ(handle, 0x1000000);
    EXPECT_EQ(int32_t(result.v.v64 >> 32), REFTAG_VERTEX_FORMAT);
    VertexFormat* f = VertexFormat_Get(handle);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->stride, 20);
    EXPECT_EQ(f->usageMask, 22);
    EXPECT_EQ(f->bitMask, 7);
    ASSERT_EQ(f->elementCount, 3);
    EXPECT_EQ(f->elements[0].offset, 0);
    EXPECT_EQ(f->elements[1].offset, 8);
    EXPECT_EQ(f->elements[2].offset, 12);
    EXPECT_EQ(f->inputDescs[2].usage, VertexUsage_TexCoord);
    EXPECT_EQ(f->inputDescs[2].offset, 12u);
    EXPECT_EQ(Build({"vertex_format_add_position"}), 0x1000001);

    Value ref;
    ref.v.kind = VALUE_REF;
    ref.v.v64 = Ref_MakePayload(REFTAG_VERTEX_FORMAT, uint32_t(handle));
    RValue& info = CallValues("vertex_format_get_info", {&ref.v});
    ASSERT_EQ(RValue_Kind(&info), VALUE_OBJECT);
    EXPECT_EQ(Member(info.obj, "stride"), 20);
    EXPECT_EQ(Member(info.obj, "num_elements"), 3);
    RValue* elements = VXObjectBase_FindNamedMember(info.obj, "elements");
    ASSERT_TRUE(elements && RValue_Kind(elements) == VALUE_ARRAY);
    ASSERT_EQ(elements->arr->length, 3);
    const double sizes[] = {8, 4, 8}, offsets[] = {0, 8, 12}, usages[] = {1, 2, 4}, types[] = {2, 5, 2};
    for (int i = 0; i < 3; ++i) {
        VXObjectBase* e = elements->arr->items[i].obj;
        EXPECT_EQ(Member(e, "size"), sizes[i]);
        EXPECT_EQ(Member(e, "offset"), offsets[i]);
        EXPECT_EQ(Member(e, "usage"), usages[i]);
        EXPECT_EQ(Member(e, "type"), types[i]);
    }
}

TEST_F(VertexFormats, SemanticIndicesCountEarlierElementsOfTheSameUsage) {
    VertexFormat* f = VertexFormat_Get(
        Build({"vertex_format_add_texcoord", "vertex_format_add_position_3d", "vertex_format_add_textcoord",
               "vertex_format_add_normal", "vertex_format_add_color"}));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->inputDescs[0].semanticIndex, 0u);
    EXPECT_EQ(f->inputDescs[2].semanticIndex, 1u);
    EXPECT_EQ(f->inputDescs[1].semanticIndex, 0u);
    EXPECT_EQ(f->usageMask, (1 << 4) | (1 << 1) | (1 << 3) | (1 << 2));
    EXPECT_EQ(f->stride, 8 + 12 + 8 + 12 + 4);
}

TEST_F(VertexFormats, CustomElementsCheckTypeAndUsage) {
    Call("vertex_format_begin");
    Call("vertex_format_add_custom", {6, 5});
    EXPECT_EQ(ErrorFrom([&] { Call("vertex_format_add_custom", {7, 1}); }), "vertex_format_add_custom(): illegal types");
    EXPECT_EQ(ErrorFrom([&] { Call("vertex_format_add_custom", {1, 15}); }), "vertex_format_add_custom(): illegal usage");
    Call("vertex_format_add_custom", {4, 14});
    VertexFormat* f = VertexFormat_Get(int32_t(uint32_t(Call("vertex_format_end").v64)));
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->elementCount, 2);
    EXPECT_EQ(f->elements[0].usage, VertexUsage_TexCoord);
    EXPECT_EQ(f->elements[0].type, 6);
    EXPECT_EQ(f->elements[1].offset, 4);
    EXPECT_EQ(f->stride, 20);
    // Without a format under construction a custom element is dropped silently.
    EXPECT_EQ(ErrorFrom([&] { Call("vertex_format_add_custom", {1, 1}); }), "<no error>");
}

TEST_F(VertexFormats, BuilderErrors) {
    EXPECT_EQ(ErrorFrom([&] { Call("vertex_format_end"); }),
              "vertex_format_end(): Can't end format, you haven't started one yet.");
    EXPECT_EQ(ErrorFrom([&] { Call("vertex_format_begin", {1}); }), "vertex_format_begin(): Illegal argument count");
    struct Case {
        const char* builtin;
        const char* name;
    } cases[] = {{"vertex_format_add_position", "vertex_format_add_position"},
                 {"vertex_format_add_position_3d", "vertex_format_add_position_3d"},
                 {"vertex_format_add_colour", "vertex_format_add_colour"},
                 {"vertex_format_add_color", "vertex_format_add_colour"},
                 {"vertex_format_add_normal", "vertex_format_add_normal"},
                 {"vertex_format_add_textcoord", "vertex_format_add_textcoord"},
                 {"vertex_format_add_texcoord", "vertex_format_add_textcoord"}};
    for (const Case& c : cases)
        EXPECT_EQ(ErrorFrom([&] { Call(c.builtin); }), std::string(c.name) + "(): haven't started a new format.");
    Call("vertex_format_begin");
    EXPECT_EQ(ErrorFrom([&] { Call("vertex_format_begin"); }),
              "vertex_format_begin(): Can't start a new format, still creating another one.");
    for (int i = 0; i < 32; ++i) Call("vertex_format_add_position");
    for (const Case& c : cases)
        EXPECT_EQ(ErrorFrom([&] { Call(c.builtin); }), std::string(c.name) + "(): Too many elements");
    VertexFormat* f = VertexFormat_Get(int32_t(uint32_t(Call("vertex_format_end").v64)));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->elementCount, 32);
    EXPECT_EQ(f->bitMask, -1);
    EXPECT_EQ(ErrorFrom([&] { Call("vertex_format_end"); }),
              "vertex_format_end(): Can't end format, you haven't started one yet.");
}

TEST_F(VertexFormats, DeleteForgetsTheHandleForGood) {
    int32_t a = Build({"vertex_format_add_position"});
    int32_t b = Build({"vertex_format_add_colour"});
    ASSERT_NE(VertexFormat_Get(a), nullptr);  // cached
    EXPECT_TRUE(RValue_ToBool(&Call("vertex_format_exists", {double(a)})));
    Call("vertex_format_delete", {double(a)});
    EXPECT_FALSE(RValue_ToBool(&Call("vertex_format_exists", {double(a)})));
    EXPECT_EQ(VertexFormat_Get(a), nullptr);
    Call("vertex_format_delete", {double(a)});
    EXPECT_NE(VertexFormat_Get(b), nullptr);
    EXPECT_EQ(Build({"vertex_format_add_normal"}), 0x1000002);

    Value ref;
    ref.v.kind = VALUE_REF;
    ref.v.v64 = Ref_MakePayload(REFTAG_VERTEX_FORMAT, uint32_t(a));
    EXPECT_EQ(RValue_Kind(&CallValues("vertex_format_get_info", {&ref.v})), VALUE_UNDEFINED);
}

// The liveness rule of vertex-format references compares the index with the number of formats
// made so far, deleted ones included.
TEST_F(VertexFormats, HandleLivenessFollowsTheSerial) {
    EXPECT_FALSE(Handle_Exists(REFTAG_VERTEX_FORMAT, 0)) << "no format made yet";
    int32_t a = Build({"vertex_format_add_position"});
    Build({"vertex_format_add_colour"});
    EXPECT_EQ(VertexFormatSerial, 2);
    EXPECT_TRUE(Handle_Exists(REFTAG_VERTEX_FORMAT, 1));
    EXPECT_FALSE(Handle_Exists(REFTAG_VERTEX_FORMAT, 2));
    Call("vertex_format_delete", {double(a)});
    EXPECT_TRUE(Handle_Exists(REFTAG_VERTEX_FORMAT, 0));
    VertexFormat_FreeAll();
    EXPECT_FALSE(Handle_Exists(REFTAG_VERTEX_FORMAT, 0)) << "a new run counts from 0 again";
}

TEST_F(VertexFormats, EqualityComparesEveryElement) {
    VertexFormat* a = VertexFormat_Get(Build({"vertex_format_add_position", "vertex_format_add_colour"}));
    VertexFormat* b = VertexFormat_Get(Build({"vertex_format_add_position", "vertex_format_add_colour"}));
    VertexFormat* c = VertexFormat_Get(Build({"vertex_format_add_position", "vertex_format_add_normal"}));
    ASSERT_TRUE(a && b && c);
    EXPECT_TRUE(VertexFormat_Equal(a, b));
    EXPECT_FALSE(VertexFormat_Equal(a, c));
    EXPECT_EQ(VertexFormat_TypeComponentCount(3), 3);
    EXPECT_EQ(VertexFormat_TypeComponentSize(7), 0);
    EXPECT_EQ(VertexFormat_TypeSize(0), 0);
}

}  // namespace
