#pragma once
// The font table: the fonts the FONT chunk made (kept as originals to put back), the fonts
// scripts add at run time in new slots at the end, and the asset name of each slot.
#include <cstdint>
#include <vector>

class CFontKW;
struct FontEffectParams;
struct FT_LibraryRec_;

// Before the chunks are read: starts FreeType, reads its distance-field spread, empties the table.
void Font_InitFreeType();
// The FONT chunk reader; false when an entry is damaged.
bool Font_LoadChunk(const uint8_t* payload, uint32_t length, const uint8_t* image);
// After the chunk walk: every data font's sheet must be one of the data file's page items.
bool Font_CheckSheets();
// The spread last set on or read from FreeType's distance-field renderer (8 until it answers).
int32_t Font_FreeTypeSpread();

// The library every FreeType font is opened with; null when it could not start.
FT_LibraryRec_* Font_FreeTypeLibrary();
// Records the spread FreeType's distance-field renderer now uses.
void Font_SetFreeTypeSpread(int32_t spread);
// font_add_enable_aa: fonts added later rasterise anti-aliased (level 3) or not (0).
extern bool g_FontAddEnableAA;

// The system font folders: "fonts" under XDG_DATA_HOME (default ~/.local/share) and under each
// folder of XDG_DATA_DIRS (default /usr/local/share:/usr/share). Only a plain name (no path
// separator, no "..") is looked for: the name itself, else the name with ".ttf".
bool Font_SystemFontExists(const char* name);
// The file's bytes (MemoryManager block, caller frees) or null.
uint8_t* Font_LoadSystemFontFile(const char* name, uint32_t* size);

// The built-in default font (not in the table); the caller owns it.
CFontKW* Font_MakeDefault();

// A font file in a new slot ("__newfont<index>"); -1 (the table unchanged) when the file cannot
// be found or opened.
int32_t Font_Add(const char* file, float size, bool bold, bool italic, int32_t first, int32_t last);

// Null out of range or for an empty slot.
CFontKW* Font_GetObject(int32_t font);
bool Font_Exists(int32_t font);
int32_t Font_Count();
// Number of non-empty slots.
int32_t Font_CountExisting();
// Number of slots the FONT chunk made.
int32_t Font_OriginalCount();
// The first non-empty slot whose asset name is `name` exactly, -1 when none.
int32_t Font_FindByName(const char* name);
// The asset name, "<undefined>" out of range or for an empty slot.
const char* Font_GetName(int32_t font);
void Font_CollectIds(std::vector<int32_t>* ids);
// Sprite fonts in a new slot ("__newfont<index>"): characters from `first` on, one per frame, or
// the UTF-8 characters given; -1 when the sprite has no frames.
int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation);
int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional, int32_t separation);
// The same fonts put into an existing slot, whose name stays; false (the slot untouched) out of
// range or when the sprite has no frames.
bool Font_ReplaceSprite(int32_t font, int32_t sprite, int32_t first, bool proportional, int32_t separation);
bool Font_ReplaceSpriteExt(int32_t font, int32_t sprite, const char* characters, bool proportional, int32_t separation);
// Destroys a slot's font (an original stays for restoring) and empties the slot; false out of
// range or for an empty slot.
bool Font_Delete(int32_t font);
// Puts the data file's own font back into a slot below the original count.
void Font_RestoreOriginal(int32_t font);
// Shutdown: every font's texture released, then every object destroyed and the table emptied.
void Font_FreeAll();

// Signed-distance-field text passes. The shader table is filled after the shader chunk is read.
void Font_InitSDFShaders();
// A drop-shadow pass comes first: no game shader current, the font draws as a distance field
// and the settings (the font's own when null) have effects and the drop shadow on.
bool Font_NeedsShadowPass(const CFontKW* font, const FontEffectParams* params);
// Bracket the glyph draws of one pass of a font with sdfEnabled: keep FreeType's spread equal to
// the font's, then (unless a game shader is current) draw through the pass's SDF shader.
void Font_BeginSDFShader(CFontKW* font, bool shadowPass, const FontEffectParams* params);
void Font_EndSDFShader();
// The active pass: -1 none, 0 plain, 1 effects, 2 blurred shadow.
int32_t Font_SDFPassMode();
