#include "Files/Code/VM_Exec.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Files/Base/GC_Main.h"
#include "Files/Base/VXObjectBase_Class.h"
#include "Files/Code/Code_Array.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Internal.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Debug/DebugInfo.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Code/VM_Debug.h"
#include "Files/Support/Support_Timing.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Runner/Runner_CommandLine.h"
#include "Files/Script/Script_Main.h"
#include "Platform/CAddressMap.h"
#include "Platform/MemoryManager.h"
#include "Platform/MemoryManager_Bucket.h"
#include "Win32/Kilnworks.h"

using namespace vmstack;

// Operand sizes: the interpreter's table gives code 7 (debugger string index) 4 bytes.
const int32_t VMOperandSize[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
const int32_t VMStackSize[16] = {8, 4, 4, 8, 4, 16, 8, 8, 0, 0, 0, 0, 0, 0, 0, 4};

int32_t VMType_GetSize(int32_t type) {
    static const int32_t sizes[16] = {8, 4, 4, 8, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return sizes[type & 0xF];
}

// A thrown value is on its way to a bytecode handler.
bool VMExceptionPending = false;
VXObjectBase* SavedElementOwner = nullptr;
uint32_t VMBranchCount = 0;
void* VMDebuggerConnection = nullptr;
VMFrame VMFrameSnapshot;
bool VMTolerateBadReferences = false;
bool VMTraceEnabled = false;
const uint8_t* const* VMStringTable = nullptr;
int32_t VMStringTableCount = 0;
const uint8_t* const* VMDebugStringTable = nullptr;
int32_t VMDebugStringTableCount = 0;

namespace {

constexpr const char* kTag = "Files/Code/VM_Exec";
constexpr int32_t kBlockSize = 32768;
constexpr int32_t kGrowStep = 16384;
constexpr int32_t kMargin = 1024;

// 32 KiB value-stack blocks carved from 1 MiB chunks; the free operation checks ownership so
// that a grown (memory-manager) block is never pushed onto the list.
CBucket<kBlockSize, 1u << 20, 0> VMStackPool;
bool g_PoolRegistered = false;

uint8_t* TakeStackBlock() {
    if (!g_PoolRegistered) {
        MemoryManager_SetInterpreterPool(&VMStackPool);
        g_PoolRegistered = true;
    }
    auto* block = static_cast<uint8_t*>(VMStackPool.AllocBlock(false));
    if (!block) block = static_cast<uint8_t*>(MemoryManager_Alloc(kBlockSize, kTag, __LINE__, false));
    return block;
}

void GiveBackStackBlock(uint8_t* block) {
    if (!block) return;
    if (!VMStackPool.FreeBlock(block)) MemoryManager_Free(block);
}

} // namespace

// --- Buffers ------------------------------------------------------------------------------

namespace {

// The operand bytes the handler of a word reads after it.
int32_t HandlerOperandBytes(uint32_t word) {
    uint32_t op = VM_Op(word);
    switch (op & 0x1F) {
    case 0: {
        uint32_t t = VM_Type1(word);
        if (t == VMT_VARIABLE) return op == 0x80 ? 0 : 4;
        return t == VMT_IMMEDIATE ? 0 : VMOperandSize[t];
    }
    case 1:
    case 2:
    case 3: return 4;
    case 5: return op == 0x45 && VM_Type1(word) != VMT_IMMEDIATE ? 4 : 0;
    case 25: return VM_Type1(word) == VMT_INT32 && VM_HasOperand(word) ? 4 : 0;
    case 31: return op == 0xFF && VM_Field16(word) == -11 ? 4 : 0;
    default: return 0;
    }
}

} // namespace

VMBuffer::VMBuffer(const uint8_t* bytes, int32_t length) {
    size = length > 0 ? length : 0;
    if (size) {
        code = static_cast<uint8_t*>(MemoryManager_Alloc(size, kTag, __LINE__, false));
        std::memcpy(code, bytes, size);
        ownsCode = true;
    }
}

struct VMInstructionTables {
    VMHandler* handlers = nullptr;
    int32_t* wordMap = nullptr;
    int32_t holders = 0; // buffers holding these tables
};

namespace {

uint32_t CodeAddressHash(const void* code) {
    return (static_cast<uint32_t>(reinterpret_cast<uintptr_t>(code)) + 1) & 0x7FFFFFFFu;
}

// Code address -> the buffer that first indexed it.
CAddressMap<VMBuffer, CodeAddressHash> g_InstructionCache;

} // namespace

VMBuffer* VMBuffer_CachedFor(const void* code) { return code ? g_InstructionCache.Find(code) : nullptr; }

VMBuffer::~VMBuffer() {
    ReleaseInstructionTables();
    if (ownsCode) MemoryManager_Free(code);
}

void VMBuffer::ReleaseInstructionTables() {
    if (!tables) return;
    if (code && g_InstructionCache.Find(code) == this) g_InstructionCache.Remove(code);
    // A buffer that borrowed the tables may outlive the one that built them: the last holder
    // frees them.
    if (--tables->holders == 0) {
        MemoryManager_Free(tables->handlers);
        MemoryManager_Free(tables->wordMap);
        delete tables;
    }
    tables = nullptr;
    handlers = nullptr;
    offsetIndex = nullptr;
    instructionCount = 0;
    indexed = valid = false;
}

bool VMBuffer::IndexInstructions(VMFrame* frame) {
    if (indexed) {
        if (!valid) VM_Error(frame, "Bytecode malformed: %s", reason);
        return valid;
    }
    if (VMBuffer* first = VMBuffer_CachedFor(code); first && first != this && first->tables) {
        if (first->size == size) {
            // The same words: borrow the first buffer's tables and its verdict.
            tables = first->tables;
            ++tables->holders;
            handlers = first->handlers;
            offsetIndex = first->offsetIndex;
            instructionCount = first->instructionCount;
            valid = first->valid;
            std::memcpy(reason, first->reason, sizeof reason);
            indexed = true;
            if (!valid) VM_Error(frame, "Bytecode malformed: %s", reason);
            return valid;
        }
    } else if (code) {
        g_InstructionCache.Insert(code, this);
    }
    // A buffer over the same address with another length indexes on its own, outside the cache.
    tables = new VMInstructionTables;
    tables->holders = 1;
    indexed = true;
    valid = false;
    const int32_t words = size / 4;
    offsetIndex = static_cast<int32_t*>(MemoryManager_Alloc(sizeof(int32_t) * (words + 1), kTag, __LINE__, false));
    tables->wordMap = offsetIndex;
    for (int32_t i = 0; i <= words; ++i) offsetIndex[i] = -1;
    // Pass 1: instruction starts and operand bounds.
    int32_t count = 0;
    int32_t pc = 0;
    while (pc < size) {
        if (size - pc < 4) {
            std::snprintf(reason, sizeof reason, "instruction at %d runs past the end of the code (%d bytes)", pc, size);
            VM_Error(frame, "Bytecode malformed: %s", reason);
            return false;
        }
        uint32_t word = Get<uint32_t>(code + pc);
        int32_t length = 4 + (VM_HasOperand(word) ? VMOperandSize[VM_Type1(word)] : 0);
        if (length > size - pc) {
            std::snprintf(reason, sizeof reason, "operand of the instruction at %d runs past the end of the code", pc);
            VM_Error(frame, "Bytecode malformed: %s", reason);
            return false;
        }
        // Handlers read their operand by type and opcode, not by bit 30: what they will read
        // must lie inside the code as well.
        int32_t reads = HandlerOperandBytes(word);
        if (reads > size - pc - 4) {
            std::snprintf(reason, sizeof reason, "instruction at %d reads %d operand bytes past the end of the code", pc, reads);
            VM_Error(frame, "Bytecode malformed: %s", reason);
            return false;
        }
        offsetIndex[pc / 4] = count++;
        pc += length;
    }
    offsetIndex[words] = count; // the end: a branch may target it (and so leave the code)
    handlers = static_cast<VMHandler*>(MemoryManager_Alloc(sizeof(VMHandler) * (count + 1), kTag, __LINE__, false));
    tables->handlers = handlers;
    // Pass 2: handlers, branch targets.
    pc = 0;
    int32_t n = 0;
    while (pc < size) {
        uint32_t word = Get<uint32_t>(code + pc);
        uint32_t op = VM_Op(word);
        int32_t length = 4 + (VM_HasOperand(word) ? VMOperandSize[VM_Type1(word)] : 0);
        uint32_t index = op & 0x1F;
        bool isBranch = index == 22 || index == 23 || index == 24 || index == 26 || index == 27;
        if (isBranch && !(index == 27 && ((word >> 16) & 0xFF) == 0xF0)) {
            int64_t target = static_cast<int64_t>(pc) + 4LL * VM_Branch23(word);
            if (target < 0 || target > size || (target & 3) || offsetIndex[target / 4] < 0) {
                std::snprintf(reason, sizeof reason, "branch at %d to %lld is not an instruction of the code", pc,
                              static_cast<long long>(target));
                VM_Error(frame, "Bytecode malformed: %s", reason);
                return false;
            }
        }
        VMHandler handler = VMHandlerTable[index];
        uint32_t t1 = VM_Type1(word), t2 = VM_Type2(word);
        if (index == 5 && op == 0x45 && t1 == VMT_VARIABLE && t2 == VMT_VARIABLE && VM_Field16(word) == -7)
            handler = VM_FastPopLocal;
        else if (index == 7 && t1 == VMT_INT32 && t2 == VMT_VARIABLE && (word & 0xF00) == 0)
            handler = VM_FastConvIntToVar;
        else if (index == 25 && VM_HasOperand(word) && t1 == VMT_INT32) {
            int32_t id = Get<int32_t>(code + pc + 4);
            if (id >= 0 && id < 100000) handler = VM_FastCallBuiltin;
            else if (id >= 100000 && id <= 500000 && id != 499999) handler = VM_FastCallScript;
        }
        handlers[n++] = handler;
        pc += length;
    }
    handlers[n] = nullptr;
    instructionCount = count;
    valid = true;
    return true;
}

// --- Errors -------------------------------------------------------------------------------

void VM_Error(VMFrame* frame, const char* format, ...) {
    ErrorOccurred = true;
    if (ErrorSuppressed) {
        if (frame) {
            frame->pc = frame->codeSize;
            frame->callDepth = 0;
        }
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    ShowErrorMessage(text);
    std::fprintf(stderr, "%s\n", text); // the display may be a window: keep the reason on the console
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(-1);
}

// --- Stack growth -------------------------------------------------------------------------

uint8_t* VM_GrowStack(VMFrame* frame, uint8_t* sp, int32_t by) {
    if (by <= 0) by = kGrowStep;
    int32_t newSize = frame->stackSize + by;
    auto* block = static_cast<uint8_t*>(MemoryManager_Alloc(newSize, kTag, __LINE__, false));
    uint8_t* old = frame->stackBlock;
    std::memcpy(block + by, old, frame->stackSize);
    ptrdiff_t moved = (block + by) - old;
    auto inOld = [&](const void* p) {
        return p >= static_cast<const void*>(old) && p <= static_cast<const void*>(old + frame->stackSize);
    };
    if (frame->frameTop && inOld(frame->frameTop)) frame->frameTop += moved;
    if (VMCurrentArgs && inOld(VMCurrentArgs))
        VMCurrentArgs = reinterpret_cast<RValue*>(reinterpret_cast<uint8_t*>(VMCurrentArgs) + moved);
    if (frame->args && inOld(frame->args))
        frame->args = reinterpret_cast<RValue*>(reinterpret_cast<uint8_t*>(frame->args) + moved);
    frame->stackBlock = block;
    frame->stackSize = newSize;
    GiveBackStackBlock(old);
    return sp + moved;
}

// --- Branches -----------------------------------------------------------------------------

namespace {

// Long loops keep the window responsive: messages are pumped every 4096 branches.
inline void CountBranch() {
    if ((++VMBranchCount & 4095u) == 0) ProcessMessages();
}

inline void Jump(uint32_t word, VMFrame* frame) {
    frame->pc = frame->currentOffset + 4 * VM_Branch23(word);
    frame->handlerIndex = frame->offsetIndex[frame->pc / 4];
}

} // namespace

uint8_t* DoBranch(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame) {
    CountBranch();
    Jump(word, frame);
    return sp;
}

uint8_t* DoBranchTrue(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame) {
    CountBranch();
    if (Get<int32_t>(sp) != 0) Jump(word, frame);
    return sp + 4;
}

uint8_t* DoBranchFalse(uint32_t word, uint8_t* sp, const uint8_t*, VMFrame* frame) {
    CountBranch();
    if (Get<int32_t>(sp) == 0) Jump(word, frame);
    return sp + 4;
}


VMHandler VMHandlerTable[32] = {
    DoPush,     DoPushLocal, DoPushGlobal, DoPushBuiltin, DoPushImmediate, Pop,       DoDup,       DoConv,
    DoMul,      DoDiv,       DoRem,        DoMod,         DoAdd,           DoSub,     DoAnd,       DoOr,
    DoXor,      DoNeg,       DoNot,        DoShl,         DoShr,           DoSet,     DoBranch,    DoBranchTrue,
    DoBranchFalse, DoCall,   DoPushEnv,    DoPopEnv,      DoRet,           DoExit,    DoPopNull,   DoPopNull,
};

// --- Exceptions ---------------------------------------------------------------------------

namespace {

VMCallRecord* RecordAt(uint8_t* p) { return reinterpret_cast<VMCallRecord*>(p); }

// Whether some frame's running call (or one of its callers) holds a try record with a target.
bool VM_CanCatch() {
    for (VMFrame* f = CurrentVMFrame; f; f = f->parent) {
        uint8_t* top = f->frameTop;
        for (int32_t depth = f->callDepth; top; --depth) {
            VMCallRecord* record = RecordAt(top);
            if (record->marker != VMCallRecordMarker) return false;
            if (record->tryRecord)
                return record->tryRecord->catchTarget != -1 || record->tryRecord->finallyTarget != -1;
            if (depth <= 0 || record->frameTopDistance < 0) break;
            top = f->StackEnd() - record->frameTopDistance;
        }
    }
    return false;
}

// Resumes at the catch when this frame is the catching one; false when the loop must end.
bool ResumeAtCatch(VMFrame* frame, uint8_t*& sp, bool thrown) {
    if (VMCatchingFrame != frame || CurrentVMFrame != frame) return false;
    sp = VMCatchStackPosition - 16;
    RValue value;
    value.flags = 0;
    RValue_InitUndefined(&value);
    RValue_Copy(&value, &VMExceptionValue);
    std::memcpy(sp, &value, 16);
    VMExceptionPending = false;
    VMCurrentArgCount = VMRestoreArgCount;
    VMCurrentArgs = VMRestoreArgs;
    if (thrown) GC_SetContainerDepth(VMRestoreContainerDepth);
    return true;
}

enum class LoopEnd { Finished, Pending };

// Whether a step request stops before the instruction at the frame's current offset.
bool StepStops(VMFrame* frame) {
    const DebugLinkState& link = g_DebugLink;
    if (!frame->source) return false;
    const int32_t line = DebugInfo_GetSourceLine(DebugInfo_FindLineEntry(frame->lineTable, frame->currentOffset),
                                                 frame->source);
    const bool sameSource = frame->source == link.stepSource;
    const bool sameSelf = frame->self == link.stepSelf;
    if (sameSource && line == link.stepLine && sameSelf) return false;
    if (link.stepMode == 0) return true;
    if (Debug_FrameDepth() > link.stepDepth) return false;
    return link.stepMode != 2 || !sameSource || !sameSelf;
}

// The debugger's work before each instruction of the debug loop; true when it stops here.
bool DebugBeforeInstruction(VMFrame* frame) {
    DebugLinkState& link = g_DebugLink;
    if (link.pollingEnabled && !link.evaluating && ++link.instructionCounter > 20000) {
        link.instructionCounter = 0;
        const int64_t now = GetTimeMicroseconds();
        if (now - static_cast<int64_t>(link.lastServiced) > 500000) Debug_Tick();
    }
    if (link.stepMode < 0) return false;
    CurrentVMFrame = frame;
    if (!StepStops(frame)) return false;
    link.stepMode = -1;
    return true;
}

template <bool kDebug> LoopEnd RunLoop(VMFrame* frame, uint8_t*& sp) {
    while (frame->pc < frame->codeSize) {
        if (sp - frame->stackBlock < kMargin) sp = VM_GrowStack(frame, sp);
        frame->currentOffset = frame->pc;
        const uint8_t* at = frame->codePointer + frame->pc;
        uint32_t word = Get<uint32_t>(at);
        frame->pc += 4 + (VM_HasOperand(word) ? VMOperandSize[VM_Type1(word)] : 0);
        VMHandler handler;
        if constexpr (kDebug) {
            ++frame->handlerIndex;
            if (VMDebuggerConnection && DebugBeforeInstruction(frame)) {
                // The stop word carries no operand: the pc sits just past the fetched word, so
                // the break handler steps back onto the instruction, which then skips its own.
                word = VMStepStopWord;
                frame->pc = frame->currentOffset + 4;
            }
            handler = VMHandlerTable[VM_Op(word) & 0x1F];
            CurrentVMFrame = frame;
        } else {
            handler = frame->handlerList[frame->handlerIndex++];
        }
        sp = handler(word, sp, at + 4, frame);
        if constexpr (kDebug) CurrentVMFrame = frame;
        if (VMExceptionPending) {
            if (!ResumeAtCatch(frame, sp, false)) return LoopEnd::Pending;
        }
    }
    return LoopEnd::Finished;
}

template <bool kDebug> void Interpret(VMFrame* frame, RValue* result) {
    CurrentVMFrame = frame;
    int32_t savedArgCount = VMCurrentArgCount;
    uint8_t* sp = frame->frameTop;
    frame->handlerIndex = frame->pc < frame->codeSize ? frame->offsetIndex[frame->pc / 4] : 0;
    bool pending = false;
    for (;;) {
        try {
            if (RunLoop<kDebug>(frame, sp) == LoopEnd::Pending) {
                pending = true;
                break;
            }
        } catch (const VXKWLException& exception) {
            if (!VM_CanCatch()) {
                if constexpr (kDebug) {
                    // The error report still finds the code position through the copy.
                    if (Debug_IsConnected()) {
                        VMFrameSnapshot = *frame;
                        CurrentVMFrame = &VMFrameSnapshot;
                    } else {
                        CurrentVMFrame = nullptr;
                    }
                }
                throw;
            }
            VM_DeliverException(&exception.m_value);
            if (ResumeAtCatch(frame, sp, true)) continue;
            pending = true;
            break;
        }
        if (frame->callDepth > 0) {
            sp = VM_ReturnFromCall(frame) - 16;
            RValue zero;
            zero.flags = 0;
            RValue_InitReal(&zero, 0.0);
            std::memcpy(sp, &zero, 16);
            frame->handlerIndex = frame->offsetIndex[frame->pc / 4];
            continue;
        }
        break;
    }
    VMCurrentArgCount = savedArgCount;
    if (result && !pending && sp < frame->frameTop) std::memcpy(static_cast<void*>(result), sp, 16);
}

void UnwindAll(VMFrame* frame) {
    // A script exception leaves the run: end every nested call (their locals, try records and
    // arguments go with them).
    while (frame->callDepth > 0 && frame->frameTop && RecordAt(frame->frameTop)->marker == VMCallRecordMarker)
        VM_ReturnFromCall(frame);
    frame->callDepth = 0;
}

} // namespace

void VM_InterpretThreaded(VMFrame* frame, RValue* result) {
    Interpret<false>(frame, result);
    if (frame->locals && !frame->localsBorrowed) VM_FreeLocals(frame->locals, true);
    frame->locals = nullptr;
}

void VM_Interpret(VMFrame* frame, RValue* result, bool releaseLocals) {
    Interpret<true>(frame, result);
    if (releaseLocals && frame->locals && !frame->localsBorrowed) {
        VM_FreeLocals(frame->locals, false);
        frame->locals = nullptr;
    }
}

void VM_FreeLocals(VXObjectBase* locals, bool keepMap) {
    if (!locals) return;
    if (GCEnabled) GC_RemoveFromRememberedSets(locals);
    locals->m_poolPrev = nullptr;
    VXObjectBase_FreeToPool(locals, keepMap);
}

// --- Running a unit -----------------------------------------------------------------------

void VM_Execute(CCode* code, CInstance* self, CInstance* other, RValue* result, VXObjectBase* locals, int32_t argc,
                RValue* args) {
    if (!code || !code->m_code) return;
    if (g_Trace) g_OutputConsole.Output("script = %s\n", code->m_name ? code->m_name : "");
    VMFrame frame;
    frame.stackBlock = TakeStackBlock();
    frame.stackSize = kBlockSize;
    int32_t n = code->m_argumentCount > argc ? code->m_argumentCount : argc;
    if (n < 0) n = 0;
    int64_t need = 16LL * n + kMargin + 16 + static_cast<int64_t>(sizeof(VMCallRecord));
    if (need > kBlockSize) {
        uint8_t* old = frame.stackBlock;
        int32_t size = static_cast<int32_t>(need);
        size = (size + 15) & ~15;
        frame.stackBlock = static_cast<uint8_t*>(MemoryManager_Alloc(size, kTag, __LINE__, false));
        frame.stackSize = size;
        GiveBackStackBlock(old);
    }
    auto* argBase = reinterpret_cast<RValue*>(frame.StackEnd() - 16 - 16 * n);
    if (argc > 0 && args) std::memcpy(static_cast<void*>(argBase), args, 16 * static_cast<size_t>(argc));
    for (int32_t i = argc < 0 ? 0 : argc; i < n; ++i) {
        argBase[i].flags = 0;
        RValue_InitUndefined(&argBase[i]);
    }
    int32_t savedArgCount = VMCurrentArgCount;
    RValue* savedArgs = VMCurrentArgs;
    VMCurrentArgCount = n;
    CowOwnerToken = reinterpret_cast<intptr_t>(self);
    VMCurrentArgs = argBase;
    frame.args = argBase;
    frame.argCount = n;
    uint8_t* recordAt = reinterpret_cast<uint8_t*>(argBase) - sizeof(VMCallRecord);
    VMCallRecord record{};
    record.marker = VMCallRecordMarker;
    record.argCount = n;
    record.frameTopDistance = -1;
    record.argsDistance = static_cast<int32_t>(frame.StackEnd() - reinterpret_cast<uint8_t*>(argBase));
    std::memcpy(recordAt, &record, sizeof(record));
    frame.frameTop = recordAt;
    frame.self = self;
    frame.other = other;
    frame.code = code;
    frame.buffer = code->m_code;
    frame.codePointer = code->m_code->code;
    frame.codeSize = code->m_code->size;
    frame.pc = code->m_scriptFlagOrStart;
    frame.name = code->m_name;
    frame.lineTable = code->m_lineTable;
    frame.source = code->m_source;
    frame.parent = CurrentVMFrame;
    if (frame.parent) frame.parent->child = &frame;
    CurrentVMFrame = &frame;

    auto finish = [&] {
        if (frame.parent) frame.parent->child = nullptr;
        CurrentVMFrame = frame.parent;
        VMCurrentArgCount = savedArgCount;
        VMCurrentArgs = savedArgs;
    };

    bool ok = code->m_code->IndexInstructions(&frame);
    if (ok && (frame.pc < 0 || frame.pc > frame.codeSize || (frame.pc & 3) ||
               code->m_code->offsetIndex[frame.pc / 4] < 0)) {
        VM_Error(&frame, "Bytecode malformed: start offset %d is not an instruction of %s", frame.pc,
                 frame.name ? frame.name : "");
        ok = false;
    }
    if (!ok) {
        GiveBackStackBlock(frame.stackBlock);
        finish();
        return;
    }
    frame.handlerList = code->m_code->handlers;
    frame.offsetIndex = code->m_code->offsetIndex;
    if (locals) {
        frame.locals = locals;
        frame.localsBorrowed = 1;
    } else if (code->m_localsCount > 0) {
        frame.locals = VXObjectBase_Create(code->m_localsCount, VALUE_UNSET, OBJECT_KIND_STRUCT);
        frame.locals->m_className = "Locals";
        frame.localsBorrowed = 0;
    }
    try {
        if (VMDebuggerConnection) {
            VM_Interpret(&frame, result, false);
            if (frame.locals && !frame.localsBorrowed) VM_FreeLocals(frame.locals, false);
            frame.locals = nullptr;
        } else {
            VM_InterpretThreaded(&frame, result);
        }
    } catch (...) {
        // The exception leaves this run: settle everything the run took, as a normal end would.
        UnwindAll(&frame);
        if (frame.locals && !frame.localsBorrowed) VM_FreeLocals(frame.locals, false);
        frame.locals = nullptr;
        GiveBackStackBlock(frame.stackBlock);
        finish();
        throw;
    }
    // The arguments are bitwise copies of the caller's values (borrowed): nothing to release.
    GiveBackStackBlock(frame.stackBlock);
    finish();
    if (CurrentVMFrame == &frame) CurrentVMFrame = nullptr;
}

// --- The code unit entry and the try machinery --------------------------------------------

void VM_ExecuteUnit(CCode* unit, CInstance* self, CInstance* other, RValue* result, int32_t argc) {
    VM_Execute(unit, self, other, result, nullptr, argc, VMCurrentArgs);
}

CCode* VM_RunningCode() { return CurrentVMFrame ? CurrentVMFrame->code : nullptr; }

bool VM_PushTryRecord(int32_t catchTarget, int32_t finallyTarget, RValue* hookArgs) {
    VMFrame* frame = CurrentVMFrame;
    if (!frame || !frame->frameTop) return false;
    VMCallRecord* record = RecordAt(frame->frameTop);
    if (record->marker != VMCallRecordMarker) return false;
    auto* tryRecord = static_cast<TryRecord*>(MemoryManager_Alloc(sizeof(TryRecord), kTag, __LINE__, true));
    tryRecord->next = record->tryRecord;
    tryRecord->self = frame->self;
    tryRecord->other = frame->other;
    // Positions are kept as distances below the block's end so that stack growth keeps them.
    tryRecord->catchStackPosition =
        static_cast<int32_t>(frame->StackEnd() - (reinterpret_cast<uint8_t*>(hookArgs) + 32));
    tryRecord->catchTarget = catchTarget;
    tryRecord->finallyTarget = finallyTarget;
    tryRecord->argumentCount = VMCurrentArgCount;
    tryRecord->argumentsPosition = static_cast<int32_t>(frame->StackEnd() - reinterpret_cast<uint8_t*>(VMCurrentArgs));
    tryRecord->containerDepth = GC_ContainerDepth() - 1;
    record->tryRecord = tryRecord;
    return true;
}

bool VM_PopTryRecord() {
    VMFrame* frame = CurrentVMFrame;
    if (!frame || !frame->frameTop) return false;
    VMCallRecord* record = RecordAt(frame->frameTop);
    if (record->marker != VMCallRecordMarker || !record->tryRecord) return false;
    TryRecord* top = record->tryRecord;
    frame->self = top->self;
    frame->other = top->other;
    record->tryRecord = top->next;
    MemoryManager_Free(top);
    return true;
}

bool VM_UnwindToHandler() {
    for (VMFrame* frame = CurrentVMFrame; frame; frame = frame->parent) {
        if (!frame->frameTop) continue;
        VMCallRecord* record = RecordAt(frame->frameTop);
        while (record->marker == VMCallRecordMarker && frame->callDepth > 0 && !record->tryRecord) {
            VMCatchStackPosition = VM_ReturnFromCall(frame);
            VMExceptionPending = true;
            record = RecordAt(frame->frameTop);
        }
        if (record->marker != VMCallRecordMarker) {
            VM_Error(frame, "Bytecode value stack corrupt: bad call record");
            return false;
        }
        TryRecord* tryRecord = record->tryRecord;
        if (!tryRecord) continue;
        int32_t target = tryRecord->catchTarget != -1 ? tryRecord->catchTarget : tryRecord->finallyTarget;
        if (target == -1) continue;
        if (target < 0 || target >= frame->codeSize || (target & 3) || frame->offsetIndex[target / 4] < 0) {
            VM_Error(frame, "Bytecode malformed: try target %d is not an instruction of the code", target);
            return false;
        }
        frame->pc = target;
        frame->handlerIndex = frame->offsetIndex[target / 4];
        VMCatchingFrame = frame;
        VMCatchStackPosition = frame->StackEnd() - tryRecord->catchStackPosition;
        VMRestoreArgCount = tryRecord->argumentCount;
        VMRestoreArgs = reinterpret_cast<RValue*>(frame->StackEnd() - tryRecord->argumentsPosition);
        VMRestoreContainerDepth = tryRecord->containerDepth;
        VMExceptionPending = true;
        return true;
    }
    return false;
}
