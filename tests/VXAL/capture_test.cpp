// Audio input: the capture device's conversions and ring, the device layer's queries, and the
// input functions, end to end over SDL's disk driver, whose capture device reads the raw
// file named by SDL_DISKAUDIOFILEIN.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "VXAL/src/Audio_Inputs.h"
#include "VXAL/src/VXAL_Error.h"
#include "VXAL/src/VXOpenAL/ALCdevice_Capture.h"
#include "VxalTestSupport.h"
#include "host/audio/Audio.h"

namespace {

using vxal_test::TakeLog;

bool Logged(const std::vector<vxal_test::LogLine>& log, int level, const std::string& text) {
    for (const auto& line : log) {
        if (line.level == level && line.text == text) return true;
    }
    return false;
}

std::vector<int16_t> Drain(ALCdevice_capture& device) {
    std::vector<int16_t> out(device.InputAvailable());
    EXPECT_EQ(device.ReadInput(out.data(), static_cast<uint32_t>(out.size())), out.size() * 2);
    return out;
}

class Capture : public ::testing::Test {
protected:
    void SetUp() override {
        vxal_test::InstallDefaults();
        host::audio::SetBackend(host::audio::Backend::Sdl);
    }
    void TearDown() override {
        Audio_Inputs().Shutdown();
        host::audio::SetBackend(host::audio::Backend::Sdl);
        TakeLog();
    }
    // A capture device with no host device behind it, fed packets by the test.
    static std::unique_ptr<ALCdevice_capture> Fed(uint32_t rate, int32_t channels, int32_t bits, uint32_t ringSamples) {
        auto device = std::make_unique<ALCdevice_capture>("fed");
        device->SetStreamFormat(rate, channels, bits);
        device->CreateRing(ringSamples);
        device->StartInput();
        return device;
    }
};

TEST_F(Capture, PacketsBecome16BitMonoAt16000Hz) {
    const std::vector<float> mono = {0.5f, -0.25f, 1.0f, -1.0f, 0.0001f, 2.0f};
    auto device = Fed(16000, 1, 32, 32000);
    device->AddPacket(mono.data(), static_cast<uint32_t>(mono.size()), false);
    // trunc(x * 32767), full scale and past it saturating
    EXPECT_EQ(Drain(*device), (std::vector<int16_t>{16383, -8191, 32767, -32767, 3, 32767}));

    // 48000 Hz stereo: every third frame, its two channels averaged.
    device = Fed(48000, 2, 32, 32000);
    std::vector<float> stereo;
    for (int f = 0; f < 9; ++f) {
        stereo.push_back(0.1f * static_cast<float>(f));
        stereo.push_back(-0.05f * static_cast<float>(f));
    }
    device->AddPacket(stereo.data(), 9, false);
    std::vector<int16_t> expected;
    for (int f : {0, 3, 6}) {
        expected.push_back(static_cast<int16_t>((stereo[2 * f + 1] * 32767.0 + stereo[2 * f] * 32767.0) * 0.5));
    }
    EXPECT_EQ(Drain(*device), expected);

    // 16-bit mono passes unchanged.
    device = Fed(16000, 1, 16, 32000);
    const int16_t pcm[] = {1, -2, 300};
    device->AddPacket(pcm, 3, false);
    EXPECT_EQ(Drain(*device), (std::vector<int16_t>{1, -2, 300}));
}

TEST_F(Capture, SilenceStoppedCaptureAndOversizedPacketsAddZerosOrNothing) {
    const std::vector<float> loud(2049, 0.5f);
    auto device = Fed(16000, 1, 32, 32000);
    device->AddPacket(loud.data(), 4, true);
    EXPECT_EQ(Drain(*device), std::vector<int16_t>(4, 0));
    device->StopInput();
    device->AddPacket(loud.data(), 5, false);
    EXPECT_EQ(Drain(*device), std::vector<int16_t>(5, 0));
    device->StartInput();
    device->AddPacket(loud.data(), 2049, false); // larger than the scratch areas
    EXPECT_EQ(device->InputAvailable(), 0u);
    device->AddPacket(loud.data(), 2048, false);
    EXPECT_EQ(device->InputAvailable(), 2048u);

    // A rate below 16000 gives more samples than frames: past the scratch area, nothing.
    device = Fed(8000, 1, 32, 32000);
    device->AddPacket(loud.data(), 1025, false);
    EXPECT_EQ(device->InputAvailable(), 0u);
    device->AddPacket(loud.data(), 1024, false);
    EXPECT_EQ(device->InputAvailable(), 2048u);

    device = Fed(16000, 3, 32, 32000);
    device->AddPacket(loud.data(), 4, false);
    EXPECT_EQ(device->InputAvailable(), 0u);
    EXPECT_TRUE(Logged(TakeLog(), 2, "Unhandled input format : 3 channels, 32 bits per sample\n"));
}

TEST_F(Capture, AFullRingKeepsWholeSamplesAndDropsTheNewest) {
    // 4 samples: 8 bytes, one kept free, so 3 whole samples fit.
    auto device = Fed(16000, 1, 16, 4);
    const int16_t pcm[] = {1, 2, 3, 4, 5};
    device->AddPacket(pcm, 5, false);
    EXPECT_EQ(device->InputAvailable(), 3u);
    int16_t out[8] = {};
    EXPECT_EQ(device->ReadInput(out, 8), 6u); // asks for more than waits: gets what waits
    EXPECT_EQ(std::vector<int16_t>(out, out + 3), (std::vector<int16_t>{1, 2, 3}));
    // Around the end of the ring.
    device->AddPacket(pcm + 3, 2, false);
    EXPECT_EQ(device->ReadInput(out, 2), 4u);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[1], 5);
}

