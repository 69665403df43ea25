// Decoding tasks: construction from a voice and its asset, the passes from opening to the
// end, the commands, the queue flags, and the errors that the audio tick reports.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "StreamTestSupport.h"
#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_SourceIds.h"
#include "VXAL/src/DecodingTask.h"
#include "VXAL/src/SoundAsset.h"
#include "VXAL/src/StreamDecoder.h"
#include "VXAL/src/VXOpenAL/ALsource.h"
#include "VXAL/src/VorbisStream.h"
#include "VXAL/src/WavFileStream.h"

namespace {

using vxal_test::ScriptedStream;

class TaskTest : public vxal_test::EngineFixture {
protected:
    // A task over a scripted stream of `frames` frames.
    DecodingTask Scripted(int64_t frames, ScriptedStream** out = nullptr, bool failOpen = false) {
        auto stream = std::make_unique<ScriptedStream>(frames, failOpen);
        if (out) *out = stream.get();
        return DecodingTask(std::move(stream), state->AcquireBufferQueue(), 5);
    }
    // Start, open and the first decoding step, as one worker pass makes them.
    static void Pass(DecodingTask& task) {
        if (task.GetStatus() == DecodingTask::kCreated) task.Start();
        if (task.GetStatus() == DecodingTask::kOpening) task.PollOpen();
        if (task.GetStatus() == DecodingTask::kDecoding) task.Step();
    }
    static int CountFilled(BufferQueue* queue) {
        std::vector<StreamBuffer*> taken;
        while (StreamBuffer* buffer = queue->PopFilled()) taken.push_back(buffer);
        for (StreamBuffer* buffer : taken) queue->PushFree(buffer);
        return static_cast<int>(taken.size());
    }
};

TEST_F(TaskTest, ConstructionQueuesLoopSettingsAndTheStartSeek) {
    int32_t source = 0;
    VXOpenAL_GenSources(1, &source);
    int32_t ids[1] = {source};
    Audio_GetSourceIds() = {ids, 1};
    SoundAsset asset;
    asset.name = "snd_test";
    AudioVoice voice;
    voice.sourceIndex = 0;
    voice.soundId = 400007;
    voice.loop = true;
    voice.loopStart = 0.5;
    voice.loopEnd = 1.5;
    struct Case {
        float voiceOffset;
        float assetOffset;
        double seek; // -1: no seek command
    };
    const Case cases[] = {{-1.0f, 0.0f, -1}, {-1.0f, 1.0f, 1.0}, {2.5f, 0.0f, 2.5}, {2.5f, 1.0f, 2.5}, {0.0f, 1.0f, -1}};
    for (const Case& c : cases) {
        voice.startOffset = c.voiceOffset;
        asset.defaultPosition = c.assetOffset;
        DecodingTask task(asset, voice);
        EXPECT_EQ(task.GetStatus(), DecodingTask::kCreated);
        EXPECT_EQ(task.GetVoiceId(), 400007u);
        ASSERT_NE(task.GetQueue(), nullptr);
        EXPECT_NE(dynamic_cast<VorbisMemoryStream*>(task.GetStream()), nullptr);
        EXPECT_EQ(scope.context->FindSource(source)->streamQueue, task.GetQueue());
        const auto& commands = task.GetCommands();
        ASSERT_EQ(commands.size(), c.seek < 0 ? 3u : 4u);
        EXPECT_EQ(commands[0].kind, StreamCommand::kLoop);
        EXPECT_TRUE(commands[0].GetFlag());
        EXPECT_EQ(commands[1].kind, StreamCommand::kLoopStart);
        EXPECT_EQ(commands[1].GetSeconds(), 0.5);
        EXPECT_EQ(commands[2].kind, StreamCommand::kLoopEnd);
        EXPECT_EQ(commands[2].GetSeconds(), 1.5);
        if (c.seek >= 0) {
            EXPECT_EQ(commands[3].kind, StreamCommand::kSeek);
            EXPECT_EQ(commands[3].GetSeconds(), c.seek);
        }
        // A moved-from task keeps nothing.
        DecodingTask moved(std::move(task));
        EXPECT_EQ(task.GetStream(), nullptr);
        EXPECT_EQ(task.GetQueue(), nullptr);
        EXPECT_TRUE(task.GetCommands().empty());
        VXOpenAL_SourceSetPointer(source, AL_SOURCE_BUFFER_QUEUE, nullptr);
    }
    asset.streamed = true;
    asset.compressed = true;
    EXPECT_NE(dynamic_cast<VorbisFileStream*>(DecodingTask(asset, voice).GetStream()), nullptr);
    asset.compressed = false;
    EXPECT_NE(dynamic_cast<WavFileStream*>(DecodingTask(asset, voice).GetStream()), nullptr);
    VXOpenAL_SourceSetPointer(source, AL_SOURCE_BUFFER_QUEUE, nullptr);
    Audio_GetSourceIds() = {};
    VXOpenAL_DeleteSources(1, &source);
}

TEST(TaskWithoutEngineTest, FailsAtOnceWithoutAStream) {
    vxal_test::InstallDefaults();
    SoundAsset asset;
    AudioVoice voice;
    DecodingTask task(asset, voice);
    EXPECT_EQ(task.GetStatus(), DecodingTask::kFailed);
    EXPECT_TRUE(task.IsFinished());
    EXPECT_STREQ(task.GetError(), "Stream was not created\n");
}

TEST_F(TaskTest, MemoryStreamOpensAndDecodesInOnePass) {
    const std::vector<uint8_t> image = vxal_test::ReadFile(vxal_test::MediaPath("sine_mono.ogg"));
    SoundAsset asset;
    asset.imageData = image.data();
    asset.imageLength = static_cast<uint32_t>(image.size());
    AudioVoice voice;
    voice.soundId = 11;
    static constexpr int kManual = 0;
    StreamDecoder decoder(&kManual);
    DecodingTask task(asset, voice);
    BufferQueue* queue = task.GetQueue();
    decoder.Submit(std::move(task));
    decoder.Step();
    EXPECT_EQ(CountFilled(queue), 2);
    EXPECT_EQ(queue->GetFlags(), 0);
    EXPECT_TRUE(decoder.TakeFinishedTasks().empty()); // decoding, waiting for free buffers
}

TEST_F(TaskTest, StopClosesTheStreamAndFinishes) {
    DecodingTask task = Scripted(100000);
    Pass(task);
    task.PushCommand(StreamCommand::Flag(StreamCommand::kClose, false));
    task.Step();
    EXPECT_EQ(task.GetStream()->GetState(), CompressedAudioStream::kClosed);
    EXPECT_EQ(task.GetStatus(), DecodingTask::kFinished);
    EXPECT_EQ(task.GetQueue()->GetFlags() & BufferQueue::kDecoderDone, BufferQueue::kDecoderDone);
}

TEST_F(TaskTest, DetachedQueueClosesTheStream) {
    DecodingTask task = Scripted(100000);
    Pass(task);
    BufferQueue* queue = task.GetQueue();
    const int available = (*state->GetBufferQueuePool())->AvailableCount();
    queue->RaiseFlags(BufferQueue::kSourceDetached);
    task.Step();
    EXPECT_EQ(task.GetStatus(), DecodingTask::kFinished);
    // Both sides done: the queue went back to the pool.
    EXPECT_EQ((*state->GetBufferQueuePool())->AvailableCount(), available + 1);
}

TEST_F(TaskTest, EndOfDataWaitsDecodingAndASeekResumes) {
    ScriptedStream* stream = nullptr;
    DecodingTask task = Scripted(10000, &stream); // more than one buffer, less than two
    Pass(task);
    BufferQueue* queue = task.GetQueue();
    EXPECT_EQ(stream->GetState(), CompressedAudioStream::kEnded);
    EXPECT_EQ(task.GetStatus(), DecodingTask::kDecoding);
    EXPECT_EQ(queue->GetFlags(), BufferQueue::kStreamEnded);
    task.Step(); // still at the end: the flag stays up
    EXPECT_EQ(queue->GetFlags(), BufferQueue::kStreamEnded);
    EXPECT_EQ(CountFilled(queue), 2);

    task.PushCommand(StreamCommand::Seconds(StreamCommand::kSeek, 9.0)); // frame 9000
    task.Step();
    EXPECT_EQ(stream->seeks, 1);
    StreamBuffer* resumed = queue->PopFilled();
    ASSERT_NE(resumed, nullptr);
    EXPECT_EQ(resumed->GetMarkers().front().streamFrame, 9000);
    EXPECT_EQ(resumed->GetSize(), 2000);
    EXPECT_EQ(queue->GetFlags(), BufferQueue::kStreamEnded); // ended again after those
}

TEST_F(TaskTest, EmptyLastDecodeReturnsItsBuffer) {
    ScriptedStream* stream = nullptr;
    DecodingTask task = Scripted(BufferQueue::kBufferBytes / 2, &stream); // exactly one buffer
    Pass(task);
    EXPECT_EQ(stream->decodes, 2);
    BufferQueue* queue = task.GetQueue();
    StreamBuffer* only = queue->PopFilled();
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(only->GetSize(), BufferQueue::kBufferBytes);
    EXPECT_EQ(queue->PopFilled(), nullptr);
    StreamBuffer* free = queue->PopFree();
    ASSERT_NE(free, nullptr); // the second buffer went back empty
    EXPECT_EQ(free->GetSize(), 0);
}

TEST_F(TaskTest, OpenFailureReportsTheStreamsOwnText) {
    DecodingTask task = Scripted(100, nullptr, true);
    Pass(task);
    EXPECT_EQ(task.GetStatus(), DecodingTask::kFailed);
    EXPECT_STREQ(task.GetError(), "Scripted open failure\n");
    EXPECT_EQ(task.GetQueue()->GetFlags(), BufferQueue::kDecoderDone);

    SoundAsset asset;
    asset.streamed = true;
    asset.fileName = vxal_test::MediaPath("missing.wav");
    DecodingTask missing(asset, AudioVoice{});
    Pass(missing);
    EXPECT_EQ(missing.GetStatus(), DecodingTask::kFailed);
    EXPECT_STREQ(missing.GetError(), "Failed to open file stream\n");
}

} // namespace
