/*
 * Builds a window from the brush toolkit's own views inside the running program and checks that
 * they follow the brush and the mouse. Each wait first lets watch_fill look at the cells' previews
 * and then passes kSteps to check_steps_wait, with run to act and unseen to judge. A second view
 * of the filling comes from drawing_spy, which the window calls at each drawing. All of them meet
 * in the one Check behind gCheck. The window is built after the first stroke, because its
 * selectors, slider and cells start from the brush chosen there.
 */
#include "tests/checks/BrushCreatorViewsCheck.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BrushLab/creator/StrokePreview.h"
#include "BrushLab/views/BLCommonTab.h"
#include "BrushLab/views/BLControls.h"
#include "BrushLab/views/BLPreviewButton.h"
#include "BrushLab/views/BLPreviews.h"
#include "BrushLab/views/BLView.h"
#include "brushes/BrushDefinition.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionCommands.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteToolTips.h"
#include "platform/qd/QDPorts.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "window/document/EditArea.h"
#include "tests/checks/CheckSupport.h"

namespace {

// The values index kSaid and select the cases below. The order carries state: the window needs the
// brush from kFirstStroke, the second stroke needs the larger radius from kDragSize, and kCapture
// brings back the window that kSecondStroke hid.
enum { kNew, kFirstStroke, kWindow, kFilled, kClickCell, kDragSize, kSecondStroke, kCapture, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "a pen stroke painted the upper band with the brush",
    "a window of the toolkit shows tabs, the size slider and four preview cells",
    "the four cells' previews were filled one a main-loop turn, in their order",
    "a click on the third cell told its message with the cell",
    "a drag of the size slider to the right made the brush larger",
    "the same pen stroke with the larger brush painted a wider band",
    "Capture Brush Category made a category that the toolkit's category selector shows at once",
};

// The expected counts 0 to 4 in unseen are written out, so they must change together with this.
constexpr int kCells = 4;
// Given to each cell as its value message and expected back from the click.
constexpr short kCellMessage = 4;
// Typed into the capture dialog and then looked for in the category selector, so both sides use
// this one constant.
const char* const kCategoryName = "Views Check";

// The page holding the selector row.
class SelectorPage : public BLCommonTab {
public:
    explicit SelectorPage(const Rect& r) : BLCommonTab(r) {}
    void listenToMessage(int, void*) override {}
};

// Keeps the messages in the order heard and the data of the latest, so that a click can be checked
// for its number of messages as well as for its sender.
class Cells : public BLListener {
public:
    void listenToMessage(int message, void* data) override {
        heard.push_back(message);
        last = data;
    }
    std::vector<int> heard;
    void* last = nullptr;
};

// What run, the spy and the waits leave for unseen.
struct Check : CheckProgress {
    WindowRef window = nullptr;
    BLWindow* root = nullptr;
    BLTabControl* tabs = nullptr;
    SelectorPage* page = nullptr;
    BLBrushSizeSlider* size = nullptr;
    BLGridItem* cells[kCells] = {};
    Cells listener;
    // The fill as the waits and drawings saw it: the computed count at each change, and the
    // filled cells of each grab that differed from the one before.
    long calculations_at_show = 0;
    // The computed count that still needs a grab, or 0 for none. It also numbers the grab's file.
    long grab_due = 0;
    std::vector<long> seen_counts;
    std::vector<int> shown_filled;
    // The computed count at each drawing of the window, from the first after the window showed.
    std::vector<long> drawn_counts;
    // The cells in the order in which the spy first found them out of the queue, each entered
    // once.
    std::vector<const BLPreviewButton*> fill_order;
    long upper = 0, lower = 0;
    float radius_before = 0, radius_after = 0;
    bool chosen = false;
};
Check* gCheck = nullptr;

// A band of 0.2 leaves room for the wider second stroke: the upper one covers 0.1 to 0.5 of the
// height and the lower 0.5 to 0.9.
constexpr double kLeft = 0.3, kRight = 0.7, kUpper = 0.3, kLower = 0.7, kBand = 0.2;

// Counts pixels that differ from the one at (1, 1), taken as paper, so that corner must stay clear
// of paint.
long painted_in(canvas* doc, double row) {
    const UInt32 paper = check_canvas_pixel(doc, 1, 1);
    long n = 0;
    for (int y = check_row(doc, row - kBand); y <= check_row(doc, row + kBand); ++y)
        for (int x = check_column(doc, kLeft - 0.1); x <= check_column(doc, kRight + 0.1); ++x)
            n += !check_near(check_canvas_pixel(doc, x, y), paper, 24);
    return n;
}

// Makes a length byte followed by the text, cut at 255 characters: "Other" gives 5 and then its
// letters. The buffer is static and the next call overwrites it, so a result must be used before
// another is asked for.
const unsigned char* pascal(const char* text) {
    static unsigned char out[256];
    const size_t n = std::min<size_t>(std::strlen(text), 255);
    out[0] = UInt8(n);
    std::memcpy(out + 1, text, n);
    return out;
}

// Turns a place in the window into a screen position, as the injected mouse and the grabs need. It
// asks for the bounds at each call, so it holds after the window has moved.
Point global_of(short h, short v) {
    Rect content;
    GetWindowBounds(gCheck->window, kWindowContentRgn, &content);
    // A Point holds v before h, the reverse of this function's arguments.
    return Point{short(content.top + v), short(content.left + h)};
}

// A cell counts as filled in the grab when its stroke area shows paint (not the well's white).
int filled_in(const ScreenPixels& s) {
    int filled = 0;
    for (BLGridItem* cell : gCheck->cells) {
        const Rect r = cell->getStrokeRect();
        // The margin of 6 pixels keeps the edge of the stroke area out of the count, so that a
        // frame there does not pass for paint.
        long dark = 0;
        for (short v = short(r.top + 6); v < r.bottom - 6; ++v)
            for (short h = short(r.left + 6); h < r.right - 6; ++h) {
                const Point g = global_of(h, v);
                // Places off the screen are skipped, since they would index outside the grab; a
                // cell that lies wholly off it counts as unfilled.
                if (g.h < 0 || g.v < 0 || g.h >= s.width || g.v >= s.height) continue;
                dark += !check_near(s.pixels[size_t(g.v) * size_t(s.width) + size_t(g.h)], 0xFFFFFF, 40);
            }
        filled += dark > 20;
    }
    return filled;
}

// A grab's filled cells, kept when they differ from the grab before.
void note_grab(const ScreenPixels& s, long name) {
    // The first grab is kept whatever it shows; after that a repeat is dropped, so shown_filled
    // holds changes and the files match its entries.
    const int filled = filled_in(s);
    if (!gCheck->shown_filled.empty() && gCheck->shown_filled.back() == filled) return;
    gCheck->shown_filled.push_back(filled);
    WritePixelsPNG(s, gCheck->folder + "/brush-creator-views-fill" + std::to_string(name) + ".png");
}

// Sees each drawing of the window before the toolkit draws it, and lets it go on. A fast build
// may fill several cells within one wait, so the screen is also grabbed here, before each new
// drawing, where it shows the drawing before.
OSStatus drawing_spy(EventHandlerCallRef, EventRef, void*) {
    const long done = BLPreviewButton::calculations() - gCheck->calculations_at_show;
    // Further drawings at an unchanged count add nothing, so drawn_counts can be compared with the
    // plain run 0, 1, 2, 3, 4.
    if (gCheck->drawn_counts.empty() || gCheck->drawn_counts.back() != done) {
        gCheck->drawn_counts.push_back(done);
        ScreenPixels s;
        // The screen still shows the drawing before, hence the name done - 1: counts 2 to 4 give
        // grabs 1 to 3. The full window has no later drawing to rely on, and its grab comes from
        // watch_fill.
        if (done >= 2 && done <= kCells && GrabScreen(&s)) note_grab(s, done - 1);
    }
    for (BLGridItem* cell : gCheck->cells)
        if (cell && !cell->isQueued() &&
            std::find(gCheck->fill_order.begin(), gCheck->fill_order.end(), cell) == gCheck->fill_order.end())
            gCheck->fill_order.push_back(cell);
    // Tells Carbon that the event is still unhandled, so it goes on to the toolkit's handler and
    // the window gets drawn.
    return eventNotHandledErr;
}

// Makes the window, its views and the spy, then gives the cells their brushes and shows it. If the
// window cannot be made, root stays null, which unseen reports and watch_fill and filling test
// for.
void build_window() {
    // A Rect reads top, left, bottom, right, so the window is 400 wide and 360 high.
    const Rect bounds{560, 40, 920, 440};
    if (CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute, &bounds, &gCheck->window) != noErr)
        return;
    auto* root = new BLWindow(gCheck->window);
    gCheck->root = root;
    gCheck->tabs = new BLTabControl(Rect{8, 8, 150, 392});
    root->addView(gCheck->tabs);
    // Both tab pages take the area inside the tab control, so switching tabs swaps them in the
    // same place.
    const Rect inside = gCheck->tabs->getInternalRect();
    gCheck->page = new SelectorPage(inside);
    gCheck->tabs->addTab(pascal("Selectors"), gCheck->page);
    gCheck->page->createBrushSelectors(Rect{short(inside.top + 8), short(inside.left + 8), short(inside.top + 40),
                                            short(inside.right - 8)});
    gCheck->tabs->addTab(pascal("Other"), new BLView(inside));
    gCheck->size = new BLBrushSizeSlider(Rect{160, 8, 180, 392});
    root->addView(gCheck->size);
    for (int i = 0; i < kCells; ++i) {
        // Cells are 88 wide at steps of 96: they start at 8, 104, 200 and 296, and the last ends
        // at 384, inside the window's 400.
        const short left = short(8 + i * 96);
        auto* cell = new BLGridItem(Rect{200, left, 260, short(left + 88)});
        cell->setValueMessage(kCellMessage);
        cell->addListener(&gCheck->listener);
        root->addView(cell);
        gCheck->cells[i] = cell;
    }
    root->installEventHandler();
    static const EventTypeSpec kDraw[] = {{kEventClassWindow, kEventWindowDrawContent}};
    // Put in after the toolkit's handler, because Carbon calls the newest handler on a target
    // first; the other way round the spy would not see the drawing before it is made.
    InstallEventHandler(GetWindowEventTarget(gCheck->window), drawing_spy, 1, kDraw, nullptr, nullptr);
    // The calculation counter is shared by all preview buttons, so its value is noted before the
    // cells get their brushes, and later counts are differences from it.
    gCheck->calculations_at_show = BLPreviewButton::calculations();
    // Four variants of the brush, each a little larger than the last.
    for (int i = 0; i < kCells; ++i) {
        BrushDefinition v = bdef;
        // The radii come out as 2, 3.5, 5 and 6.5.
        v.radius = 2.0f + 1.5f * float(i);
        gCheck->cells[i]->setStrokeResourceID(4);
        gCheck->cells[i]->setBrush(v);
    }
    // Shown last, with the brushes already set, so that the first drawing finds no preview
    // computed and drawn_counts starts with 0.
    ShowWindow(gCheck->window);
    SelectWindow(gCheck->window);
}

