// The display and window built-ins: each converts its arguments, calls one worker of the window
// and display layer, the frame timing or start-up, and converts the answer. Window properties
// that have no meaning here keep fixed answers and setters that do nothing.
#include <cstdint>
#include <vector>

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Graphics_Arrays.h"
#include "Files/Function/Function_Graphics_Internal.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Graphics_API/DirectX11/Graphics_DisplayM.h"
#include "Files/Graphics_API/Graphics_Port.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/Run/Run_Main.h"
#include "Win32/Kilnworks.h"
#include "Win32/Win32_Crash.h"

namespace {

using graphicsfn::Row;

// The built-ins that only answer a number from a worker.
template <auto Worker>
KW_BUILTIN(Answer) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, double(Worker()));
}

// Workers asked a yes/no question answer 1 or 0.
template <bool (*Worker)()>
KW_BUILTIN(AnswerFlag) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, Worker() ? 1.0 : 0.0);
}

template <int32_t Value>
KW_BUILTIN(Fixed) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, Value);
}

// Setters of properties the window does not have here, and window_default.
KW_BUILTIN(NoEffect) { (void)result, (void)self, (void)other, (void)argc, (void)args; }

// Setters of one integer or one bool, and of two integers.
template <void (*Worker)(int32_t)>
KW_BUILTIN(SetInt) {
    (void)result, (void)self, (void)other;
    KW_ARGS(1);
    Worker(Arg_GetInt32(args, 0));
}

template <void (*Worker)(bool)>
KW_BUILTIN(SetFlag) {
    (void)result, (void)self, (void)other;
    KW_ARGS(1);
    Worker(Arg_GetBool(args, 0));
}

template <void (*Worker)(int32_t, int32_t)>
KW_BUILTIN(SetPair) {
    (void)result, (void)self, (void)other;
    KW_ARGS(2);
    Worker(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

template <void (*Worker)()>
KW_BUILTIN(Do) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
    Worker();
}

// A view's mouse position takes the view number.
template <int32_t (*Worker)(int32_t)>
KW_BUILTIN(ViewMouse) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignReal(&result, double(Worker(Arg_GetInt32(args, 0))));
}

// Through the views, for mouse device 0.
template <int32_t (*Worker)(int32_t)>
KW_BUILTIN(ViewsMouse) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, double(Worker(0)));
}

// ---- Display ------------------------------------------------------------------------------------

KW_BUILTIN(F_display_reset) {
    (void)result, (void)self, (void)other;
    KW_ARGS(2);
    Display_SetResetAA(Arg_GetInt32(args, 0) & 0xFF);
    Display_SetResetVSync(Arg_GetBool(args, 1));
    g_DisplayResetCountdown = 1;
}

KW_BUILTIN(F_display_get_sleep_margin) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, double(uint32_t(g_SleepMargin)));
}

KW_BUILTIN(F_display_get_timing_method) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, double(g_TimingMethod));
}

void SetSleepMargin(int32_t milliseconds) { g_SleepMargin = milliseconds; }

const Row kDisplay[] = {
    {"display_get_width", Answer<Display_GetWidth>, 0},
    {"display_get_height", Answer<Display_GetHeight>, 0},
    {"display_get_frequency", Answer<Display_GetFrequency>, 0},
    {"display_get_orientation", Fixed<0>, 0},
    {"display_mouse_get_x", Answer<Display_MouseGetX>, 0},
    {"display_mouse_get_y", Answer<Display_MouseGetY>, 0},
    {"display_mouse_set", SetPair<Display_MouseSet>, 2},
    {"display_reset", F_display_reset, 2},
    {"display_get_sleep_margin", F_display_get_sleep_margin, 0},
    {"display_set_sleep_margin", SetInt<SetSleepMargin>, 1},
    {"display_get_timing_method", F_display_get_timing_method, 0},
    {"display_set_timing_method", SetInt<Run_SetTimingMethod>, 1},
    {"display_set_ui_visibility", Fixed<0>, 1},
    {"display_set_windows_alternate_sync", Fixed<0>, 1},
};

// ---- Window -------------------------------------------------------------------------------------

KW_BUILTIN(F_window_get_visible_rects) {
    (void)self, (void)other;
    KW_ARGS(4);
    std::vector<double> values;
    Window_GetVisibleRects(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2),
                           Arg_GetInt32(args, 3), values);
    Array_CreateFromRealList(&result, values.data(), int32_t(values.size()));
}

KW_BUILTIN(F_window_get_caption) {
    (void)self, (void)other, (void)argc, (void)args;
    const char* caption = Window_GetCaption();
    RValue_Release(&result);
    RValue_InitString(&result, caption ? caption : "");
}

KW_BUILTIN(F_window_set_caption) {
    (void)result, (void)self, (void)other;
    KW_ARGS(1);
    Window_SetCaption(Arg_GetString(args, 0));
}

