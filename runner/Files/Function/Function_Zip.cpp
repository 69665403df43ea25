#include "Files/Function/Function_Zip.h"

#include <zip.h>

#include <algorithm>
#include <cstring>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Manager_Async.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_Math_Internal.h"
#include "Files/IO/LoadSaveFOpen_Async.h"
#include "Platform/JobManager.h"

namespace {

constexpr int32_t kEventSaveLoad = 72;
// The sources and the archive are the files named, not ones in the default group's folder.
constexpr const char* kNoGroupFolder = "";

// ---- The end of a save (main thread) --------------------------------------------------------

void ReleaseHeld(int32_t id, bool* held) {
    if (!*held) return;
    *held = false;
    if (IBuffer* buffer = GetBufferByIndex(id)) buffer->ReleaseRef();
}

// Lowers every use the save still holds, lets the zip go and builds the event's map (none when
// outMap is null: no event).
int32_t EndSave(VXZipFile* zip, int32_t* outMap) {
    ReleaseHeld(zip->archiveBuffer, &zip->holdsArchive);
    ReleaseHeld(zip->outputBuffer, &zip->holdsOutput);
    for (ZipEntry& e : zip->entries) ReleaseHeld(e.buffer, &e.held);
    if (outMap)
        *outMap = BuildDsMap(2, "id", double(zip->asyncId.load()), nullptr, "status", double(zip->status.load()), nullptr);
    zip->saving = false;
    GC_RemoveFromKeepAlive(zip);
    return kEventSaveLoad;
}

int32_t ZipSave_Ended(HTTP_REQ_CONTEXT* request, void* user, int32_t* outMap) {
    (void)request;
    return EndSave(static_cast<VXZipFile*>(user), outMap);
}

// From a worker: the end runs on the main thread in the next asynchronous step, where the
// keep-alive container and the use counts may be touched.
void PostEnd(VXZipFile* zip) {
    HttpMutexLock lock;
    auto* record = new HTTP_REQ_CONTEXT(nullptr, 0, ZipSave_Ended, nullptr, zip, true);
    record->m_State = eAsync_Finished;
}

// ---- Building and writing (workers) ----------------------------------------------------------

int32_t ZipSave_WriteDone(HTTP_REQ_CONTEXT* request, void* user, int32_t* outMap);

void ZipSave_StartWrite(void* argument) {
    auto* zip = static_cast<VXZipFile*>(argument);
    if (QueueBufferSaveAsync(zip->archiveBuffer, zip->outputPath.c_str(), 0, -1, ZipSave_WriteDone, zip, nullptr,
                             false, kNoGroupFolder) < 0) {
        g_DebugConsole.Output("Couldn't write file: %s\n", zip->outputPath.c_str());
        zip->status = -1;
        PostEnd(zip);
    }
}

// The bytes of a libzip source written to its end, into the buffer; false when unreadable.
bool CopySourceInto(zip_source_t* source, IBuffer* buffer) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_source_stat(source, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > uint64_t(INT32_MAX)) return false;
    if (zip_source_open(source) != 0) return false;
    const auto size = static_cast<int32_t>(st.size);
    buffer->Resize(std::max(size, 1));
    const bool ok = buffer->m_Size >= size && zip_source_read(source, buffer->m_pData, st.size) == zip_int64_t(st.size);
    zip_source_close(source);
    if (ok) {
        buffer->m_UsedSize = size;
        buffer->m_Position = 0;
    }
    return ok;
}

// The archive made in memory from every loaded entry, into the archive buffer.
bool BuildInMemory(VXZipFile* zip, IBuffer* archive) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* memory = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* z = memory ? zip_open_from_source(memory, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (!z) {
        if (memory) zip_source_free(memory);
        g_DebugConsole.Output("Couldn't start creation of zip: %s\n", zip->outputPath.c_str());
        return false;
    }
    zip_source_keep(memory);  // read back after the archive is closed
    for (const ZipEntry& e : zip->entries) {
        IBuffer* buffer = GetBufferByIndex(e.buffer);
        if (!buffer) continue;
        zip_source_t* source =
            zip_source_buffer(z, buffer->m_pData, static_cast<zip_uint64_t>(std::max(buffer->m_UsedSize, 0)), 0);
        if (!source) continue;
        const zip_int64_t index = zip_file_add(z, e.destination.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            continue;
        }
        zip_set_file_compression(z, static_cast<zip_uint64_t>(index), e.level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 static_cast<zip_uint32_t>(e.level));
    }
    bool ok = zip_close(z) == 0;
    if (!ok) zip_discard(z);
    ok = ok && CopySourceInto(memory, archive);
    zip_source_free(memory);
    if (!ok) g_DebugConsole.Output("Couldn't finish creation of zip: %s\n", zip->outputPath.c_str());
    return ok;
}

