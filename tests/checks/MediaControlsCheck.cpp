/*
 * Drives the Water and Mouse sections with injected drags and strokes, and tests each drag in
 * three places: the control's readout, the brush or mouse value behind it, and the token it
 * recorded. Strokes before and after a drag show that the new value reaches the paint. For every
 * step run acts and unseen measures, sharing the Check object: run stores the old readout and
 * token count just before a drag, and unseen compares with them afterwards. The order of steps
 * matters, since one recording spans them from the watercolour brush to the playback, which must
 * bring the dragged values back.
 */
#include "tests/checks/MediaControlsCheck.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/controls/WindDirection.h"
#include "brushes/library/BrushControlValues.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "brushes/wet/WaterColorCommands.h"
#include "brushes/wet/WaterColorLayer.h"
#include "document/layers/Cruiser.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/PaletteToolTips.h"
#include "palettes/classic/Sliders.h"
#include "palettes/classic/TextObjects.h"
#include "tests/support/platform/ScreenTesting.h"
#include "scripts/channels/SessionChannels.h"

namespace {

enum {
    kNew, kLayer, kWater, kWaterBrush, kStroke1, kDragWetness, kStroke2, kWind, kMouse, kPlainBrush, kStroke3,
    kDragPressure, kStroke4, kPlayback, kStepCount
};
// The sentences follow the enum's order, one for each step, and are found by the step's number.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "Layers > New Watercolor Layer made a watercolour layer",
    "the Water section is shown and open in its section palette",
    "a watercolour brush is the brush, the Water section's controls enabled and showing it",
    "a watercolour stroke laid water into the layer",
    "a drag of the Wetness slider's thumb made the brush wetter, its readout following, and recorded one wetness token",
    "a watercolour stroke after the release carries more water",
    "a drag on the wind dial from its centre straight up set the wind to 90 degrees, the arrow and readout following, and recorded the direction",
    "the Mouse section is shown and open in its section palette",
    "a plain brush whose size follows the pressure is the brush, the Water section's controls greyed",
    "a mouse stroke painted the document",
    "a drag of the Mouse Pressure slider's thumb lowered the mouse's pressure and recorded one pressure token",
    "a mouse stroke after the release is narrower",
    "the recording plays back onto the wetness, the mouse pressure and the wind dial",
};

// The first line holds the numbers of the two sections, the next those of objects inside them. An
// object number means something only together with its section.
constexpr short kWaterSection = 21, kMouseSection = 17;
constexpr short kWetnessSlider = 4, kDial = 12, kDialText = 13, kPressureSlider = 2;
// One row of the document for each of the four strokes, so that each can be measured apart from
// the others.
constexpr int kRows = 4;

// The water a stroke left in the watercolour layer's water plane, summed over its band.
struct Wash {
    double water = 0;
};
// Returns zero water when there is no document or its floating picture is not a watercolour layer,
// which the stroke steps then report as a stroke without water.
Wash wash(canvas* doc, int n) {
    Wash w;
    auto* l = doc ? dynamic_cast<water_color_layer*>(doc->floating_picture) : nullptr;
    if (!l) return w;
    // The band reaches a tenth of the document's height to either side of the stroke's row: 400
    // pixels high gives 80 rows. The 4 has to agree with kRows, by which the strokes are placed.
    const int y0 = check_stroke_row(doc, n, 4), half = doc->height / 10;
    std::vector<float> water(size_t(doc->width));
    for (int y = y0 - half; y < y0 + half; ++y) {
        // The layer's plane has its own origin, so document positions are shifted into it. With
        // origin_v at 30, document row 100 is row 70 of the plane.
        const short row = short(y - l->origin_v), column = short(-l->origin_h);
        l->sus_water_get(row, column, short(doc->width), water.data());
        for (int x = 0; x < doc->width; ++x) {
            // A single NaN or infinity would spoil the whole sum, so such cells are skipped.
            if (std::isfinite(water[size_t(x)])) w.water += water[size_t(x)];
        }
    }
    return w;
}

// Extends CheckProgress so that the shared step code can run it, and keeps what one step must hand
// to a later one: measured strokes, the readout and token count before a drag, and the values the
// playback must restore.
struct Check : CheckProgress {
    Wash washes[2];
    CheckStroke strokes[4];
    std::string readout;
    CheckRecording recording;
    size_t mark = 0;
    float recorded_wetness = 0, recorded_direction = 0;
    Fixed recorded_pressure = 0;
    int played = 0, refused = 0;
};
Check* gCheck = nullptr;

