/*
 * Paints strokes with injected pen and mouse events and measures the result in the document's
 * pixels, the layers' pixels and grabs of the screen. at_wait() is a state machine run from the
 * main loop's waits: an action step injects input, the Wait step after it polls for the effect,
 * and next() names the step to follow. While a button or pen is held, held_step() and
 * display_step() take over from the window system's event handling. All state lies in one Check
 * behind gCheck. Strokes stay on the document, so later steps rely on what earlier ones left or
 * took back.
 */
#include "tests/checks/PaintCheck.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/startup/AppleEventHandlers.h"
#include "app/hosts/BrushEngineHost.h"
#include "app/startup/MainLoop.h"
#include "brushes/deformable/CDeformableMedia.h"
#include "brushes/deformable/CMacGhostWindow.h"
#include "brushes/engine/output/TileWalker.h"
#include "brushes/engine/pen/DabShapes.h"
#include "brushes/library/BrushPaths.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/wet/ImpastoLighting.h"
#include "brushes/wet/LiquidInkCommands.h"
#include "brushes/wet/LiquidInkLayer.h"
#include "brushes/wet/WetLayerStack.h"
#include "document/pictures/PictureMaker.h"
#include "materials/PaperTexture.h"
#include "core/Queue.h"
#include "document/canvas/Canvas.h"
#include "platform/ae/AppleEvents.h"
#include "platform/core/PascalStrings.h"
#include "platform/core/Ticks.h"
#include "platform/system/Processes.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TabletInjection.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"
#include "window/document/EditArea.h"
#include "document/view/DrawPicture.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"

