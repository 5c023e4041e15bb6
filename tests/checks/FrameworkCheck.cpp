/*
 * Drives the running program with injected mouse, key and pen input and judges its drawer,
 * palettes, controls and windows by screen grabs, control values and data sources. The start and
 * install functions at the end fill a static Check and point gCheck at it; at_wait, called at the
 * main loop's waits, reads that Check's flags and picks the run function. The stroke checks
 * advance a step per wait, because the program's own loop has to make the document between steps,
 * while the others run through in one call on a stopped clock. A failure is recorded by fail and
 * the check mostly goes on, and finish takes the observer off and asks the program to quit. Some
 * results are left in the folder or in the program's own saved state, so a second run also checks
 * what the first one kept.
 */
#include "tests/checks/FrameworkCheck.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "BrushLab/tracker/BrushTracker.h"
#include "app/startup/AppleEventHandlers.h"
#include "tests/checks/CheckSupport.h"
#include "app/startup/MainLoop.h"
#include "core/KVCharacters.h"
#include "brushes/library/BrushSelectors.h"
#include "brushes/library/CurrentBrush.h"
#include "document/canvas/Canvas.h"
#include "window/document/EditArea.h"
#include "brushes/library/CurrentBrushSelection.h"
#include "framework/FrameworkServices.h"
#include "framework/controls/Drawer.h"
#include "framework/controls/DrawerBrushes.h"
#include "framework/events/EventResponder.h"
#include "framework/items/ItemFactory.h"
#include "framework/mac/MacBrushList.h"
#include "framework/mac/MacBrushMRU.h"
#include "framework/mac/MacButton.h"
#include "framework/mac/MacCheckBox.h"
#include "framework/mac/MacComboBox.h"
#include "framework/controls/Menu.h"
#include "framework/mac/BackgroundWindow.h"
#include "framework/mac/MacCustomWindow.h"
#include "framework/mac/MacFlyout.h"
#include "framework/mac/MacTemporalPalette.h"
#include "framework/mac/MacCurvedSlider.h"
#include "framework/mac/MacDrawer.h"
#include "framework/mac/MacLabel.h"
#include "framework/mac/MacMaskedEdit.h"
#include "framework/mac/MacPalette.h"
#include "framework/mac/MacSlider.h"
#include "framework/mac/MacTabs.h"
#include "platform/dnd/Drag.h"
#include "platform/events/KeyCodes.h"
#include "platform/ae/AppleEvents.h"
#include "platform/core/Ticks.h"
#include "platform/system/Processes.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TabletInjection.h"
#include "tests/support/platform/TickClock.h"
#include "platform/ui/HelpTags.h"
#include "platform/ui/MacWindows.h"
#include "tools/brush/DefaultNozzle.h"
#include "tools/selector/ToolSelection.h"
#include "tools/selector/ToolSelector.h"
#include "palettes/panels/CurrentColors.h"
#include "window/frame/BackgroundWindowState.h"
#include "platform/ui/Menus.h"
#include "app/startup/MenuLoading.h"
#include "platform/ui/MenuTracking.h"
#include "commands/picks/MenuPicks.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/menus/WindowMenu.h"
#include "window/document/DocumentCreation.h"
#include "document/view/DrawPicture.h"
#include "brushes/controls/MethodPopups.h"

