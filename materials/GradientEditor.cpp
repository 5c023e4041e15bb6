/*
 * Edits the current gradient as a list of colour points joined by segments, in a modal dialog with
 * a strip, a slope slider and a mix popup. The working copy in eg_points and eg_interps is what
 * the editing functions change; they then call rebuild, which writes it to global_ramp, makes the
 * sample table again and redraws strip and palettes. load_new_ramp must fill the working copy
 * before any edit. Since edits reach the current gradient at once, cancelling relies on loading it
 * again from the library.
 */
#include "materials/GradientEditor.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "effects/frame/EffectFrame.h"
#include "materials/Gradient.h"
#include "materials/GradientLibrary.h"
#include "palettes/classic/ClassicPalettes.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/core/FixMath.h"
#include "platform/core/MacMemory.h"
#include "platform/events/Events.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/Controls.h"

// Null while no dialog is open. The helpers that touch dialog items test it, so the editing
// functions also work on the arrays alone.
DialogRef eg_dptr = nullptr;
// Indexes into eg_points and eg_interps, -1 for none. At most one of them is set: selecting either
// kind first clears both.
SInt16 point_selected = -1, interp_selected = -1;
bool global_linear = false;
// The slider's value, which the slider reaches through a pointer. It runs opposite to the slope:
// 65536 stands for slope 0.
SInt32 local_val = 65536;
// The popup's choice, 1 to 3, which the popup likewise reaches through a pointer.
SInt16 local_color = 1;

namespace {

enum : short { kOK = 1, kCancel = 2 };
enum : short { kSlopeLabel = 100, kSliderLabels = 2, kNoMemoryAlert = 11 };
// The selection bit in the flags of points and segments alike. It is set and cleared by masking,
// so that a segment's kInterpLinear survives.
constexpr UInt16 kSelected = 1;
constexpr UInt32 kFace = 0xB0B0B0, kFaceSelected = 0x606060, kWhite = 0xFFFFFF, kBlack = 0, kLight = 0xD2D2D2,
                 kDark = 0x434343;

void* gSlider = nullptr;
void* gPopup = nullptr;
bool gSliderShown = false, gPopupShown = false;
// Set while the editor itself makes a point's colour current, so that the road's call back
// does not write the same colour again.
bool gSettingColour = false;

// Valid until global_ramp is resized or replaced; save_new_ramp_definition takes it after the
// resize for that reason.
RampRecord* record() { return global_ramp && *global_ramp ? reinterpret_cast<RampRecord*>(*global_ramp) : nullptr; }

void tell_palettes() {
    update_void_dispatcher(kGradSquareCategory, true);
    update_void_dispatcher(kRampStripCategory, true);
    update_void_dispatcher(kFillSourcePreviewCategory, true);
}

// Gives an empty rectangle when no dialog is open.
Rect item_rect(short item) {
    DialogItemType kind = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    if (eg_dptr) GetDialogItem(eg_dptr, item, &kind, &h, &box);
    return box;
}

void set_check(short item, bool on) {
    ControlRef c = nullptr;
    if (eg_dptr && GetDialogItemAsControl(eg_dptr, item, &c) == noErr && c) SetControlValue(c, on ? 1 : 0);
}

void erase_item(short item) {
    if (!eg_dptr) return;
    SetPortDialogPort(eg_dptr);
    const Rect r = item_rect(item);
    EraseRect(&r);
}

// Slider 0 is slope 3.0 (196608), 32768 is 1.5 (98304) and 65536 is 0.
SInt32 slope_of_value(SInt32 v) { return 196608 - 3 * v; }
// A slope made by slope_of_value comes back to the same slider value. Others are truncated: slope
// 100 gives 65503, which maps to slope 99.
SInt32 value_of_slope(SInt32 slope) { return slope / -3 + 65536; }

void show_slider(bool on) {
    gSliderShown = on && gSlider;
    if (!eg_dptr) return;
    if (gSliderShown && point_selected >= 0) {
        // The slope of the selected point goes into local_val before the slider is drawn, so
        // point_selected has to be set before this is called. The clamp covers a loaded slope
        // outside 0 to 3.0.
        local_val = std::clamp<SInt32>(value_of_slope(eg_points[point_selected].slope), 0, 65536);
        if (effect_services().slider_draw) effect_services().slider_draw(gSlider);
    } else {
        erase_item(kGradEditorSlopeItem);
    }
}

void show_popup(bool on) {
    gPopupShown = on;
    if (!eg_dptr) return;
    for (short item : {kGradEditorMixLabel, kGradEditorMixItem}) {
        if (on) ShowDialogItem(eg_dptr, item);
        else {
            // Erased while the item still has its place in the dialog, then hidden.
            erase_item(item);
            HideDialogItem(eg_dptr, item);
        }
    }
}

// Writes back, rebuilds the sample table and redraws. The flags are cleared after, so that a
// change by anyone else shows while the dialog runs.
void rebuild() {
    // The record is written first because the working copy is the one that holds the edit; saving
    // also sets ramp_changed, so the update that follows runs with the flag up.
    save_new_ramp_definition();
    test_update_ramp();
    compute_ramp();
    ramp_changed = ramp_redone = false;
    draw_grad_editor();
}

void deselect_all() {
    for (short i = 0; i < eg_npoints; ++i) eg_points[i].flags &= UInt16(~kSelected);
    // There is one segment fewer than points, hence the bound i + 1 < eg_npoints here and in the
    // other segment loops.
    for (short i = 0; i + 1 < eg_npoints; ++i) eg_interps[i].flags &= UInt16(~kSelected);
    point_selected = interp_selected = -1;
}

void make_colour_current(UInt32 rgb) {
    if (!cur_rgb_color || !cur_hsv_color) return;
    gSettingColour = true;
    *cur_rgb_color = rgb & 0x00FFFFFF;
    *cur_hsv_color = rgb2hsv(*cur_rgb_color);
    // This can lead back into ramp_editor_update, which returns at once while gSettingColour is
    // set.
    total_rgb_change(kActiveColor);
    gSettingColour = false;
}

void put(std::vector<UInt32>& px, short w, short h, int x, int y, UInt32 c) {
    // Pixels outside the buffer are dropped, so markers near the edges can be drawn without checks
    // of their own.
    if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * size_t(w) + size_t(x)] = c;
}

}  // namespace

