/*
 * Drives the transform tool through a chain of steps run from the main loop's wait observer. A
 * step injects input or runs a command and calls next; the following one reads the result from the
 * tool's outline, the layer's pixels or a screen grab. Two pixel sets tie the chain together:
 * original, which undo and Escape must bring back, and scaled, which the recording must reproduce
 * on the second document. Failures that leave nothing to go on with pass through stop, the rest
 * are noted by fail, and finish cleans up and sends the quit event.
 */
#include "tests/checks/TransformToolCheck.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/startup/AppleEventHandlers.h"
#include "tests/checks/CheckSupport.h"
#include "app/startup/MainLoop.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "platform/ae/AppleEvents.h"
#include "platform/core/Ticks.h"
#include "platform/events/KeyCodes.h"
#include "platform/files/Files.h"
#include "platform/resources/Resources.h"
#include "platform/system/Processes.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"
#include "tools/selector/ToolSelection.h"
#include "tools/selector/ToolSelector.h"
#include "tools/transform/TransformTool.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"
#include "window/frame/DocWindow.h"

using namespace Vexlo::Lumivar::Tools;

namespace {

constexpr UInt32 kSettleTicks = 20;
// A top byte of FF is fully transparent here, which is why painted_bounds takes a low top byte for
// paint.
constexpr UInt32 kClear = 0xFF000000u;
constexpr short kWidth = 400, kHeight = 300;

// The order is the order of the run. A step starts from what the one before left behind, so the
// names can mislead: kCommitted judges the undo, and kUndone sends Escape to a pending move.
enum Step {
    kNew, kPainted, kDrag, kSeen, kOpenedEdit, kCommitted, kUndone, kSecond, kArrowScale, kArrowRotate,
    kArrowsCancelled, kCancelled, kScale,
    kScaled, kPlayed, kAsk, kAsked, kZoomOut, kZoomDrag, kZoomSeen, kZoomCancelled, kDone
};

// Kept for the whole run and shared by the steps through gCheck.
struct Check {
    std::string folder;
    Step step = kNew;
    UInt32 since = 0;
    int waits = 0;
    bool passed = true;
    canvas* doc = nullptr;
    // The second document, onto which the recording is played; null until kScale makes it.
    canvas* copy = nullptr;
    // original is the layer after the two strokes, scaled the layer after the 50 % scale. Later
    // steps compare against them pixel for pixel.
    std::vector<UInt32> original, scaled;
    Rect bounds{0, 0, 0, 0};
    // The outline's corners before a drag or dialog, to measure the change against.
    CHandles::CNode from[4];
    std::unique_ptr<DialogAnswerer> answers;
    ResFileRefNum file = kResFileNotOpened;
    // The session's resource file from before the check, put back by close_script_file.
    short previousFile = -1;
    // Set only while recording, so finish knows whether a recording has to be ended.
    session_channel* recording = nullptr;
    short recorded = 0;
    int zoomPicks = 0;
    // Dark pixels on the screen before the zoomed-out drag, the measure for the two grabs after
    // it.
    size_t darkBefore = 0;
};
Check* gCheck = nullptr;

void (&say)(const std::string&) = check_say;
void fail(const std::string& why) {
    gCheck->passed = false;
    say("transform tool check: " + why);
}

// Goes from picture to window to global coordinates, so the result follows the view's zoom. The
// window's port must be current for the last conversion.
Point global_of(canvas* doc, double x, double y) {
    Point p{SInt16(std::lround(y)), SInt16(std::lround(x))}, w{0, 0};
    doc->edit_area->picture_point_to_window_point(&p, &w);
    SetPortWindowPort(doc->edit_area->GetWindow());
    LocalToGlobal(&w);
    return w;
}

// A press at one picture point, dragged in steps to another and released there.
void drag(canvas* doc, double x0, double y0, double x1, double y1) {
    constexpr int kSteps = 8;
    // Sends nine events, the first a press and the last a release. Each point is converted on its
    // own.
    for (int i = 0; i <= kSteps; ++i) {
        const Point g = global_of(doc, x0 + (x1 - x0) * i / kSteps, y0 + (y1 - y0) * i / kSteps);
        InjectMouse(i == 0 ? kEventMouseDown : i == kSteps ? kEventMouseUp : kEventMouseDragged, g.h, g.v);
    }
}

void key(UInt8 code, UInt32 character) {
    InjectKey(code, character, 0, true);
    InjectKey(code, character, 0, false);
}

// Whether a document's window takes clicks and activation.
bool window_enabled(canvas* doc) {
    auto* w = doc && doc->edit_area ? dynamic_cast<LmvrMacDocWindow*>(doc->edit_area->GetDocWindow()) : nullptr;
    // A document without such a window counts as enabled.
    return !w || w->IsEnabled();
}

// Null when the document is missing, has no floating picture or has one that is not a layer.
layer* layer_of(canvas* doc) { return doc ? dynamic_cast<layer*>(doc->floating_picture) : nullptr; }

std::vector<UInt32> pixels(canvas* doc) {
    // Always the full 400 x 300 values, so two results can be compared by index; they stay 0 if
    // there is no layer.
    std::vector<UInt32> out(size_t(kWidth) * kHeight, 0);
    if (layer* l = layer_of(doc))
        for (short y = 0; y < kHeight; ++y) RIP_pb_get(l->pd, y, 0, kWidth, out.data() + size_t(y) * kWidth);
    return out;
}

// The screen's dark pixels (the strokes' grey, not the white paper) over a document's picture.
size_t dark_on_screen(canvas* doc, const std::string& png) {
    ScreenPixels screen;
    // A failed grab reads as 0 dark pixels, which kZoomDrag treats as a failure when it is the
    // first count.
    if (!GrabScreen(&screen)) return 0;
    if (!png.empty()) WritePixelsPNG(screen, png);
    // The picture's two opposite corners on the screen, so the area counted shrinks with the zoom.
    // The loops clip it to the screen.
    const Point a = global_of(doc, 0, 0), b = global_of(doc, kWidth, kHeight);
    size_t n = 0;
    for (int y = std::max<int>(0, a.v); y < std::min<int>(screen.height, b.v); ++y)
        for (int x = std::max<int>(0, a.h); x < std::min<int>(screen.width, b.h); ++x) {
            const UInt32 v = screen.at(x, y);
            // A pixel is dark only if red, green and blue are each below 80 hex.
            n += ((v >> 16) & 0xFF) < 0x80 && ((v >> 8) & 0xFF) < 0x80 && (v & 0xFF) < 0x80;
        }
    return n;
}

// A transparent image layer over the whole picture, made current.
layer* add_layer(canvas* doc) {
    layer* l = make_picture_scrap(kHeight, kWidth, kClear);
    if (!l) return nullptr;
    // The layer starts at the picture's origin and has its size, so layer and picture coordinates
    // are the same.
    l->bounds = Rect{0, 0, kHeight, kWidth};
    l->opacity = 0xFFFF;
    l->layer_flags[kLayerOwnMaskUsed] = 1;
    doc->AppendChild(l);
    // layer_of finds the layer through this pointer, and the pixel reads depend on it.
    doc->floating_picture = l;
    return l;
}

CTransformTool* tool() { return CurrentTransformTool(); }

// 16.16 fixed point: 0x10000 is 100 % and 0x4000 is 25 %. A missing document or a scale of zero or
// less counts as 100 %.
Fixed doc_scale(canvas* doc) { return doc && doc->view_scale > 0 ? doc->view_scale : 0x10000; }

// Compares up to the end of the shorter list; extra elements are not counted.
size_t differing(const std::vector<UInt32>& a, const std::vector<UInt32>& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
}

// Opaque pixels of the layer, and their bounds.
Rect painted_bounds(const std::vector<UInt32>& p) {
    // Starts inside out. If nothing is painted, right stays 0 and left 400, which is how kPainted
    // recognises an empty layer.
    Rect r{kHeight, kWidth, 0, 0};
    for (short y = 0; y < kHeight; ++y)
        for (short x = 0; x < kWidth; ++x)
            if ((p[size_t(y) * kWidth + size_t(x)] >> 24) < 128) {
                r.top = std::min(r.top, y);
                r.left = std::min(r.left, x);
                // Right and bottom lie one past the last pixel: a lone pixel at x 10 gives left 10
                // and right 11.
                r.bottom = std::max<short>(r.bottom, short(y + 1));
                r.right = std::max<short>(r.right, short(x + 1));
            }
    return r;
}

std::string rect_text(const Rect& r) {
    char t[80];
    std::snprintf(t, sizeof t, "(%d, %d)-(%d, %d)", r.left, r.top, r.right, r.bottom);
    return t;
}

// The Edit menu's item that starts with the word.
std::string edit_item(const char* word) {
    MenuRef menu = FindMenuBarMenuByTitle("Edit");
    const UInt16 n = menu ? CountMenuItems(menu) : 0;
    for (UInt16 i = 1; i <= n; ++i) {
        Str255 text;
        GetMenuItemText(menu, i, text);
        // Menu text is a Pascal string, with its length in the first byte.
        const std::string s(reinterpret_cast<const char*>(text + 1), text[0]);
        if (s.rfind(word, 0) == 0) return s;
    }
    // Without a match the bare word is returned, and the later pick then has to succeed or fail
    // with that.
    return word;
}

// An empty item opens the menu and closes it again, which brings its items up to date.
void click_menu(const std::string& title, const std::string& item) {
    // The answer is arranged before the click, because the click is what opens the menu.
    if (item.empty())
        gCheck->answers->Cancel(AskKind::MenuPick);
    else
        gCheck->answers->PickMenuItem(title, {item});
    Rect bounds{};
    MenuRef menu = FindMenuBarMenuByTitle(title);
    if (!menu || !GetMenuTitleBounds(menu, &bounds)) {
        fail("no menu \"" + title + "\" in the menu bar");
        return;
    }
    // Two pixels inside the title's left edge, at half its height.
    const short h = short(bounds.left + 2), v = short((bounds.top + bounds.bottom) / 2);
    InjectMouse(kEventMouseDown, h, v);
    InjectMouse(kEventMouseUp, h, v);
}

// The recording is kept in a resource file of the check's folder.
bool open_script_file() {
    const std::string path = gCheck->folder + "/Recorded.rsrc";
    std::error_code ec;
    // Removes what an earlier run left, so the recording starts in a new file.
    std::filesystem::remove(path, ec);
    FSSpec spec{};
    std::snprintf(spec.parentPath, sizeof spec.parentPath, "%s", gCheck->folder.c_str());
    // The name is a Pascal string too: a length byte of 13, then the characters.
    spec.name[0] = UInt8(std::strlen("Recorded.rsrc"));
    std::memcpy(spec.name + 1, "Recorded.rsrc", spec.name[0]);
    FSRef ref;
    if (FSpCreateResFile(&spec, 'DED1', 'RSRC', 0) != noErr ||
        FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr)
        return false;
    gCheck->file = FSOpenResFile(&ref, fsRdWrPerm);
    if (gCheck->file == kResFileNotOpened) return false;
    // Remembered before the session is pointed at the new file, so that it can be put back.
    gCheck->previousFile = GetSessionRsrcid();
    SetSessionRsrcid(gCheck->file);
    return true;
}

void close_script_file() {
    if (gCheck->file == kResFileNotOpened) return;
    // The session is turned back to its old file before this one closes, so it never refers to a
    // closed file. A second call returns at once, which finish relies on.
    SetSessionRsrcid(gCheck->previousFile);
    CloseResFile(gCheck->file);
    gCheck->file = kResFileNotOpened;
}

// Plays the recording's "transform" tokens as a script plays them; how many played.
int play_recording(short id) {
    session_channel* in = session_init(0, id, 1, nullptr);
    if (!in) return 0;
    int played = 0;
    token_header h{};
    // Reads the 8-byte header of one token after another; a nonzero result ends the loop.
    while (!session_get_bytes(in, reinterpret_cast<char*>(&h), 8, kElementHeader)) {
        // proc_transform gets the channel and takes the token's body from it. Other tokens are
        // skipped by hand: the length includes the header, so one of length 20 has 12 more bytes
        // to pass over.
        if (h.token == kTransformToken) {
            if (!proc_transform(kScriptPlay, in, &h, nullptr, false)) break;
            ++played;
        } else if (h.length > 8 && session_get_bytes(in, nullptr, short(h.length - 8), kElementBytes)) {
            break;
        }
    }
    session_term(in);
    session_free(in);
    return played;
}

void finish() {
    SetMainLoopWaitObserver(nullptr);
    // Still set if a step stopped in the middle of recording. It is ended before the script file
    // is closed.
    if (gCheck->recording) {
        token_end(gCheck->recording);
        session_free(gCheck->recording);
        gCheck->recording = nullptr;
    }
    close_script_file();
    // Either may be null when the check stops early. Cleared flags keep the documents from
    // counting as changed at the quit.
    for (canvas* d : {gCheck->doc, gCheck->copy})
        if (d) d->changed = false;
    // Questions that went wrong are added before the verdict is spoken, as they can still turn it
    // to failed.
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) fail("question: " + f);
    gCheck->answers.reset();
    say(gCheck->passed ? "transform tool check passed." : "transform tool check failed.");
    gCheck->step = kDone;
    ProcessSerialNumber self;
    GetCurrentProcess(&self);
    SendAppleEvent(kCoreEventClass, kAEQuitApplication, self, typeNull, nullptr, 0);
}

