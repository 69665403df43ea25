#pragma once
// Stand-in for the audio engine until it lands.
void Audio_Init();
void Audio_Quit();
void Audio_Tick();
void Audio_SubTick();
void Audio_StopAll();
void Audio_RaiseSystemStatusEvent();
void Audio_FreeHostTables();
// Live count, highest used index and allocated size of audio emitters.
void Audio_EngineGetNumEmitters(int* count, int* maxIndex, int* allocated);
