#include "tools/vmasm/VmAsm.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Unit.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Main.h"

namespace vmasm {

namespace {

struct Instr {
    uint32_t word = 0;
    std::vector<uint8_t> operand;
    std::string label; // branch target
    std::string valueLabel; // push.i @label: the label's byte offset as an int32 constant
    bool callName = false;
    std::string name;  // function name to resolve
    int line = 0;
    int32_t offset = 0;
    int refKind = 0;       // 1 a variable reference operand, 2 a function id operand
    std::string refName;
};

struct PendingUnit {
    Unit unit;
    std::vector<Instr> code;
    std::map<std::string, int32_t> labels; // label -> instruction position
    std::string startLabel;
};

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

bool ParseInt(const std::string& s, int64_t* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 0);
    if (*end) return false;
    *out = v;
    return true;
}

int TypeCode(const std::string& letter) {
    static const std::map<std::string, int> codes = {{"d", 0}, {"f", 1}, {"i", 2}, {"l", 3}, {"b", 4}, {"v", 5},
                                                     {"s", 6}, {"ds", 7}, {"~", 8}, {"u", 9}, {"e", 15}};
    auto it = codes.find(letter);
    return it == codes.end() ? -1 : it->second;
}

uint32_t Word(uint32_t op, uint32_t t1, uint32_t t2, int32_t low) {
    return op << 24 | (t2 & 0xF) << 20 | (t1 & 0xF) << 16 | (static_cast<uint32_t>(low) & 0xFFFF);
}

template <typename T> void Append(std::vector<uint8_t>& out, T v) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

const std::map<std::string, int32_t>& ScopeNames() {
    static const std::map<std::string, int32_t> scopes = {
        {"self", -1},     {"other", -2},   {"all", -3},     {"noone", -4}, {"global", -5},
        {"builtin", -6},  {"local", -7},   {"auto", -8},    {"stacktop", -9}, {"dynamic", -10},
        {"captured", -13}, {"unset", -14}, {"arg", -15},    {"static", -16}};
    return scopes;
}

bool ParseScope(const std::string& s, int32_t* scope) {
    auto it = ScopeNames().find(s);
    if (it != ScopeNames().end()) {
        *scope = it->second;
        return true;
    }
    int64_t v;
    if (!ParseInt(s, &v)) return false;
    *scope = static_cast<int32_t>(v);
    return true;
}

const std::map<std::string, int32_t>& SetKinds() {
    static const std::map<std::string, int32_t> kinds = {{"lt", 1}, {"le", 2}, {"eq", 3}, {"ne", 4}, {"ge", 5}, {"gt", 6}};
    return kinds;
}

const std::map<std::string, int32_t>& FfGroup() {
    static const std::map<std::string, int32_t> group = {
        {"break", 0},       {"chkindex", -1}, {"pushaf", -2},    {"popaf", -3},       {"pushac", -4},    {"setowner", -5},
        {"isstaticok", -6}, {"setstatic", -7}, {"savearef", -8}, {"restorearef", -9}, {"isnullish", -10}};
    return group;
}

const std::map<std::string, uint32_t>& BinaryOps() {
    static const std::map<std::string, uint32_t> ops = {{"conv", 0x07}, {"mul", 0x08}, {"div", 0x09}, {"rem", 0x0A},
                                                        {"mod", 0x0B},  {"add", 0x0C}, {"sub", 0x0D}, {"and", 0x0E},
                                                        {"or", 0x0F},   {"xor", 0x10}, {"shl", 0x13}, {"shr", 0x14},
                                                        {"set", 0x15}};
    return ops;
}

std::vector<std::string> Tokens(const std::string& s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == ',')) ++i;
        if (i >= s.size()) break;
        if (s[i] == '"') {
            std::string text = "\"";
            ++i;
            while (i < s.size() && s[i] != '"') {
                if (s[i] == '\\' && i + 1 < s.size()) {
                    ++i;
                    text += s[i] == 'n' ? '\n' : s[i] == 't' ? '\t' : s[i];
                } else {
                    text += s[i];
                }
                ++i;
            }
            ++i;
            out.push_back(text);
            continue;
        }
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != ',') ++j;
        out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

} // namespace

Program::~Program() {
    if (m_installed) {
        for (Unit& unit : m_units) {
            if (unit.scriptIndex < 0) delete unit.code;
            delete unit.buffer;
        }
        Script_Init(); // deletes the script records and their code units
        GameData_SetImage(nullptr, 0);
        VMStringTable = nullptr;
        VMStringTableCount = 0;
    }
}

