/*
 * Takes the Papers section through two runs of the program: the first picks, alters, captures and
 * replays papers, the second looks for what outlived a restart. The restarted flag chooses which
 * step table the waits run; in both, one function acts and another judges by the selector's list,
 * the current paper's globals and the grabbed screen. The check object carries the earlier
 * texture, preview and contrast between steps, so they must run in order. The contrast reaches the
 * second run through a small text file.
 */
#include "tests/checks/PapersCheck.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/contents/ContentsManager.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "materials/PaperLibrary.h"
#include "materials/PaperScripts.h"
#include "materials/PaperSelector.h"
#include "materials/PaperTexture.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/ScoreCards.h"
#include "platform/core/MacMemory.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/EventInput.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "scripts/sessions/RecordingSession.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"
#include "window/objects/WindowObjects.h"

namespace {

// Each pick has a step of its own before it that opens the list, because pick() needs a cell that
// is showing. The order must match kSaid, which is indexed by step.
enum {
    kNew,
    kShow,
    kRecord,
    kStrokeBefore,
    kOpenList,
    kPick,
    kStrokeAfter,
    kContrast,
    kInvert,
    kOpenFirst,
    kPickFirst,
    kOpenAgain,
    kPickAgain,
    kSelectAll,
    kCapture,
    kPlayBack,
    kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "Window > Library Panels > Show Papers showed the Papers section with the shipped papers",
    "a self-contained recording runs",
    "a grain stroke follows the first paper",
    "a click on the selector opened its list",
    "a click on \"Rough Charcoal\" made it the current paper",
    "the next stroke follows the new paper's grain",
    "a drag of the contrast slider rebuilt the texture and its preview",
    "a click on Invert inverted the paper",
    "the list opened again",
    "a click on \"Basic Paper\" made it current with its own settings",
    "the list opened once more",
    "a click on \"Rough Charcoal\" brought back its contrast",
    "Select > All selected the document",
    "Capture Paper, its name answered, added a seamless paper to the user's library",
    "the recording played back after the captured paper was removed added it again from its body",
};

// After a restart: the Papers section, the remembered paper picked from the list.
enum { kAgainNew, kAgainShow, kAgainOpen, kAgainPick, kAgainCount };
const char* const kAgainSaid[kAgainCount] = {
    "File > New made a document",
    "Window > Library Panels > Show Papers showed the Papers section",
    "a click on the selector opened its list",
    "a click on the paper of the run before brought back its contrast and the captured paper is there",
};

constexpr short kPapers = 3;
constexpr short kSelectorId = 2, kPreviewId = 3, kInvertId = 5, kContrastId = 8;
constexpr const char* kFirst = "Basic Paper";
constexpr const char* kSecond = "Rough Charcoal";
constexpr const char* kCaptured = "Check Paper";
// The strokes' rows of four: the lower half, clear of the palettes over the window's top.
constexpr int kFirstRow = 2, kSecondRow = 3;

struct Check : CheckProgress {
    bool restarted = false;
    CheckRecording recording;
    std::vector<UInt32> preview_before;
    // The contrast left by the slider, in 16.16, stored when that step is judged. It is compared
    // when the paper is picked again and then written out for the second run.
    Fixed contrast = 0, remembered = 0;
    double first_grain = 0;
    std::vector<UInt8> body_before;
    int played = 0;
};
Check* gCheck = nullptr;

std::string text_of(ConstStringPtr p) { return p ? std::string(reinterpret_cast<const char*>(p + 1), p[0]) : ""; }

// A missing object gives an empty rectangle, not a fault. The judging of the show step is what
// reports a missing object, for ids 2 to 9.
Rect object_rect(short id) {
    palette_obj* o = check_section_object(kPapers, id);
    return o ? o->rect : Rect{0, 0, 0, 0};
}

Point object_point(short id) {
    const Rect r = object_rect(id);
    // Brought into view before the centre is worked out, so that the click is aimed at where the
    // section stands afterwards.
    check_reveal(kPapers, r);
    return check_section_centre(kPapers, r);
}

void click(Point p) {
    InjectMouse(kEventMouseDown, p.h, p.v);
    InjectMouse(kEventMouseUp, p.h, p.v);
}


// Finds the paper's cell by its name and clicks it, so the list has to be open. Without a selector
// or a visible cell it marks the check as failed and sends no click.
void pick(const char* name) {
    CPaperSelector* s = CPaperSelector::getInstance();
    Str255 key;
    // The selector takes a Pascal string: "Basic Paper" becomes the length 11 followed by its 11
    // characters, with no closing zero.
    key[0] = UInt8(std::strlen(name));
    std::memcpy(key + 1, name, key[0]);
    Point at{0, 0};
    if (!s || !check_list_cell_point(s, s->GetIndexByKey(key), at)) {
        check_say(std::string("papers check: the list shows no cell for \"") + name + "\"");
        gCheck->passed = false;
        return;
    }
    click(at);
}

std::vector<UInt32> screen_rect(const ScreenPixels& screen, short id) { return check_section_screen(screen, kPapers, id); }

std::vector<UInt8> body_bytes() {
    // The body is a handle, a pointer to a pointer, so both levels are tested. The bytes are
    // copied out so that they can still be compared after the texture has been rebuilt.
    if (!grain_body || !*grain_body) return {};
    const auto* p = reinterpret_cast<const UInt8*>(*grain_body);
    return std::vector<UInt8>(p, p + size_t(grain_nrows) * size_t(grain_x_ncols));
}

// How closely stroke n of 4 follows the current paper, and the paper shifted off it.
double grain_of_row(canvas* doc, int n, double* shifted) {
    const int y = check_stroke_row(doc, n);
    // Samples the middle of the stroke, clear of its ends: a document 1000 wide gives 230 to 770.
    const int x0 = doc->width / 5 + 30, x1 = doc->width * 4 / 5 - 30;
    // The shifted reading is a control: half the paper and a little more off, 105 across for a
    // paper 200 wide, a true match should fall away. It is only printed, not judged. Callers that
    // don't want it pass null.
    if (shifted) *shifted = check_grain_correlation(doc, doc, x0, x1, y, grain_ncols / 2 + 5, grain_nrows / 2 + 3);
    return check_grain_correlation(doc, doc, x0, x1, y, 0, 0);
}

// Chooses what the playback runs: paper changes and paper bodies only, so the strokes and menu
// picks of the recording are not repeated.
bool paper_tokens(short token) {
    return token == kPaperChangeToken || token == kPaperBodyToken;
}

bool remove_paper(const char* name) {
    Str255 key;
    key[0] = UInt8(std::strlen(name));
    std::memcpy(key + 1, name, key[0]);
    // The library is made the current resource file for the search and put back at the end, found
    // or not, so that later resource calls still look where they did.
    const short saved = CurResFile();
    UseResFile(GetGrainRsrcid());
    // Get1NamedResource searches the current file alone, so a paper of the same name in another
    // open file is not touched.
    Handle r = Get1NamedResource(kPaperRecordType, key);
    if (r) {
        // RemoveResource takes the entry out of the file's map but leaves the memory to the
        // caller, so the handle is disposed of here. UpdateResFile then writes the change to disk.
        // Afterwards r is only tested against null.
        RemoveResource(r);
        DisposeHandle(r);
        UpdateResFile(GetGrainRsrcid());
    }
    UseResFile(saved);
    return r != nullptr;
}

// One level above the grabs' folder, so two runs with different folders under the same parent
// share the file.
std::string settings_file() { return gCheck->folder + "/../paper-settings.txt"; }

// A missing or hidden section is shown from the menu and a closed one is opened by its triangle.
// One that is already open is left alone, since a click there would close it.
void open_papers(Check& c) {
    score_card_object* s = check_section(kPapers);
    if (!s || !score_card_visible(s)) check_pick_menu(c.answers, "Window", std::vector<std::string>{"Library Panels", "Show Papers"});
    else if (s->closed) check_click(check_section_centre(kPapers, s->triangle_rect()));
}

void choose_grain_brush(Check& c) {
    // Returns a description of what went wrong, empty on success. A fault is said and fails the
    // check, but the brush settings below are still applied.
    const std::string fault = check_choose_answered(c, "Grain", "Grainy Flat", true);
    if (!fault.empty()) {
        check_say("papers check: " + fault);
        c.passed = false;
    }
    // A tenth of its opacity, so that the dabs over one another do not fill up to black.
    bdef.opacity /= 10;
    bdef.min_radius_fraction = 1.0f;
    // Comes after the changes to bdef, since a variant built before them would still have the old
    // opacity and radius.
    build_current_variant(false);
}

void run(canvas* doc, int step) {
    auto& c = *gCheck;
    switch (step) {
        case kNew: check_pick_menu(c.answers, "File", std::string("New...")); break;
        case kShow: open_papers(c); break;
        case kRecord:
            // Set before the recording starts and cleared only after it ends, so that all of it is
            // made self-contained. The playback step depends on this: the captured paper is gone
            // from the library by then and has to come from the recording.
            script_fully_self_contained = true;
            if (!check_start_recording(c.recording, c.folder)) c.passed = false;
            break;
        case kStrokeBefore:
            // The brush is chosen only here. The later stroke uses the same one, so a difference
            // in grain between the two rows comes from the paper.
            choose_grain_brush(c);
            check_paint_row(doc, kFirstRow);
            break;
        case kOpenList:
        case kOpenFirst:
        case kOpenAgain: check_click(object_point(kSelectorId)); break;
        case kPick:
        case kPickAgain: pick(kSecond); break;
        case kPickFirst: pick(kFirst); break;
        case kStrokeAfter: check_paint_row(doc, kSecondRow); break;
        case kContrast: {
            // The preview and the texture are taken before the drag, as they are the "before" that
            // the judging compares with. The slider is revealed only after that, so its thumb is
            // on the screen to be dragged.
            ScreenPixels before;
            if (GrabScreen(&before)) c.preview_before = screen_rect(before, kPreviewId);
            c.body_before = body_bytes();
            check_reveal(kPapers, object_rect(kContrastId));
            check_drag_thumb(kPapers, kContrastId, 30);
            break;
        }
        case kInvert: check_click(object_point(kInvertId)); break;
        case kSelectAll: check_pick_menu(c.answers, "Select", std::string("All")); break;
        case kCapture:
            // The answer is queued before the command runs, because the command asks for the
            // paper's name in a dialog.
            c.answers = std::make_unique<DialogAnswerer>();
            c.answers->Then(TypedAnswer({{3, kCaptured}}, 1));
            execute_command("MenuPapersPal|Capture_Paper", CMDParams(0, 0, true));
            break;
        case kPlayBack:
            // The order matters: the recording is closed, the paper removed and the selector
            // refreshed before the playback, so that a paper found afterwards can only have come
            // from the recording. If there was nothing to remove, that is said but does not fail
            // the step here.
            check_end_recording(c.recording, false);
            script_fully_self_contained = false;
            if (!remove_paper(kCaptured)) check_say("papers check: the captured paper was not there to remove");
            update_paper_selector();
            c.played = 0;
            // The callback captures nothing and so reaches the count through gCheck. It adds 1 for
            // a token that was played and 0 for one that was not.
            check_play_recording(c.recording, paper_tokens, [](short, bool played) { gCheck->played += played; });
            break;
        default: break;
    }
}

void run_again(canvas*, int step) {
    auto& c = *gCheck;
    switch (step) {
        case kAgainNew: check_pick_menu(c.answers, "File", std::string("New...")); break;
        case kAgainShow: open_papers(c); break;
        case kAgainOpen: check_click(object_point(kSelectorId)); break;
        case kAgainPick: pick(kSecond); break;
        default: break;
    }
}

std::string grabbed(const std::string& png, ScreenPixels& screen, std::string& out) {
    const bool ok = GrabScreen(&screen);
    if (ok) WritePixelsPNG(screen, png);
    check_need(out, ok, "no screen grab");
    // An answerer stays until a later step replaces it, so a failure it holds is reported in the
    // steps that follow too.
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) check_need(out, false, f);
    return out;
}