namespace {

using Vexlo::Lumivar::Framework::IFrameworkObject;
using Vexlo::Lumivar::Framework::ItemFactory;
namespace Mac = Vexlo::Lumivar::Framework::Mac;

// Drops the top byte, which holds alpha or mask, so a grabbed pixel compares with a plain colour:
// 0xFFF0F0F0 and 0x00F0F0F0 both give 0xF0F0F0.
constexpr UInt32 rgb_of(UInt32 pixel) { return pixel & 0xFFFFFF; }
// Compared exactly and with no tolerance by grey_at. The tab strip's grey, 0xF1F1F1, is one step
// away and must not count as the drawer's background.
constexpr UInt32 kDrawerGrey = 0xF0F0F0;

// The state of one run: which check it is, where its pictures go and how far it has come. The
// functions that start a check hold it as a static, so it outlives them and is still there at the
// main loop's later waits. With tabs unset and layouts empty it is the drawer check; with layouts
// set and no other flag it is the button check.
struct Check {
    // Takes the grabs and also the small text files that the next run reads back, so two runs must
    // share a folder for the checks of what survives a quit.
    std::string folder;
    // Empty for the checks of the drawer; at_wait and start_button_check both take the empty
    // string as meaning that no layout folder was installed.
    std::string layouts;  // the button or check box check's layout folder
    bool checkboxes = false;
    bool sliders = false;
    bool custom = false;
    bool windows = false;
    bool tabs = false;  // the drawer's tabs alone, from the brush the program starts with
    bool variants = false;  // every variant of the library, chosen from the drawer and painted
    // Goes in front of the lines that fail and finish print. The default belongs to the drawer
    // check, and the other checks overwrite it.
    std::string name = "drawer check";
    // Waits seen by at_wait, which holds back until the tenth. run_strokes sets it to 0 again when
    // it ends, which gives the windows another ten waits before run_check starts.
    int waits = 0;
    // True from the start and cleared by fail, with nothing that sets it again. It says nothing
    // until done is set as well, since a check that has not run yet also reads as passed.
    bool passed = true;
    // Set by finish. at_wait returns at once from then on, so a wait between the quit request and
    // the real end cannot start the check a second time.
    bool done = false;
    // The drawer check's strokes come first, each step at a wait of the main loop.
    int strokeStep = 0;
    // Waits spent in the current step: up to 400 for the new document to appear, and 6 for the
    // events of a stroke to be handled.
    int strokeWaits = 0;
    // Taken at the very first stroke step, because the next step clears the recent brushes.
    // check_drawer_brushes compares it much later with the key the previous run wrote to
    // chosen-brush.txt.
    std::string firstRecentAtStart;
    // Held here and not in a local, because the dialog that File > New brings up is answered at a
    // later wait, after the function that picked the menu has returned.
    std::unique_ptr<DialogAnswerer> answers;
};
// Null until a check is started or installed. fail, grab and the run functions use it without
// testing, so they may be called only once it is set.
Check* gCheck = nullptr;

// Flushes after each line, so that what a check has said is already out if the program stops in
// the middle of it.
void say(const std::string& line) {
    std::printf("Lumivar: %s\n", line.c_str());
    std::fflush(stdout);
}

// Records the failure and returns; it does not end the check. A caller that cannot go on, for lack
// of a window or a button, has to return by itself, and the run functions call finish before they
// do.
void fail(const std::string& why) {
    gCheck->passed = false;
    say(gCheck->name + ": " + why);
}

// The factory's roots are of several kinds, so each is tried by its type. The first drawer in root
// order is the one used, and null means the layout built none.
Mac::Drawer* find_drawer() {
    for (IFrameworkObject* root : ItemFactory::instance()->roots())
        if (auto* drawer = dynamic_cast<Mac::Drawer*>(root)) return drawer;
    return nullptr;
}

// Searches below the object, not the object itself, depth first: a child is tested before its own
// children, and a child's whole subtree before its next sibling. The order of the layout therefore
// decides which of several matches is found. Null when there is none.
template <typename T>
T* find_child(IFrameworkObject* object) {
    for (IFrameworkObject* child : object->getChildren()) {
        if (auto* found = dynamic_cast<T*>(child)) return found;
        if (T* inner = find_child<T>(child)) return inner;
    }
    return nullptr;
}

// The checks take the first button found below the drawer for its toggle, so the toggle has to
// come before the other buttons in the layout's order.
Mac::Button* find_button(IFrameworkObject* object) { return find_child<Mac::Button>(object); }

::Rect content_of(WindowRef w) {
    ::Rect r{0, 0, 0, 0};
    // The content bounds are in global coordinates, so callers add left and top to a control's
    // window coordinates to get a place to click. If the call fails the rectangle stays empty at
    // the origin.
    GetWindowBounds(w, kWindowContentRgn, &r);
    return r;
}

// Ticks are sixtieths of a second: 30 are half a second, 240 are four. A count of 0 is used to
// have injected input handled while the stopped clock stays where it is.
void run_ticks(UInt32 ticks) { check_run_ticks(ticks); }

// Grabs the screen into the folder; whether the pixel at (h, v) shows the drawer's grey.
bool grey_at(const std::string& name, short h, short v) {
    ScreenPixels screen;
    // A point outside the grab is treated like a failed grab, before at is asked for a pixel that
    // does not exist. Without this a drawer at a wrong place would read past the picture instead
    // of failing.
    if (!GrabScreen(&screen) || h < 0 || v < 0 || h >= screen.width || v >= screen.height) {
        fail("the screen could not be grabbed for " + name);
        return false;
    }
    // The picture is written whatever the pixel shows, so a failed check still leaves something to
    // look at. Two calls with the same name write the same file twice; run_check does this to test
    // two points of one moment, as no tick runs between the calls.
    WritePixelsPNG(screen, gCheck->folder + "/" + name + ".png");
    return rgb_of(screen.at(h, v)) == kDrawerGrey;
}

// The single way out of a check. The observer is taken off and done is set first, so nothing here
// can lead back into at_wait; the clock is let run again before the program quits, since the check
// may have stopped it. The verdict is printed from passed, so whatever can still fail must have
// been tested before this call.
void finish() {
    gCheck->done = true;
    SetMainLoopWaitObserver(nullptr);
    TestUseRealClock();
    // The strokes' pen devices go before the toolkit does, as check_finish lets them go.
    EndTabletInjection();
    // The strokes' document is not kept: quitting does not ask to save it.
    if (canvas* doc = check_document()) doc->changed = false;
    say(gCheck->name + (gCheck->passed ? " passed." : " failed."));
    ProcessSerialNumber self;
    GetCurrentProcess(&self);
    // The program is asked to quit by the standard Apple event sent to its own process number, and
    // leaves through its event handling and not by an exit from inside the check.
    SendAppleEvent(kCoreEventClass, kAEQuitApplication, self, typeNull, nullptr, 0);
}


// A Pascal string carries its length in its first byte and its text after it: the bytes 3, O, i, l
// give "Oil". The bytes are copied as they are, with no change of encoding, which is enough for
// comparing one key with another.
std::string text_of(ConstStringPtr p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// A window that takes dropped brushes of the drawer's flavour and keeps the last one.
struct DropTarget {
    // Stays null when the window could not be made. No drop then arrives, and the check sees it as
    // drops still being 0.
    WindowRef window = nullptr;
    ControlRef pane = nullptr;
    // Whether the bytes of the last drop could be read back as a drawer brush; received has a
    // meaning only when this is true.
    bool accepted = false;
    Vexlo::Lumivar::Framework::DrawerDragData received;
    // Counts the drops that had the right flavour and size. The check asks for exactly one, so a
    // drop delivered twice fails as well as one that never came.
    int drops = 0;

    // A plain static function, as the event manager wants, with the DropTarget passed as its user
    // data. It serves the four drag events installed in make, but only enter and receive do
    // anything; within and leave just return noErr.
    static OSStatus OnDrag(EventHandlerCallRef, EventRef e, void* data) {
        auto* t = static_cast<DropTarget*>(data);
        DragRef drag = nullptr;
        GetEventParameter(e, kEventParamDragRef, typeDragRef, nullptr, sizeof drag, nullptr, &drag);
        Size size = 0;
        // Both the flavour and its exact size must fit. The size is settled here, before anything
        // is copied, so fromFlavor below is given a whole record and not a part of one.
        const bool ours = drag &&
                          GetFlavorDataSize(drag, 1, Vexlo::Lumivar::Framework::DrawerDragData::kFlavor,
                                            &size) == noErr &&
                          size_t(size) == Vexlo::Lumivar::Framework::DrawerDragData::flavorSize();
        if (GetEventKind(e) == kEventControlDragEnter) {
            // The answer to the enter event decides the rest: a control that does not say it would
            // accept the drop is not sent the receive event.
            const Boolean would = ours;
            SetEventParameter(e, kEventParamControlWouldAcceptDrop, typeBoolean, sizeof would, &would);
        } else if (GetEventKind(e) == kEventControlDragReceive && ours) {
            std::vector<UInt8> bytes(static_cast<size_t>(size));
            GetFlavorData(drag, 1, Vexlo::Lumivar::Framework::DrawerDragData::kFlavor, bytes.data(),
                          &size, 0);
            t->accepted = t->received.fromFlavor(bytes.data(), bytes.size());
            ++t->drops;
        }
        return noErr;
    }
    // bounds is in global coordinates. The pane covers the whole content and is given in the
    // window's own coordinates, so a window 300 wide and 200 high gets a pane from (0, 0) to (300,
    // 200).
    void make(const ::Rect& bounds) {
        CreateNewWindow(kFloatingWindowClass, kWindowStandardHandlerAttribute, &bounds, &window);
        if (!window) return;
        const ::Rect r{0, 0, short(bounds.bottom - bounds.top), short(bounds.right - bounds.left)};
        CreateUserPaneControl(window, &r, 0, &pane);
        // Two switches are needed before the pane hears of a drag: tracking for the control
        // itself, and the window's automatic passing of drags to its controls.
        SetControlDragTrackingEnabled(pane, true);
        SetAutomaticControlDragTrackingEnabledForWindow(window, true);
        static const EventTypeSpec kinds[] = {
            {kEventClassControl, kEventControlDragEnter},
            {kEventClassControl, kEventControlDragWithin},
            {kEventClassControl, kEventControlDragLeave},
            {kEventClassControl, kEventControlDragReceive},
        };
        // The handler keeps this object's address, so a DropTarget must stay where it is and
        // outlive its window. check_drawer_brushes disposes of the window before its local target
        // goes out of scope.
        InstallEventHandler(GetControlEventTarget(pane), OnDrag, 4, kinds, this, nullptr);
        ShowWindow(window);
    }
};

// The keys of a tracker list's entries, in order.
std::vector<std::string> keys_of(const char* name) {
    std::vector<std::string> keys;
    // A list that does not exist gives an empty vector, just as an empty list does, so callers
    // that must tell them apart test the slot themselves. Items count from 1, not 0.
    BLTrackerBuddy** slot = get_tracker_buddy(name);
    for (unsigned long i = 1; slot && *slot && i <= (*slot)->Count(); ++i)
        keys.push_back(text_of((*slot)->GetItem(i)->getKey()));
    return keys;
}

// The column of recent brushes and favourites of the open drawer: three chosen variants show
// newest first, a click on a recent button makes its brush current with the brush tool, rows
// dragged onto the favourites join them once (a duplicate is refused), a favourite dragged back
// moves and one dropped elsewhere goes, and a drag that hovers over a full list and leaves
// keeps every favourite. What the favourites hold at the end is read back after a restart.
void check_brush_column(Mac::Drawer* drawer, Mac::BrushList* list) {
    using Vexlo::Lumivar::Framework::BrushTrackerIndex;
    using Vexlo::Lumivar::Framework::kFavoriteBrushes;
    using Vexlo::Lumivar::Framework::kRecentBrushes;
    // The check needs the drawer open on a category with three variants or more. It works on the
    // real lists named "main" and "favorites", emptying both before it fills them again.
    auto* column = find_child<Mac::Brush_MRU>(drawer);
    BLTrackerBuddy** recent = get_tracker_buddy("main");
    BLTrackerBuddy** favorites = get_tracker_buddy("favorites");
    CVariantSelector* variants = CVariantSelector::getInstance();
    // The steps below index the column's third button, list rows 0 to 2 and two favourites, so
    // four buttons and three variants are the least they can work with. Everything they
    // dereference later is tested here once.
    if (!column || !column->getControlRef() || column->getButtonCount() < 4 || !recent || !*recent ||
        !favorites || !*favorites || !variants || variants->GetCount() < 3) {
        fail("the open drawer has no column of recent brushes and favourites");
        return;
    }
    // A first run finds no file and skips this test. Later runs compare the whole list with the
    // single key written at the end of this function, so an extra favourite counts as a failure
    // just like a lost one. The reading must come before the list is cleared below.
    if (std::ifstream before{gCheck->folder + "/favourite-brush.txt"}) {
        std::string kept;
        std::getline(before, kept);
        const bool read = keys_of("favorites") == std::vector<std::string>{kept};
        say(std::string("the favourites read at start-up ") +
            (read ? "hold the brush dropped there before the last quit." : "lost the brush dropped there."));
        if (!read) fail("the favourites were not kept across a quit");
    }
    (*favorites)->clearAll(true);
    (*favorites)->NotifyUserInterface(false);
    // The rectangles of the framework's objects are relative to the window, so each click below
    // adds this corner of the content. The drawer stays open and in place for the whole function,
    // so the corner is read once.
    const ::Rect content = content_of(drawer->getWindowRef());
    const Vexlo::Lumivar::Framework::Rect l = list->getObjectRect();
    const long cell = list->getCellHeight();
    const short rowH = short(content.left + l.x + 60);
    // The middle of row n, in global coordinates. With the content at 100, the list 50 below it
    // and cells of 20, row 2 is clicked at 100 + 50 + 40 + 10 = 200.
    auto rowV = [&](short n) { return short(content.top + l.y + cell * n + cell / 2); };
    auto key_of = [&](short row) {
        Str255 k;
        return variants->GetKey(row, k) ? text_of(k) : std::string();
    };
    // Three recent brushes, chosen from the list: a click on the oldest of them makes it the
    // brush and the brush tool current.
    (*recent)->clearAll(true);
    // The order matters: the rows are clicked 0, 1, 2, and the newest comes first in the column,
    // so its buttons then stand for rows 2, 1, 0. Button 2 is therefore row 0, the oldest, which
    // the next click expects.
    for (short row : {0, 1, 2}) {
        InjectMouse(kEventMouseDown, rowH, rowV(row));
        InjectMouse(kEventMouseUp, rowH, rowV(row));
        run_ticks(2);
    }
    // Reads the button's rectangle anew at each call, because the column moves its buttons as
    // entries come and go. A point kept from before a drop may lie on another brush.
    auto centre = [&](Vexlo::Lumivar::Framework::Button* b) {
        const ::Rect& r = static_cast<Mac::Button*>(b)->getControlRect();
        return ::Point{short(content.top + (r.top + r.bottom) / 2),
                       short(content.left + (r.left + r.right) / 2)};
    };
    // A tool other than the brush is chosen first. The test that follows wants tool 1, and without
    // this step it would also hold if the click changed no tool.
    set_tool(30);
    run_ticks(1);
    const ::Point oldest = centre(column->getButtons()[2]);
    InjectMouse(kEventMouseDown, oldest.h, oldest.v);
    InjectMouse(kEventMouseUp, oldest.h, oldest.v);
    run_ticks(2);
    const bool picked = text_of(CurrentBrushSelection::getVariantKey()) == key_of(0) &&
                        Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == 1;
    say(std::string("a click on a recent button ") +
        (picked ? "makes its brush current and the brush tool active."
                : "does not make its brush current with the brush tool."));
    if (!picked) fail("a click on a recent button did not choose its brush");

    // Rows dragged onto the favourites: the area just above the add/remove button.
    const Vexlo::Lumivar::Framework::Rect c = column->getObjectRect();
    const short favH = short(content.left + c.x + c.width / 2);
    // Counts up from the column's bottom: half a button and 8 pixels more. With buttons 40 high
    // that is 28 pixels above the lower edge.
    auto favV = [&] { return short(content.top + c.y + c.height - column->getButtonSize() / 2 - 8); };
    // A drag in four events: the press on the row, a move half-way, the arrival and the release.
    // They are queued together and then run, so the drag finds its moves and its end already
    // waiting.
    auto dragRow = [&](short row, short h, short v) {
        InjectMouse(kEventMouseDown, rowH, rowV(row));
        InjectMouse(kEventMouseDragged, short((rowH + h) / 2), short((rowV(row) + v) / 2));
        InjectMouse(kEventMouseDragged, h, v);
        InjectMouse(kEventMouseUp, h, v);
        run_ticks(2);
    };
    dragRow(0, favH, favV());
    dragRow(1, favH, favV());
    // New favourites go to the end, so the keys must stand in the order of the drops. The number
    // the column shows is tested apart from the list, as the list could be right while the buttons
    // lag behind.
    const bool dropped = keys_of("favorites") == std::vector<std::string>{key_of(0), key_of(1)} &&
                         column->getFavoritesShown() == 2;
    // Row 1 is a favourite already; dropped again, it must leave the count at 2.
    dragRow(1, favH, favV());
    const bool refused = keys_of("favorites").size() == 2;
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, gCheck->folder + "/drawer-favourites.png");
    say(std::string("rows dragged onto the favourites ") +
        (dropped ? "join them" : "do not join them") + ", and a duplicate " +
        (refused ? "is refused." : "is not refused."));
    if (!dropped || !refused) fail("the favourites did not take dropped rows as they should");

    // The upper favourite dragged back onto the lower one moves below it; dragged out onto
    // the desktop it goes.
    const size_t n = column->getButtons().size();
    // The first move goes 12 pixels along both axes, past the 10 at which a button turns a press
    // into a drag. The second takes it to the target, where the release drops it.
    auto dragButton = [&](Vexlo::Lumivar::Framework::Button* b, short h, short v) {
        const ::Point from = centre(b);
        InjectMouse(kEventMouseDown, from.h, from.v);
        InjectMouse(kEventMouseDragged, short(from.h + 12), short(from.v + 12));
        InjectMouse(kEventMouseDragged, h, v);
        InjectMouse(kEventMouseUp, h, v);
        run_ticks(2);
    };
    // The place of the lower favourite is taken before the drag changes the column. The favourites
    // fill the column from its end, so n - 2 is the upper one and n - 1 the lower; dropped 4
    // pixels under the lower one's centre, the upper lands after it and the keys turn from 0, 1 to
    // 1, 0.
    const ::Point lower = centre(column->getButtons()[n - 1]);
    dragButton(column->getButtons()[n - 2], lower.h, short(lower.v + 4));
    const bool moved = keys_of("favorites") == std::vector<std::string>{key_of(1), key_of(0)};
    // After the move the last button stands for row 0. Dropped 300 pixels right of the drawer it
    // hits no list, which takes it out and leaves row 1 alone.
    dragButton(column->getButtons()[n - 1], short(content.right + 300), short(content.top + 200));
    // Besides the list itself, the column must have put away what it showed during the drag: the
    // add icon is back and no drop point is left, which reads as -1.
    const bool gone = keys_of("favorites") == std::vector<std::string>{key_of(1)} &&
                      column->isAddIconShown() && column->getDropPoint() == -1;
    say(std::string("a favourite dropped back ") + (moved ? "is moved" : "is not moved") +
        ", and one dropped elsewhere " + (gone ? "is gone." : "is not gone."));
    if (!moved || !gone) fail("a favourite dragged out was not moved or removed");

    // A full list: a drag that hovers over it and leaves keeps every favourite.
    for (int i = 0; (*favorites)->Count() < BLTrackerBuddy::kMaxItems; ++i) {
        // Copies of the first favourite fill the list, each with a different radius: the first
        // copy is 1 larger, the next 2, and so on. Being unlike one another they let the
        // comparison below notice a favourite that was lost or has changed places.
        BrushDefinition brush = (*favorites)->GetItem(1)->getBrush();
        brush.radius += float(i + 1);
        const BLTrackerItem* first = (*favorites)->GetItem(1);
        Str255 k, d;
        // A Str255 is an array and cannot be assigned, so key and name are copied whole, length
        // byte and all.
        std::memcpy(k, first->getKey(), 256);
        std::memcpy(d, first->getDisplayName(), 256);
        (*favorites)->appendItem(new BLTrackerItem(first->getBrushStyle(), k, d, brush));
    }
    (*favorites)->NotifyUserInterface(false);
    // The brushes are copied out before the drag. Comparing them afterwards one by one catches a
    // list that kept its length but not its contents or its order.
    std::vector<BrushDefinition> full;
    for (unsigned long i = 1; i <= (*favorites)->Count(); ++i)
        full.push_back((*favorites)->GetItem(i)->getBrush());
    InjectMouse(kEventMouseDown, rowH, rowV(2));
    // A sideways move of 40 pixels on the same row starts the drag before it reaches the
    // favourites. The path then enters the list, moves 30 pixels up within it and leaves, so the
    // column has to take a hovering brush in and give it up again while it is already full.
    InjectMouse(kEventMouseDragged, short(rowH + 40), rowV(2));
    InjectMouse(kEventMouseDragged, favH, favV());
    InjectMouse(kEventMouseDragged, favH, short(favV() - 30));
    InjectMouse(kEventMouseDragged, short(content.right + 300), short(content.top + 200));
    InjectMouse(kEventMouseUp, short(content.right + 300), short(content.top + 200));
    run_ticks(2);
    bool kept = (*favorites)->Count() == full.size();
    for (unsigned long i = 1; kept && i <= full.size(); ++i)
        kept = (*favorites)->GetItem(i)->getBrush() == full[i - 1];
    say(std::string("a drag that hovers over a full list of favourites and leaves ") +
        (kept ? "keeps every favourite." : "loses a favourite."));
    if (!kept) fail("a hovering drag changed the full favourites");
    // What the next run should read back.
    while ((*favorites)->Count() > 1) (*favorites)->DeleteItem(2);
    // The loop above deletes item 2 until a single entry is left. That entry is row 1's brush,
    // from which the copies were made, so its key is what the next run must find.
    std::ofstream(gCheck->folder + "/favourite-brush.txt") << key_of(1);
}

// A click on a tab of the open drawer; a tab out of view is first brought in by clicks on the
// strip's arrow toward it, as a painter would.
void click_tab(Mac::Drawer* drawer, Mac::Tabs* tabs, int index) {
    const ::Rect content = content_of(drawer->getWindowRef());
    const Vexlo::Lumivar::Framework::Rect t = tabs->getObjectRect();
    // Twenty pixels under the strip's top, which serves for the tabs and for the arrows at both
    // ends alike.
    const short v = short(content.top + t.y + 20);
    // Clicks a double-click time apart: one soon after another at the same place is its second.
    auto click = [&](short h) {
        InjectMouse(kEventMouseDown, h, v);
        InjectMouse(kEventMouseUp, h, v);
        run_ticks(GetDblTime() + 2);
    };
    // Turns the strip until the tab is in view, choosing the left arrow for a tab before the first
    // one shown and the right arrow otherwise. The number of clicks is bounded by the number of
    // tabs, so an arrow that does nothing ends the loop; the last click then misses, and the
    // callers see that the selected tab is not the one they asked for.
    for (int pages = 0; pages < tabs->getTabCount() && !tabs->isShown(index); ++pages)
        click(short(content.left + (index < tabs->getFirstShown()
                                        ? t.x + Mac::Tabs::kArrowWidth / 2
                                        : t.x + t.width - Mac::Tabs::kArrowWidth / 2)));
    // The tab's left edge is asked for after the turning, which has moved it; the click goes 18
    // pixels into the tab.
    click(short(content.left + tabs->tabLeft(index) + 18));
}

// The tabs and the brush list of the open drawer: what they show, a click on another tab, a
// click on a row, a short move that selects and a drag that carries the brush to a drop target.
void check_drawer_brushes(Mac::Drawer* drawer) {
    // Needs the drawer open and leaves it open. Its steps build on one another: the category
    // chosen by the tab clicks is the one whose rows are clicked and dragged later, and
    // check_brush_column goes on with the same list.
    auto* tabs = find_child<Mac::Tabs>(drawer);
    auto* list = find_child<Mac::BrushList>(drawer);
    const Vexlo::Lumivar::Framework::DrawerBrushServices& library =
        Vexlo::Lumivar::Framework::drawer_brush_services();
    // The library's services are function pointers that may not be filled in, so the pointer is
    // tested before it is called. Two categories are the least that allow a click on another tab.
    if (!tabs || !list || !list->getControl() || !library.category_count ||
        library.category_count() < 2) {
        fail("the open drawer has no tabs and brush list of the library's categories");
        return;
    }
    // The brush chosen in the run before this one, read back from the recent brushes' file.
    if (std::ifstream before{gCheck->folder + "/chosen-brush.txt"}) {
        std::string chosenBefore;
        std::getline(before, chosenBefore);
        // firstRecentAtStart was noted by run_strokes before it cleared the list, so it still
        // shows what the program read from its file when it started.
        const bool kept = gCheck->firstRecentAtStart == chosenBefore;
        say("the recent brushes read at start-up " +
            std::string(kept ? "begin with the brush chosen before the last quit."
                             : "do not begin with the brush chosen before the last quit."));
        if (!kept) fail("the recent brushes were not kept across a quit");
    }
    // Building a chosen brush may ask about its memory; the check goes on.
    DialogAnswerer answers;
    for (int i = 0; i < 40; ++i) answers.PressButton(AskKind::Alert, 1);
    const ::Rect content = content_of(drawer->getWindowRef());
    auto rows = [&] {
        // Counts the items directly under the list's root in any state, without descending, which
        // makes it the number of rows listed.
        UInt32 n = 0;
        GetDataBrowserItemCount(list->getControl(), kDataBrowserNoItem, false,
                                kDataBrowserItemNoState, &n);
        return n;
    };
    const Vexlo::Lumivar::Framework::Rect t = tabs->getObjectRect(), l = list->getObjectRect();
    const long cell = list->getCellHeight();
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, gCheck->folder + "/drawer-tabs.png");
    // The strip's own grey, in the margin before the first tab.
    const short stripH = short(content.left + t.x + 4), stripV = short(content.top + t.y + 5);
    // The strip's grey is one step lighter than the drawer's own 0xF0F0F0. The exact comparison
    // therefore shows that the strip itself was drawn and not just the drawer's background.
    const bool strip = grabbed && rgb_of(screen.at(stripH, stripV)) == 0xF1F1F1;
    const bool shows = strip && tabs->getTabCount() == library.category_count() &&
                       rows() == UInt32(library.variant_count()) && rows() > 0;
    say("the open drawer shows " + std::string(shows ? "one tab per category of the library" :
                                                       "not one tab per category") +
        " and the variants of \"" + w_to_utf8(library.category_name(short(tabs->getSelectedTab()))) +
        "\".");
    if (!shows) fail("the tabs or the brush list do not show the library");

    // Another tab: the category changes and the list follows; the first pick opens the library
    // shown, and from then on the brush stays.
    auto clickTab = [&](int index) { click_tab(drawer, tabs, index); };
    // The remainder brings the last tab round to the first: with three tabs and tab 2 selected, (2
    // + 1) % 3 is 0. This first click may itself choose a brush, so the brush to be kept is noted
    // only after it.
    clickTab((tabs->getSelectedTab() + 1) % tabs->getTabCount());
    Str255 keptVariant;
    // Copied, not pointed at: what the current key is after the next click is the very thing under
    // test.
    std::memcpy(keptVariant, CurrentBrushSelection::getVariantKey(), 256);
    const int other = (tabs->getSelectedTab() + 1) % tabs->getTabCount();
    clickTab(other);
    // The pick opened the library.
    CBrushCategorySelector* categories = CBrushCategorySelector::getInstance();
    CVariantSelector* variants = CVariantSelector::getInstance();
    Str255 key;
    if (!categories || !categories->GetKey(short(other), key)) key[0] = 0;
    // Five things have to agree: the tab, the category selector, the category the variants belong
    // to, the number of rows listed, and the brush, which a tab click must leave as it was.
    const bool switched = tabs->getSelectedTab() == other &&
                          categories->GetSelectedIndex() == other &&
                          text_of(variants->category()) == text_of(key) &&
                          rows() == UInt32(variants->GetCount()) &&
                          text_of(CurrentBrushSelection::getVariantKey()) == text_of(keptVariant);
    if (GrabScreen(&screen)) WritePixelsPNG(screen, gCheck->folder + "/drawer-other-tab.png");
    say("a click on the tab of \"" + text_of(key) + "\" " +
        (switched ? "switches the category, keeps the brush and lists its variants."
                  : "does not switch the category as it should."));
    if (!switched) fail("a click on another tab did not switch the category");

