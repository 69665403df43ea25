#pragma once
// The sprite table: every sprite, read from the data file's SPRT chunk or made at run time,
// by index, with its name and the name map. Slots of deleted sprites stay empty; run-time
// sprites are appended after the game-data ones. Main thread only.
#include <cstdint>
#include <vector>

#include "Files/Sprite/Sprite_Class.h"

struct HashStrMap;
struct ImageLoadRequest;
struct SpriteAddRequest;

extern int32_t g_SpriteCount;
extern CSprite** g_SpriteTable;
extern char** g_SpriteNames;
extern HashStrMap* g_SpriteNameMap;
extern int32_t g_GameDataSpriteCount;
extern CSprite** g_GameDataSprites;

bool Sprite_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t* image);

CSprite* Sprite_GetByIndex(int32_t index);
bool Sprite_Exists(int32_t index);
// The frames of a sprite: 0 when it does not exist; for a skeleton sprite the frame count of its
// default animation (1 without skeleton data); else its frame count.
int32_t Sprite_GetFrameCount(int32_t index);
// The slot of a name, -1 when there is none.
int32_t Sprite_Find(const char* name);
// "<undefined>" for an empty or missing slot.
const char* Sprite_GetName(int32_t index);
int32_t Sprite_CountExisting();
void Sprite_GetIds(std::vector<int32_t>& ids);
// Appends a slot holding a new empty sprite named `name` (or "__newsprite<index>").
int32_t Sprite_AddEmpty(const char* name);
// The same, with the name kept out of the name map until Sprite_InsertName (a load that may
// still fail and drop the slot again with Sprite_DropLastSlot).
int32_t Sprite_AppendSlot(const char* name, bool insertName);
void Sprite_InsertName(int32_t index);
// Removes the last slot when it is a run-time one: its sprite, its name and the count.
void Sprite_DropLastSlot();
bool Sprite_Delete(int32_t index);
void Sprite_FreeTable();
void Sprite_FreeAll();
void Sprite_InitTextures();
// The sprite module's shutdown step; the table itself goes with Sprite_FreeAll.
void Sprite_Shutdown();

// Makes the sprite one 64 x 64 frame showing a filled circle in the draw colour; the index, or
// -1 (sprite unchanged) when no surface could be drawn into.
int32_t Sprite_MakePlaceholder(int32_t index);
// A new empty sprite whose index is stored through `index`, and the record an extension hands
// to Sprite_OnHttpImage to fill it.
SpriteAddRequest* Sprite_CreateAddRequest(int32_t* index, int32_t xOrigin, int32_t yOrigin, int32_t frameCount,
                                          int32_t flags);

// Builds the sprite from a decoded image load (CSprite::CompleteLoadRequest); false when the
// slot is empty or the build fails.
bool Sprite_BuildFromRequest(int32_t index, ImageLoadRequest* request);
// Sprites the data file defines; below that count a deleted group's sprite is put back.
inline int32_t Sprite_DataCount() { return g_GameDataSpriteCount; }
// Puts the data file's own sprite back into its emptied slot.
void Sprite_RestoreOriginal(int32_t index);
