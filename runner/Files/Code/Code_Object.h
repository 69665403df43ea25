#pragma once
// Making script objects from native code: empty and plain structs, the struct set-up of a
// fresh object, native function objects, the method prototype and native classes.
// These signatures are stable; other units (the call path's exception struct among them)
// build on them. Named members are added with VXObjectBase::AddNamed* (VXObjectBase_Class.h).
#include <cstdint>

#include "Files/Code/Code_BuiltinFunction.h"

struct RValue;
class VXObjectBase;
class CScriptRef;

// The shared prototypes; each is made on first use and kept alive for the whole run.
extern VXObjectBase* RootStructPrototype;   // class "struct"
extern VXObjectBase* ObjectStructPrototype; // class "___struct___"
extern VXObjectBase* FunctionPrototype;     // prototype of native function objects (may stay null)

// The prototype of function objects ("[[Method]]", kind 29, "toString" = Function_ToString),
// made by the script preparation on its first call.
VXObjectBase* FunctionPrototype_Create();
// The root struct prototype, made on first use (the loader makes it before anything else).
VXObjectBase* GetRootStructPrototype();
// v (released first) holds a new empty struct: object kind 0, no prototype, no class.
void RValue_NewStruct(RValue* v);
// v (released first) holds a new empty method object.
void RValue_NewMethodObject(RValue* v);
// out (released first) holds a new struct of class "struct" whose prototype is the root
// struct prototype, extensible, with the default property hooks.
void RValue_NewPlainStruct(RValue* out);
// A new root prototype built like RootStructPrototype; the caller keeps it alive.
VXObjectBase* StructPrototype_Create();
// The object held by v becomes class "Object", extensible, with the default hooks and the
// ObjectStructPrototype as prototype. Nothing happens when v holds no object.
void InitStructObject(RValue* v);
// A method object of class "Function" calling `entry` with the built-in signature; member
// "length" = length (attributes 0). With `constructor`, `new` on it makes plain structs.
CScriptRef* NativeFunctionObject_Create(BuiltinFunction entry, int32_t length, bool constructor);
// The shared "[[Method]]" prototype of every method (object kind 29), made on first use.
VXObjectBase* GetMethodPrototype();
// Sets the class name once (flags bit 3); later calls change nothing; null is ignored.
void VXObjectBase_SetClassName(VXObjectBase* object, const char* name);

// Property hooks of plain script objects.
void DefaultGetOwnProperty(VXObjectBase* object, RValue* out, const char* name);
void DefaultDeleteProperty(VXObjectBase* object, RValue* out, const char* name, bool strict);
int32_t DefaultDefineOwnProperty(VXObjectBase* object, const char* name, RValue* descriptor, bool throwOnRefusal);

// --- Property rules -------------------------------------------------------------------------
// A property descriptor is one value: payload and kind are the value, the flags word the
// attributes (MEMBER_ENUMERABLE | MEMBER_CONFIGURABLE | MEMBER_WRITABLE).

// Slots of "toString" and "length", taken when the first root prototype is made.
extern int32_t ToStringSlot;
extern int32_t LengthSlot;
// The slot of the static-initialisation marker, which struct text and JSON skip.
constexpr int32_t StaticInitSlot = 99999;

// The own property through the nearest getOwnProperty hook (unset when none answers).
void VXObjectBase_GetProperty(VXObjectBase* object, RValue* out, const char* name);
// The property of the object or its prototypes; returns the answer's kind.
uint32_t VXObjectBase_GetPropertyInChain(VXObjectBase* object, RValue* out, const char* name);
bool VXObjectBase_HasProperty(VXObjectBase* object, const char* name);
bool VXObjectBase_CanPut(VXObjectBase* object, const char* name);
void VXObjectBase_Put(VXObjectBase* object, const RValue* value, const char* name, bool throwOnRefusal);
bool Property_SameValue(const RValue* a, const RValue* b);
// A copy of the own member named by `name`'s text when `object` is an object value holding one.
bool VXObjectBase_ReadNamedMember(const RValue* object, const RValue* name, RValue* out);
bool JS_IsCallable(const RValue* v);
// True for an object value (or accessor value) holding an accessor pair (object kind 2).
bool IsAccessorPair(const RValue* v);

// Accessor pairs: member slot 0 the getter, slot 1 the setter (either may be unset).
void Accessor_CallGetter(CInstance* self, RValue* out, const RValue* pair);
void Accessor_CallSetter(CInstance* self, const RValue* value, const RValue* pair);

// out (released first) becomes an "Arguments" object of the arguments, with "callee" = method
// unless withoutCallee.
void Arguments_Create(RValue* out, CScriptRef* method, int32_t argc, const RValue* args, bool withoutCallee);

// The struct printer: "{ name : value, ... }" of the own members, then the native
// accessors of the prototype chain.
void Struct_ToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The JSON object (json-c) of a struct: its members and, unless it is a plain struct or an
// instance, those of its prototypes that its own members do not hide, each converted with
// ValueToJsonObject under its name, in the member table's order. Release with json_object_put.
struct json_object;
json_object* Struct_ToJson(VXObjectBase* object);
// The "toString" of the function prototype: "function" and the method's name when it has one.
void Function_ToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The value printer's step for an object: calls the "toString" member found through the
// prototype chain, when callable, with the object as self. False when nothing was called.
bool Object_CallToString(VXObjectBase* object, RValue* result);
// The instanceof test installed as the call handler of function objects: 0 no, 1 yes,
// 2 the method has no prototype object to look for.
int32_t Function_InstanceOfTest(VXObjectBase* method, RValue* value, CInstance* other, int32_t argc);

// Forgets the shared prototypes (the collector frees them); game end and test tear-down.
void ObjectModel_Forget();
