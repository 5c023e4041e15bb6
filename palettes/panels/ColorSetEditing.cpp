/*
 * Edits the current colour set: storing, picking, renaming, deleting and sorting its entries, and
 * changing how they are laid out. Edits that keep each record's size write into the set's handle,
 * while renaming and deleting copy the entries out and rebuild the whole set. After a change the
 * list's category is notified and the set is marked changed, so that the palette redraws. Storing
 * a colour is also written as a script token, which the handler here turns to text and back and
 * plays. The selected entry, the list's area and the sizes of hidden parts are shared state at
 * file scope.
 */
#include "palettes/panels/ColorSetEditing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/legacy/LegacyOperations.h"
#include "core/KVUtils.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/ColorSets.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/core/MacMemory.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/TokenWriter.h"

namespace {

constexpr short kRenameDialog = 115;
constexpr short kSquareStoreToken = 133, kSquareStoreParameter = 70;
constexpr SInt32 kSquareStoreLength = 10;  // the header and the 16-bit index
// The brush's hue, saturation and value variability controls.
constexpr short kVariabilityCategories[3] = {149, 150, 151};

void write_square_store(session_channel* c, short index) {
    const token_writer w{c};
    w.header(kSquareStoreToken, kSquareStoreLength);
    w.s16(index);
}

// The index is read only from a token of exactly the length write_square_store gives it.
bool read_square_store(session_channel* c, token_header* h, short* index) {
    if (!h || h->length != kSquareStoreLength) return token_has_data(nullptr, 0);
    return session_get_bytes(c, reinterpret_cast<char*>(index), 2, kElementShorts) == 0;
}
constexpr short kDefaultTextHeight = 14;

// An index into the set, -1 when nothing is selected; callers get it by reference and may set it
// directly.
SInt32 gSelected = -1;
ColorSetListArea gArea;
// What set_shown puts aside on hiding. One pair serves whatever set is current; a text height of 0
// means none has been kept yet.
SInt16 gOldTextHeight = 0, gOldSpacing = 1;

bool have_set() { return current_color_set() && *current_color_set(); }

// True means the edit must stop, and the user has been told. Callers test it after their other
// conditions, so that a call with a bad index raises no alert.
bool refuse_locked() {
    if (!color_set_locked()) return false;
    color_set_locked_alert();
    return true;
}

// To 16.16 fixed point, rounded for values from 0 up: 0.25 gives 16384, and 0.3 gives 19660.8,
// stored as 19661.
SInt32 to_fixed(float v) { return SInt32(v * 65536 + 0.5f); }

// After a layout change: the field's category, the palette from the top, the set changed.
void layout_changed(short category) {
    notify_color_set(category);
    // A row number kept from the old layout would point at other entries in the new one.
    color_set_row_scroll() = 0;
    notify_color_set(kColorSetListCategory);
    set_color_set_changed();
}

}  // namespace

SInt32& color_set_selected_entry() { return gSelected; }
ColorSetListArea& color_set_list_area() { return gArea; }

short color_set_swatches_per_row() {
    const ColorSetLayout& l = color_set_layout();
    // With a text height above 5 the set is a list of names, one to a row. The other two tests
    // avoid a division by zero and cover an area not yet measured. Otherwise an area 200 wide with
    // swatches of 16 holds 12 in a row, the remainder being dropped.
    if (l.textheight > 5 || l.width < 1 || gArea.width < 1) return 1;
    return short(std::max(1, gArea.width / l.width));
}

// Does not look at the lock; that is left to the caller, since scripts may store into a locked
// set.
bool store_color_in_color_set(SInt16 index, UInt32 colour, const float variability[3]) {
    Handle h = current_color_set();
    // Besides the index, the handle's real size is checked, so that the copy below stays inside
    // the block.
    if (!have_set() || index < 0 || index >= colors_in_current_set() ||
        GetHandleSize(h) < kColorSetRecordSize * (index + 1L))
        return false;
    // Changing a copy of the whole record keeps its other fields, such as its order, as they were.
    set_color e = color_set_entry(index);
    e.color = colour & 0x00FFFFFF;
    e.hue_var = to_fixed(variability[0]);
    e.sat_var = to_fixed(variability[1]);
    e.val_var = to_fixed(variability[2]);
    std::memcpy(*h + kColorSetRecordSize * index, &e, sizeof e);
    notify_color_set(kColorSetListCategory);
    set_color_set_changed();
    return true;
}

