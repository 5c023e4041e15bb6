/*
 * Picks expressions in the brush palettes and checks that the brush definition, the direction
 * sliders, the recorded parameter numbers and the painted strokes follow. at_wait leads through
 * kSteps to run, which acts, and unseen, which judges. Two comparisons tie the steps together: a
 * stroke without an expression leaves in gCheck->ends the measure that the next stroke under
 * Pressure must fall below, and each pick or click sets the mark from which its recorded numbers
 * are read. Changing the order of the steps would upset both.
 */
#include "tests/checks/ExpressionPopupsCheck.h"

#include <cstdio>
#include <memory>
#include <string>

#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "palettes/classic/Buttons.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteToolTips.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/Sliders.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"

namespace {

// The running order carries state: the kAir steps use the Bristle section opened in kBristle, and
// a stroke under Pressure needs the plain stroke and the pick before it.
enum {
    kNew, kInkBrush, kBristle, kFeaturePressure, kFeatureDirection, kFeatureInvert, kLiquidInk, kInkStroke,
    kVolumePressure, kInkPressureStroke, kHoseBrush, kHose, kRankDirection, kRankInvert, kAirLayer, kAirbrush, kAirStroke,
    kAirFeaturePressure, kAirPressureStroke, kStepCount
};
// Indexed by the step numbers above, so the two lists must keep the same order.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "a liquid-ink bristle brush is the brush",
    "the Bristle section is shown and open, its feature size expression pop-up enabled",
    "Pressure chosen in the feature size's expression pop-up greys its direction slider",
    "Direction chosen in the feature size's expression pop-up enables its direction slider",
    "a click on the feature size's invert switch inverts the expression",
    "the Liquid Ink section is shown and open, its volume expression pop-up enabled",
    "a pen stroke with the shipped liquid-ink variant, its pressure rising and falling, lays its ink along it",
    "Pressure chosen in the volume's expression pop-up is the brush's volume expression",
    "the next pen stroke lays less ink at its light ends against its middle than the one before",
    "an image-hose brush is the brush",
    "the Image Hose section is shown and open, its rank pop-ups enabled",
    "Direction chosen in the second rank's pop-up enables the rank direction slider",
    "a click on the second rank's invert switch inverts it",
    "Layers > New Layer made an image layer for the airbrush (a liquid-ink layer takes only ink)",
    "the shipped Fine Airbrush is the brush, its feature size expression pop-up enabled",
    "a pen stroke whose pressure rises and falls sprays along it",
    "Pressure chosen in the feature size's expression pop-up is the airbrush's feature size expression",
    "the next pen stroke sprays less at its light ends against its middle than the one before",
};

// An object number means something only within its section: 8 is the feature size's direction
// slider in the Bristle section and the rank direction slider in the Image Hose section.
constexpr short kBristleSection = 14, kLiquidInkSection = 27, kHoseSection = 28;
constexpr short kFeaturePopup = 7, kFeatureDirectionSlider = 8, kFeatureInvertBox = 9;
constexpr short kVolumePopup = 14, kVolumeDirection = 15;
constexpr short kRank1Popup = 2, kRank2Popup = 4, kRank2InvertBox = 5, kRankDirectionSlider = 8;
// What the pop-ups leave in the brush's animator fields: "Pressure" gives 4 and "Direction" 3.
// become uses 1 for no expression.
constexpr short kPressure = 4, kAngle = 3;
// Two separate bits of behavior_flags, so each invert switch can be tested without regard to the
// other.
constexpr UInt32 kFeatureInvertFlag = 0x4000, kRank2InvertFlag = 0x40000;
constexpr short kAirbrushDab = 9;
// One row for each stroke: liquid ink in 0 and 1, airbrush in 2 and 3. Drawing and measuring must
// be given the same count, or the measured band would not be the painted one.
constexpr int kRows = 4;

struct Check : CheckProgress {
    CheckRecording recording;
    // How many numbers had been recorded before the latest pick or click.
    size_t mark = 0;
    // Set by kInkStroke and again by kAirStroke, so each stroke under Pressure is held against a
    // plain one of the same brush.
    double ends = 0;  // the stroke before's ends against its middle
};
Check* gCheck = nullptr;

// The parameter numbers recorded since the mark, the "build" token left out.
std::string recorded_since(size_t mark, size_t* count = nullptr) {
    return check_recorded_since(gCheck->recording, mark, count);
}
// Reads from 0 for the sake of the count, which becomes the start of the next reading; the text
// itself is dropped.
void mark() { recorded_since(0, &gCheck->mark); }

