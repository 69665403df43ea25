#include "Files/Shader/Shader_EffectsManager.h"

#include <cstring>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Base/GCObjects_Class.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Resource_Asset.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Main.h"
#include "Files/Shader/Shader_EffectInfo.h"
#include "Files/Shader/Shader_EffectInstance.h"
#include "Files/Shader/Shader_Main.h"
#include "Platform/MemoryManager.h"

EffectsManager g_EffectsManager;

namespace {

// What the fx built-ins reach the effect instances through.
class InstanceServices final : public EffectsServices {
public:
    VXObjectBase* CreateEffectInstance(const char* name) override { return g_EffectsManager.CreateEffectInstance(name); }
    const char* GetName(VXObjectBase* instance) override {
        const EffectInfo* info = Of(instance)->info;
        return info ? info->name : nullptr;
    }
    void GetParameterNames(VXObjectBase* instance, RValue* result) override { Of(instance)->GetParameterNames(result); }
    RValue* GetParameter(VXObjectBase* instance, const char* name) override { return Of(instance)->GetParameter(name); }
    VXObjectBase* GetParameters(VXObjectBase* instance) override { return Of(instance)->GetParameters(); }
    RValue* GetMember(VXObjectBase* instance, const char* name) override { return Of(instance)->GetMember(name); }
    bool SetParameter(VXObjectBase* instance, const char* name, const RValue* value) override {
        return Of(instance)->SetParameter(name, value);
    }
    bool SetParameters(VXObjectBase* instance, VXObjectBase* values) override {
        return Of(instance)->SetParameters(values);
    }
    void SetParameterFromData(VXObjectBase* instance, const char* name, int32_t type, int32_t count,
                              const void* values) override {
        Of(instance)->SetParameterFromData(name, type, count, values);
    }

private:
    // The built-ins hand over only values IsEffectInstanceValue accepted.
    static EffectInstance* Of(VXObjectBase* instance) { return static_cast<EffectInstance*>(instance); }
};

InstanceServices g_InstanceServices;

} // namespace

void EffectsManager_InstallServices() { Effects_InstallServices(&g_InstanceServices); }

// Installed as the runner library loads, so that FX structs can be made from the first script on.
[[maybe_unused]] const bool g_ServicesInstalled = (EffectsManager_InstallServices(), true);

namespace {

constexpr int32_t kSurfaceRGBA8 = 6;

bool HasEffectPrefix(const char* name) {
    return name && (std::strncmp(name, "effect_", 7) == 0 || std::strncmp(name, "filter_", 7) == 0);
}

// "_" followed by the layer name: the definition an effect or filter layer asks for.
std::string LayerDefinitionName(const CRoomLayer* layer) { return std::string("_") + layer->name; }

// The struct's "cleanup" method, run when the collector disposes of an effect's struct.
void ScriptEffect_Dispose(RValue&, CInstance* self, CInstance*, int, RValue*) {
    Struct_CallMethodByName(reinterpret_cast<VXObjectBase*>(self), "cleanup", 0, nullptr);
}

EffectInfo* DefaultInfo(const char* name) {
    EffectInfo* info = EffectInfo_New();
    info->name = MemoryManager_Strdup(name);
    info->displayName = MemoryManager_Strdup(name);
    if (std::strncmp(name, "effect_", 7) != 0 && std::strncmp(name, "_effect_", 8) != 0) {
        info->kind = EFFECT_KIND_FILTER;
        const std::string shader = std::string(name) + "_shader";
        info->target = MemoryManager_Strdup(shader.c_str());
    } else {
        info->kind = EFFECT_KIND_EFFECT;
        info->target = MemoryManager_Strdup(name);
    }
    return info;
}

// The instance on the layer, its parameters from the room data when given.
void AttachInstance(CRoom* room, CRoomLayer* layer, EffectInstance* instance, const LayerEffectParams* record) {
    RValue value;
    value.flags = 0;
    RValue_InitObject(&value, instance);
    Layer_SetEffect(layer, &value);
    room->AddEffectLayer(layer->id);
    int32_t single = 0;
    if (record) {
        for (int32_t i = 0; i < record->count; ++i) {
            const LayerEffectParam& p = record->params[i];
            instance->SetParameterFromData(p.name, p.type, p.count, p.values);
        }
        single = record->singleLayer != 0;
    }
    instance->SetParameterFromData("kwAffectsSingleLayerOnly", EFFECT_PARAM_INT, 1, &single);
}

// The hidden instance when the collector's table still holds it: a table reset (shutdown,
// tests) frees every object without telling the manager.
CInstance* LiveHiddenInstance(CInstance* instance, int32_t slot) {
    const GCObjectTable& table = GCObjectTable::Get();
    if (!instance || slot < 0 || slot >= table.capacity || !table.slots || !table.IsOccupied(slot)) return nullptr;
    return table.slots[slot] == instance ? instance : nullptr;
}

} // namespace

// ---- Definitions ----

