/*
 * Drives the running program through a recording and its playback, one step at a time, and judges
 * the result from the screen and the program's own state. start_script_frames_check installs
 * at_wait, which hands kSteps to check_steps_wait; for the step in hand, run performs the action
 * and unseen reports what has not come about. The steps depend on their order: the strokes need
 * the recording, the options need to be set before the play, and the last step compares the frame
 * reached with the one noted just before the play button was clicked. All of them share the one
 * Check behind gCheck.
 */
#include "tests/checks/ScriptFramesCheck.h"

#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/canvas/Canvas.h"
#include "fileio/movies/FrameStackFile.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/ScoreCards.h"
#include "palettes/classic/UpdateTable.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"
#include "scripts/palette/ScriptControls.h"
#include "scripts/playback/Playback.h"
#include "scripts/registry/ScriptRegistry.h"
#include "scripts/sessions/RecordingSession.h"
#include "tests/checks/CheckSupport.h"

namespace {

// The values index kSaid, so a new step has to go into both at the same place. kStepCount is also
// the value the step holds once the run is complete.
enum { kNew, kShow, kOpen, kRecord, kStroke, kStrokeAgain, kStop, kOptions, kPlay, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New with the movie option made a frame stack",
    "Window > Library Panels > Show Scripts showed the scripts palette",
    "the Scripts section is open with its buttons",
    "a click on the record button started a recording",
    "a pen stroke painted across the frame",
    "a second pen stroke painted below it",
    "a click on the stop button ended the recording, named \"Frame Strokes\"",
    "Window > Scripts > Script Options checked \"Save frames on playback\" with an interval of 1",
    "a click on the play button played the strokes into frame after frame",
};

constexpr short kScriptsSection = 32;
// Item numbers in the Script Options dialog, used to type the interval and tick the box.
constexpr short kFramesBox = 4, kIntervalField = 5;
const char* const kName = "Frame Strokes";

// Both numbers are taken just before playback and read after it. The frame number counts from
// zero, which is why the messages add 1.
struct Check : CheckProgress {
    SInt32 frames_before = 0, frame_before = 0;
};
Check* gCheck = nullptr;

// Notes the failure without stopping anything: the caller goes on after it unless it returns.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("script frames check: " + why);
}

score_card_object* card() { return CScoreCardMgr::GetAt(kScriptsSection); }

// Null when the category has no slots, so callers have to test the result before using it.
palette_obj* button(short category) { return update_slot_count(category) ? update_slot(category, 0) : nullptr; }

// The object's rectangle is relative to its palette, so the palette's origin is added to reach the
// screen. With the origin at v 100 and a rectangle from top 20 to bottom 40, the click lands at v
// 130.
void click_object(const palette_obj* o) {
    if (!o) return fail("a scripts palette object is not shown");
    Point origin{0, 0};
    if (o->owner) get_palette_location(o->owner, origin);
    check_click(Point{short(origin.v + (o->rect.top + o->rect.bottom) / 2), short(origin.h + (o->rect.left + o->rect.right) / 2)});
}

// The stop button stands to the right of the single-step button.
void click_stop() {
    palette_obj* step = button(kScriptSingleStepCategory);
    if (!step) return fail("the single-step button is not shown");
    Point origin{0, 0};
    if (step->owner) get_palette_location(step->owner, origin);
    // The stop button is reached by offset: 10 down and 35 right from the single-step button's top
    // left corner. A change in the layout of those buttons has to be followed here.
    check_click(Point{short(origin.v + step->rect.top + 10), short(origin.h + step->rect.left + 35)});
}

void pick(const std::string& title, const std::vector<std::string>& path) {
    if (!check_pick_menu(gCheck->answers, title, path)) fail("no menu \"" + title + "\" in the menu bar");
}

// A click on the menu's title, which the answers in place then pick from.
void click_menu_title(const char* title) {
    Rect bounds{};
    MenuRef menu = FindMenuBarMenuByTitle(title);
    if (menu && GetMenuTitleBounds(menu, &bounds))
        check_click(Point{short((bounds.top + bounds.bottom) / 2), short(bounds.left + 2)});
    else
        fail(std::string("no menu ") + title);
}

// The old answerer is destroyed before the new one is built; a plain assignment would have both
// alive for a moment.
void fresh_answers() {
    gCheck->answers.reset();
    gCheck->answers = std::make_unique<DialogAnswerer>();
}

