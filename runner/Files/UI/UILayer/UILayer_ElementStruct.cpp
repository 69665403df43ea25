// The struct form of UI-layer elements: the entries of a flex panel's "layerElements".
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Font/Font_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/Run_Command.h"
#include "Files/Sequence/Sequence_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/UI/UILayer/UILayer_Element.h"

namespace kw::uilayer {

namespace {

constexpr int32_t kObjectTag = 0x1000000;
constexpr int32_t kSpriteTag = 0x1000001;
constexpr int32_t kFontTag = 0x1000006;
constexpr int32_t kSequenceTag = 0x1000009;

// One entry being read: its members by name, and the names read so far.
class EntryReader {
public:
    explicit EntryReader(VXObjectBase* o) : m_object(o) {}

    const RValue* Find(const char* key) {
        m_read.insert(key);
        return VXObjectBase_FindNamedMember(m_object, key);
    }
    const RValue* Required(const char* key) {
        const RValue* v = Find(key);
        if (!v) RaiseRuntimeError("Required key '%s' missing in flexpanel struct", key);
        return v;
    }
    const char* RequiredString(const char* key) {
        const RValue* v = Required(key);
        return v ? Arg_GetString(v, 0) : nullptr;
    }
    int32_t Int(const char* key, int32_t fallback) {
        const RValue* v = Find(key);
        return v ? Arg_GetInt32(v, 0) : fallback;
    }
    float Real(const char* key, float fallback) {
        const RValue* v = Find(key);
        return v ? static_cast<float>(Arg_GetReal(v, 0)) : fallback;
    }
    bool Bool(const char* key, bool fallback) {
        const RValue* v = Find(key);
        return v ? Arg_GetBool(v, 0) : fallback;
    }
    void MarkRead(const char* key) { m_read.insert(key); }
    // The first member that was never read, or null.
    const char* FirstUnread() const {
        MemberMap* map = m_object->m_members;
        if (!map) return nullptr;
        for (int32_t i = 0; i < map->capacity; ++i) {
            const MemberMapEntry& e = map->entries[i];
            if (e.hash == 0 || !e.value || RValue_Kind(e.value) == VALUE_UNSET) continue;
            const char* name = Variable_GetName(e.key);
            if (name && !m_read.count(name)) return name;
        }
        return nullptr;
    }

private:
    VXObjectBase* m_object;
    std::unordered_set<std::string> m_read;
};

bool ReadFlex(EntryReader& r, ElementFlexProperties* f) {
    f->visible = r.Bool("flexVisible", true);
    f->anchor = 0;
    if (const RValue* a = r.Find("flexAnchor")) {
        const char* name = Arg_GetString(a, 0);
        int32_t origin = UILayer_OriginFromName(name);
        if (origin < 0) {
            RaiseRuntimeError("Invalid enum constant '%s' in flexpanel struct", name);
            return false;
        }
        f->anchor = origin;
    }
    f->stretchWidth = r.Bool("flexStretchWidth", false);
    f->stretchHeight = r.Bool("flexStretchHeight", false);
    f->tileHorizontal = r.Bool("flexTileHorizontal", false);
    f->tileVertical = r.Bool("flexTileVertical", false);
    f->keepAspect = r.Bool("flexStretchKeepAspect", false);
    return true;
}

bool ObjectIndexExists(int32_t index) { return Object_Exists(index); }
bool FontIndexExists(int32_t index) { return Font_Exists(index); }
bool SpriteIndexExists(int32_t index) { return Sprite_Exists(index); }
bool SequenceIndexExists(int32_t index) { return Sequence_Exists(index); }

UILayerElement* ReadInstance(EntryReader& r) {
    UILayerInstanceData d;
    if (!ReadFlex(r, &d.flex)) return nullptr;
    d.depth = r.Int("elementOrder", 0);
    const RValue* object = r.Required("instanceObjectIndex");
    if (!object) return nullptr;
    d.objectIndex = Arg_GetRefIndexChecked(object, 0, kObjectTag, ObjectIndexExists, false, false);
    r.MarkRead("instanceId");
    d.offsetX = r.Real("instanceOffsetX", 0);
    d.offsetY = r.Real("instanceOffsetY", 0);
    d.scaleX = r.Real("instanceScaleX", 1);
    d.scaleY = r.Real("instanceScaleY", 1);
    d.imageSpeed = r.Real("instanceImageSpeed", 1);
    d.imageIndex = r.Real("instanceImageIndex", 1);
    d.colour = r.Int("instanceColour", 0);
    d.angle = r.Real("instanceAngle", 0);
    if (const RValue* vars = r.Find("instanceVariables")) {
        if (RValue_Kind(vars) != VALUE_OBJECT || !vars->obj) {
            RaiseRuntimeError("'instanceVariables' in flexpanel element data must be a struct");
            return nullptr;
        }
        RValue copy;
        RValue_InitUndefined(&copy);
        RValue_NewPlainStruct(&copy);
        // Held from here on; the element keeps the hold and lets go of it when deleted.
        GC_AddToKeepAlive(copy.obj);
        Instance_ApplyVariableStruct(reinterpret_cast<CInstance*>(copy.obj), vars->obj);
        d.variables = copy.obj;
    }
    d.instanceId = -1;
    return new UILayerInstance(d);
}

UILayerElement* ReadGraphic(EntryReader& r, bool sprite) {
    UILayerGraphicData d;
    if (!ReadFlex(r, &d.flex)) return nullptr;
    const char* p = sprite ? "sprite" : "sequence";
    auto key = [p](const char* suffix) { return std::string(p) + suffix; };
    d.depth = r.Int("elementOrder", 0);
    const RValue* index = r.Required(key("Index").c_str());
    if (!index) return nullptr;
    d.index = sprite ? Arg_GetRefIndexChecked(index, 0, kSpriteTag, SpriteIndexExists, false, false)
                     : Arg_GetRefIndexChecked(index, 0, kSequenceTag, SequenceIndexExists, false, false);
    d.offsetX = r.Real(key("OffsetX").c_str(), 0);
    d.offsetY = r.Real(key("OffsetY").c_str(), 0);
    d.scaleX = r.Real(key("ScaleX").c_str(), 1);
    d.scaleY = r.Real(key("ScaleY").c_str(), 1);
    d.colour = r.Int(key("Colour").c_str(), sprite ? -1 : 0);
    d.imageSpeed = r.Real(key("ImageSpeed").c_str(), 1);
    d.speedType = r.Int(key("SpeedType").c_str(), 0);
    d.headPosition = r.Real(sprite ? "spriteImageIndex" : "sequenceHeadPosition", 0);
    d.angle = r.Real(key("Angle").c_str(), 0);
    if (sprite) return new UILayerSpriteGraphic(d);
    return new UILayerSequenceGraphic(d);
}

UILayerElement* ReadText(EntryReader& r) {
    UILayerTextData d;
    if (!ReadFlex(r, &d.flex)) return nullptr;
    d.depth = r.Int("elementOrder", 0);
    const RValue* font = r.Required("textFontIndex");
    if (!font) return nullptr;
    d.fontIndex = Arg_GetRefIndexChecked(font, 0, kFontTag, FontIndexExists, false, false);
    d.offsetX = r.Real("textOffsetX", 0);
    d.offsetY = r.Real("textOffsetY", 0);
    d.scaleX = r.Real("textScaleX", 1);
    d.scaleY = r.Real("textScaleY", 1);
    d.angle = r.Real("textAngle", 0);
    d.colour = r.Int("textColour", 0);
    d.originX = r.Real("textOriginX", 0);
    d.originY = r.Real("textOriginY", 0);
    d.origin = r.Int("textOrigin", 0);
    const char* text = r.RequiredString("textText");
    if (!text) return nullptr;
    std::string kept = text; // the nursery text may not outlive the next read
    d.alignment = r.Int("textAlignment", 0);
    d.characterSpacing = r.Real("textCharacterSpacing", 0);
    d.lineSpacing = r.Real("textLineSpacing", 0);
    d.paragraphSpacing = r.Real("textParagraphSpacing", 0);
    d.frameWidth = r.Real("textFrameWidth", 0);
    d.frameHeight = r.Real("textFrameHeight", 0);
    d.wrap = r.Bool("textWrap", false);
    d.wrapMode = r.Int("textWrapMode", 0) != 0;
    d.text = kept.c_str();
    return new UILayerTextItem(d);
}

VXObjectBase* NewStruct(RValue* out) {
    RValue_NewStruct(out);
    InitStructObject(out);
    return out->obj;
}

void AddRef(VXObjectBase* o, const char* key, int32_t tag, int32_t index) {
    o->AddNamedRef(key, Ref_MakePayload(tag, static_cast<uint32_t>(index)), MEMBER_ATTRIBUTES_DATA);
}
void AddReal(VXObjectBase* o, const char* key, double v) { o->AddNamedReal(key, v, MEMBER_ATTRIBUTES_DATA); }
void AddBool(VXObjectBase* o, const char* key, bool v) { o->AddNamedBool(key, v, MEMBER_ATTRIBUTES_DATA); }

VXObjectBase* BeginStruct(RValue* out, const char* type, const UILayerElement& e) {
    VXObjectBase* o = NewStruct(out);
    o->AddNamedString("type", type, MEMBER_ATTRIBUTES_DATA);
    AddBool(o, "flexVisible", e.flex.visible);
    o->AddNamedString("flexAnchor", UILayer_OriginName(e.flex.anchor), MEMBER_ATTRIBUTES_DATA);
    AddBool(o, "flexStretchWidth", e.flex.stretchWidth);
    AddBool(o, "flexStretchHeight", e.flex.stretchHeight);
    AddBool(o, "flexTileHorizontal", e.flex.tileHorizontal);
    AddBool(o, "flexTileVertical", e.flex.tileVertical);
    AddBool(o, "flexStretchKeepAspect", e.flex.keepAspect);
    AddReal(o, "elementOrder", e.depth);
    return o;
}

} // namespace

UILayerElement* UILayer_ReadElementStruct(const RValue* entry) {
    if (RValue_Kind(entry) != VALUE_OBJECT || !entry->obj || entry->obj->IsMethod()) {
        RaiseRuntimeError("flexpanel element data must be a struct");
        return nullptr;
    }
    EntryReader r(entry->obj);
    const char* typeText = r.RequiredString("type");
    if (!typeText) return nullptr;
    std::string type = typeText;
    UILayerElement* made = nullptr;
    if (type == "Instance") made = ReadInstance(r);
    else if (type == "Sequence") made = ReadGraphic(r, false);
    else if (type == "Sprite") made = ReadGraphic(r, true);
    else if (type == "Text") made = ReadText(r);
    else {
        RaiseRuntimeError("Unknown layer element type '%s' in flexpanel element data", type.c_str());
        return nullptr;
    }
    if (!made) return nullptr;
    r.MarkRead("elementId");
    if (const char* unread = r.FirstUnread()) {
        std::string name = unread;
        delete made;
        RaiseRuntimeError("Unknown property '%s' in flexpanel element data", name.c_str());
        return nullptr;
    }
    return made;
}

void UILayerInstance::ToStruct(RValue* out) {
    VXObjectBase* o = BeginStruct(out, "Instance", *this);
    GCContainerScope scope(o);
    AddRef(o, "instanceObjectIndex", kObjectTag, data.objectIndex);
    RValue vars;
    RValue_InitUndefined(&vars);
    RValue_NewPlainStruct(&vars);
    if (data.variables) {
        Instance_ApplyVariableStruct(reinterpret_cast<CInstance*>(vars.obj), data.variables);
    } else if (CCode* code = Code_GetByIndex(data.preCreateCode)) {
        RValue ignored;
        RValue_InitUndefined(&ignored);
        auto* self = reinterpret_cast<CInstance*>(vars.obj);
        Code_Execute(self, self, code, &ignored, 0);
        RValue_Release(&ignored);
    }
    o->AddNamedValue("instanceVariables", &vars, MEMBER_ATTRIBUTES_DATA);
    RValue_Release(&vars);
    AddRef(o, "instanceId", REFTAG_INSTANCE, createdInstanceId);
    AddReal(o, "instanceOffsetX", data.offsetX);
    AddReal(o, "instanceOffsetY", data.offsetY);
    AddReal(o, "instanceScaleX", data.scaleX);
    AddReal(o, "instanceScaleY", data.scaleY);
    AddReal(o, "instanceImageSpeed", data.imageSpeed);
    AddReal(o, "instanceImageIndex", data.imageIndex);
    AddReal(o, "instanceColour", data.colour);
    AddReal(o, "instanceAngle", data.angle);
    AddReal(o, "elementId", roomElementId);
}

void UILayerGraphic::ToStruct(RValue* out) {
    VXObjectBase* o = BeginStruct(out, isSprite ? "Sprite" : "Sequence", *this);
    GCContainerScope scope(o);
    const char* p = isSprite ? "sprite" : "sequence";
    auto key = [p](const char* suffix) { return std::string(p) + suffix; };
    AddRef(o, key("Index").c_str(), isSprite ? kSpriteTag : kSequenceTag, data.index);
    AddReal(o, key("OffsetX").c_str(), data.offsetX);
    AddReal(o, key("OffsetY").c_str(), data.offsetY);
    AddReal(o, key("ScaleX").c_str(), data.scaleX);
    AddReal(o, key("ScaleY").c_str(), data.scaleY);
    AddReal(o, key("Colour").c_str(), data.colour);
    AddReal(o, key("ImageSpeed").c_str(), data.imageSpeed);
    AddReal(o, key("SpeedType").c_str(), data.speedType);
    AddReal(o, isSprite ? "spriteImageIndex" : "sequenceHeadPosition", data.headPosition);
    AddReal(o, key("Angle").c_str(), data.angle);
    AddReal(o, "elementId", roomElementId);
}

void UILayerTextItem::ToStruct(RValue* out) {
    VXObjectBase* o = BeginStruct(out, "Text", *this);
    GCContainerScope scope(o);
    AddRef(o, "textFontIndex", kFontTag, data.fontIndex);
    AddReal(o, "textOffsetX", data.offsetX);
    AddReal(o, "textOffsetY", data.offsetY);
    AddReal(o, "textScaleX", data.scaleX);
    AddReal(o, "textScaleY", data.scaleY);
    AddReal(o, "textAngle", data.angle);
    AddReal(o, "textColour", data.colour);
    AddReal(o, "textOriginX", data.originX);
    AddReal(o, "textOriginY", data.originY);
    AddReal(o, "textOrigin", data.origin);
    o->AddNamedString("textText", text ? text : "", MEMBER_ATTRIBUTES_DATA);
    AddReal(o, "textAlignment", data.alignment);
    AddReal(o, "textCharacterSpacing", data.characterSpacing);
    AddReal(o, "textLineSpacing", data.lineSpacing);
    AddReal(o, "textParagraphSpacing", data.paragraphSpacing);
    AddReal(o, "textFrameWidth", data.frameWidth);
    AddReal(o, "textFrameHeight", data.frameHeight);
    AddBool(o, "textWrap", data.wrap);
    AddBool(o, "textWrapMode", data.wrapMode);
    AddReal(o, "elementId", roomElementId);
}

} // namespace kw::uilayer
