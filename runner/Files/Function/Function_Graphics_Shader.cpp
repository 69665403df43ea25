// The shader built-ins: selection, names and look-ups, the uniform setters (which address the
// current shader), sampler stages and texel sizes.
#include "Files/Function/Function_Graphics_Shader.h"

#include <algorithm>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Result.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/DirectX11/Graphics_TargetsM.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"
#include "Files/Graphics_API/DirectX11/VertexBuilderM.h"
#include "Files/Graphics_API/DirectX11/VertexFormatM.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Shader/Shader_Main.h"

namespace {

#define SHADER_BUILTIN(name) void F_##name(RValue& result, CInstance*, CInstance*, int argc, RValue* args)

int32_t ShaderArg(const RValue* args, int32_t i) {
    return Arg_GetRefIndex(args, i, REFTAG_SHADER, g_ShaderCount, nullptr, false, false);
}

// Selection steps 1 to 4 of shader_set; the reset built-ins flush first.
void Select(int32_t index) {
    if (index == -1) {
        if (g_PendingShader) {
            g_PendingShader = nullptr;
            g_ShaderChangePending = g_CurrentShader != nullptr;
        }
    } else if (index < 0 || index >= g_ShaderCount) {
        RaiseRuntimeError("Illegal shader handle");
        return;
    } else if (Shader* shader = g_Shaders[size_t(index)]; shader && shader != g_PendingShader) {
        g_PendingShader = shader;
        g_ShaderChangePending = shader != g_CurrentShader;
    }
    if (g_ShaderChangePending) Shader_Apply();
}

void Reset() {
    GR_Batch_Flush();
    Select(-1);
}

// Elements of an array argument converted by `convert` into a buffer that lives on the stack
// for the common small arrays; `padding` zero elements follow them.
template <class T, T (*Convert)(const RValue*, int32_t)>
class ArrayValues {
public:
    ArrayValues(const RValueArray* array, int32_t padding) {
        int32_t n = array ? array->length : 0;
        size_t total = size_t(n) + size_t(padding);
        T* out = m_local;
        if (total > kLocal) {
            m_heap.resize(total);
            out = m_heap.data();
        }
        for (int32_t i = 0; i < n; ++i) out[i] = Convert(&array->items[i], 0);
        for (int32_t i = n; i < int32_t(total); ++i) out[i] = T{};
        m_data = out;
        m_count = n;
    }
    const T* data() const { return m_data; }
    int32_t count() const { return m_count; }

private:
    static constexpr size_t kLocal = 256;
    T m_local[kLocal];
    std::vector<T> m_heap;
    T* m_data;
    int32_t m_count;
};
using FloatValues = ArrayValues<float, Arg_GetFloat>;
using IntValues = ArrayValues<int32_t, Arg_GetInt32>;

// The array argument of the array setters, after a pending shader change is applied; null
// (with the script error raised) when it is not a usable array.
const RValueArray* ArrayArg(const RValue* args, int32_t minimum) {
    if (RValue_Kind(&args[1]) != VALUE_ARRAY) {
        RaiseRuntimeError("Illegal argument type");
        return nullptr;
    }
    const RValueArray* array = args[1].arr;
    if (!array || array->length < minimum) {
        RaiseRuntimeError("Illegal array count");
        return nullptr;
    }
    return array;
}

// 1 to 4 values after the handle: reals taken as they are, anything else converted.
void SetUniformValues(int32_t argc, const RValue* const* values, bool integers) {
    if (argc < 1) return;
    Shader_ApplyPendingChange();
    int32_t handle = Arg_GetInt32(values[0], 0);
    int32_t n = std::min(argc - 1, 4);
    double v[4] = {};
    for (int32_t i = 0; i < n; ++i) {
        const RValue* value = values[i + 1];
        v[i] = integers ? double(Arg_GetInt32(value, 0)) : RValue_AsReal(value);
    }
    if (integers) Shader_SetUniformI(handle, n, v[0], v[1], v[2], v[3]);
    else Shader_SetUniformF(handle, n, v[0], v[1], v[2], v[3]);
}

void SetUniformArgs(int argc, RValue* args, bool integers) {
    const RValue* pointers[5];
    int32_t n = std::min(argc, 5);
    for (int32_t i = 0; i < n; ++i) pointers[i] = &args[i];
    SetUniformValues(n, pointers, integers);
}

SHADER_BUILTIN(shader_set) {
    (void)result;
    (void)argc;
    Select(int32_t(Arg_GetRefOrIndex(args, 0, REFTAG_SHADER, false)));
}

SHADER_BUILTIN(shader_reset) {
    (void)result, (void)argc, (void)args;
    Reset();
}

SHADER_BUILTIN(shader_current) {
    (void)argc, (void)args;
    if (g_PendingShader) Result_SetRef(&result, REFTAG_SHADER, g_PendingShader->index);
    else RValue_AssignReal(&result, -1);
}

SHADER_BUILTIN(shader_get_name) {
    (void)argc;
    const Shader* shader = Shader_Get(ShaderArg(args, 0));
    if (shader) RValue_SetString(&result, shader->name);
    else RValue_AssignUndefined(&result);
}

SHADER_BUILTIN(shader_get_uniform) {
    (void)argc;
    const Shader* shader = Shader_Get(ShaderArg(args, 0));
    const char* name = Arg_GetString(args, 1);
    RValue_AssignReal(&result, shader ? Shader_GetUniform(shader, name) : -1);
}

SHADER_BUILTIN(shader_get_sampler_index) {
    (void)argc;
    const Shader* shader = Shader_Get(ShaderArg(args, 0));
    const char* name = Arg_GetString(args, 1);
    RValue_AssignReal(&result, shader ? Shader_GetSamplerIndex(shader, name) : -1);
}

SHADER_BUILTIN(shader_is_compiled) {
    (void)argc;
    const Shader* shader = Shader_Get(ShaderArg(args, 0));
    RValue_AssignReal(&result, shader && !shader->hasCompileError ? 1 : 0);
}

SHADER_BUILTIN(shaders_are_supported) {
    (void)argc, (void)args;
    RValue_AssignReal(&result, 1);
}

SHADER_BUILTIN(shader_set_uniform_f) {
    (void)result;
    SetUniformArgs(argc, args, false);
}

SHADER_BUILTIN(shader_set_uniform_i) {
    (void)result;
    SetUniformArgs(argc, args, true);
}

SHADER_BUILTIN(shader_set_uniform_f_array) {
    (void)result, (void)argc;
    Shader_ApplyPendingChange();
    int32_t handle = Arg_GetInt32(args, 0);
    const RValueArray* array = ArrayArg(args, 1);
    if (!array) return;
    FloatValues values(array, 4);
    Shader_SetUniformFArray(handle, values.count(), values.data());
}

SHADER_BUILTIN(shader_set_uniform_i_array) {
    (void)result, (void)argc;
    Shader_ApplyPendingChange();
    int32_t handle = Arg_GetInt32(args, 0);
    const RValueArray* array = ArrayArg(args, 1);
    if (!array) return;
    IntValues values(array, 0);
    Shader_SetUniformIArray(handle, values.count(), values.data());
}

SHADER_BUILTIN(shader_set_uniform_f_buffer) {
    (void)result, (void)argc;
    int32_t handle = Arg_GetInt32(args, 0);
    auto id = int32_t(Arg_GetRefOrIndex(args, 1, REFTAG_BUFFER, false));
    IBuffer* buffer = GetBufferByIndex(id);
    if (!buffer) {
        RaiseRuntimeError("Illegal Buffer Index %d", id);
        return;
    }
    int32_t offset = Arg_GetInt32(args, 2);
    if (offset < 0) {
        RaiseRuntimeError("Illegal Buffer Offset %d", offset);
        return;
    }
    int32_t count = Arg_GetInt32(args, 3);
    if (count <= 0 || int64_t(offset) + int64_t(count) * 4 > buffer->m_Size) {
        RaiseRuntimeError("Illegal Buffer Count %d. Trying to read outside of the buffer.", count);
        return;
    }
    Shader_ApplyPendingChange();
    std::vector<float> values(static_cast<size_t>(count));
    RValue value;
    RValue_InitReal(&value, 0);
    for (int32_t i = 0; i < count; ++i) {
        buffer->Peek(offset + 4 * i, eBuffer_F32, &value);
        values[size_t(i)] = float(RValue_AsReal(&value));
    }
    RValue_Release(&value);
    Shader_SetUniformFArray(handle, count, values.data());
}

SHADER_BUILTIN(shader_set_uniform_matrix) {
    (void)result, (void)argc;
    Shader_ApplyPendingChange();
    float world[16];
    GR_GetMatrix(MATRIX_WORLD, world);
    Shader_SetUniformMatrix(Arg_GetInt32(args, 0), 1, world);
}

SHADER_BUILTIN(shader_set_uniform_matrix_array) {
    (void)result, (void)argc;
    Shader_ApplyPendingChange();
    int32_t handle = Arg_GetInt32(args, 0);
    const RValueArray* array = ArrayArg(args, 16);
    if (!array) return;
    FloatValues values(array, 0);
    Shader_SetUniformMatrix(handle, values.count() / 16, values.data());
}

SHADER_BUILTIN(texture_set_stage) {
    (void)result, (void)argc;
    int32_t stage = Arg_GetInt32(args, 0);
    if (RValue_Kind(&args[1]) == VALUE_REF) {
        RaiseRuntimeError("texture_set_stage argument 2 incorrect type (ref) expecting a Number or Pointer");
        return;
    }
    int64_t value = Arg_GetNumberOrPointer(args, 1);
    GR_Batch_Flush();
    int32_t id = -1;
    switch (GR_Texture_ResolveValue(value, &id)) {
    case TextureValue::Texture: GR_SetStageTexture(stage, GR_Texture_GetHandle(id)); break;
    case TextureValue::None:
    case TextureValue::UnusableId: GR_SetStageTexture(stage, nullptr); break;
    case TextureValue::Unknown: break;
    }
}

float TexelSize(const RValue* args, bool width) {
    int32_t id = -1;
    if (GR_Texture_ResolveValue(Arg_GetNumberOrPointer(args, 0), &id) != TextureValue::Texture) return 1.0f;
    const GR_Texture* slot = GR_Texture_Get(id, true, false, false, true);
    if (!slot) return 1.0f;
    return width ? slot->texelWidth : slot->texelHeight;
}

SHADER_BUILTIN(texture_get_texel_width) {
    (void)argc;
    RValue_AssignReal(&result, double(TexelSize(args, true)));
}

SHADER_BUILTIN(texture_get_texel_height) {
    (void)argc;
    RValue_AssignReal(&result, double(TexelSize(args, false)));
}

#undef SHADER_BUILTIN

}  // namespace

