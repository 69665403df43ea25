// Text to number and boolean. The binary ("0b") and hexadecimal ("0x") forms take "_" between
// digit groups; decimal integers do too. Parsers never report: their callers do.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_String.h"

bool StrictNumberParsing = false;

namespace {

int DigitValue(char c, int base) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return -1;
    return d < base ? d : -1;
}

// Whether a group after "_" may start with c: decimal and binary groups start with a digit of
// their base; hexadecimal groups with a digit or an upper-case letter A to F.
bool StartsGroup(char c, int base) {
    if (base == 16) return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    return DigitValue(c, base) >= 0;
}

// Reads digits of base into value (wrapping modulo 2^64, as an unsigned read does).
const char* ReadDigits(const char* p, int base, uint64_t* value) {
    int d;
    while ((d = DigitValue(*p, base)) >= 0) {
        *value = *value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        ++p;
    }
    return p;
}

// After the first group: runs of "_", each followed by a further group. The underscores are
// consumed even when no group follows them.
const char* ReadGroups(const char* p, int base, uint64_t* value) {
    while (*p == '_') {
        while (*p == '_') ++p;
        if (!StartsGroup(*p, base)) break;
        p = ReadDigits(p, base, value);
    }
    return p;
}

// The prefixed forms: null when the text has no such prefix; otherwise the end of what was
// read, or the text itself when no digit follows the prefix.
const char* ReadPrefixed(const char* text, uint64_t* value, bool* matched) {
    *matched = false;
    int base = 0;
    if (text[0] == '0' && text[1] == 'b') base = 2;
    else if (text[0] == '0' && text[1] == 'x') base = 16;
    if (!base) return nullptr;
    *matched = true;
    *value = 0;
    const char* start = text + 2;
    if (DigitValue(*start, base) < 0) return text;
    return ReadGroups(ReadDigits(start, base, value), base, value);
}

bool RestIsAllowed(const char* end) { return !StrictNumberParsing || *end == '\0'; }

// Decimal integer read as unsigned 64 bits: white space and a sign as the C library reads them,
// then "_" groups.
const char* ReadDecimalInteger(const char* text, uint64_t* value) {
    char* end = nullptr;
    *value = std::strtoull(text, &end, 10);
    if (end == text) return text;
    // Groups continue the magnitude; a leading minus keeps applying to the whole.
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    bool negative = *p == '-';
    uint64_t magnitude = negative ? (0 - *value) : *value;
    const char* after = ReadGroups(end, 10, &magnitude);
    *value = negative ? (0 - magnitude) : magnitude;
    return after;
}

} // namespace

bool String_ParseNumber(const char* text, double* out) {
    if (!text) return false;
    uint64_t bits = 0;
    bool prefixed = false;
    const char* end = ReadPrefixed(text, &bits, &prefixed);
    if (prefixed) {
        if (end == text) return false;
        *out = static_cast<double>(bits);
        return RestIsAllowed(end);
    }
    char* stop = nullptr;
    double d = std::strtod(text, &stop);
    if (stop == text) {
        // The text form of a reference ("ref <name> <index>") reads back as its number.
        if (std::strncmp(text, "ref ", 4) != 0) return false;
        d = std::strtod(text + 4, &stop);
        if (stop == text + 4) return false;
    }
    *out = d;
    return RestIsAllowed(stop);
}

bool String_ToInt64(const char* text, int64_t* out) {
    if (!text) return false;
    uint64_t value = 0;
    bool prefixed = false;
    const char* end = ReadPrefixed(text, &value, &prefixed);
    if (!prefixed) end = ReadDecimalInteger(text, &value);
    if (end == text) return false;
    *out = static_cast<int64_t>(value);
    return RestIsAllowed(end);
}

// The same forms as 32 bits (the low 32 bits of the 64-bit read); any text left is a failure
// whatever the strict setting.
bool String_ToInt32(const char* text, int32_t* out) {
    if (!text) return false;
    uint64_t value = 0;
    bool prefixed = false;
    const char* end = ReadPrefixed(text, &value, &prefixed);
    if (!prefixed) end = ReadDecimalInteger(text, &value);
    if (end == text || *end != '\0') return false;
    *out = static_cast<int32_t>(static_cast<uint32_t>(value));
    return true;
}

bool String_ToBool(const char* text, bool* out) {
    if (!text) return false;
    double d;
    if (String_ParseNumber(text, &d)) {
        *out = d > 0.5;
        return true;
    }
    if (strcasecmp(text, "true") == 0) {
        *out = true;
        return true;
    }
    if (strcasecmp(text, "false") == 0) {
        *out = false;
        return true;
    }
    return false;
}

double String_ToRealForCompare(const char* text, bool report, bool* failed) {
    double d = 0.0;
    *failed = !String_ParseNumber(text, &d);
    if (*failed) {
        d = 0.0;
        if (report) RaiseRuntimeError("unable to convert string \"%s\" to float", text ? text : "");
    }
    return d;
}

int64_t String_ToInt64ForCompare(const char* text, bool report, bool* failed) {
    int64_t i = 0;
    *failed = !String_ToInt64(text, &i);
    if (*failed) {
        i = 0;
        if (report) RaiseRuntimeError("unable to convert string \"%s\" to int64", text ? text : "");
    }
    return i;
}

bool String_ToBoolForCompare(const char* text, bool report, bool* failed) {
    bool b = false;
    *failed = !String_ToBool(text, &b);
    if (*failed) {
        b = false;
        if (report) RaiseRuntimeError("unable to convert string \"%s\" to bool", text ? text : "");
    }
    return b;
}
