// The "Math.." group's numeric half: registration order, rounding, epsilon domains, geometry in
// single precision, the kinds min/max/choose keep, and reproducible random draws.
#include <cmath>
#include <limits>

#include "Files/Base/Common.h"
#include "Files/Code/Code_Compare.h"
#include "Files/Code/Code_Error.h"
#include "runner/Files/Function/MathFixture.h"

namespace {

using namespace makers;

class MathTest : public MathBuiltinTest {
protected:
    double savedEpsilon = MathEpsilon;
    void TearDown() override {
        MathEpsilon = savedEpsilon;
        RandomSeedReadOnly = 0;
        MathBuiltinTest::TearDown();
    }
    std::string ErrorOf(const char* name, std::initializer_list<double> numbers) {
        return ErrorFrom([&] { Real(name, numbers); });
    }
};

TEST_F(MathTest, RegistersTheGroupInOrder) {
    const char* spots[][2] = {{"is_bool", "0"}, {"method", "12"}, {"@@array_get@@", "26"},
                              {"@@array_set_owner@@", "70"}, {"random", "71"}, {"real", "116"},
                              {"string_foreach", "162"}, {"math_get_epsilon", "175"},
                              {"weak_ref_any_alive", "179"}};
    int32_t first = -1;
    ASSERT_TRUE(Function_Find("is_bool", &first));
    for (auto& spot : spots) {
        int32_t index = -1;
        ASSERT_TRUE(Function_Find(spot[0], &index)) << spot[0];
        EXPECT_EQ(index - first, std::stoi(spot[1])) << spot[0];
    }
    int32_t a = -1, b = -1;
    Function_Find("dot_product_normalised", &a);
    Function_Find("dot_product_normalized", &b);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(g_BuiltinFunctions[a].implementation, g_BuiltinFunctions[b].implementation);
    EXPECT_EQ(g_BuiltinFunctions[first + 109].argumentCount, -1);  // min
    // Registering again (a second pre-scan) adds nothing.
    const int32_t count = g_BuiltinFunctionCount;
    InitFunctions_Math();
    EXPECT_EQ(g_BuiltinFunctionCount, count);
}

TEST_F(MathTest, RoundsHalfToEvenThroughAnInteger) {
    const double inf = std::numeric_limits<double>::infinity();
    const double cases[][2] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-2.5, -2}, {-1.5, -2},
                               {inf, inf}, {1e300, 1e300}, {-9.3e18, -9.3e18}, {2.4999, 2}};
    for (auto& c : cases) EXPECT_EQ(Real("round", {c[0]}), c[1]) << c[0];
    EXPECT_TRUE(std::isnan(Real("round", {std::nan("")})));
}

