/*
 * Runs picture effects of the live program through its menus and dialogs and compares the
 * resulting pixels with values computed here. A step has two halves: run prepares the document and
 * picks the menu item, unseen gathers what did not come out as wanted; kSteps hands both to the
 * shared step runner. While an effect's dialog is up, at_wait does nothing and a timer calls
 * drive, which types, drags and presses buttons one stage at a time and leaves its findings in the
 * one Check behind gCheck. The order of steps matters, since later ones compare with pictures and
 * recordings kept by earlier ones.
 */
#include "tests/checks/EffectsCheck.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/TileToView.h"
#include "app/hosts/TonalDialogsHost.h"
#include "brushes/engine/BrushStateRec.h"
#include "brushes/wet/ColorConverter.h"
#include "brushes/wet/WaterColorLayer.h"
#include "commands/menus/MenuUpdate.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/MaskCommands.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/colour/ColourEffects.h"
#include "effects/frame/EffectFrame.h"
#include "effects/preview/DialogPreview.h"
#include "effects/tonal/BrightnessContrast.h"
#include "effects/tonal/ColorRules.h"
#include "effects/tonal/CorrectColors.h"
#include "effects/tonal/CorrectionCurves.h"
#include "effects/tonal/Equalize.h"
#include "effects/tonal/PixelEffects.h"
#include "effects/tonal/TransferTables.h"
#include "materials/PaperTexture.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/core/Ticks.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/KeyCodes.h"
#include "platform/qd/QDPorts.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "scripts/tokens/ScriptTokens.h"
#include "tests/checks/CheckSupport.h"

namespace {

// The order is the running order, and kSaid is indexed by these values, so a step added here needs
// its sentence at the same place there.
enum {
    kNew,
    kPaint,
    kPosterize,
    kUndo,
    kReplay,
    kNegative,
    kVideoLegal,
    kEscape,
    kBrightness,
    kBrightnessCancel,
    kCorrect,
    kEqualize,
    kTonalReplay,
    // Each colour effect in turn: run from the menu with its dialog, undone, played back.
    kColourFirst,
    // Three colour effects with three phases each take nine values. run_colour and unseen_colour
    // split step - kColourFirst by 3: offset 4 gives effect 1, phase 1, which is the undo of Dye
    // Concentration.
    kStroke = kColourFirst + 9,
    kFade,
    kFadeUndo,
    kWaterLayer,
    kWaterStroke,
    kWaterFade,
    kStepCount
};
// One sentence per step, in the order of the enum. Neighbouring literals without a comma join into
// one, so a lost comma would shift the later sentences by one place and leave the last pointer
// null.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "a ramp is painted and a feathered rectangle of it selected",
    ("Effects > Tonal Control > Posterize showed its dialog with the live preview posterizing the "
     "selected area; an injected 4 and OK posterized it, blended by the selection byte"),
    "Edit > Undo put the picture back",
    "the recording played back gave the same pixels",
    "Negative on a selected channel inverted the channel and left the colours",
    "Video Legal Colors pulled a saturated red into range, hue kept",
    "an injected Escape stopped Negative mid-run, leaving picture, undo list and recording as "
    "before",
    ("Brightness/Contrast: an injected drag of its brightness slider, the button held, showed the "
     "document through the tables "
     "with its pixels unchanged, and OK gave the pixels the tables gave"),
    "Brightness/Contrast again: a drag and Cancel left the pixels and the display at the identity",
    ("Correct Colors: Curves mode picked, the master curve dragged up in the curve area showed on "
     "the "
     "document; Black took the painting colour as the black point; Advanced mode picked, the red "
     "curve's last "
     "handle dragged down; Freehand mode picked, a line "
     "drawn on the blue curve; OK applied and recorded them"),
    "Equalize showed the target's histogram, a dragged black marker showed on the document, and OK "
    "applied it",
    "the recording of the three played back onto the picture before them gave the same pixels",
    "Effects > Tonal Control > Adjust Colors showed its live preview; an injected 25 reached it, a "
    "drag of its hue slider moved the field beside it, and OK turned every hue by the slider's "
    "turn",
    "Edit > Undo put the picture back after Adjust Colors",
    "the Adjust Colors recording played back gave the same pixels",
    "Effects > Surface Control > Dye Concentration showed its live preview; by paper grain, an "
    "injected 200 reached it, a drag of its maximum slider moved the field beside it, and OK set "
    "the dye between half and the slider's maximum",
    "Edit > Undo put the picture back after Dye Concentration",
    "the Dye Concentration recording played back gave the same pixels",
    "Effects > Surface Control > Color Overlay showed its live preview; by hiding power, an "
    "injected -50 reached it, a drag of its opacity slider moved the field beside it, and OK mixed "
    "the colours toward the main colour by the slider's opacity",
    "Edit > Undo put the picture back after Color Overlay",
    "the Color Overlay recording played back gave the same pixels",
    "an injected brush stroke painted",
    "Edit > Fade showed its live preview; an injected 50 reached it, a drag of its slider moved "
    "the field beside it, and OK mixed the stroke's pixels back by the slider's amount",
    "one Edit > Undo took back the stroke and its fade together",
    "Layers > New Watercolor Layer made a watercolour layer",
    "an injected Wet Diffuse stroke painted the watercolour layer and its water stopped",
    "Edit > Fade with an injected 50 and OK took the watercolour layer's dyes halfway back and "
    "mixed its stroke back toward the paper",
};

// Must stay a single digit, because it is typed as the character '0' + kTypedLevels. drive pairs
// it with the key code of the 4 key, so the two have to change together.
constexpr short kTypedLevels = 4;

// What run, the timer callback and unseen pass to one another. run clears or fills the fields
// before a dialog opens, drive and drive_tonal write down what they saw, and unseen reads it once
// the dialog is gone.
struct Check : CheckProgress {
    // The watercolour layer's colours and its two dye planes (paper, suspended), before the
    // stroke and once its water had stopped.
    std::vector<UInt32> water_before, water_stroked;
    // Index 0 is the layer's dd plane and index 1 its fd plane, as water_dyes fills them.
    std::vector<UInt32> dyes_before[2], dyes_stroked[2];
    CheckRecording recording, escape_recording;
    // before is taken anew by several steps just ahead of their effect, so it holds the picture
    // that the latest of them started from. posterized is the picture after OK, kept for the
    // replay to be compared with.
    std::vector<UInt32> before, posterized;
    // The undo item's text just before the Negative run that Escape stops; the same text
    // afterwards shows that no undo step was added.
    std::string undo_before;
    // Non-null exactly while the timer is installed; start_dialog and stop_dialog_timer both rely
    // on that.
    EventLoopTimerRef timer = nullptr;
    // fires counts timer calls since the last stage change and serves as both delay and time
    // limit. stage belongs to drive and runs 0, 1, 3, 2 when a slider is dragged, otherwise 0, 1,
    // 2.
    int fires = 0, stage = 0;
    bool typed = false;        // the dialog gets the level count typed into it
    bool dialog_seen = false;  // with its preview
    // -1 means that no preview was measured, so a wanted 0 cannot come from a look that did not
    // happen. preview_checked guards the other way round: zero misses among zero pixels would
    // prove nothing.
    int preview_misses = -1, preview_checked = 0;
    short levels_in_dialog = 0;
    ScreenPixels grab;
    bool grabbed = false;
    // Serves two steps: at kEscape it counts tokens found in the stopped run's recording, at
    // kTonalReplay the tokens that were played.
    int tokens_while_stopped = 0;
    UInt32 red_after = 0;
    std::vector<UInt32> escape_before;  // the picture before the tonal effects
    // The tonal dialogs: what was seen while one was open.
    CheckRecording tonal_recording;
    std::vector<UInt32> tonal_before, tonal_after;
    bool tonal_ok = true;            // the step ends with OK, else Cancel
    // Both coordinates zero stand for no button held, which is how drive_tonal tells whether a
    // release is still owed.
    Point held_at{0, 0};             // where a drag still held is to be released
    bool looked_held = false;        // the preview was looked at with the button held
    bool tonal_seen = false;         // the dialog came up
    bool identity_at_open = false;   // the tables were the identity when it opened
    bool preview_tables = false;     // the drag left the tables other than the identity
    bool pixels_kept = false;        // and the document's pixels as they were
    int shown_through = 0, shown_plain = 0;  // grid points shown through the tables, or not
    // 256 bytes per channel: red from 0, green from 256, blue from 512. Green level 10, for
    // instance, is at index 266.
    UInt8 tables[1024] = {};         // the tables just before OK
    UInt32 histogram_total = 0;
    int tonal_stage = 0;
    std::string handle_field;  // Correct Colors' field of the red curve's last handle
    UInt32 black_colour = 0;   // the painting colour its Black button took
    // The colour effects' dialogs: what is typed, and what each pixel should show.
    std::string keys;
    UInt32 (*expect)(int x, int y, UInt32 src) = nullptr;
    // After the typed value: the slider dragged, and the field beside it read.
    short drag_item = 0, field_item = 0;
    // Left null when there is nothing to ask; drive then counts the typed value as arrived.
    bool (*typed_reached)() = nullptr;
    bool typed_ok = false;
    std::string field_text;
    CheckRecording colour_recordings[3];
    std::vector<UInt32> colour_result, stroke_before, stroked;
    std::vector<UInt32> on_document;  // the document's pixels after the drag, before OK
};
// Set before the event handler is installed. The timer callback and the lambdas without captures
// have no other way to the state.
Check* gCheck = nullptr;

