#include "Files/Extension/Extension_Interface.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Extension/Extension_Native.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Graphics_Arrays.h"
#include "Files/Function/Function_Http.h"
#include "Files/Function/Function_Misc.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Files/IO/Win32/LoadSave_Http.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Sprite/Sprite_Load.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/Support_Stream.h"
#include "Files/Support/Support_Timing.h"
#include "Files/Support/Win32/Support_FileM.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"
#include "Win32/Win32_Paths.h"
#include "Win32/Win32_Utilities.h"

namespace {

std::string FormatV(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0) return std::string();
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
    return text;
}

// 1: any length, on the output console.
void ExtInterface_OutputText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format ? format : "", args);
    va_end(args);
    g_OutputConsole.Output("%s", text.c_str());
}

void RaiseFormatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format ? format : "", args);
    va_end(args);
    RaiseRuntimeErrorText(text.c_str());
}

void* CodeMain_Alloc(size_t size) { return MemoryManager_Alloc(size, "Files/Code/Code_Main", 2015, false); }
void* CodeMain_Realloc(void* block, size_t size) {
    return MemoryManager_Realloc(block, size, "Files/Code/Code_Main", 2026, false);
}

double ValueToReal(const RValue* value) { return RValue_AsReal(value); }

void ReadIndexed(RValue* out, RValue* source, CInstance* self, int32_t index) {
    RValue_ReadIndexed(out, source, self, index, false, false);
}

void CopyValue(RValue* target, const RValue* source) {
    RValue_Release(target);
    RValue_Copy(target, source);
}

int32_t ValueKind(const RValue* value) { return static_cast<int32_t>(RValue_Kind(value)); }

int32_t ExtInterface_FreeValue(RValue* value) {
    RValue_Release(value);
    RValue_InitUndefined(value);
    return 0;
}

void ExtInterface_ArrayCreateFromReals(RValue* out, int32_t count, const uint64_t* words) {
    RValue_Release(out);
    RValue_MakeNewArray(out);
    for (int32_t i = count - 1; i >= 0; --i) {
        RValue item;
        item.flags = 0;
        std::memcpy(&item.real, &words[i], sizeof item.real);
        item.kind = VALUE_REAL;
        RValue_WriteIndexed(out, &item, nullptr, i);
    }
}

void ExtInterface_HttpGet(const char* url, VXHttpProcess process, VXHttpFinish finish, void* user) {
    HttpGet(url, process, finish, user, static_cast<uint32_t>(g_HttpConnectTimeout));
}
void ExtInterface_HttpPost(const char* url, const char* body, VXHttpProcess process, VXHttpFinish finish, void* user) {
    HttpPost(url, body, process, finish, user, static_cast<uint32_t>(g_HttpConnectTimeout));
}
void ExtInterface_HttpRequest(const char* url, const char* method, const char* headers, const char* body,
                              VXHttpProcess process, VXHttpFinish finish, void* user, int32_t flag) {
    HttpRequest(url, method, headers, body, process, finish, user, static_cast<uint32_t>(g_HttpConnectTimeout), -1,
                flag != 0);
}

// Entries 36 to 38 let an extension fill a new sprite from image bytes it fetched itself.
void* ExtInterface_SpriteLoadCreate(int32_t* sprite, int32_t xOrigin, int32_t yOrigin, int32_t images, int32_t flags) {
    return Sprite_CreateAddRequest(sprite, xOrigin, yOrigin, images, flags);
}

void Sleep(int64_t microseconds) { SleepMicroseconds(microseconds, false); }

Mutex* ExtInterface_MutexCreate(const char* name) { return new Mutex(name ? name : "extension"); }
void ExtInterface_MutexDestroy(Mutex* lock) { delete lock; }
void ExtInterface_MutexLock(Mutex* lock) {
    if (lock) lock->Lock();
}
void ExtInterface_MutexUnlock(Mutex* lock) {
    if (lock) lock->Unlock();
}

bool ExtInterface_DsMapAddInt64(int32_t map, const char* key, int64_t value) {
    DsMutexLock lock;
    return DsMap_AddInt64(map, key, value);
}

// Copies of buffer contents wait for the frame, which holds the buffer lock while it runs.
struct BufferContentLock {
    BufferContentLock() { Buffers_FrameMutex()->Lock(); }
    ~BufferContentLock() { Buffers_FrameMutex()->Unlock(); }
    BufferContentLock(const BufferContentLock&) = delete;
    BufferContentLock& operator=(const BufferContentLock&) = delete;
};

