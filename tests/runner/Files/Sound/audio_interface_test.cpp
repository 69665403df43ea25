// The audio facade: what it answers with audio off and before start-up, how engine results
// become warnings or script errors, and the checks it makes with the runner's own tables.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Sound/Audio_Interface.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "AudioFixture.h"
#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_Assets.h"
#include "VXAL/src/SoundAsset.h"
#include "VXAL/src/VXAL_Error.h"
#include "Win32/Win32_Paths.h"
#include "common/TestFiles.h"
#include "host/audio/Audio.h"

namespace fs = std::filesystem;
using testsupport::Captured;

namespace {

// The message ends in its own newline inside the warning's frame.
const char* const kPrevented = "Warning: Prevented call into an uninitialised vxal from ";

class AudioFacade : public QuietDeviceAudioTest {
  protected:
    void Start() {
        Audio_Init();
        ASSERT_EQ(AudioInterfaceState, 1);
    }
};

TEST_F(AudioFacade, WithAudioOffEveryOperationAnswersItsDefaultInSilence) {
    g_NoAudio = true;
    std::string out = Captured([] {
        Audio_Init();
        EXPECT_EQ(Audio_EmitterCreate(), -1);
        EXPECT_STREQ(Audio_SoundGetName(3), "<undefined>");
        EXPECT_EQ(Audio_LinToDb(0.5), -INFINITY);
        EXPECT_EQ(Audio_EmitterGetPitch(0), 1.0f);
        EXPECT_EQ(Audio_EmitterGetListenerMask(0), 1);
        EXPECT_EQ(Audio_SoundGetDuration(0), -1.0f);
        EXPECT_EQ(Audio_BufferSoundCreate(-5, 0, 0, 0, 0, 0), -1); // no check runs either
        EXPECT_FALSE(Audio_GroupIsLoaded(0));
        Audio_Tick();
        Audio_Quit();
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(AudioInterfaceState, 0);
}

TEST_F(AudioFacade, BeforeStartAndAfterShutdownEachCallWarnsOnceNamingItself) {
    SoundPlayParams params;
    params.sound = 0;
    std::string out = Captured([&] { EXPECT_EQ(Audio_SoundPlay(params), -1); });
    EXPECT_EQ(out, std::string("Warning! - <unknown>(0) : ") + kPrevented + "Audio_SoundPlay\n\n");

    Start();
    Audio_Quit();
    out = Captured([] {
        EXPECT_EQ(Audio_EmitterCreate(), -1);
        Audio_Quit(); // a second shutdown is silent
    });
    EXPECT_EQ(out, std::string("Warning! - <unknown>(0) : ") + kPrevented + "Audio_EmitterCreate\n\n");
}

TEST_F(AudioFacade, EngineResultsAreReportedByClass) {
    struct Case {
        uint32_t code;
        bool fatal;
        const char* error;   // the script error raised, or "<no error>"
        const char* printed; // the tail of what the warning printed, or ""
    };
    const Case cases[] = {
        {VXAL_OK, true, "<no error>", ""},
        {VXAL_NOTHING_LEFT, true, "<no error>", ""},
        {VXAL_ERR_FAILED, true, "<no error>", "Error: engine says no\n"},
        {VXAL_ERR_NO_SUCH_INSTANCE, true, "<no error>", "Error: engine says no\n"},
        {VXAL_ERR_NO_SUCH_OBJECT, true, "engine says no", ""},
        {VXAL_ERR_BAD_VALUE, true, "engine says no", ""},
        {VXAL_ERR_NO_SUCH_OBJECT, false, "<no error>", "Error: engine says no\n"},
        {42, true, "Unknown vxal error - please report this as a bug!\n", ""},
    };
    for (const Case& c : cases) {
        AudioErrorsFatal = c.fatal;
        VXAL_SetError(c.code, "engine says no");
        std::string error;
        const std::string out =
            Captured([&] { error = ErrorFrom([&] { EXPECT_EQ(Audio_CheckError(c.code), c.code); }); });
        EXPECT_EQ(error, c.error) << c.code;
        if (*c.printed)
            EXPECT_NE(out.find(c.printed), std::string::npos) << c.code << ": " << out;
        else
            EXPECT_EQ(out, "") << c.code;
    }
}

TEST_F(AudioFacade, ReportedTextIsNeverAFormat) {
    AudioErrorsFatal = false;
    const char* text = "%s%n 100%";
    VXAL_SetError(VXAL_ERR_BAD_VALUE, "%s", text);
    const std::string out = Captured([] { Audio_CheckError(VXAL_ERR_BAD_VALUE); });
    EXPECT_NE(out.find("Error: %s%n 100%\n"), std::string::npos) << out;
}

TEST_F(AudioFacade, BufferSoundChecksRunInOrder) {
    Start();
    const int32_t data = FilledBuffer(64);
    const int32_t grow = FilledBuffer(64, 1);
    const int32_t empty = CreateBuffer(64, 0, 1);
    struct Case {
        int32_t buffer, format, rate, offset, length, channels;
        const char* error; // "" when a sound is made
    };
    const Case cases[] = {
        {99, 1, 8000, 0, 8, 0, "audio_create_buffer_sound: invalid buffer id: 99\n"},
        {grow, 1, 8000, 0, 8, 0, "audio_create_buffer_sound: unsupported buffer type (buffer_grow)\n"},
        {empty, 1, 8000, 0, 8, 0, "audio_create_buffer_sound: buffer with index 2 is empty\n"},
        {data, 2, 8000, 0, 8, 0,
         "audio_create_buffer_sound: unsupported format (use buffer_u8 or buffer_s16)\n"},
        {data, 1, 7999, 0, 8, 0,
         "audio_create_buffer_sound: unsupported sample rate (use a value between 8kHz and 48kHz)\n"},
        {data, 1, 48001, 0, 8, 0,
         "audio_create_buffer_sound: unsupported sample rate (use a value between 8kHz and 48kHz)\n"},
        {data, 1, 8000, -1, 8, 0, "audio_create_buffer_sound: offset cannot be a negative value\n"},
        {data, 1, 8000, 60, 5, 0,
         "audio_create_buffer_sound: not enough data in buffer to create sound with offset 60 length 5\n"},
        // Summed wide: the sum of these wraps in 32 bits.
        {data, 1, 8000, 1, 0x7fffffff, 0,
         "audio_create_buffer_sound: not enough data in buffer to create sound with offset 1 length "
         "2147483647\n"},
        {data, 1, 8000, 0, 0, 3,
         "audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d\n"},
        {data, 1, 8000, 0, 0, 0, "audio_create_buffer_sound: length must be greater than zero\n"},
        {data, 1, 8000, 0, 8, 0, ""},
        {data, 4, 48000, 0, 64, 1, ""},
        {data, 1, 22050, 60, 4, 2, ""},
    };
    int32_t made = 0;
    for (const Case& c : cases) {
        int32_t sound = -2;
        const std::string error = ErrorFrom([&] {
            sound = Audio_BufferSoundCreate(c.buffer, c.format, c.rate, c.offset, c.length, c.channels);
        });
        if (*c.error) {
            EXPECT_EQ(error, c.error);
        } else {
            EXPECT_EQ(error, "<no error>") << c.rate;
            EXPECT_GE(sound, kAudioBufferSoundBase);
            ++made;
        }
    }
    // Each sound holds the buffer; freeing one lets go of its hold.
    EXPECT_EQ(GetBufferByIndex(data)->m_RefCount, made);
    EXPECT_TRUE(Audio_BufferSoundFree(kAudioBufferSoundBase));
    EXPECT_EQ(GetBufferByIndex(data)->m_RefCount, made - 1);
}

TEST_F(AudioFacade, FreeingAnotherKindOfHandleTouchesNoBuffer) {
    Start();
    const int32_t data = FilledBuffer(16);
    ASSERT_GE(Audio_BufferSoundCreate(data, 1, 8000, 0, 16, 0), 0);
    EXPECT_NE(ErrorFrom([] { Audio_BufferSoundFree(5); }), "<no error>");
    AudioErrorsFatal = false;
    const std::string out = Captured([] { EXPECT_FALSE(Audio_BufferSoundFree(kAudioQueueBase)); });
    EXPECT_NE(out.find("Error: "), std::string::npos);
    EXPECT_EQ(GetBufferByIndex(data)->m_RefCount, 1);
}

TEST_F(AudioFacade, QueueChecksRunInOrderAndHoldTheirBuffers) {
    Start();
    const int32_t data = FilledBuffer(32);
    EXPECT_EQ(ErrorFrom([] { Audio_QueueCreate(7, 1, 3, true); }),
              "audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d\n");
    EXPECT_EQ(ErrorFrom([] { Audio_QueueCreate(7, 48001, 0, true); }),
              "audio_create_play_queue: unsupported sample rate (use a value between 8kHz and 48kHz)\n");
    EXPECT_EQ(ErrorFrom([] { Audio_QueueCreate(7, 8000, 0, true); }),
              "audio_create_play_queue: unsupported format (use buffer_u8 or buffer_s16)\n");
    const int32_t queue = Audio_QueueCreate(4, 16000, 0, true);
    ASSERT_GE(queue, kAudioQueueBase);
    EXPECT_EQ(ErrorFrom([&] { Audio_QueueBuffer(queue, data, 16, 17); }),
              "audio_queue_sound: not enough data in buffer to queue sound with offset 16 and length 17\n");
    EXPECT_EQ(ErrorFrom([&] { Audio_QueueBuffer(queue, data, 32, 0); }),
              "audio_queue_sound: length must be greater than zero\n");
    EXPECT_GE(Audio_QueueBuffer(queue, data, 16, 16), 0);
    EXPECT_EQ(GetBufferByIndex(data)->m_RefCount, 1);
    // Freeing the queue hands its buffers back at once.
    EXPECT_TRUE(Audio_QueueFree(queue));
    EXPECT_EQ(GetBufferByIndex(data)->m_RefCount, 0);
}

TEST_F(AudioFacade, StreamedFilesAreLookedForUntilFound) {
    const fs::path dir = testsupport::ScratchFolder("audio_stream_");
    Runner_SetGameFileName((dir / "data.win").c_str());
    Paths_ResetGameDirectory();
    GetWorkingDirectory((dir / "data.win").c_str());
    Start();
    SoundAssetDesc desc;
    desc.name = "snd_music";
    desc.fileName = "music.ogg";
    desc.kind = 100;
    int32_t sound = -1;
    ASSERT_EQ(VXAL_SoundAdd(&desc, &sound), VXAL_OK);
    SoundPlayParams params;
    params.sound = sound;
    AudioErrorsFatal = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::string out = Captured([&] { EXPECT_EQ(Audio_SoundPlay(params), -1); });
        EXPECT_NE(out.find("Error: Failed to find streamed sound with path 'music.ogg'\n"), std::string::npos)
            << out;
    }
    std::ofstream(dir / "music.ogg") << "not really vorbis";
    Captured([&] { Audio_SoundPlay(params); });
    fs::remove(dir / "music.ogg");
    // Found once, never looked for again: whatever happens now is the engine's answer.
    const std::string out = Captured([&] { Audio_SoundPlay(params); });
    EXPECT_EQ(out.find("Failed to find streamed sound"), std::string::npos) << out;
    AudioErrorsFatal = true;
    EXPECT_EQ(ErrorFrom([] { Audio_StreamCreate("absent.ogg"); }),
              "audio_create_stream: could not find file 'absent.ogg'\n");
}

TEST_F(AudioFacade, LookupsAndDebugModeAnswerQuietly) {
    Start();
    const std::string out = Captured([] { EXPECT_EQ(Audio_Find("snd_nothing"), -1); });
    EXPECT_EQ(out, "");
    Audio_EngineSetDebugMode(true);
    EXPECT_EQ(g_DebugOverlayMask, 0x40000010u);
    Audio_EngineSetDebugMode(false);
    EXPECT_EQ(g_DebugOverlayMask, 0u);
    int32_t highest = 7, slots = 7;
    EXPECT_EQ(Audio_EngineGetNumEmitters(&highest, &slots), 0);
    EXPECT_EQ(highest, -1);
}

} // namespace