// A missing object, or one that is neither a pop-up nor a check box, counts as not enabled, since
// the dynamic_cast then gives null.
bool enabled(short section, short id) {
    palette_obj* o = check_section_object(section, id);
    if (auto* p = dynamic_cast<popup_object*>(o)) return !p->disabled;
    if (auto* b = dynamic_cast<check_box_object*>(o)) return !b->disabled;
    return false;
}
// True only for a slider that was found and is not greyed.
bool slider_enabled(short section, short id) {
    slider_object* s = check_section_slider(section, id);
    return s && !s->disabled;
}

// The brush made current as choosing a variant makes it, every control following it, with no
// expression chosen yet: only the one a step chooses follows the pen's pressure after.
void become(BrushDefinition b) {
    b.radius_animator = b.opacity_animator = b.flow_animator = 1;
    b.feature_size_animator = 1;
    b.volume_animator = 1;
    b.rank1_animator = b.rank2_animator = b.rank3_animator = 1;
    // Both invert bits are cleared, so that the later clicks have to set them: flags of 0x44001
    // become 1.
    b.behavior_flags &= ~(kFeatureInvertFlag | kRank2InvertFlag);
    // b is a copy, so the resets take effect through this assignment. It comes before the two
    // calls below because they are handed no brush.
    bdef = b;
    build_current_variant(true);
    standard_build_test(true);
}
// Starts from the brush in use and changes its two types, besides what become resets; other
// settings carry over from the brush before.
void choose(short dab_type, short stroke_type) {
    BrushDefinition b = bdef;
    b.dab_type = dab_type;
    b.stroke_type = stroke_type;
    become(b);
}
// A shipped variant chosen from the drawer, its volume free to fall to nothing.
void choose_shipped(const char* category, const char* variant) {
    // The variant must be chosen before bdef is copied, or become would put the old brush back. A
    // fault is noted and the step goes on with the brush that is there.
    const std::string fault = check_choose_answered(*gCheck, category, variant, true);
    if (!fault.empty()) check_fail(*gCheck, "expression popups", fault);
    BrushDefinition b = bdef;
    b.min_volume = 0;
    become(b);
}

// The mark goes before the pick, so that tokens sees the numbers this pick recorded and none from
// earlier steps.
void pick(short section, short popup, const char* item) {
    mark();
    check_pick_section_popup(gCheck->answers, section, popup, item);
}
void click(short section, short id) {
    mark();
    check_click_section_object(section, id);
}