TEST_F(Capture, DeviceLayerQueries) {
    ALCdevice_capture device("fed");
    EXPECT_EQ(vxalcGetString(&device, ALC_CAPTURE_DEVICE_SPECIFIER), nullptr);
    EXPECT_TRUE(Logged(TakeLog(), 1,
                       "VXOpenAl vxalcGetString currently does not support getting the name of a device\n"));
    EXPECT_STREQ(vxalcGetString(&device, ALC_DEVICE_SPECIFIER), "VXOpenAL Device");
    EXPECT_EQ(vxalcGetString(nullptr, ALC_DEVICE_SPECIFIER), nullptr);
    EXPECT_EQ(vxalcGetString(nullptr, 0x1234), nullptr);
    EXPECT_TRUE(Logged(TakeLog(), 1, "VXOpenAl vxalcGetString currently does not support parameter 4660\n"));

    int32_t value = -7;
    vxalcGetIntegerv(&device, ALC_CAPTURE_SAMPLES, 0, &value);
    EXPECT_EQ(value, -7);
    vxalcGetIntegerv(&device, ALC_CAPTURE_SAMPLES, 1, &value);
    EXPECT_EQ(value, 0);
    vxalcGetIntegerv(&device, 0x311, 1, &value);
    EXPECT_TRUE(Logged(TakeLog(), 1, "VXOpenAl vxalcGetIntegerv currently does not support parameter 785\n"));

    // No capture device at all: an empty list, and no name opens.
    host::audio::SetBackend(host::audio::Backend::None);
    const char* list = vxalcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0], '\0');
    EXPECT_EQ(OpenCaptureDevice("microphone", 16000, 0x1101, 32000), nullptr);
    EXPECT_TRUE(Logged(TakeLog(), 2, "could not find device microphone\n"));
}

