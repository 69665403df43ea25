#pragma once
// The file built-ins' module functions.

// Creates every missing folder of a file path (the text before its last '/' or '\'); a path
// without a separator, an empty one or one of 2048 bytes or more creates nothing.
void FileCreateDirectories(const char* path);
