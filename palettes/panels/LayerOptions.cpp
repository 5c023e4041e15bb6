/*
 * Carries the options of a layer from a dialog, or from a script, into the document. The option
 * commands copy the layer's values into a Fields, run a modal loop on that copy, and on OK pass it
 * to apply_options, which opens the undo step, changes the layer and writes the script token.
 * Playing that token ends in the same change_float_item, so dialog and script move and rename
 * alike. Beside this stand the merge mode names and their data source, the document information
 * dialog and the choice of layers whose transparency becomes the selection.
 */
#include "palettes/panels/LayerOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "brushes/wet/LiquidInkCommands.h"
#include "brushes/wet/LiquidInkLayer.h"
#include "brushes/wet/WaterColorLayer.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/Grouping.h"
#include "document/layers/LayerURLs.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/FloaterMoves.h"
#include "editing/selection/LayerTransparency.h"
#include "palettes/classic/DialogHandler.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/LayerAttributes.h"
#include "palettes/panels/LayerTraversal.h"
#include "platform/qd/Cursors.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/text/ScriptTextOutput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

using Vexlo::Lumivar::Framework::IDataSource;
using Vexlo::Lumivar::Framework::MergeModeDataSource;

namespace {

constexpr short kFloatNameToken = 91;
// The needs value goes to the script registry together with the token number, when proc_float_name
// is called in register mode.
constexpr short kFloatNameNeeds = 0x206;
constexpr short kFloaterListCategory = 192;
// Upper bound for a method wherever one comes in: typed in a script, read from a token or handed
// to change_float_item. It is wider than the merge mode table, which stops at 19 and has gaps.
constexpr short kHighestMethod = 25;
// Script-list labels (string list 24) and the composite method menu as the palettes load it.
constexpr short kTopLabel = 122, kLeftLabel = 123, kNameLabel = 124;
constexpr short kMethodMenu = 179;
constexpr short kNameTooLongAlert = 335;
// Counted in characters, not bytes. At four UTF-8 bytes a character the longest name takes 124
// bytes, so a name accepted by a dialog fits whole in a Pascal string.
constexpr int kLongestName = 31;

struct MergeMode {
    const wchar_t* name;
    short method;
};
// The method numbers have gaps (1 is followed by 9, 15 by 17), so the table is searched and not
// indexed. The first row doubles as the fallback for methods without a name and must stay the
// method 0 row, to agree with merge_mode_method.
constexpr MergeMode kMergeModes[] = {
    {L"alg_opacity", 0},     {L"alg_dye_absorption", 1}, {L"alg_dissolve", 9},    {L"alg_multiply", 11},
    {L"alg_screen", 12},     {L"alg_overlay", 13},       {L"alg_soft_light", 14}, {L"alg_hard_light", 15},
    {L"alg_darken", 17},     {L"alg_lighten", 18},       {L"alg_difference", 19},
};

canvas* doc() { return canvas::main_buffer; }
// Null both without a document and when the document has no active layer; callers have to allow
// for it.
cruiser* active() { return doc() ? doc()->floating_picture : nullptr; }

// The kinds whose composite method the options may touch. Null, groups, shapes and text layers
// give false, and callers then skip the cast to layer.
bool image_like(const cruiser* c) {
    return c && (c->kind == kCruiserPicture || c->kind == kCruiserWatercolor || c->kind == kCruiserLiquidInk);
}

void stop_alert(short n) {
    // The alert is a hook of the document services; when none is installed the refusal is silent.
    if (document_services().stop_alert) document_services().stop_alert(n);
}

// Invalidates the rectangle the layer has at this moment, so a move needs one call before it, for
// the place left behind, and one after it, for the new place.
void redraw(cruiser* c) {
    if (canvas* d = doc(); d && c) {
        c->SetCacheDirty(true);
        d->Invalidate(cruiser_inval_rect(c));
    }
}

// Characters of a UTF-8 text.
int characters(const std::string& s) {
    int n = 0;
    // Continuation bytes have the form 10xxxxxx and are passed over, so a two-byte letter such as
    // é (C3 A9) adds one.
    for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
    return n;
}

// Cuts at 255 bytes, the most a length byte can tell, and writes no terminating zero; out needs
// room for the length byte and the text.
void to_pascal(const std::string& s, unsigned char* out) {
    out[0] = UInt8(std::min<size_t>(s.size(), 255));
    std::memcpy(out + 1, s.data(), out[0]);
}

}  // namespace

// ---- merge mode -------------------------------------------------------------------------------

short merge_mode_method(const std::wstring& name) {
    for (const MergeMode& m : kMergeModes)
        if (name == m.name) return m.method;
    // An unknown name falls back to method 0, the same row merge_mode_name falls back to.
    return 0;
}