namespace {

// A blank pixel once its top byte is masked off. In the tests below, painted means different from
// this.
constexpr UInt32 kWhite = 0x00FFFFFF;
// How long a step may wait for what it asked for: five seconds.
constexpr UInt32 kStepTicks = 300;

// Steps mostly come in pairs, an action and the wait for its effect. The order of the names does
// not drive the flow: next() does, and WaitPen branches to DisplayPen when only the display stroke
// is wanted. Done is reached only when the last step succeeded.
enum class Step {
    NewDocument,
    WaitDocument,
    Pen,
    WaitPen,
    Mouse,
    WaitMouse,
    OpenEdit,
    Undo,
    WaitUndo,
    OpenEditAgain,
    Redo,
    WaitRedo,
    SmallStroke,
    WaitSmall,
    OpenEditForSmall,
    PickSmall,
    WaitPickSmall,
    Press,
    WaitRelease,
    WaitRightPress,
    Screen,
    GrainStroke,
    WaitGrain,
    LayerStroke,
    WaitLayer,
    Ghost,
    WaitGhost,
    WetStroke,
    WaitWet,
    WetScreen,
    Dry,
    WaitDry,
    OpenEditForDry,
    UndoDry,
    WaitUndoDry,
    Relief,
    ReliefScreen,
    ClearRelief,
    WaitClearRelief,
    Airbrush,
    WaitAirbrush,
    Ribbon,
    WaitRibbon,
    Spatter,
    WaitSpatter,
    InkLayer,
    WaitInkLayer,
    OpenEditForInk,
    UndoInkLayer,
    WaitUndoInkLayer,
    InkStroke,
    WaitInk,
    InkMerge,
    WaitInkMerge,
    InkErase,
    WaitInkErase,
    InkCommit,
    WaitInkCommit,
    DisplayPen,
    WaitDisplayRelease,
    Done
};

// since and waits belong to the current step and are restarted by next(). passed only goes from
// true to false, so the check can carry on after a fault and report later ones too.
struct Check {
    std::string folder;
    Step step = Step::NewDocument;
    UInt32 since = 0;
    int waits = 0;
    bool passed = true;
    std::unique_ptr<DialogAnswerer> answers;
    std::vector<std::string> report;
    // The held stroke: 0 pressed, 1 dragged, 2 released; polls of the screen in this phase.
    int held = 0, held_tries = 0;
    // A simulated head with its ghost shown, moved along pen points over the blank picture.
    std::unique_ptr<CDeformableMedia> ghost;
    // How many places of the ghost have been looked at; the head now stands at this index.
    int ghost_point = 0;
    // The ghost window's bounds at the last place looked at, where no trace may be left once it
    // has moved on.
    Rect ghost_before{0, 0, 0, 0};
    ScreenPixels before_ghost;  // the screen before the ghost was shown
    // Undo records before the digital-watercolour stroke.
    int records_before = 0;
    // The canvas rows around the spatter stroke before it.
    std::vector<UInt32> before_spatter;
    // The canvas before and after the small-dab stroke, and the dabs painted the short way
    // before it.
    std::vector<UInt32> before_small, after_small;
    UInt64 short_dabs_before = 0;
    // Its undo, redo and undo again: how many of them were picked.
    int small_picks = 0;
    // Only the stroke on the display: the places of its packets, when the picture held their
    // paint, and whether the pen was lifted.
    bool display_only = false;
    std::vector<Point> display_places;
    // In seconds of ClockSeconds(); 0 means that the picture does not hold all the paint yet.
    double painted_at = 0;
    bool lifted = false;
};
// Null until a check is started, which paint_check_started() reports. The functions below use it
// without a test.
Check* gCheck = nullptr;

// Flushed after each line, so that the report so far is not lost if the program ends abruptly.
void say(const std::string& line) {
    std::printf("Lumivar: %s\n", line.c_str());
    std::fflush(stdout);
}
// Notes a failure but does not end the check: a step that cannot go on calls finish() after it.
void fail(const std::string& why) {
    gCheck->passed = false;
    say("paint check: " + why);
    // What the menus and dialogs asked meanwhile, and how they were answered.
    if (gCheck->answers) {
        for (const Asked& a : gCheck->answers->asked())
            say(std::string("  asked: ") + AskKindName(a.kind) + " \"" + a.title +
                "\": " + a.outcome);
        for (const std::string& f : gCheck->answers->failures()) say("  " + f);
    }
}

// A document counts only once it has an edit area, because global_of() needs that to turn picture
// points into screen points.
canvas* document() {
    canvas* doc = canvas::main_buffer;
    return doc && doc->edit_area ? doc : nullptr;
}
// Gives 0 without a document, so the waiting steps can compare the count without testing doc
// first.
int undo_records(canvas* doc) { return doc ? int(countqueue(&doc->undo_queue)) : 0; }

// The global point of a picture point of the document's window.
Point global_of(canvas* doc, double x, double y) {
    // A Point holds its vertical part first, hence y before x. LocalToGlobal() works from the
    // current port, so the window's port must be set before it.
    Point p{SInt16(std::lround(y)), SInt16(std::lround(x))}, w{0, 0};
    doc->edit_area->picture_point_to_window_point(&p, &w);
    SetPortWindowPort(doc->edit_area->GetWindow());
    LocalToGlobal(&w);
    return w;
}

// Strokes across the picture: the pen's at a third of its height, the mouse's at two thirds.
struct Path {
    double x0, x1, y;
};
// The strokes are kept apart by height, as fractions of the picture: grain 0.1, airbrush 0.22, pen
// 0.33, ribbon 0.42, small dabs 0.45, wet 0.5, relief and ink 0.58, mouse 0.67, ghost 0.7, spatter
// 0.76, held 0.85, layer 0.88. Tests for blank paper beside a stroke depend on these gaps, so a
// new stroke has to fit between them.
Path pen_path(canvas* doc) { return {doc->width * 0.2, doc->width * 0.8, doc->height / 3.0}; }
Path mouse_path(canvas* doc) {
    return {doc->width * 0.2, doc->width * 0.8, doc->height * 2.0 / 3.0};
}
// A stroke takes one event more than this: 0 presses, 1 to 39 move and 40 releases.
constexpr int kSamples = 40;

// A click on the menu's title answered with the item; with no item the menu is only opened
// (its items take their labels) and closed again.
void click_menu(const std::string& title, const std::string& item) {
    // Answerers are stacked: the last one goes before the next is made.
    gCheck->answers.reset();
    gCheck->answers = std::make_unique<DialogAnswerer>();
    if (item.empty())
        gCheck->answers->Cancel(AskKind::MenuPick);
    else
        gCheck->answers->PickMenuItem(title, {item});
    // The new-picture dialog, when New shows one, is confirmed as it stands.
    if (item == "New...") gCheck->answers->PressButton(AskKind::Dialog, 1);
    Rect bounds{};
    MenuRef menu = FindMenuBarMenuByTitle(title);
    if (!menu || !GetMenuTitleBounds(menu, &bounds)) {
        fail("no menu \"" + title + "\" in the menu bar");
        return;
    }
    // Two pixels inside the title's left edge, halfway down. The answers were set up above,
    // because the menu asks for them once the click is handled.
    const short h = short(bounds.left + 2), v = short((bounds.top + bounds.bottom) / 2);
    InjectMouse(kEventMouseDown, h, v);
    InjectMouse(kEventMouseUp, h, v);
}

// The text of the Edit menu's item that starts with the word (its label names the step).
std::string edit_item(const char* word) {
    // With no Edit menu the count is 0, the loop does not run and the bare word comes back.
    MenuRef menu = FindMenuBarMenuByTitle("Edit");
    const UInt16 n = menu ? CountMenuItems(menu) : 0;
    // Menu items count from 1, and a Str255 keeps its length in byte 0 with the text after it.
    for (UInt16 i = 1; i <= n; ++i) {
        Str255 text;
        GetMenuItemText(menu, i, text);
        const std::string s(reinterpret_cast<const char*>(text + 1), text[0]);
        if (s.rfind(word, 0) == 0) return s;
    }
    // The bare word differs from "Undo Brush Stroke", so pick_step_item() reports the missing
    // item.
    return word;
}

// Picks the Edit menu's Undo or Redo item, which names the last step: a brush stroke.
void pick_step_item(const char* word) {
    // Reads the label the item took when the menu was last opened. That is why a step that only
    // opens the Edit menu comes before each pick.
    const std::string item = edit_item(word);
    say("the Edit menu reads \"" + item + "\"");
    if (item != std::string(word) + " Brush Stroke") fail("the step is not named a brush stroke");
    click_menu("Edit", item);
}

// Injects a whole stylus stroke: the pen comes near, presses, moves, lifts and goes away. Its
// pressure rises and falls along the path, which lets check_strokes() compare the width near the
// start with the width in the middle.
void pen_stroke(canvas* doc) {
    const Path p = pen_path(doc);
    PenDevice device;
    device.systemId = 31;
    device.capabilities = kPenHasPressure | kPenHasTilt;
    InjectPenProximity(device, true);
    for (int i = 0; i <= kSamples; ++i) {
        const Point g = global_of(doc, p.x0 + (p.x1 - p.x0) * i / kSamples, p.y);
        PenSample s;
        s.device = device;
        s.phase = i == 0 ? kPenPress : i == kSamples ? kPenRelease : kPenMove;
        s.globalX = g.h;
        s.globalY = g.v;
        // Half a sine wave over the stroke. The added 0.5 keeps the press from having no pressure:
        // sample 0 gets sin(pi * 0.5 / 40), about 0.04, and sample 20 almost 1.
        s.pressure = i == kSamples ? 0 : std::sin(M_PI * (i + 0.5) / kSamples);
        s.buttons = i == kSamples ? 0 : 1;
        InjectPenEvent(s);
        // The mouse events the window system makes of the press and the release.
        if (i == 0 || i == kSamples)
            InjectMouseEvent(MouseSample{i == 0 ? kMousePress : kMouseRelease, double(g.h),
                                         double(g.v), 0, i == 0},
                             true);
    }
    // Sent last, after the release, so that the pen does not leave while it is still down.
    InjectPenProximity(device, false);
}

// Injects the whole stroke in one go. The paint appears only when the events are handled, so the
// caller goes on to a waiting step and does not look at once.
void mouse_stroke(canvas* doc, const Path& p) {
    for (int i = 0; i <= kSamples; ++i) {
        const Point g = global_of(doc, p.x0 + (p.x1 - p.x0) * i / kSamples, p.y);
        InjectMouse(i == 0          ? kEventMouseDown
                    : i == kSamples ? kEventMouseUp
                                    : kEventMouseDragged,
                    g.h, g.v);
    }
}

// The held stroke: pressed at the first place, dragged to the second, released there; and the
// place a right-button press goes to.
Path held_path(canvas* doc) { return {doc->width * 0.3, doc->width * 0.6, doc->height * 0.85}; }
// A place still blank at that moment: the strokes kept by then end at 0.8 of the width or lie at
// other heights.
Point right_press_place(canvas* doc) { return global_of(doc, doc->width * 0.9, doc->height * 0.5); }

// Whether the screen shows paint at the picture point; what it shows is kept as a PNG file once
// it does, or when told to.
bool screen_painted_at(canvas* doc, double x, double y, const std::string& png, bool keep) {
    ScreenPixels screen;
    // A failed grab counts as not painted, so a polling caller simply tries again.
    if (!GrabScreen(&screen)) return false;
    const Point g = global_of(doc, x, y);
    // The range is tested before at() is called, as a window may reach beyond the screen's edge.
    const bool painted = g.h >= 0 && g.v >= 0 && g.h < screen.width && g.v < screen.height &&
                         (screen.at(g.h, g.v) & 0x00FFFFFF) != kWhite;
    if (painted || keep) WritePixelsPNG(screen, gCheck->folder + "/" + png);
    return painted;
}

// The document's colour at the nearest pixel, without its top byte. RIP_pb_get takes the row
// first, so y goes before x.
UInt32 pixel(canvas* doc, double x, double y) {
    UInt32 v = kWhite;
    RIP_pb_get(doc->pd, short(std::lround(y)), short(std::lround(x)), 1, &v);
    return v & 0x00FFFFFF;
}

// Painted pixels along a path's middle stretch, and in the column across it at x.
int painted_along(canvas* doc, const Path& p) {
    // Looks at nine places and leaves out both ends, so a full stroke gives 9. From x0 = 100 to x1
    // = 400 they are 130, 160 and so on to 370.
    int n = 0;
    for (int i = 1; i < 10; ++i) n += pixel(doc, p.x0 + (p.x1 - p.x0) * i / 10, p.y) != kWhite;
    return n;
}
int painted_across(canvas* doc, double x, double y) {
    // Counts over 51 rows, 25 to either side of y. Other paint within that distance is counted
    // too.
    int n = 0;
    for (int d = -25; d <= 25; ++d) n += pixel(doc, x, y + d) != kWhite;
    return n;
}

// The small-dab stroke: a plain round brush of radius 3 across the picture's tile edges, between
// the pen and the mouse strokes.
Path small_path(canvas* doc) { return {doc->width * 0.1, doc->width * 0.9, doc->height * 0.45}; }
// The values keep their top byte, because undo and redo of the small dabs must give back every bit
// and not just the colours.
std::vector<UInt32> document_pixels(canvas* doc) {
    std::vector<UInt32> all(size_t(doc->width) * size_t(doc->height));
    for (short r = 0; r < doc->height; ++r)
        RIP_pb_get(doc->pd, r, 0, doc->width, &all[size_t(r) * size_t(doc->width)]);
    return all;
}

bool write_document_png(canvas* doc, const std::string& path) {
    ScreenPixels pixels;
    pixels.width = doc->width;
    pixels.height = doc->height;
    pixels.pixels.resize(size_t(doc->width) * size_t(doc->height));
    for (short r = 0; r < doc->height; ++r)
        RIP_pb_get(doc->pd, r, 0, doc->width, &pixels.pixels[size_t(r) * size_t(doc->width)]);
    // The top byte is cleared for the PNG file, unlike in document_pixels(), which keeps it for
    // exact comparison.
    for (UInt32& v : pixels.pixels) v &= 0x00FFFFFF;
    return WritePixelsPNG(pixels, path);
}

// Judges the pen and the mouse stroke together, so it needs both painted. Besides their length it
// tests that the pen's width follows its pressure and that the paper halfway between them stayed
// blank.
void check_strokes(canvas* doc) {
    const Path pen = pen_path(doc), mouse = mouse_path(doc);
    const int pen_along = painted_along(doc, pen), mouse_along = painted_along(doc, mouse);
    const double mid = (pen.x0 + pen.x1) / 2;
    const int pen_mid = painted_across(doc, mid, pen.y);
    // Two samples into the stroke the pressure is sin(pi * 2.5 / 40), about 0.2, against almost 1
    // in the middle. The stroke must therefore be narrower here.
    const int pen_end = painted_across(doc, pen.x0 + (pen.x1 - pen.x0) * 0.05, pen.y);
    // The heights are a third and two thirds, so this point lies at half the picture's height.
    const bool between_clean = pixel(doc, mid, (pen.y + mouse.y) / 2) == kWhite;
    char line[256];
    std::snprintf(
        line, sizeof line,
        "painted: the pen stroke at %d of 9 places along it, %d px wide in the middle and "
        "%d near its start; the mouse stroke at %d of 9; between them %s",
        pen_along, pen_mid, pen_end, mouse_along, between_clean ? "clean" : "painted");
    say(line);
    if (pen_along < 9 || mouse_along < 9) fail("a stroke was not painted all along its path");
    if (pen_mid <= pen_end) fail("the pen stroke does not follow its pressure");
    if (!between_clean) fail("paint outside the strokes");
    const std::string png = gCheck->folder + "/layer.png";
    if (write_document_png(doc, png))
        say("the document's pixels written to " + png);
    else
        fail("cannot write " + png);
}

// The grain strokes: one on the canvas near its top, one on a layer whose origin lies off the
// paper's tile near its bottom.
Path grain_path(canvas* doc) { return {doc->width * 0.2, doc->width * 0.8, doc->height * 0.1}; }
Path layer_path(canvas* doc) { return {doc->width * 0.2, doc->width * 0.8, doc->height * 0.88}; }
// On a canvas 480 high the layer starts at row 364, and its stroke, at row 422, falls well inside
// it.
Rect grain_layer_bounds(canvas* doc) {
    return Rect{SInt16(doc->height * 0.76), 37, SInt16(doc->height), SInt16(doc->width - 3)};
}
// Kept from LayerStroke to WaitLayer, which has to read the layer's own pixels and not the
// canvas's.
layer* gGrainLayer = nullptr;

// Leaves 30 pixels off each end of the path, so the comparison covers the inner part of the stroke
// only.
double paper_correlation(canvas* doc, picture* painted, const Path& p, int dx, int dy) {
    return check_grain_correlation(doc, painted, int(p.x0) + 30, int(p.x1) - 30, int(std::lround(p.y)), dx, dy);
}

void check_grain(canvas* doc, picture* painted, const Path& p, const char* where) {
    // Without a paper there is nothing to compare with, and the shift below is worked out from its
    // size.
    if (!grain_body || grain_ncols <= 0) {
        fail("no paper texture is current");
        return;
    }
    // Measured twice, with the paper at the canvas origin and with it moved by about half a tile.
    // Only a stroke that took its grain from the right place matches the first and not the second;
    // a match in both would say nothing about the position.
    const double aligned = paper_correlation(doc, painted, p, 0, 0);
    const double shifted = paper_correlation(doc, painted, p, grain_ncols / 2 + 5, grain_nrows / 2 + 3);
    char line[256];
    std::snprintf(line, sizeof line,
                  "the grain stroke %s follows the paper at the canvas origin: correlation %.2f "
                  "with the grain body there, %.2f with it shifted",
                  where, aligned, shifted);
    say(line);
    // fabs() is needed because a strong negative match with the shifted paper would be a pattern
    // too.
    if (aligned < 0.9 || std::fabs(shifted) > 0.5) fail(std::string("the stroke ") + where + " does not follow the paper");
}

// The digital-watercolour stroke: across the middle of the canvas, below the pen stroke.
Path wet_path(canvas* doc) { return {doc->width * 0.2, doc->width * 0.8, doc->height * 0.5}; }

// Stays 0 when there is no valid buffer, which the callers count as not wet. All 32 bits are
// returned, since spread_pixels() tests bit 30.
UInt32 wet_pixel(canvas* doc, double x, double y) {
    UInt32 v = 0;
    if (doc->fd.valid()) RIP_pb_get(doc->fd, short(std::lround(y)), short(std::lround(x)), 1, &v);
    return v;
}
// Uses the same nine places as painted_along(), so the two counts can be set side by side: a
// stroke not yet dried gives 9 here and 0 there.
int wet_along(canvas* doc, const Path& p) {
    int n = 0;
    for (int i = 1; i < 10; ++i) n += wet_pixel(doc, p.x0 + (p.x1 - p.x0) * i / 10, p.y) != 0;
    return n;
}
// Wet pixels the batch's diffusion changed (their flag byte says so).
int spread_pixels(canvas* doc, const Path& p) {
    // Looks at 61 rows of the column through the middle of the stroke.
    int n = 0;
    for (int d = -30; d <= 30; ++d)
        n += (wet_pixel(doc, (p.x0 + p.x1) / 2, p.y + d) & 0x40000000u) != 0;
    return n;
}
// Places along the path whose screen pixel is not white.
int shown_along(canvas* doc, const Path& p, ScreenPixels* keep = nullptr) {
    // Returns 0 when the screen cannot be grabbed, and then leaves the caller's picture untouched.
    ScreenPixels screen;
    if (!GrabScreen(&screen)) return 0;
    int shown = 0;
    for (int i = 1; i < 10; ++i) {
        const Point g = global_of(doc, p.x0 + (p.x1 - p.x0) * i / 10, p.y);
        if (g.h >= 0 && g.v >= 0 && g.h < screen.width && g.v < screen.height)
            shown += (screen.at(g.h, g.v) & 0x00FFFFFF) != kWhite;
    }
    if (keep) *keep = screen;
    return shown;
}
// The screen pixel at a canvas point.
UInt32 screen_at(canvas* doc, double x, double y) {
    // Takes a new grab for each call, so two calls may see two states of the screen. A failed grab
    // or a point off the screen gives 0; two such results are equal, which the relief step reports
    // as no relief.
    ScreenPixels screen;
    if (!GrabScreen(&screen)) return 0;
    const Point g = global_of(doc, x, y);
    if (g.h < 0 || g.v < 0 || g.h >= screen.width || g.v >= screen.height) return 0;
    return screen.at(g.h, g.v) & 0x00FFFFFF;
}
// The relief: a ridge across the canvas between the wet and the mouse strokes, on the canvas's depth plane; its lower
// edge faces away from the light.
// The spatter stroke, and the rows around it that it may change.
Path spatter_path(canvas* doc) { return {doc->width * 0.2, doc->width * 0.8, doc->height * 0.76}; }
// Rows kept on either side of the stroke, 81 in all. That is far more than the 14 the spatter may
// reach, so stray particles are seen.
constexpr int kSpatterBand = 40;
std::vector<UInt32> spatter_rows(canvas* doc) {
    const short y = short(std::lround(spatter_path(doc).y));
    // The row at distance d is stored at d + 40. Rows off the canvas stay white in both the
    // earlier and the later copy, so they do not count as changed.
    std::vector<UInt32> rows(size_t(doc->width) * (2 * kSpatterBand + 1), kWhite);
    for (int d = -kSpatterBand; d <= kSpatterBand; ++d)
        if (y + d >= 0 && y + d < doc->height)
            RIP_pb_get(doc->pd, short(y + d), 0, doc->width,
                       rows.data() + size_t(d + kSpatterBand) * doc->width);
    return rows;
}

// The liquid-ink strokes, where the cleared relief was: the first, one overlapping it below, and
// an erase across the middle.
Path ink_path(canvas* doc) { return {doc->width * 0.2, doc->width * 0.8, doc->height * 0.58}; }
// Each ink stroke has a radius of 8, so two of them 12 apart overlap by 4 pixels and should flow
// together.
constexpr double kInkMergeOffset = 12;
// Covers only the middle tenth of the width, halfway between the two ink strokes, so that the ink
// on both sides is left to compare with.
Path ink_erase_path(canvas* doc) {
    return {doc->width * 0.45, doc->width * 0.55, ink_path(doc).y + kInkMergeOffset / 2};
}
// The current layer when it is a liquid-ink layer.
liquid_ink_layer* current_ink(canvas* doc) {
    return doc && doc->floating_picture ? dynamic_cast<liquid_ink_layer*>(doc->floating_picture)
                                        : nullptr;
}
// Whether a layer's pixel at a canvas point is mostly covered.
bool layer_covered(picture* l, double x, double y) {
    UInt32 v = 0xFF000000u;
    // A canvas point becomes a place in the layer by taking off the origin: canvas row 422 on a
    // layer with origin 364 is its row 58. Points outside the layer count as not covered. The top
    // byte runs backwards, with 0 for full cover and 0xFF for none, hence the test for below 128.
    const short r = short(std::lround(y) - l->origin_v), c = short(std::lround(x) - l->origin_h);
    if (r < 0 || c < 0 || r >= l->height || c >= l->width) return false;
    RIP_pb_get(l->pd, r, c, 1, &v);
    return (v >> 24) < 128;
}
// Gives 0 for a null layer, so the waiting steps can call it before any ink layer exists.
int ink_along(picture* l, const Path& p) {
    int n = 0;
    for (int i = 1; i < 10; ++i) n += l && layer_covered(l, p.x0 + (p.x1 - p.x0) * i / 10, p.y);
    return n;
}
// Rows of the column at x between the two ink strokes that the ink covers.
int ink_between(picture* l, canvas* doc, double x) {
    // Counts both end rows, so merged ink gives 13 for the distance of 12.
    int n = 0;
    const double y = ink_path(doc).y;
    for (int d = 0; d <= int(kInkMergeOffset); ++d) n += l && layer_covered(l, x, y + d);
    return n;
}
// Begins from the starting brush, so that nothing of an earlier step's settings stays. The new
// values are put to use by build_current_variant() at the end; a caller that changes bdef
// afterwards has to build again, as InkErase does.
void liquid_ink_brush(SInt16 type) {
    starting_brush(bdef);
    bdef.dab_type = 14;  // liquid-ink camel hair
    bdef.liquid_ink_type = type;
    bdef.radius = 8.0f;
    // The smallest size equals the full one, so the stroke has one width and the places tested can
    // be worked out from the radius.
    bdef.min_radius_fraction = 1.0f;
    bdef.bristle_fraction = 0;
    bdef.feature_size = 300;  // metaballs of about 4 pixels
    bdef.advance = 0.5f;
    bdef.smoothness = 1;
    bdef.volume = 1;
    bdef.min_volume = 1;
    bdef.volume_animator = 1;
    bdef.random_size = bdef.random_volume = 0;
    build_current_variant(false);
}

// The same height as ink_path(). This works because Clear Impasto has flattened the ridge before
// any ink is laid.
Path relief_path(canvas* doc) { return {doc->width * 0.2, doc->width * 0.8, doc->height * 0.58}; }

// The computed brushes' strokes: the pure airbrush across the blank band under the grain stroke,
// the rendered ribbon across the one above the wet stroke.
Path airbrush_path(canvas* doc) { return {doc->width * 0.2, doc->width * 0.8, doc->height * 0.22}; }
Path ribbon_path(canvas* doc) { return {doc->width * 0.2, doc->width * 0.8, doc->height * 0.42}; }

// A computed variant of the dab type, of the starting brush's method, with the given radius.
void choose_computed(SInt32 dabType, float radius) {
    // As in liquid_ink_brush(), the starting brush is taken first and the variant built last, so
    // the caller need not clean up after the brush used before.
    starting_brush(bdef);
    bdef.dab_type = dabType;
    bdef.radius = radius;
    bdef.min_radius_fraction = 1.0f;
    bdef.opacity = 1.0f;
    // The angle whose slope is 1/2, about 0.46 radians. A nozzle 64 pixels above the paper then
    // reaches 32 to either side, the half width WaitAirbrush hands to check_computed().
    bdef.spread = float(std::atan(0.5));
    bdef.profile = 3;
    bdef.brush_source = 0;
    bdef.resat = 1.0f;
    bdef.bleed = 0;
    bdef.boost = 0.5f;  // a step every eighth of the radius: the dabs overlap
    build_current_variant(false);
}

// Whether the computed stroke is painted all along its path and nowhere far across it.
void check_computed(canvas* doc, const Path& p, double halfWidth, const char* name,
                    const char* png) {
    const int along = painted_along(doc, p);
    // Six pixels are allowed past the stroke's edge: the airbrush is tested 38 pixels from its
    // middle line, the ribbon 14.
    const double mid = (p.x0 + p.x1) / 2, beyond = halfWidth + 6;
    const bool outside_clean =
        pixel(doc, mid, p.y - beyond) == kWhite && pixel(doc, mid, p.y + beyond) == kWhite;
    say(std::string("the ") + name + " stroke is painted at " + std::to_string(along) +
        " of 9 places along it, " + (outside_clean ? "clean" : "painted") + " beyond its width");
    if (along < 9) fail(std::string("the ") + name + " stroke was not painted all along its path");
    if (!outside_clean) fail(std::string("the ") + name + " stroke painted beyond its width");
    // Written even when a test above failed, since that is when the picture is wanted.
    write_document_png(doc, gCheck->folder + "/" + png);
}

// The subtraction is unsigned, so it stays right even if the tick count wraps round between the
// two readings.
bool timed_out() { return TickCount() - gCheck->since > kStepTicks; }
// Going to another step restarts its time limit and its count of waits. Setting the step alone
// would let the new one time out by the old one's clock.
void next(Step s) {
    gCheck->step = s;
    gCheck->since = TickCount();
    gCheck->waits = 0;
}

// One poll of the held stroke: the press shows its dab, then the drag that stops shows the
// stroke up to the pointer, each before the release; five seconds for each.
bool held_step() {
    // Runs in two phases told apart by held. True asks for another poll and false ends them.
    Check& c = *gCheck;
    canvas* doc = document();
    if (!doc) return false;
    const Path p = held_path(doc);
    const bool pressed = c.held == 0;
    // The last try keeps its grab even when it shows no paint, so a failure leaves a picture too.
    const bool last_try = c.held_tries + 1 >= 100;
    const bool shown = screen_painted_at(doc, pressed ? p.x0 : p.x1, p.y,
                                         pressed ? "pressed.png" : "held.png", last_try);
    // When the tries run out the code goes on instead of stopping. The drag and the release below
    // must still be sent, or the stroke would keep waiting for the button.
    if (!shown && ++c.held_tries < 100) return true;
    // The drag that follows gets its own hundred tries.
    c.held_tries = 0;
    if (pressed) {
        say(std::string("a press held still shows ") + (shown ? "its dab" : "nothing") +
            " before the release");
        if (!shown) fail("the press shows no dab until the release");
        // Twenty moves to the far end and no release: the next polls look there for paint while
        // the button is still down.
        for (int i = 1; i <= 20; ++i) {
            const Point g = global_of(doc, p.x0 + (p.x1 - p.x0) * i / 20, p.y);
            InjectMouse(kEventMouseDragged, g.h, g.v);
        }
        c.held = 1;
        return true;
    }
    say(std::string("a drag that stops with the button held shows ") +
        (shown ? "the stroke up to the pointer" : "a stroke short of the pointer"));
    if (!shown) fail("the stroke trails the pointer while the button is held");
    const Point g = global_of(doc, p.x1, p.y);
    InjectMouse(kEventMouseUp, g.h, g.v);
    c.held = 2;
    // The waiting step gets a fresh time limit here, because the polls of the held stroke may have
    // used up most of the old one.
    next(Step::WaitRelease);
    return false;
}

// The ghost's places: pen points across the blank band under the held stroke.
Path ghost_path(canvas* doc) { return {doc->width * 0.25, doc->width * 0.65, doc->height * 0.7}; }
constexpr int kGhostPoints = 3;

// The head follows a pen point in the picture: its ghost window moves to the point's place on
// the screen.
void move_ghost(canvas* doc, int i) {
    // The three points lie at 0.25, 0.45 and 0.65 of the picture's width. The head is given the
    // place twice, on the screen and in the picture, both with the vertical part negated.
    const Path p = ghost_path(doc);
    const double x = p.x0 + (p.x1 - p.x0) * i / (kGhostPoints - 1);
    const Point g = global_of(doc, x, p.y);
    double screen[2] = {double(g.h), -double(g.v)};
    double at[4] = {x, -p.y, 1.1 * gCheck->ghost->BristleLength(), 1};
    gCheck->ghost->Update(screen, at, 0.1, 0.3, 0, 1, 1, true, i == 0);
}

// Pixels of the screen inside the rectangle that differ from the screen before the ghost.
int ghost_pixels(const ScreenPixels& screen, const Rect& r) {
    // The pixels are compared exactly, so anything else that changes inside the rectangle counts
    // as well. Grabs of different size cannot be compared and give 0.
    const ScreenPixels& was = gCheck->before_ghost;
    if (was.width != screen.width || was.height != screen.height) return 0;
    int n = 0;
    // The rectangle is cut to the screen, since the ghost's window may reach past an edge.
    for (int v = std::max<int>(0, r.top); v < std::min<int>(screen.height, r.bottom); ++v)
        for (int h = std::max<int>(0, r.left); h < std::min<int>(screen.width, r.right); ++h)
            n += screen.at(h, v) != was.at(h, v);
    return n;
}

// True means that the ghost part is over, also when the grab failed: the failure is noted and the
// check goes on with the next stroke. False asks for another wait.
bool ghost_step(canvas* doc) {
    Check& c = *gCheck;
    if (c.waits < 4) return false;  // the screen window draws the moved ghost first
    ScreenPixels screen;
    if (!GrabScreen(&screen)) {
        fail("the screen could not be grabbed");
        return true;
    }
    Rect now;
    GetWindowBounds(g_pGhostWindow->window(), kWindowContentRgn, &now);
    const int here = ghost_pixels(screen, now);
    // The first place has no earlier one, so there is no trace to look for.
    const int left = c.ghost_point > 0 ? ghost_pixels(screen, c.ghost_before) : 0;
    // The old place can be expected to be clean only if the window has moved clear of it. While
    // the two overlap, the ghost itself would be counted there.
    const bool apart = c.ghost_point == 0 || now.left >= c.ghost_before.right;
    say("the ghost at pen point " + std::to_string(c.ghost_point + 1) + " shows " +
        std::to_string(here) + " pixels" +
        (c.ghost_point > 0 ? ", its last place " + std::to_string(left) : std::string()));
    if (here < 30) fail("the ghost does not show the head");
    if (c.ghost_point > 0 && apart && left > 0) fail("the ghost left a trace where it was");
    // Replaced only after the old bounds were searched for a trace above.
    c.ghost_before = now;
    if (++c.ghost_point == kGhostPoints) {
        WritePixelsPNG(screen, c.folder + "/ghost.png");
        say("the ghost follows the pen points");
        return true;
    }
    move_ghost(doc, c.ghost_point);
    // The new place gets its own four waits for the screen to draw and its own time limit.
    c.waits = 0;
    c.since = TickCount();
    return false;
}

// Ends the check after success or failure. The observer goes first, so at_wait() is not entered
// again while things are taken down; the quit request comes last. It leaves the step alone, so
// only a caller that has moved to Done beforehand makes paint_check_passed() true.
void finish() {
    SetMainLoopWaitObserver(nullptr);
    gCheck->ghost.reset();
    gCheck->answers.reset();
    // The check's document is not kept: quitting does not ask to save it.
    if (canvas* doc = document()) doc->changed = false;
    // The injected pen's devices go before the application object does.
    EndTabletInjection();
    say(gCheck->passed ? "paint check passed." : "paint check failed.");
    // The program asks itself to quit with the standard Apple event, so it leaves through its own
    // handler and not by a sudden exit.
    ProcessSerialNumber self;
    GetCurrentProcess(&self);
    SendAppleEvent(kCoreEventClass, kAEQuitApplication, self, typeNull, nullptr, 0);
}

// The stroke on the display: the pen pressed and moved over a short stretch and held there,
// its packets handed over at once; one display frame after the picture holds their paint the
// display itself (read back from the window system) shows it at every packet's place, before
// the pen is lifted.
Path display_path(canvas* doc) { return {doc->width * 0.3, doc->width * 0.5, doc->height * 0.4}; }
// At least two are needed, as the places are spread by dividing by one less than this.
constexpr int kDisplayPackets = 6;
// Built anew for the press and the lift with the same values, so both belong to one device. Its
// number differs from the one in pen_stroke(), so it is not taken for that pen.
PenDevice display_pen() {
    PenDevice device;
    device.systemId = 32;
    device.capabilities = kPenHasPressure;
    return device;
}

// Sends the press and five moves but no release: the pen stays down until lift_display_pen() runs.
void display_packets(canvas* doc) {
    Check& c = *gCheck;
    const Path p = display_path(doc);
    const PenDevice device = display_pen();
    InjectPenProximity(device, true);
    c.display_places.clear();
    for (int i = 0; i < kDisplayPackets; ++i) {
        const Point g = global_of(doc, p.x0 + (p.x1 - p.x0) * i / (kDisplayPackets - 1), p.y);
        PenSample s;
        s.device = device;
        s.phase = i == 0 ? kPenPress : kPenMove;
        s.globalX = g.h;
        s.globalY = g.v;
        // Full pressure throughout, so that the stroke is sure to leave a mark at each place
        // tested.
        s.pressure = 1;
        s.buttons = 1;
        s.timestampMs = ClockSeconds() * 1000;
        InjectPenEvent(s);
        if (i == 0)
            InjectMouseEvent(
                MouseSample{kMousePress, double(g.h), double(g.v), s.timestampMs, true}, true);
        // Kept in screen coordinates, so display_step() can look at the display without converting
        // again.
        c.display_places.push_back(g);
    }
    // Starts the measurement afresh: display_step() sets it when the picture holds all the paint.
    c.painted_at = 0;
}

void lift_display_pen() {
    // Lifts where the last packet was, so the release adds no stretch to the stroke. It needs the
    // places display_packets() stored, since back() must not be called on an empty vector.
    const Point g = gCheck->display_places.back();
    const PenDevice device = display_pen();
    PenSample s;
    s.device = device;
    s.phase = kPenRelease;
    s.globalX = g.h;
    s.globalY = g.v;
    s.pressure = 0;
    s.buttons = 0;
    InjectPenEvent(s);
    InjectMouseEvent(MouseSample{kMouseRelease, double(g.h), double(g.v), 0, false}, true);
    InjectPenProximity(device, false);
}

// Polled from the window system's event handling while the stroke reads the pen: once the
// picture holds the paint of every packet (the engine's part, however slow this build is), the
// display is read back one display frame later.
bool display_step() {
    // Goes through three stages: wait until the picture holds the paint of all packets, wait one
    // display frame more, then read the display once and lift the pen. True asks for another poll.
    // Timing from the paint and not from the injection leaves the engine's own speed out of the
    // result.
    Check& c = *gCheck;
    canvas* doc = document();
    if (!doc) {
        fail("the document went while the pen was down");
        // The pen is lifted even now, so that no stroke is left waiting for it. WaitDisplayRelease
        // then runs out of time and ends the check.
        lift_display_pen();
        c.lifted = true;
        return false;
    }
    const Path p = display_path(doc);
    // Counts the packets whose place is painted, at the same points display_packets() used.
    int in_picture = 0;
    for (int i = 0; i < kDisplayPackets; ++i)
        in_picture += pixel(doc, p.x0 + (p.x1 - p.x0) * i / (kDisplayPackets - 1), p.y) != kWhite;
    const double now = ClockSeconds();
    if (c.painted_at == 0) {
        if (in_picture == kDisplayPackets) c.painted_at = now;
        // When time is up the code falls through with painted_at still 0: the display is still
        // saved as a picture and the failure is reported below.
        if (in_picture < kDisplayPackets && !timed_out()) return true;
    }
    // Holds back the reading until a frame has passed. It is skipped when the paint did not come
    // in time, as there is no moment to count from.
    if (c.painted_at != 0 && now - c.painted_at < GetScreenFrameSeconds()) return true;
    ScreenPixels shown;
    const bool grabbed = GrabDisplay(&shown);
    int painted = 0;
    for (const Point& g : c.display_places)
        painted += grabbed && g.h >= 0 && g.v >= 0 && g.h < shown.width && g.v < shown.height &&
                   (shown.at(g.h, g.v) & 0x00FFFFFF) != kWhite;
    if (grabbed) WritePixelsPNG(shown, c.folder + "/display.png");
    const int places = int(c.display_places.size());
    if (c.painted_at == 0)
        fail("the pen's packets were not painted");
    else if (!grabbed)
        fail("the display could not be read back");
    else
        say("one display frame after its packets were painted the display shows the stroke at " +
            std::to_string(painted) + " of " + std::to_string(places) + " places");
    // Even one place without paint fails. A failed grab has been reported above and is not counted
    // twice.
    if (grabbed && painted != places) fail("the display trails the pen by more than a frame");
    lift_display_pen();
    c.lifted = true;
    next(Step::WaitDisplayRelease);
    return false;
}

// Does at most one step in a call and then returns, since the main loop must run to handle what
// was injected. A Wait step goes on when it sees the effect and a few waits have passed; otherwise
// it fails and finishes after its time limit. doc is null until the new document has its window.
void at_wait(const EventRecord&) {
    Check& c = *gCheck;
    canvas* doc = document();
    ++c.waits;
    switch (c.step) {
        case Step::NewDocument:
            click_menu("File", "New...");
            next(Step::WaitDocument);
            break;
        case Step::WaitDocument:
            if (doc && c.waits > 5) {
                say("File > New made a document of " + std::to_string(doc->width) + " x " +
                    std::to_string(doc->height));
                // The menu's answerer has served and is dropped before the strokes begin.
                c.answers.reset();
                next(Step::Pen);
            } else if (timed_out()) {
                fail("File > New made no document window");
                finish();
            }
            break;
        case Step::Pen:
            // A shipped variant whose size follows the pen's pressure: the library opens at
            // start-up on a brush whose size does not.
            if (!check_choose_shipped_variant("Pens and Inks", "Brush Pen"))
                fail("the variant Pens and Inks > Brush Pen was not chosen");
            pen_stroke(doc);
            next(Step::WaitPen);
            break;
        case Step::WaitPen:
            // A finished stroke is told by its undo record. The few waits more give the program
            // time to settle before the pixels are read.
            if (undo_records(doc) >= 1 && c.waits > 5) {
                // The short check needs only the pen stroke before it and skips all the others.
                next(c.display_only ? Step::DisplayPen : Step::Mouse);
            } else if (timed_out()) {
                fail("the pen stroke was not painted");
                finish();
            }
            break;
        case Step::Mouse:
            mouse_stroke(doc, mouse_path(doc));
            next(Step::WaitMouse);
            break;
        case Step::WaitMouse:
            if (undo_records(doc) >= 2 && c.waits > 5) {
                check_strokes(doc);
                next(Step::OpenEdit);
            } else if (timed_out()) {
                fail("the mouse stroke was not painted");
                finish();
            }
            break;
        case Step::OpenEdit:
        case Step::OpenEditAgain:
            click_menu("Edit", "");
            // The argument is worked out before next() changes the step, so the test still sees
            // which of the two cases this is.
            next(c.step == Step::OpenEdit ? Step::Undo : Step::Redo);
            break;
        case Step::Undo:
            // Gives the menu that was opened without a pick time to close before its labels are
            // read and it is clicked again.
            if (c.waits < 5) break;
            pick_step_item("Undo");
            next(Step::WaitUndo);
            break;
        case Step::WaitUndo:
            // Two strokes were recorded, so one record left means that the last was taken back.
            // The pixels then tell whether it was the right one.
            if (undo_records(doc) == 1 && c.waits > 5) {
                const bool gone = painted_along(doc, mouse_path(doc)) == 0;
                const bool kept = painted_along(doc, pen_path(doc)) == 9;
                say(std::string("Edit > Undo: the mouse stroke ") + (gone ? "is gone" : "stays") +
                    ", the pen stroke " + (kept ? "stays" : "is gone"));
                if (!gone || !kept) fail("undo did not take back the last stroke alone");
                c.answers.reset();
                next(Step::OpenEditAgain);
            } else if (timed_out()) {
                fail("Edit > Undo undid nothing");
                finish();
            }
            break;
        case Step::Redo:
            if (c.waits < 5) break;
            pick_step_item("Redo");
            next(Step::WaitRedo);
            break;
        case Step::WaitRedo:
            // The record is back in the queue, so the count is 2 again.
            if (undo_records(doc) == 2 && c.waits > 5) {
                const bool back = painted_along(doc, mouse_path(doc)) == 9;
                say(std::string("Edit > Redo: the mouse stroke ") +
                    (back ? "is back" : "stays away"));
                if (!back) fail("redo did not bring the stroke back");
                c.answers.reset();
                next(Step::SmallStroke);
            } else if (timed_out()) {
                fail("Edit > Redo redid nothing");
                finish();
            }
            break;
        case Step::SmallStroke:
            if (c.waits < 5) break;
            starting_brush(bdef);
            bdef.radius = 3.0f;
            // One size for the whole stroke, so that no dab is larger or smaller than the radius
            // of 3.
            bdef.min_radius_fraction = 1.0f;
            // At full opacity: a stroke below it is capped, and its dabs paint from their start
            // values, not the short way.
            bdef.opacity = 1.0f;
            build_current_variant(false);
            // Taken before the brush touches the picture, for the exact comparison after the undo.
            c.before_small = document_pixels(doc);
            // Later waits compare with this count and so need not know how many strokes came
            // before.
            c.records_before = undo_records(doc);
            c.short_dabs_before = small_dabs_painted();
            mouse_stroke(doc, small_path(doc));
            next(Step::WaitSmall);
            break;
        case Step::WaitSmall:
            if (undo_records(doc) > c.records_before && c.waits > 5) {
                // The counter runs on through the whole session, so only the difference belongs to
                // this stroke.
                const UInt64 short_way = small_dabs_painted() - c.short_dabs_before;
                const int along = painted_along(doc, small_path(doc));
                say("the small-dab stroke is painted at " + std::to_string(along) +
                    " of 9 places along it, " + std::to_string(short_way) +
                    " of its dabs the short way");
                if (along < 9) fail("the small-dab stroke was not painted all along its path");
                if (short_way == 0) fail("no dab of the small-dab stroke took the short way");
                // What the redo must give back exactly.
                c.after_small = document_pixels(doc);
                write_document_png(doc, gCheck->folder + "/small.png");
                next(Step::OpenEditForSmall);
            } else if (timed_out()) {
                fail("the small-dab stroke was not painted");
                finish();
            }
            break;
        case Step::OpenEditForSmall:
            click_menu("Edit", "");
            next(Step::PickSmall);
            break;
        case Step::PickSmall:
            if (c.waits < 5) break;
            // The three picks are Undo, Redo and Undo: small_picks is 0, 1 and 2, and only 1 means
            // Redo.
            pick_step_item(c.small_picks == 1 ? "Redo" : "Undo");
            next(Step::WaitPickSmall);
            break;
        case Step::WaitPickSmall: {
            const bool undoing = c.small_picks != 1;
            // An undo must bring the count back to where it was before the stroke, a redo to one
            // more. With 2 records before the stroke these are 2 and 3.
            if (undo_records(doc) == c.records_before + (undoing ? 0 : 1) && c.waits > 5) {
                const bool exact =
                    document_pixels(doc) == (undoing ? c.before_small : c.after_small);
                say(std::string(undoing ? "Edit > Undo: the small-dab stroke is gone, "
                                        : "Edit > Redo: the small-dab stroke is back, ") +
                    (exact ? "every pixel as it was" : "but not every pixel as it was"));
                if (!exact)
                    fail(undoing ? "undo did not give back the picture before the small dabs"
                                 : "redo did not give back the small dabs exactly");
                c.answers.reset();
                // Repeated until the third pick, which leaves the stroke undone.
                if (++c.small_picks < 3) {
                    next(Step::OpenEditForSmall);
                } else {
                    // Undone again, the picture is as the later steps expect it; they paint
                    // with the brush the check started with.
                    starting_brush(bdef);
                    build_current_variant(false);
                    next(Step::Press);
                }
            } else if (timed_out()) {
                fail(undoing ? "Edit > Undo did not take back the small-dab stroke"
                             : "Edit > Redo did not bring back the small-dab stroke");
                finish();
            }
            break;
        }
        case Step::Press: {
            const Path p = held_path(doc);
            const Point g = global_of(doc, p.x0, p.y);
            // Only the press is sent here; held_step() sends the drag and the release.
            InjectMouse(kEventMouseDown, g.h, g.v);
            // While the button is held the stroke reads the pen in a loop of its own: the
            // held stroke's steps run from the window system's event handling.
            c.held = 0;
            c.held_tries = 0;
            RepeatFromWindowSystem(held_step);
            next(Step::WaitRelease);
            break;
        }
        case Step::WaitRelease:
            // Three records: the pen, the mouse and the held stroke. The small dabs were undone
            // and do not count.
            if (c.held == 2 && undo_records(doc) == 3 && c.waits > 5) {
                const Point g = right_press_place(doc);
                // The last argument names the button; 2 is the right one.
                InjectMouse(kEventMouseDown, g.h, g.v, 0, 2);
                InjectMouse(kEventMouseUp, g.h, g.v, 0, 2);
                next(Step::WaitRightPress);
            } else if (timed_out()) {
                fail("the held stroke was not painted");
                finish();
            }
            break;
        case Step::WaitRightPress:
            if (c.waits < 10) break;
            {
                // Tests the pixel and the undo count, since a press could leave a record without
                // visible paint.
                const bool clean = pixel(doc, doc->width * 0.9, doc->height * 0.5) == kWhite &&
                                   undo_records(doc) == 3;
                say(std::string("a right-button press ") + (clean ? "paints nothing" : "paints"));
                if (!clean) fail("a right-button press paints");
            }
            next(Step::Screen);
            break;
        case Step::Screen:
            // A few waits, so that the screen window has drawn what the document window shows.
            if (c.waits < 30) break;
            {
                ScreenPixels screen;
                const std::string png = c.folder + "/screen.png";
                // Stays 0 when the screen cannot be grabbed, so that fails the step as well.
                int shown = 0;
                if (GrabScreen(&screen)) {
                    const Path p = pen_path(doc);
                    for (int i = 1; i < 10; ++i) {
                        const Point g = global_of(doc, p.x0 + (p.x1 - p.x0) * i / 10, p.y);
                        if (g.h >= 0 && g.v >= 0 && g.h < screen.width && g.v < screen.height)
                            shown += (screen.at(g.h, g.v) & 0x00FFFFFF) != kWhite;
                    }
                    WritePixelsPNG(screen, png);
                }
                say("the screen shows the pen stroke at " + std::to_string(shown) +
                    " of 9 places; written to " + png);
                if (shown < 9) fail("the screen does not show the stroke");
            }
            next(Step::GrainStroke);
            break;
        case Step::GrainStroke: {
            // A shipped grain variant, painted with the paper the start-up made current; the
            // shipped brush library is chosen first, as the user chooses it.
            if (!brush_library_name[0]) CopyCStringToPascal("Lumivar Brushes", brush_library_name);
            c.answers.reset();
            c.answers = std::make_unique<DialogAnswerer>();
            // Alerts are answered so that none stops the program waiting for a click, but each one
            // asked is counted below and fails the check.
            for (int i = 0; i < 4; ++i) c.answers->PressButton(AskKind::Alert, 1);
            // Pascal strings written out: the first byte is the length, 5 for Grain and 0x0b, or
            // 11, for Grainy Flat.
            goto_brush_by_key(reinterpret_cast<ConstStr255Param>("\x05Grain"),
                                                  reinterpret_cast<ConstStr255Param>("\x0bGrainy Flat"));
            Str255 key;
            // The choice is read back from the library, because a name it does not hold would
            // leave another variant current.
            const bool chosen = get_selected_variant_key(key) &&
                                std::string(reinterpret_cast<const char*>(key + 1), key[0]) == "Grainy Flat";
            say(std::string("the variant Grain > Grainy Flat is ") + (chosen ? "chosen" : "missing") +
                "; the paper \"" +
                std::string(reinterpret_cast<const char*>(GetCurrentGrainName() + 1), GetCurrentGrainName()[0]) +
                "\" is " + std::to_string(grain_ncols) + " x " + std::to_string(grain_nrows));
            // Without this variant the strokes that follow could not show the paper, so the check
            // ends here and does not go on.
            if (!chosen) {
                fail("no grain variant");
                finish();
                break;
            }
            if (!c.answers->asked().empty()) {
                fail("choosing the shipped variant told " +
                     std::to_string(c.answers->asked().size()) + " alert(s)");
                finish();
                break;
            }
            say("choosing it told no alert");
            // A tenth of its opacity, so that the dabs over one another do not fill up to black;
            // one size, as a mouse has no pressure to vary it.
            bdef.opacity /= 10;
            bdef.min_radius_fraction = 1.0f;
            // The two changes to bdef take effect only when the variant is built again.
            build_current_variant(false);
            c.answers.reset();
            mouse_stroke(doc, grain_path(doc));
            next(Step::WaitGrain);
            break;
        }
        case Step::WaitGrain:
            if (undo_records(doc) >= 3 && c.waits > 5) {
                check_grain(doc, doc, grain_path(doc), "on the canvas");
                write_document_png(doc, gCheck->folder + "/grain.png");
                next(Step::LayerStroke);
            } else if (timed_out()) {
                fail("the grain stroke was not painted");
                finish();
            }
            break;
        case Step::LayerStroke: {
            const Rect b = grain_layer_bounds(doc);
            gGrainLayer = make_picture_scrap(short(b.bottom - b.top), short(b.right - b.left), 0x00FFFFFF);
            if (!gGrainLayer) {
                fail("no layer for the grain stroke");
                finish();
                break;
            }
            // Bounds and origin are set together, so that the layer's first pixel lies at the
            // bounds' corner, off the canvas origin.
            gGrainLayer->bounds = b;
            gGrainLayer->origin_h = b.left;
            gGrainLayer->origin_v = b.top;
            gGrainLayer->opacity = 0xFFFF;
            gGrainLayer->layer_flags[kLayerOwnMaskUsed] = 1;
            doc->AppendChild(gGrainLayer);
            // Makes the layer the current one, so that the stroke goes into it and not into the
            // canvas. WetStroke sets this back to null.
            doc->floating_picture = gGrainLayer;
            mouse_stroke(doc, layer_path(doc));
            next(Step::WaitLayer);
            break;
        }
        case Step::WaitLayer:
            if (undo_records(doc) >= 4 && c.waits > 5) {
                check_grain(doc, gGrainLayer, layer_path(doc), "on an offset layer");
                next(Step::Ghost);
            } else if (timed_out()) {
                fail("the grain stroke on the layer was not painted");
                finish();
            }
            break;
        case Step::Ghost:
            if (c.waits < 4) break;  // the screen shows the last stroke first
            if (!GrabScreen(&c.before_ghost)) {
                fail("the screen could not be grabbed");
                finish();
                break;
            }
            c.ghost = std::make_unique<CDeformableMedia>(true);
            c.ghost->Initialize(nullptr, nullptr, 0, nullptr, 12, 0.1, 1, 0, 3, 0.5, 0.5, 5, 3, 5, 1);
            // ghost_step() asks this window for its bounds without a test of its own, so it must
            // exist before the step goes on.
            if (!g_pGhostWindow || !g_pGhostWindow->window()) {
                fail("no ghost window");
                finish();
                break;
            }
            c.ghost_point = 0;
            move_ghost(doc, 0);
            next(Step::WaitGhost);
            break;
        case Step::WaitGhost:
            if (ghost_step(doc)) {
                next(Step::WetStroke);
            } else if (timed_out()) {
                fail("the ghost was not shown");
                finish();
            }
            break;
        case Step::WetStroke: {
            // The head and its ghost go first, and the screen redraws where it was.
            if (c.ghost) c.ghost.reset();
            // The ghost goes at the first wait of this step; the others give the screen time to
            // draw what was under it.
            if (c.waits < 10) break;
            // On the canvas again, with a digital-watercolour method that spreads after each batch.
            doc->floating_picture = nullptr;
            starting_brush(bdef);
            bdef.pen_type = 35;
            bdef.post_diffuse = 2;
            bdef.opacity = 0.6f;
            bdef.min_radius_fraction = 1.0f;
            build_current_variant(false);
            c.records_before = undo_records(doc);
            mouse_stroke(doc, wet_path(doc));
            next(Step::WaitWet);
            break;
        }
        case Step::WaitWet:
            if ((undo_records(doc) != c.records_before || wet_along(doc, wet_path(doc)) > 0) &&
                c.waits > 10) {
                const Path p = wet_path(doc);
                // Wet paint is kept apart from the canvas's pixels until it is dried. A right
                // result here is therefore 9 wet places and none painted.
                const int wet = wet_along(doc, p), dry = painted_along(doc, p),
                          spread = spread_pixels(doc, p);
                say("the digital-watercolour stroke is wet at " + std::to_string(wet) +
                    " of 9 places, in the pixels at " + std::to_string(dry) + "; " +
                    std::to_string(spread) + " pixels across it spread at the batch's end");
                if (wet < 9 || dry != 0) fail("the stroke's paint is not wet paint");
                if (spread == 0) fail("the wet paint did not spread");
                next(Step::WetScreen);
            } else if (timed_out()) {
                fail("the digital-watercolour stroke was not painted");
                finish();
            }
            break;
        case Step::WetScreen:
            if (c.waits < 30) break;
            {
                ScreenPixels screen;
                const int shown = shown_along(doc, wet_path(doc), &screen);
                const std::string png = c.folder + "/wet-screen.png";
                // Written whether or not the paint shows, so that a failure can be looked at.
                WritePixelsPNG(screen, png);
                say("the screen shows the wet paint at " + std::to_string(shown) +
                    " of 9 places; written to " + png);
                if (shown < 9) fail("the screen does not show the wet paint");
            }
            next(Step::Dry);
            break;
        case Step::Dry:
            c.answers.reset();
            click_menu("Layers", "Dry Digital Watercolor");
            next(Step::WaitDry);
            break;
        case Step::WaitDry:
            // Waits for the first paint to reach the pixels; whether all of it did is tested after
            // that.
            if (painted_along(doc, wet_path(doc)) > 0 && c.waits > 5) {
                const Path p = wet_path(doc);
                const int dry = painted_along(doc, p), wet = wet_along(doc, p);
                say("Layers > Dry Digital Watercolor: the paint is in the pixels at " +
                    std::to_string(dry) + " of 9 places, wet at " + std::to_string(wet));
                // Both halves count: the paint has to be in the pixels and must be gone from the
                // wet side, or it would be there twice.
                if (dry < 9 || wet != 0) fail("drying did not merge the wet paint");
                next(Step::OpenEditForDry);
            } else if (timed_out()) {
                fail("Layers > Dry Digital Watercolor dried nothing");
                finish();
            }
            break;
        case Step::OpenEditForDry:
            click_menu("Edit", "");
            next(Step::UndoDry);
            break;
        case Step::UndoDry:
            if (c.waits < 5) break;
            click_menu("Edit", edit_item("Undo"));
            next(Step::WaitUndoDry);
            break;
        case Step::WaitUndoDry:
            // The mirror image of the drying: the pixels must be blank again and the paint wet
            // again at all nine places.
            if (painted_along(doc, wet_path(doc)) == 0 && c.waits > 5) {
                const Path p = wet_path(doc);
                const int dry = painted_along(doc, p), wet = wet_along(doc, p);
                say("Edit > Undo: the pixels are clean at " + std::to_string(9 - dry) +
                    " of 9 places, the paint wet again at " + std::to_string(wet));
                if (dry != 0 || wet < 9) fail("undo did not bring the wet paint back");
                c.answers.reset();
                next(Step::Relief);
            } else if (timed_out()) {
                fail("Edit > Undo did not undo the drying");
                finish();
            }
            break;
        case Step::Relief: {
            // Impasto shown as its script command shows it, and a ridge in the canvas's depth.
            set_impasto_shown(doc, true);
            const Path p = relief_path(doc);
            const short y = short(std::lround(p.y));
            // One full row, 6000 above the value for no depth, written to six rows below to make a
            // straight ridge.
            std::vector<UInt32> ridge(size_t(doc->width), Zoziruva::kNoDepth + 6000);
            for (short r = y; r < y + 6; ++r) RIP_pb_put(doc->dd, r, 0, doc->width, ridge.data());
            // Drawn now, as a stroke draws what it painted.
            Rect whole{0, 0, doc->height, doc->width};
            Lumivar_draw_picture(doc, &whole, nullptr);
            next(Step::ReliefScreen);
            break;
        }
        case Step::ReliefScreen:
            if (c.waits < 30) break;
            {
                const Path p = relief_path(doc);
                // The ridge fills the rows from y to y + 5, so y + 6 is the first row past its
                // lower edge, where the slope is. The flat paper is read 14 rows further down.
                const UInt32 edge = screen_at(doc, (p.x0 + p.x1) / 2, p.y + 6);
                const UInt32 flat = screen_at(doc, (p.x0 + p.x1) / 2, p.y + 20);
                char line[160];
                std::snprintf(line, sizeof line,
                              "impasto shown: the ridge's edge shows %06X, flat paper %06X",
                              unsigned(edge), unsigned(flat));
                say(line);
                if (edge == flat) fail("the screen shows no lit relief");
            }
            next(Step::ClearRelief);
            break;
        case Step::ClearRelief:
            click_menu("Canvas", "Clear Impasto");
            next(Step::WaitClearRelief);
            break;
        case Step::WaitClearRelief: {
            const Path p = relief_path(doc);
            UInt32 depth = 0;
            RIP_pb_get(doc->dd, short(std::lround(p.y)), short(p.x0), 1, &depth);
            // Only the low 24 bits hold the depth; the top byte is left out of the comparison.
            const bool flat = (depth & 0xFFFFFF) == Zoziruva::kFlatHeight;
            // The command redraws through the window's update: a few waits for it.
            if (flat && c.waits > 30) {
                const UInt32 edge = screen_at(doc, (p.x0 + p.x1) / 2, p.y + 6);
                const UInt32 paper = screen_at(doc, (p.x0 + p.x1) / 2, p.y + 20);
                char line[160];
                std::snprintf(line, sizeof line,
                              "Canvas > Clear Impasto: the depth is flat, the ridge's edge shows %06X",
                              unsigned(edge));
                say(line);
                // The edge is compared with the paper on the screen now and not with a fixed
                // colour, so the paper's own shade does not matter.
                if (edge != paper) fail("the screen still shows the relief");
                next(Step::Airbrush);
            } else if (!flat && timed_out()) {
                fail("Canvas > Clear Impasto cleared nothing");
                finish();
            } else if (TickCount() - c.since > 4 * kStepTicks) {
                // A second, longer limit of 1200 ticks, or 20 seconds, for a depth that is flat
                // but not shown so yet.
                fail("the cleared relief was not redrawn");
                finish();
            }
            break;
        }
        case Step::Airbrush:
            if (c.waits < 10) break;
            c.answers.reset();
            // A nozzle 64 pixels over the paper with a cone of slope 1/2: a band 64 wide.
            choose_computed(12, 64.0f);
            c.records_before = undo_records(doc);
            mouse_stroke(doc, airbrush_path(doc));
            next(Step::WaitAirbrush);
            break;
        case Step::WaitAirbrush:
            if ((undo_records(doc) > c.records_before ||
                 painted_along(doc, airbrush_path(doc)) > 0) &&
                c.waits > 5) {
                // Half of the 64 pixel band, from the nozzle's height of 64 and its slope of 1/2.
                check_computed(doc, airbrush_path(doc), 32, "pure-airbrush", "airbrush.png");
                next(Step::Ribbon);
            } else if (timed_out()) {
                // The picture is saved on this path too, because check_computed(), which normally
                // writes it, was not reached.
                write_document_png(doc, gCheck->folder + "/airbrush.png");
                fail("the pure-airbrush stroke was not painted");
                finish();
            }
            break;
        case Step::Ribbon:
            if (c.waits < 10) break;
            choose_computed(13, 8.0f);
            c.records_before = undo_records(doc);
            mouse_stroke(doc, ribbon_path(doc));
            next(Step::WaitRibbon);
            break;
        case Step::WaitRibbon:
            if ((undo_records(doc) > c.records_before ||
                 painted_along(doc, ribbon_path(doc)) > 0) &&
                c.waits > 5) {
                // The ribbon's half width is the radius given to choose_computed().
                check_computed(doc, ribbon_path(doc), 8, "rendered", "ribbon.png");
                next(Step::Spatter);
            } else if (timed_out()) {
                fail("the rendered stroke was not painted");
                finish();
            }
            break;
        case Step::Spatter:
            // A particle spatter brush: every particle lands within the nozzle's cone.
            set_impasto_shown(doc, false);
            starting_brush(bdef);
            bdef.dab_type = 9;
            bdef.radius = 12.0f;
            bdef.min_radius_fraction = 1.0f;
            bdef.flow = 30;
            bdef.min_flow = 1;
            bdef.spread = 0.5f;
            bdef.feature_size = 1.5f;
            bdef.profile = kProfileTrapezoid;
            build_current_variant(false);
            // Only what differs from this copy counts as spatter, so paint already in these rows
            // does no harm.
            c.before_spatter = spatter_rows(doc);
            mouse_stroke(doc, spatter_path(doc));
            next(Step::WaitSpatter);
            break;
        case Step::WaitSpatter: {
            // Compared anew at each wait, as the paint may still be arriving.
            const std::vector<UInt32> now = spatter_rows(doc);
            int inside = 0, outside = 0, shown = 0;
            const double y0 = spatter_path(doc).y;
            ScreenPixels screen;
            // The screen is not read before 30 waits have passed, so that it has had time to show
            // the particles.
            const bool grabbed = c.waits > 30 && GrabScreen(&screen);
            for (size_t i = 0; i < now.size(); ++i) {
                // The exclusive or is 0 where nothing changed; the mask leaves out changes in the
                // top byte alone.
                if (((now[i] ^ c.before_spatter[i]) & 0x00FFFFFF) == 0) continue;
                // Turns the index back into a distance from the stroke. On a canvas 640 wide,
                // index 25700 is stored row 40, so the distance is 0, and the column is 100.
                const int d = int(i / size_t(doc->width)) - kSpatterBand;
                // The nozzle's radius of 12 and two pixels to spare. Anything further off counts
                // as beyond the cone.
                if (std::abs(d) > 12 + 2) {
                    ++outside;
                    continue;
                }
                ++inside;
                const Point g = global_of(doc, double(i % size_t(doc->width)), y0 + d);
                shown += grabbed && g.h >= 0 && g.v >= 0 && g.h < screen.width &&
                         g.v < screen.height && (screen.at(g.h, g.v) & 0x00FFFFFF) != kWhite;
            }
            if (inside > 0 && grabbed) {
                WritePixelsPNG(screen, c.folder + "/spatter-screen.png");
                say("the spatter stroke changed " + std::to_string(inside) +
                    " pixels within its cone and " + std::to_string(outside) +
                    " beyond it; the screen shows " + std::to_string(shown) +
                    " of them (spatter-screen.png)");
                // A quarter of the changed pixels is enough: of 200 at least 50 must show on the
                // screen.
                if (shown * 4 < inside) fail("the screen does not show the spatter");
                if (outside != 0) fail("spatter particles landed outside the nozzle's cone");
                c.answers.reset();
                next(Step::InkLayer);
            } else if (inside == 0 && timed_out()) {
                fail("the spatter stroke painted nothing within its cone, " + std::to_string(outside) + " pixels beyond it");
                finish();
            }
            break;
        }
        case Step::InkLayer:
            if (c.waits < 5) break;
            click_menu("Layers", "New Liquid Ink Layer");
            next(Step::WaitInkLayer);
            break;
        case Step::WaitInkLayer:
            if (current_ink(doc) && c.waits > 5) {
                // The layer's name goes into the report, since the command chose it.
                say("Layers > New Liquid Ink Layer added \"" +
                    std::string(current_ink(doc)->name.StrGet()) + "\"");
                next(Step::OpenEditForInk);
            } else if (timed_out()) {
                fail("Layers > New Liquid Ink Layer added no layer");
                finish();
            }
            break;
        case Step::OpenEditForInk:
            click_menu("Edit", "");
            next(Step::UndoInkLayer);
            break;
        case Step::UndoInkLayer:
            if (c.waits < 5) break;
            click_menu("Edit", edit_item("Undo"));
            next(Step::WaitUndoInkLayer);
            break;
        case Step::WaitUndoInkLayer:
            // Searches the whole document and not just the current layer, as the undo could leave
            // the layer in place but no longer current.
            if (!find_layer_of_kind(doc, kCruiserLiquidInk) && c.waits > 5) {
                say("Edit > Undo: the liquid-ink layer is gone");
                c.answers.reset();
                next(Step::InkStroke);
            } else if (timed_out()) {
                fail("Edit > Undo left the liquid-ink layer");
                finish();
            }
            break;
        case Step::InkStroke:
            if (c.waits < 5) break;
            // A mid-tone ink, so that its relief shows in both directions.
            set_brush_colors(0x00406090, brush_back_color());
            liquid_ink_brush(kInkPlusColor);
            // No ink layer exists now, because the one from the menu was undone. The stroke itself
            // has to make one, and WaitInk looks for it.
            mouse_stroke(doc, ink_path(doc));
            next(Step::WaitInk);
            break;
        case Step::WaitInk: {
            liquid_ink_layer* l = current_ink(doc);
            const Path p = ink_path(doc);
            if (l && ink_along(l, p) == 9 && c.waits > 10) {
                // Lit: the relief's slopes take the lights.
                set_liquid_ink_options(0, 2);
                // The lighting has changed but no pixel was painted, so the picture is drawn again
                // here for the screen test of the next step.
                Rect whole{0, 0, doc->height, doc->width};
                Lumivar_draw_picture(doc, &whole, nullptr);
                next(Step::InkMerge);
            } else if (timed_out()) {
                fail("the liquid-ink stroke laid no ink: " + std::to_string(l ? ink_along(l, p) : 0) +
                     " of 9 places");
                finish();
            }
            break;
        }
        case Step::InkMerge:
            if (c.waits < 30) break;
            {
                const Path p = ink_path(doc);
                const double x = (p.x0 + p.x1) / 2;
                // The ink's radius is 8, so 7 rows above the middle is just inside its edge, where
                // the relief slopes.
                const UInt32 centre = screen_at(doc, x, p.y), edge = screen_at(doc, x, p.y - 7);
                // Told to keep its grab, so ink-screen.png is written with or without ink on it.
                const bool shown = screen_painted_at(doc, x, p.y, "ink-screen.png", true);
                char line[200];
                std::snprintf(line, sizeof line,
                              "the first liquid-ink stroke made a liquid-ink layer and its ink covers "
                              "9 of 9 places; the screen shows %06X at its middle, %06X near its edge",
                              unsigned(centre), unsigned(edge));
                say(line);
                if (!shown) fail("the screen does not show the ink");
                if (centre == edge) fail("the ink shows no lit relief");
                liquid_ink_brush(kInkPlusColor);
                // The same length, 12 rows lower, so the two strokes overlap along their whole
                // path.
                mouse_stroke(doc, Path{p.x0, p.x1, p.y + kInkMergeOffset});
                next(Step::WaitInkMerge);
            }
            break;
        case Step::WaitInkMerge: {
            liquid_ink_layer* l = current_ink(doc);
            const Path p = ink_path(doc);
            // Looks down the middle column from one stroke's centre line to the other's. A gap in
            // any row means that they lie side by side without merging.
            const int between = ink_between(l, doc, (p.x0 + p.x1) / 2);
            if (between == int(kInkMergeOffset) + 1 && c.waits > 10) {
                say("an overlapping liquid-ink stroke merges with the first: the ink covers " +
                    std::to_string(between) + " of " + std::to_string(int(kInkMergeOffset) + 1) +
                    " rows between them");
                next(Step::InkErase);
            } else if (timed_out()) {
                fail("the overlapping ink strokes did not merge: " + std::to_string(between) +
                     " rows between them covered");
                finish();
            }
            break;
        }
        case Step::InkErase:
            if (c.waits < 5) break;
            liquid_ink_brush(kErase);
            bdef.feature_size = 600;
            // The brush was already built inside liquid_ink_brush(), so the larger feature size
            // needs a second build to count.
            build_current_variant(false);
            mouse_stroke(doc, ink_erase_path(doc));
            next(Step::WaitInkErase);
            break;
        case Step::WaitInkErase: {
            liquid_ink_layer* l = current_ink(doc);
            const Path p = ink_path(doc);
            // On a canvas 640 wide the ink runs from 128 to 512 and the erase from 288 to 352. The
            // middle, 320, must be empty, while 148, 20 pixels in from the start, must still hold
            // ink.
            const double mid = (p.x0 + p.x1) / 2, y = ink_erase_path(doc).y;
            const bool cut = l && !layer_covered(l, mid, y), kept = l && layer_covered(l, p.x0 + 20, y);
            if (cut && kept && c.waits > 10) {
                say("an erase stroke cuts the ink: the middle is empty, the ends stay");
                c.answers.reset();
                next(Step::InkCommit);
            } else if (timed_out()) {
                fail(std::string("the erase stroke did not cut the ink") + (kept ? "" : " (or cut all)"));
                finish();
            }
            break;
        }
        case Step::InkCommit:
            if (c.waits < 5) break;
            click_menu("Layers", "Convert to Default Layer");
            next(Step::WaitInkCommit);
            break;
        case Step::WaitInkCommit: {
            cruiser* now = doc->floating_picture;
            // The kind is tested besides the cast, because the liquid-ink layer is handed to the
            // picture functions too and must not pass for an image layer.
            auto* image = now && now->kind == kCruiserPicture ? dynamic_cast<picture*>(now) : nullptr;
            const Path p = ink_path(doc);
            if (image && c.waits > 5) {
                // Looks for the same signs as after the erase: ink near the start and a hole in
                // the middle. The conversion must keep both.
                const bool kept = layer_covered(image, p.x0 + 20, p.y),
                           cut = !layer_covered(image, (p.x0 + p.x1) / 2, ink_erase_path(doc).y);
                say(std::string("Layers > Convert to Default Layer: an image layer keeps the ink's "
                                "pixels") + (kept && cut ? "" : " (not all of them)"));
                if (!kept || !cut) fail("the committed layer lost the ink's pixels");
                if (find_layer_of_kind(doc, kCruiserLiquidInk)) fail("the liquid-ink layer stayed");
                // Set before finish(), as only a run that stands at Done counts as passed.
                next(Step::Done);
                finish();
            } else if (timed_out()) {
                fail("Layers > Convert to Default Layer did not commit the liquid-ink layer");
                finish();
            }
            break;
        }
        case Step::DisplayPen:
            display_packets(doc);
            // Asked for in the same wait as the packets are injected: once the stroke reads the
            // pen it does so in its own loop, and only these polls can lift it.
            RepeatFromWindowSystem(display_step, 1);
            next(Step::WaitDisplayRelease);
            break;
        case Step::WaitDisplayRelease:
            // Two records are expected, the pen stroke at the start and this one, which is
            // recorded only after the lift.
            if (c.lifted && undo_records(doc) >= 2 && c.waits > 5) {
                next(Step::Done);
                finish();
            } else if (timed_out()) {
                fail("the stroke on the display did not end");
                finish();
            }
            break;
        case Step::Done:
            break;
    }
}

}  // namespace

void start_paint_check(const std::string& folder) {
    // Static, since the observer and the polls use it through gCheck after this function has
    // returned.
    static Check check;
    check.folder = folder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    gCheck = &check;
    // Called for its clock: the first step's time starts now. It writes through gCheck, which
    // therefore has to be set before.
    next(Step::NewDocument);
    // Comes last, when the state it works on is complete.
    SetMainLoopWaitObserver(at_wait);
}

void start_display_stroke_check(const std::string& folder) {
    start_paint_check(folder);
    // In time although the check is already started: the flag is first read at WaitPen, and the
    // steps run only from the main loop's waits.
    gCheck->display_only = true;
}

bool paint_check_started() { return gCheck != nullptr; }
// A run that ended early keeps its last step, so it does not pass even if no failure was noted.
bool paint_check_passed() { return gCheck && gCheck->passed && gCheck->step == Step::Done; }
