#include "editing/fill/AreaFill.h"

#include <algorithm>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/ObeyFrisket.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "editing/fill/PaintBucket.h"
#include "editing/fill/SeedFill.h"
#include "editing/fill/TransparencyMask.h"
#include "editing/selection/MaskedFill.h"
#include "editing/selection/SelectionRecords.h"

namespace {

bool is_document(const picture* p) { return p == static_cast<picture*>(canvas::main_buffer); }
bool preserving() { return fill_preserve_transparency && fill_preserve_transparency(); }

// rect clipped to p, and for a layer to the document too (in the layer's coordinates).
Rect clip(const picture* p, const Rect& rect) {
    Rect r{std::max<SInt16>(rect.top, 0), std::max<SInt16>(rect.left, 0),
           std::min<SInt16>(rect.bottom, p->height), std::min<SInt16>(rect.right, p->width)};
    const canvas* doc = canvas::main_buffer;
    if (!is_document(p) && doc) {
        r.top = std::max<SInt16>(r.top, SInt16(-p->origin_v));
        r.left = std::max<SInt16>(r.left, SInt16(-p->origin_h));
        r.bottom = std::min<SInt16>(r.bottom, SInt16(doc->height - p->origin_v));
        r.right = std::min<SInt16>(r.right, SInt16(doc->width - p->origin_h));
    }
    return r;
}
bool empty(const Rect& r) { return r.top >= r.bottom || r.left >= r.right; }

void save(picture* p, const Rect& rect, short label) {
    Rect r = rect;
    if (is_document(p))
        save_for_undo(canvas::main_buffer, &r, label);
    else
        save_floating_for_undo(canvas::main_buffer, p, &r, label);
}

// A layer pixel moved towards the source s at strength k (0..255).
UInt32 layer_mix(UInt32 old, UInt32 s, int k) {
    short t, r, g, b;
    if (!trans_mask_load(old, k, t, r, g, b)) return old;
    const int u = (k * 257) >> 1;
    auto ch = [&](int c, int shift) {
        const int sv = int((s >> shift) & 0xFF);
        return c + ((u * (sv - c) + 16384) >> 15);
    };
    return trans_mask_encode(t, ch(r, 16), ch(g, 8), ch(b, 0));
}

void put(picture* p, short y, short x, short n, const UInt32* row) {
    if (is_document(p) || preserving())
        RIP_pb_put_nomask(p->pd, y, x, n, row);
    else
        RIP_pb_put(p->pd, y, x, n, row);
}

void finish(picture* p) {
    if (is_document(p) || preserving()) return;
    if (auto* l = dynamic_cast<layer*>(p)) recompute_mask_bounds(l, false);
}

int luminance(UInt32 v) {
    return (30 * int((v >> 16) & 0xFF) + 59 * int((v >> 8) & 0xFF) + 11 * int(v & 0xFF) + 50) / 100;
}

}  // namespace

UInt16 fill_strength(double opacity) {
    const double o = opacity * 65536.0 + 0.5;
    if (o >= 65536.0) return 0xFFFF;
    return o <= 0 ? 0 : UInt16(o);
}

bool fillselection(picture* p, const Rect& rect, double opacity, short label) {
    if (!p) return false;
    const Rect r = clip(p, rect);
    if (empty(r)) return true;
    const short n = SInt16(r.right - r.left);
    std::vector<UInt32> old(static_cast<size_t>(n)), src(static_cast<size_t>(n));
    save(p, rect, label);
    const UInt16 o = fill_strength(opacity);
    fill_pix &= 0xFFFFFF;
    const bool plain = is_document(p) || preserving();
    for (short y = r.top; y < r.bottom; ++y) {
        fill_source_row(src.data(), r.left, y, n);
        if (o != 0xFFFF) RIP_pb_get(p->pd, y, r.left, n, old.data());
        for (short i = 0; i < n; ++i) {
            UInt32& s = src[size_t(i)];
            if (plain)
                s = o == 0xFFFF ? s : mix_colors(old[size_t(i)], s, o);
            else
                s = (o >> 8) == 255 ? (s & 0xFFFFFF) : layer_mix(old[size_t(i)], s, o >> 8);
        }
        put(p, y, r.left, n, src.data());
    }
    finish(p);
    return true;
}

