#pragma once
// The higher layer: including downward is fine.
#include "Files/Low/Low.h"
int High();
