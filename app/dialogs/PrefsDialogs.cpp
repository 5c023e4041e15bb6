/*
 * Runs the preferences pages as a chain of modal dialogs over working copies of the settings.
 * activate_prefs_dialog reads the copies, then calls page after page; each page returns the number
 * of the next one, kPrefsApply or kPrefsCancel, and only apply reaches the write calls. The pages
 * here start with open_page, fill their controls, call show_page, loop on ModalDialog and end in
 * close_page, which remembers the window's corner for the next page. Some choices also act on live
 * state at once, such as the cursor table and the window background.
 */
#include "app/dialogs/PrefsDialogs.h"
#include "app/dialogs/PrefsPages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/dialogs/Alerts.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/dialogs/NumericFields.h"
#include "app/dialogs/ShapePrefsDialog.h"
#include "app/dialogs/ShortcutKeysPage.h"
#include "commands/legacy/FunctionKeys.h"
#include "app/resources/IndexStrings.h"
#include "app/workspace/PreferenceRecords.h"
#include "brushes/library/ComputedBrushControls.h"
#include "commands/menus/MenuUpdate.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/DisplayBuffers.h"
#include "document/undo/UndoStore.h"
#include "palettes/classic/LegacyPopup.h"
#include "palettes/classic/LegacySlider.h"
#include "LumivarRIPLib/Source/ColorConversions.h"
#include "tools/stroke/BrushTracking.h"
#include "tools/stroke/PointSpooler.h"
#include "platform/ui/MacWindows.h"
#include "palettes/panels/ShapeDialogs.h"
#include "platform/color/ColorPicker.h"
#include "platform/core/MacMemory.h"
#include "platform/files/Volumes.h"
#include "platform/qd/Cursors.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDText.h"
#include "platform/core/Ticks.h"
#include "platform/resources/Resources.h"
#include "platform/system/Sound.h"
#include "platform/ui/Controls.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditWindow.h"

// The corner the pages share: close_page stores it and open_page applies it, so a page appears
// where the one before it stood. It has to be set by set_topleft_position before the first page
// opens.
short g_tX = 0, g_tY = 0;

namespace {

constexpr OSType kPalettesType = FOUR_CHAR_CODE("PSTS");
constexpr UInt32 kDefaultBackground = 0x606060;
constexpr short kGeneralAlert = 217;
constexpr short kBackgroundPrompt = 537;
constexpr short kMaxUndoLevels = 32;

// The painting cursors of each brush cursor type, in the order entries 0, 2, 3, ... 8 take them.
struct CursorRow {
    short type;
    short ids[8];
};
constexpr CursorRow kCursorRows[] = {
    {2, {253, 254, 253, 254, 253, 254, 253, 254}},
    {3, {252, 252, 252, 252, 252, 252, 252, 252}},
    {4, {228, 232, 230, 235, 229, 234, 231, 233}},
    {5, {236, 240, 238, 243, 237, 242, 239, 241}},
    {6, {244, 248, 246, 251, 245, 250, 247, 249}},
    {7, {213, 213, 213, 213, 213, 213, 213, 213}},
};
constexpr short kDefaultCursors[8] = {128, 132, 130, 135, 129, 134, 131, 133};

// Cuts the text to size - 1 characters, so that with the length byte it fills at most `size`
// bytes. A size above 256 would let the length byte wrap. No terminating zero is written.
void to_pascal(unsigned char* out, size_t size, const char* text) {
    const size_t n = std::min(std::strlen(text), size - 1);
    out[0] = UInt8(n);
    std::memcpy(out + 1, text, n);
}

std::string from_pascal(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// The opposite of to_pascal: fills a fixed C field. Clearing it first removes the tail of a longer
// former name, and copying at most size - 1 characters keeps a terminating zero.
void store_name(char* field, size_t size, const unsigned char* name) {
    std::memset(field, 0, size);
    std::memcpy(field, name + 1, std::min<size_t>(name[0], size - 1));
}

// A page's dialog, centred unshown, then at the remembered corner, its separator lines drawn;
// null when it cannot be had.
RGBColor rgb_of(UInt32 c) {
    // Multiplying by 257 repeats the byte in both halves: 0x60 becomes 0x6060 and 0xFF becomes
    // 0xFFFF. packed takes the high half, so a colour survives the round trip unchanged.
    return RGBColor{UInt16(((c >> 16) & 0xFF) * 257), UInt16(((c >> 8) & 0xFF) * 257), UInt16((c & 0xFF) * 257)};
}

UInt32 packed(const RGBColor& c) { return UInt32(c.red >> 8) << 16 | UInt32(c.green >> 8) << 8 | UInt32(c.blue >> 8); }

bool pick_colour(short prompt, UInt32* colour) {
    Str255 text;
    if (!GetIndexString(text, 1, prompt)) text[0] = 0;
    const RGBColor in = rgb_of(*colour);
    RGBColor out = in;
    // On cancel the caller's colour is left as it was.
    if (!GetColor(Point{-1, -1}, text, &in, &out)) return false;
    *colour = packed(out);
    return true;
}

// General page.

enum : short {
    kGenOK = 1, kGenCancel = 2, kFirstOrientation = 13, kLastOrientation = 20, kPreview = 21,
    kCloneMarker = 22, kZoomedDisplay = 23, kBackup = 24, kAskCommit = 25, kOrientationCursor = 26,
    kSinglePixel = 27, kGhostShown = 28, kCursorTypePopup = 29, kCursorSwatch = 31, kUnitPopup = 36,
    kOrientationLabel = 38, kFirstName = 51, kDays = 56, kStep = 57, kPercentage = 58,
    kGenPagePopup = 60, kFirstQuickClone = 62, kGhostVariant = 68,
};

// What the General page knows beyond its controls. It is edited freely while the page is up and
// copied into `s` only by take_general.
struct GeneralPage {
    general_settings* s = nullptr;
    short orientation = 0;  // 0-7
    bool single_pixel = false;
    short type = 1;
    UInt32 colour = 0;
};
// The draw procedures get just a dialog and an item number, so they find the page here. It points
// at a local of prefs_dialog and is null outside that function's loop.
GeneralPage* g_general = nullptr;

void draw_cursor_preview(DialogRef d, DialogItemIndex item) {
    if (!g_general) return;
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, item, &type, &h, &box);
    SetPortDialogPort(d);
    EraseRect(&box);
    // The box has been erased by now, so choosing the single pixel also removes the former cursor
    // image.
    if (g_general->single_pixel) return;
    // Entry 1 belongs to the single pixel, so orientation 0 uses entry 0 and any other n uses n +
    // 1: orientation 3 shows entry 4.
    const short entry = g_general->orientation == 0 ? 0 : short(g_general->orientation + 1);
    Handle curs = GetResource(FOUR_CHAR_CODE("CURS"), paint_cursors[entry]);
    // A CURS resource starts with its image, 16 rows of two bytes. A missing or shorter resource
    // leaves the preview blank.
    if (!curs || !*curs || GetHandleSize(curs) < 32) return;
    const UInt8* bits = reinterpret_cast<const UInt8*>(*curs);
    const short left = short((box.left + box.right) / 2 - 8), top = short((box.top + box.bottom) / 2 - 8);
    const RGBColor tint = rgb_of(g_general->colour);
    RGBForeColor(&tint);
    for (int row = 0; row < 16; ++row) {
        // Put together byte by byte, high byte first, so the host's byte order does not matter;
        // bit 15 is the leftmost pixel.
        const UInt16 line = UInt16(bits[row * 2] << 8 | bits[row * 2 + 1]);
        for (int col = 0; col < 16; ++col)
            if (line & (0x8000 >> col)) {
                const Rect dot{short(top + row), short(left + col), short(top + row + 1), short(left + col + 1)};
                PaintRect(&dot);
            }
    }
    // The foreground colour belongs to the port, so the tint would otherwise colour what is drawn
    // there next.
    ForeColor(blackColor);
}

void draw_cursor_swatch(DialogRef d, DialogItemIndex item) {
    if (g_general) draw_shape_swatch(d, item, g_general->colour, false);
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, item, &type, &h, &box);
    SetPortDialogPort(d);
    ForeColor(blackColor);
    FrameRect(&box);
}

