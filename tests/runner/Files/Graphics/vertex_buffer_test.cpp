// Vertex buffers: both writer families and the typed entries, the builder's errors and
// warnings, growth, fills and updates from buffers and vertex buffers, freezing, and submits
// through the batcher (split across batches) or straight from the GPU buffer.
#include <cstring>

#include "VertexBufferFixture.h"
#include "Win32/Win32_Utilities.h"

namespace vbtest {
namespace {

TEST_F(VertexBuffers, BothWriterFamiliesGiveEqualBytesForInOrderWrites) {
    const int32_t format = PositionColourUv();
    auto fill = [&](int32_t vb) {
        ASSERT_EQ(Call("vertex_begin", {double(vb), double(format)}), "<no error>");
        WriteVertex(vb, 1, 2, 0xFF0000FF, 0.5f, 0.25f);
        WriteVertex(vb, -3, 4.5f, 0xFF00FF00, 1, 0);
        EXPECT_EQ(Call("vertex_argb", {double(vb), double(0x80112233)}), "<no error>");
        ASSERT_EQ(Call("vertex_end", {double(vb)}), "<no error>");
    };
    const int32_t checked = Create();
    EXPECT_EQ(Call("vertex_position", {double(checked), 0, 0}), "VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
    ASSERT_EQ(Call("vertex_begin", {double(checked), double(format)}), "<no error>");
    WriteVertex(checked, 1, 2, 0xFF0000FF, 0.5f, 0.25f);
    WriteVertex(checked, -3, 4.5f, 0xFF00FF00, 1, 0);
    ASSERT_EQ(Call("vertex_end", {double(checked)}), "<no error>");
    EXPECT_EQ(VertexBuffer_Get(checked)->vertexCount, 2);

    SetRuntimeChecks(false);  // kwl_release_mode(true)
    const int32_t fast = Create();
    fill(fast);
    SetRuntimeChecks(true);
    EXPECT_EQ(VertexBuffer_Get(fast)->vertexCount, 2) << "the partial third vertex is not counted";
    std::vector<uint8_t> fastBytes = Bytes(fast);
    ASSERT_EQ(fastBytes.size(), 44u);
    fastBytes.resize(40);
    EXPECT_EQ(fastBytes, Bytes(checked));

    // The typed entries append the same bytes.
    const int32_t typed = Create();
    Fast_vertex_begin(typed, format);
    Fast_vertex_position(typed, 1, 2);
    Fast_vertex_colour(typed, 0x0000FF, 1);
    Fast_vertex_texcoord(typed, 0.5f, 0.25f);
    Fast_vertex_position(typed, -3, 4.5f);
    Fast_vertex_argb(typed, 0xFF00FF00);
    Fast_vertex_texcoord(typed, 1, 0);
    Fast_vertex_end(typed);
    EXPECT_EQ(Bytes(typed), Bytes(checked));
    EXPECT_EQ(VertexBuffer_Get(typed)->format, format);
    // Names of no buffer, or of one not being written, do nothing.
    Fast_vertex_position(typed, 9, 9);
    Fast_vertex_position(999, 9, 9);
    Fast_vertex_end(999);
    EXPECT_EQ(Bytes(typed), Bytes(checked));
}

TEST_F(VertexBuffers, ValidatingWritersPlaceElementsAndReportMisuse) {
    const int32_t format = PositionColourUv();
    const int32_t vb = Create();
    ASSERT_EQ(Call("vertex_begin", {double(vb), double(format)}), "<no error>");
    ASSERT_EQ(Call("vertex_texcoord", {double(vb), 7, 8}), "<no error>");
    EXPECT_EQ(Count("vertex buffer is being filled out of order"), 2);
    ASSERT_EQ(Call("vertex_colour", {double(vb), double(0x123456), 1.5}), "<no error>");
    EXPECT_EQ(Count("warning - vertex_colour - vertex buffer is being filled out of order, should be filled in same "
                    "order as format declaration\n"),
              1);
    EXPECT_EQ(Call("vertex_texcoord", {double(vb), 1, 1}),
              "VERTEX BUILDER: element already written, must write the whole vertex first\n\n");
    EXPECT_EQ(Call("vertex_normal", {double(vb), 1, 1, 1}), "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
    EXPECT_EQ(Call("vertex_end", {double(vb)}), "Must finish writing vertex before end.");
    EXPECT_NE(VertexBuffer_Get(vb)->writingFormat, -1) << "the buffer stays in writing state";
    ASSERT_EQ(Call("vertex_position", {double(vb), 3, 4}), "<no error>");
    const VertexBuffer* b = VertexBuffer_Get(vb);
    EXPECT_EQ(b->vertexCount, 1);
    float xy[2], uv[2];
    uint32_t colour;
    std::memcpy(xy, b->data, 8);
    std::memcpy(&colour, b->data + 8, 4);
    std::memcpy(uv, b->data + 12, 8);
    EXPECT_EQ(xy[0], 3.0f);
    EXPECT_EQ(uv[1], 8.0f);
    EXPECT_EQ(colour, 0xFF123456u) << "alpha 1.5 stores 255";
    ASSERT_EQ(Call("vertex_colour", {double(vb), double(0x123456), -0.5}), "<no error>");
    std::memcpy(&colour, b->data + 20 + 8, 4);
    EXPECT_EQ(colour, 0x00123456u) << "alpha -0.5 stores 0";

    struct Case {
        const char* builtin;
        std::vector<double> args;
        const char* error;
    };
    const Case cases[] = {
        {"vertex_position", {double(vb), 1}, "VERTEX BUILDER: Illegal argument count"},
        {"vertex_position", {999, 1, 2}, "VERTEX BUILDER: Illegal vertex buffer specified."},
        {"vertex_begin", {999, double(format)}, "Illegal vertex buffer specified"},
        {"vertex_begin", {double(vb), 5}, "Illegal vertex format specified"},
        {"vertex_end", {999}, "Illegal vertex buffer specified."},
        {"vertex_get_number", {999}, "vertex_get_number: specified vertex buffer doesn't exists"},
        {"vertex_get_buffer_size", {999}, "Vertex Buffer index is out of range"},
        {"vertex_delete_buffer", {999}, "vertex_delete_buffer: Invalid vertex buffer specified"},
        {"vertex_create_buffer", {1}, "vertex_create_buffer: Illegal argument count"},
    };
    for (const Case& c : cases) EXPECT_EQ(Call(c.builtin, c.args), c.error) << c.builtin;
}

TEST_F(VertexBuffers, TheBlockGrowsByHalfPlusAVertex) {
    const int32_t format = BuildVertexFormat({"vertex_format_add_position_3d", "vertex_format_add_colour",
                                              "vertex_format_add_texcoord"});  // 24 bytes
    const int32_t vb = Create();
    double size = 0;
    ASSERT_EQ(Call("vertex_get_buffer_size", {double(vb)}, &size), "<no error>");
    EXPECT_EQ(size, 32768);
    ASSERT_EQ(Call("vertex_begin", {double(vb), double(format)}), "<no error>");
    auto vertex = [&] {
        Call("vertex_position_3d", {double(vb), 1, 2, 3});
        Call("vertex_argb", {double(vb), 0});
        Call("vertex_texcoord", {double(vb), 0, 0});
    };
    for (int i = 0; i < 1365; ++i) vertex();  // 32760 bytes
    Call("vertex_get_buffer_size", {double(vb)}, &size);
    EXPECT_EQ(size, 32768);
    vertex();
    Call("vertex_get_buffer_size", {double(vb)}, &size);
    EXPECT_EQ(size, 32768 + 16384 + 24);
    double ext = 0;
    ASSERT_EQ(Call("vertex_create_buffer_ext", {-5}, &ext), "<no error>");
    Call("vertex_get_buffer_size", {ext}, &size);
    EXPECT_EQ(size, 256);
}

TEST_F(VertexBuffers, DeletedSlotsAreReused) {
    const int32_t a = Create(), b = Create();
    double result = 0;
    EXPECT_EQ(Call("vertex_delete_buffer", {double(a)}, &result), "<no error>");
    EXPECT_EQ(result, -1);
    EXPECT_EQ(Call("vertex_buffer_exists", {double(a)}, &result), "<no error>");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Create(), a);
    EXPECT_EQ(g_VertexBufferCount, 32);
    int32_t highest = 0, slots = 0;
    EXPECT_EQ(VertexBuffer_DebugCount(&highest, &slots), 2);
    EXPECT_EQ(highest, b);
    EXPECT_EQ(slots, 32);
}

// A buffer of `bytes` bytes holding 0, 1, 2, ... as its used bytes.
int32_t CountingBuffer(int32_t bytes, int32_t kind) {
    int32_t id = CreateBuffer(bytes, kind, 1);
    IBuffer* b = GetBufferByIndex(id);
    for (int32_t i = 0; i < bytes; ++i) b->m_pData[i] = uint8_t(i);
    b->m_UsedSize = bytes;
    return id;
}

TEST_F(VertexBuffers, FillsFromBuffers) {
    const int32_t format = BuildVertexFormat({"vertex_format_add_position_3d", "vertex_format_add_colour",
                                              "vertex_format_add_texcoord"});  // 24 bytes
    const int32_t source = CountingBuffer(100, eBuffer_Grow);
    double vb = 0, n = 0;
    ASSERT_EQ(Call("vertex_create_buffer_from_buffer", {double(source), double(format)}, &vb), "<no error>");
    Call("vertex_get_number", {vb}, &n);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(VertexBuffer_Get(int32_t(vb))->capacity, 100u);
    const double whole = vb;

    struct Case {
        int32_t kind;
        double offset, count;
        int32_t vertices;
        uint8_t first, last;  // the first byte and byte 47 of the copy
    };
    const Case cases[] = {
        {eBuffer_Grow, 10, 2, 2, 10, 57},
        {eBuffer_Grow, 90, 2, 2, 90, 0},  // the copy stops at the buffer's end; the rest is zero
        {eBuffer_Wrap, 90, 2, 2, 90, 37},  // a wrap buffer's copy goes on from its start
        {eBuffer_Grow, 28, -1, 3, 28, 75},  // to the used end: (100 - 28) / 24 vertices
    };
    for (const Case& c : cases) {
        int32_t id = CountingBuffer(100, c.kind);
        ASSERT_EQ(Call("vertex_create_buffer_from_buffer_ext", {double(id), double(format), c.offset, c.count}, &vb),
                  "<no error>");
        const VertexBuffer* b = VertexBuffer_Get(int32_t(vb));
        EXPECT_EQ(b->vertexCount, c.vertices) << c.offset;
        EXPECT_EQ(b->format, format);
        EXPECT_EQ(b->writingFormat, -1);
        EXPECT_EQ(b->data[0], c.first) << c.offset;
        EXPECT_EQ(b->data[47], c.last) << c.offset;
    }
    // And back: the buffer built-ins read the vertex buffer's bytes.
    Buffers_RegisterBuiltins();
    double copy = -1;
    ASSERT_EQ(Call("buffer_create_from_vertex_buffer", {whole, eBuffer_Grow, 1}, &copy), "<no error>");
    IBuffer* back = GetBufferByIndex(int32_t(copy));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->m_UsedSize, 96);
    EXPECT_EQ(std::memcmp(back->m_pData, GetBufferByIndex(source)->m_pData, 96), 0);

    EXPECT_EQ(Call("vertex_create_buffer_from_buffer", {999, double(format)}),
              "vertex_create_buffer_from_buffer: specified buffer doesn't exists");
    EXPECT_EQ(Call("vertex_create_buffer_from_buffer_ext", {double(source), 7, 0, 1}),
              "vertex_create_buffer_from_buffer_ext: specified vertex format doesn't exist");
    EXPECT_EQ(Call("vertex_create_buffer_from_buffer_ext", {double(source), double(format), 0, 200000000}),
              "Memory allocation failed: Attempting to allocate 4800000000 bytes\n");
}

TEST_F(VertexBuffers, UpdatesFromBuffersAndVertexBuffers) {
    const int32_t format = PositionColourUv();  // 20 bytes
    const int32_t source = CountingBuffer(100, eBuffer_Grow);
    double vb = 0;
    ASSERT_EQ(Call("vertex_create_buffer_from_buffer_ext", {double(source), double(format), 0, 2}, &vb), "<no error>");
    struct Case {
        std::vector<double> args;
        const char* error;
    };
    const Case cases[] = {
        {{vb, 2, double(source)}, "vertex_update_buffer_from_buffer: destination offset must be aligned to a vertex element"},
        {{vb, 0, double(source), 0, 6}, "vertex_update_buffer_from_buffer: destination size must be aligned to a vertex element"},
        {{vb, -4, double(source)}, "vertex_update_buffer_from_buffer: destination offset must be a positive number"},
        {{vb, 0, double(source), -1}, "vertex_update_buffer_from_buffer: source offset must be a positive number"},
        {{vb, 0, 999}, "vertex_update_buffer_from_buffer: specified buffer doesn't exists"},
        {{vb, 0}, "vertex_update_buffer_from_buffer: Illegal argument count"},
    };
    for (const Case& c : cases) EXPECT_EQ(Call("vertex_update_buffer_from_buffer", c.args), c.error);
    // 60 bytes from offset 40 to destination 80: the block grows to exactly 140 bytes.
    ASSERT_EQ(Call("vertex_update_buffer_from_buffer", {vb, 80, double(source), 40, 60}), "<no error>");
    const VertexBuffer* b = VertexBuffer_Get(int32_t(vb));
    EXPECT_EQ(b->capacity, 140u);
    EXPECT_EQ(b->vertexCount, 7);
    EXPECT_EQ(b->data[80], 40);
    EXPECT_EQ(b->data[50], 0) << "bytes between the old end and the copy are zero";

    double other = 0;
    ASSERT_EQ(Call("vertex_create_buffer", {}, &other), "<no error>");
    ASSERT_EQ(Call("vertex_update_buffer_from_vertex", {other, 1, vb, 5}), "<no error>");
    const VertexBuffer* o = VertexBuffer_Get(int32_t(other));
    EXPECT_EQ(o->format, format) << "an empty destination takes the source's format";
    EXPECT_EQ(o->vertexCount, 3);
    EXPECT_EQ(o->data[20], b->data[100]);
    const int32_t otherFormat = BuildVertexFormat({"vertex_format_add_position"});
    double third = 0;
    ASSERT_EQ(Call("vertex_create_buffer_from_buffer_ext", {double(source), double(otherFormat), 0, 1}, &third), "<no error>");
    EXPECT_EQ(Call("vertex_update_buffer_from_vertex", {third, 0, vb}),
              "vertex_update_buffer_from_vertex: source and destination vertex buffers must use the same vertex format");
    EXPECT_EQ(Call("vertex_update_buffer_from_vertex", {vb, 0, vb}),
              "vertex_update_buffer_from_vertex: source and destination cannot be the same vertex buffer");
    EXPECT_EQ(Call("vertex_update_buffer_from_vertex", {other, -1, vb}),
              "vertex_update_buffer_from_vertex: destination vertex must be a positive number");
}

TEST_F(VertexBuffers, SubmitsRangesAndSplitsLongLists) {
    const int32_t format = BuildVertexFormat({"vertex_format_add_position_3d", "vertex_format_add_colour"});  // 16 bytes
    auto filled = [&](int32_t vertices) {
        const int32_t vb = Create();
        Call("vertex_begin", {double(vb), double(format)});
        for (int32_t i = 0; i < vertices; ++i) {
            Call("vertex_position_3d", {double(vb), double(i), 0, 0});
            Call("vertex_argb", {double(vb), double(0xFFFFFFFF)});
        }
        Call("vertex_end", {double(vb)});
        return vb;
    };
    const int32_t fifty = filled(50);
    ASSERT_EQ(Call("vertex_submit_ext", {double(fifty), PrimType_PointList, -1, 10, 100}), "<no error>");
    EXPECT_EQ(g_Batch.vertexCount, 40) << "vertices 10 to 49";
    float x;
    std::memcpy(&x, g_Batch.vertexBlock, 4);
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(Call("vertex_submit_ext", {double(fifty), PrimType_PointList, -1, -1, 1}),
              "vertex_submit_ext: offset cannot be a negative number!");
    EXPECT_EQ(Call("vertex_submit", {double(fifty), 7, -1}), "vertex_submit: Primitive type error.");
    EXPECT_EQ(Call("vertex_submit", {double(fifty), 1, 12345}), "vertex_submit: trying to use a texture that does not exist");
    const int32_t open = Create();
    Call("vertex_begin", {double(open), double(format)});
    EXPECT_EQ(Call("vertex_submit", {double(open), 4, -1}), "vertex_submit: Must finish with vertex_end() before submitting.");
    EXPECT_EQ(ErrorFrom([] { VertexBuffer_Submit(999, 4, -1, 0, -1); }), "Vertex Submit being passed an invalid buffer index");

    GR_Batch_Flush();
    const int32_t list = filled(20000);
    const int32_t reserves = g_Batch.reserveCount;
    ASSERT_EQ(Call("vertex_submit", {double(list), PrimType_TriangleList, -1}), "<no error>");
    // 16383 vertices (whole triangles) and then the rest.
    EXPECT_EQ(g_Batch.reserveCount - reserves, 2);
    EXPECT_EQ(g_Batch.vertexCount, 20000 - 16383);
    GR_Batch_Flush();
    ASSERT_EQ(Call("vertex_submit", {double(list), PrimType_TriangleStrip, -1}), "<no error>");
    EXPECT_EQ(Count("vertex_submit()::size exceeds maximum allowable size\n"), 1);
    EXPECT_EQ(g_Batch.primType, -1) << "nothing drawn";

    // Without a shader the format needs position and colour.
    const int32_t bare = BuildVertexFormat({"vertex_format_add_position"});
    double plain = 0;
    int32_t bytes = CountingBuffer(16, eBuffer_Grow);
    Call("vertex_create_buffer_from_buffer", {double(bytes), double(bare)}, &plain);
    EXPECT_EQ(Call("vertex_submit", {plain, 1, -1}),
              "vertex_submit: vertex format not supported by fixed function emulation (at a minimum you need position "
              "and colour)");
}

TEST_F(VertexBuffers, FrozenBuffersDrawFromTheGpu) {
    const int32_t format = BuildVertexFormat({"vertex_format_add_position_3d", "vertex_format_add_colour"});
    const int32_t vb = Create();
    Call("vertex_begin", {double(vb), double(format)});
    for (int i = 0; i < 3; ++i) {
        Call("vertex_position_3d", {double(vb), double(i), 0, 0});
        Call("vertex_argb", {double(vb), double(0xFFFFFFFF)});
    }
    EXPECT_EQ(Call("vertex_freeze", {double(vb)}), "vertex_freeze: must end the vertex builder first");
    Call("vertex_end", {double(vb)});
    double result = 1;
    ASSERT_EQ(Call("vertex_freeze", {double(vb)}, &result), "<no error>");
    EXPECT_EQ(result, 0);
    const VertexBuffer* b = VertexBuffer_Get(vb);
    EXPECT_EQ(b->frozen, 1);
    EXPECT_EQ(b->data, nullptr);
    ASSERT_NE(b->gpu, nullptr);
    EXPECT_EQ(b->gpu->byteSize, 48);
    EXPECT_EQ(Call("vertex_freeze", {double(vb)}), "vertex_freeze: Illegal vertex buffer specified.");
    EXPECT_EQ(Call("vertex_begin", {double(vb), double(format)}), "Illegal vertex buffer specified");
    EXPECT_EQ(Call("vertex_submit", {double(vb), PrimType_TriangleFan, -1}), "vertex_submit: Primitive type error.");
    const int32_t draws = g_Batch.drawCount;
    ASSERT_EQ(Call("vertex_submit", {double(vb), PrimType_TriangleList, -1}), "<no error>");
    EXPECT_EQ(g_Batch.drawCount, draws + 1);
    EXPECT_EQ(g_Batch.primType, -1) << "nothing goes through the batch";
    // The fast family: the fan draws nothing, freezing again does nothing.
    SetRuntimeChecks(false);
    EXPECT_EQ(Call("vertex_submit", {double(vb), PrimType_TriangleFan, -1}), "<no error>");
    EXPECT_EQ(g_Batch.drawCount, draws + 1);
    EXPECT_EQ(Call("vertex_freeze", {double(vb)}, &result), "<no error>");
    EXPECT_EQ(result, -1);
    SetRuntimeChecks(true);
    VertexBuffer_FreeAllGPU();
    EXPECT_EQ(b->gpu, nullptr);
}

}  // namespace
}  // namespace vbtest
