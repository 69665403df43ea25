#pragma once
// Assembler for the interpreter's bytecode. A program is a text of units:
//
//   .script fib          ; a unit callable as a script (id 100000 + its index), or .unit NAME
//   .args 1              ; declared argument count; .locals N; .flags N; .start LABEL
//   .constructor         ; in a script: `new` may run it
//   loop:                ; labels end with ':'
//     push.v arg.#1234   ; mnemonic, then type letters (type 1 first, then type 2)
//     push.i 2           ; ';' starts a comment
//     set.v.i le         ; comparison kinds: lt le eq ne ge gt
//     bf done
//
// Type letters: d f i l b v s ds ~ u e (codes 0-9 and 15). Mnemonics follow the listing:
// push.T (constants), push.i (16-bit immediate when it fits; push.i @LABEL pushes a label's
// byte offset, for try targets), push.i64 / push.bool (int64 and
// bool constants, since push.l / push.g / push.b name the local, global and built-in pushes),
// pushv.v SCOPE, pop.T1.T2 REF, popv.v.T SCOPE, pop.e.T A B (swap form), popz.T, dup.T N,
// dupswap.T A B, conv.T1.T2, the operators OP.T1.T2 (neg.T, not.T), shr.T1.T2 unsigned,
// b / bt / bf / pushenv / popenv LABEL, pushenv.struct LABEL, popenv.exit, call.i NAME ARGC
// (a built-in, a script of the program, or a number), callv.v ARGC, ret.T, exit.T, the 0xFF
// group by name (break chkindex pushaf popaf pushac setowner isstaticok setstatic savearef
// restorearef isnullish, pushref ID, brk N for any sub-opcode) and .word 0xXXXXXXXX.
//
// Variable references: SCOPE.NAME with NAME a variable name or #SLOT, an optional "[]" (an
// array index is popped) and "+e" (element access). SCOPE: self other all noone global builtin
// local auto(-8) stacktop(-9) dynamic(-10) captured(-13) unset(-14) arg(-15) static(-16), an
// integer, id:N (instance id 100000 + N) or stack (the scope is popped).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CCode;
struct VMBuffer;

namespace vmasm {

struct Unit {
    std::string name;
    std::vector<uint8_t> bytes;
    CCode* code = nullptr;     // made by Install
    VMBuffer* buffer = nullptr;
    int32_t scriptIndex = -1;  // scripts: index in the script table
    bool constructor = false;  // scripts: `new` may run it (".constructor")
    int32_t locals = 0;
    int32_t args = 0;
    uint32_t flags = 0;
    int32_t start = 0;
};

// One reference to a name, for the load binding's chains: the byte offset in its unit of the
// instruction word (variables) or of the operand (functions), as the chunks give them.
struct NameReference {
    std::string unit;
    std::string name;
    int32_t offset;
};

// The program as the game data file carries it: names and code in one image whose reference
// operands hold the load binding's chains, and the matching VARI (new format) and FUNC chunks.
struct DataImage {
    std::vector<uint8_t> image;
    std::vector<uint8_t> vari;
    std::vector<uint8_t> func;
    std::map<std::string, uint32_t> unitOffsets; // where each unit's code starts in the image
};

class Program {
public:
    Program() = default;
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Parses and encodes; false with Error() set on the first bad line. Names resolve against
    // the runtime's tables (variable slots, built-ins) and the program's own scripts.
    bool Assemble(const std::string& text);
    const std::string& Error() const { return m_error; }

    // Makes the code units, registers the scripts (replacing the script table) and the string
    // table. Once per program.
    bool Install();

    CCode* Code(const std::string& name) const;
    const Unit* Find(const std::string& name) const;
    // Script id (100000 + index) of a script unit, -1 when none.
    int32_t ScriptId(const std::string& name) const;

    // The names the code refers to, as the load binding sees them.
    const std::vector<NameReference>& VariableReferences() const { return m_variableRefs; }
    const std::vector<NameReference>& FunctionReferences() const { return m_functionRefs; }
    DataImage MakeDataImage() const;


private:
    bool Fail(int line, const std::string& what);

    std::vector<Unit> m_units;
    std::vector<std::string> m_strings;
    std::vector<std::vector<uint8_t>> m_stringEntries;
    std::vector<const uint8_t*> m_stringTable;
    std::vector<uint8_t> m_image; // script names and records for the script table
    std::vector<NameReference> m_variableRefs;
    std::vector<NameReference> m_functionRefs;
    std::string m_error;
    bool m_installed = false;
};

} // namespace vmasm
