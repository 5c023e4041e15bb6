/*
 * Plays a fixed list of copy, cut and paste steps against the running program, with xclip as the
 * other program on the clipboard. At event waits at_wait holds the list back while an xclip run
 * goes on or the clipboard has yet to change hands; then check_steps_wait gets run_action, which
 * does a step, and unseen, which names what its result lacks. What a step leaves for later ones,
 * such as pixels, process ids and the recording, stays in the Check behind gCheck. Steps build on
 * earlier documents, selections and scraps, so their order matters.
 */
#include "tests/checks/ClipboardCheck.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "tests/checks/CheckSupport.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/Clipboard.h"
#include "platform/core/Ticks.h"
#include "platform/dnd/Scrap.h"
#include "platform/events/EventInput.h"
#include "platform/qd/PNGImages.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "window/document/EditArea.h"

// POSIX leaves this declaration to the program. It is handed to posix_spawnp so that xclip
// inherits the environment, which tells it the display to connect to.
extern char** environ;

namespace {

// The order here is the order of the run, and kSaid is indexed by the same values, so a new step
// needs its sentence at the same place there. kStepCount is no step: it sizes the table, and the
// check has passed only when the run has got that far.
enum {
    kNew,
    kPaint,
    kAll,
    kCopy,
    kTargets,
    kPicture,
    kClear,
    kOpenClear,
    kUndoClear,
    kCut,
    kOpenCut,
    kUndoCut,
    kRectTool,
    kDrag,
    kFeather,
    kCopyMerged,
    kPlayMerged,
    kPut,
    kPaste,
    kPasteNew,
    kDeselect,
    kShapeTool,
    kShape,
    kCopyShape,
    kShapeTargets,
    kShapeArt,
    kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the canvas is painted and shown",
    "Select > All selected the canvas",
    "Edit > Copy made the scrap and promised its picture",
    "xclip lists image/png on the clipboard before the picture was made",
    "xclip asked for image/png and got a PNG of the document's pixels",
    "Edit > Clear left paper under the selection and kept the selection",
    "the Edit menu names the clear",
    "Edit > Undo brought the cleared pixels back",
    "Edit > Cut left paper and removed the selection",
    "the Edit menu names the cut",
    "Edit > Undo brought the cut pixels back",
    "the rectangle selection tool is chosen",
    "a drag selected a rectangle",
    "Select > Feather softened the selection's edge",
    "Edit > Copy Merged made the scrap of the selection's pixels and was recorded",
    "the recorded Copy Merged played back and made a new scrap",
    "xclip put a PNG of its own on the clipboard",
    "Edit > Paste made a layer of xclip's picture",
    "Edit > Paste into New Image made a document of xclip's picture",
    "Select > None took the selection away",
    "the rectangle shape tool is chosen",
    "a drag drew a rectangle shape",
    "Edit > Copy made a scrap of the shape",
    "xclip lists the vector art types beside image/png",
    "xclip asked for application/postscript and got the shape as EPS text",
};

// xclip's picture: its size and colours.
constexpr int kPutWidth = 60, kPutHeight = 40;
// Inside the 60 x 40 picture neither product passes 255 (59 * 4 = 236, 39 * 6 = 234), so no two
// pixels are alike and a shifted or flipped paste is noticed.
UInt32 put_pattern(int x, int y) { return UInt32((x * 4) & 0xFF) << 16 | UInt32(0x30) << 8 | UInt32((y * 6) & 0xFF); }
// Red wraps after column 85 and green after row 51, which the masks allow for. Pixel (90, 60)
// gives 270 & 255 = 14 and 300 & 255 = 44, hence 0x0E2C40.
UInt32 pattern(int x, int y) { return UInt32((x * 3) & 0xFF) << 16 | UInt32((y * 5) & 0xFF) << 8 | 0x40; }
// The dragged rectangle.
constexpr short kTop = 30, kLeft = 40, kBottom = 90, kRight = 140;

// Carries what run_action sets up over to unseen and at_wait, which run at later waits. The
// document pointer is borrowed; the two process ids are children that have to be reaped here.
struct Check : CheckProgress {
    pid_t waiting = -1;     // an xclip run whose end is awaited
    pid_t serving = -1;     // xclip holding the clipboard
    // Set when xclip is started as the new owner and cleared in at_wait once the scrap is no
    // longer ours. If it is still set when the step is judged, the takeover did not happen.
    bool await_foreign = false;
    UInt32 foreign_since = 0;
    // Taken just before Clear and used again after Cut: the undo of the clear has put the same
    // colours back by then, so one copy serves both undo steps.
    std::vector<UInt32> planes;  // the canvas's colours before a change
    // The document made by the first step. Paste into New Image is told apart from it by this
    // pointer.
    canvas* first = nullptr;
    CheckRecording recording;
    int played = 0;
};
// Null until start_clipboard_check sets it. The functions in this namespace use it without a test,
// so none of them may run before that.
Check* gCheck = nullptr;

void (&say)(const std::string&) = check_say;

// A menu that cannot be found marks the check as failed but does not stop it, so the later steps
// still run and report. An empty item opens the menu without choosing from it.
void pick(const std::string& title, const std::string& item) {
    if (!check_pick_menu(gCheck->answers, title, item)) {
        gCheck->passed = false;
        say("clipboard check: no menu \"" + title + "\" in the menu bar");
    }
}

// xclip with its output to `out` (none for empty).
pid_t run_xclip(const std::vector<std::string>& args, const std::string& out, const std::string& log) {
    std::vector<char*> argv;
    std::vector<std::string> all{"xclip"};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers are taken only after the list is complete. Adding a string later could move the
    // others, and a short string keeps its characters inside itself, so argv would point at freed
    // memory.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child's three standard descriptors are replaced before xclip runs. The output file is
    // truncated, so an older run's answer cannot be read by mistake, while the log is appended to
    // because several runs share it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.empty() ? "/dev/null" : out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t pid = -1;
    // posix_spawnp returns an error number and leaves the pid unspecified on failure, so it is set
    // to -1. The callers' tests for a pid above 0 then neither wait for nor signal a process that
    // does not exist.
    if (posix_spawnp(&pid, "xclip", &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// A file that cannot be opened gives an empty string, so the searches made in it by unseen fail
// there instead of here.
std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns the rows one after another, pixel (x, y) at y * width + x. The top byte is cleared
// because it holds the selection's mask: Cut removes the selection, and its undo is judged by
// colours alone.
std::vector<UInt32> canvas_pixels(canvas* doc) {
    std::vector<UInt32> v(size_t(doc->width) * size_t(doc->height));
    for (short y = 0; y < doc->height; ++y)
        RIP_pb_get(doc->pd, y, 0, doc->width, v.data() + size_t(y) * size_t(doc->width));
    for (UInt32& p : v) p &= 0x00FFFFFF;
    return v;
}

void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        RIP_pb_get(doc->pd, y, 0, doc->width, row.data());
        // The top byte read from the row is put back unchanged, so painting the colours leaves the
        // mask as it was.
        for (int x = 0; x < doc->width; ++x) row[size_t(x)] = (row[size_t(x)] & 0xFF000000u) | pattern(x, y);
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    // The rows were written straight to the pixels, so the view has to be told. The hook can be
    // unset, hence the test.
    if (document_services().invalidate_view) document_services().invalidate_view(doc, nullptr);
}

bool all_paper(canvas* doc) {
    for (UInt32 v : canvas_pixels(doc))
        if (v != (doc->paper_color & 0x00FFFFFF)) return false;
    return true;
}

// The mask runs backwards from what one may expect: 0 is fully selected and 255 is outside, as the
// checks after the drag and the feather rely on.
UInt8 mask_at(canvas* doc, int x, int y) {
    UInt32 v = 0;
    RIP_pb_get(doc->pd, short(y), short(x), 1, &v);
    return UInt8(v >> 24);
}

bool write_put_png(const std::string& path) {
    std::vector<UInt8> png;
    if (!EncodePNG(kPutWidth, kPutHeight, false, [](int y, UInt32* row) {
            for (int x = 0; x < kPutWidth; ++x) row[x] = 0xFF000000u | put_pattern(x, y);
        }, png))
        return false;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return bool(out);
}

// The picture's planes hold xclip's picture, opaque, at their data origin.
bool holds_put_picture(picture* p, short top, short left) {
    // A missing layer or one without pixel storage counts as not holding the picture, so callers
    // may pass the result of a failed cast.
    if (!p || !p->pd.valid()) return false;
    for (int y = 0; y < kPutHeight; ++y)
        for (int x = 0; x < kPutWidth; ++x) {
            UInt32 v = 0;
            RIP_pb_get(p->pd, short(top + y), short(left + x), 1, &v);
            // The whole word is compared, not just the colour. put_pattern leaves the top byte 0,
            // which in a layer's data stands for opaque, so a transparent pixel fails even with
            // the right colour.
            if (v != put_pattern(x, y)) return false;
        }
    return true;
}

// Joins what the answerer has met in dialogs and alerts into one line for searching and for the
// log. A dialog titled T with the texts a and b becomes "T": a; b; and other kinds of question are
// passed over.
std::string dialog_texts() {
    std::string out;
    if (!gCheck->answers) return out;
    for (const Asked& a : gCheck->answers->asked()) {
        if (a.kind != AskKind::Dialog && a.kind != AskKind::Alert) continue;
        out += "\"" + a.title + "\":";
        for (const std::string& l : a.lines) out += " " + l + ";";
    }
    return out;
}

void finish() {
    // xclip was started to serve until ended, so it is stopped here and then reaped. The pid
    // cannot be given to another process before waitpid has taken it, so the signal is right even
    // if xclip has already ended by itself.
    if (gCheck->serving > 0) {
        kill(gCheck->serving, SIGTERM);
        waitpid(gCheck->serving, nullptr, 0);
        gCheck->serving = -1;
    }
    if (gCheck->first) gCheck->first->changed = false;
    check_finish(*gCheck, "clipboard");
}

// Sets a step going without judging it. Menu picks and drags arrive as input, and the xclip runs
// go on after the return, so their effects are looked at in unseen at a later wait.
void run_action(canvas* doc, int step) {
    switch (step) {
        case kNew: pick("File", "New..."); break;
        case kPaint:
            gCheck->first = doc;
            paint(doc);
            break;
        case kAll: pick("Select", "All"); break;
        case kCopy: pick("Edit", "Copy"); break;
        case kTargets:
            // The process is not waited for here: xclip gets its answer from this very program,
            // and blocking would keep that from being given.
            gCheck->waiting = run_xclip({"-selection", "clipboard", "-t", "TARGETS", "-o"},
                                        gCheck->folder + "/targets.txt", gCheck->folder + "/xclip.log");
            break;
        case kPicture:
            gCheck->waiting = run_xclip({"-selection", "clipboard", "-t", "image/png", "-o"},
                                        gCheck->folder + "/copied.png", gCheck->folder + "/xclip.log");
            break;
        case kClear:
            // The copy has to precede the pick, since the pick is what empties the canvas.
            gCheck->planes = canvas_pixels(doc);
            pick("Edit", "Clear");
            break;
        case kCut: pick("Edit", "Cut"); break;
        case kOpenClear:
        case kOpenCut:
            // Opened once, the menu's Undo item names the newest record.
            pick("Edit", "");
            break;
        case kUndoClear:
        // The item's title changes with the newest record, "Undo Clear" or "Undo Cut", so the
        // current title is asked for instead of a fixed one.
        case kUndoCut: pick("Edit", check_undo_item()); break;
        case kRectTool: execute_command("Toolbox|Rectangular_Selection", CMDParams(0, 0, true)); break;
        case kDrag:
            check_drag(doc, kLeft, kTop, kRight, kBottom);
            break;
        case kFeather:
            pick("Select", "Feather");
            gCheck->answers->Then(TypedAnswer({{3, "6"}}, 1));
            break;
        case kCopyMerged:
            // Started before the pick, so that the command's token falls into the recording which
            // the next step plays.
            if (!check_start_recording(gCheck->recording, gCheck->folder)) {
                gCheck->passed = false;
                say("clipboard check: no recording could be started");
            }
            pick("Edit", "Copy Merged");
            break;
        case kPlayMerged:
            check_end_recording(gCheck->recording, false);
            // The old scrap's middle pixel is marked: a new scrap holds the document's pixel
            // there (the new one may be laid at the freed one's address, so no pointer tells).
            if (auto* s = dynamic_cast<layer*>(scrap_cruiser)) {
                // The complement differs from the original in every bit, so it cannot pass for the
                // document's pixel. The middle is (90, 60), whose 0x0E2C40 becomes 0xF1D3BF.
                UInt32 mark = ~pattern((kLeft + kRight) / 2, (kTop + kBottom) / 2) & 0x00FFFFFF;
                // The scrap's own pixels start at its origin in the document, so the document
                // position less the origin is the position in its data.
                RIP_pb_put(s->pd, short((kTop + kBottom) / 2 - s->origin_v),
                           short((kLeft + kRight) / 2 - s->origin_h), 1, &mark);
            }
            // The filter lets only the Copy Merged token through, so anything else recorded
            // meanwhile is not repeated. The callback counts failed tokens as well, and a failed
            // one also fails the check.
            check_play_recording(
                gCheck->recording, [](short token) { return token == kCopyMergedToken; },
                [](short token, bool played) {
                    ++gCheck->played;
                    if (played) return;
                    gCheck->passed = false;
                    say("clipboard check: token " + std::to_string(token) + " did not play");
                });
            break;
        case kPut: {
            const std::string path = gCheck->folder + "/put.png";
            if (!write_put_png(path)) break;
            // In the foreground (-quiet) it serves the clipboard until it is ended.
            gCheck->serving = run_xclip({"-quiet", "-selection", "clipboard", "-t", "image/png", "-i", path}, "",
                                         gCheck->folder + "/xclip.log");
            gCheck->await_foreign = true;
            gCheck->foreign_since = TickCount();
            break;
        }
        case kPaste: pick("Edit", "Paste"); break;
        case kPasteNew: pick("Edit", "Paste into New Image"); break;
        case kDeselect:
            pick("Select", "None");
            break;
        case kShapeTool:
            execute_command("Toolbox|Rectangular_Shape", CMDParams(0, 0, true));
            break;
        case kShape:
            // The current document is by now the one from Paste into New Image, 60 x 40, and the
            // shape's corners (10, 8) and (40, 30) are chosen to fit inside it.
            check_drag(doc, 10, 8, 40, 30);
            break;
        case kCopyShape:
            pick("Edit", "Copy");
            break;
        case kShapeTargets:
            // The listing goes to a file of its own, so the one made before the shape was copied
            // stays in the folder for comparison.
            gCheck->waiting =
                run_xclip({"-selection", "clipboard", "-t", "TARGETS", "-o"},
                          gCheck->folder + "/shape-targets.txt", gCheck->folder + "/xclip.log");
            break;
        case kShapeArt:
            gCheck->waiting =
                run_xclip({"-selection", "clipboard", "-t", "application/postscript", "-o"},
                          gCheck->folder + "/copied.eps", gCheck->folder + "/xclip.log");
            break;
        default: break;
    }
}

// Gathers a text for each expectation that is not met, so an empty result means the step was seen
// to work. The screen grab is kept for the reader of the folder; a failed grab does not count
// against the step here.
std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, png);
    switch (step) {
        case kPaint: need(!canvas_pixels(doc).empty(), "no pixels"); break;
        case kAll: need(doc->selection_flags[kSelSelectionActive] != 0, "no selection"); break;
        case kCopy:
            need(scrap_cruiser != nullptr, "no scrap");
            // The flag stays set while the picture is promised but not made. It must survive the
            // copy and the listing of types, and drop once xclip has asked for the image itself.
            need(private_scrap_write, "the picture was made at once");
            break;
        case kTargets: {
            const std::string listed = file_text(gCheck->folder + "/targets.txt");
            say("xclip -t TARGETS listed: " + listed);
            need(listed.find("image/png") != std::string::npos, "image/png is not listed");
            need(private_scrap_write, "the picture was made before it was asked for");
            break;
        }
        case kPicture: {
            PNGImage image;
            const bool read = ReadPNGImage(gCheck->folder + "/copied.png", &image, 16384);
            need(read, "what xclip got is not a PNG");
            if (!read) break;
            say("xclip got a PNG of " + std::to_string(image.width) + " x " + std::to_string(image.height));
            need(image.width == doc->width && image.height == doc->height, "the PNG is not the document's size");
            // With another size the comparison starts out false and the loops are skipped, so a
            // row length that does not fit is never used to compare pixels. In the loops it also
            // stops the search at the first difference.
            bool same = image.width == doc->width && image.height == doc->height;
            for (int y = 0; same && y < image.height; ++y)
                for (int x = 0; same && x < image.width; ++x)
                    same = image.pixels[size_t(y) * size_t(image.width) + size_t(x)] == (0xFF000000u | pattern(x, y));
            need(same, "the PNG's pixels are not the document's");
            need(!private_scrap_write, "the scrap still counts as not given");
            break;
        }
        case kClear:
            need(all_paper(doc), "the canvas is not paper");
            need(doc->selection_flags[kSelSelectionActive] != 0, "the selection is gone");
            break;
        case kOpenClear: need(check_undo_item() == "Undo Clear", "the Undo item is " + check_undo_item()); break;
        case kOpenCut: need(check_undo_item() == "Undo Cut", "the Undo item is " + check_undo_item()); break;
        case kUndoClear:
        case kUndoCut: need(canvas_pixels(doc) == gCheck->planes, "the pixels are not back"); break;
        case kCut:
            need(all_paper(doc), "the canvas is not paper");
            need(doc->selection_flags[kSelSelectionActive] == 0, "the selection is still there");
            break;
        case kDrag:
            need(doc->selection_flags[kSelSelectionActive] != 0, "no selection");
            // The middle (90, 60) must be inside, and (28, 18), 12 pixels off the corner in both
            // directions, outside. Testing both catches a selection of everything as well as one
            // of nothing.
            need(mask_at(doc, (kLeft + kRight) / 2, (kTop + kBottom) / 2) == 0 &&
                     mask_at(doc, kLeft - 12, kTop - 12) == 255,
                 "the rectangle is not selected");
            break;
        case kFeather: {
            const std::string texts = dialog_texts();
            say("the feather dialog showed " + texts);
            need(texts.find("Feather Selection") != std::string::npos, "the dialog's title is not shown");
            need(texts.find("Feather:") != std::string::npos && texts.find("pixels") != std::string::npos,
                 "the dialog's labels are not shown");
            // Three samples on row 60: the middle at x = 90, the old edge at x = 40 and x = 20,
            // which is far beyond a feather of 6. A hard edge would read 0 or 255 at x = 40, so a
            // value between 40 and 215 proves the softening.
            const int y = (kTop + kBottom) / 2;
            const UInt8 inside = mask_at(doc, (kLeft + kRight) / 2, y), edge = mask_at(doc, kLeft, y),
                        outside = mask_at(doc, kLeft - 20, y);
            say("across the left edge the mask reads " + std::to_string(outside) + ", " +
                std::to_string(edge) + ", " + std::to_string(inside));
            need(inside == 0 && outside == 255 && edge > 40 && edge < 215, "the edge is not soft");
            need(emptyqueue(&doc->friskets), "the selection keeps its paths");
            break;
        }
        case kCopyMerged:
        case kPlayMerged: {
            auto* s = dynamic_cast<layer*>(scrap_cruiser);
            // The selection's rectangle, widened by its feather.
            need(s && s->width >= kRight - kLeft && s->height >= kBottom - kTop, "no scrap of the selection's size");
            // Copy Merged keeps the composite's pixels, not the selection's softness.
            bool holds = false;
            if (s) {
                UInt32 v = 0;
                RIP_pb_get(s->pd, short((kTop + kBottom) / 2 - s->origin_v), short((kLeft + kRight) / 2 - s->origin_h), 1,
                           &v);
                holds = (v & 0x00FFFFFF) == pattern((kLeft + kRight) / 2, (kTop + kBottom) / 2);
                if (step != kPlayMerged) need(holds, "the scrap does not hold the document's pixels");
            }
            // Had the played token made no scrap, the old one would still hold the mark 0xF1D3BF
            // in its middle and the comparison would fail. That is why this step words the same
            // fault differently.
            if (step == kPlayMerged) {
                need(gCheck->played == 1, std::to_string(gCheck->played) + " Copy Merged tokens played");
                need(holds, "the played token made no new scrap");
            }
            break;
        }
        case kPut: need(!gCheck->await_foreign, "xclip did not take the clipboard"); break;
        case kPaste: {
            auto* f = dynamic_cast<layer*>(doc->floating_picture);
            need(f && f->bounds.right - f->bounds.left == kPutWidth && f->bounds.bottom - f->bounds.top == kPutHeight,
                 "no layer of xclip's picture's size");
            // The bounds say where the layer lies in the document and the origin where its data
            // begins. With bounds.left 100 and origin_h 96, the picture would start at data column
            // 4.
            if (f)
                need(holds_put_picture(f, short(f->bounds.top - f->origin_v), short(f->bounds.left - f->origin_h)),
                     "the layer does not hold xclip's picture");
            break;
        }
        case kPasteNew:
            need(doc != gCheck->first, "no new document");
            need(doc->width == kPutWidth && doc->height == kPutHeight, "the new document is not the picture's size");
            need(holds_put_picture(doc, 0, 0), "the new document does not hold xclip's picture");
            break;
        case kDeselect:
            need(doc->selection_flags[kSelSelectionActive] == 0, "the selection is still there");
            break;
        case kShape:
            need(doc->floating_picture && doc->floating_picture->kind == kCruiserShape,
                 "no current shape");
            break;
        case kCopyShape:
            need(scrap_cruiser && scrap_cruiser->kind == kCruiserShape, "the scrap is not a shape");
            break;
        case kShapeTargets: {
            const std::string listed = file_text(gCheck->folder + "/shape-targets.txt");
            say("after the copy of a shape xclip -t TARGETS listed: " + listed);
            for (const char* type : {"image/png", "application/postscript", "image/x-eps"})
                need(listed.find(type) != std::string::npos, std::string(type) + " is not listed");
            break;
        }
        case kShapeArt: {
            const std::string eps = file_text(gCheck->folder + "/copied.eps");
            say("xclip got " + std::to_string(eps.size()) + " bytes of EPS text");
            // Searching backwards from position 0 can match only at the very start, so this is a
            // test for the prefix. Lines in this text end with a carriage return alone.
            need(eps.rfind("%!PS-Adobe-2.0 EPSF-1.2\r", 0) == 0, "the text is not EPS");
            // A rectangle: a move, its sides, and a closed path's paint.
            bool closed = false;
            // The return on both sides makes the operator count only when it is a whole line, not
            // as a letter inside a word.
            for (const char* paint : {"\rf\r", "\rs\r", "\rb\r"})
                closed = closed || eps.find(paint) != std::string::npos;
            need(eps.find(" m\r") != std::string::npos && closed, "the text holds no closed path");
            break;
        }
        default: break;
    }
    return out;
}

// Both holds return early and are taken up again at the next wait, which keeps the program running
// so that it can answer xclip.
void at_wait(const EventRecord&) {
    if (gCheck->waiting > 0) {
        int status = 0;
        const pid_t done = waitpid(gCheck->waiting, &status, WNOHANG);
        // 600 ticks are about ten seconds. A run that takes longer is ended, reaped and counted as
        // a failure, and the steps go on without it.
        if (done == 0 && TickCount() - gCheck->since < 600) return;
        if (done == 0) {
            kill(gCheck->waiting, SIGTERM);
            waitpid(gCheck->waiting, nullptr, 0);
            say("clipboard check: xclip did not end");
            gCheck->passed = false;
        }
        gCheck->waiting = -1;
    }
    if (gCheck->await_foreign) {
        ScrapRef scrap = nullptr;
        // Starts as true, so if the state cannot be read the scrap still counts as ours and the
        // hold lasts until its time is up.
        Boolean ours = true;
        GetCurrentScrap(&scrap);
        GetScrapState(scrap, &ours, nullptr);
        if (ours && TickCount() - gCheck->foreign_since < 600) return;
        // After the time limit this stays true and unseen reports it. Later waits are not held up
        // again, because the limit has already passed.
        gCheck->await_foreign = ours;
    }
    static const CheckSteps steps{"clipboard", kSaid, kStepCount, run_action, unseen, finish};
    check_steps_wait(*gCheck, steps);
}

}  // namespace

void start_clipboard_check(const std::string& folder) {
    // Static because at_wait uses it long after this function has returned. The pointer is set
    // before check_begin hands at_wait over.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool clipboard_check_started() { return gCheck != nullptr; }
// The step is tested too: a run that stopped halfway has no failure noted, yet has not passed.
bool clipboard_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
