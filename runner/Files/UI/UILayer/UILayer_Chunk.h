#pragma once
// Walks of the kept UILR chunk besides building the layers.
#include <cstdint>
#include <functional>

// Every instance node under the chunk's layers, in order: (object index, creation code index).
void UILayer_ForEachChunkInstance(const std::function<void(int32_t objectIndex, int32_t codeIndex)>& visit);
// The name of an instance in the debug-symbol file's instance table; none when absent.
const char* UILayer_DebugInstanceName(int32_t position);
