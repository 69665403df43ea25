#pragma once
// Pointer arrays: a length and storage of that many element pointers from the memory manager.
// The plain form only forgets its elements; cOwningArrayDelete deletes them and
// cOwningArrayFree frees them through the memory manager. Indexing is unchecked: callers keep
// their indices below the length.
#include <cstdint>
#include <cstring>

#include "Platform/MemoryManager.h"

template <typename T>
class cArray;

template <typename T>
class cArray<T*> {
public:
    cArray() = default;
    explicit cArray(int64_t length) { SetLength(length); }
    cArray(const cArray&) = delete;
    cArray& operator=(const cArray&) = delete;
    virtual ~cArray() { Clear(); }

    // Releases element i (the owning forms delete or free it) and nulls its slot; false when
    // i is outside the array or there is no storage.
    virtual bool Release(int64_t i) {
        if (i < 0 || i >= m_length || !m_items) return false;
        m_items[i] = nullptr;
        return true;
    }

    void Clear() {
        if (m_length == 0) return;
        for (int64_t i = 0; i < m_length; ++i) Release(i);
        MemoryManager_Free(m_items);
        m_items = nullptr;
        m_length = 0;
    }

    void SetLength(int64_t n) {
        if (n < 0) n = 0;
        if (n == m_length) return;
        for (int64_t i = n; i < m_length; ++i) Release(i);
        if (n == 0) {
            MemoryManager_Free(m_items);
            m_items = nullptr;
        } else {
            T** grown = static_cast<T**>(
                MemoryManager_Realloc(m_items, size_t(n) * sizeof(T*), "Files/Platform/cArray", 64, false));
            if (!grown) return;  // the allocation error was reported; keep what we had
            m_items = grown;
            if (n > m_length) std::memset(m_items + m_length, 0, size_t(n - m_length) * sizeof(T*));
        }
        m_length = n;
    }

    int64_t Length() const { return m_length; }
    T*& operator[](int64_t i) { return m_items[i]; }
    T* operator[](int64_t i) const { return m_items[i]; }
    T** Data() { return m_items; }

protected:
    int64_t m_length = 0;
    T** m_items = nullptr;
};

template <typename T>
class cOwningArrayDelete;

template <typename T>
class cOwningArrayDelete<T*> : public cArray<T*> {
public:
    using cArray<T*>::cArray;
    // Clears through this class's Release before the base destructor runs.
    ~cOwningArrayDelete() override { this->Clear(); }
    bool Release(int64_t i) override {
        if (i < 0 || i >= this->m_length || !this->m_items) return false;
        delete this->m_items[i];
        this->m_items[i] = nullptr;
        return true;
    }
};

template <typename T>
class cOwningArrayFree;

template <typename T>
class cOwningArrayFree<T*> : public cArray<T*> {
public:
    using cArray<T*>::cArray;
    ~cOwningArrayFree() override { this->Clear(); }
    bool Release(int64_t i) override {
        if (i < 0 || i >= this->m_length || !this->m_items) return false;
        if (this->m_items[i]) MemoryManager_Free(this->m_items[i]);
        this->m_items[i] = nullptr;
        return true;
    }
};