void show_orientations(DialogRef d, bool shown) {
    // Relies on consecutive item numbers: the eight orientations are 13 to 20 and the preview is
    // 21.
    for (short item = kFirstOrientation; item <= kPreview; ++item) shown ? ShowDialogItem(d, item) : HideDialogItem(d, item);
    shown ? ShowDialogItem(d, kOrientationLabel) : HideDialogItem(d, kOrientationLabel);
}

// Without the ghost its variant is unticked as well as dimmed, so take_general then stores false
// for it.
void follow_ghost(DialogRef d) {
    const bool shown = dialog_box_on(d, kGhostShown);
    if (!shown) set_dialog_box(d, kGhostVariant, false);
    enable_item(d, kGhostVariant, shown);
}

// The fourth box is dimmed while the third is ticked, but it keeps its own tick.
void follow_quick_clone(DialogRef d) {
    const bool third = dialog_box_on(d, short(kFirstQuickClone + 2));
    enable_item(d, short(kFirstQuickClone + 3), !third);
}

// Makes the eight boxes a radio group: one pass ticks the chosen one and clears the other seven.
// The preview reads the orientation from the page when it is redrawn.
void pick_orientation(DialogRef d, short n) {
    for (short i = 0; i < 8; ++i) set_dialog_box(d, short(kFirstOrientation + i), i == n);
    g_general->orientation = n;
    invalidate_item(d, kPreview);
}

// The three numbers in range, else the page stays (the field check has said which).
bool general_numbers(DialogRef d, general_settings* s) {
    // Read into locals first, so the settings take all three numbers or none: a bad percentage
    // after a good day count leaves script_days alone.
    short days = 0, percentage = 0;
    float step = s->brush_size_step;
    if (!GetShortIText(d, kDays, &days, 1, 10)) return false;
    if (!GetFloatIText(d, kStep, &step, 1.0f, 10.0f, true)) return false;
    if (!GetShortIText(d, kPercentage, &percentage, 1, 100)) return false;
    s->script_days = days;
    s->brush_size_step = step;
    s->percentage = percentage;
    return true;
}

// To be called once general_numbers has succeeded, as that stores the numeric settings and this
// the others. The unit is copied by the page loop, which owns the variable behind its pop-up.
void take_general(DialogRef d, GeneralPage& page) {
    general_settings* s = page.s;
    unsigned char* names[4] = {s->brush_library, s->paper_library, s->selection_library, s->portfolio_library};
    for (short i = 0; i < 4; ++i) to_pascal(names[i], 256, GetDialogItemString(d, short(kFirstName + i)).c_str());
    // Reverses the split made in prefs_dialog: the single pixel is 1, orientation 0 is 0 and
    // orientations 1 to 7 are 2 to 8.
    s->cursor_number = page.single_pixel ? 1 : page.orientation == 0 ? 0 : short(page.orientation + 1);
    s->brush_cursor_type = page.type;
    s->cursor_color = page.colour;
    s->clone_marker = dialog_box_on(d, kCloneMarker);
    s->zoomed_display = dialog_box_on(d, kZoomedDisplay);
    s->backup = dialog_box_on(d, kBackup);
    s->ask_before_commit = dialog_box_on(d, kAskCommit);
    s->ghost_shown = dialog_box_on(d, kGhostShown);
    s->ghost_variant = dialog_box_on(d, kGhostVariant);
    for (short i = 0; i < 4; ++i) s->quick_clone[i] = dialog_box_on(d, short(kFirstQuickClone + i));
}

}  // namespace

// The dialog stays hidden so that the caller can fill it before show_page. The window reference -1
// places it in front of the others. On null there is nothing for the caller to dispose of.
DialogRef open_page(short id, std::initializer_list<short> separators) {
    DialogRef d = GetCenterDialogNoShow(id, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return nullptr;
    reposition_dialog(d);
    for (short item : separators) set_dialog_user_item(d, item, draw_separator_line_proc);
    return d;
}

// Call it when the controls hold their values. Items 1 and 2 have to be OK and Cancel in every
// dialog that uses it, since they become the default and cancel items.
void show_page(DialogRef d) {
    InitCursor();
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, 1);
    SetDialogCancelItem(d, 2);
}

// The corner has to be read and the pop-ups ended while the dialog still exists, so DisposeDialog
// comes last. The result is passed through so that a page can end in one return.
short close_page(DialogRef d, short result) {
    set_topleft_position(d, 0);
    popup_terminate(d);
    DisposeDialog(d);
    return result;
}

// 255 is the Control Manager's inactive state and 0 the normal one. An item that has no control is
// left alone.
void enable_item(DialogRef d, short item, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) HiliteControl(c, on ? 0 : 255);
}

// Reads back the state enable_item sets; an item without a control counts as disabled.
bool item_enabled(DialogRef d, short item) {
    ControlRef c = nullptr;
    return GetDialogItemAsControl(d, item, &c) == noErr && c && GetControlHilite(c) != 255;
}

