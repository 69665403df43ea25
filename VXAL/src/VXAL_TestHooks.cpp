#include "VXAL/src/VXAL_TestHooks.h"

#include "VXAL/src/AudioEngineState.h"
#include "VXAL/src/AudioVoice.h"
#include "VXAL/src/Audio_Assets.h"
#include "VXAL/src/Audio_Voices.h"
#include "VXAL/src/StreamDecoder.h"
#include "VXAL/src/VXOpenAL/ALCdevice_Output.h"
#include "VXAL/src/VXOpenAL/ALdeviceContext.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {
bool g_ManualMixing = false;
bool g_ThreadedDecoding = true;
VXALRequestObserver g_Observer = nullptr;
void* g_ObserverContext = nullptr;
} // namespace

void VXAL_SetManualMixing(bool on) { g_ManualMixing = on; }
bool VXAL_ManualMixing() { return g_ManualMixing; }

bool VXAL_MixManually(uint32_t frames) {
    ALdeviceContext* context = GetCurrentALContext();
    auto* device = context ? dynamic_cast<ALCdevice_null*>(context->GetDevice()) : nullptr;
    if (!device) return false;
    device->MixFrames(frames);
    return true;
}

void VXAL_SetThreadedStreamDecoding(bool on) { g_ThreadedDecoding = on; }
bool VXAL_ThreadedStreamDecoding() { return g_ThreadedDecoding; }

void VXAL_StepStreams() {
    AudioEngineState* state = *GetAudioEngineState();
    if (!state) return;
    if (StreamDecoder* decoder = state->GetDecoderHost()->get()) decoder->Step();
}

void VXAL_SetRequestObserver(VXALRequestObserver observer, void* context) {
    g_Observer = observer;
    g_ObserverContext = context;
}

void VXAL_NoteRequest(VXALRequest request, int32_t handle, double value) {
    if (!g_Observer) return;
    int32_t sound = handle;
    if (handle >= kAudioInstanceBase) {
        const AudioVoice* voice = Audio_FindVoiceByInstance(handle);
        sound = voice ? static_cast<int32_t>(voice->assetId) : -1;
    }
    g_Observer(g_ObserverContext, request, sound, value);
}
