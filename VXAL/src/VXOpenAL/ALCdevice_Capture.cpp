#include "VXAL/src/VXOpenAL/ALCdevice_Capture.h"

#include "VXAL/src/VXOpenAL/ALCdevice.h"

bool AudioCapture_StopAndClose(ALCdevice_struct* device) {
    device->StopInput();
    device->CloseInput();
    return true;
}
