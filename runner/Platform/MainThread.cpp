#include "Platform/MainThread.h"

#include "Files/Debug/Debug_Console.h"

static thread_local bool t_IsMainThread = false;

void MarkMainThread() { t_IsMainThread = true; }
bool IsMainThread() { return t_IsMainThread; }

bool CheckMainThread(const char* context) {
    if (t_IsMainThread) return true;
    g_DebugConsole.Output("THREAD SAFETY ERROR, this code can only be executed on the main thread\n%s\n",
                          context ? context : "");
    return false;
}
