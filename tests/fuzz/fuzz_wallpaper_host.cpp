// libFuzzer target for what the wallpaper host sends: the input is a run of pieces (a length
// byte and that many bytes), each written to the link's connection and followed by one step of
// the link, with a configuration and subscriptions in place. Nothing a host sends may crash the
// runner or raise a script error. The normal test run replays the corpus.
#include <cstdint>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

#include "Files/Base/GC_Main.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Main.h"
#include "Files/Function/Function_Json.h"
#include "Files/Networking/vxSocket.h"
#include "Platform/MainThread.h"
#include "Platform/MemoryManager.h"
#include "wallpaper/wallpaper_functions.h"

namespace {

void CallWithJson(const char* name, const char* json) {
    int32_t index = -1;
    if (!Function_Find(name, &index)) std::abort();
    RValue argument = {{0}, 0, VALUE_UNDEFINED};
    RValue result = {{0}, 0, VALUE_UNDEFINED};
    if (!JsonParseText(&argument, json)) std::abort();
    RValue* args[] = {&argument};
    Builtin_CallByIndex(nullptr, nullptr, &result, 1, index, args);
    RValue_Release(&argument);
    RValue_Release(&result);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        MarkMainThread();
        MemoryManager_Startup();
        Wallpaper_RegisterFunctions();
        return true;
    }();
    (void)started;
    CallWithJson("wallpaper_set_config", R"([{"name": "speed", "value": 2}, {"type": "section", "name": "s",
                                             "children": [{"name": "t", "value": "x"}]}])");
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
    {
        NetworkManager link;
        link.pingInterval = INT64_MAX; // no ping: nothing is written back
        link.socket = new vxSocket(eSocketType_tcp, INT32_MAX);
        link.socket->m_Handle = pair[0];
        link.socket->AllocReadBuffer(static_cast<int32_t>(link.bufferSize));
        try {
            for (size_t at = 0; at < size;) {
                size_t n = data[at++];
                if (n > size - at) n = size - at;
                if (n > 0 && send(pair[1], data + at, n, MSG_NOSIGNAL | MSG_DONTWAIT) < 0) break;
                at += n;
                link.Process();
            }
        } catch (const VXKWLException&) {
            std::abort(); // a host's bytes raised a script error
        }
    }
    close(pair[1]);
    Wallpaper_ClearState();
    // What the steps made is garbage now; the runner collects between steps too.
    GC_CollectAll();
    return 0;
}
