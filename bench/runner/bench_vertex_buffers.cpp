// Vertex buffers: vertex_submit of 10,000 vertices (a triangle list) from an unfrozen buffer
// (copied through the batcher in whole-triangle chunks) and from a frozen one (one draw from
// its GPU buffer), each followed by the flush that draws it; and the cost per vertex of filling
// a buffer (position and colour) with each writer family through the built-in table, and with
// the typed entries compiled code calls. The triangles are degenerate, so that the device's
// rasteriser does not hide the submit's own cost.
#include <benchmark/benchmark.h>

#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics_VertexBuffer.h"
#include "Files/Graphics/Graphics_TextureLoad.h"
#include "Files/Graphics/Graphics_VertexBuffer.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "RunnerDevice.h"

namespace {

constexpr int32_t kVertices = 10000;

BuiltinFunction Builtin(const char* name) {
    int32_t id = -1;
    Function_Find(name, &id);
    const char* found = nullptr;
    BuiltinFunction f = nullptr;
    int32_t count = 0;
    Function_GetInfo(id, &found, &f, &count);
    return f;
}

RValue Real(double d) {
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, d);
    return v;
}

double Call(const char* name, std::vector<RValue> args) {
    RValue result = Real(0);
    Builtin(name)(result, nullptr, nullptr, int(args.size()), args.data());
    return result.real;
}

// The format (position, colour) once; a new empty buffer.
int32_t Format() {
    static int32_t format = [] {
        UseRunnerDevice(1);
        InitFunctions_Shaders();
        VertexBuffer_RegisterBuiltins();
        Call("vertex_format_begin", {});
        Call("vertex_format_add_position", {});
        Call("vertex_format_add_colour", {});
        RValue result = Real(0);
        Builtin("vertex_format_end")(result, nullptr, nullptr, 0, nullptr);
        return int32_t(uint32_t(result.v64));
    }();
    return format;
}

// Fills buffer vb with kVertices vertices through the built-in table.
void FillThroughTable(int32_t vb, BuiltinFunction position, BuiltinFunction colour) {
    RValue result = Real(0);
    RValue args[3] = {Real(vb), Real(0), Real(0)};
    Call("vertex_begin", {Real(vb), Real(Format())});
    for (int32_t i = 0; i < kVertices; ++i) {
        args[1] = Real(i % 100);
        args[2] = Real(i / 100);
        position(result, nullptr, nullptr, 3, args);
        args[1] = Real(0xFFFFFF);
        args[2] = Real(1);
        colour(result, nullptr, nullptr, 3, args);
    }
    Call("vertex_end", {Real(vb)});
}

int32_t DegenerateList() {
    int32_t vb = VertexBuffer_Create(32768);
    Fast_vertex_begin(vb, Format());
    for (int32_t i = 0; i < kVertices; ++i) {
        Fast_vertex_position(vb, 10, 10);
        Fast_vertex_colour(vb, 0xFFFFFF, 1);
    }
    Fast_vertex_end(vb);
    return vb;
}

void BM_VertexSubmit(benchmark::State& state) {
    Format();
    int32_t vb = DegenerateList();
    bool frozen = state.range(0) != 0;
    if (frozen) VertexBuffer_CreateFrozen(VertexBuffer_Get(vb));
    BuiltinFunction submit = Builtin("vertex_submit");
    RValue result = Real(0);
    RValue args[3] = {Real(vb), Real(PrimType_TriangleList), Real(-1)};
    for (auto _ : state) {
        submit(result, nullptr, nullptr, 3, args);
        GR_Batch_Flush();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
    state.SetLabel(frozen ? "frozen" : "unfrozen");
    VertexBuffer_Delete(vb);
}
BENCHMARK(BM_VertexSubmit)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_WriteVertices(benchmark::State& state) {
    Format();
    bool validating = state.range(0) != 0;
    VertexBuffer_RegisterWriters(validating);
    BuiltinFunction position = Builtin("vertex_position"), colour = Builtin("vertex_colour");
    int32_t vb = VertexBuffer_Create(32768);
    for (auto _ : state) FillThroughTable(vb, position, colour);
    state.SetItemsProcessed(state.iterations() * kVertices);
    state.SetLabel(validating ? "validating" : "fast");
    VertexBuffer_RegisterWriters(true);
    VertexBuffer_Delete(vb);
}
BENCHMARK(BM_WriteVertices)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_WriteVerticesTyped(benchmark::State& state) {
    int32_t format = Format();
    int32_t vb = VertexBuffer_Create(32768);
    for (auto _ : state) {
        Fast_vertex_begin(vb, format);
        for (int32_t i = 0; i < kVertices; ++i) {
            Fast_vertex_position(vb, float(i % 100), float(i / 100));
            Fast_vertex_colour(vb, 0xFFFFFF, 1);
        }
        Fast_vertex_end(vb);
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
    VertexBuffer_Delete(vb);
}
BENCHMARK(BM_WriteVerticesTyped)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
