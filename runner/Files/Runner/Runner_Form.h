#pragma once
// The game data file: the data image and its header, the pre-scan, the chunk dispatcher, the
// preparation of the game, options.ini and the debug-symbol file.
//
// Every offset, count x entry size and string read from the image is checked against the
// image size first; a read that would leave the image fails the load (a script error in the
// pre-scan, a false result from LoadGameData).
#include <cstdint>
#include <vector>

class IniFile;

// The data image (read whole into memory, kept for the whole run).
extern uint8_t* g_GameData;
extern uint8_t* g_GameDataEnd;
extern uint32_t g_GameDataSize;
// Whether the pointer lies inside the data image (such blocks are never freed).
bool GameData_Contains(const void* pointer);
extern IniFile* g_OptionsIni;

// Header state.
extern const uint8_t* g_Header;
extern uint32_t g_HeaderLength;
extern uint8_t g_FormatVersion;
extern bool g_NoDebug;
extern char* g_ConfigName;
extern char* g_GameName;
extern char* g_DisplayName;
extern int32_t g_GameId;
extern uint64_t g_FeatureMask;
extern int32_t g_WindowWidth, g_WindowHeight;
extern int32_t g_InitialWindowWidth, g_InitialWindowHeight;
extern uint32_t g_WindowFlags;
extern int32_t g_LastLayerElementId;
extern bool g_NewReferenceFormat;
extern bool g_HasCodeChunk;
extern bool g_CompiledCode; // always set: the game logic is compiled
extern float g_HeaderFPS;   // 0 when the header sets no game speed (V < 14)
extern int32_t g_CodeEntryCount;

// Small runner chunks.
extern const uint8_t* g_StringTable; // STRG payload
extern uint32_t g_StringCount;
extern std::vector<int32_t> g_GlobalScripts; // GLOB
extern std::vector<int32_t> g_GameEndScripts; // KWEN
extern std::vector<const char*> g_FeatureNames; // FEAT
extern std::vector<int32_t> g_TextureIds;       // TXTR

// Options read from options.ini.
extern int32_t g_OrientLandscape, g_OrientLandscapeFlipped, g_OrientPortrait, g_OrientPortraitFlipped;

// "RunnerLoadGame": reads the game data file, options.ini and the debug-symbol file. Ends the
// process (exit code 1) when there is no game file or it cannot be read.
bool RunnerLoadGame();
void ApplyOptionsIni(IniFile* ini);
// Debug record of a code index, null when none.
const uint8_t* DebugInfo_GetForCode(int32_t codeIndex);
void ReleaseGameData();

// Tests hand an image in directly (not owned; null forgets it).
void GameData_SetImage(uint8_t* data, uint32_t size);

void PreScanGameData(uint8_t* data, uint32_t size);
// Every built-in function, group by group in the fixed order that gives their ids; the pre-scan
// calls it once, at the first header.
void Runner_RegisterBuiltins();
bool LoadGameData();
bool PrepareGame();
void Game_Prepare();

// The load binding of compiled code and bytecode references.
bool BindVariableReferences(uint8_t* chunk, uint32_t length, uint8_t* image);
bool BindFunctionReferences(uint8_t* chunk, uint32_t length, uint8_t* image);
bool ConvertCodeChunk(uint8_t* chunk, uint32_t length, uint8_t* image);
void BindCompiledCode_FirstPass();
void BindCompiledCode_SecondPass();

// Bounds-checked reads from the image: false when [offset, offset + bytes) leaves it.
bool Image_InRange(uint64_t offset, uint64_t bytes);
bool Image_ReadU32(uint32_t offset, uint32_t* out);
// The text at a string offset: true with null for 0, true with the text when it ends inside
// the image, false otherwise.
bool Image_ReadString(uint32_t offset, const char** out);
bool Image_ReadF32(uint32_t offset, float* out);
// The name of a record whose first word is its name's offset (null for offset 0); false when
// the record or the text leaves the image.
bool Image_ReadRecordName(uint32_t record, const char** out);

// A whole number the file stores as a float: truncated, NaN read as 0 and larger magnitudes
// held to the range of int32_t, so that no damaged value converts out of range.
int32_t Image_WholeInt32(double value);

// An asset chunk that starts with {count, count record offsets}: the count, or -1 when it is
// negative or its offsets pass the end of the chunk.
int32_t Chunk_RecordCount(const uint8_t* payload, uint32_t length);
// Record offset i of such a chunk (0 for an empty slot); i must be below the count.
uint32_t Chunk_RecordOffset(const uint8_t* payload, int32_t i);

// Clears the load state (tests; also the start of every load).
void GameData_ResetLoadState();