std::string listed_papers() {
    CPaperSelector* s = CPaperSelector::getInstance();
    std::string names;
    // Joins the names in the selector's own order, with no comma before the first. Without a
    // selector the result is empty, which the callers' comparisons then reject.
    for (unsigned long i = 0; s && i < s->GetCellCount(); ++i) names += (i ? ", " : "") + text_of(s->GetKey(i));
    return names;
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    auto& c = *gCheck;
    ScreenPixels screen;
    std::string out;
    grabbed(png, screen, out);
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    CPaperSelector* s = CPaperSelector::getInstance();
    switch (step) {
        case kShow: {
            score_card_object* card = check_section(kPapers);
            need(card && score_card_visible(card) && !card->closed, "the Papers section open");
            const std::string names = listed_papers();
            check_say("  the selector lists " + names);
            // Compares the whole list, so order and number count as well: a library that already
            // holds a paper of the user's fails here. The first run therefore needs a fresh one.
            need(names == "Basic Paper, Fine Hard Grain, Rough Charcoal", "the shipped papers in the selector");
            for (short id = 2; id <= 9; ++id) need(check_section_object(kPapers, id) != nullptr, "object " + std::to_string(id));
            break;
        }
        case kStrokeBefore: {
            double shifted = 0;
            c.first_grain = grain_of_row(doc, kFirstRow, &shifted);
            check_say("  the stroke follows \"" + text_of(cur_grain_name) + "\": correlation " +
                      std::to_string(c.first_grain).substr(0, 4) + ", shifted " + std::to_string(shifted).substr(0, 5));
            need(c.first_grain > 0.8, "the stroke following the paper");
            break;
        }
        case kOpenList:
        case kOpenFirst:
        case kOpenAgain: need(s && s->is_open(), "the list open"); break;
        // The width is checked with the name, to show that the texture itself was loaded and not
        // just the name changed.
        case kPick: need(text_of(cur_grain_name) == kSecond && grain_ncols == 200, "Rough Charcoal current, 200 wide"); break;
        case kStrokeAfter: {
            double shifted = 0;
            const double now = grain_of_row(doc, kSecondRow, &shifted);
            // The first stroke against the new paper: it followed the paper before.
            const double old = grain_of_row(doc, kFirstRow, nullptr);
            check_say("  the new stroke follows \"" + text_of(cur_grain_name) + "\": correlation " +
                      std::to_string(now).substr(0, 4) + "; the first stroke against it " + std::to_string(old).substr(0, 5));
            // Both halves are needed. The new stroke has to match the new paper, and the old
            // stroke, still on the canvas, must not, or the match would say nothing about which
            // paper was used.
            need(now > 0.8 && old < 0.5, "the new stroke in the new paper's grain, the first not");
            break;
        }
        case kContrast: {
            c.contrast = paper_contrast;
            const std::vector<UInt32> preview = screen_rect(screen, kPreviewId);
            // The value is 16.16, so 0x18000 prints as "1.50", the first four characters of
            // "1.500000".
            check_say("  the contrast is now " + std::to_string(double(paper_contrast) / 65536).substr(0, 4));
            need(paper_contrast > 0x10000, "the contrast raised");
            // The value, the texture and the drawn preview are asked for one by one, so a slider
            // that moves its number without rebuilding or redrawing is caught.
            need(body_bytes() != c.body_before, "the texture rebuilt");
            need(!preview.empty() && preview != c.preview_before, "the preview redrawn on the screen");
            break;
        }
        case kInvert:
            check_say(std::string("  the paper is ") + (grain_inverted ? "inverted" : "not inverted"));
            need(grain_inverted, "the paper inverted");
            break;
        case kPickFirst:
            check_say("  \"" + text_of(cur_grain_name) + "\" at contrast " + std::to_string(double(paper_contrast) / 65536).substr(0, 4));
            // 0x10000 is a contrast of 1.0. The raised contrast and the inversion were made on
            // Rough Charcoal, so finding either here would mean settings leak from one paper to
            // another.
            need(text_of(cur_grain_name) == kFirst && paper_contrast == 0x10000 && !grain_inverted,
                 "Basic Paper at its own contrast, not inverted");
            break;
        case kPickAgain: {
            check_say("  \"" + text_of(cur_grain_name) + "\" at contrast " + std::to_string(double(paper_contrast) / 65536).substr(0, 4));
            // Tested for exact equality, since the remembered value should come back unchanged and
            // not be worked out anew.
            need(text_of(cur_grain_name) == kSecond && paper_contrast == c.contrast && grain_inverted,
                 "Rough Charcoal's contrast and inversion back");
            // Written as the raw 16.16 integer, not the rounded decimal that is printed, so that
            // the second run can compare it exactly.
            std::ofstream(settings_file()) << c.contrast << "\n";
            break;
        }
        case kCapture: {
            const std::string names = listed_papers();
            check_say("  the selector lists " + names + "; current \"" + text_of(cur_grain_name) + "\", " +
                      std::to_string(grain_ncols) + " x " + std::to_string(grain_nrows));
            const std::string working = GetGrainFilePath();
            // rfind with position 0 can match only at the start, so this asks whether the
            // library's path begins with the user's folder.
            need(working.rfind(ContentsManager::GetInstance().GetUserFolder(), 0) == 0, "the library the user's own");
            // The length is tested first because the subtraction is unsigned and would wrap on a
            // shorter list. The captured paper has to come last and have others before it.
            need(names.size() > std::strlen(kCaptured) && names.substr(names.size() - std::strlen(kCaptured)) == kCaptured,
                 "the captured paper listed");
            // The whole document, less the crossfade of 16 on each side.
            need(text_of(cur_grain_name) == kCaptured && grain_ncols == doc->width - 16 && grain_nrows == doc->height - 16,
                 "the captured paper current, the crossfade taken off");
            break;
        }
        case kPlayBack: {
            check_say("  " + std::to_string(c.played) + " paper tokens played; the current paper \"" + text_of(cur_grain_name) + "\"");
            Str255 key;
            key[0] = UInt8(std::strlen(kCaptured));
            std::memcpy(key + 1, kCaptured, key[0]);
            need(library_has_paper(key), "the captured paper in the library again");
            need(text_of(cur_grain_name) == kCaptured, "the last paper of the recording current");
            break;
        }
        default: break;
    }
    return out;
}

