#include "Files/Buffer/Buffer_Manager_Async.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/IO/Win32/LoadSave.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int32_t kEventSaveLoad = 72;
constexpr size_t kJoinedPathBytes = 2048;
constexpr int kGroupFolderBytes = 1024;

char* g_BufferAsyncGroupName = nullptr;
BufferAsyncEntry* g_BufferAsyncLoads = nullptr;
BufferAsyncEntry* g_BufferAsyncSaves = nullptr;

// The group options: stored, read by nothing else on this platform.
struct GroupOptions {
    std::string subtitle, slotTitle, titleId[2], fingerprint[2];
    bool showDialog = false, nospaceDialog = false, retryWhenNoSpace = false;
    double savePadIndex = 0, saveSlotSize = 0, outOfSpaceMessage = 0, accountIndex = -1, createBackup = 0;
} g_GroupOptions;

void FreeEntries(BufferAsyncEntry* entry, bool releaseBuffers) {
    while (entry) {
        BufferAsyncEntry* next = entry->next;
        if (releaseBuffers)
            if (IBuffer* buffer = GetBufferByIndex(entry->bufferId)) buffer->ReleaseRef();
        MemoryManager_Free(entry->fileName);
        MemoryManager_Free(entry->data);
        delete entry;
        entry = next;
    }
}

int32_t CountEntries(const BufferAsyncEntry* entry) {
    int32_t n = 0;
    for (; entry; entry = entry->next)
        ++n;
    return n;
}

void ClearGroupLists() {
    g_BufferAsyncLoads = nullptr;
    g_BufferAsyncSaves = nullptr;
}

void CloseGroup() {
    MemoryManager_Free(g_BufferAsyncGroupName);
    g_BufferAsyncGroupName = nullptr;
}

bool IsRelative(const char* name) {
    size_t length = std::strlen(name);
    bool drive = length >= 3 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':' &&
                 (name[2] == '\\' || name[2] == '/');
    return !drive && name[0] != '\\' && name[0] != '/' && std::strncmp(name, "\\\\?\\", 4) != 0;
}

// folder + separator + name, or false when the whole would not fit the path area (the entry
// fails rather than being cut short).
bool JoinPath(const std::string& folder, char separator, const char* name, std::string* out) {
    *out = folder + separator + name;
    return out->size() < kJoinedPathBytes;
}

// The whole file from the save area when it is there, else from the bundle.
uint8_t* ReadFromEitherArea(const char* name, uint32_t* size) {
    if (FileExistsInSaveArea(name)) return ReadSaveFile(name, size);
    return ReadBundleFile(name, size);
}

void PerformSave(ASYNC_SAVE_LOAD_REQ_CONTEXT* r) {
    bool grouped = r->m_pGroupName && *r->m_pGroupName;
    char folder[kGroupFolderBytes] = "";
    if (grouped && ResolveSavePath(folder, sizeof folder, r->m_pGroupName) != 0) folder[0] = '\0';
    for (BufferAsyncEntry* e = r->m_pEntries; e; e = e->next) {
        std::string path = e->fileName;
        if (grouped && IsRelative(e->fileName) && (!*folder || !JoinPath(folder, '\\', e->fileName, &path))) {
            r->m_Status = 0;
            continue;
        }
        if (!WriteSaveFile(path.c_str(), e->data, static_cast<size_t>(std::max(e->size, 0)))) r->m_Status = 0;
    }
}

void PerformLoad(ASYNC_SAVE_LOAD_REQ_CONTEXT* r) {
    bool grouped = r->m_pGroupName && *r->m_pGroupName;
    for (BufferAsyncEntry* e = r->m_pEntries; e; e = e->next) {
        if (e->skip) continue;
        uint32_t length = 0;
        uint8_t* data = nullptr;
        std::string path;
        if (grouped && IsRelative(e->fileName) && JoinPath(r->m_pGroupName, '/', e->fileName, &path))
            data = ReadFromEitherArea(path.c_str(), &length);
        if (!data) data = ReadFromEitherArea(e->fileName, &length);
        if (!data) {
            r->m_Status = 0;
            continue;
        }
        if (IBuffer* buffer = GetBufferByIndex(e->bufferId))
            BufferCopyFromMemory(buffer, data, static_cast<int32_t>(length), 0, e->size, e->offset, true,
                                 false, false);
        MemoryManager_Free(data);
    }
}

