// Struct forms of particle-system assets and live systems: particle_get_info and
// part_system_get_info. particle_add is still a stand-in: it checks nothing and leaves the
// result undefined.
#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Particle/Particle_Asset.h"
#include "Files/Particle/Particle_Emitter.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Particle/Particle_Type.h"

namespace {

constexpr int32_t kSystemTag = 0x4000004;
constexpr int32_t kEmitterTag = 0x4000008;
constexpr int32_t kTypeTag = 0x4000010;
constexpr int32_t kAssetTag = 0x100000B;
constexpr int32_t kSpriteTag = 0x1000001;

// A new plain struct in v, its object returned.
VXObjectBase* NewStruct(RValue* v) {
    RValue_NewStruct(v);
    InitStructObject(v);
    return v->obj;
}

void AddNumber(VXObjectBase* o, const char* name, double value) { o->AddNamedReal(name, value, MEMBER_ATTRIBUTES_DATA); }
void AddBool(VXObjectBase* o, const char* name, bool value) { o->AddNamedBool(name, value, MEMBER_ATTRIBUTES_DATA); }
void AddRef(VXObjectBase* o, const char* name, int32_t tag, int32_t index) {
    o->AddNamedRef(name, Ref_MakePayload(tag, static_cast<uint32_t>(index)), MEMBER_ATTRIBUTES_DATA);
}

void TypeStruct(RValue* out, int32_t index, const ParticleType* t) {
    VXObjectBase* o = NewStruct(out);
    GCContainerScope scope(o);
    AddRef(o, "ind", kTypeTag, index);
    AddRef(o, "sprite", kSpriteTag, t->sprite < 0 ? -1 : t->sprite);
    AddNumber(o, "frame", t->frame);
    AddBool(o, "animate", t->animate);
    AddBool(o, "stretch", t->stretch);
    AddBool(o, "random", t->random);
    AddNumber(o, "shape", t->shape);
    AddNumber(o, "size_xmin", t->sizeXMin);
    AddNumber(o, "size_xmax", t->sizeXMax);
    AddNumber(o, "size_ymin", t->sizeYMin);
    AddNumber(o, "size_ymax", t->sizeYMax);
    AddNumber(o, "size_xincr", t->sizeXIncr);
    AddNumber(o, "size_yincr", t->sizeYIncr);
    AddNumber(o, "size_xwiggle", t->sizeXWiggle);
    AddNumber(o, "size_ywiggle", t->sizeYWiggle);
    AddNumber(o, "xscale", t->xscale);
    AddNumber(o, "yscale", t->yscale);
    AddNumber(o, "life_min", t->lifeMin);
    AddNumber(o, "life_max", t->lifeMax);
    AddRef(o, "death_type", kTypeTag, t->deathType);
    AddNumber(o, "death_number", t->deathNumber);
    AddRef(o, "step_type", kTypeTag, t->stepType);
    AddNumber(o, "step_number", t->stepNumber);
    AddNumber(o, "speed_min", t->speedMin);
    AddNumber(o, "speed_max", t->speedMax);
    AddNumber(o, "speed_incr", t->speedIncr);
    AddNumber(o, "speed_wiggle", t->speedWiggle);
    AddNumber(o, "dir_min", t->dirMin);
    AddNumber(o, "dir_max", t->dirMax);
    AddNumber(o, "dir_incr", t->dirIncr);
    AddNumber(o, "dir_wiggle", t->dirWiggle);
    AddNumber(o, "grav_amount", t->gravAmount);
    AddNumber(o, "grav_dir", t->gravDir);
    AddNumber(o, "ang_min", t->angMin);
    AddNumber(o, "ang_max", t->angMax);
    AddNumber(o, "ang_incr", t->angIncr);
    AddNumber(o, "ang_wiggle", t->angWiggle);
    AddBool(o, "ang_relative", t->angRelative);
    AddNumber(o, "color_mode", t->colourMode);
    static const char* const kColours[6] = {"color1", "color2", "color3", "color4", "color5", "color6"};
    for (int k = 0; k < 6; ++k) AddNumber(o, kColours[k], t->colour[k]);
    AddNumber(o, "alpha1", t->alpha[0]);
    AddNumber(o, "alpha2", t->alpha[1]);
    AddNumber(o, "alpha3", t->alpha[2]);
    AddBool(o, "additive", t->additive);
}

// withType: the particle type is given (a system's emitter whose number is 0 gives none).
void EmitterStruct(RValue* out, int32_t position, const ParticleEmitter* e, bool withType) {
    VXObjectBase* o = NewStruct(out);
    GCContainerScope scope(o);
    AddRef(o, "ind", kEmitterTag, position);
    o->AddNamedString("name", e->name ? e->name : "", MEMBER_ATTRIBUTES_DATA);
    AddNumber(o, "mode", e->mode);
    AddNumber(o, "number", e->number);
    AddBool(o, "relative", e->relative);
    AddNumber(o, "delay_min", e->delayMin);
    AddNumber(o, "delay_max", e->delayMax);
    AddNumber(o, "delay_unit", e->delayUnit);
    AddNumber(o, "interval_min", e->intervalMin);
    AddNumber(o, "interval_max", e->intervalMax);
    AddNumber(o, "interval_unit", e->intervalUnit);
    AddNumber(o, "xmin", e->xmin);
    AddNumber(o, "xmax", e->xmax);
    AddNumber(o, "ymin", e->ymin);
    AddNumber(o, "ymax", e->ymax);
    AddNumber(o, "distribution", e->distribution);
    AddNumber(o, "shape", e->shape);
    AddBool(o, "enabled", e->enabled);
    RValue type;
    type.flags = 0;
    RValue_InitUndefined(&type);
    const ParticleType* t = ParticleType_Get(e->particleType);
    if (withType && t) TypeStruct(&type, e->particleType, t);
    o->AddNamedValue("parttype", &type, MEMBER_ATTRIBUTES_DATA);
    RValue_Release(&type);
}

// The fields both forms share; emitters are appended by the caller.
VXObjectBase* InfoStruct(RValue* out, const char* name, double xorigin, double yorigin, double xdraw, double ydraw,
                         bool oldToNew, bool globalSpace) {
    VXObjectBase* o = NewStruct(out);
    o->AddNamedString("name", name ? name : "", MEMBER_ATTRIBUTES_DATA);
    AddNumber(o, "xorigin", xorigin);
    AddNumber(o, "yorigin", yorigin);
    AddNumber(o, "xdraw", xdraw);
    AddNumber(o, "ydraw", ydraw);
    AddBool(o, "oldtonew", oldToNew);
    AddBool(o, "global_space", globalSpace);
    return o;
}

void SystemInfo(RValue& result, const ParticleSystem* s) {
    const ParticleSystemAsset* asset = ParticleSystemAsset_Get(s->asset);
    VXObjectBase* o = InfoStruct(&result, asset ? asset->name : nullptr, s->xorigin, s->yorigin, s->x, s->y,
                                 s->oldToNew, s->globalSpace);
    GCContainerScope scope(o);
    AddNumber(o, "angle", s->angle);
    AddNumber(o, "color", s->colour);
    RValue list;
    list.flags = 0;
    RValue_MakeNewArray(&list);
    for (int32_t i = 0; i < s->emitterCount; ++i) {
        RValue e;
        e.flags = 0;
        RValue_InitUndefined(&e);
        EmitterStruct(&e, i, s->emitters[i], s->emitters[i]->number != 0);
        RValueArray_GrowForIndex(&list, &e, nullptr, i);
        RValue_Release(&e);
    }
    o->AddNamedValue("emitters", &list, MEMBER_ATTRIBUTES_DATA);
    RValue_Release(&list);
}

void AssetInfo(RValue& result, const ParticleSystemAsset* a) {
    VXObjectBase* o = InfoStruct(&result, a->name, a->xorigin, a->yorigin, 0, 0, a->newToOld == 0, a->globalSpace);
    GCContainerScope scope(o);
    RValue list;
    list.flags = 0;
    RValue_MakeNewArray(&list);
    int32_t position = 0;
    for (auto it = a->templates.rbegin(); it != a->templates.rend(); ++it) {
        const ParticleEmitter* t = ParticleTemplate_Get(*it);
        if (!t) continue;
        RValue e;
        e.flags = 0;
        RValue_InitUndefined(&e);
        EmitterStruct(&e, position, t, true);
        RValueArray_GrowForIndex(&list, &e, nullptr, position++);
        RValue_Release(&e);
    }
    o->AddNamedValue("emitters", &list, MEMBER_ATTRIBUTES_DATA);
    RValue_Release(&list);
}

int32_t SystemArg(const RValue* args) {
    return Arg_GetRefIndexChecked(args, 0, kSystemTag, [](int32_t id) { return ParticleSystem_Exists(id); }, false, false);
}

} // namespace

void F_particle_add(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_particle_get_info(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (RValue_Kind(&args[0]) == VALUE_REF && Ref_Tag(args[0].v64) == kSystemTag) {
        if (const ParticleSystem* s = ParticleSystem_Get(SystemArg(args))) SystemInfo(result, s);
        return;
    }
    const int32_t index = Arg_GetRefIndexChecked(
        args, 0, kAssetTag, [](int32_t id) { return ParticleSystemAsset_Exists(id); }, false, false);
    if (const ParticleSystemAsset* a = ParticleSystemAsset_Get(index)) AssetInfo(result, a);
}

void F_part_system_get_info(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (const ParticleSystem* s = ParticleSystem_Get(SystemArg(args))) SystemInfo(result, s);
}
