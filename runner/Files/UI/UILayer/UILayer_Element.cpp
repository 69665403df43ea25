// UI-layer elements: their room elements, their sizes for the layout and their placement in
// the laid-out boxes.
#include "Files/UI/UILayer/UILayer_Element.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_LayerRender.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Main.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Manager.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/UI/FlexPanel/FlexPanel_Main.h"
#include "Platform/MemoryManager.h"

namespace kw::uilayer {

namespace {

const char* const kOriginNames[10] = {"TopLeft",    "TopCentre",    "TopRight",    "MiddleLeft",  "MiddleCentre",
                                      "MiddleRight", "BottomLeft", "BottomCentre", "BottomRight", "Custom"};

float BoxWidth(const Rect& b) { return b.right - b.left + 1; }
float BoxHeight(const Rect& b) { return b.bottom - b.top + 1; }

void AnchorPoint(const Rect& box, int32_t anchor, float dx, float dy, float out[2]) {
    if (anchor < 0 || anchor > 8) {
        out[0] = dx;
        out[1] = dy;
        return;
    }
    const float r[4] = {box.left, box.top, box.right, box.bottom};
    Layer_GetElementAnchor(out, r, dx, dy, anchor);
}

// A room element's clip rectangle, made on first use (the element pool frees it).
float* ClipOf(LayerElement* e) {
    if (!e->clipRect) e->clipRect = new float[4]{};
    return e->clipRect;
}

void SetClip(LayerElement* e, const Rect& c) {
    float* r = ClipOf(e);
    r[0] = c.left;
    r[1] = c.top;
    r[2] = c.right;
    r[3] = c.bottom;
}

// Natural size w x h stretched into the box: the target size.
void StretchTarget(const ElementFlexProperties& f, float w, float h, float boxW, float boxH, float* wt, float* ht) {
    *wt = f.stretchWidth ? boxW : w;
    *ht = f.stretchHeight ? boxH : h;
    if (!f.keepAspect || w == 0 || h == 0) return;
    float ratio = w / h;
    if (f.stretchHeight) {
        float wk = ratio * *ht;
        if (!f.stretchWidth || *wt > wk) *wt = wk;
        else *ht = *wt / ratio;
    } else if (f.stretchWidth) {
        *ht = *wt / ratio;
    }
}

// The rotated bounds of a sprite at scales, as the layout sees its size.
flex::Size SpriteBounds(const CSprite* s, float sx, float sy, float angle) {
    RotateRect r{0, 0, s->width * sx - 1, s->height * sy - 1};
    RotateRect b = Rect_RotateBounds(r, s->xOrigin * sx, s->yOrigin * sy, -angle);
    return {b.right - b.left + 1, b.bottom - b.top + 1};
}

CSequence* SequenceAt(int32_t index) { return index >= 0 ? g_SequenceManager.GetSequence(index) : nullptr; }

} // namespace

const char* UILayer_OriginName(int32_t origin) {
    return origin >= 0 && origin <= 9 ? kOriginNames[origin] : kOriginNames[ORIGIN_CUSTOM];
}

int32_t UILayer_OriginFromName(const char* name) {
    for (int32_t i = 0; i < 10; ++i)
        if (std::strcmp(kOriginNames[i], name) == 0) return i;
    return -1;
}

void UILayerElement::RemoveRoomElement() {
    if (roomElementId == -1) return;
    if (g_CurrentRoom) Layer_RemoveElementById(g_CurrentRoom, roomElementId, false, true, true);
    roomElementId = -1;
}

bool UILayerElement::ReuseRoomElement(CRoomLayer* layer) {
    if (roomElementId == -1) return false;
    CRoomLayer* on = nullptr;
    LayerElement* e = Layer_FindElement(g_CurrentRoom, roomElementId, &on);
    if (e && on != layer) {
        Layer_UnlinkElement(e);
        Layer_LinkElement(g_CurrentRoom, layer, e, false);
    }
    return true;
}

flex::Size UILayerElement_ApplyKeepAspect(flex::Node* node, float W, float H, const ElementFlexProperties& f,
                                          flex::Size size) {
    if (!f.keepAspect || !(f.stretchWidth || f.stretchHeight)) return size;
    const float w = size.width, h = size.height;
    if (w == 0 || h == 0) return size;
    bool wAuto = node->GetLength(flex::LengthStyle::Width).unit == flex::UNIT_AUTO;
    bool hAuto = node->GetLength(flex::LengthStyle::Height).unit == flex::UNIT_AUTO;
    float Wa = wAuto ? std::min(w, W) : W;
    float Ha = hAuto ? std::min(h, H) : H;
    float r = w / h;
    if (wAuto && hAuto) return r > Wa / Ha ? flex::Size{w, std::fabs(Wa / r)} : flex::Size{std::fabs(r * Ha), h};
    if (wAuto) return {std::fabs(r * H), std::fabs(Wa / r)};
    return {w, std::fabs(W / r)};
}

// ---- Instances -----------------------------------------------------------------------------

UILayerInstance::UILayerInstance(const UILayerInstanceData& d) : data(d) {
    depth = d.depth;
    flex = d.flex;
    if (data.variables) GC_AddToKeepAlive(data.variables);
}

UILayerInstance::~UILayerInstance() {
    RemoveRoomElement();
    if (data.variables) GC_RemoveFromKeepAlive(data.variables);
}

void UILayerInstance::CreateRoomElement(CRoomLayer* layer, bool runEvents) {
    CRoom* room = g_CurrentRoom;
    if (!room || ReuseRoomElement(layer)) return;
    if (!Object_Exists(data.objectIndex)) return;
    int32_t id = data.instanceId >= 0 ? data.instanceId : Room_NextInstanceId();
    auto* instance = new CInstance(data.offsetX, data.offsetY, id, data.objectIndex, true);
    instance->creationCode = Code_GetByIndex(data.creationCode);
    instance->preCreateCode = Code_GetByIndex(data.preCreateCode);
    instance->SetImageXScale(data.scaleX);
    instance->SetImageYScale(data.scaleY);
    instance->image_speed = data.imageSpeed;
    instance->image_index = data.imageIndex;
    instance->sequenceHead = instance->sequenceHeadPrevious = instance->image_index;
    instance->image_blend = static_cast<uint32_t>(data.colour) & 0xFFFFFF;
    instance->image_alpha = static_cast<float>(static_cast<uint32_t>(data.colour) >> 24) / 255.0f;
    instance->SetImageAngle(flex.stretchWidth || flex.stretchHeight ? 0.0f : data.angle);
    instance->instanceFlags |= INSTANCE_UI_SPACE;
    instance->depth = static_cast<float>(layer->depth);
    instance->CreatePhysicsBody(room);
    Layer_AddInstance(room, layer, instance, depth);
    InstanceElement** found = room->layers.instanceIds.Find(id);
    if (found && *found) {
        roomElementId = (*found)->id;
        (*found)->uiItem = this;
        (*found)->elementOrder = depth;
    }
    createdInstanceId = id;
    room->AddInstance(instance);
    if (runEvents) {
        PerformEvent(instance, instance, instance->object_index, 14, 0, false);
        if (data.variables) Instance_ApplyVariableStruct(instance, data.variables);
        instance->instanceFlags |= INSTANCE_CREATED;
        PerformEvent(instance, instance, instance->object_index, 0, 0, false);
    } else if (data.variables) {
        Instance_ApplyVariableStruct(instance, data.variables);
    }
    if (!layer->visible) instance->Deactivate();
}

flex::Size UILayerInstance::Measure(flex::Node* node, float width, float height) {
    flex::Size size{0, 0};
    CInstance* instance = InstanceMap_Find(createdInstanceId);
    CSprite* sprite = instance ? Sprite_GetByIndex(instance->sprite_index) : nullptr;
    if (sprite) size = SpriteBounds(sprite, std::fabs(data.scaleX), std::fabs(data.scaleY), data.angle);
    return UILayerElement_ApplyKeepAspect(node, width, height, flex, size);
}

void UILayerInstance::Place(const Rect& box, const Rect& clip, bool clipFlag) {
    CRoom* room = g_CurrentRoom;
    if (roomElementId == -1 || !room) return;
    LayerElement* e = Layer_FindElement(room, roomElementId, nullptr);
    if (!e) {
        InstanceElement** found = room->layers.instanceIds.Find(createdInstanceId);
        if (!found || !*found) return;
        e = *found;
        roomElementId = e->id;
        e->uiItem = this;
    }
    CInstance* instance = InstanceMap_Find(createdInstanceId);
    if (!instance) return;
    float bw = 0, bh = 0;
    if (CSprite* sprite = Sprite_GetByIndex(instance->sprite_index)) {
        flex::Size s = SpriteBounds(sprite, 1, 1, data.angle);
        bw = s.width;
        bh = s.height;
    }
    float ox = data.offsetX, oy = data.offsetY;
    const float boxW = BoxWidth(box), boxH = BoxHeight(box);
    if (bw > 0 && bh > 0) {
        if (flex.stretchWidth && flex.stretchHeight) {
            float wt = boxW, ht = boxH;
            if (flex.keepAspect) {
                if (boxW > boxH * bw / bh) wt = boxH * bw / bh;
                else ht = boxW * bh / bw;
            }
            instance->SetImageXScale(wt / bw);
            instance->SetImageYScale(ht / bh);
            if (flex.keepAspect) {
                ox -= (wt - boxW) / 2;
                oy -= (ht - boxH) / 2;
            }
        } else if (flex.stretchWidth) {
            instance->SetImageXScale(boxW / bw);
            if (flex.keepAspect) {
                instance->SetImageYScale(instance->image_xscale);
                oy -= (bh * instance->image_yscale - boxH) / 2;
            }
        } else if (flex.stretchHeight) {
            instance->SetImageYScale(boxH / bh);
            if (flex.keepAspect) {
                instance->SetImageXScale(instance->image_yscale);
                ox -= (bw * instance->image_xscale - boxW) / 2;
            }
        }
    }
    float p[2];
    AnchorPoint(box, flex.anchor, ox, oy, p);
    instance->SetPosition(p[0], p[1]);
    if (clipFlag) SetClip(e, clip);
}

// ---- Sequences and sprites -----------------------------------------------------------------

UILayerGraphic::UILayerGraphic(const UILayerGraphicData& d, bool sprite) : data(d), isSprite(sprite) {
    depth = d.depth;
    flex = d.flex;
}

UILayerGraphic::~UILayerGraphic() { RemoveRoomElement(); }

void UILayerGraphic::CreateRoomElement(CRoomLayer* layer, bool) {
    CRoom* room = g_CurrentRoom;
    if (!room || ReuseRoomElement(layer)) return;
    const bool stretching = flex.stretchWidth || flex.stretchHeight;
    const int32_t blend = data.colour & 0xFFFFFF;
    const float alpha = static_cast<float>(static_cast<uint32_t>(data.colour) >> 24) / 255.0f;
    LayerElement* made;
    if (isSprite) {
        SpriteElement* s = Layer_NewSpriteElement();
        s->sprite = data.index;
        s->imageIndex = data.headPosition;
        s->imageSpeed = data.imageSpeed;
        s->speedType = data.speedType;
        s->xscale = data.scaleX;
        s->yscale = data.scaleY;
        s->angle = stretching ? 0.0f : data.angle;
        s->blend = blend;
        s->alpha = alpha;
        s->x = data.offsetX;
        s->y = data.offsetY;
        s->htiled = flex.tileHorizontal;
        s->vtiled = flex.tileVertical;
        made = s;
    } else {
        SequenceElement* s = Layer_NewSequenceElement();
        s->sequence = data.index;
        s->headPosition = data.headPosition;
        s->speedType = data.speedType;
        s->speedScale = data.imageSpeed;
        s->xscale = data.scaleX;
        s->yscale = data.scaleY;
        s->angle = stretching ? 0.0f : data.angle;
        s->blend = blend;
        s->alpha = alpha;
        s->x = data.offsetX;
        s->y = data.offsetY;
        made = s;
    }
    made->name = data.name;
    made->elementOrder = depth;
    made->uiItem = this;
    roomElementId = Layer_AddElement(room, layer, made, !isSprite);
    if (roomElementId == -1 && isSprite)
        g_DebugConsole.Output("Attempting to add a sprite element with an index of -1\n");
}

flex::Size UILayerGraphic::Measure(flex::Node* node, float width, float height) {
    flex::Size size{0, 0};
    if (isSprite) {
        if (CSprite* sprite = Sprite_GetByIndex(data.index))
            size = SpriteBounds(sprite, std::fabs(data.scaleX), std::fabs(data.scaleY), data.angle);
    } else if (CSequence* seq = SequenceAt(data.index)) {
        size = {seq->width, seq->height};
    }
    return UILayerElement_ApplyKeepAspect(node, width, height, flex, size);
}

void UILayerGraphic::Place(const Rect& box, const Rect& clip, bool clipFlag) {
    if (roomElementId == -1 || !g_CurrentRoom) return;
    LayerElement* e = Layer_FindElement(g_CurrentRoom, roomElementId, nullptr);
    if (!e) return;
    float p[2];
    AnchorPoint(box, flex.anchor, data.offsetX, data.offsetY, p);
    const bool stretching = flex.stretchWidth || flex.stretchHeight;
    const float boxW = BoxWidth(box), boxH = BoxHeight(box);
    if (isSprite && e->Kind() == LAYER_ELEMENT_SPRITE) {
        auto* s = static_cast<SpriteElement*>(e);
        s->x = p[0];
        s->y = p[1];
        CSprite* sprite = Sprite_GetByIndex(s->sprite);
        if (stretching && sprite && sprite->width > 0 && sprite->height > 0) {
            float wt, ht;
            StretchTarget(flex, sprite->width * data.scaleX, sprite->height * data.scaleY, boxW, boxH, &wt, &ht);
            s->xscale = wt / static_cast<float>(sprite->width);
            s->yscale = ht / static_cast<float>(sprite->height);
        }
        s->tileRect[0] = box.left;
        s->tileRect[1] = box.top;
        s->tileRect[2] = boxW;
        s->tileRect[3] = boxH;
        if (clipFlag) {
            Rect c = clip;
            if (flex.tileHorizontal) {
                c.left = std::max(c.left, box.left);
                c.right = std::min(c.right, box.right);
            }
            if (flex.tileVertical) {
                c.top = std::max(c.top, box.top);
                c.bottom = std::min(c.bottom, box.bottom);
            }
            SetClip(e, c);
        } else if (flex.tileHorizontal || flex.tileVertical) {
            float* r = ClipOf(e);
            Rect c{flex.tileHorizontal ? box.left : clip.left, flex.tileVertical ? box.top : clip.top,
                   flex.tileHorizontal ? box.right : clip.right, flex.tileVertical ? box.bottom : clip.bottom};
            r[0] = c.left;
            r[1] = c.top;
            r[2] = c.right;
            r[3] = c.bottom;
        }
    } else if (!isSprite && e->Kind() == LAYER_ELEMENT_SEQUENCE) {
        auto* s = static_cast<SequenceElement*>(e);
        s->x = p[0];
        s->y = p[1];
        CSequence* seq = SequenceAt(s->sequence);
        if (stretching && seq && seq->width > 0 && seq->height > 0) {
            float wt, ht;
            StretchTarget(flex, seq->width, seq->height, boxW, boxH, &wt, &ht);
            s->xscale = wt / seq->width;
            s->yscale = ht / seq->height;
        }
        if (clipFlag) SetClip(e, clip);
    }
}

// ---- Text ----------------------------------------------------------------------------------

UILayerTextItem::UILayerTextItem(const UILayerTextData& d) : data(d) {
    depth = d.depth;
    flex = d.flex;
    text = MemoryManager_Strdup(d.text ? d.text : "");
    data.text = text;
}

UILayerTextItem::~UILayerTextItem() {
    RemoveRoomElement();
    MemoryManager_Free(text);
}

void UILayerTextItem::CreateRoomElement(CRoomLayer* layer, bool) {
    CRoom* room = g_CurrentRoom;
    if (!room || ReuseRoomElement(layer)) return;
    TextElement* t = Layer_NewTextElement();
    t->x = data.offsetX;
    t->y = data.offsetY;
    t->font = data.fontIndex;
    t->xscale = data.scaleX;
    t->yscale = data.scaleY;
    t->angle = data.angle;
    t->blend = data.colour & 0xFFFFFF;
    t->alpha = static_cast<float>(static_cast<uint32_t>(data.colour) >> 24) / 255.0f;
    t->xorigin = data.originX;
    t->yorigin = data.originY;
    t->origin = data.origin;
    t->text = MemoryManager_Strdup(text);
    t->alignment = data.alignment;
    t->charSpacing = data.characterSpacing;
    t->lineSpacing = data.lineSpacing;
    t->paragraphSpacing = data.paragraphSpacing;
    t->frameWidth = data.frameWidth;
    t->frameHeight = data.frameHeight;
    t->wrap = data.wrap;
    t->wrapMode = data.wrapMode;
    t->name = data.name;
    t->elementOrder = depth;
    t->uiItem = this;
    roomElementId = Layer_AddElement(room, layer, t, false);
}

flex::Size UILayerTextItem::MeasureText(float width) {
    TextElement* t = nullptr;
    if (roomElementId != -1 && g_CurrentRoom) {
        LayerElement* e = Layer_FindElement(g_CurrentRoom, roomElementId, nullptr);
        if (e && e->Kind() == LAYER_ELEMENT_TEXT) t = static_cast<TextElement*>(e);
    }
    if (!t || !t->text) return {0, 0};
    float w = 0, h = 0;
    if (data.wrap) {
        float wrapWidth = flex.stretchWidth ? (data.scaleX != 0 ? width / data.scaleX : width) : data.frameWidth;
        int32_t whole = wrapWidth >= 2147483647.0f ? INT32_MAX : static_cast<int32_t>(wrapWidth);
        Text_GetExtentsExt(t->text, t->font, whole, true, data.wrapMode ? 1 : 0, data.characterSpacing,
                           data.lineSpacing, data.paragraphSpacing, &w, &h);
    } else {
        Text_GetExtents(t->text, t->font, data.characterSpacing, data.lineSpacing, data.paragraphSpacing, &w, &h);
    }
    return {w * data.scaleX, h * data.scaleY};
}

flex::Size UILayerTextItem::Measure(flex::Node* node, float width, float height) {
    flex::Size size = MeasureText(width);
    if (data.wrap) return size;
    return UILayerElement_ApplyKeepAspect(node, width, height, flex, size);
}

void UILayerTextItem::Place(const Rect& box, const Rect& clip, bool clipFlag) {
    if (roomElementId == -1 || !g_CurrentRoom) return;
    LayerElement* e = Layer_FindElement(g_CurrentRoom, roomElementId, nullptr);
    if (!e || e->Kind() != LAYER_ELEMENT_TEXT) return;
    auto* t = static_cast<TextElement*>(e);
    const float boxW = BoxWidth(box), boxH = BoxHeight(box);
    flex::Size natural = MeasureText(boxW);
    if (data.wrap || !(flex.stretchWidth || flex.stretchHeight)) {
        t->xscale = data.scaleX;
        t->yscale = data.scaleY;
    } else if (natural.width > 0 && natural.height > 0) {
        float wt, ht;
        StretchTarget(flex, natural.width, natural.height, boxW, boxH, &wt, &ht);
        if (flex.stretchWidth || flex.keepAspect) t->xscale = wt * data.scaleX / natural.width;
        if (flex.stretchHeight || flex.keepAspect) t->yscale = ht * data.scaleY / natural.height;
    }
    float p[2];
    AnchorPoint(box, flex.anchor, data.offsetX, data.offsetY, p);
    t->x = p[0];
    t->y = p[1];
    t->frameWidth = flex.stretchWidth && t->xscale != 0 ? boxW / t->xscale : data.frameWidth;
    t->frameHeight = flex.stretchHeight && t->yscale != 0 ? boxH / t->yscale : data.frameHeight;
    if (clipFlag) SetClip(e, clip);
}

} // namespace kw::uilayer
