// Sounds and audio groups from the game data file's chunks, and group files loaded from the
// bundle: placeholders for empty or lying entries, and the messages of a group load.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sound/Audio_Interface.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_Assets.h"
#include "VXAL/src/Audio_Groups.h"
#include "VXAL/src/SoundAsset.h"
#include "VXAL/src/VXAL_TestHooks.h"
#include "Win32/Kilnworks.h"
#include "Win32/Win32_Paths.h"
#include "common/TestFiles.h"
#include "datafile/AudioWriter.h"
#include "host/audio/Audio.h"

namespace fs = std::filesystem;
using testsupport::Captured;

namespace {

// A little-endian byte image built field by field.
struct Bytes {
    std::vector<uint8_t> b;
    uint32_t Here() const { return static_cast<uint32_t>(b.size()); }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void F32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Set(uint32_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
    uint32_t Text(const char* s) {
        const uint32_t at = Here();
        b.insert(b.end(), s, s + std::strlen(s) + 1);
        return at;
    }
};

class AudioRegistration : public ::testing::Test {
  protected:
    void SetUp() override {
        MarkMainThread();
        MemoryManager_Startup();
        host::audio::SetBackend(host::audio::Backend::None);
        g_NoAudio = false;
        AudioErrorsFatal = false;
    }
    void TearDown() override {
        if (AudioInterfaceState == 1) Audio_Quit();
        Audio_ClearAssetTables();
        Audio_GetGroupManager().Clear();
        GameData_SetImage(nullptr, 0);
        AudioInterfaceState = 0;
        AudioErrorsFatal = true;
    }
    // Registers the SOND body at `at` of the image, as the loader does.
    static bool Sounds(Bytes& image, uint32_t at) {
        GameData_SetImage(image.b.data(), image.Here());
        return Audio_RegisterSounds(image.b.data() + at, image.Here() - at, image.b.data());
    }
    static bool Groups(Bytes& image, uint32_t at) {
        GameData_SetImage(image.b.data(), image.Here());
        return Audio_RegisterGroups(image.b.data() + at, image.Here() - at, image.b.data());
    }
    static uint32_t SoundEntry(Bytes& image, const char* name, int32_t group, int32_t index) {
        const uint32_t nameAt = image.Text(name);
        const uint32_t at = image.Here();
        image.U32(nameAt);
        image.U32(101);
        image.U32(0);
        image.U32(0);
        image.U32(0);
        image.F32(0.5f);
        image.U32(0);
        image.U32(static_cast<uint32_t>(group));
        image.U32(static_cast<uint32_t>(index));
        image.F32(1.25f);
        return at;
    }
    static std::string Name(int32_t sound) {
        const char* name = nullptr;
        VXAL_SoundGetName(sound, &name);
        return name ? name : "<none>";
    }
};

TEST_F(AudioRegistration, EmptyAndLyingSoundEntriesKeepTheIndicesAfterThem) {
    Bytes image;
    image.U32(0); // offset 0 is never an entry
    const uint32_t a = SoundEntry(image, "snd_a", 0, 0);
    const uint32_t b = SoundEntry(image, "snd_b", 0, 1);
    const uint32_t body = image.Here();
    // a, empty, far outside, running off the end, b.
    for (uint32_t word : {5u, a, 0u, 0xFFFFFF00u, body + 12, b})
        image.U32(word);
    ASSERT_TRUE(Sounds(image, body));
    EXPECT_EQ(Name(0), "snd_a");
    EXPECT_EQ(Name(1), "unused");
    EXPECT_EQ(Name(2), "unused");
    EXPECT_EQ(Name(3), "unused");
    EXPECT_EQ(Name(4), "snd_b");
    int32_t group = 0;
    VXAL_SoundGetGroupId(2, &group);
    EXPECT_EQ(group, -1);
    float seconds = 0;
    VXAL_SoundGetDuration(4, &seconds);
    EXPECT_EQ(seconds, 1.25f);
}

TEST_F(AudioRegistration, ACountLongerThanTheChunkIsRefused) {
    Bytes image;
    image.U32(0);
    const uint32_t body = image.Here();
    image.U32(1000);
    image.U32(0);
    EXPECT_FALSE(Sounds(image, body));
    EXPECT_FALSE(Groups(image, body));
    EXPECT_TRUE(Audio_Assets().empty());
}

TEST_F(AudioRegistration, GroupsComeInEntryOrderWithPlaceholders) {
    Bytes image;
    image.U32(0);
    const uint32_t nameAt = image.Text("audiogroup_default");
    const uint32_t fileAt = image.Text("");
    const uint32_t musicName = image.Text("music");
    const uint32_t musicFile = image.Text("audiogroup1.dat");
    const uint32_t def = image.Here();
    image.U32(nameAt);
    image.U32(fileAt);
    const uint32_t music = image.Here();
    image.U32(musicName);
    image.U32(musicFile);
    const uint32_t body = image.Here();
    image.U32(3);
    image.U32(def);
    image.U32(0);
    image.U32(music);
    ASSERT_TRUE(Groups(image, body));
    const char *name = nullptr, *file = nullptr;
    VXAL_GroupGetName(1, &name);
    VXAL_GroupGetFileName(1, &file);
    EXPECT_STREQ(name, "unused");
    EXPECT_STREQ(file, "unused.dat");
    VXAL_GroupGetName(2, &name);
    EXPECT_STREQ(name, "music");
}

TEST_F(AudioRegistration, AudioImagesThatLeaveTheFileAreNone) {
    Bytes image;
    image.U32(0);
    const uint32_t good = image.Here();
    image.U32(2);
    image.U32(0x11223344);
    const uint32_t lying = image.Here();
    image.U32(1000); // longer than the file
    const uint32_t s0 = SoundEntry(image, "snd_0", 0, 0);
    const uint32_t s1 = SoundEntry(image, "snd_1", 0, 1);
    const uint32_t s2 = SoundEntry(image, "snd_2", 0, 2);
    const uint32_t table = image.Here();
    image.U32(3);
    image.U32(s0);
    image.U32(s1);
    image.U32(s2);
    const uint32_t audo = image.Here();
    image.U32(3);
    image.U32(good);
    image.U32(lying);
    image.U32(0);
    ASSERT_TRUE(Sounds(image, table));
    GameData_SetImage(image.b.data(), image.Here());
    ASSERT_TRUE(Audio_AttachGroupImages(image.b.data() + audo, image.Here() - audo, image.b.data()));
    EXPECT_EQ(Audio_Assets()[0]->image, image.b.data() + good);
    EXPECT_EQ(Audio_Assets()[1]->image, nullptr);
    EXPECT_EQ(Audio_Assets()[2]->image, nullptr);
}

TEST_F(AudioRegistration, GroupLoadsReportWhatStopsThem) {
    const fs::path dir = testsupport::ScratchFolder("audio_groups_");
    Runner_SetGameFileName((dir / "data.win").c_str());
    Paths_ResetGameDirectory();
    GetWorkingDirectory((dir / "data.win").c_str());
    int32_t id = -1;
    VXAL_GroupCreate("audiogroup_default", "", &id);
    VXAL_GroupCreate("missing", "missing.dat", &id);
    VXAL_GroupCreate("broken", "broken.dat", &id);
    VXAL_GroupCreate("sfx", "sfx.dat", &id);
    std::ofstream(dir / "broken.dat", std::ios::binary) << std::string("12345678WAVE\x04\0\0\0", 16);
    const std::vector<uint8_t> file =
        datafile::AudioGroupFile({{true, datafile::ToneWav(440, 0.05, 22050, 0.5)}});
    std::ofstream(dir / "sfx.dat", std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                          static_cast<std::streamsize>(file.size()));
    SoundAssetDesc desc;
    desc.name = "snd_click";
    desc.kind = 101;
    desc.groupId = 3;
    VXAL_SoundAdd(&desc, &id);
    Audio_Init();
    std::string out = Captured([] {
        EXPECT_FALSE(Audio_GroupLoad(0));
        EXPECT_FALSE(Audio_GroupLoad(4));
        EXPECT_FALSE(Audio_GroupLoad(-1));
    });
    EXPECT_EQ(out, "");
    out = Captured([] { EXPECT_FALSE(Audio_GroupLoad(1)); });
    EXPECT_EQ(out, "Failed to load missing.dat\n");
    // A wrong tag: reported, and the group stays unloaded.
    out = Captured([] { EXPECT_TRUE(Audio_GroupLoad(2)); });
    EXPECT_EQ(out, "Format error loading broken.dat, id=45564157, size=00000004\n");
    EXPECT_FALSE(Audio_GroupIsLoaded(2));

    // A good file starts loading; asking again names the group's state until it is unloaded.
    Captured([] { EXPECT_TRUE(Audio_GroupLoad(3)); });
    out = Captured([] { EXPECT_FALSE(Audio_GroupLoad(3)); });
    EXPECT_EQ(out, "audio_group_load() -> Group 'sfx' is currently loading\n");
    // The loader thread finishes on its own; the tick that sees it marks the group loaded.
    Captured([] {
        while (!Audio_GroupIsLoaded(3)) Audio_Tick();
    });
    EXPECT_NE(Audio_Assets()[0]->image, nullptr);
    out = Captured([] { EXPECT_FALSE(Audio_GroupLoad(3)); });
    EXPECT_EQ(out, "audio_group_load() -> Group 'sfx' is already loaded\n");
}

// The sample rate of a WAV image's "fmt " chunk at every extreme, through the game data and
// through a buffer sound: a rate the mixer cannot step is refused with the data file's message
// naming the sound (or the buffer sound's own), the others play to their end. Nothing here
// sleeps: the silent device mixes only when the test asks.
TEST_F(AudioRegistration, WavRatesTheMixerCannotStepAreRefusedAndTheOthersEnd) {
    struct Case {
        uint32_t rate;
        bool fromData; // the game data plays it
        bool asBuffer; // audio_create_buffer_sound takes it (8 to 48 kHz)
    };
    const Case cases[] = {
        {0, false, false},        {1, false, false},        {0x7FFFFFFF, false, false}, {0xFFFFFFFF, false, false},
        {8000, true, true},       {48000, true, true},      {192000, true, false},
    };
    VXAL_SetManualMixing(true);
    struct ManualOff {
        ~ManualOff() { VXAL_SetManualMixing(false); }
    } manualOff;
    // Mixes and ticks until the voice stops; false when it still plays after 10 s of output.
    auto endsBy = [](int32_t voice) {
        for (int period = 0; period < 2000; ++period) {
            if (!Audio_SoundIsPlaying(voice)) return true;
            VXAL_MixManually(256);
            Audio_Tick();
        }
        return false;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        std::vector<uint8_t> wav = datafile::ToneWav(440, 0.05, 48000, 0.5);
        std::memcpy(&wav[24], &c.rate, 4); // the "fmt " chunk's rate; nothing reads the byte rate
        Bytes image;
        image.U32(0);
        const uint32_t wavAt = image.Here();
        image.U32(static_cast<uint32_t>(wav.size()));
        image.b.insert(image.b.end(), wav.begin(), wav.end());
        const uint32_t entry = SoundEntry(image, "snd_rate", 0, 0);
        const uint32_t table = image.Here();
        image.U32(1);
        image.U32(entry);
        const uint32_t audo = image.Here();
        image.U32(1);
        image.U32(wavAt);
        int32_t group = -1;
        ASSERT_EQ(VXAL_GroupCreate("audiogroup_default", "", &group), 0);
        ASSERT_TRUE(Sounds(image, table));
        ASSERT_TRUE(Audio_AttachGroupImages(image.b.data() + audo, image.Here() - audo, image.b.data()));
        std::string out = Captured([] { Audio_Init(); });
        const bool refused = out.find("Error: Failed to create AL buffer from file image: sound 0 \"snd_rate\"\n") !=
                             std::string::npos;
        EXPECT_EQ(refused, !c.fromData) << out;
        SoundPlayParams params;
        params.sound = 0;
        int32_t voice = -1;
        Captured([&] { voice = Audio_SoundPlay(params); });
        EXPECT_TRUE(endsBy(voice));

        // The same samples from a script buffer, as 16-bit mono.
        const int32_t bytes = static_cast<int32_t>(wav.size()) - 44;
        const int32_t buffer = CreateBuffer(bytes, 0, 1);
        std::memcpy(GetBufferByIndex(buffer)->m_pData, wav.data() + 44, static_cast<size_t>(bytes));
        GetBufferByIndex(buffer)->m_UsedSize = bytes;
        int32_t sound = -1;
        out = Captured([&] { sound = Audio_BufferSoundCreate(buffer, 4, static_cast<int32_t>(c.rate), 0, bytes, 0); });
        if (c.asBuffer) {
            ASSERT_NE(sound, -1) << out;
            params.sound = sound;
            Captured([&] { voice = Audio_SoundPlay(params); });
            EXPECT_NE(voice, -1);
            EXPECT_TRUE(endsBy(voice));
            EXPECT_TRUE(Audio_BufferSoundFree(sound));
        } else {
            EXPECT_EQ(sound, -1);
            EXPECT_NE(out.find("unsupported sample rate"), std::string::npos) << out;
        }
        FreeAllBuffers();
        Audio_Quit();
        Audio_ClearAssetTables();
        Audio_GetGroupManager().Clear();
        AudioInterfaceState = 0;
    }
}

} // namespace
