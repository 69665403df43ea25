#include "Files/Function/Function_File.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_Result.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_File_Internal.h"
#include "Files/Function/Function_Http.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/Function/Function_Math_Strings.h"
#include "Files/IO/LoadSaveFOpen.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Runner/Runner_Zip.h"
#include "Files/Support/Support_CSV.h"
#include "Files/Support/Win32/Support_FileM.h"
#include "Platform/MemoryManager.h"

void FileCreateDirectories(const char* path) {
    if (!path) return;
    size_t length = strnlen(path, 2048);
    if (length == 0 || length >= 2048) return;
    std::string text(path, length);
    size_t cut = text.find_last_of("/\\");
    if (cut == std::string::npos || cut == 0) return;
    CreateDirectoryUTF8(text.substr(0, cut).c_str());
}

namespace {

// Slot 0 is never handed out: handles run from 1 to 31.
constexpr int kFileSlots = 32;
constexpr int kPathSize = 2048;

enum TextFileState : int32_t { eText_Free = 0, eText_Read = 1, eText_Write = 2 };

struct TextFileSlot {
    std::string path; // the resolved path, or "FileFromString"
    int32_t state = eText_Free;
    LoadSaveFile* file = nullptr;
};

struct BinaryFileSlot {
    bool open = false;
    std::string path;
    int32_t mode = 0; // 0 read, 1 write, 2 read-write
    LoadSaveFile* file = nullptr;
};

TextFileSlot g_TextFiles[kFileSlots];
BinaryFileSlot g_BinaryFiles[kFileSlots];

// The slot's file closed (written back when it writes); the write-back's result.
template <typename Slot>
bool CloseSlotFile(Slot& slot) {
    bool saved = slot.file && slot.file->Close();
    slot.file = nullptr;
    slot.path.clear();
    return saved;
}

// The lowest free handle; none free raises the limit error and gives -1.
template <typename Slot, typename IsFree>
int FindFreeSlot(Slot (&table)[kFileSlots], IsFree isFree) {
    for (int i = 1; i < kFileSlots; ++i)
        if (isFree(table[i])) return i;
    RaiseRuntimeError("Cannot open another file (maximum exceeded).");
    return -1;
}

int FreeTextSlot() {
    return FindFreeSlot(g_TextFiles, [](const TextFileSlot& s) { return s.state == eText_Free; });
}

int FreeBinarySlot() {
    return FindFreeSlot(g_BinaryFiles, [](const BinaryFileSlot& s) { return !s.open; });
}

// Reading looks in the save area first, then in the bundle; empty when the file is in neither.
std::string ResolveForReading(const char* name) {
    char path[kPathSize] = "";
    if (FileExistsInSaveArea(name)) ResolveSavePath(path, sizeof path, name);
    else if (FileExistsInBundle(name)) ResolveBundlePath(path, sizeof path, name);
    return path;
}

// Writing always goes into the save area; a refused name gives an empty path, which then fails
// to open or to write.
std::string ResolveForWriting(const char* name) {
    char path[kPathSize] = "";
    ResolveSavePath(path, sizeof path, name);
    return path;
}

// ---- Text files ---------------------------------------------------------------------------------

int32_t Handle(const RValue* args) { return Arg_GetInt32(args, 0); }

bool InRange(int32_t handle) { return handle >= 1 && handle < kFileSlots; }

LoadSaveFile* TextFile(int32_t handle, int32_t state, const char* error) {
    if (!InRange(handle) || g_TextFiles[handle].state != state || !g_TextFiles[handle].file) {
        RaiseRuntimeError("%s", error);
        return nullptr;
    }
    return g_TextFiles[handle].file;
}

LoadSaveFile* ReadingFile(const RValue* args) { return TextFile(Handle(args), eText_Read, "File is not opened for reading."); }
LoadSaveFile* WritingFile(const RValue* args) { return TextFile(Handle(args), eText_Write, "File not opened for writing."); }

// Stores the opened object in a free slot; the handle, or -1 (a failed open logs when asked to).
int OpenTextSlot(const std::string& path, const char* mode, int32_t state, bool logFailure = false) {
    int handle = FreeTextSlot();
    if (handle < 0) return -1;
    LoadSaveFile* file = LoadSaveFile::Open(path.c_str(), mode);
    if (!file) {
        if (logFailure) g_DebugConsole.Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        return -1;
    }
    TextFileSlot& slot = g_TextFiles[handle];
    slot.path = path;
    slot.file = file;
    slot.state = state;
    return handle;
}

KW_BUILTIN(F_file_text_open_read) {
    (void)self, (void)other;
    KW_ARGS(1);
    const char* name = Arg_GetString(args, 0);
    std::string path = ResolveForReading(name);
    RValue_AssignReal(&result, -1);
    if (path.empty()) return g_DebugConsole.Output("ERROR!!! :: Failed to open file: %s\n", name);
    RValue_AssignReal(&result, OpenTextSlot(path, "rt", eText_Read, true));
}

KW_BUILTIN(F_file_text_open_write) {
    (void)self, (void)other;
    KW_ARGS(1);
    std::string path = ResolveForWriting(Arg_GetString(args, 0));
    FileCreateDirectories(path.c_str());
    RValue_AssignReal(&result, OpenTextSlot(path, "w", eText_Write));
}

KW_BUILTIN(F_file_text_open_append) {
    (void)self, (void)other;
    KW_ARGS(1);
    const char* name = Arg_GetString(args, 0);
    std::string path = ResolveForWriting(name);
    FileCreateDirectories(path.c_str());
    // A file only in the bundle continues from its bundle content, in the save area.
    if (!path.empty() && !FileExistsInSaveArea(name) && FileExistsInBundle(name)) {
        uint32_t length = 0;
        if (uint8_t* data = ReadBundleFile(name, &length)) {
            WriteSaveFile(path.c_str(), data, length);
            MemoryManager_Free(data);
        }
    }
    RValue_AssignReal(&result, OpenTextSlot(path, "a+", eText_Write));
}

KW_BUILTIN(F_file_text_open_from_string) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignReal(&result, -1);
    if (RValue_Kind(&args[0]) != VALUE_STRING) {
        g_DebugConsole.Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    const RValueString* text = args[0].str;
    int handle = FreeTextSlot();
    if (handle < 0) return;
    LoadSaveFile* file =
        LoadSaveFile::FromMemory(text ? text->text : nullptr, static_cast<int32_t>(RValueString_Length(text)));
    if (!file) return;
    g_TextFiles[handle].path = "FileFromString";
    g_TextFiles[handle].file = file;
    g_TextFiles[handle].state = eText_Read;
    RValue_AssignReal(&result, handle);
}

KW_BUILTIN(F_file_text_close) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignReal(&result, 0);
    int32_t handle = Handle(args);
    if (!InRange(handle)) return RaiseRuntimeError("Trying to close text file that has not been opened.");
    TextFileSlot& slot = g_TextFiles[handle];
    if (slot.state == eText_Free) return;
    slot.state = eText_Free;
    RValue_AssignReal(&result, CloseSlotFile(slot) ? 1 : 0);
}

