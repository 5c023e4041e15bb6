/*
 * Draws the rows of the current document's mask list and turns clicks and scrolling into changes
 * of that list. The position lives in the document as mask_list_top and the list's height in
 * gnMasksListHeight, so drawing, hit testing and the scroll bar all work from the same two values.
 * Drawing takes over the area's height first, then brings the list up to date, then paints row by
 * row. Clicks go to handle_item_click, and the dialogs and menus are reached by operation name
 * through call_operation. A change of height or scroll position asks for a redraw through
 * kMaskListCategory.
 */
#include "palettes/panels/ChannelList.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "commands/legacy/LegacyOperations.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/MaskCommands.h"
#include "palettes/classic/ControlDispatchers.h"
#include "palettes/classic/Sliders.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/LayerList.h"
#include "palettes/panels/PaletteUtilities.h"
#include "palettes/panels/ThumbListSettings.h"
#include "palettes/panels/Thumbnails.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/resources/Resources.h"

namespace {

constexpr short kMaskListCategory = 222;
constexpr short kLabelList = 400, kDocumentLabel = 102;
constexpr short kMostRows = 32;
constexpr short kLabelLength = 32;
constexpr UInt32 kRowLine = 0x808080;
// The mask covers command, shift, option and control but leaves out caps lock, so a control-click
// still counts with caps lock on.
constexpr unsigned short kModifierKeys = 0x1B00, kControlKey = 0x1000;

// Null when no document is open, so callers test it before use.
canvas* doc() { return canvas::main_buffer; }

// The 6 extra pixels hold the thumbnail's frame and the gaps: with a 32 pixel thumbnail a row is
// 38 high.
short row_height() { return short(GetMaskThumbnailSize() + 6); }
// Counts whole rows only and at least one, so a list lower than a row still has a page to scroll
// by. A height of 200 with 38 pixel rows gives 5.
short visible_rows() { return short(std::max(1, gnMasksListHeight / row_height())); }

bool in_rect(Point p, const Rect& r) { return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right; }

void line(short h1, short v1, short h2, short v2, UInt32 colour) {
    // Multiplying by 257 spreads 8 bits over 16, so 0x80 becomes 0x8080 and 0xFF becomes 0xFFFF.
    const RGBColor c{UInt16(((colour >> 16) & 0xFF) * 257), UInt16(((colour >> 8) & 0xFF) * 257),
                     UInt16((colour & 0xFF) * 257)};
    RGBForeColor(&c);
    MoveTo(h1, v1);
    LineTo(h2, v2);
    NormalizeQDColors();
}

// The entry's label, at most 32 characters.
void label_of(const mask_entry* e, unsigned char* text) {
    if (e->kind == kMaskCanvas) {
        GetIndString(text, kLabelList, kDocumentLabel);
    } else {
        const std::string n = std::string(e->name);
        // The text is a Pascal string: byte 0 holds the length, which cannot go above 255. The
        // buffer therefore needs 256 bytes, even though the length is cut to 32 afterwards.
        text[0] = UInt8(std::min<size_t>(n.size(), 255));
        std::memcpy(text + 1, n.data(), text[0]);
    }
    text[0] = std::min<UInt8>(text[0], kLabelLength);
}

void draw_thumbnail(PixMapHandle picture, short size, Point top_left) {
    // One pixel larger on each side than the thumbnail; the part the inner square leaves uncovered
    // is the frame.
    const Rect outer{short(top_left.v - 1), short(top_left.h - 1), short(top_left.v + size + 1),
                     short(top_left.h + size + 1)};
    PaintRect(nullptr, outer, 0x404040, false);
    const Rect inner{top_left.v, top_left.h, short(top_left.v + size), short(top_left.h + size)};
    PaintRect(nullptr, inner, 0x787878, false);
    if (!picture || !*picture) return;
    const PixMap& pm = **picture;
    const short w = short(pm.bounds.right - pm.bounds.left), h = short(pm.bounds.bottom - pm.bounds.top);
    // The picture is centred and keeps its own size. A 40 by 30 picture in a 40 pixel square
    // starts 5 pixels down and 0 across.
    const Rect dest{short(top_left.v + (size - h) / 2), short(top_left.h + (size - w) / 2),
                    short(top_left.v + (size - h) / 2 + h), short(top_left.h + (size - w) / 2 + w)};
    CopyBits(&pm, GetPortBitMapForCopyBits(CurrentPort()), &pm.bounds, &dest, ditherCopy, nullptr);
}

void refresh() { update_void_dispatcher(kMaskListCategory, false); }

}  // namespace

short CMaskThumbList::GetItemHeight() const { return row_height(); }

short CMaskThumbList::GetStartIndex() const {
    if (!doc()) return 0;
    // The list is synchronized before the first row is read. OnDraw's loop calls this before
    // GetLastIndex, so the count it compares with is also the synchronized one.
    synchronize_mask_list_items();
    return doc()->mask_list_top;
}

