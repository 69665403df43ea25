#pragma once
// Encoding constants of the device's shader bytecode, shared by the device (which
// validates and runs it) and the assembler (which writes it). Bytecode.md describes it.
#include <cstdint>

namespace host::gpu::bc {

constexpr uint32_t kMagic = 0x4853574Bu; // bytes "KWSH"
constexpr uint16_t kVersion = 1;
constexpr uint32_t kHeaderSize = 20;
constexpr uint32_t kSignatureEntrySize = 36;
constexpr uint32_t kLiteralSize = 16;

enum Stage : uint8_t { kVertex = 0, kPixel = 1 };

constexpr uint32_t kMaxTemps = 64;
constexpr uint32_t kMaxLiterals = 1024;
constexpr uint32_t kMaxCodeWords = 65535;
constexpr uint32_t kMaxConstantRegister = 4095;
constexpr uint32_t kMaxLoopCount = 1024;
constexpr uint32_t kMaxNesting = 16;
// Upper bound of instructions one invocation may execute, counting loop repetitions.
constexpr uint64_t kMaxExecutedInstructions = 1u << 20;

enum File : uint32_t { kTemp = 0, kOutput = 1, kInput = 2, kLiteral = 3, kConstant = 4, kPosition = 5 };

enum Op : uint8_t {
    kNop = 0,
    kMov,
    kMovc,
    kAdd,
    kSub,
    kMul,
    kDiv,
    kMad,
    kMin,
    kMax,
    kDp2,
    kDp3,
    kDp4,
    kRcp,
    kRsq,
    kSqrt,
    kFrc,
    kFlr,
    kCeil,
    kRnd,
    kTrunc,
    kExp2,
    kLog2,
    kSin,
    kCos,
    kLt,
    kLe,
    kEq,
    kNe,
    kGe,
    kGt,
    kIlt,
    kIge,
    kIeq,
    kIne,
    kUlt,
    kUge,
    kIadd,
    kIsub,
    kImul,
    kAnd,
    kOr,
    kXor,
    kShl,
    kShr,
    kIshr,
    kImin,
    kImax,
    kNot,
    kIneg,
    kFtoi,
    kFtou,
    kItof,
    kUtof,
    kDdx,
    kDdy,
    kSample,
    kSampleB,
    kSampleL,
    kDiscardNz,
    kDiscardZ,
    kIfNz,
    kIfZ,
    kElse,
    kEndIf,
    kLoop,
    kEndLoop,
    kBreak,
    kBreakcNz,
    kBreakcZ,
    kRet,
    kOpCount
};

struct OpInfo {
    const char* name;
    uint8_t dests;   // 0 or 1
    uint8_t sources; // 0..3
};
// Indexed by Op; the assembler's mnemonics.
extern const OpInfo kOps[kOpCount];

// Word 0 of an instruction.
constexpr uint32_t kOpMask = 0xFF;
constexpr uint32_t kSaturateBit = 0x100;
constexpr uint32_t kImmShift = 16;

// Destination word: file in bits 0-3, write mask in 4-7, index in 16-31.
// Source word: file in bits 0-3, swizzle in 4-11 (2 bits per component, x first), negate
// bit 12, absolute bit 13, relative bit 14, index in 16-31. A constant's index holds the
// buffer slot in bits 16-19 and the register in bits 20-31. A relative source is followed
// by a word with the temp register in bits 0-7 and its component in bits 8-9.
constexpr uint32_t kNegBit = 1u << 12;
constexpr uint32_t kAbsBit = 1u << 13;
constexpr uint32_t kRelBit = 1u << 14;
constexpr uint32_t kIdentitySwizzle = 0xE4; // x y z w

inline uint32_t dest(uint32_t file, uint32_t index, uint32_t mask) { return file | (mask << 4) | (index << 16); }
inline uint32_t source(uint32_t file, uint32_t index, uint32_t swizzle = kIdentitySwizzle) {
    return file | (swizzle << 4) | (index << 16);
}
inline uint32_t constantIndex(uint32_t slot, uint32_t reg) { return slot | (reg << 4); }

} // namespace host::gpu::bc
