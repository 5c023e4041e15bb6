/*
 * Works the selection palette with injected mouse events, menu picks, commands and recordings, and
 * judges the outcome from program state and screen grabs. The step table kSteps ties it together:
 * run performs a step, unseen grabs the screen and returns what is wrong with it, and at_wait
 * hands the table to the shared step runner. What one step learns and a later one compares with,
 * such as the feather, the plain bounds, the recordings and the first document, sits in one Check
 * reached through gCheck. The steps therefore depend on their order: an undo step needs the action
 * before it, and the second document needs the item saved from the first.
 */
#include "tests/checks/SelectionPaletteCheck.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/checks/CheckSupport.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/PackedFrisket.h"
#include "editing/selection/PathLibrary.h"
#include "editing/selection/PathLibraryScripts.h"
#include "platform/core/MacMemory.h"
#include "document/layers/Cruiser.h"
#include "editing/selection/SelectionPalette.h"
#include "editing/selection/SelectionState.h"
#include "palettes/classic/Buttons.h"
#include "palettes/classic/ControlDispatchers.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/Sliders.h"
#include "palettes/classic/TextObjects.h"
#include "palettes/panels/SelectionList.h"
#include "platform/events/EventInput.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"

namespace {

// The index that section() passes to the score card manager. The kShow step confirms it by
// expecting the title "Selection Portfolio" there.
constexpr short kSelectionSection = 33;
// The dragged rectangle, clear of the selection palette over the window's left.
constexpr short kLeft = 300, kTop = 120, kRight = 420, kBottom = 220;
// Where the slider is clicked, across its bar: a fifth of 0 to 50 pixels.
constexpr double kFeatherAt = 0.2;
// Where a drag of the slider ends: three fifths of 0 to 50 pixels.
constexpr double kFeatherDraggedTo = 0.6;
// Blue as red, green, blue bytes with the top byte zero. The kSwatch step compares it with the
// whole of frisket_color, so the stored colour must have a zero top byte too.
constexpr UInt32 kPicked = 0x0000FF;
// Widen and Border answered with these pixels.
constexpr int kWidenBy = 6, kBorderBy = 4;
// The library's item, a 50 x 40 rectangle, placed at this corner.
constexpr short kPlaceLeft = 450, kPlaceTop = 140, kPlaceWidth = 50, kPlaceHeight = 40;
// The dragged oval, below the rectangle.
constexpr short kOvalLeft = 300, kOvalTop = 260, kOvalRight = 400, kOvalBottom = 330;

// A step's value is also its index into kSaid, so a step added or moved here needs its sentence at
// the same place there. kStepCount stays last because it sizes the array and marks the finished
// check.
enum {
    kNew, kShow, kSwatch, kFeather, kRectTool, kDrag, kDragMenu, kDragUndo, kDragAgain, kFeatherDrag, kMode, kClear,
    kClearMenu,
    kClearUndo, kRecordOutside, kRecordInside, kEndRecording, kAnywhere, kPlayModes, kUnfeather, kClearAgain,
    kDragPlain, kWiden, kWidenMenu, kWidenUndo, kBorder, kBorderMenu, kBorderUndo, kOvalTool, kOval, kConvert,
    kConvertMenu, kConvertUndo, kOpenLibrary, kRecordBody, kPlayBody, kPlaceUndo, kLibraryPath, kAdjuster,
    kDropOnList, kDropMenu, kDropUndo, kPickItem, kSecondDocument, kPlaceFromList, kPlaceFromListMenu,
    kPlaceFromListUndo, kStepCount
};
// One sentence for each step in enum order. Neighbouring literals without a comma between them
// join into one entry, so a comma lost or added shifts the sentences after it. A missing entry
// would leave a null pointer at the end, as the array's size is fixed.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "Window > Library Panels > Show Selection Portfolio showed the selection palette on the screen "
    "with its swatch in the mask "
    "colour, its mode buttons, feather slider and buttons, each with its text, and the workspace's "
    "selection library open to "
    "keep paths in",
    "a click on the swatch opened the colour picker from the mask colour, and the blue picked is "
    "the mask "
    "colour the swatch shows",
    "a click on the feather slider set the feather of new paths, its readout showing it",
    "the rectangle selection tool is current",
    "a dragged rectangle made a path with the slider's feather: the mask's edge is soft",
    "the Edit menu names the rectangle",
    "Edit > Undo took the rectangle away",
    "a second rectangle dragged took the feather again",
    "the feather slider dragged feathered the selected path as it went: its edge is softer",
    "a click on Outside made painting keep outside the selection",
    "the palette's Clear took the path away and painting goes anywhere again",
    "the Edit menu names the clearing",
    "Edit > Undo brought the path back with its ants and painting inside it",
    "with a recording on, a click on Outside made painting keep outside the selection",
    "a click on Inside made painting keep inside it",
    "the recording is ended",
    "a click on Anywhere let painting go anywhere",
    "the recording played set the modes again, ending inside the selection",
    "a click at the feather slider's start took the feather back to none",
    "the palette's Clear took the path away",
    "a dragged rectangle made a plain path, and Widen, Contract and Border are enabled",
    "Widen clicked and answered 6 pixels moved the ants out by 6 pixels",
    "the Edit menu names the widening",
    "Edit > Undo brought the ants back to the rectangle",
    "Border clicked and answered 4 pixels made a ring: ants inside and outside the edge",
    "the Edit menu names the bordering",
    "Edit > Undo took the ring away",
    "the oval selection tool is current",
    "a dragged oval made an oval selection",
    "Select > Convert to Shape made a shape layer of the oval, shown filled in the window",
    "the Edit menu names the conversion",
    "Edit > Undo took the shape layer away",
    "Open Selections Lib opened the chosen path library, its item listed with its preview",
    "a recording carried an item the library lacks (path_body) and its placing (place_path)",
    "the recording played into the library and placed the item as the selection, its ants on the "
    "screen",
    "Edit > Undo took the placed path away",
    "a dragged rectangle made the path to keep",
    "the selection adjuster is current",
    "the path dragged by the selection adjuster onto the library list, named \"Box\" in the "
    "dialog, is listed with its "
    "preview, the path left where it was",
    "the drop left nothing to undo: the Edit menu names the rectangle",
    "Edit > Undo took the rectangle away and the library keeps the item",
    "a click on the item in the list made it current, the preview showing it",
    "File > New made a second document",
    "a double click on the item in the list placed it into the second document with its ants, "
    "recorded",
    "the Edit menu names the placing",
    "Edit > Undo took the placed item away from the second document",
};