KW_BUILTIN(F_file_text_read_string) {
    (void)self, (void)other;
    KW_ARGS(1);
    LoadSaveFile* file = ReadingFile(args);
    if (!file) return;
    // The line break stays unread; 0xFF bytes are left out of the text.
    std::string text;
    while (!file->AtEndOfLine()) {
        int c = file->GetChar();
        if (c != 0xFF) text += static_cast<char>(c);
    }
    RValue_SetString(&result, text.c_str());
}

KW_BUILTIN(F_file_text_readln) {
    (void)self, (void)other;
    KW_ARGS(1);
    LoadSaveFile* file = ReadingFile(args);
    if (!file) return;
    std::string text;
    while (!file->AtEnd()) {
        int c = file->GetChar();
        text += static_cast<char>(c);
        if (c == '\n') break;
    }
    RValue_SetString(&result, text.c_str());
}

KW_BUILTIN(F_file_text_read_real) {
    (void)self, (void)other;
    KW_ARGS(1);
    LoadSaveFile* file = ReadingFile(args);
    if (!file) return;
    double value = 0;
    file->ReadNumber(&value);
    RValue_AssignReal(&result, value);
}

KW_BUILTIN(F_file_text_eof) {
    (void)self, (void)other;
    KW_ARGS(1);
    LoadSaveFile* file = ReadingFile(args);
    if (file) RValue_AssignReal(&result, file->AtEnd() ? 1 : 0);
}

