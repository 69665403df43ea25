#pragma once
// The sound and audio-group chunks: SOND (40-byte sound entries), AGRP (group name and file
// name), AUDO (the length-prefixed audio images of group 0), the file of any other group
// (8 unread bytes, then an AUDO chunk whose image offsets count from the file's start), and a
// tone as a 16-bit mono RIFF/WAVE image.
#include <cstdint>
#include <string>
#include <vector>

#include "datafile/DataFileWriter.h"

namespace datafile {

struct SoundEntry {
    bool present = true; // false leaves the index empty (offset 0)
    std::string name;
    int32_t kind = 101;   // 100 streamed from `fileName`, 101 uncompressed, 102 compressed ...
    std::string fileName; // written for every kind; the runner reads it for kind 100 only
    float gain = 1.0f;
    int32_t group = 0;
    int32_t indexInGroup = 0; // the image's index in its group's AUDO
    float duration = -1.0f;   // seconds; -1 unknown
};
void WriteSounds(Writer& writer, const std::vector<SoundEntry>& sounds);

struct AudioGroupEntry {
    bool present = true; // false leaves the index empty (offset 0)
    std::string name;
    std::string fileName; // the group's own file beside the game data; empty for group 0
};
void WriteAudioGroups(Writer& writer, const std::vector<AudioGroupEntry>& groups);

// An image of audio data; `present` false writes an offset of 0.
struct AudioImage {
    bool present = true;
    std::vector<uint8_t> bytes;
};
// AUDO of the game data file (the images of group 0).
void WriteAudioImages(Writer& writer, const std::vector<AudioImage>& images);
// The whole file of one audio group.
std::vector<uint8_t> AudioGroupFile(const std::vector<AudioImage>& images);

// 16-bit mono samples at `rate` Hz as a RIFF/WAVE image.
std::vector<uint8_t> MonoWav(const std::vector<int16_t>& samples, int rate);
// `seconds` of a sine of `frequency` Hz at `amplitude` (0..1), 16-bit mono at `rate` Hz.
std::vector<uint8_t> ToneWav(double frequency, double seconds, int rate, double amplitude);

} // namespace datafile
