/*
 * Drives the running program through its document window features by menu picks, commands and
 * injected mouse events, and judges each action by the program's state and a screen grab. The
 * shared check support gets a table with the step sentences and three functions, and the wait
 * callback hands it control again and again. For a step, run performs the action and unseen then
 * reports what is missing. The two halves talk through one Check object: run stores what was true
 * before the action and unseen compares against it. The steps form one script, since later ones
 * use the windows, zoom, layers and held mouse button that earlier ones leave behind.
 */
#include "tests/checks/DocWindowButtonsCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/workspace/PreferenceRecords.h"
#include "color/management/CMDocument.h"
#include "color/management/ColorProfiles.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "core/Queue.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "painting-aids/grids/GridSnapping.h"
#include "palettes/classic/PaletteModel.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDPictures.h"
#include "platform/qd/QDRects.h"
#include "platform/qd/QDRegions.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/DragScript.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"
#include "window/document/DocDrop.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"
#include "window/document/LayerCopy.h"
#include "window/document/Zoom.h"
#include "window/frame/DocButtons.h"
#include "window/frame/DocWindow.h"
#include "window/frame/Navigator.h"
#include "window/picture/NativePicture.h"

namespace {

// The order is the order of the script, so a step can't be moved without looking at what it
// inherits. kNew is 0 and kStepCount is 20, which serves both as the length of the sentence table
// and as the step number that means the script has ended.
enum {
    kNew, kButtons, kGrid, kGridMenu, kImpasto, kImpastoKey, kTracingHold, kColourHold, kNavigator, kFullScreen, kFullPaint, kFullHide, kFullShow, kFramed, kSecond,
    kShape, kLayerDrag, kPictureDrag, kDropFile, kDropPicture, kStepCount
};
// Indexed by the step values above, so a new step needs its sentence at the same position. The
// array has a fixed length: a sentence left out would shift the later ones and leave a null
// pointer at the end without a compile error.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the document window shows its buttons at its edges",
    "a click on the grid button showed the grid",
    "Canvas > Grid > Hide Grid, its item following the button, hid the grid again",
    "a click on the impasto button showed impasto, its button following",
    "the Toggle Impasto command hid impasto again, the button following",
    "a press held on the tracing-paper button opened its opacity menu, whose pick set the opacity",
    "a press held on the colour-management button opened its menu titled with the profile, whose first item switched management",
    "a drag in the navigator moved the view and a click outside closed it",
    "Window > Screen Mode Toggle filled the desktop below the menu bar, the buttons hidden",
    "in full screen a brush stroke pressed in the band where the scroll bar was painted the document",
    "in full screen Window > Hide Palettes hid every palette",
    "in full screen Window > Show Palettes brought the palettes back as they were, over the document",
    "Window > Screen Mode Toggle again gave the window back its frame and buttons",
    "File > New made a second document beside the first",
    "a drag with the rectangle shape tool made a shape layer in the first document",
    "a layer-adjuster drag over the second window drew the layer's outline there and copied it with one undo step",
    "a picture dragged from the first window onto the second became a layer there with one undo step; a mixed drag was refused",
    "a PNG file dropped onto the screen window opened as a document",
    "a picture another program dragged in as PNG data and dropped onto the screen window opened as a document",
};

// The fields named "before" hold a reading taken in run just ahead of the action. Several steps
// reuse the same field, so each of them must take its own reading again.
struct Check : CheckProgress {
    canvas* first = nullptr;
    canvas* second = nullptr;
    // Both anchors are in fixed point with 65536 to the pixel, and the wanted one is worked out
    // before the drag starts.
    CFixedPoint2 anchor_before{0, 0};
    CFixedPoint2 anchor_wanted{0, 0};
    Rect framed{0, 0, 0, 0};
    // Readings of the second document, taken anew by the layer drag and by the picture drag.
    int undo_before = 0;
    int layers_before = 0;
    // The drawn count belongs to the program and keeps running, so only its growth over the step
    // says anything.
    int outlines_before = 0;
    size_t documents_before = 0;
    // Path of the PNG that kDropFile writes and kDropPicture reads back.
    std::string png;
    // Results of the two drags in kPictureDrag. The mixed one starts as noErr, which is not the
    // refusal that unseen asks for, so a drag that never ran can't pass.
    OSErr mixed_answer = noErr, picture_answer = noErr;
    bool managed_before = false;
    std::string profile;
    // In global coordinates, so unseen can use it directly as a position in the screen grab.
    Point dropped_at{0, 0};
    std::vector<std::string> palettes_before;
    bool picture_taken = false;
    // Set in unseen, not in run, because the document exists only after the file drop has been
    // handled. It may be null, and kDropPicture tests for that.
    canvas* file_opened = nullptr;
};
// The wait callback receives only an event, so the state is reached through this pointer. It is
// null until the check starts, and the helpers below use it without a test.
Check* gCheck = nullptr;

