#pragma once
// Fixed-size block pools. A pool carves large chunks into equal blocks that are power-of-two
// sized and aligned to their own size, and keeps the free ones on a list threaded through
// their first 8 bytes. Chunks are never given back. Every chunk is entered in the memory
// manager's chunk table, so MemoryManager_Free and MemoryManager_Realloc recognise the blocks
// of any pool, including pools owned by other units.
//
// Chunk layout: [next chunk][owning pool][0x78 fill ...]; the first block is at
// (chunk + 16 + block size) rounded down to the block size, and the chunk is
// chunk bytes + block size + 16 long, which holds chunk bytes / block size - 1 blocks.
//
// Pools have constexpr constructors so that globals of them are constant-initialised and
// usable by allocations that happen before or after the other globals' lifetimes.
#include <cstddef>
#include <cstdint>

#include "Platform/Mutex.h"

class CBucketBase {
  public:
    // The three operations are virtual in this order; other units rely on the slot order.
    // True when every block on the free list lies in one of this pool's chunks and their
    // number is the free count.
    virtual bool VerifyFreeList() = 0;
    virtual size_t BlockSize() const = 0;
    // Puts the block back on the free list. False, with nothing changed, when the pool
    // refuses the block (pools that check ownership, for a block outside their chunks).
    virtual bool FreeBlock(void* block) = 0;

    // A block, zeroed when asked; null when no chunk could be added (the caller reports).
    void* AllocBlock(bool clear);
    // Counts read under the pool's lock.
    void GetCounts(uint32_t* inUse, uint32_t* freeCount);
    // Free blocks x block size.
    int64_t FreeBytes();
    // Whether the pointer lies inside one of this pool's chunks.
    bool Owns(const void* block);

  protected:
    constexpr CBucketBase(size_t blockSize, size_t chunkBytes)
        : m_blockSize(blockSize), m_chunkBytes(chunkBytes) {}
    // Pools live for the whole program and are never deleted through the base.
    ~CBucketBase() = default;
    CBucketBase(const CBucketBase&) = delete;
    CBucketBase& operator=(const CBucketBase&) = delete;

    bool VerifyFreeListImpl();
    void PushFree(void* block);

  private:
    bool AddChunk();
    bool OwnsLocked(const void* block) const;

    size_t m_blockSize;
    size_t m_chunkBytes;
    uint8_t* m_chunks = nullptr; // singly linked through each chunk's first 8 bytes
    void* m_freeList = nullptr;
    uint32_t m_inUse = 0;
    uint32_t m_free = 0;
    SRWLock m_lock;
};

// Flag 1: the free operation trusts the caller (the manager has already found the block's
// chunk). Flag 0: the free operation first checks that the block lies in one of its chunks.
template <size_t kBlockSize, size_t kChunkBytes, int kFlag> class CBucket final : public CBucketBase {
    static_assert(kBlockSize >= 8 && (kBlockSize & (kBlockSize - 1)) == 0,
                  "blocks hold the free-list link and are aligned to their power-of-two size");
    static_assert(kChunkBytes % kBlockSize == 0 && kChunkBytes / kBlockSize >= 2,
                  "a chunk holds chunk bytes / block size - 1 blocks");

  public:
    constexpr CBucket() : CBucketBase(kBlockSize, kChunkBytes) {}

    bool VerifyFreeList() override { return VerifyFreeListImpl(); }
    size_t BlockSize() const override { return kBlockSize; }
    bool FreeBlock(void* block) override {
        if constexpr (kFlag == 0) {
            if (!Owns(block)) return false;
        }
        PushFree(block);
        return true;
    }
};

// The interpreter's 32768-byte stack pool registers itself here so that
// MemoryManager_PoolBytes counts its free blocks with the manager's own pools.
void MemoryManager_SetInterpreterPool(CBucketBase* pool);