KW_BUILTIN(F_file_text_eoln) {
    (void)self, (void)other;
    KW_ARGS(1);
    LoadSaveFile* file = ReadingFile(args);
    if (file) RValue_AssignReal(&result, file->AtEndOfLine() ? 1 : 0);
}

KW_BUILTIN(F_file_text_write_string) {
    (void)self, (void)other, (void)result;
    KW_ARGS(2);
    LoadSaveFile* file = WritingFile(args);
    if (file) file->PutString(String_TextForm(&args[1]).c_str());
}

KW_BUILTIN(F_file_text_write_real) {
    (void)self, (void)other, (void)result;
    KW_ARGS(2);
    LoadSaveFile* file = WritingFile(args);
    if (!file) return;
    char text[64];
    std::snprintf(text, sizeof text, "%g ", Arg_GetReal(args, 1));
    file->PutString(text);
}

KW_BUILTIN(F_file_text_writeln) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    LoadSaveFile* file = WritingFile(args);
    if (file) file->PutString("\r\n");
}

// ---- Binary files -------------------------------------------------------------------------------

// The open slot of the handle; otherwise the error (by default "File is not opened.").
BinaryFileSlot* BinarySlot(const RValue* args, const char* error = "File is not opened.") {
    int32_t handle = Handle(args);
    if (!InRange(handle) || !g_BinaryFiles[handle].open || !g_BinaryFiles[handle].file) {
        RaiseRuntimeError("%s", error);
        return nullptr;
    }
    return &g_BinaryFiles[handle];
}

KW_BUILTIN(F_file_bin_open) {
    (void)self, (void)other;
    KW_ARGS(2);
    RValue_AssignReal(&result, -1);
    const char* name = Arg_GetString(args, 0);
    int32_t mode = Arg_GetInt32(args, 1);
    int handle = FreeBinarySlot();
    if (handle < 0) return;
    BinaryFileSlot& slot = g_BinaryFiles[handle];
    if (slot.file) CloseSlotFile(slot);
    std::string path = ResolveForReading(name);
    if (path.empty()) path = ResolveForWriting(name);
    if (mode != 0) FileCreateDirectories(path.c_str());
    const char* how = mode == 0 ? "rb" : mode == 1 ? "wb" : "rw";
    LoadSaveFile* file = LoadSaveFile::Open(path.c_str(), how);
    if (!file) {
        g_DebugConsole.Output("Error opening binary file %s\n", name);
        return;
    }
    slot.path = path;
    slot.file = file;
    slot.mode = mode == 0 || mode == 1 ? mode : 2;
    slot.open = true;
    RValue_AssignReal(&result, handle);
}

KW_BUILTIN(F_file_bin_rewrite) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    BinaryFileSlot* slot = BinarySlot(args, "Trying to rewrite unopened file.");
    if (!slot) return;
    slot->file->Close();
    slot->file = LoadSaveFile::Open(slot->path.c_str(), "wb+");
    slot->mode = 1;
    // "wb+" always makes an object; a slot without one is closed rather than left dangling.
    if (!slot->file) {
        slot->open = false;
        slot->path.clear();
    }
}

KW_BUILTIN(F_file_bin_close) {
    (void)self, (void)other;
    KW_ARGS(1);
    RValue_AssignReal(&result, 0);
    BinaryFileSlot* slot = BinarySlot(args, "Trying to close unopened file.");
    if (!slot) return;
    slot->open = false;
    RValue_AssignReal(&result, CloseSlotFile(*slot) ? 1 : 0);
}

KW_BUILTIN(F_file_bin_position) {
    (void)self, (void)other;
    KW_ARGS(1);
    if (BinaryFileSlot* slot = BinarySlot(args)) RValue_AssignReal(&result, slot->file->Tell());
}