const wchar_t* merge_mode_name(short method) {
    for (const MergeMode& m : kMergeModes)
        if (m.method == method) return m.name;
    // Method 10, for example, is within the accepted range but has no row, so it reads as
    // alg_opacity.
    return kMergeModes[0].name;
}

namespace Vexlo::Lumivar::Framework {

namespace {
// Set to null before dynamic initialisation starts, so the address stored by the constructor of
// sMergeModeDataSource below is not overwritten afterwards.
MergeModeDataSource* gMergeMode = nullptr;
}

MergeModeDataSource::MergeModeDataSource() : mSource("current-merge-mode", L"alg_opacity", false) {
    mSource.registerForChangeNotifications(this, false);
    gMergeMode = this;
}

// Unregisters before the member source goes away. The global is cleared only if it still points
// here, so that destroying an older object does not cut off a newer one.
MergeModeDataSource::~MergeModeDataSource() {
    mSource.unregisterForChangeNotifications(this);
    if (gMergeMode == this) gMergeMode = nullptr;
}

// The source carries a name, the document a number: the name is translated first, the method set,
// and only then the composite menu brought into line with it.
void MergeModeDataSource::onSourceChanged(const IDataSource*) {
    set_composite_method(merge_mode_method(mSource.getValue()));
    respond_composite_menu();
}

// The way back, from a method to the source's name. Without a live data source the call does
// nothing.
void MergeModeDataSource::setMergeMode(short method) {
    if (gMergeMode) gMergeMode->mSource = std::wstring(merge_mode_name(method));
}

MergeModeDataSource sMergeModeDataSource;

}  // namespace Vexlo::Lumivar::Framework

// ---- layer options ----------------------------------------------------------------------------

void change_float_item(cruiser* item, const TKVStringUTF8& name, short top, short left, short method) {
    canvas* d = doc();
    if (!d || !item) return;
    item->name = name;
    auto* l = image_like(item) ? dynamic_cast<layer*>(item) : nullptr;
    // A method counts as new only for an image-like layer, when it differs and lies in 0 to 25;
    // otherwise it is passed over while the name and the move still take effect.
    const bool new_method = l && l->composite_method != method && method >= 0 && method <= kHighestMethod;
    if (top || left || new_method) {
        redraw(item);
        add_delta_group(item, left, top);
        // Moving a nested layer can change the extent of the groups around it, so the outermost
        // one is measured again before the second redraw.
        if (cruiser* outer = outermost_enclosing_group(item)) compute_group_rect(outer);
        redraw(item);
        if (new_method) l->composite_method = method;
    }
    // Reached by a plain rename too: it skips the redraws above, but the layer list has to show
    // the new name and the document counts as changed.
    update_void_dispatcher(kFloaterListCategory, false);
    d->changed = true;
}

void rec_float_name(const unsigned char* name, short delta_top, short delta_left, short method) {
    const token_writer w{nullptr};
    // The length byte plus the characters, rounded up to an even size: a name of 5 bytes takes 6,
    // one of 4 also takes 6 with a pad byte. read_float_name checks for this same size.
    const SInt32 size = (name[0] + 2) & ~1;
    w.header(kFloatNameToken, 14 + size);
    w.s16(delta_top);
    w.s16(delta_left);
    w.s16(method);
    w.pstring(name);
}