TEST_F(Capture, WithoutCaptureDevicesThereIsNothingToStart) {
    host::audio::SetBackend(host::audio::Backend::None);
    int32_t count = -1, handle = -1;
    EXPECT_EQ(VXAL_InputGetCount(&count), VXAL_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(VXAL_InputStart(0, &handle), VXAL_ERR_NO_SUCH_OBJECT);
    EXPECT_STREQ(VXAL_GetLastError(), "Index does not map to an existing audio input device\n");
    const char* name = nullptr;
    EXPECT_EQ(VXAL_InputGetInfo(0, &name), VXAL_ERR_NO_SUCH_OBJECT);
    EXPECT_EQ(VXAL_InputGetCount(nullptr), VXAL_ERR_NULL_POINTER);
}

// A record whose device reports a fixed number of waiting samples.
struct WaitingDevice : ALCdevice_struct {
    uint32_t InputAvailable() override { return 800; }
};

TEST_F(Capture, InputFunctionsCheckSizesAndHandles) {
    AudioInputTable& table = Audio_Inputs();
    auto input = std::make_unique<AudioInput>();
    input->deviceName = "waiting";
    input->captureDevice = new WaitingDevice;
    input->active = true;
    const int32_t handle = table.AcquireHandle();
    table.inputs.emplace(handle, std::move(input));

    int32_t bytes = 0;
    EXPECT_EQ(VXAL_InputGetAvailable(handle, &bytes), VXAL_OK);
    EXPECT_EQ(bytes, 1600);
    int16_t buffer[4];
    struct Case {
        int32_t handle;
        int32_t size;
        uint32_t code;
        const char* message;
    };
    const Case cases[] = {
        {handle, 3, VXAL_ERR_BAD_VALUE, "Requested audio input data size must be a multiple of 2\n"},
        {handle, -2, VXAL_ERR_BAD_VALUE, "Requested audio input data size cannot be less than 0\n"},
        {99, -2, VXAL_ERR_BAD_VALUE, "Requested audio input data size cannot be less than 0\n"}, // size first
        {99, 2, VXAL_ERR_NO_SUCH_OBJECT, "Handle did not map to an active audio input\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(VXAL_InputRead(c.handle, buffer, c.size), c.code);
        EXPECT_STREQ(VXAL_GetLastError(), c.message);
    }
    EXPECT_EQ(VXAL_InputRead(handle, nullptr, 2), VXAL_ERR_NULL_POINTER);
    EXPECT_EQ(VXAL_InputGetAvailable(99, &bytes), VXAL_ERR_NO_SUCH_OBJECT);
    EXPECT_EQ(VXAL_InputStop(99), VXAL_ERR_NO_SUCH_OBJECT);

    // Released handles come back oldest first.
    EXPECT_EQ(table.AcquireHandle(), 1);
    EXPECT_EQ(table.AcquireHandle(), 2);
    table.ReleaseHandle(2);
    table.ReleaseHandle(1);
    EXPECT_EQ(table.AcquireHandle(), 2);
    EXPECT_EQ(table.AcquireHandle(), 1);
}

// Under the disk driver: the one capture device reads the test's file.
TEST_F(Capture, DiskCaptureReachesInputReadConverted) {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const char* path = std::getenv("SDL_DISKAUDIOFILEIN");
    if (!driver || std::string(driver) != "disk" || !path) GTEST_SKIP() << "runs under SDL's disk driver";
    std::vector<float> samples(1600);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.25f + 0.5f * static_cast<float>(i % 100) / 100.0f;
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 4));
    }
    int32_t count = 0;
    ASSERT_EQ(VXAL_InputGetCount(&count), VXAL_OK);
    ASSERT_EQ(count, 1);
    int32_t handle = -1, again = -1, active = 0;
    ASSERT_EQ(VXAL_InputStart(0, &handle), VXAL_OK);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(VXAL_InputStart(0, &again), VXAL_ERR_NOT_ALLOWED);
    EXPECT_STREQ(VXAL_GetLastError(), "Audio input device is already active\n");
    EXPECT_EQ(VXAL_InputGetActiveCount(&active), VXAL_OK);
    EXPECT_EQ(active, 1);
    EXPECT_TRUE(Logged(TakeLog(), 4, "Using audio input with stream format: 16000 Hz - 1 channel(s) - 32 bits/sample\n"));

    // The capture thread fills the ring while this thread reads it.
    std::vector<int16_t> got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    size_t first = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        int32_t bytes = 0;
        ASSERT_EQ(VXAL_InputGetAvailable(handle, &bytes), VXAL_OK);
        std::vector<int16_t> chunk(static_cast<size_t>(bytes) / 2 + 1);
        ASSERT_EQ(VXAL_InputRead(handle, chunk.data(), bytes), VXAL_OK);
        chunk.pop_back();
        got.insert(got.end(), chunk.begin(), chunk.end());
        // Zeros may come first: the device records before the input starts capturing.
        while (first < got.size() && got[first] == 0) ++first;
        if (got.size() >= first + samples.size()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5)); // waiting for data, not timing
    }
    ASSERT_GE(got.size(), first + samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        ASSERT_EQ(got[first + i], static_cast<int16_t>(samples[i] * 32767.0)) << i;
    }
    EXPECT_EQ(VXAL_InputStop(handle), VXAL_OK);
    EXPECT_EQ(VXAL_InputGetActiveCount(&active), VXAL_OK);
    EXPECT_EQ(active, 0);
    // The handle is free again and goes to the next input.
    ASSERT_EQ(VXAL_InputStart(0, &again), VXAL_OK);
    EXPECT_EQ(again, 0);
}

} // namespace
