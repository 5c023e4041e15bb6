/*
 * Works the running program through menu picks and injected mouse events, and after a step reads
 * back both the program's state and the screen. The step tables hand run() and unseen() to
 * check_steps_wait at the main loop's waits; run() gives the input and stores what held before it,
 * and unseen() compares that with what holds now. The steps share file-scope globals, so they
 * depend on being taken in the order of the enum. A marker file written by the drag step carries
 * the tab order over to the next start, and its presence makes that start take the shorter table.
 */
#include "tests/checks/StrokeDesignerCheck.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BrushLab/creator/BLBrushController.h"
#include "BrushLab/views/BLControls.h"
#include "BrushLab/views/BLEmbeddedPalette.h"
#include "BrushLab/views/BLPreviews.h"
#include "BrushLab/window/BLEventHandler.h"
#include "document/canvas/Canvas.h"
#include "palettes/classic/PaletteObject.h"
#include "palettes/classic/PaletteToolTips.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/ScoreCards.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"
#include "window/document/DocumentCreation.h"
#include "window/objects/WindowObjects.h"

namespace {

// The steps run in this order, not in that of the cases in run(), and kSaid is indexed by it.
// kDrag comes before kChoose, so the Size tab is clicked in the order the drag left.
enum { kNew, kOpen, kDrag, kChoose, kControl, kLeave, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made an ordinary document",
    "Window > Show Brush Creator opened at the stroke designer with the brush-control palette",
    "a drag of the first tab down over three tabs moved it to the fourth place",
    "a click on the Size tab chose its page",
    "a click on the lent Size slider changed the brush and its preview",
    "the ordinary document came forward and the Size section has its controls again",
};
enum { kAgainOpen, kAgainLook, kAgainCount };
const char* const kAgainSaid[kAgainCount] = {
    "after the restart Window > Show Brush Creator opened its window",
    "the tabs are in the order they were left in",
};

// kSizePage serves as the tab's number, the index given to CScoreCardMgr::GetAt and the number of
// the palette state shown; kSizeSlider is the slider's id within that page.
constexpr short kSizePage = 12, kSizeSlider = 2;

CheckProgress* gCheck = nullptr;
canvas* gOrdinary = nullptr;
bool gAgain = false;
std::string gMarker;
// Tab numbers from top to bottom as they stood before the drag; kDrag's comparison needs them.
std::vector<SInt32> gOrderBefore;
BrushDefinition gBrushBefore;
BrushDefinition gShownBefore;
Rect gSliderHome{0, 0, 0, 0};

// Looks through the open documents anew at each call, so no pointer to the creator's window is
// kept that could outlive it. Null while no document has a handler.
BLEventHandler* handler() {
    for (canvas* doc : buffers)
        if (BLEventHandler* h = BLEventHandler::of(doc)) return h;
    return nullptr;
}

BLStrokeDesigner* designer() {
    BLEventHandler* h = handler();
    return h ? h->strokeDesigner() : nullptr;
}

// An empty list stands for a designer that is not there, so callers can test the size instead of a
// pointer.
std::vector<SInt32> order() {
    std::vector<SInt32> ids;
    if (BLStrokeDesigner* d = designer(); d && d->tabs())
        for (palette_state* s : d->tabs()->states()) ids.push_back(s->number);
    return ids;
}

// Joins at most n ids with spaces: 4, 12, 7 becomes "4 12 7". The marker file is written and
// compared in this form, so the order after a restart is held to its first six tabs.
std::string text(const std::vector<SInt32>& ids, size_t n = 6) {
    std::string out;
    for (size_t i = 0; i < ids.size() && i < n; ++i) out += (i ? " " : "") + std::to_string(ids[i]);
    return out;
}

// Turns a rectangle in window coordinates into a screen point, at its middle or dh pixels from its
// left edge. With content at top 50, left 300, the rectangle {100, 20, 120, 80} gives v 160, h
// 350, and with dh 10, h 330. A handler must exist.
Point global(const Rect& r, short dh = -1) {
    Rect content{0, 0, 0, 0};
    GetWindowBounds(handler()->getWindow(), kWindowContentRgn, &content);
    const short h = dh < 0 ? short((r.left + r.right) / 2) : short(r.left + dh);
    return Point{short(content.top + (r.top + r.bottom) / 2), short(content.left + h)};
}

// The rectangle of the place i counted from the top, whichever tab stands there; index_of() gives
// the place for a tab's number. The designer and its tabs must exist.
Rect tab_rect(int i) {
    const Rect& v = designer()->tabs()->getViewRect();
    const short top = short(v.top + BLVerticalTab::kTabHeight * i);
    return Rect{top, v.left, short(top + BLVerticalTab::kTabHeight), v.right};
}

int index_of(SInt32 id) {
    const std::vector<SInt32> ids = order();
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == id) return int(i);
    return -1;
}

