#include "Files/Shader/Shader_EffectInstance.h"

#include <cstring>
#include <string>

#include "Files/Base/GC_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Base/GCObjects_Class.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics_API/DirectX11/ShaderM.h"
#include "Files/Shader/Shader_EffectInfo.h"
#include "Files/Shader/Shader_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_Timing.h"
#include "Platform/MemoryManager.h"

namespace {

// One value of a typed block as a script value.
void ValueFromBlock(RValue* out, int32_t type, const void* values, int32_t i) {
    switch (type) {
    case EFFECT_PARAM_FLOAT: RValue_InitReal(out, static_cast<const float*>(values)[i]); break;
    case EFFECT_PARAM_INT: RValue_InitInt32(out, static_cast<const int32_t*>(values)[i]); break;
    case EFFECT_PARAM_BOOL: RValue_InitInt32(out, static_cast<const uint8_t*>(values)[i] != 0 ? 1 : 0); break;
    case EFFECT_PARAM_SAMPLER: {
        const char* name = static_cast<const char* const*>(values)[i];
        RValue_InitInt32(out, name ? Sprite_Find(name) : -1);
        break;
    }
    default: RValue_InitUndefined(out); break;
    }
}

const EffectParameterInfo* Declared(const EffectInfo* info, const char* name) {
    if (!info || !name) return nullptr;
    for (int32_t i = 0; i < info->paramCount; ++i)
        if (info->params[i].name && std::strcmp(info->params[i].name, name) == 0) return &info->params[i];
    return nullptr;
}

RValue* HostMember(VXObjectBase* host, const char* name) {
    RValue* v = VXObjectBase_FindNamedMember(host, name);
    return v && RValue_Kind(v) != VALUE_UNSET ? v : nullptr;
}

// ---- The filter host's native methods (self is the host) ----

FilterHost* Filter(CInstance* self) {
    auto* object = reinterpret_cast<VXObjectBase*>(self);
    return object && object->m_objectKind == OBJECT_KIND_FILTER_HOST ? static_cast<FilterHost*>(object) : nullptr;
}

void FilterHost_Step(RValue&, CInstance* self, CInstance*, int, RValue*) {
    FilterHost* host = Filter(self);
    if (!host) return;
    const int64_t now = GetTimeMicroseconds();
    if (host->firstStepTime < 0) host->firstStepTime = now;
    else host->elapsedTime = now - host->firstStepTime;
}

void FilterHost_ForgetTempSurface(RValue&, CInstance* self, CInstance*, int, RValue*) {
    if (FilterHost* host = Filter(self)) host->tempSurface = -1;
}

void FilterHost_Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

void FilterHost_RoomEnd(RValue&, CInstance* self, CInstance*, int, RValue*) {
    FilterHost* host = Filter(self);
    if (!host) return;
    Surface_Free(host->tempSurface, false);
    host->tempSurface = -1;
}

void FilterHost_LayerBegin(RValue&, CInstance* self, CInstance*, int, RValue*) {
    if (FilterHost* host = Filter(self)) host->LayerBegin();
}

void FilterHost_LayerEnd(RValue&, CInstance* self, CInstance*, int, RValue*) {
    if (FilterHost* host = Filter(self)) host->LayerEnd();
}

NativeClassHolder g_FilterHostClass;

} // namespace

// ---- EffectInstance ----

EffectInstance::EffectInstance(VXObjectBase* effectHost, EffectInfo* effectInfo)
    : VXObjectBase(InstanceCapacityHint, VALUE_UNSET), host(effectHost), info(effectInfo) {
    Register(OBJECT_KIND_EFFECT_INSTANCE);
    GC_WriteBarrier(this, host);
}

bool EffectInstance::Mark(uint32_t* bitmap, int32_t bitCount) {
    if (!VXObjectBase::Mark(bitmap, bitCount)) return false;
    if (host) GC_QueueForMark(host, false, this);
    return true;
}

void EffectInstance::Free(bool keepMap) {
    VXObjectBase::Free(keepMap);
    delete this;
}

void EffectInstance::ThreadFree(bool keepMap, GCHandBackLists* batch) {
    VXObjectBase::ThreadFree(keepMap, batch);
    delete this;
}

void EffectInstance::Detach() {
    host = nullptr;
    VXObjectBase::Detach();
}

