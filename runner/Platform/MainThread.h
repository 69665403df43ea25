#pragma once
// The main thread carries a thread-local mark; code that must only run there tests it.

void MarkMainThread();
bool IsMainThread();
// Prints the thread-safety message (with the context text) when called off the main thread;
// returns whether the caller is on the main thread. Never stops the caller.
bool CheckMainThread(const char* context);