// The list is a ring closed by its own head, so an empty one ends the loop at once.
palette_obj* object_of(TQueue& list, short id) {
    for (TQueue* e = list.next; e != &list; e = e->next)
        if (static_cast<palette_obj*>(e)->id == id) return static_cast<palette_obj*>(e);
    return nullptr;
}

// Finds the slider among its section's own objects, and so gives null while the page's objects are
// lent to the stroke designer.
palette_obj* size_slider_in_section() {
    score_card_object* c = CScoreCardMgr::GetAt(kSizePage);
    return c ? object_of(c->objects, kSizeSlider) : nullptr;
}

// The page number is tested first because another page could hold an object with the same id.
palette_obj* lent_size_slider() {
    BLStrokeDesigner* d = designer();
    palette_state* s = d && d->switchingPalette() ? d->switchingPalette()->state() : nullptr;
    return s && s->number == kSizePage ? object_of(s->objects, kSizeSlider) : nullptr;
}

std::string rect_text(const Rect& r) {
    return std::to_string(r.top) + " " + std::to_string(r.left) + " " + std::to_string(r.bottom) + " " + std::to_string(r.right);
}

void run(canvas* doc, int step) {
    if (gAgain) {
        if (step == kAgainOpen) check_pick_menu(gCheck->answers, "Window", "Show Brush Creator");
        return;
    }
    switch (step) {
        case kNew: check_pick_menu(gCheck->answers, "File", std::string("New...")); break;
        case kOpen:
            // Kept before the Brush Creator opens, since kLeave has to bring this document forward
            // again.
            gOrdinary = doc;
            // The slider's place before the loan, which kLeave compares with its place after the
            // return.
            if (palette_obj* o = size_slider_in_section()) gSliderHome = o->bounds;
            check_pick_menu(gCheck->answers, "Window", "Show Brush Creator");
            break;
        case kChoose:
            // The place is looked up by number at the click, as the drag has changed which tab
            // stands where.
            if (designer() && index_of(kSizePage) >= 0) check_click(global(tab_rect(index_of(kSizePage))));
            break;
        case kDrag: {
            if (!designer()) break;
            gOrderBefore = order();
            const Point a = global(tab_rect(0));
            InjectMouse(kEventMouseDown, a.h, a.v);
            // Two moves for each place passed, one 3 pixels above its middle and one on it. The
            // targets are places, not tabs, so they hold good while tabs shift under the pointer.
            for (int i = 1; i <= 3; ++i) {
                const Point p = global(tab_rect(i));
                InjectMouse(kEventMouseDragged, p.h, short(p.v - 3));
                InjectMouse(kEventMouseDragged, p.h, p.v);
            }
            const Point b = global(tab_rect(3));
            InjectMouse(kEventMouseUp, b.h, b.v);
            break;
        }
        case kControl:
            // A copy, because unseen() reads the controller's current brush again after the click
            // and needs the earlier values to compare.
            gBrushBefore = *BLBrushController::instance().currentBrush();
            if (BLMainPreview* m = handler() ? handler()->mainPreview() : nullptr) gShownBefore = m->shownBrush();
            // 70 pixels from the slider's left edge rather than its middle.
            if (palette_obj* o = lent_size_slider()) check_click(global(o->bounds, 70));
            break;
        case kLeave:
            if (gOrdinary && gOrdinary->window) {
                SelectWindow(gOrdinary->window);
                make_buffer_active(gOrdinary);
            }
            break;
        default: break;
    }
}

