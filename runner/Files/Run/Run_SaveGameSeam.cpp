#include "Files/Run/Run_SaveGameSeam.h"

__attribute__((weak)) void SaveGameToFile(const char*) {}
__attribute__((weak)) void SaveGameToBuffer(int32_t) {}
__attribute__((weak)) void QueueGameLoad(const char*) {}
__attribute__((weak)) void QueueGameLoadFromBuffer(int32_t) {}
