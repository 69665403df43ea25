// Two simple passes: tokenise each line into an instruction, then lay out words and patch
// block targets (if/else/endif, loop/endloop) from a stack.
#include "tools/shaderasm/Assembler.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstring>
#include <map>

#include "host/gpu/Bytecode.h"
#include "host/gpu/Program.h"

namespace shaderasm {

namespace bc = host::gpu::bc;

namespace {

struct Error {
  std::string message;
};

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// Splits on commas that are not inside brackets or parentheses.
std::vector<std::string_view> splitOperands(std::string_view s) {
  std::vector<std::string_view> out;
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '(' || c == '[') ++depth;
    if (c == ')' || c == ']') --depth;
    if (c == ',' && depth == 0) {
      out.push_back(trim(s.substr(start, i - start)));
      start = i + 1;
    }
  }
  if (!trim(s.substr(start)).empty()) out.push_back(trim(s.substr(start)));
  return out;
}

uint32_t parseUint(std::string_view s, const char* what) {
  s = trim(s);
  uint32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty())
    throw Error{std::string("expected a number for ") + what + ", got '" + std::string(s) + "'"};
  return v;
}

uint32_t literalBits(std::string_view t) {
  t = trim(t);
  std::string s = lower(t);
  bool isFloat = s.find_first_of(".e") != std::string::npos && s.rfind("0x", 0) != 0 && s.rfind("-0x", 0) != 0;
  if (s == "inf" || s == "-inf" || s == "nan") isFloat = true;
  if (isFloat) {
    float f = 0;
    if (s == "inf") f = __builtin_inff();
    else if (s == "-inf") f = -__builtin_inff();
    else if (s == "nan") f = __builtin_nanf("");
    else {
      auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), f);
      if (ec != std::errc() || p != s.data() + s.size()) throw Error{"bad float literal '" + std::string(t) + "'"};
    }
    return std::bit_cast<uint32_t>(f);
  }
  bool neg = !s.empty() && s[0] == '-';
  std::string_view d = std::string_view(s).substr(neg ? 1 : 0);
  int base = 10;
  if (d.rfind("0x", 0) == 0) {
    base = 16;
    d.remove_prefix(2);
  }
  uint64_t v = 0;
  auto [p, ec] = std::from_chars(d.data(), d.data() + d.size(), v, base);
  if (ec != std::errc() || p != d.data() + d.size() || d.empty() || v > 0xFFFFFFFFull)
    throw Error{"bad integer literal '" + std::string(t) + "'"};
  return neg ? uint32_t(0u - uint32_t(v)) : uint32_t(v);
}

int component(char c) {
  switch (c) {
    case 'x': case 'r': return 0;
    case 'y': case 'g': return 1;
    case 'z': case 'b': return 2;
    case 'w': case 'a': return 3;
    default: return -1;
  }
}

struct Program {
  bool vertex = true;
  bool stageSet = false;
  int inputs = -1, outputs = -1, temps = -1;
  uint32_t maxInput = 0, maxOutput = 0, maxTemp = 0;
  std::vector<host::gpu::SignatureEntry> signature;
  std::vector<std::array<uint32_t, 4>> literals;
  std::vector<uint32_t> code;
  struct Open { uint8_t op; size_t word; std::vector<size_t> patch; };
  std::vector<Open> blocks;

  uint32_t literal(std::array<uint32_t, 4> v) {
    for (size_t i = 0; i < literals.size(); ++i)
      if (literals[i] == v) return uint32_t(i);
    literals.push_back(v);
    return uint32_t(literals.size() - 1);
  }

  void dest(std::string_view t) {
    t = trim(t);
    std::string s = lower(t);
    size_t dot = s.find('.');
    std::string reg = s.substr(0, dot);
    uint32_t mask = 15;
    if (dot != std::string::npos) {
      mask = 0;
      int last = -1;
      for (char c : s.substr(dot + 1)) {
        int k = component(c);
        if (k < 0 || k <= last) throw Error{"bad write mask in '" + std::string(t) + "'"};
        mask |= 1u << k;
        last = k;
      }
      if (!mask) throw Error{"empty write mask"};
    }
    if (reg.size() < 2) throw Error{"bad destination '" + std::string(t) + "'"};
    uint32_t index = parseUint(std::string_view(reg).substr(1), "register");
    if (reg[0] == 'r') {
      maxTemp = std::max(maxTemp, index + 1);
      code.push_back(bc::dest(bc::kTemp, index, mask));
    } else if (reg[0] == 'o') {
      maxOutput = std::max(maxOutput, index + 1);
      code.push_back(bc::dest(bc::kOutput, index, mask));
    } else {
      throw Error{"destination must be rN or oN: '" + std::string(t) + "'"};
    }
  }

