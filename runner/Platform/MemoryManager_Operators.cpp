// The program's global allocation operators: all runner memory goes through the memory
// manager. Linked only into the runner executable, so tests keep the C++ runtime's own.
#include <cstddef>
#include <new>

#include "Platform/MemoryManager.h"

// The manager answers null for 0 bytes, but every new must give a distinct pointer.
static std::size_t AtLeastOne(std::size_t size) {
    return size != 0 ? size : 1;
}

static void* NewOrThrow(std::size_t size) {
    // GlobalNew raises the script error itself; it only answers null while errors are
    // suppressed, and new must still not return null then.
    void* block = GlobalNew(AtLeastOne(size));
    if (!block) throw std::bad_alloc();
    return block;
}

static void* NewNoThrow(std::size_t size) noexcept {
    try {
        return Runtime_AllocNoThrow(AtLeastOne(size));
    } catch (...) {
        return nullptr;
    }
}

static void* NewAlignedOrThrow(std::size_t size, std::align_val_t alignment) {
    void* block =
        MemoryManager_AllocAligned(AtLeastOne(size), static_cast<std::size_t>(alignment), "GlobalNew", 0);
    if (!block) throw std::bad_alloc();
    return block;
}

static void* NewAlignedNoThrow(std::size_t size, std::align_val_t alignment) noexcept {
    return MemoryManager_AllocAligned(AtLeastOne(size), static_cast<std::size_t>(alignment), "GlobalNew", 0);
}

void* operator new(std::size_t size) {
    return NewOrThrow(size);
}
void* operator new[](std::size_t size) {
    return NewOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return NewNoThrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return NewNoThrow(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return NewAlignedOrThrow(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return NewAlignedOrThrow(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return NewAlignedNoThrow(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return NewAlignedNoThrow(size, alignment);
}

// MemoryManager_Free recognises pool, header and marked aligned blocks alike, so every
// delete form is the same call.
void operator delete(void* block) noexcept {
    GlobalDelete(block);
}
void operator delete[](void* block) noexcept {
    GlobalDelete(block);
}
void operator delete(void* block, std::size_t) noexcept {
    GlobalDelete(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    GlobalDelete(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    GlobalDelete(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    GlobalDelete(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
    GlobalDelete(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    GlobalDelete(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    GlobalDelete(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    GlobalDelete(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    GlobalDelete(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    GlobalDelete(block);
}
