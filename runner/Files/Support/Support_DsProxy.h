#pragma once
// The collected stand-in through which the collector sees the values a data structure holds.
// It sits in the keep-alive container while attached, so it is a root; the structure detaches
// it when cleared, destroyed or freed, and the collector then frees it like any garbage.
#include "Files/Base/VXObjectBase_Class.h"

class DS_GCProxy : public VXObjectBase {
public:
    DS_GCProxy(int32_t dsKind, void* target);
    bool Mark(uint32_t* bitmap, int32_t bitCount) override;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCHandBackLists* batch) override;
    // dsKind becomes -1, the proxy leaves the keep-alive container and forgets its target.
    void DetachTarget();

    int32_t m_dsKind; // DsType, -1 once detached
    void* m_target;
};
