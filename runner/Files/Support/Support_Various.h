#pragma once
// Small helpers shared across subsystems.

// A new memory-manager copy of the path up to its last '\' or '/', that separator included when
// asked; "" when there is none or the part is empty. The caller frees it.
char* GetDirectoryPart(const char* path, bool includeSeparator);
