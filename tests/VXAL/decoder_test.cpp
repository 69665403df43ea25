// The engine state and the stream decoder: lifecycle, pool sizes, how tasks are spread over
// the workers, commands by sound id, the debug capture, and the workers on their threads.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "StreamTestSupport.h"
#include "VXAL/src/AudioBuffer.h"
#include "VXAL/src/DecodingTask.h"
#include "VXAL/src/StreamDecoder.h"

namespace {

using vxal_test::ScriptedStream;
using vxal_test::TakeLog;

class DecoderTest : public vxal_test::EngineFixture {
protected:
    // A task over a scripted stream and a queue of the pool.
    DecodingTask Task(uint32_t id, int64_t frames = 100000) {
        auto stream = std::make_unique<ScriptedStream>(frames);
        streams[id] = stream.get();
        return DecodingTask(std::move(stream), state->AcquireBufferQueue(), id);
    }
    static constexpr int kManual = 0;
    StreamDecoder decoder{&kManual};
    std::map<uint32_t, ScriptedStream*> streams;
};

TEST(EngineStateTest, CreateOnceThenRefuseUntilDestroyed) {
    vxal_test::InstallDefaults();
    EXPECT_TRUE(CreateAudioEngineState());
    AudioEngineState* first = *GetAudioEngineState();
    EXPECT_FALSE(CreateAudioEngineState());
    EXPECT_EQ(*GetAudioEngineState(), first);
    EXPECT_EQ(first->GetVoiceLimit(), 128u);
    EXPECT_EQ(first->GetRunState(), AudioEngineState::kStopped);
    EXPECT_EQ(first->GetDebugFlags(), 0);
    EXPECT_EQ(first->GetDecoderHost()->get(), nullptr);
    DestroyAudioEngineState();
    EXPECT_EQ(*GetAudioEngineState(), nullptr);
    EXPECT_TRUE(CreateAudioEngineState());
    DestroyAudioEngineState();
}

TEST(EngineStateTest, StartRunsAndStopTearsDownAndStartsAgain) {
    vxal_test::InstallDefaults();
    vxal_test::ContextScope scope;
    ASSERT_TRUE(CreateAudioEngineState());
    AudioEngineState* state = *GetAudioEngineState();
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(state->Start());
        EXPECT_EQ(state->GetRunState(), AudioEngineState::kRunning);
        EXPECT_FALSE(state->IsSuspended());
        ASSERT_NE(state->GetDecoderHost()->get(), nullptr);
        EXPECT_EQ((*state->GetDecoderHost())->GetWorkerCount(), 4);
        EXPECT_EQ((*state->GetBufferQueuePool())->OwnedCount(), BufferQueuePool::kInitialQueues);
        // The engine's decoder runs threads: the manual step has nothing to do.
        (*state->GetDecoderHost())->Step();
        state->StopDecoder();
        EXPECT_EQ(state->GetRunState(), AudioEngineState::kStopped);
        EXPECT_EQ(state->GetDecoderHost()->get(), nullptr);
        EXPECT_EQ(state->GetStreamService()->get(), nullptr);
        EXPECT_EQ(state->GetBufferQueuePool()->get(), nullptr);
    }
    DestroyAudioEngineState();
}

TEST(EngineStateTest, VoiceLimitSizesThePoolAndKeepsFourWorkers) {
    vxal_test::InstallDefaults();
    vxal_test::ContextScope scope;
    ASSERT_TRUE(CreateAudioEngineState());
    AudioEngineState* state = *GetAudioEngineState();
    state->Start();
    const std::pair<uint64_t, int> cases[] = {{128, 64}, {64, 32}, {63, 32}, {33, 32}, {32, 32}, {1, 1}, {200, 100}};
    for (const auto& [voices, queues] : cases) {
        state->SetVoiceLimit(voices);
        EXPECT_EQ(state->GetVoiceLimit(), voices);
        EXPECT_EQ((*state->GetBufferQueuePool())->OwnedCount(), queues) << voices;
        EXPECT_EQ((*state->GetDecoderHost())->GetWorkerCount(), 4);
    }
    state->StopDecoder();
    DestroyAudioEngineState();
}

TEST_F(DecoderTest, SubmitGoesToTheLeastLoadedWorkerLowestIndexFirst) {
    for (uint32_t id = 1; id <= 4; ++id) {
        decoder.Submit(Task(id));
        for (int w = 0; w < 4; ++w) EXPECT_EQ(decoder.GetWorker(w).GetLoad(), w < int(id) ? 1u : 0u);
    }
    decoder.Submit(Task(5));
    EXPECT_EQ(decoder.GetWorker(0).GetLoad(), 2u);
    EXPECT_EQ(decoder.GetWorker(1).GetLoad(), 1u);
    decoder.Step(); // incoming become active: the loads stay
    EXPECT_EQ(decoder.GetWorker(0).GetLoad(), 2u);
    decoder.Submit(Task(6));
    EXPECT_EQ(decoder.GetWorker(1).GetLoad(), 2u);
}

TEST_F(DecoderTest, APassOpensAndDecodesAndCommandsReachTheirTask) {
    decoder.Submit(Task(7));
    decoder.Submit(Task(8));
    decoder.PostCommand(8, StreamCommand::Seconds(StreamCommand::kSeek, 2.0)); // still incoming
    decoder.Step();
    EXPECT_EQ(streams[7]->decodes, 2); // both buffers filled in the first pass
    EXPECT_EQ(streams[8]->seeks, 1);
    EXPECT_EQ(streams[7]->seeks, 0);
    EXPECT_TRUE(TakeLog().empty());

    decoder.PostCommand(7, StreamCommand::Flag(StreamCommand::kClose, false));
    decoder.Step();
    std::list<DecodingTask> done = decoder.TakeFinishedTasks();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done.front().GetVoiceId(), 7u);
    EXPECT_EQ(done.front().GetStatus(), DecodingTask::kFinished);
    EXPECT_TRUE(decoder.TakeFinishedTasks().empty());
}

