#pragma once
// The built-in variables: the instance variables that live in CInstance and its records
// (ids 0 to 91) and the global ones that read and write runner state (from 92), each a getter
// (self, array index, out) and an optional setter (self, array index, value). Both return
// false only after raising a runtime error. An access without an index passes INT_MIN.
#include <cstdint>
#include <vector>

class CInstance;
struct RValue;
struct RValueString;

// Registered by BuiltinVariables_Init, in this order.
void BuiltinVariables_RegisterInstance();
void BuiltinVariables_RegisterGlobal();
// The registrars of other subsystems' global variables (rollback, live wallpaper). The system
// information's come from OS_RegisterVariables.
void BuiltinVariables_RegisterRollback();
void BuiltinVariables_RegisterWallpaper();

// Instances whose depth changed (each once), re-sorted into layers by the layer system.
std::vector<CInstance*>& Instance_DepthChangedList();

// Runner state that the global variables read and write.
extern double g_Score;
extern double g_Lives;
extern double g_Health;
extern bool g_ShowScore, g_ShowLives, g_ShowHealth, g_ShowScoreSet;
extern RValueString* g_CaptionScore;
extern RValueString* g_CaptionLives;
extern RValueString* g_CaptionHealth;
extern int32_t g_TransitionKind;
extern int32_t g_CursorSprite;
extern int64_t g_FontTexturePageSize;
// The running action's relative flag (argument_relative).
extern bool g_ArgumentRelative;

// The working directory of working_directory: the first call with the game data file's path
// fixes it; later calls (null reads it) change nothing.
const char* GetWorkingDirectory(const char* gameFilePath);
