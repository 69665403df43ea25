// The Draw-event passes over layers (every Draw event but the main one, which the layer
// renderer performs while it draws), and the hooks that wrap a layer in both: view space,
// effect methods, shader and begin and end scripts.
#include <cstring>

#include "Files/Base/Instance_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Function/Function_Graphics_Shader.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics_API/Graphics_Depth.h"
#include "Files/Graphics_API/Graphics_Window.h"
#include "Files/Object/Object_Lists.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Draw.h"
#include "Files/Room/Room_LayerRender.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Shader/Shader_EffectInstance.h"

namespace {

// The current-event globals set for a layer hook and put back when it returns.
class LayerEventScope {
public:
    LayerEventScope(int32_t layerId, int32_t type, int32_t subtype)
        : m_object(g_EventObject), m_type(g_EventType), m_number(g_EventNumber) {
        g_EventObject = layerId;
        g_EventType = type;
        g_EventNumber = subtype;
    }
    ~LayerEventScope() {
        g_EventObject = m_object;
        g_EventType = m_type;
        g_EventNumber = m_number;
    }
    LayerEventScope(const LayerEventScope&) = delete;
    LayerEventScope& operator=(const LayerEventScope&) = delete;

private:
    int32_t m_object, m_type, m_number;
};

bool Drawable(const CInstance* instance) {
    return (instance->instanceFlags & INSTANCE_VISIBLE) && !(instance->instanceFlags & INSTANCE_NOT_LIVE);
}

bool HandlesEvent(const CInstance* instance, int32_t type, int32_t subtype) {
    return instance->objectDef && Object_HasEvent(instance->objectDef, type, subtype);
}

void SetLayerDepth(const CRoomLayer* layer) {
    if (g_ForceLayerDepth) g_GR_Depth = g_ForcedLayerDepth;
    else SetCurrentDrawDepth(float(layer->depth));
}

bool EffectEnabled(const CRoomLayer* layer) { return layer->effectEnabled && RValue_Kind(&layer->effect) != VALUE_UNDEFINED; }

// The Pre-Draw pass clears the back buffer once, just before the first event it performs.
struct PassClear {
    bool wanted = false;
    bool done = false;
    void BeforeEvent() {
        if (!wanted || done) return;
        done = true;
        Draw_Clear(int32_t(Window_GetColour()));
    }
};

// The single-instance shortcut: the one instance that handles the event when exactly one object
// does and it has exactly one instance. Answers 0 when the pass has nothing to do, 1 with a
// candidate, 2 when the full walk must run (without layer scripts).
int32_t FindSingleInstance(int32_t type, int32_t subtype, CInstance** candidate) {
    const ObjectList& objects = ObjectLists_Get(type, subtype);
    if (objects.count <= 0) return 0;
    for (int32_t i = 0; i < objects.count; ++i) {
        CObjectDef* object = Object_FindByIndex(objects.items[i]);
        if (!object || !object->instances.head) continue;
        CInstance* first = object->instances.head->instance;
        if (first->instanceFlags & INSTANCE_DEAD) continue;
        if (objects.count == 1 && !object->instances.head->next) {
            *candidate = first;
            return 1;
        }
        return 2;
    }
    return 0;
}

// The elements of one layer: on a room layer the instance elements come first, and the walk
// ends at a deactivated instance or the first other element.
void PerformOnLayer(CRoomLayer* layer, int32_t type, int32_t subtype, PassClear* clear) {
    for (LayerElement* e = layer->elements.first; e; e = e->next) {
        if (e->Kind() != LAYER_ELEMENT_INSTANCE) {
            if (layer->kind == LAYER_KIND_ROOM) return;
            continue;
        }
        CInstance* instance = static_cast<InstanceElement*>(e)->instance;
        if (!instance) continue;
        if (instance->instanceFlags & INSTANCE_DEACTIVATED) {
            if (layer->kind == LAYER_KIND_ROOM) return;
            continue;
        }
        if (!Drawable(instance) || !HandlesEvent(instance, type, subtype)) continue;
        if (clear) clear->BeforeEvent();
        PerformInstanceEvent(instance, instance, type, subtype);
    }
}

// Both passes: `mask` 0 for the Pre-Draw pass (every kind, no view space or depth, scripts
// always, also around the shortcut's event).
void PerformPass(const float rect[4], int32_t type, int32_t subtype, int32_t mask, PassClear* clear) {
    std::memmove(g_VisibleRect, rect, sizeof g_VisibleRect);
    CRoom* room = g_CurrentRoom;
    if (!room) return;
    bool preDraw = mask == 0;
    bool scripts = true;
    if (!g_LayerScriptInstance) {
        CInstance* candidate = nullptr;
        int32_t found = FindSingleInstance(type, subtype, &candidate);
        if (found == 0) return;
        if (found == 1) {
            CRoomLayer* layer = Layer_FindById(room, candidate->layer);
            if (!layer || !layer->visible || (!preDraw && !(layer->kind & mask))) return;
            if (!preDraw) Layer_PushViewSpace(layer);
            if (EffectEnabled(layer)) Layer_CallEffectMethod(layer, "layer_begin", type, subtype);
            Layer_ApplyShader(layer->shader);
            if (preDraw) Layer_RunScript(layer->id, &layer->scriptBegin, type, subtype);
            if (Drawable(candidate) && HandlesEvent(candidate, type, subtype)) {
                if (!preDraw) SetLayerDepth(layer);
                if (clear) clear->BeforeEvent();
                PerformInstanceEvent(candidate, candidate, type, subtype);
            }
            if (preDraw) Layer_RunScript(layer->id, &layer->scriptEnd, type, subtype);
            if (layer->shader != -1) Fast_shader_reset();
            if (EffectEnabled(layer)) Layer_CallEffectMethod(layer, "layer_end", type, subtype);
            if (!preDraw) Layer_PopViewSpace(layer);
            return;
        }
        scripts = preDraw;
    }
    for (CRoomLayer* layer = room->layers.list.last; layer; layer = layer->prev) {
        if (!layer->visible || (!preDraw && !(layer->kind & mask))) continue;
        if (!preDraw) Layer_PushViewSpace(layer);
        if (EffectEnabled(layer)) Layer_CallEffectMethod(layer, "layer_begin", type, subtype);
        Layer_ApplyShader(layer->shader);
        if (scripts) Layer_RunScript(layer->id, &layer->scriptBegin, type, subtype);
        if (!preDraw) SetLayerDepth(layer);
        PerformOnLayer(layer, type, subtype, clear);
        if (scripts) Layer_RunScript(layer->id, &layer->scriptEnd, type, subtype);
        if (layer->shader != -1) Fast_shader_reset();
        if (EffectEnabled(layer)) Layer_CallEffectMethod(layer, "layer_end", type, subtype);
        if (!preDraw) Layer_PopViewSpace(layer);
    }
}

} // namespace

