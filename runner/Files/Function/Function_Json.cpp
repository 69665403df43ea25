#include "Files/Function/Function_Json.h"

#include <json-c/json.h>

#include <cinttypes>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Lookup.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Math.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Function/Function_File_Internal.h"
#include "Files/Function/Function_Math_Strings.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Platform/MemoryManager.h"

bool StrictJsonParsing = true;
const char* g_JsonLastError = "";

namespace {

// The settings of the json_stringify / json_parse call in progress.
const RValue* g_JsonStringifyFilter = nullptr;
const RValue* g_JsonParseReviver = nullptr;
bool g_JsonParseKeepStrings = false;

constexpr int kParseDepth = 128;
constexpr int kTextPlain = 0;
constexpr int kTextPretty = JSON_C_TO_STRING_PRETTY;

// Saves the three call settings and restores them on every exit, a raised script error
// included, so that nested calls see their own and nothing dangles afterwards.
struct CallSettings {
    const RValue* filter = g_JsonStringifyFilter;
    const RValue* reviver = g_JsonParseReviver;
    bool keepStrings = g_JsonParseKeepStrings;
    ~CallSettings() {
        g_JsonStringifyFilter = filter;
        g_JsonParseReviver = reviver;
        g_JsonParseKeepStrings = keepStrings;
    }
};

// Owns a tree until it is handed on, so that an error raised by a callback loses no memory.
struct JsonTree {
    json_object* p = nullptr;
    explicit JsonTree(json_object* tree = nullptr) : p(tree) {}
    ~JsonTree() { json_object_put(p); }
    JsonTree(const JsonTree&) = delete;
    JsonTree& operator=(const JsonTree&) = delete;
    json_object* Release() {
        json_object* tree = p;
        p = nullptr;
        return tree;
    }
};

// One entry of the value printer's visited set for as long as the container is converted.
struct Visit {
    const void* identity;
    explicit Visit(const void* id) : identity(id) { Stringify_PushVisited(id); }
    ~Visit() { Stringify_PopVisited(identity); }
    Visit(const Visit&) = delete;
    Visit& operator=(const Visit&) = delete;
};

// Holds the callable form of a filter or reviver argument; empty when the value is no function.
bool TakeCallable(ScopedValue& out, RValue* v) {
    if (RValue_Kind(v) == VALUE_OBJECT && v->obj && v->obj->IsMethod()) {
        RValue_Copy(&out.v, v);
        return true;
    }
    if (RValue_Kind(v) != VALUE_STRING && RValue_IsFunctionRef(v)) {
        if (RValue* method = Arg_GetCallable(v, 0, nullptr, nullptr)) {
            RValue_Copy(&out.v, method);
            return true;
        }
    }
    return false;
}

// Calls the filter or reviver with (key, value), self the global object; result replaces value.
void CallWithKey(const RValue* callable, const char* key, RValue* value) {
    Locals<2> call;
    RValue_SetString(call[0], key);
    RValue_Copy(call[1], value);
    ScopedValue out;
    auto* global = reinterpret_cast<CInstance*>(GlobalObject);
    Method_Call(global, global, &out.v, callable, 2, call[0]);
    RValue_Release(value);
    RValue_Copy(value, &out.v);
}

char* NewText(const char* text) {
    size_t length = std::strlen(text);
    auto* block = static_cast<char*>(MemoryManager_Alloc(length + 1, "Files/Function/Function_Json", __LINE__, false));
    if (block) std::memcpy(block, text, length + 1);
    return block;
}

// The key of element i for a callback; only a filter or reviver reads it, so without one it
// stays empty and costs nothing.
struct ElementKey {
    char text[16] = "";
    ElementKey(int32_t i, const RValue* callback) {
        if (callback) std::snprintf(text, sizeof text, "%d", i);
    }
};

// ---- Values to JSON ---------------------------------------------------------------------------

// The type name of a reference tag, empty when the table does not know it.
const char* RefTypeName(int32_t tag) {
    for (const RefTypeEntry& e : RefTypeTable)
        if (e.name && e.tag == tag) return e.name;
    return "";
}

int32_t TagFamily(int32_t tag) { return static_cast<int32_t>(static_cast<uint32_t>(tag) >> 24); }

json_object* ReferenceString(const RValue* v) {
    int32_t tag = Ref_Tag(v->v64);
    int32_t index = Ref_Index(v->v64);
    std::string text = "@ref ";
    text.append(RefTypeName(tag));
    switch (TagFamily(tag)) {
    case 0x01: {
        const char* name = Asset_GetName(index, tag & 0xFFFFFF);
        text.append("(").append(name ? name : "-1").append(")");
        break;
    }
    case 0x02:
    case 0x04:
    case 0x08: {
        char number[24];
        std::snprintf(number, sizeof number, "(%d)", index);
        text.append(number);
        break;
    }
    default: break;
    }
    return json_object_new_string(text.c_str());
}

json_object* Int64ToJson(int64_t v) {
    if (v >= -2147483647 && v <= 2147483646) return json_object_new_int64(v);
    double d = static_cast<double>(v);
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && static_cast<int64_t>(d) == v)
        return json_object_new_double(d);
    char text[48];
    std::snprintf(text, sizeof text, "@i64@%llx$i64$", static_cast<unsigned long long>(v));
    return json_object_new_string(text);
}

