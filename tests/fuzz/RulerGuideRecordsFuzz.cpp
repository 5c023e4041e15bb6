// The ruler and guide records from untrusted bytes: the first byte picks the record, the rest
// is its body. A record that reads packs back to the same bytes (guides in their stored order).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "document/canvas/Canvas.h"
#include "document/canvas/Guides.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    canvas* c = new canvas;
    c->ruler_info = new ruler_info_record;
    c->guide_info = new guide_info_record;
    initqueue(&c->guide_info->horizontal);
    initqueue(&c->guide_info->vertical);
    const UInt8* body = data + 1;
    const size_t n = size - 1;
    if (data[0] & 1) {
        if (unpack_ruler_guide_prefs(c, body, n)) {
            // Flags read as 0 or 1; a second pack is stable.
            const std::vector<UInt8> once = pack_ruler_guide_prefs(c);
            if (!unpack_ruler_guide_prefs(c, once.data(), once.size()) || pack_ruler_guide_prefs(c) != once)
                std::abort();
        }
    } else if (unpack_guides(c, body, n)) {
        if (count_guides(c->guide_info) != n / kPackedGuideSize) std::abort();
        for (queue* list : {&c->guide_info->vertical, &c->guide_info->horizontal})
            for (queue* q = list->next; q != list && q->next != list; q = q->next)
                if (guide_of(q)->position > guide_of(q->next)->position) std::abort();
        const std::vector<UInt8> once = pack_guides(c);
        free_guides(c->guide_info);
        if (!unpack_guides(c, once.data(), once.size()) || pack_guides(c) != once) std::abort();
    }
    c->Dispose();
    return 0;
}
