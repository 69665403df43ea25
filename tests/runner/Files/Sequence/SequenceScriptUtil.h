#pragma once
// Sequence objects reached as a game script reaches them: two compiled functions, registered by
// name like the compiled game's, read and write `object.name` and `object.name[index]` through
// the runtime's own variable access (which goes through RValue_ReadIndexed and
// RValue_WriteIndexed, and so through the classes' accessors).
#include <initializer_list>
#include <string>

#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Runner/Runner_CompiledCode.h"
#include "SequenceTestUtil.h"

namespace seqscript {

//   function prop_get(object, name, index) { return index == undefined ? object[$ name] : object[$ name][index]; }
inline RValue& kwl_Script_prop_get(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    (void)self;
    (void)other;
    CompiledFrame frame("kwl_Script_prop_get", result);
    frame.Line(1);
    VXObjectBase* object = Arg(argc, args, 0)->obj;
    const int32_t slot = Variable_SlotForName(RValue_StringOrEmpty(Arg(argc, args, 1)));
    const RValue* index = Arg(argc, args, 2);
    const int32_t i = RValue_Kind(index) == VALUE_UNDEFINED ? ARRAY_INDEX_NONE : RValue_ToInt32(index);
    Variable_GetOnObject(object, slot, i, &result);
    return result;
}

//   function prop_set(object, name, value, index) { ... object.name = value or object.name[index] = value }
inline RValue& kwl_Script_prop_set(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    (void)self;
    (void)other;
    CompiledFrame frame("kwl_Script_prop_set", result);
    frame.Line(1);
    VXObjectBase* object = Arg(argc, args, 0)->obj;
    const int32_t slot = Variable_SlotForName(RValue_StringOrEmpty(Arg(argc, args, 1)));
    const RValue* index = Arg(argc, args, 3);
    const int32_t i = RValue_Kind(index) == VALUE_UNDEFINED ? ARRAY_INDEX_NONE : RValue_ToInt32(index);
    Variable_SetOnObject(object, slot, i, Arg(argc, args, 2));
    return result;
}

} // namespace seqscript

class SequenceScriptTest : public SequenceTest {
protected:
    void SetUp() override {
        SequenceTest::SetUp();
        static CompiledFunctionEntry table[2];
        table[0].name = "kwl_Script_prop_get";
        table[0].script = seqscript::kwl_Script_prop_get;
        table[0].extra = nullptr;
        table[1].name = "kwl_Script_prop_set";
        table[1].script = seqscript::kwl_Script_prop_set;
        table[1].extra = nullptr;
        Code_RegisterCompiledFunctions(table, 2);
        m_get = Code_GetCompiledFunction(Code_FindCompiledFunction("kwl_Script_prop_get"))->script;
        m_set = Code_GetCompiledFunction(Code_FindCompiledFunction("kwl_Script_prop_set"))->script;
    }
    void TearDown() override {
        Code_ClearCompiledGame();
        SequenceTest::TearDown();
    }

    // Keeps an object alive as a script variable would.
    template <typename T>
    T* Keep(T* object) {
        StoreObject(GlobalObject, ("kept" + std::to_string(m_kept++)).c_str(), object);
        return object;
    }