json_object* RealToJson(double d) {
    if (std::isnan(d)) return json_object_new_string("@@nan$$");
    if (std::isinf(d)) return json_object_new_string(d > 0 ? "@@infinity$$" : "@@-infinity$$");
    return json_object_new_double(d);
}

// The index a marked data-structure entry holds.
int32_t MarkedIndex(const RValue* v) {
    switch (RValue_Kind(v)) {
    case VALUE_REAL: return std::isfinite(v->real) ? static_cast<int32_t>(v->real) : -1;
    case VALUE_INT32: return v->v32;
    case VALUE_INT64: return static_cast<int32_t>(v->v64);
    default: return -1;
    }
}

json_object* DsMapToJsonObject(const CDS_Map* map);

json_object* DsListToJsonArray(const CDS_List* list) {
    JsonTree array(json_object_new_array());
    for (int32_t i = 0; i < list->Size(); ++i) {
        ElementKey key(i, g_JsonStringifyFilter);
        json_object_array_add(array.p, ValueToJsonObject(key.text, list->GetItem(i)));
    }
    return array.Release();
}

json_object* ConvertValue(const RValue* v) {
    if (v->kind & (DS_MARK_MAP | DS_MARK_LIST)) {
        DsMutexLock lock;
        int32_t index = MarkedIndex(v);
        if (v->kind & DS_MARK_MAP) {
            const CDS_Map* map = g_DsMaps.Get(index);
            if (!map || Stringify_IsVisited(map)) return nullptr;
            Visit visit(map);
            return DsMapToJsonObject(map);
        }
        const CDS_List* list = g_DsLists.Get(index);
        if (!list || Stringify_IsVisited(list)) return nullptr;
        Visit visit(list);
        return DsListToJsonArray(list);
    }
    switch (RValue_Kind(v)) {
    case VALUE_REAL: return RealToJson(v->real);
    case VALUE_STRING: return json_object_new_string(RValue_StringOrEmpty(v));
    case VALUE_ARRAY: {
        RValueArray* record = v->arr;
        if (!record) return json_object_new_array();
        if (Stringify_IsVisited(record)) return nullptr;
        Visit visit(record);
        JsonTree array(json_object_new_array());
        // The length is read at each step: a filter may change the array.
        for (int32_t i = 0; i < record->length; ++i) {
            ElementKey key(i, g_JsonStringifyFilter);
            ScopedValue element;
            RValue_Copy(&element.v, &record->items[i]);
            json_object_array_add(array.p, ValueToJsonObject(key.text, &element.v));
        }
        return array.Release();
    }
    case VALUE_PTR: {
        if (!v->ptr) return nullptr;
        char text[32];
        std::snprintf(text, sizeof text, "%p", v->ptr);
        return json_object_new_string(text);
    }
    case VALUE_OBJECT: {
        if (!v->obj || Stringify_IsVisited(v->obj)) return nullptr;
        Visit visit(v->obj);
        return Struct_ToJson(v->obj);
    }
    case VALUE_INT32: return json_object_new_int(v->v32);
    case VALUE_INT64: return Int64ToJson(v->v64);
    case VALUE_BOOL: return json_object_new_boolean(v->real != 0.0);
    case VALUE_REF: return ReferenceString(v);
    default: return nullptr;
    }
}

json_object* DsMapToJsonObject(const CDS_Map* map) {
    JsonTree object(json_object_new_object());
    map->ForEach([&](const MapEntry* e) {
        std::string key =
            RValue_Kind(&e->key) == VALUE_STRING ? RValue_StringOrEmpty(&e->key) : String_TextForm(&e->key);
        json_object_object_add(object.p, key.c_str(), ValueToJsonObject(key.c_str(), &e->value));
        return true;
    });
    return object.Release();
}

