// The INI built-ins: one current INI object, saved when it is replaced, closed or flushed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Files/Base/IniFile.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_File_Internal.h"
#include "Files/Function/Function_Math_Strings.h"
#include "Platform/MemoryManager.h"

IniFile* g_CurrentIniFile = nullptr;

namespace {

// Saves (writing when changed and named) and destroys the current object; its text, or "" with
// none open.
std::string CloseCurrent() {
    if (!g_CurrentIniFile) return "";
    size_t length = 0;
    char* text = g_CurrentIniFile->Save(&length);
    std::string result = text ? std::string(text, length) : "";
    MemoryManager_Free(text);
    delete g_CurrentIniFile;
    g_CurrentIniFile = nullptr;
    return result;
}

// The current object, or the error for the kind of use and null.
IniFile* Current(const char* error) {
    if (!g_CurrentIniFile) RaiseRuntimeError("%s", error);
    return g_CurrentIniFile;
}

constexpr const char* kReadError = "Trying to read from undefined INI file";
constexpr const char* kWriteError = "Trying to write to undefined INI file";
constexpr const char* kChangeError = "Trying to change undefined INI file";

std::string TextArg(const RValue* args, int i) { return String_TextForm(&args[i]); }

} // namespace

void Fast_ini_open(const char* name) {
    if (!name || !*name) return;
    CloseCurrent();
    g_CurrentIniFile = new IniFile(name, true, false);
}

KW_BUILTIN(F_ini_open) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    Fast_ini_open(Arg_GetString(args, 0));
}

KW_BUILTIN(F_ini_open_from_string) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    const char* text = Arg_GetString(args, 0);
    CloseCurrent();
    g_CurrentIniFile = new IniFile();
    g_CurrentIniFile->InitEmpty();
    g_CurrentIniFile->CreateFromText(text ? text : "");
}

KW_BUILTIN(F_ini_close) {
    (void)self, (void)other, (void)args, (void)argc;
    RValue_SetString(&result, CloseCurrent().c_str());
}

KW_BUILTIN(F_ini_read_string) {
    (void)self, (void)other;
    KW_ARGS(3);
    IniFile* ini = Current(kReadError);
    if (!ini) return;
    const char* value = ini->GetValue(TextArg(args, 0).c_str(), TextArg(args, 1).c_str());
    RValue_SetString(&result, value ? value : TextArg(args, 2).c_str());
}

KW_BUILTIN(F_ini_read_real) {
    (void)self, (void)other;
    KW_ARGS(3);
    // The default's kind is checked before the object is consulted, whether or not it is used.
    double fallback = Arg_GetReal(args, 2);
    IniFile* ini = Current(kReadError);
    if (!ini) return;
    const char* value = ini->GetValue(TextArg(args, 0).c_str(), TextArg(args, 1).c_str());
    RValue_AssignReal(&result, value ? std::atof(value) : fallback);
}

KW_BUILTIN(F_ini_write_string) {
    (void)self, (void)other, (void)result;
    KW_ARGS(3);
    if (IniFile* ini = Current(kWriteError))
        ini->SetValue(TextArg(args, 0).c_str(), TextArg(args, 1).c_str(), TextArg(args, 2).c_str());
}

KW_BUILTIN(F_ini_write_real) {
    (void)self, (void)other, (void)result;
    KW_ARGS(3);
    IniFile* ini = Current(kWriteError);
    if (!ini) return;
    char text[256];
    std::snprintf(text, sizeof text, "%f", Arg_GetReal(args, 2));
    ini->SetValue(TextArg(args, 0).c_str(), TextArg(args, 1).c_str(), text);
}

KW_BUILTIN(F_ini_key_exists) {
    (void)self, (void)other;
    KW_ARGS(2);
    if (IniFile* ini = Current(kReadError))
        RValue_AssignReal(&result, ini->GetValue(TextArg(args, 0).c_str(), TextArg(args, 1).c_str()) ? 1 : 0);
}

KW_BUILTIN(F_ini_section_exists) {
    (void)self, (void)other;
    KW_ARGS(1);
    if (IniFile* ini = Current(kReadError)) RValue_AssignReal(&result, ini->FindSection(TextArg(args, 0).c_str()) ? 1 : 0);
}

KW_BUILTIN(F_ini_key_delete) {
    (void)self, (void)other, (void)result;
    KW_ARGS(2);
    if (IniFile* ini = Current(kChangeError)) ini->DeleteKey(TextArg(args, 0).c_str(), TextArg(args, 1).c_str());
}

KW_BUILTIN(F_ini_section_delete) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    if (IniFile* ini = Current(kChangeError)) ini->DeleteSection(TextArg(args, 0).c_str());
}
