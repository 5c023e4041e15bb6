/*
 * Drives the brush's spacing and angle controls through the running program with menu picks,
 * clicks, drags and strokes, and judges the results. For each step run performs the action and
 * unseen names what did not come about; kSteps hands both to the shared step code, which at_wait
 * calls. gCheck carries values from step to step, so their order matters: the first stroke is the
 * measure for the second, and a readout is noted before a drag to be compared after it.
 */
#include "app/shell/StrokeControlsCheck.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "app/shell/CheckSupport.h"
#include "app/shell/SectionCheckSupport.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteToolTips.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/Sliders.h"
#include "platform/testing/Answerer.h"
#include "platform/testing/ScreenTesting.h"

namespace {

// The values index kSaid, so a new step needs its sentence at the same place there. kStepCount
// stays last, as it sizes the array and marks the end.
enum {
    kNew, kSpacing, kBrush, kStroke1, kDragSpacing, kStroke2, kAngle, kDragAngle, kPressure, kDirection, kStepCount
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
};

constexpr short kSpacingSection = 13, kAngleSection = 25;
constexpr short kSpacingSlider = 2, kAngleSlider = 3, kExpressionPopup = 6, kDirectionSlider = 7;
// The document is divided into two rows, one for each stroke, so the second does not paint over
// the first.
constexpr int kRows = 2;
constexpr short kPressureExpression = 4, kAngleExpression = 3;

// What later steps need from earlier ones. strokes and runs are indexed by stroke; readout and
// mark are set just before a drag and read when that drag is judged.
struct Check : CheckProgress {
    CheckStroke strokes[2];
    int runs[2] = {0, 0};
    std::string readout;
    CheckRecording recording;
    size_t mark = 0;
};
Check* gCheck = nullptr;

// Replacing the answerer throws away answers left from an earlier step. The reference holds until
// the next replacement.
DialogAnswerer& fresh_answers() {
    gCheck->answers = std::make_unique<DialogAnswerer>();
    return *gCheck->answers;
}

// The parameter changes recorded since the mark, the "build" token left out.
std::string recorded_since(size_t mark, size_t* count = nullptr) {
    std::string out;
    session_channel* c = gCheck->recording.channel;
    size_t i = 0;
    if (c && c->buffer && *c->buffer) {
        const UInt8* b = reinterpret_cast<const UInt8*>(*c->buffer);
        // Capacity less the room left is the number of bytes recorded so far.
        const size_t n = size_t(c->capacity - c->room);
        // A record starts with an 8-byte header: the token in bytes 0 and 1, a parameter number in
        // byte 3 and the record's whole length in bytes 4 to 7, high byte first. A tail shorter
        // than a header is not read.
        for (size_t at = 0; at + 8 <= n; ++i) {
            const short token = short(b[at] << 8 | b[at + 1]);
            const SInt32 length = SInt32(b[at + 4]) << 24 | b[at + 5] << 16 | b[at + 6] << 8 | b[at + 7];
            // Tokens 5 and 6 carry a parameter number. Any other token is listed as its negative,
            // so token 12 shows as "-12" and cannot pass for parameter 12.
            const short number = token == 5 || token == 6 ? short(b[at + 3]) : short(-token);
            // Number 33 is left out of the text but still counted in i, which keeps marks in step
            // with the records.
            if (i >= mark && number != 33) out += (out.empty() ? "" : " ") + std::to_string(number);
            // A length below 8 cannot cover its own header, and a length of 0 would keep the loop
            // on the same record for good.
            if (length < 8) break;
            at += size_t(length);
        }
    }
    if (count) *count = i;
    return out;
}
// The count becomes the mark: records from that index on are the ones made afterwards.
size_t recorded_count() {
    size_t n = 0;
    recorded_since(0, &n);
    return n;
}

std::string readout(short section, short id) {
    slider_object* s = check_section_slider(section, id);
    // A missing slider reads as empty text, which unseen then reports as a wrong readout.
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
    // One pixel row is scanned, and a run is counted where it begins, so one that reaches the
    // right edge counts too. A pixel is painted if its three channels add up to less than 600:
    // white is 765, and 200+200+200 is just not painted.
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
    // The changes are made on a copy and put into bdef in one assignment, before the two build
    // calls that follow it.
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
    // The kBrush step expects this 0.1 to read as 10 on the Spacing slider, and the Spacing drag
    // has to bring it above 1.2.
    b.advance = 0.1f;
    b.min_advance = 0.5f;
    b.jitter = 0;
    b.dab_flags &= ~0x40u;
    bdef = b;
    build_current_variant(true);
    standard_build_test(true);
}

void pick_expression(const char* item) {
    // The answer is laid ready before the click that opens the pop-up. If the section holds no
    // such pop-up, nothing is clicked and unseen judges the expression as it stands.
    fresh_answers().PickPopUpItem({item});
    if (auto* p = dynamic_cast<popup_object*>(check_section_object(kAngleSection, kExpressionPopup)))
        check_click(check_section_centre(kAngleSection, p->record.item_rect));
}

void run(canvas* doc, int step) {
    switch (step) {
        case kNew: check_pick_menu(gCheck->answers, "File", "New..."); break;
        case kSpacing: check_open_section(gCheck->answers, kSpacingSection, "Show Spacing"); break;
        case kAngle: check_open_section(gCheck->answers, kAngleSection, "Show Angle"); break;
        case kBrush:
            execute_command("Toolbox|Brush", CMDParams(0, 0, true));
            choose();
            // Recording has to start before the drags, whose tokens are read back from its buffer.
            check_start_recording(gCheck->recording, gCheck->folder);
            break;
        case kStroke1: check_paint_row(doc, 0, kRows); break;
        case kStroke2: check_paint_row(doc, 1, kRows); break;
        case kDragSpacing:
            gCheck->readout = readout(kSpacingSection, kSpacingSlider);
            // The mark is taken ahead of the drag, so that the tokens judged later are those the
            // drag itself made.
            gCheck->mark = recorded_count();
            check_drag_thumb(kSpacingSection, kSpacingSlider, 60);
            break;
        case kDragAngle:
            gCheck->readout = readout(kAngleSection, kAngleSlider);
            gCheck->mark = recorded_count();
            check_drag_thumb(kAngleSection, kAngleSlider, 25);
            break;
        case kPressure: pick_expression("Pressure"); break;
        case kDirection: pick_expression("Direction"); break;
        default: break;
    }
}

std::string num(double v, const char* format = "%.2f") {
    char b[32];
    std::snprintf(b, sizeof b, format, v);
    return b;
}
bool whole_number(const std::string& s) {
    // An empty readout is refused, so a missing slider does not pass. "25" is accepted; "25.0" and
    // "-5" are not.
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Returns the faults found, joined by commas; an empty string means that the step's tests held.
// kNew has no case here and so adds no fault.
std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) {
        if (!ok) out += (out.empty() ? "" : ", ") + what;
    };
    switch (step) {
        case kSpacing:
        case kAngle: {
            score_card_object* s = check_section(step == kSpacing ? kSpacingSection : kAngleSection);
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
            // The measurements are stored as well as tested, because the second stroke is compared
            // with the first.
            const CheckStroke s = gCheck->strokes[n] = check_measure_row(doc, n, kRows, &screen);
            const int runs = gCheck->runs[n] = painted_runs(doc, n);
            check_write_row(doc, n, gCheck->folder + "/stroke-controls-stroke" + std::to_string(n + 1) + ".png", kRows);
            check_say("stroke " + std::to_string(n + 1) + " is " + std::to_string(runs) + " painted runs along its row, " +
                      std::to_string(s.painted) + " pixels painted");
            need(s.painted > 0, "the stroke painted nothing");
            if (n == 0) need(runs == 1, "the line is broken into " + std::to_string(runs) + " runs");
            if (n == 1) {
                // Separate dabs show as at least 4 runs. Fewer painted pixels than stroke 1 shows
                // that the dabs were spread out and not just cut up.
                need(runs >= 4, "the dabs are not apart: " + std::to_string(runs) + " runs");
                need(s.painted < gCheck->strokes[0].painted, "the spaced stroke painted no fewer pixels");
            }
            break;
        }
        case kDragSpacing: {
            const std::string now = readout(kSpacingSection, kSpacingSlider), tokens = recorded_since(gCheck->mark);
            check_say("the Spacing slider read " + gCheck->readout + " and reads " + now + "; the brush's spacing is " +
                      num(bdef.advance));
            // The text must be exactly "9": a drag that recorded two changes would give "9 9" and
            // fail.
            need(tokens == "9", "the drag recorded \"" + tokens + "\"");
            need(bdef.advance > 1.2f, "the spacing is " + num(bdef.advance));
            need(now != gCheck->readout, "the readout did not change");
            grab(png);
            break;
        }
        case kDragAngle: {
            const std::string now = readout(kAngleSection, kAngleSlider), tokens = recorded_since(gCheck->mark);
            // The brush holds radians and the slider shows whole degrees: 0.4363 radians is 24.998
            // degrees, which rounds to 25, so the readout must be "25".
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
            // One comparison serves both steps: the slider must be enabled for Direction and
            // greyed for Pressure.
            need(enabled == angle, angle ? "the direction slider is greyed" : "the direction slider is enabled");
            grab(png);
            break;
        }
        default: break;
    }
    return out;
}

void finish() {
    // A file of -1 means that no recording is open, as when the check stops before the brush step.
    if (gCheck->recording.file != -1) check_end_recording(gCheck->recording, true);
    check_finish("stroke controls", gCheck->passed, gCheck->answers);
}

const CheckSteps kSteps{"stroke-controls", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_stroke_controls_check(const std::string& folder) {
    // Static because at_wait goes on using it through gCheck after this function has returned.
    // gCheck is set before check_begin is given that callback.
    static Check check;
    gCheck = &check;
    // With tool tips off, none can cover the sliders in the grabbed screens.
    set_tool_tips_on(false);
    check_begin(check, folder, at_wait);
}

// False when the check was never started or has not yet come to its last step, even if nothing has
// failed so far.
bool stroke_controls_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