EffectInfo* EffectsManager::FindInfo(const char* name) const {
    if (!name) return nullptr;
    auto it = infos.find(name);
    return it == infos.end() ? nullptr : it->second;
}

void EffectsManager::RegisterInfo(char* key, EffectInfo* info) {
    std::string name = key ? key : "";
    MemoryManager_Free(key);
    auto [it, added] = infos.emplace(std::move(name), info);
    if (added) return;
    EffectInfo_Free(it->second);
    it->second = info;
}

EffectInfo* EffectsManager::GetInfo(const char* name) {
    if (!name) return nullptr;
    if (EffectInfo* info = FindInfo(name)) return info;
    const std::string member = std::string(name) + "_info";
    const RValue* text = nullptr;
    if (GlobalObject) {
        const int32_t slot = Variable_FindSlot(member.c_str());
        if (slot >= 0) text = GlobalObject->FindOwnMember(slot);
        if (text && RValue_Kind(text) == VALUE_UNSET) text = nullptr;
    }
    EffectInfo* info = nullptr;
    if (text) {
        char* definition = RValue_PrintToNewText(text);
        g_DebugConsole.Output("Info string found for filter/effect \"%s\":\n%s\n", name, definition);
        info = EffectInfo_New();
        try {
            EffectInfo_Parse(info, definition);
        } catch (...) {
            EffectInfo_Free(info);
            MemoryManager_Free(definition);
            throw;
        }
        MemoryManager_Free(definition);
    } else {
        info = DefaultInfo(name);
    }
    RegisterInfo(MemoryManager_Strdup(name), info);
    return info;
}

void EffectsManager::FreeInfos() {
    for (auto& [name, info] : infos) EffectInfo_Free(info);
    infos.clear();
}

// FEDS: {not read, count, count entry offsets}; entry {name offset, text offset}.
bool FilterEffects_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t* image) {
    (void)image;
    if (length < 4) return false;
    const int32_t count = Chunk_RecordCount(payload + 4, length - 4);
    if (count < 0) {
        g_OutputConsole.Output("FEDS: the entry count or offsets lie outside the chunk\n");
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t entry = Chunk_RecordOffset(payload + 4, i);
        if (entry == 0) continue;
        uint32_t nameAt = 0, textAt = 0;
        const char* name = nullptr;
        const char* text = nullptr;
        if (!Image_ReadU32(entry, &nameAt) || !Image_ReadU32(entry + 4, &textAt) || !Image_ReadString(nameAt, &name) ||
            !Image_ReadString(textAt, &text)) {
            g_OutputConsole.Output("FEDS: entry %d lies outside the file\n", i);
            return false;
        }
        EffectInfo* info = EffectInfo_New();
        try {
            EffectInfo_Parse(info, text);
        } catch (...) {
            EffectInfo_Free(info);
            throw;
        }
        g_EffectsManager.RegisterInfo(MemoryManager_Strdup(name ? name : ""), info);
    }
    return true;
}

// ---- Instances ----

EffectInstance* EffectsManager::CreateEffectInstance(const char* name) {
    if (!name) return nullptr;
    EffectInfo* info = GetInfo(name);
    if (!info) return nullptr;
    VXObjectBase* host = nullptr;
    RValue made;
    made.flags = 0;
    RValue_InitUndefined(&made);
    if (info->kind == EFFECT_KIND_EFFECT) {
        const int32_t script = info->target ? Script_FindId(info->target) : -1;
        if (script < 0) return nullptr;
        RValue argument;
        argument.flags = 0;
        RValue_InitInt32(&argument, script);
        RValue* arguments[1] = {&argument};
        int32_t construct = -1;
        if (Function_Find("@@NewKWLObject@@", &construct))
            Builtin_CallByIndex(hiddenInstance, hiddenInstance, &made, 1, construct, arguments);
        if (RValue_Kind(&made) != VALUE_OBJECT || !made.obj) {
            RValue_Release(&made);
            return nullptr;
        }
        host = made.obj;
        GCContainerScope scope(host);
        host->AddNamedObject("@@Dispose@@", NativeFunctionObject_Create(ScriptEffect_Dispose, 0, false), 0);
    } else if (info->kind == EFFECT_KIND_FILTER) {
        const int32_t shader = Shader_FindByName(info->target);
        if (shader < 0) return nullptr;
        auto* filter = new FilterHost(Shader_Get(shader), info);
        filter->LookupUniforms();
        host = filter;
    } else {
        return nullptr;
    }
    auto* instance = new EffectInstance(host, info);
    RValue_Release(&made);
    GCContainerScope scope(instance);
    instance->SetDefaults();
    const int32_t single = 0;
    instance->SetParameterFromData("kwAffectsSingleLayerOnly", EFFECT_PARAM_INT, 1, &single);
    return instance;
}

// ---- Game start, steps, rooms, game end ----

