// libFuzzer target for the room states of saved games: any bytes read as a room state are either
// refused or give a room that writes and reads back to the same layers and elements. The normal
// test run replays the corpus.
#include <cstdint>
#include <cstdlib>

#include "Files/Buffer/IBuffer.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Platform/MemoryManager.h"

namespace {

int32_t ElementCount(const CRoom& room) {
    int32_t n = 0;
    for (const CRoomLayer* l = room.layers.list.first; l; l = l->next) n += l->elements.count;
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MemoryManager_Startup();
        Layer_InitPools();
        return true;
    }();
    (void)started;
    if (size == 0 || size > 1 << 16) return 0;
    IBuffer in(int32_t(size), eBuffer_Fixed, 1);
    in.WriteBlock(1, data, int32_t(size));
    in.Seek(0, 0);
    CRoom room;
    if (!room.ReadState(&in, false)) return 0;
    if (in.m_Position > in.m_Size) std::abort();
    IBuffer out(64, eBuffer_Grow, 1);
    if (!room.Serialise(&out)) std::abort();
    out.Seek(0, 0);
    CRoom again;
    if (!again.ReadState(&out, false)) std::abort();
    if (again.layers.list.count != room.layers.list.count || ElementCount(again) != ElementCount(room) ||
        again.active.count != room.active.count)
        std::abort();
    return 0;
}
