/*
 * Places a browser object in an open section and reads screen pixels to see that its page shows,
 * stands in from the sides and is cut without moving. Each wait runs the step table: one function
 * acts, another grabs the screen and judges, and a third holds back the judging until the page has
 * loaded. The object made in the second step serves all later ones. The inset step stores the
 * whole grab and the place's position, and the clip step compares against them, so the order can't
 * change.
 */
#include "tests/checks/PaletteWebViewCheck.h"

#include <fstream>
#include <string>

#include "app/web/WebControl.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/ScoreCards.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "tests/checks/CheckSupport.h"

namespace {

constexpr short kColorsSection = 1, kBrowserId = 900;
// Must stay the same as the background written into the page below. It is compared with a
// tolerance of 8, not exactly.
constexpr UInt32 kPageColour = 0x2080C0;

enum { kNew, kBrowser, kShown, kInset, kClipped, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "a browser object in the Colors section made its web view over its place",
    "the web view shows its page in the Colors section",
    "the page stands 3 pixels in from its place's left and right sides",
    "a clip that cuts the place's left part cuts the page there and leaves the rest where it stood",
};

// How much of the place's left the clip cuts.
constexpr short kCut = 40;

CheckProgress* gCheck = nullptr;
// Null until the browser step runs, and still null after it if the section was missing, closed or
// hidden.
browser_object* gBrowser = nullptr;
// The screen with the whole place shown, and where the place lies on it.
ScreenPixels gWhole;
// In screen coordinates, unlike the browser object's own rectangle, which counts from its window's
// content corner.
Rect gPlace{0, 0, 0, 0};

// The screen point halfway across the browser object's place and three quarters down, below
// the page's line of words wherever the layout breaks them.
Point below_words() {
    // With content top 100 and a place from 40 to 110, the point lies at 100 + 40 + 70 * 3 / 4 =
    // 192. Without a browser object all the rectangles are zero and the point is the screen's
    // corner.
    Rect c{0, 0, 0, 0};
    if (WindowRef w = gBrowser ? gBrowser->GetWindowHandle() : nullptr) GetWindowBounds(w, kWindowContentRgn, &c);
    const Rect& r = gBrowser ? gBrowser->rect : c;
    return Point{short(c.top + r.top + (r.bottom - r.top) * 3 / 4), short(c.left + (r.left + r.right) / 2)};
}

// A failed grab leaves keep untouched, so the caller can tell by its empty pixels. A point off the
// screen reads as white after the mask, which does not match the page's colour.
UInt32 shown_colour(ScreenPixels* keep = nullptr) {
    ScreenPixels screen;
    if (!GrabScreen(&screen)) return 0xFFFFFFFFu;
    const Point at = below_words();
    const UInt32 c = at.h >= 0 && at.v >= 0 && at.h < screen.width && at.v < screen.height ? screen.at(at.h, at.v) : 0xFFFFFFFFu;
    if (keep) *keep = std::move(screen);
    return c & 0x00FFFFFF;
}

// The shown and inset steps have no case because they do nothing to the program: they only judge
// what the browser step set up.
void run(canvas*, int step) {
    switch (step) {
        case kNew: check_pick(*gCheck, "palette web view", "File", "New..."); break;
        case kBrowser: {
            score_card_object* s = CScoreCardMgr::GetAt(kColorsSection);
            if (!s || s->closed || !score_card_visible(s)) break;
            const std::string page = gCheck->folder + "/page.html";
            // The stream is a temporary, closed at the end of this statement, so the page is
            // complete on disk before Navigate is given its path.
            std::ofstream(page) << "<html><body style=\"margin:0;background:#2080C0\"><p>A page in a palette</p>"
                                   "</body></html>\n";
            // A place 70 high, starting 20 below the section's bottom. For a section from 0 to 200
            // across with its bottom at 150, it runs from 10 to 170 across and from 170 to 240
            // down.
            const Rect r{short(s->rect.bottom + 20), short(s->rect.left + 10), short(s->rect.bottom + 90),
                         short(s->rect.right - 30)};
            gBrowser = new browser_object(kBrowserId, 0, 0, s->owner, nullptr, &r, (const unsigned char*) "\x03web");
            s->adopt(gBrowser);
            gBrowser->Navigate(page.c_str());
            gBrowser->ShowWebControl();
            break;
        }
        case kClipped: {
            // As the palette places an object its content rectangle cuts.
            Rect clip = gBrowser->rect;
            // Only the clip's left edge moves in, by 40. The object's own rectangle is passed
            // unchanged, so the page is expected to keep its position and merely lose a strip.
            clip.left = short(clip.left + kCut);
            if (auto* web = static_cast<CWebControl*>(gBrowser->web)) web->Move(gBrowser->rect, clip);
            break;
        }
        default: break;
    }
}

// The inset: the page's view is the place in its window's coordinates less 3 pixels at the left
// and the right, so the window's first three columns and the place's last three (those within
// the window) show no page, the next ones in do.
std::string inset_unseen(const ScreenPixels& screen) {
    Rect c{0, 0, 0, 0};
    GetWindowBounds(gBrowser->GetWebControl(), kWindowContentRgn, &c);
    // The right side comes from the place's width, since the web window itself may end sooner.
    // With the window at 300 and a place 160 wide, right is 460: columns 300 to 302 and 457 to 459
    // must be free of the page, and 303 and 456 must show it.
    const short left = c.left, right = short(c.left + gPlace.right - gPlace.left);
    const short v = short((c.top + c.bottom) / 2);
    // Tested before any pixel is read, since the loops below index the screen without checks of
    // their own.
    if (left < 0 || right > screen.width || v < 0 || v >= screen.height) return "the place is off the screen";
    std::string columns;
    for (short h = left; h < left + 5; ++h) columns += " " + check_hex(screen.at(h, v));
    columns += " ..";
    for (short h = short(right - 5); h < right; ++h) columns += " " + check_hex(screen.at(h, v));
    check_say("  the web window's middle row, its first and the place's last five columns:" + columns);
    for (int i = 0; i < CWebControl::kViewInset; ++i)
        if (check_near(screen.at(left + i, v), kPageColour, 8) ||
            (right - 1 - i < c.right && check_near(screen.at(right - 1 - i, v), kPageColour, 8)))
            return "the page reaches the place's sides";
    if (!check_near(screen.at(left + CWebControl::kViewInset, v), kPageColour, 8) ||
        !check_near(screen.at(right - 1 - CWebControl::kViewInset, v), kPageColour, 8))
        return "the page does not begin 3 pixels in";
    return std::string();
}

// The cut: where the window still shows, the screen is as it was with the whole place shown.
std::string clipped_unseen(const ScreenPixels& screen) {
    // The whole grab is still empty if the inset step failed to get one, and the sizes then
    // differ. Equal sizes also let one pair of coordinates index both grabs.
    if (gWhole.width != screen.width || gWhole.height != screen.height) return "no grab of the whole place";
    Rect c{0, 0, 0, 0};
    GetWindowBounds(gBrowser->GetWebControl(), kWindowContentRgn, &c);
    if (c.left < gPlace.left + kCut) return "the web window was not cut";
    long text = 0, differ = 0;
    for (short v = c.top; v < c.bottom; ++v)
        for (short h = c.left; h < c.right; ++h) {
            if (h < 0 || v < 0 || h >= screen.width || v >= screen.height) continue;
            // Compared exactly, so a single changed pixel counts. The next line counts pixels of
            // the earlier grab that are not the page's colour, which are taken for its words.
            differ += screen.at(h, v) != gWhole.at(h, v);
            text += !check_near(gWhole.at(h, v), kPageColour, 8);
        }
    check_say("  of the cut place's " + std::to_string(long(c.bottom - c.top) * (c.right - c.left)) + " pixels, " +
              std::to_string(differ) + " changed; " + std::to_string(text) + " show the page's words");
    // On a plain background a shifted page would look the same, so some of the words must lie in
    // the part left for the comparison to prove anything.
    if (text < 20) return "no words of the page lie in the part left";
    if (differ) return "the page moved when the place was cut";
    return std::string();
}

// The page loads on its own time: the step is judged once its colour shows.
bool loading() { return gCheck->step == kShown && !check_near(shown_colour(), kPageColour, 8); }

std::string unseen(canvas*, int step, const std::string& png) {
    std::string out;
    ScreenPixels screen;
    const UInt32 c = shown_colour(&screen);
    if (!screen.pixels.empty()) WritePixelsPNG(screen, png);
    switch (step) {
        case kBrowser:
            check_need(out, gBrowser && gBrowser->GetWebControl() && gBrowser->web, "the web view was not made");
            break;
        case kShown:
            check_say("  the web view shows " + check_hex(c) + " below the page's words");
            check_need(out, check_near(c, kPageColour, 8), "the page's colour is not shown");
            break;
        case kInset: {
            Rect content{0, 0, 0, 0};
            GetWindowBounds(gBrowser->GetWindowHandle(), kWindowContentRgn, &content);
            // The place must be stored before inset_unseen runs, which takes its width from it,
            // and the grab must be kept now, because the next step cuts the view.
            gPlace = gBrowser->rect;
            OffsetRect(&gPlace, content.left, content.top);
            gWhole = screen;
            out = inset_unseen(screen);
            break;
        }
        case kClipped: out = clipped_unseen(screen); break;
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "palette web view"); }

const CheckSteps kSteps{"palette-web-view", kSaid, kStepCount, run, unseen, finish, -1, loading};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_palette_web_view_check(const std::string& folder) {
    static CheckProgress check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool palette_web_view_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
