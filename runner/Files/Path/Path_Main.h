#pragma once
// The path table: slots of paths by asset index with their names, filled from the PATH chunk
// and grown by the scripts. Slots are never reused, so an index stays the same path (or stays
// empty) for the whole game.
#include <cstdint>
#include <vector>

#include "Files/Path/Path_Class.h"

bool Path_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t* image);
int32_t Path_Add();
int32_t Path_Duplicate(int32_t index);
bool Path_Assign(int32_t target, int32_t source);
bool Path_Delete(int32_t index);
bool Path_Exists(int32_t index);
CPathAsset* Path_GetByIndex(int32_t index);
// "<undefined>" when there is no such path.
const char* Path_GetName(int32_t index);
int32_t Path_Find(const char* name);
int32_t Path_Count();
int32_t Path_CountExisting();
void Path_GetIds(std::vector<int32_t>* ids);
void Path_FreeAll();
void Path_FreeAll_Alt();
void Path_ClearTable();
