#pragma once
// Operating-system queries of the built-ins.

// The environment variable's value as a new memory-manager text the caller frees; null when it
// is not set.
char* GetEnvironmentVariableUTF8(const char* name);
