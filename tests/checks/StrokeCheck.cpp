/*
 * Paints, replays, erases and stamps strokes in the running program and judges the results mostly
 * by the canvas's pixels. A step has two halves: run injects the events or commands, and unseen
 * then reads pixels, brushes and property bar fields and collects what is missing. The steps lean
 * on one another: the stroke replayed onto the second document is the paint the eraser steps
 * cross, and the stroke captured by Record Stroke is the one stamped later. What has to outlast a
 * step is kept in the one Check that gCheck points to.
 */
#include "tests/checks/StrokeCheck.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/hosts/BrushEngineHost.h"
#include "tests/checks/CheckSupport.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "core/Queue.h"
#include "document/canvas/Canvas.h"
#include "palettes/panels/CurrentColors.h"
#include "scripts/sessions/HeaderTokens.h"
#include "platform/events/EventInput.h"
#include "platform/events/KeyCodes.h"
#include "platform/tablet/TabletEvents.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TabletInjection.h"
#include "platform/ui/MacWindows.h"
#include "tools/selector/ToolSelector.h"
#include "tools/stroke/StrokeDrawing.h"
#include "tools/stroke/StrokePlayback.h"
#include "tools/stroke/StrokeTokens.h"
#include "tools/substitution/BrushSubstitution.h"
#include "tools/substitution/SubstitutedTools.h"

namespace {

using namespace Vexlo::Lumivar::Tools;

// Where each step paints, in picture pixels.
constexpr int kPenRow = 40, kPenLeft = 60, kPenRight = 340;
// The columns where vertical strokes cross the pen stroke, which spans columns 60 to 340. The
// spacing follows the brushes' reach: the 80-pixel eraser at 100 covers about 60 to 140, the first
// soft one at 200 covers 175 to 225 and the hard one at 300 covers 285 to 315, so these three do
// not meet.
constexpr int kEraseColumn = 200, kBleachColumn = 240, kWideColumn = 100, kHardColumn = 300, kSoftRoundColumn = 248;
constexpr short kBrushPage = 4, kEraserPage = 22, kStampPage = 20, kClonerPage = 21;
// The shipped soft eraser and soft rubber stamp: the rounded tip, larger than the hard ones.
constexpr float kSoftEraserRadius = 25.0f, kSoftStampRadius = 30.0f;
// Whether an eraser stroke took the paint away: a fifth or more of its darkness gone. The shipped
// erasers work at 30 % opacity, and a stroke takes a pixel no further than its opacity.
bool took_paint(int now, int before) { return now * 5 < before * 4; }
constexpr SInt32 kPencilTip = 7, kRoundedTip = 4, kSoftRoundTip = 8;
// Two clicks on one row, 100 columns apart. The captured stroke is 40 pixels long and the brush 20
// across, so a stamp reaches about 30 to either side: the first ends near column 230, the second
// starts near 270, and the judge wants the gap between them bare. A wider brush would close that
// gap.
constexpr int kStampRow = 100, kStampA = 200, kStampB = 300;
// A Rect is written top, left, bottom, right, so this is rows 150 to 199 and columns 40 to 159: 50
// rows of 120, or 6000 pixels.
constexpr Rect kAutoArea{150, 40, 200, 160};
constexpr Rect kOutline{220, 220, 280, 360};
constexpr Rect kUnderSizeDrag{140, 190, 160, 240};

// This order is the order of the steps; the cases in run and unseen stand in another. kSaid is
// indexed by the same numbers, so a step put in here needs its sentence at the same place there. A
// moved step also meets another current tool, selection or lent brush than the one it was written
// for.
enum {
    kNew, kBrush, kPen, kSecondNew, kReplay, kEraserTool, kErase, kEraseAgain, kEraserSize, kEraseWide, kHardMode,
    kEraseHard, kSoftMode, kBrushAgain, kRecordStroke, kPlaybackOn, kStamp, kSelectForAuto, kAuto, kPlaybackOff,
    kSelectOutline, kStrokeSelectionDeclined, kStrokeSelection, kSizeDrag, kEraserAgain, kResetEraser, kEraseSoftRound, kStampTool, kClonerChosen, kStampChosen,
    kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the brush is the current tool and a recording runs",
    "a pen stroke painted across the picture and was recorded",
    "File > New made a second document",
    "the recorded stroke played onto it to the same pixels",
    "the eraser is the current tool with its shipped soft brush and the user's brush is still the brush",
    "an eraser stroke crossed the stroke",
    "the erasing stroke took the paint away where it crossed",
    "80 typed into the eraser's Size field of the property bar made the eraser's brush 80 pixels across and left the user's brush as it was",
    "the next eraser stroke took the paint away about 80 pixels wide and the user's brush is the brush",
    "a click on Hard in the eraser's property bar made the hard eraser the lent brush, 30 pixels across",
    "the hard eraser's stroke took the paint away about 30 pixels wide",
    "a click on Soft gave the soft eraser back, still 80 pixels across",
    "the brush is the current tool with the user's brush, its size in the property bar",
    "Record Stroke captured the next stroke",
    "Playback Stroke is on",
    "two clicks stamped the recorded stroke at each",
    "a rectangle selection was dragged for auto-playback",
    "Auto Playback painted many strokes in the selection",
    "Playback Stroke is off again",
    "a second rectangle selection was dragged",
    "Select > Stroke Selection with the brush changed since its build asked to build it first, and Cancel painted nothing",
    "Select > Stroke Selection painted along the ants",
    "a Command-Option drag of 30 pixels with the brush tool made the brush 60 pixels across, the Size field following",
    "the eraser is the current tool again with its 80-pixel soft brush",
    "a click on Reset in the eraser's property bar gave back the shipped soft eraser, its Size field following",
    "the eraser with the soft round tip took the paint away where it crossed",
    "the rubber stamp is the current tool with its shipped soft brush, its pop-up showing Rubber Stamp",
    "Cloner chosen in the rubber stamp's pop-up made the cloner the current tool, its pop-up showing Cloner",
    "Rubber Stamp chosen in the cloner's pop-up made the rubber stamp the current tool again",
};

// Adds this check's own memory to CheckProgress, so that *gCheck can be passed wherever the shared
// check functions want a CheckProgress. Its fields carry values from a step's run to its judge, or
// on to later steps.
struct Check : CheckProgress {
    // Started at kBrush, ended by the judge of kPen and played onto the second document at
    // kReplay.
    CheckRecording recording;
    // The document the pen stroke was painted in, taken at kPen and null until then. kReplay
    // compares the second document with it pixel by pixel.
    canvas* first = nullptr;
    // How many of the replayed tokens succeeded and how many did not, counted by the callback at
    // kReplay.
    int played = 0, failed = 0;
    // A copy of bdef that later steps compare bdef with, to show that lending a tool its own brush
    // leaves the user's brush alone. It has to be taken anew whenever a step changes the brush on
    // purpose, as kPen and kEraserAgain do, or the comparisons after it would fail.
    BrushDefinition user;
    // Decided once, at kEraseAgain, from the pixels kErase left behind. While it is false, the
    // eraser strokes from there on are painted in the paper's colour.
    bool eraser_painted = false;
    // The foreground colour as it was before the paper's colour took its place, set only when
    // eraser_painted is false. The judges of those strokes put it back.
    UInt32 colour = 0;
    long auto_strokes = 0;
    // The number of paths just before Stroke Selection paints, which has to be the same
    // afterwards.
    short paths_before = 0;
    std::vector<UInt32> under_drag;  // the size drag's pixels before it
    int before_soft_round = 0;       // the pen row's darkness where the soft round tip erases
    std::vector<int> before_hard;    // the pen row's darkness around the hard eraser's column
};
// The functions in kSteps and at_wait take no pointer to the check, so they share it through this
// one. It is null until start_stroke_check runs, and the helpers below use it without a test.
Check* gCheck = nullptr;

// The brush fields a page of the property bar shows, joined for the log.
std::string fields_of(short page) {
    std::string out;
    for (const std::string& f : check_bar_fields(page)) out += (out.empty() ? "" : ", ") + f;
    return out;
}
// The name has to match a whole entry of the page's list; a part of a name does not count.
bool shows_field(short page, const char* update) {
    for (const std::string& f : check_bar_fields(page))
        if (f == update) return true;
    return false;
}

// Records the failure and logs the reason, but does not end the step: the code after the call
// still runs.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("stroke check: " + why);
}