// Facts carried from one step to later ones. A value is set by the step that first sees it and
// read by the steps that follow, so skipping a step leaves its zero or null behind.
struct Check : CheckProgress {
    Fixed feather = 0;  // what the slider was set to
    UInt8 within = 0;   // the mask a little inside the path's edge, before the slider was dragged
    // Holds the clicks on Outside and Inside: started in kRecordOutside, ended in kEndRecording
    // and played in kPlayModes.
    CheckRecording recording;
    // Mode tokens reported during the replay, counted whether or not they played. Two are
    // expected, one for Outside and one for Inside.
    int played = 0;
    long layers = 0;  // the document's layers before the conversion
    Bounds plain{0, 0, 0, 0};  // the plain rectangle's path
    CheckRecording script;     // the recording that carries the library item
    int placed = 0;            // its tokens that played
    canvas* first = nullptr;   // the document the item was dragged from
    CheckRecording listing;    // the recording of the placing from the list
};
// Null until the check is started. The helpers here use it without a test, so it has to be set
// before at_wait can be called.
Check* gCheck = nullptr;

// For trouble met while run is acting: it marks the check as not passed and logs the reason, but
// returns, so the caller carries on with the step. Trouble found afterwards goes into the text
// that unseen returns instead.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("selection palette check: " + why);
}

// A rectangle's outline (pixels) as a library item's stored data.
score_card_object* section() { return CScoreCardMgr::GetAt(kSelectionSection); }

// The name is a Pascal string: the first byte is the length and the characters follow without a
// terminator. A length byte of 5 followed by the letters of Clear gives "Clear".
std::string text_of(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// Finds the first object of the palette that has exactly this name and is a T. Asking for
// palette_obj accepts an object of whatever kind, while slider_object or push_btn_object passes
// over other objects sharing the name. The result is null when the section or the object is
// missing, so callers test it.
template <typename T>
T* object_named(const char* name) {
    score_card_object* s = section();
    if (!s) return nullptr;
    // The queue is circular and its head is a bare link, not an object, so the walk starts after
    // the head and stops on coming back to it. An empty queue ends at once.
    for (TQueue* e = s->objects.next; e != &s->objects; e = e->next)
        if (auto* o = dynamic_cast<T*>(static_cast<palette_obj*>(e)); o && text_of(o->name) == name) return o;
    return nullptr;
}

// Where the palette's window stands on the screen. It stays at 0, 0 when there is no section or
// the section has no owner.
Point origin() {
    Point o{0, 0};
    if (score_card_object* s = section(); s && s->owner) get_palette_location(s->owner, o);
    return o;
}

// Turns a place in the palette into a screen point. The arguments come as h, v, but Point stores v
// first: with the palette at h 10, v 40, global(60, 15) gives v 55, h 70.
Point global(short h, short v) {
    const Point o = origin();
    return Point{short(o.v + v), short(o.h + h)};
}

// The rectangle's centre on the screen, halves cut off: a left of 10 and a right of 31 give 20. It
// serves both as the place to click and as the pixel to read back.
Point middle(const palette_obj* o) {
    return global(short((o->rect.left + o->rect.right) / 2), short((o->rect.top + o->rect.bottom) / 2));
}

// Drags with the current tool from (300, 120) through (360, 170) to (420, 220) in the picture,
// each end converted to screen coordinates first. The current tool decides what comes of it, so a
// tool step must come before. InjectMouse takes h and then v, the reverse of Point's own order.
void drag(canvas* doc) {
    const Point a = check_global_point(doc, kLeft, kTop), b = check_global_point(doc, kRight, kBottom);
    InjectMouse(kEventMouseDown, a.h, a.v);
    InjectMouse(kEventMouseDragged, short((a.h + b.h) / 2), short((a.v + b.v) / 2));
    InjectMouse(kEventMouseDragged, b.h, b.v);
    InjectMouse(kEventMouseUp, b.h, b.v);
}

// The library list's row of the item, where a click lands on it (-1, -1 when not shown).
Point row_point(short row) {
    // A row scrolled off above the list's top has no place to click. The negative point also keeps
    // pixel loops built on it from counting, as they skip negative coordinates.
    auto* list = object_named<quickdraw_rect_object>("Selection List");
    if (!list || row < selection_list_top()) return Point{-1, -1};
    // One pixel below the list's top, then whole rows down to the wanted one, then half a row to
    // its middle. The column 60 pixels in lies right of the preview, which kDropOnList looks for
    // between 3 and 30 pixels from the list's left.
    const short v = short(list->rect.top + 1 + (row - selection_list_top()) * kSelectionRowHeight + kSelectionRowHeight / 2);
    return global(short(list->rect.left + 60), v);
}

// The item's position in the library, taken as its row in the list, so both must keep the same
// order. An unknown name gives -1, which row_point turns into (-1, -1) as long as the list's top
// row is 0 or more.
short row_of(const std::string& name) {
    const std::vector<path_item> items = path_library_items();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].name == name) return short(i);
    return -1;
}

// Clicks the centre of the first palette object with this name, whatever its kind. If there is
// none it reports that and clicks nothing, so the step's own test will fail as well.
void press(const char* name) {
    palette_obj* o = object_named<palette_obj>(name);
    if (o) check_click(middle(o));
    else fail(std::string("the palette has no ") + name);
}

