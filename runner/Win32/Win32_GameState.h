#pragma once
// The runner's game-state globals: their start values, set at every (re)start, and their
// release when the runner stops. An in-process restart begins from the same values as the
// first start.
#include <cstdint>

struct RValueString;

// Counted caption texts; null reads as an empty caption.
extern RValueString* caption_health;
extern RValueString* caption_score;
extern RValueString* caption_lives;
extern double score;
extern double lives;
extern double health;
extern bool show_score, show_lives, show_health;
extern int32_t transition_kind;

// The UI layer origins, by value.
extern const char* const g_UIOriginNames[10];

void Runner_ResetGameState();
// Frees the captions, restores the start values of the display globals, forgets the game file
// name, collects every generation and frees the pooled objects.
void Runner_FreeGameState();
