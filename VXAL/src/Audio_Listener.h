#pragma once
// The engine's one listener: stores what scripts set and hands it to the device layer's
// listener once per tick (the gain at once).

class AudioListener {
public:
    void SetPosition(float x, float y, float z);
    void SetVelocity(float x, float y, float z);
    void SetOrientation(float atX, float atY, float atZ, float upX, float upY, float upZ);
    void SetGain(float gain);
    float GetGain() const { return gain_; }
    // Once per tick; nothing without a device-layer context.
    void Update();

    const float* GetPosition() const { return position_; }
    const float* GetVelocity() const { return velocity_; }
    const float* GetOrientation() const { return orientation_; }

private:
    float position_[3] = {0, 0, 0};
    float velocity_[3] = {0, 0, 0};
    float orientation_[6] = {0, 0, 1, 0, 1, 0}; // at, then up
    float gain_ = 1.0f;
};

// The engine's one listener (null while there is none).
AudioListener* Audio_GetListener();
void Audio_SetListener(AudioListener* listener);
