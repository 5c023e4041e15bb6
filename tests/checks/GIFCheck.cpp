/*
 * Takes a painted document through Save As GIF, lets outside tools read the result, opens a whole
 * and a truncated copy again, and then does much the same for a three-frame animation. The steps
 * run from the event wait, run() acting and unseen() judging. While an options dialog is open, a
 * repeating timer calls drive(), which clicks the dialog's items and compares its preview with the
 * screen. What drive() finds is left in the shared Check for unseen() to report. Later steps use
 * files, sizes and preview pixels kept by earlier ones, so their order matters.
 */
#include "tests/checks/GIFCheck.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/canvas/Canvas.h"
#include "document/compositing/Composite.h"
#include "fileio/formats/gif/GIFColorTables.h"
#include "fileio/formats/gif/GIFOptions.h"
#include "fileio/movies/FrameStackFile.h"
#include "fileio/movies/FrameStackWindow.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/Events.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/MenuTracking.h"
#include "platform/ui/Menus.h"
#include "tests/checks/CheckSupport.h"

namespace {

// The order is a chain of dependencies: kFiles, kOpen and kTruncated need the file from kSaveAs,
// and kAnimate needs the stack that kMovie makes and kFrames paints. The values also index kSaid.
enum { kNew, kPaint, kSaveAs, kFiles, kOpen, kTruncated, kMovie, kFrames, kAnimate, kAnimationFiles, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the document is painted with gradients and flat areas",
    "File > Save As as GIF opened the options dialog in the screen window, its preview showing the picture in its "
    "GIF colours; an injected click on four colours made the preview follow with four colours; OK saved",
    "ImageMagick, Pillow and giftext read the file with the document's size and a table of four colours, "
    "ImageMagick and Pillow with the same pixels",
    "File > Open read a copy of the file back as the preview showed it",
    "File > Open read a truncated copy with the rows it holds",
    "File > New with the movie option made a frame stack of three frames",
    "the three frames are painted red, green and blue, the second one current",
    "File > Save As as an animated picture asked for the file and opened the animation's dialog, its preview "
    "showing the current frame in its GIF colours, where a delay of 25 and looping were typed; OK saved",
    "ImageMagick, Pillow and giftext read three frames of the frames' colours with the delay of 25 and the "
    "looping block, and the frame stack kept its three frames with the second current",
};

// At the centres of the quantiser's colour cells, so that the palette holds them exactly.
constexpr UInt32 kFrameColours[3] = {0xE42424, 0x24C444, 0x2444E4};

// Shared by the step functions and the timer callback. Stages 0 to 2 belong to the still picture's
// dialog, with 3 for giving up; 10 to 12 belong to the animation's dialog.
struct Check : CheckProgress {
    // fires counts the timer calls for one dialog and bounds its time; wait counts calls within a
    // stage, so that the screen can catch up before it is grabbed.
    int fires = 0, stage = 0, wait = 0;
    int rebuilds_before = 0;
    // drive() has no return value to report through, so its complaints gather here until the step
    // is judged.
    std::string unseen_in_dialog;
    // Taken while the dialog is open and written as the step's PNG afterwards, when the dialog is
    // already gone.
    ScreenPixels grab;
    bool grabbed = false;
    std::vector<UInt32> preview;  // what the preview showed last, the picture's size
    short width = 0, height = 0;
    std::string gif, copy, cut, movie, animation;
    EventLoopTimerRef timer = nullptr;
};
Check* gCheck = nullptr;

std::string run_command(const std::string& command) { return check_run_command(command); }
// The quotes keep a path with spaces together as one argument for the shell.
std::string shell_path(const std::string& path) { return "'" + path + "'"; }

// Cells of 24 by 24 pixels, every third one along a row or column flat and the others part of a
// gradient, with red rising to the right and green downwards. Cell (2, 1) is flat because (2 + 1)
// % 3 is 0. In a document 240 wide, x = 120 gives red 120 * 255 / 240 = 127. The gradient holds
// far more colours than a small GIF table, so the quantiser has real work to do.
void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        for (short x = 0; x < doc->width; ++x)
            row[size_t(x)] = (x / 24 + y / 24) % 3 == 0
                                 ? 0xFF336699u
                                 : 0xFF000000u | UInt32((x * 255) / doc->width) << 16 |
                                       UInt32((y * 255) / doc->height) << 8 | 0x80;
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    // The rows were written straight into the document's pixels, so the window has to be told to
    // redraw.
    doc->Invalidate();
    // Kept for later: the preview's pixels are indexed by this width, and the tools' answers are
    // compared with both numbers.
    gCheck->width = doc->width;
    gCheck->height = doc->height;
}

