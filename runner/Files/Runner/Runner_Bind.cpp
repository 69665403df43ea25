// Binding compiled code and bytecode references to the runner by name, in place.
#include <cstring>
#include <vector>

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Method.h"
#include "Files/Debug/Debug_Console.h"
#include "Files/Runner/Runner_CompiledCode.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Support_Timing.h"
#include "Files/Variable/Variable_Names.h"
#include "Platform/MemoryManager.h"

namespace {

std::vector<char*> g_GlobalNames; // copies kept for the run

uint32_t LoadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
void StoreU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
int32_t SignExtend(uint32_t value, int bits) {
    uint32_t m = 1u << (bits - 1);
    value &= (bits == 32) ? 0xFFFFFFFFu : ((1u << bits) - 1);
    return static_cast<int32_t>((value ^ m) - m);
}

// Every occurrence of a reference is its own instruction word, so all the chains of a chunk
// together cannot have more occurrences than the image has words. Checking the sum, not each
// chain, also keeps a damaged file from walking the image once per entry.
class OccurrenceBudget {
public:
    OccurrenceBudget() : m_left(g_GameDataSize / 4) {}
    bool Take(uint32_t count) {
        if (count > m_left) return false;
        m_left -= count;
        return true;
    }

private:
    uint32_t m_left;
};

void Damaged(const char* what, uint32_t at) {
    RaiseRuntimeError("Error attempting to load wad file: %s at offset %u lies outside the file\n", what, at);
}

void DamagedCount(const char* what, uint32_t at, uint32_t count, uint32_t most) {
    RaiseRuntimeError("Error attempting to load wad file: %s at offset %u is %u, more than the file can hold (%u)\n", what,
                      at, count, most);
}

// Patches the low 27 bits of each occurrence's operand with the slot.
bool PatchVariableChain(uint32_t count, uint32_t offset, int32_t slot, int nextBits) {
    int64_t at = offset;
    for (uint32_t i = 0; i < count; ++i) {
        if (at < 0 || !Image_InRange(static_cast<uint64_t>(at) + 4, 4)) return false;
        uint8_t* word = g_GameData + at + 4;
        uint32_t old = LoadU32(word);
        StoreU32(word, (old & 0xF8000000u) | (static_cast<uint32_t>(slot) & 0x07FFFFFFu));
        at += SignExtend(old, nextBits);
    }
    return true;
}

int64_t ElapsedMs(int64_t from, int64_t to) { return (to - from) / 1000; }

} // namespace

