#include "VXAL/src/VXOpenAL/ALsource.h"

#include <algorithm>
#include <cfloat>

#include "VXAL/src/BufferQueue.h"
#include "VXAL/src/VXAL_Error.h"
#include "VXAL/src/VXOpenAL/ALbufferObject.h"
#include "VXAL/src/VXOpenAL/ALdeviceContext.h"

namespace {
constexpr char kUnit[] = "VXAL/src/VXOpenAL/ALsource";
}

ALsource::ALsource(int32_t sourceId) : id(sourceId), maxDistance(FLT_MAX) {}

void ALsource::AppendToQueue(ALbufferObject* buffer) {
    buffer->queueNext = nullptr;
    buffer->queuePrev = queueTail;
    if (queueTail) {
        queueTail->queueNext = buffer;
    } else {
        queueHead = buffer;
    }
    queueTail = buffer;
}

void ALsource::RemoveFromQueue(ALbufferObject* buffer) {
    if (currentBuffer == buffer) currentBuffer = nullptr;
    int index = 0;
    ALbufferObject* entry = queueHead;
    while (entry && entry != buffer) {
        entry = entry->queueNext;
        ++index;
    }
    if (!entry) return;
    (buffer->queuePrev ? buffer->queuePrev->queueNext : queueHead) = buffer->queueNext;
    (buffer->queueNext ? buffer->queueNext->queuePrev : queueTail) = buffer->queuePrev;
    buffer->queueNext = buffer->queuePrev = nullptr;
    --buffersQueued;
    if (index < buffersProcessed) --buffersProcessed;
}

void ALsource::UnqueueProcessed(ALdeviceContext* context) {
    while (buffersProcessed > 0) {
        ALbufferObject* head = queueHead;
        if (!head) { // the counts ran ahead of the queue: nothing left to hand back
            buffersProcessed = 0;
            break;
        }
        queueHead = head->queueNext;
        (queueHead ? queueHead->queuePrev : queueTail) = nullptr;
        head->queueNext = head->queuePrev = nullptr;
        if (currentBuffer == head) currentBuffer = nullptr;
        --buffersQueued;
        --buffersProcessed;
        if (streamQueue) streamQueue->ReturnBuffer(head->id);
        if (reportProcessed) context->processedBuffers[id].push_back(head->id);
    }
}

float ALsource::GetPlaybackOffset() const {
    if (!currentBuffer || state == AL_INITIAL || state == AL_STOPPED || state == AL_STOPPING) return 0.0f;
    if (currentBuffer->frequency == 0) return 0.0f;
    const double rate = currentBuffer->frequency;
    const std::vector<StreamMarker>* map = currentBuffer->positionMap;
    if (sourceType != AL_STATIC && map && !map->empty()) {
        const StreamMarker* pick = &map->front();
        for (const StreamMarker& marker : *map) {
            if (marker.bufferFrame > offset) break;
            pick = &marker;
        }
        return static_cast<float>(static_cast<double>(int64_t{offset} - pick->bufferFrame + pick->streamFrame) / rate);
    }
    return static_cast<float>(offset / rate);
}

void ALsource::DetachBufferQueue() {
    if (!streamQueue) return;
    streamQueue->RaiseFlags(BufferQueue::kSourceDetached);
    streamQueue = nullptr;
}

void ALsource::RemoveSyncMember(ALsource* member) { std::erase(syncMembers, member); }

void ALsource::Suspend(ALdeviceContext* context) {
    if (state != AL_PLAYING && state != AL_PAUSED) return;
    if (state == AL_PLAYING) context->Deactivate(this);
    savedState = state;
    state = AL_PENDING;
}

void ALsource::Resume(ALdeviceContext* context) {
    if (state != AL_PENDING) return;
    state = savedState;
    savedState = 0;
    if (state == AL_PLAYING) context->Activate(this);
}

void ALsource::UpdateSyncGroup(ALdeviceContext* context, ALsource* leader) {
    bool ready = leader->currentBuffer != nullptr;
    for (const ALsource* member : leader->syncMembers) ready = ready && member->currentBuffer != nullptr;
    // The members of a group start and stall together.
    if (ready) {
        leader->Resume(context);
        for (ALsource* member : leader->syncMembers) member->Resume(context);
    } else {
        leader->Suspend(context);
        for (ALsource* member : leader->syncMembers) member->Suspend(context);
    }
}

void BufferNewData(ALsource* source) {
    ALdeviceContext* context = GetCurrentALContext();
    if (!context || !source) return;
    VXALLockScope lock(context->sourceLock);
    while (source->streamQueue) {
        StreamBuffer* stream = source->streamQueue->PopFilled();
        if (!stream) break;
        VXOpenAL_BufferFromStreamBuffer(stream);
        VXAL_CheckALError("Buffering data", kUnit, "BufferNewData", __LINE__);
        if (ALsource* found = context->FindSource(source->id)) {
            ALbufferObject* buffer = stream->GetBufferId() != 0 ? context->FindBuffer(stream->GetBufferId()) : nullptr;
            if (buffer) {
                found->AppendToQueue(buffer);
                ++found->buffersQueued;
            }
            if (!found->currentBuffer) found->currentBuffer = found->queueHead;
        }
        VXAL_CheckALError("Queueing buffer", kUnit, "BufferNewData", __LINE__);
    }
    if (source->syncLeader || !source->syncMembers.empty()) {
        ALsource::UpdateSyncGroup(context, source->syncLeader ? source->syncLeader : source);
        return;
    }
    if (source->state != AL_PENDING) return;
    if (source->currentBuffer) {
        source->Resume(context);
    } else if (source->streamQueue &&
               (source->streamQueue->GetFlags() & (BufferQueue::kStreamEnded | BufferQueue::kDecoderDone))) {
        VXOpenAL_SourceSetStopped(context, source, true);
    }
}
