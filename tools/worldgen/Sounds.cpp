#include "Sounds.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <memory>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Manifest.h"
#include "datafile/AudioWriter.h"

extern char** environ;

namespace worldgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kAmplitude = 0.25;
constexpr double kNoteSeconds = 0.5;

// A pitch of the name's own between 110 and 440 Hz.
double BasePitch(const std::string& name) { return 110.0 * std::pow(2.0, (NameHash(name) % 24) / 12.0); }

bool ReadSeconds(const std::string& text, double* out) {
    char* end = nullptr;
    *out = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size() && *out > 0 && *out < 3600;
}

// A temporary file of our own that goes when this does.
struct TempFile {
    std::string path;
    int fd = -1;
    explicit TempFile(const char* suffix) {
        const char* dir = std::getenv("TMPDIR");
        path = std::string(dir && *dir ? dir : "/tmp") + "/worldgen-XXXXXX" + suffix;
        fd = mkstemps(path.data(), static_cast<int>(std::char_traits<char>::length(suffix)));
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (fd >= 0) {
            close(fd);
            unlink(path.c_str());
        }
    }
};

// Encoders that run side by side; each is one process of its own.
constexpr size_t kEncodersAtOnce = 4;

// One oggenc run: the tune written to `in`, the stream read back from `out`.
struct Encoding {
    TempFile in{".wav"}, out{".ogg"};
    pid_t pid = -1;
};

bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

bool Start(const Track& track, Encoding& e, std::string* error) {
    if (e.in.fd < 0 || e.out.fd < 0) return Fail(error, "oggenc: no temporary file");
    const std::vector<uint8_t> wav = MusicWav(track.name, track.seconds);
    if (write(e.in.fd, wav.data(), wav.size()) != static_cast<ssize_t>(wav.size()))
        return Fail(error, "oggenc: cannot write " + e.in.path);
    // Arguments go straight to the program, no shell between.
    std::vector<std::string> args = {"oggenc", "-Q", "--serial", std::to_string(track.serial), "-q", "-1",
                                     "-o",     e.out.path, e.in.path};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&e.pid, "oggenc", nullptr, nullptr, argv.data(), environ) != 0) {
        e.pid = -1;
        return Fail(error, "oggenc: cannot be started (is vorbis-tools installed?)");
    }
    return true;
}

bool Finish(const Track& track, Encoding& e, std::vector<uint8_t>* ogg, std::string* error) {
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(e.pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited != e.pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return Fail(error, "oggenc: failed on " + track.name);
    std::ifstream bytes(e.out.path, std::ios::binary);
    ogg->assign(std::istreambuf_iterator<char>(bytes), std::istreambuf_iterator<char>());
    if (ogg->size() < 4 || std::string(ogg->begin(), ogg->begin() + 4) != "OggS")
        return Fail(error, "oggenc: no Ogg stream for " + track.name);
    return true;
}

} // namespace

bool EncodeWithOggenc(const std::vector<Track>& tracks, std::vector<std::vector<uint8_t>>* streams, std::string* error) {
    streams->assign(tracks.size(), {});
    std::deque<std::pair<size_t, std::unique_ptr<Encoding>>> running;
    std::string message;
    bool ok = true;
    for (size_t i = 0; i < tracks.size() && ok; ++i) {
        if (running.size() == kEncodersAtOnce) {
            const size_t t = running.front().first;
            ok = Finish(tracks[t], *running.front().second, &(*streams)[t], &message);
            running.pop_front();
            if (!ok) break;
        }
        auto e = std::make_unique<Encoding>();
        if (!(ok = Start(tracks[i], *e, &message))) break;
        running.emplace_back(i, std::move(e));
    }
    // Every started encoder is waited for, also after a failure; the first fault is told.
    for (; !running.empty(); running.pop_front()) {
        const size_t t = running.front().first;
        std::string later;
        if (!Finish(tracks[t], *running.front().second, &(*streams)[t], &later) && ok) {
            ok = false;
            message = later;
        }
    }
    if (!ok && error) *error = message;
    return ok;
}

