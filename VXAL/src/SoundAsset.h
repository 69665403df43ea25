#pragma once
// The engine's record of one sound: the fields the stream side reads. The engine core owns
// the table of these records and fills them at registration and preparation.
#include <cstdint>
#include <string>

#include "VXAL/src/AudioGain.h"
#include "VXAL/src/CompressedAudioStream.h"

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
};