// Notes the failure and lets the check go on, so one run can report several. Nothing in these
// functions sets passed back to true.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("effects check: " + why);
}

void pick(const std::vector<std::string>& path) {
    if (!check_pick_menu(gCheck->answers, "Effects", path)) fail("no Effects menu in the menu bar");
}

// One plane of a picture, row after row, or none.
std::vector<UInt32> plane_words(picture* p, picture_database& plane) {
    // A missing picture or plane gives an empty vector, which callers have to tell from a real one
    // by its size before indexing it.
    if (!p || !plane.valid()) return {};
    std::vector<UInt32> out(size_t(p->width) * size_t(p->height));
    for (short y = 0; y < p->height; ++y)
        RIP_pb_get(plane, y, 0, p->width, out.data() + size_t(y) * p->width);
    return out;
}

// The colours of the selected layer, or none.
std::vector<UInt32> layer_colours(canvas* doc) {
    auto* p = dynamic_cast<picture*>(doc ? doc->floating_picture : nullptr);
    return p ? plane_words(p, p->pd) : std::vector<UInt32>{};
}

// Null when there is no document, no floating picture, or one of another kind, so callers need a
// single test.
water_color_layer* water_layer(canvas* doc) {
    return doc && doc->floating_picture && doc->floating_picture->kind == kCruiserWatercolor
               ? dynamic_cast<water_color_layer*>(doc->floating_picture)
               : nullptr;
}

// The selected watercolour layer's paper and suspended dye planes.
void water_dyes(canvas* doc, std::vector<UInt32> (&out)[2]) {
    water_color_layer* l = water_layer(doc);
    out[0] = l ? plane_words(l, l->dd) : std::vector<UInt32>{};
    out[1] = l ? plane_words(l, l->fd) : std::vector<UInt32>{};
}

// Whole 32-bit words, top byte included. That byte holds the selection, so comparing two results
// also demands that the selection stayed the same.
std::vector<UInt32> pixels(canvas* doc) {
    std::vector<UInt32> out(size_t(doc->width) * size_t(doc->height));
    for (short y = 0; y < doc->height; ++y) RIP_pb_get(doc->pd, y, 0, doc->width, out.data() + size_t(y) * doc->width);
    return out;
}

// Works out one pixel with the program's own table and row functions. The steps using it therefore
// test the way through dialog, selection and recording, not the posterize formula itself.
UInt32 posterized(UInt32 p, short levels) {
    UInt8 t[256];
    compute_posterize_table(t, levels);
    posterize_row(t, &p, 1, false);
    return p;
}

// The selected rectangle, feathered over this many pixels.
Rect selected(canvas* doc) {
    // The fields go top, left, bottom, right. A document 400 wide and 300 high gives 75, 100, 225,
    // 300, the middle half in both directions.
    return {short(doc->height / 4), short(doc->width / 4), short(doc->height * 3 / 4), short(doc->width * 3 / 4)};
}
// 16.16 fixed point, so this is 12.0 pixels. The soft edge supplies the partly selected pixels
// whose blending kPosterize judges.
constexpr Fixed kFeather = 12 << 16;

// Fills the picture with a ramp that differs from pixel to pixel: at x 300, y 10 the bytes are 300
// & 255 = 44 red, 20 green and 310 & 255 = 54 blue. The words have a zero top byte, so the
// selection is made after the rows are written.
void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        for (short x = 0; x < doc->width; ++x)
            row[size_t(x)] = UInt32(x & 0xFF) << 16 | UInt32((y * 2) & 0xFF) << 8 | UInt32((x + y) & 0xFF);
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    if (!make_rect_selection(doc, selected(doc), 0, false, kFeather)) fail("no feathered selection");
    doc->Invalidate();
}

// GetDialogItem answers in the dialog's local coordinates, while injected mouse events are placed
// on the screen. LocalToGlobal works on the current port, so the dialog's port is made current for
// the two conversions and the former one put back.
Rect global_box(DialogRef d, short item) {
    DialogItemType kind = 0;
    Handle h = nullptr;
    Rect box{0, 0, 0, 0};
    GetDialogItem(d, item, &kind, &h, &box);
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(d);
    Point a{box.top, box.left}, b{box.bottom, box.right};
    LocalToGlobal(&a);
    LocalToGlobal(&b);
    SetPort(saved);
    return {a.v, a.h, b.v, b.h};
}

Point dialog_point(DialogRef d, short item) {
    const Rect b = global_box(d, item);
    return {short((b.top + b.bottom) / 2), short((b.left + b.right) / 2)};
}

// Preview pixels wholly inside the selection that are not what want gives for the document's.
int expected_misses(canvas* doc, UInt32 (*want)(int x, int y, UInt32 src), int* checked) {
    // Returns -1 and leaves checked untouched when no preview is up, so callers set checked to 0
    // beforehand, as start_dialog does. Otherwise the preview's rows and columns are matched to
    // document pixels starting at the visible rectangle's top left corner.
    const PreviewState s = preview_state();
    if (!s.shown) return -1;
    Rect visible;
    picture* p = nullptr;
    preview_clip_rect(&p, &visible, false);
    int misses = 0;
    *checked = 0;
    // Bounded by the preview's size and by the visible rectangle, because either may be the
    // smaller.
    for (int y = 0; y < s.rows && visible.top + y < visible.bottom; ++y)
        for (int x = 0; x < s.columns && visible.left + x < visible.right; ++x) {
            const UInt32 src = check_canvas_pixel(doc, visible.left + x, visible.top + y);
            // A top byte of 0 means fully selected. Feathered pixels show a blend of old and new,
            // which want does not compute, so they are neither counted nor judged.
            if (src >> 24 != 0) continue;
            ++*checked;
            const UInt32 w = want(visible.left + x, visible.top + y, src);
            // The preview's top byte is ignored; the three colour bytes must match exactly.
            if ((s.shown[size_t(y) * s.columns + size_t(x)] & 0xFFFFFF) != (w & 0xFFFFFF)) ++misses;
        }
    return misses;
}

// The same for Posterize at the dialog's level count.
int preview_misses(canvas* doc, int* checked) {
    return expected_misses(doc, [](int, int, UInt32 src) { return posterized(src, posterize_levels); }, checked);
}

// The Mac codes of the digit keys do not run in numeric order, hence the table. Just digits and
// the minus sign are meant to be passed: another character would be mapped onto some digit.
UInt8 key_code(char ch) {
    static const UInt8 digits[10] = {kVK_ANSI_0, kVK_ANSI_1, kVK_ANSI_2, kVK_ANSI_3, kVK_ANSI_4,
                                     kVK_ANSI_5, kVK_ANSI_6, kVK_ANSI_7, kVK_ANSI_8, kVK_ANSI_9};
    return ch == '-' ? UInt8(kVK_ANSI_Minus) : digits[(ch - '0') % 10];
}

// The effect dialogs, driven from a timer while their modal loop runs: the preview looked at
// and grabbed, the level count typed, OK pressed.
void drive_tonal(DialogRef d);
void drag(Point from, short dh, short dv);

