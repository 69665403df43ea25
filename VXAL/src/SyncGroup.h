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

    // Only while stopped or stopping; the caller has checked the asset and its audio group.
    void AddAsset(uint32_t assetId);
    // Every track on its own voice at the highest priority, all sources started in one call
    // with the first track's source leading the others, so they begin on the same frame.
    void Play();
    void Pause();
    void Resume();
    // Fades every track out; the tick finishes the stop once the fades are over.
    void Stop();
    // Stops every track at once; each track's end-of-playback event reports a stop.
    void ForceStop();
    // Falls back to stopped once no track's voice still plays that track.
    void Tick();
    // Seconds into the first track while playing or paused, else 0.
    float GetPlaybackPosition() const;
    // Forgets the tracks' voices and sources; the state becomes stopped.
    void Reset();

    uint32_t GetState() const { return state; }
    std::size_t GetTrackCount() const { return tracks.size(); }

    std::vector<SyncGroupTrack> tracks;      // in the order the assets were added
    std::vector<int32_t> sourceIds;          // of the tracks' voices, in track order; empty while stopped
    std::vector<uint8_t> stoppedAtOnce;      // per track: the last fading stop ended it at once
    uint32_t state = kStopped;
    bool loop = false;

private:
    // Gives back the voices of a play that failed part-way: they were set up, never started.
    void UndoPartialPlay();
};

// The engine state's sync groups, addressed by their slot index.
namespace SyncGroupList {
// A new stopped group in the first empty slot, else at the end; its index.
int32_t Create(bool loop);
// False for an index that holds no group; else the group is destroyed and its slot emptied.
bool Free(int32_t index);
// The group at the index, or null for an empty slot, an index out of range or no engine.
SyncGroup* Get(int32_t index);
} // namespace SyncGroupList