// Performs the action of one step and leaves its outcome to unseen. Where a dialog will come up,
// the answer is put in gCheck->answers before the click or command that raises it, since the
// dialog needs its answer while it is open.
void run(canvas* doc, int step) {
    switch (step) {
        case kNew: check_pick_menu(gCheck->answers, "File", "New..."); break;
        case kShow:
            check_pick_menu(gCheck->answers, "Window", std::vector<std::string>{"Library Panels", "Show Selection Portfolio"});
            break;
        case kSwatch:
            // A fresh answerer starts with nothing asked, so unseen can require exactly one
            // question and know that this step raised it.
            gCheck->answers = std::make_unique<DialogAnswerer>();
            gCheck->answers->PickColor(kPicked);
            press("Mask Color");
            break;
        case kFeather:
            if (slider_object* s = object_named<slider_object>("Feather"); s && s->legacy) {
                // The bar's rectangle is in palette coordinates, so the window's origin is added.
                // On a bar 100 pixels wide the click falls 20 pixels in, which stands for 10 of
                // the slider's 50; unseen accepts 8 to 12, leaving room for the bar's whole
                // pixels.
                const Rect& b = s->legacy->bar_rect;
                const Point o = origin();
                check_click(Point{short(o.v + (b.top + b.bottom) / 2),
                                  short(o.h + b.left + short(kFeatherAt * (b.right - b.left)))});
            } else {
                fail("the palette has no feather slider");
            }
            break;
        case kFeatherDrag:
            if (slider_object* s = object_named<slider_object>("Feather"); s && s->legacy) {
                const Rect& b = s->legacy->bar_rect;
                const Point o = origin();
                const short v = short(o.v + (b.top + b.bottom) / 2);
                // Turns a fraction of the bar into a screen column. The drag presses at 0.2,
                // passes 0.4 and lets go at 0.6, or 10, 20 and 30 pixels of feather.
                auto at = [&](double f) { return short(o.h + b.left + short(f * (b.right - b.left))); };
                InjectMouse(kEventMouseDown, at(kFeatherAt), v);
                InjectMouse(kEventMouseDragged, at((kFeatherAt + kFeatherDraggedTo) / 2), v);
                InjectMouse(kEventMouseDragged, at(kFeatherDraggedTo), v);
                InjectMouse(kEventMouseUp, at(kFeatherDraggedTo), v);
            } else {
                fail("the palette has no feather slider");
            }
            break;
        case kRectTool: execute_command("Toolbox|Rectangular_Selection", CMDParams(0, 0, true)); break;
        case kDrag:
        case kDragAgain: drag(doc); break;
        case kDragMenu:
        case kClearMenu: check_pick_menu(gCheck->answers, "Edit", ""); break;
        case kDragUndo:
        // The item's text changes with the last action, as in "Undo Clear Paths", so the present
        // wording is looked up just before it is picked.
        case kClearUndo: check_pick_menu(gCheck->answers, "Edit", check_undo_item()); break;
        case kMode: press("Outside"); break;
        case kRecordOutside:
            // The recording has to be running before the click, or the change to Outside would not
            // be in it. If it cannot start, the click is still made so that the mode itself gets
            // judged.
            if (!check_start_recording(gCheck->recording, gCheck->folder)) fail("no recording could be started");
            press("Outside");
            break;
        case kRecordInside: press("Inside"); break;
        // Ended before the click on Anywhere, so the recording stops at Inside. The replay then
        // has to move the mode from 0 back to 2, which shows that it did something.
        case kEndRecording: check_end_recording(gCheck->recording, false); break;
        case kAnywhere: press("Anywhere"); break;
        case kPlayModes:
            // The first function picks out the mode tokens and the second is told how each one
            // went. A token that did not play is counted too, but also fails the check.
            check_play_recording(
                gCheck->recording, [](short token) { return token == kFrisketDrawModeToken; },
                [](short token, bool played) {
                    ++gCheck->played;
                    if (!played) fail("token " + std::to_string(token) + " did not play");
                });
            break;
        case kClear:
        case kClearAgain: press("Clear"); break;
        // Clicks the very left of the bar, which stands for no feather. The later plain rectangle
        // relies on it, because its bounds and its edge are then compared exactly.
        case kUnfeather:
            if (slider_object* sl = object_named<slider_object>("Feather"); sl && sl->legacy) {
                const Rect& b = sl->legacy->bar_rect;
                const Point o = origin();
                check_click(Point{short(o.v + (b.top + b.bottom) / 2), short(o.h + b.left)});
            } else {
                fail("the palette has no feather slider");
            }
            break;
        case kDragPlain: drag(doc); break;
        case kWiden:
        case kBorder:
            gCheck->answers = std::make_unique<DialogAnswerer>();
            // The amount is typed as text, "6" for Widen and "4" for Border. The answer must be
            // waiting before the button is pressed.
            gCheck->answers->Then(TypedAnswer({{3, std::to_string(step == kWiden ? kWidenBy : kBorderBy)}}, 1));
            press(step == kWiden ? "Widen" : "Border");
            break;
        case kWidenMenu:
        case kBorderMenu:
        case kConvertMenu: check_pick_menu(gCheck->answers, "Edit", ""); break;
        case kWidenUndo:
        case kBorderUndo:
        case kConvertUndo: check_pick_menu(gCheck->answers, "Edit", check_undo_item()); break;
        case kOvalTool: execute_command("Toolbox|Oval_Selection", CMDParams(0, 0, true)); break;
        // The drag gives the oval's enclosing rectangle, 100 wide and 70 high, passing through its
        // centre at (350, 295).
        case kOval: {
            const Point a = check_global_point(doc, kOvalLeft, kOvalTop);
            const Point b = check_global_point(doc, kOvalRight, kOvalBottom);
            InjectMouse(kEventMouseDown, a.h, a.v);
            InjectMouse(kEventMouseDragged, short((a.h + b.h) / 2), short((a.v + b.v) / 2));
            InjectMouse(kEventMouseDragged, b.h, b.v);
            InjectMouse(kEventMouseUp, b.h, b.v);
            break;
        }
        case kConvert: check_pick_menu(gCheck->answers, "Select", "Convert to Shape"); break;
        case kOpenLibrary:
            // A library of one item, as another session saved it.
            assure_path_item(false, gCheck->folder, "Paths.frs", "Seed", check_packed_rectangle(0, 0, 20, 20));
            // The library file is prepared first and the answer naming it second, so that both
            // exist when the command asks for a file.
            gCheck->answers = std::make_unique<DialogAnswerer>();
            gCheck->answers->OpenFiles({gCheck->folder + "/Paths.frs"});
            execute_command("MenuGradientsPal|Open_Selections_Lib", CMDParams(0, 0, true));
            break;
        // Writes the recording by calling the recorders directly instead of acting in the program,
        // so the library does not gain "Star" yet. That lets kPlayBody show that the item came
        // from the played script.
        case kRecordBody:
            if (!check_start_recording(gCheck->script, gCheck->folder)) fail("no recording could be started");
            // The body goes in before the placing, since the placing refers to the item by name
            // and needs it in the library when the script plays.
            rec_frisket_body("Paths.frs", "Star", check_packed_rectangle(0, 0, kPlaceWidth, kPlaceHeight));
            // Coordinates are 16.16 fixed point: 450 pixels become 450 * 65536 = 29491200.
            rec_frisket_place(BPoint{SInt32(kPlaceLeft) << 16, SInt32(kPlaceTop) << 16}, "Star");
            check_end_recording(gCheck->script, false);
            break;
        case kPlayBody:
            check_play_recording(
                gCheck->script, [](short token) { return token == kPathBodyToken || token == kPlacePathToken; },
                [](short token, bool played) {
                    ++gCheck->placed;
                    if (!played) fail("token " + std::to_string(token) + " did not play");
                });
            break;
        case kPlaceUndo:
        case kDropUndo:
        case kPlaceFromListUndo: check_pick_menu(gCheck->answers, "Edit", check_undo_item()); break;
        case kDropMenu:
        case kPlaceFromListMenu: check_pick_menu(gCheck->answers, "Edit", ""); break;
        case kLibraryPath:
            // The oval tool was chosen last, so the rectangle tool is set again before the drag;
            // otherwise an oval would be drawn over these corners.
            execute_command("Toolbox|Rectangular_Selection", CMDParams(0, 0, true));
            drag(doc);
            break;
        case kAdjuster: execute_command("Toolbox|Selection_Adjuster", CMDParams(0, 0, true)); break;
        case kDropOnList: {
            // Remembered for the steps with the second document, which must not be this one, and
            // for finish, which clears its changed mark.
            gCheck->first = doc;
            gCheck->answers = std::make_unique<DialogAnswerer>();
            gCheck->answers->Then(TypedAnswer({{3, "Box"}}, 1));
            auto* list = object_named<quickdraw_rect_object>("Selection List");
            if (!list) {
                fail("the palette has no library list");
                break;
            }
            // Pressed on the path's top edge clear of its handles, released over the list.
            const Point a = check_global_point(doc, kLeft + 20, kTop), b = middle(list);
            InjectMouse(kEventMouseDown, a.h, a.v);
            InjectMouse(kEventMouseDragged, short(a.h + 10), short(a.v + 10));
            InjectMouse(kEventMouseDragged, short((a.h + b.h) / 2), short((a.v + b.v) / 2));
            InjectMouse(kEventMouseDragged, b.h, b.v);
            InjectMouse(kEventMouseUp, b.h, b.v);
            break;
        }
        // The row is looked up by name because other items, such as "Seed", are in the same list.
        case kPickItem: check_click(row_point(row_of("Box"))); break;
        case kSecondDocument: check_pick_menu(gCheck->answers, "File", "New..."); break;
        case kPlaceFromList:
            // Recording starts before the double click so that the placing falls inside it. It is
            // ended in unseen, after the clicks have had their effect; ending it here could cut
            // the placing off.
            if (!check_start_recording(gCheck->listing, gCheck->folder)) fail("no recording could be started");
            check_click(row_point(row_of("Box")));
            check_click(row_point(row_of("Box")));
            break;
        default: break;
    }
}

