/*
 * Runs the New Picture dialog and keeps its last answer for the next time. Sizes travel in pixels:
 * stored or given values are converted to the shown units when the fields are filled, and back
 * again when OK is accepted. Between events the whole summary is worked out afresh from the
 * fields, which also decides whether OK is active. Popups and arrow stepping work through pointers
 * to variables of the running call, and the drawing procedure reads two shared variables, so one
 * such dialog can run at a time.
 */
#include "app/workspace/NewPictureDialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/dialogs/DialogPlacement.h"
#include "app/dialogs/NumericFields.h"
#include "app/files/FileCommands.h"
#include "app/resources/IndexStrings.h"
#include "app/resources/ResourceFiles.h"
#include "app/workspace/PreferenceRecords.h"
#include "app/workspace/SettingsFile.h"
#include "commands/menus/MenuUpdate.h"
#include "document/pictures/PictureMaker.h"
#include "palettes/classic/LegacyPopup.h"
#include "palettes/panels/Dropper.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/Cursors.h"
#include "platform/qd/QDPorts.h"
#include "platform/qd/QDRects.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "window/document/DocumentCreation.h"

namespace {

// These numbers are positions in the dialog's item list, so they have to change together with the
// dialog resource.
enum : DialogItemIndex {
    kOK = 1,
    kCancel = 2,
    kWidth = 3,
    kHeight = 4,
    kResolution = 5,
    kWidthUnit = 6,
    kHeightUnit = 7,
    kResolutionUnit = 8,
    kWidthLabel = 9,
    kHeightLabel = 10,
    kResolutionLabel = 11,
    kStill = 12,
    kMovie = 13,
    kFrames = 14,
    kFramesLabel = 15,
    kSwatch = 16,
    kSizeBox = 17,
    kSizeTitle = 18,
    kPaperBox = 19,
    kPaperTitle = 20,
};
constexpr short kWidthMenu = 52, kHeightMenu = 53, kResolutionMenu = 54;

constexpr short kMessageList = 1, kSummaryTitle = 522, kKilobytes = 83, kMegabytes = 84,
                kColorPrompt = 86;
// The same limits bound the arrow keys and the check at OK, so stepping cannot reach a value that
// OK then refuses.
constexpr double kLowestSize = 0.2, kHighestSize = 100000.0;
constexpr double kLowestResolution = 0.2, kHighestResolution = 10000.0;
constexpr long kMostFrames = 32767;
constexpr short kNewParmsId = 0;

// What the drawing procedure needs of the running dialog.
Rect gSwatch{0, 0, 0, 0};
UInt32 gPaper = 0xFFFFFFFF;

// Fixed has 16 fraction bits. Adding a half before cutting rounds a positive value to the nearest
// step: 72.1 gives 4725145.6, then 4725146, which reads back as about 72.100006.
Fixed to_fixed(double v) { return Fixed(std::trunc(v * 65536.0 + 0.5)); }
double from_fixed(Fixed f) { return double(f) * (1.0 / 65536.0); }

// An item that is missing or is no control is passed over. The two radio buttons do not exclude
// each other by themselves, so callers set both.
void set_radio(DialogRef d, DialogItemIndex item, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) SetControlValue(c, on ? 1 : 0);
}

// 32767 is the largest position a short can hold and stands for the end of the text, whatever its
// length.
void select_all(DialogRef d, DialogItemIndex item) { SelectDialogItemText(d, item, 0, 32767); }

// Multiplying by 257 repeats the byte in both halves of the 16-bit part: 0x80 becomes 0x8080 and
// 0xFF becomes 0xFFFF, so full white stays full. The top byte of the colour is ignored.
RGBColor rgb_of(UInt32 colour) {
    return RGBColor{UInt16(((colour >> 16) & 0xFF) * 257), UInt16(((colour >> 8) & 0xFF) * 257),
                    UInt16((colour & 0xFF) * 257)};
}