// Only marks the box for the next update; the item's draw procedure runs when ModalDialog handles
// that update.
void invalidate_item(DialogRef d, short item) {
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, item, &type, &h, &box);
    InvalWindowRect(GetDialogWindow(d), &box);
}

// Page pop-ups hold the page's own number; a choice of another page ends the page with it.
void install_page_popup(popup_record& popup, DialogRef d, short item, short* page) {
    // The pop-up is bound to the caller's page variable, so that variable has to live as long as
    // the record.
    popup_install(&popup, CurResFile(), d, 0, item, -1, kPrefsPageMenu, nullptr, page, nullptr, true, false);
}


// Starts from the default row, so a type that has no row of its own, such as 1, gets the cursors
// 128 to 135.
void set_paint_brush_cursor(short type) {
    const short* ids = kDefaultCursors;
    for (const CursorRow& row : kCursorRows)
        if (row.type == type) ids = row.ids;
    // Entry 1 is skipped: it stands for the single pixel and is the same for every type.
    static constexpr int kEntries[8] = {0, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 8; ++i) paint_cursors[kEntries[i]] = ids[i];
}

void init_cursors() { set_paint_brush_cursor(prefs.brush_cursor_type); }

// The values go by position, so they have to follow the field order of palettes_settings.
palettes_settings default_palettes_settings() { return palettes_settings{1, 1, 1, 0, 0, 0, kDefaultBackground}; }

// Turns prefs into the form the General page edits. Everything is cleared first, so no field is
// left undefined.
void read_general_settings(general_settings* s) {
    if (!s) return;
    std::memset(s, 0, sizeof *s);
    // A stored name may fill its field without a terminating zero, so it is copied and the last
    // byte forced to zero before its length is measured. A field must not be larger than the
    // 256-byte copy.
    auto name = [](unsigned char* out, const char* field, size_t size) {
        char text[256];
        std::memcpy(text, field, size);
        text[size - 1] = 0;
        to_pascal(out, 256, text);
    };
    name(s->brush_library, prefs.brush_library, sizeof prefs.brush_library);
    name(s->paper_library, prefs.library_7, sizeof prefs.library_7);
    name(s->selection_library, prefs.library_3, sizeof prefs.library_3);
    name(s->portfolio_library, prefs.library_9, sizeof prefs.library_9);
    s->script_days = prefs.session_days;
    s->brush_size_step = prefs.brush_size_step;
    // size_factor is 16.16 fixed point, 1 plus the percentage. Rounding is needed because writing
    // truncates: 10 percent is stored as 65536 + 6553 = 72089, which reads back as 9.999 and must
    // become 10, not 9.
    s->percentage = short(std::lround((double(prefs.size_factor) / 65536.0 - 1.0) * 100.0));
    s->clone_marker = (prefs.general & 0x01) != 0;
    s->zoomed_display = (prefs.general & 0x08) != 0;
    // Stored the other way round: zero in prefs means that the user is asked.
    s->ask_before_commit = prefs.commit_without_asking == 0;
    s->ghost_shown = prefs.brush_ghost != 0;
    s->ghost_variant = prefs.enhanced_ghost != 0;
    s->unit = prefs.units;
    s->cursor_number = prefs.painting_cursor;
    for (int i = 0; i < 4; ++i) s->quick_clone[i] = (prefs.quick_clone >> i) & 1;
    s->brush_cursor_type = prefs.brush_cursor_type;
    s->cursor_color = prefs.cursor_color;
    s->backup = prefs.keep_backup != 0;
}

// Copies the page's form back into prefs and passes changes on to the brushes and the RIP.
// write_prefs_records stands at the end so that it comes after the last field is set.
void write_general_settings(const general_settings* s) {
    if (!s) return;
    prefs.version = 9;
    prefs.session_days = s->script_days;
    prefs.brush_size_step = s->brush_size_step;
    // 25 percent gives 25 * 65536 / 100 + 65536 = 81920, a factor of 1.25. Multiplying before
    // dividing keeps the fraction.
    prefs.size_factor = Fixed(long(s->percentage) * 65536 / 100 + 65536);
    prefs.units = s->unit;
    prefs.painting_cursor = s->cursor_number;
    prefs.brush_cursor_type = s->brush_cursor_type;
    prefs.cursor_color = s->cursor_color;
    // Bits 0 and 3 come from the boxes, bit 2 is set on every write, bits 5 and 6 keep their
    // stored value and the others are cleared.
    prefs.general = UInt8((s->clone_marker ? 0x01 : 0) | (s->zoomed_display ? 0x08 : 0) | 0x04 | (prefs.general & 0x60));
    store_name(prefs.brush_library, sizeof prefs.brush_library, s->brush_library);
    store_name(prefs.library_7, sizeof prefs.library_7, s->paper_library);
    store_name(prefs.library_3, sizeof prefs.library_3, s->selection_library);
    store_name(prefs.library_9, sizeof prefs.library_9, s->portfolio_library);
    prefs.commit_without_asking = s->ask_before_commit ? 0 : 1;
    prefs.brush_ghost = s->ghost_shown ? 1 : 0;
    // The brushes are set up again only when the variant really changes, and after prefs holds the
    // new value.
    if (UInt8(s->ghost_variant ? 1 : 0) != prefs.enhanced_ghost) {
        prefs.enhanced_ghost = s->ghost_variant ? 1 : 0;
        set_up_new_brushes();
    }
    // The upper four bits are no part of this page and are carried over. Ticks in the first and
    // third box give 1 + 4 = 5 in the lower ones.
    UInt8 quick = UInt8(prefs.quick_clone & 0xF0);
    for (int i = 0; i < 4; ++i) quick = UInt8(quick | (s->quick_clone[i] ? 1 << i : 0));
    prefs.quick_clone = quick;
    // The volume name comes from prefs, not from `s`, so write_memory_settings has to run first
    // for a new choice to reach the RIP here.
    if (IRIP* rip = RIP_instance()) {
        char volume[sizeof prefs.paging_volume];
        std::memcpy(volume, prefs.paging_volume, sizeof volume);
        volume[sizeof volume - 1] = 0;
        rip->SetSystemPreferences(volume);
    }
    prefs.keep_backup = s->backup ? 1 : 0;
    write_prefs_records();
}

void read_memory_settings(memory_settings* s) {
    if (!s) return;
    s->percentage = prefs.memory_share;
    char text[sizeof prefs.paging_volume];
    std::memcpy(text, prefs.paging_volume, sizeof text);
    text[sizeof text - 1] = 0;
    to_pascal(s->volume, sizeof s->volume, text);
}