    // Resting on a tab names its category in a help tag.
    // A shown neighbour of the tab clicked last.
    const int hovered = other + 1 < tabs->getTabCount() && tabs->isShown(other + 1) ? other + 1 : other - 1;
    InjectMouse(kEventMouseMoved, short(content.left + tabs->tabLeft(hovered) + 18), short(content.top + t.y + 22));
    // Forty ticks are two thirds of a second, longer than the half second a help tag takes to
    // appear.
    run_ticks(40);
    std::string tagText;
    const bool tagShown = HMShownTag(&tagText, nullptr);
    const std::string hoveredName = w_to_utf8(library.category_name(short(hovered)));
    if (GrabScreen(&screen)) WritePixelsPNG(screen, gCheck->folder + "/drawer-tab-tag.png");
    say("resting on the tab of \"" + hoveredName + "\" shows " +
        (tagShown ? "the help tag \"" + tagText + "\"." : std::string("no help tag.")));
    // An empty name fails too, as an empty tag would otherwise match it and pass.
    if (!tagShown || tagText != hoveredName || hoveredName.empty()) fail("the tab's help tag does not name its category");
    // The pointer goes back to the tab clicked last: the tag leaves with it.
    InjectMouse(kEventMouseMoved, short(content.left + tabs->tabLeft(other) + 18), short(content.top + t.y + 20));
    run_ticks(4);
    // A tag may well be showing now, for the tab under the pointer. Only one that still carries
    // the other tab's name has stayed too long.
    if (HMShownTag(&tagText, nullptr) && tagText == hoveredName) fail("the tab's help tag stays when the pointer leaves its tab");
    // The last category's tab, past the strip's width, is reached by its arrows and lists its
    // variants; the category before is then chosen again the same way.
    const int last = tabs->getTabCount() - 1;
    click_tab(drawer, tabs, last);
    Str255 lastKey;
    if (!categories->GetKey(short(last), lastKey)) lastKey[0] = 0;
    const bool reached = tabs->getSelectedTab() == last && categories->GetSelectedIndex() == last &&
                         text_of(variants->category()) == text_of(lastKey) &&
                         rows() == UInt32(variants->GetCount()) && rows() > 0;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, gCheck->folder + "/drawer-last-tab.png");
    // Going back is more than a test of the arrows: the row clicks that follow compare with key,
    // the category of this tab, so it has to be the current one again.
    click_tab(drawer, tabs, other);
    const bool back = tabs->getSelectedTab() == other && categories->GetSelectedIndex() == other &&
                      text_of(variants->category()) == text_of(key);
    say("the last tab, of \"" + text_of(lastKey) + "\", " +
        (reached && back ? "is reached by the strip's arrows and lists its variants."
                         : "cannot be reached or does not list its variants."));
    if (!reached || !back) fail("the last tab was not reached by the strip's arrows");

    // A click on a row makes its variant the brush and the first of the recent brushes.
    const short row = short(variants->GetCount() > 1 ? 1 : 0);
    const short rowH = short(content.left + l.x + 60);
    auto rowV = [&](short n) { return short(content.top + l.y + cell * n + cell / 2); };
    // The second row is used when there is one. The library's choice, the current brush and the
    // recent list are then compared by key, not by the text the row shows.
    InjectMouse(kEventMouseDown, rowH, rowV(row));
    InjectMouse(kEventMouseUp, rowH, rowV(row));
    run_ticks(2);
    Str255 variant;
    variants->GetKey(row, variant);
    BLTrackerBuddy** recent = get_tracker_buddy("main");
    // An equal brush listed already (from a run before) is not listed twice.
    bool listed = false;
    // Searches the whole list and does not insist on the first place, since an equal brush from
    // before may already stand further down.
    for (unsigned long i = 1; recent && *recent && i <= (*recent)->Count(); ++i)
        listed = listed || text_of((*recent)->GetItem(i)->getKey()) == text_of(variant);
    const bool chosen = text_of(CurrentBrushSelection::getVariantKey()) == text_of(variant) &&
                        text_of(CurrentBrushSelection::getCategoryKey()) == text_of(key) && listed;
    say("a click on the row of \"" + text_of(variant) + "\" " +
        (chosen ? "makes it the brush, in the recent brushes."
                : "does not make it the brush."));
    if (!chosen) fail("a click on a row did not choose its variant");

    // A move of 10 pixels selects; one past the threshold drags to the target.
    const short first = 0;
    Str255 firstKey;
    variants->GetKey(first, firstKey);
    // The press and the release lie 10 pixels apart on both axes, and this must still count as a
    // click. It makes row 0 the brush, which the drag below relies on to show that carrying a row
    // does not choose it.
    InjectMouse(kEventMouseDown, rowH, rowV(first));
    InjectMouse(kEventMouseDragged, short(rowH + 10), short(rowV(first) + 10));
    InjectMouse(kEventMouseUp, short(rowH + 10), short(rowV(first) + 10));
    run_ticks(2);
    const bool selected = text_of(CurrentBrushSelection::getVariantKey()) == text_of(firstKey);
    DropTarget target;
    // The target is 300 wide and 200 high, its left edge 100 pixels to the right of the drawer.
    // The drop at 250 and 140 from the drawer's corner is its centre: (100 + 400) / 2 and (40 +
    // 240) / 2.
    target.make(::Rect{short(content.top + 40), short(content.right + 100), short(content.top + 240),
                       short(content.right + 400)});
    run_ticks(2);
    const short dropH = short(content.right + 250), dropV = short(content.top + 140);
    InjectMouse(kEventMouseDown, rowH, rowV(row));
    InjectMouse(kEventMouseDragged, dropH, dropV);
    InjectMouse(kEventMouseUp, dropH, dropV);
    run_ticks(2);
    // One drop, read back whole, with the dragged row's own key and category, and the brush still
    // the one the short move chose. A drag that also selected its row would fail on the last part.
    const bool carried = selected && target.drops == 1 && target.accepted &&
                         text_of(target.received.key) == text_of(variant) &&
                         text_of(target.received.category) == text_of(key) &&
                         text_of(CurrentBrushSelection::getVariantKey()) == text_of(firstKey);
    say(std::string("a move of 10 pixels ") + (selected ? "selects" : "does not select") +
        ", and a row dragged past the threshold " +
        (carried ? "carries its brush to a drop target in the drawer's flavour."
                 : "does not carry its brush to the drop target."));
    if (!carried) fail("a dragged row did not carry its brush");
    // What the next run should read back first.
    if (recent && *recent && (*recent)->GetItem(1))
        std::ofstream(gCheck->folder + "/chosen-brush.txt") << text_of((*recent)->GetItem(1)->getKey());
    // The window goes first, because its handler points into the local target.
    if (target.window) DisposeWindow(target.window);
    run_ticks(1);
    // This clears the recent brushes and fills them with others, so the key written above is out
    // of date afterwards. That is why chosen-brush.txt is written a second time below.
    check_brush_column(drawer, list);
    // What the next run should read back first.
    if (recent && *recent && (*recent)->GetItem(1))
        std::ofstream(gCheck->folder + "/chosen-brush.txt") << text_of((*recent)->GetItem(1)->getKey());
}

// A press and release on the drawer's toggle, and the slide run to its end.
void click_toggle(Mac::Drawer* drawer, Mac::Button* toggle) {
    // Works for opening and for closing, as the toggle is looked up in the window where it stands
    // now. The press and release need the clock to be stopped, and 20 ticks take the slide past
    // its end, which run_check finds done after 18.
    const ::Rect r = content_of(drawer->getWindowRef());
    const ::Rect& b = toggle->getControlRect();
    const short h = short(r.left + (b.left + b.right) / 2), v = short(r.top + (b.top + b.bottom) / 2);
    InjectMouse(kEventMouseDown, h, v);
    InjectMouse(kEventMouseUp, h, v);
    run_ticks(20);
}

// A click on every tab of the open drawer by itself, the drawer closed after each by a press
// outside it: each time the brush stays what it was and a stroke with the mouse paints with it.
void check_tabs_leave_a_painting_brush(Mac::Drawer* drawer, Mac::Button* toggle) {
    // Expects the drawer closed, a document open and the clock stopped. Each turn of the loop
    // opens the drawer, clicks a tab, closes the drawer and paints, so the state at the end of one
    // turn is the start of the next.
    canvas* doc = check_document();
    auto* tabs = find_child<Mac::Tabs>(drawer);
    if (!doc || !tabs || tabs->getTabCount() < 2) {
        fail("no document and drawer tabs for the strokes after a tab click");
        return;
    }
    DialogAnswerer answers;
    for (int i = 0; i < 40; ++i) answers.PressButton(AskKind::Alert, 1);
    // The brush the program started with. No row is clicked in this function, so it has to be the
    // current one after each tab.
    const std::string before = text_of(CurrentBrushSelection::getVariantKey());
    // The brush tool and plain black, so that a stroke that paints differs from the white
    // document.
    set_tool(1);
    set_color_rgb(0x00000000, true);
    ::Rect desktop;
    GetAvailableWindowPositioningBounds(nullptr, &desktop);
    std::string unpainted;
    for (int tab = 0; tab < tabs->getTabCount(); ++tab) {
        click_toggle(drawer, toggle);
        click_tab(drawer, tabs, tab);
        const std::string category =
            w_to_utf8(Vexlo::Lumivar::Framework::drawer_brush_services().category_name(short(tab)));
        // A point 20 pixels inside the desktop's lower right corner, away from the drawer at the
        // left edge. The press there closes the drawer, which would otherwise take part in the
        // stroke's clicks.
        InjectMouse(kEventMouseDown, short(desktop.right - 20), short(desktop.bottom - 20));
        InjectMouse(kEventMouseUp, short(desktop.right - 20), short(desktop.bottom - 20));
        run_ticks(20);
        // Each tab has a line of its own, 8 rows under the one before: the first at half the
        // height, the fourth 24 rows lower. On a shared line an earlier stroke would hide a later
        // one that painted nothing.
        const int y = doc->height / 2 + 8 * tab;
        const ::Point a = check_global_point(doc, doc->width / 4, y);
        const ::Point b = check_global_point(doc, doc->width * 3 / 4, y);
        InjectMouse(kEventMouseDown, a.h, a.v);
        InjectMouse(kEventMouseDragged, short((a.h + b.h) / 2), a.v);
        InjectMouse(kEventMouseDragged, b.h, b.v);
        InjectMouse(kEventMouseUp, b.h, b.v);
        run_ticks(5);
        // Sampled at half the width, the middle of a stroke that runs from a quarter to three
        // quarters. Any colour but pure white counts as painted.
        const UInt32 pixel = rgb_of(check_canvas_pixel(doc, doc->width / 2, y));
        const bool kept = !drawer->isOpen() && text_of(CurrentBrushSelection::getVariantKey()) == before;
        if (kept && pixel != 0xFFFFFF) continue;
        unpainted += (unpainted.empty() ? "" : ", ") + category;
        say("  after the tab of \"" + category + "\" the brush is \"" +
            text_of(CurrentBrushSelection::getVariantKey()) + "\" and its stroke leaves " +
            check_hex(pixel));
    }
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, gCheck->folder + "/drawer-tab-strokes.png");
    say(std::string("after a click on any tab alone, the drawer closed, ") +
        (unpainted.empty() ? "the brush as it was paints its stroke."
                           : "the brush paints nothing after the tabs of " + unpainted + "."));
    if (!unpainted.empty()) fail("a tab click alone left a brush that does not paint");
}

// ---- every variant of the library, chosen from the drawer and painted on a fresh document

constexpr short kSheetWidth = 360, kSheetHeight = 120;
// The ink is blue, unlike the bands and the stripes, while the two clone colours differ clearly in
// red and green, the channels stroke_change compares.
constexpr UInt32 kInk = 0x00203C8C, kCloneRed = 0x00E02020, kCloneGreen = 0x0020C020;
// Width of a clone stripe in pixels. lay_paint lays the stripes with it and stroke_change works
// out from it which colour belongs at a column, so the two must go on sharing it.
constexpr int kStripe = 8;

// Fills the document from column `from` on: colour bands under the stroke's right half give the
// blenders, erasers and lifting brushes paint to work on; stripes of red and green make a clone
// source whose pattern a cloned stroke shows.
void lay_paint(canvas* doc, int from, bool stripes) {
    constexpr UInt32 bands[] = {0x00E8B04C, 0x00D8584C, 0x004C8CD8, 0x0060B070};
    std::vector<UInt32> row(size_t(doc->width - from));
    // Builds one row that is then put on each line of the document. The bands are equal quarters:
    // of 180 columns, 0 to 44 take the first colour, 45 to 89 the second and 135 to 179 the last.
    // The stripes count from the first filled column, so they agree with stroke_change only when
    // from is 0.
    for (size_t c = 0; c < row.size(); ++c)
        row[c] = stripes ? ((int(c) / kStripe) % 2 ? kCloneGreen : kCloneRed) : bands[c * 4 / row.size()];
    for (short r = 0; r < doc->height; ++r) RIP_pb_put(doc->pd, r, short(from), short(row.size()), row.data());
    // Cleared because laying paint is preparation. check_every_variant_paints reads this flag to
    // tell a sheet left by a wet brush from a fresh one.
    doc->changed = false;
    Rect whole{0, 0, doc->height, doc->width};
    // The pixels went straight into the document's data, so the picture has to be drawn again
    // before a grab of the screen can show them.
    Lumivar_draw_picture(doc, &whole, nullptr);
}

// A fresh document of the sheet's size, the current one, its window clear of the drawer's
// handle; null when none was made.
canvas* fresh_sheet() {
    // The new document becomes the current one, which is how check_document finds it here. Callers
    // that need two documents must therefore make the one to be painted last.
    if (!new_file(kSheetWidth, kSheetHeight, 72.0, 1, 1, 1, 0xFFFFFF, 0, nullptr)) return nullptr;
    canvas* doc = check_document();
    if (doc && doc->window) MoveWindow(doc->window, 200, 500, true);
    run_ticks(2);
    return doc;
}

// Takes null, so callers can hand over a sheet they may not have. close_file works on the current
// document, which is why the sheet is made current first; with changed cleared there is nothing to
// save.
void close_sheet(canvas* doc) {
    if (!doc) return;
    make_buffer_active(doc);
    doc->changed = false;
    close_file(false);
    run_ticks(2);
}

// What a painted stroke changed: the pixels of the rows about it that the grab shows otherwise
// than before, and of those on the white half, the cloned ones that follow the source's stripes.
struct StrokeChange {
    // The counts nest: cloned is part of changedOnWhite, and that is part of changed. masked
    // stands apart and is filled in by the caller, as stroke_change compares only what the screen
    // shows.
    int changed = 0, cloned = 0, changedOnWhite = 0, masked = 0;
};

// The document's mask bytes along the stroke's line, every fourth pixel.
std::vector<UInt8> mask_along(canvas* doc) {
    std::vector<UInt8> out;
    // The mask is the top byte of a canvas pixel. From column 8 to 348 in steps of 4 there are 86
    // samples, the same for any sheet, so the lists from before and after a stroke can be compared
    // index by index.
    for (int x = 8; x < kSheetWidth - 8; x += 4) out.push_back(UInt8(check_canvas_pixel(doc, x, kSheetHeight / 2) >> 24));
    return out;
}