// Called by the Dialog Manager for user items and directly by redraw_item, so it sets the port
// itself and puts the earlier one back.
void new_update(DialogRef d, DialogItemIndex item) {
    GrafPtr saved;
    GetPort(&saved);
    SetPortDialogPort(d);
    if (item == kSwatch) {
        Rect inner = gSwatch;
        // The paper colour stops one pixel inside the box, leaving that edge to the black frame
        // drawn last.
        InsetRect(&inner, 1, 1);
        const RGBColor paper = rgb_of(gPaper), black{0, 0, 0};
        RGBForeColor(&paper);
        PaintRect(&inner);
        RGBForeColor(&black);
        FrameRect(&gSwatch);
    } else if (item == kSizeBox || item == kPaperBox) {
        draw_titled_box_item(d, item);
    }
    SetPort(saved);
}

// Turns an item of the dialog resource into a user item drawn by new_update, keeping its place.
// The swatch's box is noted here because new_update paints from gSwatch, so this has to run before
// the window is shown.
void install_user_item(DialogRef d, DialogItemIndex item) {
    DialogItemType type;
    Handle h;
    Rect box;
    GetDialogItem(d, item, &type, &h, &box);
    SetDialogItem(d, item, userItem, reinterpret_cast<Handle>(NewUserItemUPP(new_update)), &box);
    if (item == kSwatch) gSwatch = box;
}

// Draws at once and also marks the area for the next update. The area is raised by 12 pixels so
// that the old title above the frame is covered too.
void redraw_item(DialogRef d, DialogItemIndex item) {
    GrafPtr saved;
    GetPort(&saved);
    SetPortDialogPort(d);
    DialogItemType type;
    Handle h;
    Rect box;
    GetDialogItem(d, item, &type, &h, &box);
    SetPort(saved);
    // Drawn again over what it holds: a box clears only its title's row.
    new_update(d, item);
    // The title sits over the frame's top edge.
    box.top = short(box.top - 12);
    InvalWindowRect(GetDialogWindow(d), &box);
}

// The popups write the chosen units straight into these fields and the arrow stepping reads them,
// so the object has to outlive both and must not be moved while the dialog runs.
struct Working {
    short width_unit = 1, height_unit = 1, resolution_unit = 1;
};

// The summary kept current: OK only for a size the program can make.
void recompute(DialogRef d, const Working& w) {
    const double shown = QGetDoubleIText(d, kResolution);
    // The shown number may be in another unit than dpi, and the size conversions below need dpi,
    // so this comes first.
    const double dpi = shown_resolution_to_dpu(shown, w.resolution_unit);
    const double wv = QGetDoubleIText(d, kWidth), hv = QGetDoubleIText(d, kHeight);
    // A movie holds every frame at that size.
    long frames = 1;
    ControlRef movie = nullptr;
    if (GetDialogItemAsControl(d, kMovie, &movie) == noErr && movie && GetControlValue(movie) != 0) {
        const double typed = QGetDoubleIText(d, kFrames);
        // Frames are held between 1 and 32767 for the estimate alone; the field itself is not
        // corrected. Typing 0 counts as 1, and a value that is not finite leaves the count at 1.
        if (std::isfinite(typed)) frames = std::clamp(std::lround(typed), 1L, long(kMostFrames));
    }
    std::string title;
    const bool ok = new_picture_summary(units2pixels(wv, w.width_unit, dpi, wv),
                                        units2pixels(hv, w.height_unit, dpi, hv), &title, frames);
    ControlRef button = nullptr;
    // A highlight of 255 draws a control as inactive, and ok_active reads the same value back, so
    // the button itself holds the state.
    if (GetDialogItemAsControl(d, kOK, &button) == noErr && button) HiliteControl(button, ok ? 0 : 255);
    // This runs after every event, so the box is drawn again only when its text has changed, which
    // avoids flicker.
    if (GetDialogItemString(d, kSizeTitle) != title) {
        SetDialogItemString(d, kSizeTitle, title);
        redraw_item(d, kSizeBox);
    }
}

