#pragma once
// Deterministic test audio: RIFF/WAVE images of sines, a sweep and seeded noise, built in
// memory. The media generator writes some of them to files that oggenc encodes at build time.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vxal_test {

enum class Wave { Sine440, Sweep, Noise };

// Sample v in [-1, 1] of channel c at frame f (the second channel a fifth higher).
inline double WaveSample(Wave wave, int64_t frame, int channel, int rate) {
    const double t = static_cast<double>(frame) / rate;
    const double pi = 3.14159265358979323846;
    switch (wave) {
    case Wave::Sine440: return 0.5 * std::sin(2 * pi * (440.0 * (channel ? 1.5 : 1.0)) * t);
    case Wave::Sweep: return 0.5 * std::sin(2 * pi * (100.0 * t + 400.0 * t * t));
    case Wave::Noise: {
        uint32_t x = static_cast<uint32_t>(frame * 2 + channel) * 2654435761u + 12345u;
        x ^= x >> 15;
        x *= 2246822519u;
        x ^= x >> 13;
        return (x & 0xFFFF) / 32768.0 - 1.0;
    }
    }
    return 0;
}

inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
inline void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

// The interleaved PCM bytes of a wave: 8-bit unsigned or 16-bit signed little-endian.
inline std::vector<uint8_t> WavePcm(Wave wave, int64_t frames, int channels, int rate, int bits) {
    std::vector<uint8_t> out;
    for (int64_t f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            const double v = WaveSample(wave, f, c, rate);
            if (bits == 8) {
                out.push_back(static_cast<uint8_t>(std::lround(v * 127.0) + 128));
            } else {
                Put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767.0))));
            }
        }
    }
    return out;
}

// The parts of a WAV file, so that tests can edit any field before joining them.
struct WavLayout {
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 44100;
    uint16_t bits = 16;
    int32_t byteRateDelta = 0;
    uint32_t fmtExtra = 0;                  // bytes past the 16 fmt fields
    std::vector<std::vector<uint8_t>> before; // whole chunks before "fmt "
    std::vector<std::vector<uint8_t>> middle; // whole chunks between "fmt " and "data"
    bool dataFirst = false;
    bool withData = true;
    std::vector<uint8_t> pcm;
    std::vector<std::vector<uint8_t>> after;
};

inline std::vector<uint8_t> Chunk(const char* tag, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> out;
    PutTag(out, tag);
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1) out.push_back(0);
    return out;
}

inline std::vector<uint8_t> BuildWav(const WavLayout& w) {
    std::vector<uint8_t> fmt;
    const uint32_t block = w.channels * (w.bits / 8u);
    Put16(fmt, w.format);
    Put16(fmt, w.channels);
    Put32(fmt, w.rate);
    Put32(fmt, static_cast<uint32_t>(static_cast<int64_t>(w.rate) * block + w.byteRateDelta));
    Put16(fmt, block);
    Put16(fmt, w.bits);
    fmt.resize(16 + w.fmtExtra, 0);
    std::vector<uint8_t> body;
    PutTag(body, "WAVE");
    auto add = [&body](const std::vector<uint8_t>& chunk) { body.insert(body.end(), chunk.begin(), chunk.end()); };
    for (const auto& chunk : w.before) add(chunk);
    if (w.dataFirst && w.withData) add(Chunk("data", w.pcm));
    add(Chunk("fmt ", fmt));
    for (const auto& chunk : w.middle) add(chunk);
    if (!w.dataFirst && w.withData) add(Chunk("data", w.pcm));
    for (const auto& chunk : w.after) add(chunk);
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline WavLayout WaveLayout(Wave wave, int64_t frames, int channels, int rate, int bits) {
    WavLayout w;
    w.channels = static_cast<uint16_t>(channels);
    w.rate = static_cast<uint32_t>(rate);
    w.bits = static_cast<uint16_t>(bits);
    w.pcm = WavePcm(wave, frames, channels, rate, bits);
    return w;
}

// The image form the group files hold: a 32-bit byte count, then the bytes.
inline std::vector<uint8_t> GroupImage(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> out(4 + bytes.size());
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    std::memcpy(out.data(), &n, 4);
    std::memcpy(out.data() + 4, bytes.data(), bytes.size());
    return out;
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The source files that the build encodes to Ogg Vorbis (name, wave, frames, channels, rate).
struct MediaFile {
    const char* name;
    Wave wave;
    int64_t frames;
    int channels;
    int rate;
};
inline constexpr MediaFile kMediaFiles[] = {
    {"sine_mono", Wave::Sine440, 44100, 1, 44100},
    {"sine_stereo", Wave::Sine440, 24000, 2, 48000},
    {"sweep_mono", Wave::Sweep, 22050, 1, 22050},
    {"noise_stereo", Wave::Noise, 11025, 2, 11025},
};

// Signal-to-noise ratio in dB of decoded 16-bit samples against their source samples.
inline double SnrDb(const int16_t* decoded, const int16_t* source, size_t count) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i < count; ++i) {
        signal += double(source[i]) * source[i];
        const double d = double(decoded[i]) - source[i];
        noise += d * d;
    }
    return noise == 0 ? 200.0 : 10.0 * std::log10(signal / noise);
}

// The mix pans a centred stereo source onto a stereo device with equal power.
constexpr double kCentreGain = 0.70710678;

// Signal-to-noise ratio of rendered stereo float frames from `outFrame` against 16-bit
// stereo source frames from `from`, the pan gain taken out; -1 when the output is too short.
inline double RenderedSnr(const std::vector<float>& out, size_t outFrame, const std::vector<int16_t>& source,
                          size_t from, size_t frames) {
    if ((outFrame + frames) * 2 > out.size()) return -1.0;
    std::vector<int16_t> rendered(frames * 2);
    for (size_t i = 0; i < rendered.size(); ++i) {
        rendered[i] = static_cast<int16_t>(std::lround(out[outFrame * 2 + i] / kCentreGain * 32767.0));
    }
    return SnrDb(rendered.data(), source.data() + from * 2, frames * 2);
}

} // namespace vxal_test
