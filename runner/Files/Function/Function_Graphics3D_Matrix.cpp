// The matrix built-ins: the back end's view, projection and world matrices, building,
// multiplying, inverting and transforming, and the script matrix stack. Script matrices are
// arrays of 16 reals, row by row; all arithmetic is single precision.
#include <cmath>
#include <cstring>

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Result.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics3D.h"
#include "Files/Function/Function_Graphics3D_Internal.h"
#include "Files/Graphics_API/DirectX11/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Graphics_Math.h"
#include "Files/Graphics_API/Graphics_Matrix.h"

MatrixStackState MatrixStack = {};

namespace gfx3dfn {
namespace {

#define MATRIX_BUILTIN(name) void F_##name(RValue& result, CInstance*, CInstance*, int argc, RValue* args)

constexpr float kDegreesToRadians = 0.017453292f;

// The array record of a value holding an array of exactly n elements, else null.
RValueArray* ArrayOfLength(const RValue* v, int32_t n) {
    if (RValue_Kind(v) != VALUE_ARRAY || !v->arr || v->arr->length != n) return nullptr;
    return v->arr;
}

bool IsArray(const RValue* v) { return RValue_Kind(v) == VALUE_ARRAY && v->arr; }

void ReadFloats(const RValueArray* array, float* out, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        const RValue* item = &array->items[i];
        out[i] = float(RValue_Kind(item) == VALUE_REAL ? item->real : RValue_ToReal(item));
    }
}

void NewRealArray(RValue& result, const float* values, int32_t n) {
    double reals[16];
    for (int32_t i = 0; i < n; ++i) reals[i] = double(values[i]);
    Result_SetRealArray(&result, reals, n);
}

// Every element of the array becomes a real with the new value; the array itself is kept.
void WriteFloats(RValueArray* array, const float* values, int32_t n) {
    for (int32_t i = 0; i < n; ++i) RValue_AssignReal(&array->items[i], double(values[i]));
}

// A new matrix, or the optional result argument filled in place (then the result stays
// undefined). `name` begins the result-array error.
void Answer(RValue& result, const float m[16], int argc, RValue* args, int32_t resultIndex, const char* name) {
    if (argc <= resultIndex) {
        NewRealArray(result, m, 16);
        return;
    }
    RValueArray* target = ArrayOfLength(&args[resultIndex], 16);
    if (!target) {
        RaiseRuntimeError("%s::Illegal result matrix, expecting an array with 16 elements", name);
        return;
    }
    WriteFloats(target, m, 16);
}

bool CountIs(int argc, int32_t a, int32_t b, const char* name) {
    if (argc == a || argc == b) return true;
    RaiseRuntimeError("%s::Illegal argument count expected %d or %d got %d", name, a, b, argc);
    return false;
}

// The kind argument of matrix_get / matrix_set, or -1 after the error.
int32_t MatrixKindArg(const RValue* args) {
    int32_t kind = Arg_GetInt32(args, 0);
    if (kind < MATRIX_VIEW || kind > MATRIX_WORLD) {
        RaiseRuntimeError("Illegal matrix type");
        return -1;
    }
    return kind;
}

MATRIX_BUILTIN(matrix_get) {
    if (!CountIs(argc, 1, 2, "matrix_get")) return;
    int32_t kind = MatrixKindArg(args);
    if (kind < 0) return;
    float m[16];
    GR_GetMatrix(kind, m);
    Answer(result, m, argc, args, 1, "matrix_get");
}

// Sets a matrix of the table and, for view and projection, derives the culling area again. The
// current projection draws upside down (its y column negated) relative to the view set here, so
// a new view is paired with the projection mirrored back.
void Matrix_SetFromScript(int32_t kind, const RValueArray* array) {
    float m[16];
    ReadFloats(array, m, 16);
    GR_SetMatrix(kind, m);
    if (kind == MATRIX_VIEW) {
        float projection[16];
        GR_GetMatrix(MATRIX_PROJECTION, projection);
        for (int32_t row = 0; row < 4; ++row) projection[4 * row + 1] = -projection[4 * row + 1];
        GR_ApplyViewAndProjection(m, projection, nullptr, nullptr);
    } else if (kind == MATRIX_PROJECTION) {
        GR_ApplyViewAndProjection(GR_GetMatrixPointer(MATRIX_VIEW), m, nullptr, nullptr);
    }
}

MATRIX_BUILTIN(matrix_set) {
    (void)result;
    if (!HasArgs(argc, 2, "matrix_set")) return;
    int32_t kind = MatrixKindArg(args);
    if (kind < 0) return;
    if (!IsArray(&args[1])) {
        RaiseRuntimeError("Illegal argument type, expecting matrix");
        return;
    }
    if (args[1].arr->length != 16) {
        RaiseRuntimeError("Illegal matrix");
        return;
    }
    Matrix_SetFromScript(kind, args[1].arr);
}

MATRIX_BUILTIN(matrix_build_identity) {
    (void)argc, (void)args;
    float m[16];
    Matrix_Identity(m);
    NewRealArray(result, m, 16);
}

MATRIX_BUILTIN(matrix_build) {
    if (!CountIs(argc, 9, 10, "matrix_build")) return;
    float a = -Arg_GetFloat(args, 3) * kDegreesToRadians;
    float b = -Arg_GetFloat(args, 4) * kDegreesToRadians;
    float c = -Arg_GetFloat(args, 5) * kDegreesToRadians;
    float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b), sc = std::sin(c), cc = std::cos(c);
    float sx = Arg_GetFloat(args, 6), sy = Arg_GetFloat(args, 7), sz = Arg_GetFloat(args, 8);
    // RY(b) x RX(a) x RZ(c) with column j scaled by the j-th scale: the scale acts along the
    // world axes after the rotation.
    float m[16] = {
        (cc * cb - sa * sc * sb) * sx, (sc * cb + sa * cc * sb) * sy, -sb * ca * sz, 0.0f,
        -sc * ca * sx,                 cc * ca * sy,                  sa * sz,       0.0f,
        (sa * sc * cb + cc * sb) * sx, (sc * sb - sa * cc * cb) * sy, cb * ca * sz,  0.0f,
        Arg_GetFloat(args, 0),         Arg_GetFloat(args, 1),         Arg_GetFloat(args, 2), 1.0f,
    };
    Answer(result, m, argc, args, 9, "matrix_build");
}

