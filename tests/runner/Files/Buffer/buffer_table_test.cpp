// The buffer table and the buffer built-ins: registration order, ids and their reuse, the
// argument and handle errors, the used size, compression results, files and the stand-ins for
// surfaces and vertex buffers.
#include <cstdio>
#include <cstring>
#include <thread>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_RefTypes.h"
#include "runner/Files/Buffer/BufferFixture.h"
#include "runner/Files/Support/DsFixture.h"

namespace {

using namespace buffertest;

class BufferTableTest : public DsTest {
  protected:
    FileArea area;
    void SetUp() override {
        DsTest::SetUp();
        Buffers_RegisterBuiltins();
        area.Open();
    }
    void TearDown() override {
        area.Close();
        FreeAllBuffers();
        DsTest::TearDown();
    }
    // A buffer made by buffer_create; its id.
    int32_t Create(double size, double kind, double alignment = 1) {
        Real s(size), k(kind), a(alignment);
        Value out;
        Ds("buffer_create", out, {&s.v, &k.v, &a.v});
        EXPECT_EQ(out.v.kind, VALUE_REF);
        EXPECT_EQ(Ref_Tag(out.v.v64), REFTAG_BUFFER);
        return HandleIndex(out);
    }
    std::string ErrorOf(const char* name, std::vector<const RValue*> args) {
        Value out;
        return ErrorFrom([&] { Ds(name, out, args); });
    }
    double RealOf(const char* name, std::vector<const RValue*> args) {
        Value out;
        Ds(name, out, args);
        return RValue_ToReal(&out.v);
    }
    std::string TextOf(const char* name, std::vector<const RValue*> args) {
        Value out;
        Ds(name, out, args);
        return RValue_StringOrEmpty(&out.v);
    }
};

struct Ref : Value {
    explicit Ref(int32_t id, int32_t tag = REFTAG_BUFFER) {
        v.v64 = Ref_MakePayload(tag, uint32_t(id));
        v.kind = VALUE_REF;
    }
};

TEST_F(BufferTableTest, RegistersTheFamilyInOrder) {
    const char* names[] = {"buffer_create",
                           "buffer_delete",
                           "buffer_write",
                           "buffer_read",
                           "buffer_poke",
                           "buffer_peek",
                           "buffer_seek",
                           "buffer_save",
                           "buffer_save_ext",
                           "buffer_load",
                           "buffer_load_ext",
                           "buffer_load_partial",
                           "buffer_save_async",
                           "buffer_load_async",
                           "buffer_async_group_begin",
                           "buffer_async_group_end",
                           "buffer_async_group_option",
                           "buffer_copy",
                           "buffer_copy_stride",
                           "buffer_exists",
                           "buffer_get_type",
                           "buffer_get_alignment",
                           "buffer_fill",
                           "buffer_get_size",
                           "buffer_tell",
                           "buffer_resize",
                           "buffer_md5",
                           "buffer_sha1",
                           "buffer_crc32",
                           "buffer_base64_encode",
                           "buffer_base64_decode",
                           "buffer_base64_decode_ext",
                           "buffer_sizeof",
                           "buffer_get_address",
                           "buffer_get_surface",
                           "buffer_get_surface_depth",
                           "buffer_set_surface",
                           "buffer_set_surface_depth",
                           "buffer_get_used_size",
                           "buffer_set_used_size",
                           "buffer_create_from_vertex_buffer",
                           "buffer_create_from_vertex_buffer_ext",
                           "buffer_copy_from_vertex_buffer",
                           "buffer_compress",
                           "buffer_decompress"};
    static_assert(sizeof names / sizeof names[0] == 45);
    int32_t first = -1;
    ASSERT_TRUE(Function_Find("buffer_create", &first));
    for (int i = 0; i < 45; ++i)
        EXPECT_STREQ(g_BuiltinFunctions[first + i].name, names[i]) << i;
    EXPECT_EQ(g_BuiltinFunctions[first + 18].argumentCount, 8);
}

TEST_F(BufferTableTest, CreateChecksItsArgumentsAndReusesIds) {
    Real minus(-1), zero(0), one(1), grow(1), nine(9), big(1025), top(1024);
    EXPECT_EQ(ErrorOf("buffer_create", {&minus.v, &grow.v, &one.v}), "buffer_create: Illegal size -1");
    EXPECT_EQ(ErrorOf("buffer_create", {&zero.v, &grow.v, &zero.v}),
              "buffer_create: Illegal alignment size 0");
    EXPECT_EQ(ErrorOf("buffer_create", {&zero.v, &grow.v, &big.v}),
              "buffer_create: Illegal alignment size 1025");
    EXPECT_EQ(ErrorOf("buffer_create", {&zero.v, &nine.v, &one.v}),
              "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
              "buffer_vbuffer");
    int32_t a = Create(0, eBuffer_Grow, 1024);
    EXPECT_EQ(a, 0) << "the unknown kind took no slot";
    EXPECT_EQ(GetBufferByIndex(a)->m_Alignment, 1);
    EXPECT_EQ(GetBufferByIndex(a)->m_Size, 0);
    int32_t b = Create(4, eBuffer_Fast);
    EXPECT_EQ(b, 1);
    EXPECT_NE(dynamic_cast<Buffer_Fast*>(GetBufferByIndex(b)), nullptr);
    const int32_t slotsBefore = g_BufferSlots.load();
    EXPECT_GE(slotsBefore, 32);
    Ref ra(a);
    Value out;
    Ds("buffer_delete", out, {&ra.v});
    Ds("buffer_delete", out, {&ra.v}); // an empty slot is no error
    EXPECT_EQ(Create(8, eBuffer_Fixed), 0);
    for (int i = 2; i <= slotsBefore; ++i)
        Create(1, eBuffer_Fixed);
    EXPECT_EQ(g_BufferSlots.load(), 2 * slotsBefore) << "the table doubles when full";
    int32_t highest = 0, slots = 0;
    EXPECT_EQ(Buffer_CountLive(&highest, &slots), slotsBefore + 1);
    EXPECT_EQ(highest, slotsBefore);
    EXPECT_EQ(slots, 2 * slotsBefore);
}

TEST_F(BufferTableTest, AnInUseBufferIsNotDeleted) {
    int32_t id = Create(8, eBuffer_Fixed);
    GetBufferByIndex(id)->m_RefCount = 2;
    Ref r(id);
    EXPECT_EQ(ErrorOf("buffer_delete", {&r.v}), "Cannot delete buffer, it's in use by 2 others");
    ASSERT_NE(GetBufferByIndex(id), nullptr);
    // "Buffer_Alloc" was released by the raised error: another thread can create.
    int32_t other = -1;
    std::thread([&] { other = CreateBuffer(1, eBuffer_Grow, 1); }).join();
    EXPECT_EQ(other, id + 1);
    GetBufferByIndex(id)->ReleaseRef();
    GetBufferByIndex(id)->ReleaseRef();
    EXPECT_EQ(area.log, "");
    GetBufferByIndex(id)->ReleaseRef();
    EXPECT_EQ(area.log, "Decrementing buffer ref count to less than zero\n");
    Value out;
    Ds("buffer_delete", out, {&r.v});
    EXPECT_EQ(GetBufferByIndex(id), nullptr);
}

TEST_F(BufferTableTest, HandlesAndExistence) {
    int32_t id = Create(8, eBuffer_Fixed);
    int32_t gone = Create(8, eBuffer_Fixed);
    DestroyBuffer(gone);
    Value list;
    Ds("ds_list_create", list);
    Value undefined, array;
    RValue_MakeNewArray(&array.v);
    Real live(id), deleted(gone), far(1e6);
    Str text("0"), word("abc");
    Ref ref(id), deletedRef(gone);
    Struct object;
    auto exists = [&](const RValue* v) {
        Value out;
        Ds("buffer_exists", out, {v});
        EXPECT_EQ(out.v.kind, VALUE_BOOL);
        return out.v.real != 0;
    };
    EXPECT_TRUE(exists(&live.v));
    EXPECT_TRUE(exists(&ref.v));
    EXPECT_TRUE(exists(&text.v));
    for (const RValue* v : {&undefined.v, &array.v, &deleted.v, &deletedRef.v, &list.v, &far.v, &object.v})
        EXPECT_FALSE(exists(v));
    EXPECT_NE(ErrorOf("buffer_exists", {&word.v}), "<no error>") << "a text that is no number";

    EXPECT_EQ(ErrorOf("buffer_get_size", {&list.v}),
              "buffer_get_size argument 1 incorrect type (ds_list) expecting a buffer");
    EXPECT_EQ(ErrorOf("buffer_get_size", {&undefined.v}),
              "buffer_get_size argument 1 incorrect type (undefined) expecting a buffer");
    EXPECT_EQ(ErrorOf("buffer_get_size", {&far.v}),
              "buffer_get_size argument 1 invalid reference to (buffer) - requested 1000000 max is " +
                  std::to_string(g_BufferSlots.load()));
    EXPECT_EQ(ErrorOf("buffer_get_size", {&deleted.v}), "Illegal Buffer Index 1");
    EXPECT_EQ(RealOf("buffer_get_size", {&ref.v}), 8);
    // The type and alignment queries stay quiet for other kinds and empty slots.
    EXPECT_EQ(RealOf("buffer_get_type", {&undefined.v}), -1);
    EXPECT_EQ(RealOf("buffer_get_type", {&deleted.v}), -1);
    EXPECT_EQ(RealOf("buffer_get_alignment", {&live.v}), 1);

    EXPECT_EQ(ErrorFrom([&] { Fast_buffer_write(gone, eBuffer_U8, &live.v); }), "Illegal Buffer Index 1");
    EXPECT_EQ(ErrorFrom([&] { WriteBufferBlock(99, "x", 1); }), "Illegal Buffer Index 99");
    EXPECT_EQ(WriteBufferBlock(id, "xy", 2), 0);
    EXPECT_EQ(GetBufferByIndex(id)->m_UsedSize, 2);
}

TEST_F(BufferTableTest, WriteReadAndTheUsedSize) {
    int32_t id = Create(64, eBuffer_Fixed);
    Ref b(id);
    Value undefined;
    Real u8(eBuffer_U8), s32(eBuffer_S32), ten(10), zero(0), thousand(1000), minus(-1), start(0);
    EXPECT_EQ(ErrorOf("buffer_write", {&b.v, &u8.v, &undefined.v}),
              "buffer_write: argument 3 incorrect type (undefined) expecting a Number (VXGR)");
    Real seek(0), at(60);
    Value out;
    Ds("buffer_seek", out, {&b.v, &seek.v, &at.v});
    EXPECT_EQ(RealOf("buffer_write", {&b.v, &s32.v, &ten.v}), 0);
    EXPECT_EQ(RealOf("buffer_write", {&b.v, &s32.v, &ten.v}), -2);
    EXPECT_EQ(ErrorOf("buffer_read", {&b.v, &s32.v}),
              "Attempting to read from outside the buffer, returning 0");
    EXPECT_EQ(RealOf("buffer_tell", {&b.v}), 64);

    GetBufferByIndex(id)->m_UsedSize = 10;
    Ds("buffer_set_used_size", out, {&b.v, &zero.v});
    EXPECT_EQ(RealOf("buffer_get_used_size", {&b.v}), 10);
    Ds("buffer_set_used_size", out, {&b.v, &thousand.v});
    EXPECT_EQ(RealOf("buffer_get_used_size", {&b.v}), 64);
    EXPECT_EQ(ErrorOf("buffer_set_used_size", {&b.v, &minus.v}),
              "Illegal size passed to buffer_set_used_size -1");

    Real offset(4), type(eBuffer_U16), value(0x1234);
    Ds("buffer_poke", out, {&b.v, &offset.v, &type.v, &value.v});
    EXPECT_EQ(RealOf("buffer_peek", {&b.v, &offset.v, &type.v}), 0x1234);
    Value peeked;
    Ds("buffer_peek", peeked, {&b.v, &minus.v, &type.v});
    EXPECT_EQ(RValue_Kind(&peeked.v), VALUE_UNDEFINED);
    EXPECT_EQ(RealOf("buffer_sizeof", {&type.v}), 2);
    Value address;
    Ds("buffer_get_address", address, {&b.v});
    EXPECT_EQ(address.v.kind, VALUE_PTR);
    EXPECT_EQ(address.v.ptr, GetBufferByIndex(id)->m_pData);
}

TEST_F(BufferTableTest, CompressKeepsTheKindOfItsSource) {
    int32_t fast = Create(4000, eBuffer_Fast);
    int32_t grow = Create(4000, eBuffer_Grow, 4);
    for (int32_t id : {fast, grow}) {
        IBuffer* b = GetBufferByIndex(id);
        for (int32_t i = 0; i < 4000; ++i)
            b->m_pData[i] = uint8_t(i % 7);
        b->m_UsedSize = 4000;
    }
    Ref rf(fast), rg(grow);
    Real zero(0), all(-1);
    Value cf, cg;
    Ds("buffer_compress", cf, {&rf.v, &zero.v, &all.v});
    Ds("buffer_compress", cg, {&rg.v, &zero.v, &all.v});
    IBuffer* f = GetBufferByIndex(HandleIndex(cf));
    IBuffer* g = GetBufferByIndex(HandleIndex(cg));
    ASSERT_TRUE(f && g);
    EXPECT_NE(dynamic_cast<Buffer_Fast*>(f), nullptr);
    EXPECT_EQ(f->m_Position, f->m_Size);
    EXPECT_EQ(f->m_UsedSize, f->m_Size);
    EXPECT_EQ(g->m_Type, eBuffer_Grow);
    EXPECT_EQ(g->m_Position, 0);
    EXPECT_EQ(g->m_UsedSize, g->m_Size);
    EXPECT_EQ(g->m_Alignment, 4);

    Value back;
    Ds("buffer_decompress", back, {&cg.v});
    IBuffer* restored = GetBufferByIndex(HandleIndex(back));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->m_Size, 4000);
    EXPECT_EQ(restored->m_pData[3999], 3999 % 7);

