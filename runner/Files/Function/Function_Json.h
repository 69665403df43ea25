#pragma once
// JSON over json-c: the converters between script values and JSON object trees, the text forms
// of ds_maps, and the json_* built-ins. Values JSON cannot carry (NaN, infinities, int64 past a
// double's exact range, references) travel as strings of special forms and come back as values.
#include <cstdint>

struct RValue;
struct json_object;

// Whether json_parse refuses text after the value. On until the game's options say otherwise.
extern bool StrictJsonParsing;
// The text of the last parse error.
extern const char* g_JsonLastError;

// A new JSON tree for a value (null for JSON null); key is the name the value sits under, for
// the json_stringify filter. The caller releases the tree with json_object_put.
json_object* ValueToJsonObject(const char* key, const RValue* value);
// result (released first) becomes the script value of a JSON tree, revived under key.
void JsonObjectToValue(RValue* result, const char* key, json_object* json);
// Parses text with the current call settings; false (g_JsonLastError set) where json_parse
// raises. A null text gives undefined and true.
bool JsonParseText(RValue* result, const char* text);
// *text (a memory-manager block, freed first) becomes the spaced JSON text of the map; nothing
// when the map does not exist.
void DsMapToJsonText(int32_t map, char** text);
// Parses text into a new ds_map (map < 0; its index is returned) or into the existing map
// (-1 is returned). A parse error, or JSON that is not an object, gives -1.
int32_t DsMapFromJsonText(const char* text, int32_t map);

// result (released first) becomes the JSON text of value, pretty (new lines and indentation)
// when asked; the direct form of the built-in, used by the -jsonErrors report.
void json_stringify(RValue* result, const RValue* value, bool pretty);

