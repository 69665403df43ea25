#include "Files/Code/Code_Convert.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "Files/Base/GCObjects_Class.h"
#include "Files/Base/Instance_Class.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Method.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"

namespace {

struct Range {
    uint32_t first, last;
};
// Code points above 160 of the categories Mc, Zs, Zl, Zp, Cc, Cf, Cs and Co (Unicode 14).
constexpr Range kWhitespaceRanges[] = {
    {0xAD, 0xAD}, {0x600, 0x605}, {0x61C, 0x61C}, {0x6DD, 0x6DD}, {0x70F, 0x70F}, {0x890, 0x891}, {0x8E2, 0x8E2},
    {0x903, 0x903}, {0x93B, 0x93B}, {0x93E, 0x940}, {0x949, 0x94C}, {0x94E, 0x94F}, {0x982, 0x983},
    {0x9BE, 0x9C0}, {0x9C7, 0x9C8}, {0x9CB, 0x9CC}, {0x9D7, 0x9D7}, {0xA03, 0xA03}, {0xA3E, 0xA40},
    {0xA83, 0xA83}, {0xABE, 0xAC0}, {0xAC9, 0xAC9}, {0xACB, 0xACC}, {0xB02, 0xB03}, {0xB3E, 0xB3E},
    {0xB40, 0xB40}, {0xB47, 0xB48}, {0xB4B, 0xB4C}, {0xB57, 0xB57}, {0xBBE, 0xBBF}, {0xBC1, 0xBC2},
    {0xBC6, 0xBC8}, {0xBCA, 0xBCC}, {0xBD7, 0xBD7}, {0xC01, 0xC03}, {0xC41, 0xC44}, {0xC82, 0xC83},
    {0xCBE, 0xCBE}, {0xCC0, 0xCC4}, {0xCC7, 0xCC8}, {0xCCA, 0xCCB}, {0xCD5, 0xCD6}, {0xD02, 0xD03},
    {0xD3E, 0xD40}, {0xD46, 0xD48}, {0xD4A, 0xD4C}, {0xD57, 0xD57}, {0xD82, 0xD83}, {0xDCF, 0xDD1},
    {0xDD8, 0xDDF}, {0xDF2, 0xDF3}, {0xF3E, 0xF3F}, {0xF7F, 0xF7F}, {0x102B, 0x102C}, {0x1031, 0x1031},
    {0x1038, 0x1038}, {0x103B, 0x103C}, {0x1056, 0x1057}, {0x1062, 0x1064}, {0x1067, 0x106D}, {0x1083, 0x1084},
    {0x1087, 0x108C}, {0x108F, 0x108F}, {0x109A, 0x109C}, {0x1680, 0x1680}, {0x1715, 0x1715}, {0x1734, 0x1734},
    {0x17B6, 0x17B6}, {0x17BE, 0x17C5}, {0x17C7, 0x17C8}, {0x180E, 0x180E}, {0x1923, 0x1926}, {0x1929, 0x192B},
    {0x1930, 0x1931}, {0x1933, 0x1938}, {0x1A19, 0x1A1A}, {0x1A55, 0x1A55}, {0x1A57, 0x1A57}, {0x1A61, 0x1A61},
    {0x1A63, 0x1A64}, {0x1A6D, 0x1A72}, {0x1B04, 0x1B04}, {0x1B35, 0x1B35}, {0x1B3B, 0x1B3B}, {0x1B3D, 0x1B41},
    {0x1B43, 0x1B44}, {0x1B82, 0x1B82}, {0x1BA1, 0x1BA1}, {0x1BA6, 0x1BA7}, {0x1BAA, 0x1BAA}, {0x1BE7, 0x1BE7},
    {0x1BEA, 0x1BEC}, {0x1BEE, 0x1BEE}, {0x1BF2, 0x1BF3}, {0x1C24, 0x1C2B}, {0x1C34, 0x1C35}, {0x1CE1, 0x1CE1},
    {0x1CF7, 0x1CF7}, {0x2000, 0x200F}, {0x2028, 0x202F}, {0x205F, 0x2064}, {0x2066, 0x206F}, {0x3000, 0x3000},
    {0x302E, 0x302F}, {0xA823, 0xA824}, {0xA827, 0xA827}, {0xA880, 0xA881}, {0xA8B4, 0xA8C3}, {0xA952, 0xA953},
    {0xA983, 0xA983}, {0xA9B4, 0xA9B5}, {0xA9BA, 0xA9BB}, {0xA9BE, 0xA9C0}, {0xAA2F, 0xAA30}, {0xAA33, 0xAA34},
    {0xAA4D, 0xAA4D}, {0xAA7B, 0xAA7B}, {0xAA7D, 0xAA7D}, {0xAAEB, 0xAAEB}, {0xAAEE, 0xAAEF}, {0xAAF5, 0xAAF5},
    {0xABE3, 0xABE4}, {0xABE6, 0xABE7}, {0xABE9, 0xABEA}, {0xABEC, 0xABEC}, {0xD800, 0xF8FF}, {0xFEFF, 0xFEFF},
    {0xFFF9, 0xFFFB}, {0x11000, 0x11000}, {0x11002, 0x11002}, {0x11082, 0x11082}, {0x110B0, 0x110B2},
    {0x110B7, 0x110B8}, {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x1112C, 0x1112C}, {0x11145, 0x11146},
    {0x11182, 0x11182}, {0x111B3, 0x111B5}, {0x111BF, 0x111C0}, {0x111CE, 0x111CE}, {0x1122C, 0x1122E},
    {0x11232, 0x11233}, {0x11235, 0x11235}, {0x112E0, 0x112E2}, {0x11302, 0x11303}, {0x1133E, 0x1133F},
    {0x11341, 0x11344}, {0x11347, 0x11348}, {0x1134B, 0x1134D}, {0x11357, 0x11357}, {0x11362, 0x11363},
    {0x11435, 0x11437}, {0x11440, 0x11441}, {0x11445, 0x11445}, {0x114B0, 0x114B2}, {0x114B9, 0x114B9},
    {0x114BB, 0x114BE}, {0x114C1, 0x114C1}, {0x115AF, 0x115B1}, {0x115B8, 0x115BB}, {0x115BE, 0x115BE},
    {0x11630, 0x11632}, {0x1163B, 0x1163C}, {0x1163E, 0x1163E}, {0x116AC, 0x116AC}, {0x116AE, 0x116AF},
    {0x116B6, 0x116B6}, {0x11720, 0x11721}, {0x11726, 0x11726}, {0x1182C, 0x1182E}, {0x11838, 0x11838},
    {0x11930, 0x11935}, {0x11937, 0x11938}, {0x1193D, 0x1193D}, {0x11940, 0x11940}, {0x11942, 0x11942},
    {0x119D1, 0x119D3}, {0x119DC, 0x119DF}, {0x119E4, 0x119E4}, {0x11A39, 0x11A39}, {0x11A57, 0x11A58},
    {0x11A97, 0x11A97}, {0x11C2F, 0x11C2F}, {0x11C3E, 0x11C3E}, {0x11CA9, 0x11CA9}, {0x11CB1, 0x11CB1},
    {0x11CB4, 0x11CB4}, {0x11D8A, 0x11D8E}, {0x11D93, 0x11D94}, {0x11D96, 0x11D96}, {0x11EF5, 0x11EF6},
    {0x13430, 0x13438}, {0x16F51, 0x16F87}, {0x16FF0, 0x16FF1}, {0x1BCA0, 0x1BCA3}, {0x1D165, 0x1D166},
    {0x1D16D, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F}, {0xF0000, 0xFFFFD}, {0x100000, 0x10FFFD},
};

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

void SetReal(RValue* out, double d) {
    RValue_Release(out);
    out->flags = 0;
    RValue_InitReal(out, d);
}

double BitsNaN() {
    uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

int32_t NumberToString(RValue* out, double d) {
    char buffer[256];
    if (std::isnan(d)) SetText(out, "NaN");
    else if (std::isinf(d)) SetText(out, d < 0 ? "-Infinity" : "Infinity");
    else if (d == 0.0) SetText(out, "0");
    else SetText(out, NumberToText(buffer, d, 0, sizeof buffer) ? buffer : "");
    return CONVERT_DONE;
}

bool IsPrimitiveKind(uint32_t kind) {
    switch (kind) {
    case VALUE_REAL:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL:
    case VALUE_REF:
        return true;
    default:
        return false;
    }
}

// One "valueOf"/"toString" attempt: 0 answered (out holds it), 1 no answer, 2 exception.
int32_t Attempt(VXObjectBase* object, RValue* out, const char* name) {
    RValue property;
    property.flags = 0;
    RValue_InitUnset(&property);
    F_JS_GetPropertyValue(object, &property, name);
    struct Release {
        RValue* r;
        ~Release() { RValue_Release(r); }
    } releaseProperty{&property};
    uint32_t kind = RValue_Kind(&property);
    if (kind != VALUE_OBJECT) {
        JS_IsCallable(&property); // reports kinds that are neither primitive nor object
        return 1;
    }
    if (!property.obj || !property.obj->IsMethod()) return 1;
    auto* method = static_cast<CScriptRef*>(property.obj);
    VXObjectBase* self =
        RValue_Kind(&method->m_boundSelf) == VALUE_OBJECT && method->m_boundSelf.obj ? method->m_boundSelf.obj : object;
    RValue result;
    result.flags = 0;
    RValue_InitUndefined(&result);
    Release releaseResult{&result};
    if (Method_Invoke(reinterpret_cast<CInstance*>(self), reinterpret_cast<CInstance*>(object), &result, method, 0,
                      nullptr) == 2)
        return 2;
    if (!IsPrimitiveKind(RValue_Kind(&result))) return 1;
    RValue_Release(out);
    RValue_Copy(out, &result);
    return 0;
}

// UTF-8 decoding for the whitespace scan; a bad byte reads as itself.
uint32_t Decode(const char*& p) {
    auto b = static_cast<unsigned char>(*p);
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    const char* q = p + 1;
    for (int i = 0; i < extra; ++i, ++q) {
        auto c = static_cast<unsigned char>(*q);
        if ((c & 0xC0) != 0x80) {
            ++p;
            return b;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    p = q;
    return cp;
}

const char* SkipWhitespace(const char* p) {
    while (*p) {
        const char* q = p;
        if (!F_JS_IsWhitespace(Decode(q))) break;
        p = q;
    }
    return p;
}

int32_t HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int32_t StringToNumber(RValue* out, const char* text, bool preferInt64) {
    const char* p = SkipWhitespace(text ? text : "");
    if (!*p) {
        SetReal(out, 0.0);
        return CONVERT_DONE;
    }
    double real = 0;
    bool isInt64 = false;
    int64_t integer = 0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        if (HexValue(*p) < 0) {
            SetReal(out, BitsNaN());
            return CONVERT_DONE;
        }
        uint64_t acc = 0;
        for (; HexValue(*p) >= 0; ++p) acc = (acc << 4) | static_cast<uint64_t>(HexValue(*p));
        integer = static_cast<int64_t>(acc);
        isInt64 = preferInt64 || integer > INT32_MAX || integer < INT32_MIN;
        real = static_cast<double>(integer);
    } else if (std::strncmp(p, "+Infinity", 9) == 0 || std::strncmp(p, "-Infinity", 9) == 0) {
        real = p[0] == '-' ? -INFINITY : INFINITY;
        p += 9;
    } else if (std::strncmp(p, "Infinity", 8) == 0) {
        real = INFINITY;
        p += 8;
    } else if (*p == '+' || *p == '-' || *p == '.' || (*p >= '0' && *p <= '9')) {
        char* end = nullptr;
        real = std::strtod(p, &end);
        p = end;
    } else {
        SetReal(out, BitsNaN());
        return CONVERT_DONE;
    }
    p = SkipWhitespace(p);
    bool trailing = *p != '\0';
    RValue_Release(out);
    out->flags = 0;
    if (isInt64) RValue_InitInt64(out, trailing ? INT64_MAX : integer);
    else RValue_InitReal(out, trailing ? BitsNaN() : real);
    return CONVERT_DONE;
}

} // namespace

bool F_JS_IsWhitespace(uint32_t cp) {
    if (cp == 32 || (cp >= 9 && cp <= 13) || cp == 160 || cp == 8232) return true;
    if (cp <= 160 || cp >= 0x110000) return false;
    size_t lo = 0, hi = sizeof kWhitespaceRanges / sizeof kWhitespaceRanges[0];
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (kWhitespaceRanges[mid].last < cp) lo = mid + 1;
        else hi = mid;
    }
    return lo < sizeof kWhitespaceRanges / sizeof kWhitespaceRanges[0] && kWhitespaceRanges[lo].first <= cp;
}

bool IsDigitOfBase(int32_t c, int32_t base) {
    int32_t value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'a' && c <= 'z') value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'Z') value = c - 'A' + 10;
    return value >= 0 && value < base;
}

