#pragma once
// What the game-control built-ins need of the saved-game state and of the platform's game
// change before those exist. Run_SaveGameSeam.cpp defines them weakly and doing nothing, so
// that the saved-game layer and the platform services replace them by defining their own.
#include <cstdint>

// Writes the game state into a new buffer and saves it in the save area.
void SaveGameToFile(const char* fileName);
// Writes the game state into the buffer with that id.
void SaveGameToBuffer(int32_t bufferId);
// Reads a saved game and queues its load for the end of the frame.
void QueueGameLoad(const char* fileName);
void QueueGameLoadFromBuffer(int32_t bufferId);
// Replaces the running game by a new runner process; an empty program text starts the running
// executable again.
void GameChange(const char* program, const char* launchParameters, const char* workingDirectory);
