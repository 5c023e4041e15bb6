// The Brightness and Contrast dynamic layer: the picture beneath it through one tone curve of
// two parameters, previewed live from its dialog's two sliders.
#include <cstring>

#include "core/ToneTables.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/panels/PaletteUtilities.h"
#include "platform/qd/QDRects.h"
#include "plugins/builtin/frame/LayerFrame.h"

namespace BrightnessContrast {

using namespace builtin_layer_frame;

// Runs the picture under a layer through a lookup table made from brightness and contrast. The
// host's requests enter at ENTRYPOINT and go to dispatch with the callbacks listed in kind().
// table_of works from a record alone, while the dialog works on the statics: a slider changes
// brightness or contrast, bc_slider_moved refills transfer_table and the layer is rendered through
// it. bc_options swaps the record to working order in place and swaps it back before each later
// return. The sliders, the table and the dialog pointers are set up and torn down inside that one
// call.
const layer_kind& kind();

// The record: brightness and contrast (16.16), the dialog's last left and top; 12 bytes.
enum : int { kBrightness = 0, kContrast = 4, kLeft = 8, kTop = 10, kRecordSize = 12 };
// 90832 / 65536 is 1.386 in 16.16; both sliders and in_range use the same span.
constexpr Fixed kLimit = 90832;  // about ln 4
enum : short { kOK = 1, kReset = 2, kContrastItem = 3, kBrightnessItem = 4, kPicture = 5, kCancel = 6 };
constexpr short kPictureId = 15230;  // the palette picture, which is also the layer's icon

// The sliders are given the addresses of these two, so a drag changes them directly; on_press
// copies the result into the record once tracking ends.
Fixed brightness = 0, contrast = 0;
// Set only while bc_options runs. It points inside the block, so the block's own start must be
// kept for DisposeBlock.
UInt8* transfer_table = nullptr;  // the master of the four tables' block
slider* sl_contrast = nullptr;
slider* sl_brightness = nullptr;

// The dialog's state.
DialogRef d_dialog = nullptr;
void* d_layer = nullptr;
// Points into the working handle's data, so that data must stay where it is while the dialog is
// open.
UInt8* d_record = nullptr;
// Taken after clamping, so Reset and Cancel return to values the sliders can show.
Fixed opening_brightness = 0, opening_contrast = 0;
bool d_changed = false;

// Swapping twice restores the record, so the same call serves on the way in and on the way out. A
// field added to the record must be added here too.
void swap_packed_bc(UInt8* r) {
    swap32(r + kBrightness);
    swap32(r + kContrast);
    swap16(r + kLeft);
    swap16(r + kTop);
}

void defaults(UInt8* r) {
    const int32_t zero = 0;
    const int16_t hundred = 100;
    std::memcpy(r + kBrightness, &zero, 4);
    std::memcpy(r + kContrast, &zero, 4);
    std::memcpy(r + kLeft, &hundred, 2);
    std::memcpy(r + kTop, &hundred, 2);
}

void copy_params(UInt8* to, const UInt8* from) { std::memcpy(to, from, kRecordSize); }

// The copy through memcpy allows any alignment of the record bytes.
int32_t get32(const UInt8* r, int at) {
    int32_t v;
    std::memcpy(&v, r + at, 4);
    return v;
}
int16_t get16(const UInt8* r, int at) {
    int16_t v;
    std::memcpy(&v, r + at, 2);
    return v;
}
void put32(UInt8* r, int at, int32_t v) { std::memcpy(r + at, &v, 4); }
void put16(UInt8* r, int at, int16_t v) { std::memcpy(r + at, &v, 2); }

// A stored value beyond the range the sliders give is taken at the range's end.
Fixed in_range(Fixed v) { return v < -kLimit ? -kLimit : v > kLimit ? kLimit : v; }

// Clamps what it reads and leaves the record as it was: a stored 100000 acts as 90832. It expects
// working order and uses none of the dialog's statics.
bool table_of(const UInt8* record, UInt8* table) {
    bc_fill_table(table, in_range(get32(record, kBrightness)), in_range(get32(record, kContrast)));
    return true;
}

// The tables follow the statics.
void bc_changeproc() {
    if (transfer_table) bc_fill_table(transfer_table, brightness, contrast);
}

// Used after put_back_opening, which changes the values but not the table, so the table is
// refilled before rendering.
void preview() {
    busy_cursor();
    bc_changeproc();
    render_rows(d_layer, transfer_table);
    redraw(d_layer);
    arrow_cursor();
}

// The sliders' change procedure: every step of a drag or an arrow is previewed on the document
// at once, while the button is still down.
void bc_slider_moved() {
    bc_changeproc();
    if (!d_layer || !d_dialog) return;
    render_rows(d_layer, transfer_table);
    redraw(d_layer);
    // This runs inside track_slider, before control returns to run_dialog, so the dialog's waiting
    // updates are drawn here.
    draw_waiting_updates(d_dialog);
}

// The items get this procedure before their sliders are made, hence the tests for null.
void bc_draw_item_proc(DialogRef d, DialogItemIndex item) {
    if (item == kContrastItem && sl_contrast) draw_slider(sl_contrast);
    if (item == kBrightnessItem && sl_brightness) draw_slider(sl_brightness);
    if (item == kPicture && d) {
        const Rect r = item_box(d, kPicture);
        DrawPikt(kPictureId, r, r, GetDialogWindow(d));
    }
}

// Brings the statics, the record and both sliders back in step. It renders nothing, and it needs
// d_record and the sliders still alive.
void put_back_opening() {
    brightness = opening_brightness;
    contrast = opening_contrast;
    put32(d_record, kBrightness, brightness);
    put32(d_record, kContrast, contrast);
    set_slider(sl_contrast, contrast, false);
    set_slider(sl_brightness, brightness, false);
}

bool on_press(DialogRef, Point p) {
    slider* hit = sl_contrast && pt_in_slider(p, sl_contrast)     ? sl_contrast
                  : sl_brightness && pt_in_slider(p, sl_brightness) ? sl_brightness
                                                                    : nullptr;
    if (!hit) return false;
    track_slider(hit, &p);
    const int at = hit == sl_contrast ? kContrast : kBrightness;
    const Fixed now = hit == sl_contrast ? contrast : brightness;
    // The drag was previewed as it went.
    if (now != get32(d_record, at)) {
        // A press that ends on the value already stored leaves both the record and d_changed
        // alone.
        put32(d_record, at, now);
        d_changed = true;
    }
    return true;
}

short d_left = 100, d_top = 100;

// Returns 0 to keep the dialog going, 1 for OK and 2 for Cancel; bc_options tests these numbers
// after run_dialog.
int on_item(DialogRef d, short item) {
    switch (item) {
        case kOK: return 1;
        case kReset:
            put_back_opening();
            preview();
            d_changed = true;
            return 0;
        case kCancel:
            put_back_opening();
            preview();
            (void)d;
            return 2;
        default: return 0;
    }
}

bool bc_options(void* layer, Handle* working, bool is_new, AIErr* error) {
    *error = kNoErr;
    if (!working || !*working || !**working) {
        *error = kBadParameterErr;
        return false;
    }
    auto* record = reinterpret_cast<UInt8*>(**working);
    // From here on each return must swap the record back, or the host would be left with it in
    // working order.
    swap_packed_bc(record);
    busy_cursor();
    void* block = nullptr;
    if (suites->block->AllocateBlock(1024, &block) != kNoErr || !block) {
        *error = kCantErr;
        swap_packed_bc(record);
        arrow_cursor();
        return false;
    }
    // The 1024 bytes hold four tables of 256; 768 is 3 x 256, the start of the fourth.
    transfer_table = static_cast<UInt8*>(block) + 768;
    brightness = in_range(get32(record, kBrightness));
    contrast = in_range(get32(record, kContrast));
    bc_changeproc();
    opening_brightness = brightness;
    opening_contrast = contrast;
    d_layer = layer;
    d_record = record;
    d_changed = false;
    const short left = get16(record, kLeft), top = get16(record, kTop);
    DialogRef d = open_dialog(kind(), is_new, left, top);
    // Clearing transfer_table makes a later bc_changeproc do nothing instead of writing into a
    // freed block.
    auto free_tables = [&] {
        suites->block->DisposeBlock(block);
        transfer_table = nullptr;
    };
    if (!d) {
        *error = kOutOfMemoryErr;
        free_tables();
        swap_packed_bc(record);
        arrow_cursor();
        return false;
    }
    d_dialog = d;
    set_user_item(d, kContrastItem, bc_draw_item_proc);
    set_user_item(d, kBrightnessItem, bc_draw_item_proc);
    set_user_item(d, kPicture, bc_draw_item_proc);
    Rect c = item_box(d, kContrastItem), b = item_box(d, kBrightnessItem);
    InsetRect(&c, 1, 1);
    InsetRect(&b, 1, 1);
    // The step 65536 / 50 is 1310, about 0.02 in 16.16.
    sl_contrast = make_slider(&c, -kLimit, kLimit, &contrast, GetDialogWindow(d), bc_slider_moved,
                              nullptr, nullptr, 65536 / 50, false);
    sl_brightness = make_slider(&b, -kLimit, kLimit, &brightness, GetDialogWindow(d),
                                bc_slider_moved, nullptr, nullptr, 65536 / 50, false);
    // A new layer is rendered with its opening values before the first slider moves; an existing
    // one is not rendered again here.
    if (is_new) {
        render_rows(layer, transfer_table);
        redraw(layer);
    }
    arrow_cursor();
    suites->user->EnterModalMenuState(0);
    const int end = run_dialog(d, on_press, on_item);
    dialog_position(d, &d_left, &d_top);
    // A moved dialog writes its position to the record however it ended, but counts as a change
    // only after OK.
    if (d_left != left || d_top != top) {
        put16(record, kLeft, d_left);
        put16(record, kTop, d_top);
        if (end == 1) d_changed = true;
    }
    // Must come before the sliders are disposed of, because put_back_opening sets them.
    if (end == 2) {
        put_back_opening();
        bc_changeproc();
        render_rows(layer, transfer_table);
        redraw(layer);
    }
    dispose_slider(sl_contrast);
    dispose_slider(sl_brightness);
    sl_contrast = sl_brightness = nullptr;
    d_dialog = nullptr;
    close_dialog(d);
    free_tables();
    swap_packed_bc(record);
    suites->user->ExitModalMenuState();
    d_layer = nullptr;
    d_record = nullptr;
    if (end == 2) {
        *error = kUserStopErr;
        return false;
    }
    // True only when a value or the position was marked as changed; Cancel has already returned
    // false with kUserStopErr.
    return d_changed;
}

// A length byte comes first: 0x1f is 31, the number of characters after it.
const unsigned char kIdentifier[] = "\x1f" "ZVT WNL Brightness and Contrast";

const layer_kind& kind() {
    static const layer_kind k{"Plugins|Brightness_and_Contrast",
                              kIdentifier,
                              15230,
                              2,
                              true,
                              false,
                              false,
                              kRecordSize,
                              defaults,
                              swap_packed_bc,
                              copy_params,
                              table_of,
                              bc_options};
    return k;
}

AIErr ENTRYPOINT(const char* selector, void* message) { return dispatch(kind(), selector, message); }

class Plugin : public AI_Integrated_Plugin {
public:
    Plugin() : AI_Integrated_Plugin(ENTRYPOINT) {}
    ~Plugin() override = default;
};
Plugin plugin;

}  // namespace BrightnessContrast
