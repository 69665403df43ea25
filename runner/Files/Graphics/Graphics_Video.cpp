#include "Files/Graphics/Graphics_Video.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/Run/Run_Main.h"
#include "Files/Sound/Audio_Interface.h"
#include "VXAL/src/AudioVoice.h"
#include "host/video/Source.h"

namespace {

constexpr int32_t kVideoEvent = 70;
constexpr int32_t kQueueBuffers = 16;
constexpr int32_t kQueueBufferBytes = 4096;
constexpr int32_t kCanSeek = 2;

struct VideoAudioQueue {
    int32_t queue = -1;
    int32_t sound = -1;
    double volume = 1.0;
    int32_t buffers[kQueueBuffers];
    int32_t next = 0;

    VideoAudioQueue() {
        for (int32_t& id : buffers) id = CreateBuffer(kQueueBufferBytes, eBuffer_Fast, 2);
    }
    ~VideoAudioQueue() {
        if (sound >= 0) Audio_SoundStop(sound);
        if (queue >= 0) Audio_QueueFree(queue);
        for (int32_t id : buffers)
            if (id >= 0) DestroyBuffer(id);
    }
    bool SoundPlaying() const { return sound >= 0 && Audio_SoundIsPlaying(sound); }
};

struct VideoPlayer {
    std::atomic<int32_t> state{VIDEO_IDLE};
    int64_t duration = 0;  // 100 ns
    bool looping = false;
    double volumeMarker = -1.0;
    double volume = 1.0;
    uint32_t height = 720, width = 1280;
    uint32_t stride = 0;
    int32_t characteristics = 0;
    int32_t audioStream = -1, videoStream = -1;
    int32_t started = 0;
    int64_t frameEnd = 0;  // 100 ns
    int64_t clock = 0;     // 100 ns
    std::unique_ptr<host::video::Source> reader;
    uint32_t sampleRate = 0;
    uint16_t channels = 0;
    // The video sample held for drawing.
    std::vector<uint8_t> held;
    uint32_t heldWidth = 0, heldHeight = 0, heldStride = 0;
    bool holding = false;
};

std::unique_ptr<VideoPlayer> g_VideoPlayer;
std::unique_ptr<VideoAudioQueue> g_VideoAudioQueue;

void PostVideoEvent(const char* type) { CreateAsyncEventRequest(BuildDsMap(1, "type", 0.0, type), kVideoEvent); }

// Set-up failures are only logged: the player stays idle with no reader.
void Prepare(VideoPlayer& p, const char* path) {
    std::string error;
    p.reader = host::video::Source::Open(path, &error);
    if (!p.reader) {
        g_DebugConsole.Output("Failed to get file video source. (%s)\n", error.c_str());
        return;
    }
    const host::video::SourceInfo& info = p.reader->Info();
    if (info.videoStream < 0) {
        g_DebugConsole.Output("Error retrieving current media type from first video stream.\n");
        p.reader.reset();
        return;
    }
    p.width = info.width;
    p.height = info.height;
    if (info.audioStream >= 0) {
        p.sampleRate = info.sampleRate;
        p.channels = info.channels;
    }
    p.state.store(VIDEO_PREPARING);
    p.duration = info.duration;
    p.characteristics = info.seekable ? kCanSeek : 0;
    p.stride = 0;
    p.audioStream = p.videoStream = -1;
    if (info.audioStream >= 0) {
        p.audioStream = info.audioStream;
        if (!g_VideoAudioQueue) g_VideoAudioQueue = std::make_unique<VideoAudioQueue>();
    }
    p.videoStream = info.videoStream;
    p.holding = false;
    PostVideoEvent("video_start");
    p.clock = 0;
    p.frameEnd = 0;
    p.started = 0;
    p.state.store(VIDEO_PLAYING);
}

// Streams the sound through the play queue in blocks of the queue's buffer size; what finds
// every buffer queued is dropped.
void QueueSound(const VideoPlayer& p, const uint8_t* data, size_t size) {
    VideoAudioQueue& q = *g_VideoAudioQueue;
    for (size_t offset = 0; offset < size; offset += kQueueBufferBytes) {
        if (q.queue >= 0 && Audio_QueueGetNumBuffers(q.queue) >= kQueueBuffers) break;
        if (q.queue < 0) q.queue = Audio_QueueCreate(4, int32_t(p.sampleRate), p.channels == 1 ? 0 : 1, false);
        if (q.queue < 0) break;
        int32_t id = q.buffers[q.next];
        IBuffer* buffer = GetBufferByIndex(id);
        if (!buffer) break;
        auto length = int32_t(std::min<size_t>(kQueueBufferBytes, size - offset));
        buffer->Seek(0, 0);
        if (buffer->WriteData(data + offset, 1, length) != length) break;
        Audio_QueueBuffer(q.queue, id, 0, length);
        q.next = (q.next + 1) % kQueueBuffers;
    }
    if (q.queue >= 0 && !q.SoundPlaying()) {
        SoundPlayParams params;
        params.sound = q.queue;
        params.priority = 100.0;
        params.gain = q.volume;
        q.sound = Audio_SoundPlay(params);
    }
}

void ApplyQueueVolume(double volume) {
    VideoAudioQueue& q = *g_VideoAudioQueue;
    q.volume = volume;
    if (q.SoundPlaying()) Audio_SoundSetGain(q.sound, float(volume), 0);
}

// Reads samples until the frame due at the clock is held, the stream ends or nothing is there.
void ReadDue(VideoPlayer& p) {
    host::video::Sample sample;
    for (;;) {
        host::video::ReadResult r = p.reader->Read(&sample);
        if (r == host::video::ReadResult::EndOfStream) {
            if (p.looping) {
                if (!p.reader->Seek(0)) g_DebugConsole.Output("Failed to reset source reader position.\n");
                p.frameEnd = 0;
                p.clock = 0;
            } else {
                p.state.store(VIDEO_ENDING);
            }
            return;
        }
        if (r != host::video::ReadResult::Sample) return;
        p.started = 1;
        if (sample.video) {
            if (p.stride == 0) p.stride = sample.stride;
            if (sample.duration <= 0) continue;
            p.frameEnd = sample.timestamp + sample.duration;
            p.held.assign(sample.data, sample.data + sample.size);
            p.heldWidth = sample.width;
            p.heldHeight = sample.height;
            p.heldStride = sample.stride;
            p.holding = true;
            if (p.width != sample.width || p.height != sample.height) {
                p.width = sample.width;
                p.height = sample.height;
            }
            if (p.clock < p.frameEnd) return;
        } else if (g_VideoAudioQueue) {
            QueueSound(p, sample.data, sample.size);
        }
    }
}

}  // namespace

