/*
 * Builds a small nozzle of coloured cells, paints with the image hose and judges the result from
 * the document's pixels. The main loop's waits reach the shared step runner through at_wait; the
 * kSteps table gives it run to start a step and unseen to say what is lacking. The steps build on
 * each other: the nozzle made early on serves the later strokes, one step miscounts its cells on
 * purpose, and a later one puts the count right again. The nozzle picture belongs to the Check and
 * is given up in finish.
 */
#include "tests/checks/ImageHoseCheck.h"

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"
#include "brushes/engine/ImageHoseState.h"
#include "brushes/library/BrushPaths.h"
#include "brushes/library/CurrentBrush.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "document/view/DrawPicture.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/core/PascalStrings.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TabletInjection.h"

namespace {

// The order matters beyond the matching lines in kSaid: kAlert leaves the hose with a wrong cell
// count, which kRankPressure corrects before kRankStroke paints.
enum { kNew, kNozzle, kStroke, kUndo, kAlert, kHoseSection, kRankPressure, kRankStroke, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "four cells painted into the document became the image hose's nozzle",
    "Basics > Image Hose laid the nozzle's cells turned along a diagonal stroke",
    "Edit > Undo took the cells away",
    "a nozzle counting more cells than it holds brought up its alert",
    "the Image Hose section is shown and open",
    "Pressure chosen in the Rank 1 pop-up is the hose's first rank expression",
    "the next pen stroke lays the first cell where the pressure is light and the last where it is full",
};

// Together the cells make a strip 4 × 48 = 192 pixels wide and 36 high, its top left corner at row
// 10, column 10.
constexpr int kCells = 4, kCellWidth = 48, kCellHeight = 36, kCellTop = 10, kCellLeft = 10;
// The top byte is zero in all of these, so a pixel must have its own top byte masked off before it
// is compared with them.
constexpr UInt32 kPaper = 0x00FFFFFF, kDark = 0x00202020;
const UInt32 kCellColours[kCells] = {0x00E02020, 0x0020A040, 0x002040E0, 0x00F0A000};
// The stroke, in fractions of the picture's width and height.
constexpr double kX0 = 0.15, kY0 = 0.4, kX1 = 0.85, kY1 = 0.9;
// The pressure stroke's row, above the diagonal one, and the Image Hose section's rank pop-up.
constexpr double kRankY = 0.22;
constexpr short kHoseSectionIndex = 28, kRank1Popup = 2, kPressureExpression = 4;

// The nozzle is null until make_nozzle has run, and again after finish.
struct Check : CheckProgress {
    layer* nozzle = nullptr;
};
Check* gCheck = nullptr;

// Marks the whole check as failed but does not stop the step under way.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("image hose check: " + why);
}

// Positions are fractions so that they suit a document of whatever size; the result is cut down,
// so 0.5 of a width of 801 is 400.
int px(canvas* doc, double f) { return int(doc->width * f); }
int py(canvas* doc, double f) { return int(doc->height * f); }

// Lays out a nozzle of a single rank. The count is a parameter so that the alert step can claim
// more cells than the picture holds.
NozzleGeometry geometry(SInt16 rank_items) {
    NozzleGeometry g;
    g.item_width = kCellWidth;
    g.item_height = kCellHeight;
    g.index_rank = 1;
    g.rank_items[0] = rank_items;
    return g;
}

