// Dates as reals counting days from 1899-12-30 (the fraction is the time of day), broken down
// and composed through the C library in local time or UTC, and the alarms of the caller.
//
// The C library here handles times before 1970 and far past the year 3000; the range of dates
// the built-ins accept is fixed here instead: seconds 0 (1970-01-01 00:00:00 UTC) up to
// kLastSecond (3000-12-31 23:59:59 UTC). Outside it nothing is broken down, and a composed
// time outside it is -1.
#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Function/Function_Misc_Date.h"
#include "Files/Function/Function_Misc_Internal.h"

bool g_DateUseLocalTime = true;
int64_t (*g_DateClock)() = nullptr;

namespace {

constexpr double kUnixEpochDay = 25569.0;
constexpr double kSecondsPerDay = 86400.0;
constexpr int64_t kLastSecond = 32535215999;  // 3000-12-31 23:59:59 UTC

int64_t SecondsOf(double date) {
    double t = (date - kUnixEpochDay) * kSecondsPerDay;
    // NaN and values beyond the 64-bit range fall outside the accepted range either way.
    if (!(t > -9.2e18 && t < 9.2e18)) return -1;
    return static_cast<int64_t>(t);
}

double DateOf(int64_t seconds) { return (static_cast<double>(seconds) + 0.5) / kSecondsPerDay + kUnixEpochDay; }

bool BreakDown(int64_t seconds, std::tm* out) {
    if (seconds < 0 || seconds > kLastSecond) return false;
    std::time_t t = static_cast<std::time_t>(seconds);
    return (g_DateUseLocalTime ? localtime_r(&t, out) : gmtime_r(&t, out)) != nullptr;
}

bool BreakDownDate(double date, std::tm* out) { return BreakDown(SecondsOf(date), out); }

// Fields in 64 bits, so that adding an amount cannot overflow before the range check.
struct Fields {
    int64_t year, month, day, hour, minute, second;  // year - 1900, month 0..11
};

Fields FieldsOf(const std::tm& tm) { return {tm.tm_year, tm.tm_mon, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec}; }

int64_t Compose(const Fields& f) {
    const int64_t values[] = {f.year, f.month, f.day, f.hour, f.minute, f.second};
    for (int64_t v : values)
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return -1;
    std::tm tm{};
    tm.tm_year = static_cast<int>(f.year);
    tm.tm_mon = static_cast<int>(f.month);
    tm.tm_mday = static_cast<int>(f.day);
    tm.tm_hour = static_cast<int>(f.hour);
    tm.tm_min = static_cast<int>(f.minute);
    tm.tm_sec = static_cast<int>(f.second);
    tm.tm_isdst = -1;
    std::time_t t = g_DateUseLocalTime ? std::mktime(&tm) : timegm(&tm);
    if (t < 0 || static_cast<int64_t>(t) > kLastSecond) return -1;
    return static_cast<int64_t>(t);
}

bool IsLeap(int64_t year) { return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0); }

int32_t MonthLength(int64_t year, int32_t month) {  // month 1..12
    static const int32_t kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kLengths[month - 1];
}

// Day of the year, 1 January being 1.
int64_t DayOfYear(const std::tm& tm) {
    int64_t year = static_cast<int64_t>(tm.tm_year) + 1900;
    int64_t days = 0;
    for (int32_t m = 1; m < tm.tm_mon + 1; ++m) days += MonthLength(year, m);
    return days + tm.tm_mday;
}

int64_t WallClock() { return g_DateClock ? g_DateClock() : static_cast<int64_t>(std::time(nullptr)); }

double Now() { return DateOf(WallClock()); }

// The built-ins below all read their own arguments; missing ones read as undefined and raise
// the argument-type error.
#define KW_DATE(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
#define KW_DATE_ARGS(n) \
    (void)self, (void)other; \
    KW_ARGS(n)

KW_DATE(F_date_current_datetime) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, Now());
}

