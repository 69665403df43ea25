#pragma once
// The collector fixture with the sequence and curve tables emptied after each test, before every
// object is freed.
#include "Files/Sequence/AnimCurve_Class.h"
#include "Files/Sequence/Sequence_Class.h"
#include "Files/Sequence/Sequence_Manager.h"
#include "Files/Sequence/Sequence_Track.h"
#include "runner/Files/Base/GCTestUtil.h"

class SequenceTest : public GCTest {
protected:
    void TearDown() override {
        Sequence_Free();
        GCTest::TearDown();
        SequenceTrackStack_Free();
    }
};

// A channel map of the given keys under their own channel numbers.
inline KeyframeChannelMap* ChannelMap(std::initializer_list<CTrackKeyBase*> keys) {
    KeyframeChannelMap* map = KeyframeChannelMap_Create();
    for (CTrackKeyBase* key : keys) map->Insert(key->channel, key);
    return map;
}

#include <cstring>

#include "Files/Runner/Runner_ChunkReaders.h"
#include "Files/Runner/Runner_Form.h"

// A data image written by a test, with its chunks handed to their readers.
struct TestImage {
    std::vector<uint8_t> bytes;
    ~TestImage() { GameData_SetImage(nullptr, 0); }
    size_t PayloadOf(const char* tag, uint32_t* length) const {
        for (size_t at = 8; at + 8 <= bytes.size();) {
            std::memcpy(length, &bytes[at + 4], 4);
            if (std::memcmp(&bytes[at], tag, 4) == 0) return at + 8;
            at += 8 + *length;
        }
        return 0;
    }
    // Reads the chunk with the reader; false when it is missing or damaged.
    bool Load(const char* tag, bool (*reader)(const uint8_t*, uint32_t, const uint8_t*)) {
        GameData_SetImage(bytes.data(), static_cast<uint32_t>(bytes.size()));
        uint32_t length = 0;
        const size_t at = PayloadOf(tag, &length);
        return at != 0 && reader(&bytes[at], length, bytes.data());
    }
    void PutU32(size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
};
