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

// Forgets the shared prototypes (the collector frees them); game end and test tear-down.
void ObjectModel_Forget();