void ZipSave_BuildArchive(void* argument) {
    auto* zip = static_cast<VXZipFile*>(argument);
    IBuffer* archive = GetBufferByIndex(zip->archiveBuffer);
    if (!archive || !GetBufferByIndex(zip->outputBuffer)) {
        g_DebugConsole.Output("Couldn't save buffers for zip: %s\n", zip->outputPath.c_str());
        zip->status = -1;
    } else if (!BuildInMemory(zip, archive)) {
        zip->status = -1;
    }
    // The sources are in the archive now: their uses end here, the output buffer's with them.
    for (ZipEntry& e : zip->entries) ReleaseHeld(e.buffer, &e.held);
    if (zip->status >= 0) {
        ReleaseHeld(zip->outputBuffer, &zip->holdsOutput);
        if (g_JobManager && g_JobManager->AddJob(ZipSave_StartWrite, zip, -1, nullptr, 0, false) != -1) return;
        g_DebugConsole.Output("Unable to start job to write zip file %s\n", zip->outputPath.c_str());
        zip->status = -1;
    }
    PostEnd(zip);
}

// ---- Completions (main thread) ----------------------------------------------------------------

// The zip a request's (only) file was queued for.
VXZipFile* RequestZip(HTTP_REQ_CONTEXT* request) {
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
    return r->m_pEntries ? static_cast<VXZipFile*>(r->m_pEntries->userData) : nullptr;
}

int32_t ZipSave_FileLoaded(HTTP_REQ_CONTEXT* request, void*, int32_t* outMap) {
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
    VXZipFile* zip = RequestZip(request);
    const BufferAsyncEntry* e = r->m_pEntries;
    if (!e) {
        g_DebugConsole.Output("Couldn't load file <unknown> to add to zip\n");
        return 0;
    }
    if (r->m_Status == 0) {
        if (zip) g_DebugConsole.Output("Couldn't load file: %s to add to zip: %s\n", e->fileName, zip->outputPath.c_str());
        else g_DebugConsole.Output("Couldn't load file: %s to add to zip\n", e->fileName);
        if (zip) zip->status = -1;
    } else if (!GetBufferByIndex(e->bufferId)) {
        g_DebugConsole.Output("Couldn't load file: %s, as buffer %d no longer exists\n", e->fileName, e->bufferId);
        if (zip) zip->status = -1;
    }
    if (!zip || --zip->pendingLoads != 0) return 0;
    if (zip->status >= 0) {
        if (g_JobManager && g_JobManager->AddJob(ZipSave_BuildArchive, zip, -1, nullptr, 0, false) != -1) return 0;
        zip->status = -1;
    }
    return EndSave(zip, outMap);
}

int32_t ZipSave_WriteDone(HTTP_REQ_CONTEXT* request, void*, int32_t* outMap) {
    auto* r = static_cast<ASYNC_SAVE_LOAD_REQ_CONTEXT*>(request);
    VXZipFile* zip = RequestZip(request);
    if (!zip) return 0;
    const BufferAsyncEntry* e = r->m_pEntries;
    const bool exists = GetBufferByIndex(e->bufferId) != nullptr;
    if (r->m_Status == 0) {
        g_DebugConsole.Output("Couldn't write file: %s\n", e->fileName);
        if (!exists) g_DebugConsole.Output("Couldn't write file: %s - buffer %d no longer exists\n", e->fileName, e->bufferId);
        zip->status = -1;
    } else if (!exists) {
        g_DebugConsole.Output("File %s written, but buffer %d no longer exists\n", e->fileName, e->bufferId);
        zip->status = -1;
    }
    return EndSave(zip, outMap);
}

// ---- Built-ins ----------------------------------------------------------------------------------

VXZipFile* ZipArg(const RValue* args, int32_t i) {
    const RValue* v = &args[i];
    if (RValue_Kind(v) == VALUE_OBJECT && v->obj && v->obj->m_objectKind == OBJECT_KIND_ZIP_ARCHIVE)
        return static_cast<VXZipFile*>(v->obj);
    return nullptr;
}

bool IsString(const RValue* args, int32_t i) { return RValue_Kind(&args[i]) == VALUE_STRING; }

} // namespace

VXZipFile::VXZipFile(int32_t compressionLevel) : VXObjectBase(InstanceCapacityHint, VALUE_UNSET), level(compressionLevel) {
    Register(OBJECT_KIND_ZIP_ARCHIVE);
}

VXZipFile::~VXZipFile() {
    for (const ZipEntry& e : entries)
        if (e.buffer >= 0) DestroyBuffer(e.buffer);
    if (archiveBuffer >= 0) DestroyBuffer(archiveBuffer);
    if (outputBuffer >= 0) DestroyBuffer(outputBuffer);
}

void VXZipFile::Free(bool keepMap) {
    VXObjectBase::Free(keepMap);
    delete this;
}