short eg_column(SInt32 position) {
    // Rounds to the nearest column: position 0 gives the strip's left edge and 65536 gives left +
    // kRampSpan.
    return short(kRampRect.left + ((SInt64(position) * kRampSpan + 32768) >> 16));
}

// The inverse of eg_column; a column within the span comes back unchanged through both.
SInt32 eg_position(short column) { return FixRatio(short(column - kRampRect.left), short(kRampSpan)); }

short eg_interp_column(short s) {
    const SInt32 a = eg_points[s].position, b = eg_points[s + 1].position;
    // The handle is a fraction of its own segment, not of the whole strip. Between 16384 and 49152
    // a handle of 16384 lies a quarter of the way, at 24576. The index must be below eg_npoints -
    // 1.
    return eg_column(a + SInt32(SInt64(b - a) * eg_interps[s].handle / 65536));
}

// Fails only when the working arrays cannot be had. With no current record it returns true and
// leaves the points as they were.
bool load_new_ramp() {
    ramp_changed = true;
    test_update_ramp();
    point_selected = interp_selected = -1;
    if (!alloc_eg_points()) return false;
    const RampRecord* r = record();
    if (!r) return true;
    // The fallback for a record of count -1 and for colour lists too long for the branch below:
    // the secondary colour at 0, the primary at 65536, one linear segment with its handle in the
    // middle.
    auto two_points = [] {
        eg_npoints = 2;
        eg_points[0] = RampPoint{0, 0, 0, ramp_back_color(), 0};
        eg_points[1] = RampPoint{0, 0, 65536, ramp_fore_color(), 0};
        eg_interps[0] = RampInterp{kInterpLinear, 1, 32768};
    };
    if (r->kind == kRampPointGradient && r->count >= 2 && r->count <= kRampMaxPoints) {
        // A point gradient the arrays hold is taken whole, 24 points included.
        eg_npoints = r->count;
        const auto* points = reinterpret_cast<const RampPoint*>(r + 1);
        std::memcpy(eg_points, points, sizeof(RampPoint) * size_t(r->count));
        std::memcpy(eg_interps, points + r->count, sizeof(RampInterp) * size_t(r->count - 1));
    } else if ((r->kind == kRampColorList || r->kind == kRampCapturedList) && r->count >= 2 &&
               r->count < kRampMaxPoints) {
        const auto* colors = reinterpret_cast<const UInt32*>(r + 1);
        eg_npoints = r->count;
        // The colours are spread evenly, the first at 0 and the last at 65536; of five colours,
        // the second goes to FixRatio(1, 4) = 16384.
        for (short i = 0; i < r->count; ++i) {
            eg_points[i] = RampPoint{0, 0, FixRatio(i, short(r->count - 1)), colors[i] & 0x00FFFFFF, 0};
            if (i + 1 < r->count) eg_interps[i] = RampInterp{kInterpLinear, 1, 32768};
        }
    } else {
        two_points();
    }
    // Selection bits can come in with the record, since saving copies the flags as they stand.
    // They are cleared to agree with the two indexes.
    for (short i = 0; i < eg_npoints; ++i) eg_points[i].flags &= UInt16(~kSelected);
    for (short i = 0; i + 1 < eg_npoints; ++i) eg_interps[i].flags &= UInt16(~kSelected);
    return true;
}

