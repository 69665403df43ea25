#pragma once
// The script structs of the engine's buses.

// Makes the struct of the engine's main bus (handle 0), kept alive for the whole run.
void Audio_CreateMainBusStruct();
