// Starting and stopping the audio engine, and turning what it noticed during a frame into
// asynchronous script events.
#include <vector>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Sound/Audio_BusStruct.h"
#include "Files/Sound/Audio_Host.h"
#include "Files/Sound/Audio_Interface.h"
#include "Platform/MemoryManager.h"
#include "VXAL/src/Audio_Groups.h"
#include "VXAL/src/Audio_Inputs.h"
#include "VXAL/src/Audio_Main.h"
#include "VXAL/src/Audio_Queues.h"
#include "VXAL/src/Audio_Voices.h"
#include "VXAL/src/VXAL_Error.h"
#include "Win32/Win32_Crash.h"

namespace {

// Asynchronous event numbers of the audio engine.
constexpr int32_t kEventGroupLoaded = 72;
constexpr int32_t kEventRecording = 73;
constexpr int32_t kEventQueuePlayback = 74;
constexpr int32_t kEventSystemStatus = 75;
constexpr int32_t kEventPlaybackEnded = 80;

const char* const kNoText = nullptr;

// The engine held these group-file images (read with the runner's allocator) until their
// groups were unloaded, or until it shut down.
void FreeReleasedGroupImages() {
    const uint8_t* image = nullptr;
    while (Audio_CheckError(VXAL_GroupPopFreedImage(&image)) == VXAL_OK)
        MemoryManager_Free(const_cast<uint8_t*>(image));
}

void Audio_GenerateEndOfPlaybackEvents() {
    AUDIO_GUARD();
    EndOfPlaybackEvent ended{};
    while (Audio_CheckError(VXAL_PopEndOfPlaybackEvent(&ended)) == VXAL_OK) {
        const int32_t map = BuildDsMap(3, "sound_id", static_cast<double>(ended.soundId), kNoText, "asset_id",
                                       static_cast<double>(ended.assetId), kNoText, "was_stopped",
                                       ended.wasStopped ? 1.0 : 0.0, kNoText);
        CreateAsyncEventRequest(map, kEventPlaybackEnded);
    }
}

// Returns false only with audio off, which also ends the tick.
bool Audio_TickGroups() {
    if (g_NoAudio) return false;
    if (!Audio_Guard(__func__)) return true;
    Audio_ProcessGroupLoads();
    int32_t group = -1;
    while (Audio_CheckError(VXAL_GroupPopLoaded(&group)) == VXAL_OK) {
        const int32_t map =
            BuildDsMap(2, "type", 0.0, "audiogroup_load", "group_id", static_cast<double>(group), kNoText);
        CreateAsyncEventRequest(map, kEventGroupLoaded);
    }
    FreeReleasedGroupImages();
    return true;
}

void Audio_TickInputs() {
    AUDIO_GUARD();
    int32_t active = 0;
    if (Audio_CheckError(VXAL_InputGetActiveCount(&active)) != VXAL_OK || active <= 0) return;
    // Handles are reused oldest first, so the active ones need not be 0..n-1: drain exactly
    // those, by handle.
    std::vector<int32_t> handles(static_cast<size_t>(active));
    if (Audio_CheckError(VXAL_InputGetActiveHandles(active, handles.data(), &active)) != VXAL_OK) return;
    for (int32_t i = 0; i < active; ++i) {
        const int32_t input = handles[static_cast<size_t>(i)];
        int32_t size = 0;
        if (Audio_CheckError(VXAL_InputGetAvailable(input, &size)) != VXAL_OK || size <= 0) continue;
        const int32_t bufferId = CreateBuffer(size, 3, 0);
        IBuffer* buffer = GetBufferByIndex(bufferId);
        if (!buffer) return;
        if (Audio_CheckError(VXAL_InputRead(input, buffer->m_pData, size)) != VXAL_OK) {
            g_DebugConsole.Output("Error: Failed to fetch data for audio input handle %d\n", input);
            DestroyBuffer(bufferId);
            return; // later inputs keep their data for the next tick
        }
        buffer->m_UsedSize = size;
        const int32_t map =
            BuildDsMap(3, "buffer_id", static_cast<double>(bufferId), kNoText, "channel_index",
                       static_cast<double>(input), kNoText, "data_len", static_cast<double>(size), kNoText);
        PostAsyncEvent(map, bufferId, kEventRecording);
    }
}

} // namespace

void Audio_Init() {
    if (g_NoAudio) return;
    Audio_InstallHostTables();
    Audio_CheckError(VXAL_Init());
    // Open even when the engine failed to start: each later call then reports its own failure.
    AudioInterfaceState = 1;
    g_CrashAudioQuit = Audio_Quit;
    Audio_CreateMainBusStruct();
}

void Audio_Tick() {
    AUDIO_GUARD();
    // Buses and effects whose structs the collector freed since the last frame.
    AudioStructs_DestroyHandedOver();
    Audio_CheckError(VXAL_Tick());
    Audio_GenerateEndOfPlaybackEvents();
    Audio_GenerateQueueEvents();
    if (!Audio_TickGroups()) return;
    Audio_TickInputs();
}

void Audio_SubTick() {
    AUDIO_GUARD();
    Audio_CheckError(VXAL_SubTick());
}

void Audio_Quit() {
    if (g_NoAudio || AudioInterfaceState == 2) return;
    AUDIO_GUARD();
    AudioStructs_Shutdown();
    Audio_CheckError(VXAL_Quit());
    AudioInterfaceState = 2;
    // No tick follows to free the images of the groups still loaded; a restart would lose them.
    FreeReleasedGroupImages();
}

void Audio_PostSystemStatusEvent() {
    // Raised in every case, so a game can tell "no audio" from "not told yet".
    bool available = false;
    if (!g_NoAudio) available = Audio_EngineIsAvailable();
    const int32_t map = BuildDsMap(2, "event_type", 0.0, "audio_system_status", "status", 0.0,
                                   available ? "available" : "unavailable");
    CreateAsyncEventRequest(map, kEventSystemStatus);
}

void Audio_GenerateQueueEvents() {
    AUDIO_GUARD();
    int32_t count = 0;
    if (Audio_CheckError(VXAL_QueueGetEventCount(&count)) != VXAL_OK || count <= 0) return;
    std::vector<AudioQueueEvent> events(static_cast<size_t>(count));
    if (Audio_CheckError(VXAL_QueueTakeEvents(events.data())) != VXAL_OK) return;
    for (const AudioQueueEvent& event : events) {
        // The queue no longer reads this buffer; the script may delete it again.
        if (IBuffer* buffer = GetBufferByIndex(event.sourceBuffer)) buffer->ReleaseRef();
        const int32_t map = BuildDsMap(3, "queue_id", static_cast<double>(event.queue), kNoText, "buffer_id",
                                       static_cast<double>(event.sourceBuffer), kNoText, "queue_shutdown",
                                       event.shutdown ? 1.0 : 0.0, kNoText);
        CreateAsyncEventRequest(map, kEventQueuePlayback);
    }
}
