#pragma once
// An array of plain values: {count, items}. Setting the length reallocates to exactly that many
// elements (new ones zeroed); a length of 0 frees them. Indexing is unchecked.
#include <cstdint>
#include <cstring>

#include "Platform/MemoryManager.h"

template <typename T>
class cARRAY_STRUCTURE {
public:
    cARRAY_STRUCTURE() = default;
    cARRAY_STRUCTURE(const cARRAY_STRUCTURE&) = delete;
    cARRAY_STRUCTURE& operator=(const cARRAY_STRUCTURE&) = delete;
    ~cARRAY_STRUCTURE() { SetLength(0); }

    void SetLength(int32_t n) {
        if (n < 0) n = 0;
        if (n == 0) {
            MemoryManager_Free(m_items);
            m_items = nullptr;
            m_count = 0;
            return;
        }
        if (n == m_count) return;
        T* grown = static_cast<T*>(
            MemoryManager_Realloc(m_items, size_t(n) * sizeof(T), "Files/Platform/cARRAY_STRUCTURE", 20, false));
        if (!grown) return; // the allocation error was reported; keep what we had
        if (n > m_count) std::memset(static_cast<void*>(grown + m_count), 0, size_t(n - m_count) * sizeof(T));
        m_items = grown;
        m_count = n;
    }

    int32_t Length() const { return m_count; }
    T& operator[](int32_t i) { return m_items[i]; }
    const T& operator[](int32_t i) const { return m_items[i]; }
    T* Data() { return m_items; }

private:
    int32_t m_count = 0;
    T* m_items = nullptr;
};