// The tokens of the recording so far: parameter changes as their numbers, others as -token.
std::vector<short> recorded_tokens() {
    std::vector<short> out;
    session_channel* c = gCheck->recording.channel;
    // The buffer is reached through a handle, so both the handle and the block it points to are
    // tested.
    if (!c || !c->buffer || !*c->buffer) return out;
    const UInt8* b = reinterpret_cast<const UInt8*>(*c->buffer);
    // The used part is the capacity less the room left. Each record in it starts with 8 bytes: the
    // token in the first two and, in the last four, the length, high byte first.
    const size_t n = size_t(c->capacity - c->room);
    for (size_t at = 0; at + 8 <= n;) {
        const short token = short(b[at] << 8 | b[at + 1]);
        const SInt32 length = SInt32(b[at + 4]) << 24 | b[at + 5] << 16 | b[at + 6] << 8 | b[at + 7];
        // For tokens 5 and 6 the fourth byte is the parameter's number; other tokens are negated
        // so that the two kinds cannot be confused. A record starting 00 05 00 8E gives 142, and
        // token 320 gives -320.
        out.push_back(token == 5 || token == 6 ? short(b[at + 3]) : short(-token));
        // The length counts the header too. A shorter one, zero or negative included, ends the
        // walk, which would otherwise stand still or leave the buffer.
        if (length < 8) break;
        at += size_t(length);
    }
    return out;
}
// What the last action recorded, the "build" token and the watercolour layer's flow steps
// (recorded while the water still runs after a stroke) left out.
std::string recorded_since(size_t mark) {
    const std::vector<short> all = recorded_tokens();
    std::string out;
    // Tokens from the mark on are joined with spaces, so comparing with "142" also proves that
    // just one was recorded: two would read "142 142".
    for (size_t i = mark; i < all.size(); ++i)
        if (all[i] != 33 && all[i] != -kDiffuseWaterColorLayerToken)
            out += (out.empty() ? "" : " ") + std::to_string(all[i]);
    return out;
}

std::string readout(short section, short id) {
    slider_object* s = check_section_slider(section, id);
    // A slider that is not found reads as empty text, which cannot equal the "2" expected of it.
    return s ? s->readout(false) : "";
}
bool slider_enabled(short section, short id) {
    slider_object* s = check_section_slider(section, id);
    return s && !s->disabled;
}
std::string dial_text() {
    auto* t = dynamic_cast<text_object*>(check_section_object(kWaterSection, kDialText));
    // The text is a Pascal string: its first byte is the length and the characters follow, with no
    // closing zero to rely on.
    return t ? std::string(reinterpret_cast<const char*>(t->name + 1), t->name[0]) : "";
}

bool grab(const std::string& png, ScreenPixels* screen = nullptr) {
    ScreenPixels local;
    ScreenPixels& s = screen ? *screen : local;
    // The picture is written only if the grab succeeded. A caller that passes screen can measure
    // the same pixels that went into the file.
    return GrabScreen(&s) && WritePixelsPNG(s, png);
}

// A variant becomes current as choosing one makes it: every control follows it.
void choose(bool watercolour) {
    // Starts from the current brush, so fields not set here keep their values. That is how the
    // dragged wetness and wind direction are still in the brush after the change to the plain one.
    BrushDefinition b = bdef;
    b.stroke_type = 0;
    b.radius = 8;
    b.min_radius_fraction = 0.2f;
    b.opacity = 1;
    b.grain = 1;
    // The size has to follow the pressure, or the fourth stroke would not come out narrower than
    // the third.
    b.radius_animator = 4;  // pressure
    b.dab_flags &= ~0x40u;
    if (watercolour) {
        b.dab_type = 19;
        b.pen_type = 22;
        b.wet = 1;
        // This 2 and the direction 0 below are what the next check expects to read as "2" and
        // "0°".
        b.wetness = 2;
        b.pickup = 0;
        b.dry_rate = 0.1f;
        b.diffusion_amount = 0.5f;
        b.diffuse_direction = 0;
    } else {
        b.dab_type = 0;
        b.pen_type = 2;
        b.wet = 0;
    }
    // The finished variant is stored in one go before the two build calls, so they do not meet a
    // half-changed brush.
    bdef = b;
    build_current_variant(true);
    standard_build_test(true);
}

