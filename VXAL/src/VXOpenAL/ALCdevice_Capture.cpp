#include "VXAL/src/VXOpenAL/ALCdevice_Capture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "host/audio/Audio.h"

namespace {

constexpr uint32_t kRingSamples = 32000;
constexpr uint32_t kListBytes = 1024;
constexpr uint32_t kThreadPeriodMs = 10;

// The names of the last enumeration: NUL-terminated, ended by an empty name. Engine thread only.
char g_CaptureDeviceList[kListBytes];

// Truncates a scaled sample; values past full scale (or not numbers) from a device saturate
// instead of wrapping.
int16_t Truncate(double scaled) {
    if (std::isnan(scaled)) return 0;
    if (scaled >= 32767.0) return 32767;
    if (scaled <= -32768.0) return -32768;
    return static_cast<int16_t>(scaled);
}

void EnumerateCaptureDevices() {
    std::memset(g_CaptureDeviceList, 0, sizeof g_CaptureDeviceList);
    const std::vector<std::string> names = host::audio::ListCaptureDevices();
    size_t used = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        const size_t length = std::min<size_t>(names[i].size(), kListBytes);
        // The name, its terminator and the list's closing empty name must fit.
        if (used + length + 2 > kListBytes) {
            VXALLog_Printf(2, "out of space for device string %d\n", static_cast<int>(i));
            return;
        }
        std::memcpy(g_CaptureDeviceList + used, names[i].data(), length);
        used += length + 1;
    }
}

} // namespace

// ---- CaptureRingBuffer ----

CaptureRingBuffer::CaptureRingBuffer(uint32_t capacity) : data_(std::max(capacity, 2u)), capacity_(std::max(capacity, 2u)) {
    VXALMutex_Create(lock_);
}

uint32_t CaptureRingBuffer::Write(const void* source, uint32_t bytes) {
    VXALLockScope lock(lock_);
    uint32_t n = std::min(bytes, Writable());
    n -= n % 2;
    const auto* from = static_cast<const uint8_t*>(source);
    const uint32_t first = std::min(n, capacity_ - write_);
    std::memcpy(data_.data() + write_, from, first);
    std::memcpy(data_.data(), from + first, n - first);
    write_ = (write_ + n) % capacity_;
    return n;
}

uint32_t CaptureRingBuffer::Read(void* destination, uint32_t bytes) {
    uint32_t n;
    {
        VXALLockScope lock(lock_);
        n = std::min(bytes, Readable());
    }
    VXALLockScope lock(lock_);
    auto* to = static_cast<uint8_t*>(destination);
    const uint32_t first = std::min(n, capacity_ - read_);
    std::memcpy(to, data_.data() + read_, first);
    std::memcpy(to + first, data_.data(), n - first);
    read_ = (read_ + n) % capacity_;
    return n;
}

uint32_t CaptureRingBuffer::Available() {
    VXALLockScope lock(lock_);
    return Readable();
}

// ---- ALCdevice_capture ----

ALCdevice_capture::ALCdevice_capture(std::string name) : name_(std::move(name)) {}

ALCdevice_capture::~ALCdevice_capture() {
    VXALThread_Join(thread_);
    host::audio::CloseCapture(capture_);
    delete ring_;
}

void ALCdevice_capture::SetStreamFormat(uint32_t rate, int32_t channels, int32_t bits) {
    streamRate_ = rate;
    channels_ = channels;
    bits_ = bits;
}

void ALCdevice_capture::CreateRing(uint32_t samples) {
    delete ring_;
    ring_ = new CaptureRingBuffer(samples * 2);
}

void ALCdevice_capture::OpenInput(uint32_t rate, uint32_t samples) {
    host::audio::Format granted;
    std::string error;
    capture_ = host::audio::OpenCapture(name_, static_cast<int>(rate), &granted, &error);
    if (!capture_) {
        VXALLog_Printf(2, "Failed to open audio input device '%s': %s\n", name_.c_str(), error.c_str());
        return;
    }
    VXALLog_Printf(4, "Using audio input with stream format: %d Hz - %d channel(s) - %d bits/sample\n", granted.rate,
                   granted.channels, granted.bitsPerSample);
    SetStreamFormat(static_cast<uint32_t>(granted.rate), granted.channels, granted.bitsPerSample);
    host::audio::StartCapture(capture_);
    CreateRing(samples);
    VXALThread_Create(thread_, CaptureThread, this);
}

void ALCdevice_capture::CloseInput() {
    host::audio::StopCapture(capture_);
    VXALThread_Join(thread_);
    host::audio::CloseCapture(capture_);
    capture_ = nullptr;
}

void ALCdevice_capture::StartInput() { capturing_.store(true); }
void ALCdevice_capture::StopInput() { capturing_.store(false); }

uint32_t ALCdevice_capture::ReadInput(void* buffer, uint32_t samples) {
    return ring_ ? ring_->Read(buffer, samples * 2) : 0;
}

uint32_t ALCdevice_capture::InputAvailable() { return ring_ ? ring_->Available() / 2 : 0; }

