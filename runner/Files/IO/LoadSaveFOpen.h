#pragma once
// Posting ready-made asynchronous events. A stand-in until the asynchronous request list
// lands: posted events are recorded in order (the map belongs to the record) and no event runs.
#include <cstdint>

struct PostedAsyncEvent {
    int32_t map;
    int32_t event;
};

// Queues the event (60 "Image Loaded", 70 video, 75 system) with its map as async_load.
void CreateAsyncEventRequest(int32_t map, int32_t event);
// The events posted so far, oldest first (tests).
int32_t AsyncEvent_PostedCount();
PostedAsyncEvent AsyncEvent_Posted(int32_t index);
void AsyncEvent_ClearPosted();