void EffectInstance::SetDefaults() {
    if (!info) return;
    for (int32_t i = 0; i < info->paramCount; ++i) {
        const EffectParameterInfo& p = info->params[i];
        if (p.name && p.defaults) SetParameterFromData(p.name, p.type, EffectParameter_ValueCount(&p), p.defaults);
    }
}

void EffectInstance::SetParameterFromData(const char* name, int32_t type, int32_t count, const void* values) {
    if (!host || !name || !values) return;
    GCContainerScope scope(host);
    RValue value;
    value.flags = 0;
    RValue_InitUndefined(&value);
    host->AddNamedValue(name, &value, MEMBER_ATTRIBUTES_DATA);
    if (type < EFFECT_PARAM_FLOAT || type > EFFECT_PARAM_SAMPLER) return;
    if (count < 2) {
        ValueFromBlock(&value, type, values, 0);
    } else {
        RValue_MakeNewArray(&value);
        for (int32_t i = 0; i < count; ++i) {
            RValue item;
            item.flags = 0;
            ValueFromBlock(&item, type, values, i);
            RValueArray_GrowForIndex(&value, &item, nullptr, i);
            RValue_Release(&item);
        }
    }
    host->AddNamedValue(name, &value, MEMBER_ATTRIBUTES_DATA);
    RValue_Release(&value);
}

void EffectInstance::GetParameterNames(RValue* result) {
    if (!host || !info || info->paramCount <= 0) return;
    RValue_MakeNewArray(result);
    for (int32_t i = 0; i < info->paramCount; ++i) {
        RValue name;
        name.flags = 0;
        RValue_InitString(&name, info->params[i].name ? info->params[i].name : "");
        RValueArray_GrowForIndex(result, &name, nullptr, i);
        RValue_Release(&name);
    }
}

RValue* EffectInstance::GetParameter(const char* name) {
    if (!host || !Declared(info, name)) return nullptr;
    return VXObjectBase_GetOrAddNamedMember(host, name);
}

VXObjectBase* EffectInstance::GetParameters() {
    if (!host || !info || info->paramCount <= 0) return nullptr;
    VXObjectBase* prototype = VXObjectBase_Create(InstanceCapacityHint, VALUE_UNSET, OBJECT_KIND_PROTOTYPE);
    prototype->m_className = "[[EffectParameterObject]]";
    prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    {
        GCContainerScope scope(prototype);
        prototype->AddNamedObject("toString", NativeFunctionObject_Create(Struct_ToString, 0, false), 0);
    }
    RValue made;
    made.flags = 0;
    RValue_InitUndefined(&made);
    RValue_NewPlainStruct(&made); // a collected object: the value holds no count to give back
    VXObjectBase* object = made.obj;
    object->m_className = "EffectParameterObject";
    object->m_prototype = prototype;
    GC_WriteBarrier(object, prototype);
    GCContainerScope scope(object);
    for (int32_t i = 0; i < info->paramCount; ++i) {
        const char* name = info->params[i].name;
        if (!name) continue;
        object->AddNamedValue(name, VXObjectBase_GetOrAddNamedMember(host, name), MEMBER_ATTRIBUTES_DATA);
    }
    return object;
}

RValue* EffectInstance::GetMember(const char* name) { return host && name ? HostMember(host, name) : nullptr; }

bool EffectInstance::SetParameter(const char* name, const RValue* value) {
    if (!host || !value || !Declared(info, name)) return false;
    GCContainerScope scope(host);
    host->AddNamedValue(name, value, MEMBER_ATTRIBUTES_DATA);
    return true;
}

bool EffectInstance::SetParameters(VXObjectBase* values) {
    if (!host || !info || info->paramCount <= 0 || !values) return false;
    GCContainerScope scope(host);
    for (int32_t i = 0; i < info->paramCount; ++i) {
        const char* name = info->params[i].name;
        if (!name) continue;
        if (const RValue* v = HostMember(values, name)) host->AddNamedValue(name, v, MEMBER_ATTRIBUTES_DATA);
    }
    return true;
}

// ---- FilterHost ----

