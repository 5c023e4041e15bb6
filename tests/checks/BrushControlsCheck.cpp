/*
 * Works the brush's size and opacity controls and the dab preview through injected input, and
 * checks that brush, slider readouts, painted strokes and recorded script agree. For a step, run
 * first notes the brush's radius and opacity and then acts, and unseen compares the outcome with
 * those notes. A recording runs from the brush step to the playback step, so the same changes are
 * judged twice: once as tokens added by a drag, and once by playing them back over other settings.
 * Strokes, preview pictures and recording positions are carried from step to step in the Check
 * behind gCheck, so steps cannot be reordered freely.
 */
#include "tests/checks/BrushControlsCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"
#include "brushes/controls/BrushControls.h"
#include "brushes/library/CurrentBrush.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/Sliders.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "palettes/classic/PaletteToolTips.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/tokens/ScriptTokens.h"
#include "tools/selector/ToolSelector.h"

namespace {

// The three strokes stand around the two drags so that neighbours differ in one setting, and the
// three preview steps must stay consecutive because unseen works out the click's number from them.
enum {
    kNew, kGeneral, kSize, kBrush, kStroke1, kDragSize, kStroke2, kDragOpacity, kStroke3, kKeys, kWheel,
    kPreview1, kPreview2, kPreview3, kPlayback, kStepCount
};
// One line for each step in the enum's order; a line left out would shift the later ones and leave
// a null pointer at the end.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the General section is shown and open in its section palette",
    "the Size section is shown and open in its section palette",
    "the brush is the current tool",
    "a stroke painted the document",
    "a drag of the Size slider's thumb made the brush larger, its readout following, and recorded one size token",
    "a stroke after the release is wider",
    "a drag of the Opacity slider's thumb made the brush fainter, its readout following, and recorded one opacity token",
    "a stroke after the release is fainter",
    "the size key made the brush larger and moved the Size slider",
    "the wheel with command and option made the brush smaller and moved the Size slider",
    "a click on the dab preview showed the squeeze outline",
    "a second click showed the dab's shape",
    "a third click showed the round profile again",
    "the recording holds one token per drag and plays back onto the controls",
};

constexpr short kGeneralSection = 24, kSizeSection = 12;
// Ids count within a section: the preview and the opacity slider belong to the General section,
// the size slider to the Size section.
constexpr short kPreviewObject = 4, kOpacityObject = 5, kSizeObject = 2;

struct Check : CheckProgress {
    CheckStroke strokes[3];
    // The brush as it was before the current step's action.
    float radius = 0, opacity = 0;
    std::string readout;
    // How many parameter tokens the recording held before a drag; those after this position are
    // the drag's own.
    size_t mark = 0;
    CheckRecording recording;
    // The brush at the end of the recording, which the playback has to bring back.
    float recorded_radius = 0, recorded_opacity = 0;
    int played = 0, refused = 0;
    // Digests of the preview: [0] from before the first click, [1] and [2] from after the first
    // and second.
    UInt32 preview_pixels[3] = {0, 0, 0};
};
Check* gCheck = nullptr;

score_card_object* section(short index) { return check_section(index); }
palette_obj* object(short index, short id) { return check_section_object(index, id); }
slider_object* slider_of(short index, short id) { return check_section_slider(index, id); }
Point window_point(short index, short h, short v) { return check_section_point(index, h, v); }
Point centre_of(short index, const Rect& r) { return check_section_centre(index, r); }
void click(Point at) { check_click(at); }
void open_section(short index, const char* item) { check_open_section(gCheck->answers, index, item); }

// Takes a grab and writes it to png; a caller that wants to read the pixels passes its own screen.
// False when either the grab or the writing fails.
bool grab(const std::string& png, ScreenPixels* screen = nullptr) {
    ScreenPixels local;
    ScreenPixels& s = screen ? *screen : local;
    return GrabScreen(&s) && WritePixelsPNG(s, png);
}

