/*
 * Runs the modal dialog that edits shape attributes, for the selected shapes or for the defaults
 * new shapes take. shape_name_dialog scans the starting values into the process-wide current
 * values, show_values puts them into the controls, and a changed control writes its value back
 * before Session::change, which in the selected form applies it to the shapes at once. An undo
 * checkpoint taken before the first change lets Cancel, or an OK that changed nothing, restore the
 * document. Sliders, swatch colours and focus are file globals because the user item callback
 * receives only a dialog and an item, so one dialog at a time can use them.
 */
#include "palettes/panels/ShapeDialogs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commands/menus/MenuState.h"
#include "commands/menus/MenuUpdate.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/shapes/ShapeDefaults.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/panels/LayerAttributes.h"
#include "palettes/panels/PaletteUtilities.h"
#include "palettes/panels/CurrentColors.h"
#include "palettes/panels/ShapeAttributes.h"
#include "platform/color/ColorPicker.h"
#include "platform/core/Ticks.h"
#include "platform/events/Events.h"
#include "platform/qd/Cursors.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"
#include "tools/selector/ToolSelector.h"

namespace {

// The attributes dialog's items.
enum : short {
    // These numbers must match the dialog's item list. The ranges are contiguous: five sliders
    // from 22 end at 26, and the pictures follow from 27. Caps, joins and fill rules are also
    // consecutive, because the chosen value is worked out by subtracting the group's first item.
    kOK = 1, kCancel = 2, kStrokeSwatch = 3, kStrokeOn = 4, kFirstCap = 6, kFirstJoin = 9, kFillSwatch = 14,
    kFillOn = 15, kNameLabel = 16, kNonZero = 17, kEvenOdd = 18, kName = 20, kMakeDefaults = 21, kFirstSlider = 22,
    kFirstPicture = 27,
};
// The option pictures from kFirstPicture, each beside its button: the caps, the joins, the fill
// rules. The chosen option's picture has a red frame.
struct OptionPicture {
    short button, picture;
};
// The position in this table is the picture's item: entry i is drawn in item kFirstPicture + i.
// The entry for kEvenOdd is at index 7, so its picture is item 34. Reordering the entries means
// reordering the dialog's items too.
constexpr OptionPicture kOptionPictures[] = {
    {kFirstCap, 6016},      {kFirstCap + 1, 6017},  {kFirstCap + 2, 6018}, {kFirstJoin, 6019},
    {kFirstJoin + 1, 6020}, {kFirstJoin + 2, 6021}, {kNonZero, 6010},      {kEvenOdd, 6011}};
constexpr short kPictureCount = short(sizeof kOptionPictures / sizeof kOptionPictures[0]);
// The sliders from kFirstSlider: stroke opacity, stroke width, miter limit, fill opacity, flatness.
constexpr short kSliderCount = 5;
constexpr short kMemoryAlert = 11, kGeneralStrings = 1, kSliderLabels = 2, kMixedName = 6;
constexpr short kStrokePrompt = 535, kFillPrompt = 536, kDefaultsTitle = 555, kSelectedTitle = 556;
constexpr short kFirstLabel = 130;

struct SliderSpec {
    short attr;
    SInt32 most, step;
    slider_report_proc report;
};
// The order must follow both the dialog items from kFirstSlider and the label strings from
// kFirstLabel, since all three are reached with the same index.
const SliderSpec kSliders[kSliderCount] = {
    {kAttrStrokeOpacity, 0x10000, 0x100, percent_report_proc},
    {kAttrStrokeWidth, kMostStrokeWidth, 0x10000 / 100, f42_report_proc},
    {kAttrMiterLimit, kMostMiterLimit, 0x10000 / 10, f41_report_proc},
    {kAttrFillOpacity, 0x10000, 0x100, percent_report_proc},
    {kAttrFlatness, kMostFlatness, 0x10000, integer_pixels_report_proc},
};

// Null while no dialog is open and until make_sliders reaches the entry; user_item skips a null
// entry.
slider* g_sliders[kSliderCount] = {};
// Each slider is given the address of its entry here, and the dialog loop reads the entry after
// tracking to learn the new value.
SInt32 g_values[kSliderCount] = {};
UInt32 g_colours[2] = {};  // the stroke and the fill swatch's
// The item number of the swatch drawn with the highlighted frame, either kStrokeSwatch or
// kFillSwatch.
short g_focus = kFillSwatch;

// The swatches' double clicks.
UInt32 g_last_click = 0;
// Zero means no click is waiting for its second, as dialog items are numbered from 1.
short g_last_item = 0;
Point g_last_where{0, 0};

// Null when the item is not a control, so the helpers below do nothing or answer false for such an
// item.
ControlRef control(DialogRef d, short item) {
    ControlRef c = nullptr;
    return GetDialogItemAsControl(d, item, &c) == noErr ? c : nullptr;
}

void enable(DialogRef d, short item, bool on) {
    if (ControlRef c = control(d, item)) HiliteControl(c, on ? 0 : 255);
}

bool button_on(DialogRef d, short item) {
    ControlRef c = control(d, item);
    return c && GetControlValue(c) != 0;
}

// Option picture i: the picture inside the box, framed in red while its button is on.
void draw_option_picture(DialogRef d, short i) {
    // Called from the dialog's update as a user item, so the port is set here and not assumed.
    SetPortDialogPort(d);
    const short item = short(kFirstPicture + i);
    const Rect box = dialog_item_box(d, item);
    // Erasing first removes the red frame left from when this option was chosen.
    EraseRect(&box);
    if (button_on(d, kOptionPictures[i].button)) {
        PenNormal();
        const RGBColor red{0xFFFF, 0, 0};
        RGBForeColor(&red);
        PenSize(2, 2);
        FrameRect(&box);
        PenNormal();
        const RGBColor black{0, 0, 0};
        RGBForeColor(&black);
    }
    // The inset equals the pen size of the frame, so the picture does not paint over it.
    Rect inner = box;
    InsetRect(&inner, 2, 2);
    DrawPikt(kOptionPictures[i].picture, inner, inner, GetDialogWindow(d));
}

// The radio buttons of a group of count from first, the chosen one on (none while mixed), and
// their pictures.
void set_radios(DialogRef d, short first, short count, short chosen) {
    // A chosen value of -1 matches no button, which is how a mixed group shows none on.
    for (short i = 0; i < count; ++i) set_dialog_box(d, short(first + i), i == chosen);
    // Redrawn with the dialog's next update, as the buttons are.
    for (short i = 0; i < kPictureCount; ++i)
        if (kOptionPictures[i].button >= first && kOptionPictures[i].button < first + count) {
            // The whole group is invalidated, since the picture losing its frame must be redrawn
            // as well as the one gaining it. For the fill rules, first 17 and count 2 select
            // entries 6 and 7, items 33 and 34.
            const Rect box = dialog_item_box(d, short(kFirstPicture + i));
            InvalWindowRect(GetDialogWindow(d), &box);
        }
}

// Full opacity is stored as 0xFFFF while the slider ends at 0x10000, so it is widened here;
// otherwise the slider would stop one unit short of its end. Any other opacity, such as 0x8000 for
// half, passes unchanged.
SInt32 slider_value_of(const ShapeAttributes& a, short attr) {
    switch (attr) {
        case kAttrStrokeOpacity: return a.stroke_opacity == 0xFFFF ? 0x10000 : a.stroke_opacity;
        case kAttrStrokeWidth: return a.stroke_width;
        case kAttrMiterLimit: return a.miter_limit;
        case kAttrFillOpacity: return a.fill_opacity == 0xFFFF ? 0x10000 : a.fill_opacity;
        case kAttrFlatness: return a.flatness;
        default: return 0;
    }
}

void take_slider_value(ShapeAttributes& a, short attr, SInt32 v) {
    // The reverse of slider_value_of. A plain cast of 0x10000 to 16 bits would give 0 and turn
    // full opacity into none, so values from there up become 0xFFFF and negative ones 0.
    const UInt16 opacity = v >= 0x10000 ? UInt16(0xFFFF) : UInt16(std::max<SInt32>(v, 0));
    switch (attr) {
        case kAttrStrokeOpacity: a.stroke_opacity = opacity; break;
        case kAttrStrokeWidth: a.stroke_width = v; break;
        case kAttrMiterLimit: a.miter_limit = v; break;
        case kAttrFillOpacity: a.fill_opacity = opacity; break;
        case kAttrFlatness: a.flatness = v; break;
        default: break;
    }
}

// The one drawing callback for every swatch, slider and option picture; the item number decides
// which it is. redraw_swatches also calls it directly.
void user_item(DialogRef d, DialogItemIndex item) {
    if (item == kStrokeSwatch || item == kFillSwatch)
        draw_shape_swatch(d, item, g_colours[item == kFillSwatch], g_focus == item);
    else if (item >= kFirstSlider && item < kFirstSlider + kSliderCount && g_sliders[item - kFirstSlider])
        draw_slider(g_sliders[item - kFirstSlider]);
    else if (item >= kFirstPicture && item < kFirstPicture + kPictureCount)
        draw_option_picture(d, short(item - kFirstPicture));
}

// Measures all the labels first, then builds each slider with the widest label's space. On false
// some sliders may already exist; the caller frees them through dispose_dialog.
bool make_sliders(DialogRef d) {
    // One title space for all, so that the bars line up.
    short title_space = 0;
    for (short i = 0; i < kSliderCount; ++i) {
        unsigned char title[256] = {0};
        GetIndString(title, kSliderLabels, short(kFirstLabel + i));
        title_space = std::max(title_space, short(slider_space_string(title, 3, 9) + 4));
    }
    for (short i = 0; i < kSliderCount; ++i) {
        const short item = short(kFirstSlider + i);
        set_dialog_user_item(d, item, user_item);
        Rect box = dialog_item_box(d, item);
        unsigned char title[256] = {0};
        GetIndString(title, kSliderLabels, short(kFirstLabel + i));
        char name[32] = {0};
        // The label is a Pascal string with its length in title[0]. At most 31 bytes are copied
        // into the zeroed 32, so the name stays null-terminated.
        std::memcpy(name, title + 1, std::min<int>(title[0], 31));
        // Room for the value is measured with a Pascal string of seven characters. The literal is
        // split after the length byte because the digits following it would otherwise be read as
        // part of the hex escape.
        apply_slider_space(&box, GetDialogWindow(d), title_space,
                           slider_space_string(reinterpret_cast<const unsigned char*>("\x07" "100.00%"), 3, 9));
        g_sliders[i] = make_slider(&box, 0, kSliders[i].most, &g_values[i], GetDialogWindow(d), nullptr, name,
                                   kSliders[i].report, kSliders[i].step, true);
        if (!g_sliders[i]) return false;
    }
    return true;
}

void redraw_swatches(DialogRef d) {
    SetPortDialogPort(d);
    for (short item : {kStrokeSwatch, kFillSwatch}) user_item(d, item);
}

// The live change of one attribute: to every selected shape at once in the selected form.
struct Session {
    DialogRef d = nullptr;
    bool defaults = false;
    // Indexed by ShapeAttr. It decides at OK whether anything is kept and which attributes the
    // recorded command carries.
    bool changed[kShapeAttrCount] = {};