bool BindVariableReferences(uint8_t* chunk, uint32_t length, uint8_t*) {
    const uint32_t chunkAt = static_cast<uint32_t>(chunk - g_GameData);
    OccurrenceBudget budget;
    if (!g_NewReferenceFormat) {
        for (uint32_t at = 0; at + 12 <= length; at += 12) {
            const char* name = nullptr;
            if (!Image_ReadString(LoadU32(chunk + at), &name) || !name) {
                Damaged("a variable name", chunkAt + at);
                return false;
            }
            int32_t slot = Variable_InstanceSlotForName(name);
            if (slot < 0) {
                RaiseRuntimeError("Error on load\nUnable to find variable %s\n", name);
                return false;
            }
            uint32_t count = LoadU32(chunk + at + 4);
            if (!budget.Take(count)) {
                DamagedCount("a variable's occurrence count", chunkAt + at + 4, count, g_GameDataSize / 4);
                return false;
            }
            if (!PatchVariableChain(count, LoadU32(chunk + at + 8), slot, 29)) {
                Damaged("a variable reference", LoadU32(chunk + at + 8));
                return false;
            }
        }
        return true;
    }
    if (length < 32) {
        VariableTables_Init(0, 0, 0);
        g_MethodLocalsCount = 0;
        return false;
    }
    // The counts size the name tables, so each is checked against the entries the chunk has
    // room for (every global, instance and local variable has an entry of its own) before
    // anything is allocated from it.
    const uint32_t entries = (length - 12) / 20;
    const struct {
        const char* what;
        uint32_t at;
    } counts[] = {{"the global variable count", 0}, {"the instance variable count", 4}, {"the local variable count", 8}};
    for (const auto& c : counts) {
        uint32_t count = LoadU32(chunk + c.at);
        if (count > entries) {
            DamagedCount(c.what, chunkAt + c.at, count, entries);
            return false;
        }
    }
    int32_t globals = static_cast<int32_t>(LoadU32(chunk));
    int32_t locals = static_cast<int32_t>(LoadU32(chunk + 8));
    VariableTables_Init(globals, static_cast<int32_t>((length + 7) / 20), locals);
    g_MethodLocalsCount = locals;
    for (uint32_t at = 12; at + 20 <= length; at += 20) {
        uint32_t nameAt = LoadU32(chunk + at);
        if (nameAt == 0) break;
        const char* name = nullptr;
        if (!Image_ReadString(nameAt, &name)) {
            Damaged("a variable name", nameAt);
            return false;
        }
        int32_t kind = static_cast<int32_t>(LoadU32(chunk + at + 4));
        int32_t id = static_cast<int32_t>(LoadU32(chunk + at + 8));
        int32_t slot = Variable_GlobalSlotForName(name, id == -6 ? -6 : kind, id);
        if (slot < 0) {
            RaiseRuntimeError("Error on load\nUnable to find variable %s\n", name);
            return false;
        }
        uint32_t count = LoadU32(chunk + at + 12);
        if (!budget.Take(count)) {
            DamagedCount("a variable's occurrence count", chunkAt + at + 12, count, g_GameDataSize / 4);
            return false;
        }
        if (!PatchVariableChain(count, LoadU32(chunk + at + 16), slot, 28)) {
            Damaged("a variable reference", LoadU32(chunk + at + 16));
            return false;
        }
    }
    return true;
}

bool BindFunctionReferences(uint8_t* chunk, uint32_t length, uint8_t*) {
    uint32_t first = 0, end = length;
    if (g_NewReferenceFormat) {
        if (length < 4) return false;
        uint64_t count = LoadU32(chunk);
        if (4 + count * 12 > length) return false;
        first = 4;
        end = static_cast<uint32_t>(4 + count * 12);
    }
    OccurrenceBudget budget;
    for (uint32_t at = first; at + 12 <= end; at += 12) {
        const char* name = nullptr;
        if (!Image_ReadString(LoadU32(chunk + at), &name) || !name) return false;
        int32_t id = -1;
        if (!Function_Find(name, &id) || id < 0) {
            RaiseRuntimeError("Error on load\nUnable to find function %s\n", name);
            return false;
        }
        uint32_t count = LoadU32(chunk + at + 4);
        if (!budget.Take(count)) return false;
        int64_t offset = LoadU32(chunk + at + 8);
        for (uint32_t i = 0; i < count; ++i) {
            if (g_NewReferenceFormat) {
                if (offset < 4 || !Image_InRange(static_cast<uint64_t>(offset), 4)) return false;
                uint8_t* word = g_GameData + offset;
                uint32_t old = LoadU32(word);
                uint16_t before = static_cast<uint16_t>(word[-4] | word[-3] << 8);
                StoreU32(word, before == 0xFFF5 ? (static_cast<uint32_t>(id) | 0x5000000u) : static_cast<uint32_t>(id));
                offset += static_cast<int32_t>(old);
            } else {
                if (offset < 0 || !Image_InRange(static_cast<uint64_t>(offset) + 4, 4)) return false;
                uint8_t* word = g_GameData + offset + 4;
                uint32_t old = LoadU32(word);
                StoreU32(word, static_cast<uint32_t>(id));
                offset += static_cast<int32_t>(old);
            }
        }
    }
    return true;
}

