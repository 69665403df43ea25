// Script properties of evaluation nodes: the evaluated state of one track of a playing
// sequence instance. A script write stays until the next refill overwrites what the tracks
// supply, and sets the set-mask bit of the value, as evaluation does for the values it supplies.
//
// The kind-specific values share kindValues: words[0] is the asset of graphic, audio (emitter),
// instance and particle tracks, words[1] the sound of audio tracks; sequence tracks keep the
// nested sequence in `nested`; text tracks keep frameSizeX, frameSizeY, characterSpacing,
// lineSpacing and paragraphSpacing in floats[0..4].
#include <vector>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Sequence/Sequence_Keys.h"
#include "Files/Sequence/Sequence_Properties.h"
#include "Files/Sequence/Sequence_Track.h"

using namespace seqprop;

namespace {

constexpr uint64_t Bit(int n) { return uint64_t{1} << n; }
// Value flags.
constexpr uint8_t kXOriginGiven = 1, kYOriginGiven = 2, kImageSpeedGiven = 4, kImageIndexGiven = 8;

TrackEvalNode* NodeOf(CInstance* self) { return As<TrackEvalNode>(self, OBJECT_KIND_SEQUENCE_OTHER); }
int32_t KindOf(const TrackEvalNode* n) { return n->track ? n->track->type : 0; }
bool IsText(const TrackEvalNode* n) { return KindOf(n) == TRACK_TEXT; }

// A plain float: read as a real, written through RValue_ToReal with the value's mask bit; the
// transform values recompose the matrix.
struct FloatRow {
    float TrackEvalValues::*field;
    uint64_t bits;
    uint8_t flag;
    bool recompose;
};

template <const FloatRow& row>
void GetFloat(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    TrackEvalNode* n = NodeOf(self);
    if (n && !RefuseIndex(&args[0])) RValue_AssignReal(&result, n->values.*row.field);
}
template <const FloatRow& row>
void SetFloat(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    TrackEvalNode* n = NodeOf(self);
    if (!n || RefuseIndex(&args[1])) return;
    TrackEvalValues& v = n->values;
    v.*row.field = static_cast<float>(RValue_ToReal(&args[0]));
    v.overrideFlags |= row.flag;
    if (row.recompose) v.BuildMatrix();
    v.passMask |= row.bits;
}

// A script-written origin counts as a supplied origin (bit 16), like an origin track's.
constexpr FloatRow kPosX{&TrackEvalValues::posx, Bit(14), 0, true};
constexpr FloatRow kPosY{&TrackEvalValues::posy, Bit(14), 0, true};
constexpr FloatRow kRotation{&TrackEvalValues::rotation, Bit(8), 0, true};
constexpr FloatRow kScaleX{&TrackEvalValues::scalex, Bit(15), 0, true};
constexpr FloatRow kScaleY{&TrackEvalValues::scaley, Bit(15), 0, true};
constexpr FloatRow kXOrigin{&TrackEvalValues::xorigin, Bit(16), kXOriginGiven, true};
constexpr FloatRow kYOrigin{&TrackEvalValues::yorigin, Bit(16), kYOriginGiven, true};
constexpr FloatRow kGain{&TrackEvalValues::gain, Bit(5), 0, false};
constexpr FloatRow kPitch{&TrackEvalValues::pitch, Bit(6), 0, false};
constexpr FloatRow kFalloffRef{&TrackEvalValues::falloffRef, Bit(7), 0, false};
constexpr FloatRow kFalloffMax{&TrackEvalValues::falloffMax, Bit(7), 0, false};
constexpr FloatRow kFalloffFactor{&TrackEvalValues::falloffFactor, Bit(7), 0, false};
constexpr FloatRow kImageIndex{&TrackEvalValues::imageindex, Bit(18), kImageIndexGiven, false};
constexpr FloatRow kImageSpeed{&TrackEvalValues::imagespeed, Bit(17), kImageSpeedGiven, false};
#define KW_FLOAT_ROW(name, row) {name, GetFloat<row>, SetFloat<row>}

// ---- matrix

void GetMatrix(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    TrackEvalNode* n = NodeOf(self);
    if (!n) return;
    if (HasIndex(&args[0])) {
        const int32_t i = IndexOf(&args[0]);
        if (static_cast<uint32_t>(i) > 15) {
            RaiseRuntimeError("trying to access index %d from an array with 16 elements", i);
            return;
        }
        RValue_AssignReal(&result, n->values.matrix[i]);
        return;
    }
    RValueArray* record = RValue_MakeNewArray(&result);
    if (!record) return;
    GC_WriteBarrier(GC_CurrentContainer(), record->owner);
    RValueArray_Reserve(record, 16);
    record->length = 16;
    for (int32_t i = 0; i < 16; ++i) RValue_InitReal(&record->items[i], n->values.matrix[i]);
}
void SetMatrix(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    TrackEvalNode* n = NodeOf(self);
    if (!n) return;
    TrackEvalValues& v = n->values;
    if (HasIndex(&args[1])) {
        const int32_t i = IndexOf(&args[1]);
        if (static_cast<uint32_t>(i) > 15) {
            RaiseRuntimeError("Trying to access index %d from an array with 16 elements", i);
            return;
        }
        v.matrix[i] = static_cast<float>(RValue_ToReal(&args[0]));
    } else {
        const RValue* value = &args[0];
        if (RValue_Kind(value) != VALUE_ARRAY || !value->arr || !value->arr->items || value->arr->length != 16) {
            RaiseRuntimeError("Invalid array passed to matrix property");
            return;
        }
        float matrix[16];
        for (int32_t i = 0; i < 16; ++i) matrix[i] = static_cast<float>(RValue_ToReal(&value->arr->items[i]));
        for (int32_t i = 0; i < 16; ++i) v.matrix[i] = matrix[i];
    }
    // The transform values stay as they were.
    v.passMask |= Bit(8) | Bit(14) | Bit(15);
}

// ---- node colours: stored red, green, blue, alpha; scripts see [alpha, red, green, blue]

constexpr int32_t kStoredAt[4] = {3, 0, 1, 2};

struct ColourRow {
    float (TrackEvalValues::*field)[4];
    uint64_t bits;
    const char* arrayName;
};
constexpr ColourRow kMultiply{&TrackEvalValues::colormultiply, Bit(10), "colorMultiply"};
constexpr ColourRow kAdd{&TrackEvalValues::coloradd, Bit(9), "colorAdd"};

void AssignFour(RValue& result, const double values[4]) {
    RValueArray* record = RValue_MakeNewArray(&result);
    if (!record) return;
    GC_WriteBarrier(GC_CurrentContainer(), record->owner);
    RValueArray_Reserve(record, 4);
    record->length = 4;
    for (int32_t i = 0; i < 4; ++i) RValue_InitReal(&record->items[i], values[i]);
}

// Four reals [alpha, red, green, blue] from an array of exactly four; false otherwise.
bool FourFrom(const RValue* value, double out[4]) {
    if (RValue_Kind(value) != VALUE_ARRAY || !value->arr || !value->arr->items || value->arr->length != 4) return false;
    for (int32_t i = 0; i < 4; ++i) out[i] = RValue_ToReal(&value->arr->items[i]);
    return true;
}

// A colour number of nodes is 0xAARRGGBB.
void FourFromNumber(uint32_t word, double out[4]) {
    const int32_t shifts[4] = {24, 16, 8, 0};
    for (int32_t i = 0; i < 4; ++i) out[i] = static_cast<double>((word >> shifts[i]) & 0xFFu) / 255.0;
}

template <const ColourRow& row>
void GetColour(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    TrackEvalNode* n = NodeOf(self);
    if (!n) return;
    const float* c = n->values.*row.field;
    if (HasIndex(&args[0])) {
        const int32_t i = IndexOf(&args[0]);
        if (static_cast<uint32_t>(i) > 3) {
            RaiseRuntimeError("trying to access index %d from an array with 4 elements", i);
            return;
        }
        RValue_AssignReal(&result, c[kStoredAt[i]]);
        return;
    }
    const double values[4] = {c[3], c[0], c[1], c[2]};
    AssignFour(result, values);
}
template <const ColourRow& row>
void SetColour(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    TrackEvalNode* n = NodeOf(self);
    if (!n) return;
    float* c = n->values.*row.field;
    if (HasIndex(&args[1])) {
        const int32_t i = IndexOf(&args[1]);
        if (static_cast<uint32_t>(i) > 3) {
            RaiseRuntimeError("Trying to access index %d from an array with 4 elements", i);
            return;
        }
        c[kStoredAt[i]] = static_cast<float>(RValue_ToReal(&args[0]));
    } else {
        double values[4];
        if (RValue_Kind(&args[0]) == VALUE_ARRAY) {
            if (!FourFrom(&args[0], values)) {
                RaiseRuntimeError("Invalid array passed to %s property", row.arrayName);
                return;
            }
        } else {
            FourFromNumber(ColourWord(&args[0]), values);
        }
        for (int32_t i = 0; i < 4; ++i) c[kStoredAt[i]] = static_cast<float>(values[i]);
    }
    n->values.passMask |= row.bits;
}

// ---- kind-specific values (read only)

void GetSpriteIndex(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    TrackEvalNode* n = NodeOf(self);
    if (n && !RefuseIndex(&args[0]))
        RValue_AssignReal(&result, KindOf(n) == TRACK_GRAPHIC ? n->values.kindValues.words[0] : -1);
}
void GetEmitterIndex(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    TrackEvalNode* n = NodeOf(self);
    if (n && !RefuseIndex(&args[0]))
        RValue_AssignReal(&result, KindOf(n) == TRACK_AUDIO ? n->values.kindValues.words[0] : -1);
}
void GetSoundIndex(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    TrackEvalNode* n = NodeOf(self);
    if (n && !RefuseIndex(&args[0]))
        RValue_AssignReal(&result, KindOf(n) == TRACK_AUDIO ? n->values.kindValues.words[1] : -1);
}
void GetInstanceId(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    TrackEvalNode* n = NodeOf(self);
    if (!n || RefuseIndex(&args[0])) return;
    // -4: no instance.
    const int32_t id = KindOf(n) == TRACK_INSTANCE ? n->values.kindValues.words[0] : -4;
    RValue_Release(&result);
    result.v64 = Ref_MakePayload(REFTAG_INSTANCE, static_cast<uint32_t>(id));
    result.flags = 0;
    result.kind = VALUE_REF;
}
void GetParticleSystemId(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    TrackEvalNode* n = NodeOf(self);
    if (n && !RefuseIndex(&args[0]))
        RValue_AssignReal(&result, KindOf(n) == TRACK_PARTICLE ? n->values.kindValues.words[0] : -1);
}
void GetSequenceId(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    TrackEvalNode* n = NodeOf(self);
    if (n && !RefuseIndex(&args[0]))
        RValue_AssignReal(&result, KindOf(n) == TRACK_SEQUENCE ? n->values.kindValues.nested.sequenceID : -1);
}
void GetNestedSequence(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    TrackEvalNode* n = NodeOf(self);
    if (n && !RefuseIndex(&args[0]))
        AssignObjectOrMinusOne(result, KindOf(n) == TRACK_SEQUENCE ? n->values.kindValues.nested.sequence : nullptr);
}

// ---- text values: written only on a text track's node, the index test first

template <int slot, int bit>
void GetTextSpacing(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    TrackEvalNode* n = NodeOf(self);
    if (n && !RefuseIndex(&args[0])) RValue_AssignReal(&result, IsText(n) ? n->values.kindValues.floats[slot] : -1);
}
template <int slot, int bit>
void SetTextSpacing(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    TrackEvalNode* n = NodeOf(self);
    if (!n || RefuseIndex(&args[1]) || !IsText(n)) return;
    n->values.kindValues.floats[slot] = static_cast<float>(RValue_ToReal(&args[0]));
    n->values.passMask |= Bit(bit);
}
#define KW_SPACING_ROW(name, slot, bit) {name, GetTextSpacing<slot, bit>, SetTextSpacing<slot, bit>}

// The effects record of a text track's node, or null; made when a write needs it.
TextEffectValues* Effects(TrackEvalNode* n, bool make) {
    if (!IsText(n)) return nullptr;
    if (!n->values.textEffects && make) n->values.textEffects = new TextEffectValues();
    return n->values.textEffects;
}

template <float TextEffectValues::*field, int bit>
void GetEffectFloat(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    TrackEvalNode* n = NodeOf(self);
    if (!n || RefuseIndex(&args[0])) return;
    TextEffectValues* e = Effects(n, false);
    RValue_AssignReal(&result, e ? e->*field : 0.0);
}
template <float TextEffectValues::*field, int bit>
void SetEffectFloat(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    TrackEvalNode* n = NodeOf(self);
    if (!n || RefuseIndex(&args[1])) return;
    if (TextEffectValues* e = Effects(n, true)) {
        e->*field = static_cast<float>(RValue_ToReal(&args[0]));
        n->values.passMask |= Bit(bit);
    }
}
#define KW_EFFECT_FLOAT(name, field, bit)                                                          \
    {name, GetEffectFloat<&TextEffectValues::field, bit>, SetEffectFloat<&TextEffectValues::field, bit>}

template <bool TextEffectValues::*field>
void GetEffectFlag(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    TrackEvalNode* n = NodeOf(self);
    if (!n || RefuseIndex(&args[0])) return;
    TextEffectValues* e = Effects(n, false);
    RValue_AssignReal(&result, e && e->*field ? 1.0 : 0.0);
}
template <bool TextEffectValues::*field>
void SetEffectFlag(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    TrackEvalNode* n = NodeOf(self);
    if (!n || RefuseIndex(&args[1])) return;
    if (TextEffectValues* e = Effects(n, true)) e->*field = RValue_ToBool(&args[0]);
}
#define KW_EFFECT_FLAG(name, field) {name, GetEffectFlag<&TextEffectValues::field>, SetEffectFlag<&TextEffectValues::field>}

// Text colours: a word with red in bits 0-7 and an alpha float beside it.
struct TextColourRow {
    int32_t TextEffectValues::*word;
    float TextEffectValues::*alpha;
    uint64_t bits;
    const char* arrayName;
};
constexpr TextColourRow kCore{&TextEffectValues::coreColour, &TextEffectValues::coreAlpha, Bit(25), "coreColor"};
constexpr TextColourRow kGlow{&TextEffectValues::glowColour, &TextEffectValues::glowAlpha, Bit(28), "glowColor"};
constexpr TextColourRow kOutline{&TextEffectValues::outlineColour, &TextEffectValues::outlineAlpha, Bit(30),
                                 "outlineColor"};
constexpr TextColourRow kShadow{&TextEffectValues::shadowColour, &TextEffectValues::shadowAlpha, Bit(33),
                                "shadowColor"};

template <const TextColourRow& row>
void GetTextColour(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    TrackEvalNode* n = NodeOf(self);
    if (!n) return;
    TextEffectValues* e = Effects(n, false);
    double values[4] = {0, 0, 0, 0};
    if (e) {
        const auto word = static_cast<uint32_t>(e->*row.word);
        values[0] = e->*row.alpha;
        for (int32_t i = 1; i < 4; ++i) values[i] = static_cast<double>((word >> (8 * (i - 1))) & 0xFFu) / 255.0;
    }
    if (!HasIndex(&args[0])) {
        AssignFour(result, values);
        return;
    }
    const int32_t i = IndexOf(&args[0]);
    if (!e) {
        RValue_AssignReal(&result, 0.0); // any index, no error
        return;
    }
    if (static_cast<uint32_t>(i) > 3) {
        RaiseRuntimeError("trying to access index %d from an array with 4 elements", i);
        return;
    }
    RValue_AssignReal(&result, values[i]);
}
template <const TextColourRow& row>
void SetTextColour(RValue&, CInstance* self, CInstance*, int, RValue* args) {
    TrackEvalNode* n = NodeOf(self);
    if (!n || !IsText(n)) return;
    TextEffectValues* e = Effects(n, true);
    auto word = static_cast<uint32_t>(e->*row.word);
    if (HasIndex(&args[1])) {
        const int32_t i = IndexOf(&args[1]);
        if (static_cast<uint32_t>(i) > 3) {
            RaiseRuntimeError("Trying to access index %d from an array with 4 elements", i);
            return;
        }
        const double value = RValue_ToReal(&args[0]);
        if (i == 0) {
            e->*row.alpha = static_cast<float>(value);
        } else {
            const int32_t shift = 8 * (i - 1);
            const auto byte = static_cast<uint32_t>(Real_ToInt64(value * 255.0)) & 0xFFu;
            e->*row.word = static_cast<int32_t>((word & ~(0xFFu << shift)) | (byte << shift));
        }
    } else if (RValue_Kind(&args[0]) == VALUE_ARRAY) {
        double values[4];
        if (!FourFrom(&args[0], values)) {
            RaiseRuntimeError("Invalid array passed to %s property", row.arrayName);
            return;
        }
        e->*row.alpha = static_cast<float>(values[0]);
        word = 0;
        for (int32_t i = 1; i < 4; ++i)
            word |= (static_cast<uint32_t>(Real_ToInt64(values[i] * 255.0)) & 0xFFu) << (8 * (i - 1));
        e->*row.word = static_cast<int32_t>(word);
    } else {
        // 0xAARRGGBB: the word keeps red lowest.
        const uint32_t number = ColourWord(&args[0]);
        e->*row.alpha = static_cast<float>(static_cast<double>(number >> 24) / 255.0);
        e->*row.word = static_cast<int32_t>(((number & 0xFFu) << 16) | (number & 0xFF00u) | ((number >> 16) & 0xFFu));
    }
    n->values.passMask |= row.bits;
}
#define KW_TEXT_COLOUR(name, row) {name, GetTextColour<row>, SetTextColour<row>}

// ---- links

void GetTrack(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    TrackEvalNode* n = NodeOf(self);
    if (n && !RefuseIndex(&args[0])) AssignObjectOrMinusOne(result, n->track);
}
void GetParent(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    TrackEvalNode* n = NodeOf(self);
    if (n && !RefuseIndex(&args[0])) AssignObjectOrMinusOne(result, n->parent);
}
void GetChildren(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
    TrackEvalNode* n = NodeOf(self);
    if (!n) return;
    std::vector<VXObjectBase*> children;
    for (TrackEvalNode* c = n->firstChild; c; c = c->next) children.push_back(c);
    ReadObjectList(result, children.data(), static_cast<int32_t>(children.size()), &args[0]);
}

const NativePropertyRow kEvalNodeRows[] = {
    KW_FLOAT_ROW("posx", kPosX),
    KW_FLOAT_ROW("posy", kPosY),
    KW_FLOAT_ROW("rotation", kRotation),
    KW_FLOAT_ROW("scalex", kScaleX),
    KW_FLOAT_ROW("scaley", kScaleY),
    KW_FLOAT_ROW("xorigin", kXOrigin),
    KW_FLOAT_ROW("yorigin", kYOrigin),
    KW_FLOAT_ROW("gain", kGain),
    KW_FLOAT_ROW("pitch", kPitch),
    KW_FLOAT_ROW("falloffRef", kFalloffRef),
    KW_FLOAT_ROW("falloffMax", kFalloffMax),
    KW_FLOAT_ROW("falloffFactor", kFalloffFactor),
    KW_FLOAT_ROW("imageindex", kImageIndex),
    KW_FLOAT_ROW("imagespeed", kImageSpeed),
    {"matrix", GetMatrix, SetMatrix},
    {"colormultiply", GetColour<kMultiply>, SetColour<kMultiply>},
    {"colourmultiply", GetColour<kMultiply>, SetColour<kMultiply>},
    {"coloradd", GetColour<kAdd>, SetColour<kAdd>},
    {"colouradd", GetColour<kAdd>, SetColour<kAdd>},
    {"spriteIndex", GetSpriteIndex, nullptr},
    {"emitterIndex", GetEmitterIndex, nullptr},
    {"soundIndex", GetSoundIndex, nullptr},
    {"instanceID", GetInstanceId, nullptr},
    {"particleSystemID", GetParticleSystemId, nullptr},
    {"sequenceID", GetSequenceId, nullptr},
    {"sequence", GetNestedSequence, nullptr},
    KW_SPACING_ROW("frameSizeX", 0, 20),
    KW_SPACING_ROW("frameSizeY", 1, 20),
    KW_SPACING_ROW("characterSpacing", 2, 21),
    KW_SPACING_ROW("lineSpacing", 3, 22),
    KW_SPACING_ROW("paragraphSpacing", 4, 23),
    KW_EFFECT_FLOAT("thickness", thickness, 24),
    KW_TEXT_COLOUR("coreColor", kCore),
    KW_TEXT_COLOUR("coreColour", kCore),
    KW_EFFECT_FLOAT("glowStart", glowStart, 26),
    KW_EFFECT_FLOAT("glowEnd", glowEnd, 27),
    KW_TEXT_COLOUR("glowColor", kGlow),
    KW_TEXT_COLOUR("glowColour", kGlow),
    KW_EFFECT_FLOAT("outlineDist", outlineDist, 29),
    KW_TEXT_COLOUR("outlineColor", kOutline),
    KW_TEXT_COLOUR("outlineColour", kOutline),
    KW_EFFECT_FLOAT("shadowSoftness", shadowSoftness, 31),
    KW_EFFECT_FLOAT("shadowOffsetX", shadowOffsetX, 32),
    KW_EFFECT_FLOAT("shadowOffsetY", shadowOffsetY, 32),
    KW_TEXT_COLOUR("shadowColor", kShadow),
    KW_TEXT_COLOUR("shadowColour", kShadow),
    KW_EFFECT_FLAG("effectsEnabled", effectsEnabled),
    KW_EFFECT_FLAG("glowEnabled", glowEnabled),
    KW_EFFECT_FLAG("outlineEnabled", outlineEnabled),
    KW_EFFECT_FLAG("dropShadowEnabled", dropShadowEnabled),
    {"track", GetTrack, nullptr},
    {"parent", GetParent, nullptr},
    {"activeTracks", GetChildren, nullptr},
};
static_assert(sizeof(kEvalNodeRows) / sizeof(kEvalNodeRows[0]) == 53, "an evaluation node has 53 properties");
#undef KW_FLOAT_ROW
#undef KW_SPACING_ROW
#undef KW_EFFECT_FLOAT
#undef KW_EFFECT_FLAG
#undef KW_TEXT_COLOUR
NativeClassHolder g_EvalNodeHolder;

} // namespace

const SequenceClassInfo kEvalNodeClass = {&g_EvalNodeHolder, "SequenceEvalNode", "SequenceEvalNodePrototype",
                                          KW_SEQUENCE_ROWS(kEvalNodeRows)};
