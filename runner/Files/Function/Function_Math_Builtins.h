#pragma once
// The built-ins of the maths unit, by family, as the registration lists them.
#include "Files/Function/Function_Math_Internal.h"

namespace typefn {
KW_BUILTIN(F_is_bool);
KW_BUILTIN(F_is_real);
KW_BUILTIN(F_is_numeric);
KW_BUILTIN(F_is_string);
KW_BUILTIN(F_is_array);
KW_BUILTIN(F_is_undefined);
KW_BUILTIN(F_is_int32);
KW_BUILTIN(F_is_int64);
KW_BUILTIN(F_is_ptr);
KW_BUILTIN(F_is_struct);
KW_BUILTIN(F_is_callable);
KW_BUILTIN(F_is_handle);
KW_BUILTIN(F_is_nan);
KW_BUILTIN(F_is_infinity);
KW_BUILTIN(F_typeof);
KW_BUILTIN(F_instanceof);
KW_BUILTIN(F_real);
KW_BUILTIN(F_bool);
KW_BUILTIN(F_int64);
KW_BUILTIN(F_ptr);
}  // namespace typefn

namespace methodfn {
KW_BUILTIN(F_is_method);
}  // namespace methodfn

namespace arrayfn {
KW_BUILTIN(F_array_length);
KW_BUILTIN(F_array_length_2d);
KW_BUILTIN(F_array_height_2d);
KW_BUILTIN(F_array_get_internal);
KW_BUILTIN(F_array_get);
KW_BUILTIN(F_array_set);
KW_BUILTIN(F_array_set_pre);
KW_BUILTIN(F_array_set_post);
KW_BUILTIN(F_array_get_2D_internal);
KW_BUILTIN(F_array_set_2D);
KW_BUILTIN(F_array_set_2D_pre);
KW_BUILTIN(F_array_set_2D_post);
KW_BUILTIN(F_array_equals);
KW_BUILTIN(F_array_create);
KW_BUILTIN(F_array_copy);
KW_BUILTIN(F_array_resize);
KW_BUILTIN(F_array_push);
KW_BUILTIN(F_array_pop);
KW_BUILTIN(F_array_shift);
KW_BUILTIN(F_array_insert);
KW_BUILTIN(F_array_delete);
KW_BUILTIN(F_array_sort);
KW_BUILTIN(F_array_shuffle);
KW_BUILTIN(F_array_shuffle_ext);
KW_BUILTIN(F_array_first);
KW_BUILTIN(F_array_last);
KW_BUILTIN(F_array_create_ext);
KW_BUILTIN(F_array_find_index);
KW_BUILTIN(F_array_get_index);
KW_BUILTIN(F_array_contains);
KW_BUILTIN(F_array_contains_ext);
KW_BUILTIN(F_array_any);
KW_BUILTIN(F_array_all);
KW_BUILTIN(F_array_foreach);
KW_BUILTIN(F_array_reduce);
KW_BUILTIN(F_array_filter);
KW_BUILTIN(F_array_filter_ext);
KW_BUILTIN(F_array_map);
KW_BUILTIN(F_array_map_ext);
KW_BUILTIN(F_array_copy_while);
KW_BUILTIN(F_array_unique);
KW_BUILTIN(F_array_unique_ext);
KW_BUILTIN(F_array_reverse);
KW_BUILTIN(F_array_reverse_ext);
KW_BUILTIN(F_array_concat);
KW_BUILTIN(F_array_union);
KW_BUILTIN(F_array_intersection);
KW_BUILTIN(F_array_set_owner_internal);
}  // namespace arrayfn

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
KW_BUILTIN(F_chr);
KW_BUILTIN(F_ansi_char);
KW_BUILTIN(F_ord);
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
KW_BUILTIN(F_string_lower);
KW_BUILTIN(F_string_upper);
KW_BUILTIN(F_string_repeat);
KW_BUILTIN(F_string_letters);
KW_BUILTIN(F_string_digits);
KW_BUILTIN(F_string_lettersdigits);
KW_BUILTIN(F_string_replace);
KW_BUILTIN(F_string_replace_all);
KW_BUILTIN(F_string_count);
KW_BUILTIN(F_string_hash_to_newline);
KW_BUILTIN(F_string_ext);
KW_BUILTIN(F_string_trim_start);
KW_BUILTIN(F_string_trim_end);
KW_BUILTIN(F_string_trim);
KW_BUILTIN(F_string_starts_with);
KW_BUILTIN(F_string_ends_with);
KW_BUILTIN(F_string_split);
KW_BUILTIN(F_string_split_ext);
KW_BUILTIN(F_string_join);
KW_BUILTIN(F_string_join_ext);
KW_BUILTIN(F_string_concat);
KW_BUILTIN(F_string_concat_ext);
KW_BUILTIN(F_string_foreach);
}  // namespace stringfn