// The number of entries, so one past the last valid index.
short CMaskThumbList::GetLastIndex() const { return doc() ? num_masks(doc()) : 0; }

bool CMaskThumbList::IsItemThumbDirty(short index) const {
    canvas* d = doc();
    mask_entry* e = d ? get_nth_mask(d, index) : nullptr;
    // Only the document's own row, which has no mask, is looked up in the thumbnail cache; a row
    // with a mask always counts as dirty.
    if (!e || !d->thumbnails || e->mask) return true;
    return d->thumbnails->IsDirty(static_cast<cruiser*>(d), GetMaskThumbnailSize());
}

void CMaskThumbList::OnResizeHeight(short height) {
    // OnDraw calls this each time, so without the early return every draw would ask for another
    // one.
    if (height == gnMasksListHeight) return;
    gnMasksListHeight = height;
    if (canvas* d = doc()) {
        const short n = num_masks(d), rows = visible_rows();
        // Pulls the first row back so that no blank rows show while entries are hidden above. With
        // 8 entries, 5 rows and a first row of 5, only 3 would show, so the first row becomes 3.
        if (n - d->mask_list_top < rows) d->mask_list_top = n < rows ? 0 : short(n - rows);
    }
    refresh();
}

mask_entry* mask_list_entry_at(const Rect& area, Point where) {
    canvas* d = doc();
    // The last pixel row and column of the area belong to no entry.
    const Rect inner{area.top, area.left, short(area.bottom - 1), short(area.right - 1)};
    if (!d || !in_rect(where, inner)) return nullptr;
    // The whole rows above the point are added to the first row shown: 80 pixels down with 38
    // pixel rows and a first row of 3 gives entry 5.
    const short n = short(d->mask_list_top + (where.v - area.top) / row_height());
    return n > kMostRows ? nullptr : get_nth_mask(d, n);
}

bool CMaskThumbList::OnToolTip(const Rect& area, Point where, unsigned char* text) {
    if (!text) return false;
    text[0] = 0;
    if (mask_entry* e = mask_list_entry_at(area, where)) label_of(e, text);
    return text[0] != 0;
}

void CMaskThumbList::OnHit(WindowRef window, const Rect& area, Point where, long,
                           unsigned short modifiers) {
    canvas* d = doc();
    const Rect inner{area.top, area.left, short(area.bottom - 1), short(area.right - 1)};
    if (!d || !in_rect(where, inner)) return;
    const short n = short(d->mask_list_top + (where.v - area.top) / row_height());
    mask_entry* e = n > kMostRows ? nullptr : get_nth_mask(d, n);
    if (!e) {
        call_operation("menu_update");
        return;
    }
    // Control must be the only one of the four modifiers held; control with shift, for instance,
    // goes on as an ordinary click.
    if ((modifiers & kModifierKeys) == kControlKey) {
        // The channel's commands act on the selected entry.
        if (!e->selected) handle_item_click(e, false);
        call_operation("channel_list_context_menu", window, where);
        return;
    }
    const short top = short(area.top + (n - d->mask_list_top) * row_height());
    // The eye box is the 16 pixels from area.left + 1, the same columns OnDrawItem gives it.
    const bool on_eye = where.h >= area.left + 1 && where.h < area.left + 17 && where.v >= top;
    handle_item_click(e, on_eye);
    // Drawn at once, so the new selection or eye shows before a dialog can open below.
    OnDraw(window, area);
    // Presses on the eye and then on the name are two clicks, not a double click.
    const bool twice = clicks_.IsDoubleClick(where, n);
    if (twice && !on_eye && (e->kind == kMaskCanvasChannel || e->kind == kMaskLayerChannel)) {
        call_operation("do_mask_options");
        refresh();
    }
    d->Invalidate();
    call_operation("menu_update");
}

void CMaskThumbList::OnDraw(WindowRef window, const Rect& area) {
    OnResizeHeight(short(area.bottom - area.top));
    const short h = GetItemHeight();
    short rows = short((area.bottom - area.top) / h);
    // A partly visible last row is drawn too: a height of 200 with 38 pixel rows gives 6 here,
    // against 5 in visible_rows.
    if ((area.bottom - area.top) % h) ++rows;
    short drawn = 0;
    if (doc())
        for (short n = GetStartIndex(); drawn < rows && n < GetLastIndex(); ++n, ++drawn)
            if (!thumbnails_only_ || IsItemThumbDirty(n)) OnDrawItem(n, area, window);
    if (thumbnails_only_) return;
    for (short k = drawn; k < rows; ++k) {
        const Rect empty{short(area.top + k * h), short(area.left + 1), short(area.top + (k + 1) * h),
                         short(area.right - 1)};
        PaintRect(nullptr, empty, 0xFFFFFF, false);
    }
}