// Looks at the 25 rows from 48 to 72 and the columns from 8 to 351, so at most 8600 pixels can
// count. Both grabs must show the document's window at the same place, since each pixel is looked
// up through doc in both.
StrokeChange stroke_change(const ScreenPixels& before, const ScreenPixels& after, canvas* doc) {
    StrokeChange c;
    for (int y = kSheetHeight / 2 - 12; y <= kSheetHeight / 2 + 12; ++y)
        for (int x = 8; x < kSheetWidth - 8; ++x) {
            const UInt32 a = check_shown_pixel(before, doc, x, y, 0), b = check_shown_pixel(after, doc, x, y, 0);
            // Differences within 12 are taken for no change, so that slight shifts in what the
            // screen shows do not count as paint.
            if (check_near(a, b, 12)) continue;
            ++c.changed;
            // The right half already carries the coloured bands, so a colour found there says
            // nothing about a clone source; there it counts as changed and no more.
            if (x >= kSheetWidth / 2) continue;
            ++c.changedOnWhite;
            const int red = int((b >> 16) & 0xFF), green = int((b >> 8) & 0xFF);
            // Column 20 is in stripe 2, which is even and so red; column 28 is in stripe 3 and
            // green. The expected channel must lead by more than 20, so grey or plain ink does not
            // pass for a cloned stripe. It works because source and sheet have the same size and
            // lie column for column alike.
            const bool redStripe = (x / kStripe) % 2 == 0;
            if (redStripe ? red > green + 20 : green > red + 20) ++c.cloned;
        }
    return c;
}

// The variants of the library one by one: the drawer opened by its toggle, the category's tab
// and the variant's row clicked, the drawer closed by a press outside; then on a fresh document
// (a striped one made the clone source for a cloner) a pen stroke with the brush tool, and the
// screen grabbed before and after it. Every variant must change what the screen shows along its
// stroke, a cloner in the source's stripes, or say why in an alert.
void check_every_variant_paints(Mac::Drawer* drawer, Mac::Button* toggle) {
    auto* tabs = find_child<Mac::Tabs>(drawer);
    auto* list = find_child<Mac::BrushList>(drawer);
    const Vexlo::Lumivar::Framework::DrawerBrushServices& library =
        Vexlo::Lumivar::Framework::drawer_brush_services();
    // The drawer may be open or closed here; the loop opens it when it has to. The clock must be
    // stopped already, as in run_tab_strokes.
    if (!tabs || !list || !library.variant_count || tabs->getTabCount() < 2) {
        fail("the drawer has no tabs and brush list to choose the variants from");
        return;
    }
    DialogAnswerer answers;
    for (int i = 0; i < 400; ++i) answers.PressButton(AskKind::Alert, 1);
    ::Rect desktop;
    GetAvailableWindowPositioningBounds(nullptr, &desktop);
    const long cell = list->getCellHeight();
    int variants = 0, painted = 0;
    std::string unpainted, alerted;
    // The sheet a wet brush painted, kept for the eraser of wet paint after it.
    canvas* wetSheet = nullptr;
    // The inner loop has no end condition of its own: how many variants a category has is known
    // only once its tab has been clicked, so the row is tested inside.
    for (int tab = 0; tab < tabs->getTabCount(); ++tab) {
        const std::string category = w_to_utf8(library.category_name(short(tab)));
        for (short row = 0;; ++row) {
            // The drawer is closed after a variant is chosen but left open when a row is skipped,
            // so both states arrive here. The tab is clicked only if it is not selected any more.
            if (!drawer->isOpen()) click_toggle(drawer, toggle);
            if (tabs->getSelectedTab() != tab) click_tab(drawer, tabs, tab);
            if (tabs->getSelectedTab() != tab || library.category_selected() != tab) {
                fail("a click on the tab of " + category + " does not list its variants");
                break;
            }
            // Past the last row. The drawer is closed and the double-click time waited out, so
            // that the next category's first press is not taken for the second of a pair.
            if (row >= library.variant_count()) {
                InjectMouse(kEventMouseDown, short(desktop.right - 20), short(desktop.bottom - 20));
                InjectMouse(kEventMouseUp, short(desktop.right - 20), short(desktop.bottom - 20));
                run_ticks(20 + GetDblTime());
                break;
            }
            Str255 key, name;
            if (!library.variant_entry(row, key, name)) break;
            const std::string variant = text_of(key);
            // The list's place in the open drawer.
            const Vexlo::Lumivar::Framework::Rect l = list->getObjectRect();
            const ::Rect content = content_of(drawer->getWindowRef());
            const short rowV = short(content.top + l.y + cell * row + cell / 2);
            // The list is not scrolled by this check, so a row whose middle lies below the visible
            // part cannot be clicked. It is reported and passed over, and the drawer stays open
            // for the next row.
            if (rowV >= content.top + l.y + l.height) {
                fail("the row of " + category + " > " + variant + " lies below the drawer's list");
                continue;
            }
            InjectMouse(kEventMouseDown, short(content.left + l.x + 60), rowV);
            InjectMouse(kEventMouseUp, short(content.left + l.x + 60), rowV);
            run_ticks(2);
            InjectMouse(kEventMouseDown, short(desktop.right - 20), short(desktop.bottom - 20));
            InjectMouse(kEventMouseUp, short(desktop.right - 20), short(desktop.bottom - 20));
            run_ticks(20);
            // Counts the variants clicked, including one whose click then made another brush
            // current. The total at the end is held against the least number expected.
            ++variants;
            const std::string chosen = text_of(CurrentBrushSelection::getVariantKey());
            const std::string label = category + " > " + variant;
            if (chosen != variant) {
                fail("a click on the row of " + label + " made \"" + chosen + "\" the brush");
                continue;
            }
            canvas* source = nullptr;
            // A brush clones by its clone flag or by its method, of the cloning category.
            const bool clones = bdef.clone_sample != 0 || get_methods_category() == 5;
            // The source is made before the sheet, because the document made last is the current
            // one and the stroke has to go to the sheet.
            if (clones && (source = fresh_sheet()) != nullptr) lay_paint(source, 0, true);
            // An eraser of wet paint works on the sheet the wet brush before it painted.
            constexpr SInt32 kWetRemoveDensity = 23, kDigitalWetRemoveDensity = 36;
            const bool wetEraser = bdef.pen_type == kWetRemoveDensity || bdef.pen_type == kDigitalWetRemoveDensity;
            // A wet sheet waits for one variant only. Unless the next brush is an eraser of wet
            // paint, the sheet is closed here before another is made.
            if (wetSheet && !wetEraser) {
                close_sheet(wetSheet);
                wetSheet = nullptr;
            }
            // The waiting sheet passes from wetSheet to doc and wetSheet is cleared, so one
            // variable holds it and it is closed once. An eraser with no wet sheet before it gets
            // a fresh one.
            canvas* doc = wetEraser && wetSheet ? wetSheet : fresh_sheet();
            wetSheet = nullptr;
            // If no new document was made, the current one may still be the source. Painting on
            // the source would prove nothing, so the variant is given up; closing the source alone
            // is enough, as doc is then null or the same sheet.
            if (!doc || doc == source) {
                fail("no fresh document for " + label);
                close_sheet(source);
                continue;
            }
            // A changed sheet is the one a wet brush painted: it is only made current, since new
            // bands would cover the paint to be erased. A fresh sheet gets the bands on its right
            // half, columns 180 to 359, and keeps its left half white.
            if (doc->changed)
                make_buffer_active(doc);
            else
                lay_paint(doc, kSheetWidth / 2, false);
            // The cloner's source as File > Clone Source sets it, the sheet still the current one.
            if (source) set_clone_source(source);
            set_tool(1);
            set_color_rgb(kInk, true);
            run_ticks(10);
            ScreenPixels before, after;
            GrabScreen(&before);
            const std::vector<UInt8> maskBefore = mask_along(doc);
            // The point at column 270 lies among the bands. If it is white on the screen, the
            // window is hidden or not yet drawn, and the comparison after the stroke would mean
            // nothing.
            if (check_shown_pixel(before, doc, kSheetWidth * 3 / 4, kSheetHeight / 2, 0) == 0x00FFFFFF)
                fail("the sheet for " + label + " does not show its bands before the stroke");
            // Alerts answered so far, some of them perhaps raised when the brush was chosen. Only
            // those from here on belong to the stroke.
            const size_t asked = answers.asked().size();
            check_pen_stroke(doc, 16, kSheetWidth - 16, kSheetHeight / 2, 60);
            run_ticks(40);
            GrabScreen(&after);
            StrokeChange change = stroke_change(before, after, doc);
            // A masking brush paints the selection, which the picture does not show.
            const std::vector<UInt8> maskAfter = mask_along(doc);
            // Both lists come from mask_along and are equally long. The verdict below then takes
            // 20 changed pixels or 5 changed mask samples as painting. A cloner needs its stripes
            // too: with 100 pixels changed on white, at least 60 must follow them.
            for (size_t i = 0; i < maskAfter.size(); ++i) change.masked += maskAfter[i] != maskBefore[i];
            // A cloner shows the source: most of what it changed on white follows its stripes.
            const bool shows = (change.changed >= 20 || change.masked >= 5) &&
                               (!source || (change.changedOnWhite > 0 && change.cloned * 10 >= change.changedOnWhite * 6));
            // Of the alerts raised by the stroke the longest piece of text is kept. A line is cut
            // to what stands between its first and last quotation mark, so a line reading: say "no
            // nozzle" now, gives no nozzle; a line without two marks is taken whole.
            std::string why;
            for (size_t i = asked; i < answers.asked().size(); ++i)
                for (const std::string& line : answers.asked()[i].lines) {
                    const size_t a = line.find('"'), b = line.rfind('"');
                    const std::string text = a != std::string::npos && b > a ? line.substr(a + 1, b - a - 1) : line;
                    if (text.size() > why.size()) why = text;
                }
            // One picture per category, taken with its first variant and numbered from 1: tab 0
            // gives family-1.png.
            if (row == 0) WritePixelsPNG(after, gCheck->folder + "/family-" + std::to_string(tab + 1) + ".png");
            const std::string line =
                label + ": " + std::to_string(change.changed) + " pixels changed along the stroke" +
                (change.masked ? ", the selection at " + std::to_string(change.masked) + " places along it" : std::string()) +
                (source ? ", " + std::to_string(change.cloned) + " of " + std::to_string(change.changedOnWhite) +
                              " on white in the source's stripes"
                        : std::string()) +
                (why.empty() ? "" : "; the alert \"" + why + "\"");
            say("  " + line);
            // The same lines beside the family grabs, for a reader of a run that passed.
            std::ofstream(gCheck->folder + "/variants.txt", std::ios::app) << line << '\n';
            // Each variant that was painted with falls into one of three groups. One that changed
            // the screen counts as painted even if it raised an alert; one that did not is either
            // explained by its alert or silent, and both of those fail the check at the end.
            if (shows)
                ++painted;
            else if (!why.empty())
                alerted += (alerted.empty() ? "" : ", ") + label;
            else
                unpainted += (unpainted.empty() ? "" : ", ") + label;
            // A wet, watercolour or digital wet stroke that showed keeps its sheet open for the
            // next variant, in case that is an eraser of wet paint. An eraser's own sheet is
            // closed, so its work does not pass on to another.
            if (shows && !wetEraser && (bdef.wet || bdef.is_water_color_brush() || bdef.is_digital_wet_brush()))
                wetSheet = doc;
            else
                close_sheet(doc);
            close_sheet(source);
        }
    }
    // The last variant may have left a wet sheet with no brush after it; when there is none this
    // does nothing.
    close_sheet(wetSheet);
    say("of the library's " + std::to_string(variants) + " variants chosen from the drawer, " +
        std::to_string(painted) + " change the screen along their stroke on a fresh document" +
        (alerted.empty() ? "" : "; an alert says why " + alerted + " do not") +
        (unpainted.empty() ? "." : "; " + unpainted + " paint nothing and say nothing."));
    if (!unpainted.empty()) fail("a shipped variant paints nothing and says nothing");
    // Every variant has what it needs made for it, the image hose its nozzle too.
    if (!alerted.empty()) fail("a shipped variant raised an alert instead of painting");
    // Guards the loop itself. If the categories ended early, both lists of failures would be empty
    // and the check would pass with hardly a brush tried.
    if (variants < 90) fail("fewer variants were chosen than the library ships");
}

// The tabs' strokes on a new document, before anything else has chosen a brush.
void run_tab_strokes() {
    // Called again at each wait until it reaches finish. The first call picks File > New and
    // returns, so that the main loop can bring up the dialog and make the document; later calls
    // wait for it.
    Check& c = *gCheck;
    if (c.strokeStep == 0) {
        check_pick_menu(c.answers, "File", "New...");
        c.strokeStep = 1;
        return;
    }
    // Waits are counted only while the document is missing. After 400 of them the function goes on
    // without one, and the test below reports it instead of waiting for good.
    if (!check_document() && ++c.strokeWaits < 400) return;
    c.answers.reset();
    Mac::Drawer* drawer = find_drawer();
    Mac::Button* toggle = drawer ? find_button(drawer) : nullptr;
    if (!check_document() || !toggle)
        fail("File > New made no document, or there is no drawer with a toggle");
    else {
        // Stops the clock at the present tick. From here on time passes by run_ticks alone, which
        // makes slides, double clicks and help tags come out the same on a slow machine. finish
        // lets the clock run again.
        TestSetTickCount(TickCount());
        // The image hose paints the cells of a nozzle: the program's own built-in one stands in
        // for a nozzle file.
        load_default_image_hose_nozzle();
        if (gCheck->variants)
            check_every_variant_paints(drawer, toggle);
        else
            check_tabs_leave_a_painting_brush(drawer, toggle);
    }
    finish();
}

// A stroke with each of three variants on a new document, the drawer closed; the column in
// its strip shows them, newest first. Each variant is chosen through the drawer's library and
// its entry taken out again, so that the stroke is what puts it back.
constexpr int kStrokesDone = 6;

