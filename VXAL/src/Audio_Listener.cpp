#include "VXAL/src/Audio_Listener.h"

#include "VXAL/src/VXAL_Error.h"
#include "VXAL/src/VXOpenAL/VXOpenAL.h"

namespace {
constexpr char kUnit[] = "VXAL/src/Audio_Listener";
AudioListener* g_Listener = nullptr;
} // namespace

AudioListener* Audio_GetListener() { return g_Listener; }
void Audio_SetListener(AudioListener* listener) { g_Listener = listener; }

void AudioListener::SetPosition(float x, float y, float z) {
    position_[0] = x;
    position_[1] = y;
    position_[2] = z;
}

void AudioListener::SetVelocity(float x, float y, float z) {
    velocity_[0] = x;
    velocity_[1] = y;
    velocity_[2] = z;
}

void AudioListener::SetOrientation(float atX, float atY, float atZ, float upX, float upY, float upZ) {
    const float values[6] = {atX, atY, atZ, upX, upY, upZ};
    for (int i = 0; i < 6; ++i) orientation_[i] = values[i];
}

void AudioListener::SetGain(float gain) {
    gain_ = gain;
    VXOpenAL_Listenerf(AL_GAIN, gain);
    VXAL_CheckALError("Setting listener gain", kUnit, "AudioListener::SetGain", __LINE__);
}

void AudioListener::Update() {
    if (!GetCurrentALContext()) return;
    VXOpenAL_Listenerfv(AL_POSITION, position_);
    VXAL_CheckALError("Setting listener position", kUnit, "AudioListener::Update", __LINE__);
    VXOpenAL_Listenerfv(AL_VELOCITY, velocity_);
    VXAL_CheckALError("Setting listener velocity", kUnit, "AudioListener::Update", __LINE__);
    VXOpenAL_Listenerfv(AL_ORIENTATION, orientation_);
    VXAL_CheckALError("Setting listener orientation", kUnit, "AudioListener::Update", __LINE__);
}
