#include "Files/Sequence/Sequence_Keys.h"

#include "Files/Base/GC_Main.h"
#include "Files/Sequence/AnimCurve_Class.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Manager.h"
#include "Files/Sequence/Sequence_Properties.h"
#include "Files/Sequence/Sequence_Track.h"
#include "Platform/MemoryManager.h"

CTrackKeyBase::CTrackKeyBase() { m_objectKind = OBJECT_KIND_TRACK_KEY; }

bool CCurveTrackKey::Mark(uint32_t* bitmap, int32_t bitCount) {
    if (!VXObjectBase::Mark(bitmap, bitCount)) return false;
    if (CAnimCurve* registered = g_AnimCurveManager.GetCurve(curveIndex)) GC_QueueForMark(registered, false, this);
    if (embeddedCurve) GC_QueueForMark(embeddedCurve, false, this);
    return true;
}

CAnimCurve* CCurveTrackKey::GetCurve() const {
    if (useEmbeddedCurve && embeddedCurve) return embeddedCurve;
    return g_AnimCurveManager.GetCurve(curveIndex);
}

#define KW_KEY_SETUP(Key, Name)                                                                   \
    Key::Key() { SetupProperties(); }                                                             \
    void Key::SetupProperties() { Sequence_SetupClass(this, k##Name##Class); }

KW_KEY_SETUP(CRealTrackKey, SequenceRealKeyframeData)
KW_KEY_SETUP(CAudioEffectTrackKey, SequenceAudioEffectKeyframeData)
KW_KEY_SETUP(CColorTrackKey, SequenceColourKeyframeData)
KW_KEY_SETUP(CAudioTrackKey, SequenceAudioKeyframeData)
KW_KEY_SETUP(CBoolTrackKey, SequenceBoolKeyframeData)
KW_KEY_SETUP(CGraphicTrackKey, SequenceGraphicKeyframeData)
KW_KEY_SETUP(CInstanceTrackKey, SequenceInstanceKeyframeData)
KW_KEY_SETUP(CParticleTrackKey, SequenceParticleKeyframeData)
KW_KEY_SETUP(CSequenceTrackKey, SequenceSequenceKeyframeData)
KW_KEY_SETUP(CSpriteFramesTrackKey, SequenceSpriteFramesKeyframeData)
KW_KEY_SETUP(CStringTrackKey, SequenceStringKeyframeData)
KW_KEY_SETUP(CTextTrackKey, SequenceTextKeyframeData)
KW_KEY_SETUP(CMessageEventKey, SequenceMessageEventKeyframeData)
#undef KW_KEY_SETUP

bool CSequenceTrackKey::Mark(uint32_t* bitmap, int32_t bitCount) {
    if (!VXObjectBase::Mark(bitmap, bitCount)) return false;
    if (CSequence* nested = g_SequenceManager.GetSequence(sequence)) GC_QueueForMark(nested, false, this);
    return true;
}

CStringTrackKey::~CStringTrackKey() { MemoryManager_Free(value); }

CTextTrackKey::~CTextTrackKey() { MemoryManager_Free(text); }

CMessageEventKey::~CMessageEventKey() { SetMessageCount(0); }

void CMessageEventKey::SetMessageCount(int32_t count) {
    for (int32_t i = 0; i < messageCount; ++i) MemoryManager_Free(messages[i]);
    MemoryManager_Free(messages);
    messages = nullptr;
    messageCount = 0;
    if (count <= 0) return;
    messages = static_cast<char**>(
        MemoryManager_Alloc(sizeof(char*) * static_cast<size_t>(count), __FILE__, __LINE__, true));
    messageCount = count;
}

CMomentEventKey::CMomentEventKey() {
    SetupProperties();
    AddNamedReal("event", -1.0, 0);
}

CMomentEventKey::~CMomentEventKey() { MemoryManager_Free(scriptName); }

void CMomentEventKey::SetupProperties() { Sequence_SetupClass(this, kSequenceKeyframeDataClass); }

void TrackEvalValues_Init(TrackEvalValues& v) {
    for (float& m : v.matrix) m = 0;
    v.lastHeadPosition = -1.0f;
    v.overrideFlags = 0;
    v.creationAppliedMask = 0;
    v.passMask = 0;
    v.posx = v.posy = v.rotation = 0;
    v.scalex = v.scaley = 1.0f;
    for (int k = 0; k < 4; ++k) {
        v.colormultiply[k] = 1.0f;
        v.coloradd[k] = 0;
    }
    v.xorigin = v.yorigin = 0;
    v.gain = 1.0f;
    v.pitch = 1.0f;
    v.falloffRef = 100.0f;
    v.falloffMax = 10000.0f;
    v.falloffFactor = 1.0f;
    v.imageindex = 0;
    v.imagespeed = 1.0f;
    v.integratedFrame = 0;
    v.textEffects = new TextEffectValues();
    for (int32_t& w : v.kindValues.words) w = 0;
}

void TrackEvalValues_Destroy(TrackEvalValues& values) {
    delete values.textEffects;
    values.textEffects = nullptr;
}

TrackEvalNode::TrackEvalNode() {
    TrackEvalValues_Init(values);
    m_objectKind = OBJECT_KIND_SEQUENCE_OTHER;
    Sequence_SetupClass(this, kEvalNodeClass);
}

TrackEvalNode::~TrackEvalNode() { TrackEvalValues_Destroy(values); }

bool TrackEvalNode::Mark(uint32_t* bitmap, int32_t bitCount) {
    if (!VXObjectBase::Mark(bitmap, bitCount)) return false;
    if (track) GC_QueueForMark(track, false, this);
    if (track && track->type == TRACK_SEQUENCE && values.kindValues.nested.sequence)
        GC_QueueForMark(values.kindValues.nested.sequence, false, this);
    if (next) GC_QueueForMark(next, false, this);
    if (parent) GC_QueueForMark(parent, false, this);
    if (firstChild) GC_QueueForMark(firstChild, false, this);
    return true;
}
