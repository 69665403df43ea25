#include "Files/Sound/Audio_Main.h"

void Audio_Init() {}
void Audio_Quit() {}
void Audio_Tick() {}
void Audio_SubTick() {}
void Audio_StopAll() {}
void Audio_RaiseSystemStatusEvent() {}
void Audio_FreeHostTables() {}

// No emitters exist until the audio engine lands.
void Audio_EngineGetNumEmitters(int* count, int* maxIndex, int* allocated) {
    *count = 0;
    *maxIndex = -1;
    *allocated = 0;
}
