# Emits one header of named index constants per manifest file:
#   cmake -DMANIFEST=<objects.tsv> -DKIND=object -DTYPE=ObjectId -DOUT=<Game_Asset_object.h> -P AssetIndex.cmake
# Rows are "index<TAB>name<TAB>..."; the first line names the columns.
file(STRINGS ${MANIFEST} _lines)
list(POP_FRONT _lines)
set(_text "#pragma once\n// Generated from ${KIND}s.tsv of the asset manifest; edit the manifest, not this file.\n")
string(APPEND _text "#include \"Game_Assets.h\"\n\nnamespace asset::${KIND} {\n")
set(_count 0)
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^([0-9]+)\t([A-Za-z_][A-Za-z0-9_]*)")
    string(APPEND _text "inline constexpr ${TYPE} ${CMAKE_MATCH_2}{${CMAKE_MATCH_1}};\n")
    math(EXPR _count "${_count} + 1")
  elseif(NOT _line STREQUAL "")
    message(FATAL_ERROR "${MANIFEST}: a row is not \"index<TAB>name\": ${_line}")
  endif()
endforeach()
string(APPEND _text "inline constexpr int32_t count = ${_count};\n} // namespace asset::${KIND}\n")
# Unchanged output keeps its time stamp, so that nothing recompiles.
file(CONFIGURE OUTPUT ${OUT} CONTENT "${_text}" @ONLY)
