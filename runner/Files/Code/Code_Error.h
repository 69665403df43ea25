#pragma once
// Runtime errors of the script runtime and the built-ins. Every error goes through
// RaiseRuntimeError, which throws the script exception unless errors are suppressed, in which
// case it only sets ErrorOccurred and the caller goes on with a neutral value.

extern bool ErrorSuppressed;
extern bool ErrorOccurred;

// Formats into 1024 bytes (at most 1023 characters) and hands the text to ReportScriptError.
void RaiseRuntimeError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same with the text passed through "%s", so percent signs survive.
void RaiseRuntimeErrorText(const char* text);

#include "Files/Code/Code_RValue.h"

// The script exception thrown through the native exception mechanism. It carries one value,
// copied with a reference added when the exception object is copied.
class VXKWLException {
public:
    explicit VXKWLException(const RValue* value);
    VXKWLException(const VXKWLException& other);
    VXKWLException& operator=(const VXKWLException& other);
    ~VXKWLException();

    RValue m_value;
};
