#pragma once
// The physics built-ins, registered in their fixed order.
void Physics_RegisterFunctions();
