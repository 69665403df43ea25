#pragma once
// The runner's built-in image table (particle shapes and the like). Stand-in until the
// particles land: there is no table, so no block lies inside it.
bool RunnerImages_Contains(const void* pointer);