bool fillfrisket(picture* p, const Rect& rect, bool invert, double opacity, short label) {
    canvas* doc = canvas::main_buffer;
    if (!p || !doc) return false;
    const Rect r = clip(p, rect);
    if (empty(r)) return true;
    const short n = SInt16(r.right - r.left);
    std::vector<UInt32> old(static_cast<size_t>(n)), src(static_cast<size_t>(n)), sel(static_cast<size_t>(n));
    save(p, rect, label);
    const UInt16 o = fill_strength(opacity);
    fill_pix &= 0xFFFFFF;
    const bool plain = is_document(p) || preserving();
    for (short y = r.top; y < r.bottom; ++y) {
        RIP_pb_get(p->pd, y, r.left, n, old.data());
        fill_source_row(src.data(), r.left, y, n);
        if (is_document(p))
            sel = old;
        else
            canvas_mask_row(doc, p, y, r.left, n, sel.data());
        for (short i = 0; i < n; ++i) {
            const int m = int(sel[size_t(i)] >> 24);
            const int M = invert ? 255 - m : m;
            if (M == 255 || o == 0) continue;
            UInt32& v = old[size_t(i)];
            const UInt32 s = src[size_t(i)];
            if (plain) {
                const UInt32 top = v & 0xFF000000u;
                const UInt32 at = o == 0xFFFF ? s : mix_colors(s, v, UInt16(65536 - o));
                v = (M == 0 ? at : mix_colors(v, at, UInt16(65535 - 257 * M))) | top;
            } else {
                const int q = o == 0xFFFF ? 255 - M : (o * (255 - M) + 32768) >> 16;
                v = q == 255 ? (s & 0xFFFFFF) : layer_mix(v, s, q);
            }
        }
        put(p, y, r.left, n, old.data());
    }
    finish(p);
    return true;
}

bool fillmask(picture* p, Rect& rect, double opacity, short label, bool limit_by_selection) {
    canvas* doc = canvas::main_buffer;
    if (!p || !doc) return false;
    mask_entry* e = doc->selected_mask;
    if (!fill_targets_mask(doc)) return false;
    Rect r = clip(p, rect);
    if (!is_document(p)) {
        auto move = [&](Rect& a) {
            a.top = SInt16(a.top + p->origin_v), a.bottom = SInt16(a.bottom + p->origin_v);
            a.left = SInt16(a.left + p->origin_h), a.right = SInt16(a.right + p->origin_h);
        };
        move(r);
        move(rect);
    }
    if (empty(r)) return true;
    const short n = SInt16(r.right - r.left);
    std::vector<UInt32> w(static_cast<size_t>(n)), saved(static_cast<size_t>(n)), src(static_cast<size_t>(n));
    Rect u = rect;
    if (!is_document(p) && p == dynamic_cast<picture*>(doc->floating_picture))
        save_floating_for_undo_inner(doc, &u, true, label);
    else
        save_for_undo_inner(doc, &u, true, label);
    const UInt16 o = fill_strength(opacity);
    fill_pix &= 0xFFFFFF;
    int dx = 0, dy = 0;
    if (e->kind == kMaskLayerMask) {
        const Rect full = static_cast<layer_mask*>(e->mask)->GetFullRect();
        dx = full.left, dy = full.top;
    }
    for (short y = r.top; y < r.bottom; ++y) {
        if (limit_by_selection)
            RIP_pb_get(doc->pd, y, r.left, n, w.data());
        else
            std::fill(w.begin(), w.end(), 0);
        std::vector<UInt32> values(static_cast<size_t>(n));
        get_mask_span(e->mask, SInt16(y - dy), SInt16(r.left - dx), n, values.data(), 0);
        for (short i = 0; i < n; ++i)
            w[size_t(i)] = (w[size_t(i)] & 0xFFFFFF00u) | (values[size_t(i)] & 0xFF);
        if (limit_by_selection) saved = w;
        fill_source_row(src.data(), r.left, y, n);
        for (short i = 0; i < n; ++i) {
            const int old_v = int(w[size_t(i)] & 0xFF);
            const int L = luminance(src[size_t(i)]);
            const int v = o == 0xFFFF ? L : old_v + (((o >> 1) * (L - old_v) + 16383) >> 15);
            w[size_t(i)] = (w[size_t(i)] & 0xFFFFFF00u) | UInt32(v & 0xFF);
        }
        if (limit_by_selection) restore_frisket_mask(doc, y, r.left, n, w.data(), saved.data(), false);
        put_mask_span(e->mask, SInt16(y - dy), SInt16(r.left - dx), n, w.data(), 0);
    }
    return true;
}

bool filloutsideselection(const Rect& hole) {
    picture* p = pb_picture;
    if (!p) return false;
    const Rect r = clip(p, fill_totrect);
    if (empty(r)) return true;
    const short n = SInt16(r.right - r.left);
    std::vector<UInt32> src(static_cast<size_t>(n));
    save(p, fill_totrect, kBucketUndoToken);
    fill_pix &= 0xFFFFFF;
    for (short y = r.top; y < r.bottom; ++y) {
        fill_source_row(src.data(), r.left, y, n);
        if (y < hole.top || y >= hole.bottom) {
            put(p, y, r.left, n, src.data());
            continue;
        }
        if (hole.left > r.left)
            put(p, y, r.left, SInt16(std::min(hole.left, r.right) - r.left), src.data());
        if (hole.right < r.right) {
            const short from = std::max(hole.right, r.left);
            put(p, y, from, SInt16(r.right - from), src.data() + (from - r.left));
        }
    }
    return true;
}