namespace {

// The token's fields as read or typed. The name is a Pascal string in a zeroed buffer with room
// for 255 characters and a zero after them.
struct float_name {
    SInt16 top = 0, left = 0, method = 0;
    unsigned char name[257] = {0};
};

// The token's body; its length must be that of the name it holds, its method one there is.
bool read_float_name(session_channel* c, token_header* h, float_name& t) {
    // An empty name still takes 2 bytes, hence at least 16; a name of 255 bytes takes 256, hence
    // at most 14 + 256. This bound also keeps the read below within its 258 byte buffer.
    if (!h || h->length < 16 || h->length > 14 + 256) return token_has_data(nullptr, 0);
    // The three shorts are read in the order rec_float_name writes them, top, left, method; a
    // nonzero result from the channel means failure.
    if (session_get_bytes(c, reinterpret_cast<char*>(&t.top), 2, kElementShorts) ||
        session_get_bytes(c, reinterpret_cast<char*>(&t.left), 2, kElementShorts) ||
        session_get_bytes(c, reinterpret_cast<char*>(&t.method), 2, kElementShorts))
        return false;
    // What is left after the fixed 14 bytes belongs to the name, pad byte included.
    const short rest = short(h->length - 14);
    unsigned char bytes[258] = {0};
    if (session_get_bytes(c, reinterpret_cast<char*>(bytes), rest, kElementBytes)) return false;
    // The length byte must account for exactly the bytes read: with 6 bytes left only lengths 4
    // and 5 pass. An odd remainder is refused as well, since the left side is even.
    if (((bytes[0] + 2) & ~1) != rest) return false;
    if (t.method < 0 || t.method > kHighestMethod) return false;
    std::memcpy(t.name, bytes, size_t(bytes[0]) + 1);
    return true;
}

std::string name_of(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

}  // namespace

// One procedure serves the script system in several modes: registering, text to token, token to
// text, playing and listing the fields for editing. The field order top, left, method, name must
// agree in the branches that read, write and list the token. Modes without a case report success.
bool proc_float_name(short mode, session_channel* c, token_header* h, char** text, bool) {
    float_name t;
    switch (mode) {
        case kScriptRegister:
            register_keyword("floating_name_and_options", proc_float_name);
            register_token(kFloatNameToken, proc_float_name, kFloatNameNeeds);
            return true;
        case kScriptTextToToken: {
            // The parts are taken in a fixed order, name, top, left, algorithm, and nothing may
            // follow them. The token is written only after the whole line has parsed, so a bad
            // line leaves no half token.
            if (!text || !input_qstring(text, t.name) || !kw_short_in(text, "top", &t.top, -32767, 32767) ||
                !kw_short_in(text, "left", &t.left, -32767, 32767) ||
                !kw_short_in(text, "algorithm", &t.method, 0, kHighestMethod) || !assure_eol(text))
                return false;
            const token_writer w{c};
            w.header(kFloatNameToken, 14 + ((t.name[0] + 2) & ~1));
            w.s16(t.top);
            w.s16(t.left);
            w.s16(t.method);
            w.pstring(t.name);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_float_name(c, h, t)) return false;
            // Large enough for the longest line: a name of 255 bytes and at most 65 for the words,
            // quotes, numbers and line end, plus the terminating zero.
            char line[400];
            std::snprintf(line, sizeof line, "floating_name_and_options \"%s\" top %d left %d algorithm %d\n",
                          name_of(t.name).c_str(), t.top, t.left, t.method);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_float_name(c, h, t)) return false;
            // The token holds distances, so playing it moves the active layer relative to where it
            // stands now, not to the place it had when recorded.
            change_float_item(active(), TKVStringUTF8(name_of(t.name)), t.top, t.left, t.method);
            rec_float_name(t.name, t.top, t.left, t.method);
            return true;
        case kScriptListElements: {
            const long at = get_session_offset(c);
            // The offsets follow the layout of the token: three shorts at 0, 2 and 4 and the name
            // from 6 on.
            add_sl_short(kTopLabel, at, -32767, 32767);
            add_sl_short(kLeftLabel, at + 2, -32767, 32767);
            add_sl_popup(kMethodMenu, at + 4, 0);
            add_sl_pascal_string(kNameLabel, at + 6, short(h ? h->length - 14 : 0));
            return skip_token(c, h);
        }
        default:
            return true;
    }
}

// ---- the option dialogs -----------------------------------------------------------------------

