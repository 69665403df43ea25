#pragma once
// Capture devices: the recording side of the device layer.
struct ALCdevice_struct;

// Ends the device's capture stream for good (stop, then close); the owner destroys the
// device afterwards. Always true.
bool AudioCapture_StopAndClose(ALCdevice_struct* device);
