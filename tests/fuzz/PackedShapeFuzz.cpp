// Hostile packed shapes in both chainings: any input is read or refused without touching memory
// it does not own, and what reads is written again to bytes that read back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "editing/shapes/PackedShape.h"
#include "editing/shapes/ShapePoints.h"
#include "platform/core/MacMemory.h"

namespace {

void clear(queue* list) {
    while (!emptyqueue(list)) {
        queue* q = list->next;
        remqueue(q);
        dispose_cruiser(member_shape(q));
    }
}

short length(queue* list) {
    short n = 0;
    for (queue* q = list->next; q != list; q = q->next) ++n;
    return n;
}

std::vector<char> packed(queue* list) {
    const shape* first = emptyqueue(list) ? nullptr : member_shape(list->next);
    std::vector<char> out(size_t(s_pack_estimate(first, length(list))));
    pack_shapes_inner(out.data(), first, length(list));
    return out;
}

void listForm(const char* data, long size) {
    queue read;
    initqueue(&read);
    long remaining = size;
    if (unpack_shapes_inner(data, &remaining, &read, nullptr)) {
        const std::vector<char> once = packed(&read);
        queue again;
        initqueue(&again);
        remaining = long(once.size());
        if (!unpack_shapes_inner(once.data(), &remaining, &again, nullptr) || remaining != 0)
            std::abort();
        if (packed(&again) != once) std::abort();
        clear(&again);
    }
    clear(&read);
}

void documentForm(const char* data, long size) {
    const char* cursor = data;
    long remaining = size;
    shape* s = internalize_shape_tree(cursor, remaining);
    if (!s) return;
    if (cursor - data + remaining != size) std::abort();
    std::vector<char> once(size_t(externalized_shape_size(s)));
    externalize_shape_tree(once.data(), s);
    dispose_cruiser(s);
    cursor = once.data();
    remaining = long(once.size());
    shape* again = internalize_shape_tree(cursor, remaining);
    if (!again || remaining != 0) std::abort();
    std::vector<char> twice(size_t(externalized_shape_size(again)));
    externalize_shape_tree(twice.data(), again);
    dispose_cruiser(again);
    if (twice != once) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input's length, so that a read past it is caught.
    std::vector<char> bytes(data, data + size);
    listForm(bytes.data(), long(size));
    documentForm(bytes.data(), long(size));
    return 0;
}