// Changes prefs in memory and tells the RIP, if there is one, its new share. It does not write the
// records itself; write_general_settings does that later.
void write_memory_settings(const memory_settings* s) {
    if (!s) return;
    prefs.memory_share = s->percentage;
    store_name(prefs.paging_volume, sizeof prefs.paging_volume, s->volume);
    if (IRIP* rip = RIP_instance()) rip->SetPhysicalMemoryUsage(int(s->percentage));
}

void read_palettes_settings(palettes_settings* s) {
    if (!s) return;
    palettes_settings stored;
    *s = read_first_settings_record(kPalettesType, &stored, sizeof stored) ? stored : default_palettes_settings();
    // Zeroed after either source, so a record written back from this copy holds zero here.
    s->reserved = 0;
}

void write_palettes_settings(const palettes_settings* s) {
    if (s) replace_first_settings_record(kPalettesType, s, sizeof *s);
}

// The undo level count lives in max_undo_vector, not in prefs. Reading copies it, while writing
// goes through redo_max_undo_vector instead of assigning the variable.
void read_undo_settings(short* levels) {
    if (levels) *levels = max_undo_vector;
}

void write_undo_settings(const short* levels) {
    if (levels) redo_max_undo_vector(*levels);
}

// With a dialog, its corner is remembered and `id` is ignored. With null, dialog `id` is opened
// centred and hidden just to learn its corner, then disposed of; if it cannot be opened the former
// corner stays.
void set_topleft_position(DialogRef dialog, short id) {
    if (dialog) {
        GetDialogPosition(dialog, &g_tX, &g_tY);
        return;
    }
    if (DialogRef d = GetCenterDialogNoShow(id, nullptr, reinterpret_cast<WindowRef>(-1))) {
        GetDialogPosition(d, &g_tX, &g_tY);
        DisposeDialog(d);
    }
}

void reposition_dialog(DialogRef dialog) {
    if (!dialog) return;
    SetDialogPosition(dialog, g_tX, g_tY);
    SelectWindow(GetDialogWindow(dialog));
}

void draw_separator_line_proc(DialogRef dialog, DialogItemIndex item) {
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(dialog, item, &type, &h, &box);
    SetPortDialogPort(dialog);
    ForeColor(blackColor);
    FrameRect(&box);
}

// Exactly kLeastScratchFree bytes are enough.
bool scratch_volume_usable(bool locked, bool network, UInt64 freeBytes) {
    return !locked && !network && freeBytes >= kLeastScratchFree;
}