  void source(std::string_view t) {
    t = trim(t);
    bool neg = false, abs = false;
    if (!t.empty() && t[0] == '-') {
      neg = true;
      t = trim(t.substr(1));
    }
    std::string s = lower(t);
    if (s.rfind("abs(", 0) == 0 && s.back() == ')') {
      abs = true;
      s = std::string(trim(std::string_view(s).substr(4, s.size() - 5)));
    }
    // Swizzle after the register (but not inside brackets or literal parentheses).
    std::string swz = "xyzw";
    size_t close = s.find_last_of(")]");
    size_t dot = s.find('.', close == std::string::npos ? 0 : close);
    if (s.rfind("l(", 0) == 0) dot = s.find('.', s.find(')'));
    std::string reg = s;
    if (dot != std::string::npos && (close == std::string::npos || dot > close)) {
      swz = s.substr(dot + 1);
      reg = s.substr(0, dot);
      if (swz.empty() || swz.size() > 4) throw Error{"bad swizzle in '" + std::string(t) + "'"};
      while (swz.size() < 4) swz += swz.back();
    }
    uint32_t sw = 0;
    for (int c = 0; c < 4; ++c) {
      int k = component(swz[size_t(c)]);
      if (k < 0) throw Error{"bad swizzle in '" + std::string(t) + "'"};
      sw |= uint32_t(k) << (2 * c);
    }
    uint32_t mods = (neg ? bc::kNegBit : 0) | (abs ? bc::kAbsBit : 0);
    if (reg.rfind("l(", 0) == 0) {
      if (reg.back() != ')') throw Error{"unclosed literal"};
      auto parts = splitOperands(std::string_view(reg).substr(2, reg.size() - 3));
      if (parts.size() != 1 && parts.size() != 4) throw Error{"a literal has 1 or 4 values"};
      std::array<uint32_t, 4> v;
      for (size_t i = 0; i < 4; ++i) v[i] = literalBits(parts[parts.size() == 1 ? 0 : i]);
      code.push_back(bc::source(bc::kLiteral, literal(v), sw) | mods);
      return;
    }
    if (reg == "pos") {
      code.push_back(bc::source(bc::kPosition, 0, sw) | mods);
      return;
    }
    if (reg.size() >= 2 && reg[0] == 'c' && reg.find('[') != std::string::npos) {
      size_t lb = reg.find('['), rb = reg.find(']');
      if (rb != reg.size() - 1) throw Error{"bad constant operand '" + std::string(t) + "'"};
      uint32_t slot = parseUint(std::string_view(reg).substr(1, lb - 1), "constant buffer");
      std::string inner(trim(std::string_view(reg).substr(lb + 1, rb - lb - 1)));
      uint32_t offset = 0;
      bool rel = false;
      uint32_t relWord = 0;
      if (!inner.empty() && inner[0] == 'r') {
        rel = true;
        size_t plus = inner.find('+');
        std::string r(trim(std::string_view(inner).substr(0, plus)));
        if (plus != std::string::npos) offset = parseUint(std::string_view(inner).substr(plus + 1), "offset");
        size_t d = r.find('.');
        if (d == std::string::npos || d + 2 != r.size() || component(r[d + 1]) < 0)
          throw Error{"relative index needs rN.c: '" + std::string(t) + "'"};
        uint32_t tr = parseUint(std::string_view(r).substr(1, d - 1), "register");
        maxTemp = std::max(maxTemp, tr + 1);
        relWord = tr | uint32_t(component(r[d + 1])) << 8;
      } else {
        offset = parseUint(inner, "constant register");
      }
      if (slot > 15 || offset > bc::kMaxConstantRegister) throw Error{"constant operand out of range"};
      code.push_back(bc::source(bc::kConstant, bc::constantIndex(slot, offset), sw) | mods | (rel ? bc::kRelBit : 0));
      if (rel) code.push_back(relWord);
      return;
    }
    if (reg.size() < 2) throw Error{"bad source '" + std::string(t) + "'"};
    uint32_t index = parseUint(std::string_view(reg).substr(1), "register");
    if (reg[0] == 'r') {
      maxTemp = std::max(maxTemp, index + 1);
      code.push_back(bc::source(bc::kTemp, index, sw) | mods);
    } else if (reg[0] == 'v') {
      maxInput = std::max(maxInput, index + 1);
      code.push_back(bc::source(bc::kInput, index, sw) | mods);
    } else {
      throw Error{"unknown source '" + std::string(t) + "'"};
    }
  }

