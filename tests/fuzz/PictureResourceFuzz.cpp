// Hostile picture resources: the input is an 'L3PC' resource as stored (big-endian), turned to
// memory order by the program's flipper. A block the check takes is blended, shaded, tiled and
// resized into pictures of its size; nothing is read outside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/resources/ResourceFlippers.h"
#include "palettes/classic/InterfacePictures.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDRects.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Handle h = NewHandle(Size(size));
    if (!h) return 0;
    if (size) std::memcpy(*h, data, size);
    flip_resource(true, FOUR_CHAR_CODE("L3PC"), UInt32(size), *h);
    if (!pic_block_sound(*h, long(size), 4)) {
        DisposeHandle(h);
        return 0;
    }
    const short height = pic_height(h), width = pic_width(h);
    Rect all{0, 0, 0, 0};
    get_rect_from_pic(h, &all);
    OffsetRect(&all, short(-all.left), short(-all.top));
    pic_handle d = make_new_pic(height, width);
    if (d) {
        fill_pic_rect(d, &all, 0x00808080);
        masked_pic_to_pic_general(h, &all, d, &all);
        ghosted_masked_pic_to_pic_general(h, &all, d, &all, 0xC000);
        remove_mask_from_pic(h, &all, d, &all);
        fill_pic_with_pic_pattern(d, -3, 7, h);
        render_outside_shadow(&all, 2, 2, 5, 0x8000, d, &all, false);
        render_inside_shadow(&all, 3, 0x8000, d, &all, true);
        pic_handle r = resize_pic(h, short(height / 2 + 1), short(width * 2 + 1));
        if (r != h) dispose_pic(r);
        dispose_pic(d);
    }
    DisposeHandle(h);
    return 0;
}