// A small state machine, entered at each wait. Step 0 opens the document, step 1 waits for it,
// steps 2 to 4 paint one stroke each, and step 5 waits once more and judges the column. At
// kStrokesDone at_wait turns to run_check. The clock runs freely here, unlike in the other checks.
void run_strokes() {
    Check& c = *gCheck;
    BLTrackerBuddy** recent = get_tracker_buddy("main");
    const Vexlo::Lumivar::Framework::DrawerBrushServices& library =
        Vexlo::Lumivar::Framework::drawer_brush_services();
    if (c.strokeStep == 0) {
        if (recent && *recent && (*recent)->GetItem(1))
            c.firstRecentAtStart = text_of((*recent)->GetItem(1)->getKey());
        check_pick_menu(c.answers, "File", "New...");
        c.strokeStep = 1;
        return;
    }
    canvas* doc = check_document();
    if (c.strokeStep == 1) {
        if (!doc && ++c.strokeWaits < 400) return;
        // Without a document the strokes are given up, but not the check: the step is set to its
        // end, and run_check still tests the drawer. The failure recorded here stays.
        if (!doc || !recent || !*recent || !library.choose_variant) {
            fail("File > New made no document for the strokes");
            c.strokeStep = kStrokesDone;
            return;
        }
        (*recent)->clearAll(true);
        // Building a chosen brush may ask about its memory; the strokes go on.
        c.answers = std::make_unique<DialogAnswerer>();
        for (int i = 0; i < 40; ++i) c.answers->PressButton(AskKind::Alert, 1);
        // No return follows, so the first stroke is made at this same wait. The wait for earlier
        // events below applies from the second stroke on.
        c.strokeStep = 2;
        c.strokeWaits = 0;
    }
    if (c.strokeStep >= 2 && c.strokeStep <= 4) {
        // The previous stroke's events are handled first.
        if (c.strokeStep > 2 && ++c.strokeWaits < 6) return;
        c.strokeWaits = 0;
        // Steps 2, 3 and 4 stand for rows 0, 1 and 2 of the library's list.
        const short row = short(c.strokeStep - 2);
        // Choosing a variant may list it among the recent brushes at once. Its entry is taken out
        // again, so what the column shows at the end was put there by the stroke.
        library.choose_variant(row);
        if ((*recent)->GetItem(1)) (*recent)->DeleteItem(1);
        set_tool(1);
        // Turns a point of the picture into a global one. LocalToGlobal works on the current port,
        // so the document's window has to be made that first. A Point holds its vertical part
        // first, hence y before x.
        auto at = [&](int x, int y) {
            SetPortWindowPort(doc->window);
            ::Point p{short(y), short(x)}, w{0, 0};
            doc->edit_area->picture_point_to_window_point(&p, &w);
            LocalToGlobal(&w);
            return w;
        };
        const ::Point a = at(doc->width / 4, doc->height / 4 + 20 * row);
        const ::Point b = at(doc->width * 3 / 4, doc->height / 4 + 20 * row);
        // The events are only queued. The main loop handles them after this function returns,
        // which is why the next step lets several waits go by.
        InjectMouse(kEventMouseDown, a.h, a.v);
        InjectMouse(kEventMouseDragged, short((a.h + b.h) / 2), a.v);
        InjectMouse(kEventMouseDragged, b.h, b.v);
        InjectMouse(kEventMouseUp, b.h, b.v);
        ++c.strokeStep;
        return;
    }
    // The third stroke has to be handled as well before the column is judged, so six waits are
    // counted here once more.
    if (++c.strokeWaits < 6) return;
    c.strokeStep = kStrokesDone;
    // at_wait counts to ten again before it starts run_check, which gives the drawer time to draw
    // its new buttons.
    c.waits = 0;
    Mac::Drawer* drawer = find_drawer();
    auto* column = drawer ? find_child<Mac::Brush_MRU>(drawer) : nullptr;
    CVariantSelector* variants = CVariantSelector::getInstance();
    auto key_of = [&](short row) {
        Str255 k;
        return variants && variants->GetKey(row, k) ? text_of(k) : std::string();
    };
    // A button of the column carries as its user data which list it stands for and the entry's
    // index there, counted from 1. So button 0 must name entry 1 of the recent brushes, and an
    // index past the column's end gives false.
    auto shown = [&](size_t button, long index) {
        if (!column || column->getButtons().size() <= button) return false;
        auto* user = static_cast<Vexlo::Lumivar::Framework::BrushTrackerIndex*>(
            column->getButtons()[button]->getUserData());
        return column->getButtons()[button]->getVisibility() && user &&
               user->list == Vexlo::Lumivar::Framework::kRecentBrushes && user->index == index;
    };
    // The strokes were made with rows 0, 1 and 2, and the newest comes first, so the keys must
    // read 2, 1, 0. List, number shown and each button are tested apart, since the column could
    // show an old state of a correct list.
    const bool listed = keys_of("main") == std::vector<std::string>{key_of(2), key_of(1), key_of(0)} &&
                        column && column->getRecentShown() == 3 && shown(0, 1) && shown(1, 2) &&
                        shown(2, 3);
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, gCheck->folder + "/drawer-strokes.png");
    say(std::string("strokes with three variants ") +
        (listed ? "show them in the recent column, newest first."
                : "do not show them in the recent column."));
    if (!listed) fail("the recent column does not show the strokes' brushes");
    c.answers.reset();
}

// Opens and closes the drawer by each way there is and looks at it while open. The order is fixed:
// it starts closed, check_drawer_brushes needs it open, and the clicks on the strip at the end
// need the recent brushes that the checks in between have left.
void run_check() {
    Mac::Drawer* drawer = find_drawer();
    WindowRef window = drawer ? drawer->getWindowRef() : nullptr;
    Mac::Button* toggle = drawer ? find_button(drawer) : nullptr;
    if (!window || !toggle) {
        fail("no brush drawer with a toggle button was built from the layout folder");
        return finish();
    }
    ::Rect desktop;
    GetAvailableWindowPositioningBounds(nullptr, &desktop);
    ::Rect r = content_of(window);
    // A row of the drawer's own background, above its tabs.
    const short mid = short(r.top + 8);
    // Closed does not mean hidden: the window stays visible as a narrow strip at the desktop's
    // left edge, exactly as wide as the drawer's closed width.
    const bool closed = IsWindowVisible(window) && !drawer->isOpen() && r.left == desktop.left &&
                        r.right - r.left == drawer->getClosedWidth();
    say("the closed drawer shows at (" + std::to_string(r.left) + ", " + std::to_string(r.top) +
        "), " + std::to_string(r.right - r.left) + " x " + std::to_string(r.bottom - r.top) +
        (r.left == desktop.left ? ", at the desktop's left edge" : ", away from the desktop's edge") +
        ".");
    if (!closed || !grey_at("closed", short(r.left + 20), mid)) fail("the closed drawer is not shown");

    // The slide runs on the stopped clock, frame by frame.
    TestSetTickCount(TickCount());
    // The press is made by hand here and not by click_toggle, which runs 20 ticks and would be
    // past the slide this part wants to see.
    const ::Rect& b = toggle->getControlRect();
    InjectMouse(kEventMouseDown, short(r.left + (b.left + b.right) / 2), short(r.top + (b.top + b.bottom) / 2));
    InjectMouse(kEventMouseUp, short(r.left + (b.left + b.right) / 2), short(r.top + (b.top + b.bottom) / 2));
    // No time passes, only the click is handled. The drawer already calls itself open while its
    // slide has just begun; the overlay exists as long as the slide runs.
    run_ticks(0);
    if (!drawer->isOpen() || !drawer->getAnimation().overlay) {
        fail("a click on the toggle button did not start the drawer's slide");
        return finish();
    }
    // After one tick the strip's first 20 pixels are grey but 200 pixels in the desktop still
    // shows. After 8 ticks the grey has reached 150 but not 300, and after 18 it covers 300 too.
    // Points on both sides of the moving edge are needed, as a drawer that jumped open would pass
    // with the left ones alone.
    run_ticks(1);
    const bool startLeft = grey_at("slide-start", short(r.left + 20), mid);
    const bool startRight = grey_at("slide-start", short(r.left + 200), mid);
    run_ticks(7);
    const bool middleLeft = grey_at("slide-middle", short(r.left + 150), mid);
    const bool middleRight = grey_at("slide-middle", short(r.left + 300), mid);
    run_ticks(10);
    // The window has changed its width, so its rectangle must be read again before it is measured.
    r = content_of(window);
    const bool end = grey_at("slide-end", short(r.left + 300), mid);
    // Its toggle's arrow has turned to point back.
    const bool opened = !drawer->getAnimation().overlay && IsWindowVisible(window) &&
                        r.right - r.left == drawer->getOpenWidth() && toggle->getCaption() == L"<";
    say(std::string("a click on the toggle slides the drawer open: at the start its right-hand "
                    "strip ") +
        (startLeft && !startRight ? "shows alone" : "does not show alone") + ", half-way " +
        (middleLeft && !middleRight ? "half of it shows" : "not half of it shows") +
        ", at the end " + (end && opened ? "all of it shows" : "it is not all shown") + ".");
    if (!(startLeft && !startRight && middleLeft && !middleRight && end && opened))
        fail("the drawer did not slide open frame by frame");

    check_drawer_brushes(drawer);

    // A press on the desktop outside it closes it.
    const short outside = short(desktop.right - 20), below = short(desktop.bottom - 20);
    // The corner point from above is used for each later closing as well, since it lies outside
    // the drawer whether that is open or shut.
    InjectMouse(kEventMouseDown, outside, below);
    InjectMouse(kEventMouseUp, outside, below);
    run_ticks(20);
    r = content_of(window);
    // Closed again means the flag, the slide over, the arrow turned back to ">", the strip's
    // width, and grey at 20 pixels but not at 200. The two grabs come last, so they are taken only
    // if the rest holds.
    const bool shut = !drawer->isOpen() && !drawer->getAnimation().overlay &&
                      toggle->getCaption() == L">" &&
                      IsWindowVisible(window) && r.right - r.left == drawer->getClosedWidth() &&
                      grey_at("closed-again", short(r.left + 20), mid) &&
                      !grey_at("closed-again", short(r.left + 200), mid);
    say(std::string("a press outside ") + (shut ? "closes the drawer again." : "does not close it."));
    if (!shut) fail("a press outside did not close the drawer");

    // The whole closed strip is the handle: a click on it above its buttons opens the drawer.
    InjectMouse(kEventMouseDown, short(r.left + 20), mid);
    InjectMouse(kEventMouseUp, short(r.left + 20), mid);
    run_ticks(20);
    r = content_of(window);
    const bool strip = drawer->isOpen() && r.right - r.left == drawer->getOpenWidth() &&
                       grey_at("strip-click", short(r.left + 300), mid);
    say(std::string("a click on the closed strip away from its toggle ") +
        (strip ? "opens the drawer." : "does not open it."));
    if (!strip) fail("a click on the closed strip did not open the drawer");
    InjectMouse(kEventMouseDown, outside, below);
    InjectMouse(kEventMouseUp, outside, below);
    run_ticks(20);

    // So is the rest of the strip: a recent brush's button chooses that brush and opens the
    // drawer, and the place under the shown buttons where the next recent brush would be (the
    // column's own room) opens it.
    auto* column = find_child<Mac::Brush_MRU>(drawer);
    const std::vector<std::string> recent = keys_of("main");
    // The other branch is a temporary, so this is a vector of its own that the reference keeps
    // alive. It holds pointers to the live buttons, not copies of them.
    const auto& buttons = column ? column->getButtons() : std::vector<Vexlo::Lumivar::Framework::Button*>();
    const size_t shown = column ? size_t(column->getRecentShown()) : 0;
    // The second spot lies where one more recent brush would go, so at least one place has to be
    // free: with 10 buttons, 3 recent brushes and 1 favourite shown, 4 is less than 10 and there
    // is room.
    if (shown < 2 || recent.size() < 2 ||
        shown + size_t(column->getFavoritesShown()) >= size_t(column->getButtonCount())) {
        fail("the closed strip shows fewer than two recent brushes, or no room under them");
        return finish();
    }
    // The clicks to make on the closed strip and what to say of them. The first uses button 1, the
    // second newest brush, because the newest may already be the current one and choosing it would
    // prove nothing. The second goes one button and one gap below the last button shown, onto no
    // button at all.
    const struct {
        const char* what;
        Mac::Button* button;
        short below;  // pixels under the button's centre
        bool chooses;
        const char* done;
        const char* missed;
    } spots[] = {{"on a brush's button", static_cast<Mac::Button*>(buttons[1]), 0, true,
                  "chooses that brush and opens the drawer.", "did not choose that brush and open the drawer"},
                 {"just under the brushes' buttons", static_cast<Mac::Button*>(buttons[shown - 1]),
                  short(column->getButtonSize() + column->getGap()), false, "opens the drawer.",
                  "did not open the drawer"}};
    for (const auto& spot : spots) {
        // The window is read anew in each turn, as the turn before opened and closed the drawer.
        r = content_of(window);
        const ::Rect& place = spot.button->getControlRect();
        const short h = short(r.left + (place.left + place.right) / 2);
        const short v = short(r.top + (place.top + place.bottom) / 2 + spot.below);
        const bool wasClosed = !drawer->isOpen();
        InjectMouse(kEventMouseDown, h, v);
        InjectMouse(kEventMouseUp, h, v);
        run_ticks(20);
        r = content_of(window);
        // Compared with the keys read before the loop, since choosing a brush may bring it to the
        // front of the list. A spot that chooses nothing skips this test.
        const bool chose = !spot.chooses || text_of(CurrentBrushSelection::getVariantKey()) == recent[1];
        const bool done = wasClosed && chose && drawer->isOpen() && r.right - r.left == drawer->getOpenWidth();
        say(std::string("a click on the closed strip ") + spot.what + " " + (done ? spot.done : spot.missed));
        if (!done) fail(std::string("a click on the closed strip ") + spot.what + " " + spot.missed);
        // Closes the drawer for the next turn, which counts as a failure if it does not find the
        // drawer closed.
        InjectMouse(kEventMouseDown, outside, below);
        InjectMouse(kEventMouseUp, outside, below);
        run_ticks(20);
    }
    finish();
}

// ---- the buttons

// The events of the buttons it hears, in order, as letters: c click, d double click, h
// click-and-hold, g drag.
struct Heard : Vexlo::Lumivar::Framework::EventResponder {
    Heard() : EventResponder("button-check") {}
    void onClick(const Vexlo::Lumivar::Framework::IEventSender*,
                 const Vexlo::Lumivar::Framework::IEventArguments*) override { said += 'c'; }
    void onDoubleClick(const Vexlo::Lumivar::Framework::IEventSender*,
                       const Vexlo::Lumivar::Framework::IEventArguments*) override { said += 'd'; }
    void onClickAndHold(const Vexlo::Lumivar::Framework::IEventSender*,
                        const Vexlo::Lumivar::Framework::IEventArguments*) override { said += 'h'; }
    void onDrag(const Vexlo::Lumivar::Framework::IEventSender*,
                const Vexlo::Lumivar::Framework::IEventArguments*) override { said += 'g'; }
    // The letters in order of arrival. The check clears it before each new gesture, so a string
    // such as "cdc" tells both which events came and in which order.
    std::string said;
};

// The palette window's pixel at a point of its content, 0xRRGGBB.
UInt32 port_pixel(WindowRef w, short h, short v) {
    // Takes the picture of the window itself, not of the screen, so h and v are the window's own
    // coordinates. Without an image the pixel reads as 0, which is black; releasing a null image
    // does nothing.
    CGImageRef image = CreateWindowContentImage(w);
    const UInt32 pixel = image ? rgb_of(CGImageGetPixelARGB(image, size_t(h), size_t(v))) : 0;
    CGImageRelease(image);
    return pixel;
}

// Compares the three colour channels one by one and allows a difference of 2 in each. 0xEC9B01 is
// near 0xEE9A00, with differences of 2, 1 and 1, while 0xEB9A00 is 3 away in red and is not.
bool near(UInt32 pixel, UInt32 rgb) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((pixel >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) > 2) return false;
    return true;
}

// Prints its sentence whether the test held or not, with "not" before it in the second case, so
// seen has to describe the good outcome. The text is put together before the call and may hold the
// values that were found.
void expect(bool ok, const std::string& seen) {
    say(std::string(ok ? "" : "not ") + seen + ".");
    if (!ok) fail("not seen: " + seen);
}

