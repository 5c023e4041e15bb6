/*
 * Drives the pattern and nozzle selectors, a cloner and the image hose with injected input, then
 * compares the libraries, the clone globals and the canvas pixels with what each step should
 * leave. kSteps hands run, unseen and finish to the shared step runner, which at_wait calls. For a
 * step, run does the action and unseen gathers as text what was not met. Both work on the one
 * Check behind gCheck, which also carries the nozzle's colours and width from run to unseen. The
 * steps build on each other: the clone stroke needs the picked pattern, the hose stroke the picked
 * nozzle, and the slider's drag the opened section.
 */
#include "tests/checks/PatternsCheck.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/contents/ContentsManager.h"
#include "brushes/engine/ImageHoseState.h"
#include "commands/menus/WindowMenu.h"
#include "document/canvas/Canvas.h"
#include "materials/CurrentPattern.h"
#include "materials/PatternLibrary.h"
#include "materials/PatternSelector.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/Sliders.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TabletInjection.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"

namespace {

// The order matters, as later steps use what earlier ones left. kSaid is indexed by these values,
// so a new step needs its sentence at the same place in that table. kStepCount is both the table's
// size and the step number that marks a finished run.
enum { kNew, kOpenPatterns, kPickPattern, kClone, kOpenNozzles, kPickNozzle, kHose, kHoseSection, kScale, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the pattern selector's list showed the shipped patterns with their thumbnails",
    "a click on \"Polka Dots\" made it the current pattern and the clone source",
    "Cloners > Flat Clone painted the pattern wrapped at its type and offset",
    "the nozzle selector's list showed the shipped nozzles with their thumbnails",
    "a click on \"Coloured Dots\" made it the image hose's nozzle",
    "Basics > Image Hose painted the nozzle's cells",
    "Window > Show Image Hose showed the Image Hose section",
    "the section's Scale slider dragged made the nozzle again at the scale it let go at",
};
constexpr short kHoseSectionIndex = 28, kScaleSlider = 13;

// Where the lists open until the selectors have palette objects of their own.
constexpr Rect kSelectorUnder{120, 300, 136, 340};
// White as it looks once a pixel's top byte is masked off; colours compared with it must be masked
// first.
constexpr UInt32 kPaper = 0x00FFFFFF;
// The diagonal strokes, in fractions of the picture's width and height.
constexpr double kX0 = 0.1, kY0 = 0.15, kX1 = 0.9, kY1 = 0.85;

// The colours are gathered just before the hose's stroke and looked for on the canvas afterwards.
struct Check : CheckProgress {
    std::set<UInt32> nozzle_colours;
    short nozzle_width = 0;  // the nozzle's width before the scale slider's drag
};
Check* gCheck = nullptr;

// Fails the whole run but does not end the step: run can still go on with the rest of its action
// after calling this.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("patterns check: " + why);
}

// Pascal strings hold their length in the first byte and need no closing zero, so the length comes
// from p[0]. A null pointer gives an empty string.
std::string text_of(ConstStringPtr p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

// Fractions keep the strokes inside a document of any size. The result is cut, not rounded: 0.5 of
// a width of 601 gives 300.
int px(canvas* doc, double f) { return int(doc->width * f); }
int py(canvas* doc, double f) { return int(doc->height * f); }

void click(Point p) {
    InjectMouse(kEventMouseDown, p.h, p.v);
    InjectMouse(kEventMouseUp, p.h, p.v);
}

// Builds the Pascal string the list is keyed by, then clicks the cell found for it. The key must
// fit the single length byte, so at most 255 characters. A null selector is caught before
// GetIndexByKey is called on it, and is reported in the same way as a missing cell.
void pick(CDropDownListControl* s, const char* key) {
    Str255 name;
    name[0] = UInt8(std::strlen(key));
    std::memcpy(name + 1, key, name[0]);
    Point at{0, 0};
    if (!s || !check_list_cell_point(s, s->GetIndexByKey(name), at)) return fail(std::string("the list shows no cell for \"") + key + "\"");
    click(at);
}

// C++'s % keeps the sign of the left side, so a negative v needs the second step: for v = -3 and m
// = 8, the remainder is -3, adding 8 gives 5, and 5 is the result. An m of zero or less gives 0
// instead of a division by zero.
long wrap(long v, long m) { return m <= 0 ? 0 : ((v % m) + m) % m; }

// The pattern's pixel at a point of the plane it tiles, by its type and shift.
UInt32 pattern_at(picture* p, long x, long y, short type, short shift) {
    // For the shifted types q is the row (or column) of tiles the point lies in, and each such row
    // is moved by shift more than the last. The division has to round down for negative points
    // too. With h = 8 and y = -1, (y - h + 1) / h is -1, so y becomes 7 in the row above; a plain
    // -1 / 8 would give 0 and leave y negative. Types other than the two shifted ones tile without
    // offset.
    const long w = p->width, h = p->height;
    if (type == kPatternHorizontalShift) {
        const long q = (y >= 0 ? y : y - h + 1) / h;
        y -= q * h;
        x = wrap(x + q * shift, w);
    } else if (type == kPatternVerticalShift) {
        const long q = (x >= 0 ? x : x - w + 1) / w;
        x -= q * w;
        y = wrap(y + q * shift, h);
    } else {
        x = wrap(x, w);
        y = wrap(y, h);
    }
    UInt32 v = 0;
    RIP_pb_get(p->pd, short(y), short(x), 1, &v);
    // The top byte is dropped so that just the three colour channels are compared.
    return v & 0x00FFFFFF;
}

// Each channel may differ by up to 12, so 100 against 112 still matches and 100 against 113 does
// not.
bool near(UInt32 a, UInt32 b) {
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > 12) return false;
    return true;
}

