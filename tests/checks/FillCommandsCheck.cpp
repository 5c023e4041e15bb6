/*
 * Tests Edit > Fill, Super Soften, Auto Select and the paint bucket in a fixed row of steps. For
 * each step run sets the action going and unseen later compares pixels, settings and controls with
 * what should have come of it, returning the complaints. The steps lean on one another: snapshots
 * and recordings kept in Check by one step are what a later one undoes, plays back or compares
 * with. The Fill dialog runs its own modal loop, so a timer calls drive to click in it while
 * at_wait holds the steps still.
 */
#include "tests/checks/FillCommandsCheck.h"

#include <sys/stat.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/menus/MenuUpdate.h"
#include "document/canvas/Canvas.h"
#include "app/hosts/BrushEngineHost.h"
#include "commands/legacy/FunctionDispatcher.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "editing/fill/BucketSettings.h"
#include "editing/fill/FillCommand.h"
#include "editing/fill/PaintBucket.h"
#include "editing/fill/SeedFill.h"
#include "editing/fill/FillState.h"
#include "editing/fill/GenerateMask.h"
#include "editing/fill/Soften.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "effects/frame/EffectFrame.h"
#include "effects/preview/DialogPreview.h"
#include "palettes/classic/Buttons.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/Sliders.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "materials/Weaving.h"
#include "tests/checks/CheckSupport.h"

namespace {

// The order is the order of running, and each value is also the index into kSaid. A new step has
// to go into both at the same place.
enum {
    kNew, kPaint, kFill, kUndo, kReplay, kSoften, kSoftenReplay, kAutoSelect, kAutoSelectReplay,
    kBucketPage, kExactClick, kExactUndo, kToleranceDrag, kTolerantClick, kResetBucket, kWithPopUp, kContextMenu,
    kStepCount
};
// The parentheses around the longer entries mark their adjacent literals as one string; a comma
// between the pieces would shift every later line to the wrong step.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "a pattern is painted and a rectangle of it selected, and the bucket's page shows the source it fills with",
    ("Edit > Fill showed its dialog with the live preview; an injected click picked the gradient, the preview "
     "showed it over the selection, and OK filled the selection with the gradient the preview showed"),
    "Edit > Undo put the picture back",
    "the recorded fill played back gave the same pixels",
    "Effects > Focus > Super Soften showed its dialog; 4 pixels with wrap-around and OK softened the picture",
    "the recorded Super Soften played back onto the picture before it gave the same pixels",
    "Select > Auto Select showed its dialog; Image Luminance picked and OK selected the dark pixels",
    "the recorded Auto Select played back onto the selection before it gave the same selection",
    "with the paint bucket current its property-bar page shows the gradient, the fill selector, both sliders and the anti-alias box",
    "at tolerance 0 a click filled only the band of one grey",
    "Edit > Undo put the bands back",
    "an injected click on the tolerance slider raised the tolerance, and the slider shows it",
    "the next click filled both greys",
    "Reset Paint Bucket put the colour source, the colour region, tolerance 32, no feather and anti-aliasing back",
    "a pick of Gradient in the page's With pop-up made the gradient the source, and the fill preview shows it",
    "a secondary click in the document showed the bucket's menu, and Current Color made the colour the source again",
};

// Where the preview is compared with the result: the grabbed preview and its visible area.
struct Check : CheckProgress {
    // One recording for each command, so that each can be played back without the others.
    CheckRecording recording, soften_recording, select_recording;
    // Snapshots of the whole document, 32 bits to a pixel. The "before" ones are taken just ahead
    // of a command, the others just after it.
    std::vector<UInt32> before, filled, softened, soften_before, select_before, selected_mask;
    EventLoopTimerRef timer = nullptr;
    // Belong to drive: timer calls since its last action, and the action that comes next.
    int fires = 0, stage = 0;
    // Set only once the dialog's preview was up, so a fill that came about without it does not
    // pass.
    bool dialog_seen = false;
    // Both are copied while the Fill dialog is open, to be compared later with what OK put into
    // the document.
    std::vector<UInt32> preview, in_document;
    Rect visible{0, 0, 0, 0};
    // Length of a row in preview, needed to find a pixel in it; it need not equal the width of the
    // visible area.
    short preview_columns = 0;
    ScreenPixels grab;
    bool grabbed = false;
    // Tokens played in a replay step. The tolerance step borrows it to keep the tolerance from
    // before its click.
    int played = 0;
};
// The timer and the playback callbacks are plain functions and reach the check through this
// pointer. It is set before the first wait.
Check* gCheck = nullptr;

void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("fill commands check: " + why);
}