void run(canvas* doc, int step) {
    switch (step) {
        case kNew: check_pick_menu(gCheck->answers, "File", "New..."); break;
        case kInkBrush:
            execute_command("Toolbox|Brush", CMDParams(0, 0, true));
            choose(14, 0);
            // Started once the tool and the brush are set, so neither choice is in the recording.
            check_start_recording(gCheck->recording, gCheck->folder);
            break;
        case kBristle: check_open_section(gCheck->answers, kBristleSection, "Show Bristle"); break;
        case kFeaturePressure: pick(kBristleSection, kFeaturePopup, "Pressure"); break;
        case kFeatureDirection: pick(kBristleSection, kFeaturePopup, "Direction"); break;
        case kFeatureInvert: click(kBristleSection, kFeatureInvertBox); break;
        case kLiquidInk: check_open_section(gCheck->answers, kLiquidInkSection, "Show Liquid Ink"); break;
        case kInkStroke:
            // This also resets the expressions, so row 0 is drawn with none at work, whatever the
            // steps before had picked.
            choose_shipped("Pens and Inks", "Liquid Ink Round");
            check_pen_row(doc, 0, kRows);
            break;
        case kVolumePressure: pick(kLiquidInkSection, kVolumePopup, "Pressure"); break;
        // Between row 0 and this one the steps change a single thing, the volume's expression, so
        // lighter ends can be put down to it.
        case kInkPressureStroke: check_pen_row(doc, 1, kRows); break;
        // Builds on the liquid-ink brush still in bdef; become clears the Pressure picked for its
        // volume.
        case kHoseBrush: choose(0, 3); break;
        case kHose: check_open_section(gCheck->answers, kHoseSection, "Show Image Hose"); break;
        case kRankDirection: pick(kHoseSection, kRank2Popup, "Direction"); break;
        case kRankInvert: click(kHoseSection, kRank2InvertBox); break;
        case kAirLayer: check_pick_menu(gCheck->answers, "Layers", "New Layer"); break;
        // The Bristle section is not opened again here: the next pick relies on its being open
        // since kBristle.
        case kAirbrush: choose_shipped("Airbrushes", "Fine Airbrush"); break;
        case kAirStroke: check_pen_row(doc, 2, kRows); break;
        // Picked after row 2 is drawn, so that row serves as the airbrush's measure without an
        // expression.
        case kAirFeaturePressure: pick(kBristleSection, kFeaturePopup, "Pressure"); break;
        case kAirPressureStroke: check_pen_row(doc, 3, kRows); break;
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    ScreenPixels screen;
    // Grabbed before the judging, because the stroke steps measure this same picture of the
    // screen. kNew takes no grab.
    if (step != kNew && GrabScreen(&screen)) WritePixelsPNG(screen, png);
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    // Tells a hidden section from a closed one; a section that is not found fails both tests.
    auto shown = [&](short section) {
        score_card_object* s = check_section(section);
        need(s && score_card_visible(s), "the section is not shown");
        need(s && !s->closed, "the section is not open");
    };
    // The whole text has to match, so an extra number recorded by the same action fails just as a
    // missing one does.
    auto tokens = [&](const std::string& want) {
        const std::string got = recorded_since(gCheck->mark);
        need(got == want, "recorded \"" + got + "\", not \"" + want + "\"");
    };
    switch (step) {
        case kInkBrush: need(bdef.dab_type == 14, "the dab type is " + std::to_string(bdef.dab_type)); break;
        case kBristle:
            shown(kBristleSection);
            need(enabled(kBristleSection, kFeaturePopup), "the feature size's expression pop-up is greyed");
            // become left the expression at 1, and the slider is to be enabled by Direction alone.
            need(!slider_enabled(kBristleSection, kFeatureDirectionSlider), "the feature size's direction is enabled");
            break;
        case kFeaturePressure:
        case kFeatureDirection: {
            // One rule for both picks: Pressure must leave 4 and a greyed slider, Direction 3 and
            // an enabled one. Parameter 82 is recorded either way.
            const bool angle = step == kFeatureDirection;
            const bool on = slider_enabled(kBristleSection, kFeatureDirectionSlider);
            check_say("the feature size's expression is " + std::to_string(bdef.feature_size_animator) +
                      ", its direction slider " + (on ? "enabled" : "greyed"));
            need(bdef.feature_size_animator == (angle ? kAngle : kPressure),
                 "the feature size's expression is " + std::to_string(bdef.feature_size_animator));
            need(on == angle, angle ? "the direction slider is greyed" : "the direction slider is enabled");
            tokens("82");
            break;
        }
        case kFeatureInvert:
            check_say(std::string("the feature size's expression is ") +
                      (bdef.behavior_flags & kFeatureInvertFlag ? "inverted" : "not inverted"));
            // kInkBrush cleared this bit through become, so finding it set shows that the click
            // worked.
            need((bdef.behavior_flags & kFeatureInvertFlag) != 0, "the invert flag is not set");
            tokens("93");
            break;
        case kLiquidInk:
            shown(kLiquidInkSection);
            need(enabled(kLiquidInkSection, kVolumePopup), "the volume's expression pop-up is greyed");
            break;
        case kVolumePressure:
            check_say("the volume's expression is " + std::to_string(bdef.volume_animator));
            need(bdef.volume_animator == kPressure, "the volume's expression is " + std::to_string(bdef.volume_animator));
            // Checked along with the value, since Pressure must not enable the direction that goes
            // with the other expression.
            need(!slider_enabled(kLiquidInkSection, kVolumeDirection), "the volume's direction slider is enabled");
            tokens("135");
            break;
        case kInkStroke:
        case kAirStroke:
        case kInkPressureStroke:
        case kAirPressureStroke: {
            const bool pressure = step == kInkPressureStroke || step == kAirPressureStroke;
            // Must give the row that run painted in the same step, or another stroke would be
            // measured.
            const int row = step == kInkStroke ? 0 : step == kInkPressureStroke ? 1 : step == kAirStroke ? 2 : 3;
            // A ratio, not an amount: 1 would mean as much paint at the ends as in the middle.
            // That lets two strokes be compared even if one is lighter throughout.
            const double ends = check_row_ends_to_middle(doc, row, kRows, screen);
            const CheckStroke s = check_measure_row(doc, row, kRows, &screen);
            char text[160];
            std::snprintf(text, sizeof text, "stroke %d holds %.2f of its middle's paint at its ends, %d pixels painted",
                          row + 1, ends, s.painted);
            check_say(text);
            need(s.painted > 0 && ends > 0, "the stroke laid nothing at its middle");
            if (pressure) {
                // At least a quarter less: after a plain stroke at 0.80 the one under Pressure
                // must stay below 0.60. As ends starts at 0, this cannot be met unless a plain
                // stroke was judged first.
                need(ends < gCheck->ends * 0.75, "the stroke's ends hold no less against its middle than before");
            } else {
                // The plain stroke must hold over half, which leaves the next one room to fall
                // clearly below it.
                need(ends > 0.5, "the stroke's ends hold little paint before any expression follows the pressure");
                gCheck->ends = ends;
            }
            break;
        }
        case kAirLayer:
            // A document with no floating picture fails here as well; the order of the tests keeps
            // its kind from being read through a null pointer.
            need(doc && doc->floating_picture && doc->floating_picture->kind == kCruiserPicture,
                 "the current layer is not an image layer");
            break;
        case kAirbrush:
            // become does not touch the dab type, so this value comes from the shipped variant and
            // shows that it was loaded.
            need(bdef.dab_type == kAirbrushDab, "the dab type is " + std::to_string(bdef.dab_type));
            need(enabled(kBristleSection, kFeaturePopup), "the airbrush's feature size expression pop-up is greyed");
            break;
        case kAirFeaturePressure:
            check_say("the airbrush's feature size expression is " + std::to_string(bdef.feature_size_animator));
            need(bdef.feature_size_animator == kPressure,
                 "the feature size's expression is " + std::to_string(bdef.feature_size_animator));
            tokens("82");
            break;
        case kHoseBrush: need(bdef.stroke_type == 3, "the stroke type is " + std::to_string(bdef.stroke_type)); break;
        case kHose:
            shown(kHoseSection);
            need(enabled(kHoseSection, kRank1Popup) && enabled(kHoseSection, kRank2Popup),
                 "the rank pop-ups are greyed");
            // No rank has an expression yet, so the slider that kRankDirection is to enable must
            // start greyed.
            need(!slider_enabled(kHoseSection, kRankDirectionSlider), "the rank direction slider is enabled");
            need(!check_section_popup_items(kHoseSection, kRank2Popup).empty(), "the rank pop-up has no items");
            break;
        case kRankDirection: {
            const bool on = slider_enabled(kHoseSection, kRankDirectionSlider);
            check_say("the second rank's expression is " + std::to_string(bdef.rank2_animator) +
                      ", the rank direction slider " + (on ? "enabled" : "greyed"));
            need(bdef.rank2_animator == kAngle, "the rank's expression is " + std::to_string(bdef.rank2_animator));
            need(on, "the rank direction slider is greyed");
            tokens("53");
            break;
        }
        case kRankInvert:
            check_say(std::string("the second rank is ") +
                      (bdef.behavior_flags & kRank2InvertFlag ? "inverted" : "not inverted"));
            // kHoseBrush cleared this bit through become, and one click since then should have set
            // it.
            need((bdef.behavior_flags & kRank2InvertFlag) != 0, "the rank's invert flag is not set");
            tokens("117");
            break;
        default: break;
    }
    return out;
}

void finish() {
    // A file of -1 is taken as no recording, so there is nothing to end.
    if (gCheck->recording.file != -1) check_end_recording(gCheck->recording, true);
    check_finish("expression popups", gCheck->passed, gCheck->answers);
}

const CheckSteps kSteps{"expression-popups", kSaid, kStepCount, run, unseen, finish};

// This check keeps no dialog up between steps, so each wait can go straight to them.
void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_expression_popups_check(const std::string& folder) {
    // Static, because at_wait goes on using it through gCheck after this returns.
    static Check check;
    gCheck = &check;
    // Turned off before the first step, so that no tip lies over the palettes or strokes in the
    // grabs.
    set_tool_tips_on(false);
    check_begin(check, folder, at_wait);
}

// Needs the run to have reached its end as well as to be free of failures, and is false before the
// start.
bool expression_popups_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