// The waits see the fill: at every change of the computed count, a grab at the next wait, once
// the window's update has shown the cell.
void watch_fill() {
    if (!gCheck->root) return;
    // The grab owed from the wait before comes first, before a new count can overwrite grab_due.
    // It is dropped after one try, even if the screen could not be grabbed.
    if (gCheck->grab_due > 0) {
        ScreenPixels s;
        if (GrabScreen(&s)) note_grab(s, gCheck->grab_due);
        gCheck->grab_due = 0;
    }
    const long done = BLPreviewButton::calculations() - gCheck->calculations_at_show;
    if (done <= 0 || (!gCheck->seen_counts.empty() && gCheck->seen_counts.back() == done)) return;
    // Once all four are counted the watch ends, so previews computed later, for instance after the
    // size drag, add nothing to the record.
    if (!gCheck->seen_counts.empty() && gCheck->seen_counts.back() >= kCells) return;
    gCheck->seen_counts.push_back(done);
    gCheck->grab_due = done;
}

// Takes screen positions and moves in eight steps. Multiplying before dividing makes the last step
// land exactly on the end: a move of 60 goes through 7, 15, 22, 30, 37, 45, 52 and 60.
void drag(Point from, Point to) {
    InjectMouse(kEventMouseDown, from.h, from.v);
    for (int i = 1; i <= 8; ++i)
        InjectMouse(kEventMouseDragged, short(from.h + (to.h - from.h) * i / 8), short(from.v + (to.v - from.v) * i / 8));
    InjectMouse(kEventMouseUp, to.h, to.v);
}

