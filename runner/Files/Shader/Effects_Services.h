#pragma once
// What the fx_ and layer fx built-ins ask of layer effects: the effects manager's creation of
// effect instances and the operations of an instance (an object of kind 22 whose host holds the
// effect's parameters as members). The effects subsystem installs its implementation when it
// starts; until one is installed no effect can be made. Main thread only.
#include <cstdint>

struct RValue;
class VXObjectBase;

class EffectsServices {
public:
    virtual ~EffectsServices() = default;
    // EffectsManager::CreateEffectInstance: a new effect instance whose host holds every declared
    // parameter with its default; null for a name that no effect type has.
    virtual VXObjectBase* CreateEffectInstance(const char* name) = 0;
    // The name of the instance's effect type (the first field of its effect information).
    virtual const char* GetName(VXObjectBase* instance) = 0;
    // EffectInstance::GetParameterNames: result becomes an array of the declared names; left
    // alone when the effect declares none.
    virtual void GetParameterNames(VXObjectBase* instance, RValue* result) = 0;
    // EffectInstance::GetParameter: the host's value of a declared parameter, null otherwise.
    virtual RValue* GetParameter(VXObjectBase* instance, const char* name) = 0;
    // EffectInstance::GetParameters: a new "EffectParameterObject" struct with a copy of every
    // parameter; null without parameters.
    virtual VXObjectBase* GetParameters(VXObjectBase* instance) = 0;
    // EffectInstance::GetMember: any member of the host, null when absent.
    virtual RValue* GetMember(VXObjectBase* instance, const char* name) = 0;
    // EffectInstance::SetParameter: declared parameters only (a copy of the value); false otherwise.
    virtual bool SetParameter(VXObjectBase* instance, const char* name, const RValue* value) = 0;
    // EffectInstance::SetParameters: every declared parameter that the struct has.
    virtual bool SetParameters(VXObjectBase* instance, VXObjectBase* values) = 0;
    // EffectInstance::SetParameterFromData: count values of a parameter type (1 float, 2 int,
    // 3 bool as bytes, 4 sampler) into the host member of that name.
    virtual void SetParameterFromData(VXObjectBase* instance, const char* name, int32_t type, int32_t count,
                                      const void* values) = 0;
};

// The installed implementation; null before the effects subsystem starts.
EffectsServices* Effects_Services();
// Installs (or, with null, removes) the implementation; the caller keeps it alive meanwhile.
void Effects_InstallServices(EffectsServices* services);

// IsEffectInstanceValue: the value is an object value whose object is an effect instance.
bool IsEffectInstanceValue(const RValue* value);
