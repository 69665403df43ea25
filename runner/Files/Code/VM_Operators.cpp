// Operator instructions: arithmetic, bitwise, unary, conversion and comparison on the typed
// value stack.
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Compare.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_String.h"
#include "Files/Code/VM_Exec.h"
#include "Platform/MemoryManager.h"

using namespace vmstack;

namespace {

enum OpClass : int { C_BAD = -1, C_D = 0, C_F = 1, C_I = 2, C_L = 3, C_B = 4, C_S = 6 };

enum Member : int { M_ADD, M_SUB, M_MUL, M_DIV, M_REM, M_MOD, M_AND, M_OR, M_XOR, M_SHL, M_SHR };
const char* const kNames[] = {"DoAdd", "DoSub", "DoMul", "DoDiv", "DoRem", "DoMod",
                              "DoAnd", "DoOr",  "DoXor", "DoShl", "DoShr"};

struct Opnd {
    int cls = C_BAD;
    double d = 0;
    float f = 0;
    int32_t i = 0;
    int64_t l = 0;
    RValueString* s = nullptr; // owned reference
    bool var = false;
};

void ReleaseOpnd(Opnd& o) {
    if (o.s) RValueString_Release(o.s);
    o.s = nullptr;
}

const char* TextOf(const RValueString* s) { return s && s->text ? s->text : ""; }

// The operand-class error of a member (right operand side 1, left side 2).
void ClassError(VMFrame* frame, int member, int side, const char* what) {
    if (member == M_MUL) {
        VM_Error(frame, "%s", what);
        return;
    }
    if (member == M_SHL && side == 1) {
        VM_Error(frame, "DoShl :: %s", what);
        return;
    }
    VM_Error(frame, "%s :%d: %s", kNames[member], side, what);
}

void ExecutionError(VMFrame* frame, int member) {
    if (member == M_SUB) VM_Error(frame, "DoSub:: Execution Error");
    else VM_Error(frame, "%s :: Execution Error", kNames[member]);
}

// Parses a string operand to a double; on failure raises, and when that returns, the
// member's VM_Error. The string is released either way.
bool StringToDouble(VMFrame* frame, int member, int side, Opnd& o) {
    double value = 0;
    bool ok = String_ParseNumber(TextOf(o.s), &value);
    if (!ok) {
        std::string text = TextOf(o.s);
        ReleaseOpnd(o);
        RaiseRuntimeError("unable to convert string \"%s\" to float", text.c_str());
        if (member == M_DIV || member == M_REM) {
            if (side == 1) VM_Error(frame, "%s :1: Execution Engine - Cannot operate on string type", kNames[member]);
            else VM_Error(frame, "%s :: Execution Engine - Cannot operate on string type", kNames[member]);
        } else {
            VM_Error(frame, "%s :: Execution Engine - Cannot operate on string type", kNames[member]);
        }
        return false;
    }
    ReleaseOpnd(o);
    o.cls = C_D;
    o.d = value;
    return true;
}

// Reads an operand of the given type at p. False after an error.
bool Load(const uint8_t* p, uint32_t type, Opnd& o, VMFrame* frame, int member, int side, bool keepStrings) {
    switch (type) {
    case VMT_DOUBLE: o.cls = C_D; o.d = Get<double>(p); break;
    case VMT_FLOAT: o.cls = C_F; o.f = Get<float>(p); break;
    case VMT_INT32: o.cls = C_I; o.i = Get<int32_t>(p); break;
    case VMT_INT64: o.cls = C_L; o.l = Get<int64_t>(p); break;
    case VMT_BOOL: o.cls = C_B; o.i = Get<int32_t>(p); break;
    case VMT_STRING: o.cls = C_S; o.s = Get<RValueString*>(p); break;
    case VMT_VARIABLE: {
        o.var = true;
        RValue v = Get<RValue>(p);
        switch (v.kind) {
        case VALUE_REAL:
        case VALUE_BOOL: o.cls = C_D; o.d = v.real; break;
        case VALUE_STRING: o.cls = C_S; o.s = v.str; break;
        case VALUE_INT32: o.cls = C_I; o.i = v.v32; break;
        case VALUE_INT64: o.cls = C_L; o.l = v.v64; break;
        case VALUE_ARRAY: ClassError(frame, member, side, "illegal array use"); return false;
        case VALUE_PTR: ClassError(frame, member, side, "illegal pointer use"); return false;
        case VALUE_UNDEFINED: ClassError(frame, member, side, "undefined value"); return false;
        default:
            ClassError(frame, member, side, member == M_MUL ? "Variable is malformed" : "Malformed variable");
            return false;
        }
        break;
    }
    default: o.cls = C_BAD; break;
    }
    if (o.cls == C_S && !keepStrings) return StringToDouble(frame, member, side, o);
    return true;
}

// Writes the result where the operands were: a variable when either was one.
uint8_t* Store(uint8_t* base, bool asVar, int cls, double d, int32_t i, int64_t l, RValueString* s) {
    if (asVar) {
        uint8_t* at = base - 16;
        switch (cls) {
        case C_D: Put<double>(at, d); Put<uint32_t>(at + 12, VALUE_REAL); break;
        case C_I: Put<int64_t>(at, 0); Put<int32_t>(at, i); Put<uint32_t>(at + 12, VALUE_INT32); break;
        case C_L: Put<int64_t>(at, l); Put<uint32_t>(at + 12, VALUE_INT64); break;
        case C_B: Put<double>(at, i ? 1.0 : 0.0); Put<uint32_t>(at + 12, VALUE_BOOL); break;
        case C_S: Put<RValueString*>(at, s); Put<uint32_t>(at + 12, VALUE_STRING); break;
        default: break;
        }
        return at;
    }
    switch (cls) {
    case C_D: Put<double>(base - 8, d); return base - 8;
    case C_L: Put<int64_t>(base - 8, l); return base - 8;
    case C_S: Put<RValueString*>(base - 8, s); return base - 8;
    case C_I:
    case C_B: Put<int32_t>(base - 4, i); return base - 4;
    default: return base;
    }
}

// A new record of `total` bytes whose first `copy` bytes come from text.
RValueString* NewString(const char* text, uint32_t copy, uint32_t total) {
    auto* record = static_cast<RValueString*>(MemoryManager_Alloc(sizeof(RValueString), "Files/Code/VM_Exec", __LINE__, false));
    RValueString_InitBuffer(record, total);
    if (copy && record->text) std::memcpy(record->text, text, copy); // no text: the manager reported it
    return record;
}

inline int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
inline int64_t TruncD(double d) { return Real_ToInt64(d); }
inline int64_t AsL(const Opnd& o) { return o.cls == C_D ? TruncD(o.d) : o.cls == C_I ? o.i : o.l; }
inline double AsD(const Opnd& o) {
    return o.cls == C_D ? o.d : o.cls == C_I ? static_cast<double>(o.i) : static_cast<double>(o.l);
}
inline bool IsNum(int c) { return c == C_D || c == C_I || c == C_L; }

uint8_t* Binary(int member, uint32_t word, uint8_t* sp, VMFrame* frame) {
    uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
    const bool keepStrings = member == M_ADD || member == M_MUL;
    uint8_t* leftAt = sp + VMStackSize[t1];
    uint8_t* base = leftAt + VMStackSize[t2];
    Opnd r, l;
    if (!Load(sp, t1, r, frame, member, 1, keepStrings)) return sp;
    if (!Load(leftAt, t2, l, frame, member, 2, keepStrings)) {
        ReleaseOpnd(r);
        return sp;
    }
    const bool asVar = r.var || l.var;
    int lc = l.cls, rc = r.cls;

    // Strings in add and mul.
    if (lc == C_S || rc == C_S) {
        if (member == M_ADD && lc == C_S && rc == C_S) {
            uint32_t ll = RValueString_Length(l.s), rl = RValueString_Length(r.s);
            RValueString* joined = NewString(TextOf(l.s), ll, ll + rl);
            if (rl && joined->text) std::memcpy(joined->text + ll, TextOf(r.s), rl);
            ReleaseOpnd(l);
            ReleaseOpnd(r);
            return Store(base, asVar, C_S, 0, 0, 0, joined);
        }
        if (member == M_ADD && rc == C_S && IsNum(lc)) {
            std::string text = TextOf(r.s);
            ReleaseOpnd(r);
            if (lc == C_D) {
                double parsed = 0;
                if (!String_ParseNumber(text.c_str(), &parsed)) {
                    RaiseRuntimeError("unable to convert string \"%s\" to float", text.c_str());
                    parsed = 0;
                }
                return Store(base, asVar, C_D, l.d + static_cast<double>(Real_ToInt32(parsed)), 0, 0, nullptr);
            }
            int64_t parsed = 0;
            if (!String_ToInt64(text.c_str(), &parsed)) {
                RaiseRuntimeError("unable to convert string \"%s\" to int64", text.c_str());
                parsed = 0;
            }
            if (lc == C_I) return Store(base, asVar, C_I, 0, Wrap32(static_cast<int64_t>(l.i) + parsed), 0, nullptr);
            return Store(base, asVar, C_L, 0, 0,
                         static_cast<int64_t>(static_cast<uint64_t>(l.l) + static_cast<uint64_t>(parsed)), nullptr);
        }
        if (member == M_MUL && rc == C_S && (lc == C_D || lc == C_I)) {
            int32_t count = lc == C_D ? Real_ToInt32(l.d) : l.i;
            uint32_t length = RValueString_Length(r.s);
            int64_t total = count > 0 ? static_cast<int64_t>(length) * count : 0;
            if (total > 0x7FFFFFFF) {
                // A repetition beyond 31 bits of text is refused rather than wrapped.
                ReleaseOpnd(r);
                RaiseRuntimeError("string repetition too long");
                return base;
            }
            auto* s = static_cast<RValueString*>(MemoryManager_Alloc(sizeof(RValueString), "Files/Code/VM_Exec", __LINE__, false));
            RValueString_InitBuffer(s, static_cast<uint32_t>(total));
            for (int32_t k = 0; s->text && total > 0 && k < count; ++k)
                std::memcpy(s->text + static_cast<size_t>(k) * length, TextOf(r.s), length);
            ReleaseOpnd(r);
            return Store(base, asVar, C_S, 0, 0, 0, s);
        }
        ReleaseOpnd(l);
        ReleaseOpnd(r);
        ExecutionError(frame, member);
        return sp;
    }

    // Bool items.
    if (lc == C_B || rc == C_B) {
        if ((member == M_AND || member == M_OR || member == M_XOR) && lc == C_B && rc == C_B) {
            bool a = l.i != 0, b = r.i != 0;
            bool v = member == M_AND ? (a && b) : member == M_OR ? (a || b) : (a != b);
            return Store(base, asVar, C_B, 0, v ? 1 : 0, 0, nullptr);
        }
        if ((member == M_AND || member == M_OR) && ((lc == C_B && rc == C_D) || (lc == C_D && rc == C_B))) {
            const Opnd& b = lc == C_B ? l : r;
            const Opnd& dd = lc == C_D ? l : r;
            int64_t t = TruncD(dd.d);
            int64_t v = member == M_AND ? (static_cast<int64_t>(b.i) & t) : ((b.i == 1 ? 1 : 0) | t);
            return Store(base, asVar, C_D, static_cast<double>(v), 0, 0, nullptr);
        }
        ExecutionError(frame, member);
        return sp;
    }
    if (!IsNum(lc) || !IsNum(rc)) {
        ExecutionError(frame, member);
        return sp;
    }

    const bool anyD = lc == C_D || rc == C_D;
    const bool anyL = lc == C_L || rc == C_L;
    switch (member) {
    case M_ADD:
    case M_SUB:
    case M_MUL:
        if (anyD) {
            double a = AsD(l), b = AsD(r);
            double v = member == M_ADD ? a + b : member == M_SUB ? a - b : a * b;
            return Store(base, asVar, C_D, v, 0, 0, nullptr);
        }
        if (anyL) {
            uint64_t a = static_cast<uint64_t>(AsL(l)), b = static_cast<uint64_t>(AsL(r));
            uint64_t v = member == M_ADD ? a + b : member == M_SUB ? a - b : a * b;
            return Store(base, asVar, C_L, 0, 0, static_cast<int64_t>(v), nullptr);
        } else {
            uint32_t a = static_cast<uint32_t>(l.i), b = static_cast<uint32_t>(r.i);
            uint32_t v = member == M_ADD ? a + b : member == M_SUB ? a - b : a * b;
            return Store(base, asVar, C_I, 0, static_cast<int32_t>(v), 0, nullptr);
        }
    case M_DIV:
        if (anyD) return Store(base, asVar, C_D, AsD(l) / AsD(r), 0, 0, nullptr);
        if (anyL) {
            int64_t a = AsL(l), b = AsL(r);
            if (b == 0) break;
            // The overflowing quotient wraps as the two's-complement result would.
            int64_t v = (b == -1) ? static_cast<int64_t>(0 - static_cast<uint64_t>(a)) : a / b;
            return Store(base, asVar, C_L, 0, 0, v, nullptr);
        } else {
            if (r.i == 0) break;
            int32_t v = r.i == -1 ? static_cast<int32_t>(0u - static_cast<uint32_t>(l.i)) : l.i / r.i;
            return Store(base, asVar, C_I, 0, v, 0, nullptr);
        }
    case M_REM: {
        bool zero = rc == C_D ? TruncD(r.d) == 0 : (rc == C_I ? r.i == 0 : r.l == 0);
        if (zero) {
            VM_Error(frame, "DoRem :: Divide by zero");
            return sp;
        }
        auto q64 = [](int64_t a, int64_t b) { return b == -1 ? static_cast<int64_t>(0 - static_cast<uint64_t>(a)) : a / b; };
        auto q32 = [](int32_t a, int32_t b) { return b == -1 ? static_cast<int32_t>(0u - static_cast<uint32_t>(a)) : a / b; };
        if (lc == C_I && rc == C_D) {
            int32_t b = Real_ToInt32(r.d);
            if (b == 0) {
                VM_Error(frame, "DoRem :: Divide by zero");
                return sp;
            }
            return Store(base, asVar, C_D, static_cast<double>(q32(l.i, b)), 0, 0, nullptr);
        }
        if ((lc == C_D && (rc == C_D || rc == C_I)) || (lc == C_L && rc == C_D))
            return Store(base, asVar, C_D, static_cast<double>(q64(AsL(l), AsL(r))), 0, 0, nullptr);
        if (lc == C_I && rc == C_I) return Store(base, asVar, C_I, 0, q32(l.i, r.i), 0, nullptr);
        return Store(base, asVar, C_L, 0, 0, q64(AsL(l), AsL(r)), nullptr);
    }
    case M_MOD:
        if (rc == C_D) {
            if (std::fabs(r.d) < 1e-10) break;
            return Store(base, asVar, C_D, std::fmod(AsD(l), r.d), 0, 0, nullptr);
        }
        if (lc == C_D) {
            double b = AsD(r);
            if (b == 0) break;
            return Store(base, asVar, C_D, std::fmod(l.d, b), 0, 0, nullptr);
        }
        if (lc == C_I && rc == C_I) {
            if (r.i == 0) break;
            return Store(base, asVar, C_I, 0, r.i == -1 ? 0 : l.i % r.i, 0, nullptr);
        } else {
            int64_t b = AsL(r);
            if (b == 0) break;
            return Store(base, asVar, C_L, 0, 0, b == -1 ? 0 : AsL(l) % b, nullptr);
        }
    case M_AND:
    case M_OR:
    case M_XOR: {
        auto op = [member](uint64_t a, uint64_t b) {
            return member == M_AND ? (a & b) : member == M_OR ? (a | b) : (a ^ b);
        };
        if (anyL) return Store(base, asVar, C_L, 0, 0, static_cast<int64_t>(op(AsL(l), AsL(r))), nullptr);
        if (anyD)
            return Store(base, asVar, C_D, static_cast<double>(static_cast<int64_t>(op(AsL(l), AsL(r)))), 0, 0, nullptr);
        return Store(base, asVar, C_I, 0, static_cast<int32_t>(op(static_cast<uint32_t>(l.i), static_cast<uint32_t>(r.i))), 0,
                     nullptr);
    }
    case M_SHL:
    case M_SHR: {
        const bool clearSign = member == M_SHR && (word & 0x8000u);
        if (anyD || anyL) {
            uint64_t a = static_cast<uint64_t>(AsL(l));
            unsigned n = static_cast<unsigned>(AsL(r)) & 63u;
            uint64_t v = member == M_SHL ? a << n : static_cast<uint64_t>(static_cast<int64_t>(a) >> n);
            if (clearSign) v &= 0x7FFFFFFFFFFFFFFFull;
            if (anyD) {
                double dv = member == M_SHR ? static_cast<double>(v) : static_cast<double>(static_cast<int64_t>(v));
                return Store(base, asVar, C_D, dv, 0, 0, nullptr);
            }
            return Store(base, asVar, C_L, 0, 0, static_cast<int64_t>(v), nullptr);
        }
        unsigned n = static_cast<unsigned>(r.i) & 31u;
        uint32_t v = member == M_SHL ? static_cast<uint32_t>(l.i) << n : static_cast<uint32_t>(l.i >> n);
        if (clearSign) v &= 0x7FFFFFFFu;
        return Store(base, asVar, C_I, 0, static_cast<int32_t>(v), 0, nullptr);
    }
    default: break;
    }
    if (member == M_DIV || member == M_MOD) VM_Error(frame, "%s :: Divide by zero", kNames[member]);
    else ExecutionError(frame, member);
    return sp;
}

} // namespace

