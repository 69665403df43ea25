// libFuzzer target for the text file reader: the bytes become a file, opened by
// file_text_open_read (LoadSaveFile "rt") and read to the end with a mix of read_string, readln,
// read_real and eoln that the first byte picks. Texts without line breaks, with 0xFF bytes, a
// lone byte-order mark or a number at the very end are read within their bytes. The normal test
// run replays the corpus through this function.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_File.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"

namespace {

struct Held {
    RValue v = {{0}, 0, VALUE_UNDEFINED};
    ~Held() { RValue_Release(&v); }
};

// Calls a built-in with the handle; false when it raised an error.
bool Call(const char* name, const RValue* handle, Held& out) {
    int32_t id = -1;
    if (!Function_Find(name, &id)) std::abort();
    RValue argument = *handle;
    RValue* args[1] = {&argument};
    try {
        Builtin_CallByIndex(nullptr, nullptr, &out.v, 1, id, args);
    } catch (const VXKWLException&) {
        return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string path;
    static bool started = [] {
        MarkMainThread();
        MemoryManager_Startup();
        InitFunctions_File();
        // The reader is opened by its full path.
        FileSandboxDisabled = true;
        char name[] = "/tmp/kw-fuzz-text-XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0) std::abort();
        close(fd);
        path = name;
        std::atexit([] { std::remove(path.c_str()); });
        return true;
    }();
    (void)started;
    if (size == 0) return 0;
    uint8_t plan = data[0];
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    Held name, handle;
    RValue_SetString(&name.v, path.c_str());
    if (!Call("file_text_open_read", &name.v, handle) || RValue_ToReal(&handle.v) < 1) std::abort();
    static const char* const kReads[] = {"file_text_read_string", "file_text_readln", "file_text_read_real",
                                         "file_text_eoln"};
    // read_string and eoln do not move past a line break: the count bounds the loop.
    for (size_t i = 0; i < size * 2 + 8; ++i) {
        Held eof, out;
        if (!Call("file_text_eof", &handle.v, eof)) std::abort();
        if (RValue_ToReal(&eof.v) != 0) break;
        if (!Call(kReads[(plan >> (2 * (i % 4))) & 3], &handle.v, out)) std::abort();
    }
    Held closed;
    if (!Call("file_text_close", &handle.v, closed)) std::abort();
    return 0;
}
