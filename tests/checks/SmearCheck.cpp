/*
 * Plays blender and brush strokes on a new document and judges them by the pixels on the canvas
 * and in a screen grab. For a step number, run carries out the action and unseen measures the
 * result; kSteps hands both, with the sentences of kSaid, to check_steps_wait at the main loop's
 * waits. The order matters: the first strokes need the stripes, the undo steps need the stroke
 * just before them, and the rake's undo needs the pixels run saved. Strokes lie at fixed fractions
 * of the canvas, most on a row of their own, so that one result does not disturb another.
 */
#include "tests/checks/SmearCheck.h"

#include <algorithm>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "tests/checks/CheckSupport.h"
#include "brushes/library/BrushPaths.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/wet/WaterColorLayer.h"
#include "document/canvas/Canvas.h"
#include "platform/core/PascalStrings.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TabletInjection.h"

namespace {

// The values index kSaid and pick the cases in run and unseen, so a new step needs its place in
// all three.
enum {
    kNew,
    kStripes,
    kWater,
    kUndoWater,
    kHard,
    kBand,  // one step for each shipped blender, in kBandBlenders' order
    // kBand is 5, so steps 5 to 10 are the six blenders and this one is 11. A further blender
    // needs the 6 raised, a name, a sentence and a case in both switches.
    kUndoBand = kBand + 6,
    kPaper,
    kUndoPaper,
    kRake,
    kUndoRake,
    kBristleClick,
    kWash,
    kStepCount
};
// One sentence for each step, in the enum's order. Neighbouring literals join into one, so a lost
// comma would shift every later sentence by a step.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "red and blue stripes lie over the upper part of the canvas",
    "Blenders > Just Add Water dragged the stripes along its stroke",
    "Edit > Undo gave the stripes back",
    "Blenders > Hard Blender dragged the stripes along its stroke",
#define ACROSS_THE_BAND(name)                                                                     \
    "Blenders > " name " dragged from the paper across a band of paint moved and mixed the band's " \
                       "paint, wiping no paper through it"
    ACROSS_THE_BAND("Just Add Water"),
    ACROSS_THE_BAND("Grainy Water"),
    ACROSS_THE_BAND("Hard Blender"),
    ACROSS_THE_BAND("Grainy Hard Blender"),
    ACROSS_THE_BAND("Round Blender"),
    ACROSS_THE_BAND("Flat Blender"),
#undef ACROSS_THE_BAND
    "Edit > Undo gave the band back",
    "Blenders > Hard Blender stroked on bare paper laid no grey",
    "Edit > Undo took the blender's stroke away",
    "Basics > Bristle Rake laid separate bristle lines on the paper",
    "Edit > Undo took the bristle lines away",
    "a single click with Oils and Acrylics > Round Camel Oil, a bristle brush, left paint where it "
    "fell",
    "Watercolour > Wash Round, a computed watercolour brush, laid its dye along its stroke",
};

// Red, green and blue from the high byte down. The red channel is 0xC0 in one stripe and 0x20 in
// the other, 192 against 32, which gives the swing of 160 that check_drag compares with.
constexpr UInt32 kRed = 0x00C02020, kBlue = 0x002040C0, kWhite = 0x00FFFFFF;
constexpr int kStripe = 8;
constexpr double kStripesEnd = 0.6, kWaterRow = 0.2, kHardRow = 0.45, kRakeRow = 0.8, kLowRow = 0.93;
constexpr double kClickColumn = 0.12;
// The band of paint a blender is dragged across, on the paper below the stripes: its columns
// and, about the stroke's row, its rows; a Hard Blender's stroke on bare paper below it.
constexpr double kBandRow = 0.66, kBandColumn = 0.45, kPaperRow = 0.74;
// In pixels, not fractions: the band is 60 columns wide and, with 30 rows on either side of its
// middle row, 61 rows high.
constexpr int kBandWidth = 60, kBandHalfHeight = 30;
// Every shipped blender that lays no colour of its own (Smeary Well loads the main colour into
// its well), the library maker's among them, is dragged across the band in turn.
const char* const kBandBlenders[kUndoBand - kBand] = {"Just Add Water", "Grainy Water", "Hard Blender",
                                                      "Grainy Hard Blender", "Round Blender", "Flat Blender"};