// The parameter-change tokens the recording holds so far (it is not written out while it is
// this small): each one's parameter number.
std::vector<short> recorded_parameters(const CheckRecording& r) {
    std::vector<short> out;
    session_channel* c = r.channel;
    // The buffer is a handle, so both it and the pointer it holds are tested; with no channel or
    // buffer the list is empty.
    if (!c || !c->buffer || !*c->buffer) return out;
    const UInt8* b = reinterpret_cast<const UInt8*>(*c->buffer);
    // room is what is still free, so the difference is the number of bytes written so far.
    const size_t n = size_t(c->capacity - c->room);
    // Walks from token to token. The condition at + 8 <= n makes sure that a whole 8-byte header
    // is there before it is read.
    for (size_t at = 0; at + 8 <= n;) {
        const short token = short(b[at] << 8 | b[at + 1]);
        // A header holds the token in bytes 0 and 1 and the length in bytes 4 to 7, high byte
        // first. Length bytes 0, 0, 0, 12 give 12, and the next header is then looked for 12 bytes
        // on.
        const SInt32 length = SInt32(b[at + 4]) << 24 | b[at + 5] << 16 | b[at + 6] << 8 | b[at + 7];
        // Tokens 5 and 6 are the parameter changes. One byte of the number is read, so the values
        // found lie between 0 and 255.
        if (token == 5 || token == 6) out.push_back(short(b[at + 3]));
        // The length includes the header, so one below 8 cannot be right; a length of 0 would keep
        // the loop on the same spot for good.
        if (length < 8) break;
        at += size_t(length);
    }
    return out;
}

// What the last action recorded: its parameter numbers, the "build" token left out.
std::string recorded_since(size_t mark) {
    const std::vector<short> all = recorded_parameters(gCheck->recording);
    std::string out;
    // With mark 3 and the list 7, 7, 7, 105, 33 the result is "105". Two tokens for one drag would
    // give "105 105" and fail the comparison in unseen.
    for (size_t i = mark; i < all.size(); ++i)
        if (all[i] != 33) out += (out.empty() ? "" : " ") + std::to_string(all[i]);
    return out;
}

std::string size_readout() {
    // A missing slider gives an empty text, which then fails the comparison with an expected
    // readout.
    slider_object* s = slider_of(kSizeSection, kSizeObject);
    return s ? s->readout(false) : "";
}
std::string opacity_readout() {
    slider_object* s = slider_of(kGeneralSection, kOpacityObject);
    return s ? s->readout(false) : "";
}

UInt32 preview_sample(const std::string& png) {
    // The preview must be scrolled into view before the grab, or its pixels would not be on the
    // screen to read.
    if (palette_obj* o = object(kGeneralSection, kPreviewObject)) check_reveal(kGeneralSection, o->rect);
    ScreenPixels screen;
    if (!grab(png, &screen)) return 0;
    // Looked up and placed again after the scrolling, so that the position used is the one in the
    // grab.
    palette_obj* o = object(kGeneralSection, kPreviewObject);
    if (!o) return 0;
    const Point c = window_point(kGeneralSection, o->rect.left, o->rect.top);
    // A digest of the preview's pixels: each mode draws a different picture.
    UInt32 sum = 0;
    // The sum depends on the order of the pixels as well as their values: 2 then 3 gives 65, 3
    // then 2 gives 95. It wraps around on overflow, which is harmless for unsigned values that are
    // merely compared.
    for (int y = 0; y < o->rect.bottom - o->rect.top; ++y)
        for (int x = 0; x < o->rect.right - o->rect.left; ++x) {
            const int h = c.h + x, v = c.v + y;
            // Pixels off the screen are left out, so two digests can be compared only when the
            // same part of the preview was visible.
            if (h >= 0 && v >= 0 && h < screen.width && v < screen.height) sum = sum * 31 + screen.at(h, v);
        }
    return sum;
}