// Runs the General page. `s` changes only when OK or a move to another page passes the number
// check, so Cancel leaves it as it came in.
short prefs_dialog(general_settings* s) {
    if (!s) return kPrefsCancel;
    DialogRef d = open_page(kGeneralPrefsDialog);
    MenuRef types = GetMenu(kCursorTypeMenu);
    // Either can fail alone, so a dialog that was made is disposed of before the alert.
    if (!d || !types) {
        if (d) DisposeDialog(d);
        stop_alrt(kGeneralAlert);
        return kPrefsCancel;
    }
    GeneralPage page;
    page.s = s;
    page.single_pixel = s->cursor_number == 1;
    // Cursor numbers 2 to 8 become orientations 1 to 7. Any other number, the single pixel's 1
    // included, becomes 0, so leaving the single pixel starts at the first orientation.
    page.orientation = s->cursor_number >= 2 && s->cursor_number <= 8 ? short(s->cursor_number - 1) : 0;
    page.type = s->brush_cursor_type;
    page.colour = s->cursor_color & 0xFFFFFF;
    // Set before the window is shown, as the draw procedures need it from the first update on.
    g_general = &page;
    set_dialog_user_item(d, kPreview, draw_cursor_preview);
    set_dialog_user_item(d, kCursorSwatch, draw_cursor_swatch);
    const unsigned char* names[4] = {s->brush_library, s->paper_library, s->selection_library, s->portfolio_library};
    for (short i = 0; i < 4; ++i) SetDialogItemString(d, short(kFirstName + i), from_pascal(names[i]));
    SetDialogItemString(d, kDays, std::to_string(s->script_days));
    PutFloatIText(d, kStep, s->brush_size_step, 1);
    SetDialogItemString(d, kPercentage, std::to_string(s->percentage));
    set_dialog_box(d, kCloneMarker, s->clone_marker);
    set_dialog_box(d, kZoomedDisplay, s->zoomed_display);
    set_dialog_box(d, kBackup, s->backup);
    set_dialog_box(d, kAskCommit, s->ask_before_commit);
    set_dialog_box(d, kGhostShown, s->ghost_shown);
    set_dialog_box(d, kGhostVariant, s->ghost_variant);
    for (short i = 0; i < 4; ++i) set_dialog_box(d, short(kFirstQuickClone + i), s->quick_clone[i]);
    set_dialog_box(d, kOrientationCursor, !page.single_pixel);
    set_dialog_box(d, kSinglePixel, page.single_pixel);
    for (short i = 0; i < 8; ++i) set_dialog_box(d, short(kFirstOrientation + i), i == page.orientation);
    show_orientations(d, !page.single_pixel);
    // Both read ticks to decide what is dimmed, so they follow the lines that set the boxes.
    follow_ghost(d);
    follow_quick_clone(d);
    // The pop-ups work with menu item numbers, so stored values are brought into range. page.type
    // itself keeps the stored value until the user picks a type.
    short unit = std::clamp<short>(s->unit, 1, 5), type_item = std::clamp<short>(page.type, 1, CountMenuItems(types)),
          page_item = kGeneralPage;
    popup_record unit_popup, type_popup, page_popup;
    popup_initialize(d);
    popup_install(&unit_popup, CurResFile(), d, 0, kUnitPopup, -1, kUnitsMenu, nullptr, &unit, nullptr, true, false);
    popup_install(&type_popup, CurResFile(), d, 0, kCursorTypePopup, -1, kCursorTypeMenu, types, &type_item, nullptr,
                  true, false);
    install_page_popup(page_popup, d, kGenPagePopup, &page_item);
    PageArrowSteps arrows(d);
    // Calls without a unit and resolution take the integer overload. The step field passes null
    // for both, so its limits are plain numbers and not pixels.
    arrows.steps.TrapUpDownArrow(kDays, 1L, 10L, 1L);
    arrows.steps.TrapUpDownArrow(kStep, 1.0, 10.0, 0.1, nullptr, nullptr);
    arrows.steps.TrapUpDownArrow(kPercentage, 1L, 100L, 1L);
    SelectDialogItemText(d, kFirstName, 0, 32767);
    show_page(d);
    short result = 0;
    while (!result) {
        DialogItemIndex hit = 0;
        ModalDialog(arrow_step_filter, &hit);
        // `hit` was zeroed before the call, so a ModalDialog that returns without an item closes
        // the page instead of looping forever.
        if (hit == 0) {
            result = kPrefsCancel;
        } else if (hit == kGenOK || hit == kGenPagePopup) {
            // Picking nothing, or this same page, keeps the page open without checking its
            // numbers.
            if (hit == kGenPagePopup && (!popup_respond(&page_popup) || page_item == kGeneralPage)) continue;
            if (!general_numbers(d, s)) {
                // The pop-up's variable already names the page chosen. As this page stays, it is
                // set back and the pop-up rechecked to agree with it.
                page_item = kGeneralPage;
                recheck_popup(&page_popup, true);
                continue;
            }
            take_general(d, page);
            s->unit = unit;
            // A page number serves as the result, and activate_prefs_dialog opens that page next.
            result = hit == kGenOK ? short(kPrefsApply) : page_item;
        } else if (hit == kGenCancel) {
            // `s` still holds the type the page began with, so this takes back any type tried in
            // the pop-up.
            set_paint_brush_cursor(s->brush_cursor_type);
            result = kPrefsCancel;
        } else if (hit == 3 || hit == 5 || hit == 7 || hit == 9) {
            // Items 3, 5, 7 and 9 select the name fields 0 to 3: for item 7, (7 - 3) / 2 is 2, the
            // third name.
            SelectDialogItemText(d, short(kFirstName + (hit - 3) / 2), 0, 32767);
        } else if (hit == 39 || hit == 41) {
            SelectDialogItemText(d, kDays, 0, 32767);
        } else if (hit == 42 || hit == 44) {
            SelectDialogItemText(d, kStep, 0, 32767);
        } else if (hit == 45 || hit == 47) {
            SelectDialogItemText(d, kPercentage, 0, 32767);
        } else if (hit == kCloneMarker || hit == kZoomedDisplay || hit == kBackup || hit == kAskCommit) {
            set_dialog_box(d, hit, !dialog_box_on(d, hit));
        } else if (hit == kGhostShown) {
            set_dialog_box(d, hit, !dialog_box_on(d, hit));
            follow_ghost(d);
        } else if (hit == kGhostVariant) {
            // The state is tested as well, so a hit on the dimmed box cannot tick a variant
            // without its ghost.
            if (item_enabled(d, hit)) set_dialog_box(d, hit, !dialog_box_on(d, hit));
        } else if (hit >= kFirstQuickClone && hit < kFirstQuickClone + 4) {
            if (hit != kFirstQuickClone + 3 || item_enabled(d, hit)) set_dialog_box(d, hit, !dialog_box_on(d, hit));
            follow_quick_clone(d);
        } else if (hit == kUnitPopup) {
            popup_respond(&unit_popup);
        } else if (hit == kCursorTypePopup) {
            if (popup_respond(&type_popup)) {
                page.type = type_item;
                // The table changes at once because the preview draws from it; the settings take
                // the type only in take_general.
                set_paint_brush_cursor(page.type);
                invalidate_item(d, kPreview);
            }
        } else if (hit == kCursorSwatch) {
            // The preview is tinted with this colour too, so both items are redrawn.
            if (pick_colour(kBackgroundPrompt, &page.colour)) {
                invalidate_item(d, kCursorSwatch);
                invalidate_item(d, kPreview);
            }
        } else if (hit == kOrientationCursor || hit == kSinglePixel) {
            page.single_pixel = hit == kSinglePixel;
            set_dialog_box(d, kOrientationCursor, !page.single_pixel);
            set_dialog_box(d, kSinglePixel, page.single_pixel);
            show_orientations(d, !page.single_pixel);
            invalidate_item(d, kPreview);
        } else if (hit >= kFirstOrientation && hit <= kLastOrientation) {
            pick_orientation(d, short(hit - kFirstOrientation));
        }
    }
    // `page` is a local, so the pointer is cleared before the dialog is taken down and nothing can
    // draw from it afterwards.
    g_general = nullptr;
    return close_page(d, result);
}

// Runs the Undo page. `levels` changes only when a valid number is typed and the user presses OK
// or moves to another page.
short do_undo_prefs(short* levels) {
    if (!levels) return kPrefsCancel;
    DialogRef d = open_page(kUndoPrefsDialog, {7, 9});
    if (!d) return kPrefsCancel;
    // An octal escape ends after three digits, so this is the length byte 2 followed by the
    // characters "32". It has to be changed together with kMaxUndoLevels.
    ParamText(reinterpret_cast<const unsigned char*>("\00232"), nullptr, nullptr, nullptr);
    SetDialogItemString(d, 3, std::to_string(*levels));
    SelectDialogItemText(d, 3, 0, 32767);
    short page_item = kUndoPage;
    popup_record page_popup;
    popup_initialize(d);
    install_page_popup(page_popup, d, 8, &page_item);
    PageArrowSteps arrows(d);
    arrows.steps.TrapUpDownArrow(3, 1L, long(kMaxUndoLevels), 1L);
    show_page(d);
    // The levels typed, 1 to 32; 0 when the text is none of them.
    auto typed = [&] {
        short v = 0;
        // The range 1 to -1 is inverted, so GetShortIText raises no alert; the limits are tested
        // here and a bad entry is answered with a beep.
        return GetShortIText(d, 3, &v, 1, -1) && v >= 1 && v <= kMaxUndoLevels ? v : short(0);
    };
    short result = 0;
    while (!result) {
        DialogItemIndex hit = 0;
        ModalDialog(arrow_step_filter, &hit);
        if (hit == 0 || hit == 2) {
            result = kPrefsCancel;
        } else if (hit == 1) {
            if (const short v = typed()) {
                *levels = v;
                result = kPrefsApply;
            } else {
                SysBeep(1);
            }
        } else if (hit == 8) {
            if (!popup_respond(&page_popup) || page_item == kUndoPage) continue;
            // Unlike OK, a move to another page goes ahead with bad text: it beeps and `levels`
            // keeps its former value.
            if (const short v = typed())
                *levels = v;
            else
                SysBeep(1);
            result = page_item;
        }
    }
    return close_page(d, result);
}

