// The built-ins that work on whole files and folders without opening them, take file names
// apart, and read the command line and the environment. Reading resolves to the save area when
// the file is there, else to the bundle; writing, deleting and renaming touch the save area only.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_File_Internal.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Support/Support_Various.h"
#include "Files/Support/Win32/Support_FileM.h"
#include "Platform/MemoryManager.h"
#include "Win32/Win32_System.h"

FileFindList g_FileFindList;

namespace {

constexpr int kPathSize = 2048;

// A memory-manager text as the result string, freed.
void SetOwnedText(RValue& result, char* text) {
    RValue_SetString(&result, text ? text : "");
    MemoryManager_Free(text);
}

std::string SavePath(const char* name) {
    char path[kPathSize] = "";
    if (ResolveSavePath(path, sizeof path, name) != 0) path[0] = '\0';
    return path;
}

std::string BundlePath(const char* name) {
    char path[kPathSize] = "";
    if (ResolveBundlePath(path, sizeof path, name) != 0) path[0] = '\0';
    return path;
}

// The save-area path when the file is there, else the bundle path when it is there, else "".
std::string ExistingPath(const char* name) {
    if (FileExistsInSaveArea(name)) return SavePath(name);
    if (FileExistsInBundle(name)) return BundlePath(name);
    return "";
}

// The argument of filename_path and filename_dir; null (after the error) for a null string.
const char* PathArgument(const RValue* args, const char* error) {
    if (RValue_Kind(&args[0]) == VALUE_STRING && !args[0].str) {
        RaiseRuntimeError("%s", error);
        return nullptr;
    }
    return Arg_GetString(args, 0);
}

bool EndsInSeparator(const std::string& text) { return !text.empty() && (text.back() == '/' || text.back() == '\\'); }

std::string DirectoryPart(const char* path, bool includeSeparator) {
    char* part = GetDirectoryPart(path, includeSeparator);
    std::string text = part ? part : "";
    MemoryManager_Free(part);
    return text;
}

} // namespace

// ---- Files ----------------------------------------------------------------------------------------

KW_BUILTIN(F_file_exists) {
    (void)self, (void)other;
    KW_ARGS(1);
    const char* name = Arg_GetString(args, 0);
    RValue_AssignReal(&result, FileExistsInBundle(name) || FileExistsInSaveArea(name) ? 1 : 0);
}

KW_BUILTIN(F_file_delete) {
    (void)self, (void)other;
    KW_ARGS(1);
    const char* name = Arg_GetString(args, 0);
    RValue_AssignBool(&result, FileExistsInSaveArea(name) && DeleteSaveFile(name));
}

KW_BUILTIN(F_file_rename) {
    (void)self, (void)other;
    KW_ARGS(2);
    RValue_AssignBool(&result, false);
    const char* from = Arg_GetString(args, 0);
    if (!FileExistsInSaveArea(from)) return;
    std::string source = SavePath(from), target = SavePath(Arg_GetString(args, 1));
    if (source.empty() || target.empty()) return;
    RValue_AssignBool(&result, FileRenameUTF8(source.c_str(), target.c_str()) == 0);
}

KW_BUILTIN(F_file_copy) {
    (void)self, (void)other;
    KW_ARGS(2);
    RValue_AssignReal(&result, -1);
    const char* from = Arg_GetString(args, 0);
    std::string source = ExistingPath(from);
    std::string target = SavePath(Arg_GetString(args, 1));
    // Copying a file onto itself would empty it before it is read: there is nothing to do.
    if (!source.empty() && source == target) return RValue_AssignReal(&result, 0);
    FileCreateDirectories(target.c_str());
    FILE* in = source.empty() ? nullptr : FileOpenUTF8(source.c_str(), "rb");
    uint8_t* whole = nullptr;
    uint32_t wholeSize = 0;
    if (!in) whole = ReadBundleFile(from, &wholeSize);
    if (!in && !whole) return g_DebugConsole.Output("Unable to open source file %s\n", from);
    FILE* out = target.empty() ? nullptr : FileOpenUTF8(target.c_str(), "wb");
    bool written = out != nullptr;
    if (out && in) {
        char block[4096];
        size_t n = 0;
        while (written && (n = std::fread(block, 1, sizeof block, in)) > 0) written = std::fwrite(block, 1, n, out) == n;
        written = written && !std::ferror(in);
    } else if (out) {
        written = std::fwrite(whole, 1, wholeSize, out) == wholeSize;
    }
    if (in) std::fclose(in);
    MemoryManager_Free(whole);
    if (!out) return g_DebugConsole.Output("Unable to open destination file %s\n", target.c_str());
    written = std::fclose(out) == 0 && written;
    // A copy that could not be written whole is a failure, not a shorter file reported as done.
    RValue_AssignReal(&result, written ? 0 : -1);
}

KW_BUILTIN(F_file_attributes) {
    (void)self, (void)other;
    KW_ARGS(2);
    RValue_AssignReal(&result, File_GetAttributes(Arg_GetString(args, 0)) & Arg_GetInt32(args, 1));
}