    // The new value must already be in shape_attributes(), because apply_shape_attr takes only the
    // attribute and copies the current value. Marking it single ends the mixed state, as every
    // selected shape now gets the same value. In the defaults form only the marks are set.
    void change(short attr) {
        ShapeAttributes& a = shape_attributes();
        a.single[attr] = true;
        changed[attr] = true;
        if (defaults || !canvas::main_buffer) return;
        apply_shape_attr(attr);
        // The layers palette follows the width and the fill opacity.
        if (attr == kAttrStrokeWidth) set_shape_linewidth(a.stroke_width);
        if (attr == kAttrFillOpacity) set_floater_opacity(a.fill_opacity);
    }
};

// Mixed attributes show as slider 0, switch off or no radio button on. The swatches have no mixed
// look and show whatever colour the current values hold.
void show_values(DialogRef d, bool defaults) {
    const ShapeAttributes& a = shape_attributes();
    for (short i = 0; i < kSliderCount; ++i) {
        g_values[i] = a.single[kSliders[i].attr] ? slider_value_of(a, kSliders[i].attr) : 0;
        if (g_sliders[i]) set_slider_value(g_sliders[i], g_values[i]);
    }
    set_dialog_box(d, kStrokeOn, a.single[kAttrStroke] && a.has_stroke);
    set_dialog_box(d, kFillOn, a.single[kAttrFill] && a.has_fill);
    set_radios(d, kFirstCap, 3, a.single[kAttrCap] ? a.cap : short(-1));
    set_radios(d, kFirstJoin, 3, a.single[kAttrJoin] ? a.join : short(-1));
    set_radios(d, kNonZero, 2, a.single[kAttrEvenOdd] ? short(a.even_odd ? 1 : 0) : short(-1));
    if (defaults) {
        SetDialogItemString(d, kName, "");
    } else if (a.single[kAttrName]) {
        SetDialogItemString(d, kName, a.name);
    } else {
        unsigned char mixed[256] = {0};
        GetIndString(mixed, kGeneralStrings, kMixedName);
        SetDialogItemString(d, kName, std::string(reinterpret_cast<const char*>(mixed + 1), mixed[0]));
    }
    g_colours[0] = a.stroke, g_colours[1] = a.fill;
}

// The defaults form's values: the default shape's, the switches of the current tool's kind.
void defaults_values() {
    // The scan fills the same current values the selected form uses, so the rest of the dialog
    // works alike for both. For the two tools tested below, only the fill and stroke switches are
    // then replaced by the pen's; colours and widths stay the default shape's.
    ShapeAttributes& a = shape_attributes();
    init_shape_defaults();
    start_shape_scan();
    if (shape_defaults) shape_common_features_scan(shape_defaults);
    a.single[kAttrName] = false;
    const short t = Vexlo::Lumivar::Tools::CToolSelector::CurrentTool();
    if (t == 11 || t == 12) {
        a.has_fill = GetDefaultPenShapeFill();
        a.has_stroke = GetDefaultPenShapeStroke();
    }
}

void dispose_dialog(DialogRef d) {
    // The sliders were made in the dialog's window, so they go before it does.
    dispose_shape_name_sliders();
    DisposeDialog(d);
    modal_menu_state(false);
}

}  // namespace

