#pragma once
// Track evaluation: a walk over a sequence's track tree at a head position that keeps one
// evaluation node per evaluated track (paired with tracks by position in the chain), fills its
// values from the parameter sub-tracks, combines them with the parent node, builds the local and
// world matrices and lets each track kind act (sprites, text, nested sequences, instances,
// particle systems, voices).
#include <cstdint>

class CSequence;
class CSequenceBaseTrack;
class CSequenceInstance;
class CSequenceAudioTrack;
class TrackEvalNode;
class VXObjectBase;
struct SequenceElement;
struct TrackEvalValues;

// What one walk carries: the element and instance that play, the sequence being walked (a nested
// one has its own), its head, previous head and direction, and the running world matrix.
struct TrackEvalContext {
    SequenceElement* element;
    CSequence* sequence;
    CSequenceInstance* instance;
    float head, prevHead, direction;
    float* world; // 16 floats, changed during the walk and restored
};

// Evaluates firstTrack and its siblings; *slot holds the node of the first evaluated track (made
// when missing), owner is the parent track's node or, at the top, the sequence instance.
void TrackEval_WalkTracks(SequenceElement* element, CSequence* sequence, CSequenceInstance* instance,
                          TrackEvalNode** slot, VXObjectBase* owner, float world[16], CSequenceBaseTrack* parentTrack,
                          CSequenceBaseTrack* firstTrack, float head, float prevHead, float direction, bool force);
// The parameter step: the track's parameter sub-tracks evaluated at head into values.
void TrackEval_ApplyParameterTracks(CSequenceBaseTrack* track, float head, float length, TrackEvalValues* values,
                                    uint64_t parentMask);

// Kind steps, called by the walk.
void TrackEval_GraphicTrack(const TrackEvalContext& c, TrackEvalNode* node, CSequenceBaseTrack* track,
                            bool reevaluate);
void TrackEval_TextTrack(TrackEvalValues* values, CSequenceBaseTrack* track, float head, float length,
                         bool reevaluate);
void TrackEval_SequenceTrack(const TrackEvalContext& c, TrackEvalNode* node, CSequenceBaseTrack* track, bool after,
                             bool reevaluate);
void TrackEval_InstanceTrack(const TrackEvalContext& c, TrackEvalValues* values, CSequenceBaseTrack* track);
void TrackEval_ParticleTrack(const TrackEvalContext& c, TrackEvalValues* values, CSequenceBaseTrack* track);
void TrackEval_AudioTrack(const TrackEvalContext& c, TrackEvalValues* values, CSequenceAudioTrack* track);
// The audio-effect parameters (ids 34 to 45) of one audio-effect sub-track.
void TrackEval_AudioEffectParameters(CSequenceBaseTrack* effectTrack, float head, float length);

// A keyframe-store's active keyframe through the track's link chain: -1 for none.
int32_t TrackEval_ActiveKey(CSequenceBaseTrack* track, float head, float end);

// The time t of a keyframe brought into a sequence's timeline by its loop mode and length
// (once: clamped, loop: wrapped, ping-pong: bounced); *direction, when given, is set by the bounce.
float TrackEval_IntoTimeline(float t, int32_t loopMode, float length, float* direction);
