#include "Files/Base/GC_Main.h"

#include <algorithm>
#include <vector>

#include "Files/Base/VXObjectBase_Class.h"

bool GCEnabled = true;

namespace {
std::vector<VXObjectBase*> g_ContainerStack;
int32_t g_TouchedHint = 0;
int32_t g_AllocGeneration = 0;
} // namespace

void GC_PushContainer(VXObjectBase* object) {
    if (GCEnabled) g_ContainerStack.push_back(object);
}

void GC_PopContainers(uint32_t n) {
    size_t count = g_ContainerStack.size();
    g_ContainerStack.resize(count > n ? count - n : 0);
}

VXObjectBase* GC_CurrentContainer() { return g_ContainerStack.empty() ? nullptr : g_ContainerStack.back(); }

// Generations and remembered sets come with the collector; until then nothing is recorded.
void GC_WriteBarrier(VXObjectBase*, VXObjectBase*) {}

void GC_RaiseTouchedGeneration(VXObjectBase* object) {
    if (object) g_TouchedHint = std::max(g_TouchedHint, object->m_generation);
}

int32_t GC_TouchedGenerationHint() { return g_TouchedHint; }
void GC_ResetTouchedGenerationHint() { g_TouchedHint = 0; }
int32_t GC_CurrentAllocGeneration() { return g_AllocGeneration; }
void GC_SetCurrentAllocGeneration(int32_t generation) { g_AllocGeneration = generation; }

GCContainerScope::GCContainerScope(VXObjectBase* object) : m_pushed(GCEnabled) { GC_PushContainer(object); }
GCContainerScope::~GCContainerScope() {
    if (m_pushed) GC_PopContainers(1);
}
