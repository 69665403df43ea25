#pragma once
// What the remote debugger inspects through: the interpreter's breakpoint table and the
// operations that plant and remove break words, the dump writers that serialise runtime state
// into a reply buffer (every field little-endian, in the order the debugger reads it back),
// and the debugger's writes into data structures.
#include <cstdint>

struct RValue;
class IBuffer;
class CInstance;
class VXObjectBase;
struct VMFrame;

// The planted word (opcode 0xFF, sub-opcode 0, type 1 = 15: no operand), and the stop that a
// step substitutes for a fetched word without writing it into the code (type 2 = 0).
constexpr uint32_t VMBreakWord = 0xFFFF0000u;
constexpr uint32_t VMStepStopWord = 0xFF0F0000u;

struct VMBreakpoint {
    uint32_t savedWord;
    uint8_t* address; // VMBreakpointFree when the entry is free
    int32_t conditionLength;
    uint8_t* condition; // owned by the debugger link
};
constexpr int32_t VMBreakpointTableSize = 256;
// Only the first 255 entries are searched and filled; arming and disarming walk all 256.
constexpr int32_t VMBreakpointSearchLimit = 255;
extern uint8_t* const VMBreakpointFree;
extern VMBreakpoint VMBreakpointTable[VMBreakpointTableSize];

// 100000 + the number of user names the debugger already has; 0 before any list was sent.
// Slot ids below it go out as numbers, others with their names.
extern int32_t DebugSentNameLimit;

// The table changes only while disarmed (the link disarms, edits, re-arms).
void Debug_ClearBreakpoints();
// Also zeroes the interpreter's polling counter (start-up).
void Debug_ClearBreakpoints_Alt();
void Debug_SetBreakpoint(uint8_t* address, int32_t conditionLength, uint8_t* condition);
void Debug_ClearBreakpoint(uint8_t* address);
// Plants nothing while the link has withdrawn the breakpoints.
void Debug_ArmBreakpoints();
void Debug_DisarmBreakpoints();
// Whether the break words are planted now (arming withdrawn breakpoints plants none).
bool Debug_BreakpointsArmed();
// The entry among the first 255 whose address is `address`, or null.
VMBreakpoint* Debug_FindBreakpoint(const uint8_t* address);

// Dump writers; each appends at the buffer's position.
void Debug_WriteU32(IBuffer* buffer, uint32_t v);
void Debug_WriteU64(IBuffer* buffer, uint64_t v);
void Debug_WriteF32(IBuffer* buffer, float v);
void Debug_WriteF64(IBuffer* buffer, double v);
void Debug_WriteU16(IBuffer* buffer, uint16_t v);
// u32 byte count including the zero, the bytes and the zero; null goes out as "<null>".
void Debug_WriteString(IBuffer* buffer, const char* text);
void RValue_WriteToDebugBuffer(const RValue* value, IBuffer* buffer);
// The range header; answers the number of entries to send and updates start.
uint32_t Debug_WriteRange(IBuffer* buffer, int32_t total, int32_t* start);
void Debug_WriteInstance(IBuffer* buffer, CInstance* instance);
void Debug_WriteInstanceMembers(IBuffer* buffer, VXObjectBase* object, bool enabled);
void Debug_WriteLocals(IBuffer* buffer, VXObjectBase* locals, bool enabled);
void Debug_WriteObjectMembers(IBuffer* buffer, VXObjectBase* object, bool enabled);
void Debug_WriteGlobals(IBuffer* buffer, bool enabled);
void Debug_WriteInstanceList(IBuffer* buffer, bool enabled);
void Debug_WriteDsCounts(IBuffer* buffer);
void Debug_WriteCallStack(IBuffer* buffer, VMFrame* frame, bool enabled);
void Debug_WriteBreakState(IBuffer* buffer, uint32_t flags);
void Debug_WriteGlobalsAndInstances(IBuffer* buffer, uint32_t flags);
void GetDSGrid(IBuffer* buffer, int32_t index, int32_t start);
void GetDSList(IBuffer* buffer, int32_t index, int32_t start);
void GetDSMap(IBuffer* buffer, int32_t index, int32_t start);
void GetDSPriority(IBuffer* buffer, int32_t index, int32_t start);
void GetDSQueue(IBuffer* buffer, int32_t index, int32_t start);
void GetDSStack(IBuffer* buffer, int32_t index, int32_t start);

// The debugger's writes: false, writing nothing, when the structure or position is missing.
bool Debug_SetDsGridCell(int32_t grid, int32_t x, int32_t y, const RValue* value);
bool Debug_SetDsListItem(int32_t list, int32_t i, const RValue* value);
bool Debug_SetDsMapValue(int32_t map, int32_t n, const RValue* value);
bool Debug_SetDsPriorityItem(int32_t priority, int32_t i, const RValue* value);
bool Debug_SetDsQueueItem(int32_t queue, int32_t i, const RValue* value);
bool Debug_SetDsStackItem(int32_t stack, int32_t i, const RValue* value);

// Whether a handle the debugger sent back names a live collected object / a live array.
VXObjectBase* Debug_LiveObject(uint64_t handle);
struct RValueArray;
RValueArray* Debug_LiveArray(uint64_t handle);