uint8_t* DoAdd(uint32_t w, uint8_t* sp, const uint8_t*, VMFrame* f) { return Binary(M_ADD, w, sp, f); }
uint8_t* DoSub(uint32_t w, uint8_t* sp, const uint8_t*, VMFrame* f) { return Binary(M_SUB, w, sp, f); }
uint8_t* DoMul(uint32_t w, uint8_t* sp, const uint8_t*, VMFrame* f) { return Binary(M_MUL, w, sp, f); }
uint8_t* DoDiv(uint32_t w, uint8_t* sp, const uint8_t*, VMFrame* f) { return Binary(M_DIV, w, sp, f); }
uint8_t* DoRem(uint32_t w, uint8_t* sp, const uint8_t*, VMFrame* f) { return Binary(M_REM, w, sp, f); }
uint8_t* DoMod(uint32_t w, uint8_t* sp, const uint8_t*, VMFrame* f) { return Binary(M_MOD, w, sp, f); }
uint8_t* DoAnd(uint32_t w, uint8_t* sp, const uint8_t*, VMFrame* f) { return Binary(M_AND, w, sp, f); }
uint8_t* DoOr(uint32_t w, uint8_t* sp, const uint8_t*, VMFrame* f) { return Binary(M_OR, w, sp, f); }
uint8_t* DoXor(uint32_t w, uint8_t* sp, const uint8_t*, VMFrame* f) { return Binary(M_XOR, w, sp, f); }
uint8_t* DoShl(uint32_t w, uint8_t* sp, const uint8_t*, VMFrame* f) { return Binary(M_SHL, w, sp, f); }
uint8_t* DoShr(uint32_t w, uint8_t* sp, const uint8_t*, VMFrame* f) { return Binary(M_SHR, w, sp, f); }