int32_t Fast_shader_current() { return g_PendingShader ? g_PendingShader->index : -1; }

void Fast_shader_reset() { Reset(); }

void Fast_shader_set(int32_t index) {
    if (index == -1) Reset();
    else Select(index);
}

void Fast_shader_set_uniform_f(int32_t argc, RValue** args) { SetUniformValues(argc, args, false); }

void Fast_shader_set_uniform_i(int32_t argc, RValue** args) { SetUniformValues(argc, args, true); }

void Shader_RegisterBuiltins() {
    Function_Add("shader_set", F_shader_set, 1, false);
    Function_Add("shader_reset", F_shader_reset, 1, false);
    Function_Add("shader_current", F_shader_current, 0, false);
    Function_Add("shader_get_name", F_shader_get_name, 1, false);
    Function_Add("shader_get_uniform", F_shader_get_uniform, 2, false);
    Function_Add("shader_get_sampler_index", F_shader_get_sampler_index, 2, false);
    Function_Add("shader_is_compiled", F_shader_is_compiled, 1, false);
    Function_Add("shaders_are_supported", F_shaders_are_supported, 0, false);
    Function_Add("shader_set_uniform_f", F_shader_set_uniform_f, -1, false);
    Function_Add("shader_set_uniform_i", F_shader_set_uniform_i, -1, false);
    Function_Add("shader_set_uniform_f_array", F_shader_set_uniform_f_array, 2, false);
    Function_Add("shader_set_uniform_i_array", F_shader_set_uniform_i_array, 2, false);
    Function_Add("shader_set_uniform_f_buffer", F_shader_set_uniform_f_buffer, 4, false);
    Function_Add("shader_set_uniform_matrix", F_shader_set_uniform_matrix, 1, false);
    Function_Add("shader_set_uniform_matrix_array", F_shader_set_uniform_matrix_array, 2, false);
    Function_Add("texture_set_stage", F_texture_set_stage, 2, false);
    Function_Add("texture_get_texel_width", F_texture_get_texel_width, 1, false);
    Function_Add("texture_get_texel_height", F_texture_get_texel_height, 1, false);
}

void InitFunctions_Shaders() {
    // A pre-scan that runs again in the same process finds the names registered already.
    int32_t id = -1;
    if (Function_Find("shader_set", &id) && id >= 0 && id < g_BuiltinFunctionCount) return;
    // The shader built-ins come first in this group, then the vertex formats.
    Shader_RegisterBuiltins();
    VertexFormat_RegisterBuiltins();
}
