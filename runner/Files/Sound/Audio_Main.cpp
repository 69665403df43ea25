#include "Files/Sound/Audio_Main.h"

void Audio_Init() {}
void Audio_Quit() {}
void Audio_Tick() {}
void Audio_SubTick() {}
void Audio_StopAll() {}
void Audio_RaiseSystemStatusEvent() {}
void Audio_FreeHostTables() {}
