// Stream decoding on one decoder worker: a decoding task fills its buffer queue and a stand-in
// consumer hands the buffers straight back, for one second of 44100 Hz mono audio from an
// Ogg Vorbis image in memory, an Ogg Vorbis file and a WAV file. One iteration decodes the
// whole second: its time is the decoding cost per second of audio.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "TestMedia.h"
#include "VXAL/src/AudioEngineState.h"
#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/BufferQueue.h"
#include "VXAL/src/DecodingTask.h"
#include "VXAL/src/SoundAsset.h"
#include "VXAL/src/StreamDecoder.h"
#include "VXAL/src/StreamService.h"
#include "VXAL/src/VXAL_Callbacks.h"
#include "VXAL/src/VXOpenAL/ALdeviceContext.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {

enum Storage { kOggImage, kOggFile, kWavFile };

void BM_DecodeOneSecond(benchmark::State& state) {
    const auto storage = static_cast<Storage>(state.range(0));
    ALdeviceContext* context = ALdeviceContext::Create(nullptr);
    VXOpenAL_MakeContextCurrent(context);
    CreateAudioEngineState();
    AudioEngineState* engine = *GetAudioEngineState();
    *engine->GetBufferQueuePool() = std::make_unique<BufferQueuePool>();
    *engine->GetStreamService() = std::make_unique<StreamService>();
    static constexpr int kManual = 0;
    StreamDecoder decoder(&kManual);

    const std::string folder = KW_VXAL_MEDIA_DIR;
    const std::vector<uint8_t> image = vxal_test::ReadFile(folder + "/sine_mono.ogg");
    SoundAsset asset;
    asset.streamed = storage != kOggImage;
    asset.compressed = storage != kWavFile;
    asset.fileName = folder + (storage == kWavFile ? "/sine_mono.wav" : "/sine_mono.ogg");
    asset.imageData = image.data();
    asset.imageLength = static_cast<uint32_t>(image.size());

    int64_t bytes = 0;
    for (auto _ : state) {
        DecodingTask task(asset, AudioVoice{});
        BufferQueue* queue = task.GetQueue();
        decoder.Submit(std::move(task));
        for (;;) {
            decoder.Step();
            while (StreamBuffer* buffer = queue->PopFilled()) {
                bytes += buffer->GetSize();
                queue->PushFree(buffer);
            }
            if (queue->GetFlags() & BufferQueue::kStreamEnded) break;
        }
        queue->RaiseFlags(BufferQueue::kSourceDetached); // the task closes its stream
        decoder.Step();
        decoder.TakeFinishedTasks();
    }
    state.SetBytesProcessed(bytes);
    state.counters["audio_s"] = benchmark::Counter(static_cast<double>(state.iterations()));
    decoder.StopWorkers();
    DestroyAudioEngineState();
    VXOpenAL_MakeContextCurrent(nullptr);
    ALdeviceContext::Destroy(context);
}
BENCHMARK(BM_DecodeOneSecond)->ArgName("storage")->Arg(kOggImage)->Arg(kOggFile)->Arg(kWavFile)
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
