/*
 * Drives the General section's pop-ups to choose brushes supplied by a plug-in module, paints with
 * them and opens their options. run acts and unseen judges, both reached through kSteps from the
 * main loop's waits. The evidence is the module's log, the current brush in bdef and the pixels on
 * the screen and in the document. Lock counts are taken over the log as a whole, so the steps rely
 * on their order: one lock after the dab brush is picked, two after the stroke brush.
 */
#include "tests/checks/PluginBrushCheck.h"

#include <functional>
#include <string>
#include <vector>

#include "brushes/controls/BrushControls.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "tests/support/platform/ScreenTesting.h"
#include "plugins/host/PluginBrushes.h"
#include "plugins/host/PluginModules.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"

namespace {

// kOther sits between the two plug-in brushes so that the first is unlocked before the second is
// picked. The texts in kSaid follow this order.
enum { kNew, kGeneral, kBrush, kCategory, kMethod, kStroke, kOther, kStrokeType, kStrand, kOptions, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "Window > Show General showed the General section",
    "the brush tool was taken with a small opaque brush",
    "the Method pop-up's Plug-in category was picked",
    "the Variety pop-up lists Test Dab, and picking it locked the module",
    "a pen stroke painted through the module's dab procedure",
    "another variant unlocked the module",
    "the Stroke Type pop-up lists Test Strand after its own four, and picking it locked the module",
    "a pen stroke painted through the stroke brush's dab procedure",
    "the section's Options button opened the stroke brush's options",
};

// The General section's number, then the numbers of the objects in it that the steps pick from or
// click. They must agree with the section's own numbering.
constexpr short kGeneralSection = 24, kMethodPopup = 3, kVarietyPopup = 7, kStrokeTypePopup = 14,
                kOptionsButton = 16;

CheckProgress* gCheck = nullptr;

std::string brush_log() { return check_module_log("test_brush_log"); }
// Callers end the searched text with a newline, so it matches at the end of a log line. "AI Lock
// Plug-in" is not found inside "AI Unlock Plug-in", so locks and unlocks are counted apart.
size_t count_of(const std::string& text, const std::string& line) {
    size_t n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
}
// Reads the number after the last "runs " in the log: a log ending in "runs 12" gives 12. Without
// such an entry it gives -1, which fails the test for more than 0. Digits must follow the word, as
// std::stol throws otherwise.
long runs_of(const std::string& log) {
    const size_t at = log.rfind("runs ");
    return at == std::string::npos ? -1 : std::stol(log.substr(at + 5));
}

// The two strokes get different rows, so the second is not painted over the first and each is
// judged by itself.
int stroke_row(canvas* doc) { return check_row(doc, 0.5); }
int strand_row(canvas* doc) { return check_row(doc, 0.3); }

// The stroke across the row shows and holds the colour, the paper beside it clear, and the module
// painted runs.
void need_stroke(const std::function<void(bool, const std::string&)>& need, const ScreenPixels& screen,
                 canvas* doc, int y, UInt32 colour, const std::string& log) {
    // Samples the middle of the stroke, which runs from 0.2 to 0.8, so the ends do not matter.
    const UInt32 middle = check_shown_pixel(screen, doc, check_column(doc, 0.5), y, 0x1000000u);
    const UInt32 stored = check_canvas_pixel(doc, check_column(doc, 0.5), y);
    const UInt32 beside = check_shown_pixel(screen, doc, check_column(doc, 0.5), y - 40, 0x1000000u);
    check_say("the stroke shows " + check_hex(middle) + " (stored " + check_hex(stored) + "), beside it " +
              check_hex(beside) + "; the module painted " + std::to_string(runs_of(log)) + " runs");
    // The screen may differ a little from the module's colour, by up to 24, but the document must
    // hold it exactly.
    need(check_near(middle, colour, 24), "the stroke is not shown in the module's " + check_hex(colour));
    need(check_near(stored, colour, 0), "the document does not hold the module's " + check_hex(colour));
    need((beside & 0xFFFFFF) > 0xE0E0E0u, "the paper beside the stroke is not left clear");
    need(runs_of(log) > 0, "the module's dab procedure did not paint");
}

void run(canvas* doc, int step) {
    switch (step) {
        case kNew: check_pick_menu(gCheck->answers, "File", "New..."); break;
        case kGeneral: check_open_section(gCheck->answers, kGeneralSection, "Show General"); break;
        case kBrush:
            // Starts from a known brush. The two sizes are in 16.16 fixed point: 6 << 16 is a
            // radius of 6, and 0x10000 is 1, full opacity.
            execute_command("Toolbox|Brush", CMDParams(0, 0, true));
            set_max_radius(6 << 16, false);
            set_brush_opacity(0x10000, false);
            opacity_respond_proc();
            standard_build_test(true);
            break;
        case kCategory:
            // The category has to be picked before the variety, because the next step finds Test
            // Dab among the Plug-in category's entries. A pop-up that is not found is reported at
            // once as a failure.
            if (!check_pick_section_popup(gCheck->answers, kGeneralSection, kMethodPopup, "Plug-in"))
                check_fail(*gCheck, "plug-in brush", "no Method pop-up in the General section");
            break;
        case kMethod:
            if (!check_pick_section_popup(gCheck->answers, kGeneralSection, kVarietyPopup, "Test Dab"))
                check_fail(*gCheck, "plug-in brush", "no Variety pop-up in the General section");
            break;
        case kStroke:
            check_pen_stroke(doc, check_column(doc, 0.2), check_column(doc, 0.8), stroke_row(doc));
            break;
        case kOther:
            // A shipped variant replaces the plug-in method, which should make the host unlock the
            // module; unseen looks for that in the log.
            if (!check_choose_shipped_variant("Basics", "Felt Subtractive"))
                check_fail(*gCheck, "plug-in brush", "the shipped variant was not chosen");
            break;
        case kStrokeType:
            if (!check_pick_section_popup(gCheck->answers, kGeneralSection, kStrokeTypePopup, "Test Strand"))
                check_fail(*gCheck, "plug-in brush", "no Stroke Type pop-up in the General section");
            break;
        case kStrand:
            check_pen_stroke(doc, check_column(doc, 0.2), check_column(doc, 0.8), strand_row(doc));
            break;
        case kOptions:
            // Comes after the Test Strand stroke, while that stroke brush is still the current
            // one, so the button has plug-in options to open.
            if (!check_click_section_object(kGeneralSection, kOptionsButton))
                check_fail(*gCheck, "plug-in brush", "no Options button in the General section");
            break;
        default: break;
    }
}

// Steps without a branch of their own, such as kNew and kBrush, are judged by the answerer's
// failures alone. A missing screen grab counts against just the two stroke steps, which read
// pixels from it.
std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    const std::string log = brush_log();
    if (step == kMethod) {
        std::string items;
        for (const std::string& i : check_section_popup_items(kGeneralSection, kVarietyPopup))
            items += (items.empty() ? "" : ", ") + i;
        check_say("the Plug-in category's varieties: " + items);
        // An exact match: the category must list this brush and nothing else.
        need(items == "Test Dab", "the Plug-in category does not list the module's brush");
        check_say("the method is " + std::to_string(bdef.pen_type) + ", the module was sent " +
                  std::to_string(count_of(log, "AI Lock Plug-in\n")) + " lock(s)");
        need(bdef.pen_type == 100, "the brush's method is not the plug-in's");
        // Exactly one lock, so a module locked twice by a single pick fails as well.
        need(count_of(log, "AI Lock Plug-in\n") == 1 && plugin_brush_is_active(), "the module was not locked once");
    } else if (step == kStroke) {
        need(grabbed, "no screen grab");
        need_stroke(need, screen, doc, stroke_row(doc), 0x00FF00, log);
    } else if (step == kStrokeType) {
        std::string items;
        for (const std::string& i : check_section_popup_items(kGeneralSection, kStrokeTypePopup))
            items += (items.empty() ? "" : ", ") + i;
        check_say("the Stroke Type pop-up lists: " + items);
        // The plug-in's stroke type must come after the four built-in ones, with their order
        // unchanged.
        need(items == "Single, Multi, Rake, Image Hose, Test Strand", "the pop-up does not list the stroke brush");
        check_say("the stroke type is " + std::to_string(bdef.stroke_type) + ", the module was sent " +
                  std::to_string(count_of(log, "AI Lock Plug-in\n")) + " lock(s)");
        need(bdef.stroke_type == 10, "the brush's stroke type is not the plug-in's");
        // Two, since the log still holds the lock from the Test Dab step.
        need(count_of(log, "AI Lock Plug-in\n") == 2 && plugin_brush_is_active(), "the stroke brush was not locked");
    } else if (step == kStrand) {
        need(grabbed, "no screen grab");
        // The strand brush paints red where the dab brush painted green, so the colour tells which
        // of the module's procedures did the work.
        need_stroke(need, screen, doc, strand_row(doc), 0xFF0000, log);
    } else if (step == kOptions) {
        check_say("the module was sent " + std::to_string(count_of(log, "Plugin Brush Options\n")) + " options call(s)");
        need(count_of(log, "Plugin Brush Options\n") == 1, "the stroke brush's options were not opened once");
    } else if (step == kOther) {
        check_say("the method is " + std::to_string(bdef.pen_type) + ", the module was sent " +
                  std::to_string(count_of(log, "AI Unlock Plug-in\n")) + " unlock(s)");
        // Besides the logged unlock, the host must have let go of its pointer to the plug-in
        // brush.
        need(count_of(log, "AI Unlock Plug-in\n") == 1 && !plugin_brush_pcp, "the module was not unlocked once");
    }
    return out;
}

void finish() { check_finish(*gCheck, "plug-in brush"); }

const CheckSteps kSteps{"plugin-brush", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

// Points the plug-in host at the installation's own plug-in folder, so Test Dab and Test Strand
// have to be in the modules there.
void prepare_plugin_brush_check(const std::string& installation) {
    set_plugin_folder_for_checks(installation + "/" + kPluginFolderName);
}

// The static object keeps the progress alive for the waits after this call returns, and gCheck is
// set before at_wait is handed over.
void start_plugin_brush_check(const std::string& folder) {
    static CheckProgress check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Needs the final step to have been reached as well as passed, so a run that stopped early is not
// a success.
bool plugin_brush_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