void run(canvas* doc, int step) {
    switch (step) {
        case kNew: check_pick_menu(gCheck->answers, "File", "New..."); break;
        case kLayer: execute_command("MenuLayers|New_Watercolor_Layer", CMDParams(0, 0, true)); break;
        case kWater: check_open_section(gCheck->answers, kWaterSection, "Show Water"); break;
        case kMouse: check_open_section(gCheck->answers, kMouseSection, "Show Mouse"); break;
        case kWaterBrush:
            execute_command("Toolbox|Brush", CMDParams(0, 0, true));
            choose(true);
            // Recording starts after the tool and brush are chosen, so that set-up stays out of
            // it.
            check_start_recording(gCheck->recording, gCheck->folder);
            break;
        case kStroke1: check_paint_row(doc, 0, kRows); break;
        case kDragWetness:
            gCheck->readout = readout(kWaterSection, kWetnessSlider);
            // The old readout and the token count must be taken before the drag, or there would be
            // nothing to tell its effect by.
            gCheck->mark = recorded_tokens().size();
            check_drag_thumb(kWaterSection, kWetnessSlider, 40);
            break;
        case kStroke2: check_paint_row(doc, 1, kRows); break;
        case kWind:
            gCheck->readout = dial_text();
            gCheck->mark = recorded_tokens().size();
            if (palette_obj* o = check_section_object(kWaterSection, kDial)) {
                const Point c = check_section_centre(kWaterSection, o->rect);
                // Point takes v first, and v grows downwards, so 20 less is straight up from the
                // centre, which the dial reads as 90 degrees.
                check_drag(c, Point{short(c.v - 20), c.h});
            }
            break;
        case kPlainBrush:
            // The mouse presses fully to start with.
            set_brush_control("mouse_pressure", 0x10000);
            choose(false);
            break;
        case kStroke3: check_paint_row(doc, 2, kRows); break;
        case kDragPressure:
            gCheck->readout = readout(kMouseSection, kPressureSlider);
            gCheck->mark = recorded_tokens().size();
            check_drag_thumb(kMouseSection, kPressureSlider, -60);
            break;
        case kStroke4: check_paint_row(doc, 3, kRows); break;
        case kPlayback:
            check_end_recording(gCheck->recording, false);
            // The values the drags left are saved before they are overwritten below. Without other
            // values in their place, a playback that did nothing would pass.
            gCheck->recorded_wetness = bdef.wetness;
            gCheck->recorded_direction = bdef.diffuse_direction;
            gCheck->recorded_pressure = global_mouse_pressure;
            // Other settings, which the playback must take back.
            set_brush_control("wetness", 5 << 16);
            set_brush_control("mouse_pressure", 0x10000);
            bdef.diffuse_direction = 1.0f;
            check_play_recording(
                gCheck->recording, [](short token) { return token == 5 || token == 6 || token == kWindDirectionToken; },
                [](short, bool played) { played ? ++gCheck->played : ++gCheck->refused; });
            check_end_recording(gCheck->recording, true);
            break;
        default: break;
    }
}

