#pragma once
// What the game-control built-ins need of the saved-game state before it exists.
// Run_SaveGameSeam.cpp defines them weakly and doing nothing, so that the saved-game layer
// replaces them by defining its own.
#include <cstdint>

// Writes the game state into a new buffer and saves it in the save area.
void SaveGameToFile(const char* fileName);
// Writes the game state into the buffer with that id.
void SaveGameToBuffer(int32_t bufferId);
// Reads a saved game and queues its load for the end of the frame.
void QueueGameLoad(const char* fileName);
void QueueGameLoadFromBuffer(int32_t bufferId);