MATRIX_BUILTIN(matrix_build_lookat) {
    if (!CountIs(argc, 9, 10, "matrix_build_lookat")) return;
    float v[9];
    for (int32_t i = 0; i < 9; ++i) v[i] = Arg_GetFloat(args, i);
    float m[16];
    Matrix_BuildLookAt(m, &v[0], &v[3], &v[6]);
    Answer(result, m, argc, args, 9, "matrix_build_lookat");
}

MATRIX_BUILTIN(matrix_build_projection_ortho) {
    if (!CountIs(argc, 4, 5, "matrix_build_projection_ortho")) return;
    float m[16];
    Matrix_BuildOrtho(m, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
    Answer(result, m, argc, args, 4, "matrix_build_projection_ortho");
}

MATRIX_BUILTIN(matrix_build_projection_perspective) {
    if (!CountIs(argc, 4, 5, "matrix_build_projection_perspective")) return;
    float width = Arg_GetFloat(args, 0), height = Arg_GetFloat(args, 1);
    if (width == 0.0f || height == 0.0f) {
        RaiseRuntimeError("matrix_build_projection_perspective() - can't have width or height of zero");
        return;
    }
    float m[16];
    Matrix_BuildPerspective(m, width, height, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
    Answer(result, m, argc, args, 4, "matrix_build_projection_perspective");
}

MATRIX_BUILTIN(matrix_build_projection_perspective_fov) {
    if (!CountIs(argc, 4, 5, "matrix_build_projection_perspective_fov")) return;
    float fov = Arg_GetFloat(args, 0), aspect = Arg_GetFloat(args, 1);
    if (fov == 0.0f || aspect == 0.0f) {
        RaiseRuntimeError("matrix_build_projection_perspective_fov() - can't have fov or aspect of zero");
        return;
    }
    float m[16];
    Matrix_BuildPerspectiveFov(m, fov * kDegreesToRadians, aspect, Arg_GetFloat(args, 2), Arg_GetFloat(args, 3));
    Answer(result, m, argc, args, 4, "matrix_build_projection_perspective_fov");
}

MATRIX_BUILTIN(matrix_multiply) {
    if (argc != 2 && argc != 3) {
        RaiseRuntimeError("Illegal argument count expected 2 or 3 got %d", argc);
        return;
    }
    if (!IsArray(&args[0]) || !IsArray(&args[1])) {
        RaiseRuntimeError("Illegal argument type expected array");
        return;
    }
    if (args[0].arr->length != 16 || args[1].arr->length != 16) {
        RaiseRuntimeError("Illegal matrix expected array with 16 elements");
        return;
    }
    float a[16], b[16], m[16];
    ReadFloats(args[0].arr, a, 16);
    ReadFloats(args[1].arr, b, 16);
    Matrix_Multiply(m, a, b);
    Answer(result, m, argc, args, 2, "matrix_multiply");
}

MATRIX_BUILTIN(matrix_inverse) {
    if (argc != 1 && argc != 2) {
        RaiseRuntimeError("matrix_inverse: Illegal argument count expected 1 got %d", argc);
        return;
    }
    if (!IsArray(&args[0])) {
        RaiseRuntimeError("matrix_inverse: Illegal argument type expected array");
        return;
    }
    if (args[0].arr->length != 16) {
        RaiseRuntimeError("matrix_inverse: Illegal matrix expected array with 16 elements");
        return;
    }
    float m[16];
    ReadFloats(args[0].arr, m, 16);
    if (!Matrix_Inverse(m)) return;  // singular: undefined, a result array untouched
    Answer(result, m, argc, args, 1, "matrix_inverse");
}

// Three or four results; a result array only as a sixth argument. A call with fewer than four
// arguments or a matrix shorter than 16 elements is refused before anything is read.
MATRIX_BUILTIN(matrix_transform_vertex) {
    if (!HasArgs(argc, 4, "matrix_transform_vertex")) return;
    if (!IsArray(&args[0])) {
        RaiseRuntimeError("Illegal argument type");
        return;
    }
    if (args[0].arr->length < 16) {
        RaiseRuntimeError("matrix_transform_vertex() - wrong number of arguments");
        return;
    }
    if (argc > 6) return;
    float m[16];
    ReadFloats(args[0].arr, m, 16);
    float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2), z = Arg_GetFloat(args, 3);
    float w = argc >= 5 && RValue_Kind(&args[4]) != VALUE_UNDEFINED ? Arg_GetFloat(args, 4) : 1.0f;
    float out[4] = {
        x * m[0] + y * m[4] + z * m[8] + w * m[12],
        x * m[1] + y * m[5] + z * m[9] + w * m[13],
        x * m[2] + y * m[6] + z * m[10] + w * m[14],
        x * m[3] + y * m[7] + z * m[11] + w * m[15],
    };
    if (argc == 4) {
        NewRealArray(result, out, 3);
        return;
    }
    if (argc == 6 && IsArray(&args[5])) {
        if (args[5].arr->length != 4) {
            RaiseRuntimeError("matrix_transform_vertex::Illegal result matrix, expecting an array with 4 elements");
            return;
        }
        WriteFloats(args[5].arr, out, 4);
        return;
    }
    NewRealArray(result, out, 4);
}

// ---- The matrix stack ---------------------------------------------------------------------------

void ResetBase() {
    MatrixStack.top = 0;
    Matrix_Identity(MatrixStack.entries[0]);
}

MATRIX_BUILTIN(matrix_stack_push) {
    (void)result;
    if (MatrixStack.top >= kMatrixStackSize - 1) {
        RaiseRuntimeError("matrix_stack_push() - stack is full");
        return;
    }
    const float* below = MatrixStack.entries[MatrixStack.top];
    float* entry = MatrixStack.entries[MatrixStack.top + 1];
    if (argc == 0) {
        std::memcpy(entry, below, 64);
    } else {
        if (!IsArray(&args[0])) {
            RaiseRuntimeError("matrix_stack_push() - argument must be matrix");
            return;
        }
        if (args[0].arr->length != 16) {
            RaiseRuntimeError("matrix_stack_push() - matrix not valid");
            return;
        }
        // The new transform first, then everything below it.
        float m[16];
        ReadFloats(args[0].arr, m, 16);
        Matrix_Multiply(entry, m, below);
    }
    ++MatrixStack.top;
}

MATRIX_BUILTIN(matrix_stack_pop) {
    (void)result, (void)argc, (void)args;
    if (--MatrixStack.top < 0) ResetBase();
}

MATRIX_BUILTIN(matrix_stack_set) {
    (void)result;
    if (argc != 1 || !IsArray(&args[0])) {
        RaiseRuntimeError("matrix_stack_set() - expects matrix");
        return;
    }
    if (args[0].arr->length != 16) {
        RaiseRuntimeError("matrix_stack_set() - Illegal matrix");
        return;
    }
    ReadFloats(args[0].arr, MatrixStack.entries[MatrixStack.top], 16);
}

MATRIX_BUILTIN(matrix_stack_clear) {
    (void)result, (void)argc, (void)args;
    ResetBase();
}

MATRIX_BUILTIN(matrix_stack_top) {
    (void)argc, (void)args;
    NewRealArray(result, MatrixStack.entries[MatrixStack.top], 16);
}

MATRIX_BUILTIN(matrix_stack_is_empty) {
    (void)argc, (void)args;
    RValue_AssignBool(&result, MatrixStack.top == 0);
}

const Row kMatrixRows[] = {
    {"matrix_get", F_matrix_get, -1},
    {"matrix_set", F_matrix_set, 2},
    {"matrix_build_identity", F_matrix_build_identity, 0},
    {"matrix_build", F_matrix_build, -1},
    {"matrix_build_lookat", F_matrix_build_lookat, -1},
    {"matrix_build_projection_ortho", F_matrix_build_projection_ortho, -1},
    {"matrix_build_projection_perspective", F_matrix_build_projection_perspective, -1},
    {"matrix_build_projection_perspective_fov", F_matrix_build_projection_perspective_fov, -1},
    {"matrix_multiply", F_matrix_multiply, -1},
    {"matrix_transform_vertex", F_matrix_transform_vertex, 4},
    {"matrix_inverse", F_matrix_inverse, -1},
};

const Row kMatrixStackRows[] = {
    {"matrix_stack_push", F_matrix_stack_push, 0},
    {"matrix_stack_pop", F_matrix_stack_pop, 0},
    {"matrix_stack_set", F_matrix_stack_set, 1},
    {"matrix_stack_clear", F_matrix_stack_clear, 0},
    {"matrix_stack_top", F_matrix_stack_top, 0},
    {"matrix_stack_is_empty", F_matrix_stack_is_empty, 0},
};

}  // namespace

RowList MatrixRows() { return Rows(kMatrixRows); }
RowList MatrixStackRows() { return Rows(kMatrixStackRows); }

}  // namespace gfx3dfn