void Video_Open(const char* path) {
    if (!g_VideoPlayer) {
        g_VideoPlayer = std::make_unique<VideoPlayer>();
    } else if (g_VideoPlayer->state.load() != VIDEO_ENDED) {
        g_DebugConsole.Output("Please close video player before attempting to play a new one\n");
        return;
    }
    VideoPlayer& p = *g_VideoPlayer;
    p.state.store(VIDEO_IDLE);
    p.volumeMarker = -1.0;
    p.volume = 1.0;
    Prepare(p, path ? path : "");
}

void Video_Update() {
    if (!g_VideoPlayer) return;
    VideoPlayer& p = *g_VideoPlayer;
    // The queue's gain is set once per change, not on every step.
    if (p.volume != p.volumeMarker && g_VideoAudioQueue) {
        ApplyQueueVolume(p.volume);
        p.volumeMarker = p.volume;
    }
    if (p.state.load() == VIDEO_PLAYING && p.started) p.clock += delta_time * 10;
    int32_t ending = VIDEO_ENDING;
    if (p.state.compare_exchange_strong(ending, VIDEO_ENDED)) {
        g_VideoAudioQueue.reset();
        p.reader.reset();
        p.holding = false;
        PostVideoEvent("video_end");
    }
}

int32_t Video_Draw(uint8_t* pixels, uint32_t width, uint32_t height) {
    if (!g_VideoPlayer || !g_VideoPlayer->reader) return 0;
    VideoPlayer& p = *g_VideoPlayer;
    if (p.state.load() == VIDEO_PAUSED || p.clock < p.frameEnd) return 2;
    ReadDue(p);
    if (!p.holding) return 2;
    // The caller's block must be exactly the frame: rows of width x 4 bytes.
    if (!pixels || width != p.heldWidth || height != p.heldHeight) return 0;
    if (p.held.size() < size_t(p.heldHeight) * p.heldStride) return 0;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* from = p.held.data() + size_t(y) * p.heldStride;
        uint8_t* to = pixels + size_t(y) * width * 4;
        for (uint32_t x = 0; x < width; ++x, from += 4, to += 4) {
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = 255;
        }
    }
    return 1;
}

