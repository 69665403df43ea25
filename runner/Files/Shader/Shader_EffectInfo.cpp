#include "Files/Shader/Shader_EffectInfo.h"

#include <json-c/json.h>

#include <algorithm>
#include <cstring>

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Json.h"
#include "Platform/MemoryManager.h"

namespace {

size_t ValueSize(int32_t type) {
    switch (type) {
    case EFFECT_PARAM_FLOAT:
    case EFFECT_PARAM_INT: return 4;
    case EFFECT_PARAM_BOOL: return 1;
    case EFFECT_PARAM_SAMPLER: return sizeof(char*);
    default: return 0;
    }
}

void FreeBlock(int32_t type, int32_t count, void* block) {
    if (!block) return;
    if (type == EFFECT_PARAM_SAMPLER)
        for (int32_t i = 0; i < count; ++i) MemoryManager_Free(static_cast<char**>(block)[i]);
    MemoryManager_Free(block);
}

// A present member (not unset), or null.
const RValue* Member(VXObjectBase* object, const char* name) {
    const RValue* v = VXObjectBase_FindNamedMember(object, name);
    return v && RValue_Kind(v) != VALUE_UNSET ? v : nullptr;
}

// The member's text form, a memory-manager block; null when absent.
char* Text(VXObjectBase* object, const char* name) {
    const RValue* v = Member(object, name);
    return v ? RValue_PrintToNewText(v) : nullptr;
}

// Writes value i of a block; `all` says whether bool and sampler values are converted too
// (minimum and maximum blocks take only numbers).
void Store(void* block, int32_t type, int32_t i, const RValue* v, bool all) {
    switch (type) {
    case EFFECT_PARAM_FLOAT: static_cast<float*>(block)[i] = static_cast<float>(RValue_AsReal(v)); break;
    case EFFECT_PARAM_INT: static_cast<int32_t*>(block)[i] = RValue_AsInt32(v); break;
    case EFFECT_PARAM_BOOL:
        if (all) static_cast<uint8_t*>(block)[i] = RValue_AsBool(v) ? 1 : 0;
        break;
    case EFFECT_PARAM_SAMPLER:
        if (all) static_cast<char**>(block)[i] = RValue_PrintToNewText(v);
        break;
    default: break;
    }
}

// A block from the first of the keys holding an array (its first min(n, length) values), else,
// for a single value, from the first holding a scalar; null when neither.
void* ReadBlock(VXObjectBase* object, const char* const* keys, int32_t keyCount, int32_t type, int32_t n, bool single,
                bool all) {
    const size_t size = ValueSize(type);
    if (size == 0 || n <= 0) return nullptr;
    auto newBlock = [&](int32_t count) { return MemoryManager_Alloc(size * static_cast<size_t>(count), __FILE__, __LINE__, true); };
    for (int32_t k = 0; k < keyCount; ++k) {
        const RValue* v = Member(object, keys[k]);
        if (!v || RValue_Kind(v) != VALUE_ARRAY || !v->arr) continue;
        void* block = newBlock(n);
        const int32_t count = std::min(n, RValueArray_GetLength(v->arr));
        for (int32_t i = 0; i < count; ++i) Store(block, type, i, RValueArray_GetItem(v->arr, i), all);
        return block;
    }
    if (!single) return nullptr;
    for (int32_t k = keyCount - 1; k >= 0; --k) {
        const RValue* v = Member(object, keys[k]);
        if (!v || RValue_Kind(v) == VALUE_ARRAY) continue;
        void* block = newBlock(1);
        Store(block, type, 0, v, all);
        return block;
    }
    return nullptr;
}

int32_t ParameterType(const char* text) {
    if (!text) return EFFECT_PARAM_NONE;
    static const char* const kNames[] = {"float", "int", "bool", "sampler"};
    for (int32_t i = 0; i < 4; ++i)
        if (std::strcmp(text, kNames[i]) == 0) return i + 1;
    return EFFECT_PARAM_NONE;
}

void ReadOptions(EffectParameterInfo* p, const char* options) {
    if (!options || p->type != EFFECT_PARAM_SAMPLER) return;
    for (const char* piece = options;;) {
        const char* end = std::strchr(piece, '|');
        const size_t length = end ? static_cast<size_t>(end - piece) : std::strlen(piece);
        if (length == 6 && std::strncmp(piece, "repeat", 6) == 0) p->repeat = 1;
        if (length == 6 && std::strncmp(piece, "filter", 6) == 0) p->filtered = 1;
        if (!end) break;
        piece = end + 1;
    }
}

void ReadParameter(EffectParameterInfo* p, VXObjectBase* object) {
    p->name = Text(object, "name");
    p->displayName = Text(object, "displayname");
    if (const RValue* v = Member(object, "convertValueToTimeModulated")) p->timeModulation = static_cast<float>(RValue_AsReal(v));
    char* type = Text(object, "type");
    p->type = ParameterType(type);
    MemoryManager_Free(type);
    if (const RValue* v = Member(object, "elements")) p->elements = RValue_AsInt32(v);
    if (const RValue* v = Member(object, "arraysize")) p->arraySize = RValue_AsInt32(v);
    const int32_t n = EffectParameter_ValueCount(p);
    const bool single = p->elements == 1 && p->arraySize == 0;
    // Arrays: "defaults" before "default"; scalars: "default" before "defaults".
    static const char* const kDefaults[] = {"defaults", "default"};
    static const char* const kMin[] = {"min"};
    static const char* const kMax[] = {"max"};
    p->defaults = ReadBlock(object, kDefaults, 2, p->type, n, single, true);
    p->minimum = ReadBlock(object, kMin, 1, p->type, n, single, false);
    p->maximum = ReadBlock(object, kMax, 1, p->type, n, single, false);
    char* options = Text(object, "options");
    ReadOptions(p, options);
    MemoryManager_Free(options);
}

void ReadDefinition(EffectInfo* info, VXObjectBase* object) {
    info->name = Text(object, "name");
    info->displayName = Text(object, "displayname");
    char* type = Text(object, "type");
    if (type && std::strcmp(type, "filter") == 0) info->kind = EFFECT_KIND_FILTER;
    else if (type && std::strcmp(type, "effect") == 0) info->kind = EFFECT_KIND_EFFECT;
    MemoryManager_Free(type);
    if (info->kind == EFFECT_KIND_EFFECT) {
        info->target = Text(object, "scriptname");
    } else {
        const char* name = info->name ? info->name : "";
        const size_t length = std::strlen(name);
        info->target = static_cast<char*>(MemoryManager_Alloc(length + 8, __FILE__, __LINE__, false));
        std::memcpy(info->target, name, length);
        std::memcpy(info->target + length, "_shader", 8);
    }
    const RValue* list = Member(object, "parameters");
    if (!list || RValue_Kind(list) != VALUE_ARRAY || !list->arr) return;
    const int32_t length = RValueArray_GetLength(list->arr);
    info->params = static_cast<EffectParameterInfo*>(
        MemoryManager_Alloc(sizeof(EffectParameterInfo) * static_cast<size_t>(std::max(length, 1)), __FILE__, __LINE__, true));
    for (int32_t i = 0; i < length; ++i) {
        const RValue* item = RValueArray_GetItem(list->arr, i);
        if (RValue_Kind(item) != VALUE_OBJECT || !item->obj) {
            g_DebugConsole.Output("Malformed parameter in filter/effect %s\n", info->name ? info->name : "");
            continue;
        }
        ReadParameter(&info->params[info->paramCount++], item->obj);
    }
}

// Frees a json-c tree when it goes out of scope.
struct JsonTree {
    json_object* p;
    ~JsonTree() {
        if (p) json_object_put(p);
    }
};

} // namespace

