#pragma once
// An array of pointers to memory blocks: {count, items}. Setting a length above 0 reallocates
// to exactly that many entries; a length of 0 frees every entry that the memory manager handed
// out and then the array, so that pointers into the game data file are never freed.
#include <cstdint>
#include <cstring>

#include "Platform/MemoryManager.h"

template <typename T>
class cARRAY_MEMORY;

template <typename T>
class cARRAY_MEMORY<T*> {
public:
    cARRAY_MEMORY() = default;
    cARRAY_MEMORY(const cARRAY_MEMORY&) = delete;
    cARRAY_MEMORY& operator=(const cARRAY_MEMORY&) = delete;
    ~cARRAY_MEMORY() { SetLength(0); }

    void SetLength(int32_t n) {
        if (n <= 0) {
            for (int32_t i = 0; i < m_count; ++i)
                if (m_items[i] && MemoryManager_IsOwnBlock(m_items[i])) MemoryManager_Free(m_items[i]);
            MemoryManager_Free(m_items);
            m_items = nullptr;
            m_count = 0;
            return;
        }
        if (n == m_count) return;
        T** grown = static_cast<T**>(
            MemoryManager_Realloc(m_items, size_t(n) * sizeof(T*), "Files/Platform/cARRAY_MEMORY", 25, false));
        if (!grown) return;
        if (n > m_count) std::memset(static_cast<void*>(grown + m_count), 0, size_t(n - m_count) * sizeof(T*));
        m_items = grown;
        m_count = n;
    }

    int32_t Length() const { return m_count; }
    T*& operator[](int32_t i) { return m_items[i]; }
    T* operator[](int32_t i) const { return m_items[i]; }

private:
    int32_t m_count = 0;
    T** m_items = nullptr;
};
