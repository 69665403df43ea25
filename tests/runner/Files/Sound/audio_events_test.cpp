// What the audio engine noticed during a frame, raised as asynchronous events: sounds that
// ended (80), queue buffers handed back (74), loaded groups (72), captured data (73) and the
// system status (75).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/Code/Code_String.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Sound/Audio_Interface.h"
#include "Files/Support/Support_Data_Structures.h"
#include "VXAL/TestMedia.h"
#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_Assets.h"
#include "VXAL/src/Audio_Groups.h"
#include "VXAL/src/Audio_Inputs.h"
#include "VXAL/src/SoundAsset.h"
#include "VXAL/src/VXAL_Error.h"
#include "VXAL/src/VXOpenAL/ALCdevice.h"
#include "common/TestFiles.h"
#include "host/audio/Audio.h"
#include "AudioFixture.h"

using testsupport::Captured;

namespace {

// One raised event as the asynchronous step would see it.
struct Raised {
    int32_t event;
    int32_t map;
};

class AudioEvents : public QuietDeviceAudioTest {
  protected:
    void SetUp() override {
        QuietDeviceAudioTest::SetUp();
        AudioVoice_ResetSoundIds();
        AsyncRequests_Forget();
        AddDefaultGroup();
        wav = vxal_test::GroupImage(
            vxal_test::BuildWav(vxal_test::WaveLayout(vxal_test::Wave::Sine440, 22050, 1, 44100, 16)));
    }
    void TearDown() override {
        QuietDeviceAudioTest::TearDown();
        AsyncRequests_Forget();
        FreeAllDataStructures();
    }
    int32_t AddSound(const char* name, int32_t index) {
        SoundAssetDesc desc;
        desc.name = name;
        desc.kind = 101;
        desc.groupId = 0;
        desc.indexInGroup = index;
        int32_t sound = -1;
        EXPECT_EQ(VXAL_SoundAdd(&desc, &sound), VXAL_OK);
        EXPECT_EQ(VXAL_AssetSetImage(0, index, wav.data()), VXAL_OK);
        return sound;
    }
    static int32_t Play(int32_t sound) {
        SoundPlayParams params;
        params.sound = sound;
        return Audio_SoundPlay(params);
    }
    // The events queued so far, in the order the step raises them.
    static std::vector<Raised> Pending() {
        std::vector<Raised> out;
        HttpMutexLock lock;
        for (HTTP_REQ_CONTEXT* r = g_AsyncRequestList; r; r = r->m_pNext) {
            int32_t map = -1;
            const int32_t event = r->m_pProcess(r, r->m_pUser, &map);
            out.push_back({event, map});
        }
        return out;
    }
    static void Drop() { AsyncRequests_Forget(); }
    static const RValue* Value(int32_t map, const char* key) {
        CDS_Map* m = GetDsMap(map);
        RValue k{};
        RValue_InitString(&k, key);
        MapEntry* e = m ? m->Find(&k) : nullptr;
        RValue_Release(&k);
        return e ? &e->value : nullptr;
    }
    static double Real(int32_t map, const char* key) {
        const RValue* v = Value(map, key);
        return v ? v->real : -999;
    }
    static std::string Text(int32_t map, const char* key) {
        const RValue* v = Value(map, key);
        return v ? RValue_StringOrEmpty(v) : "<none>";
    }
    std::vector<uint8_t> wav;
};

TEST_F(AudioEvents, TheFirstTickRaisesTheDefaultGroupLoaded) {
    Audio_Init();
    Audio_Tick();
    const std::vector<Raised> raised = Pending();
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].event, 72);
    EXPECT_EQ(Text(raised[0].map, "type"), "audiogroup_load");
    EXPECT_EQ(Real(raised[0].map, "group_id"), 0.0);
    Drop();
    Audio_Tick();
    EXPECT_TRUE(Pending().empty());
}

TEST_F(AudioEvents, SoundsEndingInOneFrameRaiseOneEventEachInTheEnginesOrder) {
    const int32_t a = AddSound("snd_a", 0);
    const int32_t b = AddSound("snd_b", 1);
    Audio_Init();
    Audio_Tick();
    Drop();
    const int32_t first = Play(a);
    const int32_t second = Play(b);
    const int32_t third = Play(a);
    ASSERT_EQ(first, 400001);
    Audio_SoundStop(third);
    Audio_SoundStop(first);
    Audio_SoundStop(second);
    Audio_Tick();
    const std::vector<Raised> raised = Pending();
    ASSERT_EQ(raised.size(), 3u);
    const int32_t expected[][2] = {{third, a}, {first, a}, {second, b}};
    for (size_t i = 0; i < raised.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(raised[i].event, 80);
        EXPECT_EQ(Real(raised[i].map, "sound_id"), expected[i][0]);
        EXPECT_EQ(Real(raised[i].map, "asset_id"), expected[i][1]);
        EXPECT_EQ(Real(raised[i].map, "was_stopped"), 1.0);
    }
}