// The document's first path, or null without one. The link is tested for null before emptyqueue
// gets the queue, so a list that has not been set up counts as having no paths.
frisket* path_of(canvas* doc) {
    return doc->friskets.next && !emptyqueue(&doc->friskets) ? frisket_of(doc->friskets.next) : nullptr;
}

// The number of paths; a queue with a null link counts as 0, as in path_of.
long paths_of(canvas* doc) { return doc->friskets.next ? countqueue(&doc->friskets) : 0; }

// Counts the document's direct children. The absolute number is not judged: kOval stores it, and
// the conversion must add one and its undo take that one away.
long layers_of(canvas* doc) { return doc->children.next ? countqueue(&doc->children) : 0; }

// The top of the stack when it is a shape.
const shape* top_shape(canvas* doc) {
    // The queue is circular, so the link before the head is the last child, taken here as the top
    // of the stack. The cast gives null for a layer of another kind, which is how kConvertUndo
    // sees that the shape is gone.
    if (!doc->children.next || emptyqueue(&doc->children)) return nullptr;
    return dynamic_cast<const shape*>(cruiser::FromLink(doc->children.previous));
}

// Marked screen pixels along a picture row between two columns.
int marks_on_row(canvas* doc, const ScreenPixels& screen, int x0, int x1, int y) {
    // Counts columns, not pixels: a column scores once if it differs from the paper in the row
    // above, on or below y. The end column is left out, so 455 to 495 can give at most 40. Points
    // off the screen score nothing. It compares with the paper colour, so the picture there has to
    // be blank.
    int n = 0;
    for (int x = x0; x < x1; ++x) {
        bool marked = false;
        for (int v = y - 1; v <= y + 1; ++v) {
            const Point g = check_global_point(doc, x, v);
            if (g.h >= 0 && g.v >= 0 && g.h < screen.width && g.v < screen.height)
                marked = marked || (screen.at(g.h, g.v) & 0xFFFFFF) != (doc->paper_color & 0xFFFFFF);
        }
        n += marked;
    }
    return n;
}

// The last path of the document.
frisket* last_path(canvas* doc) {
    // The path at the end of the queue, where a placed item is expected even if older paths come
    // before it. With a single path it is the same one that path_of returns.
    return doc->friskets.next && !emptyqueue(&doc->friskets) ? frisket_of(doc->friskets.previous) : nullptr;
}

// True when exactly one dialog came up and the answerer met no failure. The kBorder step uses it
// as well; both rely on the new answerer installed by run, since questions from earlier steps
// would spoil the count.
bool widen_asked() {
    const auto& asked = gCheck->answers->asked();
    return asked.size() == 1 && asked[0].kind == AskKind::Dialog && gCheck->answers->failures().empty();
}

// The mask is the pixel's top byte and runs opposite to what one might expect: near 0 is selected
// and near 255 is not. The tests therefore ask for under 10 inside a selection and over 245
// outside.
UInt8 mask_at(canvas* doc, int x, int y) { return UInt8(check_canvas_pixel(doc, x, y) >> 24); }

// Pixels inside the object's rectangle on the screen that differ from its top left one: a drawn
// label or frame, not an empty place.
int marks_in(const ScreenPixels& screen, const palette_obj* o) {
    // An object partly off the screen or without area gives 0, so it counts as not drawn. Right
    // and bottom may equal the screen's size because the loops stop one short of them.
    const Point a = global(o->rect.left, o->rect.top), b = global(o->rect.right, o->rect.bottom);
    if (a.h < 0 || a.v < 0 || b.h > screen.width || b.v > screen.height || a.h >= b.h || a.v >= b.v) return 0;
    const UInt32 ground = screen.at(a.h, a.v);
    int n = 0;
    for (int v = a.v; v < b.v; ++v)
        for (int h = a.h; h < b.h; ++h) n += screen.at(h, v) != ground;
    return n;
}

// Pixels along the rectangle's top edge that are not the paper: the ants run there.
int ants_on_top(canvas* doc, const ScreenPixels& screen, int top = kTop) {
    // Looks at columns 320 to 399, staying 20 pixels clear of the corners, so at most 80 can
    // score. The rows reach 2 above and 2 below the edge: 118 to 122 for the old edge and 112 to
    // 116 for one widened by 6. The two bands do not meet, so each edge can be tested on its own.
    int n = 0;
    for (int x = kLeft + 20; x < kRight - 20; ++x) {
        bool marked = false;
        for (int y = top - 2; y <= top + 2; ++y) {
            const Point g = check_global_point(doc, x, y);
            if (g.h >= 0 && g.v >= 0 && g.h < screen.width && g.v < screen.height)
                marked = marked || (screen.at(g.h, g.v) & 0xFFFFFF) != (doc->paper_color & 0xFFFFFF);
        }
        n += marked;
    }
    return n;
}

// Gives an empty string when the named button is the marked one and a complaint otherwise, also
// when there is no such button. Callers therefore test for empty and pass the same text on as the
// reason.
std::string shown_mode(const char* name) {
    auto* b = object_named<radio_btn_object>(name);
    return b && b->selected ? "" : std::string(name) + " is not the marked mode button";
}