// Works on the first palette among the roots. The three buttons are told apart by their order in
// the layout alone: push, bevel, iconic.
void run_button_check() {
    using Vexlo::Lumivar::Framework::Button;
    Mac::Palette* palette = nullptr;
    for (IFrameworkObject* root : ItemFactory::instance()->roots())
        if ((palette = dynamic_cast<Mac::Palette*>(root))) break;
    std::vector<Mac::Button*> buttons;
    if (palette)
        for (IFrameworkObject* child : palette->getChildren())
            if (auto* b = dynamic_cast<Mac::Button*>(child)) buttons.push_back(b);
    WindowRef w = palette ? palette->getWindowRef() : nullptr;
    if (!w || buttons.size() != 3) {
        fail("no palette of three buttons was built from the layout folder");
        return finish();
    }
    // A local listener registered with buttons that outlive it, so it must be taken off all four
    // events of each button before the function returns. The early return above comes before
    // anything is registered.
    Heard heard;
    for (Mac::Button* b : buttons) {
        b->clickEvent()->registerForEvent(&heard);
        b->doubleClickEvent()->registerForEvent(&heard);
        b->clickAndHoldEvent()->registerForEvent(&heard);
        b->dragEvent()->registerForEvent(&heard);
    }
    Mac::Button *push = buttons[0], *bevel = buttons[1], *iconic = buttons[2];
    const ::Rect content = content_of(w);
    // Moves the mouse in the palette's own coordinates. Without a number of ticks the event is
    // handled but no time passes, which the drag and double-press tests count on.
    auto mouse = [&](UInt32 kind, short h, short v, UInt32 ticks = 0) {
        InjectMouse(kind, short(content.left + h), short(content.top + v));
        run_ticks(ticks);
    };
    say("the palette shows at (" + std::to_string(content.left) + ", " +
        std::to_string(content.top) + ") with a push, a bevel and an iconic button.");
    // As an image list would, the iconic button shows its picture as a thumbnail with outlines.
    iconic->setupImageListThumbnail();
    // The button is given its own picture again now that it shows thumbnails. The copy belongs to
    // this function, which frees it after the call.
    NativePicture* picture = Vexlo::Lumivar::Framework::copy_picture(iconic->getPicture());
    iconic->setPicture(picture);
    Vexlo::Lumivar::Framework::free_picture(picture);
    run_ticks(1);
    // A point on the bare palette. The push button has no picture with a known colour, so it
    // counts as drawn when its middle differs from this.
    const UInt32 face = port_pixel(w, 5, 55);
    expect(port_pixel(w, 120, 30) == 0xFF0000 && port_pixel(w, 180, 30) == 0xFF0000 &&
               port_pixel(w, 50, 25) != face && push->getControlRef() && bevel->getControlRef(),
           "the port shows the bevel's and the iconic button's pictures and the push button");
    TestSetTickCount(TickCount());
    mouse(kEventMouseMoved, 180, 30, 1);
    // (180, 10) lies on the outline above the picture; (180, 30) is the middle where the pointer
    // rests. The outline's colour tells the over state from the down state.
    const UInt32 over = port_pixel(w, 180, 10);
    mouse(kEventMouseDown, 180, 30, 1);
    const UInt32 down = port_pixel(w, 180, 10);
    expect(near(over, 0xEE9A00) && near(down, 0x6CA6CD),
           "the iconic button shows its over outline, then its down outline");
    // Held: click-and-hold at 500 ms, then every 100 ms; the release is no click.
    run_ticks(28);
    // The times add up from the press: one tick then and 28 now make 29, or 483 ms, and nothing
    // has fired. Two more make 31, or 517 ms, past the first click-and-hold. Another 12 make 43,
    // or 717 ms, which takes in the ones at 600 and 700: "hhh" in all.
    const std::string before = heard.said;
    run_ticks(2);
    const std::string at = heard.said;
    run_ticks(12);
    mouse(kEventMouseUp, 180, 30, 1);
    expect(before.empty() && at == "h" && heard.said == "hhh",
           "holding fires click-and-hold at 500 ms and twice more at 100 ms, with no click on "
           "release");
    heard.said.clear();
    // A full second passes before the next press, so it is not paired with the last one as a
    // double click.
    run_ticks(60);
    mouse(kEventMouseDown, 180, 30);
    mouse(kEventMouseDragged, 189, 30);
    // From 180 to 189 is 9 pixels and must give nothing yet; the next move makes it 10.
    const std::string nine = heard.said;
    mouse(kEventMouseDragged, 190, 30);
    mouse(kEventMouseUp, 190, 30, 1);
    expect(nine.empty() && heard.said == "g",
           "a drag starts 10 pixels from the press and not at 9, and its release is no click");
    heard.said.clear();
    run_ticks(60);
    mouse(kEventMouseDown, 180, 30);
    // Two presses with no tick between them. The first gives a click; the second gives a double
    // click when it goes down and a click of its own when it is released, hence "cdc".
    mouse(kEventMouseUp, 180, 30);
    mouse(kEventMouseDown, 180, 30);
    mouse(kEventMouseUp, 180, 30, 1);
    expect(heard.said == "cdc", "a double press is a click, then a double click and a click");
    heard.said.clear();
    // A standard button tracks its press to the release: both are given before it runs.
    auto click = [&](short h, short v) {
        InjectMouse(kEventMouseDown, short(content.left + h), short(content.top + v));
        InjectMouse(kEventMouseUp, short(content.left + h), short(content.top + v));
        run_ticks(1);
    };
    click(50, 25);
    run_ticks(60);
    click(120, 30);
    expect(heard.said == "cc", "the push and the bevel button click");
    // The listener goes out of scope with this function, so no button may keep its address.
    for (Mac::Button* b : buttons) {
        b->clickEvent()->unregisterForEvent(&heard);
        b->doubleClickEvent()->unregisterForEvent(&heard);
        b->clickAndHoldEvent()->unregisterForEvent(&heard);
        b->dragEvent()->unregisterForEvent(&heard);
    }
    finish();
}

// ---- the check boxes, labels and tool tips

// What the check box check's layout binds to.
struct CheckSources {
    Vexlo::Lumivar::Framework::DataSource<bool> wet{"checkbox-check-wet", false, false};
    // A fixed-point number in which 65536 is one: 32768 is a half, shown by the label as 50%, and
    // the 16384 set later is a quarter, shown as 25%.
    Vexlo::Lumivar::Framework::DataSource<long> amount{"checkbox-check-amount", 32768, false};
    Vexlo::Lumivar::Framework::DataSource<std::wstring> tip{"checkbox-check-tip",
                                                             L"Paints into wet paint", false};
};
// Set before the layout is read. run_checkbox_check refuses to run while it is null.
CheckSources* gSources = nullptr;

std::wstring help_text(ControlRef control) {
    // An empty string stands for no control, no help, or help that is not plain text. The type is
    // tested before the string is taken, as the content can hold other kinds.
    HMHelpContentRec help;
    if (!control || HMGetControlHelpContent(control, &help) != noErr ||
        help.content[kHMMinimumContentIndex].contentType != kHMCFStringContent)
        return std::wstring();
    return CFStringGetWideString(help.content[kHMMinimumContentIndex].tagCFString);
}

void grab(const std::string& name) {
    if (!GrabScreenToPNG(gCheck->folder + "/" + name + ".png"))
        fail("the screen could not be grabbed for " + name);
}

bool control_flag(ControlRef control, ResType tag) {
    Boolean flag = false;
    GetControlData(control, kControlEntireControl, tag, sizeof flag, &flag, nullptr);
    return flag;
}

// The two boxes and three labels are known by their order in the layout: the first box is bound to
// wet and the second to nothing, and the labels are the percentage, the wrapping one and the one
// cut to a line.
void run_checkbox_check() {
    Mac::Palette* palette = nullptr;
    for (IFrameworkObject* root : ItemFactory::instance()->roots())
        if ((palette = dynamic_cast<Mac::Palette*>(root))) break;
    std::vector<Mac::CheckBox*> boxes;
    std::vector<Mac::Label*> labels;
    if (palette)
        for (IFrameworkObject* child : palette->getChildren()) {
            if (auto* b = dynamic_cast<Mac::CheckBox*>(child)) boxes.push_back(b);
            if (auto* l = dynamic_cast<Mac::Label*>(child)) labels.push_back(l);
        }
    WindowRef w = palette ? palette->getWindowRef() : nullptr;
    if (!w || boxes.size() != 2 || labels.size() != 3 || !gSources) {
        fail("no palette of two check boxes and three labels was built from the layout folder");
        return finish();
    }
    const ::Rect content = content_of(w);
    say("the palette shows at (" + std::to_string(content.left) + ", " +
        std::to_string(content.top) + ") with two check boxes and three labels.");
    TestSetTickCount(TickCount());
    run_ticks(1);
    grab("start");
    // A toolbox check box tracks its press to the release: both are given before it runs.
    auto centre = [&](IFrameworkObject* o) {
        // Half-way down but only 10 pixels in from the left, where the box itself is, whatever the
        // length of its title.
        const auto r = o->getObjectRect();
        return ::Point{short(content.top + r.y + r.height / 2), short(content.left + r.x + 10)};
    };
    auto click = [&](::Point p) {
        InjectMouse(kEventMouseDown, p.h, p.v);
        InjectMouse(kEventMouseUp, p.h, p.v);
        run_ticks(1);
    };
    ControlRef bound = boxes[0]->getControlRef();
    click(centre(boxes[0]));
    // Both directions are tested. The click must reach the source, and the source cleared from
    // code just below must reach the control. The first result is kept here, because that clearing
    // would wipe it out.
    const bool flipped = gSources->wet.getValue() && GetControl32BitValue(bound) == 1;
    grab("checked");
    gSources->wet = false;
    run_ticks(1);
    expect(flipped && GetControl32BitValue(bound) == 0,
           "a click checks the bound box and sets its source, and the box follows the source "
           "cleared from outside");
    click(centre(boxes[1]));
    // The source has to be false still: the second box has no source of its own and must not write
    // to the first box's.
    expect(GetControl32BitValue(boxes[1]->getControlRef()) == 1 && !gSources->wet.getValue(),
           "the box without a source toggles itself");

    const std::wstring before = labels[0]->getCaption();
    gSources->amount = 16384;
    run_ticks(1);
    grab("labels");
    expect(before == L"50%" && labels[0]->getCaption() == L"25%",
           "the percentage label shows " + w_to_utf8(before) + " and follows its source to " +
               w_to_utf8(labels[0]->getCaption()));
    expect(control_flag(labels[1]->getControl(), kControlStaticTextIsMultilineTag) &&
               !control_flag(labels[2]->getControl(), kControlStaticTextIsMultilineTag),
           "the wrapping label runs over lines and the other is cut to one");

    // Hovering: the tag shows after half a second, with the source's text.
    const ::Point over = centre(boxes[0]);
    InjectMouse(kEventMouseMoved, over.h, over.v);
    // After 24 ticks, 400 ms, the tag must not show yet; 12 more make 600 ms, past the half
    // second. The text is read while the tag is up, and the source is changed only afterwards, so
    // old and new text are both seen.
    run_ticks(24);
    const bool early = HMShownTag(nullptr, nullptr);
    run_ticks(12);
    std::string shown;
    const bool tag = HMShownTag(&shown, nullptr);
    grab("tag");
    gSources->tip = L"Dries the paint";
    expect(!early && tag && shown == "Paints into wet paint" &&
               help_text(bound) == L"Dries the paint",
           "hovering the bound box shows its tag after half a second, and a new text of its "
           "source becomes its tag");
    finish();
}

// ---- the edit fields, sliders, combo boxes and the curved slider

// What the slider check's layout binds to.
struct SliderSources {
    // Holds 10 in fixed point, with 65536 as one. The typed 25.5 becomes 1671168, which is exact,
    // so the check can compare it with no tolerance.
    Vexlo::Lumivar::Framework::DataSource<long> size{"slider-check-size", 10 * 65536, false};
    Vexlo::Lumivar::Framework::DataSource<long> opacity{"slider-check-opacity", 32768, false};
    Vexlo::Lumivar::Framework::DataSource<long> steps{"slider-check-steps", 0, false};
    Vexlo::Lumivar::Framework::DataSource<short> answer{"slider-check-answer", 0, false};
    Vexlo::Lumivar::Framework::DataSource<std::vector<std::wstring>> papers{
        "slider-check-papers", std::vector<std::wstring>{L"Laid", L"Rough", L"Smooth"}, false};
    Vexlo::Lumivar::Framework::DataSource<std::wstring> paper{"slider-check-paper", L"Rough",
                                                               false};
    Vexlo::Lumivar::Framework::DataSource<long> angle{"slider-check-angle", 65536, false};
};
SliderSources* gSliderSources = nullptr;

// Counts the changes of a fixed-point source.
struct Changes : Vexlo::Lumivar::Framework::IDataListener {
    // Registers itself for as long as it lives, so a local one counts the changes of just its own
    // block. The source must outlive it, as its destructor still reaches for it; the sources used
    // here are statics.
    explicit Changes(Vexlo::Lumivar::Framework::DataSource<long>& source) : watched(source) {
        source.registerForChangeNotifications(this, false);
    }
    ~Changes() override { watched.unregisterForChangeNotifications(this); }
    void onSourceChanged(const Vexlo::Lumivar::Framework::IDataSource*) override { ++count; }
    Vexlo::Lumivar::Framework::DataSource<long>& watched;
    int count = 0;
};

// A key typed as the keyboard types it, then the input run.
void type_key(UInt8 keyCode, char character) {
    // The key goes down and up before any input is run, so a field sees one whole keystroke.
    InjectKey(keyCode, UInt32(UInt8(character)), 0, true);
    InjectKey(keyCode, UInt32(UInt8(character)), 0, false);
    run_ticks(1);
}

// Covers what the check types: digits, the point and the x that the field must refuse. Another
// character needs an entry of its own here before type_key can send it.
UInt8 key_code_of(char c) {
    static const UInt8 digits[10] = {kVK_ANSI_0, kVK_ANSI_1, kVK_ANSI_2, kVK_ANSI_3, kVK_ANSI_4,
                                     kVK_ANSI_5, kVK_ANSI_6, kVK_ANSI_7, kVK_ANSI_8, kVK_ANSI_9};
    if (c >= '0' && c <= '9') return digits[c - '0'];
    if (c == '.') return kVK_ANSI_Period;
    if (c == 'x') return kVK_ANSI_X;
    return 0;
}