// --- neg and not ---------------------------------------------------------------------------

namespace {

uint8_t* Unary(bool neg, uint32_t word, uint8_t* sp, VMFrame* frame) {
    const char* name = neg ? "DoNeg" : "DoNot";
    switch (VM_Type1(word)) {
    case VMT_DOUBLE: {
        double d = Get<double>(sp);
        Put<double>(sp, neg ? -d : static_cast<double>(~Real_ToInt64(d)));
        return sp;
    }
    case VMT_FLOAT: {
        float f = Get<float>(sp);
        Put<float>(sp, neg ? -f : static_cast<float>(~Real_ToInt64(f)));
        return sp;
    }
    case VMT_INT32: {
        uint32_t v = Get<uint32_t>(sp);
        Put<uint32_t>(sp, neg ? 0u - v : ~v);
        return sp;
    }
    case VMT_INT64: {
        uint64_t v = Get<uint64_t>(sp);
        Put<uint64_t>(sp, neg ? 0ull - v : ~v);
        return sp;
    }
    case VMT_BOOL: {
        int32_t v = Get<int32_t>(sp);
        Put<int32_t>(sp, neg ? static_cast<int32_t>(0u - static_cast<uint32_t>(v)) : (v == 0 ? 1 : 0));
        return sp;
    }
    case VMT_STRING: {
        auto* s = Get<RValueString*>(sp);
        double d = 0;
        if (!String_ParseNumber(TextOf(s), &d)) {
            std::string text = TextOf(s);
            if (s) RValueString_Release(s);
            Put<RValueString*>(sp, nullptr);
            RaiseRuntimeError("unable to convert string \"%s\" to float", text.c_str());
            VM_Error(frame, "%s :: Execution Engine - Cannot operate on string type", name);
            return sp;
        }
        if (s) RValueString_Release(s);
        uint8_t* at = sp - 8;
        Put<double>(at, neg ? -d : static_cast<double>(~Real_ToInt64(d)));
        Put<uint32_t>(at + 8, 0);
        Put<uint32_t>(at + 12, VALUE_REAL);
        return at;
    }
    case VMT_VARIABLE: {
        RValue v = Get<RValue>(sp);
        switch (v.kind) {
        case VALUE_REAL:
        case VALUE_BOOL: v.real = neg ? -v.real : static_cast<double>(~Real_ToInt64(v.real)); break;
        case VALUE_INT32: v.v32 = static_cast<int32_t>(neg ? 0u - static_cast<uint32_t>(v.v32) : ~static_cast<uint32_t>(v.v32)); break;
        case VALUE_INT64: v.v64 = static_cast<int64_t>(neg ? 0ull - static_cast<uint64_t>(v.v64) : ~static_cast<uint64_t>(v.v64)); break;
        case VALUE_STRING: {
            double d = 0;
            std::string text = TextOf(v.str);
            bool ok = String_ParseNumber(text.c_str(), &d);
            RValueString_Release(v.str);
            v.kind = VALUE_REAL;
            v.real = 0;
            Put<RValue>(sp, v);
            if (!ok) {
                RaiseRuntimeError("unable to convert string \"%s\" to float", text.c_str());
                VM_Error(frame, "%s :: Execution Engine - Cannot operate on string type", name);
                return sp;
            }
            v.real = neg ? -d : static_cast<double>(~Real_ToInt64(d));
            break;
        }
        default:
            if (neg) {
                const char* what = v.kind == VALUE_ARRAY ? "illegal array use" : v.kind == VALUE_PTR ? "illegal pointer use"
                                   : v.kind == VALUE_UNDEFINED ? "undefined value" : v.kind == VALUE_REF ? "illegal reference use"
                                                                                                         : "Malformed variable";
                VM_Error(frame, "DoNeg :1: %s", what);
            } else {
                VM_Error(frame, v.kind == VALUE_ARRAY ? "DoNot :: illegal array use" : "DoNot :: Malformed variable");
            }
            return sp;
        }
        Put<RValue>(sp, v);
        return sp;
    }
    default: return sp;
    }
}

} // namespace

