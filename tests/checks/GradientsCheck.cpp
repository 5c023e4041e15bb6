/*
 * Drives the gradient controls of the running program with injected input and compares the screen,
 * the canvas and the gradient globals with fixed expectations. start_gradients_check hands at_wait
 * to check_begin, and at_wait passes the table kSteps to check_steps_wait; there run acts for a
 * step and unseen tells what that step failed to show. The steps build on one another: the
 * gradient picked is the one the bucket fills with, and the type and order set by clicks are
 * looked for again after the playback. What must last from one wait to the next sits in the Check
 * behind gCheck.
 */
#include "tests/checks/GradientsCheck.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/contents/ContentsManager.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "editing/fill/FillState.h"
#include "materials/GradSelector.h"
#include "materials/Gradient.h"
#include "materials/GradientLibrary.h"
#include "materials/GradientScripts.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/ScoreCards.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "scripts/sessions/RecordingSession.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"
#include "tools/selector/ToolSelector.h"
#include "window/objects/WindowObjects.h"

namespace {

// The order here is the order of the steps, and the values index kSaid, so a new step needs its
// sentence at the same place there. A sentence left out at the end would leave a null pointer in
// the table without a compile error.
enum {
    kNew,
    kShow,
    kRecord,
    kOpenList,
    kPick,
    kFill,
    kRing,
    kType,
    kOrder,
    kSelectAll,
    kCapture,
    kPlayBack,
    kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "Window > Library Panels > Show Gradients showed the Gradients section with the shipped gradients",
    "a copy of the library is current and a self-contained recording runs",
    "a click on the selector opened its list",
    "a click on \"Ocean\" made it the current gradient; the square and strip show it",
    "the paint bucket filled the document with the gradient",
    "a drag around the ring turned the angle to 90 degrees",
    "a click on Radial made the gradient radial",
    "a click on Reverse reversed its order",
    "Select > All selected the document",
    "Capture Gradient, its name answered, added a gradient and its icon",
    "the recording played back after the library was removed recreated it with its gradients",
};

constexpr short kGradients = 4;
// Object ids inside the section; kShow requires an object for each of the six before later steps
// aim clicks at them.
constexpr short kRingId = 2, kSquareId = 3, kSelectorId = 4, kStripId = 6, kRadialId = 10, kReverseId = 15;
constexpr const char* kCopyName = "Check Gradients";
constexpr const char* kCaptured = "Check Capture";
// The two ends of "Ocean" as colours without a top byte. The strip on the screen is held to them
// with a slack of 24, the filled canvas with 40.
constexpr UInt32 kOceanFirst = 0x00001840, kOceanLast = 0x00A0E8F0;

struct Check : CheckProgress {
    CheckRecording recording;
    // The square's screen pixels from before the click on "Ocean", kept by run so that unseen can
    // tell that the square changed.
    std::vector<UInt32> square_before;
    // Full path of the library copy: written in kRecord, removed in kPlayBack and looked for again
    // after the playback.
    std::string copy;
    int played = 0;
};
// The step functions are plain functions without a context argument, so they reach their state
// through this pointer. It is null until the check starts.
Check* gCheck = nullptr;

// Turns a Pascal string, a length byte followed by that many characters, into a std::string; null
// gives an empty one.
std::string text_of(ConstStringPtr p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

// Looks the object up afresh on each call, so a rectangle is not kept across a change of the
// section. A missing object gives an empty rectangle at the origin, which callers do not tell
// apart.
Rect object_rect(short id) {
    palette_obj* o = check_section_object(kGradients, id);
    return o ? o->rect : Rect{0, 0, 0, 0};
}

// The offsets count from the object's middle: left 10, right 50 and dh 4 give 34 across. The
// reveal comes before the conversion, because the point has to hold for where the object stands
// once it is shown.
Point object_point(short id, short dh = 0, short dv = 0) {
    const Rect r = object_rect(id);
    check_reveal(kGradients, r);
    return check_section_point(kGradients, short((r.left + r.right) / 2 + dh), short((r.top + r.bottom) / 2 + dv));
}

// Press and release at one point with no drag event between them, for the list cell and the
// document.
void click(Point p) {
    InjectMouse(kEventMouseDown, p.h, p.v);
    InjectMouse(kEventMouseUp, p.h, p.v);
}


std::vector<UInt32> screen_rect(const ScreenPixels& screen, short id) { return check_section_screen(screen, kGradients, id); }

bool gradient_tokens(short token) {
    return token == kGradationToken || token == kGradationBodyToken || token == kGradationOptionsToken;
}

// Starts a step and leaves the judging to unseen. What unseen needs from before the action must be
// stored in the Check here, as the action changes it.
void run(canvas* doc, int step) {
    auto& c = *gCheck;
    switch (step) {
        case kNew: check_pick_menu(c.answers, "File", std::string("New...")); break;
        case kShow: {
            score_card_object* s = check_section(kGradients);
            // Works from whatever state the section is in: absent or hidden it is shown from the
            // menu, collapsed it is opened by its triangle, and already open it is left alone.
            if (!s || !score_card_visible(s)) check_pick_menu(c.answers, "Window", std::vector<std::string>{"Library Panels", "Show Gradients"});
            else if (s->closed) check_click(check_section_centre(kGradients, s->triangle_rect()));
            break;
        }
        case kRecord: {
            // A copy of the library the recording names, removed before it plays back.
            c.copy = ContentsManager::GetInstance().GetUserFolder() + "/" + kCopyName;
            std::error_code e;
            // The current library is the source, so this has to come before open_ramp_file makes
            // the copy current. With the error_code argument a failed copy is not thrown as a
            // filesystem error.
            std::filesystem::copy_file(GetRampFilePath(), c.copy, std::filesystem::copy_options::overwrite_existing, e);
            if (open_ramp_file(c.copy)) update_grad_selector();
            // Set before the recording starts and cleared in kPlayBack after it has ended, so the
            // whole recording is made in this mode.
            script_fully_self_contained = true;
            if (!check_start_recording(c.recording, c.folder)) c.passed = false;
            break;
        }
        case kOpenList: check_click(object_point(kSelectorId)); break;
        case kPick: {
            ScreenPixels before;
            // Taken before the click, while the square still shows the former gradient.
            if (GrabScreen(&before)) c.square_before = screen_rect(before, kSquareId);
            CGradSelector* s = CGradSelector::getInstance();
            // The leading 5 is the Pascal length byte and has to match the letters that follow.
            Str255 ocean = {5, 'O', 'c', 'e', 'a', 'n'};
            Point at{0, 0};
            if (!s || !check_list_cell_point(s, s->GetIndexByKey(ocean), at)) {
                check_say("gradients check: the list shows no cell for \"Ocean\"");
                c.passed = false;
                break;
            }
            click(at);
            break;
        }
        case kFill: {
            execute_command("Toolbox|Paint_Bucket", CMDParams(0, 0, true));
            click(check_global_point(doc, doc->width / 2, doc->height / 2));
            break;
        }
        case kRing: {
            // A ring 60 pixels wide gives half 30, so the drag runs from 26 right of the middle to
            // 26 above it, 4 pixels inside the edge at both ends.
            const Rect r = object_rect(kRingId);
            const short half = short((r.right - r.left) / 2);
            // C++ leaves open which of the two object_point calls below runs first; with the ring
            // already revealed, both work from the same position.
            check_reveal(kGradients, r);
            check_drag(object_point(kRingId, short(half - 4), 0), object_point(kRingId, 0, short(4 - half)));
            break;
        }
        case kType: check_click(object_point(kRadialId)); break;
        case kOrder: check_click(object_point(kReverseId)); break;
        case kSelectAll: check_pick_menu(c.answers, "Select", std::string("All")); break;
        case kCapture:
            // The answer must be waiting before the command puts up its dialog. A new answerer
            // takes the place of the one the menu steps used.
            c.answers = std::make_unique<DialogAnswerer>();
            c.answers->Then(TypedAnswer({{3, kCaptured}}, 1));
            execute_command("MenuGradientsPal|Capture_Gradient", CMDParams(0, 0, true));
            break;
        case kPlayBack: {
            // The recording has to be closed before it can be played, and the library it names
            // must be gone by then, so that finding the file afterwards shows that the playback
            // made it.
            check_end_recording(c.recording, false);
            script_fully_self_contained = false;
            // The library the recording names goes; the default one is current meanwhile.
            ramp_library_default_proc();
            std::error_code e;
            std::filesystem::remove(c.copy, e);
            c.played = 0;
            // The callback adds 1 for a token that played and 0 for one that did not, hence the
            // reset just before.
            check_play_recording(c.recording, gradient_tokens, [](short, bool played) { gCheck->played += played; });
            break;
        }
        default: break;
    }
}

// Grabs the screen first, so that the saved picture and the pixel tests show the same moment.
// Every step is also held to the grab itself and to the failures the answerer noted.
std::string unseen(canvas* doc, int step, const std::string& png) {
    auto& c = *gCheck;
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    // A failed need does not leave the function, so the later conditions of a step are still
    // evaluated and must guard their own pointers and sizes.
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    need(grabbed, "no screen grab");
    if (c.answers)
        for (const std::string& f : c.answers->failures()) need(false, f);
    CGradSelector* s = CGradSelector::getInstance();
    // global_ramp is a pointer to a pointer, and both levels are tested. With no gradient r is
    // null, which is why the conditions below begin with it.
    const RampRecord* r = global_ramp && *global_ramp ? reinterpret_cast<const RampRecord*>(*global_ramp) : nullptr;
    switch (step) {
        case kShow: {
            score_card_object* card = check_section(kGradients);
            need(card && score_card_visible(card) && !card->closed, "the Gradients section open");
            std::string names;
            // Without a selector the loop does not run, the list stays empty and the comparison
            // below fails. That comparison also fixes the order of the names.
            for (unsigned long i = 0; s && i < s->GetCellCount(); ++i) names += (i ? ", " : "") + text_of(s->GetKey(i));
            check_say("  the selector lists " + names);
            need(names == "Sunset, Ocean, Earth Tones, Spectrum, Charcoal to Paper, Spiral Flame",
                 "the shipped gradients in the selector");
            for (short id : {kRingId, kSquareId, kSelectorId, kStripId, kRadialId, kReverseId})
                need(check_section_object(kGradients, id) != nullptr, "object " + std::to_string(id));
            break;
        }
        case kRecord: need(text_of(GetRampFileName()) == kCopyName, "the copy current"); break;
        case kOpenList: need(s && s->is_open(), "the list open"); break;
        case kPick: {
            const std::vector<UInt32> strip = screen_rect(screen, kStripId), square = screen_rect(screen, kSquareId);
            const int w = object_rect(kStripId).right - object_rect(kStripId).left;
            // Seven full rows are needed because the samples come from row 6. For w = 100 they are
            // entries 601 and 698 of at least 700, one pixel in from either end of the strip.
            const bool whole = w > 4 && strip.size() >= size_t(w) * 7;
            const UInt32 first = whole ? strip[size_t(w * 6 + 1)] : 0, last = whole ? strip[size_t(w * 6 + w - 2)] : 0;
            check_say("  the current gradient is \"" + text_of(global_ramp_name) + "\"; the strip on the screen runs from " +
                      check_hex(first) + " to " + check_hex(last));
            need(text_of(global_ramp_name) == "Ocean", "Ocean current");
            need(fill_with == kFillWithGradient, "the gradient the fill source");
            need(whole && check_near(first, kOceanFirst, 24) && check_near(last, kOceanLast, 24),
                 "the strip from Ocean's first colour to its last on the screen");
            need(!square.empty() && square != c.square_before, "the square redrawn on the screen");
            break;
        }
        case kFill: {
            // Ocean runs at a quarter turn: from the bottom of the document to its top.
            const UInt32 at = check_canvas_pixel(doc, doc->width / 2, doc->height / 2) & 0xFFFFFF;
            const UInt32 top = check_canvas_pixel(doc, doc->width / 2, 1) & 0xFFFFFF;
            const UInt32 bottom = check_canvas_pixel(doc, doc->width / 2, doc->height - 2) & 0xFFFFFF;
            check_say("  the filled document runs " + check_hex(bottom) + ", " + check_hex(at) + ", " + check_hex(top) +
                      " from its bottom to its top");
            need(check_near(bottom, kOceanFirst, 40) && check_near(top, kOceanLast, 40), "the fill in Ocean's colours");
            break;
        }
        case kRing:
            check_say("  the angle is " + std::to_string(ramp_angle) + " (16.16 radians)");
            // A quarter turn is pi / 2 * 65536, about 102944. The slack of 3000 is some 2.6
            // degrees, room for a drag that ends on whole pixels.
            need(std::abs(ramp_angle - 102944) < 3000 && r && r->angle == ramp_angle, "the angle a quarter turn");
            break;
        case kType: need(ramp_type_index == kRampRadial && r && r->type == kRampRadial, "the radial type"); break;
        case kOrder: need(r && r->order == 3, "the reversed order"); break;
        case kCapture: {
            // The captured gradient is expected at the end of the icons; the empty test comes
            // before back(), which must not be called on an empty vector.
            const std::vector<std::string> names = ramp_icon_names();
            const bool listed = !names.empty() && names.back() == kCaptured;
            check_say("  the library now holds " + std::to_string(names.size()) + " icons, the last \"" +
                      (names.empty() ? "" : names.back()) + "\"; current \"" + text_of(global_ramp_name) + "\"");
            need(listed && text_of(global_ramp_name) == kCaptured, "the captured gradient with its icon, current");
            // With the whole document selected, the captured list holds one entry for each pixel
            // of its width.
            need(r && r->kind == kRampCapturedList && r->count == doc->width, "the document's top row");
            break;
        }
        case kPlayBack: {
            check_say("  " + std::to_string(c.played) + " gradient tokens played; the library \"" + text_of(GetRampFileName()) +
                      "\" is current, the gradient \"" + text_of(global_ramp_name) + "\"");
            const std::vector<std::string> names = ramp_icon_names();
            std::string listed;
            for (const std::string& n : names) listed += (listed.empty() ? "" : ", ") + n;
            check_say("  the library made again holds " + listed);
            need(std::filesystem::exists(c.copy), "the library made again");
            // The remade library holds just these two, not the six of the copy, so the exact list
            // also shows that no leftover of the copy is being read.
            need(names == std::vector<std::string>{"Ocean", kCaptured}, "Ocean and the captured gradient in it");
            need(text_of(GetRampFileName()) == kCopyName && text_of(global_ramp_name) == kCaptured,
                 "the last gradient of the recording current");
            // Radial and reversed were set by clicks during the recording, so they must be current
            // again at its end.
            need(ramp_type_index == kRampRadial && r && r->order == 3, "the played options");
            break;
        }
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "gradients"); }

const CheckSteps kSteps{"gradients", kSaid, kStepCount, run, unseen, finish, kNew};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_gradients_check(const std::string& folder) {
    // Static, because at_wait goes on using it after this function has returned; gCheck is set
    // before check_begin is given the callback that reads it.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before the start and while steps remain: passed alone would not tell a finished run from
// one that has not failed yet.
bool gradients_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