void pick(const std::string& title, const std::string& item) {
    if (!check_pick_menu(gCheck->answers, title, item)) fail("no menu \"" + title + "\" in the menu bar");
}
// Runs a command by its name in the command table, without a menu or a click. Nothing comes back
// to the step from here, so whether the command took effect shows only in what unseen finds.
void command(const char* name) { execute_command(name, CMDParams(0, 0, true)); }

// Fresh answers, so that the next step's judge sees the alerts the step alone brought up.
void fresh_answers() { gCheck->answers = std::make_unique<DialogAnswerer>(); }

// The alerts shown since the answers were made fresh, each with its lines; empty when none.
std::string alerts_told() {
    std::string out;
    if (!gCheck->answers) return out;
    for (const Asked& a : gCheck->answers->asked()) {
        if (a.kind != AskKind::Alert) continue;
        // Alerts are parted by "; " and the lines of one by " | ": two alerts, the first with one
        // line, give "title | line; title".
        out += (out.empty() ? "" : "; ") + a.title;
        for (const std::string& line : a.lines) out += " | " + line;
    }
    return out;
}

Rect box(int top, int left, int bottom, int right) {
    // The arguments are ints so that callers can do sums in them; the casts allow the braces,
    // which refuse a narrowing conversion. Bottom and right are the first row and column outside,
    // as the loops over a Rect here stop before them.
    return Rect{SInt16(top), SInt16(left), SInt16(bottom), SInt16(right)};
}

bool painted(canvas* doc, int x, int y) {
    // The top byte is left out of the comparison. Paint in exactly the paper's colour counts as no
    // paint, so strokes that cover with that colour read as bare paper here.
    return (check_canvas_pixel(doc, x, y) & 0xFFFFFF) != (doc->paper_color & 0xFFFFFF);
}
// Counts by adding the bool as 0 or 1. An empty or reversed rectangle gives 0, so a judge that
// wants 0 is also content with a rectangle whose sides were mixed up.
int painted_in(canvas* doc, const Rect& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) n += painted(doc, x, y);
    return n;
}
// Row by row, with the top byte kept, so two lists are equal only if the same rectangle holds the
// same 32-bit values throughout.
std::vector<UInt32> pixels_in(canvas* doc, const Rect& r) {
    std::vector<UInt32> out;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) out.push_back(check_canvas_pixel(doc, x, y));
    return out;
}
// How dark a pixel is: the sum of what its channels lack of white.
int darkness(canvas* doc, int x, int y) {
    const UInt32 p = check_canvas_pixel(doc, x, y);
    // 765 is three times 255: white gives 0, black 765 and a full red 510. The erasers' effect is
    // measured with this and not with painted, since a soft eraser lightens the paint without
    // having to bring it back to paper.
    return 765 - int((p >> 16) & 0xFF) - int((p >> 8) & 0xFF) - int(p & 0xFF);
}

// Plays a tablet pen crossing the picture from kPenLeft to kPenRight. The pen enters proximity
// before its first sample and leaves after its last, and all samples carry the same device, so
// they belong to the pen that was announced.
void pen_stroke(canvas* doc) {
    PenDevice device;
    device.systemId = 37;
    device.capabilities = kPenHasPressure;
    InjectPenProximity(device, true);
    constexpr int kSamples = 40;
    for (int i = 0; i <= kSamples; ++i) {
        // Forty equal stretches over 280 pixels put the samples 7 pixels apart: i = 0 is at column
        // 60, i = 20 at 200 and i = 40 at 340.
        const Point g = check_global_point(doc, kPenLeft + (kPenRight - kPenLeft) * i / kSamples, kPenRow);
        PenSample s;
        s.device = device;
        s.phase = i == 0 ? kPenPress : i == kSamples ? kPenRelease : kPenMove;
        s.globalX = g.h;
        s.globalY = g.v;
        // Pressure swells and falls in a half sine, from about 0.62 at the press to nearly 1.0 at
        // i = 20 and back to about 0.62 at i = 39. The release alone has none, with its button up.
        // The changing pressure gives the replay more to reproduce than an even line would.
        s.pressure = i == kSamples ? 0 : 0.6 + 0.4 * std::sin(M_PI * (i + 0.5) / kSamples);
        s.buttons = i == kSamples ? 0 : 1;
        InjectPenEvent(s);
        // A mouse press and a mouse release go with the pen's own, at the same places; the samples
        // between them are pen events alone.
        if (i == 0 || i == kSamples)
            InjectMouseEvent(MouseSample{i == 0 ? kMousePress : kMouseRelease, double(g.h), double(g.v), 0, i == 0},
                             true);
    }
    InjectPenProximity(device, false);
}

