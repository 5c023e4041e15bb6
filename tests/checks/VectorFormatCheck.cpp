/*
 * Drives the EPS import and export of the running program through its File menu and looks at what
 * each step left behind. At a wait of the main loop, the shared step runner in CheckSupport uses
 * run to start a step and unseen to look at its result, both reached through kSteps. The steps
 * share the folder, the answerer and the document, so their order matters: the second import reads
 * the file the export wrote and compares its shapes with sizes kept from the first. Missing
 * expectations are gathered as text and go back to the runner.
 */
#include "tests/checks/VectorFormatCheck.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/checks/CheckSupport.h"

namespace {

// These values index kSaid and select the branches in run and unseen, so a new step needs its
// sentence at the same place. kReacquire must come after both kAcquire, which fills g_first_sizes,
// and kExport, which writes exported.eps.
enum { kNew, kAcquire, kExport, kReacquire, kFailedExport, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "File > Acquire > EPS Shapes read a hand-written file into shapes, a group, a compound path and a blend group",
    "File > Export > EPS Shapes wrote EPS that Ghostscript renders",
    "File > Acquire > EPS Shapes read the exported file back as shapes of the same sizes",
    "an export that cannot write beside the target showed its alert and kept the old file",
};

// Null until the check is started; the functions below use it without a test, so it must be set
// before the first wait is handled.
CheckProgress* gCheck = nullptr;

// A triangle, a group of two paths, a compound path of two members (the inner one turning the
// other way, a hole) and a gradient-filled rectangle, LF line ends throughout.
const char kHandWritten[] =
    "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: Adobe Illustrator(TM) 1.1\n%%BoundingBox: 0 0 200 100\n"
    "%AI5_BeginGradient: (Fade)\n1 0 0 0 1 0 50 %_Bs\n0 0 1 0 1 100 50 %_Bs\nBD\n%AI5_EndGradient\n"
    "%%EndComments\n/x {} def\n%%EndSetup\n"
    "0 1 1 0 k\n10 10 m\n60 10 l\n35 60 l\nf\n"
    "u\n0 0 0 1 K\n3 w\n80 10 m\n120 10 120 50 80 50 c\nS\n0 0 1 0 k\n80 60 m\n110 60 l\n110 90 l\n80 90 l\nF\nU\n"
    "*u\n0 0 0 .8 k\n130 10 m\n190 10 l\n190 90 l\n130 90 l\nf\n145 30 m\n145 70 l\n175 70 l\n175 30 l\nf\n*U\n"
    "Bb (Fade) Bg 10 70 m 70 70 l 70 95 l 10 95 l f\n";

std::string folder_file(const char* name) { return gCheck->folder + "/" + name; }

// The children hang on a circular list whose head sits in the group itself, so the walk ends on
// returning to that head, or on a null link. The pointers still belong to the document.
std::vector<cruiser*> children(cruiser_group* g) {
    std::vector<cruiser*> out;
    for (queue* q = g->children.next; q && q != &g->children; q = q->next) out.push_back(cruiser::FromLink(q));
    return out;
}

// The tree as text, groups by name, shapes as "s"; and every shape's size in order.
std::string tree(cruiser_group* g, std::vector<std::pair<int, int>>* sizes) {
    // The walk goes depth first and adds sizes in the same order as it writes letters, so two
    // trees of one structure can be compared index by index. A group of two shapes gives "[Group
    // 1:ss]". With sizes null, just the text is made.
    std::string out;
    for (cruiser* c : children(g)) {
        if (c->kind == kCruiserGroup) {
            out += "[" + std::string(c->name) + ":" + tree(static_cast<cruiser_group*>(c), sizes) + "]";
        } else if (c->kind == kCruiserShape) {
            out += "s";
            if (sizes) sizes->push_back({c->bounds.right - c->bounds.left, c->bounds.bottom - c->bounds.top});
        }
    }
    return out;
}

// Width and height of the shapes from the first import, kept for the kReacquire step.
std::vector<std::pair<int, int>> g_first_sizes;

std::string alert_text() {
    std::string out;
    for (const Asked& q : gCheck->answers->asked())
        if (q.kind == AskKind::Alert)
            for (const std::string& l : q.lines) out += l + " | ";
    return out;
}

void run(canvas*, int step) {
    if (step == kNew) {
        if (!check_pick_menu(gCheck->answers, "File", std::string("New..."))) check_say("vector check: no File menu");
        return;
    }
    const bool acquire = step == kAcquire || step == kReacquire;
    // The input file and the answers are set up after this pick, so the steps rely on the command
    // not asking for its file before run has returned.
    if (!check_pick_menu(gCheck->answers, "File", std::vector<std::string>{acquire ? "Acquire" : "Export", "EPS Shapes"})) {
        check_say("vector check: no EPS Shapes entry");
        return;
    }
    if (step == kAcquire) {
        std::ofstream(folder_file("shapes.eps")) << kHandWritten;
        gCheck->answers->OpenFiles({folder_file("shapes.eps")});
        gCheck->answers->PressButton(AskKind::Alert, 1);  // the gradient question: steps
    } else if (step == kExport) {
        // An export left from an earlier run is removed, so that the next look cannot take it for
        // this one's result.
        std::remove(folder_file("exported.eps").c_str());
        gCheck->answers->SaveAs(folder_file("exported.eps"));
    } else if (step == kReacquire) {
        gCheck->answers->OpenFiles({folder_file("exported.eps")});
    } else if (step == kFailedExport) {
        // The target gets known text to compare later, and a directory takes the name
        // old.eps.partial, so that no ordinary file can be opened for writing under that name.
        std::ofstream(folder_file("old.eps")) << "old contents";
        ::mkdir(folder_file("old.eps.partial").c_str(), 0700);
        gCheck->answers->SaveAs(folder_file("old.eps"));
        gCheck->answers->PressButton(AskKind::Alert, 1);
        gCheck->answers->PressButton(AskKind::Alert, 1);
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    need(grabbed, "no screen grab");
    if (step == kNew) return out;
    // The answerer's failures count against a step except in kFailedExport, which is judged by its
    // alerts and the old file alone.
    if (step != kFailedExport)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    if (step == kAcquire) {
        need(doc != nullptr, "no document");
        if (!doc) return out;
        check_say("the acquired document is " + std::to_string(doc->width) + " x " + std::to_string(doc->height));
        // The bounding box is 200 by 100, so the 20 extra pixels give 220 by 120.
        need(doc->width == 220 && doc->height == 120, "the document is not the bounding box plus 20 pixels");
        g_first_sizes.clear();
        const std::string t = tree(doc, &g_first_sizes);
        check_say("the document holds: " + t);
        // The text has nine letters s outside the names, one, two, one, one and four, so
        // g_first_sizes holds nine entries here.
        need(t == "[shapes.eps:s[Group 1:ss][Compound Path 1:s]s[Blend Group:ssss]]",
             "the shapes, group, compound path and blend group are not there");
        const std::string asked = alert_text();
        check_say("the gradient question said: " + asked);
        need(asked.find("\"shapes.eps\" fills shapes with gradients") != std::string::npos,
             "the gradient question did not name the file");
        // The orange triangle drawn: a pixel inside it, away from its edges.
        const UInt32 p = check_shown_pixel(screen, doc, 45, 80, 0x1000000u);
        check_say("the triangle shows " + check_hex(p));
        // The fill "0 1 1 0 k" is full magenta and yellow without cyan or black, which is red. The
        // limits are loose because the shown colour need not be pure.
        need(((p >> 16) & 0xFF) > 0xC0 && ((p >> 8) & 0xFF) < 0x40, "the triangle is not drawn red");
        // The compound path dark around its clear hole.
        const UInt32 dark = check_shown_pixel(screen, doc, 145, 60, 0x1000000u);
        // With ten pixels of margin at each side, picture point (170, 60) is EPS point (160, 50),
        // inside the hole from 145 to 175; (145, 60) is (135, 50), between the outer edge at 130
        // and the hole.
        const UInt32 hole = check_shown_pixel(screen, doc, 170, 60, 0x1000000u);
        check_say("the compound path shows " + check_hex(dark) + " around " + check_hex(hole) + " in its hole");
        need((dark & 0xFF) < 0x80 && (hole & 0xFFFFFF) > 0xE0E0E0u, "the compound path is not drawn around its hole");
    } else if (step == kExport) {
        std::ifstream in(folder_file("exported.eps"));
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string text = ss.str();
        check_say("the exported file begins: " + text.substr(0, text.find('\r')));
        // rfind with position 0 can match at the very start alone, which makes this a prefix test.
        // The header's lines end in CR, not LF.
        need(text.rfind("%!PS-Adobe-2.0 EPSF-1.2\r%%Creator: Lumivar 7\r", 0) == 0, "the export wrote no EPS header");
        // The nullpage device makes Ghostscript interpret the whole file without writing an image.
        // Both output streams go to gs.txt, to be searched below.
        const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=nullpage '" +
                                    folder_file("exported.eps") + "' > '" + folder_file("gs.txt") + "' 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream gs_out(folder_file("gs.txt"));
        std::stringstream said;
        said << gs_out.rdbuf();
        check_say("Ghostscript answered " + std::to_string(status) + (said.str().empty() ? " and said nothing" : ": " + said.str()));
        // The text is searched as well as the status, so a reported error counts even when the
        // status is 0.
        need(status == 0 && said.str().find("Error") == std::string::npos, "Ghostscript did not render the export");
    } else if (step == kReacquire) {
        need(doc != nullptr, "no document");
        if (!doc) return out;
        std::vector<std::pair<int, int>> sizes;
        const std::string t = tree(doc, &sizes);
        check_say("the exported file read back as: " + t);
        // Equal counts are required first, and the loop stops once same is false, so g_first_sizes
        // is never read past its end. One pixel of rounding is allowed: a width of 50 read back as
        // 51 passes, 52 does not.
        bool same = sizes.size() == g_first_sizes.size();
        for (size_t i = 0; same && i < sizes.size(); ++i)
            same = std::abs(sizes[i].first - g_first_sizes[i].first) <= 1 &&
                   std::abs(sizes[i].second - g_first_sizes[i].second) <= 1;
        check_say(std::string("its ") + std::to_string(sizes.size()) + " shapes " + (same ? "have" : "do not have") +
                  " the sizes of the first read's");
        need(same, "the exported shapes did not read back with their sizes");
    } else if (step == kFailedExport) {
        std::ifstream in(folder_file("old.eps"));
        std::string line;
        std::getline(in, line);
        check_say("the old file holds: " + line);
        need(line == "old contents", "the failed export changed the old file");
        const std::string asked = alert_text();
        check_say("the alerts said: " + asked);
        need(asked.find("The EPS file could not be opened for writing. (!OPN)") != std::string::npos,
             "no alert of the export's failure");
    }
    return out;
}

void finish() { check_finish(*gCheck, "vector format"); }

const CheckSteps kSteps{"vector", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_vector_format_check(const std::string& folder) {
    static CheckProgress check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Passing also needs the last step to be done, so a check stopped halfway does not count as
// passed.
bool vector_format_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
