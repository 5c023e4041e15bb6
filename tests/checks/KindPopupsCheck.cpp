/*
 * Works the brush pop-ups with injected clicks and judges them by the painted strokes and the
 * current brush record. run() carries out a step's action and unseen() collects what its result
 * lacks; both go, with finish(), to the shared stepper that at_wait() calls. Steps pass results on
 * through gCheck, which keeps the stroke measurements, and through bdef, which choose() fills and
 * the pop-ups alter. Order counts: some strokes are compared with one measured earlier, and each
 * pop-up is picked after a brush that has it enabled.
 */
#include "tests/checks/KindPopupsCheck.h"

#include <string>

#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteToolTips.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"

namespace {

// The values index kSaid and follow the order of the run, so a step added here needs its sentence
// at the same place there. A sentence too few would compile and leave a null pointer at the end.
enum {
    kNew, kGeneral, kSize, kBrush, kStroke1, kTip, kStroke2, kStrokeType, kStroke3, kRendered, kSource,
    kAirbrush, kStroke4, kThin, kStroke5, kThinMulti, kStroke6, kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the General section is shown and open in its section palette",
    "the Size section is shown and open, its Tip pop-up showing the brush's tip",
    "a plain round brush is the brush",
    "a stroke with the rounded tip painted the document",
    "the Tip pop-up's Pointed item gave the brush the pointed tip",
    "a stroke with the pointed tip laid less paint",
    "the Stroke Type pop-up's Multi item made the stroke type multi",
    "a stroke with the multi stroke type painted the document",
    "a rendered dab is the brush, the Source pop-up enabled for it",
    "the Source pop-up's Gradient item made the dab take its colour from the gradient",
    "a projection airbrush is the brush",
    "a mouse stroke with the airbrush, its points far apart, is unbroken",
    "a translucent round brush is the brush, its stroke type single",
    "a single stroke with the translucent brush painted the document",
    "the Stroke Type pop-up's Multi item made the translucent brush paint each stroke four times",
    "a multi-stroke with the translucent brush laid its strokes over each other, more paint than one",
};

constexpr short kGeneralSection = 24, kSizeSection = 12;
constexpr short kStrokeTypePopup = 14, kSourcePopup = 15, kTipPopup = 6;
// One row of the document for each of the six strokes, numbered 0 to 5; it also sizes
// Check::strokes.
constexpr int kRows = 6;

struct Check : CheckProgress {
    // Indexed by row. Row 3 stays unset, because the airbrush stroke is searched for gaps instead
    // of measured.
    CheckStroke strokes[kRows];
};
Check* gCheck = nullptr;

void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("kind pop-ups check: " + why);
}

// A click on the pop-up's box, the pop-up answered with the item.
void pick_popup(short section, short id, const std::string& item) {
    palette_obj* o = check_section_object(section, id);
    if (!o) return fail("no pop-up " + std::to_string(id) + " in section " + std::to_string(section));
    // The answer is put in place before the click that opens the pop-up, and replaces the answerer
    // of an earlier pick.
    gCheck->answers = std::make_unique<DialogAnswerer>();
    gCheck->answers->PickPopUpItem({item});
    // Clicks near the right end at mid height: a box from 100 to 220 across and 20 to 36 down is
    // hit at 208, 28.
    check_click(check_section_point(section, short(o->rect.right - 12), short((o->rect.top + o->rect.bottom) / 2)));
}

// A variant becomes current as choosing one makes it: every control follows it.
void choose(SInt32 dab_type, float spread = 0, float opacity = 1) {
    // Starts from the current brush, so fields not set below carry over. Tip, stroke type and
    // source are set back here, which undoes what earlier pop-up picks changed.
    BrushDefinition b = bdef;
    b.jitter = 0;
    b.njitter = 4;
    b.spread = spread;
    b.stroke_type = 0;
    b.dab_type = dab_type;
    b.brush_source = 0;
    b.pen_type = 2;
    b.profile = 4;  // rounded
    b.radius = 10;
    b.min_radius_fraction = 1;
    b.radius_animator = 1;
    b.opacity = opacity;
    b.grain = 1;
    b.wet = 0;
    // The record is stored before the two calls, so that what they build comes from the new
    // values.
    bdef = b;
    build_current_variant(true);
    standard_build_test(true);
}

bool grab(const std::string& png, ScreenPixels* screen = nullptr) {
    ScreenPixels local;
    ScreenPixels& s = screen ? *screen : local;
    return GrabScreen(&s) && WritePixelsPNG(s, png);
}

// False also when the section has no such object or the object is not a pop-up.
bool popup_enabled(short section, short id) {
    auto* o = dynamic_cast<popup_object*>(check_section_object(section, id));
    return o && !o->disabled;
}