void F_JS_GetPropertyValue(VXObjectBase* object, RValue* out, const char* name) {
    RValue answer;
    VXObjectBase_GetPropertyInChain(object, &answer, name); // borrowed
    RValue_Release(out);
    out->flags = 0;
    if (IsAccessorPair(&answer)) {
        RValue_InitUndefined(out);
        Accessor_CallGetter(reinterpret_cast<CInstance*>(object), out, &answer);
        return;
    }
    RValue_Copy(out, &answer);
}

int32_t F_JS_DefaultValue(VXObjectBase* object, RValue* out, int32_t hint) {
    if (hint == HINT_STRING) {
        for (const char* name : {"toString", "valueOf"}) {
            int32_t r = Attempt(object, out, name);
            if (r != 1) return r;
        }
        return CONVERT_FAILED;
    }
    int32_t r = Attempt(object, out, "valueOf");
    if (r != 1) return r;
    SetReal(out, NAN);
    return CONVERT_DONE;
}

int32_t F_JS_ToPrimitive(RValue* out, const RValue* v, int32_t hint) {
    uint32_t kind = RValue_Kind(v);
    if (IsPrimitiveKind(kind)) {
        if (out != v) {
            RValue_Release(out);
            RValue_Copy(out, v);
        }
        return CONVERT_DONE;
    }
    if (kind == VALUE_OBJECT) {
        if (!v->obj) {
            // An object value without object has nothing to ask; it reads as null.
            RValue_Release(out);
            out->flags = 0;
            out->v64 = 0;
            out->kind = VALUE_NULL;
            return CONVERT_DONE;
        }
        return F_JS_DefaultValue(v->obj, out, hint);
    }
    RaiseRuntimeError("unhandled type for F_JS_ToPrimitive (%d)", static_cast<int>(kind));
    return CONVERT_FAILED;
}

