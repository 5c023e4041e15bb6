#include "tests/checks/StrokeControlsCheck.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteToolTips.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/Sliders.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TabletInjection.h"

namespace {

enum {
    kNew, kSpacing, kBrush, kStroke1, kDragSpacing, kStroke2, kAngle, kDragAngle, kPressure, kDirection, kGeneral,
    kOpacityPressure, kPenStroke, kOpacityAngle, kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the Spacing section is shown and open in its section palette",
    "a hard round brush whose dabs touch is the brush, the Spacing slider showing its spacing",
    "a stroke painted one unbroken line",
    "a drag of the Spacing slider's thumb spread the dabs apart, its readout following, and recorded one spacing token",
    "a stroke after the release lays separate dabs",
    "the Angle section is shown and open in its section palette",
    "a drag of the Angle slider's thumb turned the dab, its readout in whole degrees, and recorded one angle token",
    "Pressure chosen in the angle's expression pop-up greys the direction slider",
    "Direction chosen in the angle's expression pop-up enables the direction slider",
    "the General section is shown and open in its section palette",
    "Pressure chosen in the opacity's expression pop-up greys the opacity's direction slider",
    "a pen stroke's opacity follows its pressure",
    "Direction chosen in the opacity's expression pop-up enables the opacity's direction slider",
};

constexpr short kSpacingSection = 13, kAngleSection = 25, kGeneralSection = 24;
constexpr short kSpacingSlider = 2, kAngleSlider = 3, kExpressionPopup = 6, kDirectionSlider = 7;
constexpr short kOpacityPopup = 8, kOpacityDirection = 9;
constexpr int kRows = 3;
constexpr short kPressureExpression = 4, kAngleExpression = 3;

struct Check : CheckProgress {
    CheckStroke strokes[2];
    int ends = 0, middle = 0;
    int runs[2] = {0, 0};
    std::string readout;
    CheckRecording recording;
    size_t mark = 0;
};
Check* gCheck = nullptr;

DialogAnswerer& fresh_answers() {
    gCheck->answers = std::make_unique<DialogAnswerer>();
    return *gCheck->answers;
}

// The parameter changes recorded since the mark, the "build" token left out.
std::string recorded_since(size_t mark, size_t* count = nullptr) {
    return check_recorded_since(gCheck->recording, mark, count);
}
size_t recorded_count() {
    size_t n = 0;
    recorded_since(0, &n);
    return n;
}

std::string readout(short section, short id) {
    slider_object* s = check_section_slider(section, id);
    return s ? s->readout(false) : "";
}
bool slider_enabled(short section, short id) {
    slider_object* s = check_section_slider(section, id);
    return s && !s->disabled;
}

bool grab(const std::string& png, ScreenPixels* screen = nullptr) {
    ScreenPixels local;
    ScreenPixels& s = screen ? *screen : local;
    return GrabScreen(&s) && WritePixelsPNG(s, png);
}

// Painted runs along the stroke's own row of the document: one for a line, one a dab when apart.
int painted_runs(canvas* doc, int n) {
    const int y = check_stroke_row(doc, n, kRows);
    int runs = 0;
    bool in = false;
    for (int x = 0; x < doc->width; ++x) {
        const UInt32 v = check_canvas_pixel(doc, x, y);
        const bool painted = int(v >> 16 & 255) + int(v >> 8 & 255) + int(v & 255) < 600;
        if (painted && !in) ++runs;
        in = painted;
    }
    return runs;
}

// A plain variant becomes current as choosing one makes it: every control follows it.
void choose() {
    BrushDefinition b = bdef;
    b.stroke_type = 0;
    b.dab_type = 0;
    b.pen_type = 2;
    b.wet = 0;
    b.radius = 4;
    b.min_radius_fraction = 1;
    b.opacity = 1;
    b.grain = 1;
    b.radius_animator = 1;
    b.opacity_animator = 1;
    b.angle_animator = 1;
    b.advance = 0.1f;
    b.min_advance = 0.5f;
    b.jitter = 0;
    b.dab_flags &= ~0x40u;
    bdef = b;
    build_current_variant(true);
    standard_build_test(true);
}

void pick_expression(short section, short popup, const char* item) {
    fresh_answers().PickPopUpItem({item});
    if (auto* p = dynamic_cast<popup_object*>(check_section_object(section, popup)))
        check_click(check_section_centre(section, p->record.item_rect));
}

// A pen stroke across the row whose pressure rises from nothing to full at the middle and falls again.
void pen_stroke(canvas* doc, int n) {
    constexpr int kSamples = 40;
    const int y = check_stroke_row(doc, n, kRows), x0 = doc->width / 5, x1 = doc->width * 4 / 5;
    PenDevice device;
    device.systemId = 31;
    device.capabilities = kPenHasPressure | kPenHasTilt;
    InjectPenProximity(device, true);
    for (int i = 0; i <= kSamples; ++i) {
        const Point g = check_global_point(doc, x0 + (x1 - x0) * i / kSamples, y);
        PenSample s;
        s.device = device;
        s.phase = i == 0 ? kPenPress : i == kSamples ? kPenRelease : kPenMove;
        s.globalX = g.h;
        s.globalY = g.v;
        s.pressure = i == kSamples ? 0 : std::sin(M_PI * (i + 0.5) / kSamples);
        s.buttons = i == kSamples ? 0 : 1;
        InjectPenEvent(s);
        // The mouse events the window system makes of the press and the release.
        if (i == 0 || i == kSamples)
            InjectMouseEvent(MouseSample{i == 0 ? kMousePress : kMouseRelease, double(g.h), double(g.v), 0, i == 0}, true);
    }
    InjectPenProximity(device, false);
}
// How much darker than white the row is around a point across it (0 to 765).
int darkness(canvas* doc, int n, int x) {
    const int y = check_stroke_row(doc, n, kRows);
    int darkest = 0;
    for (int h = x - 5; h <= x + 5; ++h) {
        const UInt32 v = check_canvas_pixel(doc, h, y);
        darkest = std::max(darkest, 765 - int(v >> 16 & 255) - int(v >> 8 & 255) - int(v & 255));
    }
    return darkest;
}

void run(canvas* doc, int step) {
    switch (step) {
        case kNew: check_pick_menu(gCheck->answers, "File", "New..."); break;
        case kSpacing: check_open_section(gCheck->answers, kSpacingSection, "Show Spacing"); break;
        case kAngle: check_open_section(gCheck->answers, kAngleSection, "Show Angle"); break;
        case kBrush:
            execute_command("Toolbox|Brush", CMDParams(0, 0, true));
            choose();
            check_start_recording(gCheck->recording, gCheck->folder);
            break;
        case kStroke1: check_paint_row(doc, 0, kRows); break;
        case kStroke2: check_paint_row(doc, 1, kRows); break;
        case kDragSpacing:
            gCheck->readout = readout(kSpacingSection, kSpacingSlider);
            gCheck->mark = recorded_count();
            check_drag_thumb(kSpacingSection, kSpacingSlider, 60);
            break;
        case kDragAngle:
            gCheck->readout = readout(kAngleSection, kAngleSlider);
            gCheck->mark = recorded_count();
            check_drag_thumb(kAngleSection, kAngleSlider, 25);
            break;
        case kPressure: pick_expression(kAngleSection, kExpressionPopup, "Pressure"); break;
        case kDirection: pick_expression(kAngleSection, kExpressionPopup, "Direction"); break;
        case kGeneral: check_open_section(gCheck->answers, kGeneralSection, "Show General"); break;
        case kOpacityPressure:
            // Dabs that only touch, so that each place shows one dab's opacity.
            set_brush_control("advance", 0x10000);
            pick_expression(kGeneralSection, kOpacityPopup, "Pressure");
            break;
        case kPenStroke: pen_stroke(doc, 2); break;
        case kOpacityAngle: pick_expression(kGeneralSection, kOpacityPopup, "Direction"); break;
        default: break;
    }
}

std::string num(double v, const char* format = "%.2f") {
    char b[32];
    std::snprintf(b, sizeof b, format, v);
    return b;
}
bool whole_number(const std::string& s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    switch (step) {
        case kSpacing:
        case kAngle:
        case kGeneral: {
            score_card_object* s = check_section(step == kSpacing ? kSpacingSection
                                                 : step == kAngle ? kAngleSection
                                                                  : kGeneralSection);
            need(s && score_card_visible(s), "the section is not shown");
            need(s && !s->closed, "the section is not open");
            grab(png);
            break;
        }
        case kBrush: {
            const std::string r = readout(kSpacingSection, kSpacingSlider);
            check_say("the Spacing slider reads " + r);
            need(slider_enabled(kSpacingSection, kSpacingSlider), "the Spacing slider is greyed");
            need(r == "10", "the Spacing slider reads \"" + r + "\", not 10");
            grab(png);
            break;
        }
        case kStroke1:
        case kStroke2: {
            const int n = step == kStroke1 ? 0 : 1;
            ScreenPixels screen;
            grab(png, &screen);
            const CheckStroke s = gCheck->strokes[n] = check_measure_row(doc, n, kRows, &screen);
            const int runs = gCheck->runs[n] = painted_runs(doc, n);
            check_write_row(doc, n, gCheck->folder + "/stroke-controls-stroke" + std::to_string(n + 1) + ".png", kRows);
            check_say("stroke " + std::to_string(n + 1) + " is " + std::to_string(runs) + " painted runs along its row, " +
                      std::to_string(s.painted) + " pixels painted");
            need(s.painted > 0, "the stroke painted nothing");
            if (n == 0) need(runs == 1, "the line is broken into " + std::to_string(runs) + " runs");
            if (n == 1) {
                need(runs >= 4, "the dabs are not apart: " + std::to_string(runs) + " runs");
                need(s.painted < gCheck->strokes[0].painted, "the spaced stroke painted no fewer pixels");
            }
            break;
        }
        case kDragSpacing: {
            const std::string now = readout(kSpacingSection, kSpacingSlider), tokens = recorded_since(gCheck->mark);
            check_say("the Spacing slider read " + gCheck->readout + " and reads " + now + "; the brush's spacing is " +
                      num(bdef.advance));
            need(tokens == "9", "the drag recorded \"" + tokens + "\"");
            need(bdef.advance > 1.2f, "the spacing is " + num(bdef.advance));
            need(now != gCheck->readout, "the readout did not change");
            grab(png);
            break;
        }
        case kDragAngle: {
            const std::string now = readout(kAngleSection, kAngleSlider), tokens = recorded_since(gCheck->mark);
            const long degrees = std::lround(double(bdef.base_angle) * 180.0 / M_PI);
            check_say("the Angle slider read " + gCheck->readout + " and reads " + now + "; the dab's angle is " +
                      num(bdef.base_angle, "%.4f") + " radians");
            need(tokens == "28", "the drag recorded \"" + tokens + "\"");
            need(bdef.base_angle > 0.1f, "the angle is " + num(bdef.base_angle, "%.4f"));
            need(whole_number(now), "the readout \"" + now + "\" is not whole degrees");
            need(now == std::to_string(degrees), "the readout is not the angle's " + std::to_string(degrees) + " degrees");
            grab(png);
            break;
        }
        case kPressure:
        case kDirection: {
            const bool angle = step == kDirection;
            const bool enabled = slider_enabled(kAngleSection, kDirectionSlider);
            check_say(std::string("the angle's expression is ") + std::to_string(bdef.angle_animator) +
                      ", the direction slider " + (enabled ? "enabled" : "greyed"));
            need(bdef.angle_animator == (angle ? kAngleExpression : kPressureExpression),
                 "the angle's expression is " + std::to_string(bdef.angle_animator));
            need(enabled == angle, angle ? "the direction slider is greyed" : "the direction slider is enabled");
            grab(png);
            break;
        }
        case kOpacityPressure:
        case kOpacityAngle: {
            const bool angle = step == kOpacityAngle;
            const bool enabled = slider_enabled(kGeneralSection, kOpacityDirection);
            check_say(std::string("the opacity's expression is ") + std::to_string(bdef.opacity_animator) +
                      ", its direction slider " + (enabled ? "enabled" : "greyed"));
            need(bdef.opacity_animator == (angle ? kAngleExpression : kPressureExpression),
                 "the opacity's expression is " + std::to_string(bdef.opacity_animator));
            need(enabled == angle, angle ? "the direction slider is greyed" : "the direction slider is enabled");
            grab(png);
            break;
        }
        case kPenStroke: {
            const int x0 = doc->width / 5, x1 = doc->width * 4 / 5;
            const int start = darkness(doc, 2, x0 + (x1 - x0) / 20), end = darkness(doc, 2, x1 - (x1 - x0) / 20);
            const int middle = darkness(doc, 2, (x0 + x1) / 2);
            grab(png);
            check_write_row(doc, 2, gCheck->folder + "/stroke-controls-stroke3.png", kRows);
            check_say("the pen stroke is " + std::to_string(start) + " darker than white near its start, " +
                      std::to_string(middle) + " at its middle and " + std::to_string(end) + " near its end");
            need(middle > 0, "the pen stroke painted nothing at its middle");
            need(middle > start + 60 && middle > end + 60, "the stroke's opacity does not follow the pressure");
            break;
        }
        default: break;
    }
    return out;
}

void finish() {
    if (gCheck->recording.file != -1) check_end_recording(gCheck->recording, true);
    check_finish("stroke controls", gCheck->passed, gCheck->answers);
}

const CheckSteps kSteps{"stroke-controls", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_stroke_controls_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    set_tool_tips_on(false);
    check_begin(check, folder, at_wait);
}

bool stroke_controls_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
