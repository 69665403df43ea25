// Dates in UTC and in a zone with daylight saving, across month ends and clock changes, the
// accepted range, text forms, and the caller's alarms.
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "Files/Function/Function_Misc_Date.h"
#include "runner/Files/Function/MiscFixture.h"

namespace {

class MiscDateTest : public MiscTest {
protected:
    void SetUp() override {
        MiscTest::SetUp();
        const char* tz = std::getenv("TZ");
        hadZone = tz != nullptr;
        if (tz) savedZone = tz;
        Zone("UTC");
        g_DateUseLocalTime = true;
    }
    void TearDown() override {
        if (hadZone) setenv("TZ", savedZone.c_str(), 1);
        else unsetenv("TZ");
        tzset();
        g_DateUseLocalTime = true;
        MiscTest::TearDown();
    }
    static void Zone(const char* name) {
        setenv("TZ", name, 1);
        tzset();
    }
    double Date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
        return Real("date_create_datetime", {R(y), R(mo), R(d), R(h), R(mi), R(s)});
    }
    double Of(const char* name, double date) { return Real(name, {R(date)}); }
    double Of(const char* name, double a, double b) { return Real(name, {R(a), R(b)}); }

    bool hadZone = false;
    std::string savedZone;
};

constexpr double kHalfSecond = 0.5 / 86400;

}  // namespace

