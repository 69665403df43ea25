#pragma once
// Shared libraries by full path. The loader's own error text is kept per thread, as the system
// keeps it, and read with LastError right after a failed call.
#include <string>

namespace host::dynlib {

// Loads the library at `path` with every symbol resolved now and none made global; null on
// failure.
void* Open(const char* path);
// The address of an exported symbol, null when there is none.
void* Symbol(void* library, const char* name);
void Close(void* library);
// The loader's text for the last failure on this thread, empty when it gave none.
std::string LastError();

}  // namespace host::dynlib
