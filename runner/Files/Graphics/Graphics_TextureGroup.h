#pragma once
// Texture groups: named sets of texture pages with the sprites, fonts and tile sets drawn from
// them, read from the data file's TGIN chunk or added at run time (texturegroup_add). The table
// ties texture slots to their groups and keeps each group's loaded, fetched and failed status,
// always recomputed from its textures. Loading and unloading are the load manager's.
#include <cstdint>

class IBuffer;

enum TextureGroupLoadType : int32_t {
    TextureGroup_Default = 0,    // inside the data file: loaded with it, never unloaded
    TextureGroup_WholeGroup = 1, // beside the game, loaded as a whole
    TextureGroup_PageByPage = 2, // beside the game, loaded a page at a time
    TextureGroup_Added = 3,      // added at run time from files or buffers
};

struct TextureGroup {
    const char* name;
    const char* directory;   // groups of load type 3 use fileNames instead
    char** fileNames;        // load type 3: one owned name per texture, null where a buffer serves
    IBuffer** buffers;       // load type 3: one referenced buffer per texture, null where a file serves
    const char* extension;
    int32_t loadType;
    uint8_t inUse, loaded, fetched, failed;
    int32_t textureCount, spriteCount, fontCount, tilesetCount;
    int32_t* textures;       // owned; page indices as read, texture ids after the remap
    const int32_t* sprites;
    const int32_t* fonts;
    const int32_t* tilesets;
    bool ownsText;           // name and extension are owned copies (added groups)
    bool ownsLists;          // sprites, fonts and tilesets are owned arrays (added groups)
};

bool TextureGroupInfo_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t* image);
void TextureGroup_RemapPages();
void TextureGroup_AssignTextures();
TextureGroup* TextureGroup_Add(int32_t* index);
bool TextureGroup_Delete(int32_t index);
TextureGroup* TextureGroup_FindByName(const char* name, int32_t* index = nullptr);
TextureGroup* TextureGroup_FindContaining(int32_t textureId);
TextureGroup* TextureGroup_Get(int32_t index);
int32_t TextureGroup_GetStatus(int32_t index);
void TextureGroup_UpdateStatus(int32_t index);
// Makes the group's textures exist on the GPU: loaded ones at once, a dynamic group that is not
// loaded through a load with fetching (-1 or no group: nothing).
void TextureGroup_Prefetch(int32_t index);
int32_t TextureGroup_Count();
// Frees every group (a new data file, shutdown).
void TextureGroup_FreeAll();