// Each cell its colour with a dark right third, so that a turned cell shows which way it turned.
void make_nozzle(canvas* doc) {
    // One row serves for the whole strip. Columns 0 to 31 of a cell are coloured and 32 to 47
    // dark: column 100 is column 4 of cell 2 (100 / 48 = 2), so it gets the third colour.
    std::vector<UInt32> row(size_t(kCells) * kCellWidth);
    for (int c = 0; c < kCells * kCellWidth; ++c)
        row[size_t(c)] = c % kCellWidth < kCellWidth * 2 / 3 ? kCellColours[c / kCellWidth] : kDark;
    for (int r = 0; r < kCellHeight; ++r)
        RIP_pb_put(doc->pd, short(kCellTop + r), kCellLeft, short(row.size()), row.data());
    Rect whole{0, 0, doc->height, doc->width};
    Lumivar_draw_picture(doc, &whole, nullptr);
    // The nozzle is a picture of its own, copied from the document's cells.
    gCheck->nozzle = make_picture_scrap(kCellHeight, short(row.size()), 0);
    if (!gCheck->nozzle) return fail("no picture for the nozzle");
    for (int r = 0; r < kCellHeight; ++r) {
        // The row is read back from the document, so the nozzle holds what the document really
        // took, with the top byte cleared.
        RIP_pb_get(doc->pd, short(kCellTop + r), kCellLeft, short(row.size()), row.data());
        for (UInt32& p : row) p &= 0x00FFFFFF;
        RIP_pb_put(gCheck->nozzle->pd, short(r), 0, short(row.size()), row.data());
    }
    if (!set_image_hose_nozzle(gCheck->nozzle, geometry(kCells))) fail("the nozzle was refused");
}

// A variant that cannot be chosen fails the check here, as the stroke after it would be painted
// with some other brush.
void choose(const char* category, const char* variant) {
    if (!check_choose_shipped_variant(category, variant))
        fail(std::string("the variant ") + category + " > " + variant + " was not chosen");
}

void pick(const std::string& title, const std::vector<std::string>& path) {
    if (!check_pick_menu(gCheck->answers, title, path)) fail("no menu \"" + title + "\" in the menu bar");
}

// Only sets a step going; whether it worked is judged in unseen.
void run(canvas* doc, int step) {
    switch (step) {
        case kNew: pick("File", {"New..."}); break;
        case kNozzle:
            make_nozzle(doc);
            // The brush tool's first press takes the tool up and gives back the brush chosen
            // before: a stroke of the paper's white makes it, so the variant chosen next stays.
            set_color_rgb(kPaper, true);
            check_pen_stroke(doc, px(doc, 0.5), px(doc, 0.6), py(doc, 0.97));
            break;
        case kStroke:
            gCheck->answers = std::make_unique<DialogAnswerer>();
            choose("Basics", "Image Hose");
            check_pen_line(doc, px(doc, kX0), py(doc, kY0), px(doc, kX1), py(doc, kY1));
            break;
        case kUndo: pick("Edit", {"Undo Brush Stroke"}); break;
        case kAlert: {
            // Nine cells counted in a nozzle of four: the fifth is outside it.
            set_image_hose_nozzle(gCheck->nozzle, geometry(9));
            // Index 3 is the last cell present. The next one, index 4, would begin at column 4 ×
            // 48 = 192, just past the nozzle's right edge.
            last_rank1 = 3;
            gCheck->answers = std::make_unique<DialogAnswerer>();
            Answer ok;
            ok.kind = AskKind::Alert;
            ok.button = 1;
            // The answer has to be in place before the stroke, because the alert comes up while
            // the stroke is being painted.
            gCheck->answers->Then(ok);
            // Start and end are the same point, so the spot to look at afterwards is known
            // exactly.
            const int x = px(doc, 0.5), y = py(doc, 0.2);
            check_pen_line(doc, x, y, x, y, 1);
            break;
        }
        case kHoseSection:
            gCheck->answers = std::make_unique<DialogAnswerer>();
            check_open_section(gCheck->answers, kHoseSectionIndex, "Show Image Hose");
            break;
        case kRankPressure:
            // Undoes the alert step's count of nine. Left as it was, the pressure could call for
            // cells beyond the fourth and the next stroke would meet the alert again.
            set_image_hose_nozzle(gCheck->nozzle, geometry(kCells));
            if (!check_pick_section_popup(gCheck->answers, kHoseSectionIndex, kRank1Popup, "Pressure"))
                fail("the Image Hose section has no Rank 1 pop-up");
            break;
        case kRankStroke:
            gCheck->answers = std::make_unique<DialogAnswerer>();
            check_pen_line_from(doc, px(doc, kX0), py(doc, kRankY), px(doc, kX1), py(doc, kRankY), 40, 0.0);
            break;
        default: break;
    }
}

