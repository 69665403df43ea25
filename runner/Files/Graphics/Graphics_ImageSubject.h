#pragma once
// What the image decoders on this thread are reading: a file name or an asset ("texture page
// 3"), said by whoever hands them the bytes, so that a refusal message names it. The decoders
// know only bytes.
#include <string>

// The subject of this thread, "" when no caller named one.
const char* ImageSubject_Get();

// Names the subject for its lifetime; the previous one comes back after it.
class ImageSubjectScope {
public:
    explicit ImageSubjectScope(std::string subject);
    ~ImageSubjectScope();
    ImageSubjectScope(const ImageSubjectScope&) = delete;
    ImageSubjectScope& operator=(const ImageSubjectScope&) = delete;

private:
    std::string previous_;
};

// Writes `text` and the subject after it (": <subject>") on one line of the debug console.
void ImageSubject_Report(const char* text);