int32_t EffectParameter_ValueCount(const EffectParameterInfo* p) {
    const int64_t n = static_cast<int64_t>(p->elements) * std::max(p->arraySize, 1);
    // Definitions asking for more values than any shader takes get no blocks at all.
    return n > 0 && n <= 65536 ? static_cast<int32_t>(n) : 0;
}

EffectInfo* EffectInfo_New() {
    return static_cast<EffectInfo*>(MemoryManager_Alloc(sizeof(EffectInfo), __FILE__, __LINE__, true));
}

void EffectInfo_Parse(EffectInfo* info, const char* text) {
    json_tokener_error error = json_tokener_success;
    JsonTree tree{json_tokener_parse_verbose(text ? text : "", &error)};
    if (error != json_tokener_success) {
        RaiseRuntimeError("JSON parse error");
        return;
    }
    if (!tree.p || !json_object_is_type(tree.p, json_type_object)) return;
    RValue value;
    value.flags = 0;
    RValue_InitUndefined(&value);
    JsonObjectToValue(&value, "", tree.p);
    if (RValue_Kind(&value) == VALUE_OBJECT && value.obj) ReadDefinition(info, value.obj);
    RValue_Release(&value);
}

void EffectInfo_Free(EffectInfo* info) {
    if (!info) return;
    for (int32_t i = 0; i < info->paramCount; ++i) {
        EffectParameterInfo* p = &info->params[i];
        const int32_t n = EffectParameter_ValueCount(p);
        MemoryManager_Free(p->name);
        MemoryManager_Free(p->displayName);
        FreeBlock(p->type, n, p->defaults);
        // Minimum and maximum hold no texts.
        FreeBlock(p->type == EFFECT_PARAM_SAMPLER ? EFFECT_PARAM_NONE : p->type, n, p->minimum);
        FreeBlock(p->type == EFFECT_PARAM_SAMPLER ? EFFECT_PARAM_NONE : p->type, n, p->maximum);
    }
    MemoryManager_Free(info->params);
    MemoryManager_Free(info->name);
    MemoryManager_Free(info->displayName);
    MemoryManager_Free(info->target);
    MemoryManager_Free(info);
}