// The text of a tree as a string value; json-c's buffer belongs to the tree.
void SetJsonText(RValue* result, json_object* tree, int flags) {
    RValue_SetString(result, tree ? json_object_to_json_string_ext(tree, flags) : "null");
}

// ---- JSON to values ---------------------------------------------------------------------------

void SetReference(RValue* result, int32_t tag, int32_t index) {
    RValue_Release(result);
    result->v64 = Ref_MakePayload(tag, static_cast<uint32_t>(index));
    result->kind = VALUE_REF;
}

void JsonParseRefString(RValue* result, const char* text) {
    RValue_AssignUndefined(result);
    const char* open = std::strchr(text, '(');
    if (!open) return;
    std::string type(text, static_cast<size_t>(open - text));
    int32_t tag = -1;
    for (const RefTypeEntry& e : RefTypeTable)
        if (e.name && type == e.name) {
            tag = e.tag;
            break;
        }
    if (tag == -1) return;
    const char* close = std::strchr(open + 1, ')');
    std::string argument = close ? std::string(open + 1, static_cast<size_t>(close - open - 1)) : std::string(open + 1);
    switch (TagFamily(tag)) {
    case 0x01: {
        int kind = -1;
        int index = Asset_Find(argument.c_str(), &kind);
        bool found = index >= 0 && kind == (tag & 0xFFFFFF) && Asset_GetName(index, kind);
        SetReference(result, tag, found ? index : -1);
        break;
    }
    case 0x02:
    case 0x04:
    case 0x08: {
        long long n = std::strtoll(argument.c_str(), nullptr, 10);
        auto index = static_cast<int32_t>(n);
        if (n != index || !Handle_Exists(tag, index)) index = tag == REFTAG_INSTANCE ? -4 : -1;
        SetReference(result, tag, index);
        break;
    }
    default: break;
    }
}

// The value of a JSON string: its text, or the value one of the special forms stands for.
void StringToValue(RValue* result, const char* text, bool decode) {
    if (!decode || text[0] != '@') return RValue_SetString(result, text);
    if (std::strncmp(text, "@ref ", 5) == 0) return JsonParseRefString(result, text + 5);
    size_t length = std::strlen(text);
    if (std::strncmp(text, "@i64@", 5) == 0) {
        unsigned long long bits = 0;
        if (length > 10 && std::strcmp(text + length - 5, "$i64$") == 0 && std::sscanf(text, "@i64@%llx", &bits) == 1)
            return RValue_AssignInt64(result, static_cast<int64_t>(bits));
        return RValue_SetString(result, text);
    }
    if (std::strcmp(text, "@@nan$$") == 0) return RValue_AssignReal(result, std::nan(""));
    if (std::strcmp(text, "@@infinity$$") == 0) return RValue_AssignReal(result, HUGE_VAL);
    if (std::strcmp(text, "@@-infinity$$") == 0) return RValue_AssignReal(result, -HUGE_VAL);
    RValue_SetString(result, text);
}

// The scalars both converters share: booleans as bools (or reals 1 and 0 for ds entries).
void ScalarToValue(RValue* result, json_object* json, bool decodeStrings, bool boolAsReal) {
    switch (json_object_get_type(json)) {
    case json_type_boolean:
        if (boolAsReal) RValue_AssignReal(result, json_object_get_boolean(json) ? 1 : 0);
        else RValue_AssignBool(result, json_object_get_boolean(json));
        break;
    case json_type_double: RValue_AssignReal(result, json_object_get_double(json)); break;
    case json_type_int: {
        int64_t n = json_object_get_int64(json);
        if (n > 2147483647 || n < -2147483647) RValue_AssignInt64(result, n);
        else RValue_AssignReal(result, static_cast<double>(n));
        break;
    }
    case json_type_string: StringToValue(result, json_object_get_string(json), decodeStrings); break;
    default: RValue_AssignUndefined(result); break;
    }
}

void ObjectToStruct(RValue* result, json_object* json) {
    RValue_NewStruct(result);
    InitStructObject(result);
    VXObjectBase* object = result->obj;
    json_object_object_foreach(json, name, member) {
        ScopedValue value;
        JsonObjectToValue(&value.v, name, member);
        GCContainerScope scope(object);
        object->AddNamedValue(name, &value.v, MEMBER_ATTRIBUTES_DATA);
    }
    // The members are walked in table order when written out again: laid out by key, not by
    // the order of the text, a struct written and parsed again writes the same text.
    if (object->m_members) object->m_members->Relayout();
}

