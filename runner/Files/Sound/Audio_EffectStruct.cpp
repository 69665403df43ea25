#include "Files/Sound/Audio_EffectStruct.h"

#include <array>
#include <cfloat>
#include <cmath>

#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Sound/Audio_BusStruct.h"
#include "Files/Sound/Audio_Interface.h"
#include "VXAL/src/Audio_Buses.h"
#include "VXAL/src/Audio_Debug.h"

namespace {

constexpr double kNoLimit = DBL_MAX;

#define BYPASS_ROW {"bypass", 0, 1, 0, true}
const AudioParameterRow kBitcrusher[] = {BYPASS_ROW, {"gain", 0, kNoLimit, 1, false}, {"factor", 1, 100, 20, true},
                                         {"resolution", 2, 16, 8, true}, {"mix", 0, 1, 0.8, false}};
const AudioParameterRow kDelay[] = {BYPASS_ROW, {"time", 0, 5, 0.2, false}, {"feedback", 0, 1, 0.5, false},
                                    {"mix", 0, 1, 0.35, false}};
const AudioParameterRow kGain[] = {BYPASS_ROW, {"gain", 0, kNoLimit, 0.5, false}};
const AudioParameterRow kHPF2[] = {BYPASS_ROW, {"cutoff", 10, 21600, 1500, false}, {"q", 1, 100, 1.5, false}};
const AudioParameterRow kLPF2[] = {BYPASS_ROW, {"cutoff", 10, 21600, 500, false}, {"q", 1, 100, 1.5, false}};
const AudioParameterRow kReverb1[] = {BYPASS_ROW, {"size", 0, 1, 0.7, false}, {"damp", 0, 1, 0.1, false},
                                      {"mix", 0, 1, 0.35, false}};
const AudioParameterRow kTremolo[] = {BYPASS_ROW, {"rate", 0, 20, 5, false}, {"intensity", 0, 1, 1, false},
                                      {"offset", 0, 1, 0, false}, {"shape", 0, 4, 0, true}};
const AudioParameterRow kPeakEQ[] = {BYPASS_ROW, {"freq", 10, 21600, 1500, false}, {"q", 1, 100, 1, false},
                                     {"gain", 1e-06, kNoLimit, 0.01, false}};
const AudioParameterRow kHiShelf[] = {BYPASS_ROW, {"freq", 10, 21600, 5000, false}, {"q", 1, 100, 1, false},
                                      {"gain", 1e-06, kNoLimit, 0.01, false}};
const AudioParameterRow kLoShelf[] = {BYPASS_ROW, {"freq", 10, 21600, 500, false}, {"q", 1, 100, 1, false},
                                      {"gain", 1e-06, kNoLimit, 0.01, false}};
const AudioParameterRow kEQ[] = {BYPASS_ROW};
const AudioParameterRow kCompressor[] = {BYPASS_ROW,
                                         {"ingain", 0, kNoLimit, 1, false},
                                         {"threshold", 0.001, 1, 0.125, false},
                                         {"ratio", 1, kNoLimit, 4, false},
                                         {"attack", 0.001, 0.1, 0.05, false},
                                         {"release", 0.01, 1, 0.25, false},
                                         {"outgain", 0, kNoLimit, 1, false}};
#undef BYPASS_ROW

struct EffectClass {
    const char* name;
    const char* prototypeName;
    const AudioParameterRow* rows;
    int32_t count;
    bool frequencyLimited; // index 1 is a filter frequency
};

#define EFFECT_CLASS(name, rows, limited) {name, name "Prototype", rows, sizeof rows / sizeof rows[0], limited}
const EffectClass kClasses[kAudioEffectTypeCount] = {
    EFFECT_CLASS("BitcrusherEffect", kBitcrusher, false), EFFECT_CLASS("DelayEffect", kDelay, false),
    EFFECT_CLASS("GainEffect", kGain, false),             EFFECT_CLASS("HPF2Effect", kHPF2, true),
    EFFECT_CLASS("LPF2Effect", kLPF2, true),              EFFECT_CLASS("Reverb1Effect", kReverb1, false),
    EFFECT_CLASS("TremoloEffect", kTremolo, false),       EFFECT_CLASS("PeakEQEffect", kPeakEQ, true),
    EFFECT_CLASS("HiShelfEffect", kHiShelf, true),        EFFECT_CLASS("LoShelfEffect", kLoShelf, true),
    EFFECT_CLASS("EQEffect", kEQ, false),                 EFFECT_CLASS("CompressorEffect", kCompressor, false),
};
#undef EFFECT_CLASS

// Types of the equaliser's bands, in band order, and their names.
constexpr int32_t kBandTypes[kEQBandCount] = {3, 9, 7, 7, 7, 7, 8, 4};
const char* const kBandNames[kEQBandCount] = {"locut", "loshelf", "eq1", "eq2", "eq3", "eq4", "hishelf", "hicut"};

// ---- Script properties ----
// "type", "bypass", then one property per further row (the equaliser: one per band). A struct
// that merely inherits from an effect prototype holds no effect, so the hooks do nothing for it.

AudioEffectStruct* Effect(CInstance* self) {
    auto* object = reinterpret_cast<VXObjectBase*>(self);
    return object && object->m_objectKind == OBJECT_KIND_AUDIO_EFFECT ? static_cast<AudioEffectStruct*>(object)
                                                                       : nullptr;
}

void GetType(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    if (AudioEffectStruct* effect = Effect(self)) {
        RValue_Release(&result);
        RValue_InitInt32(&result, effect->type);
    }
}

void GetBypass(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    if (AudioEffectStruct* effect = Effect(self)) RValue_AssignBool(&result, effect->values[0] != 0);
}

void SetBypass(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    if (AudioEffectStruct* effect = Effect(self)) effect->SetParameter(0, RValue_ToBool(&args[0]) ? 1 : 0);
}

template <int32_t Index>
void GetValue(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    AudioEffectStruct* effect = Effect(self);
    if (effect && static_cast<size_t>(Index) < effect->values.size())
        RValue_AssignReal(&result, effect->values[static_cast<size_t>(Index)]);
}

// Values written from script pass through single precision, as the parameters given at creation do.
template <int32_t Index>
void SetValue(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    if (AudioEffectStruct* effect = Effect(self)) effect->SetParameter(Index, static_cast<float>(RValue_ToReal(&args[0])));
}

template <int32_t Band>
void GetBand(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    AudioEffectStruct* effect = Effect(self);
    if (!effect || effect->type != kAudioEffectTypeEQ) return;
    AudioEffectStruct* band = static_cast<EQEffectStruct*>(effect)->bands[Band];
    if (!band) return;
    RValue_Release(&result);
    RValue_InitObject(&result, band);
}

constexpr int32_t kMostRows = 7;
constexpr BuiltinFunction kValueGetters[kMostRows] = {nullptr,     GetValue<1>, GetValue<2>, GetValue<3>,
                                                      GetValue<4>, GetValue<5>, GetValue<6>};
constexpr BuiltinFunction kValueSetters[kMostRows] = {nullptr,     SetValue<1>, SetValue<2>, SetValue<3>,
                                                      SetValue<4>, SetValue<5>, SetValue<6>};
constexpr BuiltinFunction kBandGetters[kEQBandCount] = {GetBand<0>, GetBand<1>, GetBand<2>, GetBand<3>,
                                                        GetBand<4>, GetBand<5>, GetBand<6>, GetBand<7>};

struct PropertyTable {
    NativePropertyRow rows[2 + kEQBandCount];
    int32_t count;
};

PropertyTable MakePropertyTable(int32_t type) {
    PropertyTable t{};
    t.rows[t.count++] = {"type", GetType, nullptr};
    t.rows[t.count++] = {"bypass", GetBypass, SetBypass};
    if (type == kAudioEffectTypeEQ) {
        for (int32_t b = 0; b < kEQBandCount; ++b) t.rows[t.count++] = {kBandNames[b], kBandGetters[b], nullptr};
        return t;
    }
    const EffectClass& c = kClasses[type];
    for (int32_t i = 1; i < c.count; ++i) t.rows[t.count++] = {c.rows[i].name, kValueGetters[i], kValueSetters[i]};
    return t;
}

const PropertyTable& PropertiesOf(int32_t type) {
    static const auto tables = [] {
        std::array<PropertyTable, kAudioEffectTypeCount> made{};
        for (int32_t type = 0; type < kAudioEffectTypeCount; ++type) made[static_cast<size_t>(type)] = MakePropertyTable(type);
        return made;
    }();
    return tables[static_cast<size_t>(type)];
}

NativeClassHolder g_EffectClassHolders[kAudioEffectTypeCount];

} // namespace