// Called every 2/60 s from inside the dialog's modal loop. It injects input and returns at once,
// since the dialog can handle that input only when its loop runs again; the result is read at a
// later fire. A tonal dialog goes to its own driver.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    if (DialogRef t = tonal_dialog()) {
        drive_tonal(t);
        return;
    }
    DialogRef d = effect_dialog();
    if (!d) return;
    // 600 fires at 2/60 s are 20 seconds. Escape is then sent so that the modal loop can end and
    // the check go on, with the failure noted.
    if (++c.fires > 600) {
        fail("the dialog's stages did not finish");
        check_key(kVK_Escape, 0x1B);
        return;
    }
    canvas* doc = check_document();
    switch (c.stage) {
        case 0:
            // Ten fires, a third of a second, must pass as well as the preview being up, so that
            // the first look does not come too early.
            if (!preview_shown() || c.fires < 10) return;
            c.dialog_seen = true;
            if (c.typed) {
                // Measured before any key is sent: both expectations read the effect's current
                // parameters, and the typed value is about to change them. Posterize is thus
                // judged here at the 8 levels set by run, and its final pixels at the typed 4.
                c.preview_misses = c.expect ? expected_misses(doc, c.expect, &c.preview_checked)
                                            : preview_misses(doc, &c.preview_checked);
                c.grabbed = GrabScreen(&c.grab);
                // The field's whole text is selected: the typed text replaces it.
                if (c.keys.empty()) check_key(kVK_ANSI_4, '0' + kTypedLevels);
                // The character goes along with the key code, so a value such as -50 arrives as
                // three key presses, minus first.
                for (char ch : c.keys) check_key(key_code(ch), UInt32(ch));
            }
            c.stage = 1;
            c.fires = 0;
            return;
        case 1:
            if (c.fires < 10) return;
            // Read while the dialog is still open, so it shows that the typed count arrived before
            // OK was pressed.
            c.levels_in_dialog = posterize_levels;
            if (c.drag_item) {
                // From the slider's right part leftwards: well away from the middle, where a
                // turn of nothing would change nothing.
                c.typed_ok = !c.typed_reached || c.typed_reached();
                // The typed value has just been asked for, because this drag replaces it. The grab
                // point lies 20 pixels inside the slider's right end and moves 12 to the left.
                const Rect b = global_box(d, c.drag_item);
                drag({short((b.top + b.bottom) / 2), short(b.right - 20)}, -12, 0);
                c.stage = 3;
                c.fires = 0;
                return;
            }
            // Item 1 is OK. Without a slider to drag, the typed value is what gets applied.
            check_click(dialog_point(d, 1));
            c.stage = 2;
            return;
        // Comes after stage 1 and before stage 2 despite its number. The wait gives the dialog
        // time to write the dragged value into the field.
        case 3: {
            if (c.fires < 10) return;
            DialogItemType kind = 0;
            Handle h = nullptr;
            Rect box;
            GetDialogItem(d, c.field_item, &kind, &h, &box);
            Str255 t{0};
            GetDialogItemText(h, t);
            // A Str255 has its length in the first byte and no terminating zero, so the text
            // starts at t + 1 and is t[0] bytes long.
            c.field_text.assign(reinterpret_cast<const char*>(t + 1), t[0]);
            c.grabbed = GrabScreen(&c.grab);
            // What the document itself shows while the dialog is still open.
            c.on_document = pixels(doc);
            check_click(dialog_point(d, 1));
            c.stage = 2;
            return;
        }
        // Stage 2: OK has been pressed and there is nothing left to do but wait for the dialog to
        // close. The fire count keeps running, so a dialog that stays up still reaches the limit.
        default: return;
    }
}

// A percentage as a slider's field shows it, to two decimals or whole.
std::string field_shows(double percent, bool whole = false) {
    // 12.3456 becomes "12.35", or "12" when whole, and 25.0 becomes "25" because %g drops trailing
    // zeros. Adding 0.0 turns a negative zero into a plain one, which would otherwise print as
    // "-0".
    const double places = whole ? 1 : 100;
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::round(percent * places) / places + 0.0);
    return text;
}

// The move is cut into four parts so that the control sees a path and not a jump. Multiplying
// before dividing lands the last part exactly on the release point: 50 gives 12, 25, 37, 50.
void drag(Point from, short dh, short dv) {
    InjectMouse(kEventMouseDown, from.h, from.v);
    for (int i = 1; i <= 4; ++i)
        InjectMouse(kEventMouseDragged, short(from.h + dh * i / 4), short(from.v + dv * i / 4));
    InjectMouse(kEventMouseUp, short(from.h + dh), short(from.v + dv));
}

// The document's pixels through the tables saved before OK.
std::vector<UInt32> through_tables(std::vector<UInt32> p, const UInt8* t) {
    // The vector is passed by value, so the caller's saved picture stays as it was. The top byte
    // is carried over unmapped.
    for (UInt32& v : p)
        v = (v & 0xFF000000u) | UInt32(t[(v >> 16) & 0xFF]) << 16 | UInt32(t[256 + ((v >> 8) & 0xFF)]) << 8 |
            t[512 + (v & 0xFF)];
    return p;
}

// A grid of the document's points as the screen shows them: through the tables, or plain. The
// screen is read as it was last put out, nothing repainted for the look: what a painter sees.
void look_at_display(canvas* doc) {
    // Leaves both counts at zero when the screen could not be grabbed; unseen then fails for want
    // of points shown through the tables.
    Check& c = *gCheck;
    c.grabbed = GrabScreenAsPutOut(&c.grab);
    c.shown_through = c.shown_plain = 0;
    if (!c.grabbed) return;
    // An inner grid of 11 by 11, 121 points, which keeps clear of the picture's edges.
    for (int gy = 1; gy < 12; ++gy)
        for (int gx = 1; gx < 12; ++gx) {
            const int x = doc->width * gx / 12, y = doc->height * gy / 12;
            // The last argument doubles as a marker: a point that comes back with exactly this
            // value is left out of both counts.
            const UInt32 shown = check_shown_pixel(c.grab, doc, x, y, 0xFF000000u);
            if (shown == 0xFF000000u) continue;
            const UInt32 plain = check_canvas_pixel(doc, x, y) & 0xFFFFFF;
            UInt32 through = plain;
            transfer_pixels(&through, &through, 1);
            through &= 0xFFFFFF;
            // Where the tables leave a colour alone, the two readings are the same and the point
            // says nothing about which was shown.
            if (through == plain) continue;
            // A tolerance of 3 allows for small differences between the grabbed and the computed
            // colour. A point near both values counts as shown through the tables, since that is
            // tested first.
            if (check_near(shown, through, 3)) ++c.shown_through;
            else if (check_near(shown, plain, 3)) ++c.shown_plain;
        }
}