namespace {

// These items have the same numbers in the image, watercolour and liquid ink dialogs, which lets
// open_dialog and the OK checks serve them together. From item 7 on the meaning depends on the
// dialog.
enum : short { kOK = 1, kCancel = 2, kName = 3, kTop = 4, kLeft = 5, kNote = 6 };
// The image layer dialog.
enum : short {
    kImageMapBox = 7,
    kRectangleRadio = 8,
    kOvalRadio = 9,
    kPolygonRadio = 10,
    kNoteLabel = 14,
    kMaskOffRadio = 18,
    kMaskNormalRadio = 19,
    kMaskInvertedRadio = 20,
};
enum : short { kThresholdSlider = 7, kAmountSlider = 8 };
constexpr short kPictureDialog = 128, kLiquidInkDialog = 542, kWaterColorDialog = 543, kInfoDialog = 1002;
constexpr short kNoteLabels = 25, kNoteText = 9, kLinkText = 10;
constexpr short kSliderLabels = 2, kThresholdText = 171, kAmountText = 172;
// Slider values are 16.16 fixed point: the threshold runs from -0.5 to 2.0 and the amount from 0
// to 10.0.
constexpr SInt32 kLowestThreshold = -0x8000, kHighestThreshold = 0x20000, kHighestAmount = 0xA0000;

// Null when the dialog has no control at that item; the helpers below then set nothing and read
// the item as off.
ControlRef control(DialogRef d, short item) {
    ControlRef c = nullptr;
    return GetDialogItemAsControl(d, item, &c) == noErr ? c : nullptr;
}
void set_value(DialogRef d, short item, bool on) {
    if (ControlRef c = control(d, item)) SetControlValue(c, on ? 1 : 0);
}
bool value_of(DialogRef d, short item) {
    ControlRef c = control(d, item);
    return c && GetControlValue(c) != 0;
}
void enable(DialogRef d, short item, bool on) {
    // Highlight part 255 draws a control inactive and makes it ignore clicks; 0 makes it live
    // again.
    if (ControlRef c = control(d, item)) HiliteControl(c, on ? 0 : 255);
}

// A whole number from -32768 to 32767, nothing else around it but blanks.
bool read_short(DialogRef d, short item, short* out) {
    const std::string s = GetDialogItemString(d, item);
    const char* p = s.c_str();
    char* end = nullptr;
    errno = 0;
    // strtol skips leading blanks itself and the loop after it the trailing ones: " 12 " gives 12,
    // while "12px" and an empty field are refused. Numbers beyond a long are caught through errno,
    // which is why it is cleared first. On refusal out keeps its old value.
    const long v = std::strtol(p, &end, 10);
    if (end == p || errno) return false;
    while (*end == ' ') ++end;
    if (*end || v < -32768 || v > 32767) return false;
    *out = short(v);
    return true;
}

// What the three dialogs share: the name, the position and the note.
struct Fields {
    short top = 0, left = 0;
    std::string name, note;
};

DialogRef open_dialog(short id, cruiser* item, const Fields& f) {
    // A window reference of -1 asks for the dialog in front of the other windows.
    DialogRef d = GetNewDialog(id, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return nullptr;
    (void)item;
    SetDialogItemString(d, kName, f.name);
    SetDialogItemString(d, kTop, std::to_string(f.top));
    SetDialogItemString(d, kLeft, std::to_string(f.left));
    SetDialogItemString(d, kNote, f.note);
    // The end value lies beyond any name, which selects the whole text, so that typing replaces
    // it.
    SelectDialogItemText(d, kName, 0, 32767);
    return d;
}

void show(DialogRef d, bool modal_menus) {
    InitCursor();
    ShowWindow(GetDialogWindow(d));
    SetDialogDefaultItem(d, kOK);
    SetDialogCancelItem(d, kCancel);
    if (modal_menus) modal_menu_state(true);
}

// OK is live while there is a name.
void follow_name(DialogRef d) { enable(d, kOK, !GetDialogItemString(d, kName).empty()); }

// The OK press's name check: empty names keep the dialog (OK is off), long ones are refused.
bool name_accepted(DialogRef d, Fields& f) {
    f.name = GetDialogItemString(d, kName);
    if (f.name.empty()) return false;
    // Counted in characters, so a name of 31 accented letters passes though it takes more than 31
    // bytes.
    if (characters(f.name) > kLongestName) {
        stop_alert(kNameTooLongAlert);
        // The alert may leave another port current; the dialog's own is set again before its loop
        // goes on.
        SetPortDialogPort(d);
        return false;
    }
    return true;
}

// The position is the top left corner of the bounds, so a group's rectangle has to be up to date
// before this is called.
Fields fields_of(cruiser* c) {
    Fields f;
    f.top = c->bounds.top;
    f.left = c->bounds.left;
    f.name = std::string(c->name);
    f.note = std::string(c->note);
    return f;
}

// Brings the items that depend on the image map box into line with it: the shape radios live only
// while it is on, the polygon only for a shape layer, and the text field's label changes between
// note and link. Radios switched off keep their marks.
void show_image_map(DialogRef d, bool on, bool shape_layer) {
    set_value(d, kImageMapBox, on);
    enable(d, kRectangleRadio, on);
    enable(d, kOvalRadio, on);
    enable(d, kPolygonRadio, on && shape_layer);
    unsigned char label[256] = {0};
    GetIndString(label, kNoteLabels, on ? kLinkText : kNoteText);
    SetDialogItemString(d, kNoteLabel, name_of(label));
}

// Sets the whole run of items, so exactly one stays marked as long as chosen lies between first
// and last.
void pick_radio(DialogRef d, short first, short last, short chosen) {
    for (short i = first; i <= last; ++i) set_value(d, i, i == chosen);
}

// The masking radio of a mode: 0 off, 2 normal, 1 inverted.
short masking_radio(short mode) { return mode == 0 ? kMaskOffRadio : mode == 2 ? kMaskNormalRadio : kMaskInvertedRadio; }
short masking_mode(short radio) { return radio == kMaskOffRadio ? 0 : radio == kMaskNormalRadio ? 2 : 1; }

}  // namespace

// Runs the image layer dialog on copies of the four values and returns true only on OK. The
// layer's image map flags and the mask mode are changed here directly, while name, position and
// note go back to the caller to apply.
bool floating_picture_name_dialog(cruiser* c, short* top, short* left, std::string* name, std::string* note) {
    if (!c || !top || !left || !name || !note) return false;
    Fields f{*top, *left, *name, *note};
    DialogRef d = open_dialog(kPictureDialog, c, f);
    if (!d) return false;
    bool image_map = (c->flags & kCruiserURLActive) != 0;
    // Polygon is tested before oval, and a layer with neither flag shows the rectangle.
    short shape_radio = (c->flags & kCruiserMapPolygon) ? kPolygonRadio : (c->flags & kCruiserMapOval) ? kOvalRadio : kRectangleRadio;
    // Remembered so that OK sets the mask mode only when the radio stands for a different one.
    const short first_mask = get_item_mask_value();
    short mask_radio = masking_radio(first_mask);
    show_image_map(d, image_map, c->kind == kCruiserShape);
    pick_radio(d, kRectangleRadio, kPolygonRadio, shape_radio);
    pick_radio(d, kMaskOffRadio, kMaskInvertedRadio, mask_radio);
    follow_name(d);
    show(d, true);
    bool confirmed = false;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == kCancel) break;
        switch (hit) {
            case kOK: {
                // A refused name or number leaves only the switch: confirmed is still false, so
                // the dialog stays open with what was typed.
                if (!name_accepted(d, f)) break;
                if (!read_short(d, kTop, &f.top) || !read_short(d, kLeft, &f.left)) break;
                f.note = GetDialogItemString(d, kNote);
                if (!image_map) {
                    // Only the active flag goes; the shape flags stay, and the dialog shows the
                    // same shape the next time it opens.
                    c->flags &= ~kCruiserURLActive;
                } else {
                    // The shape flags are cleared together first, so that one shape remains set
                    // and the tests at opening stay unambiguous.
                    c->flags &= ~(kCruiserMapRectangle | kCruiserMapOval | kCruiserMapPolygon);
                    c->flags |= kCruiserURLActive | (shape_radio == kOvalRadio      ? kCruiserMapOval
                                                     : shape_radio == kPolygonRadio ? kCruiserMapPolygon
                                                                                    : kCruiserMapRectangle);
                }
                if (masking_mode(mask_radio) != first_mask) external_set_item_mask(masking_mode(mask_radio));
                confirmed = true;
                break;
            }
            case kImageMapBox:
                image_map = !image_map;
                show_image_map(d, image_map, c->kind == kCruiserShape);
                break;
            case kRectangleRadio:
            case kOvalRadio:
            case kPolygonRadio:
                shape_radio = hit;
                pick_radio(d, kRectangleRadio, kPolygonRadio, shape_radio);
                break;
            case kMaskOffRadio:
            case kMaskNormalRadio:
            case kMaskInvertedRadio:
                mask_radio = hit;
                pick_radio(d, kMaskOffRadio, kMaskInvertedRadio, mask_radio);
                break;
            // Items 11 to 14 are the labels of the four text fields; a press on one selects the
            // text of its field.
            case 11: SelectDialogItemText(d, kName, 0, 32767); break;
            case 12: SelectDialogItemText(d, kTop, 0, 32767); break;
            case 13: SelectDialogItemText(d, kLeft, 0, 32767); break;
            case kNoteLabel: SelectDialogItemText(d, kNote, 0, 32767); break;
            default: break;
        }
        // Runs after each hit that stays in the loop, so OK goes dim as soon as the name is
        // emptied and comes back with the first character.
        follow_name(d);
        if (confirmed) break;
    }
    end_modal_dialog(d);
    if (confirmed) *top = f.top, *left = f.left, *name = f.name, *note = f.note;
    return confirmed;
}