void run_slider_check() {
    using Vexlo::Lumivar::Framework::Slider;
    std::vector<Mac::Palette*> palettes;
    for (IFrameworkObject* root : ItemFactory::instance()->roots())
        if (auto* p = dynamic_cast<Mac::Palette*>(root)) palettes.push_back(p);
    Mac::MaskedEdit* edit = nullptr;
    std::vector<Mac::Slider*> sliders;
    std::vector<Mac::ComboBox*> combos;
    Mac::CurvedSlider* arc = nullptr;
    // The controls are gathered from both palettes, and their order within the layout decides
    // which slider or combo box is which. The arc is in the second palette, so its points are
    // reckoned from its own window.
    for (Mac::Palette* p : palettes)
        for (IFrameworkObject* child : p->getChildren()) {
            if (auto* e = dynamic_cast<Mac::MaskedEdit*>(child)) edit = e;
            if (auto* s = dynamic_cast<Mac::Slider*>(child)) sliders.push_back(s);
            if (auto* c = dynamic_cast<Mac::ComboBox*>(child)) combos.push_back(c);
            if (auto* a = dynamic_cast<Mac::CurvedSlider*>(child)) arc = a;
        }
    SliderSources* sources = gSliderSources;
    // The first slider has to have its edit field attached, as two of the blocks below compare the
    // field with the slider.
    if (palettes.size() != 2 || !edit || sliders.size() != 2 || combos.size() != 2 || !arc ||
        !sources || !sliders[0]->getEditControl()) {
        fail("no palettes of an edit field, two sliders, two combo boxes and a curved slider were "
             "built from the layout folder");
        return finish();
    }
    WindowRef w = palettes[0]->getWindowRef();
    const ::Rect content = content_of(w), arcContent = content_of(arc->getWindowRef());
    say("the palettes show at (" + std::to_string(content.left) + ", " +
        std::to_string(content.top) + ") and (" + std::to_string(arcContent.left) + ", " +
        std::to_string(arcContent.top) +
        ") with an edit field, two sliders, two combo boxes and a curved slider.");
    TestSetTickCount(TickCount());
    run_ticks(1);
    grab("start");
    // Adds a window's corner to a local point. The window is passed in, since the arc and the
    // other controls are in different ones.
    auto global = [](const ::Rect& in, ::Point local) {
        return ::Point{short(in.top + local.v), short(in.left + local.h)};
    };
    auto bounds = [](ControlRef c) {
        ::Rect r{0, 0, 0, 0};
        GetControlBounds(c, &r);
        return r;
    };

    // A drag along the arc: the source follows live and the label with it.
    {
        const std::wstring before = arc->getLabelControl() ? arc->getLabelControl()->getCaption()
                                                           : std::wstring();
        const ::Point from = global(arcContent, arc->pointOfValue(1.0));
        const ::Point mid = global(arcContent, arc->pointOfValue(1.5));
        const ::Point to = global(arcContent, arc->pointOfValue(1.75));
        // Made after the start values are read and just before the press, so it counts what this
        // drag does and nothing earlier.
        Changes changes(sources->angle);
        InjectMouse(kEventMouseDown, from.h, from.v);
        InjectMouse(kEventMouseDragged, mid.h, mid.v);
        run_ticks(1);
        grab("arc-dragging");
        InjectMouse(kEventMouseDragged, to.h, to.v);
        InjectMouse(kEventMouseUp, to.h, to.v);
        run_ticks(1);
        grab("arc-dragged");
        const double value = sources->angle.getValue() / 65536.0;
        const std::wstring after = arc->getLabelControl() ? arc->getLabelControl()->getCaption()
                                                          : std::wstring();
        // At least two changes show that the source moved during the drag and not just at its end.
        // A pixel on the arc is not an exact value, so anything within 0.03 of 1.75 will do, and
        // the label is compared with how the source's real value is written, not with "1.75".
        expect(changes.count >= 2 && std::fabs(value - 1.75) < 0.03 && before == L"1.00" &&
                   after == arc->getLabelControl()->represent(&sources->angle, nullptr) &&
                   after != before,
               "a drag along the arc moves its source from 1 to " + w_to_utf8(arc->getLabelControl()->represent(&sources->angle, nullptr)) +
                   ", and its label from " + w_to_utf8(before) + " to " + w_to_utf8(after));
    }

    // Typing into the edit field: a letter is refused, Return commits and leaves no focus.
    {
        ControlRef field = edit->getControlRef();
        const ::Rect b = bounds(field);
        // Three pixels from the right edge, behind the text, so the caret comes to stand at its
        // end and the deletes below take the text away from there.
        const ::Point at = global(content, ::Point{short((b.top + b.bottom) / 2), short(b.right - 3)});
        InjectMouse(kEventMouseDown, at.h, at.v);
        InjectMouse(kEventMouseUp, at.h, at.v);
        run_ticks(1);
        // A field takes the press without following it to the release, which the main loop
        // would take next.
        EventRecord release;
        GetNextEvent(mUpMask, &release);
        ControlRef focused = nullptr;
        GetKeyboardFocus(w, &focused);
        // Eight deletes are more than the old text needs; the rest find the field empty.
        for (int i = 0; i < 8; ++i) type_key(kVK_Delete, 8);
        for (const char* c = "2x5.5"; *c; ++c) type_key(key_code_of(*c), *c);
        // Text and source are both read before Return. The field must show 25.5, the x being left
        // out, while the source still holds its old 10.
        const std::wstring typed = edit->getText();
        const long kept = sources->size.getValue();
        grab("typed");
        type_key(kVK_Return, 13);
        ControlRef after = nullptr;
        GetKeyboardFocus(w, &after);
        expect(focused == field && typed == L"25.5" && kept == 10 * 65536 &&
                   sources->size.getValue() == long(25.5 * 65536) && !after,
               "typing \"2x5.5\" into the numeric field shows " + w_to_utf8(typed) +
                   " without the letter and keeps the source until Return commits it, leaving no "
                   "field focused");
    }

    // A drag on the slider: its source changes while the thumb moves, and the field follows.
    {
        Mac::Slider* slider = sliders[0];
        auto* field = dynamic_cast<Mac::MaskedEdit*>(slider->getEditControl());
        const ::Rect b = bounds(slider->getControlRef());
        const short v = short((b.top + b.bottom) / 2);
        // The press, both moves and the release are queued before any input is run, so a slider
        // that follows its thumb in one go finds the whole drag waiting.
        Changes changes(sources->opacity);
        InjectMouse(kEventMouseDown, global(content, ::Point{v, short(b.left + 30)}).h,
                    global(content, ::Point{v, short(b.left + 30)}).v);
        InjectMouse(kEventMouseDragged, global(content, ::Point{v, short(b.left + 70)}).h,
                    global(content, ::Point{v, short(b.left + 70)}).v);
        InjectMouse(kEventMouseDragged, global(content, ::Point{v, short(b.right - 20)}).h,
                    global(content, ::Point{v, short(b.right - 20)}).v);
        InjectMouse(kEventMouseUp, global(content, ::Point{v, short(b.right - 20)}).h,
                    global(content, ::Point{v, short(b.right - 20)}).v);
        run_ticks(1);
        grab("slider-dragged");
        const long value = sources->opacity.getValue();
        const std::wstring shown = field ? field->getText() : std::wstring();
        // The control counts in thousandths and the source in fixed point, so the control's value
        // is turned into the source's before they are compared. A value above 32768 shows that the
        // thumb really passed the middle, as the drag ends 20 pixels before the right end.
        expect(changes.count >= 2 && value == Slider::toFixed(GetControl32BitValue(slider->getControlRef()) / 1000.0) &&
                   value > 32768 && field &&
                   shown == field->represent(&sources->opacity, field),
               "a drag on the slider changes its source " + std::to_string(changes.count) +
                   " times as the thumb moves, and its edit field follows to " + w_to_utf8(shown));
    }

    // Picks in the combo boxes write the number and the text.
    {
        DialogAnswerer answers;
        // The picks are lined up in the order the combo boxes are clicked: the number's first, the
        // text's second. Items count from 1, so "Yes" as the second one gives 2.
        answers.PickPopUpItem({"Yes"}).PickPopUpItem({"Smooth"});
        for (Mac::ComboBox* combo : combos) {
            const ::Rect b = bounds(combo->getControlRef());
            const ::Point at = global(content, ::Point{short((b.top + b.bottom) / 2), short(b.left + 10)});
            InjectMouse(kEventMouseDown, at.h, at.v);
            InjectMouse(kEventMouseUp, at.h, at.v);
            run_ticks(1);
        }
        grab("picked");
        expect(sources->answer.getValue() == 2 && combos[0]->getSelectedLabel() == L"Yes" &&
                   sources->paper.getValue() == L"Smooth",
               "picks in the combo boxes write item 2 (\"Yes\") to the number source and "
               "\"Smooth\" to the text source");
    }

    // A value set from outside shows as it is, and nothing writes it back.
    {
        Mac::Slider* slider = sliders[0];
        auto* field = dynamic_cast<Mac::MaskedEdit*>(slider->getEditControl());
        Changes changes(sources->opacity);
        // 0.3 times 65536 is 19660.8, so 19661 is the nearest fixed-point value to 300
        // thousandths. Exactly one change is allowed: a slider or field that wrote its own rounded
        // value back would make a second.
        sources->opacity = 19661;
        run_ticks(1);
        grab("set-from-outside");
        expect(sources->opacity.getValue() == 19661 && changes.count == 1 &&
                   GetControl32BitValue(slider->getControlRef()) == 300 && field &&
                   field->getText() == L"0.300",
               "a value of 19661 set from outside stays 19661, with the slider at 300 thousandths "
               "and the field showing 0.300");
    }
    finish();
}

// ---- custom windows

// What the custom window check's layout binds to.
struct CustomSources {
    // Switches the temporal palette on and off: the check sets it to true to bring the palette up,
    // and reads it back to learn that the palette has hidden itself.
    Vexlo::Lumivar::Framework::DataSource<bool> temporal{"custom-check-temporal", false, false};
    Vexlo::Lumivar::Framework::DataSource<bool> standard{"custom-check-standard", true, false};
    Vexlo::Lumivar::Framework::DataSource<bool> kept{"custom-check-kept", true, false};
};
CustomSources* gCustomSources = nullptr;