KW_DATE(F_date_create_datetime) {
    KW_DATE_ARGS(6);
    int64_t year = static_cast<int64_t>(Arg_GetInt32(args, 0)) - 1900;
    Fields f{year < 0 ? 0 : year, static_cast<int64_t>(Arg_GetInt32(args, 1)) - 1, Arg_GetInt32(args, 2),
             Arg_GetInt32(args, 3), Arg_GetInt32(args, 4), Arg_GetInt32(args, 5)};
    int64_t t = Compose(f);
    if (t == -1) {
        RaiseRuntimeError("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
        return;
    }
    RValue_AssignReal(&result, DateOf(t));
}

KW_DATE(F_date_valid_datetime) {
    KW_DATE_ARGS(6);
    int64_t year = Arg_GetInt32(args, 0), month = Arg_GetInt32(args, 1), day = Arg_GetInt32(args, 2);
    int64_t hour = Arg_GetInt32(args, 3), minute = Arg_GetInt32(args, 4), second = Arg_GetInt32(args, 5);
    bool valid = year >= 1970 && month >= 1 && month <= 12 && day >= 1 &&
                 day <= MonthLength(year, static_cast<int32_t>(month)) && hour >= 0 && hour <= 23 && minute >= 0 &&
                 minute <= 59 && second >= 0 && second <= 59;
    RValue_AssignReal(&result, valid ? 1 : 0);
}

enum Part { YEAR, MONTH, WEEK, DAY, HOUR, MINUTE, SECOND, WEEKDAY };

// Breaks the date down, lets `change` edit the fields and composes them again (a failed compose
// is converted as it is); -1 when the date cannot be broken down.
template <typename Change>
double Recompose(double date, Change change) {
    std::tm tm{};
    if (!BreakDownDate(date, &tm)) return -1;
    Fields f = FieldsOf(tm);
    change(f);
    return DateOf(Compose(f));
}

template <Part P>
KW_DATE(F_date_inc) {
    KW_DATE_ARGS(2);
    const double date = Arg_GetReal(args, 0);
    const int64_t amount = Arg_GetInt32(args, 1);
    RValue_AssignReal(&result, Recompose(date, [amount](Fields& f) {
                          switch (P) {
                          case YEAR: f.year += amount; break;
                          case MONTH: f.month += amount; break;
                          case WEEK: f.day += 7 * amount; break;
                          case DAY: f.day += amount; break;
                          case HOUR: f.hour += amount; break;
                          case MINUTE: f.minute += amount; break;
                          default: f.second += amount; break;
                          }
                      }));
}

template <Part P>
KW_DATE(F_date_get) {
    KW_DATE_ARGS(1);
    std::tm tm{};
    double part = -1;
    if (BreakDownDate(Arg_GetReal(args, 0), &tm)) {
        switch (P) {
        case YEAR: part = tm.tm_year + 1900.0; break;
        case MONTH: part = tm.tm_mon + 1; break;
        case WEEK: part = std::floor(static_cast<double>(DayOfYear(tm)) / 7); break;
        case DAY: part = tm.tm_mday; break;
        case HOUR: part = tm.tm_hour; break;
        case MINUTE: part = tm.tm_min; break;
        case SECOND: part = tm.tm_sec; break;
        default: part = tm.tm_wday; break;
        }
    }
    RValue_AssignReal(&result, part);
}

template <Part P>
KW_DATE(F_date_of_year) {
    KW_DATE_ARGS(1);
    std::tm tm{};
    double count = 0;
    if (BreakDownDate(Arg_GetReal(args, 0), &tm)) {
        int64_t doy = DayOfYear(tm);
        int64_t hours = (doy - 1) * 24 + tm.tm_hour;
        int64_t minutes = hours * 60 + tm.tm_min;
        switch (P) {
        case DAY: count = static_cast<double>(doy); break;
        case HOUR: count = static_cast<double>(hours); break;
        case MINUTE: count = static_cast<double>(minutes); break;
        default: count = static_cast<double>(minutes * 60 + tm.tm_sec); break;
        }
    }
    RValue_AssignReal(&result, count);
}

template <Part P>
KW_DATE(F_date_span) {
    KW_DATE_ARGS(2);
    // Multiplied by the nearest double of each factor, as the spans are defined.
    static const double kFactors[] = {1 / 365.25, 12 / 365.25, 1.0 / 7, 1, 24, 1440, 86400};
    double span = std::fabs(Arg_GetReal(args, 0) - Arg_GetReal(args, 1));
    RValue_AssignReal(&result, span * kFactors[P]);
}

int32_t Order(double a, double b) { return a == b ? 0 : a > b ? 1 : -1; }

KW_DATE(F_date_compare_datetime) {
    KW_DATE_ARGS(2);
    RValue_AssignReal(&result, Order(Arg_GetReal(args, 0), Arg_GetReal(args, 1)));
}

KW_DATE(F_date_compare_date) {
    KW_DATE_ARGS(2);
    double a = std::trunc(Arg_GetReal(args, 0)), b = std::trunc(Arg_GetReal(args, 1));
    RValue_AssignReal(&result, Order(a, b));
}

// Seconds into the day; -1 for a date that cannot be broken down, so that such dates come
// before every valid time and equal each other.
double SecondOfDay(double date) {
    std::tm tm{};
    if (!BreakDownDate(date, &tm)) return -1;
    return (tm.tm_hour * 60.0 + tm.tm_min) * 60.0 + tm.tm_sec;
}

KW_DATE(F_date_compare_time) {
    KW_DATE_ARGS(2);
    RValue_AssignReal(&result, Order(SecondOfDay(Arg_GetReal(args, 0)), SecondOfDay(Arg_GetReal(args, 1))));
}

KW_DATE(F_date_date_of) {
    KW_DATE_ARGS(1);
    RValue_AssignReal(&result, Recompose(Arg_GetReal(args, 0), [](Fields& f) { f.hour = f.minute = f.second = 0; }));
}

KW_DATE(F_date_time_of) {
    KW_DATE_ARGS(1);
    RValue_AssignReal(&result, Recompose(Arg_GetReal(args, 0), [](Fields& f) {
                          f.year = 70;
                          f.month = 0;
                          f.day = 1;
                      }));
}

template <char Conversion>
KW_DATE(F_date_string) {
    KW_DATE_ARGS(1);
    std::tm tm{};
    if (!BreakDownDate(Arg_GetReal(args, 0), &tm)) {
        RValue_SetString(&result, "invalid time");
        return;
    }
    // The process's time locale (the user's), set at start-up; the result is UTF-8.
    const char format[] = {'%', Conversion, '\0'};
    char text[1024];
    size_t n = std::strftime(text, sizeof text, format, &tm);
    text[n < sizeof text ? n : 0] = '\0';
    RValue_SetString(&result, text);
}

KW_DATE(F_date_days_in_month) {
    KW_DATE_ARGS(1);
    std::tm tm{};
    double days = 0;
    if (BreakDownDate(Arg_GetReal(args, 0), &tm)) days = MonthLength(tm.tm_year + 1900, tm.tm_mon + 1);
    RValue_AssignReal(&result, days);
}

KW_DATE(F_date_days_in_year) {
    KW_DATE_ARGS(1);
    std::tm tm{};
    bool leap = BreakDownDate(Arg_GetReal(args, 0), &tm) && IsLeap(tm.tm_year + 1900);
    RValue_AssignReal(&result, leap ? 366 : 365);
}

KW_DATE(F_date_leap_year) {
    KW_DATE_ARGS(1);
    std::tm tm{};
    bool leap = BreakDownDate(Arg_GetReal(args, 0), &tm) && IsLeap(tm.tm_year + 1900);
    RValue_AssignReal(&result, leap ? 1 : 0);
}

KW_DATE(F_date_is_today) {
    KW_DATE_ARGS(1);
    std::tm date{}, now{};
    bool today = BreakDownDate(Arg_GetReal(args, 0), &date) && BreakDownDate(Now(), &now) &&
                 date.tm_year == now.tm_year && date.tm_mon == now.tm_mon && date.tm_yday == now.tm_yday;
    RValue_AssignReal(&result, today ? 1 : 0);
}

KW_DATE(F_date_set_timezone) {
    KW_DATE_ARGS(1);
    g_DateUseLocalTime = Arg_GetInt32(args, 0) == 0;
    RValue_AssignReal(&result, 0);
}

KW_DATE(F_date_get_timezone) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, g_DateUseLocalTime ? 0 : 1);
}