double AudioParameter_Clamp(const AudioParameterRow& row, double value) {
    // Written so that a value that is not a number passes the first test and fails the second.
    double v = value > row.maximum ? row.maximum : value;
    v = v >= row.minimum ? v : row.minimum;
    return row.integer ? std::floor(v) : v;
}

AudioEffectStruct::AudioEffectStruct(int32_t effectType)
    : VXObjectBase(InstanceCapacityHint, VALUE_UNSET), type(effectType) {
    Register(OBJECT_KIND_AUDIO_EFFECT);
    const EffectClass& c = kClasses[type];
    const PropertyTable& properties = PropertiesOf(type);
    SetupNativeClass(&g_EffectClassHolders[type], c.name, c.prototypeName, properties.rows, properties.count);
    values.resize(static_cast<size_t>(c.count));
    for (int32_t i = 0; i < c.count; ++i) values[static_cast<size_t>(i)] = c.rows[i].defaultValue;
}

AudioEffectStruct::~AudioEffectStruct() {
    for (int32_t handle : engineEffects) AudioStructs_HandOverEffect(handle);
}

void AudioEffectStruct::Free(bool keepMap) {
    VXObjectBase::Free(keepMap);
    delete this;
}

void AudioEffectStruct::ThreadFree(bool keepMap, GCHandBackLists* batch) {
    VXObjectBase::ThreadFree(keepMap, batch);
    delete this;
}