// A mouse press, drags through the points and the release.
void drag(canvas* doc, std::initializer_list<std::pair<int, int>> points) {
    // Keeps successive drags from being merged into one, which could drop points of the path. It
    // stays off after this function returns, and unseen switches it on again.
    SetMouseCoalescingEnabled(false);
    // The list must hold at least one point, as the first is read without a test. With just one,
    // the press and release make a click.
    const auto* p = points.begin();
    Point g = check_global_point(doc, p->first, p->second);
    InjectMouse(kEventMouseDown, g.h, g.v);
    for (++p; p != points.end(); ++p) {
        g = check_global_point(doc, p->first, p->second);
        InjectMouse(kEventMouseDragged, g.h, g.v);
    }
    InjectMouse(kEventMouseUp, g.h, g.v);
}
void vertical(canvas* doc, int x, int y0, int y1) {
    // Three points at the quarters keep the stroke from being one long jump. From 15 to 65 the
    // drags go to rows 27, 40, 52 and 65, the second of them on the pen stroke's row.
    drag(doc, {{x, y0}, {x, (y0 * 3 + y1) / 4}, {x, (y0 + y1) / 2}, {x, (y0 + y1 * 3) / 4}, {x, y1}});
}

void click(canvas* doc, int x, int y) {
    const Point g = check_global_point(doc, x, y);
    InjectMouse(kEventMouseDown, g.h, g.v);
    InjectMouse(kEventMouseUp, g.h, g.v);
}

// The stroke's tokens and the random seeds the recording began with, which the brush's dabs
// draw from.
bool stroke_token(short token) {
    // The filter for the replay at kReplay. The recording was started a step before the pen
    // stroke, so it may hold other tokens as well, and those are not to be acted out on the second
    // document.
    constexpr short kStartRandomToken = 105;
    return token == kStartRandomToken || token == kStrokeStartToken || token == kStrokeEndToken || token == kOldPointToken ||
           token == kOldMultipointToken || token == kPoint6Token || token == kMultipoint6Token ||
           token == kPoint9Token || token == kMultipoint9Token;
}

// The friskets hang in a ring whose head is itself a queue node, so the walk ends on coming back
// to the head, and an empty ring that points to itself gives 0. A next that was never set gives 0
// too, and a null met on the way ends the count.
short path_count(canvas* doc) {
    short n = 0;
    if (!doc->friskets.next) return 0;
    for (queue* q = doc->friskets.next; q && q != &doc->friskets; q = q->next) ++n;
    return n;
}

