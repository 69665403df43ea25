// The instruction tables of bytecode buffers and the cache that shares them between buffers
// over the same code address.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Files/Code/VM_Exec.h"

namespace {

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return bytes;
}

// A buffer over someone else's code (as units over the loaded game data are).
std::unique_ptr<VMBuffer> Over(const VMBuffer& owner, int32_t size = -1) {
    auto b = std::make_unique<VMBuffer>();
    b->code = owner.code;
    b->size = size < 0 ? owner.size : size;
    return b;
}

} // namespace

TEST(VmTables, HandlersAndTheWordMap) {
    // One push of a double: 12 bytes, one handler, the word map {0, -1, -1}.
    std::vector<uint8_t> push = Words({0xC0000000u, 0, 0x40000000u});
    VMBuffer one(push.data(), 12);
    ASSERT_TRUE(one.IndexInstructions(nullptr));
    EXPECT_EQ(one.instructionCount, 1);
    EXPECT_EQ(one.handlers[0], VMHandlerTable[0]);
    EXPECT_EQ(one.offsetIndex[0], 0);
    EXPECT_EQ(one.offsetIndex[1], -1);
    EXPECT_EQ(one.offsetIndex[2], -1);

    // Calls with an int32 operand: built-ins below 100000, scripts from 100000 to 500000
    // except 499999; others take the generic handler.
    struct Case {
        uint32_t operand;
        VMHandler handler;
    } cases[] = {{5, VM_FastCallBuiltin},   {100000, VM_FastCallScript}, {500000, VM_FastCallScript},
                 {499999, VMHandlerTable[25]}, {500001, VMHandlerTable[25]}};
    for (const Case& c : cases) {
        std::vector<uint8_t> call = Words({0xD9020000u, c.operand});
        VMBuffer b(call.data(), 8);
        ASSERT_TRUE(b.IndexInstructions(nullptr));
        EXPECT_EQ(b.handlers[0], c.handler) << c.operand;
    }
}

TEST(VmTables, BuffersOverTheSameCodeShareOneSetOfTables) {
    std::vector<uint8_t> code = Words({0x840F0001u, 0x9E0F0000u, 0xC0000000u, 0, 0});
    for (bool firstGoesFirst : {false, true}) {
        auto first = std::make_unique<VMBuffer>(code.data(), static_cast<int32_t>(code.size()));
        ASSERT_TRUE(first->IndexInstructions(nullptr));
        EXPECT_EQ(VMBuffer_CachedFor(first->code), first.get());
        auto second = Over(*first);
        ASSERT_TRUE(second->IndexInstructions(nullptr));
        EXPECT_EQ(second->handlers, first->handlers);
        EXPECT_EQ(second->offsetIndex, first->offsetIndex);
        EXPECT_EQ(second->instructionCount, 3);
        EXPECT_EQ(VMBuffer_CachedFor(first->code), first.get());
        uint8_t* address = first->code;
        if (firstGoesFirst) {
            // The builder's release takes the entry out; the borrower keeps using the tables
            // (AddressSanitizer would report a freed read).
            first->ReleaseInstructionTables();
            EXPECT_EQ(first->handlers, nullptr);
            EXPECT_EQ(VMBuffer_CachedFor(address), nullptr);
            EXPECT_EQ(second->handlers[2], VMHandlerTable[0]);
            EXPECT_EQ(second->offsetIndex[3], -1);
            second.reset();
        } else {
            // The borrower's release leaves the tables and the entry alone.
            second.reset();
            EXPECT_EQ(VMBuffer_CachedFor(address), first.get());
            EXPECT_EQ(first->handlers[2], VMHandlerTable[0]);
            first.reset();
            EXPECT_EQ(VMBuffer_CachedFor(address), nullptr);
        }
    }
}

TEST(VmTables, AnotherLengthAtTheSameAddressIndexesOnItsOwn) {
    std::vector<uint8_t> code = Words({0x9E0F0000u, 0x9E0F0000u, 0x9E0F0000u});
    VMBuffer whole(code.data(), 12);
    ASSERT_TRUE(whole.IndexInstructions(nullptr));
    auto part = Over(whole, 8);
    ASSERT_TRUE(part->IndexInstructions(nullptr));
    EXPECT_NE(part->handlers, whole.handlers);
    EXPECT_EQ(part->instructionCount, 2);
    part.reset();
    EXPECT_EQ(VMBuffer_CachedFor(whole.code), &whole);
}

TEST(VmTables, TheCacheHoldsManyBlocks) {
    std::vector<uint8_t> code = Words({0x9E0F0000u});
    std::vector<std::unique_ptr<VMBuffer>> buffers;
    for (int i = 0; i < 300; ++i) {
        buffers.push_back(std::make_unique<VMBuffer>(code.data(), 4));
        ASSERT_TRUE(buffers.back()->IndexInstructions(nullptr));
    }
    for (auto& b : buffers) EXPECT_EQ(VMBuffer_CachedFor(b->code), b.get());
    // Every other one goes: the rest stay findable after the removals moved entries back.
    std::vector<uint8_t*> gone;
    for (size_t i = 0; i < buffers.size(); i += 2) {
        gone.push_back(buffers[i]->code);
        buffers[i].reset();
    }
    for (auto& b : buffers)
        if (b) {
            EXPECT_EQ(VMBuffer_CachedFor(b->code), b.get());
        }
    buffers.clear();
    for (uint8_t* address : gone) EXPECT_EQ(VMBuffer_CachedFor(address), nullptr);
}
