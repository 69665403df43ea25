#pragma once
// The engine state exists from the engine's start to its shutdown; the engine counts as
// initialised exactly while it does. The record itself comes with the stream decoder.
class AudioEngineState;

// The address of the global that holds the engine state (null inside while there is none).
AudioEngineState** GetAudioEngineState();
