#pragma once
// End-of-playback records: each sound started on a voice is recorded under its device source
// until its end is noticed (the device reports the source stopped by itself, or the engine
// stops the sound), and then, once per tick, becomes one event for the engine to report.
#include <cstdint>
#include <deque>
#include <map>
#include <vector>

#include "VXAL/src/VXAL_Callbacks.h"

struct QueueEvent {
    uint32_t soundId;
    uint32_t assetId;
    uint8_t wasStopped;

    uint32_t GetSoundId() const { return soundId; }
    uint32_t GetAssetId() const { return assetId; }
    bool GetWasStopped() const { return wasStopped != 0; }
};

class SourceCommandQueues {
public:
    SourceCommandQueues();
    ~SourceCommandQueues();
    SourceCommandQueues(const SourceCommandQueues&) = delete;
    SourceCommandQueues& operator=(const SourceCommandQueues&) = delete;

    // A sound starts on the voice of this slot (nothing while the source-id array is missing).
    void Post(int32_t sourceIndex, uint32_t soundId, uint32_t assetId);
    // From the mixing thread, after the context lock is released: the sources that stopped
    // by themselves. Empties the list.
    void ReportEnded(std::vector<int32_t>& sourceIds);
    // The sound on this slot is being stopped: its newest record is flagged and due at once.
    void Clear(int32_t sourceIndex);
    // Once per tick: due records move to the events, oldest first.
    void Process();
    // The voice pool changed: every record becomes a stopped event, ascending source ids.
    void CancelAll();
    // Read and popped by the driving thread only, without the lock.
    std::deque<QueueEvent>& GetQueueEvents() { return events_; }

private:
    // How many entries of `ended` name the source.
    size_t DueCount(uint32_t sourceId) const;

    std::map<uint32_t, std::deque<QueueEvent>> pending_;
    std::deque<uint32_t> ended_;
    std::deque<QueueEvent> events_;
    VXALMutex lock_;
};

// The engine's one tracker (null while there is none).
SourceCommandQueues* Audio_GetSourceCommandQueues();
void Audio_SetSourceCommandQueues(SourceCommandQueues* queues);
