#include "Files/Code/Code_Nursery.h"

#include <cstdint>

#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

namespace {

constexpr const char* kTag = "Platform/MemoryManager";

// Overflow blocks start with a link to the previous one.
struct OverflowBlock {
    OverflowBlock* next;
};

Mutex g_NurseryMutex;
uint8_t* g_MainBlock = nullptr;
size_t g_MainSize = 0;
size_t g_Nominal = 0;
uint8_t* g_Position = nullptr;
size_t g_Free = 0;
void* g_Last = nullptr;
OverflowBlock* g_Overflow = nullptr;

struct NurseryLock {
    NurseryLock() {
        g_NurseryMutex.Init("NurseryMutex");
        g_NurseryMutex.Lock();
    }
    ~NurseryLock() { g_NurseryMutex.Unlock(); }
};

} // namespace

void* Nursery_Alloc(size_t n) {
    NurseryLock lock;
    n = (n + 7) & ~static_cast<size_t>(7);
    if (g_Free < n) {
        size_t grown = g_Nominal * 3 / 2;
        size_t wanted = n * 3 / 2;
        g_Nominal = grown > wanted ? grown : wanted;
        auto* block = static_cast<OverflowBlock*>(
            MemoryManager_Alloc(sizeof(OverflowBlock) + g_Nominal, kTag, __LINE__, true));
        if (!block) return nullptr;
        block->next = g_Overflow;
        g_Overflow = block;
        g_Position = reinterpret_cast<uint8_t*>(block + 1);
        g_Free = g_Nominal;
    }
    void* p = g_Position;
    g_Position += n;
    g_Free -= n;
    g_Last = p;
    return p;
}

void Nursery_ReleaseLast(void* p) {
    NurseryLock lock;
    if (!p || p != g_Last) return;
    g_Free += static_cast<size_t>(g_Position - static_cast<uint8_t*>(p));
    g_Position = static_cast<uint8_t*>(p);
    g_Last = nullptr;
}

void Nursery_Reset() {
    NurseryLock lock;
    while (OverflowBlock* block = g_Overflow) {
        g_Overflow = block->next;
        MemoryManager_Free(block);
    }
    if (g_MainSize != g_Nominal) {
        MemoryManager_Free(g_MainBlock);
        g_MainBlock = g_Nominal ? static_cast<uint8_t*>(MemoryManager_Alloc(g_Nominal, kTag, __LINE__, false)) : nullptr;
        g_MainSize = g_MainBlock ? g_Nominal : 0;
    }
    g_Position = g_MainBlock;
    g_Free = g_MainSize;
    g_Last = nullptr;
}
