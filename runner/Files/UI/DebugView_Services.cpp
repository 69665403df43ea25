#include "Files/UI/DebugView_Services.h"

namespace {
DebugViewServices* g_Services = nullptr;
}  // namespace

DebugViewServices* DebugView_Services() { return g_Services; }
void DebugView_InstallServices(DebugViewServices* services) { g_Services = services; }