// Runs the Palettes page. Each click is written to `s` at once, so OK has nothing to collect, and
// dropping the choices after Cancel is left to the caller.
short do_palettes_prefs(palettes_settings* s) {
    if (!s) return kPrefsCancel;
    DialogRef d = open_page(kPalettesPrefsDialog, {12, 13});
    if (!d) return kPrefsCancel;
    // Runs parallel to option_items: option i is shown by the box option_items[i].
    SInt16* options[4] = {&s->option_a, &s->option_b, &s->option_c, &s->option_d};
    const short option_items[4] = {3, 5, 6, 7};
    for (int i = 0; i < 4; ++i) set_dialog_box(d, option_items[i], *options[i] != 0);
    // Items 9 and 10 are a radio pair; any stored choice other than 1 shows as the second.
    set_dialog_box(d, 9, s->choice == 1);
    set_dialog_box(d, 10, s->choice != 1);
    short page_item = kPalettesPage;
    popup_record page_popup;
    popup_initialize(d);
    install_page_popup(page_popup, d, 11, &page_item);
    show_page(d);
    // Changes the live background and has every canvas redrawn, so the colour is seen while the
    // page is still open. The copy in `s` is set too, for the record written on apply.
    auto apply_background = [&](UInt32 colour) {
        window_background_color = colour & 0xFFFFFF;
        for (canvas* c : buffers) {
            gray_border(c);
            c->Invalidate();
        }
        s->background_color = colour & 0xFFFFFF;
    };
    short result = 0;
    while (!result) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == 0 || hit == 2) {
            result = kPrefsCancel;
        } else if (hit == 1) {
            result = kPrefsApply;
        } else if (hit == 11) {
            if (popup_respond(&page_popup) && page_item != kPalettesPage) result = page_item;
        } else if (hit == 3 || hit == 5 || hit == 6 || hit == 7) {
            // Item 4 is no option, so item 3 is treated apart: 3, 5, 6 and 7 become 0, 1, 2 and 3.
            const int i = hit == 3 ? 0 : hit - 4;
            *options[i] = *options[i] ? 0 : 1;
            set_dialog_box(d, hit, *options[i] != 0);
        } else if (hit == 9 || hit == 10) {
            s->choice = hit == 9 ? 1 : 0;
            set_dialog_box(d, 9, s->choice == 1);
            set_dialog_box(d, 10, s->choice != 1);
        } else if (hit == 17) {
            UInt32 colour = s->background_color & 0xFFFFFF;
            if (pick_colour(kBackgroundPrompt, &colour)) apply_background(colour);
        } else if (hit == 16) {
            apply_background(kDefaultBackground);
        }
    }
    return close_page(d, result);
}

// Runs the Memory page: a percentage from 5 to 100 and a scratch volume from a menu built here.
// The percentage is stored when it is accepted, the volume name after the loop.
short do_memory_prefs(memory_settings* s) {
    if (!s) return kPrefsCancel;
    DialogRef d = open_page(kMemoryPrefsDialog, {3, 9});
    if (!d) return kPrefsCancel;
    MenuRef volumes = NewMenu(kVolumesMenu, reinterpret_cast<const unsigned char*>("\0"));
    // Stays 1, the first volume listed, when the stored name matches none in the menu.
    short chosen = 1;
    const std::string stored = from_pascal(s->volume);
    // Volumes are asked for by index from 1 up, and the first error ends the list.
    for (SInt16 index = 1;; ++index) {
        Str255 name = {};
        HVolumeParam pb{};
        pb.ioNamePtr = name;
        pb.ioVolIndex = index;
        if (PBHGetVInfoSync(&pb) != noErr) break;
        XVolumeParam xpb{};
        // The indexed call supplies the reference number for this second one, which gives the free
        // space as a 64-bit count.
        xpb.ioVRefNum = pb.ioVRefNum;
        GetVolParmsInfoBuffer parms{};
        HIOParam io{};
        io.ioNamePtr = name;
        io.ioBuffer = &parms;
        io.ioReqCount = sizeof parms;
        // When the attributes cannot be read, the volume counts as not being on a network.
        const bool network = PBHGetVolParmsSync(&io) == noErr && (parms.vMAttrib & (1L << bHasExtFSVol));
        const bool locked = (pb.ioVAtrb & (kHFSVolumeHardwareLockMask | kHFSVolumeSoftwareLockMask)) != 0;
        const UInt64 free_bytes = PBXGetVolInfoSync(&xpb) == noErr ? xpb.ioVFreeBytes : 0;
        // A name the record cannot hold cannot be chosen.
        if (!scratch_volume_usable(locked, network, free_bytes) || name[0] >= sizeof s->volume) continue;
        // AppendMenu treats characters such as ";" and "(" as item markup. A blank item is added
        // first and its text set afterwards, so a volume name containing them appears as it is.
        AppendMenu(volumes, reinterpret_cast<const unsigned char*>("\001 "));
        const MenuItemIndex item = CountMenuItems(volumes);
        SetMenuItemText(volumes, item, name);
        if (from_pascal(name) == stored) chosen = short(item);
    }
    SetDialogItemString(d, 7, std::to_string(s->percentage));
    SelectDialogItemText(d, 7, 0, 32767);
    short page_item = kMemoryPage;
    popup_record volume_popup, page_popup;
    popup_initialize(d);
    popup_install(&volume_popup, CurResFile(), d, 0, 5, 4, kVolumesMenu, volumes, &chosen, nullptr, true, false);
    install_page_popup(page_popup, d, 10, &page_item);
    PageArrowSteps arrows(d);
    arrows.steps.TrapUpDownArrow(7, 0L, 100L, 1L);
    show_page(d);
    auto percentage = [&] {
        long v = 0;
        // GetLongIText raises the alert itself, so a failure here only has to keep the page open.
        // `s` is not touched then.
        if (!GetLongIText(d, 7, &v, 5, 100)) return false;
        s->percentage = SInt32(v);
        return true;
    };
    short result = 0;
    while (!result) {
        DialogItemIndex hit = 0;
        ModalDialog(arrow_step_filter, &hit);
        if (hit == 0 || hit == 2) {
            result = kPrefsCancel;
        } else if (hit == 1) {
            if (percentage()) result = kPrefsApply;
        } else if (hit == 10) {
            if (!popup_respond(&page_popup) || page_item == kMemoryPage) continue;
            if (percentage())
                result = page_item;
            else {
                // The page stays because the number was refused, so the pop-up is made to name
                // this page again.
                page_item = kMemoryPage;
                recheck_popup(&page_popup, true);
            }
        } else if (hit == 5) {
            popup_respond(&volume_popup);
        } else if (hit == 6 || hit == 8) {
            SelectDialogItemText(d, 7, 0, 32767);
        }
    }
    // With no usable volume the menu is empty, the test fails and the stored name is kept.
    if (CountMenuItems(volumes) >= chosen && chosen >= 1) {
        Str255 name;
        GetMenuItemText(volumes, MenuItemIndex(chosen), name);
        const size_t n = std::min<size_t>(name[0], sizeof s->volume - 1);
        s->volume[0] = UInt8(n);
        std::memcpy(s->volume + 1, name + 1, n);
    }
    // The pop-up owns the menu from its install on.
    return close_page(d, result);
}