// The points on the stroke's line, well inside the stroke.
std::vector<Point> line_points(canvas* doc) {
    // Gives 280 points, for i from 10 to 289 of 300, which leaves out about a thirtieth at either
    // end of the stroke. They follow the same fractions as the stroke drawn in kClone, so the two
    // must be changed together. Point takes the vertical coordinate first.
    std::vector<Point> out;
    for (int i = 10; i < 290; ++i)
        out.push_back(Point{SInt16(py(doc, kY0 + (kY1 - kY0) * i / 300)), SInt16(px(doc, kX0 + (kX1 - kX0) * i / 300))});
    return out;
}

// Of the line's points, the most that match the pattern under one placement of its tiles.
int best_match(canvas* doc, picture* p, short type, short shift) {
    // The place where the painting put the pattern's origin is not assumed. Every offset within
    // one tile is tried instead, and the best count is kept. One tile's width and height are
    // enough, since larger offsets repeat these placements, with shifted rows as well. The work
    // grows with the tile's area: a 32 x 32 pattern means 1024 placements of 280 points each.
    const std::vector<Point> pts = line_points(doc);
    int best = 0;
    for (long dy = 0; dy < p->height; ++dy)
        for (long dx = 0; dx < p->width; ++dx) {
            int n = 0;
            for (const Point& q : pts) n += near(check_canvas_pixel(doc, q.h, q.v) & 0x00FFFFFF, pattern_at(p, q.h + dx, q.v + dy, type, shift));
            best = std::max(best, n);
        }
    return best;
}

// Does the action of one step and leaves the judging to unseen. Where something can't be found or
// chosen, fail records it.
void run(canvas* doc, int step) {
    auto& c = *gCheck;
    switch (step) {
        case kNew:
            if (!check_pick_menu(c.answers, "File", std::vector<std::string>{"New..."})) fail("no File > New");
            break;
        case kOpenPatterns:
            // The brush tool's first press takes the tool up: a stroke of the paper's white
            // gives it, so that the variants chosen later stay.
            set_color_rgb(kPaper, true);
            // At 0.97 of the height this lies below the diagonals, which end at 0.85, so it does
            // not cross the points compared later.
            check_pen_stroke(doc, px(doc, 0.5), px(doc, 0.6), py(doc, 0.97));
            if (CPatternSelector* s = CPatternSelector::getInstance()) s->ShowListWindow(kSelectorUnder);
            break;
        case kPickPattern: pick(CPatternSelector::getInstance(), "Polka Dots"); break;
        case kClone:
            if (!check_choose_shipped_variant("Cloners", "Flat Clone")) fail("Cloners > Flat Clone not chosen");
            // Runs from top left to bottom right, along the line that line_points samples.
            check_pen_line(doc, px(doc, kX0), py(doc, kY0), px(doc, kX1), py(doc, kY1));
            break;
        case kOpenNozzles:
            if (CNozzleSelector* s = CNozzleSelector::getInstance()) s->ShowListWindow(kSelectorUnder);
            break;
        case kPickNozzle: pick(CNozzleSelector::getInstance(), "Coloured Dots"); break;
        case kHose: {
            // The nozzle's own colours, away from the white ground.
            if (picture* n = GetCurrentNozzleFromLibrary()) {
                // Each RIP_pb_get call below fills one whole row, so the buffer must hold the
                // nozzle's full width. White pixels are left out because the bare paper would
                // match them without any painting.
                std::vector<UInt32> row(size_t(n->width));
                for (short y = 0; y < n->height; ++y) {
                    RIP_pb_get(n->pd, y, 0, n->width, row.data());
                    for (UInt32 v : row)
                        if ((v & 0x00FFFFFF) != kPaper) c.nozzle_colours.insert(v & 0x00FFFFFF);
                }
            }
            if (!check_choose_shipped_variant("Basics", "Image Hose")) fail("Basics > Image Hose not chosen");
            // Takes the other diagonal, bottom left to top right, so it meets the cloner's stroke
            // only around the middle.
            check_pen_line(doc, px(doc, kX0), py(doc, kY1), px(doc, kX1), py(doc, kY0));
            break;
        }
        case kHoseSection:
            // Replacing the answerer also drops the old one with its failures, so unseen then
            // reports just those of the new one.
            c.answers = std::make_unique<DialogAnswerer>();
            check_open_section(c.answers, kHoseSectionIndex, "Show Image Hose");
            break;
        case kScale:
            // Must be read before the drag. unseen multiplies this width by the new scale, which
            // holds only if the nozzle stands at scale 1 here.
            if (picture* n = GetCurrentNozzleFromLibrary()) c.nozzle_width = n->width;
            if (!check_section_slider(kHoseSectionIndex, kScaleSlider)) fail("the Image Hose section has no Scale slider");
            check_drag_thumb(kHoseSectionIndex, kScaleSlider, 30);
            break;
        default: break;
    }
}