std::string num(double v, const char* format = "%.2f") {
    char b[32];
    std::snprintf(b, sizeof b, format, v);
    return b;
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    switch (step) {
        case kLayer:
            need(doc->floating_picture && doc->floating_picture->kind == kCruiserWatercolor, "no watercolour layer is current");
            break;
        case kWater:
        case kMouse: {
            score_card_object* s = check_section(step == kWater ? kWaterSection : kMouseSection);
            need(s && score_card_visible(s), "the section is not shown");
            need(s && !s->closed, "the section is not open");
            grab(png);
            break;
        }
        case kWaterBrush:
            need(slider_enabled(kWaterSection, kWetnessSlider), "the Wetness slider is greyed");
            need(readout(kWaterSection, kWetnessSlider) == "2", "the Wetness slider reads \"" + readout(kWaterSection, kWetnessSlider) + "\", not 2");
            need(dial_text() == "0°", "the wind readout reads \"" + dial_text() + "\", not 0°");
            grab(png);
            break;
        case kStroke1:
        case kStroke2:
        case kStroke3:
        case kStroke4: {
            // Turns the step into the stroke's number from 0 to 3, which picks its row and its
            // place in strokes; the first two are watercolour.
            const int n = step == kStroke1 ? 0 : step == kStroke2 ? 1 : step == kStroke3 ? 2 : 3;
            ScreenPixels screen;
            grab(png, &screen);
            const CheckStroke s = gCheck->strokes[n] = check_measure_row(doc, n, kRows, &screen);
            check_write_row(doc, n, gCheck->folder + "/media-controls-stroke" + std::to_string(n + 1) + ".png", kRows);
            check_say("stroke " + std::to_string(n + 1) + " is " + std::to_string(s.width) + " pixels wide, " +
                      std::to_string(s.painted) + " pixels painted, its ink " + std::to_string(s.ink));
            // Watercolour strokes are judged by the water in the layer, plain ones by their
            // painted pixels and width.
            if (n < 2) {
                const Wash w = gCheck->washes[n] = wash(doc, n);
                check_say("stroke " + std::to_string(n + 1) + " left " + num(w.water, "%.0f") +
                          " of water in the layer's water plane");
                need(w.water > 0, "the stroke left no water");
                // More than double is asked for: if the first stroke left 1000, the second must
                // leave over 2000.
                if (n == 1) need(w.water > 2 * gCheck->washes[0].water, "the wetter stroke left no more water than the first");
            } else {
                need(s.painted > 0, "the stroke painted nothing");
                // At least 3 pixels narrower: after a third stroke 16 wide, 13 passes and 14 does
                // not.
                if (n == 3) need(s.width + 2 < gCheck->strokes[2].width, "the stroke is not narrower than the third");
            }
            break;
        }
        case kDragWetness: {
            const std::string now = readout(kWaterSection, kWetnessSlider), tokens = recorded_since(gCheck->mark);
            check_say("the Wetness slider read " + gCheck->readout + " and reads " + now + "; the brush's wetness is " +
                      num(bdef.wetness));
            need(tokens == "142", "the drag recorded \"" + tokens + "\"");
            // The brush was built with a wetness of 2, so the drag must have added more than half
            // a unit.
            need(bdef.wetness > 2.5f, "the wetness is " + num(bdef.wetness));
            need(now != gCheck->readout, "the readout did not change");
            grab(png);
            break;
        }
        case kWind: {
            const std::string now = dial_text(), tokens = recorded_since(gCheck->mark);
            check_say("the wind readout read " + gCheck->readout + " and reads " + now + "; the direction is " +
                      num(bdef.diffuse_direction, "%.4f"));
            // The stored direction is turned into degrees for this test, so the value behind the
            // dial is checked apart from its text.
            need(wind_direction_degrees(bdef.diffuse_direction) == 90, "the direction is " + num(bdef.diffuse_direction));
            need(now == "90°", "the readout reads \"" + now + "\"");
            need(tokens == "-320", "the drag recorded \"" + tokens + "\"");
            grab(png);
            break;
        }
        case kPlainBrush:
            // The same slider was enabled for the watercolour brush, so this shows that the
            // section follows a change of brush.
            need(!slider_enabled(kWaterSection, kWetnessSlider), "the Wetness slider is not greyed");
            need(slider_enabled(kMouseSection, kPressureSlider), "the Mouse Pressure slider is greyed");
            grab(png);
            break;
        case kDragPressure: {
            const std::string now = readout(kMouseSection, kPressureSlider), tokens = recorded_since(gCheck->mark);
            check_say("the Mouse Pressure slider read " + gCheck->readout + " and reads " + now);
            need(tokens == "99", "the drag recorded \"" + tokens + "\"");
            // 0xC000 is 0.75 in 16.16 fixed point, and the drag started from 1.0.
            need(global_mouse_pressure < 0xC000, "the mouse pressure is " + num(global_mouse_pressure / 65536.0));
            need(now != gCheck->readout, "the readout did not change");
            grab(png);
            break;
        }
        case kPlayback:
            check_say("the recording played " + std::to_string(gCheck->played) + " tokens");
            // Some tokens must have played: with none, no refusals would prove nothing.
            need(gCheck->played > 0 && gCheck->refused == 0, std::to_string(gCheck->refused) + " tokens were refused");
            // Compared exactly, with no tolerance: playing the tokens must give the very values
            // the drags left.
            need(bdef.wetness == gCheck->recorded_wetness,
                 "the wetness is " + num(bdef.wetness) + ", not the recorded " + num(gCheck->recorded_wetness));
            need(global_mouse_pressure == gCheck->recorded_pressure, "the mouse pressure is not the recorded one");
            need(bdef.diffuse_direction == gCheck->recorded_direction, "the direction is not the recorded one");
            need(dial_text() == "90°", "the wind readout reads \"" + dial_text() + "\"");
            grab(png);
            break;
        default: break;
    }
    return out;
}

void finish() {
    // A file other than -1 means the recording is still open, as when the run ends before the
    // playback step, so it is ended here.
    if (gCheck->recording.file != -1) check_end_recording(gCheck->recording, true);
    check_finish("media controls", gCheck->passed, gCheck->answers);
}

const CheckSteps kSteps{"media-controls", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_media_controls_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    // Tool tips are turned off before the first step, so that none covers a palette in the screen
    // grabs.
    set_tool_tips_on(false);
    check_begin(check, folder, at_wait);
}

// A run that stopped early does not count, even if nothing had failed by then.
bool media_controls_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