std::vector<uint8_t> MusicWav(const std::string& name, double seconds) {
    // Every note holds a whole number of cycles (the pitch is a multiple of 8 Hz), so each
    // starts and ends at rest and the figure repeats without a click: it is made once and
    // copied along the track.
    static constexpr double kFigure[] = {1.0, 1.25, 1.5, 2.0};
    const double base = 8.0 * std::round(BasePitch(name) / 8.0);
    const auto noteFrames = static_cast<size_t>(kNoteSeconds * kSoundRate);
    std::vector<int16_t> figure(4 * noteFrames);
    for (size_t f = 0; f < figure.size(); ++f) {
        const double t = static_cast<double>(f % noteFrames) / kSoundRate;
        figure[f] = static_cast<int16_t>(std::lround(kAmplitude * std::sin(2 * kPi * base * kFigure[f / noteFrames] * t) * 32767));
    }
    std::vector<int16_t> samples(static_cast<size_t>(std::lround(seconds * kSoundRate)));
    for (size_t at = 0; at < samples.size(); at += figure.size())
        std::copy_n(figure.begin(), std::min(figure.size(), samples.size() - at), samples.begin() + static_cast<std::ptrdiff_t>(at));
    return datafile::MonoWav(samples, kSoundRate);
}

std::vector<uint8_t> EffectWav(const std::string& name, double seconds) {
    return datafile::ToneWav(2.0 * BasePitch(name), seconds, kSoundRate, kAmplitude);
}

bool WriteSounds(const Manifest& m, const MusicEncoder& encode, datafile::Writer& w, std::string* error,
                 const MusicChoice& encoded) {
    std::vector<datafile::SoundEntry> sounds(m.sounds.rows.size());
    std::vector<datafile::AudioImage> images(sounds.size());
    std::vector<Track> tracks;
    std::vector<size_t> trackSounds;
    for (size_t i = 0; i < sounds.size(); ++i) {
        datafile::SoundEntry& s = sounds[i];
        s.name = m.sounds.Cell(i, "name");
        const std::string& kind = m.sounds.Cell(i, "kind");
        double seconds = 0;
        if ((kind != "music" && kind != "effect") || !ReadSeconds(m.sounds.Cell(i, "seconds"), &seconds))
            return Fail(error, "sounds.tsv: the kind or length of " + s.name + " does not read");
        const bool silent = kind == "music" && encoded && !encoded(s.name);
        const bool music = kind == "music" && !silent;
        if (silent) seconds = kSilentTrackSeconds;
        s.kind = music ? kKindCompressed : kKindUncompressed;
        s.fileName = s.name + (music ? ".ogg" : ".wav");
        s.indexInGroup = static_cast<int32_t>(i);
        s.duration = static_cast<float>(seconds);
        if (music) {
            tracks.push_back({s.name, seconds, static_cast<uint32_t>(i + 1)});
            trackSounds.push_back(i);
        } else if (silent) {
            images[i].bytes = datafile::MonoWav(std::vector<int16_t>(static_cast<size_t>(seconds * kSoundRate)), kSoundRate);
        } else {
            images[i].bytes = EffectWav(s.name, seconds);
        }
    }
    std::vector<std::vector<uint8_t>> streams;
    if (!encode(tracks, &streams, error)) return false;
    if (streams.size() != tracks.size()) return Fail(error, "the music encoder left tracks out");
    for (size_t t = 0; t < tracks.size(); ++t) images[trackSounds[t]].bytes = std::move(streams[t]);
    datafile::WriteSounds(w, sounds);
    datafile::WriteAudioGroups(w, {{true, "audiogroup_default", ""}});
    datafile::WriteAudioImages(w, images);
    return true;
}

} // namespace worldgen