KW_BUILTIN(F_file_bin_size) {
    (void)self, (void)other;
    KW_ARGS(1);
    BinaryFileSlot* slot = BinarySlot(args);
    if (!slot) return;
    int32_t at = slot->file->Tell();
    slot->file->Seek(0, 2);
    RValue_AssignReal(&result, slot->file->Tell());
    slot->file->Seek(at, 0);
}

KW_BUILTIN(F_file_bin_seek) {
    (void)self, (void)other, (void)result;
    KW_ARGS(2);
    if (BinaryFileSlot* slot = BinarySlot(args)) slot->file->Seek(Arg_GetInt32(args, 1), 0);
}

KW_BUILTIN(F_file_bin_read_byte) {
    (void)self, (void)other;
    KW_ARGS(1);
    BinaryFileSlot* slot = BinarySlot(args);
    if (!slot) return;
    uint8_t byte = 0;
    if (slot->mode == 1 || slot->file->Read(&byte, 1, 1) != 1) return RaiseRuntimeError("Error reading byte.");
    RValue_AssignReal(&result, byte);
}

KW_BUILTIN(F_file_bin_write_byte) {
    (void)self, (void)other, (void)result;
    KW_ARGS(2);
    BinaryFileSlot* slot = BinarySlot(args);
    if (!slot || slot->mode == 0) return;
    uint8_t byte = static_cast<uint8_t>(Arg_GetNumber(args, 1) & 0xFF);
    slot->file->Write(&byte, 1, 1);
}

// Built-ins of the group whose own units are not written yet: registered at their places so that
// the numbering stays, doing nothing until their units take these rows over.
void FileStandIn(RValue&, CInstance*, CInstance*, int, RValue*) {}

// zip_unzip(archive, folder) and zip_unzip_async: the archive from the save area when it is
// there, else from the bundle; the folder in the save area.
template <int32_t (*Unzip)(const char*, const char*)>
void UnzipBuiltin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    KW_ARGS(2);
    const char* name = Arg_GetString(args, 0);
    std::string archive = ResolveForReading(name);
    if (archive.empty()) archive = ResolveForWriting(name);
    RValue_AssignReal(&result, Unzip(archive.c_str(), ResolveForWriting(Arg_GetString(args, 1)).c_str()));
}

KW_BUILTIN(F_load_csv) {
    (void)self, (void)other;
    KW_ARGS(1);
    if (RValue_Kind(&args[0]) != VALUE_STRING) return RaiseRuntimeError("load_csv - parameter should be a filename");
    Result_SetRef(&result, DS_TAG_GRID, LoadCSVToGrid(RValue_StringOrEmpty(&args[0])));
}

struct Row {
    const char* name;
    BuiltinFunction function;
    int32_t count;
};