void save_new_ramp_definition() {
    if (!eg_points || eg_npoints < 2) return;
    // The 32-byte header, 16 bytes a point and 8 a segment: 32 + 16n + 8(n - 1) = 24n + 24, so 72
    // bytes for two points.
    const Size size = 24 * Size(eg_npoints) + 24;
    if (!global_ramp) {
        global_ramp = NewHandleClear(size);
        if (!global_ramp) return;
        // The new block is all zeros, so the spirality has to be set to 1.0 by hand.
        record()->spirality = 65536;
    } else {
        SetHandleSize(global_ramp, size);
        // If the block could not be resized, the record is left as it was and ramp_changed is not
        // set.
        if (GetHandleSize(global_ramp) != size) return;
    }
    RampRecord* r = record();
    // Whatever kind the record had, it is a point gradient from here on; the header's other
    // fields, such as angle and spirality, are kept.
    r->kind = kRampPointGradient;
    r->count = eg_npoints;
    auto* points = reinterpret_cast<RampPoint*>(r + 1);
    std::memcpy(points, eg_points, sizeof(RampPoint) * size_t(eg_npoints));
    // The segments start right behind the last point, so their offset moves with the count and
    // they must be written again whenever it changes.
    std::memcpy(points + eg_npoints, eg_interps, sizeof(RampInterp) * size_t(eg_npoints - 1));
    ramp_changed = true;
}

void select_eg_point(short i) {
    // Selecting the selected point again does nothing, which also avoids sending its colour to the
    // palettes a second time.
    if (i < 0 || i >= eg_npoints || i == point_selected) return;
    deselect_all();
    point_selected = i;
    eg_points[i].flags |= kSelected;
    show_popup(false);
    // Slopes are offered only while the gradient is not set to linear.
    show_slider(!global_linear);
    make_colour_current(eg_points[i].color);
    rebuild();
}

void select_eg_interp(short i) {
    if (i < 0 || i + 1 >= eg_npoints || i == interp_selected) return;
    deselect_all();
    interp_selected = i;
    eg_interps[i].flags |= kSelected;
    // local_color must hold the segment's mix before the popup is shown. The clamp brings a stored
    // value outside 1 to 3 into the popup's range.
    local_color = SInt16(std::clamp<UInt16>(eg_interps[i].mix, 1, 3));
    show_popup(true);
    if (eg_dptr) {
        SetPortDialogPort(eg_dptr);
        const Rect r = item_rect(kGradEditorMixItem);
        InvalWindowRect(GetDialogWindow(eg_dptr), &r);
    }
    show_slider(false);
    rebuild();
}