bool ExtInterface_BufferGetContent(int32_t index, void** data, int32_t* size) {
    BufferContentLock lock;
    IBuffer* buffer = GetBufferByIndex(index);
    if (!buffer) return false;
    int32_t used = buffer->m_UsedSize;
    if (data) *data = nullptr;
    if (size) *size = 0;
    if (used <= 0 || !buffer->m_pData) return true;
    void* copy = MemoryManager_Alloc(static_cast<size_t>(used), "Files/Extension/Extension_Interface", __LINE__, false);
    std::memcpy(copy, buffer->m_pData, static_cast<size_t>(used));
    if (data) *data = copy;
    else MemoryManager_Free(copy);
    if (size) *size = used;
    return true;
}

int32_t ExtInterface_BufferSetContent(int32_t index, int32_t offset, const void* data, int32_t size, bool grow,
                                      bool wrap) {
    BufferContentLock lock;
    IBuffer* buffer = GetBufferByIndex(index);
    if (!buffer) return -1;
    return BufferCopyFromMemory(buffer, data, size, 0, size, offset, grow, wrap, false);
}

int32_t DsListCreate() { return DsList_Create(); }

bool ExtInterface_ResolveBundlePath(char* out, int32_t size, const char* name) {
    return ResolveBundlePath(out, size, name) == 0 && out && *out;
}
bool SaveAreaFileExists(const char* name) { return FileExistsInSaveArea(name); }
bool ExtInterface_ResolveSavePath(char* out, int32_t size, const char* name) {
    return ResolveSavePath(out, size, name) == 0 && out && *out;
}

bool ExtInterface_Base64Encode(const void* data, size_t length, char* out, size_t outSize) {
    if (!out || outSize < 4 || outSize / 4 - 1 < (length + 2) / 3) return false;
    Base64_Encode(static_cast<const uint8_t*>(data), static_cast<int64_t>(length), out, static_cast<int64_t>(outSize));
    return true;
}

// The sandbox lists only grow through these entries: an extension may let the game reach more
// files, never switch confinement off.
bool AllowExact(FilePathList* list, const char* path) {
    if (!path) return false;
    if (!FilePathList_ContainsExact(list, path)) FilePathList_Add(list, path, false);
    return true;
}
bool AllowPrefix(FilePathList* list, const char* path) {
    if (!path) return false;
    if (!FilePathList_Matches(list, path)) FilePathList_Add(list, path, true);
    return true;
}
bool ExtInterface_AllowReadFile(const char* path) { return AllowExact(&ReadFileList, path); }
bool ExtInterface_AllowReadDirectory(const char* path) { return AllowPrefix(&ReadFileList, path); }
bool ExtInterface_AllowWriteFile(const char* path) { return AllowExact(&WriteFileList, path); }
bool ExtInterface_AllowWriteDirectory(const char* path) { return AllowPrefix(&WriteFileList, path); }
bool ExtInterface_IsReadFileAllowed(const char* path) { return FilePathList_ContainsExact(&ReadFileList, path); }
bool ExtInterface_IsWritePathAllowed(const char* path) { return FilePathList_Matches(&WriteFileList, path); }
void ExtInterface_AllowReadPath(const char* path, bool exact) {
    if (path) FilePathList_Add(&ReadFileList, path, !exact);
}
bool ExtInterface_DirectoryExists(const char* path) { return path && DirectoryExistsUTF8(path); }

void ExtInterface_DsMapAddBool(int32_t map, const char* key, bool value) {
    DsMutexLock lock;
    DsMap_AddBool(map, key, value);
}
void ExtInterface_DsMapAddValue(int32_t map, const char* key, const RValue* value) {
    DsMutexLock lock;
    if (key && value && GetDsMap(map)) DsMap_AddValue(map, key, value);
}
void ExtInterface_DsMapDestroy(int32_t map) {
    DsMutexLock lock;
    DestroyDsMap(map, false);
}

void ExtInterface_StructCreate(RValue* out) {
    RValue_Release(out);
    RValue_NewPlainStruct(out);
}

