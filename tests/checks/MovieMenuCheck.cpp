/*
 * Drives the running program through its frame-stack and movie commands with injected clicks, keys
 * and prepared dialog answers, then judges every step by the documents and files it leaves.
 * Control comes in through at_wait(), which hands the shared gCheck and the kSteps table to the
 * step runner; run_action() starts a step and unseen() gathers what is wrong with its outcome. The
 * steps form one chain over a single frame stack, whose length goes 3, 5, 3, 5 and then stays, so
 * a step cannot be moved, dropped or inserted without looking at those after it. What one step
 * must remember for a later one, such as painted rows, earlier pixels and the document count,
 * lives in Check.
 */
#include "tests/checks/MovieMenuCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "color/chroma/ChromaRun.h"
#include "commands/handlers/IrregularCommands.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "fileio/movies/FrameStackFile.h"
#include "fileio/movies/FrameStackWindow.h"
#include "fileio/movies/MovieFiles.h"
#include "fileio/movies/VideoCapture.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"
#include "tests/checks/CheckSupport.h"
#include "window/document/DocumentCreation.h"

namespace {

// The order is the running order, and kSaid below is indexed by the same values, so a new step
// needs its sentence at the same place. kStepCount must stay last: it sizes kSaid, and
// movie_menu_check_passed() compares the step reached with it.
enum {
    kNew, kWindow, kAdd, kDelete, kInsert, kGoTo, kPaint, kErase, kStrokeAll, kRecord, kScriptStroke, kStop, kScriptAll,
    kChroma, kChromaBack, kSaveAs, kSaveMP4, kSaveWebM, kNozzle, kOpenMovie, kOpenMP4, kOpenWebM, kGrabVideo,
    kGrabPreview, kGrabCancel, kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New with the movie option made a frame stack of 3 frames",
    "its frame-stack window is dragged off the document",
    "Movie > Add Frames added 2 blank frames at the end: 5 frames",
    "Movie > Delete Frames deleted frames 4 to 5: 3 frames",
    "Movie > Insert Movie inserted a frame stack of 2 red frames at the end: 5 frames",
    "Movie > Go to Frame went to frame 1",
    "a stroke painted frame 1",
    "Movie > Erase Frames erased frame 1 to paper",
    "Movie > Apply Stroke to Movie painted a piece of the last stroke on every frame",
    "Window > Scripts > Record Script started a recording",
    "a stroke was recorded on frame 1",
    "Window > Scripts > Stop Recording Script... named the script",
    "Movie > Apply Script to Movie played the script on every frame",
    "Movie > ChromaScript Movie with the line blue = 1 - blue inverted the blue of every frame",
    "Movie > ChromaScript Movie again put every frame's blue back",
    "File > Save As wrote the frames as numbered PNG files, one a frame",
    "File > Save As wrote the movie as MP4 at 10 frames a second: 5 frames of the stack's size",
    "File > Save As wrote the movie as WebM: 5 frames of the stack's size",
    "Make Nozzle From Movie made a nozzle of the 5 frames",
    "File > Open of a file that is no movie showed the alert and opened nothing",
    "File > Open of the MP4 movie made a frame stack of its 5 frames, each the stack's within the "
    "codec's error",
    "File > Open of the WebM movie made a frame stack of its 5 frames, each the stack's within the "
    "codec's error",
    "Grab Video reads the capture device, or says there is none",
    "Grab Video shows the check camera's frames live in its monitor; a click grabs the frame shown",
    "Escape in the capture's monitor gives up: no document, the monitor closed",
};

constexpr int kFrames = 3;
// The width differs from the height, so a swap of the two shows up in the size tests. The nozzle
// step also expects both numbers, spelt out, in the nozzle's note.
constexpr short kWidth = 216, kHeight = 144;
// Opaque red with some green and blue in it (0x20 each), so the blue inversion has a value between
// the extremes to work on in the inserted frames.
constexpr UInt32 kRed = 0xFFC02020;
constexpr const char* kScriptName = "Frames";

// What the check's capture source saw: the frames it handed out and what the monitor showed
// when it clicked.
struct CameraRun {
    bool escape = false;  // Escape is typed in the monitor rather than a click
    // Grows by one with each frame handed out, so handed - 1 is the number of the newest frame and
    // gives its colour through camera_colour().
    int handed = 0;
    // Set once the check has gone to look at the monitor, whether or not it found one and whether
    // it then clicks or types Escape. unseen() takes an unset flag to mean that the capture ended
    // too early.
    bool clicked = false;
    // Empty when the monitor looked right; otherwise the fault, kept here because it is found in
    // the middle of the capture and can be reported only by unseen() afterwards.
    std::string seen;
};

struct Check : CheckProgress {
    CameraRun camera;
    // The frame stack made by the first step, held on to because the nozzle, the opened movies and
    // the grabbed frame become documents of their own later. Not owned here.
    canvas* stack = nullptr;
    // The rows of the document where the first stroke and the recorded stroke went. They are set
    // when the strokes are drawn and read by all later steps that look for that paint.
    int stroke_row = 0, script_row = 0;
    std::vector<std::vector<UInt32>> before;  // each frame's row before a step paints it
    // The number of open documents just before a step that may add one; unseen() expects exactly
    // one more, or the same number where nothing may open.
    size_t documents = 0;
};
Check* gCheck = nullptr;

// Reads one row of the picture and clears the top byte of each pixel, so that rows compare by
// colour alone and a differing alpha does not count as a change.
std::vector<UInt32> row_of(picture* p, int y) {
    std::vector<UInt32> v(size_t(p->width));
    RIP_pb_get(p->pd, short(y), 0, p->width, v.data());
    for (UInt32& x : v) x &= 0x00FFFFFF;
    return v;
}

bool all_of(const std::vector<UInt32>& row, UInt32 colour) {
    for (UInt32 v : row)
        if (v != (colour & 0x00FFFFFF)) return false;
    // An empty row is no match: frame_rows() gives one for a frame that would not load, and such a
    // frame must not pass as blank or red.
    return !row.empty();
}

// Row y of every stored frame, read from the file.
std::vector<std::vector<UInt32>> frame_rows(multiframe_file* f, int y) {
    std::vector<std::vector<UInt32>> rows;
    // One scratch picture of the frame's size serves all frames in turn. Loading into it rather
    // than into the document leaves the frame on show undisturbed. Without it the result is empty,
    // which callers notice by the count of rows.
    layer* sheet = make_picture_scrap(f->header.height, f->header.width, 0);
    if (!sheet) return rows;
    for (SInt32 k = 0; k < f->header.frame_count; ++k)
        rows.push_back(load_frame_from_file(f, k, sheet) ? row_of(sheet, y) : std::vector<UInt32>{});
    dispose_picture_scrap(sheet);
    return rows;
}

// blue = 1 - blue in 12-bit fixed point: the byte read through the table, taken from 4096, stored.
UInt32 inverted_blue(UInt32 pixel) {
    // Traced for a blue of 32: (32 << 16) / 255 is 8224, and >> 4 makes it 514. 4096 - 514 is
    // 3582, which the next line scales to 3582 * 255 + 2048 = 915458, and >> 12 gives 223. Fed
    // back in, 223 gives 32 again. The steps must stay in integers and in this order, since the
    // frames are compared for exact equality.
    const long read = long((UInt32(pixel & 0xFF) << 16) / 255) >> 4;
    // The added 2048 is half of 4096, so the shift rounds to the nearest value. The ends come out
    // exact: a blue of 0 gives 255 and 255 gives 0.
    const long stored = std::clamp<long>(((4096 - read) * 255 + 2048) >> 12, 0, 255);
    return (pixel & 0xFFFF00u) | UInt32(stored);
}

// A frame stack of two red frames of the check's size, written as the program writes them.
void write_red_stack(const std::string& path) {
    if (!make_multiframe_file(TKVStringUTF8(path.c_str()), kHeight, kWidth, kDepth32, 2, false)) return;
    // Opened for reading as well as writing, because writing alone would truncate the file and
    // lose the header just made.
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    // The pixels start right after the header and follow one another without gaps, each frame
    // being 144 * 216 * 4 = 124416 bytes.
    out.seekp(kFrameStackHeaderSize);
    const std::vector<UInt32> frame(size_t(kHeight) * kWidth, kRed);
    for (int i = 0; i < 2; ++i)
        out.write(reinterpret_cast<const char*>(frame.data()), std::streamsize(frame.size() * 4));
}

// The check's capture source: frame k is filled with a colour of its own. Once the monitor has
// shown kShownBeforeClick frames it reads the monitor off the screen and clicks it.
constexpr short kCameraHeight = 120, kCameraWidth = 160;
constexpr int kShownBeforeClick = 3;

// Red climbs by 12 and blue falls by 8 from frame to frame while green stays, so neighbouring
// frames are told apart by one pixel. Frame 0 is 0xFF3090E0 and frame 2 is 0xFF4890D0. The colours
// repeat after 16 frames, which also keeps both channels within a byte.
UInt32 camera_colour(int k) {
    return 0xFF009000u | UInt32(0x30 + 12 * (k % 16)) << 16 | UInt32(0xE0 - 8 * (k % 16));
}

// Runs inside the capture, called from the source's next_frame(), since that is where the check
// gets control while the monitor is open. It notes what the screen shows and then injects the
// input that ends the capture.
void look_at_monitor_and_click() {
    Check& c = *gCheck;
    c.camera.clicked = true;
    WindowRef monitor = GetFrontWindowOfClass(kMovableModalWindowClass, true);
    Rect content{};
    if (!monitor || GetWindowBounds(monitor, kWindowContentRgn, &content) != noErr) {
        c.camera.seen = "no monitor window was shown";
        return;
    }
    // The middle of the monitor in screen coordinates, used both for the pixel that is read and
    // for the click.
    const short h = short((content.left + content.right) / 2),
                v = short((content.top + content.bottom) / 2);
    ScreenPixels screen;
    // A screen that cannot be read is noted but does not return early: the click or Escape below
    // is still needed to end the capture.
    if (!GrabScreen(&screen) || h >= screen.width || v >= screen.height) {
        c.camera.seen = "the screen could not be read";
    } else {
        WritePixelsPNG(screen, c.folder + "/capture-monitor.png");
        // Frames count from 0, so after three frames the one on show is number 2. The fourth has
        // not been handed out yet, because next_frame() calls this before it fills its pixels.
        const UInt32 shown = screen.at(h, v) & 0x00FFFFFF,
                     want = camera_colour(kShownBeforeClick - 1) & 0x00FFFFFF;
        if (content.right - content.left != kCameraWidth ||
            content.bottom - content.top != kCameraHeight)
            c.camera.seen = "the monitor is not the source's size";
        else if (shown != want)
            c.camera.seen = "the monitor showed " + std::to_string(shown) +
                            ", not the last frame's " + std::to_string(want);
    }
    if (c.camera.escape) {
        // Key down and key up are both sent, as a real press would; the mouse branch does the same
        // with its button.
        InjectKey(kVK_Escape, kEscapeCharCode, 0, true);
        InjectKey(kVK_Escape, kEscapeCharCode, 0, false);
    } else {
        InjectMouse(kEventMouseDown, h, v);
        InjectMouse(kEventMouseUp, h, v);
    }
}

// A source that never runs dry: each call gives a full frame of one colour. Its state is kept in
// gCheck->camera rather than in the object, so unseen() can still read it after the source is
// gone.
class CheckCamera : public VideoSource {
public:
    short height() const override { return kCameraHeight; }
    short width() const override { return kCameraWidth; }
    bool next_frame(std::vector<UInt32>& pixels) override {
        CameraRun& run = gCheck->camera;
        // The test comes before the count moves on, so the look happens between the third and the
        // fourth frame. The call still delivers a frame afterwards, so the count reaches at least
        // 4 by the time the capture ends.
        if (run.handed == kShownBeforeClick && !run.clicked) look_at_monitor_and_click();
        pixels.assign(size_t(kCameraHeight) * size_t(kCameraWidth), camera_colour(run.handed++));
        return true;
    }
};

// Stands in for the program's own video sources during the two preview steps: it reports that a
// source exists and makes a new CheckCamera when one is opened.
const VideoSources kCheckCamera{
    [] { return true; },
    [](std::string*) -> std::unique_ptr<VideoSource> { return std::make_unique<CheckCamera>(); }};

// Clicks just inside the left edge of the menu's title, halfway down the bar. The answers for the
// step must be queued before this call, because the click sets the menu going and the answerer
// picks the item from it. A title that is not found fails the check.
void click_menu_title(const char* title) {
    Rect bounds{};
    MenuRef menu = FindMenuBarMenuByTitle(title);
    if (menu && GetMenuTitleBounds(menu, &bounds))
        check_click(Point{short((bounds.top + bounds.bottom) / 2), short(bounds.left + 2)});
    else
        check_fail(*gCheck, "movie menu", std::string("no menu ") + title);
}

// Replaces the answerer, so the alerts and failures that unseen() reads belong to the step that
// called this and not to an earlier one. Answers queued on the old one are dropped with it.
DialogAnswerer& fresh() {
    gCheck->answers = std::make_unique<DialogAnswerer>();
    return *gCheck->answers;
}

void movie_pick(const char* item) {
    fresh().PickMenuItem("Movie", {item});
}

// Starts one step. It queues the answers to whatever the command will ask, in the order it will
// ask, and then sends the click or runs the command; the outcome is left to unseen(). Where a step
// is judged by a change, the state before it is saved here first.
void run_action(canvas* doc, int step) {
    Check& c = *gCheck;
    // The frame stack File > New made: later steps make other documents current.
    if (!c.stack && doc && doc->frame_stack) c.stack = doc;
    // Null until File > New has made its document, so the steps below test it before they read
    // frames.
    multiframe_file* f = c.stack ? c.stack->frame_stack : nullptr;
    switch (step) {
        case kNew:
            fresh().PickMenuItem("File", {"New..."});
            // The texts go by dialog item number, followed by the button to press and then the
            // items to choose. Here item 13 is the movie option and item 14 takes its frame count.
            c.answers->Then(TypedAnswer({{3, std::to_string(kWidth)}, {4, std::to_string(kHeight)},
                                         {14, std::to_string(kFrames)}},
                                        1, {13}));
            c.answers->SaveAs(c.folder + "/movie.fs");
            c.answers->PressButton(AskKind::Dialog, 1);
            click_menu_title("File");
            break;
        case kWindow: {
            // Dragged by its title bar, clear of where the strokes go.
            if (!fs_window) break;
            Rect content{};
            GetWindowBounds(GetDialogWindow(fs_window), kWindowContentRgn, &content);
            // A point 60 pixels in from the left and 6 above the content lies in the title bar.
            // Eight moves of 40 across and 60 down end 320 to the right and 480 lower, where the
            // button is released.
            const short h = short(content.left + 60), v = short(content.top - 6);
            InjectMouse(kEventMouseDown, h, v);
            for (int i = 1; i <= 8; ++i) InjectMouse(kEventMouseDragged, short(h + 40 * i), short(v + 60 * i));
            InjectMouse(kEventMouseUp, short(h + 320), short(v + 480));
            break;
        }
        case kAdd:
            movie_pick("Add Frames");
            // Two frames, at the end (item 7).
            c.answers->Then(TypedAnswer({{3, "2"}}, 1, {7}));
            click_menu_title("Movie");
            break;
        case kDelete:
            movie_pick("Delete Frames");
            // These are the two blank frames added a step earlier, so the stack is back to its
            // first three.
            c.answers->Then(TypedAnswer({{3, "4"}, {4, "5"}}, 1));
            click_menu_title("Movie");
            break;
        case kInsert:
            write_red_stack(c.folder + "/red.fs");
            movie_pick("Insert Movie");
            c.answers->Then(TypedAnswer({}, 1, {6}));
            c.answers->OpenFiles({c.folder + "/red.fs"});
            click_menu_title("Movie");
            break;
        case kGoTo:
            movie_pick("Go to Frame");
            c.answers->Then(TypedAnswer({{3, "1"}}, 1));
            click_menu_title("Movie");
            break;
        case kPaint:
        case kScriptStroke: {
            // Each stroke gets a row of its own, 0.35 and 0.7 of the way down, so paint from the
            // first cannot be taken for paint from the recorded one. The reference stores the row
            // in Check for the steps that follow.
            int& row = step == kPaint ? c.stroke_row : c.script_row;
            row = check_row(doc, step == kPaint ? 0.35 : 0.7);
            check_pen_stroke(doc, check_column(doc, 0.3), check_column(doc, 0.8), row);
            break;
        }
        case kErase:
            movie_pick("Erase Frames");
            c.answers->Then(TypedAnswer({{3, "1"}, {4, "1"}}, 1));
            click_menu_title("Movie");
            break;
        case kStrokeAll:
            // Taken before the command runs: a frame counts as painted only if this row differs
            // afterwards. Frame 1 was erased in the step before, so the stroke shows up there too.
            if (f) c.before = frame_rows(f, c.stroke_row);
            movie_pick("Apply Stroke to Movie");
            click_menu_title("Movie");
            break;
        case kRecord:
            fresh().PickMenuItem("Window", {"Scripts", "Record Script"});
            click_menu_title("Window");
            break;
        case kStop:
            fresh().PickMenuItem("Window", {"Scripts", "Stop Recording Script..."});
            c.answers->Then(TypedAnswer({{3, kScriptName}}, 1));
            click_menu_title("Window");
            break;
        case kScriptAll:
            if (f) c.before = frame_rows(f, c.script_row);
            movie_pick("Apply Script to Movie");
            // The library dialog opens on the script just recorded: Apply.
            c.answers->PressButton(AskKind::Dialog, 1);
            click_menu_title("Movie");
            break;
        case kChroma:
        case kChromaBack:
            // Read afresh for each of the two runs, so the second is compared with the result of
            // the first. The recorded stroke's row is used because it crosses paint, paper and
            // red.
            if (f) c.before = frame_rows(f, c.script_row);
            movie_pick("ChromaScript Movie");
            // The line has to be waiting before the menu is clicked, as the command takes it
            // instead of asking. 4096 is the 1 of the formula in 12-bit fixed point.
            chroma_answer_next_line({make_element(18), make_element(7), make_element(6, 4096), make_element(9),
                                     make_element(18)});
            click_menu_title("Movie");
            break;
        case kSaveAs:
            std::filesystem::create_directories(c.folder + "/movie");
            fresh().PickMenuItem("File", {"Save As..."});
            // The third choice: numbered files.
            c.answers->Then(TypedAnswer({}, 1, {5}));
            c.answers->SaveAs(c.folder + "/movie/frame001.png");
            click_menu_title("File");
            break;
        case kSaveMP4:
        case kSaveWebM: {
            const bool webm = step == kSaveWebM;
            fresh().PickMenuItem("File", {"Save As..."});
            // The second choice: the movie, then its kind, frame rate and quality.
            c.answers->Then(TypedAnswer({}, 1, {4}));
            // Item 3 picks MP4 and item 4 WebM; the rate of 10 typed here is what unseen() later
            // expects from the file. Both movies stay in the folder as input for the opening
            // steps.
            c.answers->Then(TypedAnswer({{5, "10"}, {6, "90"}}, 1, {short(webm ? 4 : 3)}));
            c.answers->SaveAs(c.folder + (webm ? "/movie.webm" : "/movie.mp4"));
            click_menu_title("File");
            break;
        }
        case kNozzle:
            c.documents = buffers.size();
            // As the nozzle palette's menu runs it: by its name.
            execute_command("MenuOther|Make_Nozzle_From_Movie", CMDParams{});
            break;
        case kOpenMovie: {
            // Twelve bytes: a box length of 20, the type and a brand, then nothing, so it starts
            // like a QuickTime file but holds no movie. The length is given because the text
            // begins with zero bytes, and the literal is split because \x14 would otherwise take
            // the f that follows as another hex digit.
            std::ofstream(c.folder + "/clip.mov", std::ios::binary) << std::string("\0\0\0\x14" "ftypqt  ", 12);
            c.documents = buffers.size();
            fresh().PickMenuItem("File", {"Open..."});
            c.answers->OpenFiles({c.folder + "/clip.mov"});
            // The new frame stack's file is asked before the movie is read.
            c.answers->SaveAs(c.folder + "/clip.frm");
            c.answers->PressButton(AskKind::Alert, 1);
            click_menu_title("File");
            break;
        }
        case kOpenMP4:
        case kOpenWebM: {
            const bool webm = step == kOpenWebM;
            c.documents = buffers.size();
            fresh().PickMenuItem("File", {"Open..."});
            c.answers->OpenFiles({c.folder + (webm ? "/movie.webm" : "/movie.mp4")});
            c.answers->SaveAs(c.folder + (webm ? "/from-webm.frm" : "/from-mp4.frm"));
            click_menu_title("File");
            break;
        }
        case kGrabVideo:
            c.documents = buffers.size();
            // The outcome depends on the machine: without a capture device an alert comes up and
            // needs its button pressed. unseen() asks for the devices again and judges by the same
            // distinction.
            if (find_video_devices().empty()) fresh().PressButton(AskKind::Alert, 1);
            else fresh();
            execute_command("MenuMacOther|Grab_Video_1", CMDParams{});
            break;
        case kGrabPreview:
        case kGrabCancel:
            c.documents = buffers.size();
            c.camera = CameraRun{};
            c.camera.escape = step == kGrabCancel;
            fresh();
            {
                // The program's sources are remembered and put back as soon as the command
                // returns, so the check's camera is in place for this one capture only. The step
                // before has already tested that the program installed its own.
                const VideoSources& program = video_sources();
                install_video_sources(&kCheckCamera);
                execute_command("MenuMacOther|Grab_Video_1", CMDParams{});
                install_video_sources(&program);
            }
            break;
        default: break;
    }
}

// Judges the step just run and returns the complaints as text, empty if nothing is wrong. A
// picture of the screen is saved first, so it is there for failed and passed steps alike.
std::string unseen(canvas*, int step, const std::string& png) {
    Check& c = *gCheck;
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, png);
    std::string out;
    canvas* stack = c.stack;
    multiframe_file* f = stack ? stack->frame_stack : nullptr;
    // Without the stack of the first step nothing below can be judged, so all steps then give this
    // one reason.
    if (!f) return "the document is no frame stack";
    const SInt32 count = f->header.frame_count;
    auto frames = [&](SInt32 want) {
        check_need(out, count == want, std::to_string(count) + " frames");
        // The file must hold 20 bytes and then exactly its frames. This catches a deletion that
        // lowers the count but leaves the old frames at the end of the file.
        check_need(out, std::filesystem::file_size(c.folder + "/movie.fs") ==
                            std::uintmax_t(20 + SInt64(count) * f->header.frame_size),
                   "the file does not end after its frames");
    };
    // The text of all alerts the step met, each line with a space before it; empty if there was
    // none.
    auto alerts = [&] {
        std::string said;
        if (c.answers)
            for (const Asked& a : c.answers->asked())
                if (a.kind == AskKind::Alert)
                    for (const std::string& line : a.lines) said += " " + line;
        return said;
    };
    switch (step) {
        case kNew: frames(kFrames); break;
        case kWindow: {
            Rect content{};
            if (fs_window) GetWindowBounds(GetDialogWindow(fs_window), kWindowContentRgn, &content);
            // The drag moves the window 480 down, so its top lies beyond 300 even if it started at
            // the very top of the screen.
            check_need(out, fs_window && content.top > 300, "the window was not dragged");
            break;
        }
        case kAdd: {
            frames(5);
            const auto rows = frame_rows(f, 10);
            for (SInt32 k = 3; k < SInt32(rows.size()); ++k)
                check_need(out, all_of(rows[size_t(k)], 0xFFFFFF), "frame " + std::to_string(k + 1) + " is not blank");
            break;
        }
        case kDelete: frames(3); break;
        case kInsert: {
            frames(5);
            const auto rows = frame_rows(f, 10);
            for (SInt32 k = 0; k < SInt32(rows.size()); ++k)
                check_need(out, all_of(rows[size_t(k)], k >= 3 ? kRed : 0xFFFFFF),
                           "frame " + std::to_string(k + 1) + (k >= 3 ? " is not red" : " is not blank"));
            break;
        }
        case kGoTo:
            // The stack counts frames from 0, while the dialog and the messages count from 1.
            check_need(out, f->current_frame == 0, "frame " + std::to_string(f->current_frame + 1) + " is current");
            break;
        case kPaint:
        case kScriptStroke:
            check_need(out, !all_of(row_of(stack, step == kPaint ? c.stroke_row : c.script_row), 0xFFFFFF),
                       "the stroke left no paint");
            break;
        case kErase:
            // Erasing must reach both the picture on show and the stored frame, so each is read
            // separately.
            check_need(out, all_of(row_of(stack, c.stroke_row), 0xFFFFFF), "the document still shows the stroke");
            check_need(out, all_of(frame_rows(f, c.stroke_row)[0], 0xFFFFFF), "frame 1 is not paper in the file");
            break;
        case kStrokeAll:
        case kScriptAll: {
            const auto rows = frame_rows(f, step == kStrokeAll ? c.stroke_row : c.script_row);
            check_need(out, rows.size() == 5 && c.before.size() == 5, "the frames were not read");
            for (size_t k = 0; k < rows.size() && k < c.before.size(); ++k) {
                // Frame 1 already holds the recorded stroke itself.
                const bool painted = step == kScriptAll && k == 0 ? !all_of(rows[k], 0xFFFFFF) : rows[k] != c.before[k];
                check_need(out, painted, "frame " + std::to_string(k + 1) + " was not painted");
            }
            check_need(out, f->current_frame == 0, "the frame stack did not come back to frame 1");
            break;
        }
        case kChroma:
        case kChromaBack: {
            const auto rows = frame_rows(f, c.script_row);
            check_need(out, rows.size() == 5 && c.before.size() == 5, "the frames were not read");
            for (size_t k = 0; k < rows.size() && k < c.before.size(); ++k) {
                bool inverted = rows[k].size() == c.before[k].size();
                for (size_t x = 0; inverted && x < rows[k].size(); ++x)
                    inverted = rows[k][x] == inverted_blue(c.before[k][x]);
                check_need(out, inverted, "frame " + std::to_string(k + 1) + "'s blue was not inverted");
            }
            check_need(out, f->current_frame == 0, "the frame stack did not come back to frame 1");
            break;
        }
        // Recording leaves nothing to look at here. Only the answerer's failures below count for
        // these two steps; that the script works is shown when it is played on every frame.
        case kRecord: break;
        case kStop: break;
        case kSaveAs:
            for (int i = 1; i <= 5; ++i) {
                const std::string name = c.folder + "/movie/frame00" + std::to_string(i) + ".png";
                ScreenPixels read;
                check_need(out, ReadPixelsPNG(name, &read) && read.width == kWidth && read.height == kHeight,
                           name + " is not a PNG of the frame's size");
            }
            check_need(out, !std::filesystem::exists(c.folder + "/movie/frame006.png"), "a sixth file was written");
            break;
        case kSaveMP4:
        case kSaveWebM: {
            const std::string path = c.folder + (step == kSaveWebM ? "/movie.webm" : "/movie.mp4");
            std::ifstream in(path, std::ios::binary);
            MovieReader reader;
            check_need(out, reader.open(in), path + " does not open as a movie");
            check_need(out, reader.info().width == kWidth && reader.info().height == kHeight,
                       "the movie is " + std::to_string(reader.info().width) + " × " +
                           std::to_string(reader.info().height));
            // The rate is a floating-point number, so it is compared with a small tolerance. The
            // frames are counted by decoding them, not by trusting a figure in the file.
            check_need(out, std::abs(reader.info().frames_per_second - 10) < 0.01,
                       "the movie runs at " + std::to_string(reader.info().frames_per_second) + " frames a second");
            int read = 0;
            for (std::vector<UInt32> px; reader.next_frame(px);) ++read;
            check_need(out, read == 5, "the movie holds " + std::to_string(read) + " frames");
            break;
        }
        case kNozzle: {
            canvas* nozzle = canvas::main_buffer;
            check_need(out, buffers.size() == c.documents + 1 && nozzle && nozzle != stack, "no new document");
            if (nozzle && nozzle != stack) {
                // Five frames go into a grid of three columns and two rows, 648 × 288 in all. The
                // pixels read below, (221, 149) and (437, 149), lie in the second and third cells
                // of the lower row: the fifth frame and the place left over. Red is exact there
                // because the two inversions took its blue from 32 to 223 and back.
                check_need(out, nozzle->height == 2 * kHeight && nozzle->width == 3 * kWidth,
                           "the nozzle is " + std::to_string(nozzle->width) + " × " + std::to_string(nozzle->height));
                check_need(out, std::string(nozzle->note.StrGet()) == "image hose 5 items (height 144, width 216)",
                           "the nozzle's note reads \"" + std::string(nozzle->note.StrGet()) + "\"");
                // Cell 4 holds the first red frame; the sixth cell keeps the black fill.
                check_need(out, (check_canvas_pixel(nozzle, kWidth + 5, kHeight + 5) & 0xFFFFFF) == (kRed & 0xFFFFFF),
                           "cell 5 is not the red frame");
                check_need(out, (check_canvas_pixel(nozzle, 2 * kWidth + 5, kHeight + 5) & 0xFFFFFF) == 0,
                           "the empty cell is not black");
            }
            break;
        }
        case kOpenMovie: {
            const std::string said = alerts();
            check_need(out, said.find("The movie cannot be opened") != std::string::npos,
                       "the alert read:" + said);
            check_need(out, buffers.size() == c.documents, "a document was opened");
            // The name for the new stack was already given when the movie turned out unreadable,
            // so the failed command must leave no file under it.
            check_need(out, !std::filesystem::exists(c.folder + "/clip.frm"), "a frame stack file was left");
            break;
        }
        case kOpenMP4:
        case kOpenWebM: {
            canvas* opened = canvas::main_buffer;
            multiframe_file* g = opened && opened != stack ? opened->frame_stack : nullptr;
            check_need(out, buffers.size() == c.documents + 1 && g, "no new frame stack");
            if (!g) break;
            check_need(out, g->header.frame_count == 5 && g->header.width == kWidth && g->header.height == kHeight,
                       "the new frame stack holds " + std::to_string(g->header.frame_count) + " frames of " +
                           std::to_string(g->header.width) + " × " + std::to_string(g->header.height));
            std::vector<UInt32> a, b;
            for (SInt32 k = 0; k < std::min<SInt32>(5, g->header.frame_count); ++k) {
                if (!load_pixels_from_file(f, k, a) || !load_pixels_from_file(g, k, b) || a.size() != b.size()) {
                    check_need(out, false, "frame " + std::to_string(k + 1) + " could not be read");
                    continue;
                }
                // Both codecs lose detail, so the frames are compared by their mean difference per
                // colour channel. A frame has 216 * 144 * 3 = 93312 channel values, so the
                // differences must add up to less than 559872.
                double sum = 0;
                for (size_t i = 0; i < a.size(); ++i)
                    for (int shift : {16, 8, 0}) sum += std::abs(int((a[i] >> shift) & 255) - int((b[i] >> shift) & 255));
                const double mean = sum / double(a.size() * 3);
                check_need(out, mean < 6.0, "frame " + std::to_string(k + 1) + " differs by " + std::to_string(mean));
            }
            break;
        }
        case kGrabVideo: {
            check_need(out, is_command_enabled("MenuMacOther|Grab_Video_1"), "Grab Video is greyed");
            check_need(out, &video_sources() == &capture_devices(),
                       "the program's start-up did not give Grab Video the capture devices");
            const std::string said = alerts();
            if (find_video_devices().empty()) {
                check_need(out, said.find("Video capture is not available: there is no video source") != std::string::npos,
                           "the alert read:" + said);
                check_need(out, buffers.size() == c.documents, "a document was made");
            } else {
                check_need(out, buffers.size() == c.documents + 1, "no document of the grabbed frame");
            }
            break;
        }
        case kGrabCancel:
            check_need(out, c.camera.clicked,
                       "the monitor did not show " + std::to_string(kShownBeforeClick) + " frames");
            if (!c.camera.seen.empty()) check_need(out, false, c.camera.seen);
            check_need(out, !GetFrontWindowOfClass(kMovableModalWindowClass, true),
                       "the monitor stayed open");
            check_need(out, buffers.size() == c.documents, "a document was made");
            break;
        case kGrabPreview: {
            check_need(out, c.camera.clicked,
                       "the source gave " + std::to_string(c.camera.handed) +
                           " frames and the capture ended before the monitor showed " +
                           std::to_string(kShownBeforeClick));
            if (!c.camera.seen.empty()) check_need(out, false, c.camera.seen);
            check_need(out, !GetFrontWindowOfClass(kMovableModalWindowClass, true),
                       "the monitor stayed open");
            // Leaves the case at once, since without a new document the last one in the list would
            // be some other document.
            if (buffers.size() != c.documents + 1) {
                check_need(out, false, "no document of the grabbed frame");
                break;
            }
            canvas* grabbed = buffers.back();
            check_need(out, grabbed->height == kCameraHeight && grabbed->width == kCameraWidth,
                       "the document is not the frame's size");
            if (grabbed->height != kCameraHeight || grabbed->width != kCameraWidth) break;
            std::vector<UInt32> row(kCameraWidth, 0);
            RIP_pb_get(grabbed->pd, kCameraHeight / 2, 0, kCameraWidth, row.data());
            // The wanted frame is the last one handed out, not the one seen at the click, as the
            // source delivers at least one more after it. If the capture stops right there, handed
            // is 4 and the colour is that of frame 3, 0x5490C8.
            const UInt32 want = camera_colour(c.camera.handed - 1) & 0x00FFFFFF;
            check_need(out, (row[kCameraWidth / 2] & 0x00FFFFFF) == want,
                       "the document holds " + std::to_string(row[kCameraWidth / 2] & 0x00FFFFFF) +
                           ", not the frame shown last, " + std::to_string(want));
            break;
        }
        default: break;
    }
    // Added for every step: answers that went wrong count as a fault even if the result itself
    // looks right.
    if (c.answers)
        for (const std::string& why : c.answers->failures()) check_need(out, false, why);
    return out;
}

// Marks all documents as unchanged before the check ends, so that none of them counts as having
// work to save when the program quits.
void finish() {
    for (canvas* doc : buffers)
        if (doc) doc->changed = false;
    check_finish(*gCheck, "movie menu");
}

const CheckSteps kSteps{"movie menu", kSaid, kStepCount, run_action, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_movie_menu_check(const std::string& folder) {
    // Static, because the steps run from at_wait() long after this function has returned. gCheck
    // is set before check_begin() is given at_wait(), which uses it without a test.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False if the check was never started or stopped partway: passing also takes having gone through
// all the steps.
bool movie_menu_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
