#pragma once
#include <cstdint>

// Free bytes held by the member-value pool (free cells x 16), for the heap usage figure.
int64_t MemberValuePool_Stat();
