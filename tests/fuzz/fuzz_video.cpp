// libFuzzer target for video files: any bytes, written to a scratch file, are opened through the
// video source, read sample by sample (a bounded number), sought back to the start and read
// again; an open that fails must say why. The normal test run replays the corpus (truncated
// clips, clips declaring frames larger than the bound, damaged and random bytes).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/video/Source.h"

namespace {

const std::string& ScratchPath() {
    static const std::string path = "/tmp/kw_fuzz_video_" + std::to_string(getpid()) + ".bin";
    return path;
}

void ReadSome(host::video::Source& source, int count) {
    host::video::Sample sample;
    for (int i = 0; i < count; ++i) {
        if (source.Read(&sample) != host::video::ReadResult::Sample) return;
        if (sample.video && sample.data) {
            // The whole frame the sample declares must be there to read.
            volatile uint8_t last = sample.data[size_t(sample.stride) * (sample.height - 1) + sample.width * 4 - 1];
            (void)last;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(ScratchPath().c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    std::string error;
    std::unique_ptr<host::video::Source> source = host::video::Source::Open(ScratchPath().c_str(), &error);
    if (!source) {
        if (error.empty()) std::abort();
    } else {
        ReadSome(*source, 32);
        if (source->Seek(0)) ReadSome(*source, 8);
    }
    std::remove(ScratchPath().c_str());
    return 0;
}