// Row after row without gaps, so pixel (x, y) is at y * width + x. The low 24 bits are the colour,
// the top 8 the mask.
std::vector<UInt32> pixels(canvas* doc) {
    std::vector<UInt32> out(size_t(doc->width) * size_t(doc->height));
    for (short y = 0; y < doc->height; ++y)
        RIP_pb_get(doc->pd, y, 0, doc->width, out.data() + size_t(y) * size_t(doc->width));
    return out;
}
// p must come from a document of the same size, as its rows are found by this document's width.
// The cast is there because the call takes a pointer that is not const.
void put_pixels(canvas* doc, const std::vector<UInt32>& p) {
    for (short y = 0; y < doc->height; ++y)
        RIP_pb_put(doc->pd, y, 0, doc->width, const_cast<UInt32*>(p.data()) + size_t(y) * size_t(doc->width));
    doc->Invalidate();
}
// Drops the mask byte, for comparisons in which only the colour counts.
std::vector<UInt32> colours(const std::vector<UInt32>& p) {
    std::vector<UInt32> out(p);
    for (UInt32& v : out) v &= 0xFFFFFF;
    return out;
}
// The other half of a pixel: the mask byte alone.
std::vector<UInt8> masks(const std::vector<UInt32>& p) {
    std::vector<UInt8> out(p.size());
    for (size_t i = 0; i < p.size(); ++i) out[i] = UInt8(p[i] >> 24);
    return out;
}

// The middle half each way, as top, left, bottom, right. A document 400 wide and 300 high gives
// 75, 100, 225, 300.
Rect selected(canvas* doc) {
    return {short(doc->height / 4), short(doc->width / 4), short(doc->height * 3 / 4), short(doc->width * 3 / 4)};
}

// Dark and light bands, so that softening and luminance have something to show.
void paint(canvas* doc) {
    // Squares of 16 pixels, dark where x / 16 + y / 16 is odd: (0, 0) is light, (16, 0) dark, (16,
    // 16) light again. The mask byte of every pixel is written as 0.
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        for (short x = 0; x < doc->width; ++x)
            row[size_t(x)] = ((x / 16 + y / 16) % 2) ? 0x00202020u : 0x00E0D0C0u;
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    // Made after the rows are written, because they carry 0 in the mask byte.
    if (!make_rect_selection(doc, selected(doc), 0, false)) fail("no rectangle selection");
    doc->Invalidate();
}

// The middle of the item. A Point holds the vertical value first.
Point dialog_point(DialogRef d, short item) {
    const Rect b = check_dialog_item_box(d, item);
    return {short((b.top + b.bottom) / 2), short((b.left + b.right) / 2)};
}

// The Fill dialog driven from a timer while its modal loop runs: the gradient's button clicked,
// the preview looked at and grabbed, OK pressed.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    // The timer starts before the dialog is up and may still fire after it has closed; with no
    // dialog there is nothing to do.
    DialogRef d = effect_dialog();
    if (!d) return;
    if (++c.fires > 600) {
        fail("the Fill dialog's stages did not finish");
        check_click(dialog_point(d, 2));
        return;
    }
    // The timer fires 30 times a second, so a stage runs about a third of a second after the one
    // before. That leaves the dialog time to act on a click before its effect is looked at.
    if (c.fires < 10) return;
    c.fires = 0;
    // The stage is counted on before it runs, so a stage that has to wait must set it back, as the
    // first does while no preview is shown.
    switch (c.stage++) {
        case 0:
            if (!preview_shown()) {
                c.stage = 0;
                return;
            }
            c.dialog_seen = true;
            check_click(dialog_point(d, 4));  // Gradient
            return;
        case 1: {
            const PreviewState s = preview_state();
            picture* p = nullptr;
            preview_clip_rect(&p, &c.visible, false);
            c.preview_columns = s.columns;
            // Copied because the preview belongs to the dialog. With nothing shown the list stays
            // empty and the comparison later fails for want of pixels.
            if (s.shown) c.preview.assign(s.shown, s.shown + size_t(s.rows) * size_t(s.columns));
            c.in_document = pixels(canvas::main_buffer);
            c.grabbed = GrabScreen(&c.grab);
            // Presses OK, and only now: the preview, the document and the screen have to be caught
            // before the dialog closes.
            check_click(dialog_point(d, 1));
            return;
        }
        default: return;
    }
}

void stop_timer() {
    // May be called more than once. The undo step stops the timer, and finish does so again in
    // case the check ended earlier.
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    gCheck->timer = nullptr;
}

