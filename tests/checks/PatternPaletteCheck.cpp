/*
 * Drives the pattern and image hose sections with injected menu picks, clicks and a drag, then
 * judges each step from a screen grab and the library's own state. For each step, run does the
 * input and unseen reports what did not come out as wanted, both handed to the shared stepping
 * code through one table. The steps build on each other: the grabs and origin taken before an
 * input are kept in the single Check object and compared after it, so the order cannot be changed
 * freely. Screen pixels are held against a freshly computed square and the selector's thumbnail.
 */
#include "tests/checks/PatternPaletteCheck.h"

#include <cstring>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/engine/ImageHoseState.h"
#include "document/canvas/Canvas.h"
#include "materials/CurrentPattern.h"
#include "materials/PatternPaletteObjects.h"
#include "materials/PatternSelector.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/ScoreCards.h"
#include "palettes/classic/Sliders.h"
#include "palettes/classic/TextObjects.h"
#include "platform/core/MacMemory.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"

namespace {

// The values index kSaid and select the cases in run and unseen, so a new step needs its sentence
// at the same position. kStepCount stays last, since it sizes the table and marks completion.
enum { kNew, kShow, kOpenList, kPick, kDrag, kShowHose, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "Window > Library Panels > Show Patterns showed the Patterns section with the current pattern",
    "a click on the pattern selector opened its list",
    "a click on \"Green Stripes\" made it current and redrew the selector and the pattern square",
    "a drag of 10 pixels right in the pattern square moved the pattern 10 pixels right",
    "Window > Show Image Hose showed the current nozzle and its ranks",
};

constexpr short kPatterns = 5, kHose = 28;
// Object ids count within their own section: 9 is the scale slider among the patterns but the
// nozzle selector in the hose section, so an id is only meaningful with its section.
constexpr short kSelectorId = 2, kSquareId = 3, kNameId = 4, kColumnsId = 5, kRowsId = 6, kScaleId = 9;
constexpr short kNozzleSelectorId = 9, kNozzleNameId = 10, kNozzleRanksId = 11;
constexpr const char* kOther = "Green Stripes";

// Holds what the screen and origin were before an input; run fills these and unseen compares them
// in the same or a later step.
struct Check : CheckProgress {
    std::vector<UInt32> face_before, square_before;
    SInt16 x_org = 0, y_org = 0;
};
Check* gCheck = nullptr;

// Turns a Pascal string, whose first byte is its length, into a std::string; null gives an empty
// one.
std::string text_of(ConstStringPtr p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

std::string label(short section, short id) {
    auto* t = dynamic_cast<text_object*>(check_section_object(section, id));
    return t ? text_of(t->name) : std::string("(no label)");
}

// A missing object gives an empty rectangle, which makes expected_square return nothing and
// square_match 0.
Rect object_rect(short section, short id) {
    palette_obj* o = check_section_object(section, id);
    return o ? o->rect : Rect{0, 0, 0, 0};
}

// Clicks the list cell holding this name, so the list must already be open from the step before.
// If no cell is found it marks the whole check failed and clicks nothing.
void pick(const char* name) {
    CPatternSelector* s = CPatternSelector::getInstance();
    Str255 key;
    // The key is a Pascal string: "Green Stripes" gives a length byte of 13, then its 13
    // characters without a terminator.
    key[0] = UInt8(std::strlen(name));
    std::memcpy(key + 1, name, key[0]);
    Point at{0, 0};
    if (!s || !check_list_cell_point(s, s->GetIndexByKey(key), at)) {
        check_say(std::string("pattern palette check: the list shows no cell for \"") + name + "\"");
        gCheck->passed = false;
        return;
    }
    check_click(at);
}

// What the pattern square should show now: the pattern from the origin, as the palette computes it.
std::vector<UInt32> expected_square() {
    const Rect r = object_rect(kPatterns, kSquareId);
    const int h = r.bottom - r.top, w = r.right - r.left;
    std::vector<UInt32> out;
    if (h <= 0 || w <= 0) return out;
    Handle pic = NewHandle(8 + Size(h) * Size(w) * 4);
    if (!pic) return out;
    // The handle starts with a rectangle of four 16-bit values (top, left, bottom, right), 8 bytes
    // in all, followed by rows of 32-bit pixels. A square 80 high and 100 wide takes 8 + 32000
    // bytes.
    const SInt16 rect[4] = {0, 0, SInt16(h), SInt16(w)};
    std::memcpy(*pic, rect, sizeof rect);
    std::memset(*pic + 8, 0, size_t(h) * size_t(w) * 4);
    compute_pattern_square(pic, nullptr, 2, nullptr);
    const auto* px = reinterpret_cast<const UInt32*>(*pic + 8);
    // The pixels are copied out before the handle is disposed, as px points into it.
    out.assign(px, px + size_t(h) * size_t(w));
    DisposeHandle(pic);
    return out;
}

// Compares the three low bytes separately and allows each a difference of 8, so 0x80 against 0x88
// passes and 0x80 against 0x89 does not. The top byte is ignored.
bool near(UInt32 a, UInt32 b) {
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > 8) return false;
    return true;
}

// Of the square's screen pixels, the share that are the pattern's.
double square_match(const std::vector<UInt32>& screen) {
    const std::vector<UInt32> want = expected_square();
    // Differing sizes count as no match at all, which also keeps the loop inside both vectors.
    if (want.empty() || want.size() != screen.size()) return 0;
    size_t n = 0;
    for (size_t i = 0; i < want.size(); ++i) n += near(screen[i] & 0xFFFFFF, want[i] & 0xFFFFFF);
    return double(n) / double(want.size());
}

// The square's own top-left pixels against the pattern picture itself, read at the origin.
bool square_starts_with_pattern(const std::vector<UInt32>& screen) {
    picture* p = GetCurrentPatternFromLibrary();
    const Rect r = object_rect(kPatterns, kSquareId);
    const int w = r.right - r.left;
    if (!p || screen.size() < size_t(w) * 8) return false;
    // C++'s % keeps the sign of the dividend, and the origin goes negative after a drag to the
    // right. With a width of 64, column -10 becomes -10, then 54, and stays 54.
    auto wrap = [](long v, long m) { return ((v % m) + m) % m; };
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            UInt32 v = 0;
            const long py = long(pat_y_org) + y, px = long(pat_x_org) + x;
            if (py < 0 || py >= p->height) continue;  // another band, shifted
            RIP_pb_get(p->pd, short(py), short(wrap(px, p->width)), 1, &v);
            if (!near(v & 0xFFFFFF, screen[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF)) return false;
        }
    return true;
}

// The share of the face's pixels whose colour the current pattern's thumbnail holds.
double face_match(const std::vector<UInt32>& face, CDropDownListControl* s) {
    Handle icon = s ? s->GetIcon(s->GetSelectedIndex()) : nullptr;
    if (!icon || face.empty() || GetHandleSize(icon) < 8) return 0;
    SInt16 r[4];
    std::memcpy(r, *icon, sizeof r);
    // The icon has the same layout as the square, an 8-byte rectangle and then pixels. Negative
    // sides count as 0, and the size test that follows keeps the loop from reading past the
    // handle.
    const size_t count = size_t(std::max(0, r[2] - r[0])) * size_t(std::max(0, r[3] - r[1]));
    if (GetHandleSize(icon) < Size(8 + count * 4)) return 0;
    const auto* px = reinterpret_cast<const UInt32*>(*icon + 8);
    size_t n = 0;
    for (UInt32 f : face)
        for (size_t i = 0; i < count; ++i)
            if (near(f & 0xFFFFFF, px[i] & 0xFFFFFF)) {
                ++n;
                break;
            }
    return double(n) / double(face.size());
}

void run(canvas*, int step) {
    auto& c = *gCheck;
    switch (step) {
        case kNew: check_pick_menu(c.answers, "File", std::string("New...")); break;
        case kShow: {
            score_card_object* s = check_section(kPatterns);
            // A hidden section is shown through the menu, a visible but collapsed one is opened by
            // its triangle, and one already open is left alone.
            if (!s || !score_card_visible(s))
                check_pick_menu(c.answers, "Window", std::vector<std::string>{"Library Panels", "Show Patterns"});
            else if (s->closed)
                check_click(check_section_centre(kPatterns, s->triangle_rect()));
            break;
        }
        case kOpenList: {
            ScreenPixels before;
            // Grabbed before the click, while the list is still closed; the pick step compares its
            // result with these pixels.
            if (GrabScreen(&before)) {
                c.face_before = check_section_screen(before, kPatterns, kSelectorId);
                c.square_before = check_section_screen(before, kPatterns, kSquareId);
            }
            check_click_section_object(kPatterns, kSelectorId);
            break;
        }
        case kPick: pick(kOther); break;
        case kDrag: {
            ScreenPixels before;
            // The square is grabbed anew because the pick has changed the pattern since the last
            // grab.
            if (GrabScreen(&before)) c.square_before = check_section_screen(before, kPatterns, kSquareId);
            c.x_org = pat_x_org;
            c.y_org = pat_y_org;
            const Point from = check_section_centre(kPatterns, object_rect(kPatterns, kSquareId));
            // Point holds v before h. Going from 5 left of the centre to 5 right of it makes the
            // 10 pixels that the origin and the shifted pixels are tested for.
            check_drag(Point{SInt16(from.v), SInt16(from.h - 5)}, Point{SInt16(from.v), SInt16(from.h + 5)});
            // Away from the square, so that its tip does not cover it in the grab.
            InjectMouse(kEventMouseMoved, 700, 700);
            break;
        }
        case kShowHose: check_open_section(c.answers, kHose, "Show Image Hose"); break;
        default: break;
    }
}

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
    CPatternSelector* s = CPatternSelector::getInstance();
    // Shared by the show and pick steps: tests labels, selector face and square against the
    // current pattern, and returns both pixel sets so that the pick can also tell whether they
    // changed.
    auto say_pattern = [&] {
        const std::vector<UInt32> face = check_section_screen(screen, kPatterns, kSelectorId);
        const std::vector<UInt32> square = check_section_screen(screen, kPatterns, kSquareId);
        const double on_face = face_match(face, s), in_square = square_match(square);
        check_say("  \"" + label(kPatterns, kNameId) + "\", \"" + label(kPatterns, kColumnsId) + "\", \"" +
                  label(kPatterns, kRowsId) + "\"; " + std::to_string(int(on_face * 100)) +
                  "% of the selector's face in the thumbnail's colours, " + std::to_string(int(in_square * 100)) +
                  "% of the square the pattern from (" + std::to_string(pat_x_org) + ", " + std::to_string(pat_y_org) + ")");
        picture* p = GetCurrentPatternFromLibrary();
        need(p != nullptr, "a current pattern");
        need(label(kPatterns, kNameId) == text_of(GetCurrentPatternName()), "the pattern's name shown");
        need(p && label(kPatterns, kColumnsId) == "Width " + std::to_string(p->width), "the pattern's width shown");
        need(p && label(kPatterns, kRowsId) == "Height " + std::to_string(p->height), "the pattern's height shown");
        need(on_face > 0.6, "the selector's face showing the pattern's thumbnail");
        // The two tests complement each other: the first compares the whole square with the
        // palette's own computation, the second a corner with the picture's pixels, which does not
        // rely on that computation.
        need(in_square > 0.97 && square_starts_with_pattern(square), "the square showing the pattern");
        return std::make_pair(face, square);
    };
    switch (step) {
        case kNew: need(doc != nullptr, "a document"); break;
        case kShow: {
            score_card_object* card = check_section(kPatterns);
            need(card && score_card_visible(card) && !card->closed, "the Patterns section open");
            for (short id = 2; id <= 9; ++id)
                need(check_section_object(kPatterns, id) != nullptr, "object " + std::to_string(id));
            say_pattern();
            slider_object* scale = check_section_slider(kPatterns, kScaleId);
            check_say("  the scale slider holds " + std::to_string(scale ? double(scale->GetFixed()) / 65536 : -1).substr(0, 4));
            // The scale is 16.16 fixed point, so 0x10000 is 1.0, said as "1.00".
            need(scale && scale->GetFixed() == GetPatternScale() && GetPatternScale() == 0x10000, "the scale slider at the pattern's scale");
            break;
        }
        case kOpenList: need(s && s->is_open(), "the list open"); break;
        case kPick: {
            check_say("  the current pattern is \"" + text_of(GetCurrentPatternName()) + "\"");
            need(text_of(GetCurrentPatternName()) == kOther, "Green Stripes current");
            const auto [face, square] = say_pattern();
            need(face != c.face_before, "the selector's face redrawn");
            need(square != c.square_before, "the square redrawn");
            break;
        }
        case kDrag: {
            const std::vector<UInt32> square = check_section_screen(screen, kPatterns, kSquareId);
            const Rect r = object_rect(kPatterns, kSquareId);
            const int w = r.right - r.left, h = r.bottom - r.top;
            // Each pixel now shows what was 10 pixels to its left.
            size_t same = 0, total = 0;
            // The first 10 columns are left out, as their content came from outside the old
            // square. A 100 by 80 square compares 90 * 80 = 7200 pixels, exactly and without
            // tolerance. If the sizes differ the loop never runs, and the total of 0 fails the
            // test below.
            for (int y = 0; y < h && !square.empty() && square.size() == c.square_before.size(); ++y)
                for (int x = 10; x < w; ++x, ++total)
                    same += square[size_t(y * w + x)] == c.square_before[size_t(y * w + x - 10)];
            check_say("  the origin moved from (" + std::to_string(c.x_org) + ", " + std::to_string(c.y_org) + ") to (" +
                      std::to_string(pat_x_org) + ", " + std::to_string(pat_y_org) + "); " + std::to_string(same) + " of " +
                      std::to_string(total) + " pixels are the ones 10 to their left before");
            // The origin is the pattern column shown at the square's left edge, so moving the
            // pattern right lowers it: from 0 to -10, screen column 10 shows pattern column 0.
            need(pat_x_org == c.x_org - 10 && pat_y_org == c.y_org, "the origin moved 10 against the drag");
            need(total > 0 && same == total, "the pattern on the screen moved 10 pixels right");
            need(square_match(square) > 0.97, "the square the pattern from the new origin");
            break;
        }
        case kShowHose: {
            score_card_object* card = check_section(kHose);
            need(card && score_card_visible(card) && !card->closed, "the Image Hose section open");
            CNozzleSelector* n = CNozzleSelector::getInstance();
            const std::vector<UInt32> face = check_section_screen(screen, kHose, kNozzleSelectorId);
            const double on_face = face_match(face, n);
            check_say("  the nozzle \"" + label(kHose, kNozzleNameId) + "\", \"" + label(kHose, kNozzleRanksId) + "\"; " +
                      std::to_string(int(on_face * 100)) + "% of the nozzle selector's face in its thumbnail's colours");
            need(GetCurrentNozzleFromLibrary() != nullptr, "a current nozzle");
            need(label(kHose, kNozzleNameId) == text_of(GetCurrentNozzleName()), "the nozzle's name shown");
            unsigned char ranks[256] = {0};
            nozzle_shape_text_proc(ranks);
            // The first byte is the Pascal length, so empty ranks fail even if the label is empty
            // too.
            need(ranks[0] && label(kHose, kNozzleRanksId) == text_of(ranks), "the nozzle's ranks shown");
            need(on_face > 0.6, "the nozzle selector's face showing the nozzle's thumbnail");
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "pattern palette"); }

const CheckSteps kSteps{"pattern-palette", kSaid, kStepCount, run, unseen, finish, kNew};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_pattern_palette_check(const std::string& folder) {
    // Static, because at_wait keeps using the object through gCheck after this function returns;
    // gCheck must be set before the waits begin.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before the check is started and until all steps are done, so a run that stops early does
// not pass.
bool pattern_palette_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