// Table order fixes each name's built-in index.
const miscfn::NamedBuiltin kDateRows[] = {
    {"date_current_datetime", F_date_current_datetime, 0},
    {"date_create_datetime", F_date_create_datetime, 6},
    {"date_valid_datetime", F_date_valid_datetime, 6},
    {"date_inc_year", F_date_inc<YEAR>, 2},
    {"date_inc_month", F_date_inc<MONTH>, 2},
    {"date_inc_week", F_date_inc<WEEK>, 2},
    {"date_inc_day", F_date_inc<DAY>, 2},
    {"date_inc_hour", F_date_inc<HOUR>, 2},
    {"date_inc_minute", F_date_inc<MINUTE>, 2},
    {"date_inc_second", F_date_inc<SECOND>, 2},
    {"date_get_year", F_date_get<YEAR>, 1},
    {"date_get_month", F_date_get<MONTH>, 1},
    {"date_get_week", F_date_get<WEEK>, 1},
    {"date_get_day", F_date_get<DAY>, 1},
    {"date_get_hour", F_date_get<HOUR>, 1},
    {"date_get_minute", F_date_get<MINUTE>, 1},
    {"date_get_second", F_date_get<SECOND>, 1},
    {"date_get_weekday", F_date_get<WEEKDAY>, 1},
    {"date_get_day_of_year", F_date_of_year<DAY>, 1},
    {"date_get_hour_of_year", F_date_of_year<HOUR>, 1},
    {"date_get_minute_of_year", F_date_of_year<MINUTE>, 1},
    {"date_get_second_of_year", F_date_of_year<SECOND>, 1},
    {"date_year_span", F_date_span<YEAR>, 2},
    {"date_month_span", F_date_span<MONTH>, 2},
    {"date_week_span", F_date_span<WEEK>, 2},
    {"date_day_span", F_date_span<DAY>, 2},
    {"date_hour_span", F_date_span<HOUR>, 2},
    {"date_minute_span", F_date_span<MINUTE>, 2},
    {"date_second_span", F_date_span<SECOND>, 2},
    {"date_compare_datetime", F_date_compare_datetime, 2},
    {"date_compare_date", F_date_compare_date, 2},
    {"date_compare_time", F_date_compare_time, 2},
    {"date_date_of", F_date_date_of, 1},
    {"date_time_of", F_date_time_of, 1},
    {"date_datetime_string", F_date_string<'c'>, 1},
    {"date_date_string", F_date_string<'x'>, 1},
    {"date_time_string", F_date_string<'X'>, 1},
    {"date_days_in_month", F_date_days_in_month, 1},
    {"date_days_in_year", F_date_days_in_year, 1},
    {"date_leap_year", F_date_leap_year, 1},
    {"date_is_today", F_date_is_today, 1},
    {"date_set_timezone", F_date_set_timezone, 1},
    {"date_get_timezone", F_date_get_timezone, 0},
};
static_assert(sizeof kDateRows / sizeof kDateRows[0] == 43, "43 date built-ins");

