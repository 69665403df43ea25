#pragma once
// Capture devices, the recording side of the device layer, and the layer's two query calls.
// A capture device records from a host capture device by name and delivers signed 16-bit mono
// samples at 16000 Hz through a byte ring that the engine's thread reads; its own thread takes
// the recorded packets every 10 ms and converts them.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VXOpenAL/ALCdevice.h"

namespace host::audio {
class Capture;
}

enum : int32_t {
    ALC_CAPTURE_DEVICE_SPECIFIER = 0x310,
    ALC_CAPTURE_SAMPLES = 0x312,
    ALC_DEVICE_SPECIFIER = 0x1005,
};

// A byte ring of fixed capacity with its own lock; one byte always stays free. It holds whole
// 16-bit samples only, so a write into a nearly full ring never ends inside a sample.
class CaptureRingBuffer {
public:
    explicit CaptureRingBuffer(uint32_t capacity);
    CaptureRingBuffer(const CaptureRingBuffer&) = delete;
    CaptureRingBuffer& operator=(const CaptureRingBuffer&) = delete;

    // Both give the bytes moved: at most what fits (whole samples) or what is readable.
    uint32_t Write(const void* source, uint32_t bytes);
    uint32_t Read(void* destination, uint32_t bytes);
    uint32_t Available();

private:
    uint32_t Readable() const { return (capacity_ + write_ - read_) % capacity_; }
    uint32_t Writable() const { return (capacity_ + read_ - write_ - 1) % capacity_; }

    std::vector<uint8_t> data_;
    uint32_t capacity_;
    VXALMutex lock_;
    uint32_t read_ = 0;
    uint32_t write_ = 0;
};

class ALCdevice_capture : public ALCdevice_struct {
public:
    static constexpr uint32_t kRate = 16000;
    static constexpr uint32_t kScratchSamples = 2048;

    explicit ALCdevice_capture(std::string name);
    // Stops the thread if it still runs and closes the host device; frees the ring.
    ~ALCdevice_capture() override;

    // Opens the host device and starts the thread; IsOpen tells whether it worked.
    void OpenInput(uint32_t rate, uint32_t samples) override;
    void CloseInput() override;
    void StartInput() override;
    void StopInput() override;
    uint32_t ReadInput(void* buffer, uint32_t samples) override;
    uint32_t InputAvailable() override;

    bool IsOpen() const { return capture_ != nullptr; }
    // The stream as opened (16000 Hz mono float until then).
    void SetStreamFormat(uint32_t rate, int32_t channels, int32_t bits);
    // Converts one packet of `frames` frames in the stream's format into the ring; silent
    // packets, and every packet while not capturing, give zeros. A packet too large for the
    // scratch areas, or of a format it cannot convert, adds nothing.
    void AddPacket(const void* data, uint32_t frames, bool silent);
    // Created by OpenInput; for tests that feed packets.
    void CreateRing(uint32_t samples);

private:
    static void CaptureThread(void* self);
    // The largest packet, in frames, whose copy and converted samples fit the scratch areas.
    uint32_t MaxPacketFrames() const;

    std::string name_;
    VXALThread thread_;
    CaptureRingBuffer* ring_ = nullptr;
    host::audio::Capture* capture_ = nullptr;
    uint32_t streamRate_ = kRate;
    int32_t channels_ = 1;
    int32_t bits_ = 32;
    // Flipped by the engine's thread, read by the capture thread once per packet.
    std::atomic<bool> capturing_{false};
    alignas(float) uint8_t packetScratch_[kScratchSamples * sizeof(float)];
    int16_t sampleScratch_[kScratchSamples];
};

// The capture device specifier list (0x310 without a device: a fresh enumeration), the
// device name (0x1005 with a device); null for anything else, with a level-1 note.
const char* vxalcGetString(ALCdevice_struct* device, int32_t parameter);
// 0x312: the device's waiting sample count into `out` when there is room for one value.
void vxalcGetIntegerv(ALCdevice_struct* device, int32_t parameter, int32_t size, int32_t* out);

// Opens the capture device of that exact name from the last enumeration at 16000 Hz with a
// ring of 32000 samples (the other arguments are ignored); null when it cannot.
ALCdevice_struct* OpenCaptureDevice(const char* name, uint32_t rate, int32_t format, uint32_t samples);
void CaptureDevice_Start(ALCdevice_struct* device);
// Ends the device's capture stream for good (stop, then close); the owner destroys the
// device afterwards. Always true.
bool AudioCapture_StopAndClose(ALCdevice_struct* device);
// Bytes read.
uint32_t CaptureDevice_ReadSamples(ALCdevice_struct* device, void* buffer, uint32_t samples);