// Joins the keys in list order, so that one string comparison covers names, number and order. A
// null selector gives an empty string and no icons, as the loop's condition tests it.
std::string list_of(CDropDownListControl* s, int& icons) {
    std::string names;
    icons = 0;
    for (unsigned long i = 0; s && i < s->GetCellCount(); ++i) {
        names += (i ? ", " : "") + text_of(s->GetKey(i));
        if (s->GetIcon(i)) ++icons;
    }
    return names;
}

// Grabs the screen first, so the picture is kept whatever the tests below find. Failures of the
// present answerer are added to the step's own.
std::string unseen(canvas* doc, int step, const std::string& png) {
    auto& c = *gCheck;
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    need(grabbed, "no screen grab");
    if (c.answers)
        for (const std::string& f : c.answers->failures()) need(false, f);
    const std::string user = ContentsManager::GetInstance().GetUserFolder();
    switch (step) {
        case kNew: need(doc != nullptr, "a document"); break;
        case kOpenPatterns:
        case kOpenNozzles: {
            const bool patterns = step == kOpenPatterns;
            CDropDownListControl* s = patterns ? static_cast<CDropDownListControl*>(CPatternSelector::getInstance())
                                               : static_cast<CDropDownListControl*>(CNozzleSelector::getInstance());
            int icons = 0;
            const std::string names = list_of(s, icons);
            const std::string made = user + (patterns ? "/Patterns/Lumivar Patterns" : "/Nozzles/Lumivar Nozzles");
            check_say("  the list shows " + names + ", " + std::to_string(icons) + " with thumbnails; the user library " +
                      (std::filesystem::exists(made) ? "was made" : "is missing"));
            need(s && s->is_open(), "the list open");
            // An exact match: an extra, missing or reordered item fails it.
            need(names == (patterns ? "Polka Dots, Green Stripes, Blue Checks, Red Bricks" : "Rings, Coloured Dots"),
                 "the shipped items listed");
            need(s && icons == int(s->GetCellCount()), "every item with its thumbnail");
            need(std::filesystem::exists(made), "the user library made at start-up");
            break;
        }
        case kPickPattern: {
            picture* p = GetCurrentPatternFromLibrary();
            check_say("  the current pattern is \"" + text_of(GetCurrentPatternName()) + "\"" +
                      (p ? ", " + std::to_string(p->width) + " x " + std::to_string(p->height) + " of type " +
                               std::to_string(p->pattern_type) + " shifted " + std::to_string(p->pattern_shift)
                         : std::string()));
            need(p && text_of(GetCurrentPatternName()) == "Polka Dots", "Polka Dots current");
            // Compares pointers, not pixels: the clone source has to be the library's own picture.
            need(p && clone_source == p, "the pattern the clone source");
            break;
        }
        case kClone: {
            picture* p = GetCurrentPatternFromLibrary();
            if (!p || !doc) {
                need(false, "a pattern and a document");
                break;
            }
            // The limit is 95 in 100 in whole numbers: of 280 points, 266 must match. The same
            // pixels are then counted against plain tiling, which must score lower. A pattern
            // whose shift is 0 would score the same both ways, so this step needs one with a real
            // offset.
            const int points = int(line_points(doc).size());
            const int shifted = best_match(doc, p, p->pattern_type, p->pattern_shift);
            const int plain = best_match(doc, p, kPatternRectangular, 0);
            check_say("  of " + std::to_string(points) + " points on the stroke, " + std::to_string(shifted) +
                      " are the pattern wrapped at its type and offset, at best " + std::to_string(plain) +
                      " tiled without offset");
            need(shifted >= points * 95 / 100, "the stroke painted the pattern at its type and offset");
            need(plain < shifted, "the offset shows in the painting");
            break;
        }
        case kPickNozzle: {
            picture* n = GetCurrentNozzleFromLibrary();
            check_say("  the nozzle is \"" + text_of(GetCurrentNozzleName()) + "\" of " + std::to_string(structured_clone_cols) +
                      " x " + std::to_string(structured_clone_rows) + " cells of " + std::to_string(structured_clone_item_width) +
                      " x " + std::to_string(structured_clone_item_height));
            need(n && structured_clone_source == n, "the nozzle the hose's source");
            need(structured_clone_cols == 4 && structured_clone_rows == 2 && structured_clone_item_width == 32,
                 "the nozzle's cells");
            break;
        }
        // Looks for exact colours over the whole document and counts different ones, not pixels,
        // so one cell painted many times adds no more than its own colours. Without a document the
        // set stays empty and the step fails.
        case kHose: {
            std::set<UInt32> seen;
            std::vector<UInt32> row(size_t(doc ? doc->width : 0));
            for (int r = 0; doc && r < doc->height; ++r) {
                RIP_pb_get(doc->pd, short(r), 0, doc->width, row.data());
                for (UInt32 v : row)
                    if (c.nozzle_colours.count(v & 0x00FFFFFF)) seen.insert(v & 0x00FFFFFF);
            }
            check_say("  " + std::to_string(seen.size()) + " of the nozzle's " + std::to_string(c.nozzle_colours.size()) +
                      " colours are in the document");
            need(seen.size() >= 3, "the hose painted several of the nozzle's cells");
            break;
        }
        case kHoseSection: {
            score_card_object* s = check_section(kHoseSectionIndex);
            need(s && score_card_visible(s) && !s->closed, "the Image Hose section shown and open");
            break;
        }
        case kScale: {
            slider_object* s = check_section_slider(kHoseSectionIndex, kScaleSlider);
            picture* n = GetCurrentNozzleFromLibrary();
            // The scale is 16.16 fixed point, so 0x10000 is 1.0 and 0x18000 is 1.5. For example, a
            // nozzle 128 pixels wide scaled by 1.5 should be 192 wide, and 188 to 196 is accepted
            // below.
            const double scale = GetNozzleScale() / 65536.0;
            check_say("  the nozzle's scale is " + std::to_string(scale) + ", the slider reads " +
                      (s ? s->readout(false) : std::string("nothing")) + "; the nozzle went from " +
                      std::to_string(c.nozzle_width) + " to " + std::to_string(n ? n->width : 0) + " pixels wide");
            need(GetNozzleScale() > 0x10000, "the scale raised by the drag");
            // Both sides are the raw fixed-point values, so they must agree to the last bit.
            need(s && s->current() == GetNozzleScale(), "the slider showing the scale");
            // The picture is remade at the scale, its four cells each scaled and rounded.
            need(n && c.nozzle_width > 0 && std::abs(n->width - c.nozzle_width * scale) <= 4,
                 "the nozzle made again at the scale");
            need(n && structured_clone_source == n, "the scaled nozzle the hose's source");
            break;
        }
        default: break;
    }
    return out;
}

void finish() {
    EndTabletInjection();
    check_finish(*gCheck, "patterns");
}

// The table that ties the sentences and the three functions to the step numbers.
const CheckSteps kSteps{"patterns", kSaid, kStepCount, run, unseen, finish, kNew};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_patterns_check(const std::string& folder) {
    // Static, because at_wait and patterns_check_passed use it through gCheck long after this
    // function has returned. gCheck is set before at_wait is handed over, since at_wait
    // dereferences it without a test.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before the check starts and while it runs; passed alone would not show that the last step
// was reached.
bool patterns_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