std::string unseen_again(canvas*, int step, const std::string& png) {
    ScreenPixels screen;
    std::string out;
    grabbed(png, screen, out);
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    // The other steps of this run are judged by the grab and the answerer's failures alone. The
    // list is only printed here, and searched for the captured paper in the last step.
    if (step == kAgainShow) check_say("  the selector lists " + listed_papers());
    if (step == kAgainPick) {
        std::ifstream in(settings_file());
        // Starts at 0, so a missing or unreadable file fails the test for more than 0x10000 below
        // and is not taken for a remembered contrast.
        long remembered = 0;
        in >> remembered;
        check_say("  \"" + text_of(cur_grain_name) + "\" at contrast " + std::to_string(double(paper_contrast) / 65536).substr(0, 4) +
                  ", " + std::to_string(double(remembered) / 65536).substr(0, 4) + " before the restart");
        need(text_of(cur_grain_name) == kSecond && remembered > 0x10000 && paper_contrast == Fixed(remembered),
             "the contrast kept across the restart");
        const std::string names = listed_papers();
        // Anywhere in the list will do, unlike in the first run, where the paper had to come last.
        need(names.find(kCaptured) != std::string::npos, "the captured paper kept");
    }
    return out;
}

void finish() { check_finish(*gCheck, gCheck->restarted ? "papers after a restart" : "papers"); }

const CheckSteps kSteps{"papers", kSaid, kStepCount, run, unseen, finish, kNew};
const CheckSteps kAgainSteps{"papers-again", kAgainSaid, kAgainCount, run_again, unseen_again, finish, kAgainNew};

// The choice is made anew at each wait from the flag set at the start, so one wait handler serves
// both runs.
void at_wait(const EventRecord&) { check_steps_wait(*gCheck, gCheck->restarted ? kAgainSteps : kSteps); }

}  // namespace

void start_papers_check(const std::string& folder, bool restarted) {
    static Check check;
    gCheck = &check;
    // Set before check_begin is given at_wait, which reads the flag to pick its step table.
    check.restarted = restarted;
    check_begin(check, folder, at_wait);
}

bool papers_check_passed() {
    // The two runs have different numbers of steps. The casts bring the two enumerations to one
    // type, int, for the comparison with the step.
    return gCheck && gCheck->passed && gCheck->step == (gCheck->restarted ? int(kAgainCount) : int(kStepCount));
}