// A tonal dialog driven from the timer, one stage every 10 fires: its controls dragged, then the
// preview looked at and OK or Cancel pressed.
void drive_tonal(DialogRef d) {
    Check& c = *gCheck;
    // The count goes back to 0 at each stage, so while stages remain it does not get past 10. The
    // limit is reached when the dialog is still up about 20 seconds after its last button was
    // pressed.
    if (++c.fires > 600) {
        fail("the tonal dialog's stages did not finish");
        check_key(kVK_Escape, 0x1B);
        return;
    }
    canvas* doc = check_document();
    // A stage of -1 says that OK or Cancel has already been clicked; without this test the button
    // would be pressed again while the dialog closes.
    if (c.fires < 10 || c.tonal_stage < 0) return;
    c.fires = 0;
    // The counter moves on before the work is done, so a stage that returns early is not repeated.
    const int stage = c.tonal_stage++;
    c.tonal_seen = true;
    const Rect area = global_box(d, 3);
    // Equalize: the histogram is added up before the marker moves. A null popularity leaves the
    // total at 0, which the comparison with the pixel count in unseen rejects. The marker is
    // grabbed at its own level, marker1, and pulled 30 pixels to the right.
    if (stage == 0 && c.step == kEqualize) {
        c.histogram_total = 0;
        for (int i = 0; popularity && i < 256; ++i) c.histogram_total += popularity[i];
        drag({short(area.bottom - 3), short(area.left + 1 + marker1)}, 30, 0);
        return;
    }
    // Brightness/Contrast takes three stages: press and drag, look and release, then read the
    // tables and click. Equalize takes two and Correct Colors ten, because their drags release the
    // button themselves.
    if (stage == 0 && c.step != kCorrect) {
        // The button stays down: the document shows the preview before it is released.
        const Rect b = global_box(d, 4);
        const Point from{short((b.top + b.bottom) / 2), short((b.left + b.right) / 2)};
        InjectMouse(kEventMouseDown, from.h, from.v);
        for (int i = 1; i <= 4; ++i)
            InjectMouse(kEventMouseDragged, short(from.h + 50 * i / 4), from.v);
        // Point has v first and h second, the reverse of InjectMouse's arguments.
        c.held_at = Point{from.v, short(from.h + 50)};
        return;
    }
    if (c.step == kCorrect && stage < 9) {
        switch (stage) {
            case 0:  // Curves mode from the mode pop-up
                // The answer for the pop-up is set up before the click that opens it, since the
                // menu takes over as soon as it is tracked.
                c.answers->PickPopUpItem({"Curves"});
                check_click(dialog_point(d, 4));
                return;
            case 1:  // the master curve at level 128, dragged 40 levels up
                // In the curve area, level x is drawn at left + 2 + x and output y at bottom - 3 -
                // y, so this starts on the straight line at (128, 128) and ends at output 168.
                drag({short(area.bottom - 2 - 1 - 128), short(area.left + 2 + 128)}, 0, -40);
                return;
            case 2:  // the painting colour taken as the black point
                // Noted before the click, to be compared with black_point later. Should there be
                // no current colour, 0 is kept, and unseen fails on it because it wants a green
                // part above 0.
                c.black_colour = cur_rgb_color ? *cur_rgb_color & 0xFFFFFF : 0;
                check_click(dialog_point(d, 13));
                return;
            case 3:
                c.answers->PickPopUpItem({"Advanced"});
                check_click(dialog_point(d, 4));
                return;
            case 4:
                check_click(dialog_point(d, 5));  // the red curve
                return;
            case 5:  // its handle at level 255, dragged 64 pixels down: an offset of -25
                // Output 255 is drawn at top + 2. Going 64 down is about a quarter of the 256
                // levels, which agrees with the -25 that unseen wants to read in the field.
                drag({short(area.top + 2), short(area.left + 2 + 255)}, 0, 64);
                return;
            case 6:
                c.answers->PickPopUpItem({"Freehand"});
                check_click(dialog_point(d, 4));
                return;
            case 7:
                check_click(dialog_point(d, 7));  // the blue curve
                return;
            default:  // the pencil from (50, 50) to (100, 200)
                drag({short(area.bottom - 2 - 1 - 50), short(area.left + 2 + 50)}, 50, -150);
                return;
        }
    }
    // Done once per dialog, with the drags made but neither OK nor Cancel pressed. That is the
    // moment when the display may differ from the document while its pixels must not.
    if (!c.looked_held) {
        c.preview_tables = !unity_transfer;
        c.pixels_kept = pixels(doc) == c.tonal_before;
        look_at_display(doc);
    }
    if (c.held_at.h || c.held_at.v) {
        // Released once looked at; the tables are read when the drag is over.
        InjectMouse(kEventMouseUp, c.held_at.h, c.held_at.v);
        c.held_at = Point{0, 0};
        c.looked_held = true;
        return;
    }
    c.looked_held = false;
    // One copy of 1024 bytes starting at the red table takes green and blue along, as they lie
    // behind it at 256 and 512. It has to come before the click, because the tables are expected
    // back at the identity once the dialog has closed.
    std::copy(transfer_table_red, transfer_table_red + 1024, c.tables);
    if (c.step == kCorrect) {
        DialogItemType kind = 0;
        Handle h = nullptr;
        Rect box;
        GetDialogItem(d, 31, &kind, &h, &box);
        Str255 t{0};
        GetDialogItemText(h, t);
        c.handle_field.assign(reinterpret_cast<const char*>(t + 1), t[0]);
    }
    check_click(dialog_point(d, c.tonal_ok ? 1 : 2));
    c.tonal_stage = -1;
}

void start_dialog(bool typed);

// The pixels and the state of the tables are taken before the menu pick, because the dialog
// changes the tables while it is open. With ok false the same drags end in Cancel.
void start_tonal(const char* item, bool ok) {
    Check& c = *gCheck;
    canvas* doc = check_document();
    c.tonal_before = pixels(doc);
    c.tonal_ok = ok;
    c.tonal_seen = c.preview_tables = c.pixels_kept = false;
    c.tonal_stage = 0;
    c.identity_at_open = unity_transfer;
    pick({"Tonal Control", item});
    start_dialog(false);
}

// Clears what the last dialog left and makes sure the timer runs. typed decides whether drive
// measures the preview and sends keys or simply goes on to OK.
void start_dialog(bool typed) {
    Check& c = *gCheck;
    c.typed = typed;
    c.stage = c.fires = 0;
    c.preview_misses = -1;
    c.preview_checked = 0;
    c.dialog_seen = false;
    c.answers->AnswerByInput();
    // The tonal steps follow one another without stopping the timer, so it may be running already;
    // a second one would make the stages advance twice as fast.
    if (!c.timer)
        InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr, &c.timer);
}

// May be called when no timer is installed. Clearing the pointer is what lets start_dialog install
// a new one.
void stop_dialog_timer() {
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    gCheck->timer = nullptr;
}

mask_entry* channel() { return get_scripted_mask(kMaskCanvasChannel, 1); }

// One sample of the paper texture, row before column.
UInt8 grain_at(int x, int y) {
    UInt32 g = 0;
    grain_get_expanded(short(y), short(x), 1, &g);
    return UInt8(g);
}

UInt32 hue_expected(int, int, UInt32 src) {
    // The tables of the parameters last asked for, made again only when they change.
    static std::vector<short> sat(4096), val(4096);
    static double made_for[2] = {-99, -99};
    // The hue is not part of the test because it goes straight into hue_sat_val_row and the tables
    // do not depend on it. The starting values of -99 make the first call build both tables.
    if (made_for[0] != hue_shift_saturation || made_for[1] != hue_shift_value) {
        build_saturation_table(sat.data(), SInt32(hue_shift_saturation * 65536 + 0.5));
        build_value_table(val.data(), SInt32(hue_shift_value * 65536 + 0.5));
        made_for[0] = hue_shift_saturation, made_for[1] = hue_shift_value;
    }
    UInt32 w = src;
    // The hue goes in as 16.16 fixed point, rounded: 0.25 gives 16384 and 0.1 gives 6554.
    hue_sat_val_row(&w, 1, SInt32(hue_shift_hue * 65536 + 0.5), sat.data(), val.data(), nullptr);
    return w;
}

UInt32 dye_expected(int x, int y, UInt32 src) {
    // Both bounds are scaled so that 1.0 becomes 8192 and 2.0 becomes 16384.
    const SInt32 lo = SInt32(dc_grain_min * 8191.875 + 0.5), hi = SInt32(dc_level * 8191.875 + 0.5);
    // Grain 0 gives the lower bound and 255 the upper, with 127 added to round the division. With
    // bounds 0.5 and 1.0, that is 4096 and 8192, grain 128 gives 2056 + 4096 = 6152. The pixel is
    // then mixed between white and its own colour by this weight.
    const SInt32 t = (SInt32(grain_at(x, y)) * (hi - lo) + 127) / 255 + lo;
    return (src & 0xFF000000u) | (colormix3(0x00FFFFFF, src, UInt16(t)) & 0xFFFFFF);
}

UInt32 overlay_expected(int, int, UInt32 src) {
    // The sign picks the operation, negative for remove_color and otherwise mix_colors; the size
    // is the weight. An opacity of 0.3 gives 19661.
    const SInt32 w = SInt32(overlay_opacity * 65536 + 0.5);
    // Full opacity gives 65536, which does not fit 16 bits and would wrap to 0, hence the bound of
    // 65535.
    const UInt16 t = UInt16(std::min<SInt32>(std::abs(w), 65535));
    const UInt32 colour = (pBSR ? pBSR->cur_color : 0u) & 0xFFFFFF;
    return (src & 0xFF000000u) | ((w < 0 ? remove_color(src, colour, t) : mix_colors(src, colour, t)) & 0xFFFFFF);
}