namespace {

bool Exchange(int32_t from, int32_t to) {
    if (!g_VideoPlayer) return false;
    return g_VideoPlayer->state.compare_exchange_strong(from, to);
}

}  // namespace

bool Video_Pause() { return Exchange(VIDEO_PLAYING, VIDEO_PAUSED); }
bool Video_Resume() { return Exchange(VIDEO_PAUSED, VIDEO_PLAYING); }
bool Video_Close() {
    if (!g_VideoPlayer) return false;
    int32_t state = g_VideoPlayer->state.load();
    while (state != VIDEO_ENDED)
        if (g_VideoPlayer->state.compare_exchange_weak(state, VIDEO_ENDING)) return true;
    return false;
}

int32_t Video_GetState() { return g_VideoPlayer ? g_VideoPlayer->state.load() : VIDEO_IDLE; }

double Video_GetStatus() {
    switch (Video_GetState()) {
    case VIDEO_PREPARING: return 1.0;
    case VIDEO_PLAYING: return 2.0;
    case VIDEO_PAUSED: return 3.0;
    default: return 0.0;
    }
}

double Video_GetError() { return !g_VideoPlayer || g_VideoPlayer->state.load() == VIDEO_ENDED ? -1.0 : 0.0; }
double Video_GetDuration() { return g_VideoPlayer ? double(g_VideoPlayer->duration) / 10000.0 : 0.0; }
double Video_GetPosition() { return g_VideoPlayer ? double(g_VideoPlayer->frameEnd) / 10000.0 : 0.0; }
double Video_GetFormat() { return 0.0; }
double Video_GetFrameWidth() { return g_VideoPlayer ? double(g_VideoPlayer->width) : 0.0; }
double Video_GetFrameHeight() { return g_VideoPlayer ? double(g_VideoPlayer->height) : 0.0; }

void Video_EnableLoop(double value) {
    if (g_VideoPlayer) g_VideoPlayer->looping = value > 0.5;
}

double Video_IsLooping() { return g_VideoPlayer && g_VideoPlayer->looping ? 1.0 : 0.0; }

void Video_SeekTo(double milliseconds) {
    if (!g_VideoPlayer) return;
    VideoPlayer& p = *g_VideoPlayer;
    if (!(p.characteristics & kCanSeek) || !p.reader) {
        g_DebugConsole.Output("Error seeking video (No capability)\n");
        return;
    }
    if (!p.reader->Seek(int64_t(milliseconds * 10000.0))) g_DebugConsole.Output("Error seeking video\n");
}

void Video_SetVolume(double volume) {
    if (!g_VideoPlayer) return;
    VideoPlayer& p = *g_VideoPlayer;
    if (volume == p.volumeMarker) return;
    p.volume = volume;
    if (g_VideoAudioQueue) ApplyQueueVolume(volume);
}

double Video_GetVolume() {
    if (!g_VideoPlayer || !g_VideoAudioQueue) return 1.0;
    return g_VideoAudioQueue->SoundPlaying() ? g_VideoAudioQueue->volume : 0.0;
}

void Video_Shutdown() {
    g_VideoAudioQueue.reset();
    g_VideoPlayer.reset();
}