bool Program::Fail(int line, const std::string& what) {
    m_error = "line " + std::to_string(line) + ": " + what;
    return false;
}

bool Program::Assemble(const std::string& text) {
    std::vector<PendingUnit> pending;
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    std::map<std::string, int32_t> scriptIndex;
    // First pass over directives: script indices, so that calls may name later scripts.
    {
        std::istringstream scan(text);
        int32_t next = 0;
        while (std::getline(scan, raw)) {
            std::string s = Trim(raw.substr(0, raw.find(';')));
            if (s.rfind(".script ", 0) == 0) scriptIndex[Trim(s.substr(8))] = next++;
        }
    }
    while (std::getline(in, raw)) {
        ++line;
        size_t semicolon = std::string::npos;
        bool quoted = false;
        for (size_t k = 0; k < raw.size(); ++k) {
            if (raw[k] == '"' && (k == 0 || raw[k - 1] != '\\')) quoted = !quoted;
            if (raw[k] == ';' && !quoted) {
                semicolon = k;
                break;
            }
        }
        std::string s = Trim(raw.substr(0, semicolon));
        if (s.empty()) continue;
        std::vector<std::string> t = Tokens(s);
        const std::string& head = t[0];
        if (head == ".unit" || head == ".script") {
            if (t.size() < 2) return Fail(line, "unit without name");
            PendingUnit u;
            u.unit.name = t[1];
            if (head == ".script") u.unit.scriptIndex = scriptIndex[t[1]];
            pending.push_back(std::move(u));
            continue;
        }
        if (pending.empty()) return Fail(line, "code before .unit or .script");
        PendingUnit& u = pending.back();
        if (head == ".locals" || head == ".args" || head == ".flags") {
            int64_t v;
            if (t.size() < 2 || !ParseInt(t[1], &v)) return Fail(line, "bad number");
            if (head == ".locals") u.unit.locals = static_cast<int32_t>(v);
            else if (head == ".args") u.unit.args = static_cast<int32_t>(v);
            else u.unit.flags = static_cast<uint32_t>(v);
            continue;
        }
        if (head == ".constructor") {
            if (u.unit.scriptIndex < 0) return Fail(line, ".constructor outside a script");
            u.unit.constructor = true;
            continue;
        }
        if (head == ".start") {
            if (t.size() < 2) return Fail(line, "start without label");
            u.startLabel = t[1];
            continue;
        }
        if (head.back() == ':' && t.size() == 1) {
            u.labels[head.substr(0, head.size() - 1)] = static_cast<int32_t>(u.code.size());
            continue;
        }
        Instr ins;
        ins.line = line;
        if (head == ".word") {
            int64_t v;
            if (t.size() < 2 || !ParseInt(t[1], &v)) return Fail(line, "bad word");
            ins.word = static_cast<uint32_t>(v);
            for (size_t k = 2; k < t.size(); ++k) {
                if (!ParseInt(t[k], &v)) return Fail(line, "bad operand byte");
                ins.operand.push_back(static_cast<uint8_t>(v));
            }
            u.code.push_back(ins);
            continue;
        }
        // mnemonic.types
        std::vector<std::string> parts;
        {
            std::string part;
            std::istringstream ms(head);
            while (std::getline(ms, part, '.')) parts.push_back(part);
        }
        const std::string& base = parts[0];
        std::vector<int> types;
        std::string suffix = parts.size() > 1 ? parts[1] : "";
        for (size_t k = 1; k < parts.size(); ++k) types.push_back(TypeCode(parts[k]));
        auto type = [&](size_t k) { return k < types.size() && types[k] >= 0 ? static_cast<uint32_t>(types[k]) : 0u; };
        auto arg = [&](size_t k) -> std::string { return k < t.size() ? t[k] : std::string(); };
        auto number = [&](size_t k, int64_t* v) { return ParseInt(arg(k), v); };

        // Variable reference operand.
        auto varRef = [&](const std::string& text, bool forSlotOnly, uint32_t* out, int32_t* scopeInWord) -> bool {
            std::string s2 = text;
            uint32_t ref = 0x80000000u | 0x20000000u;
            if (s2.size() > 2 && s2.compare(s2.size() - 2, 2, "+e") == 0) {
                ref |= 0x10000000u;
                s2 = s2.substr(0, s2.size() - 2);
            }
            if (s2.size() > 2 && s2.compare(s2.size() - 2, 2, "[]") == 0) {
                ref &= ~0x80000000u;
                s2 = s2.substr(0, s2.size() - 2);
            }
            std::string name = s2;
            int32_t scope = -1;
            if (!forSlotOnly) {
                size_t dot = s2.find('.');
                if (dot == std::string::npos) return false;
                std::string scopeText = s2.substr(0, dot);
                name = s2.substr(dot + 1);
                if (scopeText == "stack") {
                    ref &= ~0x20000000u;
                } else if (scopeText.rfind("id:", 0) == 0) {
                    int64_t v;
                    if (!ParseInt(scopeText.substr(3), &v)) return false;
                    scope = static_cast<int32_t>(v);
                    ref |= 0x40000000u;
                } else if (!ParseScope(scopeText, &scope)) {
                    return false;
                }
            }
            int32_t slot;
            if (!name.empty() && name[0] == '#') {
                int64_t v;
                if (!ParseInt(name.substr(1), &v)) return false;
                slot = static_cast<int32_t>(v);
            } else {
                slot = Variable_SlotForName(name.c_str());
                ins.refKind = 1;
                ins.refName = name;
            }
            if (slot < 0) return false;
            *out = ref | (static_cast<uint32_t>(slot) & 0x7FFFFFFu);
            *scopeInWord = scope;
            return true;
        };

        int64_t v = 0;
        if (base == "push") {
            if (suffix == "l" || suffix == "g" || suffix == "b") {
                uint32_t ref;
                int32_t unused;
                if (!varRef(arg(1), true, &ref, &unused)) return Fail(line, "bad variable");
                uint32_t op = suffix == "l" ? 0xC1 : suffix == "g" ? 0xC2 : 0xC3;
                ins.word = Word(op, 5, 0, 0);
                Append<uint32_t>(ins.operand, ref);
            } else if (suffix == "i" && arg(1).size() > 1 && arg(1)[0] == '@') {
                ins.word = Word(0xC0, 2, 0, 0);
                ins.valueLabel = arg(1).substr(1);
                Append<int32_t>(ins.operand, 0);
            } else if (suffix == "i") {
                if (!number(1, &v)) return Fail(line, "bad number");
                if (v >= -32768 && v <= 32767) ins.word = Word(0x84, 15, 0, static_cast<int32_t>(v));
                else {
                    ins.word = Word(0xC0, 2, 0, 0);
                    Append<int32_t>(ins.operand, static_cast<int32_t>(v));
                }
            } else if (suffix == "i64" || suffix == "bool") {
                if (!number(1, &v)) return Fail(line, "bad number");
                if (suffix == "i64") {
                    ins.word = Word(0xC0, 3, 0, 0);
                    Append<int64_t>(ins.operand, v);
                } else {
                    ins.word = Word(0xC0, 4, 0, 0);
                    Append<int32_t>(ins.operand, static_cast<int32_t>(v));
                }
            } else if (suffix == "d" || suffix == "f") {
                std::string textValue = arg(1);
                char* end = nullptr;
                double d = std::strtod(textValue.c_str(), &end);
                if (textValue.empty() || *end) return Fail(line, "bad real");
                if (suffix == "d") {
                    ins.word = Word(0xC0, 0, 0, 0);
                    Append<double>(ins.operand, d);
                } else {
                    ins.word = Word(0xC0, 1, 0, 0);
                    Append<float>(ins.operand, static_cast<float>(d));
                }
            } else if (suffix == "e") {
                if (!number(1, &v)) return Fail(line, "bad number");
                ins.word = Word(0xC0, 15, 0, static_cast<int32_t>(v));
            } else if (suffix == "s") {
                std::string lit = arg(1);
                if (lit.empty() || lit[0] != '"') return Fail(line, "string literal expected");
                lit = lit.substr(1);
                int32_t index = static_cast<int32_t>(m_strings.size());
                m_strings.push_back(lit);
                ins.word = Word(0xC0, 6, 0, 0);
                Append<int32_t>(ins.operand, index);
            } else if (suffix == "ds") {
                if (!number(1, &v)) return Fail(line, "bad number");
                ins.word = Word(0xC0, 7, 0, 0);
                Append<int32_t>(ins.operand, static_cast<int32_t>(v));
            } else if (suffix == "v") {
                uint32_t ref;
                int32_t scope;
                if (!varRef(arg(1), false, &ref, &scope)) return Fail(line, "bad variable reference");
                ins.word = Word(0xC0, 5, 0, scope);
                Append<uint32_t>(ins.operand, ref);
            } else {
                return Fail(line, "unknown push form");
            }
        } else if (base == "pushv") {
            int32_t scope;
            if (!ParseScope(arg(1), &scope)) return Fail(line, "bad scope");
            ins.word = Word(0x80, 5, 0, scope);
        } else if (base == "pop" && type(0) == 15) {
            int64_t a, b;
            if (!number(1, &a) || !number(2, &b)) return Fail(line, "swap form needs two numbers");
            ins.word = Word(0x45, 15, type(1), static_cast<int32_t>((a & 0xFF) | (b & 0xFF) << 8));
        } else if (base == "pop") {
            uint32_t ref;
            int32_t scope;
            if (!varRef(arg(1), false, &ref, &scope)) return Fail(line, "bad variable reference");
            ins.word = Word(0x45, type(0), type(1), scope);
            Append<uint32_t>(ins.operand, ref);
        } else if (base == "popv") {
            int32_t scope;
            if (!ParseScope(arg(1), &scope)) return Fail(line, "bad scope");
            ins.word = Word(0x05, type(0), type(1), scope);
        } else if (base == "popz") {
            ins.word = Word(0x9E, type(0), 0, 0);
        } else if (base == "dup") {
            if (!number(1, &v)) v = 0;
            ins.word = Word(0x86, type(0), 0, static_cast<int32_t>(v & 0x7FFF));
        } else if (base == "dupswap") {
            int64_t a, b;
            if (!number(1, &a) || !number(2, &b)) return Fail(line, "dupswap needs two numbers");
            ins.word = Word(0x86, type(0), 0, static_cast<int32_t>(0x8000 | (a & 0x7FF) | (b & 0xF) << 11));
        } else if (BinaryOps().count(base)) {
            int32_t low = 0;
            if (base == "set") {
                auto it = SetKinds().find(arg(1));
                if (it == SetKinds().end()) return Fail(line, "bad comparison kind");
                low = it->second << 8;
            } else if (base == "shr" && arg(1) == "unsigned") {
                low = 0x8000;
            }
            ins.word = Word(BinaryOps().at(base), type(0), type(1), low);
        } else if (base == "neg" || base == "not") {
            ins.word = Word(base == "neg" ? 0x11 : 0x12, type(0), 0, 0);
        } else if (base == "b" || base == "bt" || base == "bf" || base == "pushenv" || base == "popenv") {
            uint32_t op = base == "b" ? 0xB6 : base == "bt" ? 0xB7 : base == "bf" ? 0xB8 : base == "pushenv" ? 0xBA : 0xBB;
            if (base == "popenv" && suffix == "exit") {
                ins.word = op << 24 | 0xF0u << 16;
            } else {
                ins.word = op << 24;
                if (base == "pushenv" && suffix == "struct") ins.word |= 1u << 23;
                ins.label = arg(1);
                if (ins.label.empty()) return Fail(line, "branch without label");
            }
        } else if (base == "call") {
            int64_t n;
            if (!number(2, &n)) return Fail(line, "call needs NAME ARGC");
            ins.word = Word(0xD9, 2, 0, static_cast<int32_t>(n));
            std::string name = arg(1);
            int32_t id = -1;
            if (ParseInt(name, &v)) {
                id = static_cast<int32_t>(v);
            } else if (scriptIndex.count(name)) {
                id = 100000 + scriptIndex[name];
                ins.refKind = 2;
                ins.refName = name;
            } else if (Function_Find(name.c_str(), &id) && id >= 0) {
                ins.refKind = 2;
                ins.refName = name;
            } else {
                return Fail(line, "unknown function " + name);
            }
            Append<int32_t>(ins.operand, id);
        } else if (base == "callv") {
            if (!number(1, &v)) return Fail(line, "callv needs ARGC");
            ins.word = Word(0x99, 5, 0, static_cast<int32_t>(v));
        } else if (base == "ret" || base == "exit") {
            ins.word = Word(base == "ret" ? 0x9C : 0x9D, type(0), 0, 0);
        } else if (FfGroup().count(base)) {
            ins.word = Word(0xFF, 15, 0, FfGroup().at(base));
        } else if (base == "pushref") {
            if (!number(1, &v)) return Fail(line, "pushref needs an id");
            ins.word = Word(0xFF, 2, 0, -11);
            Append<int32_t>(ins.operand, static_cast<int32_t>(v));
        } else if (base == "brk") {
            if (!number(1, &v)) return Fail(line, "brk needs a sub-opcode");
            ins.word = Word(0xFF, 15, 0, static_cast<int32_t>(v));
        } else {
            return Fail(line, "unknown mnemonic " + head);
        }
        if (VM_HasOperand(ins.word) && ins.operand.size() != static_cast<size_t>(VMOperandSize[VM_Type1(ins.word)]))
            return Fail(line, "operand size does not match the type");
        u.code.push_back(ins);
    }

    // Offsets, labels, encoding.
    for (PendingUnit& u : pending) {
        int32_t offset = 0;
        for (Instr& ins : u.code) {
            ins.offset = offset;
            offset += 4 + static_cast<int32_t>(ins.operand.size());
        }
        auto labelOffset = [&](const std::string& label, int32_t* out) {
            auto it = u.labels.find(label);
            if (it == u.labels.end()) return false;
            *out = it->second < static_cast<int32_t>(u.code.size()) ? u.code[it->second].offset : offset;
            return true;
        };
        if (!u.startLabel.empty() && !labelOffset(u.startLabel, &u.unit.start))
            return Fail(0, "unknown start label " + u.startLabel);
        for (Instr& ins : u.code) {
            if (!ins.label.empty()) {
                int32_t target;
                if (!labelOffset(ins.label, &target)) return Fail(ins.line, "unknown label " + ins.label);
                int32_t distance = (target - ins.offset) / 4;
                ins.word |= static_cast<uint32_t>(distance) & 0x7FFFFFu;
            }
            if (!ins.valueLabel.empty()) {
                int32_t target;
                if (!labelOffset(ins.valueLabel, &target)) return Fail(ins.line, "unknown label " + ins.valueLabel);
                std::memcpy(ins.operand.data(), &target, 4);
            }
            if (ins.refKind == 1) m_variableRefs.push_back({u.unit.name, ins.refName, ins.offset});
            if (ins.refKind == 2) m_functionRefs.push_back({u.unit.name, ins.refName, ins.offset + 4});
            Append<uint32_t>(u.unit.bytes, ins.word);
            u.unit.bytes.insert(u.unit.bytes.end(), ins.operand.begin(), ins.operand.end());
        }
        m_units.push_back(std::move(u.unit));
    }
    return true;
}

