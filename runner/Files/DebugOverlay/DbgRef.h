#pragma once
// Debug references ("dbgref"): places that hold a script value, for the user debug views. A
// root reference names a variable (optionally one element) of an object it holds weakly; the
// others look into the value of another reference: an element chosen by a number or by a third
// reference's value, or a member of the struct it designates. Entries are never removed; the
// index of an entry is the reference's index. Main thread only.
#include <cstdint>

struct RValue;
class VXObjectBase;
class CWeakRef;

struct DbgRefNode {
    DbgRefNode* base;      // the reference whose array or struct this one looks into
    DbgRefNode* indexRef;  // the reference whose value is the element index
    CWeakRef* weakTarget;  // root references only: the object holding the variable
    int32_t variable;      // slot id, -1 unused
    int32_t index;         // element, ARRAY_INDEX_NONE for the whole value
    char* name;            // display name
};

struct DbgRefTable {
    DbgRefNode** items;
    int32_t count;
    int32_t capacity;
};
extern DbgRefTable g_DbgRefs;

// Each creator answers the new entry's index.
int32_t DbgRef_Create(const char* name, VXObjectBase* object, int32_t slot, int32_t index);
int32_t DbgRef_CreateIndexedBy(const char* name, VXObjectBase* object, int32_t slot, int32_t indexRef);
int32_t DbgRef_Join(int32_t a, int32_t b);
int32_t DbgRef_Index(int32_t a, int32_t index);
int32_t DbgRef_Member(int32_t a, int32_t slot, int32_t index);

// The entry of an index, null outside the table.
DbgRefNode* DbgRef_Node(int32_t index);
int32_t DbgRef_Count();
// Reads the place into out; false (out undefined) when it cannot be evaluated: the object was
// collected, a base is no array or struct, an index reference fails or an element is missing.
bool DbgRef_Get(const DbgRefNode* node, RValue* out);
// Writes the place; false when there is none.
bool DbgRef_Set(const DbgRefNode* node, const RValue* value);
