#pragma once
// The tile-set table: the records read from the BGND chunk (and any a texture group puts in at
// run time), the records as loaded to restore them, and their names.
#include <cstdint>
#include <vector>

class CBackground;

bool Background_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t* image);
// Null for an index out of range or an empty entry.
CBackground* Background_GetByIndex(int32_t index);
bool Background_Exists(int32_t index);
// The lowest index of a tile set with that name (case matters), -1 when none.
int32_t Background_Find(const char* name);
// The name, "<undefined>" out of range or for an empty entry.
const char* Background_GetName(int32_t index);
void Background_GetIds(std::vector<int32_t>* ids);
int32_t Background_GetLoadedCount();
// Deletes the record at an index and leaves the entry empty; false out of range or empty.
bool Background_Delete(int32_t index);
// Puts the record as loaded back into an entry below the loaded count.
void Background_RestoreLoaded(int32_t index);
// Graphics start: each record's texture and page item.
void Tileset_InitTextures();
// Before a game is loaded: every record deleted, the table emptied.
void Background_DeleteAll();
// Shutdown: textures released, then every record deleted.
void Background_FreeAll();