std::string point_text(long x, long y) {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// A press at one global point, a drag through the next and the release there, the input run
// after each.
void drag_on_screen(short h, short v, short toH, short toV) {
    // The input is run after each event, unlike for the toolbox controls, so a window that moves
    // under the pointer has taken one step before it is given the next.
    InjectMouse(kEventMouseDown, h, v);
    run_ticks(1);
    InjectMouse(kEventMouseDragged, toH, toV);
    run_ticks(1);
    InjectMouse(kEventMouseUp, toH, toV);
    run_ticks(1);
}

// A drag to where it began, so it also sends one dragged event that moves nowhere.
void click_on_screen(short h, short v) { drag_on_screen(h, v, h, v); }

// A click on the temporal palette's pin button, where it is now.
void click_pin(Mac::CustomWindow* w) {
    // Does nothing for a window of another kind, or while the palette has no pin area yet. Callers
    // find out by asking afterwards whether the palette is pinned.
    auto* palette = dynamic_cast<Mac::TemporalPalette*>(w->customType());
    if (!palette) return;
    if (!palette->pinArea()) return;
    // The pin is a path in the window's own coordinates, so the middle of its box is added to
    // where the window is now. It is looked up for each click, because the palette moves between
    // them.
    const CGRect pin = CGPathGetBoundingBox(palette->pinArea());
    const auto r = w->getObjectRect();
    click_on_screen(short(r.x + long(pin.origin.x + pin.size.width / 2)),
                    short(r.y + long(pin.origin.y + pin.size.height / 2)));
}

void run_custom_window_check() {
    using Vexlo::Lumivar::Framework::CustomWindow;
    using Vexlo::Lumivar::Framework::Point;
    Mac::CustomWindow *temporal = nullptr, *standard = nullptr, *kept = nullptr;
    for (IFrameworkObject* root : ItemFactory::instance()->roots())
        if (auto* w = dynamic_cast<Mac::CustomWindow*>(root)) {
            // Two windows are known by their id and the third by being docked to the top. If
            // several match, the last root wins.
            if (w->getGuid() == "custom-check-temporal") temporal = w;
            if (w->getGuid() == "custom-check-kept") kept = w;
            if (w->getDockStyle() == IFrameworkObject::kDockTop) standard = w;
        }
    CustomSources* sources = gCustomSources;
    if (!temporal || !standard || !kept || !sources || !temporal->customType() ||
        !standard->customType() || !kept->customType()) {
        fail("no temporal, standard and kept custom windows were built from the layout folder");
        return finish();
    }
    TestSetTickCount(TickCount());
    run_ticks(20);

    // The kept window: moved and sized by input on the first run, back there on the next.
    {
        const auto r = kept->getObjectRect();
        const auto d = kept->getDrawingBounds();
        // (80, 300) is the place the layout gives, so finding the window there means no run has
        // moved it yet. The first run moves and sizes it; a later one only reports where it came
        // back.
        if (r.x == 80 && r.y == 300) {
            const short h = short(r.x + d.x + d.width / 2), v = short(r.y + d.y + d.height / 2);
            drag_on_screen(h, v, short(h + 40), short(v + 30));
            const auto b = kept->customType()->getResizeBounds();
            const auto moved = kept->getObjectRect();
            // On the rim beside the round content, where the right-hand handle is.
            const auto* disc = dynamic_cast<Mac::TemporalPalette*>(kept->customType());
            // The handle is aimed at the middle of the rim, half its width to the right of the
            // resize bounds. For a window of another type 3 pixels are taken as the rim.
            const long rim = disc ? long(disc->rimWidth()) : 3;
            const short rh = short(moved.x + b.x + b.width + rim / 2),
                        rv = short(moved.y + b.y + b.height / 2);
            drag_on_screen(rh, rv, short(rh + 20), rv);
            const auto now = kept->getObjectRect();
            // A drag by (40, 30) from (80, 300) ends at (120, 330). Sizing by the right-hand
            // handle must leave that corner alone and keep the content as high as it is wide,
            // though the pointer moved only sideways.
            expect(now.x == 120 && now.y == 330 && kept->getDrawingWidth() > d.width &&
                       kept->getDrawingHeight() == kept->getDrawingWidth(),
                   "the kept window is moved by its body to " + point_text(now.x, now.y) +
                       " and sized by its right-hand handle to " +
                       std::to_string(kept->getDrawingWidth()) + " x " +
                       std::to_string(kept->getDrawingHeight()));
        } else {
            say("the kept window comes back at " + point_text(r.x, r.y) + ", " +
                std::to_string(kept->getDrawingWidth()) + " x " +
                std::to_string(kept->getDrawingHeight()) + ", where the last run left it.");
        }
        grab("kept");
    }

    // The standard palette docked to the top follows a resize of the main window.
    {
        const ::Rect main = Vexlo::Lumivar::Framework::main_screen_rect(false);
        const auto r = standard->getObjectRect();
        const long mainWidth = main.right - main.left;
        // Nine tenths of the main window's width, cut to a whole number, and centred: in a window
        // 1000 wide the palette is 900 wide and begins 50 from its left.
        expect(r.y == main.top && r.x == main.left + (mainWidth - r.width) / 2 &&
                   r.width == long(float(mainWidth) * 0.9f),
               "the standard palette shows docked at the top of the main window at " +
                   point_text(r.x, r.y) + ", " + std::to_string(r.width) + " x " +
                   std::to_string(r.height));
        grab("standard");
        ::Rect screen;
        GetScreenBounds(&screen);
        const short width = short(screen.right - screen.left), height = short(screen.bottom - screen.top);
        // The screen is made 200 narrower with its height kept. On a width of 1000 that leaves
        // 800, so the palette must be 720 wide and stand 40 from the edge, and its real window
        // must match what the framework reports.
        ResizeScreenWindow(short(width - 200), height);
        run_ticks(3);
        const ::Rect smaller = Vexlo::Lumivar::Framework::main_screen_rect(false);
        const auto s2 = standard->getObjectRect();
        const ::Rect content = content_of(standard->getWindowRef());
        const long smallerWidth = smaller.right - smaller.left;
        expect(smallerWidth == mainWidth - 200 && s2.width == long(float(smallerWidth) * 0.9f) &&
                   s2.x == smaller.left + (smallerWidth - s2.width) / 2 && content.left == s2.x &&
                   content.right - content.left == s2.width,
               "a resize of the main window to " + std::to_string(smallerWidth) +
                   " wide narrows it to " + std::to_string(s2.width) + " x " +
                   std::to_string(s2.height) + ", centred at its top");
        grab("standard-resized");
        // The old size is put back before the rest, which clicks and points at fixed places on the
        // screen.
        ResizeScreenWindow(width, height);
        run_ticks(3);
    }

    // The temporal palette: unpinned, it pops up at the pointer and hides after it leaves.
    auto* palette = temporal->customType();
    // The palette appears where the pointer is, so the pointer is placed before the source is set.
    InjectMouse(kEventMouseMoved, 600, 600);
    sources->temporal = true;
    run_ticks(30);
    if (palette->isPinned()) {
        // Pinned by the last run: it shows in place; its pin button unpins it, and it hides.
        click_pin(temporal);
        // Two seconds, enough for the palette, now unpinned and left alone, to hide. It is then
        // brought up again, and both ways into the test below start from the same state.
        run_ticks(120);
        InjectMouse(kEventMouseMoved, 600, 600);
        sources->temporal = true;
        run_ticks(30);
    }
    const auto shown = temporal->getObjectRect();
    // Centred means that half its size lies on each side of 600. The ticks run so far have taken
    // it to its active opacity of 0.75.
    expect(!palette->isPinned() && IsWindowVisible(temporal->getWindowRef()) &&
               shown.x == 600 - shown.width / 2 && shown.y == 600 - shown.height / 2 &&
               std::fabs(temporal->getAlpha() - 0.75f) < 0.001f,
           "the temporal palette pops up centred on the pointer at (600, 600), " +
               std::to_string(shown.width) + " x " + std::to_string(shown.height) +
               ", at its active opacity");
    grab("temporal-shown");
    InjectMouse(kEventMouseMoved, 20, 700);
    // Ten ticks after the pointer left it must still be there; 80 more make one and a half
    // seconds, by when both the window and its source must have gone off.
    run_ticks(10);
    const bool stillShown = IsWindowVisible(temporal->getWindowRef());
    run_ticks(80);
    expect(stillShown && !sources->temporal.getValue() &&
               !IsWindowVisible(temporal->getWindowRef()),
           "it hides a second after the pointer leaves it");
    grab("temporal-hidden");

    // Pinned, it stays.
    InjectMouse(kEventMouseMoved, 600, 600);
    sources->temporal = true;
    run_ticks(30);
    click_pin(temporal);
    InjectMouse(kEventMouseMoved, 20, 700);
    // 240 ticks are four seconds, far beyond the one second after which an unpinned palette goes.
    // The source has to stay true as well, not just the window stay visible.
    run_ticks(240);
    expect(palette->isPinned() && sources->temporal.getValue() &&
               IsWindowVisible(temporal->getWindowRef()),
           "pinned by its pin button, it stays four seconds after the pointer has left");
    grab("temporal-pinned");

    // Dragged by its disc it moves by the drag; its close button hides it.
    {
        auto* disc = dynamic_cast<Mac::TemporalPalette*>(palette);
        const auto before = temporal->getObjectRect();
        const CGRect content = disc ? disc->contentRect() : CGRectMake(0, 0, 0, 0);
        // The middle of the disc, away from the rim with its handles and buttons, is where a press
        // drags the palette.
        const short h = short(before.x + long(content.origin.x + content.size.width / 2)),
                    v = short(before.y + long(content.origin.y + content.size.height / 2));
        drag_on_screen(h, v, short(h + 300), short(v + 20));
        const auto after = temporal->getObjectRect();
        expect(after.x == before.x + 300 && after.y == before.y + 20,
               "dragged by its disc from " + point_text(h, v) + " it moves by (300, 20) to " +
                   point_text(after.x, after.y));
        grab("temporal-dragged");
        // Unpinned (a pinned palette comes back as soon as it is hidden), its close button
        // hides it.
        click_pin(temporal);
        run_ticks(10);  // drawn again, its buttons placed again
        bool closed = false;
        if (disc && disc->closeArea()) {
            const CGRect box = CGPathGetBoundingBox(disc->closeArea());
            click_on_screen(short(after.x + long(box.origin.x + box.size.width / 2)),
                            short(after.y + long(box.origin.y + box.size.height / 2)));
            // The source is read right after the click and the window a second later, since the
            // palette takes a while to go out of sight. Without a close area closed stays false
            // and the check fails.
            closed = !sources->temporal.getValue();
            run_ticks(60);
            closed = closed && !IsWindowVisible(temporal->getWindowRef());
        }
        expect(closed, "unpinned, a click on its close button hides it");
        grab("temporal-closed");
    }
    finish();
}

// ---- the background window, the flyout and the menu bar

constexpr UInt32 kBackgroundGreen = 0x30A050;

// The global point of a framework button's centre in its window.
::Point button_centre(Mac::Button* button) {
    const ::Rect r = button->getControlRect();
    const ::Rect content = content_of(button->getWindowRef());
    return ::Point{short(content.top + (r.top + r.bottom) / 2), short(content.left + (r.left + r.right) / 2)};
}

// The menu bar's menu of that title and its item of that text (0 when there is none).
std::pair<MenuRef, MenuItemIndex> menu_item_titled(const std::string& title, const std::wstring& text) {
    // A missing menu gives {null, 0}, and a menu without that item gives {menu, 0}. Items count
    // from 1, so 0 is free to mean none and callers need to test only the item.
    MenuRef menu = FindMenuBarMenuByTitle(title);
    for (MenuItemIndex i = 1; menu && i <= CountMenuItems(menu); ++i) {
        std::wstring shown;
        Vexlo::Lumivar::Framework::Menu::GetMenuItemTextUnicode(menu, short(i), shown);
        if (shown == text) return {menu, i};
    }
    return {menu, 0};
}

// Whether the item shows its check once its menu is updated, as it is when it opens.
bool item_checked(MenuRef menu, MenuItemIndex item) {
    // The mark is set when the menu is updated, so without the update it would show the state of
    // the last time it was opened. Any mark at all counts as a check.
    UpdateMenuRef(menu);
    CharParameter mark = 0;
    GetItemMark(menu, item, &mark);
    return mark != 0;
}

void run_windows_check() {
    TestSetTickCount(TickCount());
    run_ticks(10);
    Mac::Background_Window* background = nullptr;
    Mac::Flyout* flyout = nullptr;
    // The background window is a root itself, while the flyout lies somewhere below one, so it is
    // searched for in depth and the first found is kept.
    for (IFrameworkObject* root : ItemFactory::instance()->roots()) {
        if (auto* b = dynamic_cast<Mac::Background_Window*>(root)) background = b;
        if (!flyout) flyout = find_child<Mac::Flyout>(root);
    }
    if (!background || !flyout || !flyout->getMainButton()) {
        fail("no background window and flyout were built from the layout folder");
        return finish();
    }

    // The background window: a state kept from the last run, and its two looks.
    {
        ScreenPixels full, framed;
        // State 0 is the framed one. The window is put back to full first in that case, so the
        // steps below begin from the same look in each run.
        const short start = background->getState();
        if (start == 0) {
            say("the background window comes back framed, as the last run left it.");
            backgroundWindowStateDS = kBackgroundWindowMaximized;
            run_ticks(3);
        }
        GrabScreen(&full);
        grab("background-full");
        // Window > Full Background, checked while full, frames it as its key or a click would.
        const auto [window_menu, item] = menu_item_titled("Window", L"Full Background");
        const bool checked_full = item && item_checked(window_menu, item);
        // The pick goes through the program's own menu handling, by the menu's ID and the item's
        // number, and so tests the command and not just the state behind it.
        if (item) do_menu(MenuPickCode(GetMenuID(window_menu), short(item)), 0, nullptr);
        run_ticks(3);
        GrabScreen(&framed);
        grab("background-framed");
        const bool checked_framed = item && item_checked(window_menu, item);
        expect(checked_full && !checked_framed && background->getState() == 0,
               "Window > Full Background, checked while the background is full, framed it and "
               "lost its check");
        // Full, the middle of the screen is green. Framed, the left margin at 70 pixels is green
        // but the middle is not. The margin has to be tested too, or a window that vanished
        // altogether would pass as framed.
        const int cx = full.width / 2, cy = full.height / 2;
        expect(full.width > 0 && rgb_of(full.at(cx, cy)) == kBackgroundGreen &&
                   rgb_of(framed.at(70, cy)) == kBackgroundGreen &&
                   rgb_of(framed.at(cx, cy)) != kBackgroundGreen && background->getState() == 0,
               "the background window fills the desktop behind the palettes, and framed only its "
               "margins, the desktop showing through its middle");
        // Leaves the other state for the next run: a run that began framed ends full, and one that
        // began full ends framed. Two runs one after the other thus see both states restored.
        if (start == 0) backgroundWindowStateDS = kBackgroundWindowMaximized;
    }

    // The flyout: a held press on its main button opens the row; a pick there follows.
    {
        auto* main = dynamic_cast<Mac::Button*>(flyout->getMainButton());
        const ::Point at = main ? button_centre(main) : ::Point{0, 0};
        InjectMouse(kEventMouseDown, at.h, at.v);
        // Forty ticks are 667 ms with the button down, past the half second at which a held press
        // counts as one.
        run_ticks(40);
        InjectMouse(kEventMouseUp, at.h, at.v);
        run_ticks(3);
        const bool open = flyout->getVisibility() && IsWindowVisible(flyout->getWindowRef());
        expect(open, "a held press on the flyout's main button opens its row of " +
                         std::to_string(flyout->getChildren().size()) + " tool buttons");
        grab("flyout-open");
        Mac::Button* third = nullptr;
        int index = 0;
        // Counts only the buttons among the flyout's children, so other controls in the row do not
        // shift which one is third.
        for (IFrameworkObject* child : flyout->getChildren())
            if (auto* b = dynamic_cast<Mac::Button*>(child); b && index++ == 2) third = b;
        if (open && third) {
            const ::Point pick = button_centre(third);
            InjectMouse(kEventMouseDown, pick.h, pick.v);
            run_ticks(1);
            InjectMouse(kEventMouseUp, pick.h, pick.v);
            run_ticks(5);
        }
        // The tool's number is one more than the button's command, so command 4 goes with tool 5.
        // The main button has to have taken over the picked command, as it stands for the tool
        // last chosen.
        expect(third && main && main->getCommandID() == third->getCommandID() &&
                   !IsWindowVisible(flyout->getWindowRef()) &&
                   Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == third->getCommandID() + 1,
               "a pick of its third tool makes that tool current, closes the row and gives the "
               "main button that tool");
        grab("flyout-picked");
        InjectMouse(kEventMouseDown, at.h, at.v);
        run_ticks(40);
        InjectMouse(kEventMouseUp, at.h, at.v);
        run_ticks(3);
        const bool reopened = IsWindowVisible(flyout->getWindowRef());
        // The flyout is opened a second time to test the other way out: a press away from it, with
        // no pick.
        InjectMouse(kEventMouseDown, 800, 700);
        run_ticks(1);
        InjectMouse(kEventMouseUp, 800, 700);
        run_ticks(5);
        expect(reopened && !IsWindowVisible(flyout->getWindowRef()) && !flyout->getVisibility(),
               "opened again, a press elsewhere closes it");
    }

    // The menu bar built through the framework menu: shortcuts shown with Ctrl.
    {
        // Goes through the items of all the menus in the bar. ctrl counts the shortcuts written
        // with Ctrl, and sign those that still show the command-key sign or "Cmd", of which there
        // may be none.
        int ctrl = 0, sign = 0;
        std::string example;
        for (UInt16 m = 1; m <= CountMenuBarMenus(); ++m) {
            MenuRef menu = GetIndMenuBarMenu(m);
            for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) {
                const std::string key = MenuItemShortcutText(menu, i);
                if (key.rfind("Ctrl+", 0) == 0) {
                    ++ctrl;
                    if (example.empty()) {
                        std::wstring text;
                        Vexlo::Lumivar::Framework::Menu::GetMenuItemTextUnicode(menu, short(i), text);
                        example = w_to_utf8(text) + " as " + key;
                    }
                }
                if (key.find("\xE2\x8C\x98") != std::string::npos || key.find("Cmd") != std::string::npos)
                    ++sign;
            }
        }
        // The key picks the item it shows.
        const long pick = MenuKey('n');
        std::wstring picked;
        // MenuKey packs its answer: the menu's ID in the high 16 bits and the item in the low 16,
        // so 0x00810001 is item 1 of menu 129. Zero means that no item has this key.
        if (pick) {
            MenuRef menu = GetMenuHandle(MenuID(pick >> 16));
            Vexlo::Lumivar::Framework::Menu::GetMenuItemTextUnicode(menu, short(pick & 0xFFFF), picked);
        }
        // MenuKey leaves the title of the menu it found highlighted; this turns it off again.
        HiliteMenu(0);
        expect(ctrl > 20 && sign == 0 && picked == L"New...",
               "the menu bar's menus show " + std::to_string(ctrl) +
                   " shortcuts with Ctrl as the command key, " + example +
                   ", and no command-key sign; Ctrl+N picks " + w_to_utf8(picked));
    }
    finish();
}

// The observer the main loop calls at its waits. tabs is tested first, because the checks that set
// it have no layout folder either and would otherwise be taken for the drawer check. That one
// comes here for its strokes until they are done and then for run_check. The function chosen is
// called again at each wait until finish sets done.
void at_wait(const EventRecord&) {
    // A few waits first, so that the windows are drawn.
    if (gCheck->done || ++gCheck->waits < 10) return;
    if (gCheck->tabs)
        run_tab_strokes();
    else if (gCheck->layouts.empty() && gCheck->strokeStep < kStrokesDone)
        run_strokes();
    else if (gCheck->layouts.empty())
        run_check();
    else if (gCheck->sliders)
        run_slider_check();
    else if (gCheck->custom)
        run_custom_window_check();
    else if (gCheck->windows)
        run_windows_check();
    else if (gCheck->checkboxes)
        run_checkbox_check();
    else
        run_button_check();
}

void start_grabbing(const std::string& folder, Check& check) {
    check.folder = folder;
    // The error is taken as a code and not thrown. If the folder cannot be made, the check still
    // runs, but its pictures and text files have nowhere to go.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    gCheck = &check;
    SetMainLoopWaitObserver(at_wait);
}

}  // namespace

// Unlike the checks with layouts of their own, this one needs no install call first. All of its
// Check keeps the default values, which is what at_wait reads as the drawer check.
void start_drawer_check(const std::string& folder) {
    static Check check;
    start_grabbing(folder, check);
}

// tabs sends at_wait to run_tab_strokes, which skips the recent column and the slide and tries the
// tabs alone.
void start_drawer_tabs_check(const std::string& folder) {
    static Check check;
    check.tabs = true;
    check.name = "drawer tabs check";
    start_grabbing(folder, check);
}

// Sets tabs as well, since at_wait knows only that flag; run_tab_strokes then looks at variants to
// choose between its two checks.
void start_drawer_variants_check(const std::string& folder) {
    static Check check;
    check.tabs = true;
    check.variants = true;
    check.name = "drawer variants check";
    start_grabbing(folder, check);
}

// The first half of starting a check with its own layouts: it makes gCheck and names the layout
// folder but sets no observer, so nothing runs until start_button_check. The other install
// functions call it and then change the same static Check, so one of them is meant for a run, not
// several.
void install_button_check_layouts(const std::string& layouts) {
    using namespace Vexlo::Lumivar::Framework;
    static Check check;
    check.layouts = layouts;
    check.name = "button check";
    gCheck = &check;
    check_use_layout_folder(layouts);
}

// The second half, used for each check that installed layouts. It does nothing when none did, so
// it can be called without asking first.
void start_button_check() {
    if (!gCheck || gCheck->layouts.empty()) return;
    // The button check is given no folder for its pictures, so it uses the layout folder. The
    // others were given one when installed, and it must not be overwritten here.
    if (!gCheck->checkboxes && !gCheck->sliders && !gCheck->custom && !gCheck->windows)
        gCheck->folder = gCheck->layouts;
    SetMainLoopWaitObserver(at_wait);
}

void install_checkbox_check_layouts(const std::string& layouts, const std::string& shots) {
    // Before the layout is read, so that its controls find them; they live as long as the
    // program.
    static CheckSources sources;
    gSources = &sources;
    // This call gives the Check the button check's name, so the flag, name and folder are set
    // after it, not before.
    install_button_check_layouts(layouts);
    gCheck->checkboxes = true;
    gCheck->name = "check box check";
    gCheck->folder = shots;
    std::error_code ec;
    std::filesystem::create_directories(shots, ec);
}

void install_slider_check_layouts(const std::string& layouts, const std::string& shots) {
    // Made on the first call and kept until the program ends. Like the check box check's sources,
    // they must be there before the layouts are installed.
    static SliderSources sources;
    gSliderSources = &sources;
    install_button_check_layouts(layouts);
    gCheck->sliders = true;
    gCheck->name = "slider check";
    gCheck->folder = shots;
    std::error_code ec;
    std::filesystem::create_directories(shots, ec);
}

void install_custom_window_check_layouts(const std::string& layouts, const std::string& shots) {
    // Its starting values decide what is seen at the start: the standard and the kept window are
    // on, and the temporal palette is off until the check asks for it.
    static CustomSources sources;
    gCustomSources = &sources;
    install_button_check_layouts(layouts);
    gCheck->custom = true;
    gCheck->name = "custom window check";
    gCheck->folder = shots;
    std::error_code ec;
    std::filesystem::create_directories(shots, ec);
}

// Has no sources of its own to set up, as run_windows_check works with the program's own
// background state, tools and menus.
void install_windows_check_layouts(const std::string& layouts, const std::string& shots) {
    install_button_check_layouts(layouts);
    gCheck->windows = true;
    gCheck->name = "windows check";
    gCheck->folder = shots;
    std::error_code ec;
    std::filesystem::create_directories(shots, ec);
}

// True once a check is started or merely installed; it does not say that one has run.
bool framework_check_started() { return gCheck != nullptr; }
// Asks for done besides passed, so a program that ended before its check came to finish does not
// count as passed, though no failure was recorded.
bool framework_check_passed() { return gCheck && gCheck->passed && gCheck->done; }