uint32_t ALCdevice_capture::MaxPacketFrames() const {
    const uint32_t bytesPerFrame = static_cast<uint32_t>(std::max(bits_ / 8 * channels_, 1));
    const uint32_t copyFits = static_cast<uint32_t>(sizeof packetScratch_) / bytesPerFrame;
    if (bits_ != 32) return std::min(copyFits, kScratchSamples);
    // Resampled: n frames give ceil(n * 16384 / step) samples.
    const uint32_t step = static_cast<uint32_t>(streamRate_ / 16000.0 * 16384);
    return std::max(std::min(copyFits, step / 8), 1u);
}

void ALCdevice_capture::AddPacket(const void* data, uint32_t frames, bool silent) {
    if (!ring_ || channels_ <= 0 || bits_ <= 0) return;
    const size_t bytes = static_cast<size_t>(bits_ / 8) * static_cast<size_t>(channels_) * frames;
    if (bytes > sizeof packetScratch_) return;
    if (silent || !data || !capturing_.load()) {
        std::memset(packetScratch_, 0, bytes);
    } else {
        std::memcpy(packetScratch_, data, bytes);
    }
    uint32_t count = 0;
    if (channels_ == 1 && bits_ == 16) {
        std::memcpy(sampleScratch_, packetScratch_, bytes);
        count = frames;
    } else if ((channels_ == 1 || channels_ == 2) && bits_ == 32) {
        const auto* in = reinterpret_cast<const float*>(packetScratch_);
        const uint32_t step = static_cast<uint32_t>(streamRate_ / 16000.0 * 16384);
        uint32_t position = 0, fraction = 0;
        while (position < frames) {
            if (count == kScratchSamples) return; // more than the scratch holds: nothing
            const float* frame = in + static_cast<size_t>(position) * channels_;
            if (channels_ == 1) {
                sampleScratch_[count++] = Truncate(frame[0] * 32767.0);
            } else {
                sampleScratch_[count++] = Truncate((frame[1] * 32767.0 + frame[0] * 32767.0) * 0.5);
            }
            fraction += step;
            position += fraction >> 14;
            fraction &= 0x3FFF;
        }
    } else {
        VXALLog_Printf(2, "Unhandled input format : %d channels, %d bits per sample\n", channels_, bits_);
        return;
    }
    ring_->Write(sampleScratch_, count * 2);
}

void ALCdevice_capture::CaptureThread(void* argument) {
    auto* self = static_cast<ALCdevice_capture*>(argument);
    std::vector<uint8_t> packet(sizeof self->packetScratch_);
    while (!VXALThread_StopRequested(self->thread_)) {
        const uint32_t frameBytes = static_cast<uint32_t>(self->bits_ / 8 * self->channels_);
        const uint32_t chunk = self->MaxPacketFrames() * frameBytes;
        uint32_t waiting = host::audio::CaptureQueuedBytes(self->capture_);
        while (waiting >= frameBytes && frameBytes > 0) {
            const uint32_t taken = host::audio::TakeCaptured(self->capture_, packet.data(), std::min(waiting, chunk));
            if (taken == 0) break; // a packet that cannot be read adds nothing
            self->AddPacket(packet.data(), taken / frameBytes, false);
            waiting = host::audio::CaptureQueuedBytes(self->capture_);
        }
        VXALThread_Sleep(kThreadPeriodMs);
    }
}

// ---- the device layer's calls ----

const char* vxalcGetString(ALCdevice_struct* device, int32_t parameter) {
    switch (parameter) {
    case ALC_CAPTURE_DEVICE_SPECIFIER:
        if (device) {
            VXALLog_Printf(1, "VXOpenAl vxalcGetString currently does not support getting the name of a device\n");
            return nullptr;
        }
        EnumerateCaptureDevices();
        return g_CaptureDeviceList;
    case ALC_DEVICE_SPECIFIER: return device ? "VXOpenAL Device" : nullptr;
    default:
        VXALLog_Printf(1, "VXOpenAl vxalcGetString currently does not support parameter %d\n", parameter);
        return nullptr;
    }
}

void vxalcGetIntegerv(ALCdevice_struct* device, int32_t parameter, int32_t size, int32_t* out) {
    if (parameter != ALC_CAPTURE_SAMPLES) {
        VXALLog_Printf(1, "VXOpenAl vxalcGetIntegerv currently does not support parameter %d\n", parameter);
        return;
    }
    if (device && out && size >= 1) *out = static_cast<int32_t>(device->InputAvailable());
}

ALCdevice_struct* OpenCaptureDevice(const char* name, uint32_t, int32_t, uint32_t) {
    const char* match = nullptr;
    for (const char* entry = g_CaptureDeviceList; *entry; entry += std::strlen(entry) + 1) {
        if (name && std::strcmp(entry, name) == 0) {
            match = entry;
            break;
        }
    }
    if (!match) {
        VXALLog_Printf(2, "could not find device %s\n", name ? name : "");
        return nullptr;
    }
    auto* device = new ALCdevice_capture(match);
    device->OpenInput(ALCdevice_capture::kRate, kRingSamples);
    if (!device->IsOpen()) {
        delete device;
        return nullptr;
    }
    return device;
}

void CaptureDevice_Start(ALCdevice_struct* device) { device->StartInput(); }

bool AudioCapture_StopAndClose(ALCdevice_struct* device) {
    device->StopInput();
    device->CloseInput();
    return true;
}

uint32_t CaptureDevice_ReadSamples(ALCdevice_struct* device, void* buffer, uint32_t samples) {
    return device->ReadInput(buffer, samples);
}
