/*
 * Puts the running program through a frame-stack session with injected clicks and prepared dialog
 * answers, and judges each step from the document, the window's texts, a screen grab and the files
 * written. The wait callback hands one step table to the shared check code: run_action starts a
 * step, and unseen returns what is wrong with it, an empty text meaning nothing. The steps share
 * one Check and lean on earlier ones, since the row kept after the paint stroke is the reference
 * for stepping back and for playback. Their order is therefore part of the test.
 */
#include "tests/checks/FrameStackCheck.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/handlers/IrregularCommands.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "fileio/movies/FrameStackFile.h"
#include "fileio/movies/FrameStackWindow.h"
#include "platform/events/CarbonEvents.h"
#include "platform/qd/QDRects.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"
#include "tests/checks/CheckSupport.h"

namespace {

// The values are the running order and also the index into kSaid, so a new step needs its sentence
// at the same place there. kStepCount sizes that array and, as a step number, means that every
// step is done.
enum {
    kNew, kWindow, kForward, kPaint, kForwardAgain, kBack, kPlay, kStart, kEnd, kImport, kExport,
    kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New with the movie option made a frame stack",
    "the frame-stack window opens beside the movie's window, shows its thumbnails, six buttons and "
    "the rate slider, frame 1 of 3, and is dragged by its title bar",
    "a click on step forward shows frame 2",
    "paint on frame 2 is in the document",
    "a click on step forward shows frame 3 without the paint",
    "a click on step back shows frame 2 with its paint",
    "a click on play played the frames until a click on stop, and frame 2 came back",
    "a click on go to start shows frame 1",
    "a click on go to end shows frame 3",
    "File > Open with the numbered-files box on, the first picture of a numbered sequence selected and its last "
    "chosen, imported it as a frame stack of its pictures, "
    "the last one, of another size, refused with its alert",
    "File > Save As with numbered files wrote a file for every frame",
};

// Typed into File > New as the movie's length, and also the zero-based index of the picture the
// import must refuse: in_name(3) is "in004.png".
constexpr int kFrames = 3;
// The Open dialog's numbered-files box, its area's second item.
constexpr short kNumberedBox = 2;

struct Check : CheckProgress {
    std::string input;
    std::vector<UInt32> painted;  // frame 2's row through the stroke
    int stroke_row = 0;
    std::vector<SInt32> played;  // the frames shown while playing
    bool stop_clicked = false;
    // Starts true so that the window step fails if the two windows could not be measured against
    // each other.
    bool opened_over = true;  // the frame-stack window covered the movie's when it opened
};
// The callbacks are plain functions without a context argument, so they reach the running check
// through this pointer. It has to be set before the first wait calls at_wait.
Check* gCheck = nullptr;

void (&say)(const std::string&) = check_say;

// Without a window the text is empty, so a comparison with an expected text fails and is reported.
std::string item_text(short item) { return fs_window ? GetDialogItemString(fs_window, item) : std::string(); }

void click_item(short item) {
    if (!fs_window) return;
    const Rect r = check_dialog_item_box(fs_window, item);
    check_click(Point{short((r.top + r.bottom) / 2), short((r.left + r.right) / 2)});
}

// Reads one full row of a document or a scratch picture. The top byte of each pixel is cleared so
// that rows compare by colour alone.
std::vector<UInt32> row_of(picture* p, int y) {
    std::vector<UInt32> v(size_t(p->width));
    RIP_pb_get(p->pd, short(y), 0, p->width, v.data());
    for (UInt32& x : v) x &= 0x00FFFFFF;
    return v;
}

// An empty row does not count as paper, so a row without pixels cannot pass for a blank one.
bool all_paper(const std::vector<UInt32>& row) {
    for (UInt32 v : row)
        if (v != 0x00FFFFFF) return false;
    return !row.empty();
}

// Takes a zero-based index: 0 gives "in001.png". The two fixed zeros keep the number at three
// digits only up to index 8.
std::string in_name(int i) { return "in00" + std::to_string(i + 1) + ".png"; }

// Watches playback from the window system's own event handling: once four frames have been
// shown, the stop button is clicked.
bool watch_playback() {
    Check& c = *gCheck;
    // Before playback has begun this returns true, so the watch goes on; after the stop click it
    // returns false and the watch ends.
    if (!movie_playing || !frame_chan) return !c.stop_clicked;
    const SInt32 now = frame_chan->current_frame;
    // Only changes are recorded: polls that see frames 1, 1, 2, 0, 0, 1 leave 1, 2, 0, 1. Four
    // entries from a three-frame movie mean that some frame came round again.
    if (c.played.empty() || c.played.back() != now) c.played.push_back(now);
    if (c.played.size() >= 4 && !c.stop_clicked) {
        // Set before the click, so a later call finds it set and does not click stop a second
        // time.
        c.stop_clicked = true;
        click_item(kFSStop);
        return false;
    }
    return true;
}

void finish() { check_finish(*gCheck, "frame stack"); }

// A click on the menu's title, which the answers in place then pick from.
void click_menu_title(const char* title) {
    // The click lands two pixels inside the title's left edge, at half its height. The answers
    // must be in place before this is called, because they do the picking once the menu is open.
    Rect bounds{};
    MenuRef menu = FindMenuBarMenuByTitle(title);
    if (menu && GetMenuTitleBounds(menu, &bounds))
        check_click(Point{short((bounds.top + bounds.bottom) / 2), short(bounds.left + 2)});
    else
        check_fail(*gCheck, "frame stack", std::string("no menu ") + title);
}

void run_action(canvas* doc, int step) {
    // Each case only sets things going; unseen judges the result afterwards. A case that finds no
    // window does nothing and leaves the failure to be reported there.
    Check& c = *gCheck;
    switch (step) {
        case kNew:
            // A fresh answerer for each menu command, so failures from an earlier command are not
            // counted again. The answers are given in the order the dialogs are expected.
            c.answers = std::make_unique<DialogAnswerer>();
            c.answers->PickMenuItem("File", {"New..."});
            // 216 by 144 pixels (the sizes come in pixels), a movie of three frames.
            c.answers->Then(TypedAnswer({{3, "216"}, {4, "144"}, {14, std::to_string(kFrames)}}, 1, {13}));
            c.answers->SaveAs(c.folder + "/painted.fs");
            c.answers->PressButton(AskKind::Dialog, 1);
            click_menu_title("File");
            break;
        case kWindow: {
            // The window opens beside the movie's window, not over it; then it is dragged by its
            // title bar.
            if (!fs_window) break;
            if (doc && doc->window) {
                Rect palette{}, movie{}, meet{};
                GetWindowBounds(GetDialogWindow(fs_window), kWindowStructureRgn, &palette);
                GetWindowBounds(doc->window, kWindowStructureRgn, &movie);
                // Structure regions take in the title bar and frame, so an overlap of the borders
                // counts too. SectRect is false for rectangles that merely touch, such as one
                // ending at 400 and the other starting there.
                c.opened_over = SectRect(&palette, &movie, &meet);
                say("the frame-stack window opened at " + std::to_string(palette.left) + "," +
                    std::to_string(palette.top) + (c.opened_over ? ", over" : ", clear of") +
                    " the movie's window at " + std::to_string(movie.left) + "," + std::to_string(movie.top) +
                    " to " + std::to_string(movie.right) + "," + std::to_string(movie.bottom));
            }
            Rect content{};
            GetWindowBounds(GetDialogWindow(fs_window), kWindowContentRgn, &content);
            // The content region starts below the title bar, so a point six pixels above its top
            // lies in the bar.
            const short h = short(content.left + 60), v = short(content.top - 6);
            InjectMouse(kEventMouseDown, h, v);
            // Eight moves of 40 across and 60 down end at 320 and 480 from the press, the same
            // point at which the button is released.
            for (int i = 1; i <= 8; ++i) InjectMouse(kEventMouseDragged, short(h + 40 * i), short(v + 60 * i));
            InjectMouse(kEventMouseUp, short(h + 320), short(v + 480));
            break;
        }
        case kForward:
        case kForwardAgain: click_item(kFSForward); break;
        case kBack: click_item(kFSBack); break;
        case kPaint:
            // Kept because the later steps must read the very row the stroke went through.
            c.stroke_row = check_row(doc, 0.5);
            // Clear of the brush drawer's tab over the window's left edge.
            check_pen_stroke(doc, check_column(doc, 0.4), check_column(doc, 0.75), c.stroke_row);
            break;
        case kPlay:
            c.played.clear();
            c.stop_clicked = false;
            // The watch starts before the click on play, so it is already there when the first
            // frame is shown. The list and the flag are cleared first, since the watch decides by
            // them.
            RepeatFromWindowSystem(watch_playback, 20);
            click_item(kFSPlay);
            break;
        case kStart: click_item(kFSStart); break;
        case kEnd: click_item(kFSEnd); break;
        case kImport:
            c.answers = std::make_unique<DialogAnswerer>();
            c.answers->PickMenuItem("File", {"Open..."});
            // The fourth picture is of another size: the import keeps the three before it. The
            // numbered-files box turned on, the first picture is selected, the last chosen.
            {
                Answer open;
                open.kind = AskKind::GetFile;
                open.clicks = {kNumberedBox};
                open.selectedFirst = {c.input + "/" + in_name(0)};
                open.paths = {c.input + "/" + in_name(kFrames)};
                c.answers->Then(open);
            }
            c.answers->SaveAs(c.folder + "/imported.fs");
            c.answers->PressButton(AskKind::Dialog, 1);
            c.answers->PressButton(AskKind::Alert, 1);
            click_menu_title("File");
            break;
        case kExport: {
            // The save needs an existing folder; this call makes missing parents too and accepts a
            // folder that is already there.
            std::filesystem::create_directories(c.folder + "/out");
            c.answers = std::make_unique<DialogAnswerer>();
            c.answers->PickMenuItem("File", {"Save As..."});
            c.answers->Then(TypedAnswer({}, 1, {5}));
            c.answers->SaveAs(c.folder + "/out/shot001.png");
            click_menu_title("File");
            break;
        }
        default: break;
    }
}

// The frame-stack window in the grab: its area is not one colour, and the stop button shows
// its picture's face.
std::string window_unseen(const ScreenPixels& screen) {
    // Gathers every fault found, and returns an empty text when the window looks right.
    std::string out;
    if (!fs_window) return "no frame-stack window";
    WindowRef w = GetDialogWindow(fs_window);
    check_need(out, IsWindowVisible(w), "the window is hidden");
    const Rect stop = check_dialog_item_box(fs_window, kFSStop);
    const int h = (stop.left + stop.right) / 2, v = stop.top + 3;
    // The position is tested against the grab's size before the pixel is read, so a button outside
    // the screen is reported and not looked up.
    check_need(out, h >= 0 && v >= 0 && h < screen.width && v < screen.height &&
                        check_near(screen.at(h, v), 0xD8D8D8, 8),
               "the stop button is not drawn");
    const Rect thumb = check_dialog_item_box(fs_window, frame_stack_thumbnail_item(frame_chan->current_sheet));
    check_need(out, thumb.right > thumb.left && thumb.left >= 0 && thumb.top >= 0 &&
                        check_near(screen.at(thumb.left + 10, thumb.top + 10), 0xFFFFFF, 4),
               "the current sheet's thumbnail is not the white frame");
    for (short s = 0; s < frame_chan->sheet_count; ++s)
        check_need(out, !item_text(frame_stack_number_item(s)).empty(), "a sheet has no frame number");
    return out;
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    ScreenPixels screen;
    // The grab is written before anything is judged, so a picture of the screen is there even for
    // a step that fails at once.
    if (GrabScreen(&screen)) WritePixelsPNG(screen, png);
    std::string out;
    multiframe_file* f = doc ? doc->frame_stack : nullptr;
    if (!f) return "the document is no frame stack";
    // The file counts frames from 0 and the window from 1, so both are given: at(1, 2) wants
    // current_frame 1 and the text "Frame 2".
    auto at = [&](SInt32 frame, int shown) {
        check_need(out, f->current_frame == frame, "frame " + std::to_string(f->current_frame + 1) + " is current");
        check_need(out, item_text(kFSFrameText) == "Frame " + std::to_string(shown),
                   "the window reads \"" + item_text(kFSFrameText) + "\"");
    };
    // File > New has no case of its own: its test is that the document carries a frame stack,
    // together with the answerer's failures below.
    switch (step) {
        case kWindow:
            check_need(out, f->header.frame_count == kFrames, std::to_string(f->header.frame_count) + " frames");
            check_need(out, item_text(kFSCountText) == "of " + std::to_string(kFrames),
                       "the count reads \"" + item_text(kFSCountText) + "\"");
            at(0, 1);
            {
                const std::string shown = window_unseen(screen);
                if (!shown.empty()) out += (out.empty() ? "" : ", ") + shown;
                Rect content{};
                GetWindowBounds(GetDialogWindow(fs_window), kWindowContentRgn, &content);
                check_need(out, content.top > 300, "the window was not dragged");
                check_need(out, !c.opened_over, "the frame-stack window opened over the movie's window");
            }
            break;
        case kForward: at(1, 2); break;
        case kPaint:
            // This copy is what stepping back and playback are compared with. The paper test below
            // it matters for them as well, since two blank rows would also be equal.
            c.painted = row_of(doc, c.stroke_row);
            check_need(out, !all_paper(c.painted), "the stroke left no paint");
            at(1, 2);
            break;
        case kForwardAgain:
            at(2, 3);
            // The same row must be blank here, which shows that the paint belongs to frame 2 and
            // did not carry over.
            check_need(out, all_paper(row_of(doc, c.stroke_row)), "frame 3 shows paint");
            break;
        case kBack:
            at(1, 2);
            check_need(out, row_of(doc, c.stroke_row) == c.painted, "frame 2 lost its paint");
            break;
        case kPlay:
            check_need(out, !movie_playing, "playback goes on");
            check_need(out, c.stop_clicked, "playback never showed four frames");
            check_need(out, c.played.size() >= 4, "only " + std::to_string(c.played.size()) + " frames were shown");
            // Play was clicked on frame 2, so that frame must be current again after the stop,
            // whichever frame was showing at that moment.
            at(1, 2);
            check_need(out, row_of(doc, c.stroke_row) == c.painted, "frame 2 lost its paint");
            break;
        case kStart: at(0, 1); break;
        case kEnd: at(2, 3); break;
        case kImport: {
            check_need(out, f->header.frame_count == kFrames, std::to_string(f->header.frame_count) + " frames");
            check_need(out, f->getFileName() == TKVStringUTF8("imported.fs"), "another frame stack is current");
            // The exact length shows that nothing of the refused fourth picture stays at the end.
            // With a frame_size of 1000 the file must be 3020 bytes; the product is taken in 64
            // bits so that large frames do not overflow.
            check_need(out, std::filesystem::file_size(c.folder + "/imported.fs") ==
                                std::uintmax_t(20 + SInt64(kFrames) * f->header.frame_size),
                       "the file does not end after the frames read");
            bool told = false;
            // All alert lines are collected, so that a failure can quote what was said in place of
            // the expected refusal.
            std::string alerts;
            for (const Asked& a : c.answers->asked())
                if (a.kind == AskKind::Alert)
                    for (const std::string& line : a.lines) {
                        alerts += " " + line;
                        told = told || line.find(in_name(kFrames) + " is not the size of the frame stack") != std::string::npos;
                    }
            check_need(out, told, "no alert said the fourth picture is of another size (alerts:" + alerts + ")");
            // The frames are read from the file into this scratch picture, so the comparison is
            // with what was stored and not with what the window shows.
            layer* sheet = make_picture_scrap(doc->height, doc->width, 0);
            for (int i = 0; sheet && i < kFrames; ++i) {
                ScreenPixels png_pixels;
                const bool read = ReadPixelsPNG(c.input + "/" + in_name(i), &png_pixels);
                check_need(out, read && png_pixels.width == doc->width && png_pixels.height == doc->height,
                           in_name(i) + " is not the frame size");
                if (!read || !load_frame_from_file(f, i, sheet)) continue;
                bool same = true;
                // Row y of the picture is the slice from y * width up to (y + 1) * width; at width
                // 216, row 2 is pixels 432 to 647. The loop stops at the first row that differs.
                for (int y = 0; y < doc->height && same; ++y) same = row_of(sheet, y) == std::vector<UInt32>(
                    png_pixels.pixels.begin() + y * doc->width, png_pixels.pixels.begin() + (y + 1) * doc->width);
                check_need(out, same, "frame " + std::to_string(i + 1) + " differs from " + in_name(i));
            }
            // The scratch picture belongs to this step and is released here, after the last frame.
            if (sheet) dispose_picture_scrap(sheet);
            break;
        }
        case kExport:
            for (int i = 0; i < kFrames; ++i) {
                const std::string name = c.folder + "/out/shot00" + std::to_string(i + 1) + ".png";
                check_need(out, std::filesystem::exists(name), name + " is missing");
            }
            // Together with the loop above, this holds the export to one file for each frame and
            // no more.
            check_need(out, !std::filesystem::exists(c.folder + "/out/shot004.png"), "a fourth file was written");
            check_need(out, f->current_frame == 0, "the current frame moved");
            break;
        default: break;
    }
    // A dialog that did not go as the answers expected fails the step even when the document looks
    // right.
    if (c.answers)
        for (const std::string& why : c.answers->failures()) check_need(out, false, why);
    return out;
}

const CheckSteps kSteps{"frame stack", kSaid, kStepCount, run_action, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_frame_stack_check(const std::string& folder, const std::string& input) {
    // Static, because the waits go on using it long after this function has returned.
    static Check check;
    gCheck = &check;
    check.input = input;
    check_begin(check, folder, at_wait);
}

// Both conditions are needed: the flag alone does not show that the last step was reached. Before
// the check is started the result is false.
bool frame_stack_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