// Fails the whole check when the menu can't be found, since the rest of the step would have
// nothing to judge.
void pick(const std::string& title, const std::vector<std::string>& path) {
    if (!check_pick_menu(gCheck->answers, title, path))
        check_fail(*gCheck, "doc window buttons", "no menu \"" + title + "\" in the menu bar");
}

// Finds the button by its class among the window's direct children and returns the first match. A
// document without edit area or window, or a window without such a button, gives null, which
// callers must expect.
template <typename T>
T* button(canvas* doc) {
    LmvrDocWindow* w = doc && doc->edit_area ? doc->edit_area->GetDocWindow() : nullptr;
    if (!w) return nullptr;
    for (LmvrView* v : w->GetChildren())
        if (auto* b = dynamic_cast<T*>(v)) return b;
    return nullptr;
}

// The rectangle is in the window's local coordinates. Point takes the vertical value first: top
// 10, bottom 30, left 0, right 20 gives v 20, h 10 before the shift to global. The document must
// have an edit area in a window; callers make sure of it by finding a button there first.
Point global_centre(canvas* doc, const TKVRect& r) {
    Point p{short((r.top + r.bottom) / 2), short((r.left + r.right) / 2)};
    doc->edit_area->GetDocWindow()->LocalToGlobal(p);
    return p;
}

// The bounds are read at the moment of the click, so the window may have been moved or resized
// since the last step.
template <typename T>
void click_button(canvas* doc) {
    if (T* b = button<T>(doc))
        check_click(global_centre(doc, b->GetBounds()));
    else
        check_fail(*gCheck, "doc window buttons", "a button is missing");
}

// Written left before top, unlike the field order of Rect. Four 16-bit values with their signs and
// punctuation take at most 33 characters, well within the buffer.
std::string rect_text(const Rect& r) {
    char t[80];
    std::snprintf(t, sizeof t, "(%d, %d)-(%d, %d)", r.left, r.top, r.right, r.bottom);
    return t;
}

// Each palette's place and whether it shows.
std::vector<std::string> palette_arrangement() {
    std::vector<std::string> lines;
    // Entry 0 is left out, and so are palettes that have no window yet. The line number n stays
    // the palette's own index, so a gap in the list doesn't rename the others.
    for (long n = 1; n < CPaletteMgr::GetCount(); ++n) {
        palette* p = CPaletteMgr::GetAt(n);
        if (!p || !p->window) continue;
        Rect r{0, 0, 0, 0};
        GetWindowBounds(p->window, kWindowContentRgn, &r);
        // The closing word matters: the kFullHide and kFullShow cases count visible palettes by
        // testing whether a line ends in " shown".
        lines.push_back("palette " + std::to_string(n) + " at " + rect_text(r) +
                        (IsWindowVisible(p->window) ? " shown" : " hidden"));
    }
    return lines;
}

// Looks at every second pixel in both directions, so a 400 by 300 document gives 200 x 150 = 30000
// samples. The top byte is masked off, and everything but pure white counts as painted.
int painted_pixels(canvas* doc) {
    int n = 0;
    for (int y = 0; y < doc->height; y += 2)
        for (int x = 0; x < doc->width; x += 2) n += (check_canvas_pixel(doc, x, y) & 0x00FFFFFF) != 0x00FFFFFF;
    return n;
}

// The queue is a ring whose head is not an entry. The walk ends on coming back to the head, so an
// empty ring, with next pointing at the head itself, counts 0; a null link also ends it.
int count(const queue& q) {
    int n = 0;
    for (const queue* e = q.next; e && e != &q; e = e->next) ++n;
    return n;
}

// Walks the ring of the document's children in the same way. It counts only this level and doesn't
// go into a child that holds others.
int layers(canvas* doc) {
    int n = 0;
    for (queue* q = doc->children.next; q && q != &doc->children; q = q->next) ++n;
    return n;
}

// The rectangle is in global coordinates, which is why points derived from it can be injected as
// they are.
Rect content_of(canvas* doc) {
    Rect r{0, 0, 0, 0};
    GetWindowBounds(doc->window, kWindowContentRgn, &r);
    return r;
}

