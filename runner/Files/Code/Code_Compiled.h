#pragma once
// The helpers compiled game functions are written with, so that each function reads close to
// the script it came from:
//
//   RValue& kwl_Script_heal(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
//       CompiledFrame frame("kwl_Script_heal", result);
//       frame.Line(1);
//       RValue_AddAssign(MemberForWrite(self, slot_hp).Value(), Arg(argc, args, 0));   // hp += argument0
//       ...
//   }
//
// A frame links the function's stack-trace record and presets its result; locals are unset on
// entry; every one of them is undone on every exit, an exception unwinding through included.
#include <cstdint>
#include <initializer_list>

#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Operators.h"
#include "Files/Code/Code_RValue.h"
#include "Files/Code/Code_String.h"
#include "Files/Runner/Runner_CompiledCode.h"

// The stack-trace record of a compiled function. A script's frame presets its result to
// undefined; events and room code, called with (self, other), have no result.
class CompiledFrame {
public:
    CompiledFrame(const char* name, RValue& result) : m_trace(name, 0) { RValue_AssignUndefined(&result); }
    explicit CompiledFrame(const char* name) : m_trace(name, 0) {}
    // The statement now running.
    void Line(int32_t line) { m_trace.SetLine(line); }

private:
    StackTraceScope m_trace;
};

// N locals, unset on entry and released on every exit.
template <int N>
class Locals {
public:
    Locals() {
        for (RValue& v : m_values) {
            v.flags = 0;
            RValue_InitUnset(&v);
        }
    }
    ~Locals() {
        for (RValue& v : m_values) RValue_Release(&v);
    }
    Locals(const Locals&) = delete;
    Locals& operator=(const Locals&) = delete;
    RValue* operator[](int i) { return &m_values[i]; }

private:
    RValue m_values[N];
};

// A string literal: an RValue built once, at program start, over constant text.
class StringLiteral {
public:
    explicit StringLiteral(const char* text) {
        m_value.flags = 0;
        RValue_InitConstString(&m_value, text);
    }
    const RValue* Value() const { return &m_value; }

private:
    RValue m_value;
};

// Argument i of a compiled function, or undefined when the caller passed fewer.
inline const RValue* Arg(int argc, RValue** args, int i) {
    static const RValue undefined = {{0}, 0, VALUE_UNDEFINED};
    return i < argc ? args[i] : &undefined;
}

// Reading a member by slot id (through the prototype chain).
inline const RValue* Member(CInstance* object, int32_t slot) {
    return CallGetMemberRef(reinterpret_cast<VXObjectBase*>(object), slot);
}

// Writing a member by slot id: the object is the collector's container while the store runs,
// so that the write barrier sees who holds the new value.
class MemberForWrite {
public:
    MemberForWrite(CInstance* object, int32_t slot)
        : m_scope(reinterpret_cast<VXObjectBase*>(object)),
          m_member(CallGetOwnMemberRef(reinterpret_cast<VXObjectBase*>(object), slot)) {}
    RValue* Value() { return m_member; }
    void operator=(const RValue* value) { RValue_Assign(m_member, value); }
    void operator=(double d) { RValue_AssignReal(m_member, d); }

private:
    GCContainerScope m_scope;
    RValue* m_member;
};

// Writing an element by index (`a[i] = value`): the value becomes an array, is copied for this
// owner or grows as the write needs, and its holder is the collector's container until the
// statement ends. A negative index stores nothing. The value is read after the element is made,
// so a value that lies in the same array's items is copied to a local first (growing may move
// them).
//
//   ElementForWrite(local[0], RValue_AsInt32(local[1])) = local[1];   // a[i] = i
class ElementForWrite {
public:
    ElementForWrite(RValue* array, int32_t i) : m_element(RValue_ArrayElementForWrite(array, i)) {}
    ~ElementForWrite() { GC_PopContainers(1); }
    ElementForWrite(const ElementForWrite&) = delete;
    ElementForWrite& operator=(const ElementForWrite&) = delete;
    // Null for a negative index.
    RValue* Value() { return m_element; }
    void operator=(const RValue* value) {
        if (m_element) RValue_Assign(m_element, value);
    }
    void operator=(double d) {
        if (m_element) RValue_AssignReal(m_element, d);
    }

private:
    RValue* m_element;
};

// A built-in call by the index the load binding stored in the reference.
inline void CallBuiltin(const BuiltinReference& ref, CInstance* self, CInstance* other, RValue* result,
                        std::initializer_list<const RValue*> args) {
    Builtin_Call(ref, self, other, result, static_cast<int32_t>(args.size()),
                 const_cast<RValue**>(args.begin())); // the dispatcher only reads them
}

// The same through the compiled game's reference record, whose index the load binding patched.
inline void CallBuiltin(const CompiledBuiltinRef& ref, CInstance* self, CInstance* other, RValue* result,
                        std::initializer_list<const RValue*> args) {
    CallBuiltin(BuiltinReference{ref.name, ref.index}, self, other, result, args);
}
