// Path and timeline built-ins over the path and timeline tables.
#include <string>

#include "Files/Path/Path_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "runner/Files/Function/ResourceFixture.h"

namespace {

class PathBuiltinTest : public ResourceTest {
protected:
    void TearDown() override {
        Path_FreeAll();
        TimeLine_FreeAll();
        ResourceTest::TearDown();
    }
    double Query(const char* name, std::initializer_list<double> args) {
        std::vector<RValue> values;
        for (double a : args) values.push_back(Real(a));
        std::vector<const RValue*> pointers;
        for (const RValue& v : values) pointers.push_back(&v);
        CallList(name, pointers);
        return ResultReal();
    }
    void CallList(const char* name, const std::vector<const RValue*>& args) {
        BuiltinFunction fn = Builtin(name);
        ASSERT_NE(fn, nullptr);
        std::vector<RValue> copies;
        for (const RValue* a : args) copies.push_back(*a);
        RValue_Release(&result.v);
        RValue_InitReal(&result.v, 12345);
        fn(result.v, nullptr, nullptr, static_cast<int32_t>(copies.size()), copies.data());
    }
};

TEST_F(PathBuiltinTest, EditingAndQueryingAPath) {
    Call("path_add", nullptr, {});
    auto [tag, path] = ResultRef();
    ASSERT_EQ(tag, 0x1000004) << "path_add gives a reference";
    const double p = path;
    Query("path_add_point", {p, 0, 0, 100});
    Query("path_add_point", {p, 10, 0, 50});
    Query("path_insert_point", {p, 1, 5, 5, 70});
    EXPECT_EQ(Query("path_get_number", {p}), 3);
    EXPECT_EQ(Query("path_get_point_x", {p, 1}), 5);
    EXPECT_EQ(Query("path_get_point_speed", {p, 2}), 50);
    EXPECT_EQ(Query("path_get_point_x", {p, 9}), 0) << "past the last point: the default point";
    EXPECT_EQ(Query("path_get_point_speed", {p, 9}), 1);
    Query("path_change_point", {p, 1, 5, 0, 70});
    Query("path_set_kind", {p, 5});
    EXPECT_EQ(Query("path_get_kind", {p}), 0) << "kinds other than 0 and 1 become 0";
    Query("path_set_precision", {p, 12});
    EXPECT_EQ(Query("path_get_precision", {p}), 8);
    Query("path_set_closed", {p, 0});
    EXPECT_EQ(Query("path_get_closed", {p}), 0);
    EXPECT_NEAR(Query("path_get_length", {p}), 10, 1e-4);
    EXPECT_NEAR(Query("path_get_x", {p, 0.5}), 5, 1e-4);
    Query("path_shift", {p, 3, 4});
    EXPECT_EQ(Query("path_get_point_y", {p, 0}), 4);
    Query("path_reverse", {p});
    EXPECT_EQ(Query("path_get_point_x", {p, 0}), 13);
    Query("path_delete_point", {p, 0});
    EXPECT_EQ(Query("path_get_number", {p}), 2);

    RValue ref = RefValue(0x1000004, path);
    Call("path_duplicate", nullptr, {&ref});
    EXPECT_EQ(RValue_Kind(&result.v), VALUE_REAL) << "path_duplicate gives a plain number";
    const double copy = result->real;
    EXPECT_EQ(Query("path_get_number", {copy}), 2);
    Query("path_append", {copy, p});
    EXPECT_EQ(Query("path_get_number", {copy}), 4);
    Query("path_clear_points", {copy});
    EXPECT_EQ(Query("path_get_number", {copy}), 0);
    Query("path_assign", {copy, p});
    EXPECT_EQ(Query("path_get_number", {copy}), 2);
    RValue idx = Real(copy);
    Call("path_get_name", nullptr, {&idx});
    EXPECT_EQ(ResultText(), Path_GetName(static_cast<int32_t>(copy)));
}

TEST_F(PathBuiltinTest, MissingPaths) {
    int32_t path = Path_Add();
    int32_t kept = Path_Add();
    ASSERT_TRUE(Path_Delete(path));
    const double p = path;
    EXPECT_EQ(Query("path_exists", {p}), 0);
    EXPECT_EQ(Query("path_exists", {99}), 0) << "quiet: no range error";
    EXPECT_EQ(Query("path_exists", {static_cast<double>(kept)}), 1);
    EXPECT_EQ(Query("path_get_length", {p}), -1);
    EXPECT_EQ(Query("path_get_number", {p}), -1);
    EXPECT_EQ(Query("path_get_closed", {p}), 0);
    EXPECT_EQ(Query("path_get_x", {p, 0.5}), -1);
    Query("path_add_point", {p, 1, 1, 1}); // nothing happens
    RValue missing = Real(p), k = Real(kept), far = Real(99), undefinedValue = Undefined();
    EXPECT_EQ(ErrorFrom([&] { Call("path_delete", nullptr, {&missing}); }), "Trying to delete non-existing path.");
    EXPECT_EQ(ErrorFrom([&] { Call("path_duplicate", nullptr, {&missing}); }), "Trying to duplicate non-existing path.");
    EXPECT_EQ(ErrorFrom([&] { Call("path_append", nullptr, {&missing, &k}); }), "Appending to non-existing path.");
    EXPECT_EQ(ErrorFrom([&] { Call("path_append", nullptr, {&k, &missing}); }), "Appending a non-existing path.");
    EXPECT_EQ(ErrorFrom([&] { Call("path_assign", nullptr, {&k, &missing}); }), "Error assigning a path.");
    EXPECT_NE(ErrorFrom([&] { Call("path_get_length", nullptr, {&far}); }).find("invalid reference to"), std::string::npos);
    Call("path_get_name", nullptr, {&far});
    EXPECT_EQ(ResultText(), "<undefined>") << "lenient: no range check";
    EXPECT_NE(ErrorFrom([&] { Call("path_get_name", nullptr, {&undefinedValue}); }).find("incorrect type"),
              std::string::npos);
    Call("path_delete", nullptr, {&k});
    EXPECT_EQ(ResultReal(), 1);
}

TEST_F(PathBuiltinTest, Timelines) {
    Call("timeline_add", nullptr, {});
    auto [tag, index] = ResultRef();
    ASSERT_EQ(tag, 0x1000007);
    const double t = index;
    RValue name = Real(t);
    Call("timeline_get_name", nullptr, {&name});
    EXPECT_EQ(ResultText(), "__newtimeline" + std::to_string(index));
    EXPECT_EQ(Query("timeline_size", {t}), 0);
    EXPECT_EQ(Query("timeline_max_moment", {t}), 0);
    Query("timeline_moment_add_script", {t, 30, 100001});
    Query("timeline_moment_add_script", {t, 10, 100002});
    Query("timeline_moment_add_script", {t, 30, 100003});
    CTimeLine* timeline = TimeLine_GetByIndex(index);
    ASSERT_EQ(timeline->GetMomentCount(), 2) << "the second script for step 30 replaces the first";
    EXPECT_EQ(timeline->GetMomentTime(0), 10);
    EXPECT_EQ(reinterpret_cast<intptr_t>(timeline->GetMomentEvent(1)), 100003 * 2 + 1);
    EXPECT_EQ(Query("timeline_max_moment", {t}), 30);
    Query("timeline_moment_clear", {t, 10});
    EXPECT_EQ(timeline->FindMoment(10), -1);
    Query("timeline_clear", {t});
    EXPECT_EQ(Query("timeline_size", {t}), 0);
    EXPECT_EQ(Query("timeline_delete", {t}), 1);
    EXPECT_EQ(Query("timeline_exists", {t}), 0);
    EXPECT_EQ(Query("timeline_size", {t}), -1);
    EXPECT_EQ(Query("timeline_max_moment", {t}), -1);
    RValue gone = Real(t);
    EXPECT_EQ(ErrorFrom([&] { Call("timeline_delete", nullptr, {&gone}); }), "Trying to delete non-existing timeline.");
}

} // namespace