int32_t F_JS_ToNumber(RValue* out, const RValue* v, bool preferInt64) {
    switch (RValue_Kind(v)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        SetReal(out, v->real);
        return CONVERT_DONE;
    case VALUE_INT32:
    case VALUE_REF:
        SetReal(out, static_cast<int32_t>(v->v64 & 0xFFFFFFFF));
        return CONVERT_DONE;
    case VALUE_INT64:
        SetReal(out, static_cast<double>(v->v64));
        return CONVERT_DONE;
    case VALUE_NULL:
    case VALUE_UNDEFINED:
        SetReal(out, 0.0);
        return CONVERT_DONE;
    case VALUE_STRING: {
        // The text may belong to out itself.
        RValue keep;
        keep.flags = 0;
        RValue_InitUndefined(&keep);
        RValue_Copy(&keep, v);
        int32_t r = StringToNumber(out, RValue_StringOrEmpty(&keep), preferInt64);
        RValue_Release(&keep);
        return r;
    }
    case VALUE_OBJECT: {
        if (v->obj && v->obj->m_objectKind == OBJECT_KIND_INSTANCE) {
            SetReal(out, static_cast<CInstance*>(v->obj)->id);
            return CONVERT_DONE;
        }
        RValue primitive;
        primitive.flags = 0;
        RValue_InitUndefined(&primitive);
        int32_t r = F_JS_ToPrimitive(&primitive, v, HINT_NUMBER);
        if (r == CONVERT_DONE) r = F_JS_ToNumber(out, &primitive, preferInt64);
        RValue_Release(&primitive);
        return r;
    }
    default:
        return CONVERT_DONE;
    }
}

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
        return NumberToString(out, static_cast<int32_t>(v->v64 & 0xFFFFFFFF));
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
    case VALUE_OBJECT: {
        RValue primitive;
        primitive.flags = 0;
        RValue_InitUndefined(&primitive);
        int32_t r = F_JS_ToPrimitive(&primitive, v, HINT_STRING);
        if (r == CONVERT_DONE) r = F_JS_ToString(out, &primitive);
        RValue_Release(&primitive);
        return r;
    }
    default:
        SetText(out, "[[unknown]]");
        return CONVERT_DONE;
    }
}