  void line(std::string_view text) {
    size_t sp = text.find_first_of(" \t");
    std::string mnemonic = lower(text.substr(0, sp));
    std::string_view rest = sp == std::string_view::npos ? std::string_view() : trim(text.substr(sp));
    auto ops = splitOperands(rest);
    if (mnemonic == "vs" || mnemonic == "ps") {
      if (stageSet || !code.empty()) throw Error{"the stage is given once, first"};
      vertex = mnemonic == "vs";
      stageSet = true;
      return;
    }
    if (!stageSet) throw Error{"the program starts with 'vs' or 'ps'"};
    if (mnemonic == "inputs" || mnemonic == "outputs" || mnemonic == "temps") {
      int v = int(parseUint(rest, mnemonic.c_str()));
      (mnemonic == "inputs" ? inputs : mnemonic == "outputs" ? outputs : temps) = v;
      return;
    }
    if (mnemonic == "input") {  // input vN SEMANTIC index
      std::vector<std::string_view> w;
      for (size_t i = 0; i < rest.size();) {
        while (i < rest.size() && std::isspace(static_cast<unsigned char>(rest[i]))) ++i;
        size_t j = i;
        while (j < rest.size() && !std::isspace(static_cast<unsigned char>(rest[j]))) ++j;
        if (j > i) w.push_back(rest.substr(i, j - i));
        i = j;
      }
      if (w.size() != 3 || w[0].size() < 2 || (w[0][0] != 'v' && w[0][0] != 'V'))
        throw Error{"input takes: vN SEMANTIC index"};
      host::gpu::SignatureEntry e;
      e.reg = parseUint(w[0].substr(1), "input register");
      if (w[1].size() > host::gpu::kMaxSemanticLength) throw Error{"semantic name too long"};
      std::memcpy(e.semantic, w[1].data(), w[1].size());
      e.semanticIndex = parseUint(w[2], "semantic index");
      maxInput = std::max(maxInput, e.reg + 1);
      signature.push_back(e);
      return;
    }
    bool sat = false;
    if (mnemonic.size() > 4 && mnemonic.compare(mnemonic.size() - 4, 4, "_sat") == 0) {
      sat = true;
      mnemonic.resize(mnemonic.size() - 4);
    }
    int op = -1;
    for (int i = 0; i < bc::kOpCount; ++i)
      if (mnemonic == bc::kOps[i].name) op = i;
    if (op < 0) throw Error{"unknown instruction '" + mnemonic + "'"};
    const bc::OpInfo& info = bc::kOps[op];
    if (sat && !info.dests) throw Error{"_sat needs a destination"};
    size_t at = code.size();
    uint32_t w0 = uint32_t(op) | (sat ? bc::kSaturateBit : 0);
    size_t expected = info.dests + info.sources;
    bool sampling = op == bc::kSample || op == bc::kSampleB || op == bc::kSampleL;
    if (sampling) expected += 2;
    if (op == bc::kLoop) expected = 1;
    if (ops.size() != expected)
      throw Error{"'" + mnemonic + "' takes " + std::to_string(expected) + " operands"};
    if (sampling) {
      std::string t = lower(ops[expected - 2]), s = lower(ops[expected - 1]);
      if (t.size() < 2 || t[0] != 't' || s.size() < 2 || s[0] != 's') throw Error{"sampling needs tN, sN"};
      uint32_t ti = parseUint(std::string_view(t).substr(1), "texture"), si = parseUint(std::string_view(s).substr(1), "sampler");
      if (ti > 15 || si > 15) throw Error{"texture or sampler slot out of range"};
      w0 |= (ti | si << 4) << bc::kImmShift;
    }
    if (op == bc::kLoop) {
      uint32_t n = parseUint(ops[0], "loop count");
      if (n > 0xFFFF) throw Error{"loop count out of range"};
      w0 |= n << bc::kImmShift;
    }
    code.push_back(w0);
    if (op == bc::kLoop) code.push_back(0);  // end word, patched at endloop
    if (info.dests) dest(ops[0]);
    for (int i = 0; i < info.sources; ++i) source(ops[size_t(info.dests + i)]);
    auto patchImm = [&](size_t word, size_t target) {
      code[word] = (code[word] & 0xFFFF) | uint32_t(target) << bc::kImmShift;
    };
    switch (op) {
      case bc::kIfNz: case bc::kIfZ: blocks.push_back({uint8_t(op), at, {}}); break;
      case bc::kElse:
        if (blocks.empty() || (blocks.back().op != bc::kIfNz && blocks.back().op != bc::kIfZ))
          throw Error{"else without if"};
        patchImm(blocks.back().word, at);
        blocks.back().op = bc::kElse;
        blocks.back().word = at;
        break;
      case bc::kEndIf:
        if (blocks.empty() || blocks.back().op == bc::kLoop) throw Error{"endif without if"};
        patchImm(blocks.back().word, at);
        blocks.pop_back();
        break;
      case bc::kLoop: blocks.push_back({uint8_t(op), at, {}}); break;
      case bc::kEndLoop:
        if (blocks.empty() || blocks.back().op != bc::kLoop) throw Error{"endloop without loop"};
        code[blocks.back().word + 1] = uint32_t(at);
        patchImm(at, blocks.back().word);
        blocks.pop_back();
        break;
      default: break;
    }
    if (code.size() > bc::kMaxCodeWords) throw Error{"program too long"};
  }

