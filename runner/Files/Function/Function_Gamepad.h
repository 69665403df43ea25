#pragma once
// The 30 gamepad built-ins, then the controller-mapping database (loaded by the first
// registration of the process; later ones keep it, as devices point into it).
void Gamepad_RegisterBuiltins();
