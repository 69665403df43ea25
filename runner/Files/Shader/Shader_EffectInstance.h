#pragma once
// Layer effect instances (the FX structs scripts see) and filter hosts. An instance holds its
// definition and a host: a FilterHost for filters, the constructor's struct for effects. The
// host's members are the parameter values and the callbacks ("step", "room_start", "room_end",
// "layer_begin", "layer_end", "cleanup"). Both are collector objects. Main thread only.
#include <cstdint>

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Shader/Effects_Services.h"

struct EffectInfo;
struct Shader;
struct RValue;

class EffectInstance : public VXObjectBase {
public:
    EffectInstance(VXObjectBase* host, EffectInfo* info);
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCHandBackLists* batch) override;
    void Detach() override;

    // Every parameter with a name and defaults set on the host from its defaults block.
    void SetDefaults();
    // A host member from a typed value block (EffectParameterType; samplers hold sprite names):
    // one value for count < 2, else an array of count values.
    void SetParameterFromData(const char* name, int32_t type, int32_t count, const void* values);

    // The operations behind the fx_* built-ins; each gives nothing without host or definition.
    // Only names the definition declares count as parameters (case-sensitive).
    void GetParameterNames(RValue* result);
    RValue* GetParameter(const char* name);
    // A new "EffectParameterObject" struct of copies of every parameter; null without any.
    VXObjectBase* GetParameters();
    RValue* GetMember(const char* name);
    bool SetParameter(const char* name, const RValue* value);
    bool SetParameters(VXObjectBase* values);

    VXObjectBase* host;
    EffectInfo* info;
    int32_t lastStepFrame = -1;
};

// The uniforms every filter shader may declare, in handle order.
enum FilterUniform : int32_t {
    FILTER_U_VTIME,
    FILTER_U_PTIME,
    FILTER_U_SURFACE_DIMENSIONS,
    FILTER_U_SURFACE_TEXEL_SIZE,
    FILTER_U_CAM_OFFSET,
    FILTER_U_PREMULTIPLY_ALPHA,
    FILTER_UNIFORM_COUNT
};

class FilterHost : public VXObjectBase {
public:
    FilterHost(Shader* shader, EffectInfo* info);
    ~FilterHost() override;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCHandBackLists* batch) override;

    // The six built-in uniforms, then per parameter its stage or uniform and, for samplers,
    // the "<name>Dimensions" and "<name>TexelSize" uniforms.
    void LookupUniforms();
    // The filter's drawing around its layer (the "layer_begin" and "layer_end" members).
    void LayerBegin();
    void LayerEnd();

    Shader* shader;
    EffectInfo* info;
    int32_t tempSurface = -1;
    int64_t firstStepTime = -1;
    int64_t elapsedTime = 0;
    int32_t uniforms[FILTER_UNIFORM_COUNT];
    int32_t* paramHandles = nullptr;
    int32_t* paramDimensions = nullptr;
    int32_t* paramTexelSize = nullptr;
    float savedWorld[16], savedView[16], savedProjection[16];
};

// The host behind an effect value, null when the value holds no effect instance.
VXObjectBase* EffectInstance_GetHost(const RValue* value);
// Calls the host's method member `name` with the host as self; the result is dropped. Nothing
// when there is no host or the member is not a method.
void Struct_CallMethodByName(VXObjectBase* host, const char* name, int32_t argc, RValue* args);
// A struct member by name when present (not unset); found says which.
RValue* Struct_GetMemberIfPresent(VXObjectBase* object, const char* name, bool* found);
