// Hostile packed selection paths: any input is read or refused without touching memory it does
// not own, a refusal leaves the list as it was, and what reads is written again to bytes that
// read back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "editing/selection/PackedFrisket.h"
#include "platform/core/MacMemory.h"

namespace {

std::vector<char> packed(queue* list) {
    Handle h = pack_frisket_queue(list, 0, false);
    if (!h) std::abort();
    std::vector<char> out(*h, *h + GetHandleSize(h));
    DisposeHandle(h);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's length, so that a read past it is caught.
    const std::vector<char> bytes(data, data + size);
    queue read;
    initqueue(&read);
    const BPoint corner{0, 0};
    frisket* mine = make_polygon_frisket(&corner, 1);
    insqueue(&read, &mine->link);
    const unsigned char name[] = "\4seed";
    const bool as_rendered = size > 0 && (data[size - 1] & 1);
    if (!unpack_frisket_block(&read, bytes.data(), long(size), as_rendered, name)) {
        if (countqueue(&read) != 1 || frisket_of(read.next) != mine) std::abort();
    } else {
        remqueue(&mine->link);
        freefrisket(mine);
        const std::vector<char> once = packed(&read);
        queue again;
        initqueue(&again);
        if (!unpack_frisket_block(&again, once.data(), long(once.size()), false, nullptr))
            std::abort();
        if (packed(&again) != once) std::abort();
        free_frisket_queue(&again);
    }
    free_frisket_queue(&read);
    if (frisket* f = unpack_frisket(bytes.data(), long(size), 12, name, false)) freefrisket(f);
    return 0;
}
