#include "datafile/AudioWriter.h"

#include <bit>

#include <cmath>
#include <cstring>

namespace datafile {

namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Byte by byte: GCC 12 at -O3 misreads a ranged insert of a short text as an overflow.
void PutTag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

} // namespace

void WriteSounds(Writer& w, const std::vector<SoundEntry>& sounds) {
    ChunkBuilder& c = w.Chunk("SOND");
    const std::vector<Label> entries = WriteOffsetList(w, c, sounds);
    for (size_t i = 0; i < sounds.size(); ++i) {
        const SoundEntry& s = sounds[i];
        if (!s.present) continue;
        c.Place(entries[i]).String(s.name).I32(s.kind).U32(0).String(s.fileName, true).U32(0).F32(s.gain);
        c.U32(0).I32(s.group).I32(s.indexInGroup).F32(s.duration);
    }
}

void WriteAudioGroups(Writer& w, const std::vector<AudioGroupEntry>& groups) {
    ChunkBuilder& c = w.Chunk("AGRP");
    const std::vector<Label> entries = WriteOffsetList(w, c, groups);
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i].present) c.Place(entries[i]).String(groups[i].name).String(groups[i].fileName);
}

void WriteAudioImages(Writer& w, const std::vector<AudioImage>& images) {
    ChunkBuilder& c = w.Chunk("AUDO");
    const std::vector<Label> entries = WriteOffsetList(w, c, images);
    for (size_t i = 0; i < images.size(); ++i) {
        if (!images[i].present) continue;
        c.Place(entries[i]).U32(static_cast<uint32_t>(images[i].bytes.size()));
        c.Bytes(images[i].bytes.data(), images[i].bytes.size());
    }
}

std::vector<uint8_t> AudioGroupFile(const std::vector<AudioImage>& images) {
    std::vector<uint8_t> out(8, 0); // not read by the runner
    PutTag(out, "AUDO");
    const size_t sizeAt = out.size();
    Put32(out, 0);
    Put32(out, static_cast<uint32_t>(images.size()));
    const size_t offsetsAt = out.size();
    out.resize(out.size() + 4 * images.size(), 0);
    for (size_t i = 0; i < images.size(); ++i) {
        if (!images[i].present) continue;
        const auto at = static_cast<uint32_t>(out.size());
        std::memcpy(&out[offsetsAt + 4 * i], &at, 4);
        Put32(out, static_cast<uint32_t>(images[i].bytes.size()));
        out.insert(out.end(), images[i].bytes.begin(), images[i].bytes.end());
    }
    const auto size = static_cast<uint32_t>(out.size() - 16);
    std::memcpy(&out[sizeAt], &size, 4);
    return out;
}

std::vector<uint8_t> MonoWav(const std::vector<int16_t>& samples, int rate) {
    const auto frames = static_cast<uint32_t>(samples.size());
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    Put32(out, 36 + 2 * frames);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, 1); // mono
    Put32(out, static_cast<uint32_t>(rate));
    Put32(out, static_cast<uint32_t>(rate) * 2);
    Put16(out, 2);
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, 2 * frames);
    const size_t at = out.size();
    out.resize(at + 2 * size_t{frames});
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out.data() + at, samples.data(), 2 * size_t{frames}); // tracks run to millions of samples
    } else {
        for (size_t f = 0; f < frames; ++f) {
            out[at + 2 * f] = static_cast<uint8_t>(samples[f]);
            out[at + 2 * f + 1] = static_cast<uint8_t>(static_cast<uint16_t>(samples[f]) >> 8);
        }
    }
    return out;
}

std::vector<uint8_t> ToneWav(double frequency, double seconds, int rate, double amplitude) {
    const auto frames = static_cast<uint32_t>(std::lround(seconds * rate));
    std::vector<int16_t> samples(frames);
    const double pi = 3.14159265358979323846;
    for (uint32_t f = 0; f < frames; ++f)
        samples[f] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * pi * frequency * f / rate) * 32767));
    return MonoWav(samples, rate);
}

} // namespace datafile
