#pragma once
// A room's active or deactivated instances, linked through the instances' own room links
// (roomNext, roomPrev): appending and unlinking allocate nothing and search nothing. An instance
// is in at most one such list at a time; one in none has both links null.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Files/Base/Instance_Class.h"

class RoomInstanceList {
public:
    CInstance* first = nullptr;
    CInstance* last = nullptr;
    int32_t count = 0;

    RoomInstanceList() = default;
    RoomInstanceList(const RoomInstanceList&) = delete;
    RoomInstanceList& operator=(const RoomInstanceList&) = delete;

    bool empty() const { return first == nullptr; }
    // The instance must be in no list.
    void Append(CInstance* instance);
    // Takes out an instance known to be in this list (a walk of this list found it).
    void Unlink(CInstance* instance);
    // Takes the instance out when it is in this list; false, changing nothing, when not.
    bool Remove(CInstance* instance);
    // Whether the instance is in this list: a walk back to the head of the list that holds it.
    bool Contains(const CInstance* instance) const;
    // Forgets every instance (their links are cleared); nothing is released.
    void Clear();
    // A copy in list order, for walks whose body may take any instance out of the list.
    std::vector<CInstance*> ToVector() const;
    // The instance at a position from the first, null past the end.
    CInstance* At(int32_t position) const;

    // Walks from first to last. The next instance is read before the current one is handled,
    // so the body may unlink (or release) the current instance; instances the body appends are
    // reached unless it was handling the last one.
    class Iterator {
    public:
        explicit Iterator(CInstance* at) : current_(at), next_(at ? at->roomNext : nullptr) {}
        CInstance* operator*() const { return current_; }
        Iterator& operator++() {
            current_ = next_;
            next_ = current_ ? current_->roomNext : nullptr;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return current_ != other.current_; }

    private:
        CInstance* current_;
        CInstance* next_;
    };
    Iterator begin() const { return Iterator(first); }
    Iterator end() const { return Iterator(nullptr); }
};
