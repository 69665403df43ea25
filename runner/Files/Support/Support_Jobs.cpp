#include "Files/Support/Support_Jobs.h"

namespace {
bool g_JobManager = false;
}

void JobManager_Create() { g_JobManager = true; }
void JobManager_Destroy() { g_JobManager = false; }
bool JobManager_Exists() { return g_JobManager; }
int64_t JobManager_RunMainThreadJobs(int64_t budget) { return budget < 0 ? 0 : budget; }