// Keeps the item's box from the resource and replaces its type and handle, the handle slot
// carrying the drawing procedure. The type has no disable bit, so clicks on the item are still
// reported by ModalDialog.
void set_dialog_user_item(DialogRef d, short item, UserItemProcPtr proc) {
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, item, &type, &h, &box);
    SetDialogItem(d, item, userItem, reinterpret_cast<Handle>(proc), &box);
}

void set_dialog_box(DialogRef d, short item, bool on) {
    if (ControlRef c = control(d, item)) SetControlValue(c, on ? 1 : 0);
}

bool dialog_box_on(DialogRef d, short item) {
    ControlRef c = control(d, item);
    return c && GetControlValue(c) != 0;
}

void dispose_shape_name_sliders() {
    for (slider*& s : g_sliders) {
        dispose_slider(s);
        // Cleared so that user_item draws nothing through a freed slider and the next dialog
        // starts empty.
        s = nullptr;
    }
}

void draw_shape_swatch(DialogRef d, short item, UInt32 rgb, bool focused) {
    SetPortDialogPort(d);
    DialogItemType type = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, item, &type, &h, &box);
    PenNormal();
    // An unfocused swatch still gets a frame, in white, which paints over the highlight of an
    // earlier focus.
    const RGBColor frame = focused ? RGBColor{65535, 46260, 0} : RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
    RGBForeColor(&frame);
    PenSize(2, 2);
    FrameRect(&box);
    PenNormal();
    Rect inner = box;
    InsetRect(&inner, 2, 2);
    // Multiplying by 257 spreads 8 bits over 16 exactly: 0xFF becomes 0xFFFF and 0x80 becomes
    // 0x8080.
    const RGBColor c{UInt16(((rgb >> 16) & 0xFF) * 257), UInt16(((rgb >> 8) & 0xFF) * 257), UInt16((rgb & 0xFF) * 257)};
    RGBForeColor(&c);
    PaintRect(&inner);
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
}