bool Program::Install() {
    if (m_installed) return false;
    m_installed = true;
    for (const std::string& s : m_strings) {
        std::vector<uint8_t> entry;
        Append<uint32_t>(entry, static_cast<uint32_t>(s.size()));
        entry.insert(entry.end(), s.begin(), s.end());
        entry.push_back(0);
        m_stringEntries.push_back(std::move(entry));
    }
    for (auto& e : m_stringEntries) m_stringTable.push_back(e.data());
    VMStringTable = m_stringTable.data();
    VMStringTableCount = static_cast<int32_t>(m_stringTable.size());

    int32_t scripts = 0;
    for (Unit& unit : m_units) {
        unit.buffer = new VMBuffer(unit.bytes.data(), static_cast<int32_t>(unit.bytes.size()));
        unit.code = new CCode(-1, 0);
        unit.code->m_compiled = nullptr;
        unit.code->m_code = unit.buffer;
        unit.code->m_name = unit.name.c_str();
        unit.code->m_scriptFlagOrStart = unit.start;
        unit.code->m_localsCount = static_cast<uint16_t>(unit.locals);
        unit.code->m_argumentCount = unit.args;
        unit.code->m_flags = unit.flags;
        if (unit.scriptIndex >= 0) {
            unit.code->m_index = unit.scriptIndex;
            scripts = std::max(scripts, unit.scriptIndex + 1);
        }
    }
    if (scripts > 0) {
        // The script table is filled the way the data file fills it: an SCPT payload over an
        // image that holds each script's name and record.
        m_image.assign(8, 0);
        std::vector<uint32_t> records(scripts, 0);
        for (Unit& unit : m_units) {
            if (unit.scriptIndex < 0) continue;
            uint32_t nameAt = static_cast<uint32_t>(m_image.size());
            m_image.insert(m_image.end(), unit.name.begin(), unit.name.end());
            m_image.push_back(0);
            while (m_image.size() % 4) m_image.push_back(0);
            records[unit.scriptIndex] = static_cast<uint32_t>(m_image.size());
            Append<uint32_t>(m_image, nameAt);
            Append<uint32_t>(m_image, static_cast<uint32_t>(unit.scriptIndex));
        }
        std::vector<uint8_t> payload;
        Append<uint32_t>(payload, static_cast<uint32_t>(scripts));
        for (uint32_t r : records) Append<uint32_t>(payload, r);
        GameData_SetImage(m_image.data(), static_cast<uint32_t>(m_image.size()));
        Script_LoadChunk(payload.data(), static_cast<uint32_t>(payload.size()), m_image.data());
        for (Unit& unit : m_units) {
            if (unit.scriptIndex < 0) continue;
            CScript* script = Script_GetByIndex(unit.scriptIndex);
            if (!script) return false;
            script->m_code = unit.code; // the record owns the unit from now on
            // The top bit of the record's code index marks a constructor, as in the data file.
            if (unit.constructor) script->m_codeIndex = int32_t(uint32_t(unit.scriptIndex) | 0x80000000u);
        }
    }
    return true;
}