namespace {

// The drawing procedure receives only the dialog and the item number, so the two sliders are kept
// here for it. They are set while the liquid ink dialog is open and null otherwise, which allows
// one such dialog at a time.
slider* g_threshold = nullptr;
slider* g_amount = nullptr;

// Turns a 16.16 value into text with two decimals: 0x8000 is 0.50, 0x20000 is 2.00.
void report_hundredths(long v, unsigned char* text, bool) {
    char s[32];
    std::snprintf(s, sizeof s, "%.2f", double(v) / 65536.0);
    to_pascal(s, text);
}

void report_tenths(long v, unsigned char* text, bool) {
    char s[32];
    std::snprintf(s, sizeof s, "%.1f", double(v) / 65536.0);
    to_pascal(s, text);
}

// The user items 7 and 8 draw the threshold and the amount slider.
void lin_useritemproc(DialogRef, DialogItemIndex item) {
    // While a slider has not been made yet, or for another item, the pointer is null and nothing
    // is drawn.
    if (slider* s = item == kThresholdSlider ? g_threshold : item == kAmountSlider ? g_amount : nullptr) draw_slider(s);
}

// Puts a slider into the rectangle of a dialog item. value is the caller's variable, changed as
// the slider is tracked, so it must live until the slider is disposed of.
slider* make_item_slider(DialogRef d, short item, SInt32* value, long low, long high, short label, long step) {
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, item, &type, &h, &box);
    // Makes the item a user item, so the dialog calls the drawing procedure for it and reports
    // presses on it.
    SetDialogItem(d, item, userItem, reinterpret_cast<Handle>(&lin_useritemproc), &box);
    unsigned char title[256] = {0};
    GetIndString(title, kSliderLabels, label);
    char name[32] = {0};
    // At most 31 bytes are copied into a zeroed buffer of 32, which keeps the title terminated.
    std::memcpy(name, title + 1, std::min<int>(title[0], 31));
    // Leaves space for the title before the slider and for the widest number, 10.00, after it. The
    // length byte stands in a literal of its own because a hex escape would otherwise take in the
    // digits that follow.
    apply_slider_space(&box, GetDialogWindow(d), short(slider_space_string(title, 3, 9) + 4),
                       slider_space_string(reinterpret_cast<const unsigned char*>("\x05" "10.00"), 3, 9));
    return make_slider(&box, low, high, value, GetDialogWindow(d), nullptr, name,
                       item == kThresholdSlider ? report_hundredths : report_tenths, step, true);
}