// Replaces the entry at index with the brush's colour and variability; the set does not grow. A
// locked set is refused without an alert.
bool add_color_to_color_set_index(SInt16 index, bool check_lock) {
    if (check_lock && color_set_locked()) return false;
    const float v[3] = {bdef.h_jitter, bdef.s_jitter, bdef.v_jitter};
    if (!store_color_in_color_set(index, brush_primary_color(), v)) return false;
    // Recorded only after the store succeeded. The token holds the index alone, so playing it
    // stores whatever colour the brush has at that moment.
    write_square_store(nullptr, index);
    return true;
}

// One procedure serves each script mode: it registers the keyword and token, converts between text
// and token, plays the token and lists its one parameter. Modes it does not handle report success.
bool proc_color_set_square_store(short mode, session_channel* c, token_header* h, char** text, bool) {
    short index = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("color_set_square_store", proc_color_set_square_store);
            register_token(kSquareStoreToken, proc_color_set_square_store, 1);
            return true;
        case kScriptTextToToken:
            // Any index a set can hold, so that every recorded store reads back from its text.
            if (!text || !kw_short_in(text, "index", &index, 0, kMaxColorSetSwatches - 1) || !assure_eol(text))
                return false;
            write_square_store(c, index);
            return true;
        case kScriptTokenToText: {
            if (!read_square_store(c, h, &index)) return false;
            char line[64];
            std::snprintf(line, sizeof line, "color_set_square_store index %d\n", int(index));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            // No lock applies to a script; an index outside the set changes nothing.
            if (!read_square_store(c, h, &index)) return false;
            // The result is ignored, so a set with fewer entries than the script expects does not
            // stop playback.
            add_color_to_color_set_index(index, false);
            return true;
        case kScriptListElements:
            if (!h || h->length != kSquareStoreLength) return false;
            // The offset is taken before the index's two bytes are consumed, while the channel
            // still stands at them.
            add_sl_short(kSquareStoreParameter, get_session_offset(c), 0, 10000);
            return session_get_bytes(c, nullptr, 2, kElementShorts) == 0;
        default:
            return true;
    }
}

// The reverse of a store: the entry's colour becomes the active colour and its three variabilities
// go to the brush.
bool pick_color_set_entry(SInt16 index) {
    if (!have_set() || index < 0 || index >= colors_in_current_set()) return false;
    const set_color e = color_set_entry(index);
    set_color_rgb(e.color, false);
    const SInt32 v[3] = {e.hue_var, e.sat_var, e.val_var};
    float* fields[3] = {&bdef.h_jitter, &bdef.s_jitter, &bdef.v_jitter};
    for (int k = 0; k < 3; ++k) {
        *fields[k] = float(v[k]) / 65536.0f;
        // Each control is told its new value in fixed point again: a stored 16384 becomes 0.25 in
        // the brush and is sent as 16384.
        update_fixed_dispatcher(kVariabilityCategories[k], Fixed(double(*fields[k]) * 65536 + 0.5), true);
    }
    return true;
}

bool rename_color_set_entry(SInt16 index, const std::string& name) {
    if (!have_set() || index < 0 || index >= colors_in_current_set() || refuse_locked()) return false;
    std::vector<ParsedColorSet::Entry> entries = color_set_entries();
    // The entries copied out do not carry their order numbers, so these travel in a parallel
    // vector; without them the rebuilt set could not be sorted back into its own order.
    std::vector<SInt32> orders(entries.size(), 0);
    for (size_t i = 0; i < entries.size(); ++i) orders[i] = color_set_entry(SInt16(i)).order;
    std::string cut = name.substr(0, std::min(name.size(), kMaxColorSetName));
    // Cut at the first zero byte as well as at the length limit, so a name of "ab", a zero and
    // "cd" is kept as "ab".
    cut.resize(std::strlen(cut.c_str()));
    entries[size_t(index)].name = cut;
    if (!rebuild_color_set(entries, orders)) {
        color_set_memory_alert();
        return false;
    }
    notify_color_set(kColorSetListCategory);
    set_color_set_changed();
    return true;
}

