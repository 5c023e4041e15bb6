/*
 * Makes a document, runs the test shapes module from the Acquire menu and compares three accounts
 * of the result: the module's log, the document's own layer tree and the pixels on the screen. The
 * start function keeps one progress record for the whole program and registers at_wait, which
 * hands the step table to the shared check code. In that table run does the action of a step and
 * unseen judges it afterwards. Both work on the record behind gCheck, so nothing here may run
 * before it is set.
 */
#include "tests/checks/ArtSuitesCheck.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/hosts/PluginsHost.h"
#include "core/Queue.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/shapes/ShapePoints.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "plugins/host/PluginModules.h"
#include "tests/checks/CheckSupport.h"

namespace {

// The step values index kSaid, so both lists must keep the same order; kStepCount is also the step
// number a complete run has to reach.
enum { kNew, kAcquire, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "File > Acquire > Test Shapes built a group and a compound path through the art suites",
};

CheckProgress* gCheck = nullptr;

std::string art_log() { return check_module_log("test_art_log"); }

// The list is a ring whose head sits in the group itself, so the walk ends on meeting the head
// again; an empty group gives an empty vector. The order is back to front: the module, which lists
// front first, names the second entry before the first.
std::vector<cruiser*> children(cruiser_group* g) {
    std::vector<cruiser*> out;
    for (queue* q = g->children.next; q && q != &g->children; q = q->next) out.push_back(cruiser::FromLink(q));
    return out;
}

void run(canvas*, int step) {
    const std::vector<std::string> path =
        step == kNew ? std::vector<std::string>{"New..."} : std::vector<std::string>{"Acquire", "Test Shapes"};
    const bool picked = check_pick_menu(gCheck->answers, "File", path);
    if (!picked) check_fail(*gCheck, "art suites", "no File menu in the menu bar");
    // The file is written and offered only if the menu pick worked, so no answer is left waiting
    // for a dialog that was never asked for.
    if (picked && step == kAcquire) {
        // Acquire reads a PostScript file into a document of its bounding box (a letter page).
        std::ofstream(gCheck->folder + "/page.eps") << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 612 792\n";
        gCheck->answers->OpenFiles({gCheck->folder + "/page.eps"});
    }
}

// Returns the complaints about a step as text, and an empty text means that everything was seen.
// The grab is written to png before anything is judged, so a failing step still leaves its
// picture.
std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    need(grabbed, "no screen grab");
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    // Making the document has no shapes to judge; for that step the screen grab and the answerer's
    // failures are the whole test.
    if (step != kAcquire || !doc) return out;
    const std::string log = art_log();
    check_say("the module says: " + log);
    // The compound path is a group standing for it, holding the path with its hole.
    need(log.find("read back: group[path(4 at 40,752)] group[compound path[path hole]]") != std::string::npos,
         "the module did not read back the tree it built");
    int l = 0, t = 0, r = 0, b = 0;
    const size_t at = log.find("the red square's bounds: ");
    const bool bounds = at != std::string::npos &&
                        std::sscanf(log.c_str() + at, "the red square's bounds: %d,%d,%d,%d", &l, &t, &r, &b) == 4;
    // The suites measure y upwards from the foot of the page, 792 points high. The square's top
    // edge at 40 therefore reads 792 - 40 = 752 and its bottom edge at 120 reads 792 - 120 = 672.
    // Two points of slack are allowed, and all four numbers must have been read, or the zeros they
    // start with would be compared.
    need(bounds && std::abs(l - 40) <= 2 && std::abs(t - 752) <= 2 && std::abs(r - 120) <= 2 && std::abs(b - 672) <= 2,
         "the square's bounds did not come back flipped from the page height");
    // The hole belongs to its path: the two shape layers are every path of the document.
    need(log.find("matching art lists 2 paths") != std::string::npos, "matching art did not list every path");
    // The document's own layers: the group behind the compound path, each with its shape.
    const std::vector<cruiser*> top = children(doc);
    // The size is tested first because the later terms index both entries.
    need(top.size() == 2 && top[0]->kind == kCruiserGroup && top[1]->kind == kCruiserGroup &&
             (top[1]->flags & kGroupCompound),
         "the document's layers are not the group and the compound path");
    // Its layers as the module walked them, front first, and the marks it set kept by the art.
    const std::string layers = top.size() == 2
                                   ? "2 layers: " + std::string(top[1]->name) + ", " +
                                         std::string(top[0]->name) + "; the square is in " +
                                         std::string(top[0]->name)
                                   : "";
    // The emptiness test matters: searching for an empty text succeeds at position 0, so a
    // document without exactly two layers would otherwise pass here.
    need(!layers.empty() && log.find(layers) != std::string::npos,
         "the module did not see the document's layers");
    need(log.find("clipped 1, guide 1, centre shown 1") != std::string::npos,
         "the module's marks did not read back");
    need(
        top.size() == 2 && (top[0]->flags & kGroupClipped) && (top[1]->flags & kCruiserCentreShown),
        "the group is not clipped or the compound path's centre point not shown");
    // The kinds are checked again because need only notes a complaint and goes on, while the casts
    // below require real groups.
    if (top.size() == 2 && top[0]->kind == kCruiserGroup && top[1]->kind == kCruiserGroup) {
        const std::vector<cruiser*> in_group = children(static_cast<cruiser_group*>(top[0]));
        need(!in_group.empty() && (in_group[0]->flags & kShapeGuide),
             "the square is not marked as a guide");
        const std::vector<cruiser*> in_compound = children(static_cast<cruiser_group*>(top[1]));
        need(in_group.size() == 1 && in_group[0]->kind == kCruiserShape, "the group does not hold the square");
        // The members queue of the outer path holds its holes, so a count of one means a single
        // hole. The kind test comes first to keep the cast valid.
        need(in_compound.size() == 1 && in_compound[0]->kind == kCruiserShape &&
                 countqueue(&static_cast<shape*>(in_compound[0])->members) == 1,
             "the compound path is not a shape with one hole");
        if (!in_group.empty() && in_group[0]->kind == kCruiserShape) {
            const Rect& square = in_group[0]->bounds;
            check_say("the square's layer bounds: " + std::to_string(square.top) + "," + std::to_string(square.left) + "," +
                      std::to_string(square.bottom) + "," + std::to_string(square.right));
            // Here y runs down from the top, so the square spans 40 to 120 both ways. The bounds
            // must enclose it to within a point, and the bottom may reach 125 at most, which
            // rejects a rectangle still measured from the page foot, such as 672 to 752.
            need(square.top <= 41 && square.left <= 41 && square.bottom >= 119 && square.right >= 119 && square.bottom <= 125,
                 "the square's bounds were not recomputed after the call");
        }
    }
    // Drawn after the call: red inside the square, blue in the compound path, paper in its hole.
    const UInt32 red = check_shown_pixel(screen, doc, 80, 80, 0x1000000u);
    // The first sample, 80,80, is the middle of the square; this one lies in the body of the
    // compound path and the next inside its hole.
    const UInt32 blue = check_shown_pixel(screen, doc, 175, 125, 0x1000000u);
    const UInt32 hole = check_shown_pixel(screen, doc, 210, 90, 0x1000000u);
    check_say("the screen shows " + check_hex(red) + " in the square, " + check_hex(blue) +
              " in the compound path and " + check_hex(hole) + " in its hole");
    // The limits leave room for the screen's colour conversion: red must exceed 192 of 255 while
    // green and blue stay below 64.
    need(((red >> 16) & 0xFF) > 0xC0 && ((red >> 8) & 0xFF) < 0x40 && (red & 0xFF) < 0x40,
         "the square is not drawn red");
    need((blue & 0xFF) > 0xC0 && ((blue >> 16) & 0xFF) < 0x40, "the compound path is not drawn blue");
    need((hole & 0xFFFFFF) > 0xE0E0E0u, "the hole of the compound path is not left clear");
    if (out.empty()) check_say("the shapes were drawn after the call, the hole left clear");
    return out;
}

void finish() { check_finish(*gCheck, "art suites"); }

const CheckSteps kSteps{"art", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void prepare_art_suites_check(const std::string& installation) {
    set_plugin_folder_for_checks(installation + "/" + kPluginFolderName);
}

// The record is static because at_wait and the passed test go on using it through gCheck long
// after this call returns.
void start_art_suites_check(const std::string& folder) {
    static CheckProgress check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Passing needs both the flag and the full step count; before the check has started the null test
// makes the answer false.
bool art_suites_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
