// libFuzzer target for the sound and audio-group chunks and the audio-group files. The first
// byte picks what the rest is:
//   0 a SOND body, 1 an AGRP body, 2 an AUDO body: the rest is the game data image and the body
//     starts 4 bytes into it, so entry and string offsets may point anywhere in it;
//   3 a group file: written to the bundle and loaded as group 1 (two sounds of the kinds the
//     next byte picks) through the facade on a started engine, ticked until the loader ends.
// Nothing may read outside the input; the normal test run replays the corpus through this
// function.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sound/Audio_Interface.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "VXAL/src/Audio_Assets.h"
#include "VXAL/src/Audio_Groups.h"
#include "VXAL/src/SoundAsset.h"
#include "VXAL/src/VXAL_Callbacks.h"
#include "Win32/Kilnworks.h"
#include "Win32/Win32_Paths.h"
#include "host/audio/Audio.h"

namespace {

std::string g_GroupFile;

int Quiet(int, const char*) { return 0; }

void LoadGroupFile(const uint8_t* bytes, size_t size, uint8_t kinds) {
    FILE* f = std::fopen(g_GroupFile.c_str(), "wb");
    if (!f) return;
    std::fwrite(bytes, 1, size, f);
    std::fclose(f);
    int32_t id = -1;
    VXAL_GroupCreate("audiogroup_default", "", &id);
    VXAL_GroupCreate("fuzz", "fuzz_group.dat", &id);
    for (int32_t i = 0; i < 2; ++i) {
        SoundAssetDesc desc;
        desc.name = "snd_fuzz";
        desc.kind = 101 + ((kinds >> (2 * i)) & 3) % 3; // uncompressed, compressed or decoded on load
        desc.groupId = 1;
        desc.indexInGroup = i;
        VXAL_SoundAdd(&desc, &id);
    }
    Audio_Init();
    // Engine output would drown the fuzzer's; the engine's own log is dropped too.
    static const VXALLoggingCallbacks quiet{Quiet};
    VXAL_SetLoggingCallback(&quiet);
    if (Audio_GroupLoad(1)) {
        // The loader thread ends on its own; the tick that sees it marks the group loaded.
        int32_t state = 1;
        while (VXAL_GroupGetState(1, &state) == 0 && state == 1) {
            Audio_Tick();
            std::this_thread::yield();
        }
    }
    Audio_Quit();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MarkMainThread();
        MemoryManager_Startup();
        host::audio::SetBackend(host::audio::Backend::None);
        // The bundle: a folder of this process's own.
        char folder[] = "/tmp/fuzz_audio_XXXXXX";
        if (!mkdtemp(folder)) std::abort();
        const std::string game = std::string(folder) + "/data.win";
        g_GroupFile = std::string(folder) + "/fuzz_group.dat";
        Runner_SetGameFileName(game.c_str());
        Paths_ResetGameDirectory();
        GetWorkingDirectory(game.c_str());
        return true;
    }();
    (void)started;
    if (size < 1 || size > (1u << 20)) return 0;
    const uint8_t mode = data[0] & 3;
    std::vector<uint8_t> image(data + 1, data + size);
    // Engine refusals are warnings, not script errors.
    AudioErrorsFatal = false;
    ErrorOnWarning = false;
    try {
        if (mode == 3) {
            if (!image.empty()) LoadGroupFile(image.data() + 1, image.size() - 1, image[0]);
        } else if (image.size() >= 4) {
            GameData_SetImage(image.data(), static_cast<uint32_t>(image.size()));
            const uint8_t* body = image.data() + 4;
            const auto length = static_cast<uint32_t>(image.size() - 4);
            int32_t id = -1;
            VXAL_GroupCreate("audiogroup_default", "", &id);
            if (mode == 0) Audio_RegisterSounds(body, length, image.data());
            if (mode == 1) Audio_RegisterGroups(body, length, image.data());
            if (mode == 2) Audio_AttachGroupImages(body, length, image.data());
            GameData_SetImage(nullptr, 0);
        }
    } catch (const VXKWLException&) {
    }
    Audio_ClearAssetTables();
    Audio_GetGroupManager().Clear();
    AudioInterfaceState = 0;
    return 0;
}
