#include "host/dynlib/DynamicLibrary.h"

#include <dlfcn.h>

namespace host::dynlib {

namespace {
thread_local std::string t_lastError;

void KeepError() {
    const char* text = dlerror();
    t_lastError = text ? text : "";
}
}  // namespace

void* Open(const char* path) {
    if (!path || !*path) {
        t_lastError = "no library path";
        return nullptr;
    }
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) KeepError();
    return library;
}

void* Symbol(void* library, const char* name) {
    if (!library || !name) return nullptr;
    dlerror();
    void* address = dlsym(library, name);
    if (!address) KeepError();
    return address;
}

void Close(void* library) {
    if (library) dlclose(library);
}

std::string LastError() { return t_lastError; }

}  // namespace host::dynlib