// Derives from CheckProgress so that the shared helpers take it directly. before_rake holds the
// pixels across the rake's row from before the stroke, for the undo step to compare with.
struct Check : CheckProgress {
    std::vector<UInt32> before_rake;
};
Check* gCheck = nullptr;

void pick(const std::string& title, const std::string& item) {
    check_pick(*gCheck, "smear", title, item);
}

// A shipped variant chosen from the shipped library, as the brush selector chooses it.
void choose(const char* category, const char* variant) {
    check_choose(*gCheck, "smear", category, variant);
}

int rows(canvas* doc, double f) { return check_row(doc, f); }
int cols(canvas* doc, double f) { return check_column(doc, f); }
// Columns 0 to 7 are red, 8 to 15 blue, 16 to 23 red again. Painting and judging both use this, so
// they cannot disagree about a column.
UInt32 stripe_at(int x) { return (x / kStripe) % 2 ? kBlue : kRed; }

// Writes the pixels straight to the canvas, not through a brush, so the document has to be marked
// changed and invalidated by hand for the screen to follow.
void lay_stripes(canvas* doc) {
    std::vector<UInt32> row(doc->width);
    for (int x = 0; x < doc->width; ++x) row[x] = stripe_at(x);
    for (int y = 0; y < rows(doc, kStripesEnd); ++y) RIP_pb_put(doc->pd, short(y), 0, doc->width, row.data());
    doc->changed = true;
    doc->Invalidate();
}

// The band laid over the paper, or the paper put back; the paper about it put back as well,
// where the last blender carried the band's paint.
void lay_band(canvas* doc, UInt32 colour) {
    std::vector<UInt32> row(kBandWidth, colour);
    // The paper is cleared from left of the stroke's start at 0.2 to 100 pixels past the band, or
    // to the canvas edge. The stroke ends 60 pixels past the band, which leaves 40 for the brush's
    // width.
    const int left = cols(doc, 0.15), right = std::min<int>(doc->width, cols(doc, kBandColumn) + kBandWidth + 100);
    std::vector<UInt32> paper(size_t(std::max(right - left, 0)), kWhite);
    for (int y = rows(doc, kBandRow) - kBandHalfHeight; y <= rows(doc, kBandRow) + kBandHalfHeight;
         ++y) {
        // Paper first, band over it, in every row. Called with white, the same two writes wipe the
        // band away.
        RIP_pb_put(doc->pd, short(y), short(left), short(paper.size()), paper.data());
        RIP_pb_put(doc->pd, short(y), short(cols(doc, kBandColumn)), kBandWidth, row.data());
    }
    doc->changed = true;
    doc->Invalidate();
}

// The rows across the rake's stroke in the middle of its length, on the canvas.
std::vector<UInt32> rake_column(canvas* doc) {
    // 81 pixels down the middle column of the stroke, with the top byte cleared so that they
    // compare with kWhite.
    std::vector<UInt32> out;
    for (int y = rows(doc, kRakeRow) - 40; y <= rows(doc, kRakeRow) + 40; ++y)
        out.push_back(check_canvas_pixel(doc, cols(doc, 0.5), y) & 0x00FFFFFF);
    return out;
}