// Puts the entry at the front of the group list, or starts a request for it when no group is
// open; -1 while a group is open.
int32_t QueueGrouped(BufferAsyncEntry* entry, bool isSave, AsyncProcessFunc completion, void* saveContext) {
    BufferAsyncEntry*& list = isSave ? g_BufferAsyncSaves : g_BufferAsyncLoads;
    entry->next = list;
    list = entry;
    if (g_BufferAsyncGroupName) return -1;
    ClearGroupLists();
    return StartBufferAsyncRequest(isSave, entry, "default", completion, saveContext, false);
}

// The checks of both queues: no entries of the other kind in the group lists (when grouped) and
// a live buffer; null after raising the error.
IBuffer* QueueableBuffer(int32_t bufferId, bool grouped, const BufferAsyncEntry* otherKind) {
    if (grouped && otherKind) {
        RaiseRuntimeError("mixing async save and loads in the same group");
        return nullptr;
    }
    IBuffer* buffer = GetBufferByIndex(bufferId);
    if (!buffer) RaiseRuntimeError("Illegal Buffer Index %d", bufferId);
    return buffer;
}

BufferAsyncEntry* NewEntry(int32_t bufferId, const char* fileName, int32_t size, int32_t offset,
                           void* userData) {
    auto* entry = new BufferAsyncEntry;
    entry->bufferId = bufferId;
    entry->fileName = String_Duplicate(fileName ? fileName : "");
    entry->size = size;
    entry->offset = offset;
    entry->userData = userData;
    return entry;
}

int32_t BufferIdArg(RValue* args) {
    return static_cast<int32_t>(Arg_GetRefOrIndex(args, 0, REFTAG_BUFFER, false));
}

} // namespace

ASYNC_SAVE_LOAD_REQ_CONTEXT::ASYNC_SAVE_LOAD_REQ_CONTEXT(AsyncProcessFunc completion)
    : HTTP_REQ_CONTEXT(nullptr, 0, completion ? completion : OnBufferAsyncComplete, nullptr, nullptr, false) {
    m_pFrameHook = ProcessBufferAsyncRequest;
}

ASYNC_SAVE_LOAD_REQ_CONTEXT::~ASYNC_SAVE_LOAD_REQ_CONTEXT() {
    FreeEntries(m_pEntries, false);
    MemoryManager_Free(m_pGroupName);
}

int32_t QueueBufferLoadAsync(int32_t bufferId, const char* fileName, int32_t offset, int32_t size,
                             AsyncProcessFunc completion, void* userData, void* saveContext, bool grouped,
                             const char* groupName) {
    IBuffer* buffer = QueueableBuffer(bufferId, grouped, g_BufferAsyncSaves);
    if (!buffer) return -1;
    // The buffer may not be deleted until the load's completion has run.
    ++buffer->m_RefCount;
    BufferAsyncEntry* entry = NewEntry(bufferId, fileName, size, offset, userData);
    if (grouped) return QueueGrouped(entry, false, completion, saveContext);
    return StartBufferAsyncRequest(false, entry, groupName ? groupName : "default", completion, saveContext,
                                   false);
}