void run(canvas* doc, int step) {
    switch (step) {
        case kNew: check_pick_menu(gCheck->answers, "File", "New..."); break;
        case kFirstStroke:
            execute_command("Toolbox|Brush", CMDParams(0, 0, true));
            // A named variant gives the later steps a known start: kWindow expects the selectors
            // to show exactly this category and variant.
            gCheck->chosen = check_choose_shipped_variant("Basics", "Flat Overwrite");
            check_pen_stroke(doc, check_column(doc, kLeft), check_column(doc, kRight), check_row(doc, kUpper));
            break;
        case kWindow: build_window(); break;
        // Nothing to do here: the previews are computed by the main loop's turns, while watch_fill
        // and the spy look on.
        case kFilled: break;
        case kClickCell: {
            const Rect r = gCheck->cells[2]->getViewRect();
            // Emptied so that what is judged is the click's message and nothing told earlier.
            gCheck->listener.heard.clear();
            check_click(global_of(short((r.left + r.right) / 2), short((r.top + r.bottom) / 2)));
            break;
        }
        case kDragSize: {
            gCheck->radius_before = bdef.radius;
            slider* s = gCheck->size->getSlider();
            if (!s) break;
            // The press has to land on the thumb, so its place is worked out from the slider's
            // present value, from the left end of the bar.
            const short h = short(s->bar_rect.left + slider_position_of(s, gCheck->size->getValue()));
            const short v = short((s->bar_rect.top + s->bar_rect.bottom) / 2);
            drag(global_of(h, v), global_of(short(h + 60), v));
            break;
        }
        case kSecondStroke:
            gCheck->radius_after = bdef.radius;
            // The window goes aside so that the stroke reaches the document.
            HideWindow(gCheck->window);
            // The document's window must come to the front before the stroke; with no edit area a
            // null window is passed.
            SelectWindow(doc->GetEditArea() ? doc->GetEditArea()->GetWindow() : nullptr);
            check_pen_stroke(doc, check_column(doc, kLeft), check_column(doc, kRight), check_row(doc, kLower));
            break;
        case kCapture: {
            const Rect r{20, 20, 60, 60};
            make_new_rect_selection(doc, r, true);
            // The answer is set up before the command, whose dialog needs it as soon as it opens.
            // This replaces the answerer used for File > New.
            gCheck->answers = std::make_unique<DialogAnswerer>();
            gCheck->answers->Then(TypedAnswer({{3, kCategoryName}}, 1));
            execute_command("MenuFile|Capture_Brush_Category", CMDParams(0, 0, true));
            // Hidden since the second stroke, the window comes back so that the step's grab shows
            // its selectors.
            ShowWindow(gCheck->window);
            SelectWindow(gCheck->window);
            break;
        }
        default: break;
    }
}

