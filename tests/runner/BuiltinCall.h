#pragma once
// Calls a registered built-in by name through the dispatcher: the result preset to undefined,
// exactly the given arguments.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_RefTypes.h"
#include "Files/Code/Code_String.h"

// Owns the arguments it was given (strings and arrays included) and the result.
class BuiltinCall {
public:
    BuiltinCall() {
        result.flags = 0;
        RValue_InitUndefined(&result);
    }
    ~BuiltinCall() {
        RValue_Release(&result);
        for (RValue& a : args) RValue_Release(&a);
    }
    BuiltinCall(const BuiltinCall&) = delete;
    BuiltinCall& operator=(const BuiltinCall&) = delete;

    RValue& Run(const char* name, std::vector<RValue> arguments, CInstance* self = nullptr) {
        for (RValue& a : args) RValue_Release(&a);
        args = std::move(arguments);
        RValue_Release(&result);
        RValue_InitUndefined(&result);
        int32_t id = -1;
        if (!Function_Find(name, &id) || id < 0 || id >= g_BuiltinFunctionCount) {
            ADD_FAILURE() << name << " is not registered";
            return result;
        }
        std::vector<RValue*> pointers;
        for (RValue& a : args) pointers.push_back(&a);
        Builtin_CallByIndex(self, self, &result, static_cast<int32_t>(args.size()), id, pointers.data());
        return result;
    }

    RValue result;

private:
    std::vector<RValue> args;
};

// A new string value; the BuiltinCall it is given to releases it.
inline RValue TextValue(const char* text) {
    RValue v;
    v.flags = 0;
    RValue_InitUndefined(&v);
    RValue_SetString(&v, text);
    return v;
}

inline RValue UndefinedValue() {
    RValue v;
    v.flags = 0;
    RValue_InitUndefined(&v);
    return v;
}

inline RValue RefValue(int32_t tag, int32_t index) {
    RValue v;
    v.flags = 0;
    v.v64 = Ref_MakePayload(tag, static_cast<uint32_t>(index));
    v.kind = VALUE_REF;
    return v;
}

inline RValue Real(double d) {
    RValue v;
    v.flags = 0;
    RValue_InitReal(&v, d);
    return v;
}

// Calls a registered built-in's function directly (no dispatcher checks) with real arguments.
inline RValue CallWithReals(const char* name, const std::vector<double>& values, CInstance* self = nullptr) {
    RValue result;
    result.flags = 0;
    RValue_InitUndefined(&result);
    int32_t id = -1;
    if (!Function_Find(name, &id)) {
        ADD_FAILURE() << name << " is not registered";
        return result;
    }
    const char* found;
    BuiltinFunction f;
    int32_t count;
    Function_GetInfo(id, &found, &f, &count);
    std::vector<RValue> args(values.size());
    for (size_t i = 0; i < values.size(); ++i) RValue_InitReal(&args[i], values[i]);
    f(result, self, self, static_cast<int>(args.size()), args.data());
    return result;
}
