#pragma once
// A sync group: several sounds (its tracks) that start on the same mixed sample and stay
// together, such as music split into stems. The engine state keeps the groups; the engine's
// pause-all and resume-all and its tick drive the ones that play.
#include <cstddef>
#include <cstdint>
#include <vector>

class AudioVoice;

struct SyncGroupTrack {
    uint32_t assetId = 0;
    AudioVoice* voice = nullptr; // the voice playing it, or null
    int32_t soundId = -1;        // the voice's sound instance when the track started; -1 none
};

class SyncGroup {
public:
    enum State : uint32_t { kStopped = 0, kPlaying = 1, kPaused = 2, kStopping = 3 };

    explicit SyncGroup(bool loop);
    // A group that is not stopped is force-stopped first.
    ~SyncGroup();
    SyncGroup(const SyncGroup&) = delete;
    SyncGroup& operator=(const SyncGroup&) = delete;

    void Pause();
    void Resume();
    // Stops every track at once; each track's end-of-playback event reports a stop.
    void ForceStop();
    // Falls back to stopped once no track's voice still plays that track.
    void Tick();
    // Forgets the tracks' voices and sources; the state becomes stopped.
    void Reset();

    uint32_t GetState() const { return state; }
    std::size_t GetTrackCount() const { return tracks.size(); }

    std::vector<SyncGroupTrack> tracks;      // in the order the assets were added
    std::vector<int32_t> sourceIds;          // of the tracks' voices, in track order; empty while stopped
    std::vector<uint8_t> stoppedAtOnce;      // per track: the last fading stop ended it at once
    uint32_t state = kStopped;
    bool loop = false;
};
