// Parsing and validation of shader bytecode blobs. Everything is checked here once, so
// that the interpreter can run without bounds doubts: register indices, operand files,
// immediates, block structure, branch targets and the executed-instruction bound.
#include <algorithm>

#include "Internal.h"

namespace host::gpu {

namespace bc {
const OpInfo kOps[kOpCount] = {
    {"nop", 0, 0},       {"mov", 1, 1},     {"movc", 1, 3},    {"add", 1, 2},       {"sub", 1, 2},
    {"mul", 1, 2},       {"div", 1, 2},     {"mad", 1, 3},     {"min", 1, 2},       {"max", 1, 2},
    {"dp2", 1, 2},       {"dp3", 1, 2},     {"dp4", 1, 2},     {"rcp", 1, 1},       {"rsq", 1, 1},
    {"sqrt", 1, 1},      {"frc", 1, 1},     {"flr", 1, 1},     {"ceil", 1, 1},      {"rnd", 1, 1},
    {"trunc", 1, 1},     {"exp2", 1, 1},    {"log2", 1, 1},    {"sin", 1, 1},       {"cos", 1, 1},
    {"lt", 1, 2},        {"le", 1, 2},      {"eq", 1, 2},      {"ne", 1, 2},        {"ge", 1, 2},
    {"gt", 1, 2},        {"ilt", 1, 2},     {"ige", 1, 2},     {"ieq", 1, 2},       {"ine", 1, 2},
    {"ult", 1, 2},       {"uge", 1, 2},     {"iadd", 1, 2},    {"isub", 1, 2},      {"imul", 1, 2},
    {"and", 1, 2},       {"or", 1, 2},      {"xor", 1, 2},     {"shl", 1, 2},       {"shr", 1, 2},
    {"ishr", 1, 2},      {"imin", 1, 2},    {"imax", 1, 2},    {"not", 1, 1},       {"ineg", 1, 1},
    {"ftoi", 1, 1},      {"ftou", 1, 1},    {"itof", 1, 1},    {"utof", 1, 1},      {"ddx", 1, 1},
    {"ddy", 1, 1},       {"sample", 1, 1},  {"sampleb", 1, 2}, {"samplel", 1, 2},   {"discard_nz", 0, 1},
    {"discard_z", 0, 1}, {"if_nz", 0, 1},   {"if_z", 0, 1},    {"else", 0, 0},      {"endif", 0, 0},
    {"loop", 0, 0},      {"endloop", 0, 0}, {"break", 0, 0},   {"breakc_nz", 0, 1}, {"breakc_z", 0, 1},
    {"ret", 0, 0}};
} // namespace bc

namespace {

uint32_t rd32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t rd16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool failWith(std::string* err, std::string msg) {
    if (err) *err = std::move(msg);
    return false;
}

} // namespace

bool parseBytecode(const void* data, size_t size, Bytecode* out, std::string* err) {
    using namespace bc;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (size < kHeaderSize) return failWith(err, "blob shorter than its header");
    if (rd32(p) != kMagic) return failWith(err, "not a shader blob (magic)");
    if (rd16(p + 4) != kVersion) return failWith(err, "unknown bytecode version");
    uint8_t stage = p[6];
    if (stage > kPixel || p[7] != 0 || rd16(p + 14) != 0) return failWith(err, "bad stage or reserved header bytes");
    uint32_t inputs = p[8], outputs = p[9], temps = p[10], sigCount = p[11], lits = rd16(p + 12);
    uint32_t words = rd32(p + 16);
    bool vertex = stage == kVertex;
    if (inputs > (vertex ? uint32_t(kMaxProgramInputs) : uint32_t(kMaxVaryings)))
        return failWith(err, "too many inputs");
    if (outputs < 1 || outputs > (vertex ? uint32_t(kMaxProgramOutputs) : uint32_t(kMaxTargets)))
        return failWith(err, "output count out of range");
    if (temps > kMaxTemps) return failWith(err, "too many temporaries");
    if (lits > kMaxLiterals) return failWith(err, "too many literals");
    if (words > kMaxCodeWords) return failWith(err, "too much code");
    if (!vertex && sigCount) return failWith(err, "pixel programs carry no input signature");
    if (sigCount > inputs) return failWith(err, "more signature entries than inputs");
    uint64_t expect = uint64_t(kHeaderSize) + uint64_t(sigCount) * kSignatureEntrySize + uint64_t(lits) * kLiteralSize +
                      uint64_t(words) * 4;
    if (expect != size) return failWith(err, "blob size does not match its header");

    Bytecode b;
    b.stage = Stage(stage);
    b.inputs = inputs;
    b.outputs = outputs;
    b.temps = temps;
    const uint8_t* q = p + kHeaderSize;
    for (uint32_t i = 0; i < sigCount; ++i, q += kSignatureEntrySize) {
        SignatureEntry e;
        e.reg = q[0];
        e.semanticIndex = q[1];
        if (rd16(q + 2) != 0) return failWith(err, "reserved signature bytes are not zero");
        if (e.reg >= inputs) return failWith(err, "signature register out of range");
        const char* name = reinterpret_cast<const char*>(q + 4);
        size_t len = 0;
        while (len < 32 && name[len]) ++len;
        if (len == 0 || len >= 32) return failWith(err, "signature name empty or not terminated");
        for (size_t k = 0; k < len; ++k) {
            char c = name[k];
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
                return failWith(err, "signature name has a character outside [A-Za-z0-9_]");
        }
        std::memcpy(e.semantic, name, len);
        for (const SignatureEntry& o : b.signature)
            if (o.reg == e.reg || (o.semanticIndex == e.semanticIndex && semanticEquals(o.semantic, e.semantic)))
                return failWith(err, "signature entries repeat a register or a semantic");
        b.signature.push_back(e);
    }
    for (uint32_t i = 0; i < lits; ++i, q += kLiteralSize)
        b.literals.push_back({rd32(q), rd32(q + 4), rd32(q + 8), rd32(q + 12)});
    const uint8_t* code = q;
    auto word = [&](uint32_t i) { return rd32(code + 4 * size_t(i)); };

    // Decode.
    std::vector<int32_t> wordToInstr(size_t(words) + 1, -1);
    std::vector<uint32_t> rawTarget; // word index as stored
    uint32_t w = 0;
    while (w < words) {
        uint32_t at = w;
        uint32_t w0 = word(w++);
        Instr in;
        in.op = uint8_t(w0 & kOpMask);
        if (in.op >= kOpCount) return failWith(err, "unknown opcode at word " + std::to_string(at));
        const OpInfo& info = kOps[in.op];
        if (w0 & 0xFE00) return failWith(err, "reserved instruction bits set at word " + std::to_string(at));
        in.sat = (w0 & kSaturateBit) != 0;
        if (in.sat && !info.dests) return failWith(err, "saturate on an instruction without a destination");
        uint32_t imm = w0 >> kImmShift;
        uint32_t target = 0;
        switch (in.op) {
        case kSample:
        case kSampleB:
        case kSampleL:
            if (imm & ~0xFFu || (imm & 15) >= uint32_t(kTextureSlots) || (imm >> 4) >= uint32_t(kTextureSlots))
                return failWith(err, "texture or sampler slot out of range");
            if (vertex) return failWith(err, "vertex programs do not sample textures");
            break;
        case kIfNz:
        case kIfZ:
        case kElse:
        case kEndLoop: target = imm; break;
        case kLoop:
            if (imm < 1 || imm > kMaxLoopCount) return failWith(err, "loop count out of range");
            if (w >= words) return failWith(err, "loop without its end word");
            target = word(w++);
            break;
        default:
            if (imm) return failWith(err, "immediate on an instruction that takes none");
        }
        if ((in.op == kDdx || in.op == kDdy) && vertex) return failWith(err, "vertex programs have no derivatives");
        if ((in.op == kDiscardNz || in.op == kDiscardZ) && vertex)
            return failWith(err, "vertex programs cannot discard");
        in.imm = imm;
        if (info.dests) {
            if (w >= words) return failWith(err, "instruction runs past the end of the code");
            uint32_t d = word(w++);
            uint32_t file = d & 15, mask = (d >> 4) & 15, index = d >> 16;
            if ((d & 0xFF00) || !mask) return failWith(err, "bad destination operand");
            if (file == kTemp) {
                if (index >= temps) return failWith(err, "temporary register out of range");
            } else if (file == kOutput) {
                if (index >= outputs) return failWith(err, "output register out of range");
            } else {
                return failWith(err, "destination must be a temporary or an output");
            }
            in.dfile = uint8_t(file);
            in.mask = uint8_t(mask);
            in.dindex = uint16_t(index);
        }
        in.nsrc = info.sources;
        for (uint32_t k = 0; k < info.sources; ++k) {
            if (w >= words) return failWith(err, "instruction runs past the end of the code");
            uint32_t s = word(w++);
            Operand& o = in.src[k];
            o.file = uint8_t(s & 15);
            for (int c = 0; c < 4; ++c) o.swz[c] = uint8_t((s >> (4 + 2 * c)) & 3);
            o.neg = s & kNegBit;
            o.abs = s & kAbsBit;
            o.rel = s & kRelBit;
            if (s & 0x8000) return failWith(err, "reserved source bit set");
            uint32_t index = s >> 16;
            switch (o.file) {
            case kTemp:
                if (index >= temps) return failWith(err, "temporary register out of range");
                break;
            case kInput:
                if (index >= inputs) return failWith(err, "input register out of range");
                break;
            case kLiteral:
                if (index >= lits) return failWith(err, "literal out of range");
                break;
            case kPosition:
                if (vertex || index) return failWith(err, "the position register is for pixel programs");
                break;
            case kConstant:
                o.slot = uint8_t(index & 15);
                index >>= 4;
                if (o.slot >= kConstantSlots) return failWith(err, "constant buffer slot out of range");
                break;
            default: return failWith(err, "unknown source file");
            }
            o.index = index;
            if (o.rel) {
                if (o.file != kConstant) return failWith(err, "relative addressing is for constants only");
                if (w >= words) return failWith(err, "relative operand without its index word");
                uint32_t r = word(w++);
                if (r & ~0x3FFu || (r & 0xFF) >= temps) return failWith(err, "bad relative index word");
                o.relReg = uint8_t(r & 0xFF);
                o.relComp = uint8_t(r >> 8);
            }
        }
        wordToInstr[at] = int32_t(b.code.size());
        rawTarget.push_back(target);
        b.code.push_back(in);
    }
    wordToInstr[words] = int32_t(b.code.size());

    // Block structure, targets and the execution bound.
    struct Open {
        uint8_t op;
        uint32_t index;
        bool sawElse;
        uint64_t weight;
    };
    std::vector<Open> stack;
    uint64_t weight = 1, cost = 0;
    for (uint32_t i = 0; i < b.code.size(); ++i) {
        Instr& in = b.code[i];
        auto resolve = [&](uint32_t wordIndex, int32_t* instr) {
            if (wordIndex > words || wordToInstr[wordIndex] < 0) return false;
            *instr = wordToInstr[wordIndex];
            return true;
        };
        int32_t t = 0;
        switch (in.op) {
        case kIfNz:
        case kIfZ:
            if (!resolve(rawTarget[i], &t)) return failWith(err, "branch target is not an instruction");
            in.target = uint32_t(t);
            stack.push_back({in.op, i, false, weight});
            break;
        case kElse:
            if (stack.empty() || (stack.back().op != kIfNz && stack.back().op != kIfZ) || stack.back().sawElse)
                return failWith(err, "else without its if");
            if (b.code[stack.back().index].target != i) return failWith(err, "if does not branch to its else");
            if (!resolve(rawTarget[i], &t)) return failWith(err, "branch target is not an instruction");
            in.target = uint32_t(t);
            stack.back().sawElse = true;
            stack.back().index = i;
            break;
        case kEndIf:
            if (stack.empty() || (stack.back().op != kIfNz && stack.back().op != kIfZ))
                return failWith(err, "endif without its if");
            if (b.code[stack.back().index].target != i) return failWith(err, "if or else does not branch to its endif");
            stack.pop_back();
            break;
        case kLoop:
            if (!resolve(rawTarget[i], &t)) return failWith(err, "loop end is not an instruction");
            in.target = uint32_t(t);
            stack.push_back({in.op, i, false, weight});
            weight = std::min<uint64_t>(weight * in.imm, kMaxExecutedInstructions + 1);
            break;
        case kEndLoop:
            if (stack.empty() || stack.back().op != kLoop) return failWith(err, "endloop without its loop");
            if (b.code[stack.back().index].target != i || !resolve(rawTarget[i], &t) ||
                uint32_t(t) != stack.back().index)
                return failWith(err, "loop and endloop do not point at each other");
            in.target = uint32_t(t);
            weight = stack.back().weight;
            stack.pop_back();
            break;
        case kBreak:
        case kBreakcNz:
        case kBreakcZ: {
            bool inLoop = false;
            for (const Open& o : stack) inLoop = inLoop || o.op == kLoop;
            if (!inLoop) return failWith(err, "break outside a loop");
            break;
        }
        case kRet:
            if (!stack.empty()) return failWith(err, "ret inside a block");
            break;
        default: break;
        }
        if (stack.size() > kMaxNesting) return failWith(err, "blocks nested too deeply");
        cost += weight;
        if (cost > kMaxExecutedInstructions) return failWith(err, "loops may execute too many instructions");
    }
    if (!stack.empty()) return failWith(err, "block not closed at the end of the code");
    *out = std::move(b);
    return true;
}

} // namespace host::gpu
