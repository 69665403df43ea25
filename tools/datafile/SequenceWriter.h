#pragma once
// The ACRV chunk (animation curves) and the SEQN chunk (sequences with their tracks, keyframes,
// keys, owned and embedded curves, message events, moments and event functions). ACRV and the
// chunks that define script functions go before SEQN.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace datafile {

class Writer;

struct CurvePointEntry {
    float posx = 0, value = 0;
    float inHandleX = 0, inHandleY = 0, outHandleX = 0, outHandleY = 0;
};
struct CurveChannelEntry {
    std::string name; // empty: no name (offset 0)
    int32_t type = 0; // 0 linear, 1 smooth, 2 bezier
    int32_t iterations = 16;
    std::vector<CurvePointEntry> points;
};
struct AnimCurveEntry {
    bool present = true; // false leaves the slot empty (offset 0)
    std::string name;    // ACRV only; empty: no name
    std::vector<CurveChannelEntry> channels;
};

void WriteAnimCurves(Writer& writer, const std::vector<AnimCurveEntry>& curves);

// One channel key; the fields its track kind writes are used.
struct SequenceKeyEntry {
    int32_t channel = 0;
    int32_t index = -1;                        // sprite, sound, sequence, object, particle system, image
    int32_t emitterIndex = -1, playbackMode = 0; // audio
    float value = 0;                           // real, audio effect
    uint32_t colour = 0xFFFFFFFF;              // colour
    uint32_t boolWord = 0;                     // bool (the low byte is the value)
    bool embedded = false;                     // real, colour, audio effect: a curve record follows
    int32_t curveIndex = -1;
    AnimCurveEntry curve;
    std::string text; // string, text; moment: the function name (empty: offset 0)
    uint32_t wrapWord = 0;
    int32_t alignment = 0, fontIndex = -1, wrapMode = 0, origin = 0; // text
    std::vector<std::string> messages; // message keys (an empty text: offset 0)
    int32_t momentCount = 1;           // moment keys: a name follows when above 0
};
struct SequenceKeyframeEntry {
    float frame = 0, length = 1;
    bool stretch = false, disabled = false;
    std::vector<SequenceKeyEntry> keys;
};
struct SequenceTagEntry {
    int32_t kind = 0; // 0 link, 1 invisible, 2 disable, others make no tag
    int32_t linkedTrackId = 0;
};
struct SequenceTrackEntry {
    std::string kind = "GroupTrack"; // "RealTrack", "GraphicTrack" ...: written as "KW" + kind
    std::string name;
    int32_t subType = 0, traits = 0;
    bool creationOnly = false;
    std::vector<SequenceTagEntry> tags;
    std::vector<AnimCurveEntry> ownedCurves;  // "KWAnimCurve" records
    std::vector<std::string> otherOwned;      // other owned records: just the model name (empty: 0)
    std::vector<SequenceTrackEntry> tracks;   // sub-tracks, in file order
    int32_t interpolation = 0;                // real, colour and audio-effect tracks
    std::vector<SequenceKeyframeEntry> keyframes;
};
struct SequenceEntry {
    bool present = true;
    std::string name;
    int32_t loopmode = 0;
    float playbackSpeed = 30;
    int32_t playbackSpeedType = 0;
    float length = 60;
    int32_t xorigin = 0, yorigin = 0;
    float volume = 1;
    float width = 0, height = 0;
    std::vector<SequenceKeyframeEntry> messages; // keys with `messages`
    std::vector<SequenceTrackEntry> tracks;      // in file order
    std::vector<std::pair<int32_t, std::string>> eventFunctions;
    std::vector<SequenceKeyframeEntry> moments;  // keys with `momentCount` and `text`
};

// A sequence record into a chunk being written (the sprite chunk embeds one).
class ChunkBuilder;
void WriteSequenceRecord(ChunkBuilder& chunk, const SequenceEntry& sequence);
void WriteSequences(Writer& writer, const std::vector<SequenceEntry>& sequences);

} // namespace datafile