const Unit* Program::Find(const std::string& name) const {
    for (const Unit& unit : m_units)
        if (unit.name == name) return &unit;
    return nullptr;
}

CCode* Program::Code(const std::string& name) const {
    const Unit* unit = Find(name);
    return unit ? unit->code : nullptr;
}

DataImage Program::MakeDataImage() const {
    DataImage out;
    std::vector<uint8_t>& image = out.image;
    image.assign(8, 0);
    std::map<std::string, uint32_t> nameAt;
    auto name = [&](const std::string& n) {
        auto it = nameAt.find(n);
        if (it != nameAt.end()) return it->second;
        uint32_t at = static_cast<uint32_t>(image.size());
        image.insert(image.end(), n.begin(), n.end());
        image.push_back(0);
        nameAt[n] = at;
        return at;
    };
    for (const NameReference& r : m_variableRefs) name(r.name);
    for (const NameReference& r : m_functionRefs) name(r.name);
    for (const Unit& unit : m_units) {
        while (image.size() % 4) image.push_back(0);
        out.unitOffsets[unit.name] = static_cast<uint32_t>(image.size());
        image.insert(image.end(), unit.bytes.begin(), unit.bytes.end());
    }
    // Chains: each name's occurrences in image order, each operand holding the distance to
    // the next (variable operands keep their top five bits).
    auto chains = [&](const std::vector<NameReference>& refs, bool variable) {
        std::map<std::string, std::vector<uint32_t>> byName;
        for (const NameReference& r : refs) byName[r.name].push_back(out.unitOffsets[r.unit] + static_cast<uint32_t>(r.offset));
        std::vector<std::pair<std::string, std::vector<uint32_t>>> result(byName.begin(), byName.end());
        for (auto& [n, offsets] : result) {
            for (size_t k = 0; k < offsets.size(); ++k) {
                int32_t distance = k + 1 < offsets.size() ? static_cast<int32_t>(offsets[k + 1] - offsets[k]) : 0;
                uint8_t* operand = image.data() + offsets[k] + (variable ? 4 : 0);
                uint32_t old;
                std::memcpy(&old, operand, 4);
                uint32_t link = variable ? ((old & 0xF8000000u) | (static_cast<uint32_t>(distance) & 0x0FFFFFFFu))
                                         : static_cast<uint32_t>(distance);
                std::memcpy(operand, &link, 4);
            }
        }
        return result;
    };
    auto variables = chains(m_variableRefs, true);
    auto functions = chains(m_functionRefs, false);
    Append<uint32_t>(out.vari, 0);                  // global variables
    Append<uint32_t>(out.vari, 0);                  // instance variables (2)
    Append<uint32_t>(out.vari, 0);                  // locals
    for (auto& [n, offsets] : variables) {
        Append<uint32_t>(out.vari, nameAt[n]);
        Append<int32_t>(out.vari, -1);
        Append<int32_t>(out.vari, -1);
        Append<uint32_t>(out.vari, static_cast<uint32_t>(offsets.size()));
        Append<uint32_t>(out.vari, offsets[0]);
    }
    while (out.vari.size() < 32) out.vari.push_back(0); // the list ends at a null name
    Append<uint32_t>(out.func, static_cast<uint32_t>(functions.size()));
    for (auto& [n, offsets] : functions) {
        Append<uint32_t>(out.func, nameAt[n]);
        Append<uint32_t>(out.func, static_cast<uint32_t>(offsets.size()));
        Append<uint32_t>(out.func, offsets[0]);
    }
    return out;
}

int32_t Program::ScriptId(const std::string& name) const {
    const Unit* unit = Find(name);
    return unit && unit->scriptIndex >= 0 ? 100000 + unit->scriptIndex : -1;
}

} // namespace vmasm
