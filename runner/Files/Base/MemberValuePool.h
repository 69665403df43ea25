#pragma once
// The member-value pool: 16-byte cells that hold the members of script objects, carved from
// 1 MiB blocks (65,535 cells each), with an unlocked free list in front that only the main
// thread touches.
#include <cstdint>

struct RValue;
struct GCHandBackLists;

// A cell. A cell never used before has every byte 0x78 apart from its payload.
RValue* MemberValuePool_Alloc();
// With a batch (the collector thread) the cell goes onto the batch's cell list; without, onto
// the unlocked free list.
void MemberValuePool_Free(RValue* cell, GCHandBackLists* batch);
// Takes back a chain of cells linked through their payload (a batch's cell list).
void MemberValuePool_ReturnChain(RValue* head, RValue* tail, int64_t count);
// Free bytes held by the member-value pool (free cells x 16), for the heap usage figure.
int64_t MemberValuePool_Stat();
// Cells handed out and not returned (diagnostics and tests).
int64_t MemberValuePool_InUse();
// Checks that every free cell of the shared list lies in one of the pool's blocks.
bool MemberValuePool_Validate();
