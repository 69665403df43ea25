// A font's SDF effect settings to and from script structs: each member under its name, floats
// clamped to their ranges, colours also under the "Color" spelling ("Colour" wins).
#include <algorithm>
#include <string>

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Font/Font_Class.h"

namespace {

enum class Kind { Float, Bool, Colour };

struct Member {
    const char* name;
    Kind kind;
    float FontEffectParams::*real = nullptr;
    bool FontEffectParams::*flag = nullptr;
    uint32_t FontEffectParams::*colour = nullptr;
    float low = 0, high = 0;
};

constexpr float kAny = 3.4e38f;

const Member kMembers[] = {
    {"thickness", Kind::Float, &FontEffectParams::thickness, nullptr, nullptr, -32, 32},
    {"coreColour", Kind::Colour, nullptr, nullptr, &FontEffectParams::coreColour},
    {"coreAlpha", Kind::Float, &FontEffectParams::coreAlpha, nullptr, nullptr, 0, 1},
    {"glowEnable", Kind::Bool, nullptr, &FontEffectParams::glowEnable},
    {"glowStart", Kind::Float, &FontEffectParams::glowStart, nullptr, nullptr, 0, 64},
    {"glowEnd", Kind::Float, &FontEffectParams::glowEnd, nullptr, nullptr, 0, 64},
    {"glowColour", Kind::Colour, nullptr, nullptr, &FontEffectParams::glowColour},
    {"glowAlpha", Kind::Float, &FontEffectParams::glowAlpha, nullptr, nullptr, 0, 1},
    {"outlineEnable", Kind::Bool, nullptr, &FontEffectParams::outlineEnable},
    {"outlineDistance", Kind::Float, &FontEffectParams::outlineDistance, nullptr, nullptr, 0, 64},
    {"outlineColour", Kind::Colour, nullptr, nullptr, &FontEffectParams::outlineColour},
    {"outlineAlpha", Kind::Float, &FontEffectParams::outlineAlpha, nullptr, nullptr, 0, 1},
    {"dropShadowEnable", Kind::Bool, nullptr, &FontEffectParams::dropShadowEnable},
    {"dropShadowSoftness", Kind::Float, &FontEffectParams::dropShadowSoftness, nullptr, nullptr, 0, 64},
    {"dropShadowOffsetX", Kind::Float, &FontEffectParams::dropShadowOffsetX, nullptr, nullptr, -kAny, kAny},
    {"dropShadowOffsetY", Kind::Float, &FontEffectParams::dropShadowOffsetY, nullptr, nullptr, -kAny, kAny},
    {"dropShadowColour", Kind::Colour, nullptr, nullptr, &FontEffectParams::dropShadowColour},
    {"dropShadowAlpha", Kind::Float, &FontEffectParams::dropShadowAlpha, nullptr, nullptr, 0, 1},
};

// The member under its name, else (colours) under the "Color" spelling.
RValue* Present(VXObjectBase* settings, const Member& m) {
    if (RValue* v = VXObjectBase_FindNamedMember(settings, m.name)) return v;
    if (m.kind != Kind::Colour) return nullptr;
    std::string other = m.name;
    other.replace(other.find("Colour"), 6, "Color");
    return VXObjectBase_FindNamedMember(settings, other.c_str());
}

} // namespace

void CFontKW::SetEffectParams(VXObjectBase* settings) {
    if (!settings) return;
    for (const Member& m : kMembers) {
        RValue* v = Present(settings, m);
        if (!v) continue;
        switch (m.kind) {
        case Kind::Float: effectParams.*m.real = std::clamp(Arg_GetFloat(v, 0), m.low, m.high); break;
        case Kind::Bool: effectParams.*m.flag = Arg_GetBool(v, 0); break;
        case Kind::Colour: effectParams.*m.colour = Arg_GetUInt32(v, 0); break;
        }
    }
}

void CFontKW::GetEffectParams(RValue* result) const {
    RValue_NewPlainStruct(result);
    VXObjectBase* out = result->obj;
    for (const Member& m : kMembers) {
        switch (m.kind) {
        case Kind::Float: out->AddNamedReal(m.name, effectParams.*m.real, MEMBER_ATTRIBUTES_DATA); break;
        case Kind::Bool: out->AddNamedBool(m.name, effectParams.*m.flag, MEMBER_ATTRIBUTES_DATA); break;
        case Kind::Colour: out->AddNamedReal(m.name, effectParams.*m.colour, MEMBER_ATTRIBUTES_DATA); break;
        }
    }
}
