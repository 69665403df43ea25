#pragma once
// Builds a vertex format through the script built-ins (vertex_format_begin, the named add_*
// calls, vertex_format_end) and answers its handle.
#include <gtest/gtest.h>

#include <initializer_list>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "runner/RuntimeFixture.h"

inline int32_t BuildVertexFormat(std::initializer_list<const char*> adds) {
    InitFunctions_Shaders();
    auto call = [](const char* name) {
        int32_t index = -1;
        EXPECT_TRUE(Function_Find(name, &index)) << name;
        Value result;
        Builtin_CallByIndex(nullptr, nullptr, &result.v, 0, index, nullptr);
        return int32_t(uint32_t(result.v.v64));
    };
    call("vertex_format_begin");
    for (const char* add : adds) call(add);
    return call("vertex_format_end");
}
