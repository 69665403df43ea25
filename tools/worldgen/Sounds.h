#pragma once
// The world's sounds: every effect a short tone as an uncompressed RIFF/WAVE image, every music
// track a tune of its listed length encoded as an Ogg Vorbis stream, all in the default audio
// group inside the data file.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace datafile {
class Writer;
}

namespace worldgen {

struct Manifest;

// Samples are 16-bit mono at this rate.
inline constexpr int kSoundRate = 22050;
// Sound kinds of the sound entries: played from memory as they are, or decoded while playing.
inline constexpr int32_t kKindUncompressed = 101, kKindCompressed = 102;

// A music track to encode: its tune (MusicWav) of `seconds`, as an Ogg Vorbis stream with the
// serial number `serial`, so that the same track gives the same bytes.
struct Track {
    std::string name;
    double seconds = 0;
    uint32_t serial = 0;
};
// Fills `streams` with one stream per track, in order. False, with a message, when a track does
// not encode.
using MusicEncoder =
    std::function<bool(const std::vector<Track>& tracks, std::vector<std::vector<uint8_t>>* streams, std::string* error)>;
// The encoder of the build: Debian's oggenc at its lowest quality, a few tracks at a time, each
// through files of its own under the temporary folder.
bool EncodeWithOggenc(const std::vector<Track>& tracks, std::vector<std::vector<uint8_t>>* streams, std::string* error);

// A track's tune: a figure of four half-second notes on a pitch of its own, repeated for
// `seconds`.
std::vector<uint8_t> MusicWav(const std::string& name, double seconds);
// An effect's tone.
std::vector<uint8_t> EffectWav(const std::string& name, double seconds);

// Whether a music track is encoded; one that is not is a short silence, played from memory.
using MusicChoice = std::function<bool(const std::string& track)>;

// A music track left silent lasts this long.
inline constexpr double kSilentTrackSeconds = 0.1;

// SOND, AGRP and AUDO. The track of sound k is encoded with serial k + 1; without `encoded`,
// every track is. False, with a message, for a row whose kind or length does not read, or a
// track that does not encode.
bool WriteSounds(const Manifest& manifest, const MusicEncoder& encode, datafile::Writer& writer, std::string* error,
                 const MusicChoice& encoded = {});

} // namespace worldgen
