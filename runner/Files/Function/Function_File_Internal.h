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