// The layer's value in 16.16 from its float: rounded half up, toward zero below.
SInt32 fixed_of(float v) { return SInt32(double(v) * 65536.0 + 0.5); }

}  // namespace

// The watercolour and liquid-ink dialogs; threshold and amount are null for watercolour.
bool wet_layer_name_dialog(cruiser* c, short id, short* top, short* left, std::string* name, std::string* note,
                           float* threshold, float* amount) {
    if (!c || !top || !left || !name || !note) return false;
    Fields f{*top, *left, *name, *note};
    DialogRef d = open_dialog(id, c, f);
    if (!d) return false;
    // Working copies in fixed point; the caller's floats change only after OK.
    SInt32 t = threshold ? fixed_of(*threshold) : 0, a = amount ? fixed_of(*amount) : 0;
    if (threshold) {
        // The steps are whole fixed point numbers, 655 for about 0.01 and 6553 for about 0.1.
        g_threshold = make_item_slider(d, kThresholdSlider, &t, kLowestThreshold, kHighestThreshold, kThresholdText,
                                       0x10000 / 100);
        g_amount = make_item_slider(d, kAmountSlider, &a, 0, kHighestAmount, kAmountText, 0x10000 / 10);
        // With one slider missing the dialog cannot be used: both pointers are reset and the
        // dialog is disposed of before the failure is reported.
        if (!g_threshold || !g_amount) {
            dispose_slider(g_threshold);
            dispose_slider(g_amount);
            g_threshold = g_amount = nullptr;
            DisposeDialog(d);
            return false;
        }
    }
    follow_name(d);
    // The watercolour dialog does not switch the menus to their modal state, so it must not switch
    // them back at the end either.
    const bool menus = id != kWaterColorDialog;
    show(d, menus);
    bool confirmed = false;
    // The labels follow the last item of the dialog's own: from 9 on where 7 and 8 are sliders,
    // from 7 on for watercolour.
    const short labels = threshold ? 9 : 7;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        if (hit == kCancel) break;
        if (hit == kOK) {
            // The position is refused outside 16 bits, as the image layer dialog does: a
            // wrapped number would move the layer somewhere else.
            if (name_accepted(d, f) && read_short(d, kTop, &f.top) && read_short(d, kLeft, &f.left)) {
                f.note = GetDialogItemString(d, kNote);
                c->flags &= ~kCruiserURLActive;
                confirmed = true;
                break;
            }
        } else if (threshold && (hit == kThresholdSlider || hit == kAmountSlider)) {
            // GetMouse answers in the coordinates of the current port, so the dialog's port has to
            // be set before the point is compared with a slider.
            SetPortDialogPort(d);
            Point p{0, 0};
            GetMouse(&p);
            slider* s = hit == kThresholdSlider ? g_threshold : g_amount;
            if (s && pt_in_slider(p, s)) track_slider(s, &p);
        } else if (hit >= labels && hit < labels + 4) {
            // Labels stand in the order of the fields: in the liquid ink dialog item 10 gives 3 +
            // 10 - 9 = 4, the top field.
            SelectDialogItemText(d, short(kName + hit - labels), 0, 32767);
        }
        follow_name(d);
    }
    if (menus) modal_menu_state(false);
    // The sliders were made in the dialog's window and go before it; the globals are cleared so
    // that no later drawing uses them.
    dispose_slider(g_threshold);
    dispose_slider(g_amount);
    g_threshold = g_amount = nullptr;
    DisposeDialog(d);
    if (!confirmed) return false;
    *top = f.top, *left = f.left, *name = f.name, *note = f.note;
    if (threshold) *threshold = float(t / 65536.0);
    if (amount) *amount = float(a / 65536.0);
    return true;
}