// Does a step's actions and no judging, apart from a fail where a menu or a property bar control
// cannot be found. Where a judge needs to know how things were before, the value is taken here
// ahead of the action.
void run(canvas* doc, int step) {
    switch (step) {
        case kNew:
        case kSecondNew: pick("File", "New..."); break;
        case kBrush:
            command("Toolbox|Brush");
            // The stamps' spacing below is laid out for a brush 20 pixels across; the library's
            // default brush at start-up is wider.
            if (!check_type_bar_field(kBrushPage, "Brush Size", "20"))
                fail("the brush's page shows no Size field");
            // Taken before the typed size is sure to have reached the brush, which is why kPen
            // takes it again.
            gCheck->user = bdef;
            if (!check_start_recording(gCheck->recording, gCheck->folder)) fail("no recording could be started");
            break;
        case kPen:
            gCheck->first = doc;
            gCheck->user = bdef;  // the size typed above taken
            // As a script's recording begins: the random seeds the dabs' paper grain draws from.
            rec_start_rnd();
            pen_stroke(doc);
            break;
        case kReplay:
            // Set to zero ahead of playing, as the callback below only adds to them. The random
            // seeds recorded at kPen are among the tokens played, and without them the dabs' grain
            // could not come out the same.
            gCheck->played = gCheck->failed = 0;
            check_play_recording(gCheck->recording, stroke_token,
                                 [](short, bool ok) { ++(ok ? gCheck->played : gCheck->failed); });
            break;
        case kEraserTool:
            // Chosen by its key, as a painter chooses it; the first choice of a run reads the
            // shipped soft eraser.
            fresh_answers();
            InjectKey(kVK_ANSI_N, 'n', 0, true);
            InjectKey(kVK_ANSI_N, 'n', 0, false);
            break;
        // Rows 15 to 65 at column 200, straight across the pen row at 40. What it leaves there is
        // read by the next step's run as well as by its judge.
        case kErase: vertical(doc, kEraseColumn, kPenRow - 25, kPenRow + 25); break;
        case kEraseAgain:
            // Column 170 lies 30 from the crossing, beyond the soft eraser's radius of 25, so it
            // still shows the untouched stroke. Lighter paint at 200 than at 170 means that the
            // eraser's own method works.
            gCheck->eraser_painted = darkness(doc, kEraseColumn, kPenRow) < darkness(doc, kEraseColumn - 30, kPenRow);
            if (!gCheck->eraser_painted) {
                // The eraser's own method paints nothing yet: the same lending with the cover
                // method in the paper's colour, which paints on every build of the program,
                // proves the road.
                if (BrushDefinition* e = BrushSubstitution::instance()->getSubstitution()) {
                    e->dab_type = 0;
                    e->pen_type = 1;
                    e->opacity = 1.0f;
                    e->radius = 10.0f;
                }
                // Saved before the paper's colour replaces it. The order matters: saved
                // afterwards, it would hold the paper's colour, and the judge would hand that back
                // as the user's.
                gCheck->colour = fore_rgb_color;
                set_brush_colors(doc->paper_color & 0xFFFFFF, back_rgb_color);
                vertical(doc, kBleachColumn, kPenRow - 25, kPenRow + 25);
            }
            break;
        case kEraserSize:
            if (!check_type_bar_field(kEraserPage, "Brush Size", "80")) fail("the eraser's page shows no Size field");
            break;
        case kEraseWide:
            // Sets only the colour, and so relies on the lent eraser still having the cover method
            // that kEraseAgain gave it.
            if (!gCheck->eraser_painted) set_brush_colors(doc->paper_color & 0xFFFFFF, back_rgb_color);
            // Rows 5 to 85. The stroke begins and ends farther from the pen row than the earlier
            // ones did, to suit the wider brush.
            vertical(doc, kWideColumn, kPenRow - 35, kPenRow + 45);
            break;
        case kEraserAgain:
            // Later judges compare bdef with this copy; the one from kPen still says 20 pixels and
            // would make them report a changed brush.
            gCheck->user = bdef;  // the size drag made the user's brush 60 pixels across
            command("Toolbox|Eraser");
            break;
        case kResetEraser:
            if (!check_click_bar_button(kEraserPage, "Reset")) fail("the eraser's page shows no Reset button");
            break;
        case kEraseSoftRound:
            // The tip the tip pop-up's last item gives: the shipped soft eraser with it still erases.
            gCheck->before_soft_round = darkness(doc, kSoftRoundColumn, kPenRow);
            // Both profiles are set to the same tip in the lent brush alone; bdef is not touched,
            // and the Reset before this step has already been judged with the shipped tip.
            if (BrushDefinition* e = BrushSubstitution::instance()->getSubstitution()) e->profile = e->oil_profile = kSoftRoundTip;
            if (!gCheck->eraser_painted) set_brush_colors(doc->paper_color & 0xFFFFFF, back_rgb_color);
            vertical(doc, kSoftRoundColumn, kPenRow - 25, kPenRow + 25);
            break;
        case kStampTool:
            fresh_answers();
            command("Toolbox|Rubber_Stamp");
            break;
        case kClonerChosen:
            // The pop-up is looked for on the page of the tool that is current now. Once Cloner is
            // chosen the cloner's page takes over, so kStampChosen goes through kClonerPage to get
            // back.
            if (!check_pick_bar_popup(gCheck->answers, kStampPage, "Clone Tool", "Cloner"))
                fail("the rubber stamp's page shows no Clone Tool pop-up");
            break;
        case kStampChosen:
            if (!check_pick_bar_popup(gCheck->answers, kClonerPage, "Clone Tool", "Rubber Stamp"))
                fail("the cloner's page shows no Clone Tool pop-up");
            break;
        case kHardMode:
            // Clears earlier alerts, so that the judge's demand for none speaks of the hard eraser
            // alone.
            fresh_answers();
            if (!check_click_bar_button(kEraserPage, "Hard")) fail("the eraser's page shows no Hard button");
            break;
        case kEraseHard:
            gCheck->before_hard.clear();
            // 71 columns, 265 to 335, so entry i stands for column 265 + i. The judge counts from
            // the same left end; a change to the 35 here has to be made there too.
            for (int x = kHardColumn - 35; x <= kHardColumn + 35; ++x) gCheck->before_hard.push_back(darkness(doc, x, kPenRow));
            if (!gCheck->eraser_painted) {
                // As above: the cover method in the paper's colour, the hard brush's size kept.
                if (BrushDefinition* e = BrushSubstitution::instance()->getSubstitution()) {
                    e->dab_type = 0;
                    e->pen_type = 1;
                    e->opacity = 1.0f;
                }
                set_brush_colors(doc->paper_color & 0xFFFFFF, back_rgb_color);
            }
            vertical(doc, kHardColumn, kPenRow - 35, kPenRow + 45);
            break;
        case kSoftMode:
            if (!check_click_bar_button(kEraserPage, "Soft")) fail("the eraser's page shows no Soft button");
            break;
        case kBrushAgain: command("Toolbox|Brush"); break;
        case kRecordStroke:
            command("MenuBrushPalette|Record_Stroke");
            // The stroke that Playback Stroke and Auto Playback will repeat: 40 pixels from left
            // to right with a dip of 5 in the middle. The expected places of the stamps and the
            // reach past the selection are worked out from this length.
            drag(doc, {{40, 250}, {50, 252}, {60, 255}, {70, 252}, {80, 250}});
            break;
        case kPlaybackOn: command("MenuBrushPalette|Playback_Stroke"); break;
        case kStamp:
            click(doc, kStampA, kStampRow);
            click(doc, kStampB, kStampRow);
            break;
        case kSelectForAuto:
        case kSelectOutline: {
            command("Toolbox|Rectangular_Selection");
            // Both selections are dragged from corner to corner through the middle. They share
            // this code, and the rectangle alone tells them apart.
            const Rect& r = step == kSelectForAuto ? kAutoArea : kOutline;
            drag(doc, {{r.left, r.top}, {(r.left + r.right) / 2, (r.top + r.bottom) / 2}, {r.right, r.bottom}});
            break;
        }
        case kAuto:
            // The selection was made with another tool, so the brush is made current again before
            // the recorded stroke is played with it. Playback is still on from kPlaybackOn and is
            // switched off in the step after this.
            command("Toolbox|Brush");
            command("MenuBrushPalette|Auto_Playback");
            break;
        case kPlaybackOff: command("MenuBrushPalette|Playback_Stroke"); break;
        case kStrokeSelectionDeclined:
            // The brush comes first, as the selection tool is still current. The change of radius
            // below, from 10 to 11, is what makes pdef_modified true and brings up the question
            // whether to build.
            command("Toolbox|Brush");
            // The brush's size moved on since its dab was built.
            bdef.radius += 1.0f;
            pick("Select", "Stroke Selection");
            gCheck->answers->PressButton(AskKind::Alert, 2);
            break;
        case kStrokeSelection:
            command("Toolbox|Brush");
            // Counted before the menu pick, since the judge wants to know whether stroking the
            // selection left a path behind or took one away.
            gCheck->paths_before = path_count(doc);
            pick("Select", "Stroke Selection");
            // Build, this time.
            gCheck->answers->PressButton(AskKind::Alert, 1);
            break;
        case kSizeDrag: {
            command("Toolbox|Brush");
            // Auto-playback's strokes may reach this far past their selection: only a change is
            // the drag's.
            gCheck->under_drag = pixels_in(doc, kUnderSizeDrag);
            // This step injects its events itself and does not go through drag, so it has to keep
            // the middle drag from being merged on its own account.
            SetMouseCoalescingEnabled(false);
            const Point a = check_global_point(doc, 200, 150), b = check_global_point(doc, 230, 150);
            // The press, both drags and the release all carry Command and Option, which make this
            // a change of size and not a brush stroke. The pointer goes 30 pixels to the right,
            // and the judge expects that distance as the new radius.
            InjectMouse(kEventMouseDown, a.h, a.v, cmdKey | optionKey);
            InjectMouse(kEventMouseDragged, short((a.h + b.h) / 2), a.v, cmdKey | optionKey);
            InjectMouse(kEventMouseDragged, b.h, b.v, cmdKey | optionKey);
            InjectMouse(kEventMouseUp, b.h, b.v, cmdKey | optionKey);
            break;
        }
        default: break;
    }
}

