// The Equalize dynamic layer: the tones of the picture beneath it stretched between a black and a
// white point and bent by a gamma control; its dialog shows the luminance histogram under the
// layer with two draggable markers and, for a new layer, proposes points clipping 1 % each end.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/resources/IndexStrings.h"
#include "core/ToneTables.h"
#include "palettes/classic/LegacySlider.h"
#include "platform/events/Events.h"
#include "platform/qd/Cursors.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "plugins/builtin/frame/LayerFrame.h"

namespace Equalize {

using namespace builtin_layer_frame;

// Declared ahead because eq_selection opens its dialog with this description, while the
// description itself names eq_selection.
const layer_kind& kind();

// The record: black and white points, gamma (16.16), the gamma thumb's position, the dialog's
// last left and top, two bytes of padding; 16 bytes.
enum : int { kBlack = 0, kWhite = 2, kGamma = 4, kGammaPos = 8, kLeft = 10, kTop = 12, kRecordSize = 16 };
enum : short {
    kOK = 1, kReset = 2, kHistogram = 3, kGammaItem = 4, kBlackText = 5, kWhiteText = 6, kCancel = 10
};
constexpr short kResource = 15270;

// The dialog works on these values, not on the record: eq_selection loads them, the drags change
// them and store_points writes them back. While the dialog is open marker1 stays below marker2.
SInt16 marker1 = 0, marker2 = 255;
Fixed fixed_gamma = 0x8000;
SInt16 gammaval = 0;
// The span over which the gamma thumb's position is measured when a table is filled. 172 stands
// until a dialog supplies the real track length.
SInt16 gammawidth = 172;
// Both blocks belong to eq_selection, which allocates them and sets the pointers back to null
// through free_all.
UInt8* transfer_table = nullptr;
uint32_t* popularity = nullptr;
slider* sl_gamma = nullptr;
Rect histo_rect{0, 0, 0, 0};
// The marker values last written to the readouts; -1 matches no marker and so forces the text to
// be set.
int drawn_marker1 = -1, drawn_marker2 = -1;

// Set while eq_selection has its dialog open and null again afterwards; preview and store_points
// rely on them.
void* d_layer = nullptr;
UInt8* d_record = nullptr;
bool d_changed = false;
SInt16 opening_black = 0, opening_white = 255;
Fixed opening_gamma = 0x8000;
uint32_t kept_counts[256];

// The record is a plain byte buffer, so fields are copied with memcpy instead of being read
// through a cast pointer, which would depend on alignment.
int16_t get16(const UInt8* r, int at) {
    int16_t v;
    std::memcpy(&v, r + at, 2);
    return v;
}
int32_t get32(const UInt8* r, int at) {
    int32_t v;
    std::memcpy(&v, r + at, 4);
    return v;
}
void put16(UInt8* r, int at, int16_t v) { std::memcpy(r + at, &v, 2); }
void put32(UInt8* r, int at, int32_t v) { std::memcpy(r + at, &v, 4); }

// Turning twice restores the record, so one routine serves both directions. The padding at 14 and
// 15 is left alone.
void swap_packed_equalize(UInt8* r) {
    swap16(r + kBlack);
    swap16(r + kWhite);
    swap32(r + kGamma);
    swap16(r + kGammaPos);
    swap16(r + kLeft);
    swap16(r + kTop);
}

void defaults(UInt8* r) {
    put16(r, kBlack, 0);
    put16(r, kWhite, 255);
    put32(r, kGamma, 0x8000);
    put16(r, kGammaPos, 0);
    put16(r, kLeft, 100);
    put16(r, kTop, 100);
}

// All but the gamma position, which the dialog derives anew.
void copy_params(UInt8* to, const UInt8* from) {
    // Eight bytes take in both points and the gamma value; the next copy resumes at 10, past the
    // gamma position, with the dialog's left and top.
    std::memcpy(to + kBlack, from + kBlack, 8);
    std::memcpy(to + kLeft, from + kLeft, 4);
}

// Points outside the table or out of order show the picture beneath unchanged.
bool table_of(const UInt8* r, UInt8* table) {
    // The curve is bent by the thumb's position, not by the 16.16 gamma at byte 4, so the two have
    // to be stored together, as store_points does.
    return equalize_fill_table(table, get16(r, kBlack), get16(r, kWhite), get16(r, kGammaPos), gammawidth);
}

void compute_table() {
    if (transfer_table) equalize_fill_table(transfer_table, marker1, marker2, gammaval, gammawidth);
}

// Counts the luminance of the composite picture and then overwrites marker1 and marker2 with the
// proposed points; a caller that wants the old ones has to put them back. An empty layer or a
// failed row allocation leaves zero counts and the markers as they were.
void compute_histogram(void* layer) {
    std::fill(popularity, popularity + 256, 0u);
    PFloaterRect size{};
    suites->floater->GetSize(layer, &size);
    const int width = size.right - size.left, height = size.bottom - size.top;
    if (width <= 0 || height <= 0) return;
    void* block = nullptr;
    if (suites->block->AllocateBlock(int32_t(width) * 4, &block) != kNoErr || !block) return;
    auto* row = static_cast<uint32_t*>(block);
    for (int y = 0; y < height; ++y) {
        suites->picture->GetCompositeRow(layer, int16_t(y), 0, int16_t(width), row);
        for (int x = 0; x < width; ++x) ++popularity[luminance_bin(row[x])];
    }
    suites->block->DisposeBlock(block);
    int black = marker1, white = marker2;
    propose_equalize_points(popularity, &black, &white);
    marker1 = SInt16(black);
    marker2 = SInt16(white);
}

// A point's place as a percentage of the range, in tenths ("100.0%", " 50.0%"), with the
// user's decimal point, as the gamma readout shows its value.
void show_point(DialogRef d, short item, int marker) {
    unsigned char text[256];
    // The readout runs downwards: a marker at 0 shows 100.0%, one at 255 shows 0.0%, and 128 gives
    // 127 * 1000 / 255 = 498, shown as 49.8%.
    tenths_percent_text((255 - marker) * 1000 / 255, text);
    SetDialogItemString(d, item, std::string(reinterpret_cast<const char*>(text + 1), text[0]));
}

// The lowest 8 pixels of histo_rect are the markers' strip; the box above loses one more pixel on
// each side to its frame. Tone i therefore sits at histo_rect.left + 1 + i, a place that
// draw_marker and on_press share.
Rect inner_box() {
    Rect r = histo_rect;
    r.bottom = short(r.bottom - 8);
    InsetRect(&r, 1, 1);
    return r;
}

void draw_histo() {
    Rect box = histo_rect;
    box.bottom = short(box.bottom - 8);
    ForeColor(blackColor);
    EraseRect(&box);
    FrameRect(&box);
    const Rect in = inner_box();
    uint32_t highest = 0;
    for (int i = 0; i < 256; ++i) highest = std::max(highest, popularity[i]);
    // With nothing counted the frame stays empty, and the division by the highest count below is
    // not reached.
    if (!highest) return;
    const int h = in.bottom - in.top - 5;
    for (int i = 0; i < 256 && in.left + i < in.right; ++i) {
        // The share of the highest count as a 16.16 fraction: half the peak with h at 100 gives
        // 32768 * 100 >> 16 = 50 pixels. Lengths of 0 are skipped, since the line would otherwise
        // end on the frame below the box.
        const int64_t scaled = int64_t(double(popularity[i]) / double(highest) * 65536.0);
        const int length = int((scaled * h) >> 16);
        if (length <= 0) continue;
        MoveTo(short(in.left + i), short(in.bottom - 1));
        LineTo(short(in.left + i), short(in.bottom - length));
    }
}

void draw_marker(int marker, bool black) {
    const short x = short(histo_rect.left + marker + 1), y = short(histo_rect.bottom - 9);
    // Three stacked blocks, 1, 3 and 5 pixels wide, form a pointer whose tip starts on the box's
    // bottom line. The black point is filled and the white one outlined.
    const Rect parts[3] = {{y, x, short(y + 2), short(x + 1)},
                           {short(y + 2), short(x - 1), short(y + 5), short(x + 2)},
                           {short(y + 5), short(x - 2), short(y + 8), short(x + 3)}};
    for (const Rect& r : parts) {
        if (black) {
            PaintRect(&r);
        } else {
            EraseRect(&r);
            FrameRect(&r);
        }
    }
}

// The readouts are rewritten when their marker has moved, but the strip is redrawn whole each
// time, because erasing one marker could cut into the other. The white marker comes last and lies
// on top where they overlap.
void draw_markers(DialogRef d) {
    if (marker1 != drawn_marker1) {
        show_point(d, kBlackText, marker1);
        drawn_marker1 = marker1;
    }
    if (marker2 != drawn_marker2) {
        show_point(d, kWhiteText, marker2);
        drawn_marker2 = marker2;
    }
    Rect strip{short(histo_rect.bottom - 8), short(histo_rect.left - 1), histo_rect.bottom, short(histo_rect.right + 1)};
    EraseRect(&strip);
    ForeColor(blackColor);
    draw_marker(marker1, true);
    draw_marker(marker2, false);
}

void equalize_draw_item_proc(DialogRef d, DialogItemIndex item) {
    if (item == kHistogram) {
        draw_histo();
        draw_markers(d);
    }
    // The slider is built after this procedure is installed, so a draw may come while it is still
    // null.
    if (item == kGammaItem && sl_gamma) draw_slider(sl_gamma);
}

void preview() {
    busy_cursor();
    compute_table();
    render_rows(d_layer, transfer_table);
    redraw(d_layer);
    arrow_cursor();
}

void store_points() {
    put16(d_record, kBlack, marker1);
    put16(d_record, kWhite, marker2);
    put32(d_record, kGamma, fixed_gamma);
    put16(d_record, kGammaPos, gammaval);
}

// Shared by Reset and by Cancel on an existing layer. It restores the values, the record and the
// dialog's drawing, but does not render the layer, so both callers do that next. It needs the
// slider and the count block still alive.
void put_back_opening(DialogRef d) {
    marker1 = opening_black;
    marker2 = opening_white;
    fixed_gamma = opening_gamma;
    std::memcpy(popularity, kept_counts, sizeof kept_counts);
    set_slider(sl_gamma, opening_gamma, false);
    // The opening values hold no thumb position, so it is read from the slider once that has been
    // moved.
    gammaval = sl_gamma->indicator_pos;
    store_points();
    SetPortDialogPort(d);
    draw_histo();
    draw_markers(d);
}

// Over the histogram the cross-hair shows where a press will put a marker; elsewhere the arrow.
// Whatever else set the cursor meanwhile (the window, a drag), the next idle puts it right.
DialogRef g_dialog = nullptr;
CursHandle cross_cursor = nullptr;

void show_cross(bool over) {
    // Asks for the cursor actually shown instead of remembering the last one set, so a change made
    // elsewhere is noticed and an unchanged cursor is not set again.
    const bool shown = CurrentCursorImage().standard == crossCursor;
    if (over && !shown && cross_cursor && *cross_cursor)
        SetCursor(*cross_cursor);
    else if (!over && shown)
        arrow_cursor();
}

void equalize_idle(const EventRecord&) {
    if (!g_dialog) return;
    // GetMouse answers in the current port's coordinates, and histo_rect is in the dialog's.
    SetPortDialogPort(g_dialog);
    Point p{0, 0};
    GetMouse(&p);
    show_cross(PtInRect(p, &histo_rect));
}

bool on_press(DialogRef d, Point p) {
    if (sl_gamma && pt_in_slider(p, sl_gamma)) {
        track_slider(sl_gamma, &p);
        // The slider was built on fixed_gamma, so a difference from the record means that the drag
        // moved it; a thumb released at its old value costs no render.
        if (fixed_gamma != get32(d_record, kGamma)) {
            gammaval = sl_gamma->indicator_pos;
            store_points();
            preview();
            d_changed = true;
        }
        return true;
    }
    if (!PtInRect(p, &histo_rect)) return false;
    const Rect in = inner_box();
    const int x0 = p.h - in.left;
    // The nearer marker follows the press, and a tie goes to the white one: with markers at 5 and
    // 15, a press at 10 moves the white.
    const bool black = std::abs(x0 - marker1) < std::abs(x0 - marker2);
    show_cross(true);
    for (;;) {
        SetPortDialogPort(d);
        Point at{0, 0};
        MouseTrackingResult r = 0;
        TrackMouseLocation(nullptr, &at, &r);
        if (r == kMouseTrackingUserCancelled) break;
        const int x = at.h - in.left;
        // The limits keep the points at least one tone apart, as the check in eq_selection also
        // demands: with white at 100, black stops at 99.
        if (black)
            marker1 = SInt16(std::min(std::max(x, 0), marker2 - 1));
        else
            marker2 = SInt16(std::min(std::max(x, marker1 + 1), 255));
        draw_markers(d);
        // The loop does not return to the dialog's event handling during a drag, so the drawing is
        // pushed to the screen here.
        QDFlushPortBuffer(GetDialogPort(d), nullptr);
        if (r == kMouseTrackingMouseUp) break;
    }
    // The layer is rendered once, after the drag, and not for every mouse move.
    if (marker1 != get16(d_record, kBlack) || marker2 != get16(d_record, kWhite)) {
        store_points();
        preview();
    }
    arrow_cursor();
    d_changed = true;
    return true;
}

// 0 keeps the dialog open; 1 and 2 are the ends that eq_selection tests for, accepting and
// cancelling.
int on_item(DialogRef d, short item) {
    switch (item) {
        case kOK: return 1;
        case kReset:
            put_back_opening(d);
            preview();
            d_changed = true;
            return 0;
        case kCancel: return 2;
        default: return 0;
    }
}

// Runs the dialog on the working record and returns whether its settings changed; a cancel is
// reported through error. The record is turned to working order at the start, so each exit after
// that has to turn it back, release the blocks it holds and restore the arrow cursor.
bool eq_selection(void* layer, Handle* working, bool is_new, AIErr* error) {
    *error = kNoErr;
    if (!working || !*working || !**working) {
        *error = kBadParameterErr;
        return false;
    }
    auto* record = reinterpret_cast<UInt8*>(**working);
    swap_packed_equalize(record);
    busy_cursor();
    void* tables = nullptr;
    if (const AIErr e = suites->block->AllocateBlock(1024, &tables)) {
        *error = e;
        swap_packed_equalize(record);
        arrow_cursor();
        return false;
    }
    transfer_table = static_cast<UInt8*>(tables);
    marker1 = get16(record, kBlack);
    marker2 = get16(record, kWhite);
    fixed_gamma = get32(record, kGamma);
    gammaval = get16(record, kGammaPos);
    void* counts = nullptr;
    auto free_all = [&] {
        suites->block->DisposeBlock(tables);
        transfer_table = nullptr;
        suites->block->DisposeBlock(counts);
        popularity = nullptr;
    };
    if (suites->block->AllocateBlock(1024, &counts) != kNoErr || !counts) {
        *error = kOutOfMemoryErr;
        free_all();
        swap_packed_equalize(record);
        arrow_cursor();
        return false;
    }
    popularity = static_cast<uint32_t*>(counts);
    compute_histogram(layer);
    std::memcpy(kept_counts, popularity, sizeof kept_counts);
    // Taken from the record and not from the markers, which compute_histogram may have moved:
    // Reset on a new layer returns to the record's points, not to the proposed ones.
    opening_black = get16(record, kBlack);
    opening_white = get16(record, kWhite);
    opening_gamma = get32(record, kGamma);
    // An existing layer keeps its own points; the proposal serves new layers.
    if (!is_new) {
        marker1 = opening_black;
        marker2 = opening_white;
    }
    // Points no dialog could have set are shown as the full range.
    if (marker1 < 0 || marker2 > 255 || marker1 >= marker2) {
        marker1 = 0;
        marker2 = 255;
    }
    fixed_gamma = std::clamp<Fixed>(fixed_gamma, 0, 0x10000);
    const short left = get16(record, kLeft), top = get16(record, kTop);
    DialogRef d = open_dialog(kind(), is_new, left, top);
    if (!d) {
        *error = kOutOfMemoryErr;
        free_all();
        swap_packed_equalize(record);
        arrow_cursor();
        return false;
    }
    d_layer = layer;
    d_record = record;
    d_changed = false;
    set_user_item(d, kHistogram, equalize_draw_item_proc);
    set_user_item(d, kGammaItem, equalize_draw_item_proc);
    histo_rect = item_box(d, kHistogram);
    Rect g_box = item_box(d, kGammaItem);
    unsigned char title[256] = {0};
    GetIndexString(title, kResource, 2);
    const std::string title_text(reinterpret_cast<const char*>(title + 1), std::min<int>(title[0], 31));
    // Room on the left for the title and on the right for the widest readout.
    apply_slider_space(&g_box, GetDialogWindow(d), short(slider_space_string(title, 3, 9) + 4),
                       slider_space_string(reinterpret_cast<const unsigned char*>("\x06" "100.0%"), 3, 9));
    sl_gamma = make_slider(&g_box, 0, 0x10000, &fixed_gamma, GetDialogWindow(d), nullptr, title_text.c_str(),
                           tenths_percent_report_proc, 256, true);
    // The track length has to be known before the first table is filled, as the thumb's position
    // is measured against it.
    if (sl_gamma && sl_gamma->track_length > 1) gammawidth = sl_gamma->track_length;
    drawn_marker1 = drawn_marker2 = -1;
    gammaval = sl_gamma ? sl_gamma->indicator_pos : 0;
    // Puts the proposed or corrected points and the position on this track into the record, so
    // that later comparisons in on_press start from what is shown.
    store_points();
    compute_table();
    render_rows(layer, transfer_table);
    if (is_new) {
        redraw(layer);
        d_changed = true;
    }
    suites->user->EnterModalMenuState(0);
    arrow_cursor();
    cross_cursor = GetCursor(crossCursor);
    g_dialog = d;
    // The idle hook uses g_dialog, so both are set just before the dialog runs and cleared before
    // it is closed.
    on_idle = equalize_idle;
    const int end = run_dialog(d, on_press, on_item);
    on_idle = nullptr;
    g_dialog = nullptr;
    short now_left = left, now_top = top;
    dialog_position(d, &now_left, &now_top);
    // A moved window is noted in the record on either end, but counts as a change when the dialog
    // is accepted.
    if (now_left != left || now_top != top) {
        put16(record, kLeft, now_left);
        put16(record, kTop, now_top);
        if (end == 1) d_changed = true;
    }
    // Has to come before the slider is disposed and the blocks are freed, because put_back_opening
    // and the render use them.
    if (end == 2 && !is_new) {
        put_back_opening(d);
        compute_table();
        render_rows(layer, transfer_table);
        redraw(layer);
    }
    dispose_slider(sl_gamma);
    sl_gamma = nullptr;
    close_dialog(d);
    free_all();
    // Writes native values, so it has to come before the record is turned back to stored order.
    if (end == 1) store_points();
    swap_packed_equalize(record);
    suites->user->ExitModalMenuState();
    d_layer = nullptr;
    d_record = nullptr;
    if (end == 2) {
        *error = kUserStopErr;
        return false;
    }
    return d_changed;
}

// The leading byte is the length of the text, 24 characters.
const unsigned char kIdentifier[] = "\x18" "ZVT WNL Equalize Floater";

const layer_kind& kind() {
    // Built on the first call, so it does not depend on the order in which the module's globals
    // are initialised.
    static const layer_kind k{"Plugins|Equalize", kIdentifier, kResource, 1, false, true, true, kRecordSize,
                              defaults, swap_packed_equalize, copy_params, table_of, eq_selection};
    return k;
}

AIErr ENTRYPOINT(const char* selector, void* message) { return dispatch(kind(), selector, message); }

class Plugin : public AI_Integrated_Plugin {
public:
    Plugin() : AI_Integrated_Plugin(ENTRYPOINT) {}
    ~Plugin() override = default;
};
// Constructing this global hands ENTRYPOINT to the base class when the module loads.
Plugin plugin;

}  // namespace Equalize