    // object.name (or object.name[index]) into out.
    void Get(VXObjectBase* object, const char* name, Value& out, int32_t index = ARRAY_INDEX_NONE) {
        Value o, n, i, result;
        RValue_InitObject(&o.v, object);
        RValue_SetString(&n.v, name);
        if (index != ARRAY_INDEX_NONE) RValue_InitReal(&i.v, index);
        RValue* args[] = {&o.v, &n.v, &i.v};
        m_get(nullptr, nullptr, result.v, 3, args);
        RValue_Assign(&out.v, &result.v);
    }
    double Real(VXObjectBase* object, const char* name, int32_t index = ARRAY_INDEX_NONE) {
        Value out;
        Get(object, name, out, index);
        return RValue_ToReal(&out.v);
    }
    std::string Text(VXObjectBase* object, const char* name) {
        Value out;
        Get(object, name, out);
        return RValue_StringOrEmpty(&out.v);
    }
    VXObjectBase* Object(VXObjectBase* object, const char* name, int32_t index = ARRAY_INDEX_NONE) {
        Value out;
        Get(object, name, out, index);
        return RValue_Kind(&out.v) == VALUE_OBJECT ? out.v.obj : nullptr;
    }
    // The objects of an array-valued property, in order.
    std::vector<VXObjectBase*> Objects(VXObjectBase* object, const char* name) {
        Value out;
        Get(object, name, out);
        std::vector<VXObjectBase*> list;
        if (RValue_Kind(&out.v) != VALUE_ARRAY || !out.v.arr) return list;
        for (int32_t k = 0; k < out.v.arr->length; ++k)
            list.push_back(RValue_Kind(&out.v.arr->items[k]) == VALUE_OBJECT ? out.v.arr->items[k].obj : nullptr);
        return list;
    }
    // The reals of an array-valued property, in order.
    std::vector<double> Reals(VXObjectBase* object, const char* name) {
        Value out;
        Get(object, name, out);
        std::vector<double> list;
        if (RValue_Kind(&out.v) != VALUE_ARRAY || !out.v.arr) return list;
        for (int32_t k = 0; k < out.v.arr->length; ++k) list.push_back(RValue_ToReal(&out.v.arr->items[k]));
        return list;
    }

    void Set(VXObjectBase* object, const char* name, const RValue* value, int32_t index = ARRAY_INDEX_NONE) {
        Value o, n, v, i, result;
        RValue_InitObject(&o.v, object);
        RValue_SetString(&n.v, name);
        RValue_Assign(&v.v, value);
        if (index != ARRAY_INDEX_NONE) RValue_InitReal(&i.v, index);
        RValue* args[] = {&o.v, &n.v, &v.v, &i.v};
        m_set(nullptr, nullptr, result.v, 4, args);
    }
    void SetReal(VXObjectBase* object, const char* name, double d, int32_t index = ARRAY_INDEX_NONE) {
        Value v;
        RValue_InitReal(&v.v, d);
        Set(object, name, &v.v, index);
    }
    void SetText(VXObjectBase* object, const char* name, const char* text, int32_t index = ARRAY_INDEX_NONE) {
        Value v;
        RValue_SetString(&v.v, text);
        Set(object, name, &v.v, index);
    }
    void SetObject(VXObjectBase* object, const char* name, VXObjectBase* value, int32_t index = ARRAY_INDEX_NONE) {
        Value v;
        RValue_InitObject(&v.v, value);
        Set(object, name, &v.v, index);
    }
    // object.name = [objects...]
    void SetObjects(VXObjectBase* object, const char* name, std::initializer_list<VXObjectBase*> values) {
        Value v;
        Sequence_ObjectsToArray(v.v, const_cast<VXObjectBase* const*>(values.begin()),
                                static_cast<int32_t>(values.size()));
        Set(object, name, &v.v);
    }
    // object.name = [reals...]
    void SetReals(VXObjectBase* object, const char* name, std::initializer_list<double> values) {
        Value v;
        RValueArray* record = RValue_MakeNewArray(&v.v);
        RValueArray_Reserve(record, static_cast<int64_t>(values.size()));
        record->length = static_cast<int32_t>(values.size());
        int32_t k = 0;
        for (double d : values) RValue_InitReal(&record->items[k++], d);
        Set(object, name, &v.v);
    }
    // The error console's lines while `action` runs.
    static std::string ConsoleFrom(const std::function<void()>& action) {
        testing::internal::CaptureStdout();
        action();
        return testing::internal::GetCapturedStdout();
    }

private:
    CompiledScriptFunction m_get = nullptr;
    CompiledScriptFunction m_set = nullptr;
    int32_t m_kept = 0;
};