void run(canvas* doc, int step) {
    switch (step) {
        case kNew: pick("File", "New..."); break;
        case kStripes:
        {
            lay_stripes(doc);
            // A pen the program meets for the first time takes its end's own brush: the pen
            // comes near and goes before the brushes are chosen.
            PenDevice pen;
            pen.systemId = 32;
            pen.capabilities = kPenHasPressure;
            InjectPenProximity(pen, true);
            InjectPenProximity(pen, false);
            break;
        }
        case kWater:
            choose("Blenders", "Just Add Water");
            check_pen_stroke(doc, cols(doc, 0.2), cols(doc, 0.8), rows(doc, kWaterRow));
            break;
        case kUndoWater:
        case kUndoRake: pick("Edit", "Undo Brush Stroke"); break;
        case kHard:
            choose("Blenders", "Hard Blender");
            check_pen_stroke(doc, cols(doc, 0.2), cols(doc, 0.8), rows(doc, kHardRow));
            break;
        case kBand:
        case kBand + 1:
        case kBand + 2:
        case kBand + 3:
        case kBand + 4:
        case kBand + 5:
            // The band is laid anew for each blender, since the strokes before it are not undone
            // and would otherwise be measured again.
            lay_band(doc, kBlue);
            choose("Blenders", kBandBlenders[step - kBand]);
            // The stroke starts on the paper, crosses the band and ends 60 pixels beyond it. A
            // blender that carries paper along would show it inside the band, and carried paint
            // shows past the end.
            check_pen_stroke(doc, cols(doc, 0.2), cols(doc, kBandColumn) + kBandWidth + 60,
                             rows(doc, kBandRow));
            break;
        case kUndoBand:
        case kUndoPaper:
            // Takes back the last stroke alone. After the blenders that leaves the band as
            // lay_band put it down just before the stroke.
            pick("Edit", "Undo Brush Stroke");
            break;
        case kPaper:
            lay_band(doc, kWhite);
            choose("Blenders", "Hard Blender");
            check_pen_stroke(doc, cols(doc, 0.2), cols(doc, 0.8), rows(doc, kPaperRow));
            break;
        case kRake:
            // Has to be read before the stroke is played, as the undo step compares with it.
            gCheck->before_rake = rake_column(doc);
            choose("Basics", "Bristle Rake");
            check_pen_stroke(doc, cols(doc, 0.2), cols(doc, 0.8), rows(doc, kRakeRow));
            break;
        case kBristleClick: {
            choose("Oils and Acrylics", "Round Camel Oil");
            // Down and up come at the same point with no move between them, so the brush has to
            // leave its paint from the click alone.
            const Point g = check_global_point(doc, cols(doc, kClickColumn), rows(doc, kLowRow));
            InjectMouse(kEventMouseDown, g.h, g.v);
            InjectMouse(kEventMouseUp, g.h, g.v);
            break;
        }
        case kWash:
            choose("Watercolour", "Wash Round");
            check_pen_stroke(doc, cols(doc, 0.3), cols(doc, 0.8), rows(doc, kLowRow));
            break;
        default: break;
    }
}

// Runs of painted values along a line, with paper between them.
int lines_in(const std::vector<UInt32>& values) {
    // Counts the steps from paper to paint: white, blue, blue, white, red gives 2. A run touching
    // the first value counts, and neighbouring colours without white between them are one run.
    int n = 0;
    bool in = false;
    for (UInt32 v : values) {
        const bool painted = v != kWhite;
        if (painted && !in) ++n;
        in = painted;
    }
    return n;
}