// The caller's instance, or null after raising the message (errors suppressed).
CInstance* AlarmOwner(CInstance* self, const char* message) {
    if (self && self->m_objectKind == OBJECT_KIND_INSTANCE) return self;
    RaiseRuntimeErrorText(message);
    return nullptr;
}

}  // namespace

void GetCurrentDateTime(std::tm* out) {
    *out = std::tm{};
    BreakDown(WallClock(), out);
}

namespace miscfn {

const NamedBuiltin* DateBuiltins(int32_t* count) {
    *count = static_cast<int32_t>(sizeof kDateRows / sizeof kDateRows[0]);
    return kDateRows;
}

KW_BUILTIN(F_alarm_get) {
    (void)other;
    KW_ARGS(1);
    CInstance* instance = AlarmOwner(self, "alarm_get() can only be called from an instance\n");
    if (!instance) return;
    RValue_AssignReal(&result, instance->GetAlarm(Arg_GetInt32(args, 0)));
}

KW_BUILTIN(F_alarm_set) {
    (void)result, (void)other;
    KW_ARGS(2);
    CInstance* instance = AlarmOwner(self, "alarm_set() can only be called from an instance\n");
    if (!instance) return;
    int32_t n = Arg_GetInt32(args, 0);
    int32_t steps = Arg_GetInt32(args, 1);
    instance->SetAlarm(n, steps);
}

}  // namespace miscfn
