#pragma once
// The bytecode interpreter: instruction words, the typed value stack, the per-run frame, the
// call records that nested bytecode calls leave on the stack, and the two loops.
#include <cstdint>

#include "Files/Code/Code_RValue.h"

class CCode;
class CScript;
class CInstance;
class VXObjectBase;
struct VMFrame;
struct TryRecord;

// Data type codes of type 1 / type 2 (bits 16-19 / 20-23 of the word).
enum VMType : uint32_t {
    VMT_DOUBLE = 0,
    VMT_FLOAT = 1,
    VMT_INT32 = 2,
    VMT_INT64 = 3,
    VMT_BOOL = 4,
    VMT_VARIABLE = 5,
    VMT_STRING = 6,
    VMT_DEBUGSTRING = 7,
    VMT_DELETE = 8,
    VMT_NONE = 9,
    VMT_IMMEDIATE = 15,
};

inline uint32_t VM_Op(uint32_t word) { return word >> 24; }
inline uint32_t VM_Type1(uint32_t word) { return (word >> 16) & 0xF; }
inline uint32_t VM_Type2(uint32_t word) { return (word >> 20) & 0xF; }
inline int32_t VM_Field16(uint32_t word) { return static_cast<int16_t>(word & 0xFFFF); }
inline int32_t VM_Branch23(uint32_t word) { return static_cast<int32_t>(word << 9) >> 9; }
inline bool VM_HasOperand(uint32_t word) { return (word & 0x40000000u) != 0; }

// Operand bytes by type code (the interpreter's table: code 7 carries a 4-byte index).
extern const int32_t VMOperandSize[16];
// Bytes an item of a type occupies on the value stack.
extern const int32_t VMStackSize[16];
// Operand size for the loader's walk over older bytecode (only the low 4 bits count; 7 is 0).
int32_t VMType_GetSize(int32_t type);

// Handler contract: (word, stack pointer, operand bytes after the word, frame) -> new sp.
using VMHandler = uint8_t* (*)(uint32_t word, uint8_t* sp, const uint8_t* operand, VMFrame* frame);

// The instruction tables that buffers over the same code address share (reference counted).
struct VMInstructionTables;

// A unit's code: words plus their pre-decoded handler list, built once by IndexInstructions.
// Buffers over the same code address share one set of tables through a process-wide cache.
struct VMBuffer {
    uint8_t* code = nullptr;
    int32_t size = 0;
    int32_t localsCount = 0;  // the code record's locals count (not used by the tables)
    int32_t argumentWord = 0; // the code record's argument word (not used by the tables)
    bool ownsCode = false;
    VMHandler* handlers = nullptr; // one per instruction
    int32_t* offsetIndex = nullptr; // the word map: word offset -> handler position, -1 inside an operand
    int32_t instructionCount = 0;
    bool indexed = false;
    bool valid = false;
    char reason[128] = {0}; // why indexing refused the code
    VMInstructionTables* tables = nullptr; // the tables this buffer holds (built or borrowed)

    VMBuffer() = default;
    // Copies the bytes (owned).
    VMBuffer(const uint8_t* bytes, int32_t length);
    ~VMBuffer();
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;

    // Builds the handler list and offset index once, or borrows those of the buffer that first
    // indexed the same code address; false (after VM_Error) when an operand runs past the end
    // or a branch leaves the unit or lands inside an instruction.
    bool IndexInstructions(VMFrame* frame);
    // Lets go of the tables: the buffer that built them also takes them out of the cache. The
    // tables themselves are freed when no buffer holds them any more.
    void ReleaseInstructionTables();
};
// The cache's entry for a code address (the buffer that built its tables), null when none.
VMBuffer* VMBuffer_CachedFor(const void* code);
// For owners that only see the forward declaration (code units).
void VMBuffer_Delete(VMBuffer* buffer);

constexpr uint32_t VMCallRecordMarker = 0xAABBCCDDu;

// What a bytecode-to-bytecode call leaves directly below its arguments (120 bytes).
struct VMCallRecord {
    uint32_t marker;
    int32_t pc;
    uint32_t reserved;
    int32_t argCount;
    int32_t frameTopDistance; // below the block's end; -1 none
    int32_t localsBorrowed;
    int32_t argsDistance; // below the block's end
    uint32_t pad;
    CInstance* self;
    CInstance* other;
    CCode* code;
    VMBuffer* buffer; // null: the outermost record
    VMBuffer* lineTable;
    const char* source;
    const char* name;
    TryRecord* tryRecord;
    VXObjectBase* locals;
    uint64_t reservedWords[2];
};
static_assert(sizeof(VMCallRecord) == 120, "call records span 120 bytes of the value stack");