// The struct of a value, or null.
VXObjectBase* StructOf(RValue* value) {
    return value && RValue_Kind(value) == VALUE_OBJECT ? value->obj : nullptr;
}
void ExtInterface_StructAddBool(RValue* target, const char* name, bool value) {
    if (VXObjectBase* s = StructOf(target)) s->AddNamedBool(name, value, MEMBER_ATTRIBUTES_DATA);
}
void ExtInterface_StructAddReal(RValue* target, const char* name, double value) {
    if (VXObjectBase* s = StructOf(target)) s->AddNamedReal(name, value, MEMBER_ATTRIBUTES_DATA);
}
void ExtInterface_StructAddInt(RValue* target, const char* name, int32_t value) {
    if (VXObjectBase* s = StructOf(target)) s->AddNamedInt(name, value, MEMBER_ATTRIBUTES_DATA);
}
void ExtInterface_StructAddValue(RValue* target, const char* name, const RValue* value) {
    if (VXObjectBase* s = StructOf(target); s && value) s->AddNamedValue(name, value, MEMBER_ATTRIBUTES_DATA);
}
void ExtInterface_StructAddString(RValue* target, const char* name, const char* value) {
    if (VXObjectBase* s = StructOf(target)) s->AddNamedString(name, value ? value : "", MEMBER_ATTRIBUTES_DATA);
}
void ExtInterface_StructAddInt64(RValue* target, const char* name, int64_t value) {
    if (VXObjectBase* s = StructOf(target)) s->AddNamedInt64(name, value, MEMBER_ATTRIBUTES_DATA);
}
RValue* ExtInterface_StructGetMember(RValue* target, const char* name) {
    VXObjectBase* s = StructOf(target);
    return s && name ? VXObjectBase_FindNamedMember(s, name) : nullptr;
}

int32_t ExtInterface_StructGetKeys(RValue* target, const char** names, int32_t* count) {
    VXObjectBase* s = StructOf(target);
    const MemberMap* members = s ? s->m_members : nullptr;
    if (!members) {
        if (count) *count = 0;
        return 0;
    }
    int32_t stored = 0;
    int32_t wanted = count ? *count : 0;
    for (int32_t i = 0; i < members->capacity; ++i) {
        const MemberMapEntry& e = members->entries[i];
        if (e.hash == 0) continue;
        if (names && stored < wanted) names[stored++] = Variable_NameOfSlot(e.key);
    }
    if (count) *count = stored;
    return members->used;
}

RValue* ExtInterface_ArgGetStruct(RValue* args, int32_t index) {
    RValue* arg = &args[index];
    if (RValue_Kind(arg) == VALUE_OBJECT) return arg;
    RaiseRuntimeError("%s argument %d incorrect type (%s) expecting a struct (object)",
                      CurrentBuiltin ? CurrentBuiltin->name : "<unknown>", index + 1, RValue_KindName(arg));
    return nullptr;
}

IBuffer* ExtInterface_BufferGet(int32_t index) { return GetBufferByIndex(index); }
int32_t ExtInterface_BufferTell(IBuffer* buffer) { return buffer ? buffer->m_Position : 0; }
void* ExtInterface_BufferGetAddress(IBuffer* buffer) { return buffer ? buffer->m_pData : nullptr; }

const char* SavePrefix() { return GetSavePrePend(); }

void OptionValue(RValue* out, const char* package, const char* option) { GetExtensionOptionValue(package, option, out); }
bool ExtInterface_GetHeaderFlag16() { return (g_WindowFlags & 0x10000u) != 0; }
int32_t ArrayLength(const RValue* value) { return Array_GetLength(value); }

} // namespace

