#pragma once
// Animation curves: a curve (object kind 11) holds channels (12), a channel holds points (13)
// and an interpolation type; a channel is evaluated through a cached sample table, rebuilt only
// when a stamp moved. Registered curves live in the curve table, g_AnimCurveManager.
#include <cstdint>
#include <vector>

#include "Files/Sequence/Sequence_Object.h"

class CSequenceParameterTrack;

class CCurvePoint : public CSequenceBaseClass {
public:
    CCurvePoint();
    float posx = 0, value = 0;
    float inHandleX = 0, inHandleY = 0, outHandleX = 0, outHandleY = 0; // offsets from the point
};

struct SequenceChannelSample {
    float x;
    float y;
};

class CAnimCurveChannel : public CSequenceBaseClass {
public:
    enum Type : int32_t { LINEAR = 0, CATMULL_ROM = 1, BEZIER = 2 };

    CAnimCurveChannel();
    ~CAnimCurveChannel() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    // Rebuilds the samples once when a point changed since the channel's stamp.
    void RefreshFromChildren() override;

    // The value at x, clamped to [0, 1]; outside the samples' span it extrapolates along the end
    // segment. Fewer than two samples: 0 for none, else the one sample's value.
    float Evaluate(float x);
    // Whether the table must be rebuilt before use (an empty table always must).
    bool SamplesStale();
    // Rebuilds when stale; the channel's stamp becomes the newest stamp handed out.
    void RefreshSamples();
    void RebuildSamples();
    SequenceChannelSample* AddSample();
    void SampleBezier();
    void SampleCatmullRom();
    // Replaces the point list (each stored through the write barrier).
    void SetPointCount(int32_t count);
    void SetPoint(int32_t i, CCurvePoint* point);

    char* name = nullptr; // owned
    int32_t type = LINEAR;
    int32_t iterations = 16;
    int32_t pointCount = 0;
    CCurvePoint** points = nullptr;
    int32_t sampleCount = 0;
    int32_t sampleCapacity = 0;
    SequenceChannelSample* samples = nullptr;
};

class CAnimCurve : public CSequenceBaseClass {
public:
    CAnimCurve();
    ~CAnimCurve() override;
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    // Leaves the curve table first when still in it.
    void Detach() override;
    void RefreshFromChildren() override;
    // Lays channel channelIndex's samples over [start, start + length] at the end of a row of
    // the track, values times scale (the channel's samples rebuilt first when stale).
    void AppendChannelSamples(CSequenceParameterTrack* track, int32_t channelIndex, int32_t row, float start,
                              float length, float scale);
    void SetChannelCount(int32_t count);
    void SetChannel(int32_t i, CAnimCurveChannel* channel);

    int32_t index = -1; // slot in the curve table; kept when the curve leaves it
    char* name = nullptr; // owned
    int32_t channelCount = 0;
    CAnimCurveChannel** channels = nullptr;
    bool fromDataFile = false;
};

struct AnimCurveManager {
    int32_t count = 0;
    int32_t capacity = 0;
    CAnimCurve** slots = nullptr;

    // A new empty curve in the first free slot (the table doubling from 1 when count reaches
    // capacity), kept alive; null when no slot is free.
    CAnimCurve* CreateCurve();
    // Registers an existing curve the same way; false when no slot is free.
    bool Register(CAnimCurve* curve);
    // Takes a registered curve out of the table and hands it to the collector.
    void Destroy(CAnimCurve* curve);
    CAnimCurve* GetCurve(int32_t index) const {
        return index >= 0 && index < capacity ? slots[index] : nullptr;
    }
    bool Contains(const CAnimCurve* curve) const;
    void GetIds(std::vector<int32_t>* ids) const;
    // Count and capacity n, every slot empty (the curve chunk fills the table from scratch).
    void Reset(int32_t n);
    // Every curve handed to the collector; no array, count and capacity 0.
    void FreeAll();
};

extern AnimCurveManager g_AnimCurveManager;

// The asset queries (AnimCurve_Exists, _GetName, _Find ...) are declared in Sequence_Main.h.
