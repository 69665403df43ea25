#pragma once
#include <cstdint>

// Builds the CRC-32 table once; later calls do nothing. The table is also built on first use.
void Crc32InitTable();
// Reflected CRC-32 (polynomial 0xEDB88320) over the text up to its terminator, starting at
// 0xFFFFFFFF, without the final inversion; 0xFFFFFFFF for null.
uint32_t Crc32String(const char* text);
// The same register over `length` bytes; 0xFFFFFFFF for a length of 0 or less.
uint32_t Crc32Block(const void* bytes, int32_t length);
// Carries a register on over more bytes, so that a range in pieces hashes as one block.
uint32_t Crc32Update(uint32_t crc, const void* bytes, int32_t length);
