#pragma once
// Helpers of the stream tests: an engine state with a pool and a stream service but no
// decoder threads, a scripted stream, and the test media.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestMedia.h"
#include "VXAL/src/AudioEngineState.h"
#include "VXAL/src/BufferQueue.h"
#include "VXAL/src/CompressedAudioStream.h"
#include "VXAL/src/StreamService.h"
#include "VxalTestSupport.h"

namespace vxal_test {

inline std::string MediaPath(const std::string& name) { return std::string(KW_VXAL_MEDIA_DIR) + "/" + name; }

// The 16-bit samples of a generated WAV source (the fixed 44-byte header of the generator).
inline std::vector<int16_t> SourceSamples(const std::string& name) {
    const std::vector<uint8_t> wav = ReadFile(MediaPath(name + ".wav"));
    std::vector<int16_t> samples((wav.size() - 44) / 2);
    memcpy(samples.data(), wav.data() + 44, samples.size() * 2);
    return samples;
}

// A current context and an engine state whose pool and service exist; its decoder does not,
// so that tests step tasks themselves.
class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        InstallDefaults();
        ASSERT_TRUE(CreateAudioEngineState());
        state = *GetAudioEngineState();
        *state->GetBufferQueuePool() = std::make_unique<BufferQueuePool>();
        *state->GetStreamService() = std::make_unique<StreamService>();
    }
    void TearDown() override {
        DestroyAudioEngineState();
        TakeLog();
    }

    ContextScope scope;
    AudioEngineState* state = nullptr;
};

// A stream that plays a script: opens at once (or fails), fills every buffer it is given
// with its frame numbers, and ends after `frames` frames.
class ScriptedStream : public CompressedAudioStream {
public:
    explicit ScriptedStream(int64_t frames, bool failOpen = false) : failOpen_(failOpen) {
        info_ = {1.0, 1000, 1};
        total_ = loopEnd_ = frames;
    }
    void Open() override {
        if (failOpen_) return SetError("Scripted open failure\n");
        state_ = kDecoding;
    }
    void Close() override { state_ = kClosed; }
    void SetError(const std::string& text) override {
        state_ = kError;
        error_ = text;
    }
    void Decode(StreamBuffer& buffer) override {
        ++decodes;
        if (onDecode) onDecode();
        buffer.SetFormat(info_.rate, 1, 2);
        buffer.AddMarker(buffer.GetSize() / 2, position_);
        while (buffer.GetSpace() >= 2 && position_ < total_) {
            const int16_t value = static_cast<int16_t>(position_++);
            memcpy(buffer.GetWritePointer(), &value, 2);
            buffer.Advance(2);
        }
        if (position_ >= total_ && buffer.GetSpace() > 0) state_ = kEnded;
    }
    void Seek(double seconds) override {
        ++seeks;
        position_ = SecondsToFrames(seconds);
        Rearm();
    }

    int decodes = 0;
    int seeks = 0;
    std::function<void()> onDecode;

private:
    bool failOpen_;
};

} // namespace vxal_test