std::string unseen(canvas*, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    ScreenPixels s;
    need(GrabScreen(&s) && WritePixelsPNG(s, png), "no screen grab");
    BLStrokeDesigner* d = designer();
    BLSwitchingPalette* sp = d ? d->switchingPalette() : nullptr;
    if (gAgain) {
        std::string left;
        // A marker that cannot be read leaves the string empty, which the test below rejects, so
        // an empty tab list cannot match it.
        std::getline(std::ifstream(gMarker), left);
        check_say("the tabs begin " + text(order()) + " (left as " + left + ")");
        need(!left.empty() && text(order()) == left, "the tab order did not come back");
        return out;
    }
    switch (step) {
        case kOpen: {
            const int tab = handler() && handler()->tabControl() ? handler()->tabControl()->getCurrentTab() : -1;
            check_say("the Brush Creator shows tab " + std::to_string(tab) + " with " + std::to_string(order().size()) +
                      " palette tabs, the palette " + (sp && sp->borrowed() ? "lent" : "not lent") + ", page " +
                      std::to_string(sp && sp->state() ? sp->state()->number : 0));
            // More than four tabs are asked for because the drag reaches the fourth place and its
            // comparison reads indices 0 to 3.
            need(tab == 2 && order().size() > 4 && sp && sp->borrowed(), "the stroke designer does not show the palette");
            break;
        }
        case kChoose: {
            score_card_object* c = CScoreCardMgr::GetAt(kSizePage);
            // The loan moves the objects instead of copying them: the slider has to be found in
            // the designer's palette while the section's ring holds nothing but its head.
            const bool lent = lent_size_slider() != nullptr && c && c->objects.next == &c->objects;
            check_say(std::string("the Size page is ") + (lent ? "shown, its section empty while lent" : "not shown"));
            need(lent, "the click did not choose the Size page");
            break;
        }
        case kDrag: {
            const std::vector<SInt32> now = order();
            // The first tab goes to the fourth place and the three it passed move up one: 5 6 7 8
            // 9 becomes 6 7 8 5 9. The size tests stand first so that the indexing stays in range.
            const bool moved = gOrderBefore.size() > 4 && now.size() == gOrderBefore.size() && now[3] == gOrderBefore[0] &&
                               now[0] == gOrderBefore[1] && now[1] == gOrderBefore[2] && now[2] == gOrderBefore[3];
            check_say("the tabs went from " + text(gOrderBefore) + " to " + text(now));
            need(moved, "the drag did not move the first tab to the fourth place");
            // From here on the marker exists, so the next start takes the kAgain steps and
            // compares with this line.
            std::ofstream(gMarker) << text(now) << "\n";
            break;
        }
        case kControl: {
            const BrushDefinition& now = *BLBrushController::instance().currentBrush();
            BLMainPreview* m = handler() ? handler()->mainPreview() : nullptr;
            const bool changed = !(now == gBrushBefore);
            // Being equal to the current brush is not enough; the preview must also differ from
            // what it showed before the click.
            const bool shown = m && !(m->shownBrush() == gShownBefore) && m->shownBrush() == now;
            check_say(std::string("the brush ") + (changed ? "changed" : "did not change") + ", the preview " +
                      (shown ? "shows the changed brush" : "does not follow"));
            need(changed && shown, "the lent slider did not change the brush and its preview");
            break;
        }
        case kLeave: {
            palette_obj* o = size_slider_in_section();
            // The return is judged by the slider's top left corner, and the palette must no longer
            // be marked as borrowed.
            const bool back = o && !(sp && sp->borrowed()) && o->bounds.top == gSliderHome.top &&
                              o->bounds.left == gSliderHome.left;
            check_say(std::string("the palette is ") + (sp && sp->borrowed() ? "still lent" : "given back") +
                      ", the Size slider at " + (o ? rect_text(o->bounds) : std::string("nowhere")) + " (was " +
                      rect_text(gSliderHome) + ")");
            need(back, "the palette was not given back in place");
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish("stroke designer", gCheck->passed, gCheck->answers); }

const CheckSteps kSteps{"stroke-designer", kSaid, kStepCount, run, unseen, finish, kNew};
const CheckSteps kAgainSteps{"stroke-designer-again", kAgainSaid, kAgainCount, run, unseen, finish, kAgainOpen};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, gAgain ? kAgainSteps : kSteps); }

}  // namespace

void start_stroke_designer_check(const std::string& folder) {
    // Static, since the steps reach it through gCheck long after this function has returned.
    static CheckProgress check;
    gCheck = &check;
    const char* home = std::getenv("HOME");
    gMarker = std::string(home ? home : ".") + "/stroke-designer-left";
    // Settled once, at the start. kDrag writes the marker during the first run, so looking again
    // later would change the table in the middle of it.
    gAgain = std::ifstream(gMarker).good();
    set_tool_tips_on(false);
    check_begin(check, folder, at_wait);
}

bool stroke_designer_check_passed() {
    // The step must have gone past the end of the table in use: 6 in the first run, 2 after the
    // restart.
    return gCheck && gCheck->passed && gCheck->step == (gAgain ? int(kAgainCount) : int(kStepCount));
}