int32_t QueueBufferSaveAsync(int32_t bufferId, const char* fileName, int32_t offset, int32_t size,
                             AsyncProcessFunc completion, void* userData, void* saveContext, bool grouped,
                             const char* groupName) {
    IBuffer* buffer = QueueableBuffer(bufferId, grouped, g_BufferAsyncLoads);
    if (!buffer) return -1;
    int32_t used = buffer->m_UsedSize;
    int32_t start = std::min(std::max(offset, 0), used);
    int32_t count = size >= 0 && int64_t(start) + size <= used ? size : used - start;
    BufferAsyncEntry* entry = NewEntry(bufferId, fileName, count, start, userData);
    // A copy now: later changes to the buffer do not reach the file.
    if (count > 0) {
        entry->data =
            static_cast<uint8_t*>(MemoryManager_Alloc(static_cast<size_t>(count), __FILE__, __LINE__, false));
        std::memcpy(entry->data, buffer->m_pData + start, static_cast<size_t>(count));
    }
    if (grouped) return QueueGrouped(entry, true, completion, saveContext);
    return StartBufferAsyncRequest(true, entry, groupName ? groupName : "default", completion, saveContext,
                                   false);
}

bool IsBufferAsyncGroupOpen() {
    return g_BufferAsyncGroupName != nullptr;
}

int32_t StartBufferAsyncRequest(bool isSave, BufferAsyncEntry* entries, const char* groupName,
                                AsyncProcessFunc completion, void* saveContext, bool resetGroup) {
    if (resetGroup) ClearGroupLists();
    if (!isSave) {
        int32_t count = CountEntries(entries);
        bool fromBundle = false;
        if (count > 1) {
            for (BufferAsyncEntry* e = entries; e && !fromBundle; e = e->next) {
                g_DebugConsole.Output("LOAD: checking file %s\n", e->fileName);
                fromBundle = FileExistsInBundle(e->fileName);
            }
        }
        g_DebugConsole.Output("LOAD: numFiles %d, numBundleFiles %d\n", count, fromBundle ? 1 : 0);
        if (fromBundle) {
            FreeEntries(entries, true);
            RaiseRuntimeError("Do not mix buffer loads from bundle and savedata in one group.");
            return -1;
        }
    }
    // The record is on the list from its construction: the step, which holds the lock, must
    // not see it before it is whole (a worker may queue a request).
    HttpMutexLock lock;
    auto* r = new ASYNC_SAVE_LOAD_REQ_CONTEXT(completion);
    r->m_pEntries = entries;
    r->m_pGroupName = String_Duplicate(groupName);
    r->m_IsSave = isSave;
    r->m_NoGroupFolder = !groupName || !*groupName;
    r->m_pSaveContext = saveContext;
    return static_cast<int32_t>(r->m_ID);
}

void ProcessBufferAsyncRequest(HTTP_REQ_CONTEXT* request) {
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
    if (r->m_State.load() != eAsync_Created) return;
    if (r->m_IsSave)
        PerformSave(r);
    else
        PerformLoad(r);
    r->m_State = eAsync_Finished;
}

int32_t OnBufferAsyncComplete(HTTP_REQ_CONTEXT* request, void*, int32_t* outMap) {
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
    if (!r->m_IsSave) {
        for (BufferAsyncEntry* e = r->m_pEntries; e; e = e->next) {
            if (e->bufferId < 0 || e->bufferId >= g_BufferSlots.load())
                g_DebugConsole.Output("Attempting to dec buffer ref count on buffer with invalid index %d\n",
                                      e->bufferId);
            else if (IBuffer* buffer = GetBufferByIndex(e->bufferId))
                buffer->ReleaseRef();
            else
                g_DebugConsole.Output(
                    "Attempting to dec buffer ref count on buffer that doesn't exist index: %d\n",
                    e->bufferId);
        }
    }
    *outMap = BuildDsMap(3, "id", double(r->m_ID), nullptr, "status", double(r->m_Status), nullptr, "error",
                         double(r->m_Error), nullptr);
    return kEventSaveLoad;
}

void BufferAsync_ResetGroup() {
    FreeEntries(g_BufferAsyncLoads, true);
    FreeEntries(g_BufferAsyncSaves, false);
    ClearGroupLists();
    CloseGroup();
}

KW_BUILTIN(F_buffer_save_async) {
    (void)self, (void)other;
    KW_ARGS(4);
    RValue_AssignReal(&result, QueueBufferSaveAsync(BufferIdArg(args), Arg_GetString(args, 1),
                                                    Arg_GetInt32(args, 2), Arg_GetInt32(args, 3), nullptr,
                                                    nullptr, nullptr, true, g_BufferAsyncGroupName));
}

