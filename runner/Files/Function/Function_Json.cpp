#include "Files/Function/Function_Json.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Platform/MemoryManager.h"

// The writer of the core library's JSON built-ins arrives with them; this one covers what the
// error path prints: numbers, strings, bools, arrays and structs with named members.
namespace {

void Quote(std::string& out, const char* text) {
    out += '"';
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        switch (*p) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (*p < 0x20) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", *p);
                out += escape;
            } else {
                out += static_cast<char>(*p);
            }
        }
    }
    out += '"';
}

void Newline(std::string& out, bool pretty, int depth) {
    if (!pretty) return;
    out += '\n';
    out.append(static_cast<size_t>(depth) * 2, ' ');
}

void Number(std::string& out, double d) {
    char text[64];
    if (std::isnan(d)) out += "NaN";
    else if (std::isinf(d)) out += d < 0 ? "-Infinity" : "Infinity";
    else if (d == 0.0) out += "0";
    else out += NumberToText(text, d, 0, sizeof text) ? text : "0";
}

void Write(std::string& out, const RValue* v, bool pretty, int depth);

void WriteObject(std::string& out, VXObjectBase* object, bool pretty, int depth) {
    if (Stringify_IsVisited(object)) {
        Quote(out, "Warning: recursive struct found");
        return;
    }
    Stringify_PushVisited(object);
    out += '{';
    bool first = true;
    if (MemberMap* map = object->m_members) {
        for (int32_t i = 0; i < map->capacity; ++i) {
            const MemberMapEntry& e = map->entries[i];
            if (e.hash == 0 || !e.value || RValue_Kind(e.value) == VALUE_UNSET) continue;
            const char* name = Variable_GetName(e.key);
            if (!name) continue;
            if (!first) out += ',';
            first = false;
            Newline(out, pretty, depth + 1);
            Quote(out, name);
            out += pretty ? ": " : ":";
            Write(out, e.value, pretty, depth + 1);
        }
    }
    if (!first) Newline(out, pretty, depth);
    out += '}';
    Stringify_PopVisited(object);
}

void Write(std::string& out, const RValue* v, bool pretty, int depth) {
    switch (RValue_Kind(v)) {
    case VALUE_REAL: Number(out, v->real); break;
    case VALUE_INT32: out += std::to_string(v->v32); break;
    case VALUE_INT64: out += std::to_string(v->v64); break;
    case VALUE_BOOL: out += v->real != 0.0 ? "true" : "false"; break;
    case VALUE_STRING: Quote(out, RValue_StringOrEmpty(v)); break;
    case VALUE_ARRAY: {
        out += '[';
        int32_t n = v->arr ? v->arr->length : 0;
        for (int32_t i = 0; i < n; ++i) {
            if (i > 0) out += ',';
            Newline(out, pretty, depth + 1);
            Write(out, &v->arr->items[i], pretty, depth + 1);
        }
        if (n > 0) Newline(out, pretty, depth);
        out += ']';
        break;
    }
    case VALUE_OBJECT:
        if (v->obj) WriteObject(out, v->obj, pretty, depth);
        else out += "null";
        break;
    case VALUE_REF: {
        char* text = RValue_PrintToNewText(v);
        Quote(out, text ? text : "");
        MemoryManager_Free(text);
        break;
    }
    default: out += "null"; break;
    }
}

} // namespace

void json_stringify(RValue* result, const RValue* value, bool pretty) {
    std::string out;
    Write(out, value, pretty, 0);
    RValue_Release(result);
    result->flags = 0;
    RValue_InitUndefined(result);
    RValue_SetString(result, out.c_str());
}