// Judges the step that run has acted out and returns what it found missing. Steps without a case
// here, namely kNew and the two selections, ask only for a screen grab; the effect of the
// selections shows in the steps that paint by them.
std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    // Undoes what drag and kSizeDrag switched off. It stands ahead of the switch so that it
    // happens whichever step is judged.
    SetMouseCoalescingEnabled(true);
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    need(grabbed, "no screen grab");
    // Whether the window really shows paint at a picture point, as the canvas may hold pixels that
    // were never drawn to the screen. Without a grab, or with the point outside it, the answer is
    // false, so a hidden spot makes the step fail and not pass.
    auto on_screen = [&](int x, int y) {
        const Point w = check_global_point(doc, x, y);
        return grabbed && w.h >= 0 && w.v >= 0 && w.h < screen.width && w.v < screen.height &&
               (screen.at(w.h, w.v) & 0xFFFFFF) != (doc->paper_color & 0xFFFFFF);
    };
    char text[160];
    switch (step) {
        case kBrush:
            need(CToolSelector::CurrentTool() == 1, "another tool is current");
            need(std::fabs(bdef.radius - 10.0f) < 0.2f, "the brush is not 20 pixels across");
            break;
        case kPen: {
            // The recording ends here, before the second File > New, so that neither that pick nor
            // the replay gets into it.
            check_end_recording(gCheck->recording, false);
            // Seven rows, 37 to 43, over 280 columns make 1960 pixels. More than 200 of them asks
            // for a real stroke while leaving room for a thin or grainy one.
            const int n = painted_in(doc, box(kPenRow - 3, kPenLeft, kPenRow + 4, kPenRight));
            std::snprintf(text, sizeof text, "stroke check: the pen stroke painted %d pixels", n);
            check_say(text);
            need(n > 200, "the pen stroke painted too little");
            need(on_screen((kPenLeft + kPenRight) / 2, kPenRow), "the stroke is not on the screen");
            break;
        }
        case kSecondNew: need(doc != gCheck->first, "no second document"); break;
        case kReplay: {
            int differ = 0, largest = 0, inked = 0;
            // Compares 40 rows by 320 columns, 20 pixels more than the stroke's span on either
            // side, so paint that went astray near it counts as a difference too.
            for (int y = kPenRow - 20; y < kPenRow + 20; ++y)
                for (int x = kPenLeft - 20; x < kPenRight + 20; ++x) {
                    const UInt32 a = check_canvas_pixel(gCheck->first, x, y), b = check_canvas_pixel(doc, x, y);
                    inked += painted(doc, x, y);
                    // Equal but for the top byte is equal enough. For the others, the loop below
                    // keeps the largest gap in a single channel, which tells in the log a rounding
                    // difference of 1 from a stroke that went elsewhere.
                    if ((a & 0xFFFFFF) == (b & 0xFFFFFF)) continue;
                    ++differ;
                    for (int s = 0; s < 24; s += 8)
                        largest = std::max(largest, std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)));
                }
            std::snprintf(text, sizeof text,
                          "stroke check: %d stroke tokens played, %d failed; %d pixels painted, %d differ "
                          "(by at most %d)",
                          gCheck->played, gCheck->failed, inked, differ, largest);
            check_say(text);
            // At least four tokens guards against a replay that played next to nothing; with no
            // tokens at all there would be no failures either.
            need(gCheck->played >= 4 && gCheck->failed == 0, "the recorded stroke did not play");
            need(inked > 200, "the replay painted too little");
            need(differ == 0, "the replayed pixels are not the recorded stroke's");
            need(on_screen((kPenLeft + kPenRight) / 2, kPenRow), "the replay is not on the screen");
            break;
        }
        case kEraserTool: {
            need(CToolSelector::CurrentTool() == 28, "the eraser is not current");
            need(alerts_told().empty(), "choosing the eraser told an alert: " + alerts_told());
            need(bdef == gCheck->user, "the user's brush changed");
            // While the eraser is chosen, the substitution's current brush is the eraser's, though
            // bdef still holds the user's. This pair of conditions is what the lending has to
            // keep.
            const BrushDefinition* e = BrushSubstitution::instance()->getCurrentBrush();
            need(e->is_eraser(), "the eraser lends no eraser brush");
            std::snprintf(text, sizeof text, "stroke check: the soft eraser is %.1f pixels across, tip %d", 2.0 * e->radius,
                          int(e->profile));
            check_say(text);
            // Radii are floats, so they are compared within 0.2; half a pixel's difference would
            // already be told.
            need(std::fabs(e->radius - kSoftEraserRadius) < 0.2f && e->profile == kRoundedTip,
                 "the soft eraser is not the shipped soft brush");
            // The bar shows the lent eraser's controls, not those of the user's brush.
            check_say("stroke check: the brush's page shows " + fields_of(kBrushPage) + "; the eraser's " +
                      fields_of(kEraserPage));
            need(shows_field(kEraserPage, "Brush Size") && shows_field(kEraserPage, "Brush Opacity"),
                 "the eraser's page shows no Size or Opacity field");
            need(!shows_field(kEraserPage, "Brush Resaturation") && !shows_field(kEraserPage, "Brush Bleed"),
                 "the eraser's page shows the user's brush's controls");
            break;
        }
        case kErase:
            need(bdef == gCheck->user, "the user's brush is not the brush after the eraser's stroke");
            // isActive has to be false between strokes, while getSubstitution goes on giving the
            // eraser's brush, as the next steps need it. The substitute itself goes only when a
            // tool without one is chosen.
            need(!BrushSubstitution::instance()->isActive(), "the eraser's brush is still lent");
            break;
        case kEraseAgain: {
            // The colour goes back first, so that it is restored even if one of the conditions
            // below is not met.
            if (!gCheck->eraser_painted) set_brush_colors(gCheck->colour, back_rgb_color);
            const int column = gCheck->eraser_painted ? kEraseColumn : kBleachColumn;
            // The pixel beside the crossing stands for the darkness before, since no earlier
            // reading was taken. In both cases it is 30 columns to the left: 170 for column 200,
            // or 210 for column 240, which is whole when the eraser at 200 painted nothing.
            const int before = darkness(doc, column - 30, kPenRow), after = darkness(doc, column, kPenRow);
            std::snprintf(text, sizeof text,
                          "stroke check: %s: darkness %d where it crossed, %d beside",
                          gCheck->eraser_painted ? "the eraser's own method erased"
                                                 : "the eraser's method paints nothing yet; the lent brush with "
                                                   "the cover method in the paper's colour erased",
                          after, before);
            check_say(text);
            // With 500 beside the crossing, 399 passes (1995 is below 2000) and 400 does not.
            // Where there was no paint at all, 0 is not below 0, so bare paper does not pass for
            // erased.
            need(took_paint(after, before), "the stroke was not erased where it was crossed");
            need(bdef == gCheck->user, "the user's brush is not the brush again");
            // The soft eraser's rounded tip fades across its edge: along the pen row, from the
            // middle of the crossing outward, the paint taken falls from nine tenths of the
            // middle's to a tenth over many pixels (some 16 for its radius of 25), not two.
            const int middle = before - after;
            // -1 means that the level was not reached within 28 pixels. If the paint never falls
            // to a tenth, to stays -1 and the difference below comes out negative or 0, so the
            // step fails as it should.
            int from[2] = {-1, -1}, to[2] = {-1, -1};
            for (int side = 0; side < 2; ++side)
                for (int d = 1; d <= 28; ++d) {
                    // Side 0 looks to the right, side 1 to the left. With 300 taken in the middle,
                    // from is the first distance where less than 270 was taken and to the first
                    // where less than 30 was.
                    const int taken = before - darkness(doc, column + (side ? -d : d), kPenRow);
                    if (from[side] < 0 && taken * 10 < middle * 9) from[side] = d;
                    if (to[side] < 0 && taken * 10 < middle) to[side] = d;
                }
            std::snprintf(text, sizeof text,
                          "stroke check: the soft eraser's edge falls over %d pixels on the right, %d on the left",
                          to[0] - from[0], to[1] - from[1]);
            check_say(text);
            need(middle > 0 && to[0] - from[0] >= 8 && to[1] - from[1] >= 8,
                 "the soft eraser leaves a hard edge across the stroke");
            break;
        }
        case kEraserSize: {
            const BrushDefinition* e = BrushSubstitution::instance()->getSubstitution();
            std::snprintf(text, sizeof text, "stroke check: the eraser's brush is %.1f pixels across, the user's %.1f",
                          e ? 2.0 * e->radius : 0.0, 2.0 * bdef.radius);
            check_say(text);
            // The field was given the width, 80, and the brush stores the radius, 40. Without a
            // lent brush e is null, and the test in front turns that into a failure.
            need(e && std::fabs(e->radius - 40.0f) < 0.2f, "the eraser's brush is not 80 pixels across");
            need(bdef == gCheck->user, "the user's brush changed");
            break;
        }
        case kEraseWide: {
            if (!gCheck->eraser_painted) set_brush_colors(gCheck->colour, back_rgb_color);
            // The columns of the pen stroke's row, from its start on, that lost some of their
            // paint (a twentieth; the soft tip takes less and less toward its rim): the stroke's
            // left end to about 40 pixels past the eraser's centre.
            const int reference = darkness(doc, kWideColumn + 75, kPenRow);
            int erased = 0;
            // Looks at columns 65 to 165. At a reference of 600 a column counts from 569 down. A
            // rim at 140 gives 76 columns, and the range of 55 to 95 below allows for a fading
            // edge and for grain.
            for (int x = kPenLeft + 5; x <= kWideColumn + 65; ++x) erased += darkness(doc, x, kPenRow) * 20 < reference * 19;
            std::snprintf(text, sizeof text, "stroke check: the wide eraser stroke took the paint from %d columns", erased);
            check_say(text);
            need(erased >= 55 && erased <= 95, "the wide eraser stroke did not erase about 80 pixels wide");
            const std::string shown = check_bar_field_text(kEraserPage, "Brush Size");
            check_say("stroke check: the eraser's Size field shows " + shown);
            // The field is read after the stroke, since returning the user's brush when the stroke
            // ends could also have put the user's size into the field.
            need(shown == "80.0", "the eraser's Size field does not show its brush's size after its stroke");
            need(bdef == gCheck->user, "the user's brush is not the brush after the wide eraser stroke");
            break;
        }
        case kEraserAgain: {
            const BrushDefinition* e = BrushSubstitution::instance()->getSubstitution();
            need(CToolSelector::CurrentTool() == 28, "the eraser is not current");
            // The user's brush was in use and changed its size since the eraser was last chosen;
            // the eraser's 80 pixels have to come back all the same.
            need(e && std::fabs(e->radius - 40.0f) < 0.2f, "the soft eraser did not keep its 80 pixels");
            break;
        }
        case kResetEraser: {
            const BrushDefinition* e = BrushSubstitution::instance()->getSubstitution();
            const std::string shown = check_bar_field_text(kEraserPage, "Brush Size");
            std::snprintf(text, sizeof text, "stroke check: after Reset the eraser is %.1f pixels across, its Size field shows %s",
                          e ? 2.0 * e->radius : 0.0, shown.c_str());
            check_say(text);
            need(CToolSelector::CurrentTool() == 28, "the eraser is not current");
            // Size and tip are both compared, as a Reset that only brought the size back would
            // leave a changed tip unnoticed.
            need(e && std::fabs(e->radius - kSoftEraserRadius) < 0.2f && e->profile == kRoundedTip,
                 "Reset did not give the shipped soft eraser back");
            need(shown == "50.0", "the eraser's Size field does not show the shipped size");
            need(bdef == gCheck->user, "the user's brush changed");
            break;
        }
        case kEraseSoftRound: {
            if (!gCheck->eraser_painted) set_brush_colors(gCheck->colour, back_rgb_color);
            const int after = darkness(doc, kSoftRoundColumn, kPenRow);
            std::snprintf(text, sizeof text, "stroke check: the soft round tip erased: darkness %d where it crossed, %d before",
                          after, gCheck->before_soft_round);
            check_say(text);
            // The darkness before has to be above 60, so that there was paint to take; the
            // proportion alone says little on nearly bare paper.
            need(gCheck->before_soft_round > 60 && took_paint(after, gCheck->before_soft_round),
                 "the eraser with the soft round tip did not erase");
            break;
        }
        case kStampTool: {
            const BrushDefinition* e = BrushSubstitution::instance()->getSubstitution();
            std::snprintf(text, sizeof text, "stroke check: the rubber stamp lends %.1f pixels across, tip %d; its pop-up shows item %d",
                          e ? 2.0 * e->radius : 0.0, e ? int(e->profile) : 0, check_bar_popup_item(kStampPage, "Clone Tool"));
            check_say(text);
            need(CToolSelector::CurrentTool() == 27, "the rubber stamp is not current");
            need(alerts_told().empty(), "choosing the rubber stamp told an alert: " + alerts_told());
            need(e && std::fabs(e->radius - kSoftStampRadius) < 0.2f && e->profile == kRoundedTip,
                 "the rubber stamp does not lend its shipped soft brush");
            // The pop-up's items count from 0: Rubber Stamp is 0 and Cloner is 1.
            need(check_bar_popup_item(kStampPage, "Clone Tool") == 0, "the rubber stamp's pop-up does not show Rubber Stamp");
            need(bdef == gCheck->user, "the user's brush changed");
            check_say("stroke check: the rubber stamp's page shows " + fields_of(kStampPage));
            need(shows_field(kStampPage, "Brush Size") && !shows_field(kStampPage, "Brush Resaturation"),
                 "the rubber stamp's page does not show its cloning brush's controls");
            break;
        }
        case kClonerChosen:
            need(CToolSelector::CurrentTool() == 26, "the cloner is not current");
            need(check_bar_popup_item(kClonerPage, "Clone Tool") == 1, "the cloner's pop-up does not show Cloner");
            // Here the cloner is expected to lend nothing, unlike the rubber stamp, so the
            // substitute has to be gone once the cloner is current.
            need(BrushSubstitution::instance()->getSubstitution() == nullptr, "the rubber stamp's brush is still lent");
            break;
        case kStampChosen:
            need(CToolSelector::CurrentTool() == 27, "the rubber stamp is not current");
            need(check_bar_popup_item(kStampPage, "Clone Tool") == 0, "the rubber stamp's pop-up does not show Rubber Stamp");
            break;
        case kHardMode:
        case kSoftMode: {
            const bool hard = step == kHardMode;
            const BrushDefinition* e = BrushSubstitution::instance()->getSubstitution();
            // The cast gives null if another tool is current. The conditions below test for that
            // first, so a wrong tool is reported and does not stop the program.
            const auto* eraser = dynamic_cast<CEraserTool*>(CToolSelector::GetCurrentTool());
            std::snprintf(text, sizeof text, "stroke check: the eraser's mode is %s, its brush %d is %.1f pixels across",
                          bool(CEraserTool::sHardMode) ? "hard" : "soft", eraser ? eraser->substituteId() : 0,
                          e ? 2.0 * e->radius : 0.0);
            check_say(text);
            need(bool(CEraserTool::sHardMode) == hard, "the eraser's mode source did not follow the click");
            if (hard) need(alerts_told().empty(), "choosing the hard eraser told an alert: " + alerts_told());
            need(eraser && eraser->substituteId() == (hard ? kEraserHard : kEraserSoft), "the eraser lends the other mode's brush");
            // The two modes have brushes of their own: the 80 pixels typed for the soft one must
            // not show in the hard one, and must still be there on coming back to soft.
            need(e && std::fabs(e->radius - (hard ? 15.0f : 40.0f)) < 0.2f,
                 hard ? "the hard eraser is not 30 pixels across" : "the soft eraser did not keep its 80 pixels");
            need(e && e->profile == (hard ? kPencilTip : kRoundedTip), "the eraser's brush has the other mode's tip");
            need(check_bar_button_on(kEraserPage, hard ? "Hard" : "Soft"), "the property bar does not show the mode chosen");
            need(bdef == gCheck->user, "the user's brush changed");
            break;
        }
        case kEraseHard: {
            if (!gCheck->eraser_painted) set_brush_colors(gCheck->colour, back_rgb_color);
            int erased = 0;
            // A column counts only if it had a darkness above 60 before and lost more than a fifth
            // of it, so gaps in the grain are not taken for erased paint. About 30 columns are
            // expected, and 18 to 42 pass.
            for (int i = 0; i < int(gCheck->before_hard.size()); ++i)
                erased += gCheck->before_hard[i] > 60 && took_paint(darkness(doc, kHardColumn - 35 + i, kPenRow), gCheck->before_hard[i]);
            std::snprintf(text, sizeof text, "stroke check: the hard eraser stroke took the paint from %d columns", erased);
            check_say(text);
            need(erased >= 18 && erased <= 42, "the hard eraser stroke did not erase about 30 pixels wide");
            need(bdef == gCheck->user, "the user's brush is not the brush after the hard eraser stroke");
            break;
        }
        case kBrushAgain:
            need(CToolSelector::CurrentTool() == 1, "the brush is not current");
            need(bdef == gCheck->user, "the user's brush is not the brush");
            // Choosing the brush has to drop the substitute altogether, which is more than the
            // inactive state between two eraser strokes.
            need(BrushSubstitution::instance()->getSubstitution() == nullptr, "a substitute is still set");
            {
                char size[32];
                // Written with one decimal, as the field shows it, so that the texts can be
                // compared: a radius of 10 gives "20.0".
                std::snprintf(size, sizeof size, "%.1f", 2.0 * gCheck->user.radius);
                const std::string shown = check_bar_field_text(kBrushPage, "Brush Size");
                check_say("stroke check: the brush's Size field shows " + shown);
                need(shown == size, "the brush's Size field does not show the user's brush's size");
            }
            break;
        case kRecordStroke:
            std::snprintf(text, sizeof text, "stroke check: the recorded stroke holds %d points", int(nstroke));
            check_say(text);
            // Recording has to have switched itself off after the one stroke; were it still on,
            // the next stroke would be captured as well.
            need(nstroke > 3 && !stroke_record, "no stroke was captured");
            break;
        case kPlaybackOn: need(stroke_playback, "playback is not on"); break;
        case kStamp:
            // The stroke is 40 pixels long, centred on the click.
            need(painted_in(doc, box(kStampRow - 4, kStampA - 18, kStampRow + 8, kStampA + 18)) > 40,
                 "nothing was stamped at the first click");
            need(painted_in(doc, box(kStampRow - 4, kStampB - 18, kStampRow + 8, kStampB + 18)) > 40,
                 "nothing was stamped at the second click");
            need(painted_in(doc, box(kStampRow - 4, kStampA + 30, kStampRow + 8, kStampB - 30)) == 0,
                 "paint lies between the clicks");
            need(on_screen(kStampB, kStampRow + 2) || on_screen(kStampB, kStampRow), "the stamp is not on the screen");
            break;
        case kAuto: {
            const int inside = painted_in(doc, kAutoArea);
            // A stroke placed at the selection's right edge reaches about 30 pixels past it (the
            // recorded stroke's half length and the brush): further right, only a lost selection
            // paints.
            const int beyond = painted_in(doc, box(kAutoArea.top, kAutoArea.right + 50, kAutoArea.bottom, kAutoArea.right + 120));
            // The rightmost painted column of the selection's rows tells a lost selection from
            // a stroke's end reaching past it.
            int reach = -1;
            // The inner loop comes from column 280 leftward and stops at the farthest paint known
            // so far, so reach only ever grows. It stays -1 if the rows hold no paint at all.
            for (int y = kAutoArea.top; y < kAutoArea.bottom; ++y)
                for (int x = kAutoArea.right + 120; x > reach; --x)
                    if (painted(doc, x, y)) reach = x;
            std::snprintf(text, sizeof text,
                          "stroke check: auto-playback painted %d pixels in the selection, %d beyond, reaching column %d",
                          inside, beyond, reach);
            check_say(text);
            // A quarter of the area's 6000 pixels, more than a few single strokes would cover.
            need(inside > 1500, "auto-playback painted too little in the selection");
            need(beyond == 0, "auto-playback painted beyond the selection");
            break;
        }
        case kPlaybackOff: need(!stroke_playback, "playback is still on"); break;
        case kStrokeSelectionDeclined: {
            // The answers were last made fresh at kStampTool's or kHardMode's turn, whichever came
            // last before this step, so older questions may still be listed; only the last one is
            // judged.
            const auto& asked = gCheck->answers->asked();
            const bool build_asked = !asked.empty() && asked.back().kind == AskKind::Alert &&
                                     asked.back().title == "caution alert 3";
            const int top = painted_in(doc, box(kOutline.top - 3, kOutline.left + 10, kOutline.top + 3, kOutline.right - 10));
            std::snprintf(text, sizeof text, "stroke check: the build was %sasked; the outline's top painted %d pixels",
                          build_asked ? "" : "not ", top);
            check_say(text);
            need(build_asked, "Stroke Selection did not ask to build the brush");
            need(top == 0, "Stroke Selection painted after Cancel");
            // After Cancel the definition must still count as changed. The next step depends on
            // it, since otherwise no question would come up for its first button to answer.
            need(pdef_modified(), "the brush was built after Cancel");
            break;
        }
        case kStrokeSelection: {
            need(!pdef_modified(), "the brush was not built");
            const int top = painted_in(doc, box(kOutline.top - 3, kOutline.left + 10, kOutline.top + 3, kOutline.right - 10));
            const int left = painted_in(doc, box(kOutline.top + 10, kOutline.left - 3, kOutline.bottom - 10, kOutline.left + 3));
            // Set in by 15 on all sides. The brush's radius is 11 by now, so paint along the edge
            // at 220 reaches about 231 and stays clear of the first row and column looked at, 235.
            const int middle = painted_in(doc, box(kOutline.top + 15, kOutline.left + 15, kOutline.bottom - 15, kOutline.right - 15));
            std::snprintf(text, sizeof text, "stroke check: the outline painted %d pixels along the top, %d along the left, %d inside",
                          top, left, middle);
            check_say(text);
            need(top > 200 && left > 100, "the ants' line is not painted");
            need(middle == 0, "the inside is painted");
            need(path_count(doc) == gCheck->paths_before, "the document's paths changed");
            // Two pixels outside the selection's edge: the paint, where the ants moving along the
            // edge itself show white as often as black.
            need(on_screen((kOutline.left + kOutline.right) / 2, kOutline.top - 2), "the outline is not on the screen");
            break;
        }
        case kSizeDrag: {
            const std::string shown = check_bar_field_text(kBrushPage, "Brush Size");
            std::snprintf(text, sizeof text, "stroke check: the brush is %.1f pixels across; its Size field shows %s",
                          2.0 * bdef.radius, shown.c_str());
            check_say(text);
            need(std::fabs(bdef.radius - 30.0f) < 0.6f, "the brush is not 60 pixels across");
            need(shown == "60.0", "the Size field does not show 60.0");
            // The 1000 pixels around the drag's path have to be just as they were, whatever
            // earlier steps had painted there.
            need(pixels_in(doc, kUnderSizeDrag) == gCheck->under_drag, "the drag painted");
            break;
        }
        default: break;
    }
    return out;
}

void finish() {
    // The first document is painted too: quitting asks nothing about it either.
    if (gCheck->first) gCheck->first->changed = false;
    check_finish(*gCheck, "stroke");
}

const CheckSteps kSteps{"stroke", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_stroke_check(const std::string& folder) {
    // Static, so that it outlives this call: at_wait goes on using it from the main loop. gCheck
    // is set before check_begin because at_wait follows it without a test.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before the start and while steps are still to come, so a check that stopped halfway
// without a failure does not count as passed.
bool stroke_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