// The property bar's paint bucket page and its objects by name.
constexpr short kPropertyBar = 3, kBucketPageNumber = 8;
// Can be null, which page_object and bar_global allow for.
palette* bar() { return CPaletteMgr::GetAt(kPropertyBar); }
// Object names are Pascal strings: the first byte is the length and the characters follow, with no
// zero needed at the end.
std::string text_of(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }
// Finds an object of the bucket's page by type and name, or null. The pages form a ring that
// starts and ends at p->states, hence the loop's end test. The page is found whether or not it is
// the one showing, so a caller that needs it on screen has to test that apart. Asking for
// palette_obj takes an object of any kind with that name.
template <typename T>
T* page_object(const char* name) {
    palette* p = bar();
    if (!p) return nullptr;
    for (queue* q = p->states.next; q && q != &p->states; q = q->next) {
        palette_state* st = state_of(q);
        if (st->number != kBucketPageNumber) continue;
        TPaletteObjectIterator it;
        it.Init(p, st);
        palette_obj* o = nullptr;
        while (it.Next(o))
            if (auto* t = dynamic_cast<T*>(o); t && text_of(o->name) == name) return t;
    }
    return nullptr;
}
// Turns a place in the bar into a place on the screen by adding the bar's corner. The arguments
// come as h, v, while Point wants v first.
Point bar_global(short h, short v) {
    Point o{0, 0};
    if (bar()) get_palette_location(bar(), o);
    return Point{short(o.v + v), short(o.h + h)};
}

// 0x80 and 0x90 are 128 and 144, so tolerance 0 must keep the bands apart and a tolerance above 16
// must join them. The bucket's colour is in neither band, so counting it counts the filled pixels.
constexpr UInt32 kGreyA = 0x00808080, kGreyB = 0x00909090, kBucketColour = 0x00C02040;
// The click has to land in the left band, which it does in a document more than 400 pixels wide.
constexpr int kBandX = 200, kBandY = 150;

// Two bands of greys sixteen levels apart, left and right.
void paint_bands(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    // With an odd width the right band gets the extra column: of 401 columns 200 are left and 201
    // right. The test of the exact click rounds the same way.
    for (short x = 0; x < doc->width; ++x) row[size_t(x)] = x < doc->width / 2 ? kGreyA : kGreyB;
    for (short y = 0; y < doc->height; ++y) RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    doc->Invalidate();
}

int count_colour(canvas* doc, UInt32 colour) {
    int n = 0;
    // Adds 1 for each match. The mask byte is cut off, so a filled pixel counts whatever its mask.
    for (const UInt32 v : pixels(doc)) n += (v & 0xFFFFFF) == colour;
    return n;
}

void bucket_click(canvas* doc) {
    const Point a = check_global_point(doc, kBandX, kBandY);
    InjectMouse(kEventMouseDown, a.h, a.v, 0);
    InjectMouse(kEventMouseUp, a.h, a.v, 0);
}

// What the answerer recorded of the last dialog: its title and texts.
std::string dialog_texts() {
    // Written anew for each dialog found, so the last one remains. The form "[text]" is what the
    // tests search.
    std::string out;
    if (!gCheck->answers) return out;
    for (const Asked& a : gCheck->answers->asked())
        if (a.kind == AskKind::Dialog) {
            out = "\"" + a.title + "\":";
            for (const std::string& l : a.lines) out += " [" + l + "]";
        }
    return out;
}

