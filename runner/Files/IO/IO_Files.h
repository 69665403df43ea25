#pragma once
// File services live in Files/IO/Win32/LoadSave; the message box in Files/Support/Support_Stream.
#include "Files/IO/Win32/LoadSave.h"