TEST_F(AudioEvents, AFreedQueueRaisesItsEventsAtOnce) {
    Audio_Init();
    Audio_Tick();
    Drop();
    const int32_t data = CreateBuffer(64, 0, 1);
    GetBufferByIndex(data)->m_UsedSize = 64;
    const int32_t queue = Audio_QueueCreate(4, 16000, 0, true);
    ASSERT_GE(Audio_QueueBuffer(queue, data, 0, 32), 0);
    ASSERT_GE(Audio_QueueBuffer(queue, data, 32, 32), 0);
    EXPECT_EQ(GetBufferByIndex(data)->m_RefCount, 2);
    ASSERT_TRUE(Audio_QueueFree(queue));
    // Before any tick: both buffers are handed back and their events wait for the step.
    EXPECT_EQ(GetBufferByIndex(data)->m_RefCount, 0);
    const std::vector<Raised> raised = Pending();
    ASSERT_EQ(raised.size(), 2u);
    for (const Raised& r : raised) {
        EXPECT_EQ(r.event, 74);
        EXPECT_EQ(Real(r.map, "queue_id"), queue);
        EXPECT_EQ(Real(r.map, "buffer_id"), data);
        EXPECT_EQ(Real(r.map, "queue_shutdown"), 1.0);
    }
}

// A capture device that always holds `waiting` samples of a ramp.
struct RampDevice : ALCdevice_struct {
    uint32_t waiting = 0;
    uint32_t InputAvailable() override { return waiting; }
    uint32_t ReadInput(void* buffer, uint32_t samples) override {
        auto* out = static_cast<int16_t*>(buffer);
        for (uint32_t i = 0; i < samples; ++i) out[i] = static_cast<int16_t>(i);
        return samples;
    }
};

TEST_F(AudioEvents, CapturedDataComesByHandleInABufferDeletedAfterTheEvent) {
    Audio_Init();
    Audio_Tick();
    Drop();
    // Handles 0 and 1 are given, 0 is stopped again: the one active input is handle 1.
    AudioInputTable& table = Audio_Inputs();
    const int32_t stopped = table.AcquireHandle();
    const int32_t handle = table.AcquireHandle();
    table.ReleaseHandle(stopped);
    auto* device = new RampDevice;
    device->waiting = 100;
    auto input = std::make_unique<AudioInput>();
    input->captureDevice = device;
    input->active = true;
    table.inputs.emplace(handle, std::move(input));
    auto* quiet = new RampDevice; // active, nothing recorded: no buffer, no event
    auto silent = std::make_unique<AudioInput>();
    silent->captureDevice = quiet;
    silent->active = true;
    const int32_t quietHandle = table.AcquireHandle();
    table.inputs.emplace(quietHandle, std::move(silent));

    const std::string out = Captured([] { Audio_Tick(); });
    EXPECT_EQ(out, "");
    const std::vector<Raised> raised = Pending();
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].event, 73);
    EXPECT_EQ(Real(raised[0].map, "channel_index"), handle);
    EXPECT_EQ(Real(raised[0].map, "data_len"), 200.0);
    const int32_t buffer = static_cast<int32_t>(Real(raised[0].map, "buffer_id"));
    IBuffer* data = GetBufferByIndex(buffer);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_UsedSize, 200);
    int16_t last = 0;
    std::memcpy(&last, data->m_pData + 198, 2);
    EXPECT_EQ(last, 99);
    AsyncRequests_Step();
    EXPECT_EQ(GetBufferByIndex(buffer), nullptr);
}

TEST_F(AudioEvents, TheSystemStatusComesOnceAndSaysUnavailableWithAudioOff) {
    struct Case {
        bool noAudio;
        const char* status;
    };
    for (const Case& c : {Case{false, "available"}, Case{true, "unavailable"}}) {
        SCOPED_TRACE(c.status);
        g_NoAudio = c.noAudio;
        const std::string out = Captured([] {
            Audio_Init();
            Audio_PostSystemStatusEvent();
        });
        if (c.noAudio) {
            EXPECT_EQ(out, "");
        }
        const std::vector<Raised> raised = Pending();
        ASSERT_EQ(raised.size(), 1u);
        EXPECT_EQ(raised[0].event, 75);
        EXPECT_EQ(Text(raised[0].map, "event_type"), "audio_system_status");
        EXPECT_EQ(Text(raised[0].map, "status"), c.status);
        Drop();
        const std::string quit = Captured([] {
            Audio_Quit();
            Audio_Quit();
        });
        EXPECT_EQ(quit, "");
        AudioInterfaceState = 0;
    }
}

} // namespace