void ArrayToValue(RValue* result, json_object* json) {
    RValueArray* record = RValue_MakeNewArray(result);
    if (!record) return;
    record->ownerToken = CowOwnerToken;
    GC_WriteBarrier(GC_CurrentContainer(), record->owner);
    // From the end, so that the first store gives the array its whole length at once.
    for (auto i = static_cast<int32_t>(json_object_array_length(json)) - 1; i >= 0; --i) {
        ElementKey key(i, g_JsonParseReviver);
        ScopedValue element;
        JsonObjectToValue(&element.v, key.text, json_object_array_get_idx(json, static_cast<size_t>(i)));
        RValueArray_GrowForIndex(result, &element.v, nullptr, i);
    }
}

// ---- ds_maps and ds_lists from JSON -----------------------------------------------------------

int32_t JsonObjectToNewDsMap(json_object* json);
int32_t JsonArrayToNewDsList(json_object* json);

// The entry a member or element becomes: nested maps and lists carry their marks.
void JsonToDsEntry(RValue* out, json_object* json) {
    switch (json_object_get_type(json)) {
    case json_type_null: RValue_AssignUndefined(out); break;
    case json_type_object:
        RValue_AssignReal(out, JsonObjectToNewDsMap(json));
        out->kind |= DS_MARK_MAP;
        break;
    case json_type_array:
        RValue_AssignReal(out, JsonArrayToNewDsList(json));
        out->kind |= DS_MARK_LIST;
        break;
    default: ScalarToValue(out, json, true, true); break;
    }
}

void JsonObjectFillDsMap(CDS_Map* map, json_object* json) {
    json_object_object_foreach(json, name, member) {
        ScopedValue key, value;
        RValue_SetString(&key.v, name);
        // An existing key keeps its value; nothing is made for it, so no nested map or list is
        // left behind without an owner.
        if (map->Exists(&key.v)) continue;
        JsonToDsEntry(&value.v, member);
        map->Add(&key.v, &value.v);
    }
}

void JsonArrayFillDsList(CDS_List* list, json_object* json) {
    size_t n = json_object_array_length(json);
    for (size_t i = 0; i < n; ++i) {
        ScopedValue value;
        JsonToDsEntry(&value.v, json_object_array_get_idx(json, i));
        list->Add(&value.v);
    }
}

int32_t JsonObjectToNewDsMap(json_object* json) {
    DsMutexLock lock;
    auto* map = new CDS_Map();
    JsonObjectFillDsMap(map, json);
    int32_t index = g_DsMaps.Alloc();
    g_DsMaps.items[index] = map;
    return index;
}

int32_t JsonArrayToNewDsList(json_object* json) {
    DsMutexLock lock;
    auto* list = new CDS_List();
    JsonArrayFillDsList(list, json);
    int32_t index = AllocDsListIndex();
    g_DsLists.items[index] = list;
    return index;
}

bool OnlyWhiteSpace(const char* text) {
    for (; *text; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r') return false;
    return true;
}

} // namespace

json_object* ValueToJsonObject(const char* key, const RValue* value) {
    if (!value) return nullptr;
    if (g_JsonStringifyFilter) {
        ScopedValue filtered;
        RValue_Copy(&filtered.v, value);
        CallWithKey(g_JsonStringifyFilter, key ? key : "", &filtered.v);
        return ConvertValue(&filtered.v);
    }
    return ConvertValue(value);
}

void JsonObjectToValue(RValue* result, const char* key, json_object* json) {
    switch (json_object_get_type(json)) {
    case json_type_object: ObjectToStruct(result, json); break;
    case json_type_array: ArrayToValue(result, json); break;
    default: ScalarToValue(result, json, !g_JsonParseKeepStrings, false); break;
    }
    if (g_JsonParseReviver) CallWithKey(g_JsonParseReviver, key ? key : "", result);
}

bool JsonParseText(RValue* result, const char* text) {
    RValue_AssignUndefined(result);
    if (!text) return true;
    json_tokener* tokener = json_tokener_new_ex(kParseDepth);
    if (!tokener) {
        g_JsonLastError = "out of memory";
        return false;
    }
    size_t length = std::strlen(text);
    // The terminating zero goes in too: it ends a value the text ends with, such as a number.
    JsonTree tree(json_tokener_parse_ex(tokener, text, static_cast<int>(length + 1)));
    json_tokener_error error = json_tokener_get_error(tokener);
    size_t end = json_tokener_get_parse_end(tokener);
    json_tokener_free(tokener);
    if (error != json_tokener_success) {
        g_JsonLastError = json_tokener_error_desc(error);
        return false;
    }
    if (StrictJsonParsing && end < length && !OnlyWhiteSpace(text + end)) {
        g_JsonLastError = "extra characters at the end of JSON";
        return false;
    }
    if (tree.p) JsonObjectToValue(result, "", tree.p);
    return true;
}

