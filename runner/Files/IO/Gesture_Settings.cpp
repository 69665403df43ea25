#include "Files/IO/Gesture_Settings.h"

#include <cmath>

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"

GestureSettings g_GestureSettings;

namespace {

void SetReal(RValue& result, double value) {
    RValue_Release(&result);
    RValue_InitReal(&result, value);
}

// Whole microseconds of a time in seconds; values no 64-bit count can hold saturate.
int64_t Microseconds(double seconds) {
    double us = std::trunc(seconds * 1000000.0);
    if (std::isnan(us)) return 0;
    if (us >= 9.2233720368547758e18) return INT64_MAX;
    if (us <= -9.2233720368547758e18) return INT64_MIN;
    return int64_t(us);
}

using TimeField = int64_t GestureSettings::*;
using FloatField = float GestureSettings::*;

template <TimeField field>
void SetTime(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc >= 1) g_GestureSettings.*field = Microseconds(Arg_GetReal(args, 0));
}
template <TimeField field>
void GetTime(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, double(g_GestureSettings.*field) / 1000000.0);
}
template <FloatField field>
void SetFloat(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc >= 1) g_GestureSettings.*field = Arg_GetFloat(args, 0);
}
template <FloatField field>
void GetFloat(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_GestureSettings.*field);
}

void F_gesture_tap_count(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc >= 1) g_GestureSettings.tapCount = Arg_GetBool(args, 0);
}
void F_gesture_get_tap_count(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetReal(result, g_GestureSettings.tapCount ? 1 : 0);
}

struct Row {
    const char* name;
    BuiltinFunction function;
    int32_t count;
};

constexpr Row kRows[] = {
    {"gesture_drag_time", SetTime<&GestureSettings::dragTime>, 1},
    {"gesture_drag_distance", SetFloat<&GestureSettings::dragDistance>, 1},
    {"gesture_flick_speed", SetFloat<&GestureSettings::flickSpeed>, 1},
    {"gesture_double_tap_time", SetTime<&GestureSettings::doubleTapTime>, 1},
    {"gesture_double_tap_distance", SetFloat<&GestureSettings::doubleTapDistance>, 1},
    {"gesture_pinch_distance", SetFloat<&GestureSettings::pinchDistance>, 1},
    {"gesture_pinch_angle_towards", SetFloat<&GestureSettings::pinchAngleTowards>, 1},
    {"gesture_pinch_angle_away", SetFloat<&GestureSettings::pinchAngleAway>, 1},
    {"gesture_rotate_time", SetTime<&GestureSettings::rotateTime>, 1},
    {"gesture_rotate_angle", SetFloat<&GestureSettings::rotateAngle>, 1},
    {"gesture_tap_count", F_gesture_tap_count, 1},
    {"gesture_get_drag_time", GetTime<&GestureSettings::dragTime>, 0},
    {"gesture_get_drag_distance", GetFloat<&GestureSettings::dragDistance>, 0},
    {"gesture_get_flick_speed", GetFloat<&GestureSettings::flickSpeed>, 0},
    {"gesture_get_double_tap_time", GetTime<&GestureSettings::doubleTapTime>, 0},
    {"gesture_get_double_tap_distance", GetFloat<&GestureSettings::doubleTapDistance>, 0},
    {"gesture_get_pinch_distance", GetFloat<&GestureSettings::pinchDistance>, 0},
    {"gesture_get_pinch_angle_towards", GetFloat<&GestureSettings::pinchAngleTowards>, 0},
    {"gesture_get_pinch_angle_away", GetFloat<&GestureSettings::pinchAngleAway>, 0},
    {"gesture_get_rotate_time", GetTime<&GestureSettings::rotateTime>, 0},
    {"gesture_get_rotate_angle", GetFloat<&GestureSettings::rotateAngle>, 0},
    {"gesture_get_tap_count", F_gesture_get_tap_count, 0},
};

}  // namespace

void Gesture_RegisterBuiltins() {
    for (const Row& r : kRows) Function_Add(r.name, r.function, r.count, false);
}