// True only when a double click opened the colour picker and it was confirmed; *rgb is written in
// that case alone. With a null rgb the click is just remembered.
bool click_shape_swatch(DialogRef d, short item, short prompt, UInt32* rgb) {
    SetPortDialogPort(d);
    Point where{0, 0};
    GetMouse(&where);
    const UInt32 now = UInt32(TickCount());
    // The second click must hit the same item within the double-click time and within 4 pixels
    // each way. The unsigned subtraction stays right when the tick count wraps.
    const bool twice = item == g_last_item && now - g_last_click <= GetDblTime() &&
                       std::abs(where.h - g_last_where.h) <= 4 && std::abs(where.v - g_last_where.v) <= 4;
    g_last_item = item, g_last_click = now, g_last_where = where;
    if (!twice || !rgb) return false;
    // Forgets the pair, so a third quick click starts a new one instead of opening the picker
    // again.
    g_last_item = 0;
    unsigned char text[256] = {0};
    GetIndString(text, kGeneralStrings, prompt);
    const RGBColor in{UInt16(((*rgb >> 16) & 0xFF) * 257), UInt16(((*rgb >> 8) & 0xFF) * 257), UInt16((*rgb & 0xFF) * 257)};
    RGBColor out = in;
    if (!GetColor(Point{-1, -1}, text, &in, &out)) return false;
    *rgb = (UInt32(out.red >> 8) << 16) | (UInt32(out.green >> 8) << 8) | UInt32(out.blue >> 8);
    return true;
}