uint8_t* DoNeg(uint32_t w, uint8_t* sp, const uint8_t*, VMFrame* f) { return Unary(true, w, sp, f); }
uint8_t* DoNot(uint32_t w, uint8_t* sp, const uint8_t*, VMFrame* f) { return Unary(false, w, sp, f); }

// --- conv ----------------------------------------------------------------------------------

namespace {

enum SrcClass { S_DOUBLE, S_FLOAT, S_INT32, S_INT64, S_POINTER, S_BOOL, S_STRING };

RValueString* TextRecord(const char* text) {
    auto* s = static_cast<RValueString*>(MemoryManager_Alloc(sizeof(RValueString), "Files/Code/VM_Exec", __LINE__, false));
    RValueString_InitText(s, text);
    return s;
}

} // namespace

uint8_t* DoConv(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame) {
    uint32_t from = VM_Type1(word), to = VM_Type2(word);
    int src;
    double d = 0;
    float f = 0;
    int32_t i = 0;
    int64_t l = 0;
    RValueString* s = nullptr;
    uint8_t* base = sp + VMStackSize[from];
    bool undefinedAsFalse = false;
    switch (from) {
    case VMT_DOUBLE: src = S_DOUBLE; d = Get<double>(sp); break;
    case VMT_FLOAT: src = S_FLOAT; f = Get<float>(sp); break;
    case VMT_INT32: src = S_INT32; i = Get<int32_t>(sp); break;
    case VMT_INT64: src = S_INT64; l = Get<int64_t>(sp); break;
    case VMT_BOOL: src = S_BOOL; i = Get<int32_t>(sp); break;
    case VMT_STRING: src = S_STRING; s = Get<RValueString*>(sp); break;
    case VMT_VARIABLE: {
        RValue v = Get<RValue>(sp);
        const char* error = nullptr;
        switch (v.kind) {
        case VALUE_REAL:
        case VALUE_BOOL: src = S_DOUBLE; d = v.real; break;
        case VALUE_STRING: src = S_STRING; s = v.str; break;
        case VALUE_INT32:
        case VALUE_REF: src = S_INT32; i = v.v32; break;
        case VALUE_INT64: src = S_INT64; l = v.v64; break;
        case VALUE_PTR:
        case VALUE_OBJECT: src = S_POINTER; l = v.v64; break;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            if (to == VMT_BOOL) {
                src = S_BOOL;
                undefinedAsFalse = true;
                break;
            }
            error = "DoConv :1: illegal undefined/null use";
            break;
        case VALUE_ARRAY: error = "DoConv :1: illegal array use"; break;
        case VALUE_UNSET: error = "DoConv :1: Could not find variable"; break;
        default: error = "DoConv :1: Malformed variable"; break;
        }
        if (error) {
            VM_Error(frame, "%s", error);
            // Errors suppressed: the generic argument conversions by destination.
            RValue held = v;
            uint8_t* out = base;
            switch (to) {
            case VMT_DOUBLE: out = base - 8; Put<double>(out, Arg_GetReal(&held, 0)); break;
            case VMT_FLOAT: out = base - 4; Put<float>(out, static_cast<float>(Arg_GetReal(&held, 0))); break;
            case VMT_INT32: out = base - 4; Put<int32_t>(out, Arg_GetInt32(&held, 0)); break;
            case VMT_INT64: out = base - 8; Put<int64_t>(out, RValue_ToInt64(&held)); break;
            case VMT_BOOL: out = base - 4; Put<int32_t>(out, RValue_ToBool(&held) ? 1 : 0); break;
            case VMT_STRING: {
                char* text = RValue_PrintToNewText(&held);
                out = base - 8;
                Put<RValueString*>(out, TextRecord(text ? text : ""));
                MemoryManager_Free(text);
                break;
            }
            default: break;
            }
            RValue_Release(&held);
            return out;
        }
        (void)undefinedAsFalse;
        break;
    }
    default: return sp;
    }

    auto parseDouble = [&](double* out) {
        std::string text = TextOf(s);
        bool ok = String_ParseNumber(text.c_str(), out);
        if (s) RValueString_Release(s);
        s = nullptr;
        if (!ok) {
            *out = 0;
            RaiseRuntimeError("unable to convert string \"%s\" to float", text.c_str());
        }
    };
    auto parseInt64 = [&](int64_t* out) {
        std::string text = TextOf(s);
        bool ok = String_ToInt64(text.c_str(), out);
        if (s) RValueString_Release(s);
        s = nullptr;
        if (!ok) {
            *out = 0;
            RaiseRuntimeError("unable to convert string \"%s\" to int64", text.c_str());
        }
    };

    switch (to) {
    case VMT_DOUBLE: {
        double r = 0;
        switch (src) {
        case S_DOUBLE: r = d; break;
        case S_FLOAT: r = static_cast<double>(Real_ToInt32(f)); break;
        case S_INT32: r = i; break;
        case S_INT64: r = static_cast<double>(l); break;
        case S_POINTER: r = static_cast<double>(static_cast<uint64_t>(l)); break;
        case S_BOOL: r = i ? 1.0 : 0.0; break;
        case S_STRING: parseDouble(&r); break;
        }
        Put<double>(base - 8, r);
        return base - 8;
    }
    case VMT_FLOAT: {
        float r = 0;
        switch (src) {
        case S_DOUBLE: r = static_cast<float>(d); break;
        case S_FLOAT: r = f; break;
        case S_INT32: r = static_cast<float>(i); break;
        case S_INT64: r = static_cast<float>(l); break;
        case S_POINTER: r = static_cast<float>(static_cast<uint64_t>(l)); break;
        case S_BOOL: r = i ? 1.0f : 0.0f; break;
        case S_STRING: {
            double p = 0;
            parseDouble(&p);
            r = static_cast<float>(p);
            break;
        }
        }
        Put<float>(base - 4, r);
        return base - 4;
    }
    case VMT_INT32: {
        int32_t r = 0;
        switch (src) {
        case S_DOUBLE: r = Real_ToInt32(d); break;
        case S_FLOAT: r = Real_ToInt32(f); break;
        case S_INT32: r = i; break;
        case S_INT64:
        case S_POINTER: r = static_cast<int32_t>(static_cast<uint32_t>(l)); break;
        case S_BOOL: r = i ? 1 : 0; break;
        case S_STRING: {
            int64_t p = 0;
            parseInt64(&p);
            r = static_cast<int32_t>(static_cast<uint32_t>(p));
            break;
        }
        }
        Put<int32_t>(base - 4, r);
        return base - 4;
    }
    case VMT_INT64: {
        int64_t r = 0;
        switch (src) {
        case S_DOUBLE: r = Real_ToInt64(d); break;
        case S_FLOAT: r = Real_ToInt64(f); break;
        case S_INT32: r = i; break;
        case S_INT64: r = l; break;
        case S_POINTER: VM_Error(frame, "DoConv :: Execution Error"); return sp;
        case S_BOOL: r = i ? 1 : 0; break;
        case S_STRING: parseInt64(&r); break;
        }
        Put<int64_t>(base - 8, r);
        return base - 8;
    }
    case VMT_BOOL: {
        int32_t r = 0;
        switch (src) {
        case S_DOUBLE: r = d > 0.5; break;
        case S_FLOAT: r = f > 0.5f; break;
        case S_INT32: r = i > 0; break;
        case S_INT64: r = l > 0; break;
        case S_POINTER: r = l != 0; break;
        case S_BOOL: r = i != 0; break;
        case S_STRING: {
            bool failed = false;
            std::string text = TextOf(s);
            if (s) RValueString_Release(s);
            r = String_ToBoolForCompare(text.c_str(), true, &failed) ? 1 : 0;
            break;
        }
        }
        Put<int32_t>(base - 4, r);
        return base - 4;
    }
    case VMT_VARIABLE: {
        uint8_t* at = base - 16;
        uint32_t flags = 0;
        switch (src) {
        case S_DOUBLE: Put<double>(at, d); Put<uint32_t>(at + 12, VALUE_REAL); break;
        case S_FLOAT: Put<double>(at, static_cast<double>(f)); Put<uint32_t>(at + 12, VALUE_REAL); break;
        case S_INT32: Put<double>(at, static_cast<double>(i)); Put<uint32_t>(at + 12, VALUE_REAL); break;
        case S_INT64:
        case S_POINTER: Put<int64_t>(at, l); Put<uint32_t>(at + 12, VALUE_INT64); break;
        case S_BOOL: Put<double>(at, i ? 1.0 : 0.0); Put<uint32_t>(at + 12, VALUE_BOOL); break;
        case S_STRING: Put<RValueString*>(at, s); Put<uint32_t>(at + 12, VALUE_STRING); break;
        }
        Put<uint32_t>(at + 8, flags);
        return at;
    }
    case VMT_STRING: {
        char text[64];
        RValueString* r = nullptr;
        switch (src) {
        case S_DOUBLE: std::snprintf(text, sizeof text, "%g", d); break;
        case S_FLOAT: std::snprintf(text, sizeof text, "%g", static_cast<double>(f)); break;
        case S_INT32: std::snprintf(text, sizeof text, "%d", i); break;
        case S_INT64:
        case S_POINTER: std::snprintf(text, sizeof text, "%lld", static_cast<long long>(l)); break;
        case S_BOOL: std::snprintf(text, sizeof text, "%s", i ? "true" : "false"); break;
        case S_STRING: r = s; break;
        }
        if (src != S_STRING) r = TextRecord(text);
        Put<RValueString*>(base - 8, r);
        return base - 8;
    }
    default:
        // No value type: the source is dropped.
        if (s) RValueString_Release(s);
        return base;
    }
}