short eg_insert_point(SInt32 g, bool primary) {
    // The two ends already have points, so 0 and 65536 are refused. The limit of 24 points keeps
    // the moves below inside the arrays.
    if (g <= 0 || g >= 65536 || eg_npoints >= kRampMaxPoints || eg_npoints < 2) return -1;
    short v = -1;
    for (short s = 0; s + 1 < eg_npoints; ++s)
        if (eg_points[s].position <= g && g < eg_points[s + 1].position) {
            v = s;
            break;
        }
    if (v < 0) return -1;
    // A plain click keeps the gradient's look: the point takes the colour shown there.
    const UInt32 colour = primary ? ramp_fore_color() : orderless_new_ramp_from_frac(g);
    // Clears the selection before the moves, so no selected flag is copied along. It also resets
    // point_selected; otherwise select_eg_point would return early when the new point gets the
    // index that was selected before.
    deselect_all();
    const short n = eg_npoints;
    std::memmove(eg_points + v + 2, eg_points + v + 1, sizeof(RampPoint) * size_t(n - v - 1));
    // The segment that is split is moved up as well, leaving its old copy in v. With three points
    // and v = 0, both segments move to 1 and 2.
    std::memmove(eg_interps + v + 1, eg_interps + v, sizeof(RampInterp) * size_t(n - 1 - v));
    eg_points[v + 1] = RampPoint{0, 0, g, colour & 0x00FFFFFF, 0};
    // The right half takes over the linear flag and the mix of the split segment; both halves get
    // their handle in the middle.
    eg_interps[v + 1] = RampInterp{UInt16(eg_interps[v].flags & kInterpLinear), eg_interps[v].mix, 32768};
    eg_interps[v].handle = 32768;
    eg_npoints = short(n + 1);
    select_eg_point(short(v + 1));
    return short(v + 1);
}

// Returns the point's index after the move, which callers must go on with. The end points do not
// move.
short eg_drag_point(short i, SInt32 position) {
    if (i <= 0 || i >= eg_npoints - 1) return i;
    eg_points[i].position = std::clamp<SInt32>(position, 0, 65536);
    // Points exchange all their fields; the segments stay in their places.
    while (i + 1 < eg_npoints - 1 && eg_points[i + 1].position < eg_points[i].position) {
        std::swap(eg_points[i], eg_points[i + 1]);
        ++i;
    }
    while (i - 1 > 0 && eg_points[i - 1].position > eg_points[i].position) {
        std::swap(eg_points[i], eg_points[i - 1]);
        --i;
    }
    // The selected flag travelled with the exchanged fields, so only the index has to follow.
    if (point_selected >= 0) point_selected = i;
    rebuild();
    return i;
}

bool eg_delete_point(short i) {
    if (i <= 0 || i >= eg_npoints - 1) return false;
    const short n = eg_npoints;
    std::memmove(eg_points + i, eg_points + i + 1, sizeof(RampPoint) * size_t(n - i - 1));
    // The segment to the right of the point goes and the one to its left now reaches the next
    // point. With four points and i = 1, segment 2 moves down to 1.
    std::memmove(eg_interps + i, eg_interps + i + 1, sizeof(RampInterp) * size_t(n - 2 - i));
    eg_npoints = short(n - 1);
    deselect_all();
    show_slider(false);
    rebuild();
    return true;
}

// Returns true for a key it takes, even where nothing happens, as with delete on an end point.
// Without a selected point no key is taken.
bool eg_key(char c) {
    const short p = point_selected;
    if (p < 0) return false;
    const bool inner = p > 0 && p < eg_npoints - 1;
    switch (c) {
        case 1: select_eg_point(0); return true;
        case 4: select_eg_point(short(eg_npoints - 1)); return true;
        // Tab goes round from the last point to the first.
        case 9: select_eg_point(short((p + 1) % eg_npoints)); return true;
        case 8:
        case 127:
            if (inner) eg_delete_point(p);
            return true;
        case 28:
        case 29:
            if (inner) {
                // Arrows move the point without reordering.
                const SInt32 step = FixRatio(1, short(kRampSpan));
                eg_points[p].position = std::clamp<SInt32>(eg_points[p].position + (c == 28 ? -step : step), 0, 65536);
                rebuild();
            }
            return true;
        default:
            return false;
    }
}