KW_BUILTIN(F_buffer_load_async) {
    (void)self, (void)other;
    KW_ARGS(4);
    RValue_AssignReal(&result, QueueBufferLoadAsync(BufferIdArg(args), Arg_GetString(args, 1),
                                                    Arg_GetInt32(args, 2), Arg_GetInt32(args, 3), nullptr,
                                                    nullptr, nullptr, true, g_BufferAsyncGroupName));
}

KW_BUILTIN(F_buffer_async_group_begin) {
    (void)self, (void)other, (void)result;
    KW_ARGS(1);
    if (g_BufferAsyncGroupName) return RaiseRuntimeError("only one buffer group at a time");
    const char* name = Arg_GetString(args, 0);
    if (std::strpbrk(name, " \t\r\n\\/"))
        return RaiseRuntimeError("Group name should not contain whitespace or slash characters.");
    g_BufferAsyncGroupName = String_Duplicate(name);
}

KW_BUILTIN(F_buffer_async_group_end) {
    (void)self, (void)other, (void)argc, (void)args;
    RValue_AssignReal(&result, -1);
    if (!g_BufferAsyncGroupName) return RaiseRuntimeError("no matching buffer_group_begin");
    BufferAsyncEntry* loads = g_BufferAsyncLoads;
    BufferAsyncEntry* saves = g_BufferAsyncSaves;
    if (!loads && !saves) return RaiseRuntimeError("no content in group to save");
    // The group closes before the request starts: a refused request raises its error, and the
    // group must not stay open behind it.
    std::string name = g_BufferAsyncGroupName;
    ClearGroupLists();
    g_GroupOptions.accountIndex = -1;
    CloseGroup();
    int32_t id = loads ? StartBufferAsyncRequest(false, loads, name.c_str(), nullptr, nullptr, true)
                       : StartBufferAsyncRequest(true, saves, name.c_str(), nullptr, nullptr, false);
    RValue_AssignReal(&result, id);
}

KW_BUILTIN(F_buffer_async_group_option) {
    (void)self, (void)other;
    KW_ARGS(2);
    RValue_AssignReal(&result, 0);
    std::string option = Arg_GetString(args, 0);
    auto text = [&] { return std::string(Arg_GetString(args, 1)); };
    GroupOptions& o = g_GroupOptions;
    int console = option.rfind("ps4_", 0) == 0 ? 0 : option.rfind("ps5_", 0) == 0 ? 1 : -1;
    if (option == "subtitle")
        o.subtitle = text();
    else if (option == "slottitle")
        o.slotTitle = text();
    else if (option == "showdialog")
        o.showDialog = Arg_GetBool(args, 1);
    else if (console >= 0 && (option.ends_with("_titleid") || option.ends_with("_fingerprint"))) {
        std::string value = text();
        if (!value.empty()) (option.ends_with("_titleid") ? o.titleId : o.fingerprint)[console] = value;
    } else if (option == "temprloc") {
        FilePathList_Add(&WriteFileList, Arg_GetString(args, 1), true);
        return;
    } else {
        double* number = option == "savepadindex"          ? &o.savePadIndex
                         : option == "saveslotsize"        ? &o.saveSlotSize
                         : option == "vita_outofspace_msg" ? &o.outOfSpaceMessage
                         : option == "accountindex"        ? &o.accountIndex
                         : option == "ps_create_backup"    ? &o.createBackup
                                                           : nullptr;
        if (number)
            *number = Arg_GetReal(args, 1);
        else if (option == "ps5_nospace_dialog")
            o.nospaceDialog = Arg_GetBool(args, 1);
        else if (option == "ps5_retrysavewhennospace")
            o.retryWhenNoSpace = Arg_GetBool(args, 1);
        else
            g_DebugConsole.Output("unknown option %s passed to F_BUFFER_Async_Group_Option\n",
                                  option.c_str());
        return;
    }
    RValue_AssignReal(&result, 1);
}
