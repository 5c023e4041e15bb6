// The Posterize dynamic layer: the picture beneath it reduced to a number of levels a channel,
// the number typed into a small dialog that previews every accepted value.
#include <algorithm>
#include <cstring>

#include "core/ToneTables.h"
#include "plugins/builtin/frame/LayerFrame.h"

namespace Posterize {

using namespace builtin_layer_frame;

// Declared ahead because posterize_options opens its dialog with kind(), while kind() in turn
// stores a pointer to posterize_options.
const layer_kind& kind();

// The record: the level count, 16-bit; 2 bytes.
enum : int { kLevels = 0, kRecordSize = 2 };
enum : short { kOK = 1, kCancel = 2, kLevelsText = 3 };
constexpr short kLowest = 2, kHighest = 128, kDefault = 8;

// The record is plain bytes, so the count is copied out with memcpy, which asks nothing of its
// alignment; put_levels writes it the same way.
int16_t get_levels(const UInt8* r) {
    int16_t v;
    std::memcpy(&v, r + kLevels, 2);
    return v;
}
void put_levels(UInt8* r, int16_t v) { std::memcpy(r + kLevels, &v, 2); }

// Swapping twice restores the bytes. posterize_options relies on this: it swaps once on entry and
// once more before each later return, so the handle leaves in the order it came.
void swap_packed_posterize(UInt8* r) { swap16(r + kLevels); }
void defaults(UInt8* r) { put_levels(r, kDefault); }
void copy_params(UInt8* to, const UInt8* from) { std::memcpy(to, from, kRecordSize); }

// A count the dialog never stores (read from a document) is taken within its range: the table
// divides by the count less one.
short in_range(int levels) { return short(std::clamp(levels, int(kLowest), int(kHighest))); }

bool table_of(const UInt8* record, UInt8* table) {
    posterize_fill_table(table, in_range(get_levels(record)));
    return true;
}

void render_levels(void* layer, short levels) {
    UInt8 table[256];
    posterize_fill_table(table, in_range(levels));
    render_rows(layer, table);
}

// on_item receives only the dialog and the item, so the layer and record reach it through these
// two. They are set just before the dialog runs and cleared after it, and the record is in native
// byte order meanwhile.
void* d_layer = nullptr;
UInt8* d_record = nullptr;

// A result of 0 keeps the dialog open; 1 accepts and 2 cancels, and posterize_options tests for 2.
int on_item(DialogRef d, short item) {
    switch (item) {
        case kOK: return 1;
        case kCancel: return 2;
        case kLevelsText: {
            const long n = item_number(d, kLevelsText);
            // A number out of range only disables OK; the record and picture keep the last
            // accepted value. Typing 16 passes through 1, which is refused, then 16, which is
            // stored and drawn.
            const bool sound = n >= kLowest && n <= kHighest;
            enable_item(d, kOK, sound);
            if (sound && n != get_levels(d_record)) {
                put_levels(d_record, int16_t(n));
                render_levels(d_layer, short(n));
                redraw(d_layer);
            }
            return 0;
        }
        default: return 0;
    }
}

// Returns true only when the count was changed and accepted. Cancelling returns false with
// kUserStopErr, and a missing handle or dialog gives kOutOfMemoryErr.
bool posterize_options(void* layer, Handle* working, bool is_new, AIErr* error) {
    *error = kNoErr;
    if (!working || !*working || !**working) {
        *error = kOutOfMemoryErr;
        return false;
    }
    auto* record = reinterpret_cast<UInt8*>(**working);
    swap_packed_posterize(record);
    // The clamped count is what the field shows, what Cancel restores and what the final
    // comparison uses. A stored 200 opens as 128, and OK without an edit reports no change.
    const short opening = in_range(get_levels(record));
    put_levels(record, opening);
    DialogRef d = open_dialog(kind(), true, 0, 0);
    if (!d) {
        *error = kOutOfMemoryErr;
        swap_packed_posterize(record);
        return false;
    }
    d_layer = layer;
    d_record = record;
    if (is_new) {
        render_levels(layer, opening);
        redraw(layer);
    }
    suites->user->EnterModalMenuState(0);
    set_item_number(d, kLevelsText, opening);
    SelectDialogItemText(d, kLevelsText, 0, 32767);
    const int end = run_dialog(d, nullptr, on_item);
    close_dialog(d);
    // The preview has been writing to the record, so Cancel must put the opening count back before
    // the render below, or the layer would keep the last previewed levels.
    if (end == 2) put_levels(record, opening);
    render_levels(layer, get_levels(record));
    suites->user->ExitModalMenuState();
    d_layer = nullptr;
    d_record = nullptr;
    if (end == 2) {
        redraw(layer);
        swap_packed_posterize(record);
        *error = kUserStopErr;
        return false;
    }
    const bool changed = get_levels(record) != opening;
    swap_packed_posterize(record);
    return changed;
}

// A Pascal string: the leading byte 0x19 is the length, 25 characters, and must follow any change
// to the text.
const unsigned char kIdentifier[] = "\x19" "ZVT WNL Posterize Floater";

const layer_kind& kind() {
    static const layer_kind k{"Plugins|Posterize", kIdentifier, 15340, 1, false, true, true, kRecordSize,
                              defaults, swap_packed_posterize, copy_params, table_of, posterize_options};
    return k;
}

AIErr ENTRYPOINT(const char* selector, void* message) { return dispatch(kind(), selector, message); }

class Plugin : public AI_Integrated_Plugin {
public:
    Plugin() : AI_Integrated_Plugin(ENTRYPOINT) {}
    ~Plugin() override = default;
};
Plugin plugin;

}  // namespace Posterize
