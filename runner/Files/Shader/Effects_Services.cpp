#include "Files/Shader/Effects_Services.h"

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_RValue.h"

namespace {
EffectsServices* g_Services = nullptr;
}  // namespace

EffectsServices* Effects_Services() { return g_Services; }
void Effects_InstallServices(EffectsServices* services) { g_Services = services; }

bool IsEffectInstanceValue(const RValue* value) {
    return value && RValue_Kind(value) == VALUE_OBJECT && value->obj &&
           value->obj->m_objectKind == OBJECT_KIND_EFFECT_INSTANCE;
}