void run(canvas* doc, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew:
            // The answers for the menu, the dialogs and the file name are all laid in before the
            // click that opens the menu and sets them going.
            fresh_answers();
            c.answers->PickMenuItem("File", {"New..."});
            // 900 by 700 pixels, a movie of two frames: its middle is clear of the palettes.
            c.answers->Then(TypedAnswer({{3, "900"}, {4, "700"}, {14, "2"}}, 1, {13}));
            c.answers->SaveAs(c.folder + "/played.fs");
            c.answers->PressButton(AskKind::Dialog, 1);
            click_menu_title("File");
            break;
        case kShow:
            pick("Window", {"Library Panels", "Show Scripts"});
            break;
        case kOpen:
            // An open section is left alone; the title is clicked only while the section is
            // closed.
            if (score_card_object* s = card(); s && s->closed && s->owner) {
                Point origin{0, 0};
                get_palette_location(s->owner, origin);
                const Rect t = s->title_rect();
                check_click(Point{short(origin.v + (t.top + t.bottom) / 2), short(origin.h + t.left + 12)});
            }
            break;
        case kRecord: click_object(button(kScriptRecordingCategory)); break;
        case kStroke:
        case kStrokeAgain: {
            // The two strokes lie on different rows, so the paint that unseen looks for on the
            // second row is not the first stroke's.
            const int y = check_row(doc, step == kStroke ? 0.5 : 0.7);
            check_pen_stroke(doc, check_column(doc, 0.4), check_column(doc, 0.6), y, 80);
            break;
        }
        case kStop:
            fresh_answers();
            c.answers->Then(TypedAnswer({{3, kName}}, 1));
            click_stop();
            break;
        case kOptions:
            pick("Window", {"Scripts", "Script Options"});
            // Added after pick, so that it joins the answerer that pick has used for the menu.
            c.answers->Then(TypedAnswer({{kIntervalField, "1"}}, 1, {kFramesBox}));
            break;
        case kPlay:
            // Read before the click, since playback moves the current frame. Without a frame stack
            // both count as 0.
            c.frames_before = frame_chan ? frame_chan->header.frame_count : 0;
            c.frame_before = frame_chan ? frame_chan->current_frame : 0;
            click_object(button(kScriptPlayingCategory));
            break;
        default: break;
    }
}

// Saves the screen first, so there is a picture even of a step that has not succeeded, then
// gathers the unmet needs through check_need into the text it returns.
std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    need(grabbed, "no screen grab");
    // A dialog that did not go as laid in counts against the step, whatever the program's state
    // says.
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    multiframe_file* f = doc ? doc->frame_stack : nullptr;
    switch (step) {
        case kNew: need(f != nullptr, "the document a frame stack"); break;
        case kShow: need(card() && score_card_visible(card()), "the Scripts section shown"); break;
        case kRecord: need(full_recording, "a recording running"); break;
        case kStroke:
        case kStrokeAgain: {
            const int y = check_row(doc, step == kStroke ? 0.5 : 0.7);
            // The mask drops the top byte, so only the three colour bytes decide whether the pixel
            // still is paper.
            need((check_canvas_pixel(doc, check_column(doc, 0.5), y) & 0xFFFFFF) != (doc->paper_color & 0xFFFFFF),
                 "paint across the frame");
            break;
        }
        case kStop: need(!full_recording, "the recording ended"); break;
        case kOptions: {
            std::string asked;
            // The last dialog asked wins, as its text overwrites the earlier ones.
            if (gCheck->answers)
                for (const Asked& a : gCheck->answers->asked())
                    if (a.kind == AskKind::Dialog) asked = DescribeAsked(a);
            check_say("script frames check: the options dialog showed " + asked);
            need(asked.find("Save frames on playback") != std::string::npos, "the options dialog's box");
            need(save_frames_on_playback, "frames saved on playback");
            // The 1 typed into the field has to arrive as 6 ticks, a tenth of a second at 60 ticks
            // a second.
            need(frame_time_delta == 6, "an interval of 6 ticks, not " + std::to_string(frame_time_delta));
            break;
        }
        case kPlay: {
            need(!global_pbs && !full_playback, "the playback ended");
            // Starting from frame index 0, the stack has to stand at index 2 or later: one frame
            // comes from the end of the playback, so at least one more was saved on the way.
            const SInt32 frames = f ? f->header.frame_count : 0, at = f ? f->current_frame : 0;
            check_say("script frames check: the playback went from frame " + std::to_string(gCheck->frame_before + 1) +
                      " of " + std::to_string(gCheck->frames_before) + " to frame " + std::to_string(at + 1) +
                      " of " + std::to_string(frames));
            // The end of the playback saves one frame; frames saved on the way are the others.
            need(at - gCheck->frame_before >= 2, "frames saved while the strokes played");
            // The option is global to the program, so it is put back once the result has been
            // read.
            save_frames_on_playback = false;
            break;
        }
        default: break;
    }
    return out;
}

// Tests the same two signs of a playback that the play step needs to see gone.
bool busy() { return full_playback || global_pbs; }

void finish() {
    if (canvas* doc = check_document()) doc->changed = false;
    check_finish(*gCheck, "script frames");
}

const CheckSteps kSteps{"script frames", kSaid, kStepCount, run, unseen, finish, -1, busy};

// The pause of 120 milliseconds is longer than the interval of 6 ticks, which is 100 milliseconds.
void at_wait(const EventRecord&) {
    // Two short strokes play in a few milliseconds in an optimised build, within one frame
    // interval; a pause at each of the playback's waits lets the interval pass between its steps,
    // as it does in a painter's longer scripts.
    if (full_playback && gCheck->step == kPlay) usleep(120000);
    check_steps_wait(*gCheck, kSteps);
}

}  // namespace

// The static object outlives this call, and gCheck is set before at_wait is handed over, because
// at_wait uses it untested.
void start_script_frames_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// A run still under way, or one that stopped early, gives false even when nothing has failed yet.
bool script_frames_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