// Only sets things going. The menu picks and clicks take effect once control is back in the main
// loop, and unseen looks at the outcome.
void run(canvas* doc, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew:
            if (!check_pick_menu(c.answers, "File", "New...")) fail("no File menu");
            break;
        case kPaint:
            paint(doc);
            // Started after the painting and the selection, so the recording covers the fill and
            // not the preparation.
            if (!check_start_recording(c.recording, c.folder)) fail("no recording could be started");
            break;
        case kFill:
            c.before = pixels(doc);
            // Source 0 is the current colour. Starting from it means that a gradient found
            // afterwards can only come from the click in the dialog.
            fill_with = 0;
            fill_opacity = 1.0;
            if (!check_pick_menu(c.answers, "Edit", "Fill")) fail("no Edit > Fill");
            c.answers->AnswerByInput();
            // Cleared before the timer is installed, since drive counts from these.
            c.stage = c.fires = 0;
            InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr,
                                  &c.timer);
            break;
        case kUndo:
            stop_timer();
            // Taken before the undo is picked: the played fill is later held against these pixels.
            c.filled = pixels(doc);
            check_end_recording(c.recording, false);
            // Brings the menus up to date before the Undo item is looked up in them.
            menu_update();
            if (!check_pick_menu(c.answers, "Edit", check_undo_item())) fail("no Edit menu");
            break;
        case kReplay:
            // The undo has just put the picture back, so the recorded fill meets the same pixels
            // as the first time. The callbacks capture nothing and therefore go through gCheck.
            c.played = 0;
            check_play_recording(
                c.recording, [](short token) { return token == kOpacityFillToken; },
                [](short, bool played) {
                    if (!played) fail("the fill token did not play");
                    ++gCheck->played;
                });
            break;
        case kSoften: {
            check_end_recording(c.recording, true);
            // With the selection gone the softening reaches the whole picture. The snapshot
            // follows, so that it holds the state the replay must start from.
            do_selection_none(doc);
            c.soften_before = pixels(doc);
            const std::string folder = c.folder + "/soften";
            // Each later recording has its own folder. One left from an earlier run makes mkdir
            // fail, which does no harm.
            mkdir(folder.c_str(), 0755);
            if (!check_start_recording(c.soften_recording, folder)) fail("no soften recording");
            if (!check_pick_menu(c.answers, "Effects", std::vector<std::string>{"Focus", "Super Soften"})) fail("no Effects > Focus");
            // Types 4 into item 3, the softness, sets item 4, the wrap box, and presses button 1.
            // unseen checks that both settings arrived.
            c.answers->Then(TypedAnswer({{3, "4"}}, 1, {4}));
            break;
        }
        case kSoftenReplay:
            check_end_recording(c.soften_recording, false);
            // The result must be saved before the next line puts the old picture back over it.
            c.softened = pixels(doc);
            put_pixels(doc, c.soften_before);
            c.played = 0;
            check_play_recording(
                c.soften_recording, [](short token) { return token == kSoftenToken; },
                [](short, bool played) {
                    if (!played) fail("the soften token did not play");
                    ++gCheck->played;
                });
            break;
        case kAutoSelect: {
            check_end_recording(c.soften_recording, true);
            c.select_before = pixels(doc);
            const std::string folder = c.folder + "/select";
            mkdir(folder.c_str(), 0755);
            if (!check_start_recording(c.select_recording, folder)) fail("no Auto Select recording");
            // Set to another source than the one to be picked, so that luminance found afterwards
            // proves the pick worked.
            gf_using = kGenerateColourDistance;
            gf_inverted = false;
            if (!check_pick_menu(c.answers, "Select", "Auto Select")) fail("no Select > Auto Select");
            c.answers->Then(TypedAnswer({}, 1, {4})).PickPopUpItem({"Image Luminance"});
            break;
        }
        case kAutoSelectReplay:
            check_end_recording(c.select_recording, false);
            c.selected_mask = pixels(doc);
            put_pixels(doc, c.select_before);
            // Moved off luminance again: the played token has to bring its own setting, not find
            // it lying ready.
            gf_using = kGenerateColourDistance;
            c.played = 0;
            check_play_recording(
                c.select_recording, [](short token) { return token == kGenerateToken; },
                [](short, bool played) {
                    if (!played) fail("the Auto Select token did not play");
                    ++gCheck->played;
                });
            break;
        case kBucketPage:
            check_end_recording(c.select_recording, true);
            // Without a selection the bucket is bounded by the greys alone, which the pixel counts
            // below rely on.
            do_selection_none(doc);
            paint_bands(doc);
            execute_command("Toolbox|Paint_Bucket", CMDParams(0, 0, true));
            break;
        case kExactClick:
            // The settings the check starts from; the drag below is the user's.
            set_bucket_tolerance(0);
            // Feather and anti-aliasing are switched off because either could change pixels along
            // the band's edge, and the count is tested exactly.
            set_bucket_color_feather(0);
            toggle_bucket_antialias(false);
            external_set_fill_with(0);
            // The bands as painted, for the undo step after this one.
            c.before = pixels(doc);
            set_brush_colors(kBucketColour, brush_back_color());
            bucket_click(doc);
            break;
        case kExactUndo:
            menu_update();
            if (!check_pick_menu(c.answers, "Edit", check_undo_item())) fail("no Edit menu");
            break;
        case kToleranceDrag:
            // The old tolerance, kept for the log line of this step.
            c.played = fill_tolerance;
            // Clicks three quarters along the bar: one from 20 to 120 is clicked at 95. The spot
            // has to stand for a tolerance above 16, or the next click would not cross the bands.
            if (slider_object* t = page_object<slider_object>("Tolerance"); t && t->legacy) {
                const Rect& b = t->legacy->bar_rect;
                check_click(bar_global(short(b.left + 3 * (b.right - b.left) / 4), short((b.top + b.bottom) / 2)));
            } else {
                fail("the bucket page has no tolerance slider");
            }
            break;
        case kTolerantClick: bucket_click(doc); break;
        // The name goes over as a Pascal string; the leading byte 0x12 is 18, the length of "Reset
        // Paint Bucket".
        case kResetBucket:
            // The command the legacy palettes send by name.
            function_dispatcher(reinterpret_cast<const unsigned char*>("\x12" "Reset Paint Bucket"), nullptr, 0, 0);
            break;
        case kWithPopUp:
            // A new answerer has seen no menus yet, so popup_texts can only report the one opened
            // here. The pick is set before the click that opens the menu.
            c.answers = std::make_unique<DialogAnswerer>();
            c.answers->PickPopUpItem({"Gradient"});
            if (popup_object* w = page_object<popup_object>("With")) {
                const Rect& b = w->record.item_rect;
                check_click(bar_global(short((b.left + b.right) / 2), short((b.top + b.bottom) / 2)));
            } else {
                fail("the bucket page has no With pop-up");
            }
            break;
        case kContextMenu: {
            c.answers = std::make_unique<DialogAnswerer>();
            c.answers->PickPopUpItem({"Current Color"});
            const Point a = check_global_point(doc, kBandX, kBandY);
            // Shows later that the secondary click opened the menu without filling anything.
            c.before = pixels(doc);
            // The secondary button asks the document window for its context menu.
            InjectMouse(kEventMouseDown, a.h, a.v, 0, kEventMouseButtonSecondary);
            InjectMouse(kEventMouseUp, a.h, a.v, 0, kEventMouseButtonSecondary);
            break;
        }
        default: break;
    }
}

