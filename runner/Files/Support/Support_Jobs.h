#pragma once
// Stand-in for the job manager until it lands: it exists once made, has no workers and no
// main-thread jobs, so the whole budget is left over.
#include <cstdint>

void JobManager_Create();
void JobManager_Destroy();
bool JobManager_Exists();
// Runs queued main-thread jobs until the budget is spent; returns the budget left (>= 0).
int64_t JobManager_RunMainThreadJobs(int64_t budgetMicroseconds);