// What run_colour and unseen_colour need to put one colour effect through its three phases. The
// members are plain function pointers, so the lambdas in the table cannot capture and read the
// effects' global parameters.
struct ColourEffect {
    const char* name;
    std::vector<std::string> path;
    short token;
    const char* keys;
    void (*prepare)();
    UInt32 (*expect)(int x, int y, UInt32 src);
    bool (*typed_reached)();  // the typed value is the parameter now
    short slider, field;      // the slider dragged after the typing, and its field
    double (*dragged)();      // the parameter it moves, in percent
};
// The entries stand in the order of the colour steps in kSaid. Each prepare sets a value other
// than the typed one, such as hue 0.1 against 0.25, so that typed_reached cannot hold before the
// keys arrive. The exact comparisons work because 0.25, 2.0 and -0.5 have exact binary forms.
const ColourEffect kColourEffects[3] = {
    {"Adjust Colors",
     {"Tonal Control", "Adjust Colors"},
     kAdjustColorsToken,
     "25",
     [] {
         hue_shift_hue = 0.1, hue_shift_saturation = hue_shift_value = 0;
         hue_shift_using = 1;
     },
     hue_expected,
     [] { return hue_shift_hue == 0.25; },
     4,
     10,
     [] { return hue_shift_hue * 100; }},
    {"Dye Concentration",
     {"Surface Control", "Dye Concentration..."},
     kDyeToken,
     "200",
     [] {
         dc_level = 1.0, dc_grain_min = 0.5;
         dc_using = 2;  // paper grain
     },
     dye_expected,
     [] { return dc_level == 2.0 && dc_using == 2; },
     4,
     8,
     [] { return dc_level * 100; }},
    {"Color Overlay",
     {"Surface Control", "Color Overlay"},
     kOverlayToken,
     "-50",
     [] {
         overlay_opacity = 0.3, overlay_using = 1, overlay_model = 1;  // hiding power
         // The overlay mixes with the current painting colour, so a known one is set first.
         set_color_rgb(0x00C04020, true);
     },
     overlay_expected,
     [] { return overlay_opacity == -0.5 && overlay_model == 1; },
     4,
     9,
     [] { return overlay_opacity * 100; }},
};
// The token filter is a lambda without captures, so the wanted token reaches it through this
// variable.
short gReplayToken = 0;

void run_colour(canvas* doc, int step) {
    Check& c = *gCheck;
    // Phase 0 runs the dialog, 1 undoes the effect, 2 plays its recording back.
    const int i = (step - kColourFirst) / 3, phase = (step - kColourFirst) % 3;
    const ColourEffect& e = kColourEffects[i];
    CheckRecording& rec = c.colour_recordings[i];
    stop_dialog_timer();
    // Cleared in all three phases, since drive would otherwise type or drag the previous effect's
    // values into the next dialog.
    c.keys.clear();
    c.expect = nullptr;
    c.drag_item = c.field_item = 0;
    c.typed_reached = nullptr;
    if (phase == 0) {
        c.before = pixels(doc);
        c.on_document.clear();
        const std::string folder = c.folder + "/colour" + std::to_string(i);
        mkdir(folder.c_str(), 0755);
        if (!check_start_recording(rec, folder)) fail("no recording for " + std::string(e.name));
        // The parameters are set before the menu pick, so that the dialog opens on values known
        // here.
        e.prepare();
        c.keys = e.keys;
        c.expect = e.expect;
        c.drag_item = e.slider, c.field_item = e.field;
        c.typed_reached = e.typed_reached;
        c.field_text.clear();
        pick(e.path);
        start_dialog(true);
    } else if (phase == 1) {
        // Closed before the undo is picked, so that the recording ends with the effect. The flag
        // is false here because the recording is still to be played; unseen_colour ends it with
        // true after that.
        check_end_recording(rec, false);
        // Brings the menus up to date first, as the item to pick is found by its current undo
        // text.
        menu_update();
        if (!check_pick_menu(c.answers, "Edit", check_undo_item())) fail("no Edit menu");
    } else {
        gReplayToken = e.token;
        check_play_recording(
            rec, [](short token) { return token == gReplayToken; },
            [](short, bool played) {
                if (!played) fail("a colour effect's token did not play");
            });
    }
}

// Starts a step and returns; the effect itself runs later from the event loop. Pictures to compare
// with are therefore taken before the menu pick, and what a dialog left behind is collected at the
// start of the following step.
void run(canvas* doc, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew:
            if (!check_pick_menu(c.answers, "File", "New...")) fail("no File menu");
            break;
        case kPaint:
            paint(doc);
            if (!check_start_recording(c.recording, c.folder)) fail("no recording could be started");
            break;
        case kPosterize:
            c.before = pixels(doc);
            // Unlike the typed 4, so that finding 4 in the dialog proves the key got there.
            posterize_levels = 8;
            pick({"Tonal Control", "Posterize"});
            start_dialog(true);
            break;
        case kUndo:
            stop_dialog_timer();
            // The picture after OK has to be saved before the undo; the replay is measured against
            // it.
            c.posterized = pixels(doc);
            check_end_recording(c.recording, false);
            menu_update();
            if (!check_pick_menu(c.answers, "Edit", check_undo_item())) fail("no Edit menu");
            break;
        case kReplay:
            check_play_recording(
                c.recording, [](short token) { return token == kPosterizeToken; },
                [](short, bool played) {
                    if (!played) fail("the posterize token did not play");
                });
            break;
        case kNegative:
            check_end_recording(c.recording, true);
            // The selection is dropped and the new channel made before the pixels are saved,
            // because the selection is held in the same words that are compared afterwards.
            do_selection_none(doc);
            do_new_mask();
            c.before = pixels(doc);
            pick({"Tonal Control", "Negative"});
            break;
        case kVideoLegal: {
            // Goes back from the channel to the canvas, so that the effect works on the colours
            // again. The first 20 rows turn pure red, and unseen samples one point inside them, at
            // 5, 5.
            select_mask(doc, get_scripted_mask(kMaskCanvas, 1));
            std::vector<UInt32> red(size_t(doc->width), 0xFFFF0000u);
            for (short y = 0; y < 20; ++y) RIP_pb_put(doc->pd, y, 0, doc->width, red.data());
            doc->Invalidate();
            vl_system = kVideoNTSC;
            pick({"Tonal Control", "Video Legal Colors..."});
            // Nothing is typed here: drive waits for the dialog and presses OK.
            start_dialog(false);
            break;
        }
        case kEscape: {
            stop_dialog_timer();
            c.red_after = check_canvas_pixel(doc, 5, 5);
            c.before = pixels(doc);
            menu_update();
            // Read after menu_update, as it is in unseen, so that the two texts can be compared.
            c.undo_before = check_undo_item();
            const std::string folder = c.folder + "/escape";
            mkdir(folder.c_str(), 0755);
            if (!check_start_recording(c.escape_recording, folder)) fail("no second recording could be started");
            pick({"Tonal Control", "Negative"});
            // Waiting in the queue when the rows begin.
            check_key(kVK_Escape, 0x1B);
            break;
        }
        case kBrightness: {
            check_end_recording(c.escape_recording, true);
            // A fresh ramp without a selection: through_tables maps whole pictures, and Equalize's
            // histogram is expected to count every pixel of the document.
            paint(doc);
            do_selection_none(doc);
            doc->Invalidate();
            const std::string folder = c.folder + "/tonal";
            mkdir(folder.c_str(), 0755);
            // One recording spans the four tonal dialogs. The cancelled one must add nothing, so
            // kTonalReplay expects exactly three tokens.
            if (!check_start_recording(c.tonal_recording, folder)) fail("no tonal recording could be started");
            start_tonal("Brightness/Contrast...", true);
            break;
        }
        case kBrightnessCancel:
            start_tonal("Brightness/Contrast...", false);
            break;
        case kCorrect:
            start_tonal("Correct Colors", true);
            break;
        case kEqualize:
            start_tonal("Equalize", true);
            break;
        case kTonalReplay: {
            stop_dialog_timer();
            check_end_recording(c.tonal_recording, false);
            c.tonal_after = pixels(doc);
            // The picture as it was before the three, then the recording played onto it.
            const std::vector<UInt32>& start = c.escape_before;
            for (short y = 0; y < doc->height; ++y)
                RIP_pb_put(doc->pd, y, 0, doc->width, const_cast<UInt32*>(start.data()) + size_t(y) * doc->width);
            doc->Invalidate();
            c.tokens_while_stopped = 0;
            check_play_recording(
                c.tonal_recording,
                [](short token) {
                    return token == kBrightnessContrastToken || token == kCorrectColorsToken || token == kEqualizeToken;
                },
                [](short token, bool played) {
                    // Also counted when it did not play; the failure is reported apart from the
                    // number.
                    if (!played) fail("token " + std::to_string(token) + " did not play");
                    ++gCheck->tokens_while_stopped;
                });
            break;
        }
        case kStroke:
            check_end_recording(c.colour_recordings[2], true);
            c.stroke_before = pixels(doc);
            set_color_rgb(0x00102080, true);
            check_pen_stroke(doc, doc->width / 4, doc->width * 3 / 4, doc->height / 2);
            break;
        case kFade:
            c.stroked = pixels(doc);
            // Starts away from the typed 50, so that typed_reached tells the old value from the
            // new.
            undo_percentage = 30;
            c.keys = "50";
            c.drag_item = 4, c.field_item = 5;
            c.typed_reached = [] { return undo_percentage == 50; };
            c.field_text.clear();
            c.expect = [](int x, int y, UInt32 src) {
                canvas* d = check_document();
                const UInt32 old = gCheck->stroke_before[size_t(y) * size_t(d->width) + size_t(x)];
                // The share of the old picture as a 16-bit weight: 50 percent gives 32768 and 30
                // percent 19661. The percentage is read at the time of the call, so the preview is
                // judged at the value the dialog then has.
                return (src & 0xFF000000u) | (mix_colors(src, old, UInt16(int(65535 * undo_percentage / 100.0 + 0.5))) & 0xFFFFFF);
            };
            if (!check_pick_menu(c.answers, "Edit", "Fade")) fail("no Edit > Fade");
            start_dialog(true);
            break;
        case kFadeUndo:
            stop_dialog_timer();
            c.keys.clear();
            c.expect = nullptr;
            // Needed by the watercolour Fade, which sets keys and expect anew but no slider: with
            // a drag_item left over, drive would pull the slider and the typed 50 would not stand.
            c.drag_item = c.field_item = 0;
            c.typed_reached = nullptr;
            menu_update();
            if (!check_pick_menu(c.answers, "Edit", check_undo_item())) fail("no Edit menu");
            break;
        case kWaterLayer:
            if (!check_pick_menu(c.answers, "Layers", "New Watercolor Layer"))
                fail("no Layers menu");
            break;
        case kWaterStroke:
            // Taken with the empty layer in place and before the stroke, as this is what the fade
            // is to mix back toward.
            c.water_before = layer_colours(doc);
            water_dyes(doc, c.dyes_before);
            check_choose(c, "effects", "Wet", "Wet Diffuse");
            check_pen_stroke(doc, doc->width / 4, doc->width * 3 / 4, doc->height / 3);
            break;
        case kWaterFade:
            c.water_stroked = layer_colours(doc);
            water_dyes(doc, c.dyes_stroked);
            c.keys = "50";
            // The preview is not judged here.
            c.expect = [](int, int, UInt32 src) { return src; };
            menu_update();
            if (!check_pick_menu(c.answers, "Edit", "Fade"))
                fail("no Edit > Fade for the watercolour layer");
            start_dialog(true);
            break;
        default:
            if (step >= kColourFirst && step < kStroke) run_colour(doc, step);
            break;
    }
}