void eg_set_linear(bool on) {
    global_linear = on;
    for (short i = 0; i + 1 < eg_npoints; ++i) {
        // The points' slopes are not touched, so they are there again when linear is switched off.
        if (on) eg_interps[i].flags |= kInterpLinear;
        else eg_interps[i].flags &= UInt16(~kInterpLinear);
    }
    set_check(kGradEditorLinearItem, on);
    show_slider(!on && point_selected >= 0);
    rebuild();
}

void eg_set_slope_value(SInt32 value) {
    // Kept even with no point selected; the next selection overwrites it.
    local_val = std::clamp<SInt32>(value, 0, 65536);
    if (point_selected < 0) return;
    eg_points[point_selected].slope = slope_of_value(local_val);
    rebuild();
}

void eg_set_mix(SInt16 mix) {
    local_color = std::clamp<SInt16>(mix, 1, 3);
    if (interp_selected < 0) return;
    eg_interps[interp_selected].mix = UInt16(local_color);
    rebuild();
}

// Takes where relative to the strip item. Point markers are tried first, then segment handles,
// then the strip itself; the order matters because the markers cover the strip's lowest four rows,
// where a press would otherwise insert a point.
void grad_editor_hit(bool option, Point where, bool (*track)(Point* where)) {
    if (!sample_ramp_table() || !eg_points) return;
    const short h = where.h, v = where.v, B = kRampRect.bottom, T = kRampRect.top;
    auto drag = [&](short i) {
        if (!track) return;
        // The point follows at least to where the mouse is now, so that a release already
        // waiting still moves it there.
        Point at = where;
        for (;;) {
            const bool down = track(&at);
            const short c = std::clamp<short>(at.h, kRampRect.left, short(kRampRect.right - 1));
            // The index is taken back each time, because the point may have changed places with
            // its neighbours.
            i = eg_drag_point(i, eg_position(c));
            if (!down) break;
        }
    };
    // Points stacked on the first one are picked up from the last of them.
    short first = 0;
    // The distance is in 16.16 units, not pixels. Positions 0, 0, 3 and 65536 give first = 2, so
    // the search starts at the third point and the two beneath it are passed over.
    if (eg_npoints >= 3)
        for (short j = 1; j < eg_npoints - 1 && eg_points[j].position - eg_points[0].position < 7; ++j) first = j;
    for (short i = first; i < eg_npoints; ++i) {
        const short x = eg_column(eg_points[i].position);
        if (v >= B - 4 && v <= B + 2 && h >= x - 3 && h <= x + 3) {
            select_eg_point(i);
            // End points can be selected but not dragged.
            if (i > 0 && i < eg_npoints - 1) drag(i);
            return;
        }
    }
    for (short s = 0; s + 1 < eg_npoints; ++s) {
        const short m = eg_interp_column(s);
        if (v >= T - 14 && v <= T - 8 && h >= m - 3 && h <= m + 3) {
            select_eg_interp(s);
            return;
        }
    }
    if (v >= T && v < B && h >= kRampRect.left && h < kRampRect.right) {
        // The leftmost column is position 0, where the insertion is refused and nothing happens.
        // Otherwise the same press goes on to drag the new point.
        const short i = eg_insert_point(eg_position(h), option);
        if (i >= 0) drag(i);
    }
}