// Returns 1 when confirmed with OK, even if nothing changed, and 0 when cancelled or when the
// dialog could not be opened.
short shape_name_dialog(bool defaults) {
    if (in_modal_menu_state) return 0;
    canvas* doc = canvas::main_buffer;
    if (!defaults && !doc) return 0;
    DialogRef d = GetNewDialog(defaults ? kShapeDefaultsDialog : kShapeAttributesDialog, nullptr,
                               reinterpret_cast<WindowRef>(-1));
    if (!d) return 0;
    unsigned char title[256] = {0};
    GetIndString(title, kGeneralStrings, defaults ? kDefaultsTitle : kSelectedTitle);
    if (title[0]) SetWTitle(GetDialogWindow(d), title);
    set_dialog_user_item(d, kStrokeSwatch, user_item);
    set_dialog_user_item(d, kFillSwatch, user_item);
    for (short i = 0; i < kPictureCount; ++i)
        set_dialog_user_item(d, short(kFirstPicture + i), user_item);
    // Built before the undo record is opened and the colours are replaced, so a failure here has
    // only the dialog to dispose of.
    if (!make_sliders(d)) {
        dispose_dialog(d);
        StopAlert(kMemoryAlert, nullptr);
        return 0;
    }
    Session s;
    s.d = d;
    s.defaults = defaults;
    // Everything the dialog changes live is undone together, or all at once by Cancel.
    void* checkpoint = nullptr;
    if (defaults) {
        defaults_values();
        // New shapes are named by their tools.
        HideDialogItem(d, kName);
        HideDialogItem(d, kNameLabel);
        HideDialogItem(d, kMakeDefaults);
    } else {
        // The checkpoint precedes the undo record, so reverting to it drops the record as well.
        // The record in turn must be opened before the loop, while the shapes still have their old
        // attributes.
        checkpoint = get_undo_checkpoint();
        open_shape_attr_undo(doc);
        scan_selected_shapes();
    }
    show_values(d, defaults);
    const ShapeAttributes& a = shape_attributes();
    // The stroke swatch gets the focus only when no fill is known to be shared and every shape has
    // a stroke of one nonzero width. Unfilled shapes all stroked 2 pixels wide start on stroke; if
    // their widths differ, the start is on fill.
    g_focus = (a.single[kAttrFill] && a.has_fill) || !a.single[kAttrStroke] || !a.has_stroke ||
                      !a.single[kAttrStrokeWidth] || a.stroke_width == 0
                  ? kFillSwatch
                  : kStrokeSwatch;
    // The main and additional colours follow the shapes while the dialog is open; the old pair is
    // put back once it closes, on OK and Cancel alike.
    const UInt32 fore_before = fore_rgb_color, back_before = back_rgb_color;
    set_fg_bg_colors(a.stroke, a.fill);
    begin_modal_dialog(d, kOK, kCancel);
    bool confirmed = false;
    for (bool open = true; open;) {
        DialogItemIndex hit = 0;
        ModalDialog(nullptr, &hit);
        // A click on an option's picture chooses it as its button would.
        if (hit >= kFirstPicture && hit < kFirstPicture + kPictureCount)
            hit = kOptionPictures[hit - kFirstPicture].button;
        ShapeAttributes& v = shape_attributes();
        switch (hit) {
            case kOK: confirmed = true, open = false; break;
            case kCancel: open = false; break;
            case kStrokeOn:
                // A mixed switch counts as off, so the first click turns the stroke on for every
                // shape and the next turns it off. The fill switch works the same way.
                v.has_stroke = !(v.single[kAttrStroke] && v.has_stroke);
                set_dialog_box(d, kStrokeOn, v.has_stroke);
                s.change(kAttrStroke);
                break;
            case kFillOn:
                v.has_fill = !(v.single[kAttrFill] && v.has_fill);
                set_dialog_box(d, kFillOn, v.has_fill);
                s.change(kAttrFill);
                break;
            case kFirstCap: case kFirstCap + 1: case kFirstCap + 2:
                // The offset in the group is the value itself: item 8 minus kFirstCap gives cap 2.
                v.cap = short(hit - kFirstCap);
                set_radios(d, kFirstCap, 3, v.cap);
                s.change(kAttrCap);
                break;
            case kFirstJoin: case kFirstJoin + 1: case kFirstJoin + 2:
                v.join = short(hit - kFirstJoin);
                set_radios(d, kFirstJoin, 3, v.join);
                s.change(kAttrJoin);
                break;
            case kNonZero: case kEvenOdd:
                v.even_odd = hit == kEvenOdd;
                set_radios(d, kNonZero, 2, v.even_odd ? 1 : 0);
                s.change(kAttrEvenOdd);
                break;
            case kStrokeSwatch: case kFillSwatch: {
                const bool fill = hit == kFillSwatch;
                if (g_focus != hit) {
                    g_focus = hit;
                    // Both are redrawn, because the swatch losing the focus must lose its
                    // highlight too.
                    redraw_swatches(d);
                }
                UInt32 rgb = g_colours[fill];
                if (click_shape_swatch(d, hit, fill ? kFillPrompt : kStrokePrompt, &rgb)) {
                    g_colours[fill] = rgb;
                    (fill ? v.fill : v.stroke) = rgb;
                    s.change(fill ? kAttrFillColor : kAttrStrokeColor);
                    redraw_swatches(d);
                }
                break;
            }
            case kMakeDefaults:
                if (!defaults) set_shape_defaults();
                break;
            default:
                if (hit >= kFirstSlider && hit < kFirstSlider + kSliderCount) {
                    slider* sl = g_sliders[hit - kFirstSlider];
                    SetPortDialogPort(d);
                    Point p{0, 0};
                    GetMouse(&p);
                    const SInt32 before = g_values[hit - kFirstSlider];
                    if (sl && pt_in_slider(p, sl)) track_slider(sl, &p);
                    const SInt32 now = g_values[hit - kFirstSlider];
                    const short attr = kSliders[hit - kFirstSlider].attr;
                    // A mixed slider stands at 0, so comparing values alone would miss the user
                    // choosing 0 for all shapes; the single mark covers that case.
                    if (now != before || !v.single[attr]) {
                        take_slider_value(v, attr, now);
                        s.change(attr);
                    }
                }
                break;
        }
        // OK needs a name in the selected form.
        if (!defaults) enable(d, kOK, !GetDialogItemString(d, kName).empty());
    }
    ShapeAttributes& v = shape_attributes();
    // The text has to be read before the dialog holding it is disposed of.
    const std::string typed = GetDialogItemString(d, kName);
    dispose_dialog(d);
    set_fg_bg_colors(fore_before, back_before);
    if (!confirmed) {
        // Cancel takes back every live change.
        if (!defaults && checkpoint) revert_to_undo_checkpoint(checkpoint);
        if (doc) doc->Invalidate();
        return 0;
    }
    if (defaults) {
        // Runs after the old main and additional colours were put back, so the colours it sets
        // from the defaults are the ones that remain.
        set_shape_defaults();
        rec_set_default_shape_attributes();
        return 1;
    }
    // A new name is given only to shapes that shared one.
    if (v.single[kAttrName] && typed != v.name) {
        // Unlike the other attributes the name is applied only at OK, not while it is being typed.
        // It goes into the undo record opened at the start.
        v.name = typed.substr(0, kMostShapeName);
        s.change(kAttrName);
    }
    bool any = false;
    for (bool c : s.changed) any = any || c;
    if (!any) {
        // Nothing changed: no empty undo step is left.
        if (checkpoint) revert_to_undo_checkpoint(checkpoint);
        return 1;
    }
    doc->changed = true;
    // Recorded once at the end, so a single command carries the final value of every changed
    // attribute however often it was adjusted.
    rec_set_shape_attributes(s.changed);
    mask_list_reset();
    redo_flo_list();
    menu_update();
    return 1;
}
