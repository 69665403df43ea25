#include "Files/Code/Code_Error.h"

#include <cstdarg>
#include <cstdio>

#include "Files/Function/Function_Resource.h"

bool ErrorSuppressed = false;
bool ErrorOccurred = false;

void RaiseRuntimeError(const char* format, ...) {
    if (ErrorSuppressed) {
        ErrorOccurred = true;
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (!ErrorSuppressed) ReportScriptError(text);
}

void RaiseRuntimeErrorText(const char* text) { RaiseRuntimeError("%s", text ? text : ""); }

VXKWLException::VXKWLException(const RValue* value) { RValue_CopyInit(&m_value, value); }

VXKWLException::VXKWLException(const VXKWLException& other) { RValue_CopyInit(&m_value, &other.m_value); }

VXKWLException& VXKWLException::operator=(const VXKWLException& other) {
    RValue_Assign(&m_value, &other.m_value);
    return *this;
}

VXKWLException::~VXKWLException() { RValue_Release(&m_value); }
