/*
 * Drives the running program through the plug-in brushes of its General section and judges each by
 * the pixels it leaves in a document filled grey. The steps run in enum order: run() performs the
 * action of one step, and unseen() then looks at the canvas, the screen and the locked brush and
 * returns what was not as expected. Both are handed to the shared step harness through kSteps, and
 * the harness is entered from at_wait with the one CheckProgress behind gCheck. Steps lean on
 * earlier ones: each stroke needs the grey fill or the grained stroke beneath it, and each Undo
 * needs the stroke just made.
 */
#include "tests/checks/BuiltinBrushCheck.h"

#include <string>
#include <vector>

#include "app/hosts/BrushEngineHost.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "platform/events/EventInput.h"
#include "tests/support/platform/ScreenTesting.h"
#include "plugins/host/PluginBrushes.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"

namespace {

// The order is the script. Glow and Hue strokes are undone at once, but the Add Grain stroke stays
// while Confusion, Liquid and Right Twirl each paint over it and are undone. That is why
// kGrainUndo comes so late: by then the grained stroke is the newest one left, and undoing it must
// show plain grey again.
enum {
    kNew, kFill, kGeneral, kBrush, kCategory, kMethod, kStroke, kUndo,
    kHueMethod, kHueStroke, kHueUndo, kGrainMethod, kGrainStroke, kConfusionMethod, kConfusionStroke,
    kConfusionUndo, kLiquidMethod, kLiquidStroke, kLiquidUndo, kTwirlMethod,
    kTwirlStroke, kTwirlUndo, kGrainUndo, kOther, kStepCount
};
// Indexed by the step enum, so a step added, removed or moved there needs the same change here.
// Too many strings fail to compile, but too few leave null pointers at the end without an error.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the paint bucket filled the document grey",
    "Window > Show General showed the General section",
    "the brush tool was taken in red with a small opaque brush",
    "the Method pop-up's Plug-in category was picked",
    "the Variety pop-up lists the built-in brushes, and picking Glow locked it",
    "a pen stroke with pressure glowed the grey towards red",
    "Edit > Undo gave the grey back",
    "picking Hue and Saturation unlocked the glow module and locked the hue module",
    "a pen stroke with pressure tinted the grey towards red's hue and saturation",
    "Edit > Undo gave the grey back",
    "picking Add Grain unlocked the hue module and locked the relief module",
    "a pen stroke with pressure moved the grey by the paper grain, grey still",
    "picking Confusion unlocked the relief module and locked the transposing-layer module",
    "a pen stroke along the grained one scattered its pixels among their neighbours",
    "Edit > Undo gave the grained stroke back",
    "picking Liquid unlocked the transposing-layer module and locked the liquid module",
    "a pen stroke along the grained one smeared its pixels forward and tinted them towards red",
    "Edit > Undo gave the grained stroke back",
    "picking Right Twirl kept the liquid module locked with another brush of it",
    "a pen stroke along the grained one turned its pixels about each dab, grey still",
    "Edit > Undo gave the grained stroke back",
    "Edit > Undo gave the grey back",
    "another variant unlocked the liquid brush",
};

// The Method pop-up holds the category and the Variety pop-up the brush itself. So the step
// kCategory uses kMethodPopup, while kMethod and the later brush picks use kVarietyPopup.
constexpr short kGeneralSection = 24, kMethodPopup = 3, kVarietyPopup = 7;
// With equal channels in the base, a tint shows as channels that differ, and a change in lightness
// shows as a value other than 0x80.
constexpr UInt32 kGrey = 0x00808080, kRed = 0x00FF0000;

// Null until start_builtin_brush_check runs. run, unseen, finish and at_wait all use it without
// testing it.
CheckProgress* gCheck = nullptr;
// The centre pixel of the latest glow, hue or grain stroke, kept with its top byte, which the
// colour tests mask off.
UInt32 gStroked = 0;
std::vector<UInt32> gGrained;  // the grained stroke's row, before Confusion

