#pragma once
// The saved game of game_save, game_load, game_save_buffer and game_load_buffer. A save writes
// at once; a load only reads the bytes and queues them, and the frame applies them at its start
// (Game_ProcessPendingLoad), before its first event.
//
// Sections, in order: the game globals (marker 854 first), the script globals, the cameras, the
// rooms, the input state. Saved games are files users can keep and edit: every section's reader
// checks what it reads against the bytes left, and a section that fails stops the load there
// (what earlier sections restored stays) with a line on the error console naming it.
// Main thread only.
#include <cstdint>

class IBuffer;

constexpr int32_t kSaveGameMarker = 854;

// game_save: the state into a new buffer, written to the save area through a temporary file
// renamed over the old one, so that a failed write keeps the previous save. A write that fails
// says so on the error console.
void SaveGameToFile(const char* fileName);
// game_save_buffer: the state at the buffer's position; false when the id names no buffer.
bool SaveGameToBuffer(int32_t bufferId);
// game_load: reads the file (save area first, then the bundle) into a buffer of its own and
// queues it, unless a game_load is queued already.
void QueueGameLoad(const char* fileName);
// game_load_buffer: queues the caller's buffer, which stays the caller's.
bool QueueGameLoadFromBuffer(int32_t bufferId);
// Applies the queued load, if any; true when every section was read.
bool Game_ProcessPendingLoad();
// Drops a queued load (game end, tests); the buffer game_load made is deleted.
void Game_ForgetPendingLoad();
// The queued buffer and the id of the one game_load made (-1 for none or a caller's buffer).
IBuffer* Game_PendingLoad();
int32_t Game_PendingLoadBufferId();

// Section 1: marker, game id, room, room request, transition, score, lives, health with their
// display flags and captions, the cursor and the draw-event switch.
void GameState_WriteGlobals(IBuffer* buffer);
// False, changing nothing, for another marker or a section that ends early.
bool GameState_ReadGlobals(IBuffer* buffer);