// Grabs the screen, saves the picture if that worked and measures the step's result; each finding
// goes through need into out, which is returned.
std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    auto shown = [&](int x, int y) { return check_shown_pixel(screen, doc, x, y, kWhite); };
    auto canvas_rgb = [&](int x, int y) { return check_canvas_pixel(doc, x, y) & 0x00FFFFFF; };
    need(grabbed, "no screen grab");
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    // Along the middle of a stroke over the stripes: how many of its pixels left their stripe's
    // colour, and how far the red channel still swings, on the canvas and on the screen.
    auto dragged = [&](double row, bool on_screen, int* left) {
        // Looks at columns 0.35 to 0.75 of a stroke from 0.2 to 0.8, clear of its ends. With 360
        // of 400 pixels off their stripe's colour, left becomes 90; the result is the highest red
        // less the lowest.
        const int y = rows(doc, row);
        int lo = 255, hi = 0, changed = 0, n = 0;
        for (int x = cols(doc, 0.35); x < cols(doc, 0.75); ++x, ++n) {
            const UInt32 p = on_screen ? shown(x, y) : canvas_rgb(x, y);
            changed += p != stripe_at(x);
            lo = std::min(lo, int((p >> 16) & 0xFF));
            hi = std::max(hi, int((p >> 16) & 0xFF));
        }
        *left = n ? changed * 100 / n : 0;
        return hi - lo;
    };
    auto check_drag = [&](double row) {
        int canvas_left = 0, screen_left = 0;
        const int swing = dragged(row, false, &canvas_left), screen_swing = dragged(row, true, &screen_left);
        check_say("  " + std::to_string(canvas_left) + "% of the stroke's middle left its stripe; red swings by " +
                  std::to_string(swing) + " (the stripes by 160), on the screen by " + std::to_string(screen_swing));
        // Both halves are needed: stripes merely swapped would change every pixel and still swing
        // by 160, while blended ones move toward one colour. The screen is allowed a little more
        // swing than the canvas.
        need(canvas_left > 80 && swing < 100, "the stripes dragged on the canvas");
        need(screen_left > 80 && screen_swing < 120, "the dragged stripes on the screen");
        // Column 0.1 lies left of the stroke's start and must still have its own colour, so a
        // change to the whole row does not pass for a drag.
        need(canvas_rgb(cols(doc, 0.1), rows(doc, row)) == stripe_at(cols(doc, 0.1)), "the stripes before the stroke");
    };
    switch (step) {
        case kStripes: {
            // Of 64 pixels in a row above the strokes at least 49 must match, which leaves room
            // for differences between screen and canvas.
            int match = 0;
            for (int x = 0; x < 64; ++x) match += shown(cols(doc, 0.3) + x, rows(doc, 0.1)) == stripe_at(cols(doc, 0.3) + x);
            need(match > 48, "the stripes on the screen");
            break;
        }
        case kWater: check_drag(kWaterRow); break;
        case kUndoWater: {
            // Undo is held to more than the drag: every column of the measured stretch must have
            // its exact stripe colour again.
            int back = 0;
            for (int x = cols(doc, 0.35); x < cols(doc, 0.75); ++x)
                back += canvas_rgb(x, rows(doc, kWaterRow)) == stripe_at(x);
            need(back == cols(doc, 0.75) - cols(doc, 0.35), "the stripes back");
            break;
        }
        case kHard: check_drag(kHardRow); break;
        case kBand:
        case kBand + 1:
        case kBand + 2:
        case kBand + 3:
        case kBand + 4:
        case kBand + 5: {
            // Along the stroke's middle the band's far half keeps paint, nearer its blue than the
            // paper's white, and the paint moved on past the band's end.
            const int y0 = rows(doc, kBandRow), x0 = cols(doc, kBandColumn), x1 = x0 + kBandWidth;
            // The band's red is 32 and the paper's 255, so 0x90, or 144, is about half way: above
            // it a pixel is nearer paper. The far half is 9 rows by 30 columns, and a single such
            // pixel fails.
            int wiped = 0, moved = 0;
            for (int y = y0 - 4; y <= y0 + 4; ++y) {
                for (int x = x0 + kBandWidth / 2; x < x1; ++x)
                    wiped += ((canvas_rgb(x, y) >> 16) & 0xFF) > 0x90;
                for (int x = x1; x < x1 + 20; ++x)
                    moved += ((canvas_rgb(x, y) >> 16) & 0xFF) < 0xE0;
            }
            check_say("  " + std::to_string(wiped) +
                      " pixels of the band's far half wiped toward the paper, " +
                      std::to_string(moved) + " past its end painted");
            need(wiped == 0, "paper wiped through the band");
            // The 20 columns past the band give 180 pixels over the 9 rows, of which at least 21
            // must be darker than paper, with red below 224.
            need(moved > 20, "the band's paint moved past its end");
            break;
        }
        case kUndoBand:
            // Two pixels inside the band's far edge, where the stroke had already crossed nearly
            // all of it, the exact blue must be back.
            need(canvas_rgb(cols(doc, kBandColumn) + kBandWidth - 2, rows(doc, kBandRow)) == kBlue,
                 "the band back");
            break;
        case kPaper: {
            // The variant's 3 % tint laid once, not built up along the stroke into grey.
            int darkest = 255;
            for (int y = rows(doc, kPaperRow) - 16; y <= rows(doc, kPaperRow) + 16; ++y)
                for (int x = cols(doc, 0.15); x < cols(doc, 0.85); ++x) {
                    const UInt32 p = canvas_rgb(x, y);
                    darkest = std::min(
                        {darkest, int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)});
                }
            check_say("  the darkest channel along the Hard Blender's stroke on the paper is " +
                      std::to_string(darkest));
            // One layer of a 3 % black tint leaves about 247 of 255 and passes; four laid over
            // each other leave about 226 and fail.
            need(darkest >= 230, "grey on the paper");
            break;
        }
        case kRake: {
            const int on_canvas = lines_in(rake_column(doc));
            std::vector<UInt32> screen_column;
            for (int y = rows(doc, kRakeRow) - 40; y <= rows(doc, kRakeRow) + 40; ++y)
                screen_column.push_back(shown(cols(doc, 0.5), y));
            const int on_screen = lines_in(screen_column);
            check_say("  bristle lines across the stroke: " + std::to_string(on_canvas) + " on the canvas, " +
                      std::to_string(on_screen) + " on the screen");
            // Lines are counted over 81 rows, and the screen may show one fewer than the canvas
            // must hold.
            need(on_canvas >= 5, "the bristle lines");
            need(on_screen >= 4, "the bristle lines on the screen");
            break;
        }
        case kUndoRake: need(rake_column(doc) == gCheck->before_rake, "the paper back"); break;
        case kBristleClick: {
            // The square around the click has 13 by 13 pixels, 169 in all, of which at least 21
            // must be painted. Its column, 0.12, lies left of where the wash on the same row
            // starts.
            const int x0 = cols(doc, kClickColumn), y0 = rows(doc, kLowRow);
            int painted = 0, shown_painted = 0;
            for (int y = y0 - 6; y <= y0 + 6; ++y)
                for (int x = x0 - 6; x <= x0 + 6; ++x) {
                    painted += canvas_rgb(x, y) != kWhite;
                    shown_painted += shown(x, y) != kWhite;
                }
            check_say("  the click painted " + std::to_string(painted) + " pixels around it, " +
                      std::to_string(shown_painted) + " on the screen");
            need(painted > 20, "paint where the click fell");
            need(shown_painted > 20, "the click's paint on the screen");
            break;
        }
        case kWash: {
            // The dye is looked for in the floating layer, not in the canvas pixels. If nothing
            // floats, or something of another kind does, the cast gives null, no point counts as
            // dyed and the missing layer is reported below.
            auto* w = dynamic_cast<water_color_layer*>(doc->floating_picture);
            const int y = rows(doc, kLowRow);
            int dyed = 0, shown_dyed = 0, n = 0;
            for (int x = cols(doc, 0.4); x < cols(doc, 0.7); x += 4, ++n) {
                UInt32 a = 0;
                // The layer has its own origin: with origin_h at 100, canvas column 340 is read at
                // column 240 of the layer.
                if (w) RIP_pb_get(w->fd, short(y - w->origin_v), short(x - w->origin_h), 1, &a);
                dyed += a != 0;
                shown_dyed += shown(x, y) != kWhite;
            }
            check_say("  " + std::to_string(dyed) + " of " + std::to_string(n) + " points along the wash hold dye, " +
                      std::to_string(shown_dyed) + " show it");
            need(w != nullptr, "a watercolour layer");
            need(dyed == n, "the dye along the stroke");
            // Nine tenths of the points in whole numbers: of 50 points 45 must show on the screen,
            // while the layer itself must hold dye at all of them.
            need(shown_dyed * 10 >= n * 9, "the dye on the screen");
            break;
        }
        default: break;
    }
    return out;
}

void finish() {
    check_finish(*gCheck, "smear");
}

// The step count here and the length of kSaid come from the same enumerator, so the sentences and
// the steps end together.
const CheckSteps kSteps{"smear", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_smear_check(const std::string& folder) {
    // Static, because at_wait goes on using it through gCheck after this function has returned.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Asks for the last step too, so a run that is still going or stopped early does not count as
// passed; before the start gCheck is null and the answer is false.
bool smear_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