void EffectsManager::Init() {
    EffectsManager_InstallServices();
    if (initialised) return;
    if (CInstance* previous = LiveHiddenInstance(hiddenInstance, hiddenSlot)) GC_RemoveFromKeepAlive(previous);
    hiddenInstance = new CInstance(0, 0, 0, -1, false);
    hiddenSlot = hiddenInstance->m_slot;
    GC_AddToKeepAlive(hiddenInstance);
    for (int32_t r = 0; r < Room_Count(); ++r) {
        CRoom* room = Room_GetByIndex(r);
        if (!room) continue;
        for (CRoomLayer* layer = room->layers.list.first; layer; layer = layer->next) {
            if (!layer->effectParams && HasEffectPrefix(layer->name)) GetInfo(LayerDefinitionName(layer).c_str());
            SetupLayerEffect(room, layer);
        }
    }
    initialised = 1;
}

void EffectsManager::SetupLayerEffect(CRoom* room, CRoomLayer* layer) {
    if (const LayerEffectParams* record = layer->effectParams) {
        if (EffectInstance* instance = CreateEffectInstance(record->effectType))
            AttachInstance(room, layer, instance, record);
    } else if (HasEffectPrefix(layer->name) && RValue_Kind(&layer->effect) == VALUE_UNDEFINED) {
        if (EffectInstance* instance = CreateEffectInstance(LayerDefinitionName(layer).c_str()))
            AttachInstance(room, layer, instance, nullptr);
    }
}

void EffectsManager::StepLayerEffects(CRoom* room) {
    if (room) {
        for (size_t i = 0; i < room->effectLayerIds.size(); ++i) {
            CRoomLayer* layer = Layer_FindById(room, room->effectLayerIds[i]);
            if (!layer) continue;
            layer->effectEnabled = layer->effectEnabledRequested;
            if (!layer->visible || !layer->effectEnabled || !IsEffectInstanceValue(&layer->effect)) continue;
            auto* instance = static_cast<EffectInstance*>(layer->effect.obj);
            if (instance->lastStepFrame == frameCounter) continue;
            if (instance->host) Struct_CallMethodByName(instance->host, "step", 0, nullptr);
            instance->lastStepFrame = frameCounter;
        }
    }
    for (size_t i = 0; i < tempSurfaces.size();) {
        TempSurface* t = tempSurfaces[i];
        if (t && (t->inUse || frameCounter - t->lastRelease <= 1) && Surface_Exists(t->surface)) {
            ++i;
            continue;
        }
        if (t) {
            Surface_Free(t->surface, false);
            delete t;
        }
        tempSurfaces[i] = tempSurfaces.back();
        tempSurfaces.pop_back();
    }
    ++frameCounter;
}

void EffectsManager::Cleanup() {
    RValue undefined;
    undefined.flags = 0;
    RValue_InitUndefined(&undefined);
    for (int32_t r = 0; r < Room_Count(); ++r) {
        CRoom* room = Room_GetByIndex(r);
        if (!room) continue;
        for (int32_t id : room->effectLayerIds)
            if (CRoomLayer* layer = Layer_FindById(room, id)) Layer_SetEffect(layer, &undefined);
        room->ClearEffectLayers();
    }
    if (CInstance* previous = LiveHiddenInstance(hiddenInstance, hiddenSlot)) GC_RemoveFromKeepAlive(previous);
    hiddenInstance = nullptr;
    hiddenSlot = -1;
    for (TempSurface* t : tempSurfaces) {
        if (!t) continue;
        Surface_Free(t->surface, false);
        delete t;
    }
    tempSurfaces.clear();
    tempSurfaces.shrink_to_fit();
    initialised = 0;
}

int32_t EffectsManager::AcquireTempSurface(int32_t width, int32_t height) {
    for (TempSurface* t : tempSurfaces) {
        if (t->inUse || t->width != width || t->height != height || !Surface_Exists(t->surface)) continue;
        t->inUse = 1;
        return t->surface;
    }
    auto* t = new TempSurface{width, height, Surface_Create(width, height, -1, kSurfaceRGBA8), -1, 1};
    tempSurfaces.push_back(t);
    return t->surface;
}

void EffectsManager::ReleaseTempSurface(int32_t surface) {
    for (TempSurface* t : tempSurfaces) {
        if (t->surface != surface) continue;
        if (t->inUse) {
            t->inUse = 0;
            t->lastRelease = frameCounter;
        } else {
            g_DebugConsole.Output("Releasing temporary surface %d which is not in use\n", surface);
        }
    }
}

void LayerEffects_CallMethod(const char* name, CRoom* room, bool onlyVisible) {
    if (!room) room = g_CurrentRoom;
    if (!room) return;
    // A method may change the list (layer_clear_fx): walk a copy.
    const std::vector<int32_t> ids = room->effectLayerIds;
    for (int32_t id : ids) {
        CRoomLayer* layer = Layer_FindById(room, id);
        if (!layer || (onlyVisible && !layer->visible)) continue;
        if (VXObjectBase* host = EffectInstance_GetHost(&layer->effect)) Struct_CallMethodByName(host, name, 0, nullptr);
    }
}
