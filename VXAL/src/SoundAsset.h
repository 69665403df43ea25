#pragma once
// The engine's record of one sound: an asset of the game data, a buffer sound, an audio queue
// or a stream. It says how the audio data is held (streamed from a file, compressed in memory,
// decoded once into a device buffer, or uncompressed), its gain, pitch, loop points, length
// and audio group.
#include <cstdint>
#include <string>

#include "VXAL/src/AudioGain.h"
#include "VXAL/src/CompressedAudioStream.h"

class AudioVoice;

// What the runner registers for one entry of the game data's sound table.
struct SoundAssetDesc {
    const char* name = nullptr;
    const char* fileName = nullptr;
    int32_t kind = 0;
    float gain = 1.0f;
    int32_t groupId = 0;
    int32_t indexInGroup = 0;
    float duration = -1.0f; // seconds; -1 unknown
};

struct SoundAsset {
    std::string name;
    AudioGain gain;
    float pitch = 1.0f;
    double loopStart = 0.0;
    double loopEnd = 0.0; // 0: the end of the sound
    const uint8_t* image = nullptr; // length-prefixed image, not owned
    int32_t sourceBuffer = 0;
    int32_t indexInGroup = 0;
    int32_t deviceBuffer = -1;
    bool streamed = false;   // read from a file while playing
    bool compressed = false; // Ogg Vorbis, decoded while playing
    bool decodeOnLoad = false;
    bool placeholder = false;
    const uint8_t* imageData = nullptr; // first byte after the image's count
    uint32_t imageLength = 0;
    std::string fileName;
    StreamInfo format;
    float defaultPosition = 0.0f; // seconds; where an instance starts without an offset
    int32_t groupId = 0;
    int32_t queueFormat = 0;
    int32_t queueChannels = 0;
    AudioVoice* queueVoice = nullptr;
    bool isQueue = false;
    bool queueEvents = false;

    SoundAsset() { gain.Init(1.0f); }

    void InitFromDesc(const SoundAssetDesc& desc);
    // Plays through a stream: read from a file or decoded while playing.
    bool IsStreamed() const { return streamed || compressed; }
    double GetEffectiveLoopEnd() const { return loopEnd <= 0.0 ? format.duration : loopEnd; }
    // Clip to [0, loop end] and [loop start, duration], with a warning when clipped.
    void SetLoopStart(double seconds);
    void SetLoopEnd(double seconds);
};

// Makes the asset playable from its image: a device buffer for uncompressed and
// decode-on-load data, the image bytes for compressed data. Streamed assets are left alone.
void Prepare(SoundAsset* asset);
// A new device buffer holding the whole decoded image (it owns the decoded block), or 0.
int32_t DecodeMemoryStream(SoundAsset* asset);
void FreeALBuffer(SoundAsset* asset);
// What deleting a record from its table does first: frees its device buffer, forgets its
// queue voice and takes its gain off the fade list.
void SoundAsset_Release(SoundAsset* asset);
