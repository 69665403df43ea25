#include "VXAL/src/SourceCommandQueues.h"

#include <algorithm>
#include <atomic>

#include "VXAL/src/Audio_SourceIds.h"

namespace {
std::atomic<SourceCommandQueues*> g_Queues{nullptr};
} // namespace

SourceCommandQueues::SourceCommandQueues() { VXALMutex_Create(lock_); }

SourceCommandQueues::~SourceCommandQueues() { VXALMutex_Destroy(lock_); }

size_t SourceCommandQueues::DueCount(uint32_t sourceId) const {
    return static_cast<size_t>(std::count(ended_.begin(), ended_.end(), sourceId));
}

void SourceCommandQueues::Post(int32_t sourceIndex, uint32_t soundId, uint32_t assetId) {
    VXALLockScope lock(lock_);
    if (!Audio_GetSourceIds().ids) return;
    const auto sourceId = static_cast<uint32_t>(Audio_SourceIdOfSlot(sourceIndex));
    pending_[sourceId].push_back({soundId, assetId, 0});
}

void SourceCommandQueues::ReportEnded(std::vector<int32_t>& sourceIds) {
    if (sourceIds.empty()) return;
    VXALLockScope lock(lock_);
    for (const int32_t id : sourceIds) {
        const auto sourceId = static_cast<uint32_t>(id);
        auto it = pending_.find(sourceId);
        if (it == pending_.end()) continue;
        if (DueCount(sourceId) < it->second.size()) ended_.push_back(sourceId);
    }
    sourceIds.clear();
}

void SourceCommandQueues::Clear(int32_t sourceIndex) {
    VXALLockScope lock(lock_);
    if (!Audio_GetSourceIds().ids) return;
    const auto sourceId = static_cast<uint32_t>(Audio_SourceIdOfSlot(sourceIndex));
    auto it = pending_.find(sourceId);
    if (it == pending_.end() || DueCount(sourceId) >= it->second.size()) return;
    it->second.back().wasStopped = 1;
    ended_.push_back(sourceId);
}

void SourceCommandQueues::Process() {
    VXALLockScope lock(lock_);
    while (!ended_.empty()) {
        const uint32_t sourceId = ended_.front();
        ended_.pop_front();
        std::deque<QueueEvent>& records = pending_[sourceId];
        if (records.empty()) continue;
        events_.push_back(records.front());
        records.pop_front();
    }
}

void SourceCommandQueues::CancelAll() {
    VXALLockScope lock(lock_);
    for (auto& [sourceId, records] : pending_) {
        for (QueueEvent& record : records) {
            record.wasStopped = 1;
            events_.push_back(record);
        }
    }
    pending_.clear();
    ended_.clear();
}

SourceCommandQueues* Audio_GetSourceCommandQueues() { return g_Queues.load(std::memory_order_acquire); }

void Audio_SetSourceCommandQueues(SourceCommandQueues* queues) { g_Queues.store(queues, std::memory_order_release); }
