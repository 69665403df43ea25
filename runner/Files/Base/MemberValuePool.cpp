#include "Files/Base/MemberValuePool.h"

// Stand-in until the member value pool exists; the pool's own unit replaces it.
int64_t MemberValuePool_Stat() {
    return 0;
}