bool ok_active(DialogRef d) {
    ControlRef button = nullptr;
    return GetDialogItemAsControl(d, kOK, &button) == noErr && button && GetControlHilite(button) != 255;
}

// A size field follows its unit: the same length in the new unit.
void change_size_unit(DialogRef d, DialogItemIndex field, short before, short after, double dpi) {
    // The length goes through pixels, at the resolution given, and is written back with the format
    // of the new unit. Call it after the unit has changed, with the old unit passed as before.
    const double v = QGetDoubleIText(d, field);
    const double pixels = units2pixels(v, before, dpi, v);
    PutDoubleUText(d, field, pixels2units(pixels, after, dpi, pixels), after);
    // The new text replaces what was selected, so a field with the focus is selected again and
    // typing goes on replacing it.
    if (GetDialogKeyboardFocusItem(d) == field) select_all(d, field);
}

}  // namespace

// Rounds up to whole units, so anything above zero shows at least 1: 1 byte gives 1 in kilobytes,
// and 1048577 bytes give 2 in megabytes. Exactly 1048576 bytes show as 1 in megabytes, or as 1024
// in kilobytes when the flag is set.
std::string memory_size_text(double bytes, bool megabyte_in_kilobytes) {
    char text[64];
    if (bytes < 1048576.0 || (megabyte_in_kilobytes && bytes == 1048576.0))
        std::snprintf(text, sizeof text, "%.0f%s", std::floor((bytes + 1023.0) / 1024.0),
                      index_string_utf8(kMessageList, kKilobytes).c_str());
    else
        std::snprintf(text, sizeof text, "%.0f%s", std::floor((bytes + 1048575.0) / 1048576.0),
                      index_string_utf8(kMessageList, kMegabytes).c_str());
    return text;
}

std::string picture_memory_text(long width, long height, long frames) {
    // Counts 4 bytes a pixel, in doubles so that a large picture with many frames cannot overflow
    // a long. For 800 by 600 and one frame that is 1920000 bytes, shown as 2 in megabytes.
    return memory_size_text(double(width) * double(height) * 4.0 * double(frames < 1 ? 1 : frames), false);
}

bool new_picture_summary(double width, double height, std::string* title, long frames) {
    std::string t = index_string_utf8(kMessageList, kSummaryTitle);
    // The limits apply before rounding, so 0.9 is refused although it would round to 1. A NaN
    // fails every comparison and would slip through the negated test, which is why finiteness is
    // asked separately.
    const bool ok = !(width < 1.0 || width > double(kMaxPictureSide) || height < 1.0 ||
                      height > double(kMaxPictureSide)) &&
                    std::isfinite(width) && std::isfinite(height);
    if (ok) t += picture_memory_text(std::lround(width), std::lround(height), frames);
    // The title is set even for a refused size, and then holds the label without an amount.
    if (title) *title = t;
    return ok;
}

namespace {

// 'NEWP' 0 of that file alone, when it has its own size.
bool read_parms_of(short file, save_new_parms* stored) {
    // Get1Resource searches the current file alone, so the file is made current first; without
    // that, a record of another open file could answer.
    UseResFile(file);
    Handle h = Get1Resource(kNewPictureParmsType, kNewParmsId);
    if (!h) return false;
    // The bytes are copied straight over the structure, so a record of any other size is treated
    // as missing.
    const bool fits = *h && GetHandleSize(h) == Size(sizeof *stored);
    if (fits) std::memcpy(stored, *h, sizeof *stored);
    ReleaseResource(h);
    return fits;
}

}  // namespace

