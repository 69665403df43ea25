#pragma once
// The "Graphic.." group: the display, window, drawing, colour, surface, font and text, texture,
// skeleton, vector-sprite cache and debug-overlay built-ins.

// Registers the group's 332 built-ins in their fixed order (it fixes each name's index).
void Graphics_RegisterBuiltins();