namespace {

// OK's one undo step: the name, the move and the note, then the token.
void apply_options(cruiser* c, const Fields& f, short method, bool mask_used, bool mask_inverted) {
    canvas* d = doc();
    if (!d) return;
    // The dialog gives positions, the undo entry and the token hold distances: a layer at top 100
    // with 120 typed moves by 20.
    const short delta_top = short(f.top - c->bounds.top), delta_left = short(f.left - c->bounds.left);
    // When no undo step can be opened the change is still made, only without an entry.
    if (init_other_undo(d, kUndoLayerOffsetNameNote, kFloatNameToken, false)) {
        undo_stack_entry* e = newest_entry(&d->undo_queue);
        // The entry keeps the layer, its old name and the mask state from before the dialog; the
        // distances moved are held in the width and height fields.
        e->saved_neighbour = c;
        e->saved_mask_used = mask_used ? 1 : 0;
        e->saved_mask_inverted = mask_inverted ? 1 : 0;
        e->saved_name = c->name;
        e->saved_width = delta_left;
        e->saved_height = delta_top;
        if (!f.note.empty() || !std::string(c->note).empty()) e->saved_note = c->note;
    }
    change_float_item(c, TKVStringUTF8(f.name), delta_top, delta_left, method);
    // Skipped only when both the old and the new note are empty, so a layer without a note does
    // not get an empty one, while clearing an existing note still goes through.
    if (!f.note.empty() || !std::string(c->note).empty()) c->AddNote(TKVStringUTF8(f.note));
    unsigned char name[257] = {0};
    to_pascal(f.name, name);
    // Recorded after the change, as in script play. The note is not part of this token.
    rec_float_name(name, delta_top, delta_left, method);
}

// Both results are false for an object that is not a layer.
void own_mask_of(cruiser* c, bool* used, bool* inverted) {
    auto* l = dynamic_cast<layer*>(c);
    *used = l && l->layer_flags[kLayerOwnMaskUsed];
    *inverted = l && l->layer_flags[kLayerOwnMaskInverted];
}

}  // namespace

bool do_floater_options(cruiser* c) {
    if (!c || !doc()) return false;
    bool used = false, inverted = false;
    // Read before the dialog runs, because OK there can already change the mask mode and the undo
    // entry needs the state before it.
    own_mask_of(c, &used, &inverted);
    // A group's bounds are measured afresh so that the dialog shows, and the distances are taken
    // from, its true position.
    if (auto* g = dynamic_cast<cruiser_group*>(c); g && c->kind == kCruiserGroup) compute_group_rect(g);
    Fields f = fields_of(c);
    if (!floating_picture_name_dialog(c, &f.top, &f.left, &f.name, &f.note)) return false;
    auto* l = image_like(c) ? dynamic_cast<layer*>(c) : nullptr;
    // An image layer hands in the method it already has, so this command records the method
    // without changing it; other kinds record 0.
    apply_options(c, f, l ? l->composite_method : short(0), used, inverted);
    return true;
}

bool do_water_color_layer_options(cruiser* c) {
    auto* l = dynamic_cast<layer*>(c);
    if (!l || !doc()) return false;
    bool used = false, inverted = false;
    own_mask_of(c, &used, &inverted);
    Fields f = fields_of(c);
    if (!wet_layer_name_dialog(c, kWaterColorDialog, &f.top, &f.left, &f.name, &f.note, nullptr, nullptr)) return false;
    apply_options(c, f, l->composite_method, used, inverted);
    // The layer is rendered again and redrawn even when only its name or note changed, as
    // change_float_item redraws only for a move or a new method.
    if (auto* w = dynamic_cast<water_color_layer*>(c)) w->draw_R(nullptr, false);
    redraw(c);
    return true;
}

bool do_liquid_ink_layer_options(cruiser* c) {
    auto* l = dynamic_cast<liquid_ink_layer*>(c);
    if (!l || !doc()) return false;
    bool used = false, inverted = false;
    own_mask_of(c, &used, &inverted);
    Fields f = fields_of(c);
    // Copies for the dialog to edit; the layer's own values are assigned only after OK.
    float threshold = l->threshold(), amount = l->amount();
    if (!wet_layer_name_dialog(c, kLiquidInkDialog, &f.top, &f.left, &f.name, &f.note, &threshold, &amount))
        return false;
    apply_options(c, f, 0, used, inverted);
    // The new values must be in the layer before it is rendered below. They are recorded as a
    // separate token, after the one for name and position.
    l->threshold() = threshold;
    l->amount() = amount;
    rec_liquid_ink_options(threshold, amount);
    l->m2d_draw_R(nullptr);
    redraw(c);
    return true;
}

// ---- document information ---------------------------------------------------------------------

