// Writes the WAV sources of the test media into the given folder; the build then encodes them
// to Ogg Vorbis with a fixed serial number and quality.
#include <string>

#include "TestMedia.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    const std::string folder = argv[1];
    for (const vxal_test::MediaFile& m : vxal_test::kMediaFiles) {
        vxal_test::WriteFile(folder + "/" + m.name + ".wav",
                             vxal_test::BuildWav(vxal_test::WaveLayout(m.wave, m.frames, m.channels, m.rate, 16)));
    }
    return 0;
}
