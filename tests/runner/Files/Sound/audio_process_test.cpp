// The runner as a process on a data file with sounds, audio groups, the default group's audio
// and a group file, under SDL's disk driver: what the game hears is in the driver's output file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/RunnerProcess.h"
#include "datafile/AudioWriter.h"
#include "datafile/DataFileWriter.h"
#include "datafile/RoomWriter.h"

namespace fs = std::filesystem;

namespace {

// Rows of the test runner's compiled functions.
enum : int32_t { kCreate, kEnded, kGroupLoaded, kStep };

// Zero crossings of the left channel over `frames` frames from `first` (stereo float).
int Crossings(const std::vector<float>& samples, size_t first, size_t frames) {
    int crossings = 0;
    for (size_t f = first; f + 1 < first + frames; ++f)
        crossings += (samples[2 * f] < 0.0f) != (samples[2 * f + 2] < 0.0f);
    return crossings;
}

// The largest magnitude of the left channel over `frames` frames from `first`.
float Peak(const std::vector<float>& samples, size_t first, size_t frames) {
    float peak = 0.0f;
    for (size_t f = first; f < first + frames && 2 * f < samples.size(); ++f) peak = std::max(peak, std::fabs(samples[2 * f]));
    return peak;
}

// The first frame at or after `from` that is not silent.
size_t FirstSound(const std::vector<float>& samples, size_t from) {
    while (from < samples.size() / 2 && samples[2 * from] == 0.0f) ++from;
    return from;
}

// The first frame at or after `from` of a silence of at least 10 ms (a tone has single silent
// samples where it crosses zero).
size_t NextSilence(const std::vector<float>& samples, size_t from) {
    const size_t frames = samples.size() / 2;
    size_t run = 0;
    for (size_t f = from; f < frames; ++f) {
        run = samples[2 * f] == 0.0f ? run + 1 : 0;
        if (run == 480) return f + 1 - run;
    }
    return frames;
}

// The compiled test game plays through the built-ins: the tone, then the chime of the group it
// loads, then the tone looping on an emitter through a bus that halves it, faded down and stopped.
TEST(AudioProcess, TheGamesSoundsReachTheOutputAsItsBuiltinsAsk) {
    const fs::path dir = testsupport::ScratchFolder("runner_audio_");
    datafile::Writer w;
    w.header.roomOrder = {0};
    w.header.lastInstanceId = 100000;
    datafile::Writer::ObjectEntry sound;
    sound.name = "obj_sound";
    sound.events = {{0, 0, kCreate, true}, {3, 0, kStep, true}, {7, 72, kGroupLoaded, true}, {7, 80, kEnded, true}};
    w.Objects({sound});
    datafile::RoomEntry room;
    room.name = "rm_sound";
    room.speed = 60;
    datafile::RoomInstance placed;
    placed.id = 100000;
    placed.object = 0;
    room.instances = {placed};
    room.creationOrder = {placed.id};
    datafile::RoomLayer layer;
    layer.name = "Instances";
    layer.id = 1;
    layer.instances = {placed.id};
    room.layers = {layer};
    datafile::WriteRooms(w, {room});
    datafile::SoundEntry tone, chime, unused;
    tone.name = "snd_tone";
    unused.present = false;
    chime.name = "snd_chime";
    chime.group = 1;
    datafile::WriteSounds(w, {tone, unused, chime});
    datafile::WriteAudioGroups(w, {{true, "audiogroup_default", ""}, {true, "audiogroup_chimes", "chimes.dat"}});
    datafile::WriteAudioImages(w, {{true, datafile::ToneWav(440, 0.2, 48000, 0.5)}});
    ASSERT_TRUE(w.WriteFile((dir / "game.win").string()));
    const std::vector<uint8_t> group = datafile::AudioGroupFile({{true, datafile::ToneWav(1000, 0.2, 48000, 0.5)}});
    std::ofstream(dir / "chimes.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(group.data()), static_cast<std::streamsize>(group.size()));

    const fs::path raw = dir / "output.raw";
    const testsupport::RunnerRun run = testsupport::RunRunner(
        dir, KW_AUDIO_RUNNER_PATH, "game.win",
        "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + raw.string() + "'", "-normalprocesspriority");
    const std::string& out = run.out;
    ASSERT_EQ(run.exitCode, 0) << out << run.errors;
    const std::string expected[] = {
        "playing snd_tone as 400001\n",
        "sound 400001 ended, stopped 0\n",
        "group load: 1\n",
        "group 1 loaded\nplaying snd_chime as 400002\n",
        "sound 400002 ended, stopped 0\nlooping snd_tone as 400003\n",
        "emitter at 100, looping 1\n",
        "fading\n",
        "stopping\n",
        "sound 400003 ended, stopped 1\n",
    };
    size_t at = 0;
    for (const std::string& line : expected) {
        const size_t found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing in order: " << line << out;
        at = found + line.size();
    }
    EXPECT_EQ(out.find("gave up waiting"), std::string::npos) << out;

    // The output is 48000 Hz stereo float: a tenth of a second of the tone crosses zero 88
    // times, of the chime 200 times.
    std::ifstream file(raw, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    const size_t toneAt = FirstSound(samples, 0);
    ASSERT_LT(toneAt + 9600, samples.size() / 2) << "no tone";
    EXPECT_NEAR(Crossings(samples, toneAt, 4800), 88, 3);
    // Each sound starts after the last one's 0.2 s: the game starts the next on the last one's
    // end, and the silence between them may be shorter than a mixing period when the device
    // runs late.
    constexpr size_t kSoundFrames = 9600;
    const size_t chimeAt = FirstSound(samples, toneAt + kSoundFrames);
    ASSERT_LT(chimeAt + 4800, samples.size() / 2) << "no chime";
    EXPECT_NEAR(Crossings(samples, chimeAt, 4800), 200, 3);

    // The loop: the tone again, halved by the bus's effect, longer than the tone itself, and
    // faded down before it stops.
    const size_t loopAt = FirstSound(samples, chimeAt + kSoundFrames);
    ASSERT_LT(loopAt + 4800, samples.size() / 2) << "no loop";
    EXPECT_NEAR(Crossings(samples, loopAt, 4800), 88, 3);
    const float tonePeak = Peak(samples, toneAt, 4800), loopPeak = Peak(samples, loopAt, 4800);
    EXPECT_NEAR(loopPeak / tonePeak, 0.5, 0.05) << loopPeak << " against " << tonePeak;
    const size_t loopEnd = NextSilence(samples, loopAt);
    EXPECT_GT(loopEnd - loopAt, 24000u) << "looped past the tone's 0.2 s";
    EXPECT_LT(Peak(samples, loopEnd - 2400, 2400), loopPeak * 0.75f) << "faded down";
    fs::remove_all(dir);
}

} // namespace
