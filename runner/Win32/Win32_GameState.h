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
extern int32_t cursor_sprite;
extern int32_t view_current;

// The script random generator (WELL512): 16 words and an index; seeding replaces them.
extern uint32_t g_RandomState[16];
extern uint32_t g_RandomIndex;
// Word k of the start state is s(k + 1), with s(0) = 0 and s(k + 1) the high 16 bits of
// s(k) * 214013 + 2531011 in 32 bits.
void Random_StartState(uint32_t state[16]);
uint32_t Random_Next32();

// The UI layer origins, by value.
extern const char* const g_UIOriginNames[10];

void Runner_ResetGameState();
// Frees the captions, restores the start values of the display globals, forgets the game file
// name, collects every generation and frees the pooled objects.
void Runner_FreeGameState();
