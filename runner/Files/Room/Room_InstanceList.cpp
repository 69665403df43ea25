#include "Files/Room/Room_InstanceList.h"

void RoomInstanceList::Append(CInstance* instance) {
    instance->roomNext = nullptr;
    instance->roomPrev = last;
    (last ? last->roomNext : first) = instance;
    last = instance;
    ++count;
}

void RoomInstanceList::Unlink(CInstance* instance) {
    (instance->roomPrev ? instance->roomPrev->roomNext : first) = instance->roomNext;
    (instance->roomNext ? instance->roomNext->roomPrev : last) = instance->roomPrev;
    instance->roomNext = instance->roomPrev = nullptr;
    --count;
}

bool RoomInstanceList::Remove(CInstance* instance) {
    if (!Contains(instance)) return false;
    Unlink(instance);
    return true;
}

bool RoomInstanceList::Contains(const CInstance* instance) const {
    if (!instance || !first) return false;
    const CInstance* head = instance;
    while (head->roomPrev) head = head->roomPrev;
    return head == first;
}

void RoomInstanceList::Clear() {
    for (CInstance* i : *this) i->roomNext = i->roomPrev = nullptr;
    first = last = nullptr;
    count = 0;
}

std::vector<CInstance*> RoomInstanceList::ToVector() const {
    std::vector<CInstance*> out;
    out.reserve(static_cast<size_t>(count));
    for (CInstance* i : *this) out.push_back(i);
    return out;
}

CInstance* RoomInstanceList::At(int32_t position) const {
    if (position < 0) return nullptr;
    CInstance* i = first;
    for (; i && position > 0; --position) i = i->roomNext;
    return i;
}
