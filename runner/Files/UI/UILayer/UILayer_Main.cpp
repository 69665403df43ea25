// The UI layers of the game: attachment to the room, layout in the drawing passes, look-ups,
// destruction and the debugger's description of their instances.
#include "Files/UI/UILayer/UILayer_Main.h"

#include <cstring>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Graphics/Graphics_GuiTransform.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Room/Room_UILayerSeam.h"
#include "Files/UI/UILayer/UILayer_Chunk.h"
#include "Files/UI/FlexPanel/FlexPanel_Main.h"
#include "Files/UI/UILayer/UILayer_Element.h"

using kw::uilayer::Rect;
using kw::uilayer::UILayer;

std::vector<UILayer*> g_UILayers;
bool g_UILayersLaidOut = false;

void UILayer_LayoutAll(float x0, float y0, float x1, float y1, int32_t region) {
    // A layout may run script code that ends the game: walk by index.
    for (size_t i = 0; i < g_UILayers.size(); ++i) g_UILayers[i]->Layout({x0, y0, x1, y1}, region);
}

Rect UILayer_GetDisplayRect() {
    CRoom* room = g_CurrentRoom;
    if (!room) return {0, 0, 0, 0};
    if (room->enableViews) {
        for (const RoomView& v : room->views) {
            if (!v.visible) continue;
            float w = float(v.wport), h = float(v.hport);
            if (v.surfaceId != -1 && Surface_Exists(v.surfaceId)) {
                w = float(Surface_GetWidth(v.surfaceId));
                h = float(Surface_GetHeight(v.surfaceId));
            }
            if (CViewCamera* camera = CViewCameraManager::GetCamera(v.cameraID)) {
                w = camera->GetViewWidth();
                h = camera->GetViewHeight();
            }
            return {0, 0, w, h};
        }
    }
    return {0, 0, float(room->width), float(room->height)};
}

void UILayer_LayoutAllForRoom() {
    if (g_UILayersLaidOut) return;
    int32_t d[4];
    Display_GetRect(d, nullptr, nullptr);
    const Rect display{float(d[0]), float(d[1]), float(d[2]), float(d[3])};
    const Rect view = UILayer_GetDisplayRect();
    for (size_t i = 0; i < g_UILayers.size(); ++i) {
        UILayer* layer = g_UILayers[i];
        layer->AddRoomLayer(static_cast<int32_t>(i + 1));
        if (layer->kind == kw::uilayer::UILAYER_KIND_SCREEN) layer->Layout(display, LAYER_KIND_UI_SCREEN);
        else if (layer->kind == kw::uilayer::UILAYER_KIND_VIEW) layer->Layout(view, LAYER_KIND_UI_VIEW);
    }
    g_UILayersLaidOut = true;
}

UILayer* UILayer_FindByLayer(const CRoomLayer* layer) {
    if (!layer) return nullptr;
    for (UILayer* l : g_UILayers)
        if (l->roomLayer == layer) return l;
    return nullptr;
}

UILayer* UILayer_FindByName(const char* name) {
    if (!name) return nullptr;
    for (UILayer* l : g_UILayers)
        if (l->name && std::strcmp(l->name, name) == 0) return l;
    return nullptr;
}

void UILayer_DestroyAll() {
    for (UILayer* l : g_UILayers) l->RemoveRoomLayer();
    for (UILayer* l : g_UILayers) delete l;
    g_UILayers.clear();
    g_UILayerNextElementOrder = 10;
    g_UILayersLaidOut = false;
}

// ---- What the layer built-ins ask of UI layers ----------------------------------------------

