#pragma once
// Output helpers usable inside a signal handler: fixed buffers and write(2) only.
#include <cstdint>

namespace host::crash {

class SafeWriter {
 public:
  explicit SafeWriter(int fd) : fd_(fd) {}
  ~SafeWriter() { Flush(); }
  SafeWriter& Text(const char* text);
  SafeWriter& Char(char c);
  SafeWriter& Dec(int64_t value);
  // Lower-case hexadecimal, at least `digits` digits.
  SafeWriter& Hex(uint64_t value, int digits = 1);
  SafeWriter& Pointer(const void* p);  // "0x" and 16 digits
  void Flush();

 private:
  int fd_;
  char buffer_[512];
  int used_ = 0;
};

// strlen and bounded copy that need no C library state.
int SafeLength(const char* text);
// Appends `text` at out[*used]; false (and nothing beyond size-1 written) when it does not fit.
bool SafeAppend(char* out, int size, int* used, const char* text);

}  // namespace host::crash
