#include "tests/checks/BuiltinBrushCheck.h"

#include <string>

#include "app/hosts/BrushEngineHost.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "platform/events/EventInput.h"
#include "platform/testing/ScreenTesting.h"
#include "plugins/host/PluginBrushes.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"

namespace {

enum {
    kNew, kFill, kGeneral, kBrush, kCategory, kMethod, kStroke, kUndo,
    kHueMethod, kHueStroke, kHueUndo, kGrainMethod, kGrainStroke, kGrainUndo, kOther, kStepCount
};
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
    "a pen stroke with pressure darkened the grey by the paper grain, grey still",
    "Edit > Undo gave the grey back",
    "another variant unlocked the relief brush",
};

constexpr short kGeneralSection = 24, kMethodPopup = 3, kVarietyPopup = 7;
constexpr UInt32 kGrey = 0x00808080, kRed = 0x00FF0000;

CheckProgress* gCheck = nullptr;
UInt32 gStroked = 0;

int stroke_row(canvas* doc) { return check_row(doc, 0.5); }

void run(canvas* doc, int step) {
    switch (step) {
        case kNew: check_pick_menu(gCheck->answers, "File", "New..."); break;
        case kFill: {
            set_brush_colors(kGrey, brush_back_color());
            execute_command("Toolbox|Paint_Bucket", CMDParams(0, 0, true));
            const Point w = check_global_point(doc, check_column(doc, 0.5), check_row(doc, 0.5));
            InjectMouse(kEventMouseDown, w.h, w.v);
            InjectMouse(kEventMouseUp, w.h, w.v);
            break;
        }
        case kGeneral: check_open_section(gCheck->answers, kGeneralSection, "Show General"); break;
        case kBrush:
            execute_command("Toolbox|Brush", CMDParams(0, 0, true));
            set_brush_colors(kRed, brush_back_color());
            set_max_radius(6 << 16, false);
            set_brush_opacity(0x10000, false);
            opacity_respond_proc();
            standard_build_test(true);
            break;
        case kCategory:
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
            if (!check_pick_section_popup(gCheck->answers, kGeneralSection, kVarietyPopup, "Add Grain"))
                check_fail(*gCheck, "built-in brush", "no Variety pop-up in the General section");
            break;
        case kStroke:
        case kHueStroke:
        case kGrainStroke:
            check_pen_stroke(doc, check_column(doc, 0.2), check_column(doc, 0.8), stroke_row(doc));
            break;
        case kUndo:
        case kHueUndo:
        case kGrainUndo: check_pick_menu(gCheck->answers, "Edit", check_undo_item()); break;
        case kOther:
            if (!check_choose_shipped_variant("Basics", "Felt Subtractive"))
                check_fail(*gCheck, "built-in brush", "the shipped variant was not chosen");
            break;
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    const int x = check_column(doc, 0.5), y = stroke_row(doc);
    if (step == kFill) {
        need((check_canvas_pixel(doc, x, y) & 0xFFFFFF) == kGrey, "the document was not filled grey");
    } else if (step == kMethod) {
        std::string items;
        for (const std::string& i : check_section_popup_items(kGeneralSection, kVarietyPopup))
            items += (items.empty() ? "" : ", ") + i;
        check_say("the Plug-in category's varieties: " + items);
        need(items.find("Glow") != std::string::npos && items.find("Overlay") != std::string::npos &&
                 items.find("Add Grain") != std::string::npos && items.find("Sharpen") != std::string::npos,
             "the Plug-in category does not list the built-in brushes");
        need(bdef.pen_type >= 100 && plugin_brush_is_active(), "picking Glow did not lock a plug-in brush");
    } else if (step == kHueMethod) {
        const AI_plugin_instance* glow = lookup_plugin_brush(reinterpret_cast<const unsigned char*>("\x12ZVT QTB Glow Brush"));
        const AI_plugin_instance* hue =
            lookup_plugin_brush(reinterpret_cast<const unsigned char*>("\x15ZVT QTB Hue Sat Brush"));
        check_say(std::string("after Hue and Saturation the locked brush is ") +
                  (plugin_brush_pcp == hue ? "the hue module's" : plugin_brush_pcp == glow ? "the glow module's" : "another"));
        need(hue && glow && plugin_brush_pcp == hue, "picking Hue and Saturation did not move the lock to it");
    } else if (step == kGrainMethod) {
        const AI_plugin_instance* hue =
            lookup_plugin_brush(reinterpret_cast<const unsigned char*>("\x15ZVT QTB Hue Sat Brush"));
        const AI_plugin_instance* grain =
            lookup_plugin_brush(reinterpret_cast<const unsigned char*>("\x17ZVT OKD Add Grain Brush"));
        check_say(std::string("after Add Grain the locked brush is ") +
                  (plugin_brush_pcp == grain ? "the relief module's" : plugin_brush_pcp == hue ? "the hue module's" : "another"));
        need(hue && grain && plugin_brush_pcp == grain, "picking Add Grain did not move the lock to it");
    } else if (step == kStroke || step == kHueStroke || step == kGrainStroke) {
        need(grabbed, "no screen grab");
        gStroked = check_canvas_pixel(doc, x, y);
        const UInt32 shown = check_shown_pixel(screen, doc, x, y, 0x1000000u);
        const UInt32 beside = check_canvas_pixel(doc, x, y - 40);
        check_say("the stroke holds " + check_hex(gStroked) + " (shown " + check_hex(shown) + "), beside it " +
                  check_hex(beside));
        const UInt32 r = (gStroked >> 16) & 0xFF, g = (gStroked >> 8) & 0xFF, b = gStroked & 0xFF;
        if (step == kStroke)  // red glowing on grey: red overflows to full and spills into green and blue
            need(r == 0xFF && g == b && g != 0x80, "the stroke is not grey glowed towards red");
        else if (step == kHueStroke)  // red's hue and saturation on grey: the value stays, green and blue fall alike
            need(r == 0x80 && g == b && g < 0x80, "the stroke is not grey tinted towards red");
        else  // the grain's change is the same in every channel, and the paper's dither only darkens
            need(r == g && g == b && r < 0x80, "the stroke is not grey darkened by the grain");
        need(check_near(shown, gStroked, 24), "the screen does not show the painted stroke");
        need((beside & 0xFFFFFF) == kGrey, "the grey beside the stroke was changed");
    } else if (step == kUndo || step == kHueUndo) {
        const UInt32 now = check_canvas_pixel(doc, x, y);
        check_say("after Undo the stroke's place holds " + check_hex(now));
        need((now & 0xFFFFFF) == kGrey, "Undo did not give the grey back");
    } else if (step == kOther) {
        check_say(std::string("after another variant the relief brush is ") + (plugin_brush_pcp ? "locked" : "unlocked"));
        need(!plugin_brush_pcp, "the relief brush was not unlocked");
    }
    return out;
}

void finish() { check_finish(*gCheck, "built-in brush"); }

const CheckSteps kSteps{"builtin-brush", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_builtin_brush_check(const std::string& folder) {
    static CheckProgress check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool builtin_brush_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