// ---- the Brush Tracking page

namespace {

constexpr short kBrushTrackingDialog = 20;
constexpr short kPad = 3, kFirstTrackingSlider = 4, kTrackingPagePopup = 11;
constexpr short kSliderLabels = 2, kPadPrompt = 76;

// Slot i belongs to item kFirstTrackingSlider + i. The draw procedure gets only the item number
// and finds its slider here.
slider* g_tracking_sliders[4] = {};
// The press that reached the page last: the spooler finds its packet by its time and place.
EventRecord g_tracking_press{};

// Only notes the press; returning false lets ModalDialog handle it as usual. ModalDialog then
// reports just the item, while the stroke and the sliders need the place and the time.
Boolean tracking_filter(DialogRef, EventRecord* event, DialogItemIndex*) {
    if (event && event->what == mouseDown) g_tracking_press = *event;
    return false;
}

void tracking_item_draw(DialogRef d, DialogItemIndex item) {
    if (item >= kFirstTrackingSlider && item < kFirstTrackingSlider + 4) {
        // The slot is null until the slider is made and again once it is disposed of; a draw in
        // between is skipped.
        if (slider* s = g_tracking_sliders[item - kFirstTrackingSlider]) draw_slider(s);
        return;
    }
    if (item != kPad) return;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(d);
    const Rect pad = dialog_item_box(d, kPad);
    EraseRect(&pad);
    FrameRect(&pad);
    unsigned char prompt[256] = {0};
    if (GetIndexString(prompt, 1, kPadPrompt)) {
        const short width = StringWidth(prompt);
        MoveTo(short((pad.left + pad.right - width) / 2), short((pad.top + pad.bottom - 9) / 2));
        DrawString(prompt);
    }
    SetPort(saved);
}

// The test stroke: measured at raw, linear pressure, its dots painted in the pad in a hue that
// follows the speed; the sliders then take what it tells.
void tracking_test_stroke(DialogRef d, Point where, UInt32 when) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(d);
    const Rect pad = dialog_item_box(d, kPad);
    const SInt32 savedScale = pscale, savedPower = ppower;
    // 0x10000 is 1.0 in 16.16 fixed point. tableCalc follows each change of the two globals, here
    // and after they are restored, so the spooler does not go on with a table made for other
    // values.
    pscale = ppower = 0x10000;
    CSpooler* spooler = CSpooler::getInstance();
    spooler->tableCalc(true);
    Point local = where;
    const bool started = spooler->mouseDown(local, when);
    EraseRect(&pad);
    FrameRect(&pad);
    // Converting the global point (0, 0) gives the offset from global to local coordinates. It is
    // added to each position times 65536, as x and y are 16.16 fixed point.
    Point origin{0, 0};
    GlobalToLocal(&origin);
    BrushTrackingStroke stroke;
    // Keeps the former clip for restoring. With the pad as clip, a dot centred near its edge
    // cannot paint beyond it.
    RgnHandle clip = NewRgn();
    GetClip(clip);
    ClipRect(&pad);
    // If the spooler refuses the press, the loop and mouseUp are skipped, but the clip, the
    // pressure globals and the port are still restored below.
    while (started && spooler->notDoneStroke()) {
        SInt32 x = 0, y = 0, pressure = 0, time = 0, tilt = 0, bearing = 0, wheel = 0, rotation = 0;
        if (!spooler->dragEvent(&x, &y, &pressure, &time, &tilt, &bearing, &wheel, &rotation)) continue;
        x += SInt32(origin.h) * 65536;
        y += SInt32(origin.v) * 65536;
        // Every packet goes to the measurement; a negative speed or a place outside the pad only
        // skips the painting.
        const SInt32 speed = stroke.add(x, y, pressure, time);
        // Adding 0x8000 rounds to the nearest pixel: 1.5 is 0x18000, which becomes 0x20000 and so
        // 2.
        const Point p{short((y + 0x8000) >> 16), short((x + 0x8000) >> 16)};
        if (speed < 0 || !PtInRect(p, &pad)) continue;
        // The radius grows from 0 to 5 pixels: full pressure, 65536, gives 5, and half of it gives
        // 2.5, rounded to 3.
        const short r = short(std::lround(5.0 * pressure / 65536.0));
        const Rect dot{short(p.v - r), short(p.h - r), short(p.v + r + 1), short(p.h + r + 1)};
        UInt32 hue = UInt32(SInt32(std::trunc(65536.0 * (speed >> 16) / 4915200.0)) / 257);
        if (hue > 255) hue = 0;
        const UInt32 rgb = hsv2rgb((hue << 24) | (255u << 16) | (128u << 8));
        RGBColor c{UInt16(((rgb >> 16) & 0xFF) * 257), UInt16(((rgb >> 8) & 0xFF) * 257), UInt16((rgb & 0xFF) * 257)};
        RGBForeColor(&c);
        PaintOval(&dot);
        // Flushed after each dot so that the stroke shows while it is being drawn.
        QDFlushPortBuffer(GetDialogPort(d), nullptr);
    }
    SetClip(clip);
    DisposeRgn(clip);
    if (started) spooler->mouseUp();
    pscale = savedScale;
    ppower = savedPower;
    spooler->tableCalc(true);
    ForeColor(blackColor);
    // Starts from the sliders' present values, by position: vscale, vpower, pscale, ppower. The
    // sliders move only when derive returns true; otherwise the stroke changes nothing.
    BTST_resource told{*g_tracking_sliders[0]->value_ptr, *g_tracking_sliders[1]->value_ptr,
                       *g_tracking_sliders[2]->value_ptr, *g_tracking_sliders[3]->value_ptr};
    if (stroke.derive(told)) {
        const SInt32 values[4] = {told.vscale, told.vpower, told.pscale, told.ppower};
        for (int i = 0; i < 4; ++i) set_slider(g_tracking_sliders[i], values[i], false);
    }
    SetPort(saved);
}

// Also used when only some of the sliders could be made. Each slot is nulled so that a later draw
// skips it.
void dispose_tracking_sliders() {
    for (slider*& s : g_tracking_sliders) {
        dispose_slider(s);
        s = nullptr;
    }
}

}  // namespace