TEST_F(MiscDateTest, CalendarInUtc) {
    EXPECT_DOUBLE_EQ(Date(1970, 1, 1), 25569 + kHalfSecond);
    EXPECT_EQ(ErrorFrom([&] { Date(1969, 12, 31, 23, 59, 59); }),
              "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    struct Case {
        const char* builtin;
        double date;
        double expected;
    } cases[] = {
        {"date_get_week", Date(2024, 1, 6), 0},
        {"date_get_week", Date(2024, 1, 7), 1},
        {"date_get_day_of_year", Date(2024, 1, 1), 1},
        {"date_get_day_of_year", Date(2024, 12, 31), 366},
        {"date_get_hour_of_year", Date(2024, 1, 1, 5), 5},
        {"date_get_minute_of_year", Date(2024, 1, 2, 1, 2), 24 * 60 + 62},
        {"date_get_second_of_year", Date(2023, 1, 1, 0, 1, 5), 65},
        {"date_get_year", Date(2024, 2, 29), 2024},
        {"date_get_month", Date(2024, 2, 29), 2},
        {"date_get_day", Date(2024, 2, 29), 29},
        {"date_get_weekday", Date(2024, 2, 29), 4},
        {"date_get_second", Date(2024, 2, 29, 1, 2, 3), 3},
        {"date_days_in_month", Date(2000, 2, 10), 29},
        {"date_days_in_month", Date(2024, 2, 10), 29},
        {"date_days_in_month", Date(2100, 2, 10), 28},
        {"date_days_in_year", Date(2100, 5, 1), 365},
        {"date_leap_year", Date(2000, 5, 1), 1},
        {"date_get_month", Real("date_inc_month", {R(Date(2023, 1, 31)), R(1)}), 3},
        {"date_get_day", Real("date_inc_month", {R(Date(2023, 1, 31)), R(1)}), 3},
        {"date_get_day", Real("date_inc_month", {R(Date(2024, 1, 31)), R(1)}), 2},
        {"date_get_year", Real("date_inc_week", {R(Date(2023, 12, 28)), R(1)}), 2024},
        {"date_get_hour", Real("date_inc_minute", {R(Date(2024, 1, 1, 23, 30)), R(45)}), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Of(c.builtin, c.date), c.expected) << c.builtin << " " << c.date;

    EXPECT_NEAR(Of("date_month_span", 40000, 40000 + 365.25), 12, 1e-12);
    EXPECT_DOUBLE_EQ(Of("date_hour_span", 2, 1.5), 12);
    double morning = Date(2024, 5, 5, 8), evening = Date(2024, 5, 5, 20);
    EXPECT_EQ(Of("date_compare_date", morning, evening), 0);
    EXPECT_EQ(Of("date_compare_datetime", morning, evening), -1);
    EXPECT_EQ(Of("date_compare_time", evening, Date(2030, 1, 1, 9)), 1);
    EXPECT_EQ(Of("date_compare_datetime", NAN, 1), -1);
    EXPECT_DOUBLE_EQ(Of("date_time_of", Date(2024, 5, 5, 6)), 25569 + 0.25 + kHalfSecond);
    EXPECT_DOUBLE_EQ(Of("date_date_of", evening), Date(2024, 5, 5));

    struct Valid {
        int y, mo, d, h, mi, s;
        double expected;
    } valid[] = {{2023, 2, 29, 0, 0, 0, 0}, {2024, 2, 29, 23, 59, 59, 1}, {1969, 6, 1, 0, 0, 0, 0},
                 {2024, 13, 1, 0, 0, 0, 0}, {2024, 4, 31, 0, 0, 0, 0},   {2024, 4, 30, 24, 0, 0, 0}};
    for (const Valid& v : valid)
        EXPECT_EQ(Real("date_valid_datetime", {R(v.y), R(v.mo), R(v.d), R(v.h), R(v.mi), R(v.s)}), v.expected) << v.y;

    Call("date_datetime_string", {R(Date(1970, 1, 2, 3, 4, 5))});
    EXPECT_STREQ(RValue_StringOrEmpty(&result.v), "Fri Jan  2 03:04:05 1970");
}

TEST_F(MiscDateTest, DatesOutsideTheRangeGiveNoFields) {
    const double before = 25569 - 1, after = 25569 + 32535216000.0 / 86400 + 1, nan = NAN;
    for (double d : {before, after, nan}) {
        EXPECT_EQ(Of("date_get_year", d), -1);
        EXPECT_EQ(Of("date_get_day_of_year", d), 0);
        EXPECT_EQ(Of("date_days_in_month", d), 0);
        EXPECT_EQ(Of("date_days_in_year", d), 365);
        EXPECT_EQ(Of("date_leap_year", d), 0);
        EXPECT_EQ(Of("date_is_today", d), 0);
        EXPECT_EQ(Real("date_inc_day", {R(d), R(1)}), -1);
        EXPECT_EQ(Of("date_date_of", d), -1);
        Call("date_time_string", {R(d)});
        EXPECT_STREQ(RValue_StringOrEmpty(&result.v), "invalid time");
    }
    EXPECT_EQ(Of("date_compare_time", before, nan), 0) << "dates with no fields compare equal";
    EXPECT_EQ(Of("date_compare_time", before, Date(2000, 1, 1)), -1) << "and before every valid time";
    EXPECT_EQ(Of("date_get_year", Date(3000, 12, 31, 23, 59, 59)), 3000);
    EXPECT_EQ(ErrorFrom([&] { Date(3001, 1, 1); }),
              "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    EXPECT_EQ(ErrorFrom([&] { Date(2147483647, 2147483647, 1); }),
              "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
}

TEST_F(MiscDateTest, DaylightSavingZone) {
    Zone("America/New_York");
    EXPECT_DOUBLE_EQ(Date(1970, 1, 1), 25569 + 5.0 / 24 + kHalfSecond);
    // 10 March 2024: the clocks go from 02:00 to 03:00.
    double noon = Date(2024, 3, 9, 12);
    double next = Real("date_inc_day", {R(noon), R(1)});
    EXPECT_EQ(Of("date_get_hour", next), 12) << "a day later keeps the wall time";
    EXPECT_NEAR(Of("date_hour_span", noon, next), 23, 1e-6);
    EXPECT_EQ(Of("date_get_hour", Real("date_inc_hour", {R(Date(2024, 3, 10, 1, 30)), R(1)})), 3);
    // 3 November 2024: 01:00 to 02:00 happens twice.
    double autumn = Real("date_inc_day", {R(Date(2024, 11, 2, 12)), R(1)});
    EXPECT_NEAR(Of("date_hour_span", Date(2024, 11, 2, 12), autumn), 25, 1e-6);
    EXPECT_EQ(Of("date_compare_time", autumn, Date(2024, 11, 2, 12)), 0);
    EXPECT_EQ(Of("date_get_day", Real("date_inc_month", {R(Date(2024, 10, 31, 12)), R(1)})), 1)
        << "31 October plus a month is 1 December";

    // UTC breaks the same value down five hours later.
    double evening = Date(2024, 7, 1, 20);
    Call("date_set_timezone", {R(1)});
    EXPECT_EQ(result.v.real, 0);
    EXPECT_EQ(Real("date_get_timezone", {}), 1);
    EXPECT_EQ(Of("date_get_hour", evening), 0);
    EXPECT_EQ(Of("date_get_day", evening), 2);
    double nowUtc = Real("date_current_datetime", {});
    Call("date_set_timezone", {R(0)});
    EXPECT_EQ(Real("date_get_timezone", {}), 0);
    EXPECT_NEAR(Real("date_current_datetime", {}), nowUtc, 2.0 / 86400) << "now does not depend on the zone";
    EXPECT_EQ(Of("date_is_today", Real("date_current_datetime", {})), 1);
}

TEST_F(MiscDateTest, AlarmsOfTheCaller) {
    int32_t object = DefineObject("obj_alarm");
    CInstance* instance = NewInstance(100030, object);
    Call("alarm_set", {R(3), R(10)}, instance);
    EXPECT_EQ(Real("alarm_get", {R(3)}, instance), 10);
    Call("alarm_set", {R(12), R(10)}, instance);
    EXPECT_EQ(Real("alarm_get", {R(12)}, instance), -1);
    EXPECT_EQ(Real("alarm_get", {R(-1)}, instance), -1);
    RValue* s = NewStruct();
    auto* structSelf = reinterpret_cast<CInstance*>(s->obj);
    EXPECT_EQ(ErrorFrom([&] { Call("alarm_get", {R(0)}, structSelf); }), "alarm_get() can only be called from an instance\n");
    EXPECT_EQ(ErrorFrom([&] { Call("alarm_set", {R(0), R(1)}, structSelf); }),
              "alarm_set() can only be called from an instance\n");
    EXPECT_EQ(ErrorFrom([&] { Call("alarm_set", {R(0), R(1)}); }), "alarm_set() can only be called from an instance\n");
}