// The stroke's row between a fifth and four fifths of the document's width.
std::vector<UInt32> stroke_pixels(canvas* doc) {
    // Takes the columns from 0.3 up to, but not including, 0.7 of the width. The pen travels from
    // 0.2 to 0.8, so the ends of the stroke stay out of the comparison. The top byte is dropped so
    // that only colour counts.
    std::vector<UInt32> out;
    for (int x = check_column(doc, 0.3); x < check_column(doc, 0.7); ++x)
        out.push_back(check_canvas_pixel(doc, x, check_row(doc, 0.5)) & 0xFFFFFF);
    return out;
}

// Strokes are painted and inspected on this one row; stroke_pixels uses the same 0.5, and the two
// must change together.
int stroke_row(canvas* doc) { return check_row(doc, 0.5); }

// Only acts; whether the action worked is judged in unseen(). The failures reported here are those
// of a pick that found no pop-up or no variant.
void run(canvas* doc, int step) {
    switch (step) {
        case kNew: check_pick_menu(gCheck->answers, "File", "New..."); break;
        case kFill: {
            // The colour has to be current before the click, since the bucket fills with it. The
            // back colour is handed back as it was.
            set_brush_colors(kGrey, brush_back_color());
            execute_command("Toolbox|Paint_Bucket", CMDParams(0, 0, true));
            // The click lands on the document's centre, the same point unseen() reads to confirm
            // the fill.
            const Point w = check_global_point(doc, check_column(doc, 0.5), check_row(doc, 0.5));
            InjectMouse(kEventMouseDown, w.h, w.v);
            InjectMouse(kEventMouseUp, w.h, w.v);
            break;
        }
        case kGeneral: check_open_section(gCheck->answers, kGeneralSection, "Show General"); break;
        case kBrush:
            execute_command("Toolbox|Brush", CMDParams(0, 0, true));
            set_brush_colors(kRed, brush_back_color());
            // Both values are 16.16 fixed point: 6 << 16 is a radius of six and 0x10000 is one,
            // full opacity. The radius must stay small, because unseen() expects untouched grey 40
            // rows above the stroke.
            set_max_radius(6 << 16, false);
            set_brush_opacity(0x10000, false);
            opacity_respond_proc();
            standard_build_test(true);
            break;
        case kCategory:
            // Must come before any brush is picked: the Plug-in category is what makes the Variety
            // pop-up list these brushes.
            if (!check_pick_section_popup(gCheck->answers, kGeneralSection, kMethodPopup, "Plug-in"))
                check_fail(*gCheck, "built-in brush", "no Method pop-up in the General section");
            break;
        case kMethod:
            if (!check_pick_section_popup(gCheck->answers, kGeneralSection, kVarietyPopup, "Glow"))
                check_fail(*gCheck, "built-in brush", "no Variety pop-up in the General section");
            break;
        case kHueMethod:
            if (!check_pick_section_popup(gCheck->answers, kGeneralSection, kVarietyPopup, "Hue and Saturation"))
                check_fail(*gCheck, "built-in brush", "no Variety pop-up in the General section");
            break;
        case kGrainMethod:
        case kConfusionMethod:
        case kLiquidMethod:
        case kTwirlMethod:
            // Confusion is the fallback of this chain, so a further step added to these labels
            // without an arm of its own would pick Confusion.
            if (!check_pick_section_popup(gCheck->answers, kGeneralSection, kVarietyPopup,
                                          step == kGrainMethod     ? "Add Grain"
                                          : step == kLiquidMethod ? "Liquid"
                                          : step == kTwirlMethod  ? "Right Twirl"
                                                                  : "Confusion"))
                check_fail(*gCheck, "built-in brush", "no Variety pop-up in the General section");
            break;
        case kStroke:
        case kHueStroke:
        case kGrainStroke:
        case kConfusionStroke:
        case kLiquidStroke:
        case kTwirlStroke:
            // A level stroke through the centre column, so the pixel read at half the width always
            // lies on its path.
            check_pen_stroke(doc, check_column(doc, 0.2), check_column(doc, 0.8), stroke_row(doc));
            break;
        case kUndo:
        case kHueUndo:
        case kGrainUndo:
        case kConfusionUndo:
        case kLiquidUndo:
        case kTwirlUndo: check_pick_menu(gCheck->answers, "Edit", check_undo_item()); break;
        case kOther:
            if (!check_choose_shipped_variant("Basics", "Felt Subtractive"))
                check_fail(*gCheck, "built-in brush", "the shipped variant was not chosen");
            break;
        default: break;
    }
}

