// Layers and channels the effect tests run on, made as the program makes them.
#pragma once

#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/SelectionRecords.h"

// A plain image layer over the whole h × w document, selected, its pixels past the margin its
// plane keeps around them (a data offset that is not zero); null when it cannot be made.
inline layer* add_plain_layer(canvas* doc, short h, short w) {
    const Rect r{0, 0, h, w};
    layer* l = make_floating_picture(doc, &r, 0xFF000000u);
    if (!l) return nullptr;
    l->origin_h = short(-l->data_left);
    l->origin_v = short(-l->data_top);
    l->bounds = r;
    l->is_floating = 0;
    doc->AppendChild(l);
    doc->floating_picture = l;
    return l;
}

// A layer over `area` of the document, selected, opaque colour over its area and its own plane
// transparent around it (which reaches past the document on every side); null when it cannot
// be made.
inline layer* add_coloured_clear_layer(canvas* doc, const Rect& area) {
    layer* l = make_clear_layer(doc, area);
    if (!l) return nullptr;
    doc->AppendChild(l);
    doc->floating_picture = l;
    for (short y = area.top; y < area.bottom; ++y)
        for (short x = area.left; x < area.right; ++x) {
            const UInt32 w = UInt32(x * 977 + y * 131) & 0x00FFFFFFu;
            RIP_pb_put(l->pd, short(y - l->origin_v), short(x - l->origin_h), 1, &w);
        }
    return l;
}

// The whole of a picture's own plane, row after row.
inline std::vector<UInt32> plane_of(const picture* p) {
    std::vector<UInt32> out(size_t(p->width) * size_t(p->height));
    for (short y = 0; y < p->height; ++y)
        RIP_pb_get(p->pd, y, 0, p->width, out.data() + size_t(y) * size_t(p->width));
    return out;
}

// What a change of a layer's plane from `before` to `after` did, in document places: the pixels
// changed, those outside `area`, those outside the h x w document, and those left with content
// (not wholly transparent) outside the layer's bounds.
struct PlaneChange {
    int changed = 0, outside = 0, past_document = 0, past_bounds = 0;
};
inline PlaneChange plane_change(const layer* l, const std::vector<UInt32>& before,
                                const std::vector<UInt32>& after, const Rect& area, short h, short w) {
    PlaneChange c;
    for (short y = 0; y < l->height; ++y)
        for (short x = 0; x < l->width; ++x) {
            const size_t i = size_t(y) * size_t(l->width) + size_t(x);
            if (after[i] == before[i]) continue;
            const short v = short(y + l->origin_v), u = short(x + l->origin_h);
            const auto in = [&](const Rect& r) { return v >= r.top && v < r.bottom && u >= r.left && u < r.right; };
            ++c.changed;
            c.outside += !in(area);
            c.past_document += !in(Rect{0, 0, h, w});
            c.past_bounds += (after[i] >> 24) != 0xFF && !in(l->bounds);
        }
    return c;
}

// A new channel, 40 on the left half and 200 on the right, made the selected mask through
// `entry` (which must outlive its use); null when it cannot be made.
inline user_mask* select_half_and_half_channel(canvas* doc, mask_entry& entry, short h, short w) {
    user_mask* channel = new_user_mask(doc, doc, nullptr);
    if (!channel) return nullptr;
    for (short y = 0; y < h; ++y)
        for (short x = 0; x < w; ++x) {
            const UInt8 v = x < w / 2 ? 40 : 200;
            RIP_pb_put_mask_packed(channel->pixels, y, x, 1, &v);
        }
    entry.kind = kMaskCanvasChannel;
    entry.mask = channel;
    doc->selected_mask = &entry;
    return channel;
}