// Null for an index outside 0 to 3 and while the page is not open. The slider is lent out and is
// gone once the page closes.
const slider* brush_tracking_slider(int index) {
    return index >= 0 && index < 4 ? g_tracking_sliders[index] : nullptr;
}

// Runs the Brush Tracking page. The sliders hold pointers to the fields of `r` and change them
// directly, so OK has nothing to collect and `r` must outlive the sliders.
short set_scaling(BTST_resource* r) {
    if (!r) return kPrefsCancel;
    DialogRef d = open_page(kBrushTrackingDialog, {10, 12});
    if (!d) return kPrefsCancel;
    for (short item = kPad; item < kFirstTrackingSlider + 4; ++item) set_dialog_user_item(d, item, tracking_item_draw);
    struct SliderRange {
        short label;
        SInt32* value;
        long low, high, step;
    };
    // Values and steps are 16.16 fixed point: 0x10000 is 1, 6554 about 0.1 and 655 about 0.01.
    const SliderRange ranges[4] = {{13, &r->vscale, kLeastVScale, kMostVScale, 0x10000},
                                 {14, &r->vpower, -kMostPower, kMostPower, 6554},
                                 {20, &r->pscale, kLeastPScale, kMostPScale, 655},
                                 {21, &r->ppower, -kMostPower, kMostPower, 6554}};
    unsigned char labels[4][256] = {};
    // The widest label and one readout width serve all four sliders, so that their tracks line up.
    short widest = 0;
    for (int i = 0; i < 4; ++i) {
        GetIndexString(labels[i], kSliderLabels, ranges[i].label);
        widest = std::max(widest, slider_space_string(labels[i], 3, 9));
    }
    // The literal is split because a hex escape takes in every hex digit that follows; in one
    // piece the nines would become part of the length byte.
    const short readout = slider_space_string(reinterpret_cast<const unsigned char*>("\x05" "99.00"), 3, 9);
    bool made = true;
    for (int i = 0; i < 4; ++i) {
        Rect track = dialog_item_box(d, short(kFirstTrackingSlider + i));
        apply_slider_space(&track, GetDialogWindow(d), short(widest + 4), readout);
        char name[32] = {0};
        // At most 31 characters go into the zeroed array, so the name stays terminated.
        std::memcpy(name, labels[i] + 1, std::min<size_t>(labels[i][0], 31));
        *ranges[i].value = SInt32(std::clamp<long>(*ranges[i].value, ranges[i].low, ranges[i].high));
        g_tracking_sliders[i] = make_slider(&track, ranges[i].low, ranges[i].high, ranges[i].value, GetDialogWindow(d),
                                            nullptr, name, f42_report_proc, ranges[i].step, true);
        made = made && g_tracking_sliders[i];
    }
    // One missing slider gives up the page, and those already made are disposed of first.
    if (!made) {
        dispose_tracking_sliders();
        return close_page(d, kPrefsCancel);
    }
    short page_item = kBrushTrackingPage;
    popup_record page_popup;
    popup_initialize(d);
    install_page_popup(page_popup, d, kTrackingPagePopup, &page_item);
    show_page(d);
    short result = 0;
    while (!result) {
        DialogItemIndex hit = 0;
        ModalDialog(tracking_filter, &hit);
        if (hit == 0 || hit == 2) {
            result = kPrefsCancel;
        } else if (hit == 1) {
            result = kPrefsApply;
        } else if (hit == kTrackingPagePopup) {
            if (popup_respond(&page_popup) && page_item != kBrushTrackingPage) result = page_item;
        } else if (hit == kPad || (hit >= kFirstTrackingSlider && hit < kFirstTrackingSlider + 4)) {
            // The press was recorded in global coordinates, and GlobalToLocal converts for the
            // current port, so the dialog's port is set first.
            SetPortDialogPort(d);
            Point press = g_tracking_press.where;
            GlobalToLocal(&press);
            if (hit == kPad) {
                tracking_test_stroke(d, press, UInt32(g_tracking_press.when));
                // What the stroke moved reaches the screen now, not at the next update.
                QDFlushPortBuffer(GetDialogPort(d), nullptr);
            } else if (slider* s = g_tracking_sliders[hit - kFirstTrackingSlider];
                       s && pt_in_slider(press, s)) {
                track_slider(s, &press);
            }
        }
    }
    // The sliders were made in the dialog's window, so they go while it still exists.
    dispose_tracking_sliders();
    return close_page(d, result);
}

// Runs the preferences from `page` on. The copies live here across all pages, so what was entered
// on one is still there after a visit to another, and it is saved or dropped as a whole.
void activate_prefs_dialog(short page) {
    short levels = 0;
    read_undo_settings(&levels);
    shapes_prefs shapes;
    read_shapes_settings(&shapes);
    general_settings general;
    read_general_settings(&general);
    memory_settings memory;
    read_memory_settings(&memory);
    palettes_settings palettes;
    read_palettes_settings(&palettes);
    BTST_resource tracking{};
    read_brushtracking_settings(&tracking);
    static fkeys_settings function_keys;
    read_fkeys_settings(&function_keys);
    // The General dialog supplies the first corner whichever page opens first.
    set_topleft_position(nullptr, kGeneralPrefsDialog);
    for (;;) {
        switch (page) {
            case kGeneralPage: page = prefs_dialog(&general); break;
            case kUndoPage: page = do_undo_prefs(&levels); break;
            case kShapesPage: page = shape_prefs_dialog(&shapes); break;
            case kPalettesPage: page = do_palettes_prefs(&palettes); break;
            case kMemoryPage: page = do_memory_prefs(&memory); break;
            case kBrushTrackingPage: page = set_scaling(&tracking); break;
            case kShortcutKeysPage: page = do_sck_dialog(); break;
            default: return;
        }
        // Tested before the page range, so that apply cannot be taken for a cancel.
        if (page == kPrefsApply) break;
        // Relies on the page numbers lying between kGeneralPage and kMemoryPage; a page added
        // outside that span would end the preferences as Cancel does.
        if (page < kGeneralPage || page > kMemoryPage) {
            // A cursor type tried on the General page and left by Cancel on another page goes too.
            init_cursors();
            return;
        }
    }
    write_undo_settings(&levels);
    write_shapes_settings(&shapes);
    // Has to come before write_general_settings, which passes the paging volume on from prefs and
    // then writes the records.
    write_memory_settings(&memory);
    write_general_settings(&general);
    write_palettes_settings(&palettes);
    write_brushtracking_settings(&tracking);
    put_BTST_resource();
    write_fkeys_settings(&function_keys);
    menu_update();
}