void UILayer_MoveItem(CRoomLayer* layer, void* item, int32_t axis, float delta) {
    UILayer::Relayout(UILayer_FindByLayer(layer));
    auto* element = static_cast<kw::uilayer::UILayerElement*>(item);
    if (!element) return;
    float* offset = nullptr;
    if (auto* g = dynamic_cast<kw::uilayer::UILayerGraphic*>(element)) offset = axis == 0 ? &g->data.offsetX : &g->data.offsetY;
    else if (auto* t = dynamic_cast<kw::uilayer::UILayerTextItem*>(element)) offset = axis == 0 ? &t->data.offsetX : &t->data.offsetY;
    else if (auto* n = dynamic_cast<kw::uilayer::UILayerInstance*>(element)) offset = axis == 0 ? &n->data.offsetX : &n->data.offsetY;
    if (offset) *offset += delta;
}

void UILayer_ScaleItem(void* item, int32_t axis, float scale) {
    auto* element = static_cast<kw::uilayer::UILayerElement*>(item);
    if (auto* t = dynamic_cast<kw::uilayer::UILayerTextItem*>(element)) (axis == 0 ? t->data.scaleX : t->data.scaleY) = scale;
    else if (auto* g = dynamic_cast<kw::uilayer::UILayerGraphic*>(element)) (axis == 0 ? g->data.scaleX : g->data.scaleY) = scale;
}

void UILayer_RelayoutByName(const char* name, int32_t kind) {
    UILayer* layer = UILayer_FindByName(name);
    if (!layer) return;
    if (kind == LAYER_KIND_UI_SCREEN) {
        int32_t d[4];
        Display_GetRect(d, nullptr, nullptr);
        layer->Layout({float(d[0]), float(d[1]), float(d[2]), float(d[3])}, LAYER_KIND_UI_SCREEN);
    } else {
        layer->Layout(UILayer_GetDisplayRect(), LAYER_KIND_UI_VIEW);
    }
}

// ---- The debugger's symbol information ------------------------------------------------------

namespace {

void WriteU32(IBuffer* b, uint32_t v) { b->WriteNumber(eBuffer_U32, v); }

void WriteDebugString(IBuffer* b, const char* text) {
    if (!text) text = "<null>";
    uint32_t size = static_cast<uint32_t>(std::strlen(text)) + 1;
    WriteU32(b, size);
    b->WriteBlock(1, text, static_cast<int32_t>(size));
}

} // namespace

void UILayer_WriteDebugInfo(IBuffer* buffer, int32_t first) {
    if (!g_UILayerChunk.body) {
        WriteU32(buffer, 0);
        return;
    }
    int32_t placeholder = buffer->m_Position;
    WriteU32(buffer, 0);
    uint32_t n = 0;
    UILayer_ForEachChunkInstance([&](int32_t objectIndex, int32_t codeIndex) {
        CCode* code = Code_GetByIndex(codeIndex);
        if (objectIndex < 0 || codeIndex == -1 || !code) return;
        WriteU32(buffer, static_cast<uint32_t>(codeIndex));
        // Compiled code has no bytecode to point at.
        buffer->WriteNumber(eBuffer_U64, 0);
        WriteDebugString(buffer, UILayer_DebugInstanceName(first + static_cast<int32_t>(n)));
        WriteU32(buffer, static_cast<uint32_t>(objectIndex));
        ++n;
    });
    int32_t end = buffer->m_Position;
    buffer->Seek(0, placeholder);
    WriteU32(buffer, n);
    buffer->Seek(0, end);
}

bool UILayer_GetLayerOffset(const CRoomLayer* layer, int32_t axis, float* out) {
    UILayer* ui = UILayer_FindByLayer(layer);
    if (!ui) return false;
    *out = axis == 0 ? ui->GetX() : ui->GetY();
    return true;
}

bool UILayer_SetLayerOffset(const CRoomLayer* layer, int32_t axis, float value) {
    UILayer* ui = UILayer_FindByLayer(layer);
    if (!ui) return false;
    if (axis == 0) ui->SetX(value);
    else ui->SetY(value);
    return true;
}

int32_t UILayer_RootNodeByName(const char* name) {
    UILayer* ui = UILayer_FindByName(name);
    return ui && ui->GetRootNode() ? FlexPanel_GetNodeHandle(ui->GetRootNode()) : -1;
}