// Gathers the complaints about one step in out and returns them. Steps with no branch of their
// own, such as kNew or kBrush, are judged only by the failures that answers has collected.
std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    ScreenPixels screen;
    // The grab is taken and saved before any test, so a picture exists for a failing step too. A
    // failed grab counts as a fault only in the stroke steps, which alone ask for it.
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    const int x = check_column(doc, 0.5), y = stroke_row(doc);
    if (step == kFill) {
        need((check_canvas_pixel(doc, x, y) & 0xFFFFFF) == kGrey, "the document was not filled grey");
    } else if (step == kMethod) {
        // The items are joined into one string and searched for names, so a longer item that
        // contains a wanted name satisfies the test as well.
        std::string items;
        for (const std::string& i : check_section_popup_items(kGeneralSection, kVarietyPopup))
            items += (items.empty() ? "" : ", ") + i;
        check_say("the Plug-in category's varieties: " + items);
        need(items.find("Glow") != std::string::npos && items.find("Overlay") != std::string::npos &&
                 items.find("Add Grain") != std::string::npos && items.find("Sharpen") != std::string::npos &&
                 items.find("Bulge") != std::string::npos && items.find("Vertical Crease") != std::string::npos,
             "the Plug-in category does not list the built-in brushes");
        // Asks only that some plug-in brush is active. That it is the glow module is not compared
        // here; the later pick steps compare plugin_brush_pcp with the brush looked up by name.
        need(bdef.pen_type >= 100 && plugin_brush_is_active(), "picking Glow did not lock a plug-in brush");
    } else if (step == kHueMethod) {
        // The name is a Pascal string whose first byte is its length: \x12 is 18, the count of
        // characters in "ZVT QTB Glow Brush". A changed name needs a new length byte, and a name
        // starting with a hex digit would be swallowed by the escape.
        const AI_plugin_instance* glow = lookup_plugin_brush(reinterpret_cast<const unsigned char*>("\x12ZVT QTB Glow Brush"));
        const AI_plugin_instance* hue =
            lookup_plugin_brush(reinterpret_cast<const unsigned char*>("\x15ZVT QTB Hue Sat Brush"));
        check_say(std::string("after Hue and Saturation the locked brush is ") +
                  (plugin_brush_pcp == hue ? "the hue module's" : plugin_brush_pcp == glow ? "the glow module's" : "another"));
        // The lookups are tested for null first, since a missing brush and no locked brush would
        // otherwise compare equal and pass.
        need(hue && glow && plugin_brush_pcp == hue, "picking Hue and Saturation did not move the lock to it");
    } else if (step == kGrainMethod) {
        const AI_plugin_instance* hue =
            lookup_plugin_brush(reinterpret_cast<const unsigned char*>("\x15ZVT QTB Hue Sat Brush"));
        const AI_plugin_instance* grain =
            lookup_plugin_brush(reinterpret_cast<const unsigned char*>("\x17ZVT OKD Add Grain Brush"));
        check_say(std::string("after Add Grain the locked brush is ") +
                  (plugin_brush_pcp == grain ? "the relief module's" : plugin_brush_pcp == hue ? "the hue module's" : "another"));
        need(hue && grain && plugin_brush_pcp == grain, "picking Add Grain did not move the lock to it");
    } else if (step == kConfusionMethod) {
        const AI_plugin_instance* confusion =
            lookup_plugin_brush(reinterpret_cast<const unsigned char*>("\x17ZVT OKD Confusion Brush"));
        check_say(std::string("after Confusion the locked brush is ") +
                  (plugin_brush_pcp == confusion ? "the transposing-layer module's" : "another"));
        need(confusion && plugin_brush_pcp == confusion, "picking Confusion did not move the lock to it");
    } else if (step == kTwirlMethod) {
        const AI_plugin_instance* twirl =
            lookup_plugin_brush(reinterpret_cast<const unsigned char*>("\x19ZVT OKD Right Twirl Brush"));
        check_say(std::string("after Right Twirl the locked brush is ") +
                  (twirl && plugin_brush_pcp == twirl ? "the liquid module's twirl" : "another"));
        need(twirl && plugin_brush_pcp == twirl, "picking Right Twirl did not lock it");
    } else if (step == kConfusionStroke || step == kTwirlStroke) {
        need(grabbed, "no screen grab");
        const std::vector<UInt32> now = stroke_pixels(doc);
        size_t moved = 0, grey = 0;
        // Stops at the shorter row. If either row is empty moved stays 0, so the test on moved
        // fails even where the grey count matches.
        for (size_t i = 0; i < now.size() && i < gGrained.size(); ++i) {
            moved += now[i] != gGrained[i];
            // Adds one when red and green both equal blue: 0x7A7A7A counts as grey, 0x807A7A does
            // not.
            grey += ((now[i] >> 16) & 0xFF) == (now[i] & 0xFF) && ((now[i] >> 8) & 0xFF) == (now[i] & 0xFF);
        }
        const std::string brush = step == kTwirlStroke ? "Right Twirl" : "Confusion";
        check_say(std::string(grey == now.size() ? "grey" : "not grey") + " after " + brush + ", " +
                  std::to_string(moved) + " of " + std::to_string(now.size()) + " moved");
        // Both only take the layer's own values from elsewhere, so the grey grain stays grey.
        need(moved > 0, brush + " changed nothing under the stroke");
        need(grey == now.size(), brush + " brought in a colour that was not there");
    } else if (step == kLiquidMethod) {
        const AI_plugin_instance* confusion =
            lookup_plugin_brush(reinterpret_cast<const unsigned char*>("\x17ZVT OKD Confusion Brush"));
        const AI_plugin_instance* liquid =
            lookup_plugin_brush(reinterpret_cast<const unsigned char*>("\x14ZVT OKD Liquid Brush"));
        check_say(std::string("after Liquid the locked brush is ") +
                  (plugin_brush_pcp == liquid ? "the liquid module's"
                   : plugin_brush_pcp == confusion ? "the transposing-layer module's"
                                                   : "another"));
        need(confusion && liquid && plugin_brush_pcp == liquid, "picking Liquid did not move the lock to it");
    } else if (step == kLiquidStroke) {
        need(grabbed, "no screen grab");
        const std::vector<UInt32> now = stroke_pixels(doc);
        size_t moved = 0, tinted = 0, other = 0;
        for (size_t i = 0; i < now.size() && i < gGrained.size(); ++i) {
            const UInt32 r = (now[i] >> 16) & 0xFF, g = (now[i] >> 8) & 0xFF, b = now[i] & 0xFF;
            moved += now[i] != gGrained[i];
            // A pixel of 0x907070 is tinted. One of 0x907060 or 0x607070 is other, and plain
            // 0x707070 is neither, so grain the smear left grey does no harm.
            tinted += r > g && g == b;
            other += g != b || r < g;
        }
        const UInt32 held = check_canvas_pixel(doc, x, y);
        const UInt32 shown = check_shown_pixel(screen, doc, x, y, 0x1000000u);
        check_say("the liquid stroke moved " + std::to_string(moved) + " of " + std::to_string(now.size()) +
                  ", tinted " + std::to_string(tinted) + ", holds " + check_hex(held) + " (shown " +
                  check_hex(shown) + ")");
        // The smear samples the grey grain and moves it towards red: red rises, green and blue
        // fall alike.
        need(moved > 0 && tinted > 0, "the liquid stroke did not smear and tint the grain");
        need(other == 0, "the liquid stroke brought in a colour that is neither the grain nor red");
        need(check_near(shown, held, 24), "the screen does not show the liquid stroke");
        need((check_canvas_pixel(doc, x, y - 40) & 0xFFFFFF) == kGrey, "the grey beside the stroke was changed");
    } else if (step == kConfusionUndo || step == kLiquidUndo || step == kTwirlUndo) {
        // Compares the whole row, so a single differing pixel means the stroke is not back.
        const bool back = stroke_pixels(doc) == gGrained;
        check_say(std::string("after Undo the grained stroke is ") + (back ? "back" : "not back"));
        need(back, "Undo did not give the grained stroke back");
    } else if (step == kStroke || step == kHueStroke || step == kGrainStroke) {
        need(grabbed, "no screen grab");
        gStroked = check_canvas_pixel(doc, x, y);
        const UInt32 shown = check_shown_pixel(screen, doc, x, y, 0x1000000u);
        const UInt32 beside = check_canvas_pixel(doc, x, y - 40);
        check_say("the stroke holds " + check_hex(gStroked) + " (shown " + check_hex(shown) + "), beside it " +
                  check_hex(beside));
        const UInt32 r = (gStroked >> 16) & 0xFF, g = (gStroked >> 8) & 0xFF, b = gStroked & 0xFF;
        // From grey 0x808080, 0xFFA0A0 passes as glow but 0xFF8080 does not, as nothing spilled
        // over. 0x804040 passes as hue, its largest channel still 0x80. 0x8C8C8C passes as grain.
        if (step == kStroke)  // red glowing on grey: red overflows to full and spills into green and blue
            need(r == 0xFF && g == b && g != 0x80, "the stroke is not grey glowed towards red");
        else if (step == kHueStroke)  // red's hue and saturation on grey: the value stays, green and blue fall alike
            need(r == 0x80 && g == b && g < 0x80, "the stroke is not grey tinted towards red");
        else  // the grain's change is the same in every channel: grey stays grey, lighter or darker
            need(r == g && g == b && r != 0x80, "the stroke is not grey changed by the grain");
        // Saved while only the grain is on the canvas; the Confusion, Liquid and Right Twirl steps
        // and their undos measure against this row.
        if (step == kGrainStroke) gGrained = stroke_pixels(doc);
        need(check_near(shown, gStroked, 24), "the screen does not show the painted stroke");
        need((beside & 0xFFFFFF) == kGrey, "the grey beside the stroke was changed");
    } else if (step == kUndo || step == kHueUndo || step == kGrainUndo) {
        const UInt32 now = check_canvas_pixel(doc, x, y);
        check_say("after Undo the stroke's place holds " + check_hex(now));
        need((now & 0xFFFFFF) == kGrey, "Undo did not give the grey back");
    } else if (step == kOther) {
        check_say(std::string("after another variant the liquid brush is ") +
                  (plugin_brush_pcp ? "locked" : "unlocked"));
        // A null plugin_brush_pcp means no plug-in brush is locked, which is what choosing a
        // variant of another kind must lead to.
        need(!plugin_brush_pcp, "the liquid brush was not unlocked");
    }
    return out;
}

void finish() { check_finish(*gCheck, "built-in brush"); }

const CheckSteps kSteps{"builtin-brush", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_builtin_brush_check(const std::string& folder) {
    // Static because at_wait goes on using it through gCheck after this function has returned.
    // gCheck is set before check_begin is given at_wait, so no wait can find it null.
    static CheckProgress check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before the check has started, and false until step has reached kStepCount, even if passed
// is already set.
bool builtin_brush_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