bool ConvertCodeChunk(uint8_t* chunk, uint32_t length, uint8_t*) {
    if (g_NewReferenceFormat) return true;
    static const uint8_t kOpcodes[32] = {0,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                         20, 21, 21, 21, 21, 21, 21, 22, 23, 24, 25, 26, 27, 28, 29, 31};
    static const uint8_t kOperandBytes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    if (length < 4) return false;
    uint64_t count = LoadU32(chunk);
    if (4 + count * 4 > length) return false;
    // Old-format entries never share bytecode (converting a word twice would garble it), so
    // together they are no longer than the image.
    uint64_t converted = 0;
    for (uint64_t i = 0; i < count; ++i) {
        uint32_t entry = LoadU32(chunk + 4 + 4 * i);
        if (!Image_InRange(entry, 8)) return false;
        uint32_t codeLength = LoadU32(g_GameData + entry + 4);
        if (!Image_InRange(entry + 8ull, codeLength)) return false;
        converted += codeLength;
        if (converted > g_GameDataSize) return false;
        uint8_t* code = g_GameData + entry + 8;
        for (uint32_t pc = 0; pc + 4 <= codeLength;) {
            uint32_t word = LoadU32(code + pc);
            uint32_t old = word >> 24;
            uint32_t op = kOpcodes[old & 0x1F];
            word = (op << 24) | (word & 0xE0FFFFFFu);
            if (op == 21) word = (word & 0xFFFF00FFu) | ((((old & 0x1F) - 16) & 0xFF) << 8);
            StoreU32(code + pc, word);
            pc += 4;
            if (old & 0x40) pc += kOperandBytes[(word >> 16) & 0xF];
        }
    }
    return true;
}

void BindCompiledCode_FirstPass() {
    for (char* name : g_GlobalNames) MemoryManager_Free(name);
    g_GlobalNames.clear();
    CompiledCodeInfo* info = g_CompiledCodeInfo;
    if (!info || !info->variableRefs) return;
    for (int32_t i = 0; i < info->globalVariableCount && info->variableRefs[i]; ++i) {
        char* copy = MemoryManager_Strdup(info->variableRefs[i]->name);
        info->variableRefs[i]->slot = Variable_GlobalSlotForName(copy, 1, 1);
        g_GlobalNames.push_back(copy);
    }
}

void BindCompiledCode_SecondPass() {
    int64_t t0 = GetTimeMicroseconds();
    CompiledCodeInfo* info = g_CompiledCodeInfo;
    int32_t variables = 0, builtins = 0, functions = info ? info->functionCount : 0;
    if (info && info->variableRefs) {
        for (CompiledVariableRef** ref = info->variableRefs; *ref; ++ref, ++variables) {
            if ((*ref)->slot >= 100000)
                Variable_AddNameSlot((*ref)->name, (*ref)->slot);
            else
                (*ref)->slot = Variable_InstanceSlotForName((*ref)->name);
        }
    }
    int64_t t1 = GetTimeMicroseconds();
    if (info && info->builtinRefs) {
        for (CompiledBuiltinRef** ref = info->builtinRefs; *ref; ++ref, ++builtins) {
            int32_t index = -1;
            if (!Function_Find((*ref)->name, &index)) index = -1;
            (*ref)->index = index;
        }
    }
    int64_t t2 = GetTimeMicroseconds();
    if (info && info->functions) {
        for (int32_t i = 0; i < info->functionCount; ++i) {
            CompiledFunctionEntry& row = info->functions[i];
            if (!row.extra) continue;
            int32_t id = -1;
            if (Function_Find(row.name, &id) && id > 0) row.extra->functionId = id;
        }
    }
    int64_t t3 = GetTimeMicroseconds(), t4 = GetTimeMicroseconds();
    g_OutputConsole.Output("VXC lookup took %d (%d) (%d) (%d) ms with %d userfuncs %d patched funcs %d vars\n",
                           static_cast<int>(ElapsedMs(t0, t3)), static_cast<int>(ElapsedMs(t0, t1)),
                           static_cast<int>(ElapsedMs(t1, t2)), static_cast<int>(ElapsedMs(t2, t4)), functions, builtins,
                           variables);
}