// Judges one phase of a colour effect, gathering unmet conditions in out. Phase 0 also saves the
// picture that phase 2 compares with, so the phases cannot be judged on their own or in another
// order.
std::string unseen_colour(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    const int i = (step - kColourFirst) / 3, phase = (step - kColourFirst) % 3;
    const ColourEffect& e = kColourEffects[i];
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    char text[240];
    const std::vector<UInt32> now = pixels(doc);
    if (phase == 1) {
        need(now == c.before, std::string("undo did not put the pixels back after ") + e.name);
        return out;
    }
    if (phase == 2) {
        check_end_recording(c.colour_recordings[i], true);
        need(now == c.colour_result, std::string("the played ") + e.name + " gave other pixels");
        return out;
    }
    need(c.dialog_seen, std::string("no dialog with its preview was seen for ") + e.name);
    need(c.typed_ok, std::string("the typed value did not reach ") + e.name);
    {
        // Computed from the parameter as OK left it, so the field's text, the slider and the
        // stored value are all compared at once.
        const std::string want = field_shows(e.dragged());
        check_say(std::string("effects check: ") + e.name +
                  ": the dragged slider's field reads \"" + c.field_text + "\", the parameter is " +
                  want + "%");
        // The typed value must no longer be the parameter, or the drag moved nothing.
        need(c.field_text == want && !e.typed_reached(),
             std::string("the field or the parameter did not follow ") + e.name +
                 "'s dragged slider");
    }
    std::snprintf(text, sizeof text, "%s: the preview showed %d of %d pixels wrong", e.name, c.preview_misses,
                  c.preview_checked);
    check_say(std::string("effects check: ") + text);
    // More than 100 compared pixels are wanted, so that an empty or tiny preview does not pass for
    // a right one.
    need(c.preview_misses == 0 && c.preview_checked > 100, text);
    int wrong = 0, changed = 0, grains = 0;
    bool seen[256] = {};
    for (size_t k = 0; k < now.size(); ++k) {
        const int x = int(k % size_t(doc->width)), y = int(k / size_t(doc->width));
        // Computed anew from the saved picture with the parameters now in force, top byte
        // included. The grain levels counted below tell how much of the paper's range lies under
        // the picture, which matters for the dye effect.
        wrong += now[k] != e.expect(x, y, c.before[k]);
        changed += now[k] != c.before[k];
        const UInt8 g = grain_at(x, y);
        grains += !seen[g];
        seen[g] = true;
    }
    std::snprintf(text, sizeof text, "%s: %d of %zu pixels changed, %d wrong (%d paper grain levels under the picture)",
                  e.name, changed, now.size(), wrong, grains);
    check_say(std::string("effects check: ") + text);
    need(wrong == 0 && changed > int(now.size() / 2), text);
    {
        // OK takes the value its field shows, which a dragged slider's may round: a few pixels
        // may then come out a level apart from the preview.
        int shown = 0, off = 0;
        for (size_t k = 0; k < now.size() && k < c.on_document.size(); ++k) {
            shown += (c.on_document[k] & 0xFFFFFF) != (c.before[k] & 0xFFFFFF);
            off += (c.on_document[k] & 0xFFFFFF) != (now[k] & 0xFFFFFF);
        }
        std::snprintf(text, sizeof text,
                      "%s: before OK the document showed %d changed pixels, %d of them other than OK gave",
                      e.name, shown, off);
        check_say(std::string("effects check: ") + text);
        // At most one pixel in a hundred may differ: for 640 by 480 that is 3072 of 307200. The
        // first condition also catches the case in which the document was not read before OK.
        need(c.on_document.size() == now.size() && shown > int(now.size() / 2) && off * 100 <= int(now.size()), text);
    }
    c.colour_result = now;
    // The dialog as it was shown.
    if (c.grabbed) WritePixelsPNG(c.grab, png);
    else GrabScreenToPNG(png);
    return out;
}