// LocalToGlobal works in the current port, so the dialog's port is set for the conversion and the
// caller's is put back afterwards.
Point dialog_global(DialogRef d, short h, short v) {
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(d);
    // A Mac Point has its vertical coordinate first, the reverse of this function's arguments.
    Point p{v, h};
    LocalToGlobal(&p);
    SetPort(saved);
    return p;
}

// Clicks the middle of the item through injected mouse events. The dialog takes them up in its own
// event handling, so callers look for the effect in a later timer call.
void click_item(DialogRef d, short item) {
    const Rect r = check_dialog_item_box(d, item);
    const Point at{short((r.top + r.bottom) / 2), short((r.left + r.right) / 2)};
    InjectMouse(kEventMouseDown, at.h, at.v);
    InjectMouse(kEventMouseUp, at.h, at.v);
}

// Also false when the item is not a control, so a wrong item number reads as switched off.
bool box_on(DialogRef d, short item) {
    ControlRef c = nullptr;
    return GetDialogItemAsControl(d, item, &c) == noErr && c && GetControlValue(c) != 0;
}

// The preview as the screen shows it: how many of its pixels are not the control's picture, and
// the colours seen.
int preview_misses(const ScreenPixels& s, DialogRef d, std::set<UInt32>* colours) {
    Rect source, destination;
    GIFPreviewCtrl.PreviewRects(source, destination);
    const std::vector<UInt32>& shown = GIFPreviewCtrl.shown();
    // With no picture to compare the answer is -1, which the callers' test for exactly 0 misses
    // refuses as well.
    if (shown.empty() || source.right <= source.left) return -1;
    int misses = 0;
    for (int y = 0; y < source.bottom - source.top; ++y)
        for (int x = 0; x < source.right - source.left; ++x) {
            const Point g = dialog_global(d, short(destination.left + x), short(destination.top + y));
            // A point outside the grab is taken as black, so a dialog partly off the screen shows
            // up as misses wherever the picture is not black itself.
            const UInt32 on = g.h >= 0 && g.v >= 0 && g.h < s.width && g.v < s.height ? s.at(g.h, g.v) & 0xFFFFFF : 0;
            // The preview is stored row by row at the picture's full width, while the source
            // rectangle may cover only part of it. At width 120, x = 5 in row 2 is entry 2 * 120 +
            // 5 = 245. gCheck->width must therefore be the width of the picture now in the
            // preview.
            const UInt32 want = shown[size_t(source.top + y) * size_t(gCheck->width) + size_t(source.left + x)];
            if (!check_near(on, want, 2)) ++misses;
            // Collects what the screen shows, not what the control meant to show, so the colour
            // counts are those a user would see.
            if (colours) colours->insert(on);
        }
    return misses;
}

