#include "Files/Code/Code_Convert.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"

namespace {

// Decimal digits of d (d > 0) and the position k of the decimal point relative to the first digit.
int32_t Digits(double d, int32_t n, char* digits, int32_t* k) {
    char text[160];
    std::to_chars_result r = n > 0 ? std::to_chars(text, text + sizeof text, d, std::chars_format::scientific, n - 1)
                                   : std::to_chars(text, text + sizeof text, d, std::chars_format::scientific);
    *r.ptr = '\0';
    // text is "D[.DDD]e[+-]XX"
    int32_t count = 0;
    const char* p = text;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits[count++] = *p;
    int32_t exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    while (count > 1 && digits[count - 1] == '0') --count; // significant digits only
    digits[count] = '\0';
    *k = exponent + 1;
    return count;
}

void SetText(RValue* out, const char* text) {
    RValue_Release(out);
    out->flags = 0;
    RValue_InitUndefined(out);
    RValue_SetString(out, text);
}

int32_t NumberToString(RValue* out, double d) {
    char buffer[256];
    if (std::isnan(d)) SetText(out, "NaN");
    else if (std::isinf(d)) SetText(out, d < 0 ? "-Infinity" : "Infinity");
    else if (d == 0.0) SetText(out, "0");
    else SetText(out, NumberToText(buffer, d, 0, sizeof buffer) ? buffer : "");
    return CONVERT_DONE;
}

// The object's "toString" through its prototype chain, when it is a method.
int32_t ObjectToString(RValue* out, const RValue* v) {
    VXObjectBase* object = v->obj;
    if (!object) {
        SetText(out, "null");
        return CONVERT_DONE;
    }
    for (VXObjectBase* o = object; o; o = o->m_prototype) {
        RValue* member = VXObjectBase_FindNamedMember(o, "toString");
        if (!member) continue;
        if (RValue_Kind(member) != VALUE_OBJECT || !member->obj || !member->obj->IsMethod()) break;
        auto* method = static_cast<CScriptRef*>(member->obj);
        RValue result;
        result.flags = 0;
        RValue_InitUndefined(&result);
        struct Release {
            RValue* r;
            ~Release() { RValue_Release(r); }
        } release{&result};
        CInstance* self = reinterpret_cast<CInstance*>(
            RValue_Kind(&method->m_boundSelf) == VALUE_OBJECT && method->m_boundSelf.obj ? method->m_boundSelf.obj : object);
        if (Method_Invoke(self, reinterpret_cast<CInstance*>(object), &result, method, 0, nullptr) == 2) return 2;
        if (RValue_Kind(&result) == VALUE_OBJECT || RValue_Kind(&result) == VALUE_ARRAY) break;
        return F_JS_ToString(out, &result);
    }
    return CONVERT_FAILED;
}

} // namespace

char* NumberToText(char* buffer, double d, int32_t digits, int32_t size) {
    int32_t n = digits > 0 ? digits : 0;
    if (size < n + 10) return nullptr;
    if (std::isnan(d)) return std::strcpy(buffer, "NaN") + 3;
    if (std::isinf(d)) {
        std::strcpy(buffer, d < 0 ? "-Infinity" : "Infinity");
        return buffer + std::strlen(buffer);
    }
    if (d == 0.0) {
        std::strcpy(buffer, std::signbit(d) ? "-0" : "0");
        return buffer + std::strlen(buffer);
    }
    char text[160];
    int32_t k = 0;
    // Beyond 120 significant digits the text would only add zeros of the exact expansion.
    int32_t m = Digits(std::fabs(d), n < 120 ? n : 120, text, &k);
    if (size < m + 6) return nullptr;
    char* p = buffer;
    char* end = buffer + size - 1;
    auto put = [&](char c) {
        if (p < end) *p++ = c;
    };
    if (d < 0) put('-');
    if (k < -5 || k > m + 20) {
        put(text[0]);
        if (m > 1) {
            put('.');
            for (int32_t i = 1; i < m; ++i) put(text[i]);
        }
        put('e');
        put(k - 1 >= 0 ? '+' : '-');
        char exp[16];
        std::snprintf(exp, sizeof exp, "%d", k - 1 >= 0 ? k - 1 : 1 - k);
        for (char* e = exp; *e; ++e) put(*e);
    } else if (k > 0) {
        for (int32_t i = 0; i < m; ++i) {
            if (i == k) put('.');
            put(text[i]);
        }
        for (int32_t i = m; i < k; ++i) put('0');
    } else {
        put('0');
        put('.');
        for (int32_t i = 0; i < -k; ++i) put('0');
        for (int32_t i = 0; i < m; ++i) put(text[i]);
    }
    *p = '\0';
    return p;
}

int32_t F_JS_ToString(RValue* out, const RValue* v) {
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
        return NumberToString(out, v->real);
    case VALUE_INT32:
    case VALUE_REF:
        return NumberToString(out, v->v32);
    case VALUE_INT64:
        return NumberToString(out, static_cast<double>(v->v64));
    case VALUE_STRING:
        if (out != v) {
            RValue_Release(out);
            RValue_Copy(out, v);
        }
        return CONVERT_DONE;
    case VALUE_UNDEFINED:
        SetText(out, "undefined");
        return CONVERT_DONE;
    case VALUE_NULL:
        SetText(out, "null");
        return CONVERT_DONE;
    case VALUE_BOOL:
        SetText(out, v->real != 0.0 ? "true" : "false");
        return CONVERT_DONE;
    case VALUE_OBJECT:
        return ObjectToString(out, v);
    default:
        SetText(out, "[[unknown]]");
        return CONVERT_DONE;
    }
}