// Judges the step that run started. Most cases go on to the screen grab at the end; those with a
// dialog grabbed earlier write that one and return, because the dialog is gone from the screen by
// now.
std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    char text[200];
    switch (step) {
        case kPaint:
            // The centre must be selected and a point near the corner not, which tells the
            // rectangle from a selection of everything.
            need(check_selected_at(doc, doc->width / 2, doc->height / 2) && !check_selected_at(doc, 2, 2),
                 "the rectangle is not the selection");
            break;
        case kPosterize: {
            need(c.dialog_seen, "no dialog with its preview was seen");
            std::snprintf(text, sizeof text, "the preview showed %d of %d selected pixels not posterized",
                          c.preview_misses, c.preview_checked);
            check_say(std::string("effects check: ") + text);
            need(c.preview_misses == 0 && c.preview_checked > 100, text);
            need(c.levels_in_dialog == kTypedLevels, "the typed count did not reach the dialog");
            const std::vector<UInt32> now = pixels(doc);
            int in = 0, out_same = 0, edge = 0, mixed = 0, wrong = 0;
            for (size_t i = 0; i < now.size(); ++i) {
                // The top byte of the saved word sorts the pixels: 0 is fully selected and must be
                // posterized, 255 is unselected and must be unchanged to the last bit, and
                // anything between is feather.
                const UInt32 old = c.before[i], fresh = posterized(old, kTypedLevels), m = old >> 24;
                if (m == 0) wrong += (now[i] & 0xFFFFFF) != (fresh & 0xFFFFFF), ++in;
                else if (m == 255) wrong += now[i] != old, ++out_same;
                else {
                    ++edge;
                    // A feathered pixel counts as mixed when it equals neither the old nor the
                    // posterized colour. Those that equal one of them are not wrong, as a blend
                    // can round to either end; hence more than 50 are asked for and not the whole
                    // edge.
                    mixed += (now[i] & 0xFFFFFF) != (fresh & 0xFFFFFF) && (now[i] & 0xFFFFFF) != (old & 0xFFFFFF);
                }
            }
            std::snprintf(text, sizeof text, "%d selected, %d unselected and %d mixed of %d edge pixels; %d wrong", in,
                          out_same, mixed, edge, wrong);
            check_say(std::string("effects check: ") + text);
            need(in > 100 && out_same > 100 && mixed > 50 && wrong == 0, text);
            if (c.grabbed) {
                WritePixelsPNG(c.grab, png);
                return out;
            }
            break;
        }
        case kUndo: need(pixels(doc) == c.before, "undo did not put the pixels back"); break;
        case kReplay: need(pixels(doc) == c.posterized, "the played recording gave other pixels"); break;
        case kNegative: {
            need(channel() && doc->selected_mask == channel(), "the new channel is not selected");
            need(check_channel_value(3, 3) == 255 && check_channel_value(doc->width - 3, doc->height - 3) == 255,
                 "the channel is not inverted");
            need(pixels(doc) == c.before, "the colours changed");
            break;
        }
        case kVideoLegal: {
            const UInt32 red = check_canvas_pixel(doc, 5, 5);
            std::snprintf(text, sizeof text, "the red became %s", check_hex(red & 0xFFFFFF).c_str());
            check_say(std::string("effects check: ") + text);
            need(c.dialog_seen, "no dialog was seen");
            // Red must have come down from 255 and still be above 128, with green and blue at 0;
            // with red alone left, the hue is the same.
            need((red >> 16 & 0xFF) < 0xFF && (red >> 16 & 0xFF) > 0x80 && (red & 0xFFFF) == 0, text);
            break;
        }
        case kEscape: {
            check_end_recording(c.escape_recording, false);
            c.tokens_while_stopped = 0;
            // The recording is walked without playing it: the filter returns false for each token
            // and merely counts those that the stopped Negative would have left.
            check_play_recording(
                c.escape_recording,
                [](short token) {
                    // The recording's own version header aside.
                    if (token != kScriptVersionToken) {
                        check_say("effects check: recorded token " + std::to_string(token));
                        ++gCheck->tokens_while_stopped;
                    }
                    return false;
                },
                [](short, bool) {});
            check_end_recording(c.escape_recording, true);
            // Negative was chosen and began: the Escape is what stopped it.
            bool chosen = false;
            if (c.answers)
                for (const Asked& a : c.answers->asked())
                    chosen |= a.kind == AskKind::MenuPick && a.outcome.find("chose") != std::string::npos;
            need(chosen, "Negative was not chosen from the menu");
            need(pixels(doc) == c.before, "the picture changed");
            menu_update();
            need(check_undo_item() == c.undo_before, "the undo list changed: " + check_undo_item());
            need(c.tokens_while_stopped == 0, "the stopped run recorded " + std::to_string(c.tokens_while_stopped) + " tokens");
            break;
        }
        case kBrightness:
        case kBrightnessCancel:
        case kCorrect:
        case kEqualize: {
            if (step == kBrightness) c.escape_before = c.tonal_before;
            need(c.tonal_seen, "no dialog was seen");
            need(c.identity_at_open, "the tables were not the identity before the dialog opened");
            need(c.preview_tables, "the drag left the tables at the identity");
            need(c.pixels_kept, "the preview changed the document's pixels");
            std::snprintf(text, sizeof text, "the display showed %d grid points through the tables and %d plain",
                          c.shown_through, c.shown_plain);
            check_say(std::string("effects check: ") + text);
            // Five points through the tables are enough, but a single plain one fails, since it
            // would mean that part of the display missed the preview.
            need(c.shown_through >= 5 && c.shown_plain == 0, text);
            need(unity_transfer, "the tables were left other than the identity");
            const std::vector<UInt32> now = pixels(doc);
            if (c.tonal_ok) {
                // OK must do to the pixels just what the tables did to the display, so the
                // expected picture is the saved one sent through the tables copied before the
                // click.
                need(now == through_tables(c.tonal_before, c.tables), "OK did not give the pixels the tables gave");
                need(now != c.tonal_before, "OK changed nothing");
            } else {
                need(now == c.tonal_before, "Cancel changed the pixels");
            }
            if (step == kCorrect) {
                std::snprintf(text, sizeof text, "the red handle's field read \"%s\"; level 255 gave red %d, green %d",
                              c.handle_field.c_str(), c.tables[255], c.tables[256 + 255]);
                check_say(std::string("effects check: ") + text);
                // The master curve works on red and green alike while the handle belongs to red,
                // so at level 255 red must come out below green.
                need(c.handle_field == "-25" && c.tables[255] < c.tables[256 + 255], text);
                const int black = int((c.black_colour >> 8) & 0xFF);
                std::snprintf(text, sizeof text, "Black took %s: green below %d gives 0, green %d gives %d",
                              check_hex(c.black_colour).c_str(), black, black + 10, c.tables[256 + black + 10]);
                check_say(std::string("effects check: ") + text);
                // The green part of the taken colour is the black point for green: with 32 there,
                // level 31 must give 0 and level 42 more than 0. black > 0 is tested first,
                // because black - 1 would otherwise index the end of the red table.
                need(black > 0 && black < 100 && black_point == c.black_colour && c.tables[256 + black - 1] == 0 &&
                         c.tables[256 + black + 10] > 0,
                     text);
                std::snprintf(text, sizeof text, "the pencil made blue level 100 give %d, green %d", c.tables[512 + 100],
                              c.tables[256 + 100]);
                check_say(std::string("effects check: ") + text);
                // Level 100 is where the pencil line ended. Blue must be high there and green must
                // not, which shows that the drawing went to the blue curve alone.
                need(c.tables[512 + 100] > 200 && c.tables[256 + 100] < 160, text);
            }
            if (step == kEqualize) {
                std::snprintf(text, sizeof text, "the histogram counted %u of %d pixels", unsigned(c.histogram_total),
                              doc->width * doc->height);
                check_say(std::string("effects check: ") + text);
                need(c.histogram_total == UInt32(doc->width) * UInt32(doc->height), text);
            }
            if (c.grabbed) {
                WritePixelsPNG(c.grab, png);
                return out;
            }
            break;
        }
        case kTonalReplay:
            // Fewer means that an effect was not recorded; more would mean that the cancelled
            // Brightness/Contrast was.
            need(c.tokens_while_stopped == 3, "the recording held " + std::to_string(c.tokens_while_stopped) +
                                                  " of the three tokens");
            need(pixels(doc) == c.tonal_after, "the played recording gave other pixels");
            check_end_recording(c.tonal_recording, true);
            break;
        case kStroke: {
            const std::vector<UInt32> now = pixels(doc);
            int changed = 0;
            for (size_t i = 0; i < now.size(); ++i) changed += now[i] != c.stroke_before[i];
            std::snprintf(text, sizeof text, "the stroke changed %d pixels", changed);
            check_say(std::string("effects check: ") + text);
            need(changed > 200, text);
            break;
        }
        case kFade: {
            need(c.dialog_seen, "no Fade dialog with its preview was seen");
            std::snprintf(text, sizeof text, "Fade: the preview showed %d of %d pixels wrong", c.preview_misses,
                          c.preview_checked);
            check_say(std::string("effects check: ") + text);
            need(c.preview_misses == 0 && c.preview_checked > 100, text);
            need(c.typed_ok, "the typed 50 did not reach the dialog");
            std::snprintf(text, sizeof text,
                          "Fade: the dragged slider's field reads \"%s\", the amount is %d%%",
                          c.field_text.c_str(), undo_percentage);
            check_say(std::string("effects check: ") + text);
            // Fade's amount is a whole percentage, so the field is compared without decimals. The
            // second condition shows that the slider moved it off the typed 50.
            need(c.field_text == field_shows(undo_percentage, true) && undo_percentage != 50, text);
            const std::vector<UInt32> now = pixels(doc);
            int wrong = 0, changed = 0;
            const UInt16 weight =
                UInt16(std::clamp(int(65535 * undo_percentage / 100.0 + 0.5), 0, 65535));
            for (size_t i = 0; i < now.size(); ++i) {
                // Mixed from the two saved pictures and not from the preview, with the stroke's
                // own top byte kept.
                const UInt32 want =
                    (c.stroked[i] & 0xFF000000u) |
                    (mix_colors(c.stroked[i], c.stroke_before[i], weight) & 0xFFFFFF);
                wrong += now[i] != want;
                changed += now[i] != c.stroked[i];
            }
            std::snprintf(text, sizeof text, "Fade at %d%%: %d stroke pixels mixed back, %d wrong",
                          undo_percentage, changed, wrong);
            check_say(std::string("effects check: ") + text);
            need(wrong == 0 && changed > 200, text);
            // The dialog as the drag left it.
            if (c.grabbed) WritePixelsPNG(c.grab, c.folder + "/fade-dialog.png");
            break;
        }
        case kFadeUndo:
            // Compared with the picture before the stroke, not before the fade: the two must have
            // become a single undo step.
            need(pixels(doc) == c.stroke_before, "one undo did not take back the stroke and the fade");
            break;
        case kWaterLayer:
            need(doc->floating_picture && doc->floating_picture->kind == kCruiserWatercolor,
                 "no watercolour layer");
            break;
        case kWaterStroke: {
            const std::vector<UInt32> now = layer_colours(doc);
            int changed = 0;
            for (size_t i = 0; i < now.size() && i < c.water_before.size(); ++i)
                changed += now[i] != c.water_before[i];
            // Fade is judged on the paint at rest: wet, it would go on spreading past the
            // picture Fade is measured against.
            const water_color_layer* l = water_layer(doc);
            const bool still = l && l->idle;
            std::snprintf(text, sizeof text,
                          "the watercolour stroke changed %d of the layer's pixels; its water %s "
                          "%.1f s after the stroke began",
                          changed, still ? "had stopped" : "still moved",
                          double(TickCount() - c.since) / 60);
            check_say(std::string("effects check: ") + text);
            need(now.size() == c.water_before.size() && changed > 200 && still, text);
            break;
        }
        case kWaterFade: {
            stop_dialog_timer();
            c.keys.clear();
            c.expect = nullptr;
            need(c.dialog_seen, "no Fade dialog for the watercolour layer");
            need(undo_percentage == 50, "the typed 50 did not reach the watercolour layer's Fade");
            const std::vector<UInt32> now = layer_colours(doc);
            std::vector<UInt32> dyes[2];
            water_dyes(doc, dyes);
            const size_t n = now.size();
            // Settled before the loops below, which index seven vectors with one counter; on a
            // mismatch the case ends early.
            bool sizes = n > 0 && c.water_stroked.size() == n && c.water_before.size() == n;
            for (int k = 0; k < 2; ++k)
                sizes = sizes && dyes[k].size() == n && c.dyes_stroked[k].size() == n &&
                        c.dyes_before[k].size() == n;
            need(sizes, "the watercolour layer's planes changed size");
            const UInt8* const dtab = ColorConverter::GetCMY2RGBTable();
            need(dtab != nullptr, "no dye table");
            if (!sizes || !dtab) break;
            // At 50 % each density of both dye planes lies halfway between the stroke's and what
            // the stroke found, to the rounding of one unit, with the dye's flags kept; the layer
            // shows the colour its dyes make.
            auto halfway = [](UInt32 now_dye, UInt32 stroked, UInt32 was) {
                // The top two bits are the flags and must be those of the stroked dye; the other
                // thirty hold three densities of ten bits.
                if ((now_dye ^ stroked) & 0xC0000000u) return false;
                for (int shift : {0, 10, 20}) {
                    const int v = int(now_dye >> shift & 0x3FF), a = int(stroked >> shift & 0x3FF),
                              b = int(was >> shift & 0x3FF);
                    // Written without halving, to keep whole numbers. For 300 and 101 both 200 and
                    // 201 pass, as 2v is one away from 401, while 199 is three away. When the sum
                    // is even, just the exact middle passes.
                    if (std::abs(2 * v - a - b) > 1) return false;
                }
                return true;
            };
            // The three colour differences added up, from 0 for the same colour to 765 between
            // black and white; the top byte does not count.
            auto distance = [](UInt32 a, UInt32 b) {
                int d = 0;
                for (int shift : {0, 8, 16})
                    d += std::abs(int(a >> shift & 255) - int(b >> shift & 255));
                return d;
            };
            int stroke = 0, back = 0, dyed = 0, wrong_dyes = 0, wrong_colours = 0;
            for (size_t i = 0; i < n; ++i) {
                bool touched = false, faded = true;
                for (int k = 0; k < 2; ++k) {
                    const UInt32 a = c.dyes_stroked[k][i], b = c.dyes_before[k][i];
                    // A difference in either plane makes the pixel one that the stroke reached;
                    // both planes must then lie halfway for it to count as faded.
                    touched |= a != b;
                    faded &= halfway(dyes[k][i], a, b);
                }
                dyed += touched;
                wrong_dyes += !faded;
                UInt32 colour = c.water_stroked[i];
                // Where the stroke changed no dye, the colour must be the one from before the
                // fade. Elsewhere the paper and suspended densities are added per channel and
                // looked up, with an index of at most 1023 + 1023 = 2046.
                if (touched) {
                    const UInt32 p = dyes[0][i], q = dyes[1][i];
                    colour = UInt32(dtab[(p >> 20 & 0x3FF) + (q >> 20 & 0x3FF)]) << 16 |
                             UInt32(dtab[(p >> 10 & 0x3FF) + (q >> 10 & 0x3FF)]) << 8 |
                             UInt32(dtab[(p & 0x3FF) + (q & 0x3FF)]);
                    // Whole words are compared, and dye-free white is expected with its top byte
                    // set.
                    if (colour == 0x00FFFFFFu) colour = 0xFFFFFFFFu;
                }
                wrong_colours += now[i] != colour;
                const UInt32 a = c.water_stroked[i], b = c.water_before[i];
                if (distance(a, b) < 24) continue;
                // Pixels that the stroke moved by less than 24 were skipped as too faint to judge.
                // For the others the gap to the old colour must shrink by at least 12: from 100 to
                // 88 or less.
                ++stroke;
                // Dense dye darkens little as it thins: a pixel counts as mixed back when it came
                // clearly nearer the paper, as all but a few of the paint at rest do.
                back += distance(now[i], b) + 12 <= distance(a, b);
            }
            std::snprintf(text, sizeof text,
                          "Fade at 50%% on the watercolour layer: of its %zu pixels, %d dyed by "
                          "the stroke, %d had dyes other than halfway back and %d a colour other "
                          "than its dyes make",
                          n, dyed, wrong_dyes, wrong_colours);
            check_say(std::string("effects check: ") + text);
            need(dyed > 200 && wrong_dyes == 0 && wrong_colours == 0, text);
            std::snprintf(text, sizeof text,
                          "Fade at 50%% on the watercolour layer: %d of its %d stroke pixels mixed "
                          "back toward the paper",
                          back, stroke);
            check_say(std::string("effects check: ") + text);
            // More than 95 in a hundred: of 1000 stroke pixels, at least 951 must have come
            // nearer.
            need(stroke > 200 && back > stroke * 95 / 100, text);
            break;
        }
        default:
            if (step >= kColourFirst && step < kStroke) {
                out = unseen_colour(doc, step, png);
                // The dialog phase has already written its own image; going on would replace it
                // with a screen that no longer shows the dialog.
                if ((step - kColourFirst) % 3 == 0) return out;
            }
            break;
    }
    GrabScreenToPNG(png);
    return out;
}

void finish() {
    stop_dialog_timer();
    check_finish(*gCheck, "effects");
}

// The watercolour stroke is judged once its water has stopped moving.
bool water_moving() {
    // Asked for the watercolour stroke alone. In other steps, or without such a layer, the answer
    // is false, so nothing is waited for.
    const water_color_layer* l = gCheck->step == kWaterStroke ? water_layer(check_document()) : nullptr;
    return l && !l->idle;
}

const CheckSteps kSteps{"effects", kSaid, kStepCount, run, unseen, finish, -1, water_moving};

// While an effect's dialog is up its loop is driven by the timer.
void at_wait(const EventRecord&) {
    // The modal loop waits for events too, and going on here would start the next step while the
    // dialog of the present one is still open.
    if (effect_dialog() || tonal_dialog()) return;
    check_steps_wait(*gCheck, kSteps);
}

}  // namespace

void start_effects_check(const std::string& folder) {
    // Static, because the timer and the event handler go on using it long after this function has
    // returned.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Asks for both an unbroken passed flag and the last step reached, so a run that stopped halfway
// does not count as passed. Before the start gCheck is null and the answer is false.
bool effects_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
