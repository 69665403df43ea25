#pragma once
// The collector's hooks that values call: the container stack that tells the write barrier
// which object receives a copied value, the write barrier itself and the touched hint.
#include <cstdint>

class VXObjectBase;

extern bool GCEnabled;

void GC_PushContainer(VXObjectBase* object);
void GC_PopContainers(uint32_t n);
VXObjectBase* GC_CurrentContainer();
// Records that container now references child; either may be null.
void GC_WriteBarrier(VXObjectBase* container, VXObjectBase* child);
// Called when a reference to object is overwritten: the hint becomes at least its generation.
void GC_RaiseTouchedGeneration(VXObjectBase* object);
int32_t GC_TouchedGenerationHint();
void GC_ResetTouchedGenerationHint();
int32_t GC_CurrentAllocGeneration();
void GC_SetCurrentAllocGeneration(int32_t generation);

// RAII form of a push and its pop, for code that writes into a member of `object`.
class GCContainerScope {
public:
    explicit GCContainerScope(VXObjectBase* object);
    ~GCContainerScope();
    GCContainerScope(const GCContainerScope&) = delete;
    GCContainerScope& operator=(const GCContainerScope&) = delete;

private:
    bool m_pushed;
};