uint8_t* VM_FastConvIntToVar(uint32_t, uint8_t* sp, const uint8_t*, VMFrame*) {
    int32_t i = Get<int32_t>(sp);
    uint8_t* at = sp - 12;
    Put<double>(at, static_cast<double>(i));
    Put<uint32_t>(at + 8, 0);
    Put<uint32_t>(at + 12, VALUE_REAL);
    return at;
}

// --- set -----------------------------------------------------------------------------------

namespace {

enum CmpClass { K_NUM, K_I32, K_I64, K_BOOL, K_FLOAT, K_STR, K_PTR, K_UNDEF };

struct CmpOpnd {
    int k = K_UNDEF;
    double d = 0;
    int64_t l = 0;
    RValueString* s = nullptr; // owned reference (released at the end)
    RValue var{};
    bool isVar = false;
};

bool LoadCmp(const uint8_t* p, uint32_t type, CmpOpnd& o, VMFrame* frame, int side) {
    switch (type) {
    case VMT_DOUBLE: o.k = K_NUM; o.d = Get<double>(p); return true;
    case VMT_FLOAT: o.k = K_FLOAT; o.d = Get<float>(p); return true;
    case VMT_INT32: o.k = K_I32; o.l = Get<int32_t>(p); o.d = static_cast<double>(o.l); return true;
    case VMT_INT64: o.k = K_I64; o.l = Get<int64_t>(p); o.d = static_cast<double>(o.l); return true;
    case VMT_BOOL: o.k = K_BOOL; o.l = Get<int32_t>(p); o.d = static_cast<double>(o.l); return true;
    case VMT_STRING: o.k = K_STR; o.s = Get<RValueString*>(p); return true;
    case VMT_VARIABLE: {
        o.isVar = true;
        o.var = Get<RValue>(p);
        switch (o.var.kind) {
        case VALUE_REAL:
        case VALUE_BOOL: o.k = K_NUM; o.d = o.var.real; return true;
        case VALUE_STRING: o.k = K_STR; o.s = o.var.str; return true;
        case VALUE_INT32:
        case VALUE_REF: o.k = K_I32; o.l = o.var.v32; o.d = static_cast<double>(o.l); return true;
        case VALUE_INT64: o.k = K_I64; o.l = o.var.v64; o.d = static_cast<double>(o.l); return true;
        case VALUE_PTR:
        case VALUE_OBJECT:
        case VALUE_ARRAY: o.k = K_PTR; o.l = o.var.v64; return true;
        case VALUE_UNDEFINED: o.k = K_UNDEF; return true;
        default: VM_Error(frame, "DoSet :%d: Malformed variable", side); return false;
        }
    }
    default: o.k = K_UNDEF; return true;
    }
}

void ReleaseCmp(CmpOpnd& o) {
    if (o.isVar) RValue_Release(&o.var);
    else if (o.s) RValueString_Release(o.s);
}

bool ByKind(int kind, double d) {
    const double e = MathEpsilon;
    switch (kind) {
    case 1: return d < -e;
    case 2: return d <= e;
    case 3: return d >= -e && d <= e;
    case 4: return !(d >= -e && d <= e);
    case 5: return d >= -e;
    case 6: return d > e;
    default: return false;
    }
}

} // namespace

