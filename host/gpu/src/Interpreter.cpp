// The bytecode interpreter: one program over four lanes (a 2x2 pixel quad, or four
// vertices) with an execution mask for branches and loops. Blobs were validated when the
// program was made; the only run-time checks left are data-dependent ones (relative
// constant indices, float-to-integer conversions).
#include <algorithm>
#include <bit>
#include <cmath>

#include "Internal.h"

namespace host::gpu {

namespace {

using Vec = uint32_t[4][4]; // [component][lane], raw bits

inline float F(uint32_t b) { return std::bit_cast<float>(b); }
inline uint32_t U(float f) { return std::bit_cast<uint32_t>(f); }

uint32_t ftoi(float f) {
    if (!(f == f)) return 0;
    if (f >= 2147483647.0f) return 0x7FFFFFFFu;
    if (f <= -2147483648.0f) return 0x80000000u;
    return uint32_t(int32_t(f));
}
uint32_t ftou(float f) {
    if (!(f > 0.0f)) return 0;
    if (f >= 4294967295.0f) return 0xFFFFFFFFu;
    return uint32_t(f);
}
float fmin(float a, float b) { return b < a ? b : a; }
float fmax(float a, float b) { return b > a ? b : a; }

struct Machine {
    const Bytecode& p;
    const ShadeEnv& env;
    const float (*in)[4][4];
    const float (*pos)[4];
    uint32_t temps[bc::kMaxTemps][4][4];
    uint32_t (*out)[4][4];

