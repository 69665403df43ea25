// The matrix built-ins against double-precision references, their messages, and the matrix
// stack.
#include <array>
#include <cmath>
#include <string>

#include "Files/Code/Code_Error.h"
#include "Files/Graphics_API/Graphics_Matrix.h"
#include "runner/Files/Function/Graphics3DFixture.h"

namespace {

using Mat = std::array<double, 16>;

Mat Multiply(const Mat& a, const Mat& b) {
    Mat out{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k) out[4 * i + j] += a[4 * i + k] * b[4 * k + j];
    return out;
}

// RY(b) x RX(a) x RZ(c) in the row-vector convention, angles the negated degrees, column j
// scaled by the j-th scale, the translation in the last row.
Mat BuildReference(const double p[9]) {
    const double k = M_PI / 180.0;
    double a = -p[3] * k, b = -p[4] * k, c = -p[5] * k;
    Mat rx = {1, 0, 0, 0, 0, std::cos(a), std::sin(a), 0, 0, -std::sin(a), std::cos(a), 0, 0, 0, 0, 1};
    Mat ry = {std::cos(b), 0, -std::sin(b), 0, 0, 1, 0, 0, std::sin(b), 0, std::cos(b), 0, 0, 0, 0, 1};
    Mat rz = {std::cos(c), std::sin(c), 0, 0, -std::sin(c), std::cos(c), 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Mat m = Multiply(Multiply(ry, rx), rz);
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) m[4 * row + col] *= p[6 + col];
    m[12] = p[0], m[13] = p[1], m[14] = p[2];
    return m;
}

std::vector<double> V(const Mat& m) { return {m.begin(), m.end()}; }

const std::vector<double> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr double kFloat = 1e-5;

class MatrixTest : public Graphics3DTest {
protected:
    void SetUp() override {
        Graphics3DTest::SetUp();
        Call("matrix_stack_clear", {});
    }
    std::vector<double> Build(const double p[9]) {
        std::vector<RValue*> args;
        for (int i = 0; i < 9; ++i) args.push_back(R(p[i]));
        CallArgs("matrix_build", args);
        return Reals(result.v);
    }
};

TEST_F(MatrixTest, BuildMatchesTheReferenceRotationAndWorldAxisScale) {
    const double cases[][9] = {
        {0, 0, 0, 0, 0, 90, 1, 1, 1},
        {0, 0, 0, 0, 0, 90, 2, 1, 1},
        {5, -6, 7, 30, 45, 60, 1, 1, 1},
        {1, 2, 3, -20, 110, 15, 2, 0.5, 3},
    };
    for (const auto& c : cases) ExpectNear(Build(c), V(BuildReference(c)), kFloat, "matrix_build");

    // A z turn by 90 degrees takes the x axis to -y.
    std::vector<double> m = Build(cases[0]);
    EXPECT_NEAR(m[0], 0, kFloat);
    EXPECT_EQ(m[1], -1);
    EXPECT_EQ(m[4], 1);
    EXPECT_NEAR(m[5], 0, kFloat);
    // Scaled along world x after the turn: the x column carries the 2, not the first row.
    m = Build(cases[1]);
    EXPECT_NEAR(m[4], 2, kFloat);
    EXPECT_NEAR(m[1], -1, kFloat);

}

TEST_F(MatrixTest, MultiplyAndTransformVertex) {
    RValue* a = A({1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 10, 0, 1, -2, 3, 1});
    RValue* identity = A({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    Call("matrix_multiply", {a, identity});
    EXPECT_EQ(Reals(result.v), Reals(*a));
    Call("matrix_multiply", {identity, a});
    EXPECT_EQ(Reals(result.v), Reals(*a));
    Call("matrix_build_identity", {});
    EXPECT_EQ(Reals(result.v), kIdentity);

    // (1, 0, 0) through the 90-degree z turn lands on (0, -1, 0).
    const double turn[9] = {0, 0, 0, 0, 0, 90, 1, 1, 1};
    Build(turn);
    Value m;
    RValue_Assign(&m.v, &result.v);
    Call("matrix_transform_vertex", {&m.v, R(1), R(0), R(0)});
    ExpectNear(Reals(result.v), {0, -1, 0}, kFloat);
    // A fifth argument undefined is w = 1 and four results come back.
    Call("matrix_transform_vertex", {a, R(1), R(1), R(1), Undef()});
    EXPECT_EQ(Reals(result.v), std::vector<double>({13, 13, 22, 1}));
    Call("matrix_transform_vertex", {a, R(1), R(1), R(1), R(0)});
    EXPECT_EQ(Reals(result.v), std::vector<double>({12, 15, 19, 0}));
    // A sixth argument array receives the four values in place.
    RValue* out = A({9, 9, 9, 9});
    Call("matrix_transform_vertex", {a, R(1), R(1), R(1), R(1), out});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(Reals(*out), std::vector<double>({13, 13, 22, 1}));
    // More than six arguments compute nothing.
    Call("matrix_transform_vertex", {a, R(1), R(1), R(1), R(1), out, R(0)});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
}

TEST_F(MatrixTest, InverseSingularTinyAndInPlace) {
    RValue* singular = A({1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1});
    RValue* out = A({7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7});
    Call("matrix_inverse", {singular, out});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(Reals(*out), std::vector<double>(16, 7.0));

    RValue* tiny = A({1e-4, 0, 0, 0, 0, 1e-4, 0, 0, 0, 0, 1e-4, 0, 0, 0, 0, 1});
    Call("matrix_inverse", {tiny});
    ExpectNear(Reals(result.v), {1e4, 0, 0, 0, 0, 1e4, 0, 0, 0, 0, 1e4, 0, 0, 0, 0, 1}, 0.01);

    RValue* a = A({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 1, 2, 3, 1});
    Call("matrix_inverse", {a, out});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
    Call("matrix_multiply", {a, out});
    ExpectNear(Reals(result.v), kIdentity, kFloat);
}

TEST_F(MatrixTest, TheTableMatricesRoundTripAndResultArraysAreFilledInPlace) {
    RValue* world = A({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1});
    Call("matrix_set", {R(2), world});
    Call("matrix_get", {R(2)});
    EXPECT_EQ(Reals(result.v), Reals(*world));
    // Every element of a result array becomes a real, whatever it held.
    Value mixed;
    makers::Array(&mixed.v, 16);
    makers::String(&mixed.v.arr->items[3], "text");
    Call("matrix_get", {R(2), &mixed.v});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(Reals(mixed.v), Reals(*world));
    Call("matrix_set", {R(2), A({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1})});

    Call("matrix_build_projection_ortho", {R(0), R(10), R(1), R(100)});
    EXPECT_EQ(Reals(result.v), kIdentity);
    Call("matrix_build_projection_ortho", {R(20), R(10), R(1), R(101)});
    ExpectNear(Reals(result.v), {0.1, 0, 0, 0, 0, 0.2, 0, 0, 0, 0, 0.01, 0, 0, 0, -0.01, 1}, 1e-7);
    Call("matrix_build_projection_perspective_fov", {R(90), R(2), R(1), R(3)});
    ExpectNear(Reals(result.v), {0.5, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.5, 1, 0, 0, -1.5, 0}, 1e-6);
    Call("matrix_build_lookat", {R(0), R(0), R(-10), R(0), R(0), R(0), R(0), R(1), R(0)});
    ExpectNear(Reals(result.v), {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1}, 1e-6);
}

TEST_F(MatrixTest, Messages) {
    RValue* m = A({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    RValue* three = A({1, 2, 3});
    RValue* notArray = R(4);
    struct Case {
        const char* name;
        std::vector<RValue*> args;
        const char* message;
    } cases[] = {
        {"matrix_get", {R(3)}, "Illegal matrix type"},
        {"matrix_get", {R(0), three}, "matrix_get::Illegal result matrix, expecting an array with 16 elements"},
        {"matrix_get", {}, "matrix_get::Illegal argument count expected 1 or 2 got 0"},
        {"matrix_set", {R(-1), m}, "Illegal matrix type"},
        {"matrix_set", {R(0), notArray}, "Illegal argument type, expecting matrix"},
        {"matrix_set", {R(0), three}, "Illegal matrix"},
        {"matrix_set", {R(0)}, "matrix_set() - wrong number of arguments"},
        {"matrix_build", {R(0), R(0)}, "matrix_build::Illegal argument count expected 9 or 10 got 2"},
        {"matrix_build", {R(0), R(0), R(0), R(0), R(0), R(0), R(1), R(1), R(1), three},
         "matrix_build::Illegal result matrix, expecting an array with 16 elements"},
        {"matrix_build_lookat", {R(0)}, "matrix_build_lookat::Illegal argument count expected 9 or 10 got 1"},
        {"matrix_build_projection_ortho", {R(1), R(1), R(1), R(2), notArray},
         "matrix_build_projection_ortho::Illegal result matrix, expecting an array with 16 elements"},
        {"matrix_build_projection_perspective", {R(0), R(10), R(1), R(100)},
         "matrix_build_projection_perspective() - can't have width or height of zero"},
        {"matrix_build_projection_perspective", {R(1)},
         "matrix_build_projection_perspective::Illegal argument count expected 4 or 5 got 1"},
        {"matrix_build_projection_perspective_fov", {R(60), R(0), R(1), R(100)},
         "matrix_build_projection_perspective_fov() - can't have fov or aspect of zero"},
        {"matrix_multiply", {m}, "Illegal argument count expected 2 or 3 got 1"},
        {"matrix_multiply", {m, notArray}, "Illegal argument type expected array"},
        {"matrix_multiply", {three, m}, "Illegal matrix expected array with 16 elements"},
        {"matrix_multiply", {m, m, three}, "matrix_multiply::Illegal result matrix, expecting an array with 16 elements"},
        {"matrix_inverse", {}, "matrix_inverse: Illegal argument count expected 1 got 0"},
        {"matrix_inverse", {notArray}, "matrix_inverse: Illegal argument type expected array"},
        {"matrix_inverse", {three}, "matrix_inverse: Illegal matrix expected array with 16 elements"},
        {"matrix_inverse", {m, three}, "matrix_inverse::Illegal result matrix, expecting an array with 16 elements"},
        {"matrix_transform_vertex", {notArray, R(0), R(0), R(0)}, "Illegal argument type"},
        {"matrix_transform_vertex", {m, R(0), R(0)}, "matrix_transform_vertex() - wrong number of arguments"},
        {"matrix_transform_vertex", {three, R(0), R(0), R(0)}, "matrix_transform_vertex() - wrong number of arguments"},
        {"matrix_transform_vertex", {m, R(0), R(0), R(0), R(1), three},
         "matrix_transform_vertex::Illegal result matrix, expecting an array with 4 elements"},
        {"matrix_stack_push", {notArray}, "matrix_stack_push() - argument must be matrix"},
        {"matrix_stack_push", {three}, "matrix_stack_push() - matrix not valid"},
        {"matrix_stack_set", {}, "matrix_stack_set() - expects matrix"},
        {"matrix_stack_set", {notArray}, "matrix_stack_set() - expects matrix"},
        {"matrix_stack_set", {three}, "matrix_stack_set() - Illegal matrix"},
    };
    for (const Case& c : cases) EXPECT_EQ(Error(c.name, c.args), c.message) << c.name;
    // A refused argument leaves the stack alone.
    Call("matrix_stack_is_empty", {});
    EXPECT_EQ(result.v.real, 1);
}

TEST_F(MatrixTest, StackHoldsFiftyPushesAndPopsBackToTheIdentity) {
    RValue* shift = A({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1});
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Error("matrix_stack_push", {shift}), "<no error>") << i;
    EXPECT_EQ(Error("matrix_stack_push", {}), "matrix_stack_push() - stack is full");
    EXPECT_EQ(Error("matrix_stack_push", {shift}), "matrix_stack_push() - stack is full");
    Call("matrix_stack_top", {});
    EXPECT_EQ(Reals(result.v)[12], 50);
    EXPECT_EQ(MatrixStack.top, 50);

    for (int i = 0; i < 60; ++i) Call("matrix_stack_pop", {});
    Call("matrix_stack_is_empty", {});
    EXPECT_EQ(RValue_Kind(&result.v), uint32_t(VALUE_BOOL));
    EXPECT_EQ(result.v.real, 1);
    Call("matrix_stack_top", {});
    EXPECT_EQ(Reals(result.v), kIdentity);

    // Set on an empty stack replaces the base; a push with a matrix applies it first.
    RValue* scale = A({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1});
    Call("matrix_stack_set", {scale});
    Call("matrix_stack_push", {shift});
    Call("matrix_stack_top", {});
    EXPECT_EQ(Reals(result.v), std::vector<double>({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 0, 0, 1}));
    Call("matrix_stack_is_empty", {});
    EXPECT_EQ(result.v.real, 0);
    Call("matrix_stack_push", {});
    EXPECT_EQ(MatrixStack.top, 2);
    Call("matrix_stack_clear", {});
    Call("matrix_stack_top", {});
    EXPECT_EQ(Reals(result.v), kIdentity);
    EXPECT_EQ(MatrixStack.top, 0);
}

}  // namespace