void draw_grad_editor_pixels(std::vector<UInt32>& px, short w, short h) {
    // One 32-bit pixel per element, row after row without padding; a negative width or height
    // gives an empty buffer.
    px.assign(size_t(std::max<short>(w, 0)) * size_t(std::max<short>(h, 0)), kFace);
    if (!eg_points || eg_npoints < 2) return;
    const short L = kRampRect.left, T = kRampRect.top, R = kRampRect.right, B = kRampRect.bottom;
    for (short c = L; c < R; ++c) {
        // Taken without the gradient's order, so that the colours line up with the points beneath
        // them.
        const UInt32 colour = orderless_new_ramp_from_frac(eg_position(c)) & 0x00FFFFFF;
        for (short y = T; y < B; ++y) put(px, w, h, c, y, colour);
    }
    for (short i = 0; i < eg_npoints; ++i) {
        const int x = eg_column(eg_points[i].position);
        const UInt32 fill = (eg_points[i].flags & kSelected) ? kFaceSelected : kFace;
        // The tick above the strip, between the segment boxes and the strip's top edge.
        for (int y = T - 10; y <= T - 6; ++y) put(px, w, h, x, y, kBlack);
        put(px, w, h, x, B - 4, kWhite);
        put(px, w, h, x - 1, B - 3, kWhite);
        put(px, w, h, x, B - 3, kLight);
        put(px, w, h, x + 1, B - 3, kBlack);
        put(px, w, h, x - 2, B - 2, kWhite);
        put(px, w, h, x - 1, B - 2, kLight);
        put(px, w, h, x, B - 2, fill);
        put(px, w, h, x + 1, B - 2, kDark);
        put(px, w, h, x + 2, B - 2, kBlack);
        put(px, w, h, x - 3, B - 1, kWhite);
        put(px, w, h, x - 2, B - 1, kLight);
        for (int d = -1; d <= 1; ++d) put(px, w, h, x + d, B - 1, fill);
        put(px, w, h, x + 2, B - 1, kDark);
        put(px, w, h, x + 3, B - 1, kBlack);
        // With the rows above, the marker spans x - 3 to x + 3 and B - 4 to B + 2, the same box
        // grad_editor_hit tests; the two must change together.
        for (int y = B; y <= B + 1; ++y) {
            put(px, w, h, x - 3, y, kWhite);
            for (int d = -2; d <= 2; ++d) put(px, w, h, x + d, y, fill);
            put(px, w, h, x + 3, y, kBlack);
        }
        for (int d = -3; d <= 3; ++d) put(px, w, h, x + d, B + 2, kBlack);
    }
    for (short s = 0; s + 1 < eg_npoints; ++s) {
        const int m = eg_interp_column(s);
        const UInt32 fill = (eg_interps[s].flags & kSelected) ? kFaceSelected : kFace;
        // The segment's box, 7 by 7 pixels from T - 14 to T - 8, also matches the test in
        // grad_editor_hit.
        for (int d = -3; d <= 3; ++d) put(px, w, h, m + d, T - 14, kWhite);
        for (int y = T - 13; y <= T - 9; ++y) {
            put(px, w, h, m - 3, y, kWhite);
            for (int d = -2; d <= 2; ++d) put(px, w, h, m + d, y, fill);
            put(px, w, h, m + 3, y, kBlack);
        }
        put(px, w, h, m - 3, T - 8, kWhite);
        for (int d = -2; d <= 3; ++d) put(px, w, h, m + d, T - 8, kBlack);
    }
}

void draw_grad_editor() {
    if (!sample_ramp_table()) return;
    if (eg_dptr) {
        const Rect box = item_rect(kGradEditorStripItem);
        const short w = short(box.right - box.left), h = short(box.bottom - box.top);
        std::vector<UInt32> px;
        draw_grad_editor_pixels(px, w, h);
        if (!px.empty()) {
            CGrafPtr port = GetDialogPort(eg_dptr);
            SetPortDialogPort(eg_dptr);
            RGBColor fore, back;
            GetForeColor(&fore);
            GetBackColor(&back);
            // CopyBits tints the copy with the port's colours, so they are set to black and white
            // for it and put back afterwards.
            ForeColor(blackColor);
            BackColor(whiteColor);
            PixMap map;
            // The map borrows the vector's memory, so px must live until the copy is done.
            map.baseAddr = reinterpret_cast<Ptr>(px.data());
            map.rowBytes = SInt32(w) * 4;
            map.bounds = {0, 0, h, w};
            const Rect from{0, 0, h, w};
            CopyBits(&map, GetPortBitMapForCopyBits(port), &from, &box, srcCopy, nullptr);
            RGBForeColor(&fore);
            RGBBackColor(&back);
            QDFlushPortBuffer(port, nullptr);
        }
    }
    // Reached without a dialog as well, so the palettes follow edits made through the functions
    // alone.
    tell_palettes();
}