const AudioParameterRow* AudioEffectStruct::GetParameterTable(int32_t* count) const {
    *count = kClasses[type].count;
    return kClasses[type].rows;
}

int32_t AudioEffectStruct::CreateEngineEffect() {
    uint32_t handle = static_cast<uint32_t>(-1);
    if (Audio_CheckError(VXAL_EffectCreate(type, values.data(), &handle)) != 0) return -1;
    engineEffects.push_back(static_cast<int32_t>(handle));
    return static_cast<int32_t>(handle);
}

void AudioEffectStruct::SetParameter(int32_t index, double value) {
    const EffectClass& c = kClasses[type];
    if (index < 0 || index >= c.count) return;
    const AudioParameterRow& row = c.rows[index];
    double v;
    if (index == 1 && c.frequencyLimited) {
        // The limit is the output's Nyquist margin, not the table's (which assumes 48000 Hz).
        int32_t rate = 48000;
        if (Audio_CheckError(VXAL_EngineGetOutputRate(&rate)) != 0) rate = 48000;
        const double limit = rate * 0.45;
        v = value > limit ? limit : value;
        v = v >= row.minimum ? v : row.minimum;
    } else {
        v = AudioParameter_Clamp(row, value);
    }
    values[static_cast<size_t>(index)] = v;
    for (int32_t handle : engineEffects) VXAL_EffectSetParameter(static_cast<uint32_t>(handle), index, v);
}

bool AudioEffectStruct::RemoveEngineEffect(int32_t handle) {
    for (auto it = engineEffects.begin(); it != engineEffects.end(); ++it) {
        if (*it != handle) continue;
        VXAL_EffectDestroy(static_cast<uint32_t>(handle));
        engineEffects.erase(it);
        return true;
    }
    return false;
}

EQEffectStruct::EQEffectStruct(VXObjectBase* parameters) : AudioEffectStruct(kAudioEffectTypeEQ) {
    double bypass = kEQ[0].defaultValue;
    RValue v{}; // borrowed
    if (parameters && VXObjectBase_GetPropertyInChain(parameters, &v, "bypass") != VALUE_UNSET)
        bypass = static_cast<float>(RValue_ToReal(&v));
    SetParameter(0, bypass);
    // Without a parameter struct the equaliser starts shaped; with one, flat.
    const double shaped = parameters ? 0.0 : 1.0;
    const double frequencies[kEQBandCount] = {10, 200, 500, 1000, 2000, 3000, 5000, kLPF2[1].maximum};
    const double gains[kEQBandCount] = {0, 12 * shaped, -24 * shaped, 0, 0, 0, 18 * shaped, 0};
    for (int32_t b = 0; b < kEQBandCount; ++b) {
        VXObjectBase* own = nullptr;
        if (parameters) {
            RValue held{}; // borrowed
            VXObjectBase_GetProperty(parameters, &held, kBandNames[b]);
            if (RValue_Kind(&held) == VALUE_OBJECT && held.obj) own = held.obj;
        }
        AudioEffectStruct* band = AudioEffectStruct_Create(kBandTypes[b], own);
        bands[b] = band;
        if (!own) {
            band->SetParameter(1, frequencies[b]);
            if (b == 0 || b == kEQBandCount - 1) band->SetParameter(2, 1);
            else band->SetParameter(3, Audio_DbToLin(gains[b]));
        }
        GC_WriteBarrier(this, band);
    }
}

bool EQEffectStruct::Mark(uint32_t* bitmap, int32_t bitCount) {
    if (!VXObjectBase::Mark(bitmap, bitCount)) return false;
    for (AudioEffectStruct* band : bands)
        if (band) GC_QueueForMark(band, false, this);
    return true;
}

int32_t EQEffectStruct::CreateEngineEffect() {
    const int32_t handle = AudioEffectStruct::CreateEngineEffect();
    if (handle < 0) return handle;
    // The bands remember their own engine effects, so a band's changes reach every equaliser.
    for (int32_t b = 0; b < kEQBandCount; ++b) {
        const int32_t band = bands[b] ? bands[b]->CreateEngineEffect() : -1;
        VXAL_EffectSetSubEffect(static_cast<uint32_t>(handle), b, static_cast<uint32_t>(band));
    }
    return handle;
}

AudioEffectStruct* AudioEffectStruct_Create(int32_t type, VXObjectBase* parameters) {
    if (type == kAudioEffectTypeEQ) return new EQEffectStruct(parameters);
    if (type < 0 || type >= kAudioEffectTypeCount) return nullptr;
    auto* effect = new AudioEffectStruct(type);
    const EffectClass& c = kClasses[type];
    for (int32_t i = 0; i < c.count; ++i) {
        double v = c.rows[i].defaultValue;
        RValue held{}; // borrowed
        if (parameters && VXObjectBase_GetPropertyInChain(parameters, &held, c.rows[i].name) != VALUE_UNSET)
            v = RValue_ToReal(&held);
        effect->SetParameter(i, static_cast<float>(v));
    }
    return effect;
}
