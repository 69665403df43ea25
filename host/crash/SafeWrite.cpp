#include "host/crash/SafeWrite.h"

#include <unistd.h>

namespace host::crash {

int SafeLength(const char* text) {
  int n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

bool SafeAppend(char* out, int size, int* used, const char* text) {
  for (int i = 0; text && text[i]; ++i) {
    if (*used + 1 >= size) {
      out[*used] = '\0';
      return false;
    }
    out[(*used)++] = text[i];
  }
  out[*used] = '\0';
  return true;
}

SafeWriter& SafeWriter::Char(char c) {
  if (used_ == int(sizeof buffer_)) Flush();
  buffer_[used_++] = c;
  return *this;
}

SafeWriter& SafeWriter::Text(const char* text) {
  for (int i = 0; text && text[i]; ++i) Char(text[i]);
  return *this;
}

SafeWriter& SafeWriter::Dec(int64_t value) {
  char digits[24];
  int n = 0;
  uint64_t v = value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value);
  do {
    digits[n++] = char('0' + v % 10);
    v /= 10;
  } while (v);
  if (value < 0) Char('-');
  while (n) Char(digits[--n]);
  return *this;
}

SafeWriter& SafeWriter::Hex(uint64_t value, int digits) {
  char out[16];
  int n = 0;
  do {
    out[n++] = "0123456789abcdef"[value & 15];
    value >>= 4;
  } while (value);
  for (int i = n; i < digits; ++i) Char('0');
  while (n) Char(out[--n]);
  return *this;
}

SafeWriter& SafeWriter::Pointer(const void* p) { return Text("0x").Hex(uint64_t(uintptr_t(p)), 16); }

void SafeWriter::Flush() {
  int done = 0;
  while (done < used_) {
    ssize_t n = write(fd_, buffer_ + done, size_t(used_ - done));
    if (n <= 0) break;
    done += int(n);
  }
  used_ = 0;
}

}  // namespace host::crash