FilterHost::FilterHost(Shader* filterShader, EffectInfo* filterInfo)
    : VXObjectBase(InstanceCapacityHint, VALUE_UNSET), shader(filterShader), info(filterInfo) {
    Register(OBJECT_KIND_FILTER_HOST);
    SetupNativeClass(&g_FilterHostClass, "FilterHost", "FilterHostPrototype", nullptr, 0);
    for (int32_t& u : uniforms) u = -1;
    static const struct {
        const char* name;
        BuiltinFunction entry;
        int32_t length;
    } kMethods[] = {
        {"cleanup", FilterHost_ForgetTempSurface, 0}, {"step", FilterHost_Step, 0},
        {"layer_begin", FilterHost_LayerBegin, 1},    {"layer_end", FilterHost_LayerEnd, 1},
        {"room_start", FilterHost_Nothing, 0},        {"room_end", FilterHost_RoomEnd, 0},
        {"@@Dispose@@", FilterHost_ForgetTempSurface, 0},
    };
    GCContainerScope scope(this);
    for (const auto& m : kMethods) AddNamedObject(m.name, NativeFunctionObject_Create(m.entry, m.length, false), 0);
}

FilterHost::~FilterHost() {
    MemoryManager_Free(paramHandles);
    MemoryManager_Free(paramDimensions);
    MemoryManager_Free(paramTexelSize);
}

void FilterHost::Free(bool keepMap) {
    VXObjectBase::Free(keepMap);
    delete this;
}

void FilterHost::ThreadFree(bool keepMap, GCHandBackLists* batch) {
    VXObjectBase::ThreadFree(keepMap, batch);
    delete this;
}

void FilterHost::LookupUniforms() {
    static const char* const kNames[FILTER_UNIFORM_COUNT] = {"kw_vTime",
                                                             "kw_pTime",
                                                             "kw_pSurfaceDimensions",
                                                             "kw_pSurfaceTexelSize",
                                                             "kw_pCamOffset",
                                                             "kw_pPreMultiplyAlpha"};
    for (int32_t u = 0; u < FILTER_UNIFORM_COUNT; ++u) uniforms[u] = Shader_GetUniform(shader, kNames[u]);
    const int32_t count = info ? info->paramCount : 0;
    if (count <= 0) return;
    const size_t bytes = sizeof(int32_t) * static_cast<size_t>(count);
    paramHandles = static_cast<int32_t*>(MemoryManager_Alloc(bytes, __FILE__, __LINE__, false));
    paramDimensions = static_cast<int32_t*>(MemoryManager_Alloc(bytes, __FILE__, __LINE__, false));
    paramTexelSize = static_cast<int32_t*>(MemoryManager_Alloc(bytes, __FILE__, __LINE__, false));
    for (int32_t i = 0; i < count; ++i) {
        const EffectParameterInfo& p = info->params[i];
        const std::string name = p.name ? p.name : "";
        paramDimensions[i] = paramTexelSize[i] = -1;
        if (p.type == EFFECT_PARAM_SAMPLER) {
            paramHandles[i] = Shader_GetSamplerIndex(shader, name.c_str());
            paramDimensions[i] = Shader_GetUniform(shader, (name + "Dimensions").c_str());
            paramTexelSize[i] = Shader_GetUniform(shader, (name + "TexelSize").c_str());
        } else {
            paramHandles[i] = Shader_GetUniform(shader, name.c_str());
        }
    }
}

// ---- Lookups shared with the layer renderer and the built-ins ----

VXObjectBase* EffectInstance_GetHost(const RValue* value) {
    return IsEffectInstanceValue(value) ? static_cast<EffectInstance*>(value->obj)->host : nullptr;
}

void Struct_CallMethodByName(VXObjectBase* host, const char* name, int32_t argc, RValue* args) {
    if (!host || !name) return;
    RValue* member = HostMember(host, name);
    if (!member || RValue_Kind(member) != VALUE_OBJECT || !member->obj || !member->obj->IsMethod()) return;
    // The member may be replaced while the method runs: call through a copy.
    RValue method, result;
    method.flags = result.flags = 0;
    RValue_InitUndefined(&method);
    RValue_InitUndefined(&result);
    RValue_Copy(&method, member);
    Method_CallWithSelf(reinterpret_cast<CInstance*>(host), &result, &method, argc, args);
    RValue_Release(&result);
    RValue_Release(&method);
}

RValue* Struct_GetMemberIfPresent(VXObjectBase* object, const char* name, bool* found) {
    RValue* v = object && name ? HostMember(object, name) : nullptr;
    if (found) *found = v != nullptr;
    return v;
}
