#pragma once
// The built-ins of the maths unit, by family, as the registration lists them.
#include "Files/Function/Function_Math_Internal.h"

namespace mathfn {
KW_BUILTIN(F_random);
KW_BUILTIN(F_random_range);
KW_BUILTIN(F_irandom);
KW_BUILTIN(F_irandom_range);
KW_BUILTIN(F_random_set_seed);
KW_BUILTIN(F_random_get_seed);
KW_BUILTIN(F_randomize);
KW_BUILTIN(F_abs);
KW_BUILTIN(F_round);
KW_BUILTIN(F_floor);
KW_BUILTIN(F_ceil);
KW_BUILTIN(F_sign);
KW_BUILTIN(F_frac);
KW_BUILTIN(F_sqrt);
KW_BUILTIN(F_sqr);
KW_BUILTIN(F_exp);
KW_BUILTIN(F_ln);
KW_BUILTIN(F_log2);
KW_BUILTIN(F_log10);
KW_BUILTIN(F_sin);
KW_BUILTIN(F_cos);
KW_BUILTIN(F_tan);
KW_BUILTIN(F_arcsin);
KW_BUILTIN(F_arccos);
KW_BUILTIN(F_arctan);
KW_BUILTIN(F_arctan2);
KW_BUILTIN(F_dsin);
KW_BUILTIN(F_dcos);
KW_BUILTIN(F_dtan);
KW_BUILTIN(F_darcsin);
KW_BUILTIN(F_darccos);
KW_BUILTIN(F_darctan);
KW_BUILTIN(F_darctan2);
KW_BUILTIN(F_degtorad);
KW_BUILTIN(F_radtodeg);
KW_BUILTIN(F_power);
KW_BUILTIN(F_logn);
KW_BUILTIN(F_min);
KW_BUILTIN(F_max);
KW_BUILTIN(F_mean);
KW_BUILTIN(F_median);
KW_BUILTIN(F_choose);
KW_BUILTIN(F_clamp);
KW_BUILTIN(F_lerp);
KW_BUILTIN(F_point_distance);
KW_BUILTIN(F_point_direction);
KW_BUILTIN(F_lengthdir_x);
KW_BUILTIN(F_lengthdir_y);
KW_BUILTIN(F_point_distance_3d);
KW_BUILTIN(F_dot_product);
KW_BUILTIN(F_dot_product_normalised);
KW_BUILTIN(F_dot_product_3d);
KW_BUILTIN(F_dot_product_3d_normalised);
KW_BUILTIN(F_math_set_epsilon);
KW_BUILTIN(F_math_get_epsilon);
KW_BUILTIN(F_angle_difference);
}  // namespace mathfn

namespace stringfn {
KW_BUILTIN(F_string);
KW_BUILTIN(F_string_internal);
KW_BUILTIN(F_string_format);
KW_BUILTIN(F_string_length);
KW_BUILTIN(F_string_pos);
KW_BUILTIN(F_string_pos_ext);
KW_BUILTIN(F_string_last_pos);
KW_BUILTIN(F_string_last_pos_ext);
KW_BUILTIN(F_string_copy);
KW_BUILTIN(F_string_char_at);
KW_BUILTIN(F_string_ord_at);
KW_BUILTIN(F_string_byte_length);
KW_BUILTIN(F_string_byte_at);
KW_BUILTIN(F_string_set_byte_at);
KW_BUILTIN(F_string_delete);
KW_BUILTIN(F_string_insert);
KW_BUILTIN(F_string_repeat);
KW_BUILTIN(F_string_replace);
KW_BUILTIN(F_string_replace_all);
KW_BUILTIN(F_string_count);
KW_BUILTIN(F_string_ext);
KW_BUILTIN(F_string_starts_with);
KW_BUILTIN(F_string_ends_with);
}  // namespace stringfn