// A small state machine advanced by the timer, because the dialog runs while the step that opened
// it cannot go on. The still picture goes 0, 1, 2 and the animation 10, 11, 12. Each call does at
// most one stage, which leaves the program time to handle the injected clicks in between.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    DialogRef d = gif_options_dialog();
    // At 0.05 seconds a call, 3000 calls are 150 seconds. If the dialog still awaits its end, a
    // complaint is noted and Cancel clicked, so that the program can go on. The end stage set here
    // would satisfy the stage test in unseen(); it is the noted complaint that fails the step.
    if (++c.fires > 3000) {
        const bool open = c.stage < 3 || (c.stage >= 10 && c.stage < 12);
        if (open) check_need(c.unseen_in_dialog, false, "the dialog's stages did not finish");
        if (d && open) click_item(d, kGIFCancel);
        c.stage = c.stage >= 10 ? 12 : 3;
        return;
    }
    // The timer starts before the dialog exists, as the file is asked for first, and may run on
    // after it closes.
    if (!d) return;
    switch (c.stage) {
        case 0: {
            // The count starts once there is a preview, because the left side is tested first. The
            // fifth such call goes on, about 0.2 seconds after the first, when the preview has had
            // time to reach the screen.
            if (GIFPreviewCtrl.shown().empty() || ++c.wait < 5) return;
            WindowRef w = GetDialogWindow(d);
            check_need(c.unseen_in_dialog, FrontWindow() == w && IsWindowVisible(w), "the dialog is not in front");
            // The item kGIFFirstColors stands for 4 colours and the one four places on for 64.
            check_need(c.unseen_in_dialog, box_on(d, kGIFFirstColors + 4), "64 colours are not chosen at first");
            ScreenPixels s;
            if (!GrabScreen(&s)) {
                check_need(c.unseen_in_dialog, false, "no screen grab");
                c.stage = 3;
                return;
            }
            WritePixelsPNG(s, c.folder + "/gif-dialog-before.png");
            std::set<UInt32> colours;
            const int misses = preview_misses(s, d, &colours);
            check_say("gif check: before the click the preview shows " + std::to_string(colours.size()) +
                      " colours, " + std::to_string(misses) + " pixels not the quantised picture");
            check_need(c.unseen_in_dialog, misses == 0, "the preview on the screen is not the quantised picture");
            // More than four colours are asked for here, so that the later preview with four
            // proves a change and not a picture that was poor in colours from the start.
            check_need(c.unseen_in_dialog, colours.size() > 4 && colours.size() <= 64,
                       "the preview shows " + std::to_string(colours.size()) + " colours at 64");
            // Read before the click: stage 1 recognises the new preview by this counter having
            // moved.
            c.rebuilds_before = GIFPreviewCtrl.rebuilds();
            click_item(d, kGIFFirstColors);
            c.stage = 1;
            c.wait = 0;
            return;
        }
        case 1: {
            // Waits first for the rebuild caused by the click and then for the fifth call, so that
            // the old preview is not taken for the new one.
            if (GIFPreviewCtrl.rebuilds() == c.rebuilds_before || ++c.wait < 5) return;
            check_need(c.unseen_in_dialog, box_on(d, kGIFFirstColors) && !box_on(d, kGIFFirstColors + 4),
                       "the four-colour choice is not the one chosen");
            // Two bits per pixel give 2 * 2 = 4 colours.
            check_need(c.unseen_in_dialog, GIFPreviewCtrl.bits() == 2, "the preview is not at 2 bits");
            c.grabbed = GrabScreen(&c.grab);
            if (c.grabbed) {
                std::set<UInt32> colours;
                const int misses = preview_misses(c.grab, d, &colours);
                check_say("gif check: after the click the preview shows " + std::to_string(colours.size()) +
                          " colours, " + std::to_string(misses) + " pixels not the quantised picture");
                check_need(c.unseen_in_dialog, misses == 0, "the preview did not follow the click");
                check_need(c.unseen_in_dialog, colours.size() >= 2 && colours.size() <= 4,
                           "the preview shows " + std::to_string(colours.size()) + " colours at 4");
            }
            // Kept before OK closes the dialog: kOpen and kTruncated compare the reopened files
            // with these pixels.
            c.preview = GIFPreviewCtrl.shown();
            click_item(d, kGIFOK);
            c.stage = 2;
            return;
        }
        case 10: {
            if (GIFPreviewCtrl.shown().empty() || ++c.wait < 5) return;
            c.grabbed = GrabScreen(&c.grab);
            if (c.grabbed) {
                std::set<UInt32> colours;
                const int misses = preview_misses(c.grab, d, &colours);
                check_say("gif check: the animation's preview shows " + std::to_string(colours.size()) + " colours, " +
                          std::to_string(misses) + " pixels not the quantised frame");
                check_need(c.unseen_in_dialog, misses == 0, "the animation's preview on the screen is not the frame");
                // The set is searched for the exact value, with no tolerance. Frame 1, the green
                // one, was made current by paint_frames.
                check_need(c.unseen_in_dialog, colours.count(kFrameColours[1]) == 1,
                           "the animation's preview does not show the current frame's colour");
            }
            // GIF counts delays in hundredths of a second, so 25 is a quarter of a second; a loop
            // count of 0 means looping without end.
            SetDialogItemString(d, kGIFDelay, "25");
            SetDialogItemString(d, kGIFLoopCount, "0");
            // A click switches the box over, so it is made only when the box is off.
            if (!box_on(d, kGIFLoop)) click_item(d, kGIFLoop);
            // OK waits for the next timer call, which lets the click on the loop box be handled
            // before the dialog closes.
            c.stage = 11;
            return;
        }
        case 11:
            click_item(d, kGIFOK);
            c.stage = 12;
            return;
        default: return;
    }
}