    Real missing(40);
    EXPECT_EQ(ErrorOf("buffer_compress", {&missing.v, &zero.v, &all.v}),
              "Error in buffer_compress(): Illegal Buffer Index");
    EXPECT_EQ(ErrorOf("buffer_decompress", {&missing.v}),
              "Error in buffer_decompress(): Illegal Buffer Index");
    Value failed;
    Ds("buffer_decompress", failed, {&rf.v});
    EXPECT_EQ(failed.v.kind, VALUE_REF);
    EXPECT_EQ(HandleIndex(failed), -1);
}

TEST_F(BufferTableTest, LoadMakesABufferOfTheWholeFile) {
    std::string mebibyte(1 << 20, '\0');
    for (size_t i = 0; i < mebibyte.size(); ++i)
        mebibyte[i] = char((i * 2654435761u) >> 13);
    FileArea::Write(area.save / "big.bin", mebibyte);
    FileArea::Write(area.save / "empty.bin", "");
    Str big("big.bin"), empty("empty.bin"), missing("missing.bin");
    Value loaded, none, absent;
    Ds("buffer_load", loaded, {&big.v});
    ASSERT_EQ(loaded.v.kind, VALUE_REF);
    Real zero(0), all(-1);
    auto tool = [&](const char* command) {
        std::string line(128, '\0');
        FILE* p = popen((std::string(command) + " '" + (area.save / "big.bin").string() + "'").c_str(), "r");
        if (!p || !std::fgets(line.data(), int(line.size()), p)) line.clear();
        if (p) pclose(p);
        return line.substr(0, line.find(' '));
    };
    EXPECT_EQ(TextOf("buffer_md5", {&loaded.v, &zero.v, &all.v}), tool("md5sum"));
    EXPECT_EQ(TextOf("buffer_sha1", {&loaded.v, &zero.v, &all.v}), tool("sha1sum"));

    Ds("buffer_load", none, {&empty.v});
    ASSERT_EQ(none.v.kind, VALUE_REF);
    EXPECT_EQ(GetBufferByIndex(HandleIndex(none))->m_Size, 0);
    Ds("buffer_load", absent, {&missing.v});
    EXPECT_EQ(absent.v.kind, VALUE_REAL);
    EXPECT_EQ(absent.v.real, -1);
    EXPECT_EQ(area.log, "ERROR!!! :: Failed to open file: missing.bin for buffer_load()\n");

    // Base64 into a new buffer, and the failure reference.
    Str text("Zm9v"), nothing("");
    Value decoded, undecoded;
    Ds("buffer_base64_decode", decoded, {&text.v});
    EXPECT_EQ(GetBufferByIndex(HandleIndex(decoded))->m_Size, 3);
    Ds("buffer_base64_decode", undecoded, {&nothing.v});
    EXPECT_EQ(undecoded.v.kind, VALUE_REF);
    EXPECT_EQ(HandleIndex(undecoded), -1);
}