void RunnerInterface_Fill(VXRunnerInterface* t) {
    *t = VXRunnerInterface{};
    t->ConsoleOutput = RunnerInterface_ConsoleOutput;
    t->OutputText = ExtInterface_OutputText;
    t->ShowMessageBox = ShowMessageBoxUTF8;
    t->RaiseError = RaiseFormatted;
    t->Alloc = CodeMain_Alloc;
    t->Realloc = CodeMain_Realloc;
    t->Free = Runtime_Free;
    t->DuplicateText = String_Duplicate;
    t->ArgBool = Arg_GetBool;
    t->ArgFloat = Arg_GetFloat;
    t->ArgReal = Arg_GetReal;
    t->ArgInt32 = Arg_GetInt32;
    t->ArgUInt32 = Arg_GetUInt32;
    t->ArgNumber = Arg_GetNumber;
    t->ArgPointer = Arg_GetPointer;
    t->ArgNumberOrPointer = Arg_GetNumberOrPointer;
    t->ArgString = Arg_GetString;
    t->ValueToBool = RValue_ToBool;
    t->ValueToReal = ValueToReal;
    t->ValueToPointer = RValue_ToPointer;
    t->ValueToInt64 = RValue_ToInt64;
    t->ValueToInt32 = RValue_ToInt32;
    t->ValueToHash32 = RValue_ToHash32;
    t->WriteIndexed = RValue_WriteIndexed;
    t->ReadIndexed = ReadIndexed;
    t->CopyValue = CopyValue;
    t->ValueKind = ValueKind;
    t->FreeValue = ExtInterface_FreeValue;
    t->SetString = RValue_SetString;
    t->ArrayFromReals = ExtInterface_ArrayCreateFromReals;
    t->ScriptFindId = Script_FindId;
    t->ScriptExecute = Script_Execute;
    t->FunctionFind = Function_Find;
    t->HttpGet = ExtInterface_HttpGet;
    t->HttpPost = ExtInterface_HttpPost;
    t->HttpRequest = ExtInterface_HttpRequest;
    t->SpriteLoadProcess = Sprite_OnHttpImage;
    t->SpriteLoadFinish = Sprite_FreeHttpRecord;
    t->SpriteLoadCreate = ExtInterface_SpriteLoadCreate;
    t->TimeMicroseconds = GetTimeMicroseconds;
    t->Sleep = Sleep;
    t->MutexCreate = ExtInterface_MutexCreate;
    t->MutexDestroy = ExtInterface_MutexDestroy;
    t->MutexLock = ExtInterface_MutexLock;
    t->MutexUnlock = ExtInterface_MutexUnlock;
    t->CreateAsyncEvent = CreateAsyncEventRequest;
    t->PostAsyncEvent = PostAsyncEvent;
    t->BuildDsMap = BuildDsMap;
    t->DsMapAddReal = DsMap_AddReal;
    t->DsMapAddString = DsMap_AddString;
    t->DsMapAddInt64 = ExtInterface_DsMapAddInt64;
    t->BufferGetContent = ExtInterface_BufferGetContent;
    t->BufferSetContent = ExtInterface_BufferSetContent;
    t->CreateBuffer = CreateBuffer;
    t->extensionState = Extension_StateBlock();
    t->nextHttpId = &g_AsyncRequestCounter;
    t->DsListCreate = DsListCreate;
    t->DsMapAddList = DsMap_AddList;
    t->DsListAddMap = DsList_AddMap;
    t->DsMapClear = DsMap_Clear;
    t->DsListClear = DsList_Clear;
    t->FileExistsInBundle = FileExistsInBundle;
    t->ResolveBundlePath = ExtInterface_ResolveBundlePath;
    t->FileExistsInSaveArea = SaveAreaFileExists;
    t->ResolveSavePath = ExtInterface_ResolveSavePath;
    t->Base64Encode = ExtInterface_Base64Encode;
    t->DsListAddInt64 = DsList_AddInt64;
    t->AllowReadFile = ExtInterface_AllowReadFile;
    t->AllowReadDirectory = ExtInterface_AllowReadDirectory;
    t->AllowWriteFile = ExtInterface_AllowWriteFile;
    t->AllowWriteDirectory = ExtInterface_AllowWriteDirectory;
    t->KindName = RValue_KindName;
    t->DsMapAddBool = ExtInterface_DsMapAddBool;
    t->DsMapAddValue = ExtInterface_DsMapAddValue;
    t->DsMapDestroy = ExtInterface_DsMapDestroy;
    t->StructCreate = ExtInterface_StructCreate;
    t->StructAddBool = ExtInterface_StructAddBool;
    t->StructAddReal = ExtInterface_StructAddReal;
    t->StructAddInt = ExtInterface_StructAddInt;
    t->StructAddValue = ExtInterface_StructAddValue;
    t->StructAddString = ExtInterface_StructAddString;
    t->IsReadFileAllowed = ExtInterface_IsReadFileAllowed;
    t->IsWritePathAllowed = ExtInterface_IsWritePathAllowed;
    t->AllowReadPath = ExtInterface_AllowReadPath;
    t->DirectoryExists = ExtInterface_DirectoryExists;
    t->BufferGet = ExtInterface_BufferGet;
    t->BufferTell = ExtInterface_BufferTell;
    t->BufferGetAddress = ExtInterface_BufferGetAddress;
    t->SavePrefix = SavePrefix;
    t->StructAddInt32 = ExtInterface_StructAddInt;
    t->StructAddInt64 = ExtInterface_StructAddInt64;
    t->StructGetMember = ExtInterface_StructGetMember;
    t->StructGetKeys = ExtInterface_StructGetKeys;
    t->ArgGetStruct = ExtInterface_ArgGetStruct;
    t->ExtensionOptionValue = OptionValue;
    t->ExtensionOptionString = ExtInterface_ExtensionGetOptionString;
    t->ExtensionOptionReal = ExtInterface_ExtensionGetOptionReal;
    t->HeaderFlag16 = ExtInterface_GetHeaderFlag16;
    t->ArrayLength = ArrayLength;
    t->ExtensionVersion = ExtInterface_ExtensionGetVersion;
}

void RunnerInterface_CallEntry(void* entry) {
    if (!entry) return;
    VXRunnerInterface table;
    RunnerInterface_Fill(&table);
    reinterpret_cast<void (*)(const VXRunnerInterface*, size_t)>(entry)(&table, sizeof table);
}