void VXZipFile::ThreadFree(bool keepMap, GCHandBackLists* batch) {
    VXObjectBase::ThreadFree(keepMap, batch);
    delete this;
}

KW_BUILTIN(F_zip_create) {
    (void)self, (void)other;
    int32_t level = argc > 0 ? Arg_GetInt32(args, 0) : 0;
    if (level < 0 || level > 9) {
        g_DebugConsole.Output(
            "zip_create() - compression level must be between 0 and 9 but specified value was %d - reverting to default\n",
            level);
        level = 0;
    }
    RValue_AssignObject(&result, new VXZipFile(level));
}

KW_BUILTIN(F_zip_add_file) {
    (void)self, (void)other;
    if (argc < 3) return RaiseRuntimeError("zip_add_file() - wrong number of arguments passed to function");
    VXZipFile* zip = ZipArg(args, 0);
    if (!zip) return RaiseRuntimeError("zip_add_file() - first argument should be zip file object");
    if (!IsString(args, 1))
        return RaiseRuntimeError("zip_add_file() - second argument should be path to destination location in zip file");
    if (!IsString(args, 2)) return RaiseRuntimeError("zip_add_file() - third argument should be path to source file");
    if (zip->saving)
        return RaiseRuntimeError("zip_add_file() - can't add new file as specified zip file is currently being saved");
    ZipEntry entry;
    entry.destination = Arg_GetString(args, 1);
    entry.source = Arg_GetString(args, 2);
    // Without a level of its own an entry takes the zip's.
    entry.level = argc > 3 ? std::clamp(Arg_GetInt32(args, 3), 0, 9) : zip->level;
    zip->entries.push_back(std::move(entry));
    RValue_AssignReal(&result, 0.0);
}

KW_BUILTIN(F_zip_save) {
    (void)self, (void)other;
    if (IsBufferAsyncGroupOpen())
        return RaiseRuntimeError(
            "zip_save() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
    if (argc != 2) return RaiseRuntimeError("zip_save() - wrong number of arguments passed to function");
    VXZipFile* zip = ZipArg(args, 0);
    if (!zip) return RaiseRuntimeError("zip_save() - first argument should be zip file object");
    if (!IsString(args, 1)) return RaiseRuntimeError("zip_save() - second argument should be output path");
    if (zip->saving)
        return RaiseRuntimeError(
            "zip_save() - can't trigger save as a save of the specified zip file is currently in progress");
    GC_AddToKeepAlive(zip);
    zip->status = 0;
    zip->outputPath = Arg_GetString(args, 1);
    zip->saving = true;
    // Buffers of an earlier save go first.
    if (zip->archiveBuffer >= 0) DestroyBuffer(zip->archiveBuffer);
    if (zip->outputBuffer >= 0) DestroyBuffer(zip->outputBuffer);
    zip->archiveBuffer = CreateBuffer(0, eBuffer_Grow, 1);
    zip->outputBuffer = CreateBuffer(0, eBuffer_Grow, 1);
    IBuffer* archive = GetBufferByIndex(zip->archiveBuffer);
    IBuffer* output = GetBufferByIndex(zip->outputBuffer);
    if (!archive || !output) {
        zip->saving = false;
        GC_RemoveFromKeepAlive(zip);
        return RaiseRuntimeError("zip_save() - couldn't create buffer for output zip");
    }
    for (ZipEntry& e : zip->entries) {
        if (e.buffer >= 0) DestroyBuffer(e.buffer);
        e.buffer = -1;
        e.held = false;
    }
    ++archive->m_RefCount;
    ++output->m_RefCount;
    zip->holdsArchive = zip->holdsOutput = true;
    // Every load is queued before any completes (they run in a later step), so the count is set
    // first and only refusals lower it here.
    zip->pendingLoads = static_cast<int32_t>(zip->entries.size());
    zip->asyncId = -1;
    for (ZipEntry& e : zip->entries) {
        e.buffer = CreateBuffer(0, eBuffer_Grow, 1);
        const int32_t id = e.buffer < 0 ? -1
                                        : QueueBufferLoadAsync(e.buffer, e.source.c_str(), 0, -1, ZipSave_FileLoaded,
                                                               zip, nullptr, false, kNoGroupFolder);
        if (id < 0) {
            --zip->pendingLoads;
            if (e.buffer >= 0) DestroyBuffer(e.buffer);
            e.buffer = -1;
            continue;
        }
        e.held = true;  // the load raised the buffer's use count
        if (zip->asyncId < 0) zip->asyncId = id;
    }
    if (zip->pendingLoads == 0) {
        EndSave(zip, nullptr);
        return RValue_AssignReal(&result, -1.0);
    }
    RValue_AssignReal(&result, double(zip->asyncId.load()));
}