// What the last pop-up menu the answerer saw showed.
std::string popup_texts() {
    // Like dialog_texts, keeps the last menu only, one bracketed text for each item.
    std::string out;
    if (!gCheck->answers) return out;
    for (const Asked& a : gCheck->answers->asked())
        if (a.kind == AskKind::PopUpMenu) {
            out = "\"" + a.title + "\":";
            for (const std::string& l : a.lines) out += " [" + l + "]";
        }
    return out;
}

// Returns an empty string when the step came out right, otherwise what was missing. The grab of
// the screen goes to png.
std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    char text[240];
    switch (step) {
        case kPaint: {
            // The selection spans the middle half, so the centre must be in it and a spot near the
            // corner must not.
            need(check_selected_at(doc, doc->width / 2, doc->height / 2) && !check_selected_at(doc, 2, 2),
                 "the rectangle is not the selection");
            // A fresh home's libraries, opened at start-up, leave the bucket's page showing the
            // source it fills with.
            auto* w = page_object<popup_object>("With");
            if (w)
                check_say("fill commands check: at start the With pop-up shows item " + std::to_string(w->current) +
                          " and the bucket fills with source " + std::to_string(fill_with));
            // Pop-up items count from 1 and sources from 0, hence the 1 added.
            need(w && w->current == fill_with + 1, "the With pop-up does not show what the bucket fills with");
            break;
        }
        case kFill: {
            need(c.dialog_seen, "no Fill dialog with its preview was seen");
            need(fill_with == kFillWithGradient, "the click did not pick the gradient");
            const std::vector<UInt32> now = pixels(doc);
            const Rect r = selected(doc);
            int inside_changed = 0, outside_changed = 0;
            // Distinct colours inside the selection. A flat fill would give one; more than 20 are
            // asked for as the mark of a gradient.
            std::set<UInt32> shades;
            for (int y = 0; y < doc->height; ++y)
                for (int x = 0; x < doc->width; ++x) {
                    const size_t i = size_t(y) * size_t(doc->width) + size_t(x);
                    // The right and bottom edges lie just outside, as usual with a Rect.
                    const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                    const bool changed = (now[i] & 0xFFFFFF) != (c.before[i] & 0xFFFFFF);
                    (in ? inside_changed : outside_changed) += changed;
                    if (in) shades.insert(now[i] & 0xFFFFFF);
                }
            std::snprintf(text, sizeof text, "the fill changed %d pixels inside the selection and %d outside, in %zu shades",
                          inside_changed, outside_changed, shades.size());
            check_say(std::string("fill commands check: ") + text);
            // Half the selection is enough, as a gradient may meet pixels that had its colour
            // already. Outside, not one pixel may change.
            need(inside_changed > (r.right - r.left) * (r.bottom - r.top) / 2 && outside_changed == 0 &&
                     shades.size() > 20,
                 text);
            // The preview showed what OK then filled, wherever it showed the selection.
            int compared = 0, wrong = 0;
            for (int y = c.visible.top; y < c.visible.bottom; ++y)
                for (int x = c.visible.left; x < c.visible.right; ++x) {
                    if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) continue;
                    // The preview starts at the corner of the visible area, not at that of the
                    // document. With left 10, top 5 and 100 columns, pixel (12, 6) is at 1 * 100 +
                    // 2 = 102. Indexes past the grabbed pixels are passed over.
                    const size_t k = size_t(y - c.visible.top) * size_t(c.preview_columns) + size_t(x - c.visible.left);
                    if (k >= c.preview.size()) continue;
                    ++compared;
                    wrong += !check_near(c.preview[k] & 0xFFFFFF,
                                         now[size_t(y) * size_t(doc->width) + size_t(x)] & 0xFFFFFF, 2);
                }
            std::snprintf(text, sizeof text, "the preview showed %d of %d selected pixels other than the fill", wrong,
                          compared);
            check_say(std::string("fill commands check: ") + text);
            // The least number compared matters: an empty preview has no wrong pixel and would
            // otherwise pass.
            need(compared > 100 && wrong == 0, text);
            // The document itself showed the fill while the dialog was open, and on the screen.
            int held_wrong = 0, held_outside = 0, shown_wrong = 0, shown_compared = 0;
            // The size test keeps the loop from reading in_document when the timer never filled
            // it; the test below then fails on the same condition.
            for (int y = 0; y < doc->height && c.in_document.size() == now.size(); ++y)
                for (int x = 0; x < doc->width; ++x) {
                    const size_t i = size_t(y) * size_t(doc->width) + size_t(x);
                    const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                    // Inside, the document held during the dialog is compared with the final fill;
                    // outside, with the picture from before it.
                    if (in) held_wrong += !check_near(c.in_document[i] & 0xFFFFFF, now[i] & 0xFFFFFF, 2);
                    else held_outside += (c.in_document[i] & 0xFFFFFF) != (c.before[i] & 0xFFFFFF);
                    // On the screen every seventh pixel each way is looked at, one in 49.
                    if (!c.grabbed || !in || x % 7 || y % 7) continue;
                    // 0x1000000 is one above the largest 24-bit colour, so it cannot be mistaken
                    // for one. It comes back where the pixel cannot be read from the grab, and
                    // such pixels are left out.
                    const UInt32 seen = check_shown_pixel(c.grab, doc, x, y, 0x1000000);
                    if (seen == 0x1000000) continue;
                    ++shown_compared;
                    shown_wrong += !check_near(seen & 0xFFFFFF, now[i] & 0xFFFFFF, 3);
                }
            std::snprintf(text, sizeof text,
                          "while the dialog was open the document held %d selected pixels other than the fill and %d "
                          "changed outside; the screen showed %d of %d sampled selected pixels other than the fill",
                          held_wrong, held_outside, shown_wrong, shown_compared);
            check_say(std::string("fill commands check: ") + text);
            need(c.in_document.size() == now.size() && held_wrong == 0 && held_outside == 0 && shown_compared > 20 &&
                     shown_wrong == 0,
                 text);
            // Saves the grab made while the dialog was open and leaves early, as the grab at the
            // end would write over it with a screen without the dialog.
            if (c.grabbed) {
                WritePixelsPNG(c.grab, png);
                return out;
            }
            break;
        }
        // Compares all 32 bits, so the mask has to come back as well as the colours.
        case kUndo: need(pixels(doc) == c.before, "undo did not put the pixels back"); break;
        case kReplay:
            // Counted by the playback callback; one fill was made, so one token is expected.
            need(c.played == 1, "the recording held " + std::to_string(c.played) + " fill tokens");
            need(pixels(doc) == c.filled, "the played fill gave other pixels");
            break;
        case kSoften: {
            const std::string shown = dialog_texts();
            check_say("fill commands check: Super Soften showed " + shown);
            need(shown.find("Super Soften") != std::string::npos && shown.find("Wrap around the edges") != std::string::npos &&
                     shown.find("Softness:") != std::string::npos,
                 "the Super Soften dialog did not show its texts");
            // The amount is fixed point with 16 bits after the point, so 4 is held as 4 << 16, or
            // 262144.
            need(soften_amount == 4 << 16 && soften_wraps, "the typed radius and the wrap box did not reach the command");
            const std::vector<UInt32> now = pixels(doc);
            int changed = 0;
            for (size_t i = 0; i < now.size(); ++i) changed += (now[i] & 0xFFFFFF) != (c.soften_before[i] & 0xFFFFFF);
            std::snprintf(text, sizeof text, "Super Soften changed %d of %zu pixels; the masks kept: %s", changed,
                          now.size(), masks(now) == masks(c.soften_before) ? "yes" : "no");
            check_say(std::string("fill commands check: ") + text);
            // Softening mainly alters pixels near the squares' edges, so a quarter of the picture
            // is asked for, not all of it. The masks must not change.
            need(changed > int(now.size() / 4) && masks(now) == masks(c.soften_before), text);
            break;
        }
        case kSoftenReplay:
            need(c.played == 1, "the soften recording held " + std::to_string(c.played) + " tokens");
            need(colours(pixels(doc)) == colours(c.softened), "the played Super Soften gave other pixels");
            break;
        case kAutoSelect: {
            const std::string shown = dialog_texts();
            check_say("fill commands check: Auto Select showed " + shown);
            need(shown.find("Auto Select") != std::string::npos && shown.find("Inverted") != std::string::npos &&
                     shown.find("Using:") != std::string::npos,
                 "the Auto Select dialog did not show its texts");
            need(gf_using == kGenerateLuminance, "the pop-up did not pick Image Luminance");
            const std::vector<UInt32> now = pixels(doc);
            int dark_selected = 0, light_unselected = 0, wrong = 0;
            for (size_t i = 0; i < now.size(); ++i) {
                const UInt32 v = c.select_before[i] & 0xFFFFFF;
                // Weights of 30, 59 and 11 in a hundred, cut to a whole number. The painted dark
                // 0x202020 gives 32; the light 0xE0D0C0 gives (6720 + 12272 + 2112) / 100 = 211.
                const int lum = (30 * int(v >> 16 & 0xFF) + 59 * int(v >> 8 & 0xFF) + 11 * int(v & 0xFF)) / 100;
                const int m = int(now[i] >> 24);
                // The mask must equal the luminance exactly. A low mask value means selected here,
                // so dark pixels are selected and light ones are not.
                wrong += m != lum;
                dark_selected += lum < 64 && m < 128;
                light_unselected += lum > 192 && m >= 128;
            }
            std::snprintf(text, sizeof text, "%d dark pixels selected, %d light ones not, %d not at their luminance",
                          dark_selected, light_unselected, wrong);
            check_say(std::string("fill commands check: ") + text);
            // Both counts are needed: a picture without dark or light pixels would show nothing
            // about the selection.
            need(wrong == 0 && dark_selected > 100 && light_unselected > 100, text);
            // (20, 2) lies in a dark square of the painted pattern. This asks the program whether
            // the spot is selected and holds the answer against the pixel's blue byte.
            need(check_selected_at(doc, 20, 2) == ((check_canvas_pixel(doc, 20, 2) & 0xFF) < 64), "the marquee's selection is not the mask");
            break;
        }
        case kAutoSelectReplay:
            need(c.played == 1, "the Auto Select recording held " + std::to_string(c.played) + " tokens");
            // Only the masks are compared, since a selection is what the command makes.
            need(masks(pixels(doc)) == masks(c.selected_mask), "the played Auto Select gave another selection");
            break;
        case kBucketPage: {
            palette* p = bar();
            // Needed beside the searches below, because page_object also finds objects on a page
            // that is not showing.
            need(p && p->current_state && p->current_state->number == kBucketPageNumber,
                 "the property bar shows another page");
            auto* t = page_object<slider_object>("Tolerance");
            auto* f = page_object<slider_object>("Feather");
            auto* a = page_object<check_box_object>("Anti-Alias");
            need(t && f && a, "the page lacks a slider or the anti-alias box");
            need(page_object<palette_obj>("Fill Color") && page_object<palette_obj>("Gradient"),
                 "the page lacks the fill selector or the gradient");
            if (a) need(a->GetBool() == (fill_antialias != 0), "the anti-alias box does not show the setting");
            // GetFixed gives the value with 16 bits after the point, so it is compared with the
            // setting kept in that form, not with fill_tolerance.
            if (t) need(t->GetFixed() == slider_fill_tolerance, "the tolerance slider does not show the setting");
            if (t) check_say("fill commands check: the bucket page's tolerance reads " + t->readout(true));
            break;
        }
        case kExactClick: {
            const int filled = count_colour(doc, kBucketColour);
            std::snprintf(text, sizeof text, "at tolerance 0 the click filled %d of %d pixels", filled,
                          doc->width * doc->height);
            check_say(std::string("fill commands check: ") + text);
            // Exactly the left band: one pixel across the border, or one left out, fails.
            need(filled == (doc->width / 2) * doc->height, text);
            c.filled.assign(1, UInt32(filled));
            break;
        }
        case kExactUndo: need(pixels(doc) == c.before, "undo did not put the bands back"); break;
        case kToleranceDrag: {
            auto* t = page_object<slider_object>("Tolerance");
            check_say("fill commands check: the tolerance went from " + std::to_string(c.played) + " to " +
                      std::to_string(fill_tolerance));
            // The bands differ by 16, so anything above that lets the next click fill both.
            need(fill_tolerance > 16, "the tolerance did not rise past the bands' difference");
            need(t && t->GetFixed() == slider_fill_tolerance, "the slider does not show the new tolerance");
            break;
        }
        case kTolerantClick: {
            const int filled = count_colour(doc, kBucketColour);
            std::snprintf(text, sizeof text, "at tolerance %d the click filled %d of %d pixels", fill_tolerance, filled,
                          doc->width * doc->height);
            check_say(std::string("fill commands check: ") + text);
            // The exact click was undone two steps before, so every pixel in the bucket's colour
            // comes from this one click.
            need(filled == doc->width * doc->height, text);
            break;
        }
        case kResetBucket: {
            auto* t = page_object<slider_object>("Tolerance");
            auto* f = page_object<slider_object>("Feather");
            auto* a = page_object<check_box_object>("Anti-Alias");
            need(fill_tolerance == 32 && fill_feather == 0 && fill_antialias && fill_with == 0 && layer_to_fill == 0,
                 "the settings are not the bucket's first ones");
            need(t && f && a, "the page lost a control");
            // The controls are tested again because need only notes a missing one and goes on. 32
            // << 16 is tolerance 32 in the sliders' fixed point.
            if (t && f)
                need(t->GetFixed() == 32 << 16 && f->GetFixed() == 0, "the sliders do not show the reset values");
            if (t && f && a)
                check_say("fill commands check: after the reset the sliders read " + t->readout(true) + " and " +
                          f->readout(true) + ", the box " + (a->GetBool() ? "on" : "off"));
            auto* what = page_object<popup_object>("Fill");
            // Item 1 goes with layer_to_fill at 0, the pop-up counting from 1.
            need(what && what->current == 1, "the Fill pop-up does not show the colour region");
            break;
        }
        case kWithPopUp: {
            const std::string shown = popup_texts();
            check_say("fill commands check: the With pop-up showed " + shown);
            // Each item is searched from where the last was found, so they must come in this
            // order. Once one is missing the position stays at npos and the rest are not looked
            // for. The closing bracket makes the name end its item.
            size_t at = 0;
            // The fourth names the weave while one is current.
            for (const char* item : {"Current Color]", "Gradient]", "Clone Source]", global_weaving ? "Weave]" : "Paper Color]"})
                at = at == std::string::npos ? at : shown.find(item, at);
            need(at != std::string::npos, "the With pop-up did not show the four sources");
            need(fill_with == kFillWithGradient, "the pick did not make the gradient the source");
            auto* w = page_object<popup_object>("With");
            need(w && w->current == 2, "the With pop-up does not show Gradient");
            // The preview's two ends differ where the gradient runs across it.
            ScreenPixels shot;
            palette_obj* pv = page_object<palette_obj>("Fill Preview");
            need(pv != nullptr, "the page has no fill preview");
            if (pv && GrabScreen(&shot)) {
                const Rect& b = pv->rect;
                // Two pixels lie between each point and its edge, as the right edge itself is just
                // outside: left + 2 and right - 3.
                const Point l = bar_global(short(b.left + 2), short((b.top + b.bottom) / 2));
                const Point rt = bar_global(short(b.right - 3), short((b.top + b.bottom) / 2));
                // Tested before any pixel is read from the grab. Both points share one height, so
                // the vertical test is made once.
                const bool inside = l.h >= 0 && rt.h < shot.width && l.v >= 0 && l.v < shot.height;
                const UInt32 left = inside ? shot.at(l.h, l.v) & 0xFFFFFF : 0, right = inside ? shot.at(rt.h, rt.v) & 0xFFFFFF : 0;
                std::snprintf(text, sizeof text, "the fill preview runs from %06X to %06X", unsigned(left), unsigned(right));
                check_say(std::string("fill commands check: ") + text);
                need(inside && !check_near(left, right, 8), text);
            }
            break;
        }
        case kContextMenu: {
            const std::string shown = popup_texts();
            check_say("fill commands check: the bucket's menu showed " + shown);
            // The bracket opening after the first two names shows that another item follows them.
            need(shown.find("Current Color] [") != std::string::npos && shown.find("Gradient] [") != std::string::npos &&
                     shown.find("Clone Source]") != std::string::npos,
                 "the bucket's menu did not show its three sources");
            need(fill_with == 0, "the pick did not make the colour the source");
            auto* w = page_object<popup_object>("With");
            need(w && w->current == 1, "the With pop-up does not show Current Color");
            // Compared with the snapshot made just before the click, masks included.
            need(pixels(doc) == c.before, "the secondary click filled");
            break;
        }
        default: break;
    }
    // Reached by every step but a fill whose grab succeeded, which has already saved its own
    // picture and returned.
    GrabScreenToPNG(png);
    return out;
}

void finish() {
    // The check may end while the fill step is still waiting, with the timer running.
    stop_timer();
    check_finish(*gCheck, "fill commands");
}

const CheckSteps kSteps{"fill", kSaid, kStepCount, run, unseen, finish};

// While the Fill dialog is up its loop is driven by the timer.
void at_wait(const EventRecord&) {
    // The dialog's modal loop also comes through here. Going on would judge the fill before drive
    // has pressed OK.
    if (effect_dialog()) return;
    check_steps_wait(*gCheck, kSteps);
}

}  // namespace

void start_fill_commands_check(const std::string& folder) {
    // Static, so that it outlives this call: at_wait, the timer and the callbacks use it through
    // gCheck for the rest of the run.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Having reached the last step is part of passing, so a check that stopped early fails even if
// nothing was noted against it. Before the start the pointer is null and the answer false.
bool fill_commands_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
