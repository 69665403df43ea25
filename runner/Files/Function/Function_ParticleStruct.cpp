// Struct forms of particle-system assets and live systems: particle_add builds an asset from a
// struct, particle_get_info and part_system_get_info read assets and systems back.
#include <cmath>
#include <string>

#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_Result.h"
#include "Files/Code/Code_String.h"
#include "Files/Particle/Particle_Asset.h"
#include "Files/Particle/Particle_Emitter.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Particle/Particle_Type.h"
#include "Platform/MemoryManager.h"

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

// ---- particle_add: reading a struct into a new asset.

// Truncated towards zero; NaN and values outside int32 saturate instead of being undefined.
int32_t TruncateWhole(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Reads the keys of one struct. The first failure stores its message and every later read does
// nothing, so the caller frees what it made and raises once.
class StructReader {
public:
    StructReader(const char* builtin, std::string* error) : m_builtin(builtin), m_error(error) {}

    // expected: what the message says the key needs to be ("a number", "an array").
    // prefix: how the key is named in messages ("emitters[2].", "emitters[2].parttype.").
    void Begin(VXObjectBase* object, std::string prefix) {
        m_object = object;
        m_prefix = std::move(prefix);
    }
    bool Failed() const { return !m_error->empty(); }

    // Absent keys (and keys after a failure) answer null, leaving the default in place.
    const RValue* Find(const char* key) {
        if (Failed()) return nullptr;
        const RValue* v = VXObjectBase_FindNamedMember(m_object, key);
        return v && RValue_Kind(v) != VALUE_UNSET ? v : nullptr;
    }
    void Number(const char* key, double* out) {
        if (const RValue* v = Find(key)) {
            if (RValue_Kind(v) == VALUE_REAL) *out = v->real;
            else Fail(key, v, "a number");
        }
    }
    void Number(const char* key, float* out) {
        double d = *out;
        Number(key, &d);
        *out = static_cast<float>(d);
    }
    void Whole(const char* key, int32_t* out) {
        double d = *out;
        Number(key, &d);
        *out = TruncateWhole(d);
    }
    void Bool(const char* key, uint8_t* out) {
        if (const RValue* v = Find(key)) {
            if (RValue_Kind(v) == VALUE_REAL || RValue_Kind(v) == VALUE_BOOL) *out = RValue_AsReal(v) != 0;
            else Fail(key, v, "a bool");
        }
    }
    // A reference of the tag; its index is stored.
    void Ref(const char* key, int32_t tag, const char* expected, int32_t* out) {
        if (const RValue* v = Find(key)) {
            if (RValue_Kind(v) == VALUE_REF && Ref_Tag(v->v64) == tag) *out = Ref_Index(v->v64);
            else Fail(key, v, expected);
        }
    }
    // A whole number that must be one of [low, high].
    void Choice(const char* key, int32_t low, int32_t high, const char* what, int32_t* out) {
        int32_t value = *out;
        Whole(key, &value);
        if (Failed()) return;
        if (value < low || value > high) {
            *m_error = Prefix(key) + " invalid value (" + std::to_string(value) + ") needs to be a valid " + what;
            return;
        }
        *out = value;
    }
    void Fail(const char* key, const RValue* v, const char* expected) {
        *m_error = Prefix(key) + " invalid type (" + RValue_KindName(v) + ") needs to be " + expected;
    }

private:
    std::string Prefix(const char* key) const { return std::string(m_builtin) + " " + m_prefix + key; }

    const char* m_builtin;
    std::string* m_error;
    VXObjectBase* m_object = nullptr;
    std::string m_prefix;
};

bool IsStruct(const RValue* v) { return RValue_Kind(v) == VALUE_OBJECT && v->obj; }

void ReadType(StructReader& r, ParticleType* t) {
    r.Ref("sprite", kSpriteTag, "a sprite ref", &t->sprite);
    r.Whole("frame", &t->frame);
    r.Bool("animate", &t->animate);
    r.Bool("stretch", &t->stretch);
    r.Bool("random", &t->random);
    r.Choice("shape", 0, 13, "particle shape constant", &t->shape);
    r.Number("size_xmin", &t->sizeXMin);
    r.Number("size_xmax", &t->sizeXMax);
    r.Number("size_ymin", &t->sizeYMin);
    r.Number("size_ymax", &t->sizeYMax);
    r.Number("size_xincr", &t->sizeXIncr);
    r.Number("size_yincr", &t->sizeYIncr);
    r.Number("size_xwiggle", &t->sizeXWiggle);
    r.Number("size_ywiggle", &t->sizeYWiggle);
    r.Number("xscale", &t->xscale);
    r.Number("yscale", &t->yscale);
    r.Whole("life_min", &t->lifeMin);
    r.Whole("life_max", &t->lifeMax);
    r.Ref("death_type", kTypeTag, "a particle type ref", &t->deathType);
    r.Whole("death_number", &t->deathNumber);
    r.Ref("step_type", kTypeTag, "a particle type ref", &t->stepType);
    r.Whole("step_number", &t->stepNumber);
    r.Number("speed_min", &t->speedMin);
    r.Number("speed_max", &t->speedMax);
    r.Number("speed_incr", &t->speedIncr);
    r.Number("speed_wiggle", &t->speedWiggle);
    r.Number("dir_min", &t->dirMin);
    r.Number("dir_max", &t->dirMax);
    r.Number("dir_incr", &t->dirIncr);
    r.Number("dir_wiggle", &t->dirWiggle);
    r.Number("grav_amount", &t->gravAmount);
    r.Number("grav_dir", &t->gravDir);
    r.Number("ang_min", &t->angMin);
    r.Number("ang_max", &t->angMax);
    r.Number("ang_incr", &t->angIncr);
    r.Number("ang_wiggle", &t->angWiggle);
    r.Bool("ang_relative", &t->angRelative);
    t->colourMode = PARTICLE_COLOUR_THREE;
    r.Whole("color1", &t->colour[0]);
    r.Whole("color2", &t->colour[1]);
    r.Whole("color3", &t->colour[2]);
    r.Number("alpha1", &t->alpha[0]);
    r.Number("alpha2", &t->alpha[1]);
    r.Number("alpha3", &t->alpha[2]);
    r.Bool("additive", &t->additive);
}

// Reads one emitter struct into e; a "parttype" struct becomes a new type, whose index is left
// in *madeType (-1 when none) so the caller owns it whether or not reading fails.
void ReadEmitter(StructReader& r, VXObjectBase* object, const std::string& prefix, ParticleEmitter* e,
                 int32_t* madeType) {
    r.Begin(object, prefix);
    if (const RValue* name = r.Find("name")) {
        if (RValue_Kind(name) == VALUE_STRING) e->name = MemoryManager_Strdup(RValue_StringOrEmpty(name));
        else r.Fail("name", name, "a string");
    }
    r.Choice("mode", -1, 1, "particle emitter mode constant", &e->mode);
    r.Number("number", &e->number);
    r.Bool("relative", &e->relative);
    r.Number("delay_min", &e->delayMin);
    r.Number("delay_max", &e->delayMax);
    r.Choice("delay_unit", 0, 1, "time source unit constant", &e->delayUnit);
    r.Number("interval_min", &e->intervalMin);
    r.Number("interval_max", &e->intervalMax);
    r.Choice("interval_unit", 0, 1, "time source unit constant", &e->intervalUnit);
    r.Number("xmin", &e->xmin);
    r.Number("xmax", &e->xmax);
    r.Number("ymin", &e->ymin);
    r.Number("ymax", &e->ymax);
    r.Choice("distribution", 0, 2, "particle emitter distribution constant", &e->distribution);
    r.Choice("shape", 0, 3, "particle emitter shape constant", &e->shape);
    r.Bool("enabled", &e->enabled);
    const RValue* type = r.Find("parttype");
    if (!type) return;
    if (RValue_Kind(type) == VALUE_REF) {
        if (Ref_Tag(type->v64) == kTypeTag) e->particleType = Ref_Index(type->v64);
        else r.Fail("parttype", type, "a particle type ref");
        return;
    }
    if (!IsStruct(type)) {
        r.Fail("parttype", type, "a particle type ref or a struct");
        return;
    }
    *madeType = ParticleType_Create();
    e->particleType = *madeType;
    r.Begin(type->obj, prefix + "parttype.");
    ReadType(r, ParticleType_Get(*madeType));
}

// Reads the system struct into the asset (already in the table); false with the message set.
bool ReadAsset(const char* builtin, VXObjectBase* object, ParticleSystemAsset* a, std::string* error) {
    StructReader r(builtin, error);
    r.Begin(object, "");
    r.Whole("xorigin", &a->xorigin);
    r.Whole("yorigin", &a->yorigin);
    uint8_t oldToNew = a->newToOld == 0;
    r.Bool("oldtonew", &oldToNew);
    a->newToOld = oldToNew ? 0 : 1;
    r.Bool("global_space", &a->globalSpace);
    const RValue* list = r.Find("emitters");
    if (!list) return !r.Failed();
    if (RValue_Kind(list) != VALUE_ARRAY || !list->arr) {
        r.Fail("emitters", list, "an array");
        return false;
    }
    for (int32_t i = 0; i < RValueArray_GetLength(list->arr); ++i) {
        const RValue* item = RValueArray_GetItem(list->arr, i);
        const std::string prefix = "emitters[" + std::to_string(i) + "].";
        if (!IsStruct(item)) {
            *error = std::string(builtin) + " emitters[" + std::to_string(i) + "] invalid type (" +
                     RValue_KindName(item) + ") needs to be a struct";
            return false;
        }
        ParticleEmitter* e = ParticleTemplate_New();
        int32_t madeType = -1;
        ReadEmitter(r, item->obj, prefix, e, &madeType);
        if (r.Failed()) {
            ParticleEmitter_Free(e);
            ParticleType_Destroy(madeType);
            return false;
        }
        if (madeType >= 0) a->madeTypes.push_back(madeType);
        const int32_t index = ParticleTemplate_Insert(e);
        a->templates.push_back(index);
        a->madeTemplates.push_back(index);
    }
    return true;
}

} // namespace

void F_particle_add(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    static const char* const kName = "particle_add";
    if (argc != 1) {
        RaiseRuntimeError("%s: Illegal argument count expected 1 got %d", kName, argc);
        return;
    }
    if (!IsStruct(&args[0])) {
        RaiseRuntimeError("%s argument 0 invalid type (%s) needs to be a struct", kName, RValue_KindName(&args[0]));
        return;
    }
    auto* asset = new ParticleSystemAsset();
    const int32_t index = ParticleSystemAsset_Append(asset);
    std::string error;
    if (!ReadAsset(kName, args[0].obj, asset, &error)) {
        // The slot stays in the table, empty, as after particle_delete.
        ParticleSystemAsset_Free(asset);
        delete asset;
        RaiseRuntimeErrorText(error.c_str());
        return;
    }
    Result_SetRef(&result, kAssetTag, index);
}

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