const Row kRows[] = {
    {"file_bin_open", F_file_bin_open, 2},
    {"file_bin_rewrite", F_file_bin_rewrite, 1},
    {"file_bin_close", F_file_bin_close, 1},
    {"file_bin_position", F_file_bin_position, 1},
    {"file_bin_size", F_file_bin_size, 1},
    {"file_bin_seek", F_file_bin_seek, 2},
    {"file_bin_read_byte", F_file_bin_read_byte, 1},
    {"file_bin_write_byte", F_file_bin_write_byte, 2},
    {"file_text_open_from_string", F_file_text_open_from_string, 1},
    {"file_text_open_read", F_file_text_open_read, 1},
    {"file_text_open_write", F_file_text_open_write, 1},
    {"file_text_open_append", F_file_text_open_append, 1},
    {"file_text_close", F_file_text_close, 1},
    {"file_text_read_string", F_file_text_read_string, 1},
    {"file_text_read_real", F_file_text_read_real, 1},
    {"file_text_readln", F_file_text_readln, 1},
    {"file_text_eof", F_file_text_eof, 1},
    {"file_text_eoln", F_file_text_eoln, 1},
    {"file_text_write_string", F_file_text_write_string, 2},
    {"file_text_write_real", F_file_text_write_real, 2},
    {"file_text_writeln", F_file_text_writeln, 1},
    // File system, file names and environment.
    {"file_exists", F_file_exists, 1},
    {"file_delete", F_file_delete, 1},
    {"file_rename", F_file_rename, 2},
    {"file_copy", F_file_copy, 2},
    {"directory_exists", F_directory_exists, 1},
    {"directory_create", F_directory_create, 1},
    {"directory_destroy", F_directory_destroy, 1},
    {"file_find_first", F_file_find_first, 2},
    {"file_find_next", F_file_find_next, 0},
    {"file_find_close", F_file_find_close, 0},
    {"file_attributes", F_file_attributes, 2},
    {"filename_name", F_filename_name, 1},
    {"filename_path", F_filename_path, 1},
    {"filename_dir", F_filename_dir, 1},
    {"filename_drive", F_filename_drive, 1},
    {"filename_ext", F_filename_ext, 1},
    {"filename_change_ext", F_filename_change_ext, 2},
    {"parameter_count", F_parameter_count, 0},
    {"parameter_string", F_parameter_string, 1},
    {"environment_get_variable", F_environment_get_variable, 1},
    // INI files.
    {"ini_open_from_string", F_ini_open_from_string, 1},
    {"ini_open", F_ini_open, 1},
    {"ini_close", F_ini_close, 0},
    {"ini_read_string", F_ini_read_string, 3},
    {"ini_read_real", F_ini_read_real, 3},
    {"ini_write_string", F_ini_write_string, 3},
    {"ini_write_real", F_ini_write_real, 3},
    {"ini_key_exists", F_ini_key_exists, 2},
    {"ini_section_exists", F_ini_section_exists, 1},
    {"ini_key_delete", F_ini_key_delete, 2},
    {"ini_section_delete", F_ini_section_delete, 1},
    // HTTP.
    {"http_post_string", F_http_post_string, 2},
    {"http_get", F_http_get, 1},
    {"http_get_file", F_http_get_file, 2},
    {"http_request", F_http_request, 4},
    {"http_get_request_crossorigin", F_http_get_request_crossorigin, 0},
    {"http_set_request_crossorigin", F_http_set_request_crossorigin, 1},
    {"http_get_connect_timeout", F_http_get_connect_timeout, 0},
    {"http_set_connect_timeout", F_http_set_connect_timeout, 1},
    // JSON.
    {"json_encode", F_json_encode, -1},
    {"json_decode", F_json_decode, 1},
    {"json_stringify", F_json_stringify, -1},
    {"json_parse", F_json_parse, 1},
    // Zip archives and CSV.
    {"zip_unzip", UnzipBuiltin<Zip_Unzip>, 2},
    {"zip_unzip_async", UnzipBuiltin<Zip_UnzipAsync>, 2},
    {"zip_create", FileStandIn, -1},
    {"zip_add_file", FileStandIn, 3},
    {"zip_save", FileStandIn, 2},
    {"load_csv", F_load_csv, 1},
};

} // namespace

void File_RegisterBuiltins() {
    for (TextFileSlot& slot : g_TextFiles) {
        slot.state = eText_Free;
        slot.path.clear();
        slot.file = nullptr;
    }
    for (BinaryFileSlot& slot : g_BinaryFiles) {
        slot.open = false;
        slot.path.clear();
        slot.file = nullptr;
    }
    g_FileFindList.Clear();
    for (const Row& r : kRows) Function_Add(r.name, r.function, r.count, false);
}

void InitFunctions_File() {
    // A pre-scan that runs again in the same process finds the names registered already.
    int32_t id = -1;
    if (Function_Find("file_bin_open", &id) && id >= 0 && id < g_BuiltinFunctionCount) return;
    File_RegisterBuiltins();
}

void CloseAllOpenFiles() {
    for (BinaryFileSlot& slot : g_BinaryFiles) {
        if (slot.open) CloseSlotFile(slot);
        slot.open = false;
    }
    // Text files still open for writing are written back too: dropping them would lose what the
    // game wrote last.
    for (TextFileSlot& slot : g_TextFiles) {
        if (slot.state != eText_Free) CloseSlotFile(slot);
        slot.state = eText_Free;
    }
    AsyncRequests_Forget();
}