void run(canvas* doc, int step) {
    // Taken before the action in every step, so unseen measures a change against the step's own
    // start and not against the first brush.
    gCheck->radius = bdef.radius;
    gCheck->opacity = bdef.opacity;
    switch (step) {
        case kNew: check_pick_menu(gCheck->answers, "File", "New..."); break;
        case kGeneral: open_section(kGeneralSection, "Show General"); break;
        case kSize: open_section(kSizeSection, "Show Size"); break;
        case kBrush:
            execute_command("Toolbox|Brush", CMDParams(0, 0, true));
            // A small, opaque brush to start from, and a recording of what follows.
            set_max_radius(4 << 16, false);
            // Both setters take fixed-point numbers with 16 bits of fraction: 4 << 16 is a radius
            // of 4.0 and 0x10000 an opacity of 1.0.
            set_brush_opacity(0x10000, false);
            opacity_respond_proc();
            standard_build_test(true);
            // Starts after the brush has been set up, so those settings are not part of what is
            // recorded, and before the drags, whose tokens are counted in it.
            check_start_recording(gCheck->recording, gCheck->folder);
            break;
        // The row number and the 3 must match those given to check_measure_row in unseen, or
        // another part of the document would be measured.
        case kStroke1: check_paint_row(doc, 0, 3); break;
        case kDragSize:
            gCheck->readout = size_readout();
            // The mark has to be taken before the drag, since recorded_since treats whatever
            // follows it as the drag's.
            gCheck->mark = recorded_parameters(gCheck->recording).size();
            check_drag_thumb(kSizeSection, kSizeObject, 28);
            break;
        case kStroke2: check_paint_row(doc, 1, 3); break;
        case kDragOpacity:
            gCheck->readout = opacity_readout();
            gCheck->mark = recorded_parameters(gCheck->recording).size();
            check_drag_thumb(kGeneralSection, kOpacityObject, -55);
            break;
        case kStroke3: check_paint_row(doc, 2, 3); break;
        case kKeys:
            gCheck->readout = size_readout();
            InjectKey(kVK_ANSI_RightBracket, ']', 0, true);
            InjectKey(kVK_ANSI_RightBracket, ']', 0, false);
            break;
        case kWheel: {
            gCheck->readout = size_readout();
            // A point in the upper part of the document. The pointer is moved there first so that
            // the wheel turns over the document and not over a palette.
            const Point at = check_global_point(doc, doc->width / 2, doc->height / 8);
            InjectMouse(kEventMouseMoved, at.h, at.v);
            InjectWheel(at.h, at.v, -4, cmdKey | optionKey);
            // The resize ends as the pointer moves on.
            InjectMouse(kEventMouseMoved, short(at.h + 3), at.v);
            // The dab preview, which the next steps read, scrolls into view before its grab.
            if (palette_obj* o = object(kGeneralSection, kPreviewObject)) check_reveal(kGeneralSection, o->rect);
            break;
        }
        case kPreview1:
        case kPreview2:
        case kPreview3:
            // The picture from before any click is needed twice: the first click must change it,
            // and the third must bring it back.
            if (step == kPreview1) gCheck->preview_pixels[0] = preview_sample(gCheck->folder + "/brush-controls-preview0.png");
            if (palette_obj* o = object(kGeneralSection, kPreviewObject)) click(centre_of(kGeneralSection, o->rect));
            break;
        case kPlayback: {
            // Ended with false here because the recording is still to be played, and with true
            // after the playback.
            check_end_recording(gCheck->recording, false);
            // Noted after the key and the wheel have changed the size too, so playing back the
            // drags alone would not be enough.
            gCheck->recorded_radius = bdef.radius;
            gCheck->recorded_opacity = bdef.opacity;
            // Other settings, which the playback must take back.
            set_max_radius(3 << 16, false);
            // 0x2000 is an opacity of 0.125, and the radius above is 3.0. A playback that did
            // nothing would leave these and be noticed.
            set_brush_opacity(0x2000, false);
            // The first function lets through tokens 5 and 6, the parameter changes, so the
            // recorded strokes are not painted again; the second counts those played and those
            // refused.
            check_play_recording(
                gCheck->recording, [](short token) { return token == 5 || token == 6; },
                [](short, bool played) { played ? ++gCheck->played : ++gCheck->refused; });
            check_end_recording(gCheck->recording, true);
            break;
        }
        default: break;
    }
}

