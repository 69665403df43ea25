#pragma once
// The pool of voices in creation order and the sound-instance ids handed to them.
#include <cstdint>
#include <memory>
#include <vector>

class AudioVoice;

std::vector<std::unique_ptr<AudioVoice>>& Audio_Voices();
// The next sound-instance id; the first is 400001, so instance ids never meet asset handles.
uint32_t Audio_NextInstanceId();
// Back to the start (engine shutdown).
void Audio_ResetInstanceIds();
// The voice that plays the instance and is not stopping, or null.
AudioVoice* Audio_FindVoiceByInstance(int32_t instanceId);
// The voice's device source plays.
bool Audio_NoiseIsPlaying(const AudioVoice* voice);