TEST_F(MathTest, ElementaryFunctions) {
    struct Case {
        const char* name;
        std::initializer_list<double> args;
        double expected;
    } cases[] = {
        {"abs", {-3}, 3}, {"sign", {-0.1}, -1}, {"sign", {0}, 0}, {"frac", {-1.25}, -0.25},
        {"sqr", {3}, 9}, {"log2", {8}, 3}, {"logn", {10, 1000}, std::log(1000.0) / std::log(10.0)},
        {"power", {2, 10}, 1024}, {"dsin", {90}, 1}, {"darctan2", {1, 1}, 45}, {"degtorad", {180}, M_PI},
        {"clamp", {5, 0, 3}, 3}, {"lerp", {10, 20, 0.25}, 12.5}, {"mean", {1, 2, 6}, 3},
        {"median", {5}, 5}, {"median", {3, 1, 2}, 2}, {"median", {4, 1, 3, 2}, 3}, {"median", {}, 0},
        {"dot_product", {1, 2, 3, 4}, 11}, {"dot_product_3d", {1, 2, 3, 4, 5, 6}, 32},
        {"sqrt", {-0.000001}, 0}, {"darcsin", {1.000005}, 90}, {"min", {}, 0}, {"choose", {}, 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(Real(c.name, c.args), c.expected) << c.name;
}

TEST_F(MathTest, DomainErrorsAndTheirSuppressedResult) {
    struct Case {
        const char* name;
        double x;
        const char* message;
    } cases[] = {
        {"sqrt", -0.001, "Cannot apply sqrt to negative number."}, {"sqrt", std::nan(""), "Cannot apply sqrt to NaN"},
        {"darccos", 1.0001, "Error in function arccos()."}, {"arccos", -2, "Error in function arccos()."},
        {"arcsin", 1.5, "Error in function arcsin()."}, {"darcsin", -1.1, "Error in function arcsin()."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ErrorOf(c.name, {c.x}), c.message) << c.name;
        ErrorSuppressed = true;
        EXPECT_EQ(Real(c.name, {c.x}), 0) << c.name;
        ErrorSuppressed = false;
    }
    Value text;
    String(&text.v, "x");
    EXPECT_EQ(ErrorFrom([&] { Call("sin", {&text.v}); }),
              "sin argument 1 incorrect type (string) expecting a Number (VXGR)");
    EXPECT_EQ(ErrorFrom([&] { Call("sin", {}); }),
              "sin argument 1 incorrect type (undefined) expecting a Number (VXGR)");
}

TEST_F(MathTest, EpsilonSettings) {
    struct Case {
        double set;
        double after;
    } cases[] = {{0, 1e-11}, {1, 1e-11}, {-0.1, 1e-11}, {0.25, 0.25}, {std::nan(""), 0.25}};
    for (const Case& c : cases) {
        Real("math_set_epsilon", {c.set});
        EXPECT_EQ(RValue_Kind(&result.v), VALUE_UNDEFINED);
        EXPECT_EQ(Real("math_get_epsilon", {}), c.after) << c.set;
    }
    // The wider epsilon widens the domains.
    EXPECT_EQ(Real("sqrt", {-0.2}), 0);
}

TEST_F(MathTest, GeometryInSinglePrecision) {
    struct Case {
        const char* name;
        std::initializer_list<double> args;
        double expected;
    } cases[] = {
        {"lengthdir_x", {10, 90}, 0}, {"lengthdir_y", {10, 0}, 0}, {"lengthdir_x", {1, 60}, 0.4999999701976776},
        {"lengthdir_y", {1, 90}, -1}, {"point_direction", {5, 5, 5, 5}, 0}, {"point_direction", {0, 0, 0, 10}, 270},
        {"point_direction", {0, 0, -1, -1}, 135}, {"point_direction", {0, 0, 1, 1}, 315},
        {"point_direction", {0, 0, 0, -1}, 90}, {"point_direction", {0, 0, -1, 0}, 180},
        {"point_distance", {0, 0, 3, 4}, 5}, {"point_distance_3d", {0, 0, 0, 2, 3, 6}, 7},
        {"angle_difference", {350, 10}, -20}, {"angle_difference", {10, 350}, 20},
        {"angle_difference", {190, 0}, -170}, {"angle_difference", {0, 180}, -180},
        {"angle_difference", {180, 0}, -180}, {"dot_product_normalised", {2, 0, 0, 3}, 0},
        {"dot_product_3d_normalized", {0, 0, 5, 0, 0, 1}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Real(c.name, c.args), c.expected) << c.name;
    EXPECT_TRUE(std::isnan(Real("dot_product_normalised", {0, 0, 1, 1})));
    // Snapping takes only values just past an integer, away from zero.
    EXPECT_EQ(Fast_lengthdir_x(3.00005f, 0), 3.0f);
    EXPECT_EQ(Fast_lengthdir_x(-3.00005f, 0), -3.0f);
    EXPECT_EQ(Fast_lengthdir_x(2.99995f, 0), 2.99995f);
    EXPECT_EQ(Fast_point_direction(0, 0, -1, -1), 135.0f);
}

TEST_F(MathTest, MinMaxAndChooseKeepTheWinnersKind) {
    RValue one, three, threeAgain, int64Three, two, flag;
    makers::Real(&one, 1);
    makers::Real(&three, 3);
    Int32(&threeAgain, 3);
    Int64(&int64Three, 3);
    makers::Real(&two, 2);
    Bool(&flag, true);
    Call("max", {&one, &three, &threeAgain});
    EXPECT_EQ(RValue_Kind(&result.v), VALUE_REAL);  // the second argument, not the tied third
    Call("max", {&int64Three, &two});
    EXPECT_EQ(RValue_Kind(&result.v), VALUE_INT64);
    Call("min", {&two, &flag});
    EXPECT_EQ(RValue_Kind(&result.v), VALUE_BOOL);
    RValue* pointers[] = {&two, &int64Three};
    Fast_max(&result.v, 2, pointers);
    EXPECT_EQ(RValue_Kind(&result.v), VALUE_INT64);
    Value text;
    String(&text.v, "a");
    EXPECT_EQ(ErrorFrom([&] { Call("min", {&one, &text.v}); }),
              "min argument 2 incorrect type (string) expecting a Number (VXGR)");
    Call("choose", {&text.v});
    EXPECT_EQ(Text(result.v), "a");
}

TEST_F(MathTest, SeededDrawsRepeat) {
    auto draws = [&] {
        std::vector<double> out;
        RValue a, b, c;
        makers::Real(&a, 10);
        makers::Real(&b, 20);
        makers::Real(&c, 30);
        for (int i = 0; i < 20; ++i) {
            out.push_back(Real("random", {100}));
            out.push_back(Real("irandom", {1000}));
            Call("choose", {&a, &b, &c});
            out.push_back(result.v.real);
        }
        return out;
    };
    Real("random_set_seed", {12345});
    EXPECT_EQ(Real("random_get_seed", {}), 12345);
    const std::vector<double> first = draws();
    Real("random_set_seed", {12345});
    EXPECT_EQ(draws(), first);
    // Two arguments take the other seeding.
    Real("random_set_seed", {12345, 0});
    EXPECT_NE(draws(), first);

    const double seed = Real("randomize", {});
    EXPECT_EQ(Real("random_get_seed", {}), seed);
    EXPECT_EQ(Real("randomise", {}) >= 0, true);
}

TEST_F(MathTest, RangesHoldOverManyDraws) {
    Real("random_set_seed", {7});
    for (int i = 0; i < 2000; ++i) {
        const double a = Real("irandom", {-2});
        EXPECT_TRUE(a == -2 || a == -1 || a == 0) << a;
        const double b = Real("irandom_range", {5, 3});
        EXPECT_TRUE(b >= 3 && b <= 5 && b == std::floor(b)) << b;
        EXPECT_LE(Real("irandom", {2.9}), 2);
        EXPECT_EQ(Real("irandom", {0}), 0);
        const double r = Real("random_range", {4, -4});
        EXPECT_TRUE(r >= -4 && r < 4) << r;
        const double f = Fast_irandom(-3);
        EXPECT_TRUE(f >= -3 && f <= 0) << f;
    }
    // The ends of the 64-bit range neither overflow nor leave it.
    Value big, small;
    Int64(&big.v, INT64_MAX);
    Int64(&small.v, INT64_MIN);
    Call("irandom", {&big.v});
    EXPECT_GE(result.v.real, 0);
    Call("irandom", {&small.v});
    EXPECT_LE(result.v.real, 0);
    Call("irandom_range", {&small.v, &big.v});
    EXPECT_TRUE(std::isfinite(result.v.real));
    EXPECT_GE(Fast_irandom(INT64_MAX), 0);
    EXPECT_LE(Fast_irandom(INT64_MIN), 0);
    for (int64_t n : {int64_t{1}, int64_t{-1}, int64_t{7}, int64_t{-7}, INT64_MAX, INT64_MIN + 1}) {
        const int64_t v = Random_Int64Below(n);
        if (n > 0) EXPECT_TRUE(v >= 0 && v < n) << n;
        else EXPECT_TRUE(v <= 0 && v > n) << n;
    }
}

TEST_F(MathTest, ReadOnlySeed) {
    Real("random_set_seed", {99});
    RandomSeedReadOnly = 1;
    EXPECT_EQ(ErrorOf("random_set_seed", {5}), "The random number seed is set to be read-only");
    EXPECT_EQ(ErrorOf("randomize", {}), "The random number seed is set to be read-only");
    EXPECT_EQ(g_RandomState.seed, 99u);
    // With errors suppressed the seed is changed anyway.
    ErrorSuppressed = true;
    Call("random_set_seed", {});
    RValue five;
    makers::Real(&five, 5);
    Call("random_set_seed", {&five});
    EXPECT_EQ(g_RandomState.seed, 5u);
}

}  // namespace