void DsMapToJsonText(int32_t map, char** text) {
    if (!text) return;
    DsMutexLock lock;
    const CDS_Map* source = g_DsMaps.Get(map);
    if (!source) return;
    JsonTree tree;
    {
        Visit visit(source);
        tree.p = DsMapToJsonObject(source);
    }
    MemoryManager_Free(*text);
    *text = NewText(json_object_to_json_string_ext(tree.p, JSON_C_TO_STRING_SPACED));
}

int32_t DsMapFromJsonText(const char* text, int32_t map) {
    if (!text) return -1;
    JsonTree tree(json_tokener_parse(text));
    if (!json_object_is_type(tree.p, json_type_object)) return -1;
    if (map < 0) return JsonObjectToNewDsMap(tree.p);
    DsMutexLock lock;
    if (CDS_Map* target = g_DsMaps.Get(map)) JsonObjectFillDsMap(target, tree.p);
    return -1;
}

void json_stringify(RValue* result, const RValue* value, bool pretty) {
    JsonTree tree(ValueToJsonObject("", value));
    SetJsonText(result, tree.p, pretty ? kTextPretty : kTextPlain);
}

// ---- Built-ins ----------------------------------------------------------------------------------

KW_BUILTIN(F_json_stringify) {
    (void)self, (void)other;
    if (argc < 1) return RaiseRuntimeError("json_stringify expects a parameter");
    CallSettings saved;
    bool pretty = argc > 1 && RValue_ToBool(&args[1]);
    ScopedValue filter;
    g_JsonStringifyFilter = argc > 2 && TakeCallable(filter, &args[2]) ? &filter.v : nullptr;
    ScopedValue value;
    RValue_Copy(&value.v, &args[0]);
    json_stringify(&result, &value.v, pretty);
}

KW_BUILTIN(F_json_parse) {
    (void)self, (void)other;
    if (argc < 1 || RValue_Kind(&args[0]) != VALUE_STRING)
        return RaiseRuntimeError("json_parse : expects a string argument");
    CallSettings saved;
    ScopedValue reviver;
    g_JsonParseReviver = argc > 1 && RValue_Kind(&args[1]) != VALUE_UNDEFINED && TakeCallable(reviver, &args[1])
                             ? &reviver.v
                             : nullptr;
    g_JsonParseKeepStrings = argc > 2 && RValue_ToBool(&args[2]);
    ScopedValue text;
    RValue_Copy(&text.v, &args[0]);
    ScopedValue value;
    if (!JsonParseText(&value.v, RValue_StringOrEmpty(&text.v)))
        return RaiseRuntimeError("JSON parse error : %s", g_JsonLastError);
    RValue_Release(&result);
    RValue_Copy(&result, &value.v);
}

KW_BUILTIN(F_json_encode) {
    (void)self, (void)other;
    KW_ARGS(1);
    int32_t index = RValue_Kind(&args[0]) == VALUE_REF ? Ref_Index(args[0].v64) : Arg_GetInt32(args, 0);
    bool pretty = argc > 1 && RValue_ToBool(&args[1]);
    DsMutexLock lock;
    const CDS_Map* map = g_DsMaps.Get(index);
    if (!map) return RValue_SetString(&result, "");
    JsonTree tree;
    {
        Visit visit(map);
        tree.p = DsMapToJsonObject(map);
    }
    SetJsonText(&result, tree.p, pretty ? kTextPretty : kTextPlain);
}

KW_BUILTIN(F_json_decode) {
    (void)self, (void)other;
    KW_ARGS(1);
    JsonTree wrapper;
    if (RValue_Kind(&args[0]) == VALUE_STRING) {
        const char* text = RValue_StringOrEmpty(&args[0]);
        JsonTree parsed(json_tokener_parse(text));
        if (json_object_is_type(parsed.p, json_type_object)) {
            SetReference(&result, DS_TAG_MAP, JsonObjectToNewDsMap(parsed.p));
            return;
        }
        wrapper.p = json_object_new_object();
        json_object_object_add(wrapper.p, "default", parsed.p ? parsed.Release() : json_object_new_string(text));
    } else {
        double number = Arg_GetReal(args, 0);
        wrapper.p = json_object_new_object();
        json_object_object_add(wrapper.p, "default", json_object_new_double(number));
    }
    SetReference(&result, DS_TAG_MAP, wrapper.p ? JsonObjectToNewDsMap(wrapper.p) : -1);
}
