#include "tests/checks/PaletteWebViewCheck.h"

#include <fstream>
#include <string>

#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/ScoreCards.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "tests/checks/CheckSupport.h"

namespace {

constexpr short kColorsSection = 1, kBrowserId = 900;
constexpr UInt32 kPageColour = 0x2080C0;

enum { kNew, kBrowser, kShown, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "a browser object in the Colors section made its web view over its place",
    "the web view shows its page in the Colors section",
};

CheckProgress* gCheck = nullptr;
browser_object* gBrowser = nullptr;

// The screen point in the middle of the browser object's place.
Point middle() {
    Rect c{0, 0, 0, 0};
    if (WindowRef w = gBrowser ? gBrowser->GetWindowHandle() : nullptr) GetWindowBounds(w, kWindowContentRgn, &c);
    const Rect& r = gBrowser ? gBrowser->rect : c;
    return Point{short(c.top + (r.top + r.bottom) / 2), short(c.left + (r.left + r.right) / 2)};
}

UInt32 shown_colour(ScreenPixels* keep = nullptr) {
    ScreenPixels screen;
    if (!GrabScreen(&screen)) return 0xFFFFFFFFu;
    const Point at = middle();
    const UInt32 c = at.h >= 0 && at.v >= 0 && at.h < screen.width && at.v < screen.height ? screen.at(at.h, at.v) : 0xFFFFFFFFu;
    if (keep) *keep = std::move(screen);
    return c & 0x00FFFFFF;
}

void run(canvas*, int step) {
    switch (step) {
        case kNew: check_pick(*gCheck, "palette web view", "File", "New..."); break;
        case kBrowser: {
            score_card_object* s = CScoreCardMgr::GetAt(kColorsSection);
            if (!s || s->closed || !score_card_visible(s)) break;
            const std::string page = gCheck->folder + "/page.html";
            std::ofstream(page) << "<html><body style=\"margin:0;background:#2080C0\"><p>A page in a palette</p>"
                                   "</body></html>\n";
            const Rect r{short(s->rect.bottom + 20), short(s->rect.left + 10), short(s->rect.bottom + 90),
                         short(s->rect.right - 30)};
            gBrowser = new browser_object(kBrowserId, 0, 0, s->owner, nullptr, &r, (const unsigned char*) "\x03web");
            s->adopt(gBrowser);
            gBrowser->Navigate(page.c_str());
            gBrowser->ShowWebControl();
            break;
        }
        default: break;
    }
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
            check_say("  the web view's middle shows " + check_hex(c));
            check_need(out, check_near(c, kPageColour, 8), "the page's colour is not shown");
            break;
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