// Performs the action of one step and judges nothing. The document passed in is the one the caller
// regards as current; steps that need a certain one of the two windows take it from gCheck
// instead.
void run(canvas* doc, int step) {
    switch (step) {
        case kNew:
            // The size is offered before the pick so that the answer is ready when the command
            // asks for it. The same order holds for the second document.
            check_offer_new_size(400, 300);
            pick("File", {"New..."});
            break;
        case kButtons: {
            // Remembered here because during kNew the document was still to be made.
            gCheck->first = doc;
            // Room for a second window beside this one.
            MoveWindow(doc->window, 40, 80, false);
            // Starting at 40 and 420 wide, the window ends at 460, and the second one is later
            // placed at 500. The drags between the windows need both of them uncovered.
            SizeWindow(doc->window, 420, 330, true);
            break;
        }
        case kGrid: click_button<LmvrGridButton>(doc); break;
        // The item is looked up by its title, so the pick can succeed only if the menu has changed
        // from showing to hiding after the click on the button.
        case kGridMenu: pick("Canvas", {"Grid", "Hide Grid"}); break;
        case kImpasto: click_button<LmvrImpastoButton>(doc); break;
        case kImpastoKey: execute_command("MenuOther|Toggle_Impasto", CMDParams(0, 0, true)); break;
        case kTracingHold:
            // Starts from a value other than the 40 % about to be picked, so that the change can
            // be seen. The pick is queued before the press because the menu opens while the button
            // is held.
            prefs.tracing_opacity = 0.7f;
            gCheck->answers->PickPopUpItem({"40%"});
            // Held, not released: the long press opens the menu without waiting for the release.
            if (auto* b = button<LmvrTracingPaperButton>(doc)) {
                const Point at = global_centre(doc, b->GetBounds());
                InjectMouse(kEventMouseDown, at.h, at.v);
            }
            break;
        case kColourHold: {
            Point any;
            GetGlobalMouse(&any);
            // Releases the press that kTracingHold left down. Without it the next press would come
            // while the button still counts as held.
            InjectMouse(kEventMouseUp, any.h, any.v);
            CMDocument* cm = doc->getCMDoc();
            // A document without colour management counts as off. The state is only remembered,
            // not set, because the step asks for a switch in either direction.
            gCheck->managed_before = cm && cm->enabled();
            gCheck->profile = cm ? std::string(TKVStringUTF8(cm->getCurrentProfile().getName()).StrGet()) : "";
            // Without a profile the first item keeps its own title.
            if (gCheck->profile.empty()) gCheck->profile = "Color Management";
            // The item is picked by its title, so this fails if the menu doesn't carry the name of
            // the current profile.
            gCheck->answers->PickPopUpItem({gCheck->profile});
            if (auto* b = button<LmvrColorManagementButton>(doc)) {
                const Point at = global_centre(doc, b->GetBounds());
                InjectMouse(kEventMouseDown, at.h, at.v);
            }
            break;
        }
        case kNavigator: {
            Point any;
            GetGlobalMouse(&any);
            // Ends the press held since kColourHold, before the navigator's own click and drag.
            InjectMouse(kEventMouseUp, any.h, any.v);
            // The view zoomed in so the frame shows a part.
            zoom_window(0x30000, doc->edit_area, true, nullptr);
            // Read after the zoom, so that a shift caused by zooming isn't counted as part of the
            // drag.
            gCheck->anchor_before = doc->picture_anchor;
            // The navigator isn't open yet, so the place of its frame has to be calculated: first
            // the thumbnail's size and scale, then where the thumbnail goes on the desktop, then
            // the visible part within it.
            short rows = 0, columns = 0;
            double stepSize = 1;
            thumbnail_size(doc->height, doc->width, 300000, &rows, &columns, &stepSize);
            Rect desktop{0, 0, 0, 0};
            GetRegionBounds(GetGrayRgn(), &desktop);
            const Rect place = navigator_placement(content_of(doc), 0, rows, columns, desktop, GetMBarHeight());
            const Rect view = navigator_view_rect(*doc, stepSize);
            // Pressed inside the frame, then dragged 40 right and 20 down: no recentring, the
            // view following each step.
            const Point from{short(place.top + (view.top + view.bottom) / 2),
                             short(place.left + (view.left + view.right) / 2)};
            // The centre follows the frame's place on the thumbnail, however many steps it took.
            const auto at = [stepSize](int thumb) { return std::lround(thumb * stepSize * 65536); };
            // Both ends are rounded and then subtracted, because rounding the distance alone could
            // differ by one unit and unseen compares exactly. With a scale of 1.5 and view.left
            // 10, 50 gives 4915200 and 10 gives 983040; the difference 3932160 is 60 pixels.
            const long dx = at(view.left + 40) - at(view.left),
                       dy = at(view.top + 20) - at(view.top);
            gCheck->anchor_wanted = CFixedPoint2(gCheck->anchor_before.x + dx, gCheck->anchor_before.y + dy);
            click_button<LmvrNavigatorButton>(doc);
            check_drag(from, Point{short(from.v + 20), short(from.h + 40)});
            // A press in the document closes the navigator and does nothing else.
            const Rect c = content_of(doc);
            check_click(Point{short(c.top + 40), short(c.left + 300)});
            break;
        }
        case kFullScreen:
            // Must be read before the toggle, as kFramed expects the window to come back to
            // exactly this rectangle.
            gCheck->framed = content_of(doc);
            pick("Window", {"Screen Mode Toggle"});
            break;
        case kFullPaint: {
            // Zoomed in until the picture reaches under the bottom band, then a stroke along it.
            zoom_window(0x80000, doc->edit_area, true, nullptr);
            execute_command("Toolbox|Brush", CMDParams(0, 0, true));
            const Rect c = content_of(doc);
            // Seven rows above the bottom edge lies in the band that the scroll bar takes up in a
            // framed window. At eight times, the document's 300 rows span 2400 on the screen,
            // enough to reach down there.
            const short v = short(c.bottom - 7);
            // Left of the property bar, which floats over the band's middle.
            check_drag(Point{v, short(c.left + 100)}, Point{v, short(c.left + 450)});
            break;
        }
        case kFullHide:
            // Kept for the next step too: kFullShow compares the palettes with this list, so it
            // must be taken before they are hidden.
            gCheck->palettes_before = palette_arrangement();
            pick("Window", {"Hide Palettes"});
            break;
        case kFullShow: pick("Window", {"Show Palettes"}); break;
        case kFramed: pick("Window", {"Screen Mode Toggle"}); break;
        case kSecond:
            // The zoom is fixed point with 0x10000 for 100 %. Going back from 0x80000 matters for
            // kLayerDrag, where the outline's size on the screen is compared with the layer's size
            // in the document.
            zoom_window(0x10000, doc->edit_area, true, nullptr);
            check_offer_new_size(300, 200);
            pick("File", {"New..."});
            break;
        case kShape: {
            // The document made by kSecond is now the current one; from here on both are known by
            // pointer and the steps no longer depend on which is in front.
            gCheck->second = doc;
            MoveWindow(doc->window, 500, 80, false);
            SizeWindow(doc->window, 360, 280, true);
            canvas* a = gCheck->first;
            // The new document's window is in front after kSecond. The first has to be brought
            // forward and made active, or the tool command and the drag would apply to the wrong
            // document.
            SelectWindow(a->window);
            make_buffer_active(a);
            execute_command("Toolbox|Rectangular_Shape", CMDParams(0, 0, true));
            check_drag(check_global_point(a, 150, 100), check_global_point(a, 250, 150));
            break;
        }
        case kLayerDrag: {
            canvas* a = gCheck->first;
            canvas* b = gCheck->second;
            gCheck->undo_before = count(b->undo_queue);
            gCheck->layers_before = layers(b);
            gCheck->outlines_before = last_other_window_outline().drawn;
            execute_command("Toolbox|Layer_Adjuster", CMDParams(0, 0, true));
            // The middle of the rectangle dragged in kShape, from 150 to 250 across and 100 to 150
            // down, so the press lands on the shape.
            const Point from = check_global_point(a, 200, 125);
            const Rect bc = content_of(b);
            check_drag(from, Point{short((bc.top + bc.bottom) / 2), short((bc.left + bc.right) / 2)});
            break;
        }
        case kPictureDrag: {
            canvas* b = gCheck->second;
            gCheck->undo_before = count(b->undo_queue);
            gCheck->layers_before = layers(b);
            // A picture of 60 × 40 orange pixels, as pictures travel inside the program.
            std::vector<UInt32> px(60 * 40, 0x00F08C1E);
            // Takes the rows before the columns: 40 high and 60 wide. The colour is the one unseen
            // looks for in the grab.
            PicHandle pict = PictureOfPixels(px.data(), 40, 60);
            // Without a picture the size is 0 and the lambda below answers memFullErr for both
            // drags, so unseen reports them as failed.
            const Size bytes = pict ? GetHandleSize(reinterpret_cast<Handle>(pict)) : 0;
            const Point from = check_global_point(gCheck->first, 60, 60);
            const Rect bc = content_of(b);
            // With the second window's content at left 500 and top 80, this is h 620, v 170.
            gCheck->dropped_at = Point{short(bc.top + 90), short(bc.left + 120)};
            auto drag_to_second = [&](bool mixed) {
                DragRef drag = nullptr;
                if (!pict || NewDrag(&drag) != noErr) return OSErr(memFullErr);
                AddDragItemFlavor(drag, 1, kPictureFlavor, *pict, bytes, 0);
                // The second item holds text and no picture, which makes the drag one that the
                // window has to refuse as a whole.
                if (mixed) AddDragItemFlavor(drag, 2, FOUR_CHAR_CODE("TEXT"), "words", 5, 0);
                // The tracking runs inside this call, with the lambda supplying the mouse events
                // along the given points. The result is therefore known on return and the drag can
                // be disposed of at once.
                const OSErr e = TrackDragThrough(
                    drag, from, {Point{short(from.v + 10), short(from.h + 10)}, gCheck->dropped_at},
                    [](UInt32 kind, short h, short v) { InjectMouse(kind, h, v); });
                DisposeDrag(drag);
                return e;
            };
            // The mixed drag goes first and both share one set of readings. A layer wrongly made
            // by it would bring the count to 2 and fail the demand for exactly one.
            gCheck->mixed_answer = drag_to_second(true);
            gCheck->picture_answer = drag_to_second(false);
            // Only after both drags, since each of them reads its data from the picture.
            KillPicture(pict);
            break;
        }
        case kDropFile: {
            gCheck->png = gCheck->folder + "/dropped.png";
            // 64 x 48 pixels of four bytes make 12288 bytes, in the order blue, green, red and
            // then 255 for opaque. With one flat colour a single pixel is enough to compare the
            // opened documents later.
            std::vector<unsigned char> pixels(size_t(64 * 48) * 4, 0);
            for (size_t i = 0; i < pixels.size(); i += 4) {
                pixels[i] = 40;       // blue
                pixels[i + 1] = 160;  // green
                pixels[i + 2] = 220;  // red
                pixels[i + 3] = 255;
            }
            std::unique_ptr<NativePicture> p(NativePicture::Load(pixels.data(), int(pixels.size()), 64, 48, 64, true, false));
            // Reported here because otherwise a failed save would show up only as a drop that
            // opened no document.
            if (!p || !p->SaveToPNG(TKVStringUTF8(gCheck->png))) check_fail(*gCheck, "doc window buttons", "no PNG to drop");
            gCheck->documents_before = buffers.size();
            const Rect bc = content_of(gCheck->second);
            // The drop carries a list of file addresses as text, in which each line ends in a
            // carriage return and a line feed.
            InjectFileDrop(short(bc.left + 20), short(bc.top + 20), "file://" + gCheck->png + "\r\n");
            break;
        }
        case kDropPicture: {
            // Opened as binary so the bytes stay exactly those of the file. If it can't be read
            // the string is empty, and the drop is made all the same.
            std::ifstream in(gCheck->png, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Read again because the file drop has added a document since the last reading.
            gCheck->documents_before = buffers.size();
            const Rect bc = content_of(gCheck->second);
            gCheck->picture_taken = InjectPictureDrop(short(bc.left + 30), short(bc.top + 30), bytes);
            break;
        }
        default: break;
    }
}

// Judges the step after its action has been handled. It prints the measured values first and then
// collects every unmet demand, so that one run shows all that is wrong with a step and not just
// the first fault.
std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    // Taken before any judging, so the saved picture shows the state being judged. A failed grab
    // is itself a fault, and the tests on its pixels are then left out.
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    need(grabbed, "no screen grab");
    // Dialogs and menus that couldn't be answered are reported whatever the step, as they may be
    // the reason for the faults that follow.
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    // May be null, so the cases below test it before they use it.
    LmvrDocWindow* w = doc && doc->edit_area ? doc->edit_area->GetDocWindow() : nullptr;
    switch (step) {
        case kButtons: {
            need(w != nullptr, "a document window");
            if (!w) break;
            const Rect c = content_of(doc);
            const TKVRect& wb = w->GetBounds();
            int pictured = 0, shown = 0;
            for (LmvrView* v : w->GetChildren()) {
                auto* b = dynamic_cast<LmvrDocButton*>(v);
                if (!b) continue;
                pictured += b->HasPicture();
                // A button without a control counts as not shown.
                shown += b->GetControl() && IsControlVisible(b->GetControl());
            }
            check_say("  buttons with pictures: " + std::to_string(pictured) + ", shown: " + std::to_string(shown));
            // Both counts must be exactly six: a further button in the window fails this as much
            // as a missing one.
            need(pictured == 6 && shown == 6, "six buttons shown with their pictures");
            auto* tp = button<LmvrTracingPaperButton>(doc);
            auto* nav = button<LmvrNavigatorButton>(doc);
            need(tp && tp->GetBounds().right == wb.right && tp->GetBounds().top == wb.top,
                 "the tracing-paper button at the top right");
            need(nav && nav->GetBounds().bottom == wb.bottom && nav->GetBounds().left == wb.left + 17,
                 "the navigator button at the bottom left");
            // The navigator's red frame and the grid's dark lines show in the grab.
            if (grabbed && nav && tp) {
                // Takes a rectangle in window coordinates and searches the grab for one pixel near
                // the colour. With the content at left 40, x 17 is read at screen column 57. The
                // range test is needed because part of the window may lie off the screen.
                auto seen = [&](const TKVRect& r, UInt32 colour) {
                    for (int y = r.top; y < r.bottom; ++y)
                        for (int x = r.left; x < r.right; ++x) {
                            const int gx = c.left + x, gy = c.top + y;
                            if (gx >= 0 && gy >= 0 && gx < screen.width && gy < screen.height &&
                                check_near(screen.at(gx, gy), colour, 30))
                                return true;
                        }
                    return false;
                };
                const bool red = seen(nav->GetBounds(), 0xC82828);
                const bool ink = seen(button<LmvrGridButton>(doc)->GetBounds(), 0x282828);
                check_say(std::string("  the navigator button shows its red frame: ") + (red ? "yes" : "no") +
                          ", the grid button its lines: " + (ink ? "yes" : "no"));
                need(red && ink, "the button pictures in the grab");
            }
            break;
        }
        case kGrid:
        case kGridMenu:
            check_say(std::string("  grid shown: ") + (grid_tracing ? "yes" : "no"));
            // One demand for both steps: the grid must be on after kGrid and off after kGridMenu.
            need(grid_tracing == (step == kGrid), step == kGrid ? "the grid shown" : "the grid hidden");
            break;
        case kImpasto:
        case kImpastoKey: {
            auto* b = button<LmvrImpastoButton>(doc);
            const bool on = step == kImpasto;
            check_say(std::string("  impasto shown: ") + (doc->impasto_on ? "yes" : "no") + ", button state " +
                      std::to_string(b ? b->GetState() : -1));
            need((doc->impasto_on != 0) == on, on ? "impasto shown" : "impasto hidden");
            // State 0 goes with impasto shown and 1 with hidden. The -1 printed above stands for a
            // missing button.
            need(b && b->GetState() == (on ? 0 : 1), "the button following");
            break;
        }
        case kTracingHold: {
            bool asked = false;
            for (const Asked& a : gCheck->answers->asked())
                if (a.kind == AskKind::PopUpMenu) {
                    std::string items;
                    for (const std::string& l : a.lines) items += (items.empty() ? "" : " ") + l;
                    check_say("  the pop-up \"" + a.title + "\" listed: " + items);
                    // Overwritten for each pop-up in the record, so the last one decides.
                    asked = a.title == "Opacity";
                }
            char t[80];
            std::snprintf(t, sizeof t, "  the tracing paper's opacity is now %.2f", prefs.tracing_opacity);
            check_say(t);
            need(asked, "the opacity menu");
            need(std::abs(prefs.tracing_opacity - 0.4f) < 0.001f, "the opacity 40 %");
            // A press long enough to open the menu must not also act as a click, which would
            // switch tracing paper on.
            need(!query_operation("clone_tracing", false), "tracing paper not toggled by the hold");
            break;
        }
        case kColourHold: {
            bool asked = false;
            for (const Asked& a : gCheck->answers->asked())
                if (a.kind == AskKind::PopUpMenu && a.title == "Color Management") {
                    std::string items;
                    for (const std::string& l : a.lines) items += (items.empty() ? "" : ";") + l;
                    check_say("  the pop-up \"" + a.title + "\" listed: " + items);
                    // Each line starts with its mark.
                    const std::string& p = gCheck->profile;
                    // The line has to end with the profile's name, with at most two characters of
                    // mark before it: for "Color Management", 16 characters long, a line of 18
                    // passes and one of 19 doesn't. The length is tested first because the
                    // unsigned subtraction would wrap on a shorter line and compare would throw.
                    asked = !a.lines.empty() && a.lines.front().size() >= p.size() &&
                            a.lines.front().size() - p.size() <= 2 &&
                            a.lines.front().compare(a.lines.front().size() - p.size(), p.size(), p) == 0;
                }
            CMDocument* cm = doc->getCMDoc();
            const bool now = cm && cm->enabled();
            auto* b = button<LmvrColorManagementButton>(doc);
            check_say(std::string("  colour management was ") + (gCheck->managed_before ? "on" : "off") + ", is now " +
                      (now ? "on" : "off") + ", button state " + std::to_string(b ? b->GetState() : -1));
            need(asked, "menu 215 with the profile as its first item");
            // Only the change is demanded, since the document may have started with management on
            // or off.
            need(now != gCheck->managed_before, "management switched by the first item");
            need(b && b->GetState() == (now ? 0 : 1), "the button following");
            break;
        }
        case kNavigator: {
            const CFixedPoint2 now = doc->picture_anchor;
            char t[160];
            std::snprintf(t, sizeof t, "  view centre moved by (%.2f, %.2f) pixels, wanted (%.2f, %.2f); navigator %s",
                          (now.x - gCheck->anchor_before.x) / 65536.0, (now.y - gCheck->anchor_before.y) / 65536.0,
                          (gCheck->anchor_wanted.x - gCheck->anchor_before.x) / 65536.0,
                          (gCheck->anchor_wanted.y - gCheck->anchor_before.y) / 65536.0,
                          navigator_running() ? "open" : "closed");
            check_say(t);
            // Compared in raw fixed point without a tolerance; the division by 65536 above is only
            // for the printed text.
            need(now.x == gCheck->anchor_wanted.x && now.y == gCheck->anchor_wanted.y, "the view centre dragged");
            need(!navigator_running(), "the navigator closed");
            need(!doc->floating_picture, "the closing click left the document alone");
            break;
        }
        case kFullScreen: {
            Rect desktop{0, 0, 0, 0};
            GetRegionBounds(GetGrayRgn(), &desktop);
            // Holds whether or not the desktop region already leaves out the menu bar: a region
            // from 0 with a bar of 22 gives 22, and a region from 22 stays there.
            desktop.top = short(std::max<int>(desktop.top, GetMBarHeight()));
            const Rect c = content_of(doc);
            auto* nav = button<LmvrNavigatorButton>(doc);
            // A missing button or control isn't taken as hidden, so the demand can't pass just
            // because nothing was found.
            const bool hidden = nav && nav->GetControl() && !IsControlVisible(nav->GetControl());
            check_say("  full screen: " + rect_text(c) + " over the desktop " + rect_text(desktop) +
                      "; buttons " + (hidden ? "hidden" : "shown"));
            need(w && w->IsFullScreen(), "full-screen mode");
            need(EqualRect(&c, &desktop), "the window over the desktop below the menu bar");
            need(hidden, "the buttons hidden");
            // The edit area is in window coordinates, so its right edge must equal the width of
            // the content. Framed, the window keeps some of that width for its own parts.
            need(doc->edit_area->GetBounds().right == c.right - c.left, "the edit area over the whole window");
            break;
        }
        case kFullPaint: {
            const int painted = painted_pixels(doc);
            check_say("  " + std::to_string(painted) + " sampled pixels painted");
            // There is no earlier count to compare with. This relies on no step before kFullPaint
            // having painted in the document.
            need(painted > 0, "the stroke painted");
            break;
        }
        case kFullHide:
        case kFullShow: {
            const std::vector<std::string> now = palette_arrangement();
            int shown = 0;
            for (const std::string& l : now) shown += l.ends_with(" shown");
            check_say("  " + std::to_string(shown) + " of " + std::to_string(now.size()) + " palettes shown");
            if (step == kFullHide) need(shown == 0, "every palette hidden");
            if (step == kFullShow) {
                for (const std::string& l : now)
                    if (std::find(gCheck->palettes_before.begin(), gCheck->palettes_before.end(), l) ==
                        gCheck->palettes_before.end())
                        check_say("  not as before: " + l);
                // Compares places, visibility and order together. The loop above only prints lines
                // that are new or changed; a palette missing from the list prints nothing but
                // still fails here.
                need(now == gCheck->palettes_before, "the palettes as they were");
                need(w && w->IsFullScreen(), "still full screen");
            }
            break;
        }
        case kFramed: {
            const Rect c = content_of(doc);
            auto* nav = button<LmvrNavigatorButton>(doc);
            const bool shown = nav && nav->GetControl() && IsControlVisible(nav->GetControl());
            check_say("  framed again: " + rect_text(c) + ", before " + rect_text(gCheck->framed) +
                      "; buttons " + (shown ? "shown" : "hidden"));
            need(w && !w->IsFullScreen(), "framed mode");
            need(EqualRect(&c, &gCheck->framed), "the window where it was");
            need(shown, "the buttons shown");
            break;
        }
        case kSecond: need(doc && doc != gCheck->first, "a second document"); break;
        case kShape: {
            canvas* a = gCheck->first;
            // The shape must stay the current layer, because kLayerDrag moves it and reads its
            // size from the same pointer.
            need(a->floating_picture && a->floating_picture->kind == kCruiserShape, "a shape layer in the first document");
            break;
        }
        case kLayerDrag: {
            canvas* b = gCheck->second;
            const OtherWindowOutline& o = last_other_window_outline();
            const int undo = count(b->undo_queue) - gCheck->undo_before;
            const int added = layers(b) - gCheck->layers_before;
            check_say("  outlines drawn in the second window: " + std::to_string(o.drawn - gCheck->outlines_before) +
                      ", the last " + std::to_string(o.frame.right - o.frame.left) + " x " +
                      std::to_string(o.frame.bottom - o.frame.top) + "; layers added there: " + std::to_string(added) +
                      ", undo steps: " + std::to_string(undo));
            // The count alone could have grown through another window, so the last outline must
            // also belong to the second one.
            need(o.drawn > gCheck->outlines_before && o.window == b->window, "the outline in the second window");
            // Both views at 100 %: the frame has the layer's own size (the shape's stroke included).
            const Rect& lb = gCheck->first->floating_picture ? gCheck->first->floating_picture->bounds : Rect{0, 0, 0, 0};
            // If the first document has no current layer the rectangle is empty and this prints 0
            // x 0, instead of reading through a null pointer.
            check_say("  the dragged layer is " + std::to_string(lb.right - lb.left) + " x " +
                      std::to_string(lb.bottom - lb.top));
            // Within the pixel that taking the size through the view's rounding and halving it
            // about the pointer may add.
            need(std::abs((o.frame.right - o.frame.left) - (lb.right - lb.left)) <= 1 &&
                     std::abs((o.frame.bottom - o.frame.top) - (lb.bottom - lb.top)) <= 1,
                 "the outline the layer's size");
            need(added == 1, "one layer copied into the second document");
            need(undo == 1, "one undo step");
            break;
        }
        case kPictureDrag: {
            canvas* b = gCheck->second;
            const int undo = count(b->undo_queue) - gCheck->undo_before;
            const int added = layers(b) - gCheck->layers_before;
            // The newest layer is the last in the ring. When the head's previous link is the head
            // itself there are no layers, and the result is null rather than the head taken for a
            // layer.
            cruiser* top = b->children.previous != &b->children ? cruiser::FromLink(b->children.previous) : nullptr;
            check_say("  the mixed drag answered " + std::to_string(gCheck->mixed_answer) + ", the picture drag " +
                      std::to_string(gCheck->picture_answer) + "; layers added to the second document: " +
                      std::to_string(added) + ", undo steps: " + std::to_string(undo) +
                      (top ? "; the new layer " + std::to_string(top->bounds.right - top->bounds.left) + " x " +
                                 std::to_string(top->bounds.bottom - top->bounds.top)
                           : ""));
            need(gCheck->mixed_answer == dragNotAcceptedErr, "the mixed drag refused");
            need(gCheck->picture_answer == noErr, "the picture drag taken");
            // Covers the refused drag as well, because the readings were taken before both drags.
            need(added == 1 && undo == 1, "one layer with one undo step");
            need(top && top->bounds.right - top->bounds.left == 60 && top->bounds.bottom - top->bounds.top == 40,
                 "the layer the picture's size");
            need(b->floating_picture == top, "the new layer current");
            // The orange picture shows in the grab about the drop point.
            if (grabbed) {
                const Point at = gCheck->dropped_at;
                const bool orange = check_near(screen.at(at.h, at.v), 0xF08C1E, 30);
                check_say(std::string("  the grab shows the picture at the drop point: ") + (orange ? "yes" : "no"));
                need(orange, "the dropped picture in the grab");
            }
            break;
        }
        case kDropFile: {
            // A new document is added at the end of the list. The last entry is used only if the
            // list has grown, as it would otherwise be a document that was there before.
            canvas* opened = buffers.size() > gCheck->documents_before ? buffers.back() : nullptr;
            check_say("  documents before the drop: " + std::to_string(gCheck->documents_before) + ", after: " +
                      std::to_string(buffers.size()) +
                      (opened ? "; the new one " + std::to_string(opened->width) + " x " + std::to_string(opened->height) : ""));
            need(opened && opened->width == 64 && opened->height == 48, "the dropped PNG opened");
            // Kept even when null, so that the next step fails on its own test.
            gCheck->file_opened = opened;
            break;
        }
        case kDropPicture: {
            canvas* opened = buffers.size() > gCheck->documents_before ? buffers.back() : nullptr;
            check_say(std::string("  the picture drop was ") + (gCheck->picture_taken ? "taken" : "refused") +
                      "; documents before it: " + std::to_string(gCheck->documents_before) + ", after: " +
                      std::to_string(buffers.size()) +
                      (opened ? "; the new one " + std::to_string(opened->width) + " x " + std::to_string(opened->height) +
                                    ", its middle " + check_hex(check_canvas_pixel(opened, 32, 24))
                              : ""));
            need(gCheck->picture_taken, "the picture drop taken");
            // Compared with the document from the file and not with a fixed colour, so whatever
            // opening does to the colours applies to both sides. It must also be another document,
            // or the test would compare the first one with itself.
            need(opened && opened != gCheck->file_opened && opened->width == 64 && opened->height == 48 &&
                     gCheck->file_opened &&
                     check_canvas_pixel(opened, 32, 24) == check_canvas_pixel(gCheck->file_opened, 32, 24),
                 "the dropped picture opened as the file did");
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "doc window buttons"); }

// The order of the functions is part of the meaning: the action, then the judgement, then the
// closing.
const CheckSteps kSteps{"doc-buttons", kSaid, kStepCount, run, unseen, finish};

// The event isn't looked at; a wait only marks a moment when the program is idle enough for the
// script to go on.
void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

// The object is static because the waits use it long after this function has returned. gCheck is
// set before check_begin, which registers the callback that reads it.
void start_doc_window_buttons_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False if the check was never started. The step count is asked for as well, so a run that stopped
// partway doesn't count as passed.
bool doc_window_buttons_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