// True while previews wait to be computed, and false as long as there is no window, whatever the
// list holds. kSteps carries it to check_steps_wait.
bool filling() { return gCheck->root && !BLPreviewButton::dirtyPreviews().empty(); }

// Puts commas between the numbers: 0, 1 and 2 give "0,1,2", and an empty list gives an empty
// string.
std::string joined(const std::vector<long>& v) {
    std::string out;
    for (long n : v) out += (out.empty() ? "" : ",") + std::to_string(n);
    return out;
}

// Returns the text of the step's unmet needs. A failed need does not leave the case, so the code
// after it tests its pointers again before using them.
std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    switch (step) {
        case kFirstStroke:
            gCheck->upper = painted_in(doc, kUpper);
            check_say("the first stroke painted " + std::to_string(gCheck->upper) + " pixels at radius " +
                      std::to_string(bdef.radius));
            need(gCheck->chosen, "the shipped variant was not chosen");
            need(gCheck->upper > 50, "the stroke painted nothing");
            break;
        case kWindow:
            need(gCheck->root != nullptr, "the window was not made");
            need(gCheck->tabs && gCheck->tabs->getControl(), "the tabs have no control");
            need(gCheck->size && gCheck->size->getSlider(), "the size slider has no slider");
            need(gCheck->page && gCheck->page->brushSelector() && gCheck->page->variantSelector(),
                 "the selector row was not made");
            if (gCheck->page && gCheck->page->brushSelector() && gCheck->page->variantSelector()) {
                // Str255 keeps its length in byte 0, so the text starts at byte 1 and is that many
                // characters long.
                Str255 category{0}, variant{0};
                gCheck->page->brushSelector()->GetSelectedKey(category);
                gCheck->page->variantSelector()->GetSelectedKey(variant);
                const std::string shown = std::string(reinterpret_cast<const char*>(category + 1), category[0]) + " > " +
                                          std::string(reinterpret_cast<const char*>(variant + 1), variant[0]);
                check_say("the selector row shows " + shown);
                need(shown == "Basics > Flat Overwrite", "the selector row does not show the current brush");
            }
            break;
        case kFilled: {
            std::vector<long> filled(gCheck->shown_filled.begin(), gCheck->shown_filled.end());
            long painted = 0;
            // With no preview the count stays 0, which fails the need below.
            if (StrokePreview* p = gCheck->cells[0]->getStrokePreview()) painted = check_preview_painted(p->get_pixmap());
            check_say("the window drew with " + joined(gCheck->drawn_counts) + " previews computed; the grabs showed " +
                      joined(filled) + " filled cells; the first cell's stroke has " + std::to_string(painted) +
                      " painted pixels");
            // One preview a turn, each followed by a drawing of the window.
            need(gCheck->drawn_counts == std::vector<long>({0, 1, 2, 3, 4}), "the previews were not computed one a turn");
            // The grabs must end at four filled cells and rise at every entry, but may miss some:
            // 1, 3, 4 passes, while 1, 3, 2, 4 fails, and so does a single 4.
            bool rising = filled.size() >= 2 && filled.back() == kCells;
            for (size_t i = 1; rising && i < filled.size(); ++i) rising = filled[i] > filled[i - 1];
            need(rising, "the grabs did not show the cells filling in turn");
            need(painted > 30, "the first cell's stroke painted nothing");
            // The size is tested first, so the loop cannot read past a shorter list.
            bool ordered = gCheck->fill_order.size() == size_t(kCells);
            for (int i = 0; ordered && i < kCells; ++i) ordered = gCheck->fill_order[size_t(i)] == gCheck->cells[i];
            need(ordered, "the cells did not fill in their order");
            break;
        }
        case kClickCell:
            check_say("the click told " + std::to_string(gCheck->listener.heard.size()) + " message(s)" +
                      (gCheck->listener.heard.empty() ? std::string() : ", the first " + std::to_string(gCheck->listener.heard[0])));
            // Compares the whole list, so a message told twice fails as well as none.
            need(gCheck->listener.heard == std::vector<int>{kCellMessage}, "the cell did not tell its message once");
            need(gCheck->listener.last == static_cast<void*>(gCheck->cells[2]), "the message did not carry the third cell");
            break;
        case kDragSize:
            check_say("the size slider's drag made the radius " + std::to_string(bdef.radius) + " from " +
                      std::to_string(gCheck->radius_before));
            need(bdef.radius > gCheck->radius_before * 1.3f, "the drag did not make the brush larger");
            break;
        case kSecondStroke:
            gCheck->lower = painted_in(doc, kLower);
            check_say("the second stroke painted " + std::to_string(gCheck->lower) + " pixels against " +
                      std::to_string(gCheck->upper));
            // The second stroke must cover over 30 percent more in whole-number arithmetic: with
            // 1000 pixels first, 1301 pass and 1300 do not.
            need(gCheck->lower > gCheck->upper * 13 / 10, "the larger brush's stroke is not wider");
            break;
        case kCapture: {
            BLBrushSelector* selector = gCheck->page ? gCheck->page->brushSelector() : nullptr;
            Str255 key{0};
            // The name is compared only when the selector exists and gives a key, so no selection
            // counts as not shown.
            const bool shown = selector && selector->GetSelectedKey(key) &&
                               std::string(reinterpret_cast<const char*>(key + 1), key[0]) == kCategoryName;
            check_say(std::string("the category selector ") + (shown ? "selects" : "does not select") + " \"" +
                      kCategoryName + "\" among " + std::to_string(selector ? selector->GetCount() : 0) + " categories");
            need(shown, "the new category is not in the toolkit's selector");
            // Writes out each dialog that was answered and how it ended, which tells a capture
            // that failed in its dialog from a selector that did not follow.
            if (gCheck->answers)
                for (const Asked& a : gCheck->answers->asked()) check_say("asked: " + a.title + " (" + a.outcome + ")");
            break;
        }
        default: break;
    }
    ScreenPixels s;
    if (!GrabScreen(&s) || !WritePixelsPNG(s, png)) need(false, "no screen grab");
    return out;
}

void finish() {
    // The views go before the window they were built on. Both pointers are cleared, so that
    // watch_fill and filling find no window and a second call would do nothing here.
    if (gCheck->root) {
        delete gCheck->root;
        gCheck->root = nullptr;
    }
    if (gCheck->window) DisposeWindow(gCheck->window);
    gCheck->window = nullptr;
    check_finish("brush creator views", gCheck->passed, gCheck->answers);
}

const CheckSteps kSteps{"brush-creator-views", kSaid, kStepCount, run, unseen, finish, -1, filling};

void at_wait(const EventRecord&) {
    // Comes before the step logic, so that a grab owed from the last wait is taken before a step
    // can act on the window or judge the record.
    watch_fill();
    check_steps_wait(*gCheck, kSteps);
}

}  // namespace

// The Check is static because at_wait, the spy and the cells' listener use it long after this
// returns. gCheck must be set before check_begin is given at_wait.
void start_brush_creator_views_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    set_tool_tips_on(false);
    check_begin(check, folder, at_wait);
}

// Needs the last step to be behind as well as passed, so it stays false before the start and while
// the check runs.
bool brush_creator_views_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
