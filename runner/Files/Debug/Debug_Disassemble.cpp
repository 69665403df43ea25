// Readable listings of bytecode, one line per instruction.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Debug/DebugInfo.h"
#include "Files/Debug/Debug_Console.h"

namespace {

// Operand bytes after the word by the first type, when opcode bit 6 is set.
constexpr int32_t kOperandBytes[16] = {8, 4, 4, 8, 4, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr const char* kSuffix[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", ".ds",
                                     ".~", ".u", "",   "",   "",   "",   "",   ".e"};

const char* OpcodeName(uint32_t opcode, int32_t immediate) {
    switch (opcode) {
    case 0x05: return "popv";
    case 0x07: return "conv";
    case 0x08: return "mul";
    case 0x09: return "div";
    case 0x0A: return "rem";
    case 0x0B: return "mod";
    case 0x0C: return "add";
    case 0x0D: return "sub";
    case 0x0E: return "and";
    case 0x0F: return "or";
    case 0x10: return "xor";
    case 0x11: return "neg";
    case 0x12: return "not";
    case 0x13: return "shl";
    case 0x14: return "shr";
    case 0x15: return "set";
    case 0x45: return "pop";
    case 0x80: return "pushv";
    case 0x84: return "push.i";
    case 0x86: return "dup";
    case 0x99: return "call";
    case 0x9C: return "ret";
    case 0x9D: return "exit";
    case 0x9E: return "popz";
    case 0xB6: return "b";
    case 0xB7: return "bt";
    case 0xB8: return "bf";
    case 0xBA: return "pushenv";
    case 0xBB: return "popenv";
    case 0xC0: return "push";
    case 0xC1: return "push.l";
    case 0xC2: return "push.g";
    case 0xC3: return "push.b";
    case 0xD9: return "call";
    case 0xFF:
        switch (immediate) {
        case -1: return "chkindex";
        case -2: return "pushaf";
        case -3: return "popaf";
        case -4: return "pushac";
        case -5: return "setowner";
        case -6: return "isstaticok";
        case -7: return "setstatic";
        case -8: return "savearef";
        case -9: return "restorearef";
        case -10: return "isnullish";
        case -11: return "pushref";
        default: return "break";
        }
    default: return "unknown";
    }
}

// Pieces of the line, each through a 4,096-byte scratch area.
void Append(std::string& line, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string& line, const char* format, ...) {
    char scratch[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(scratch, sizeof scratch, format, args);
    va_end(args);
    line += scratch;
}

void PadTo(std::string& line, int32_t& column, int32_t to) {
    if (column < to) line.append(static_cast<size_t>(to - column), ' ');
    if (column < to) column = to;
}

// A string-table entry: a u32 byte count, then the text.
void AppendTableString(std::string& line, const uint8_t* const* table, int32_t count, int32_t index) {
    if (!table || index < 0 || index >= count || !table[index]) return;
    uint32_t length;
    std::memcpy(&length, table[index], 4);
    line += '"';
    line.append(reinterpret_cast<const char*>(table[index] + 4), length);
    line += '"';
}

} // namespace

int32_t Debug_DisassembleInstruction(const char* name, const VMBuffer* bytecode, int32_t offset, tagIConsole* console) {
    (void)name;
    if (!bytecode || !bytecode->code || offset < 0 || offset >= bytecode->size) return bytecode ? bytecode->size : 0;
    const uint8_t* at = bytecode->code + offset;
    const int32_t left = bytecode->size - offset;
    uint32_t word = 0;
    std::memcpy(&word, at, left >= 4 ? 4 : static_cast<size_t>(left));
    const uint32_t opcode = word >> 24;
    const uint32_t type1 = (word >> 16) & 0xF, type2 = (word >> 20) & 0xF;
    const int32_t immediate = static_cast<int16_t>(word & 0xFFFF);
    const int32_t operandBytes = (opcode & 0x40) ? kOperandBytes[type1] : 0;
    // An instruction cut off by the end of the block shows the bytes it has and no operand.
    const bool whole = 4 + operandBytes <= left;
    const int32_t shown = whole ? 4 + operandBytes : left;

    std::string line;
    Append(line, "[%08x] %08x : ", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(at)), static_cast<uint32_t>(offset));
    int32_t column = 11;
    for (int32_t i = 0; i < shown; ++i) {
        Append(line, "%02x", at[i]);
        column += 2;
    }
    PadTo(line, column, 36);

    const char* opName = OpcodeName(opcode, immediate);
    line += opName;
    column += static_cast<int32_t>(std::strlen(opName));
    if ((opcode & 0xA0) == 0x80) {
        line += kSuffix[type1];
        column += 2;
    } else if ((opcode & 0xA0) == 0) {
        line += kSuffix[type1];
        line += kSuffix[type2];
        column += 4;
    }
    PadTo(line, column, 46);

    const uint8_t* operand = at + 4;
    if (opcode == 0x84) {
        Append(line, "%d", immediate);
    } else if (opcode & 0x40) {
        if (whole) {
            int32_t i32 = 0;
            if (operandBytes >= 4) std::memcpy(&i32, operand, 4);
            switch (type1) {
            case 0: {
                double d;
                std::memcpy(&d, operand, 8);
                Append(line, "%f", d);
                break;
            }
            case 1: {
                float f;
                std::memcpy(&f, operand, 4);
                Append(line, "%f", static_cast<double>(f));
                break;
            }
            case 2: {
                const char* builtin = opcode == 0xD9 && i32 >= 0 && i32 < 100000 ? Function_GetName(i32) : nullptr;
                if (builtin) Append(line, "%s", builtin);
                else Append(line, "%d", i32);
                break;
            }
            case 3: {
                long long l;
                std::memcpy(&l, operand, 8);
                Append(line, "%lld", l);
                break;
            }
            case 4: line += i32 == 1 ? "true" : "false"; break;
            case 5:
                if (i32 & (1 << 29)) Append(line, "$%s$", Variable_NameOfSlot(i32 & 0x7FFFFFF));
                else line += "$unknown$";
                break;
            case 6: AppendTableString(line, VMStringTable, VMStringTableCount, i32); break;
            case 7: AppendTableString(line, VMDebugStringTable, VMDebugStringTableCount, i32); break;
            case 15: Append(line, "%d", immediate); break;
            default: break;
            }
        } else if (type1 == 15) {
            Append(line, "%d", immediate);
        }
    } else if (opcode & 0x20) {
        int32_t branch = static_cast<int32_t>(word << 9) >> 9;
        Append(line, "0x%08x", static_cast<uint32_t>(offset + 4 * branch));
    }
    line += "\n";
    if (console) console->Output("%s", line.c_str());
    return offset + shown;
}

void Debug_DisassembleCode(const char* name, const CCode* code, tagIConsole* console) {
    if (!code || !code->m_code) return;
    const VMBuffer* buffer = code->m_code;
    for (int32_t offset = 0; offset < buffer->size;) offset = Debug_DisassembleInstruction(name, buffer, offset, console);
}
