#include "Files/Buffer/Buffer_Manager.h"

#include <memory>
#include <mutex>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Error.h"
#include "Files/Run/Run_Main.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

// The table is replaced as a whole when it grows, so that a lookup on another thread reads
// either the old or the new table, never one half-copied. Replaced tables are kept until
// FreeAllBuffers: a reader may still hold one.
namespace {

struct BufferTable {
    explicit BufferTable(int32_t n) : count(n), slots(new std::atomic<IBuffer*>[static_cast<size_t>(n)]) {
        for (int32_t i = 0; i < n; ++i)
            slots[i].store(nullptr, std::memory_order_relaxed);
    }
    int32_t count;
    std::unique_ptr<std::atomic<IBuffer*>[]> slots;
};

std::atomic<BufferTable*> g_Buffers{nullptr};
std::vector<BufferTable*> g_RetiredTables;
Mutex g_BufferAlloc;

// Marks a slot whose buffer is still being made; never handed out.
char g_PlaceholderMark;
IBuffer* const kPlaceholder = reinterpret_cast<IBuffer*>(&g_PlaceholderMark);

// The lowest free slot, holding the placeholder; grows the table (32 slots first, then double).
int32_t TakeSlot() {
    BufferAllocLock lock;
    BufferTable* table = g_Buffers.load(std::memory_order_acquire);
    const int32_t count = table ? table->count : 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!table->slots[i].load(std::memory_order_relaxed)) {
            table->slots[i].store(kPlaceholder, std::memory_order_release);
            return i;
        }
    }
    if (count > INT32_MAX / 2) return -1;
    BufferTable* grown = new BufferTable(count ? count * 2 : 32);
    for (int32_t i = 0; i < count; ++i)
        grown->slots[i].store(table->slots[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
    grown->slots[count].store(kPlaceholder, std::memory_order_relaxed);
    g_Buffers.store(grown, std::memory_order_release);
    g_BufferSlots.store(grown->count, std::memory_order_release);
    if (table) g_RetiredTables.push_back(table);
    return count;
}

void FillSlot(int32_t id, IBuffer* buffer) {
    BufferAllocLock lock;
    g_Buffers.load(std::memory_order_acquire)->slots[id].store(buffer, std::memory_order_release);
}

bool ValidKind(int32_t kind) {
    return kind >= eBuffer_Fixed && kind <= eBuffer_VBuffer;
}

void RaiseUnknownKind() {
    RaiseRuntimeError("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, "
                      "buffer_fast, buffer_vbuffer");
}

} // namespace

std::atomic<int32_t> g_BufferSlots{0};

BufferAllocLock::BufferAllocLock() {
    g_BufferAlloc.Lock();
}
BufferAllocLock::~BufferAllocLock() {
    g_BufferAlloc.Unlock();
}

int32_t CreateBuffer(int32_t size, int32_t kind, int32_t alignment) {
    if (!ValidKind(kind)) {
        RaiseUnknownKind();
        return -1;
    }
    int32_t id = TakeSlot();
    if (id < 0) return -1;
    IBuffer* buffer = kind == eBuffer_Fast ? static_cast<IBuffer*>(new Buffer_Fast(size, kind, alignment))
                                           : new Buffer_Standard(size, kind, alignment);
    FillSlot(id, buffer);
    return id;
}

int32_t CreateBufferFromMemory(void* bytes, int32_t size, bool owns, int32_t kind, int32_t alignment) {
    if (!ValidKind(kind)) {
        if (owns) MemoryManager_Free(bytes);
        RaiseUnknownKind();
        return -1;
    }
    int32_t id = TakeSlot();
    if (id < 0) {
        if (owns) MemoryManager_Free(bytes);
        return -1;
    }
    IBuffer* buffer;
    if (kind == eBuffer_Fast) {
        buffer = new Buffer_Fast(size, kind, alignment);
        buffer->WriteBlock(1, bytes, buffer->m_Size);
        if (owns) MemoryManager_Free(bytes);
    } else {
        buffer = new Buffer_Standard();
        buffer->InitFromMemory(bytes, size, kind, alignment, owns);
        buffer->m_UsedSize = buffer->m_Size;
    }
    FillSlot(id, buffer);
    return id;
}

int32_t AddBuffer(IBuffer* buffer) {
    int32_t id = TakeSlot();
    if (id < 0) {
        delete buffer;
        return -1;
    }
    FillSlot(id, buffer);
    return id;
}

IBuffer* GetBufferByIndex(int32_t id) {
    BufferTable* table = g_Buffers.load(std::memory_order_acquire);
    if (!table || id < 0 || id >= table->count) return nullptr;
    IBuffer* buffer = table->slots[id].load(std::memory_order_acquire);
    return buffer == kPlaceholder ? nullptr : buffer;
}

void DestroyBuffer(int32_t id) {
    BufferAllocLock lock;
    BufferTable* table = g_Buffers.load(std::memory_order_acquire);
    if (!table || id < 0 || id >= table->count) return;
    IBuffer* buffer = table->slots[id].load(std::memory_order_acquire);
    if (!buffer || buffer == kPlaceholder) return;
    table->slots[id].store(nullptr, std::memory_order_release);
    delete buffer;
}

void FreeAllBuffers() {
    BufferTable* table = g_Buffers.load(std::memory_order_acquire);
    for (int32_t i = 0; table && i < table->count; ++i) {
        IBuffer* buffer = table->slots[i].exchange(nullptr, std::memory_order_acq_rel);
        if (buffer && buffer != kPlaceholder) delete buffer;
    }
    for (BufferTable* old : g_RetiredTables)
        delete old;
    g_RetiredTables.clear();
}

int32_t Buffer_CountLive(int32_t* highestId, int32_t* slotCount) {
    BufferTable* table = g_Buffers.load(std::memory_order_acquire);
    const int32_t count = table ? table->count : 0;
    int32_t live = 0, highest = -1;
    for (int32_t i = 0; i < count; ++i) {
        if (GetBufferByIndex(i)) {
            ++live;
            highest = i;
        }
    }
    if (highestId) *highestId = highest;
    if (slotCount) *slotCount = count;
    return live;
}

int WriteBufferBlock(int32_t id, const void* bytes, int32_t count) {
    IBuffer* buffer = GetBufferByIndex(id);
    if (!buffer) {
        RaiseRuntimeError("Illegal Buffer Index %d", id);
        return -1;
    }
    return buffer->WriteBlock(1, bytes, count);
}

int Fast_buffer_write(int32_t id, int32_t type, RValue* value) {
    IBuffer* buffer = GetBufferByIndex(id);
    if (!buffer) {
        RaiseRuntimeError("Illegal Buffer Index %d", id);
        return -1;
    }
    return buffer->Write(type, value);
}

Mutex* Buffers_FrameMutex() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!g_pBufferMutex) g_pBufferMutex = new Mutex("g_pBufferMutex");
    });
    return g_pBufferMutex;
}

void Buffers_CreateLocks() {
    g_BufferAlloc.Init("Buffer_Alloc");
    Buffers_FrameMutex();
}
