#pragma once
// The runner interface: the table of 100 entries (800 bytes) that a native extension's
// VXExtensionInitialise receives, in a fixed order shared with separately built libraries.
// Entries 54 and 55 are data pointers, all others functions. Extensions may call entries from
// their own threads: entries that touch data structures take the DsMutex, the buffer-content
// entries 51 and 52 wait for g_pBufferMutex (so for the end of the current frame).
#include <cstddef>
#include <cstdint>

struct RValue;
class CInstance;
class IBuffer;
class Mutex;
struct HTTP_REQ_CONTEXT;

using VXHttpProcess = int32_t (*)(HTTP_REQ_CONTEXT* request, void* user, int32_t* outMap);
using VXHttpFinish = void (*)(HTTP_REQ_CONTEXT* request);

struct VXRunnerInterface {
    void (*ConsoleOutput)(const char* format, ...);                                          // 0
    void (*OutputText)(const char* format, ...);                                             // 1
    int32_t (*ShowMessageBox)(const char* text);                                             // 2
    void (*RaiseError)(const char* format, ...);                                             // 3
    void* (*Alloc)(size_t size);                                                             // 4
    void* (*Realloc)(void* block, size_t size);                                              // 5
    void (*Free)(void* block);                                                               // 6
    char* (*DuplicateText)(const char* text);                                                // 7
    bool (*ArgBool)(const RValue* args, int32_t index);                                      // 8
    float (*ArgFloat)(const RValue* args, int32_t index);                                    // 9
    double (*ArgReal)(const RValue* args, int32_t index);                                    // 10
    int32_t (*ArgInt32)(const RValue* args, int32_t index);                                  // 11
    uint32_t (*ArgUInt32)(const RValue* args, int32_t index);                                // 12
    int64_t (*ArgNumber)(const RValue* args, int32_t index);                                 // 13
    void* (*ArgPointer)(const RValue* args, int32_t index);                                  // 14
    int64_t (*ArgNumberOrPointer)(const RValue* args, int32_t index);                        // 15
    const char* (*ArgString)(const RValue* args, int32_t index);                             // 16
    bool (*ValueToBool)(const RValue* value);                                                // 17
    double (*ValueToReal)(const RValue* value);                                              // 18
    void* (*ValueToPointer)(const RValue* value);                                            // 19
    int64_t (*ValueToInt64)(const RValue* value);                                            // 20
    int32_t (*ValueToInt32)(const RValue* value);                                            // 21
    int32_t (*ValueToHash32)(const RValue* value);                                           // 22
    void (*WriteIndexed)(RValue* target, const RValue* value, CInstance* self, int32_t index); // 23
    void (*ReadIndexed)(RValue* out, RValue* source, CInstance* self, int32_t index);         // 24
    void (*CopyValue)(RValue* target, const RValue* source);                                 // 25
    int32_t (*ValueKind)(const RValue* value);                                               // 26
    int32_t (*FreeValue)(RValue* value);                                                     // 27
    void (*SetString)(RValue* value, const char* text);                                      // 28
    void (*ArrayFromReals)(RValue* out, int32_t count, const uint64_t* words);               // 29
    int32_t (*ScriptFindId)(const char* name);                                               // 30
    bool (*ScriptExecute)(int32_t id, CInstance* self, CInstance* other, int32_t argc, RValue* result,
                          RValue* args);                                                     // 31
    bool (*FunctionFind)(const char* name, int32_t* id);                                     // 32
    void (*HttpGet)(const char* url, VXHttpProcess process, VXHttpFinish finish, void* user); // 33
    void (*HttpPost)(const char* url, const char* body, VXHttpProcess process, VXHttpFinish finish,
                     void* user);                                                            // 34
    void (*HttpRequest)(const char* url, const char* method, const char* headers, const char* body,
                        VXHttpProcess process, VXHttpFinish finish, void* user, int32_t flag); // 35
    int32_t (*SpriteLoadProcess)(HTTP_REQ_CONTEXT* request, void* record, int32_t* outMap);  // 36
    void (*SpriteLoadFinish)(HTTP_REQ_CONTEXT* request);                                     // 37
    void* (*SpriteLoadCreate)(int32_t* sprite, int32_t xOrigin, int32_t yOrigin, int32_t images,
                              int32_t flags);                                                // 38
    int64_t (*TimeMicroseconds)();                                                           // 39
    void (*Sleep)(int64_t microseconds);                                                     // 40
    Mutex* (*MutexCreate)(const char* name);                                                 // 41
    void (*MutexDestroy)(Mutex* lock);                                                       // 42
    void (*MutexLock)(Mutex* lock);                                                          // 43
    void (*MutexUnlock)(Mutex* lock);                                                        // 44
    HTTP_REQ_CONTEXT* (*CreateAsyncEvent)(int32_t map, int32_t event);                      // 45
    void (*PostAsyncEvent)(int32_t map, int32_t buffer, int32_t event);                      // 46
    int32_t (*BuildDsMap)(int32_t count, ...);                                               // 47
    bool (*DsMapAddReal)(int32_t map, const char* key, double value);                        // 48
    bool (*DsMapAddString)(int32_t map, const char* key, const char* value);                 // 49
    bool (*DsMapAddInt64)(int32_t map, const char* key, int64_t value);                      // 50
    bool (*BufferGetContent)(int32_t buffer, void** data, int32_t* size);                    // 51
    int32_t (*BufferSetContent)(int32_t buffer, int32_t offset, const void* data, int32_t size, bool grow,
                                bool wrap);                                                  // 52
    int32_t (*CreateBuffer)(int32_t size, int32_t kind, int32_t alignment);                  // 53
    const void* extensionState;                                                              // 54
    const volatile void* nextHttpId;                                                         // 55
    int32_t (*DsListCreate)();                                                               // 56
    void (*DsMapAddList)(int32_t map, const char* key, int32_t list);                        // 57
    void (*DsListAddMap)(int32_t list, int32_t map);                                         // 58
    void (*DsMapClear)(int32_t map);                                                         // 59
    void (*DsListClear)(int32_t list);                                                       // 60
    bool (*FileExistsInBundle)(const char* name);                                            // 61
    bool (*ResolveBundlePath)(char* out, int32_t size, const char* name);                    // 62
    bool (*FileExistsInSaveArea)(const char* name);                                          // 63
    bool (*ResolveSavePath)(char* out, int32_t size, const char* name);                      // 64
    bool (*Base64Encode)(const void* data, size_t length, char* out, size_t outSize);        // 65
    void (*DsListAddInt64)(int32_t list, int64_t value);                                     // 66
    bool (*AllowReadFile)(const char* path);                                                 // 67
    bool (*AllowReadDirectory)(const char* path);                                            // 68
    bool (*AllowWriteFile)(const char* path);                                                // 69
    bool (*AllowWriteDirectory)(const char* path);                                           // 70
    const char* (*KindName)(const RValue* value);                                            // 71
    void (*DsMapAddBool)(int32_t map, const char* key, bool value);                          // 72
    void (*DsMapAddValue)(int32_t map, const char* key, const RValue* value);                // 73
    void (*DsMapDestroy)(int32_t map);                                                       // 74
    void (*StructCreate)(RValue* out);                                                       // 75
    void (*StructAddBool)(RValue* target, const char* name, bool value);                     // 76
    void (*StructAddReal)(RValue* target, const char* name, double value);                   // 77
    void (*StructAddInt)(RValue* target, const char* name, int32_t value);                   // 78
    void (*StructAddValue)(RValue* target, const char* name, const RValue* value);           // 79
    void (*StructAddString)(RValue* target, const char* name, const char* value);            // 80
    bool (*IsReadFileAllowed)(const char* path);                                             // 81
    bool (*IsWritePathAllowed)(const char* path);                                            // 82
    void (*AllowReadPath)(const char* path, bool exact);                                     // 83
    bool (*DirectoryExists)(const char* path);                                               // 84
    IBuffer* (*BufferGet)(int32_t buffer);                                                   // 85
    int32_t (*BufferTell)(IBuffer* buffer);                                                  // 86
    void* (*BufferGetAddress)(IBuffer* buffer);                                              // 87
    const char* (*SavePrefix)();                                                             // 88
    void (*StructAddInt32)(RValue* target, const char* name, int32_t value);                 // 89
    void (*StructAddInt64)(RValue* target, const char* name, int64_t value);                 // 90
    RValue* (*StructGetMember)(RValue* target, const char* name);                            // 91
    int32_t (*StructGetKeys)(RValue* target, const char** names, int32_t* count);            // 92
    RValue* (*ArgGetStruct)(RValue* args, int32_t index);                                    // 93
    void (*ExtensionOptionValue)(RValue* out, const char* package, const char* option);      // 94
    const char* (*ExtensionOptionString)(const char* package, const char* option);           // 95
    double (*ExtensionOptionReal)(const char* package, const char* option);                  // 96
    bool (*HeaderFlag16)();                                                                  // 97
    int32_t (*ArrayLength)(const RValue* value);                                             // 98
    const char* (*ExtensionVersion)(const char* package);                                    // 99
};
static_assert(sizeof(VXRunnerInterface) == 800, "the runner interface is 100 slots of 8 bytes");

// Fills the table; every entry is set.
void RunnerInterface_Fill(VXRunnerInterface* table);
// Calls a library's VXExtensionInitialise with a fresh table and its size.
void RunnerInterface_CallEntry(void* entry);