void run(canvas* doc, int step) {
    switch (step) {
        case kNew: check_pick_menu(gCheck->answers, "File", "New..."); break;
        case kGeneral: check_open_section(gCheck->answers, kGeneralSection, "Show General"); break;
        case kSize: check_open_section(gCheck->answers, kSizeSection, "Show Size"); break;
        case kBrush:
            execute_command("Toolbox|Brush", CMDParams(0, 0, true));
            choose(0);
            break;
        case kStroke1: check_paint_row(doc, 0, kRows); break;
        case kTip: pick_popup(kSizeSection, kTipPopup, "Pointed"); break;
        case kStroke2: check_paint_row(doc, 1, kRows); break;
        case kStrokeType: pick_popup(kGeneralSection, kStrokeTypePopup, "Multi"); break;
        case kStroke3: check_paint_row(doc, 2, kRows); break;
        case kRendered: choose(13); break;
        case kSource: pick_popup(kGeneralSection, kSourcePopup, "Gradient"); break;
        case kAirbrush: choose(12, 0.5f); break;
        case kStroke4: check_paint_row(doc, 3, kRows); break;
        // Quarter opacity leaves room for overlapping strokes to darken the paint, which the
        // comparison of the last two strokes depends on.
        case kThin: choose(0, 0, 0.25f); break;
        case kStroke5: check_paint_row(doc, 4, kRows); break;
        case kThinMulti: pick_popup(kGeneralSection, kStrokeTypePopup, "Multi"); break;
        case kStroke6: check_paint_row(doc, 5, kRows); break;
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    // Until another pick replaces the answerer, its failures count against the later steps too.
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    switch (step) {
        case kGeneral:
        case kSize: {
            score_card_object* s = check_section(step == kGeneral ? kGeneralSection : kSizeSection);
            need(s && score_card_visible(s) && !s->closed, "the section shown and open");
            grab(png);
            break;
        }
        case kBrush:
            // The next picks use both of these pop-ups, so a disabled one is reported here first.
            need(popup_enabled(kSizeSection, kTipPopup), "the Tip pop-up enabled");
            need(popup_enabled(kGeneralSection, kStrokeTypePopup), "the Stroke Type pop-up enabled");
            grab(png);
            break;
        case kStroke1:
        case kStroke2:
        case kStroke3:
        case kStroke5:
        case kStroke6: {
            // Row 3 is missing from this mapping because kStroke4 has its own case.
            const int n = step == kStroke1 ? 0 : step == kStroke2 ? 1 : step == kStroke3 ? 2 : step == kStroke5 ? 4 : 5;
            ScreenPixels screen;
            grab(png, &screen);
            const CheckStroke s = gCheck->strokes[n] = check_measure_row(doc, n, kRows, &screen);
            check_write_row(doc, n, gCheck->folder + "/kind-popups-stroke" + std::to_string(n + 1) + ".png", kRows);
            check_say("  stroke " + std::to_string(n + 1) + " is " + std::to_string(s.width) + " pixels wide, " +
                      std::to_string(s.painted) + " pixels painted, its ink " + std::to_string(s.ink));
            need(s.painted > 0, "the stroke painted");
            // Whole-number ratios: with 1000 ink in the rounded stroke, the pointed one passes at
            // 899 and fails at 900. The multi-stroke test below asks for over 23/20 of the single
            // stroke, so 1151 passes against 1000 and 1150 does not.
            if (n == 1) need(s.ink * 10 < gCheck->strokes[0].ink * 9, "less paint than the rounded stroke");
            // Four strokes laid over each other where one was.
            if (n == 5) need(s.ink * 20 > gCheck->strokes[4].ink * 23, "more paint than the single stroke");
            break;
        }
        case kTip:
            check_say("  the tip is now profile " + std::to_string(bdef.profile));
            // choose() set profile 4, so a pick that did nothing is caught.
            need(bdef.profile == 1, "the pointed tip");
            grab(png);
            break;
        case kThin:
            need(bdef.stroke_type == 0, "the single stroke type");
            grab(png);
            break;
        case kThinMulti:
        case kStrokeType:
            check_say("  the stroke type is now " + std::to_string(bdef.stroke_type));
            need(bdef.stroke_type == 1, "the multi stroke type");
            grab(png);
            break;
        case kRendered:
            need(popup_enabled(kGeneralSection, kSourcePopup), "the Source pop-up enabled");
            grab(png);
            break;
        case kStroke4: {
            ScreenPixels screen;
            grab(png, &screen);
            check_write_row(doc, 3, gCheck->folder + "/kind-popups-stroke4.png", kRows);
            // The row through the stroke, from its start to near its end, painted throughout.
            const int y = check_stroke_row(doc, 3, kRows);
            int gaps = 0, first = -1;
            // The stroke's ends are left out: in a document 500 wide, x runs from 102 to 391. A
            // pixel is a gap only if it is pure white; the mask drops the top byte.
            for (int x = doc->width / 5 + 2; x < doc->width * 4 / 5 - 8; ++x)
                if ((check_canvas_pixel(doc, x, y) & 0xFFFFFF) == 0xFFFFFF) {
                    ++gaps;
                    if (first < 0) first = x;
                }
            check_say("  the airbrush stroke's row has " + std::to_string(gaps) + " unpainted pixels" +
                      (first >= 0 ? ", the first at " + std::to_string(first) : std::string()));
            need(gaps == 0, "the stroke unbroken");
            break;
        }
        case kSource:
            check_say("  the brush source is now " + std::to_string(bdef.brush_source));
            need(bdef.brush_source == 1, "the gradient source");
            grab(png);
            break;
        default: break;
    }
    return out;
}

void finish() { check_finish("kind pop-ups", gCheck->passed, gCheck->answers); }

const CheckSteps kSteps{"kind-popups", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_kind_popups_check(const std::string& folder) {
    static Check check;
    // gCheck is set before check_begin() hands over at_wait(), which dereferences it. The object
    // is static because the waits go on after this function returns.
    gCheck = &check;
    set_tool_tips_on(false);
    check_begin(check, folder, at_wait);
}

// False before the check has started, while steps remain, and after any recorded failure.
bool kind_popups_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