struct VMFrame {
    VMFrame* child = nullptr;
    VMFrame* parent = nullptr;
    uint8_t* stackBlock = nullptr;
    int32_t localsBorrowed = 0;
    VXObjectBase* locals = nullptr;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    CCode* code = nullptr;
    RValue* args = nullptr;
    int32_t argCount = 0;
    const uint8_t* codePointer = nullptr;
    uint8_t* frameTop = nullptr;
    VMBuffer* buffer = nullptr;
    uint32_t reserved = 0;
    const char* name = nullptr;
    VMBuffer* lineTable = nullptr;
    const char* source = nullptr;
    int32_t stackSize = 0;
    int32_t pc = 0;
    int32_t handlerIndex = 0;
    int32_t callDepth = 0;
    int32_t codeSize = 0;
    int32_t currentOffset = 0;
    VMHandler* handlerList = nullptr;
    int32_t* offsetIndex = nullptr;

    uint8_t* StackEnd() const { return stackBlock + stackSize; }
};

// --- Interpreter globals (main thread) ----------------------------------------------------
extern VMFrame* CurrentVMFrame; // defined with the exception delivery state
// CurrentArgs / CurrentArgCount are Script_Main's VMCurrentArgs / VMCurrentArgCount.
extern bool VMExceptionPending;
extern VXObjectBase* SavedElementOwner;
extern uint32_t VMBranchCount;
// Set while a debug server exists: runs choose the debug loop.
extern void* VMDebuggerConnection;
// The frame a script exception left the debug loop from, while a debugger is connected.
extern VMFrame VMFrameSnapshot;
// Bad references read as undefined (debugger evaluation).
extern bool VMTolerateBadReferences;
// Instruction tracing (debug_event "VMTraceOn" / "VMTraceOff").
extern bool VMTraceEnabled;

// String constants of push.s: entries point at a u32 length followed by the text. The game
// data's STRG table and the debugger's table (push.ds).
extern const uint8_t* const* VMStringTable;
extern int32_t VMStringTableCount;
extern const uint8_t* const* VMDebugStringTable;
extern int32_t VMDebugStringTableCount;

// Runs the unit to its end; result receives a bitwise copy of the top value when the stack is
// not empty at the end.
void VM_Execute(CCode* code, CInstance* self, CInstance* other, RValue* result, VXObjectBase* locals, int32_t argc,
                RValue* args);
void VM_InterpretThreaded(VMFrame* frame, RValue* result);
// The debug loop: every word through the opcode table (planted break words take effect).
void VM_Interpret(VMFrame* frame, RValue* result, bool releaseLocals);

// The interpreter's error exit: stops quietly while errors are suppressed, else reports the
// text as a fatal error and ends the process with exit code -1.
void VM_Error(VMFrame* frame, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The 32 handlers, indexed by opcode & 0x1F.
extern VMHandler VMHandlerTable[32];

// Stack growth: when fewer than 1024 bytes remain below sp, grows by `by` bytes (16384 when 0)
// and returns the moved sp.
uint8_t* VM_GrowStack(VMFrame* frame, uint8_t* sp, int32_t by = 0);

// Calls (VM_Call.cpp).
uint8_t* VM_CallScript(CScript* script, int32_t n, uint8_t* args, VMFrame* frame, VXObjectBase* locals);
uint8_t* VM_CallCode(CCode* code, const char* traceName, int32_t n, uint8_t* args, VMFrame* frame,
                     VXObjectBase* locals);
uint8_t* VM_ReturnFromCall(VMFrame* frame);
// Frees a locals object the running call owns (remembered sets first when collecting).
void VM_FreeLocals(VXObjectBase* locals, bool keepMap);
// Extension calls by id (above 500000); a seam until extension packages land.
void VM_CallExtension(CInstance* self, CInstance* other, int32_t index, int32_t argc, RValue* args, RValue* result);

// The handlers of the instruction families.
uint8_t* DoConv(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoMul(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoDiv(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoRem(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoMod(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoAdd(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoSub(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoAnd(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoOr(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoXor(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoNeg(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoNot(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoShl(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoShr(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoSet(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPush(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPushLocal(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPushGlobal(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPushBuiltin(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPushImmediate(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* Pop(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPopNull(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoDup(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoBreak(uint32_t, uint8_t*, const uint8_t*, VMFrame*, bool stepBack);
uint8_t* DoBranch(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoBranchTrue(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoBranchFalse(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoCall(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoRet(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoExit(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPushEnv(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* DoPopEnv(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* VM_FastPopLocal(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* VM_FastConvIntToVar(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* VM_FastCallBuiltin(uint32_t, uint8_t*, const uint8_t*, VMFrame*);
uint8_t* VM_FastCallScript(uint32_t, uint8_t*, const uint8_t*, VMFrame*);

// Item access on the byte stack (items are not aligned).
namespace vmstack {
template <typename T> inline T Get(const uint8_t* p) {
    T v;
    __builtin_memcpy(&v, p, sizeof(T));
    return v;
}
template <typename T> inline void Put(uint8_t* p, T v) { __builtin_memcpy(p, &v, sizeof(T)); }
inline RValue* Var(uint8_t* p) { return reinterpret_cast<RValue*>(p); }
} // namespace vmstack
