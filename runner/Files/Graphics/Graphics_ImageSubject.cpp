#include "Files/Graphics/Graphics_ImageSubject.h"

#include <utility>

#include "Files/Debug/Debug_Console.h"

namespace {

// Per thread: pages and sprites decode on workers as well as on the main thread.
thread_local std::string t_Subject;

} // namespace

const char* ImageSubject_Get() { return t_Subject.c_str(); }

ImageSubjectScope::ImageSubjectScope(std::string subject) : previous_(std::exchange(t_Subject, std::move(subject))) {}

ImageSubjectScope::~ImageSubjectScope() { t_Subject = std::move(previous_); }

void ImageSubject_Report(const char* text) {
    if (t_Subject.empty()) g_DebugConsole.Output("%s\n", text);
    else g_DebugConsole.Output("%s: %s\n", text, t_Subject.c_str());
}