void CMaskThumbList::OnDrawItem(short n, const Rect& area, WindowRef window) {
    canvas* d = doc();
    mask_entry* e = d ? get_nth_mask(d, n) : nullptr;
    if (!e) return;
    const short h = GetItemHeight(), s = GetMaskThumbnailSize();
    const short top = short(area.top + (n - d->mask_list_top) * h);
    // The bottom is cut at the area's edge, and a row left with no height is skipped.
    Rect row{top, short(area.left + 1), short(std::min<int>(top + h, area.bottom)), short(area.right - 1)};
    if (row.bottom <= row.top) return;
    if (!thumbnails_only_) {
        if (n == d->mask_list_top) row.top = short(row.top + 1);
        PaintRect(nullptr, row, e->selected ? GetHighlightColor() : 0xFFFFFF, false);
        const Rect eye{row.top, short(area.left + 1), row.bottom, short(area.left + 17)};
        const short middle = short(eye.top + (eye.bottom - eye.top) / 2);
        DrawPikt(mask_is_visible(e) ? kEyeShownPicture : kEyeHiddenPicture,
                 Rect{short(middle - 6), short(eye.left + 1), short(middle + 8), short(eye.left + 16)},
                 Rect{short(middle - 6), short(eye.left + 1), short(middle + 8), short(eye.left + 16)}, window);
    }
    short offset = 2;
    // At sizes of 20 or less no thumbnail is drawn and the label moves left, to area.left + 26
    // instead of area.left + 24 + s.
    if (s > 20 && d->thumbnails) {
        PixMapHandle picture = nullptr;
        // The layer mask is tested first because it has a mask as well and would otherwise take
        // the general branch. The casts choose which Get is called.
        if (e->kind == kMaskLayerMask && e->mask)
            picture = d->thumbnails->Get(static_cast<layer_mask*>(e->mask), s);
        else if (e->mask)
            picture = d->thumbnails->Get(e->mask, s);
        else
            picture = d->thumbnails->Get(static_cast<cruiser*>(d), s);
        draw_thumbnail(picture, s, Point{short(top + 4), short(area.left + 21)});
        offset = s;
    }
    if (thumbnails_only_) return;
    unsigned char label[256] = {0};
    label_of(e, label);
    DrawQDText(label, Rect{top, short(area.left + 24 + offset), short(top + h), short(area.right - 1)},
               kLabelThemeFont, 0, false);
    // The line lies on the row's top edge, so the first entry has none.
    if (n != 0) line(short(area.right - 2), top, short(area.left + 1), top, kRowLine);
}

// Any of the four pointers may be null when the caller doesn't need that value.
void mask_scroll_values(unsigned long* minimum, unsigned long* total, unsigned long* offset,
                        unsigned long* visible) {
    canvas* d = doc();
    if (minimum) *minimum = 0;
    if (offset) *offset = d ? UInt16(std::max<short>(d->mask_list_top, 0)) : 0;
    if (total) *total = d ? UInt16(num_masks(d)) : 0;
    if (visible) *visible = UInt16(visible_rows());
}

namespace {

// The scroll action receives only the bar and the part, so the step reaches it through this
// variable, whose address goes to track_thumb_list_scroll.
short g_step = 0;

void mask_scroll(ControlRef bar, short delta) {
    const short before = GetControlValue(bar);
    const short value = short(std::clamp<int>(before + delta, 0, GetControlMaximum(bar)));
    // A delta of 0 goes on even though the bar's value is unchanged: the list may not yet have
    // followed the bar.
    if (value == before && delta != 0) return;
    SetControlValue(bar, value);
    if (canvas* d = doc(); d && d->mask_list_top != value) {
        d->mask_list_top = value;
        refresh();
    }
}

void mask_scroll_action(ControlRef bar, ControlPartCode) { mask_scroll(bar, g_step); }

}  // namespace

bool mask_scroll_track(ControlRef bar, Point where) {
    return track_thumb_list_scroll(bar, where, visible_rows(), &g_step, mask_scroll_action, mask_scroll);
}

void install_channel_list_operations() {
    install_operation("CMaskThumbList", +[](quickdraw_rect_object*) -> CPalettedBuddy* {
        // Gives null when memory runs out, instead of throwing.
        return new (std::nothrow) CMaskThumbList;
    });
    install_operation("mask_scroll_metrics", +[](scroll_bar_object*, unsigned long* minimum, unsigned long* total,
                                                 unsigned long* offset, unsigned long* visible) {
        mask_scroll_values(minimum, total, offset, visible);
    });
    install_operation("mask_scroll_hit", +[](scroll_bar_object* bar, EventRecord* event) {
        if (bar && bar->control && event) mask_scroll_track(bar->control, event->where);
    });
}
