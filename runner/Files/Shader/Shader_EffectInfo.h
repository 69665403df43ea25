#pragma once
// Definitions of layer effects: a filter (a shader drawn over the target or over one layer) or
// an effect (a constructor script whose struct supplies the callbacks), with the parameters
// scripts and the room data set on it. Read from the FEDS chunk's JSON texts, from a global
// "<name>_info" text, or made up from the name. Main thread only.
#include <cstdint>

enum EffectKind : int32_t { EFFECT_KIND_NONE = 0, EFFECT_KIND_FILTER = 1, EFFECT_KIND_EFFECT = 2 };

enum EffectParameterType : int32_t {
    EFFECT_PARAM_NONE = 0,
    EFFECT_PARAM_FLOAT = 1, // 4-byte floats
    EFFECT_PARAM_INT = 2,   // int32
    EFFECT_PARAM_BOOL = 3,  // one byte each
    EFFECT_PARAM_SAMPLER = 4, // char* sprite names, each an owned copy
};

// A value block holds elements * max(arraySize, 1) values of the parameter's type.
struct EffectParameterInfo {
    char* name;
    char* displayName;
    float timeModulation;
    int32_t type; // EffectParameterType
    int32_t elements;
    int32_t arraySize; // 0: a single entry
    void* defaults;
    void* minimum; // kept with the definition; nothing clamps to it
    void* maximum;
    uint8_t repeat;
    uint8_t filtered;
};

struct EffectInfo {
    char* name;
    char* displayName;
    char* target; // filters: the shader asset's name; effects: the constructor script's name
    int32_t kind; // EffectKind
    int32_t paramCount;
    EffectParameterInfo* params;
};

// The number of values a parameter's blocks hold.
int32_t EffectParameter_ValueCount(const EffectParameterInfo* param);
// A zero-filled record (free it with EffectInfo_Free).
EffectInfo* EffectInfo_New();
// Fills an empty record from a definition text. Text that is not JSON raises "JSON parse
// error"; JSON that is not an object leaves the record empty.
void EffectInfo_Parse(EffectInfo* info, const char* text);
// The record, its strings and its parameters' blocks.
void EffectInfo_Free(EffectInfo* info);
