#pragma once
// Built-ins of the "File.." group that live in their own units, for its registration table.
#include "Files/Function/Function_Math_Internal.h"

KW_BUILTIN(F_ini_open_from_string);
KW_BUILTIN(F_ini_open);
KW_BUILTIN(F_ini_close);
KW_BUILTIN(F_ini_read_string);
KW_BUILTIN(F_ini_read_real);
KW_BUILTIN(F_ini_write_string);
KW_BUILTIN(F_ini_write_real);
KW_BUILTIN(F_ini_key_exists);
KW_BUILTIN(F_ini_section_exists);
KW_BUILTIN(F_ini_key_delete);
KW_BUILTIN(F_ini_section_delete);
KW_BUILTIN(F_json_encode);
KW_BUILTIN(F_json_decode);
KW_BUILTIN(F_json_stringify);
KW_BUILTIN(F_json_parse);
KW_BUILTIN(F_file_exists);
KW_BUILTIN(F_file_delete);
KW_BUILTIN(F_file_rename);
KW_BUILTIN(F_file_copy);
KW_BUILTIN(F_directory_exists);
KW_BUILTIN(F_directory_create);
KW_BUILTIN(F_directory_destroy);
KW_BUILTIN(F_file_find_first);
KW_BUILTIN(F_file_find_next);
KW_BUILTIN(F_file_find_close);
KW_BUILTIN(F_file_attributes);
KW_BUILTIN(F_filename_name);
KW_BUILTIN(F_filename_path);
KW_BUILTIN(F_filename_dir);
KW_BUILTIN(F_filename_drive);
KW_BUILTIN(F_filename_ext);
KW_BUILTIN(F_filename_change_ext);
KW_BUILTIN(F_parameter_count);
KW_BUILTIN(F_parameter_string);
KW_BUILTIN(F_environment_get_variable);