  std::vector<uint8_t> finish() {
    if (!stageSet) throw Error{"empty program"};
    if (!blocks.empty()) throw Error{"block not closed"};
    uint32_t in = inputs >= 0 ? uint32_t(inputs) : maxInput;
    uint32_t out = outputs >= 0 ? uint32_t(outputs) : std::max(1u, maxOutput);
    uint32_t tmp = temps >= 0 ? uint32_t(temps) : maxTemp;
    if (in > 255 || out > 255 || tmp > 255 || signature.size() > 255) throw Error{"register counts out of range"};
    if (literals.size() > bc::kMaxLiterals) throw Error{"too many literals"};
    std::vector<uint8_t> b;
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); };
    auto put16 = [&](uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); };
    put32(bc::kMagic);
    put16(bc::kVersion);
    b.push_back(vertex ? bc::kVertex : bc::kPixel);
    b.push_back(0);
    b.push_back(uint8_t(in));
    b.push_back(uint8_t(out));
    b.push_back(uint8_t(tmp));
    b.push_back(uint8_t(signature.size()));
    put16(uint32_t(literals.size()));
    put16(0);
    put32(uint32_t(code.size()));
    for (const auto& e : signature) {
      b.push_back(uint8_t(e.reg));
      b.push_back(uint8_t(e.semanticIndex));
      put16(0);
      char name[32] = {};
      std::memcpy(name, e.semantic, std::min<size_t>(31, std::strlen(e.semantic)));
      b.insert(b.end(), name, name + 32);
    }
    for (const auto& l : literals)
      for (uint32_t v : l) put32(v);
    for (uint32_t w : code) put32(w);
    return b;
  }
};

}  // namespace

bool assemble(std::string_view source, std::vector<uint8_t>* blob, std::string* error) {
  Program p;
  int lineNo = 0;
  try {
    size_t pos = 0;
    while (pos <= source.size()) {
      size_t nl = source.find('\n', pos);
      if (nl == std::string_view::npos) nl = source.size();
      std::string_view ln = source.substr(pos, nl - pos);
      ++lineNo;
      size_t comment = std::min(ln.find(';'), ln.find("//"));
      if (comment != std::string_view::npos) ln = ln.substr(0, comment);
      ln = trim(ln);
      if (!ln.empty()) p.line(ln);
      pos = nl + 1;
    }
    lineNo = 0;
    std::vector<uint8_t> out = p.finish();
    if (blob) *blob = std::move(out);
    return true;
  } catch (const Error& e) {
    if (error) *error = (lineNo ? "line " + std::to_string(lineNo) + ": " : std::string()) + e.message;
    return false;
  }
}

}  // namespace shaderasm
