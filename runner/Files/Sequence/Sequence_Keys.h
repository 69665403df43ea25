#pragma once
// Track keys: the values a keyframe holds per channel (object kind 16), one class per kind of
// track; and the evaluation node (object kind 18) holding what the last evaluation of one track
// for one sequence instance produced.
#include <cstdint>

#include "Files/Sequence/Sequence_Object.h"

class CAnimCurve;
class CSequenceBaseTrack;

class CTrackKeyBase : public CSequenceBaseClass {
public:
    CTrackKeyBase();
    // Gives the key the properties of its key-data class again.
    virtual void SetupProperties() = 0;

    int32_t channel = -1;
};

// The real, colour and audio-effect keys: a value and an optional curve, embedded or by index.
class CCurveTrackKey : public CTrackKeyBase {
public:
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    // The curve that animates the key: the embedded one when flagged and present, else the
    // registered curve at curveIndex, else none.
    CAnimCurve* GetCurve() const;

    int32_t useEmbeddedCurve = 0;
    int32_t curveIndex = -1;
    CAnimCurve* embeddedCurve = nullptr;
};

class CRealTrackKey : public CCurveTrackKey {
public:
    CRealTrackKey();
    void SetupProperties() override;
    float value = 0;
};

class CAudioEffectTrackKey : public CCurveTrackKey {
public:
    CAudioEffectTrackKey();
    void SetupProperties() override;
    float value = 0;
};

class CColorTrackKey : public CCurveTrackKey {
public:
    CColorTrackKey();
    void SetupProperties() override;
    int32_t colour = -1; // 0xAABBGGRR
};

class CAudioTrackKey : public CTrackKeyBase {
public:
    CAudioTrackKey();
    void SetupProperties() override;
    int32_t soundIndex = -1;
    int32_t emitterIndex = -1;
    int32_t playbackMode = 0;
};

class CBoolTrackKey : public CTrackKeyBase {
public:
    CBoolTrackKey();
    void SetupProperties() override;
    bool value = false;
};

class CGraphicTrackKey : public CTrackKeyBase {
public:
    CGraphicTrackKey();
    void SetupProperties() override;
    int32_t spriteIndex = -1;
};

class CInstanceTrackKey : public CTrackKeyBase {
public:
    CInstanceTrackKey();
    void SetupProperties() override;
    int32_t objectIndex = -1;
};

class CParticleTrackKey : public CTrackKeyBase {
public:
    CParticleTrackKey();
    void SetupProperties() override;
    int32_t particleSystemIndex = -1;
};

class CSequenceTrackKey : public CTrackKeyBase {
public:
    CSequenceTrackKey();
    void SetupProperties() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    int32_t sequence = -1; // index in the sequence table
};

class CSpriteFramesTrackKey : public CTrackKeyBase {
public:
    CSpriteFramesTrackKey();
    void SetupProperties() override;
    int32_t imageIndex = 0;
};

class CStringTrackKey : public CTrackKeyBase {
public:
    CStringTrackKey();
    ~CStringTrackKey() override;
    void SetupProperties() override;
    char* value = nullptr; // owned
};

class CTextTrackKey : public CTrackKeyBase {
public:
    CTextTrackKey();
    ~CTextTrackKey() override;
    void SetupProperties() override;
    char* text = nullptr; // owned
    bool wrap = false;
    int32_t wrapMode = 0;
    int32_t alignment = 0; // horizontal in bits 0-7, vertical from bit 8
    int32_t origin = 0;
    int32_t fontIndex = -1;
};

class CMessageEventKey : public CTrackKeyBase {
public:
    CMessageEventKey();
    ~CMessageEventKey() override;
    void SetupProperties() override;
    // Replaces the messages by `count` empty entries.
    void SetMessageCount(int32_t count);
    int32_t messageCount = 0;
    char** messages = nullptr; // owned, with each text; an entry may be null
};

class CMomentEventKey : public CTrackKeyBase {
public:
    CMomentEventKey();
    ~CMomentEventKey() override;
    void SetupProperties() override;
    char* scriptName = nullptr; // owned until sequence preparation binds "event"
};

struct TextEffectValues {
    bool effectsEnabled = false;
    float thickness = 0;
    int32_t coreColour = -1;
    float coreAlpha = 1.0f;
    bool glowEnabled = false;
    float glowStart = 0;
    float glowEnd = 32.0f;
    int32_t glowColour = -1;
    float glowAlpha = 1.0f;
    bool outlineEnabled = false;
    float outlineDist = 1.0f;
    int32_t outlineColour = static_cast<int32_t>(0xFF000000u);
    float outlineAlpha = 1.0f;
    bool dropShadowEnabled = false;
    float shadowSoftness = 0, shadowOffsetX = 0, shadowOffsetY = 0;
    int32_t shadowColour = static_cast<int32_t>(0xFF000000u);
    float shadowAlpha = 1.0f;
};

struct TrackEvalValues {
    // The matrix from the transform values: minus the origin (when not 0, 0), then scale, the
    // rotation about z in degrees, and the position, in that order.
    void BuildMatrix();

    float matrix[16];
    float lastHeadPosition;
    uint8_t overrideFlags;
    uint64_t creationAppliedMask;
    uint64_t passMask;
    float posx, posy, rotation;
    float scalex, scaley;
    float colormultiply[4];
    float coloradd[4];
    float xorigin, yorigin;
    float gain, pitch, falloffRef, falloffMax, falloffFactor, imageindex, imagespeed;
    float integratedFrame;
    TextEffectValues* textEffects;
    // Used by the kind of the track: graphic spriteIndex; audio emitterIndex, soundIndex;
    // instance instanceID; particle particleSystemID; sequence the sequence pointer over the
    // first two words and sequenceID in the third; text the five spacing and frame-size floats.
    union {
        int32_t words[5];
        float floats[5];
        struct {
            VXObjectBase* sequence;
            int32_t sequenceID;
        } nested;
    } kindValues;

    // matrix = matrix x (T(-origin) x S(scale) x Rz(rotation degrees) x T(position)).
    void BuildMatrix(float x, float y, float xscale, float yscale, float rotationDegrees, float xorig, float yorig);
};

void TrackEvalValues_Init(TrackEvalValues& values);
void TrackEvalValues_Destroy(TrackEvalValues& values);

class TrackEvalNode : public CSequenceBaseClass {
public:
    TrackEvalNode();
    ~TrackEvalNode() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;

    CSequenceBaseTrack* track = nullptr;
    TrackEvalValues values;
    TrackEvalNode* next = nullptr;
    TrackEvalNode* parent = nullptr;
    TrackEvalNode* firstChild = nullptr;
};