void Layer_PerformDrawEvent(const float rect[4], int32_t type, int32_t subtype, int32_t mask) {
    PerformPass(rect, type, subtype, mask, nullptr);
}

bool Layer_PerformPreDraw(const float rect[4], int32_t type, int32_t subtype, bool clear) {
    PassClear pass;
    pass.wanted = clear;
    PerformPass(rect, type, subtype, 0, &pass);
    return pass.done;
}

void Layer_RunScript(int32_t layerId, const RValue* script, int32_t type, int32_t subtype) {
    LayerEventScope scope(layerId, type, subtype);
    RValue result;
    RValue_InitUndefined(&result);
    result.flags = 0;
    if (RValue_Kind(script) == VALUE_OBJECT) {
        Method_CallWithSelf(CViewCameraManager::GetScriptInstance(), &result, script, 0, nullptr);
    } else {
        int32_t index = Arg_GetInt32(script, 0);
        if (index == -1) return;
        Layer_MakeScriptInstance();
        CInstance* self = g_LayerScriptInstance;
        self->instanceFlags |= INSTANCE_ON_LAYER;
        self->layer = layerId;
        Script_Execute(index > 99999 ? index : index + 100000, self, self, 0, &result, nullptr);
        self->instanceFlags &= ~INSTANCE_ON_LAYER;
        self->layer = -1;
    }
    RValue_Release(&result);
}

void Layer_CallEffectMethod(CRoomLayer* layer, const char* method, int32_t type, int32_t subtype) {
    if (!EffectEnabled(layer)) return;
    VXObjectBase* host = EffectInstance_GetHost(&layer->effect);
    if (!host) return;
    LayerEventScope scope(layer->id, type, subtype);
    RValue argument;
    RValue_InitInt32(&argument, layer->id);
    Struct_CallMethodByName(host, method, 1, &argument);
    RValue_Release(&argument);
}

void Layer_ApplyShader(int32_t shader) {
    if (shader != -1) Fast_shader_set(shader);
}
