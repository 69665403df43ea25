#pragma once
// The audio built-ins: thin adapters that read their arguments, call one operation of the audio
// facade and store its result, so each inherits the facade's guard and defaults.
#include <cstdint>

// Sound references: assets, buffer sounds, queues, streams and sound instances alike.
constexpr int32_t REFTAG_SOUND = 0x1000002;

// All 117 of them: playback, sounds, groups, buffers, queues, streams, recording and the engine
// switches, then emitters, the listener, buses and effects, and sync groups.
void Sound_RegisterBuiltins();