    void read(const Operand& o, Vec v) const {
        for (int c = 0; c < 4; ++c) {
            int sc = o.swz[c];
            for (int l = 0; l < 4; ++l) {
                uint32_t bits = 0;
                switch (o.file) {
                case bc::kTemp: bits = temps[o.index][sc][l]; break;
                case bc::kInput: bits = U(in[o.index][sc][l]); break;
                case bc::kLiteral: bits = p.literals[o.index][size_t(sc)]; break;
                case bc::kPosition: bits = U(pos[sc][l]); break;
                case bc::kConstant: {
                    int64_t reg = o.index;
                    if (o.rel) reg += int32_t(temps[o.relReg][o.relComp][l]);
                    const ConstantData& cd = env.constants[o.slot];
                    if (cd.data && reg >= 0 && uint64_t(reg) * 16 + 16 <= cd.size)
                        std::memcpy(&bits, cd.data + size_t(reg) * 16 + size_t(sc) * 4, 4);
                    break;
                }
                default: break;
                }
                if (o.abs) bits &= 0x7FFFFFFFu;
                if (o.neg) bits ^= 0x80000000u;
                v[c][l] = bits;
            }
        }
    }
};

} // namespace

void runBytecode(const Bytecode& p, const ShadeEnv& env, const float (*in)[4][4], const float (*pos)[4],
                 float (*outF)[4][4], uint8_t live[4]) {
    static_assert(sizeof(float) == sizeof(uint32_t));
    Machine m{p, env, in, pos, {}, reinterpret_cast<uint32_t(*)[4][4]>(outF)};
    std::memset(m.temps, 0, sizeof(uint32_t) * 16 * p.temps);
    struct Frame {
        uint8_t op;
        uint8_t saved;
        uint8_t cond;
        uint8_t broken;
        uint32_t iter;
    };
    Frame stack[bc::kMaxNesting + 1];
    int depth = 0;
    uint8_t mask = 15;
    auto innerBroken = [&]() -> uint8_t {
        for (int d = depth - 1; d >= 0; --d)
            if (stack[d].op == bc::kLoop) return stack[d].broken;
        return 0;
    };
    auto condOf = [&](const Operand& o, bool nz) {
        Vec v;
        m.read(o, v);
        uint8_t c = 0;
        for (int l = 0; l < 4; ++l)
            if ((v[0][l] != 0) == nz) c |= uint8_t(1 << l);
        return c;
    };
    const size_t n = p.code.size();
    for (size_t pc = 0; pc < n; ++pc) {
        const Instr& in = p.code[pc];
        switch (in.op) {
        case bc::kNop: continue;
        case bc::kIfNz:
        case bc::kIfZ: {
            uint8_t c = condOf(in.src[0], in.op == bc::kIfNz);
            stack[depth++] = {in.op, mask, c, 0, 0};
            mask &= c;
            if (!mask) pc = in.target - 1; // run the else or endif, which sets the mask
            continue;
        }
        case bc::kElse: {
            Frame& f = stack[depth - 1];
            mask = uint8_t(f.saved & ~f.cond & ~innerBroken());
            if (!mask) pc = in.target - 1;
            continue;
        }
        case bc::kEndIf:
            --depth;
            mask = uint8_t(stack[depth].saved & ~innerBroken());
            continue;
        case bc::kLoop:
            stack[depth++] = {in.op, mask, 0, 0, 0};
            if (!mask) pc = in.target - 1;
            continue;
        case bc::kEndLoop: {
            Frame& f = stack[depth - 1];
            ++f.iter;
            if (mask && f.iter < p.code[in.target].imm) {
                pc = in.target; // continue after the loop instruction
            } else {
                mask = f.saved;
                --depth;
            }
            continue;
        }
        case bc::kBreak:
        case bc::kBreakcNz:
        case bc::kBreakcZ: {
            uint8_t c = in.op == bc::kBreak ? 15 : condOf(in.src[0], in.op == bc::kBreakcNz);
            uint8_t leaving = mask & c;
            for (int d = depth - 1; d >= 0; --d)
                if (stack[d].op == bc::kLoop) {
                    stack[d].broken |= leaving;
                    break;
                }
            mask &= uint8_t(~leaving);
            continue;
        }
        case bc::kDiscardNz:
        case bc::kDiscardZ: {
            uint8_t c = condOf(in.src[0], in.op == bc::kDiscardNz) & mask;
            for (int l = 0; l < 4; ++l)
                if (c >> l & 1) live[l] = 0;
            continue;
        }
        case bc::kRet: pc = n; continue;
        default: break;
        }

        Vec a, b, c, r;
        if (in.nsrc > 0) m.read(in.src[0], a);
        if (in.nsrc > 1) m.read(in.src[1], b);
        if (in.nsrc > 2) m.read(in.src[2], c);
        auto each = [&](auto fn) {
            for (int k = 0; k < 4; ++k)
                for (int l = 0; l < 4; ++l) r[k][l] = fn(k, l);
        };
        switch (in.op) {
        case bc::kMov: each([&](int k, int l) { return a[k][l]; }); break;
        case bc::kMovc: each([&](int k, int l) { return a[k][l] ? b[k][l] : c[k][l]; }); break;
        case bc::kAdd: each([&](int k, int l) { return U(F(a[k][l]) + F(b[k][l])); }); break;
        case bc::kSub: each([&](int k, int l) { return U(F(a[k][l]) - F(b[k][l])); }); break;
        case bc::kMul: each([&](int k, int l) { return U(F(a[k][l]) * F(b[k][l])); }); break;
        case bc::kDiv: each([&](int k, int l) { return U(F(a[k][l]) / F(b[k][l])); }); break;
        case bc::kMad:
            each([&](int k, int l) {
                float t = F(a[k][l]) * F(b[k][l]);
                return U(t + F(c[k][l]));
            });
            break;
        case bc::kMin: each([&](int k, int l) { return U(fmin(F(a[k][l]), F(b[k][l]))); }); break;
        case bc::kMax: each([&](int k, int l) { return U(fmax(F(a[k][l]), F(b[k][l]))); }); break;
        case bc::kDp2:
        case bc::kDp3:
        case bc::kDp4: {
            int nc = in.op == bc::kDp2 ? 2 : in.op == bc::kDp3 ? 3 : 4;
            for (int l = 0; l < 4; ++l) {
                float s = F(a[0][l]) * F(b[0][l]);
                for (int k = 1; k < nc; ++k) s = s + F(a[k][l]) * F(b[k][l]);
                for (int k = 0; k < 4; ++k) r[k][l] = U(s);
            }
            break;
        }
        case bc::kRcp: each([&](int k, int l) { return U(1.0f / F(a[k][l])); }); break;
        case bc::kRsq: each([&](int k, int l) { return U(1.0f / std::sqrt(F(a[k][l]))); }); break;
        case bc::kSqrt: each([&](int k, int l) { return U(std::sqrt(F(a[k][l]))); }); break;
        case bc::kFrc:
            each([&](int k, int l) {
                float x = F(a[k][l]);
                return U(x - std::floor(x));
            });
            break;
        case bc::kFlr: each([&](int k, int l) { return U(std::floor(F(a[k][l]))); }); break;
        case bc::kCeil: each([&](int k, int l) { return U(std::ceil(F(a[k][l]))); }); break;
        case bc::kRnd: each([&](int k, int l) { return U(std::nearbyint(F(a[k][l]))); }); break;
        case bc::kTrunc: each([&](int k, int l) { return U(std::trunc(F(a[k][l]))); }); break;
        case bc::kExp2: each([&](int k, int l) { return U(float(std::exp2(double(F(a[k][l]))))); }); break;
        case bc::kLog2: each([&](int k, int l) { return U(float(std::log2(double(F(a[k][l]))))); }); break;
        case bc::kSin: each([&](int k, int l) { return U(float(std::sin(double(F(a[k][l]))))); }); break;
        case bc::kCos: each([&](int k, int l) { return U(float(std::cos(double(F(a[k][l]))))); }); break;
        case bc::kLt: each([&](int k, int l) { return F(a[k][l]) < F(b[k][l]) ? ~0u : 0u; }); break;
        case bc::kLe: each([&](int k, int l) { return F(a[k][l]) <= F(b[k][l]) ? ~0u : 0u; }); break;
        case bc::kEq: each([&](int k, int l) { return F(a[k][l]) == F(b[k][l]) ? ~0u : 0u; }); break;
        case bc::kNe: each([&](int k, int l) { return F(a[k][l]) != F(b[k][l]) ? ~0u : 0u; }); break;
        case bc::kGe: each([&](int k, int l) { return F(a[k][l]) >= F(b[k][l]) ? ~0u : 0u; }); break;
        case bc::kGt: each([&](int k, int l) { return F(a[k][l]) > F(b[k][l]) ? ~0u : 0u; }); break;
        case bc::kIlt: each([&](int k, int l) { return int32_t(a[k][l]) < int32_t(b[k][l]) ? ~0u : 0u; }); break;
        case bc::kIge: each([&](int k, int l) { return int32_t(a[k][l]) >= int32_t(b[k][l]) ? ~0u : 0u; }); break;
        case bc::kIeq: each([&](int k, int l) { return a[k][l] == b[k][l] ? ~0u : 0u; }); break;
        case bc::kIne: each([&](int k, int l) { return a[k][l] != b[k][l] ? ~0u : 0u; }); break;
        case bc::kUlt: each([&](int k, int l) { return a[k][l] < b[k][l] ? ~0u : 0u; }); break;
        case bc::kUge: each([&](int k, int l) { return a[k][l] >= b[k][l] ? ~0u : 0u; }); break;
        case bc::kIadd: each([&](int k, int l) { return a[k][l] + b[k][l]; }); break;
        case bc::kIsub: each([&](int k, int l) { return a[k][l] - b[k][l]; }); break;
        case bc::kImul: each([&](int k, int l) { return a[k][l] * b[k][l]; }); break;
        case bc::kAnd: each([&](int k, int l) { return a[k][l] & b[k][l]; }); break;
        case bc::kOr: each([&](int k, int l) { return a[k][l] | b[k][l]; }); break;
        case bc::kXor: each([&](int k, int l) { return a[k][l] ^ b[k][l]; }); break;
        case bc::kShl: each([&](int k, int l) { return a[k][l] << (b[k][l] & 31); }); break;
        case bc::kShr: each([&](int k, int l) { return a[k][l] >> (b[k][l] & 31); }); break;
        case bc::kIshr: each([&](int k, int l) { return uint32_t(int32_t(a[k][l]) >> (b[k][l] & 31)); }); break;
        case bc::kImin:
            each([&](int k, int l) { return uint32_t(std::min(int32_t(a[k][l]), int32_t(b[k][l]))); });
            break;
        case bc::kImax:
            each([&](int k, int l) { return uint32_t(std::max(int32_t(a[k][l]), int32_t(b[k][l]))); });
            break;
        case bc::kNot: each([&](int k, int l) { return ~a[k][l]; }); break;
        case bc::kIneg: each([&](int k, int l) { return 0u - a[k][l]; }); break;
        case bc::kFtoi: each([&](int k, int l) { return ftoi(F(a[k][l])); }); break;
        case bc::kFtou: each([&](int k, int l) { return ftou(F(a[k][l])); }); break;
        case bc::kItof: each([&](int k, int l) { return U(float(int32_t(a[k][l]))); }); break;
        case bc::kUtof: each([&](int k, int l) { return U(float(a[k][l])); }); break;
        case bc::kDdx: each([&](int k, int) { return U(F(a[k][1]) - F(a[k][0])); }); break;
        case bc::kDdy: each([&](int k, int) { return U(F(a[k][2]) - F(a[k][0])); }); break;
        case bc::kSample:
        case bc::kSampleB:
        case bc::kSampleL: {
            float u[4], v[4], lod[4] = {0, 0, 0, 0}, o[4][4];
            for (int l = 0; l < 4; ++l) {
                u[l] = F(a[0][l]);
                v[l] = F(a[1][l]);
                if (in.op != bc::kSample) lod[l] = F(b[0][l]);
            }
            LodMode mode = in.op == bc::kSample    ? LodMode::Implicit
                           : in.op == bc::kSampleB ? LodMode::Bias
                                                   : LodMode::Level;
            if (env.resources) {
                sampleQuad(*env.resources, int(in.imm & 15), int(in.imm >> 4), u, v, mode, lod, o);
            } else {
                std::memset(o, 0, sizeof o);
            }
            each([&](int k, int l) { return U(o[l][k]); });
            break;
        }
        default: each([&](int, int) { return 0u; }); break;
        }
        uint32_t(*dst)[4] = in.dfile == bc::kTemp ? m.temps[in.dindex] : m.out[in.dindex];
        for (int k = 0; k < 4; ++k) {
            if (!(in.mask >> k & 1)) continue;
            for (int l = 0; l < 4; ++l) {
                if (!(mask >> l & 1)) continue;
                uint32_t v = r[k][l];
                if (in.sat) {
                    float f = F(v);
                    v = U(f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f);
                }
                dst[k][l] = v;
            }
        }
    }
}

} // namespace host::gpu