void ramp_editor_update() {
    // A colour change made by the editor itself is ignored here, as is one that comes while no
    // point is selected.
    if (!eg_dptr || point_selected < 0 || gSettingColour || !cur_rgb_color) return;
    eg_points[point_selected].color = *cur_rgb_color & 0x00FFFFFF;
    rebuild();
}

// --- The dialog

namespace {

void draw_strip_item(DialogRef, DialogItemIndex) { draw_grad_editor(); }

void draw_slope_item(DialogRef, DialogItemIndex) {
    if (gSliderShown && gSlider && effect_services().slider_draw) effect_services().slider_draw(gSlider);
}

// The slider's live callback.
void slope_update() {
    if (point_selected < 0) return;
    eg_points[point_selected].slope = slope_of_value(local_val);
    rebuild();
}

bool track_mouse(Point* where) {
    // The button is read before the position, so the call that reports the release still delivers
    // a place to move to.
    const bool down = StillDown();
    SetPortDialogPort(eg_dptr);
    Point p{0, 0};
    // GetMouse answers in the current port's coordinates, which is why the dialog's port is set
    // first.
    GetMouse(&p);
    const Rect box = item_rect(kGradEditorStripItem);
    *where = Point{short(p.v - box.top), short(p.h - box.left)};
    return down;
}

// Tells edit_gradation that the dialog was ended from outside, which it treats as a cancel.
bool gEnded = false;

// An event of the rest of the program (a palette's click, an update, the idle): handed on with
// the gradient's flags cleared, so that a change made there (the primary colour, the palettes'
// gradient settings) reaches the editor after. False when it ended the dialog.
bool pass_on(DialogRef d, EventRecord* e) {
    const UInt32 primary = ramp_fore_color();
    ramp_changed = ramp_redone = false;
    if (effect_services().modal_event && !effect_services().modal_event(e, d)) return false;
    // The changed colour goes to the selected point. One rebuild covers this and any gradient
    // change, since it writes the working copy and clears both flags.
    if (ramp_fore_color() != primary && point_selected >= 0) {
        eg_points[point_selected].color = ramp_fore_color();
        rebuild();
    } else if (ramp_changed || ramp_redone) {
        rebuild();
    }
    return true;
}

Boolean editor_filter(DialogRef d, EventRecord* e, DialogItemIndex* hit) {
    // Keys that eg_key does not take go on to the tests below.
    if ((e->what == keyDown || e->what == autoKey) && point_selected >= 0 && eg_key(char(e->message & 0xFF))) {
        *hit = kGradEditorStripItem;
        return true;
    }
    if (effect_event_elsewhere(d, e)) {
        if (!pass_on(d, e)) {
            gEnded = true;
            *hit = kCancel;
            return true;
        }
        // A click elsewhere is done with; it is no item of the dialog's.
        if (e->what != mouseDown) return false;
        *hit = kGradEditorMixLabel;
        return true;
    }
    if (e->what != mouseDown) return false;
    Point local{0, 0};
    if (effect_item_pressed(d, e, kGradEditorStripItem, &local)) {
        const Rect box = item_rect(kGradEditorStripItem);
        // The whole drag runs inside the filter; the strip item reported afterwards needs no
        // action from the dialog loop.
        grad_editor_hit((e->modifiers & optionKey) != 0, Point{short(local.v - box.top), short(local.h - box.left)},
                        track_mouse);
        *hit = kGradEditorStripItem;
        return true;
    }
    const Rect slope = item_rect(kGradEditorSlopeItem);
    if (PtInRect(local, &slope)) {
        if (gSliderShown && !global_linear && point_selected >= 0 && effect_services().slider_click &&
            effect_services().slider_click(gSlider, local)) {
            // The slider left its result in local_val, so the final slope is taken from there.
            eg_points[point_selected].slope = slope_of_value(local_val);
            rebuild();
        }
        *hit = kGradEditorSlopeItem;
        return true;
    }
    return false;
}

void close_editor(DialogRef d) {
    const EffectServices& s = effect_services();
    // The slider and popup are given up before the dialog they were made in. Either may still be
    // null when opening failed halfway.
    if (gSlider && s.slider_dispose) s.slider_dispose(gSlider);
    gSlider = nullptr;
    if (gPopup && s.popup_terminate) s.popup_terminate(d);
    gPopup = nullptr;
    DisposeDialog(d);
    if (s.modal_menus) s.modal_menus(false);
    eg_dptr = nullptr;
    point_selected = interp_selected = -1;
    gSliderShown = gPopupShown = false;
}

}  // namespace