TEST_F(DecoderTest, CommandForAFinishedTaskWarnsAndForAnUnknownIdErrs) {
    decoder.Submit(Task(3));
    decoder.PostCommand(3, StreamCommand::Flag(StreamCommand::kClose, false));
    decoder.Step(); // closed: waits in the finished list
    TakeLog();
    decoder.PostCommand(3, StreamCommand::Seconds(StreamCommand::kSeek, 1.0));
    decoder.PostCommand(99, StreamCommand::Seconds(StreamCommand::kSeek, 1.0));
    const auto log = TakeLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].level, 3);
    EXPECT_EQ(log[0].text,
              "Warning: Message for sound with id 3 was rejected as it has finished and is waiting to deinitialise\n");
    EXPECT_EQ(log[1].level, 2);
    EXPECT_EQ(log[1].text, "Error: Could not find decoding task for sound with id 99\n");
    EXPECT_EQ(streams[3]->seeks, 0);
    ASSERT_EQ(decoder.TakeFinishedTasks().size(), 1u);
}

TEST_F(DecoderTest, MessagePostedJustBeforeItsTaskFinishesIsDroppedSilently) {
    decoder.Submit(Task(4));
    // While the pass steps the task, the main thread posts a seek; the task then fails.
    streams[4]->onDecode = [this] {
        decoder.PostCommand(4, StreamCommand::Seconds(StreamCommand::kSeek, 1.0));
        streams[4]->SetError("Scripted decode failure\n");
    };
    decoder.Step();
    decoder.Step(); // the drain finds no active task
    EXPECT_TRUE(TakeLog().empty());
    std::list<DecodingTask> done = decoder.TakeFinishedTasks();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done.front().GetStatus(), DecodingTask::kFailed);
    EXPECT_STREQ(done.front().GetError(), "Scripted decode failure\n");
    EXPECT_TRUE(done.front().GetCommands().empty());
}

TEST_F(DecoderTest, StoppingTheWorkersDestroysTheirTasksUnreported) {
    decoder.Submit(Task(1));
    decoder.Submit(Task(2));
    decoder.Step();
    decoder.StopWorkers();
    EXPECT_EQ(decoder.GetWorkerCount(), 0);
    decoder.StartWorkers();
    EXPECT_EQ(decoder.GetWorkerCount(), 4);
    EXPECT_TRUE(decoder.TakeFinishedTasks().empty());
    decoder.PostCommand(1, StreamCommand::Flag(StreamCommand::kClose, false));
    EXPECT_EQ(TakeLog().size(), 1u); // no worker knows it any more
}

TEST_F(DecoderTest, DebugCaptureKeepsTheHeldPeriodUntilReleased) {
    AudioBuffer mix;
    mix.Resize(2, 4);
    mix.SetSample(0, 0, 0.25f);
    state->CaptureDebugBuffer(mix);
    AudioBuffer& first = state->GetDebugInfo();
    mix.SetSample(0, 0, 0.5f);
    state->CaptureDebugBuffer(mix); // written to the other side
    AudioBuffer& second = state->GetDebugInfo();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.GetSample(0, 0), 0.25f);
    state->ClearDebugInfo();
    state->CaptureDebugBuffer(mix); // the next period is published once nobody holds one
    EXPECT_EQ(state->GetDebugInfo().GetSample(0, 0), 0.5f);
    state->ClearDebugInfo();
    state->SetDebugMode(0x101);
    EXPECT_EQ(state->GetDebugFlags(), 1); // the low byte
}

// The engine's own decoder: tasks submitted, commanded and finished while the four workers
// run; each comes back exactly once.
TEST(DecoderThreadsTest, TasksSubmittedCommandedAndFinishedWhileWorkersRun) {
    vxal_test::InstallDefaults();
    vxal_test::ContextScope scope;
    ASSERT_TRUE(CreateAudioEngineState());
    AudioEngineState* state = *GetAudioEngineState();
    state->Start();
    constexpr uint32_t kTasks = 40;
    std::map<uint32_t, int> seen;
    for (uint32_t id = 1; id <= kTasks; ++id) {
        // Odd ids end by themselves (and wait as decoding at their end); even ids are closed.
        auto stream = std::make_unique<ScriptedStream>(id % 2 ? 3000 : 1000000);
        state->SubmitDecodingTask(DecodingTask(std::move(stream), state->AcquireBufferQueue(), id));
        if (id % 2 == 0) state->PostSourceCommand(id, StreamCommand::Flag(StreamCommand::kClose, false));
    }
    for (uint32_t id = 1; id <= kTasks; id += 2) {
        state->PostSourceCommand(id, StreamCommand::Flag(StreamCommand::kClose, false));
    }
    size_t finished = 0;
    while (finished < kTasks) {
        for (DecodingTask& task : (*state->GetDecoderHost())->TakeFinishedTasks()) {
            ++seen[task.GetVoiceId()];
            EXPECT_EQ(task.GetStatus(), DecodingTask::kFinished);
            ++finished;
        }
        std::this_thread::yield();
    }
    ASSERT_EQ(seen.size(), kTasks);
    for (const auto& [id, count] : seen) EXPECT_EQ(count, 1) << id;
    state->StopDecoder();
    DestroyAudioEngineState();
    for (const auto& line : TakeLog()) ADD_FAILURE() << line.text;
}

} // namespace
