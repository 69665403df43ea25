// The runner as a process on a data file with sounds, audio groups, the default group's audio
// and a group file, under SDL's disk driver: what the game hears is in the driver's output file.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/TestFiles.h"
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

// The first frame at or after `from` that is not silent.
size_t FirstSound(const std::vector<float>& samples, size_t from) {
    while (from < samples.size() / 2 && samples[2 * from] == 0.0f) ++from;
    return from;
}

TEST(AudioProcess, TheToneAndTheLoadedGroupsChimeReachTheOutput) {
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
    const std::string command = "cd '" + dir.string() + "' && XDG_DATA_HOME='" + (dir / "data").string() +
                                "' KILNWORKS_NO_WINDOW=1 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + raw.string() +
                                "' '" KW_AUDIO_RUNNER_PATH "' -game game.win -normalprocesspriority >stdout.txt 2>stderr.txt";
    const int status = std::system(command.c_str());
    const std::string out = testsupport::ReadFile(dir / "stdout.txt");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out << testsupport::ReadFile(dir / "stderr.txt");
    EXPECT_NE(out.find("playing snd_tone as 400001\n"), std::string::npos) << out;
    EXPECT_LT(out.find("sound 400001 ended\n"), out.find("group load: 1\n")) << out;
    EXPECT_NE(out.find("group 1 loaded\nplaying snd_chime as 400002\n"), std::string::npos) << out;
    EXPECT_NE(out.find("sound 400002 ended\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("gave up waiting"), std::string::npos) << out;

    // The output is 48000 Hz stereo float: a tenth of a second of the tone crosses zero 88
    // times, of the chime 200 times, and silence lies between them.
    std::ifstream file(raw, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    const size_t toneAt = FirstSound(samples, 0);
    ASSERT_LT(toneAt + 9600, samples.size() / 2) << "no tone";
    EXPECT_NEAR(Crossings(samples, toneAt, 4800), 88, 3);
    size_t gap = toneAt + 9000;
    while (gap < samples.size() / 2 && samples[2 * gap] != 0.0f) ++gap;
    const size_t chimeAt = FirstSound(samples, gap);
    ASSERT_LT(chimeAt + 4800, samples.size() / 2) << "no chime";
    EXPECT_NEAR(Crossings(samples, chimeAt, 4800), 200, 3);
    fs::remove_all(dir);
}

} // namespace