KW_BUILTIN(F_window_set_colour) {
    (void)result, (void)self, (void)other;
    KW_ARGS(1);
    Window_SetColour(uint32_t(Arg_GetInt32(args, 0)));
}

KW_BUILTIN(F_window_set_rectangle) {
    (void)result, (void)self, (void)other;
    KW_ARGS(4);
    Window_SetRectangle(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3));
}

KW_BUILTIN(F_window_minimise) {
    (void)self, (void)other, (void)argc, (void)args;
    Window_Minimise();
    RValue_AssignUndefined(&result);
}

KW_BUILTIN(F_window_restore) {
    (void)self, (void)other, (void)argc, (void)args;
    Window_Restore();
    RValue_AssignUndefined(&result);
}

KW_BUILTIN(F_window_mouse_get_locked) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignBool(&result, Window_MouseGetLocked());
}

const Row kWindow[] = {
    {"window_get_visible_rects", F_window_get_visible_rects, 4},
    {"window_center", Do<Window_Center>, 0},
    {"window_default", NoEffect, 0},
    {"window_get_caption", F_window_get_caption, 0},
    {"window_set_caption", F_window_set_caption, 1},
    {"window_get_colour", Answer<Window_GetColour>, 0},
    {"window_get_color", Answer<Window_GetColour>, 0},
    {"window_set_colour", F_window_set_colour, 1},
    {"window_set_color", F_window_set_colour, 1},
    {"window_get_cursor", Answer<Window_GetCursor>, 0},
    {"window_set_cursor", SetInt<Window_SetCursor>, 1},
    {"window_get_fullscreen", AnswerFlag<Window_GetFullscreen>, 0},
    {"window_set_fullscreen", SetFlag<Window_SetFullscreen>, 1},
    {"window_enable_borderless_fullscreen", SetFlag<Window_EnableBorderlessFullscreen>, 1},
    {"window_get_borderless_fullscreen", AnswerFlag<Window_GetBorderlessFullscreen>, 0},
    {"window_get_showborder", AnswerFlag<Window_GetShowBorder>, 0},
    {"window_set_showborder", SetFlag<Window_SetShowBorder>, 1},
    {"window_get_width", Answer<Window_GetWidth>, 0},
    {"window_get_height", Answer<Window_GetHeight>, 0},
    {"window_get_x", Answer<Window_GetX>, 0},
    {"window_get_y", Answer<Window_GetY>, 0},
    {"window_set_position", SetPair<Window_SetPosition>, 2},
    {"window_set_size", SetPair<Window_SetSize>, 2},
    {"window_set_rectangle", F_window_set_rectangle, 4},
    {"window_set_min_width", SetInt<Window_SetMinWidth>, 1},
    {"window_set_min_height", SetInt<Window_SetMinHeight>, 1},
    {"window_set_max_width", SetInt<Window_SetMaxWidth>, 1},
    {"window_set_max_height", SetInt<Window_SetMaxHeight>, 1},
    {"window_minimise", F_window_minimise, 0},
    {"window_minimize", F_window_minimise, 0},
    {"window_restore", F_window_restore, 0},
    {"window_get_visible", Fixed<1>, 0},
    {"window_get_showicons", Fixed<0>, 0},
    {"window_get_sizeable", Fixed<0>, 0},
    {"window_get_stayontop", Fixed<0>, 0},
    {"window_set_showicons", NoEffect, 1},
    {"window_set_sizeable", NoEffect, 1},
    {"window_set_stayontop", NoEffect, 1},
    {"window_set_visible", NoEffect, 1},
    {"window_mouse_get_x", Answer<Window_MouseGetX>, 0},
    {"window_mouse_get_y", Answer<Window_MouseGetY>, 0},
    {"window_mouse_set", SetPair<Window_MouseSet>, 2},
    {"window_mouse_get_delta_x", Answer<Window_MouseGetDeltaX>, 0},
    {"window_mouse_get_delta_y", Answer<Window_MouseGetDeltaY>, 0},
    {"window_mouse_get_locked", F_window_mouse_get_locked, 0},
    {"window_mouse_set_locked", SetFlag<Window_MouseSetLocked>, 1},
    {"window_view_mouse_get_x", ViewMouse<Window_ViewMouseGetX>, 1},
    {"window_view_mouse_get_y", ViewMouse<Window_ViewMouseGetY>, 1},
    {"window_views_mouse_get_x", ViewsMouse<Window_ViewsMouseGetX>, 0},
    {"window_views_mouse_get_y", ViewsMouse<Window_ViewsMouseGetY>, 0},
    {"window_view_mouse_set", NoEffect, 3},
    {"window_views_mouse_set", NoEffect, 2},
};

}  // namespace

namespace graphicsfn {
RowList DisplayRows() { return Rows(kDisplay); }
RowList WindowRows() { return Rows(kWindow); }
}  // namespace graphicsfn
