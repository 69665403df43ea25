#include "Files/IO/LoadSaveFOpen.h"

#include <cstddef>
#include <vector>

namespace {
std::vector<PostedAsyncEvent> g_Posted;
}

void CreateAsyncEventRequest(int32_t map, int32_t event) { g_Posted.push_back({map, event}); }

int32_t AsyncEvent_PostedCount() { return int32_t(g_Posted.size()); }

PostedAsyncEvent AsyncEvent_Posted(int32_t index) {
    if (index < 0 || size_t(index) >= g_Posted.size()) return {-1, -1};
    return g_Posted[size_t(index)];
}

void AsyncEvent_ClearPosted() { g_Posted.clear(); }
