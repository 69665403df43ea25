#pragma once
// The runner's teardown, run after the main loop and by the last-chance error handler.
#include <cstdint>

// The process exit code (the game_end argument, or 1 after a fatal error).
extern int32_t g_ExitCode;

void ShutdownRunner();
