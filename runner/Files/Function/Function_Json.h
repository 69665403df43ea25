#pragma once
// JSON text of script values.
struct RValue;

// result (released first) becomes the JSON text of value; `pretty` indents nested members.
void json_stringify(RValue* result, const RValue* value, bool pretty);
