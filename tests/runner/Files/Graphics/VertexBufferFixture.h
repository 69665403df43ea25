#pragma once
// Vertex buffers on the CPU device: formats and buffers made through the built-ins, console
// lines collected, the batcher and the frozen draws observed.
#include <string>
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Graphics_VertexBuffer.h"
#include "Files/Graphics/Graphics_VertexBuffer.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/DirectX11/VertexFormatM.h"
#include "Platform/MainThread.h"
#include "runner/BuiltinCall.h"
#include "runner/Files/Graphics_API/GfxDevice.h"
#include "runner/Files/Graphics_API/VertexFormatBuilder.h"
#include "runner/RuntimeFixture.h"

namespace vbtest {

class VertexBuffers : public GfxDevice {
protected:
    static std::string& Log() {
        static std::string log;
        return log;
    }
    void SetUp() override {
        GfxDevice::SetUp();
        MarkMainThread();
        ErrorSuppressed = false;
        VertexFormat_FreeAll();
        VertexBuffer_RegisterBuiltins();
        Log().clear();
        ConsoleRouting_SetOverlaySink([](const char* text) { Log() += text; });
    }
    void TearDown() override {
        ConsoleRouting_SetOverlaySink(nullptr);
        GR_Batch_Flush();
        VertexBuffer_FreeAll();
        VertexFormat_FreeAll();
        GR_Batch_FreeRing();
        FreeAllBuffers();
        Function_FreeAll();
        GCObjectTable::FreeAll();
        GfxDevice::TearDown();
    }
    static int32_t Count(const std::string& text) {
        int32_t n = 0;
        for (size_t at = Log().find(text); at != std::string::npos; at = Log().find(text, at + 1)) ++n;
        return n;
    }
    // position, colour, texture coordinate: 8 + 4 + 8 = 20 bytes.
    static int32_t PositionColourUv() {
        return BuildVertexFormat({"vertex_format_add_position", "vertex_format_add_colour", "vertex_format_add_texcoord"});
    }
    // The built-in's error text ("<no error>" when none) and its result.
    static std::string Call(const char* name, std::vector<double> values, double* result = nullptr) {
        BuiltinCall call;
        std::vector<RValue> args;
        for (double v : values) args.push_back(Real(v));
        std::string error = ErrorFrom([&] { call.Run(name, std::move(args)); });
        if (result) *result = RValue_Kind(&call.result) == VALUE_REAL ? call.result.real : double(uint32_t(call.result.v64));
        return error;
    }
    // A new buffer's index through vertex_create_buffer.
    static int32_t Create() {
        double index = -1;
        EXPECT_EQ(Call("vertex_create_buffer", {}, &index), "<no error>");
        return int32_t(index);
    }
    // One vertex of the three-element format, written in declaration order.
    static void WriteVertex(int32_t vb, float x, float y, uint32_t colour, float u, float v) {
        EXPECT_EQ(Call("vertex_position", {double(vb), x, y}), "<no error>");
        EXPECT_EQ(Call("vertex_colour", {double(vb), double(colour & 0xFFFFFF), double(colour >> 24) / 255.0}),
                  "<no error>");
        EXPECT_EQ(Call("vertex_texcoord", {double(vb), u, v}), "<no error>");
    }
    static std::vector<uint8_t> Bytes(int32_t vb) {
        const VertexBuffer* b = VertexBuffer_Get(vb);
        return std::vector<uint8_t>(b->data, b->data + b->writeOffset);
    }
};

}  // namespace vbtest