// ---- Listing --------------------------------------------------------------------------------------

KW_BUILTIN(F_file_find_first) {
    (void)self, (void)other;
    KW_ARGS(2);
    g_FileFindList.Clear();
    const char* pattern = Arg_GetString(args, 0);
    double mask = Arg_GetReal(args, 1);
    FileFind_First(&g_FileFindList, SavePath(pattern).c_str(), BundlePath(pattern).c_str(), std::trunc(mask));
    g_FileFindList.active = g_FileFindList.count > 0;
    RValue_SetString(&result, g_FileFindList.active ? g_FileFindList.Name(0) : "");
}

KW_BUILTIN(F_file_find_next) {
    (void)self, (void)other, (void)argc, (void)args;
    const char* name = nullptr;
    if (g_FileFindList.active) name = g_FileFindList.Name(++g_FileFindList.index);
    RValue_SetString(&result, name ? name : "");
}

KW_BUILTIN(F_file_find_close) {
    (void)self, (void)other, (void)argc, (void)args, (void)result;
    if (g_FileFindList.active) g_FileFindList.Clear();
}

// ---- Folders --------------------------------------------------------------------------------------

KW_BUILTIN(F_directory_exists) {
    (void)self, (void)other;
    KW_ARGS(1);
    const char* name = Arg_GetString(args, 0);
    std::string save = SavePath(name), bundle = BundlePath(name);
    bool exists = (!save.empty() && DirectoryExistsUTF8(save.c_str())) ||
                  (!bundle.empty() && DirectoryExistsUTF8(bundle.c_str()));
    RValue_AssignReal(&result, exists ? 1 : 0);
}

KW_BUILTIN(F_directory_create) {
    (void)self, (void)other;
    KW_ARGS(1);
    std::string path = SavePath(Arg_GetString(args, 0));
    RValue_AssignBool(&result, !path.empty() && CreateDirectoryUTF8(path.c_str()));
}

KW_BUILTIN(F_directory_destroy) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    std::string path = SavePath(Arg_GetString(args, 0));
    if (!path.empty()) DeleteDirectoryTree(path.c_str());
}

// ---- File names -----------------------------------------------------------------------------------

KW_BUILTIN(F_filename_name) {
    (void)self, (void)other;
    KW_ARGS(1);
    SetOwnedText(result, GetFileNamePart(Arg_GetString(args, 0)));
}

KW_BUILTIN(F_filename_path) {
    (void)self, (void)other;
    KW_ARGS(1);
    const char* path = PathArgument(args, "null string passed to filename_path");
    if (!path) return;
    std::string text = *path ? DirectoryPart(path, true) : "";
    if (*path && text.empty()) {
        std::string resolved = ExistingPath(path);
        if (!resolved.empty()) {
            text = DirectoryPart(resolved.c_str(), true);
            if (!EndsInSeparator(text)) text += '/';
        }
    }
    RValue_SetString(&result, text.c_str());
}

KW_BUILTIN(F_filename_dir) {
    (void)self, (void)other;
    KW_ARGS(1);
    const char* path = PathArgument(args, "null string passed to filename_dir");
    if (!path) return;
    std::string text = DirectoryPart(path, false);
    if (text.empty()) {
        std::string resolved = ExistingPath(path);
        if (!resolved.empty()) text = DirectoryPart(resolved.c_str(), false);
    }
    if (text.size() > 1 && EndsInSeparator(text)) text.pop_back();
    RValue_SetString(&result, text.c_str());
}

KW_BUILTIN(F_filename_drive) {
    (void)self, (void)other;
    KW_ARGS(1);
    SetOwnedText(result, GetFileDrive(Arg_GetString(args, 0)));
}

KW_BUILTIN(F_filename_ext) {
    (void)self, (void)other;
    KW_ARGS(1);
    SetOwnedText(result, GetFileExtension(Arg_GetString(args, 0)));
}

KW_BUILTIN(F_filename_change_ext) {
    (void)self, (void)other;
    KW_ARGS(2);
    std::string path = Arg_GetString(args, 0);
    std::string extension = Arg_GetString(args, 1);
    size_t dot = path.rfind('.');
    if (dot != std::string::npos) path.resize(dot);
    else if (!extension.empty() && extension[0] != '.') path += '.';
    path += extension;
    RValue_SetString(&result, path.c_str());
}

// ---- Environment ----------------------------------------------------------------------------------

KW_BUILTIN(F_parameter_count) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, GetParameterCount());
}

KW_BUILTIN(F_parameter_string) {
    (void)self, (void)other;
    KW_ARGS(1);
    SetOwnedText(result, GetParameterString(Arg_GetInt32(args, 0)));
}

KW_BUILTIN(F_environment_get_variable) {
    (void)self, (void)other;
    KW_ARGS(1);
    SetOwnedText(result, GetEnvironmentVariableUTF8(Arg_GetString(args, 0)));
}