// The user's settings file goes first, and the presets file is opened only when that one has no
// usable record. With a null out it merely tells whether a record exists. When nothing is found,
// out stays untouched and the caller supplies its own start.
bool read_new_picture_parms(new_picture_parms* out) {
    save_new_parms stored{};
    bool found = false;
    short previous = kResFileNotOpened;
    const short file = open_settings_file(false, &previous);
    if (file != -1) {
        found = read_parms_of(file, &stored);
        close_settings_file(file, previous);
    }
    if (!found) {
        const short presets = open_presets_file(&previous);
        if (presets != -1) {
            found = read_parms_of(presets, &stored);
            release_presets_file(presets, previous);
        }
    }
    if (!found || !out) return found;
    // Width and height are pixels, as write_new_picture_parms was given them. The two size units
    // of the record are not passed on.
    out->width = from_fixed(stored.width);
    out->height = from_fixed(stored.height);
    out->resolution = from_fixed(stored.resolution);
    out->resolution_unit = stored.resolution_unit;
    out->paper_color = stored.paper_color;
    return true;
}

bool write_new_picture_parms(const new_picture_parms& p) {
    // Both size units are written as 1 whatever the dialog showed, since the sizes are already
    // pixels; the resolution keeps its unit.
    save_new_parms stored{to_fixed(p.width), to_fixed(p.height), 1, 1, to_fixed(p.resolution),
                          p.resolution_unit, p.paper_color};
    short previous = kResFileNotOpened;
    const short file = open_settings_file(true, &previous);
    if (file == -1) return false;
    short id = kNewParmsId;
    unsigned char no_name[1] = {0};
    // The empty Pascal name is a single length byte of 0.
    const bool ok = add_resource(file, long(sizeof stored), &stored, kNewPictureParmsType, id, no_name, true);
    close_settings_file(file, previous);
    return ok;
}