std::string num(double v, const char* format = "%.2f") {
    char b[32];
    std::snprintf(b, sizeof b, format, v);
    return b;
}
// What the Size slider shows: the brush's diameter to one decimal.
std::string diameter() { return num(2.0 * double(bdef.radius), "%.1f"); }

// Returns the step's failures as text. Here most messages describe what was found, with its
// values, and not what was expected.
std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    switch (step) {
        case kGeneral:
        case kSize: {
            score_card_object* s = section(step == kGeneral ? kGeneralSection : kSizeSection);
            need(s && score_card_visible(s), "the section is not shown");
            need(s && !s->closed, "the section is not open");
            grab(png);
            break;
        }
        case kBrush:
            need(Vexlo::Lumivar::Tools::CToolSelector::CurrentTool() == 1, "another tool is current");
            need(std::fabs(bdef.radius - 4.0f) < 0.05f, "the brush's size is " + num(bdef.radius));
            // The slider shows the diameter, so a radius of 4 must read 8.0.
            need(size_readout() == "8.0", "the Size slider reads \"" + size_readout() + "\", not 8.0");
            break;
        case kStroke1:
        case kStroke2:
        case kStroke3: {
            // The stroke steps are not consecutive, so the row is chosen case by case and not by
            // subtraction.
            const int n = step == kStroke1 ? 0 : step == kStroke2 ? 1 : 2;
            // Kept in the Check because the next stroke is judged against this one.
            const CheckStroke s = gCheck->strokes[n] = check_measure_row(doc, n, 3);
            check_write_row(doc, n, gCheck->folder + "/brush-controls-stroke" + std::to_string(n + 1) + ".png", 3);
            check_say("stroke " + std::to_string(n + 1) + " is " + std::to_string(s.width) + " pixels wide, its darkest " +
                      std::to_string(s.darkest));
            need(s.width > 0, "the stroke painted nothing");
            if (n == 1) need(s.width > gCheck->strokes[0].width + 4, "the stroke is not wider than the first");
            // A higher darkest value means a lighter stroke. The comparison is with the second
            // stroke, painted at the same size, so opacity is the one setting that was dragged
            // between them.
            if (n == 2) need(s.darkest > gCheck->strokes[1].darkest + 60, "the stroke is not fainter than the second");
            grab(png);
            break;
        }
        case kDragSize: {
            const std::string now = size_readout();
            const std::string tokens = recorded_since(gCheck->mark);
            // Exactly one token may come from a drag, however many mouse moves it is made of.
            need(tokens == "105", "the drag recorded parameters \"" + tokens + "\"");
            check_say("the Size slider read " + gCheck->readout + " and reads " + now + "; the brush's size is " +
                      num(bdef.radius));
            // From the starting radius of 4 the drag must lead to more than 8.
            need(bdef.radius > gCheck->radius * 2, "the size went from " + num(gCheck->radius) + " to " + num(bdef.radius));
            need(now != gCheck->readout, "the readout did not change");
            // Slider and brush must agree after the release, not merely both have changed.
            need(now == diameter(), "the readout " + now + " is not the diameter " + diameter());
            grab(png);
            break;
        }
        case kDragOpacity: {
            const std::string now = opacity_readout();
            const std::string tokens = recorded_since(gCheck->mark);
            need(tokens == "2", "the drag recorded parameters \"" + tokens + "\"");
            check_say("the Opacity slider read " + gCheck->readout + " and reads " + now + "; the brush's opacity is " +
                      num(bdef.opacity));
            // The upper bound shows that the drag took effect; the lower one leaves the brush
            // enough opacity for the next stroke to be seen.
            need(bdef.opacity < 0.7f && bdef.opacity > 0.1f, "the opacity is " + num(bdef.opacity));
            need(now != gCheck->readout, "the readout did not change");
            grab(png);
            break;
        }
        case kKeys:
        case kWheel: {
            const std::string now = size_readout();
            check_say("the Size slider read " + gCheck->readout + " and reads " + now);
            // Both steps move the size, in opposite directions: the key must raise it and the
            // wheel must then lower it from there.
            if (step == kKeys)
                need(bdef.radius > gCheck->radius, "the size went from " + num(gCheck->radius) + " to " + num(bdef.radius));
            else
                need(bdef.radius < gCheck->radius, "the size went from " + num(gCheck->radius) + " to " + num(bdef.radius));
            need(now != gCheck->readout, "the Size slider did not move");
            grab(png);
            break;
        }
        case kPreview1:
        case kPreview2:
        case kPreview3: {
            const int n = step - kPreview1 + 1;
            // Clicks go round three modes, starting from the profile: squeeze, dab, and the
            // profile again.
            const DabPreviewMode expected = n == 1 ? kPreviewSqueeze : n == 2 ? kPreviewDab : kPreviewProfile;
            need(dab_preview_mode() == expected, "the preview shows mode " + std::to_string(int(dab_preview_mode())));
            const UInt32 shown = preview_sample(png);
            // Stored for the next preview step to compare with; the third picture needs no place,
            // as nothing follows it.
            if (n < 3) gCheck->preview_pixels[n] = shown;
            if (n < 3) need(shown != gCheck->preview_pixels[n - 1], "the preview looks as before the click");
            // The digest must match exactly, so brush and preview have to stay unchanged through
            // the three clicks.
            if (n == 3) need(shown == gCheck->preview_pixels[0], "the round profile looks other than at first");
            break;
        }
        case kPlayback: {
            check_say("the recording played " + std::to_string(gCheck->played) + " parameter tokens");
            // Requiring at least one played token keeps an empty recording from passing with
            // nothing refused.
            need(gCheck->played > 0 && gCheck->refused == 0, std::to_string(gCheck->refused) + " tokens were refused");
            need(std::fabs(bdef.radius - gCheck->recorded_radius) < 0.05f,
                 "the size is " + num(bdef.radius) + ", not the recorded " + num(gCheck->recorded_radius));
            // The comparison leaves a small margin for rounding, as the setters take fixed-point
            // values while the brush is read as a float.
            need(std::fabs(bdef.opacity - gCheck->recorded_opacity) < 0.001f,
                 "the opacity is " + num(bdef.opacity) + ", not the recorded " + num(gCheck->recorded_opacity));
            need(size_readout() == diameter(), "the Size slider reads " + size_readout() + ", not " + diameter());
            grab(png);
            break;
        }
        default: break;
    }
    return out;
}

void finish() {
    // A file of -1 means that no recording is open. Otherwise the check stopped before its
    // playback step could end it.
    if (gCheck->recording.file != -1) check_end_recording(gCheck->recording, true);
    check_finish("brush controls", gCheck->passed, gCheck->answers);
}

const CheckSteps kSteps{"brush-controls", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_brush_controls_check(const std::string& folder) {
    // Static, since gCheck and the event-wait callback go on using it after this function returns.
    static Check check;
    gCheck = &check;
    // A tooltip shown where the pointer rests would cover the dab preview the check reads.
    set_tool_tips_on(false);
    check_begin(check, folder, at_wait);
}

bool brush_controls_check_started() { return gCheck != nullptr; }
// Needs the step counter at its end as well as passed, so a check still under way does not count.
bool brush_controls_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