uint8_t* DoSet(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame) {
    uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
    int kind = static_cast<int>((word >> 8) & 0xF);
    uint8_t* base = sp + VMStackSize[t1] + VMStackSize[t2];
    CmpOpnd r, l;
    if (!LoadCmp(sp, t1, r, frame, 1)) return sp;
    if (!LoadCmp(sp + VMStackSize[t1], t2, l, frame, 2)) return sp;
    bool result = kind == 4; // unordered pairs: only "not equal" holds
    auto isNumber = [](int k) { return k == K_NUM || k == K_I32 || k == K_I64 || k == K_BOOL; };
    auto numeric = [&](double a, double b, bool ints, int64_t ia, int64_t ib) {
        double d;
        if (ints) d = static_cast<double>(static_cast<int64_t>(static_cast<uint64_t>(ia) - static_cast<uint64_t>(ib)));
        else d = a - b;
        if (std::isnan(d)) {
            if (std::isinf(a) && std::isinf(b) && (a > 0) == (b > 0)) d = 0;
            else return kind == 4;
        }
        return ByKind(kind, d);
    };
    std::string failedText;
    if (isNumber(l.k) && isNumber(r.k)) {
        bool ints = l.k != K_NUM && r.k != K_NUM;
        result = numeric(l.d, r.d, ints, l.l, r.l);
    } else if ((l.k == K_STR) != (r.k == K_STR) && (isNumber(l.k) || isNumber(r.k) || l.k == K_FLOAT || r.k == K_FLOAT)) {
        CmpOpnd& str = l.k == K_STR ? l : r;
        CmpOpnd& num = l.k == K_STR ? r : l;
        const char* text = TextOf(str.s);
        bool failed = false;
        double sv = 0;
        int64_t si = 0;
        bool ints = false;
        if (num.k == K_I32 || num.k == K_I64) {
            failed = !String_ToInt64(text, &si);
            sv = static_cast<double>(si);
            ints = true;
            if (failed) failedText = std::string("unable to convert string \"") + text + "\" to int64";
        } else if (num.k == K_BOOL) {
            sv = String_ToBoolForCompare(text, false, &failed) ? 1 : 0;
            if (failed) failedText = std::string("unable to convert string \"") + text + "\" to float";
        } else {
            failed = !String_ParseNumber(text, &sv);
            if (failed) failedText = std::string("unable to convert string \"") + text + "\" to float";
        }
        if (failed) {
            result = kind == 4;
            if (kind == 3 || kind == 4) failedText.clear();
        } else if (&str == &l) {
            result = numeric(sv, num.d, ints, si, num.l);
        } else {
            result = numeric(num.d, sv, ints, num.l, si);
        }
    } else if (l.k == K_STR && r.k == K_STR) {
        const RValueString* a = l.s;
        const RValueString* b = r.s;
        const char* ta = TextOf(a);
        const char* tb = TextOf(b);
        if (kind == 3 || kind == 4) {
            bool equal = (a && b && a->text == b->text) ||
                         (RValueString_Length(a) == RValueString_Length(b) &&
                          std::memcmp(ta, tb, RValueString_Length(a)) == 0);
            result = kind == 3 ? equal : !equal;
        } else {
            int c = std::strcmp(ta, tb);
            result = ByKind(kind, c < 0 ? -1.0 : c > 0 ? 1.0 : 0.0);
        }
    } else if (l.k == K_PTR && r.k == K_PTR) {
        double d = l.l < r.l ? -1.0 : l.l > r.l ? 1.0 : 0.0;
        result = ByKind(kind, d);
    } else if (l.k == K_UNDEF && r.k == K_UNDEF) {
        result = ByKind(kind, 0.0);
    }
    ReleaseCmp(l);
    ReleaseCmp(r);
    if (kind >= 1 && kind <= 6) Put<int32_t>(base - 4, result ? 1 : 0);
    if (!failedText.empty()) RaiseRuntimeErrorText(failedText.c_str());
    return base - 4;
}