bool new_picture_size(SInt16* width, SInt16* height, double* resolution, SInt16* width_unit,
                      SInt16* height_unit, SInt16* resolution_unit, UInt32* paper_color,
                      bool* is_movie, SInt16* frames, TKVStringUTF8& name) {
    InitCursor();
    DialogRef d = GetCenterDialogNoShow(kNewPictureDialog, nullptr, reinterpret_cast<WindowRef>(-1));
    if (!d) return false;
    Working w;
    new_picture_parms start;
    // A stored record wins over the caller's values, which serve as the start only when there is
    // none.
    if (!read_new_picture_parms(&start)) {
        start.width = *width;
        start.height = *height;
        start.resolution = *resolution;
        start.resolution_unit = *resolution_unit;
        start.paper_color = *paper_color;
    }
    // The sizes come in the preferences' unit; the percent unit has no reference here.
    w.width_unit = w.height_unit = prefs.units >= 1 && prefs.units <= 6 ? prefs.units : 1;
    // Any stored unit other than 1 counts as 2, so the popup starts on one of its two values.
    w.resolution_unit = start.resolution_unit == 1 ? 1 : 2;
    // A zero, negative or non-finite resolution would spoil every conversion below, so 72 stands
    // in for it.
    double dpi = start.resolution > 0 && std::isfinite(start.resolution) ? start.resolution : 72.0;
    gPaper = start.paper_color;

    EditControlHelper steps(d);
    // The stepping is given the addresses of the units and of dpi, not their values, so these
    // variables have to live as long as steps does.
    steps.TrapUpDownArrow(kWidth, kLowestSize, kHighestSize, 1.0, &w.width_unit, &dpi);
    steps.TrapUpDownArrow(kHeight, kLowestSize, kHighestSize, 1.0, &w.height_unit, &dpi);
    steps.TrapUpDownArrow(kResolution, kLowestResolution, kHighestResolution, 1.0, nullptr, nullptr);
    steps.TrapUpDownArrow(kFrames, 1L, kMostFrames, 1L);
    // The filter passed to ModalDialog reaches the stepping through this global setting, so it has
    // to be taken back before steps goes out of scope.
    set_arrow_step_fields(&steps);

    install_user_item(d, kSwatch);
    SetDialogItemString(d, kSizeTitle, index_string_utf8(kMessageList, kSummaryTitle));
    // The title item is hidden because the box draws its own title. It still holds the text, which
    // recompute compares and replaces.
    HideDialogItem(d, kSizeTitle);
    install_user_item(d, kSizeBox);
    HideDialogItem(d, kPaperTitle);
    install_user_item(d, kPaperBox);

    popup_record width_popup, height_popup, resolution_popup;
    popup_initialize(d);
    popup_install(&width_popup, CurResFile(), d, 0, kWidthUnit, -1, kWidthMenu, nullptr, &w.width_unit, nullptr, true, false);
    popup_install(&height_popup, CurResFile(), d, 0, kHeightUnit, -1, kHeightMenu, nullptr, &w.height_unit, nullptr, true, false);
    popup_install(&resolution_popup, CurResFile(), d, 0, kResolutionUnit, -1, kResolutionMenu, nullptr, &w.resolution_unit, nullptr, true, false);
    resize_popup(&width_popup);
    resize_popup(&height_popup);
    resize_popup(&resolution_popup);

    // The starting sizes are pixels and are shown in the chosen unit. The fields have to be filled
    // before the first recompute, which reads them back.
    PutDoubleUText(d, kWidth, pixels2units(start.width, w.width_unit, dpi, start.width), w.width_unit);
    PutDoubleUText(d, kHeight, pixels2units(start.height, w.height_unit, dpi, start.height), w.height_unit);
    PutDoubleIText(d, kResolution, dpu_to_shown_resolution(dpi, w.resolution_unit));
    PutShortIText(d, kFrames, *frames >= 1 ? *frames : 1);
    bool movie = *is_movie;
    set_radio(d, kStill, !movie);
    set_radio(d, kMovie, movie);
    SetDialogDefaultItem(d, kOK);
    SetDialogCancelItem(d, kCancel);
    select_all(d, kWidth);

    modal_menu_state(true);
    ShowWindow(GetDialogWindow(d));
    // Sets the summary and the state of OK before the first event arrives.
    recompute(d, w);

    bool accepted = false;
    double width_px = 0, height_px = 0;
    short frame_count = 1;
    for (;;) {
        DialogItemIndex hit = 0;
        ModalDialog(arrow_step_filter, &hit);
        if (hit == kCancel || hit == 0) break;
        switch (hit) {
            case kOK: {
                // A Return while OK is inactive is no answer (the fields as they stand now).
                recompute(d, w);
                if (!ok_active(d)) break;
                double wv = 0, hv = 0, rv = 0;
                // The first field that fails ends the check. This break leaves the switch with
                // accepted still false, so the dialog stays open.
                if (!GetDoubleIText(d, kWidth, &wv, kLowestSize, kHighestSize, true) ||
                    !GetDoubleIText(d, kHeight, &hv, kLowestSize, kHighestSize, true) ||
                    !GetDoubleIText(d, kResolution, &rv, kLowestResolution, kHighestResolution, true) ||
                    !GetShortIText(d, kFrames, &frame_count, 1, short(kMostFrames)))
                    break;
                // The resolution is taken from the field before the sizes, because lengths such as
                // inches turn into pixels through it.
                dpi = shown_resolution_to_dpu(rv, w.resolution_unit);
                width_px = units2pixels(wv, w.width_unit, dpi, w.resolution_unit);
                height_px = units2pixels(hv, w.height_unit, dpi, w.resolution_unit);
                accepted = true;
                break;
            }
            case kWidthUnit:
            case kHeightUnit: {
                popup_record& popup = hit == kWidthUnit ? width_popup : height_popup;
                short& unit = hit == kWidthUnit ? w.width_unit : w.height_unit;
                // The unit is a reference to the variable the popup writes, so the old value has
                // to be copied before the popup responds. Choosing the same unit again leaves the
                // field's text alone.
                const short before = unit;
                if (popup_respond(&popup) && unit != before) {
                    const double resolution_now = shown_resolution_to_dpu(QGetDoubleIText(d, kResolution), w.resolution_unit);
                    change_size_unit(d, hit == kWidthUnit ? kWidth : kHeight, before, unit, resolution_now);
                }
                break;
            }
            case kResolutionUnit:
                // The number stays and now counts in the new unit.
                popup_respond(&resolution_popup);
                break;
            case kWidthLabel: select_all(d, kWidth); break;
            case kHeightLabel: select_all(d, kHeight); break;
            case kResolutionLabel: select_all(d, kResolution); break;
            case kStill:
            case kMovie:
                movie = hit == kMovie;
                set_radio(d, kStill, !movie);
                set_radio(d, kMovie, movie);
                break;
            case kFrames:
            case kFramesLabel:
                if (hit == kFramesLabel) select_all(d, kFrames);
                // Touching the frame count implies a movie, so the radio buttons follow without a
                // click of their own.
                movie = true;
                set_radio(d, kStill, false);
                set_radio(d, kMovie, true);
                break;
            case kSwatch: {
                UInt32 chosen = gPaper;
                const std::string prompt = index_string_utf8(kMessageList, kColorPrompt);
                Str255 p;
                // A Pascal string has one length byte, so a longer prompt is cut at 255 bytes.
                p[0] = UInt8(prompt.size() > 255 ? 255 : prompt.size());
                std::memcpy(p + 1, prompt.data(), p[0]);
                // The chooser works on the lower 24 bits. The top byte is put back as 0xFF
                // afterwards, and a cancelled choice leaves gPaper as it was.
                if (choose_local_color(gPaper & 0x00FFFFFF, chosen, p, nullptr)) {
                    gPaper = 0xFF000000u | (chosen & 0x00FFFFFF);
                    redraw_item(d, kSwatch);
                }
                break;
            }
            default: break;
        }
        // A break inside the switch leaves only the switch, so acceptance has to end the loop
        // here. In the other cases the summary follows the fields.
        if (accepted) break;
        recompute(d, w);
    }
    // The filter's pointer and the popups are let go while the dialog still exists, and the menus
    // come back last. Both OK and Cancel pass through here.
    set_arrow_step_fields(nullptr);
    popup_terminate(d);
    DisposeDialog(d);
    modal_menu_state(false);
    // Up to here the caller's variables have only been read, so a cancelled dialog leaves them all
    // as they were.
    if (!accepted) return false;

    *width = SInt16(std::lround(width_px));
    *height = SInt16(std::lround(height_px));
    *resolution = dpi;
    *width_unit = w.width_unit;
    *height_unit = w.height_unit;
    *resolution_unit = w.resolution_unit;
    *paper_color = gPaper;
    *is_movie = movie;
    *frames = frame_count;
    name = get_untitled_name();
    // Kept for the next New: the size before rounding.
    new_picture_parms kept;
    // A width of 2480.6 pixels reaches the caller as 2481 but is kept as 2480.6, so the next
    // dialog shows the length that was typed, not one shifted by rounding.
    kept.width = width_px;
    kept.height = height_px;
    kept.resolution = dpi;
    kept.resolution_unit = w.resolution_unit;
    kept.paper_color = gPaper;
    // The accepted answer stands whether or not the settings file takes the record.
    write_new_picture_parms(kept);
    return true;
}

// Runs the dialog on the program's own new-picture settings. They are both the start, when no
// record is stored, and the place of the answer, so after a cancel they still hold the earlier
// values.
bool new_picture_size(TKVStringUTF8& name) {
    return new_picture_size(&new_picture_width, &new_picture_height, &new_picture_dpu,
                            &new_picture_width_unit, &new_picture_height_unit,
                            &new_picture_resol_unit, &new_picture_paper_color, &new_is_movie,
                            &new_movie_frames, name);
}
