/*
 * Takes a lens plug-in's layer from its making through repainting, undo, commit, saving and
 * reopening. It is judged by the layers in the document, by the test module's own log and by the
 * global lensCount. Before each action run notes how long the log is, so that unseen reads just
 * what the step added. The state between steps lives in gCheck, and check_steps_wait works through
 * the table kSteps. The steps build on each other: the undos go back over the stroke and then the
 * layer, and kReopen opens the file kSave wrote.
 */
#include "tests/checks/LensCheck.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/hosts/PluginsHost.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/CruiserIterator.h"
#include "platform/core/MacMemory.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "plugins/host/PluginFloater.h"
#include "plugins/host/PluginHost.h"
#include "plugins/host/PluginModules.h"
#include "tests/checks/CheckSupport.h"
#include "tools/selector/ToolSelection.h"

namespace {

// kMake, kRemake and kLensAgain pick the same menu item but at different points of the undo
// history, which is why they are separate steps: the lens count expected after them differs.
enum { kNew, kMake, kStroke, kUndoStroke, kUndoLayer, kRemake, kCommit, kLensAgain, kSave, kClose, kReopen, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "Layers > Dynamic Plugins > Test Lens made a lens layer over the document",
    "a pen stroke on the document below the lens was rendered again by the lens where it went",
    "Edit > Undo took the stroke back",
    "Edit > Undo took the lens layer away",
    "Test Lens picked again made a new lens layer, the undone one gone with its hold",
    "a stroke on the lens layer asked to commit it, and Commit left an image layer in its place",
    "Test Lens picked once more made a lens layer to keep",
    "File > Save As saved the document natively",
    "File > Close closed it",
    "File > Open brought the lens layer back with its pack data",
};

// Extends CheckProgress, so the shared helpers take it as it is, with what this check carries
// between steps.
struct Check : CheckProgress {
    // Path written at kSave and opened again at kReopen.
    std::string saved;
    // Length of the module's log before the step's action; the text beyond it belongs to the step.
    size_t log_seen = 0;
    // The lens layer's pixel at (20, 20) before the stroke, the measure for both "changed" and
    // "left alone" afterwards.
    UInt32 shade_before = 0;
};
Check* gCheck = nullptr;

// Row of the first stroke in the document. unseen compares the rectangles in the log with it, so
// stroke and test must share this value.
constexpr int kStrokeRow = 120;

std::string lens_log() { return check_module_log("test_lens_log"); }

// Collects the document's layers of one kind in the iterator's order. Without a document the list
// is empty.
std::vector<cruiser*> of_kind(canvas* doc, short kind) {
    std::vector<cruiser*> out;
    if (!doc) return out;
    CruiserIterator it(&doc->children, false, true);
    while (cruiser* c = it.next_item())
        if (c->kind == kind) out.push_back(c);
    return out;
}

// Takes document coordinates and subtracts the layer's origin to reach its own pixels: with
// origin_h 5, x 20 reads column 15. The row goes before the column in the call. A layer without
// valid pixels gives 0.
UInt32 lens_pixel(cruiser* c, int x, int y) {
    auto* l = dynamic_cast<layer*>(c);
    UInt32 p = 0;
    if (l && l->pd.valid()) RIP_pb_get(l->pd, short(y - l->origin_v), short(x - l->origin_h), 1, &p);
    return p;
}

void pick(const std::string& title, const std::vector<std::string>& path) {
    if (!check_pick_menu(gCheck->answers, title, path))
        check_fail(*gCheck, "lens layers", "no menu \"" + title + "\" in the menu bar");
}

void run(canvas* doc, int step) {
    // Taken before the action; taken after it, the step's own log lines would be skipped.
    gCheck->log_seen = lens_log().size();
    switch (step) {
        case kNew: pick("File", {"New..."}); break;
        case kMake:
        case kRemake:
        case kLensAgain: pick("Layers", {"Dynamic Plugins", "Test Lens"}); break;
        case kStroke: {
            // The stroke paints the document itself, below the lens.
            const std::vector<cruiser*> lenses = of_kind(doc, kCruiserPlugin);
            // (20, 20) lies well away from the stroke, which runs along row 120 from a quarter to
            // half of the width.
            gCheck->shade_before = lenses.empty() ? 0 : lens_pixel(lenses[0], 20, 20);
            // With no layer current the stroke paints the document. Were the lens layer still
            // current, the stroke would bring up the commit question, as kCommit does on purpose.
            set_floating_picture(doc, nullptr);
            set_tool(1);
            check_pen_stroke(doc, doc->width / 4, doc->width / 2, kStrokeRow);
            break;
        }
        case kUndoStroke:
        // Both undo steps send the same pick; the first takes back the newest command, the stroke,
        // and the second the making of the layer.
        case kUndoLayer: pick("Edit", {check_undo_item()}); break;
        case kCommit:
            // A stroke on the lens layer asks to commit it first; Commit, with "Do not ask
            // again" ticked, is answered.
            gCheck->answers = std::make_unique<DialogAnswerer>();
            // Queued before the stroke, because the stroke itself brings up the question and the
            // answer has to be waiting.
            gCheck->answers->Then(TypedAnswer({}, 1, {4}));
            set_tool(1);
            check_pen_stroke(doc, doc->width / 4, doc->width / 2, kStrokeRow + 60);
            break;
        case kSave:
            gCheck->saved = gCheck->folder + "/lens.rif";
            // Clears a file left by an earlier run, so that kReopen cannot open an old one in
            // place of what this run saved.
            std::remove(gCheck->saved.c_str());
            pick("File", {"Save As..."});
            gCheck->answers->SaveAs(gCheck->saved);
            break;
        case kClose: pick("File", {"Close"}); break;
        case kReopen:
            pick("File", {"Open..."});
            gCheck->answers->OpenFiles({gCheck->saved});
            break;
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    // The pixels are kept as well as written out, since the steps that make a lens read a colour
    // from them.
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    need(grabbed, "no screen grab");
    // Dialogs that were not answered as planned count against the step being judged, whichever it
    // is.
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    // substr throws when its start lies past the end, so the noted length is held to the log's
    // present one; a log that became shorter gives empty text.
    const std::string said = lens_log().substr(std::min(gCheck->log_seen, lens_log().size()));
    std::vector<cruiser*> lenses = of_kind(doc, kCruiserPlugin);
    switch (step) {
        case kMake:
        case kRemake:
        case kLensAgain: {
            need(lenses.size() == (step == kLensAgain ? 1u : 1u), "not one lens layer in the document");
            if (lenses.empty()) break;
            cruiser* l = lenses.back();
            need(doc->floating_picture == l, "the new lens layer is not the current layer");
            need(l->bounds.bottom - l->bounds.top == doc->height && l->bounds.right - l->bounds.left == doc->width,
                 "the lens layer is not the document's size");
            need(said.find("Plugin Floater Menu Hit") != std::string::npos, "the pick did not reach the lens");
            // After the commit the committed lens layer is kept by its undo record, and counts.
            const int lenses_expected = step == kLensAgain ? 2 : 1;
            // At kRemake the count must be 1 and not 2: the layer undone before it has to have
            // given up its hold.
            need(lensCount == lenses_expected,
                 "the lens count is " + std::to_string(lensCount) + ", not " + std::to_string(lenses_expected));
            // The paper is white; the lens shows blue over it.
            const UInt32 shown = check_shown_pixel(screen, doc, 20, 20, 0) & 0xFFFFFF;
            // Blue is the low byte and red bits 16 to 23: 0x2040C0 passes with blue C0 and red 20,
            // while bare white paper, FFFFFF, fails on red.
            need((shown & 0xFF) > 0x60 && ((shown >> 16) & 0xFF) < 0x40,
                 "the lens layer does not show on the screen (" + check_hex(shown) + ")");
            if (step == kMake) check_say("the pick made a lens layer of the document's size, shown on the screen");
            if (step == kRemake) check_say("picked again, a new lens layer; the lens count is back to 1");
            break;
        }
        case kStroke: {
            need(!lenses.empty(), "the lens layer went");
            if (lenses.empty()) break;
            check_say("the lens was sent: " + said.substr(0, 400));
            bool asked = said.find("Plugin Floater Update Rect") != std::string::npos;
            bool rendered = said.find("Plugin Floater Render") != std::string::npos;
            need(asked && rendered, "the lens was not asked for its update and render");
            // Every render lies about the stroke's row, never the whole layer.
            std::istringstream lines(said);
            bool whole = false;
            for (std::string line; std::getline(lines, line);) {
                int t, lf, b, r;
                // Reads top, left, bottom and right; lines of other messages do not give four
                // numbers and are skipped. A render counts as too much when it spans the full
                // height or misses row 120: 110 to 130 passes, 130 to 150 fails because its top is
                // below the stroke.
                if (std::sscanf(line.c_str(), "Plugin Floater Render (%d,%d,%d,%d)", &t, &lf, &b, &r) == 4)
                    whole = whole || (t == 0 && b == doc->height) || t > kStrokeRow || b < kStrokeRow;
            }
            need(!whole, "the lens rendered more than where the stroke went");
            cruiser* l = lenses[0];
            // A third of the width lies between the stroke's ends at a quarter and a half.
            // Comparing it with the shade taken at (20, 20) relies on the lens shading blank paper
            // evenly.
            need(lens_pixel(l, doc->width / 3, kStrokeRow) != gCheck->shade_before,
                 "the lens did not render again over the stroke");
            need(lens_pixel(l, 20, 20) == gCheck->shade_before, "the lens rendered again far from the stroke");
            check_say("the stroke was rendered again where it went, and nowhere else");
            break;
        }
        case kUndoLayer:
            need(lenses.empty(), "the lens layer is still in the document");
            check_say("Undo took the layer away");
            break;
        case kCommit: {
            // Joins every text line the answerer saw in its dialogs, so the test is on the words
            // shown and not on their layout.
            std::string question;
            for (const Asked& q : gCheck->answers->asked())
                for (const std::string& line : q.lines) question += line + " | ";
            check_say("the commit question showed: " + question);
            need(question.find("This dynamic layer must be committed to an image layer first") != std::string::npos &&
                     question.find("Do not ask again") != std::string::npos,
                 "the commit question did not show its texts");
            need(lenses.empty(), "a lens layer is left after the commit");
            // The layer must have been replaced and not just removed: the current one has to exist
            // and be of the image kind.
            need(doc->floating_picture && doc->floating_picture->kind == kCruiserPicture,
                 "the current layer is not an image layer");
            if (lenses.empty()) check_say("Commit left an image layer");
            break;
        }
        case kReopen: {
            std::string kinds;
            CruiserIterator all(&doc->children, false, true);
            while (cruiser* c = all.next_item()) kinds += std::to_string(c->kind) + " ";
            check_say("the document opened with layers of kinds: " + kinds);
            need(lenses.size() == 1, std::to_string(lenses.size()) + " lens layers after opening, not 1");
            auto* l = lenses.empty() ? nullptr : dynamic_cast<cruiser_plugin*>(lenses[0]);
            // plugin_data is a handle, so one more dereference reaches the bytes. The size is
            // tested first, which keeps memcmp within the block and also rejects data that came
            // back longer.
            const bool data = l && l->plugin_data && GetHandleSize(l->plugin_data) == 11 &&
                              std::memcmp(*l->plugin_data, "test lens 1", 11) == 0;
            need(data, "the lens layer's pack data did not come back");
            need(l && l->plugin_instance && (l->plugin_flags & kPluginLens), "the layer is not the lens's");
            // kLensAgain ended at 2, one of them held by the undo record. Closing must have
            // released both for the reopened layer to bring the count to 1.
            need(lensCount == 1, "the lens count is " + std::to_string(lensCount) + " after opening");
            if (data) check_say("the lens layer came back with its pack data");
            break;
        }
        // The remaining steps are judged by the screen grab and the dialog answers alone.
        default: break;
    }
    return out;
}

void finish() { check_finish(*gCheck, "lens layers"); }

const CheckSteps kSteps{"lens", kSaid, kStepCount, run, unseen, finish, kReopen};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

// Points the plug-in host at the folder below the given installation. start_lens_check does not
// call this, so it is up to the caller.
void prepare_lens_check(const std::string& installation) {
    set_plugin_folder_for_checks(installation + "/" + kPluginFolderName);
}

void start_lens_check(const std::string& folder) {
    // Static, since gCheck and the waits refer to it long after the start has returned.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Reaching kStepCount is required as well, so a run that ended early does not pass for want of a
// failure.
bool lens_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