// Judges one step and returns the complaints gathered, empty when all is as expected. A failed
// need does not stop the step, and its message is built even when the test holds, so tests and
// messages alike guard against null pointers.
std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    // Lets the windows catch up before the grab, so that the pixels show the step's result. The
    // picture is written before anything is judged, which leaves an image of a failing step too.
    PumpWindowSystem();
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    need(grabbed, "no screen grab");
    if (!grabbed) return out;
    // The first path and the feather slider, fetched again for each step since both may come and
    // go. Either can be null.
    frisket* f = path_of(doc);
    slider_object* slider = object_named<slider_object>("Feather");
    switch (step) {
        case kShow: {
            score_card_object* s = section();
            need(s && score_card_visible(s) && !s->closed, "the selection palette is not shown open");
            // Without the section neither its title nor its objects can be read, so the step ends
            // with the complaint already noted.
            if (!s) break;
            need(text_of(s->name) == "Selection Portfolio", "the section is titled \"" + text_of(s->name) + "\"");
            // On a fresh home too: a path dropped on the list is kept in it.
            need(path_library_file() != -1, "no selection library is open");
            auto* swatch = object_named<rect_program_object>("Mask Color");
            need(swatch != nullptr, "no mask colour swatch");
            if (swatch) {
                const Point m = middle(swatch);
                // Off the screen the colour is taken as 0, black, which cannot match the red the
                // mask starts with, so a hidden swatch fails.
                const UInt32 shown = m.h >= 0 && m.v >= 0 && m.h < screen.width && m.v < screen.height
                                         ? screen.at(m.h, m.v) & 0xFFFFFF
                                         : 0;
                need(shown == (frisket_color & 0xFFFFFF), "the swatch shows " + std::to_string(shown));
            }
            // Every text the palette shows, drawn where it stands.
            const std::vector<std::string> texts = {"Mask color", "Anywhere", "Outside", "Inside", "Feather",
                                                    "Widen",      "Contract", "Border",  "Smooth", "Clear"};
            std::string read;
            for (const std::string& t : texts) {
                palette_obj* o = object_named<palette_obj>(t.c_str());
                need(o != nullptr, "no \"" + t + "\"");
                // A missing text is reported and the others are still looked at, so one run names
                // all that are absent.
                if (!o) continue;
                need(marks_in(screen, o) > 10, "\"" + t + "\" is not drawn");
                read += (read.empty() ? "" : ", ") + t;
            }
            need(slider && slider->readout(true) == "0px",
                 "the feather reads \"" + (slider ? slider->readout(true) : std::string()) + "\"");
            check_say("the selection palette shows: " + read + "; the feather reads " +
                      (slider ? slider->readout(true) : std::string("nothing")));
            // Nothing has been clicked in the palette yet, so this is the mode it starts in.
            need(shown_mode("Anywhere").empty(), shown_mode("Anywhere"));
            break;
        }
        case kSwatch: {
            const auto& asked = gCheck->answers->asked();
            need(asked.size() == 1 && asked[0].kind == AskKind::ColorPicker, "no colour picker was asked");
            if (!asked.empty()) {
                need(asked[0].title == "Choose the mask color:", "the picker's prompt is \"" + asked[0].title + "\"");
                // The colour is given as three 16-bit parts, so this is full red: the mask colour
                // before the blue was picked.
                need(asked[0].detail == "FFFF 0000 0000", "the picker started from " + asked[0].detail);
                check_say("the colour picker asked \"" + asked[0].title + "\"");
            }
            need(frisket_color == kPicked, "the mask colour is " + std::to_string(frisket_color));
            auto* swatch = object_named<rect_program_object>("Mask Color");
            // Without a swatch the point is off the screen, which makes the pixel test fail
            // without reading outside the grab.
            const Point m = swatch ? middle(swatch) : Point{-1, -1};
            const bool on = m.h >= 0 && m.v >= 0 && m.h < screen.width && m.v < screen.height;
            need(on && (screen.at(m.h, m.v) & 0xFFFFFF) == kPicked, "the swatch does not show the blue");
            break;
        }
        case kFeather: {
            // Rounds 16.16 fixed point to whole pixels by adding one half first: 9.6 is 629146,
            // plus 32768 is 661914, and the shift gives 10. The readout has to show the same
            // rounded number.
            const long px = (frisket_palette_feather + 0x8000) >> 16;
            need(px >= 8 && px <= 12, "the feather is " + std::to_string(px) + " pixels");
            need(slider && slider->GetFixed() == frisket_palette_feather, "the slider and the feather differ");
            need(slider && slider->readout(true) == std::to_string(px) + "px",
                 "the readout is \"" + (slider ? slider->readout(true) : std::string()) + "\"");
            check_say("the feather slider reads " + (slider ? slider->readout(true) : std::string()));
            // Kept as the exact fixed value, since the next dragged path must carry this very
            // feather and not just the same rounded number.
            gCheck->feather = frisket_palette_feather;
            break;
        }
        case kDrag:
        case kDragAgain:
        case kClearUndo: {
            need(paths_of(doc) == 1, "the document has " + std::to_string(paths_of(doc)) + " paths");
            // The feather must be above zero as well as equal, so a slider and a path both at 0 do
            // not pass for a soft edge.
            need(f && f->feather_radius > 0 && f->feather_radius == gCheck->feather,
                 "the path's feather is " + std::to_string(f ? f->feather_radius : -1) + " against the slider's " +
                     std::to_string(gCheck->feather));
            if (step != kClearUndo)
                need(frisket_palette_feather == gCheck->feather, "the slider no longer holds the feather");
            // Read halfway down the left side, at (300, 170), where a soft edge gives a value
            // between selected and not; a hard one would be near 0 or 255. The centre at (360,
            // 170) must still be fully selected.
            const UInt8 edge = mask_at(doc, kLeft, (kTop + kBottom) / 2);
            const UInt8 inside = mask_at(doc, (kLeft + kRight) / 2, (kTop + kBottom) / 2);
            need(edge > 20 && edge < 235, "the mask's edge is " + std::to_string(edge));
            need(inside < 10, "the middle is not selected (" + std::to_string(inside) + ")");
            // Mode 2 keeps painting inside. After the undo of Clear it is expected too, although
            // Outside, mode 1, was set before the clearing: the path that comes back brings
            // painting inside with it.
            if (step == kDragAgain || step == kClearUndo)
                need(get_pencil_value() == 2, "painting does not keep inside the selection");
            need(ants_on_top(doc, screen) > 20, "no ants on the rectangle's top edge");
            // The mask 12 pixels inside the left edge at a feather of about 10. The kFeatherDrag
            // step reads the same place again at about 30.
            if (step == kDragAgain) gCheck->within = mask_at(doc, kLeft + 12, (kTop + kBottom) / 2);
            break;
        }
        case kFeatherDrag: {
            // The slider reaches the paths while it is dragged, not only when it is let go.
            need(slider && sldr_changeproc_dispatcher(slider->command_name) == &feather_sel_respond_proc,
                 "the dragged slider has no procedure to follow it");
            // Compares addresses, not values: the slider has to move the palette's feather
            // variable itself, not a copy that happens to hold the same number.
            need(slider && slider->legacy && slider->legacy->value_ptr == &frisket_palette_feather,
                 "the dragged slider does not move the feather itself");
            const long px = (frisket_palette_feather + 0x8000) >> 16;
            need(px >= 28 && px <= 32, "the feather is " + std::to_string(px) + " pixels");
            need(f && f->feather_radius == frisket_palette_feather,
                 "the path's feather is " + std::to_string(f ? f->feather_radius : -1) + " against the slider's " +
                     std::to_string(frisket_palette_feather));
            const UInt8 within = mask_at(doc, kLeft + 12, (kTop + kBottom) / 2);
            // A wider feather reaches further in, so this place becomes less selected, and less
            // selected means a higher mask value.
            need(within > gCheck->within, "the mask inside the edge went from " + std::to_string(gCheck->within) +
                                              " to " + std::to_string(within));
            need(slider && slider->readout(true) == std::to_string(px) + "px",
                 "the readout is \"" + (slider ? slider->readout(true) : std::string()) + "\"");
            check_say("the feather slider dragged to " + (slider ? slider->readout(true) : std::string()) +
                      "; inside the edge the mask went from " + std::to_string(gCheck->within) + " to " +
                      std::to_string(within));
            // From here on the selected path has the dragged feather of about 30. The kClearUndo
            // step compares the restored path with this value, so keeping the earlier 10 would
            // make it fail.
            gCheck->feather = frisket_palette_feather;
            break;
        }
        case kDragMenu:
            need(check_undo_item() == "Undo Rectangular Selection", "the Undo item is \"" + check_undo_item() + "\"");
            break;
        case kDragUndo:
            need(paths_of(doc) == 0, "the document still has " + std::to_string(paths_of(doc)) + " paths");
            need(!is_selection(doc, nullptr), "a selection is left");
            break;
        case kMode:
            // The mode numbers go with the buttons: 0 is Anywhere, 1 is Outside and 2 is Inside.
            // Each mode step tests both the number and the marked button, because either could
            // change without the other.
            need(get_pencil_value() == 1, "the mode is " + std::to_string(get_pencil_value()));
            need(shown_mode("Outside").empty(), shown_mode("Outside"));
            break;
        case kClear:
            need(paths_of(doc) == 0, "the document still has " + std::to_string(paths_of(doc)) + " paths");
            need(!is_selection(doc, nullptr), "a selection is left");
            // Outside was on before the Clear, so a 0 here shows that clearing also put the mode
            // back.
            need(get_pencil_value() == 0, "the mode is " + std::to_string(get_pencil_value()));
            need(shown_mode("Anywhere").empty(), shown_mode("Anywhere"));
            break;
        case kClearMenu:
            need(check_undo_item() == "Undo Clear Paths", "the Undo item is \"" + check_undo_item() + "\"");
            break;
        case kRecordOutside:
            need(get_pencil_value() == 1, "the mode is " + std::to_string(get_pencil_value()));
            need(shown_mode("Outside").empty(), shown_mode("Outside"));
            break;
        case kRecordInside:
        case kPlayModes:
            need(get_pencil_value() == 2, "the mode is " + std::to_string(get_pencil_value()));
            need(shown_mode("Inside").empty(), shown_mode("Inside"));
            // The replay must end as the click on Inside did, and must also have reported both
            // tokens; the final mode alone would not show that Outside was played.
            if (step == kPlayModes) {
                need(gCheck->played == 2, std::to_string(gCheck->played) + " modes played");
                check_say("the recording played " + std::to_string(gCheck->played) + " path-drawing modes");
            }
            break;
        case kAnywhere:
            need(get_pencil_value() == 0, "the mode is " + std::to_string(get_pencil_value()));
            need(shown_mode("Anywhere").empty(), shown_mode("Anywhere"));
            break;
        // Exactly zero is asked here, with no rounding, unlike the clicks further along the bar.
        case kUnfeather: need(frisket_palette_feather == 0, "the feather is " + std::to_string(frisket_palette_feather)); break;
        case kClearAgain: need(paths_of(doc) == 0, "the document still has " + std::to_string(paths_of(doc)) + " paths"); break;
        // The undo steps must give back just what the first drag made, so all three are judged
        // alike. The corner is exact in fixed point: 300 is 19660800 and 120 is 7864320.
        case kDragPlain:
        case kWidenUndo:
        case kBorderUndo: {
            need(paths_of(doc) == 1, "the document has " + std::to_string(paths_of(doc)) + " paths");
            need(f && f->bounds.min_x == long(kLeft) << 16 && f->bounds.min_y == long(kTop) << 16,
                 "the path does not start at the rectangle's corner");
            // Stored at the drag alone and before the comparison below, which therefore holds by
            // itself in that step. In the undo steps it is a real test against the first path.
            if (f && step == kDragPlain) gCheck->plain = f->bounds;
            need(f && f->bounds.max_x == gCheck->plain.max_x && f->bounds.max_y == gCheck->plain.max_y,
                 "the path's bounds changed");
            need(ants_on_top(doc, screen) > 20, "no ants on the rectangle's top edge");
            // After an undo the rows around 114 must be blank again, or the widened edge would
            // still be showing there.
            need(ants_on_top(doc, screen, kTop - kWidenBy) == 0, "ants above the rectangle");
            for (const char* name : {"Widen", "Contract", "Border"}) {
                auto* b = object_named<push_btn_object>(name);
                need(b && !b->disabled, std::string(name) + " is not enabled");
                need(b && marks_in(screen, b) > 10, std::string(name) + " is not drawn");
            }
            break;
        }
        case kWiden: {
            need(paths_of(doc) == 1, "the document has " + std::to_string(paths_of(doc)) + " paths");
            const Bounds& p = gCheck->plain;
            // Six pixels in fixed point, 393216. The path must grow by that on each side, so its
            // left goes from 300 to 294 and its top from 120 to 114.
            constexpr long by = long(kWidenBy) << 16;
            need(f && f->bounds.min_x == p.min_x - by && f->bounds.min_y == p.min_y - by &&
                     f->bounds.max_x == p.max_x + by && f->bounds.max_y == p.max_y + by,
                 "the path is not the rectangle widened by " + std::to_string(kWidenBy) + ": " +
                     (f ? std::to_string(f->bounds.min_x / 65536.0) + ", " + std::to_string(f->bounds.min_y / 65536.0) +
                              ", " + std::to_string(f->bounds.max_x / 65536.0)
                        : std::string("no path")));
            need(widen_asked(), "no widen dialog was asked");
            const int moved = ants_on_top(doc, screen, kTop - kWidenBy), old = ants_on_top(doc, screen);
            need(moved > 20, "no ants " + std::to_string(kWidenBy) + " pixels above the rectangle");
            need(old == 0, "ants still on the rectangle's edge");
            // The place is (296, 170), outside the old left edge at 300 and inside the new one at
            // 294, so only a widened mask selects it.
            need(mask_at(doc, kLeft - kWidenBy + 2, (kTop + kBottom) / 2) < 10, "outside the old edge is not selected");
            check_say("the widen dialog asked \"" + gCheck->answers->asked().front().title + "\"; the ants run " +
                      std::to_string(kWidenBy) + " pixels out on " + std::to_string(moved) + " columns");
            break;
        }
        case kWidenMenu:
            need(check_undo_item() == "Undo Widen Selection", "the Undo item is \"" + check_undo_item() + "\"");
            break;
        case kBorderMenu:
            need(check_undo_item() == "Undo Border Selection", "the Undo item is \"" + check_undo_item() + "\"");
            break;
        case kConvertMenu:
            need(check_undo_item() == "Undo Convert to Shape", "the Undo item is \"" + check_undo_item() + "\"");
            break;
        case kBorder: {
            // The ring consists of two paths, its outer and its inner outline, where a widened
            // selection stays one.
            need(paths_of(doc) == 2, "the document has " + std::to_string(paths_of(doc)) + " paths");
            need(widen_asked(), "no border dialog was asked");
            // Two pixels either side of the left edge: 298 lies in the ring, which runs from 296
            // to 300, and must be selected, while 302 and the centre must not be.
            const int in = mask_at(doc, kLeft + 2, (kTop + kBottom) / 2), outside = mask_at(doc, kLeft - 2, (kTop + kBottom) / 2);
            // In this case the name hides the function middle, so the function cannot be called
            // below this line.
            const int middle = mask_at(doc, (kLeft + kRight) / 2, (kTop + kBottom) / 2);
            need(outside < 10, "outside the edge is not selected (" + std::to_string(outside) + ")");
            need(in > 245 && middle > 245, "inside the ring is selected");
            const int outer = ants_on_top(doc, screen, kTop - kBorderBy), inner = ants_on_top(doc, screen);
            need(outer > 20 && inner > 20, "the ring's ants: " + std::to_string(outer) + " outside, " +
                                              std::to_string(inner) + " on the edge");
            check_say("the border's ants run on " + std::to_string(outer) + " columns outside and " +
                      std::to_string(inner) + " on the edge");
            break;
        }
        case kOval:
            // One path, although the rectangle was still there after the border's undo: the
            // dragged oval has taken its place.
            need(paths_of(doc) == 1, "the document has " + std::to_string(paths_of(doc)) + " paths");
            need(mask_at(doc, (kOvalLeft + kOvalRight) / 2, (kOvalTop + kOvalBottom) / 2) < 10, "the oval's middle is not selected");
            // The count to compare with, taken just before the conversion changes it.
            gCheck->layers = layers_of(doc);
            break;
        case kConvert:
        case kConvertUndo: {
            const long layers = layers_of(doc);
            const bool made = step == kConvert;
            need(layers == gCheck->layers + (made ? 1 : 0), std::to_string(layers) + " layers");
            const shape* s = top_shape(doc);
            if (made) {
                need(s && s->shape_kind == kShapeDrawn && s->count >= 4, "the top layer is no shape of the oval");
                // The outline may lie up to 3 pixels off, since a curve's bounds need not meet the
                // dragged rectangle exactly. The left and the bottom are tested, so a shape moved
                // either way is noticed.
                need(s && std::abs(s->fixed_bounds.min_x - (long(kOvalLeft) << 16)) < (3L << 16) &&
                         std::abs(s->fixed_bounds.max_y - (long(kOvalBottom) << 16)) < (3L << 16),
                     "the shape's bounds are not the oval's");
            } else {
                need(!s, "a shape layer is left");
            }
            const int cx = (kOvalLeft + kOvalRight) / 2, cy = (kOvalTop + kOvalBottom) / 2;
            const UInt32 shown = check_shown_pixel(screen, doc, cx, cy, 0) & 0xFFFFFF;
            const UInt32 paper = doc->paper_color & 0xFFFFFF;
            const UInt32 fill = s ? s->fill_color & 0xFFFFFF : 0;
            if (made) {
                // The pixel must differ from the paper as well as come near the fill; otherwise a
                // fill close to the paper's colour would pass with no shape drawn. The 24 is the
                // leeway given to check_near.
                need(shown != paper && check_near(shown, fill, 24),
                     "the oval's middle shows " + check_hex(shown) + ", not the fill " + check_hex(fill));
                check_say("Convert to Shape made \"" + (s ? s->name.StrGet() : std::string()) + "\" with " +
                          std::to_string(s ? s->count : 0) + " points; the oval's middle shows " + check_hex(shown));
            } else {
                need(shown == paper, "the oval's middle shows " + check_hex(shown));
            }
            break;
        }
        case kOpenLibrary: {
            need(path_library_path() == gCheck->folder + "/Paths.frs", "the current library is \"" + path_library_path() + "\"");
            const std::vector<path_item> items = path_library_items();
            need(items.size() == 1 && items[0].name == "Seed", std::to_string(items.size()) + " items");
            std::vector<UInt32> preview;
            // The items are tested for empty before the first one is used. The preview stays empty
            // if none could be had, and then no black is counted.
            const bool shown = !items.empty() && path_item_preview(items[0].id, preview);
            int black = 0;
            for (UInt32 p : preview) black += (p & 0xFFFFFF) == 0;
            // The item is 20 by 20 pixels and would cover 400 at its own size, so more than 500
            // black pixels means that the preview shows it larger.
            need(shown && black > 500, "the item's preview is blank");
            check_say("the library lists \"" + (items.empty() ? std::string() : items[0].name) + "\" with a preview of " +
                      std::to_string(black) + " black pixels");
            break;
        }
        case kRecordBody:
            // An id of 0 means that the library has no item of that name.
            need(path_item_named("Star") == 0, "the library has the item before the script played");
            break;
        case kPlayBody: {
            need(gCheck->placed == 2, std::to_string(gCheck->placed) + " tokens played");
            need(path_item_named("Star") != 0, "the library did not gain the item");
            frisket* placed = last_path(doc);
            // The item starts at 0, 0 and is 50 wide, so placed at 450 it must reach from 450 to
            // 500. This shows that the offset was applied and the size kept.
            need(placed && placed->bounds.min_x == long(kPlaceLeft) << 16 && placed->bounds.min_y == long(kPlaceTop) << 16 &&
                     placed->bounds.max_x == long(kPlaceLeft + kPlaceWidth) << 16,
                 "the placed path is not the item at its offset");
            need(placed && (placed->flags & kFrisketSelected) && (placed->flags & kFrisketRendered),
                 "the placed path is not the rendered, selected selection");
            need(mask_at(doc, kPlaceLeft + kPlaceWidth / 2, kPlaceTop + kPlaceHeight / 2) < 10, "the item's middle is not selected");
            // Columns 455 to 494 are looked at, 5 pixels clear of either corner, so more than 10
            // of the 40 must be marked.
            const int ants = marks_on_row(doc, screen, kPlaceLeft + 5, kPlaceLeft + kPlaceWidth - 5, kPlaceTop);
            need(ants > 10, "no ants on the placed item's top edge");
            check_say("the played script added \"Star\" to the library and placed it; its ants run on " +
                      std::to_string(ants) + " columns");
            break;
        }
        case kPlaceUndo: {
            frisket* placed = last_path(doc);
            // The last path may be null or an older one after the undo; it must just not start at
            // the placed item's left. The mask test then shows that the selection has gone from
            // there too.
            need(!(placed && placed->bounds.min_x == long(kPlaceLeft) << 16), "the placed path is still there");
            need(mask_at(doc, kPlaceLeft + kPlaceWidth / 2, kPlaceTop + kPlaceHeight / 2) > 245, "the item's middle is still selected");
            break;
        }
        case kLibraryPath:
            need(paths_of(doc) == 1 && f && f->bounds.min_x == long(kLeft) << 16, "no rectangle path to drag");
            break;
        case kDropOnList: {
            const auto& asked = gCheck->answers->asked();
            need(asked.size() == 1 && asked[0].kind == AskKind::Dialog, "no dialog asked the item's name");
            std::string lines;
            // The dialog's texts are joined into one string, so the labels can be looked for
            // without knowing their order.
            if (!asked.empty())
                for (const std::string& l : asked[0].lines) lines += (lines.empty() ? "" : ", ") + l;
            need(!asked.empty() && asked[0].title == "Save Selection", "the dialog is titled \"" +
                                                                        (asked.empty() ? std::string() : asked[0].title) + "\"");
            need(lines.find("Name:") != std::string::npos && lines.find("OK") != std::string::npos &&
                     lines.find("Cancel") != std::string::npos,
                 "the dialog shows " + lines);
            const short row = row_of("Box");
            need(row >= 0 && path_item_named("Box") != 0, "the library has no \"Box\"");
            need(selection_list_count() == short(path_library_items().size()), "the list does not show every item");
            // The drop must copy the path into the library: the document keeps its one path, still
            // at the rectangle's corner.
            need(paths_of(doc) == 1 && f && f->bounds.min_x == long(kLeft) << 16 && f->bounds.min_y == long(kTop) << 16,
                 "the dragged path did not stay where it was");
            // The row's preview drawn in the list: black pixels of the rectangle.
            const Point at = row_point(row);
            // The window is 28 by 28 pixels around the row's middle, from 3 to 30 pixels in from
            // the list's left. If the row is not shown, all its columns are negative and the count
            // stays 0, which fails the step.
            int dark = 0;
            for (int v = at.v - 14; v < at.v + 14; ++v)
                for (int h = at.h - 57; h < at.h - 29; ++h)
                    if (h >= 0 && v >= 0 && h < screen.width && v < screen.height)
                        dark += (screen.at(h, v) & 0xFFFFFF) < 0x202020;
            need(dark > 100, "the list row shows no preview (" + std::to_string(dark) + " dark pixels)");
            check_say("the dialog \"" + (asked.empty() ? std::string() : asked[0].title) + "\" showed " + lines +
                      "; the list shows \"Box\" with a preview of " + std::to_string(dark) + " dark pixels");
            break;
        }
        case kDropMenu:
            need(check_undo_item() == "Undo Rectangular Selection", "the Undo item is \"" + check_undo_item() + "\"");
            break;
        case kDropUndo:
            // The undo may bring back an older path, so a path as such is no fault. Both
            // coordinates are needed: the oval also starts at 300 on the left and differs from the
            // rectangle in its top, 260 against 120.
            need(!(f && f->bounds.min_x == long(kLeft) << 16 && f->bounds.min_y == long(kTop) << 16),
                 "the rectangle's path is still there");
            need(path_item_named("Box") != 0, "the library lost the item");
            break;
        case kPickItem: {
            need(current_path_item() == path_item_named("Box"), "the current item is \"" + current_path_item_name() + "\"");
            auto* preview = object_named<quickdraw_rect_object>("Selection Preview");
            int dark = 0;
            if (preview) {
                // The outer 2 pixels are left out, so dark pixels at the border of the preview are
                // not taken for the item.
                const Point a = global(preview->rect.left, preview->rect.top), b = global(preview->rect.right, preview->rect.bottom);
                for (int v = a.v + 2; v < b.v - 2; ++v)
                    for (int h = a.h + 2; h < b.h - 2; ++h)
                        if (h >= 0 && v >= 0 && h < screen.width && v < screen.height)
                            dark += (screen.at(h, v) & 0xFFFFFF) < 0x202020;
            }
            need(preview && dark > 100, "the preview shows no item (" + std::to_string(dark) + " dark pixels)");
            check_say("the preview shows the chosen item with " + std::to_string(dark) + " dark pixels");
            break;
        }
        case kSecondDocument: need(doc != gCheck->first, "the document is the first one"); break;
        case kPlaceFromList: {
            // Ended before the tokens are read, so that the recording is complete when it is
            // searched for the placing.
            check_end_recording(gCheck->listing, false);
            bool recorded = false;
            for (const auto& [token, flags] : check_recorded_tokens(gCheck->listing)) recorded = recorded || token == kPlacePathToken;
            need(recorded, "the placing was not recorded");
            need(doc != gCheck->first, "the item went into the first document");
            frisket* placed = last_path(doc);
            // The item keeps the place it was saved from: with no corner given it has to land at
            // (300, 120), as in the first document.
            need(placed && placed->bounds.min_x == long(kLeft) << 16 && placed->bounds.min_y == long(kTop) << 16,
                 "the placed path is not the item where it was saved");
            need(placed && (placed->flags & kFrisketSelected) && (placed->flags & kFrisketRendered),
                 "the placed path is not the rendered, selected selection");
            need(mask_at(doc, (kLeft + kRight) / 2, (kTop + kBottom) / 2) < 10, "the item's middle is not selected");
            const int ants = ants_on_top(doc, screen);
            need(ants > 20, "no ants on the placed item's top edge");
            check_say("the item placed into the second document, recorded as place_path; its ants run on " +
                      std::to_string(ants) + " columns");
            break;
        }
        case kPlaceFromListMenu:
            need(check_undo_item() == "Undo Place Path", "the Undo item is \"" + check_undo_item() + "\"");
            break;
        case kPlaceFromListUndo:
            // The second document had no path of its own, so the undo must leave none.
            need(paths_of(doc) == 0, "the placed path is still there");
            need(mask_at(doc, (kLeft + kRight) / 2, (kTop + kBottom) / 2) > 245, "the item's middle is still selected");
            break;
        // Steps that just set a tool, end the recording or make the first document have no test
        // here. For them the screen grab must succeed, and later steps show whether they worked.
        default: break;
    }
    return out;
}

// Runs at the end of the check. The first document exists here only if the drop step was reached,
// hence the null test.
void finish() {
    // The document the item was dragged from is left without asking to save it, as the current one is.
    if (gCheck->first) gCheck->first->changed = false;
    check_finish(*gCheck, "selection palette");
}

// The values are matched by position: the name, the sentences, their count, then the functions
// that act, judge and finish.
const CheckSteps kSteps{"selection-palette", kSaid, kStepCount, run, unseen, finish};

// Called at the program's waits for events. It ignores the event itself and lets the step runner
// decide what to do with the wait.
void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_selection_palette_check(const std::string& folder) {
    // Static, because at_wait goes on using it long after this function has returned. A second
    // start would use the same object again.
    static Check check;
    // Set before check_begin is given at_wait, which uses gCheck without testing it.
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// True only once all steps are done without a failure. A check that was not started, or that
// stopped partway, gives false even if nothing has gone wrong so far.
bool selection_palette_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