namespace {

// The document's note and name on one tab, its size, resolution and layers on the other; the
// tabs are drawn from their pictures.
enum : short { kInfoNote = 3, kInfoName = 4, kInfoKeep = 5, kNoteStrip = 6, kImageFirst = 8, kImageStrip = 11 };
// First of seven pictures with consecutive numbers, 12200 to 12206, that make up the tabs.
constexpr short kTabPictures = 12200;

// Shows the document's figures and edits its note and the keep option. The constructor fills the
// items and OnOk alone writes back, so cancelling changes nothing; the name is shown but not read
// back.
class DocumentInfoDialog : public CDialogHandler {
public:
    explicit DocumentInfoDialog(canvas* d) : CDialogHandler(kInfoDialog, nullptr, nullptr, nullptr), doc(d), tabs(this) {
        // If the dialog could not be made the items are left alone; get_picture_info makes the
        // same test before running it.
        if (!dialog()) return;
        tabs.Init(kTabPictures, kTabPictures + 1, kTabPictures + 2, kTabPictures + 3, kTabPictures + 4,
                  kTabPictures + 5, kTabPictures + 6);
        tabs.AddTab(kInfoNote, kNoteStrip);
        tabs.AddTab(kImageFirst, kImageStrip);
        long layers = 0;
        CruiserIterator it(&d->children, false, true);
        while (it.next_item()) ++layers;
        Str255 n[4];
        // A resolution of zero or less is shown as 72; others are rounded to a whole number, 299.6
        // to 300.
        const long values[4] = {d->width, d->height, std::lround(d->resolution > 0 ? d->resolution : 72.0), layers};
        for (int i = 0; i < 4; ++i) {
            const std::string text = std::to_string(values[i]);
            n[i][0] = UInt8(text.size());
            std::memcpy(n[i] + 1, text.data(), text.size());
        }
        // The four numbers, width, height, resolution and layers, take the places ^0 to ^3 in the
        // dialog's static texts.
        ParamText(n[0], n[1], n[2], n[3]);
        SetDialogItemString(dialog(), kInfoNote, std::string(d->note));
        SetDialogItemString(dialog(), kInfoName, std::string(d->getFileName()));
        SelectText(kInfoNote);
        SetControlValue(kInfoKeep, (d->flags & kDocumentInfoOption) != 0);
    }
    short OnEvent(short item, EventRecord* event) override {
        // A press does not flip the check box by itself, so its value is inverted here before the
        // common handling goes on.
        if (item == kInfoKeep) SetControlValue(kInfoKeep, !value_of(dialog(), kInfoKeep));
        return CDialogHandler::OnEvent(item, event);
    }
    short OnDeactivate(EventRecord* e) override {
        // Other windows wait for the dialog to end; their update is taken so it does not come back.
        if (e->what == updateEvt) {
            BeginUpdate(reinterpret_cast<WindowRef>(e->message));
            EndUpdate(reinterpret_cast<WindowRef>(e->message));
        }
        return 0;
    }
    void OnEventEditWindow(EventRecord*, Point) override {}
    void NullEventEditWindow(EventRecord*, Point) override {}
    bool OnOk() override {
        doc->AddNote(TKVStringUTF8(GetDialogItemString(dialog(), kInfoNote)));
        if (value_of(dialog(), kInfoKeep)) doc->flags |= kDocumentInfoOption;
        else doc->flags &= ~kDocumentInfoOption;
        doc->changed = true;
        return true;
    }
    void OnCancel() override {}

    // Within the class this member hides the function doc(), so OnOk writes to the document the
    // dialog was opened for.
    canvas* doc;
    CTabGroup tabs;
};

}  // namespace

void get_picture_info() {
    canvas* d = doc();
    if (!d) return;
    DocumentInfoDialog dialog(d);
    if (!dialog.dialog()) return;
    dialog.DoModal(false);
}

// ---- transparency -----------------------------------------------------------------------------

bool select_layer_or_group_transparency(canvas* d, cruiser* item, short operation) {
    // The operations are those of GetTransparencyMode, 0 to 3; its -1, for no operation, ends
    // here.
    if (!d || operation < 0 || operation > 3) return false;
    std::vector<cruiser*> selected;
    CruiserIterator it(&d->children, true, true);
    while (cruiser* c = it.next_item())
        if (c->selected) selected.push_back(c);
    if (selected.size() <= 1) {
        if (!item || item == d) return false;
        return select_layers_transparency(d, {item}, operation);
    }
    return select_layers_transparency(d, selected, operation);
}

void install_layer_option_scripts() {
    // Static, so the table outlives the call; the count passed with it must match its entries.
    static const script_handler handlers[] = {proc_float_name};
    add_script_handlers(handlers, 1);
}

void install_layer_option_operations() {
    // The plus turns the lambda into a plain function pointer; the lambda drops the command's
    // result, so callers by name do not learn whether the dialog was cancelled.
    install_operation("do_floater_options", +[](cruiser* c) { do_floater_options(c); });
    install_operation("do_water_color_layer_options", +[](cruiser* c) { do_water_color_layer_options(c); });
    install_operation("do_liquid_ink_layer_options", +[](cruiser* c) { do_liquid_ink_layer_options(c); });
    install_operation("get_picture_info", get_picture_info);
}