namespace {

Handle item_handle(DialogRef d, short item) {
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, item, &type, &h, &box);
    return h;
}

}  // namespace

void set_color_name(SInt16 index) {
    // The lock is tested before the dialog opens, so the user does not type a name that would then
    // be refused.
    if (!have_set() || index < 0 || index >= colors_in_current_set() || refuse_locked()) return;
    DialogRef d = GetNewDialog(kRenameDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return;
    const std::string now = color_set_name(index);
    Str255 text;
    // A Pascal string: the length byte comes first and can count no more than 255 characters.
    text[0] = UInt8(std::min<size_t>(now.size(), 255));
    std::memcpy(text + 1, now.data(), text[0]);
    if (Handle h = item_handle(d, 3)) SetDialogItemText(h, text);
    SelectDialogItemText(d, 3, 0, 32767);
    SetDialogDefaultItem(d, 1);
    SetDialogCancelItem(d, 2);
    ShowWindow(GetDialogWindow(d));
    DialogItemIndex hit = 0;
    while (hit != 1 && hit != 2) ModalDialog(nullptr, &hit);
    // If the field's handle cannot be had, the name reads as empty instead of keeping the old
    // text.
    text[0] = 0;
    if (Handle h = item_handle(d, 3)) GetDialogItemText(h, text);
    DisposeDialog(d);
    // Made from the length byte, as a Pascal string has no closing zero.
    if (hit == 1) rename_color_set_entry(index, std::string(reinterpret_cast<const char*>(text + 1), text[0]));
}

bool delete_color_from_color_set() {
    if (!have_set() || colors_in_current_set() < 1 || refuse_locked()) return false;
    const SInt32 index = gSelected;
    // The confirmation comes last, so the user is asked only about a deletion that can go ahead.
    if (index < 0 || index >= colors_in_current_set() || !color_set_delete_confirmed()) return false;
    std::vector<ParsedColorSet::Entry> entries = color_set_entries();
    std::vector<SInt32> orders(entries.size(), 0);
    for (size_t i = 0; i < entries.size(); ++i) orders[i] = color_set_entry(SInt16(i)).order;
    entries.erase(entries.begin() + index);
    // Both vectors lose the same position, or each later entry would take its neighbour's order.
    orders.erase(orders.begin() + index);
    if (!rebuild_color_set(entries, orders)) return false;
    gSelected = -1;
    color_set_row_scroll() = 0;
    // ShowEntry is used here for its scrolling: deleting entry 5 brings entry 4 into view. It also
    // selects that entry, which is why the selection is cleared again after it.
    if (index > 0) ShowEntry(SInt16(index - 1));
    gSelected = -1;
    notify_color_set(kColorSetListCategory);
    set_color_set_changed();
    return true;
}

// field picks rows, columns, height or width (0 to 3), and step halves, decrements, doubles or
// increments (0 to 3); layout_step relies on this numbering.
bool step_color_set_layout(int field, int step) {
    if (!have_set() || field < 0 || field > 3 || step < 0 || step > 3 || refuse_locked()) return false;
    // A copy, so a step refused further down leaves the set as it was.
    ColorSetLayout l = color_set_layout();
    SInt16* value = field == 0 ? &l.rows : field == 1 ? &l.cols : field == 2 ? &l.height : &l.width;
    const SInt16 most = field < 2 ? kMaxColorSetRowsOrColumns : kMaxColorSetSwatchSize;
    const SInt16 before = *value;
    switch (step) {
        // Integer halving with a floor of 1: 5 becomes 2, and 1 stays 1.
        case 0: *value = SInt16(std::max(1, *value / 2)); break;
        case 1: *value = SInt16(std::max(1, *value - 1)); break;
        // Tested against half the limit before doubling, so the result cannot pass the limit or
        // overflow 16 bits.
        case 2: *value = *value < most / 2 ? SInt16(*value * 2) : most; break;
        default: *value = *value < most ? SInt16(*value + 1) : most; break;
    }
    // At a limit already: nothing is redrawn and the set is not marked changed.
    if (*value == before) return false;
    // The grid keeps room for every swatch.
    if (field < 2 && long(l.rows) * l.cols > kMaxColorSetSwatches) return false;
    set_color_set_layout(l);
    static const short kCategory[4] = {kColorSetRowsCategory, kColorSetColumnsCategory, kColorSetHeightCategory,
                                       kColorSetWidthCategory};
    layout_changed(kCategory[field]);
    return true;
}

bool colorset_name_shown() { return color_set_layout().textheight != 0; }
bool colorset_grid_shown() { return color_set_layout().spacing != 0; }

namespace {
// Names or grid shown or hidden: the field keeps its last shown value aside while hidden.
bool set_shown(bool show, SInt16 ColorSetLayout::*field, SInt16* kept, SInt16 fallback, short category) {
    if (!have_set()) return false;
    if (color_set_locked()) {
        // The switch goes back to what the set shows.
        notify_color_set(category);
        color_set_locked_alert();
        return false;
    }
    ColorSetLayout l = color_set_layout();
    // Already in the wanted state, which counts as success. It also keeps a second hide from
    // overwriting the kept size with 0.
    if (show == (l.*field != 0)) return true;
    if (show) {
        // Names hidden at height 12 come back at 12; when none were hidden before, the fallback is
        // used, 14 for names and 1 for the grid.
        l.*field = *kept > 0 ? *kept : fallback;
    } else {
        *kept = l.*field;
        l.*field = 0;
    }
    set_color_set_layout(l);
    layout_changed(category);
    return true;
}
}  // namespace

bool set_cs_text(bool show) {
    return set_shown(show, &ColorSetLayout::textheight, &gOldTextHeight, kDefaultTextHeight, kColorSetTextCategory);
}

bool set_cs_spacing(bool show) {
    return set_shown(show, &ColorSetLayout::spacing, &gOldSpacing, 1, kColorSetGridCategory);
}

void colorset_set_swatch_size(short width, short height) {
    ColorSetLayout l = color_set_layout();
    l.width = SInt16(std::clamp<int>(width, 1, kMaxColorSetSwatchSize));
    l.height = SInt16(std::clamp<int>(height, 1, kMaxColorSetSwatchSize));
    set_color_set_layout(l);
    // Two fields change, so the width's category is notified here and the height's by
    // layout_changed, which resets the scroll and marks the set once for both.
    notify_color_set(kColorSetWidthCategory);
    layout_changed(kColorSetHeightCategory);
}

namespace {

struct SortKeys {
    int hue, saturation, value, luminance;
};
// Hue, saturation and the third byte of the colour's HLS word.
SortKeys keys_of(const set_color& e) {
    const UInt32 hsv = rgb2hsv(e.color);
    const int r = int((e.color >> 16) & 0xFF), g = int((e.color >> 8) & 0xFF), b = int(e.color & 0xFF);
    // The weights add up to 100 and the sum is not divided, which keeps it whole: white gives
    // 25500 and pure green 59 * 255 = 15045. Only comparisons use it.
    return {int((hsv >> 24) & 0xFF), int((hsv >> 16) & 0xFF), int((hsv >> 8) & 0xFF), 30 * r + 59 * g + 11 * b};
}

// The comparison procedure receives just two records, so sort_colors leaves the sort type here
// before it calls quicksort.
short gSortBy = 0;

// Whether a's keys come after b's, first key first.
bool after(std::initializer_list<std::pair<int, int>> keys) {
    // A later pair counts only when the earlier ones are equal: (5, 5), (9, 7) gives true from the
    // second pair. Equal throughout gives false, so neither record comes after the other.
    for (const auto& k : keys)
        if (k.first != k.second) return k.first > k.second;
    return false;
}

bool sort_greater(void* pa, void* pb) {
    set_color a, b;
    std::memcpy(&a, pa, sizeof a);
    std::memcpy(&b, pb, sizeof b);
    // Type 0 goes back to the set's own order, ascending, compared as 16-bit numbers.
    if (gSortBy == 0) return SInt16(b.order) < SInt16(a.order);
    const SortKeys x = keys_of(a), y = keys_of(b);
    switch (gSortBy) {
        case 1: return after({{x.hue, y.hue}, {x.luminance, y.luminance}, {x.value, y.value}});
        case 2: return after({{x.luminance, y.luminance}, {x.hue, y.hue}, {x.saturation, y.saturation}});
        case 3: return after({{x.saturation, y.saturation}, {x.hue, y.hue}, {x.luminance, y.luminance}});
        // An unknown type finds no record greater than another.
        default: return false;
    }
}

}  // namespace

bool sort_colors(short type) {
    if (!have_set()) return false;
    if (color_set_locked()) {
        // The control is redrawn from the set's unchanged sort type, so it does not go on showing
        // the refused choice.
        notify_color_set(kColorSetSortCategory);
        color_set_locked_alert();
        return false;
    }
    set_color_set_sort_type(type);
    notify_color_set(kColorSetSortCategory);
    const SInt16 n = colors_in_current_set();
    Handle h = current_color_set();
    // Sorting works on the raw block, so the handle must really hold n whole records.
    if (n > 1 && GetHandleSize(h) >= kColorSetRecordSize * long(n)) {
        gSortBy = type;
        // The records move; their names stay in the pool where the records point.
        quicksort(*h, UInt32(n), SInt16(kColorSetRecordSize), sort_greater);
    }
    notify_color_set(kColorSetListCategory);
    set_color_set_changed();
    return true;
}

// Selects the entry and scrolls no further than needed to show its row; an index outside the set
// changes nothing.
void ShowEntry(SInt16 index) {
    if (index < 0 || index >= colors_in_current_set()) return;
    gSelected = index;
    const ColorSetLayout& l = color_set_layout();
    // The threshold must agree with color_set_swatches_per_row: above 5 the rows are lines of
    // names 16 high, otherwise they are as high as a swatch.
    const short h = short(l.textheight > 5 ? 16 : std::max<SInt16>(l.height, 1));
    const short row = short(index / color_set_swatches_per_row());
    // At least one row, even when the area is lower than a row or not yet measured. An area 100
    // high with rows of 16 shows 6; going to row 9 from the top then sets the scroll to 9 - 6 + 1
    // = 4, so rows 4 to 9 are in view.
    const short shown = short(std::max(1, gArea.height / h));
    SInt16& scroll = color_set_row_scroll();
    if (row < scroll)
        scroll = row;
    else if (row >= scroll + shown)
        scroll = short(row - shown + 1);
    notify_color_set(kColorSetListCategory);
}

namespace {
template <int N>
void layout_step() {
    // N counts through the name table by fours: 6 is field 1, step 2, which is "double_cs_cols".
    // Reordering the names without the numbering in step_color_set_layout would tie commands to
    // the wrong steps.
    step_color_set_layout(N / 4, N % 4);
}
// A separate function is made for each N, because an operation is installed as a plain function
// without arguments to tell the sixteen apart.
template <int... N>
void install_layout_steps(std::integer_sequence<int, N...>) {
    // Rows, columns, height, width; each halved, decremented, doubled, incremented.
    static const char* const kNames[] = {
        "halve_cs_rows",   "decrement_cs_rows",   "double_cs_rows",   "increment_cs_rows",
        "halve_cs_cols",   "decrement_cs_cols",   "double_cs_cols",   "increment_cs_cols",
        "halve_cs_height", "decrement_cs_height", "double_cs_height", "increment_cs_height",
        "halve_cs_width",  "decrement_cs_width",  "double_cs_width",  "increment_cs_width",
    };
    (install_operation(kNames[N], &layout_step<N>), ...);
}
}  // namespace

void install_color_set_editing() {
    // Sixteen is four fields by four steps and must equal the number of names in the table.
    install_layout_steps(std::make_integer_sequence<int, 16>());
    install_operation("set_cs_text", +[](bool show) { set_cs_text(show); });
    install_operation("set_cs_spacing", +[](bool show) { set_cs_spacing(show); });
    install_operation("colorset_toggle_name", +[] { set_cs_text(!colorset_name_shown()); });
    // What the menu's check marks of the two switches read.
    install_operation("colorset_name_shown", colorset_name_shown);
    install_operation("colorset_grid_shown", colorset_grid_shown);
    install_operation("colorset_toggle_grid", +[] { set_cs_spacing(!colorset_grid_shown()); });
    install_operation("colorset_set_swatch_size", +[](short w, short h) { colorset_set_swatch_size(w, h); });
    install_operation("sort_colors", +[](short type) { sort_colors(type); });
    install_operation("delete_color_from_color_set", +[] { delete_color_from_color_set(); });
    // Static, so the array is still there after this function returns.
    static const script_handler handlers[] = {proc_color_set_square_store};
    add_script_handlers(handlers, 1);
}
