#include "datafile/SequenceWriter.h"

#include "datafile/DataFileWriter.h"

namespace datafile {

namespace {

void WriteChannels(ChunkBuilder& c, const AnimCurveEntry& curve) {
    c.I32(static_cast<int32_t>(curve.channels.size()));
    for (const CurveChannelEntry& ch : curve.channels) {
        c.String(ch.name, true).I32(ch.type).I32(ch.iterations).I32(static_cast<int32_t>(ch.points.size()));
        for (const CurvePointEntry& p : ch.points)
            c.F32(p.posx).F32(p.value).F32(p.inHandleX).F32(p.inHandleY).F32(p.outHandleX).F32(p.outHandleY);
    }
}

// The sequence chunk's curve record: {not read, K, channels}.
void WriteCurveRecord(ChunkBuilder& c, const AnimCurveEntry& curve) {
    c.U32(0);
    WriteChannels(c, curve);
}

void WriteKeyframeHeader(ChunkBuilder& c, const SequenceKeyframeEntry& k) {
    c.F32(k.frame).F32(k.length).U32(k.stretch).U32(k.disabled).I32(static_cast<int32_t>(k.keys.size()));
}

bool IsParameterKind(const std::string& kind) {
    return kind == "RealTrack" || kind == "ColourTrack" || kind == "AudioEffectTrack";
}

bool HasKeys(const std::string& kind) {
    return !(kind == "ClipMaskTrack" || kind == "ClipMask_Mask" || kind == "ClipMask_Subject" || kind == "GroupTrack");
}

void WriteKey(ChunkBuilder& c, const std::string& kind, const SequenceKeyEntry& key) {
    c.I32(key.channel);
    if (kind == "AudioTrack") {
        c.I32(key.index).I32(key.emitterIndex).I32(key.playbackMode);
    } else if (IsParameterKind(kind)) {
        if (kind == "ColourTrack") c.U32(key.colour);
        else c.F32(key.value);
        c.U32(key.embedded).I32(key.curveIndex);
        if (key.embedded) WriteCurveRecord(c, key.curve);
    } else if (kind == "BoolTrack") {
        c.U32(key.boolWord);
    } else if (kind == "StringTrack") {
        c.String(key.text, true);
    } else if (kind == "TextTrack") {
        c.String(key.text, true).U32(key.wrapWord).I32(key.alignment).I32(key.fontIndex).I32(key.wrapMode).I32(key.origin);
    } else {
        c.I32(key.index);
    }
}

void WriteTrack(ChunkBuilder& c, const SequenceTrackEntry& t) {
    c.String("KW" + t.kind).String(t.name, true).I32(t.subType).I32(t.traits).U32(t.creationOnly);
    const size_t owned = t.ownedCurves.size() + t.otherOwned.size();
    c.I32(static_cast<int32_t>(t.tags.size())).I32(static_cast<int32_t>(owned)).I32(static_cast<int32_t>(t.tracks.size()));
    for (const SequenceTagEntry& tag : t.tags) {
        c.I32(tag.kind);
        if (tag.kind == 0) c.I32(tag.linkedTrackId);
    }
    for (const AnimCurveEntry& curve : t.ownedCurves) {
        c.String("KWAnimCurve");
        WriteCurveRecord(c, curve);
    }
    for (const std::string& other : t.otherOwned) c.String(other, true);
    for (const SequenceTrackEntry& sub : t.tracks) WriteTrack(c, sub);
    if (!HasKeys(t.kind)) return;
    c.AlignFromFileStart();
    if (IsParameterKind(t.kind)) c.I32(t.interpolation);
    c.I32(static_cast<int32_t>(t.keyframes.size()));
    for (const SequenceKeyframeEntry& k : t.keyframes) {
        WriteKeyframeHeader(c, k);
        for (const SequenceKeyEntry& key : k.keys) WriteKey(c, t.kind, key);
    }
}

} // namespace

void WriteAnimCurves(Writer& w, const std::vector<AnimCurveEntry>& curves) {
    ChunkBuilder& c = w.Chunk("ACRV");
    c.U32(0);
    std::vector<Label> records = WriteOffsetList(w, c, curves);
    for (size_t i = 0; i < curves.size(); ++i) {
        if (!curves[i].present) continue;
        c.Place(records[i]).String(curves[i].name, true).U32(0);
        WriteChannels(c, curves[i]);
    }
}

void WriteSequenceRecord(ChunkBuilder& c, const SequenceEntry& s) {
    c.String(s.name, true).I32(s.loopmode).F32(s.playbackSpeed).I32(s.playbackSpeedType).F32(s.length);
    c.I32(s.xorigin).I32(s.yorigin).F32(s.volume).F32(s.width).F32(s.height);
    c.I32(static_cast<int32_t>(s.messages.size()));
    for (const SequenceKeyframeEntry& k : s.messages) {
        WriteKeyframeHeader(c, k);
        for (const SequenceKeyEntry& key : k.keys) {
            c.I32(key.channel).I32(static_cast<int32_t>(key.messages.size()));
            for (const std::string& m : key.messages) c.String(m, true);
        }
    }
    c.I32(static_cast<int32_t>(s.tracks.size()));
    for (const SequenceTrackEntry& t : s.tracks) WriteTrack(c, t);
    c.I32(static_cast<int32_t>(s.eventFunctions.size()));
    for (const auto& [event, function] : s.eventFunctions) c.I32(event).String(function, true);
    c.I32(static_cast<int32_t>(s.moments.size()));
    for (const SequenceKeyframeEntry& k : s.moments) {
        WriteKeyframeHeader(c, k);
        for (const SequenceKeyEntry& key : k.keys) {
            c.I32(key.channel).I32(key.momentCount);
            if (key.momentCount > 0) c.String(key.text, true);
        }
    }
}

void WriteSequences(Writer& w, const std::vector<SequenceEntry>& sequences) {
    ChunkBuilder& c = w.Chunk("SEQN");
    c.U32(1);
    std::vector<Label> records = WriteOffsetList(w, c, sequences);
    for (size_t i = 0; i < sequences.size(); ++i) {
        if (!sequences[i].present) continue;
        c.Place(records[i]);
        WriteSequenceRecord(c, sequences[i]);
    }
}

} // namespace datafile