void next(Step s) {
    gCheck->step = s;
    gCheck->since = TickCount();
    gCheck->waits = 0;
}

// Returns nothing, so a step can write "return stop(...)" to give up in one statement.
void stop(const std::string& why) {
    fail(why);
    finish();
}

void at_wait(const EventRecord&) {
    Check& c = *gCheck;
    ++c.waits;
    // A step runs only after 20 ticks and ten passes of the loop since next, so input injected
    // earlier has had time to be handled.
    if (TickCount() - c.since < kSettleTicks || c.waits < 10) return;
    canvas* doc = c.doc;
    switch (c.step) {
        case kNew: {
            c.answers = std::make_unique<DialogAnswerer>();
            if (!new_file(kWidth, kHeight, 72.0, 0, 0, 0, 0xFFFFFF, 0, nullptr) || !canvas::main_buffer ||
                !canvas::main_buffer->edit_area || !add_layer(canvas::main_buffer))
                return stop("no document window with a layer could be made");
            c.doc = doc = canvas::main_buffer;
            // The strokes below are painted with tool 1; later steps also go back to it to leave
            // the transform tool.
            set_tool(1);
            drag(doc, 120, 110, 280, 120);
            // Runs from (130, 190) to (260, 170), so its middle is (195, 180), the point kDrag
            // looks for on the screen.
            drag(doc, 130, 190, 260, 170);
            say("made a document of 400 x 300 with a layer and painted two strokes into it");
            next(kPainted);
            return;
        }
        case kPainted: {
            c.original = pixels(doc);
            c.bounds = painted_bounds(c.original);
            if (c.bounds.right <= c.bounds.left) return stop("the strokes painted nothing");
            set_tool(kTransformTool);
            CTransformTool* t = tool();
            // The tool can be current and still have nothing to transform, so both are tested.
            if (!t || !t->IsValidTarget()) return stop("the transform tool did not become current on the layer");
            const CHandles& h = t->getHandles();
            say("the transform tool is current; its outline is " +
                rect_text(Rect{short(h.corners[0].y), short(h.corners[0].x), short(h.corners[2].y),
                               short(h.corners[2].x)}) +
                " around the strokes " + rect_text(c.bounds));
            // Copied by value: h refers to the tool's own handles, and the drag below changes
            // them.
            for (int i = 0; i < 4; ++i) c.from[i] = h.corners[i];
            // Corner 2, the bottom right, dragged outwards.
            drag(doc, h.corners[2].x, h.corners[2].y, h.corners[2].x + 60, h.corners[2].y + 40);
            next(kDrag);
            return;
        }
        case kDrag: {
            CTransformTool* t = tool();
            if (!t || !t->isDirty()) return stop("the corner drag left nothing pending");
            ScreenPixels screen;
            if (!GrabScreen(&screen)) return stop("the screen could not be grabbed");
            const std::string png = c.folder + "/preview.png";
            WritePixelsPNG(screen, png);
            const CHandles& h = t->getHandles();
            const Point corner = global_of(doc, h.corners[2].x, h.corners[2].y);
            // Where a picture point of the strokes' layer shows now: the outline was scaled
            // about its corner 0.
            auto moved = [&](double x, double y) {
                // If the outline was 200 wide and is now 260, sx is 1.3, and a point 50 right of
                // corner 0 shows 65 right of it.
                const double sx = (h.corners[2].x - h.corners[0].x) / (c.from[2].x - c.from[0].x);
                const double sy = (h.corners[2].y - h.corners[0].y) / (c.from[2].y - c.from[0].y);
                return global_of(doc, h.corners[0].x + (x - c.from[0].x) * sx,
                                 h.corners[0].y + (y - c.from[0].y) * sy);
            };
            // A point off the screen reads as white, so a stroke or handle that cannot be seen
            // fails the test below.
            auto seen = [&](Point g) {
                return g.h >= 0 && g.v >= 0 && g.h < screen.width && g.v < screen.height
                           ? screen.at(g.h, g.v) & 0xFFFFFF
                           : 0xFFFFFFu;
            };
            // On the second stroke, and halfway between the two strokes.
            const UInt32 stroke = seen(moved(195, 180)), gap = seen(moved(200, 150));
            const UInt32 handle = seen(corner);
            char line[300];
            std::snprintf(line, sizeof line,
                          "a corner drag is pending: the screen shows the scaled stroke as %06X, the "
                          "paper between the strokes as %06X and the dragged corner's handle as %06X "
                          "(%s)",
                          unsigned(stroke), unsigned(gap), unsigned(handle), png.c_str());
            say(line);
            // Both halves matter: the stroke must have arrived at its scaled place, and the paper
            // between the strokes must still be bare.
            if (stroke == 0xFFFFFF || gap != 0xFFFFFF) fail("the preview does not show the scaled strokes");
            if (handle == 0xFFFFFF) fail("no handle drawn over the preview");
            key(kVK_Return, '\r');
            next(kSeen);
            return;
        }
        case kSeen: {
            // While the transform is pending the step is left without calling next, so it runs
            // again on the next wait. It gives up once 200 waits have passed.
            if (CToolSelector::CurrentTool() == kTransformTool && tool() && tool()->isDirty()) {
                if (c.waits < 200) return;
                return stop("Enter did not commit the transform");
            }
            const std::vector<UInt32> now = pixels(doc);
            const Rect b = painted_bounds(now);
            say("Enter committed: the layer's paint now covers " + rect_text(b) + ", tool " +
                std::to_string(CToolSelector::CurrentTool()) + " is current");
            // The corner was dragged by 60 and 40, but the strokes need not fill the outline, so
            // growth of more than 20 and 10 is enough.
            if (b.bottom <= c.bounds.bottom + 10 || b.right <= c.bounds.right + 20)
                fail("the layer does not hold the scaled strokes");
            // Opening and closing the menu refreshes its Undo item, whose full text the next step
            // reads.
            click_menu("Edit", "");
            next(kOpenedEdit);
            return;
        }
        case kOpenedEdit: {
            // The item's text may go on after the word, and the pick needs it whole.
            const std::string item = edit_item("Undo");
            say("the Edit menu reads \"" + item + "\"");
            click_menu("Edit", item);
            next(kCommitted);
            return;
        }
        case kCommitted: {
            // Undo is given up to 200 waits; the result must match in each pixel, with no
            // tolerance.
            const size_t d = differing(pixels(doc), c.original);
            if (d != 0) {
                if (c.waits < 200) return;
                return stop("Edit > Undo left " + std::to_string(d) + " pixels changed");
            }
            say("Edit > Undo restored the layer pixel for pixel");
            set_tool(kTransformTool);
            CTransformTool* t = tool();
            if (!t) return stop("the transform tool did not come back");
            // A move from inside the outline, then Escape.
            drag(doc, (t->getHandles().corners[0].x + t->getHandles().corners[2].x) / 2 + 10,
                 (t->getHandles().corners[0].y + t->getHandles().corners[2].y) / 2 + 10, 60, 50);
            next(kUndone);
            return;
        }
        case kUndone: {
            CTransformTool* t = tool();
            if (!t || !t->isDirty()) return stop("the move drag left nothing pending");
            key(kVK_Escape, 0x1B);
            next(kSecond);
            return;
        }
        case kSecond: {
            CTransformTool* t = tool();
            if (t && t->isDirty()) {
                if (c.waits < 200) return;
                return stop("Escape did not cancel the transform");
            }
            // Changed only now that nothing is pending, because switching earlier would bring up
            // the question tested in kAsk.
            set_tool(1);
            const size_t d = differing(pixels(doc), c.original);
            say("a second drag cancelled with Escape left " + std::to_string(d) + " pixels changed");
            if (d != 0) fail("the cancelled transform changed the document");
            next(kArrowScale);
            return;
        }
        // Both steps share this code. Rotate works on the scale that is still pending, so a single
        // Escape after it has to drop both.
        case kArrowScale:
        case kArrowRotate: {
            // The dialog's field stepped by the arrow keys alone, then OK by Return.
            if (c.step == kArrowScale) set_tool(kTransformTool);
            CTransformTool* t = tool();
            if (!t) return stop("the transform tool is not current for the dialogs' arrows");
            // h follows the tool, so after the dialog it holds the new outline while c.from keeps
            // the old one.
            const CHandles& h = t->getHandles();
            for (int i = 0; i < 4; ++i) c.from[i] = h.corners[i];
            const bool scale = c.step == kArrowScale;
            const UInt8 code = scale ? kVK_UpArrow : kVK_DownArrow;
            const UInt32 character = scale ? kUpArrowCharCode : kDownArrowCharCode;
            // The keys are injected before the command opens its dialog and wait there for it.
            // Return comes last and closes it.
            for (int i = 0; i < (scale ? 2 : 3); ++i) key(code, character);
            key(kVK_Return, '\r');
            // Compared after the command: if the count has not grown, no dialog came up.
            const size_t asked = c.answers->asked().size();
            c.answers->AnswerByInput();
            execute_command(scale ? "MenuOrientation|ScaleDlg" : "MenuOrientation|RotateDlg", CMDParams(0, 0, true));
            if (c.answers->asked().size() == asked) return stop("no numeric dialog was opened");
            const CHandles::CNode centre = h.GetActualCenter();
            if (scale) {
                // Two steps up: 100.2 % about the centre, the constrained height following.
                const double w0 = c.from[1].x - c.from[0].x, w1 = h.corners[1].x - h.corners[0].x;
                // Corners 0 and 1 span the width, 0 and 3 the height. Plain differences will do,
                // as the outline is not yet rotated in this step.
                const double h0 = c.from[3].y - c.from[0].y, h1 = h.corners[3].y - h.corners[0].y;
                char text[160];
                std::snprintf(text, sizeof text,
                              "two Up arrows and Return in the Scale dialog scaled the outline from %.2f x %.2f to %.2f x %.2f",
                              w0, h0, w1, h1);
                say(text);
                // One arrow step is 0.1 %, so a width of 160 must become 160.32. The margin of
                // 0.01 is well below that change.
                if (std::fabs(w1 - w0 * 1.002) > 0.01 || std::fabs(h1 - h0 * 1.002) > 0.01)
                    fail("the arrows did not step the scale to 100.2 %");
            } else {
                // Three steps down: −0.3 degrees, anticlockwise on screen.
                const double a0 = std::atan2(c.from[0].y - centre.y, c.from[0].x - centre.x);
                const double a1 = std::atan2(h.corners[0].y - centre.y, h.corners[0].x - centre.x);
                // y grows downwards, so a negative turn is anticlockwise. For an outline of 160 x
                // 80 corner 0 lies at about -153 degrees, far enough from the jump at 180 for a
                // plain difference.
                const double degrees = (a1 - a0) * 180 / 3.14159265358979323846;
                char text[120];
                std::snprintf(text, sizeof text,
                              "three Down arrows and Return in the Rotate dialog turned the outline by %.2f degrees", degrees);
                say(text);
                if (std::fabs(degrees + 0.3) > 0.01) fail("the arrows did not step the angle to -0.3 degrees");
            }
            if (!t->isDirty()) fail("the dialog left nothing pending");
            // Only after Rotate; after Scale the transform stays pending for the next step.
            if (!scale) key(kVK_Escape, 0x1B);
            next(scale ? kArrowRotate : kArrowsCancelled);
            return;
        }
        case kArrowsCancelled: {
            CTransformTool* t = tool();
            if (t && t->isDirty()) {
                if (c.waits < 200) return;
                return stop("Escape did not cancel the dialogs' transform");
            }
            set_tool(1);
            // The cancelled scale and rotation must leave the layer as it was, since the recorded
            // scale in the next step starts from it.
            const size_t d = differing(pixels(doc), c.original);
            say("Escape cancelled the dialogs' transform, leaving " + std::to_string(d) + " pixels changed");
            if (d != 0) fail("the cancelled dialogs' transform changed the document");
            next(kCancelled);
            return;
        }
        case kCancelled: {
            // Comes before token_start, so the session already points at the check's own file when
            // the recording begins.
            if (!open_script_file()) return stop("no script file for the recording");
            c.recording = token_start(0, 1);
            if (!c.recording) return stop("no recording could be started");
            c.recording->flags |= kChannelReceivesBroadcast;
            // A length of 8 is a header without a body, so play_recording reads past this token
            // without skipping more.
            token_writer{c.recording}.header(kScriptVersionToken, 8);
            // Puts 50 into item 3 of the dialog. Like the arrow keys, the answer is ready before
            // the command runs.
            c.answers->Then(TypedAnswer({{3, "50"}}, 1, {3}));
            execute_command("MenuOrientation|ScaleDlg", CMDParams(0, 0, true));
            CTransformTool* t = tool();
            if (!t || !t->isDirty()) return stop("the scale dialog left nothing pending");
            key(kVK_Return, '\r');
            next(kScale);
            return;
        }
        case kScale: {
            if (tool() && tool()->isDirty()) {
                if (c.waits < 200) return;
                return stop("Enter did not commit the scale");
            }
            // Ended only after the transform is committed, so that the commit falls inside the
            // recording.
            token_end(c.recording);
            // Taken before the channel is freed; play_recording later opens the recording by this
            // number.
            c.recorded = c.recording->first_id;
            session_free(c.recording);
            c.recording = nullptr;
            set_tool(1);
            c.scaled = pixels(doc);
            const Rect b = painted_bounds(c.scaled);
            say("a 50 % scale through the numeric dialog covers " + rect_text(b));
            const int w0 = c.bounds.right - c.bounds.left, w1 = b.right - b.left;
            // Half the strokes' width, give or take 3 pixels for soft edges: from 165 the result
            // may be 79 to 85 wide.
            if (w1 < w0 / 2 - 3 || w1 > w0 / 2 + 3) fail("the scale is not 50 %");
            // The fresh copy: a document of the same strokes.
            if (!new_file(kWidth, kHeight, 72.0, 0, 0, 0, 0xFFFFFF, 0, nullptr) || !canvas::main_buffer ||
                canvas::main_buffer == doc || !add_layer(canvas::main_buffer))
                return stop("no fresh copy could be made");
            // The check above made sure this is a second document and not the first one again.
            c.copy = canvas::main_buffer;
            // The original strokes are copied in row by row, so the recording starts from the same
            // pixels as the dialog's scale did.
            layer* l = layer_of(c.copy);
            for (short y = 0; y < kHeight; ++y)
                RIP_pb_put(l->pd, y, 0, kWidth, c.original.data() + size_t(y) * kWidth);
            next(kScaled);
            return;
        }
        case kScaled: {
            // The tool is made current on the copy before the tokens are played to it.
            set_tool(kTransformTool);
            if (!tool()) return stop("the transform tool is not current on the fresh copy");
            const int played = play_recording(c.recorded);
            set_tool(1);
            const size_t d = differing(pixels(c.copy), c.scaled);
            say("the recording played " + std::to_string(played) +
                " transform on a fresh copy; it differs from the scaled layer in " + std::to_string(d) +
                " pixels");
            // Exactly one transform must have been recorded, and it must give the very pixels the
            // dialog gave.
            if (played != 1 || d != 0) fail("the played recording did not give the same pixels");
            close_script_file();
            next(kPlayed);
            return;
        }
        case kPlayed: {
            set_tool(kTransformTool);
            CTransformTool* t = tool();
            if (!t) return stop("no transform tool for the last drag");
            drag(c.copy, (t->getHandles().corners[0].x + t->getHandles().corners[2].x) / 2 + 10,
                 (t->getHandles().corners[0].y + t->getHandles().corners[2].y) / 2 + 10, 200, 200);
            next(kAsk);
            return;
        }
        case kAsk: {
            if (!tool() || !tool()->isDirty()) return stop("the last drag left nothing pending");
            // Only the other window may be closed off; the one being transformed has to keep
            // taking input.
            const bool disabled = !window_enabled(doc) && window_enabled(c.copy);
            say(std::string("while it is pending the other document's window is ") +
                (disabled ? "disabled" : "not disabled"));
            if (!disabled) fail("the other document window stays enabled while a transform is pending");
            const size_t before = c.answers->asked().size();
            // Arranged before set_tool, which is the call that raises the question.
            c.answers->PressButton(AskKind::Alert, 2);  // cancel: the tool stays
            set_tool(1);
            const bool asked = c.answers->asked().size() > before;
            // After Cancel the switch must not have happened and the drag must still be pending.
            const bool stayed = CToolSelector::CurrentTool() == kTransformTool && tool() && tool()->isDirty();
            c.answers->PressButton(AskKind::Alert, 3);  // don't commit
            set_tool(1);
            const bool left = CToolSelector::CurrentTool() == 1;
            // Compared with scaled, because the played recording left the copy in that state.
            const size_t d = differing(pixels(c.copy), c.scaled);
            say(std::string("switching tools while pending ") + (asked ? "asks" : "does not ask") +
                "; Cancel " + (stayed ? "keeps the transform" : "lost it") + ", Don't Commit " +
                (left ? "switches" : "does not switch") + " and leaves " + std::to_string(d) +
                " pixels changed");
            if (!asked || !stayed || !left || d != 0) fail("ending the tool while pending went wrong");
            // Once the tool has let go, the first document's window has to be enabled again.
            if (!window_enabled(doc)) fail("the other document window stays disabled");
            next(kAsked);
            return;
        }
        case kAsked:
            // Zoomed out, the preview is drawn at the view's scale.
            if (doc_scale(c.copy) > 0x4000 && c.zoomPicks < 8) {
                ++c.zoomPicks;
                if (!check_pick_menu(c.answers, "Window", std::vector<std::string>{"Zoom Out"})) return stop("no Window > Zoom Out");
                // Going to the same step again restarts the settling time, so the view is redrawn
                // before the next pick.
                next(kAsked);
                return;
            }
            next(kZoomOut);
            return;
        case kZoomOut: {
            say("Window > Zoom Out " + std::to_string(c.zoomPicks) + " times shows the copy at " +
                std::to_string(doc_scale(c.copy) * 100.0 / 65536.0).substr(0, 5) + " %");
            // The grabs below are judged at exactly 25 %, so another scale ends the check.
            if (doc_scale(c.copy) != 0x4000) return stop("the view is not at 25 %");
            set_tool(kTransformTool);
            CTransformTool* t = tool();
            if (!t || !t->IsValidTarget()) return stop("the transform tool did not become current on the copy");
            c.darkBefore = dark_on_screen(c.copy, c.folder + "/zoomed.png");
            const CHandles& h = t->getHandles();
            // 120 and 90 are picture pixels; at 25 % the mouse moves about 30 and 22 pixels on the
            // screen.
            drag(c.copy, h.corners[2].x, h.corners[2].y, h.corners[2].x + 120, h.corners[2].y + 90);
            next(kZoomDrag);
            return;
        }
        case kZoomDrag: {
            if (!tool() || !tool()->isDirty()) return stop("the zoomed-out corner drag left nothing pending");
            const size_t during = dark_on_screen(c.copy, c.folder + "/zoomed-preview.png");
            char line[200];
            std::snprintf(line, sizeof line,
                          "at 25 %% a corner drag shows the strokes enlarged: %zu dark pixels on the "
                          "screen, %zu before the drag",
                          during, c.darkBefore);
            say(line);
            // An outline of 160 x 80 grown by 120 and 90 has about 3.7 times the area, so twice
            // the dark pixels is a cautious bound. A count of 0 before the drag would make the
            // comparison meaningless.
            if (c.darkBefore == 0 || during < 2 * c.darkBefore)
                fail("the zoomed-out preview does not show the enlarged strokes");
            key(kVK_Escape, 0x1B);
            next(kZoomSeen);
            return;
        }
        case kZoomSeen: {
            if (tool() && tool()->isDirty()) {
                if (c.waits < 200) return;
                return stop("Escape did not cancel the zoomed-out transform");
            }
            // Without the tool's handles over them, the strokes show as before the drag.
            set_tool(1);
            next(kZoomCancelled);
            return;
        }
        case kZoomCancelled: {
            const size_t after = dark_on_screen(c.copy, c.folder + "/zoomed-cancelled.png");
            const size_t d = differing(pixels(c.copy), c.scaled);
            say("Escape cancelled it: " + std::to_string(after) + " dark pixels on the screen, " +
                std::to_string(d) + " pixels of the layer changed");
            // The layer must match exactly, but the screen only roughly: with 400 dark pixels
            // before, 200 to 500 are accepted, since the handles are no longer drawn over the
            // strokes.
            if (d != 0 || after > c.darkBefore + c.darkBefore / 4 || after < c.darkBefore / 2)
                fail("the cancelled zoomed-out transform left the screen or the layer changed");
            finish();
            return;
        }
        case kDone:
            return;
    }
}

}  // namespace

void start_transform_tool_check(const std::string& folder) {
    // Static, because at_wait keeps using it from the main loop after this returns.
    static Check check;
    check.folder = folder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    gCheck = &check;
    check.since = TickCount();
    SetMainLoopWaitObserver(at_wait);
}

bool transform_tool_check_started() { return gCheck != nullptr; }
// A check that has not reached kDone is not passed, even if nothing has failed so far.
bool transform_tool_check_passed() { return gCheck && gCheck->passed && gCheck->step == kDone; }