TEST_F(BufferTableTest, CopiesCheckTheirBuffers) {
    int32_t a = Create(8, eBuffer_Fixed), b = Create(6, eBuffer_Fixed);
    IBuffer* source = GetBufferByIndex(a);
    SetBytes(*source, "abcdefgh");
    Ref ra(a), rb(b), empty(5);
    Real zero(0), two(2), all(-1);
    EXPECT_EQ(ErrorOf("buffer_copy", {&empty.v, &zero.v, &all.v, &rb.v, &zero.v}),
              "Illegal Source Buffer Index 5");
    EXPECT_EQ(ErrorOf("buffer_copy", {&ra.v, &zero.v, &all.v, &empty.v, &zero.v}),
              "Illegal Destination Buffer Index 5");
    EXPECT_EQ(ErrorOf("buffer_copy", {&ra.v, &zero.v, &all.v, &ra.v, &zero.v}),
              "Source and Destination buffers can't be the same");
    EXPECT_EQ(RealOf("buffer_copy", {&ra.v, &two.v, &all.v, &rb.v, &zero.v}), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(GetBufferByIndex(b)->m_pData), 6), "cdefgh");

    // Records of 2 bytes every 3, stored every 2 from 1: the third record's second byte falls
    // outside, which ends the copy.
    Buffer_Standard* d = static_cast<Buffer_Standard*>(GetBufferByIndex(b));
    std::memset(d->m_pData, '.', 6);
    Real size(2), stride(3), count(4), destinationStride(2), negative(-1);
    Value out;
    Real one(1);
    Ds("buffer_copy_stride", out,
       {&ra.v, &zero.v, &size.v, &stride.v, &count.v, &rb.v, &one.v, &destinationStride.v});
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d->m_pData), 6), ".abdeg");
    EXPECT_EQ(ErrorOf("buffer_copy_stride",
                      {&ra.v, &zero.v, &negative.v, &stride.v, &count.v, &rb.v, &zero.v, &two.v}),
              "Size cannot be a negative number");
    EXPECT_EQ(ErrorOf("buffer_copy_stride",
                      {&ra.v, &zero.v, &size.v, &stride.v, &negative.v, &rb.v, &zero.v, &two.v}),
              "Count cannot be a negative number");
}

TEST_F(BufferTableTest, SurfacesAndVertexBuffersNeedTheirOwners) {
    int32_t id = Create(16, eBuffer_Grow);
    Ref b(id);
    Real surface(3), zero(0), one(1);
    EXPECT_EQ(ErrorOf("buffer_get_surface", {&b.v, &surface.v, &zero.v}), "surface does not exist 3");
    EXPECT_EQ(ErrorOf("buffer_set_surface_depth", {&b.v, &surface.v, &zero.v}), "surface does not exist 3");
    EXPECT_EQ(ErrorOf("buffer_create_from_vertex_buffer", {&zero.v, &one.v, &one.v}),
              "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist.");
    EXPECT_EQ(ErrorOf("buffer_copy_from_vertex_buffer", {&zero.v, &zero.v, &one.v, &b.v, &zero.v}),
              "buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index");
    EXPECT_EQ(Buffer_CountLive(nullptr, nullptr), 1);
}

} // namespace