// Pressing just inside the title's left edge opens the menu, from which the answers queued
// beforehand make their choice. That is why callers fill the answerer first.
void click_menu_title(const char* title) {
    Rect bounds{};
    MenuRef menu = FindMenuBarMenuByTitle(title);
    if (menu && GetMenuTitleBounds(menu, &bounds))
        check_click(Point{short((bounds.top + bounds.bottom) / 2), short(bounds.left + 2)});
}

// Uses the document as a scratch sheet: it is filled with one colour, stored as frame i, and
// filled again for the next.
void paint_frames(canvas* doc) {
    multiframe_file* f = frame_chan;
    if (!f || !doc) return;
    std::vector<UInt32> row(size_t(doc->width));
    for (SInt32 i = 0; i < 3; ++i) {
        for (UInt32& p : row) p = 0xFF000000u | kFrameColours[i];
        for (short y = 0; y < doc->height; ++y) RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
        store_frame_to_file(f, i, doc);
    }
    // After the loop the document still holds the blue of the last frame. Going to frame 1 brings
    // back the green one, which the animation's preview and the last step both expect.
    goto_frame(f, 1, false);
    doc->Invalidate();
}

void run(canvas* doc, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew: check_pick_menu(c.answers, "File", "New..."); break;
        case kPaint: paint(doc); break;
        case kSaveAs:
            c.gif = c.folder + "/picture.gif";
            // An old file is removed first, so that finding one afterwards proves that this run
            // saved it.
            std::filesystem::remove(c.gif);
            check_pick_menu(c.answers, "File", "Save As...");
            c.answers->SaveAs(c.gif);
            // From here on the options dialog is left to injected input, and drive() supplies that
            // once the timer below is running.
            c.answers->AnswerByInput();
            InstallEventLoopTimer(GetMainEventLoop(), 0.05, 0.05, NewEventLoopTimerUPP(drive), nullptr, &c.timer);
            break;
        case kOpen: {
            c.copy = c.folder + "/copy.gif";
            // With an error code a failed copy does not throw; the step then fails when copy.gif
            // turns out not to be open.
            std::error_code ec;
            std::filesystem::copy_file(c.gif, c.copy, std::filesystem::copy_options::overwrite_existing, ec);
            check_pick_menu(c.answers, "File", "Open...");
            c.answers->OpenFiles({c.copy});
            break;
        }
        case kTruncated: {
            c.cut = c.folder + "/cut.gif";
            std::ifstream in(c.gif, std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            const std::string bytes = s.str();
            // Keeps the first half of the bytes, 500 of 1001 for example. A GIF has its size and
            // colour table ahead of the pixel data, so what remains still describes the picture
            // and holds its upper rows.
            std::ofstream(c.cut, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
            check_pick_menu(c.answers, "File", "Open...");
            c.answers->OpenFiles({c.cut});
            break;
        }
        case kMovie:
            c.movie = c.folder + "/frames.fs";
            std::filesystem::remove(c.movie);
            c.answers = std::make_unique<DialogAnswerer>();
            c.answers->PickMenuItem("File", {"New..."});
            // The size of 120 by 80 and the three frames typed here are spelled out again in
            // kMovie's and kAnimationFiles' tests, which must change with them.
            c.answers->Then(TypedAnswer({{3, "120"}, {4, "80"}, {14, "3"}}, 1, {13}));
            c.answers->SaveAs(c.movie);
            c.answers->PressButton(AskKind::Dialog, 1);
            click_menu_title("File");
            break;
        case kFrames: paint_frames(doc); break;
        case kAnimate:
            c.animation = c.folder + "/animation.gif";
            std::filesystem::remove(c.animation);
            c.answers = std::make_unique<DialogAnswerer>();
            c.answers->PickMenuItem("File", {"Save As..."});
            c.answers->Then(TypedAnswer({}, 1, {6}));
            c.answers->SaveAs(c.animation);
            // The animation's dialog runs on input: its preview is read from the screen first.
            c.answers->AnswerByInput();
            // Clears what the first dialog left, as unseen() would otherwise report its complaints
            // or write its grab for this step too.
            c.unseen_in_dialog.clear();
            c.grabbed = false;
            // The preview is read against the frames' size.
            c.width = doc->width;
            c.height = doc->height;
            // Must be set before the timer starts: at the stage left by the first dialog drive()
            // would do nothing. The counts go back to zero to give this dialog its full time.
            c.stage = 10;
            c.fires = c.wait = 0;
            InstallEventLoopTimer(GetMainEventLoop(), 0.05, 0.05, NewEventLoopTimerUPP(drive), nullptr, &c.timer);
            click_menu_title("File");
            break;
        default: break;
    }
}

// Logs the alerts met during the step. One with text is not a failure in itself, as opening a
// damaged file may bring one up; an alert without text is, and so is anything the answerer could
// not do.
void said_alerts(std::string& out) {
    if (!gCheck->answers) return;
    for (const Asked& a : gCheck->answers->asked()) {
        if (a.kind != AskKind::Alert) continue;
        std::string text;
        for (const std::string& l : a.lines) text += (text.empty() ? "" : " / ") + l;
        check_say("gif check: the alert said: " + text);
        check_need(out, !text.empty(), "an alert showed no text");
    }
    for (const std::string& f : gCheck->answers->failures()) check_need(out, false, "answered: " + f);
}

// Gives the pixels row by row in the preview's own layout, without their top byte, so that
// unseen() can compare the two entry by entry.
std::vector<UInt32> plane_of(canvas* doc) {
    std::vector<UInt32> out(size_t(doc->width) * size_t(doc->height));
    for (short y = 0; y < doc->height; ++y)
        RIP_pb_get(doc->pd, y, 0, doc->width, out.data() + size_t(y) * size_t(doc->width));
    for (UInt32& p : out) p &= 0xFFFFFF;
    return out;
}

// Prints width, height, palette entries, distinct colours and whether the RGB bytes equal those of
// the raw file given second. A picture of 640 by 480 that passes starts "640 480 4 " and ends in
// True. The closing space is for the two paths appended later.
constexpr const char* kPixels =
    "/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
    "print(im.size[0], im.size[1], len(im.getpalette()) // 3, len(set(im.convert('RGB').getdata())), "
    "hash(im.convert('RGB').tobytes()) == hash(open(sys.argv[2], 'rb').read()))\" ";

std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    std::string out;
    switch (step) {
        case kSaveAs: {
            // Stopped before anything is judged, so that this timer does not run on beside the one
            // kAnimate installs.
            if (c.timer) RemoveEventLoopTimer(c.timer);
            c.timer = nullptr;
            check_need(out, c.stage >= 2, "the dialog never got to its OK");
            if (!c.unseen_in_dialog.empty()) check_need(out, false, c.unseen_in_dialog);
            said_alerts(out);
            if (c.grabbed) WritePixelsPNG(c.grab, png);
            check_need(out, std::filesystem::exists(c.gif), "no file " + c.gif);
            // The choice has to outlast the dialog, so the option itself is read and not the
            // control.
            check_need(out, n_bits == 2, "the four colours chosen were not kept");
            return out;
        }
        case kFiles: {
            const std::string w = std::to_string(c.width), h = std::to_string(c.height);
            const std::string rgb = c.folder + "/picture.rgb";
            // convert also writes the decoded pixels as raw 8-bit RGB, which Pillow's own decoding
            // is compared with next. The && lets identify answer only if convert succeeded.
            const std::string im = run_command("/usr/bin/convert " + shell_path(c.gif) + " -depth 8 rgb:" + shell_path(rgb) +
                                               " && /usr/bin/identify -format '%w %h %k' " + shell_path(c.gif));
            check_say("gif check: ImageMagick: " + im);
            // rfind with position 0 can match at the start alone, which makes it a test for how
            // the answer begins.
            check_need(out, im.rfind(w + " " + h + " ", 0) == 0, "ImageMagick read " + im);
            const std::string pil = run_command(std::string(kPixels) + shell_path(c.gif) + " " + shell_path(rgb));
            check_say("gif check: Pillow: " + pil);
            check_need(out, pil.rfind(w + " " + h + " 4 ", 0) == 0 && pil.find("True") != std::string::npos,
                       "Pillow read " + pil + " (its palette size, colours and pixels against ImageMagick's)");
            const std::string text = run_command("giftext " + shell_path(c.gif));
            // giftext gives the table's size as bits, 2 for four colours, and its closing words
            // show that it read the file to its end.
            check_need(out, text.find("Width = " + w + ", Height = " + h) != std::string::npos &&
                                text.find("BitsPerPixel = 2") != std::string::npos &&
                                text.find("terminated normally") != std::string::npos,
                       "giftext read " + text);
            check_say("gif check: giftext found the size, 2 bits per pixel and a sound ending");
            GrabScreenToPNG(png);
            return out;
        }
        case kOpen:
        case kTruncated: {
            const std::string name = step == kOpen ? "copy.gif" : "cut.gif";
            check_need(out, doc && std::string(doc->getFileName().StrGet()) == name, name + " is not open");
            said_alerts(out);
            // Leaves before the pixels are touched if there is no document or the wrong one; the
            // failure has already been noted above.
            if (!doc || std::string(doc->getFileName().StrGet()) != name) break;
            check_need(out, doc->width == c.width && doc->height == c.height, "the size is not the document's");
            const std::vector<UInt32> back = plane_of(doc);
            // Counts the pixels that agree from the top left up to the first difference. At width
            // 120, 3000 of them are 25 full rows. The max below keeps a width of 0 from dividing
            // by zero.
            size_t same = 0;
            while (same < back.size() && same < c.preview.size() && back[same] == c.preview[same]) ++same;
            const size_t rows = same / size_t(std::max<short>(c.width, 1));
            check_say("gif check: " + name + " matches the preview for " + std::to_string(rows) + " of " +
                      std::to_string(c.height) + " rows");
            // The whole copy must agree to the last pixel and in length. Half the bytes need not
            // hold half the rows, as they do not all compress alike, so the truncated one may end
            // anywhere from a quarter of the height to just short of all of it: 20 to 79 rows of
            // 80.
            if (step == kOpen)
                check_need(out, same == back.size() && same == c.preview.size(), "the copy is not what the preview showed");
            else
                check_need(out, rows >= size_t(c.height) / 4 && rows < size_t(c.height),
                           "the truncated copy does not hold its first rows");
            GrabScreenToPNG(png);
            return out;
        }
        case kMovie:
            check_need(out, frame_chan && doc && doc->frame_stack == frame_chan && frame_chan->header.frame_count == 3,
                       "no frame stack of three frames");
            said_alerts(out);
            break;
        case kFrames:
            // Frames are counted from 0, so the second is 1.
            check_need(out, frame_chan && frame_chan->current_frame == 1, "the second frame is not current");
            break;
        case kAnimate:
            if (c.timer) RemoveEventLoopTimer(c.timer);
            c.timer = nullptr;
            check_need(out, c.stage == 12, "the animation's dialog never got to its OK");
            if (!c.unseen_in_dialog.empty()) check_need(out, false, c.unseen_in_dialog);
            if (c.grabbed) WritePixelsPNG(c.grab, png);
            said_alerts(out);
            check_need(out, std::filesystem::exists(c.animation), "no file " + c.animation);
            // Reads the options the dialog left behind; the step after this one looks for the same
            // values in the file.
            check_need(out, frameDelay == 25 && loop && loopCount == 0, "the dialog's delay and looping were not kept");
            break;
        case kAnimationFiles: {
            const std::string im = run_command("/usr/bin/identify -format '%T %w %h %[pixel:p{5,5}]\\n' " + shell_path(c.animation));
            check_say("gif check: ImageMagick: " + im);
            // The colours are those of kFrameColours in decimal, 0xE42424 being 228,36,36.
            // Matching the three lines as one text also fixes the order of the frames.
            check_need(out, im.find("25 120 80 srgb(228,36,36)\n25 120 80 srgb(36,196,68)\n25 120 80 srgb(36,68,228)") !=
                                std::string::npos,
                       "ImageMagick read " + im);
            const std::string pil = run_command(
                "/usr/bin/python3 -c \"import sys; from PIL import Image, ImageSequence; im = Image.open(sys.argv[1]); "
                "print(im.n_frames, im.info.get('loop'), [(f.info.get('duration'), f.convert('RGB').getpixel((5, 5))) "
                "for f in ImageSequence.Iterator(im)])\" " + shell_path(c.animation));
            check_say("gif check: Pillow: " + pil);
            // Pillow gives durations in milliseconds, so the delay of 25 hundredths appears as
            // 250; the 0 after the frame count is the endless loop.
            check_need(out, pil.rfind("3 0 [(250, (228, 36, 36)), (250, (36, 196, 68)), (250, (36, 68, 228))]", 0) == 0,
                       "Pillow read " + pil);
            const std::string text = run_command("giftext -e " + shell_path(c.animation));
            size_t images = 0;
            // Each search starts one character after the last find, so the loop ends when no
            // further heading is left.
            for (size_t at = text.find("Image #"); at != std::string::npos; at = text.find("Image #", at + 1)) ++images;
            size_t delays = 0;
            for (size_t at = text.find("DelayTime: 25"); at != std::string::npos; at = text.find("DelayTime: 25", at + 1))
                ++delays;
            check_need(out, images == 3 && delays == 3 && text.find("GIF89 application block") != std::string::npos &&
                                text.find("terminated normally") != std::string::npos,
                       "giftext read " + text);
            check_say("gif check: giftext found " + std::to_string(images) + " images, " + std::to_string(delays) +
                      " delays of 25 and the application block");
            // Saving the animation must leave the stack as it was, both in its number of frames
            // and in which one is current.
            check_need(out, frame_chan && frame_chan->header.frame_count == 3 && frame_chan->current_frame == 1,
                       "the frame stack did not keep its frames and current frame");
            if (doc) {
                // The frame number alone could be right while the canvas shows another frame, so a
                // pixel of the document is read as well.
                const UInt32 shown = check_canvas_pixel(doc, 5, 5) & 0xFFFFFF;
                check_need(out, shown == kFrameColours[1], "the document does not show the second frame but " + check_hex(shown));
            }
            break;
        }
        default: break;
    }
    GrabScreenToPNG(png);
    return out;
}

void finish() { check_finish(*gCheck, "gif"); }

const CheckSteps kSteps{"gif", kSaid, kStepCount, run, unseen, finish, kNew};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_gif_check(const std::string& folder) {
    // Static, because the event wait and the timer go on using it through gCheck long after this
    // function has returned. gCheck is set before at_wait is handed over, as that function
    // dereferences it without a test.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before the check has started, and also when it stopped early, since the step must have
// reached the end of the list.
bool gif_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