// The cell whose colour the pixel is, or -1.
int cell_of(UInt32 pixel) {
    // The match is exact, so paper, the dark third and blended edge pixels all give -1.
    for (int c = 0; c < kCells; ++c)
        if ((pixel & 0x00FFFFFF) == kCellColours[c]) return c;
    return -1;
}

// The painted rows of the stroke's band: for each row, the first column that is not paper.
std::vector<int> left_edges(canvas* doc, int from_row, int to_row) {
    // Holds one entry for each row from from_row up to but not including to_row; a row that is all
    // paper gives -1, which callers must allow for.
    std::vector<int> out;
    std::vector<UInt32> row(size_t(doc->width));
    for (int r = from_row; r < to_row; ++r) {
        RIP_pb_get(doc->pd, short(r), 0, doc->width, row.data());
        const auto it = std::find_if(row.begin(), row.end(), [](UInt32 p) { return (p & 0x00FFFFFF) != kPaper; });
        out.push_back(it == row.end() ? -1 : int(it - row.begin()));
    }
    return out;
}

// Collects what is lacking for the step; an empty string means that it succeeded. Unlike the
// picture file, the grab itself is required, since the stroke step compares the screen with the
// document.
std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    auto pixel = [&](int x, int y) { return check_canvas_pixel(doc, x, y) & 0x00FFFFFF; };
    // The points along the stroke's line.
    std::vector<Point> line;
    // Gives 19 points and leaves out both ends, where a cell may not cover the line. Without a
    // document the list stays empty.
    if (doc)
        for (int i = 1; i < 20; ++i)
            line.push_back(Point{SInt16(py(doc, kY0 + (kY1 - kY0) * i / 20)), SInt16(px(doc, kX0 + (kX1 - kX0) * i / 20))});
    need(grabbed, "no screen grab");
    // The alert step is left out because it examines the answerer's record itself, below.
    if (gCheck->answers && step != kAlert)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    switch (step) {
        case kNew: need(doc != nullptr, "a document"); break;
        case kNozzle:
            // Compares the pointer itself, so a nozzle left by something else with the same layout
            // would not do.
            need(structured_clone_source == gCheck->nozzle && structured_clone_cols == kCells &&
                     structured_clone_rows == 1,
                 "the nozzle of four cells in a row");
            break;
        case kStroke: {
            int painted = 0;
            std::set<UInt32> colours;
            for (const Point& p : line) painted += pixel(p.h, p.v) != kPaper;
            // Every pixel of the band between the line's ends, for the cells' own colours.
            std::vector<UInt32> row(size_t(doc->width));
            // Looks at whole rows, not just the line, because the line may run through the cells'
            // dark parts. The set counts a colour once however many pixels have it.
            for (int r = py(doc, kY0); r < py(doc, kY1); ++r) {
                RIP_pb_get(doc->pd, short(r), 0, doc->width, row.data());
                for (UInt32 p : row)
                    for (UInt32 c : kCellColours)
                        if ((p & 0x00FFFFFF) == c) colours.insert(c);
            }
            // A turned cell's edge slants: the band's left edge moves on from row to row, where
            // unturned cells would make it a staircase of a few steps.
            const int mid = py(doc, (kY0 + kY1) / 2);
            // Takes the 24 rows around the stroke's middle, away from its ends, where the edge
            // would be shaped by the first or last cell.
            const std::vector<int> edges = left_edges(doc, mid - 12, mid + 12);
            const std::set<int> distinct(edges.begin(), edges.end());
            check_say("  " + std::to_string(painted) + " of " + std::to_string(line.size()) +
                      " points along the stroke painted, " + std::to_string(colours.size()) +
                      " of the 4 cell colours seen, the band's left edge at " +
                      std::to_string(distinct.size()) + " columns over 24 rows");
            // Two of the 19 points may be bare, so 17 are enough; gaps can fall between turned
            // cells.
            need(painted >= int(line.size()) - 2, "cells all along the stroke");
            need(colours.size() >= 3, "the nozzle's cells in turn");
            // At least 8 different left edges are needed, and a -1 among them would mean a row
            // with nothing painted.
            need(distinct.size() >= 8 && !distinct.count(-1), "cells turned with the stroke");
            // The point with index 10 is the eleventh of twenty parts along the stroke: 0.15 + 0.7
            // × 11 / 20 = 0.535 of the width. It is checked to lie within the grab before the
            // screen's pixel is read.
            const Point g = check_global_point(doc, line[10].h, line[10].v);
            const bool on_screen = grabbed && g.h >= 0 && g.v >= 0 && g.h < screen.width && g.v < screen.height;
            need(on_screen && (screen.at(g.h, g.v) & 0x00FFFFFF) == pixel(line[10].h, line[10].v),
                 "the cells on the screen");
            break;
        }
        case kUndo: {
            bool clean = true;
            for (const Point& p : line) clean = clean && pixel(p.h, p.v) == kPaper;
            need(clean, "the paper back along the stroke");
            // Row and column 15 lie in the coloured part of the first cell. The cells were put
            // straight into the document, so undoing the stroke must leave them alone.
            need(pixel(kCellLeft + 5, kCellTop + 5) == kCellColours[0], "the nozzle's cells left in the document");
            break;
        }
        case kAlert: {
            std::string text;
            int alerts = 0;
            // Counts the alerts and joins their lines with spaces, so that the sentence looked for
            // is found even when it is broken between words over two lines.
            if (gCheck->answers)
                for (const Asked& a : gCheck->answers->asked())
                    if (a.kind == AskKind::Alert) {
                        ++alerts;
                        for (const std::string& l : a.lines) text += l + " ";
                    }
            check_say("  the alert said: " + text);
            need(alerts == 1, "one alert");
            need(text.find("The nozzle's item lies outside the nozzle image.") != std::string::npos,
                 "the alert's text about the nozzle");
            // The same fractions as in the alert step of run; if one is changed, the other must be
            // too.
            need(pixel(px(doc, 0.5), py(doc, 0.2)) == kPaper, "nothing painted for the refused cell");
            break;
        }
        case kHoseSection: {
            score_card_object* s = check_section(kHoseSectionIndex);
            need(s && score_card_visible(s) && !s->closed, "the Image Hose section shown and open");
            break;
        }
        case kRankPressure:
            check_say("  the first rank's expression is " + std::to_string(bdef.rank1_animator));
            need(bdef.rank1_animator == kPressureExpression, "Pressure as the first rank's expression");
            break;
        case kRankStroke: {
            // The cells along the row: the pressure rises from nothing at the start to full at
            // the middle, and the first rank follows it through the nozzle's four cells.
            const int y = py(doc, kRankY), x0 = px(doc, kX0), x1 = px(doc, kX1);
            std::string cells;
            int first = -1, middle = -1;
            for (int x = x0; x <= (x0 + x1) / 2; x += 4) {
                const int c = cell_of(pixel(x, y));
                cells += c < 0 ? '.' : char('1' + c);
                // Keeps the first cell recognised, passing over paper and dark pixels before it.
                if (first < 0) first = c;
                // Takes the highest cell within 48 pixels before the middle. In a document 800
                // wide the row runs from 120 to 680, so samples from 356 to 400 count.
                if (std::abs(x - (x0 + x1) / 2) < kCellWidth) middle = std::max(middle, c);
            }
            check_say("  the cells along the stroke's first half: " + cells);
            need(first == 0, "the first cell where the stroke starts light");
            need(middle == kCells - 1, "the last cell at the stroke's full middle");
            break;
        }
        default: break;
    }
    return out;
}

// The hose lets go of the nozzle before its picture is disposed of, so that it is not left
// pointing at freed memory.
void finish() {
    EndTabletInjection();
    clear_image_hose_nozzle();
    if (gCheck->nozzle) dispose_picture_scrap(gCheck->nozzle);
    gCheck->nozzle = nullptr;
    check_finish(*gCheck, "image hose");
}

const CheckSteps kSteps{"image hose", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_image_hose_check(const std::string& folder) {
    // Lives until the program ends, as the waits keep coming back to it through gCheck.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// True only once the last step is done with no failure recorded, so a check that was cut short
// does not pass.
bool image_hose_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