void edit_gradation() {
    const EffectServices& s = effect_services();
    if (!alloc_eg_points()) {
        if (s.stop_alert) s.stop_alert(1, kNoMemoryAlert);
        return;
    }
    if (!load_new_ramp()) return;
    // The gradient is turned into a point gradient before the dialog appears, so the record and
    // the working copy agree from the start.
    save_new_ramp_definition();
    test_update_ramp();
    compute_ramp();
    DialogRef d = s.centered_dialog ? s.centered_dialog(kGradEditorDialog) : nullptr;
    if (!d) return;
    eg_dptr = d;
    SetPortDialogPort(d);
    effect_user_item(d, kGradEditorStripItem, draw_strip_item);
    effect_user_item(d, kGradEditorSlopeItem, draw_slope_item);
    Rect slope = item_rect(kGradEditorSlopeItem);
    ++slope.top;
    --slope.bottom;
    SetDialogItem(d, kGradEditorSlopeItem, userItem, reinterpret_cast<Handle>(NewUserItemUPP(draw_slope_item)), &slope);
    const short aligned[1] = {kSlopeLabel};
    // The slider works directly on local_val and calls slope_update; without a slider the editor
    // does not open.
    gSlider = s.slider_make ? s.slider_make(d, kGradEditorSlopeItem, kSliderLabels, kSlopeLabel, aligned, 1, 0, 65536,
                                            &local_val, 256, true, slope_update)
                            : nullptr;
    if (!gSlider) {
        close_editor(d);
        return;
    }
    local_color = 1;
    gPopup = s.popup_install ? s.popup_install(d, kGradEditorMixItem, kGradEditorMixLabel, kGradEditorMixMenu, &local_color)
                             : nullptr;
    // The check box follows the first segment; the others keep their own flags until the box is
    // switched.
    global_linear = eg_npoints > 1 && (eg_interps[0].flags & kInterpLinear);
    set_check(kGradEditorLinearItem, global_linear);
    gSliderShown = false;
    show_popup(false);
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, kOK);
    SetDialogCancelItem(d, kCancel);
    if (s.modal_menus) s.modal_menus(true);
    ramp_changed = ramp_redone = false;
    draw_grad_editor();
    gEnded = false;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(editor_filter, &hit);
        if (hit == kOK && !gEnded) {
            save_new_ramp_definition();
            close_editor(d);
            test_update_ramp();
            tell_palettes();
            return;
        }
        // The edits are already in the current gradient, so a cancel brings back the library's
        // copy under the same name.
        if (hit == kCancel || hit <= 0 || gEnded) {
            close_editor(d);
            // A gradient that is not in the library (the two-colour one) stays as converted.
            Str63 name;
            // Copied out, length byte included, so that the name passed on is not the global
            // belonging to the gradient being replaced.
            std::memcpy(name, global_ramp_name, size_t(global_ramp_name[0]) + 1);
            if (library_has_ramp(name)) load_ramp(name);
            test_update_ramp();
            tell_palettes();
            return;
        }
        if (hit == kGradEditorMixItem && interp_selected >= 0 && gPopup && s.popup_respond && s.popup_respond(gPopup))
            eg_set_mix(local_color);
        if (hit == kGradEditorLinearItem) eg_set_linear(!global_linear);
    }
}
