/*
 * Records drawing operations in one document, plays them onto a larger one whose selection has the
 * recorded document's size, and tests that each result moved by that selection's corner. On the
 * main loop's waits at_wait hands the step table kSteps to check_steps_wait; run does a step's
 * input and unseen says what its result lacks. Both keep their state in gCheck, which
 * start_mapped_playback_check sets first. The steps build on one another: the nudge needs the
 * layer, the playing needs the finished recording, and the last tests need the layer bounds saved
 * while recording.
 */
#include "tests/checks/MappedPlaybackCheck.h"

#include <cstdio>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/files/FileCommands.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/MacWindows.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/playback/Playback.h"
#include "scripts/sessions/RecordingSession.h"
#include "tests/checks/CheckSupport.h"

namespace {

constexpr UInt32 kGreen = 0x20A040, kBlue = 0x2040D0;
// The recorded document and the one played onto, whose selection is half its size; the mapping
// moves every place by the selection's corner.
constexpr short kWidth = 400, kHeight = 300, kTargetWidth = 800, kTargetHeight = 600;
// A Rect lists top, left, bottom, right: this one is 600 - 200 = 400 wide and 450 - 150 = 300
// high, the recorded document's size, so the mapping only shifts and does not scale.
constexpr Rect kTargetSelection{150, 200, 450, 600};
// The left and top of kTargetSelection; they must change with it, as the tests of the played
// document add them to recorded places.
constexpr int kDx = 200, kDy = 150;
// Places in the recorded document, right of the palettes at the window's left. The bucket and
// the wand, played unmapped, would land outside the target's selection.
constexpr int kStrokeLeft = 150, kStrokeRight = 300, kStrokeRow = 60;
// The bucket's (140, 200) maps to (340, 350). Unmapped, x = 140 is left of the selection's edge at
// 200, so a missing shift shows.
constexpr int kBucketX = 140, kBucketY = 200, kWandX = 140, kWandY = 180;
constexpr int kLayerStrokeRow = 250;
constexpr int kNudge = 10;  // Shift + an arrow moves a layer ten pixels

// The order is the order of the steps, and each value also picks its sentence in kSaid, so a step
// added here needs its sentence at the same place there. The fill comes before the stroke, which
// gives the wand a green field with a stroke of another colour to leave out.
enum {
    kNew, kRecord, kGreenColour, kBucketTool, kBucket, kBrushTool, kStroke, kWandTool, kWand, kLayer,
    kLayerBrush, kLayerStroke, kAdjuster, kLayerNudge, kStop, kNewTarget, kPlay, kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a 400 x 300 document",
    "Select > All selected it and the recording started with it as its reference",
    "the current colour became green, recorded",
    "the paint bucket is the current tool",
    "a bucket click filled the canvas with green, recorded",
    "the brush is the current tool again and the colour blue",
    "a pen stroke painted across the top, recorded",
    "Select > None hid the selection and the magic wand is the current tool",
    "a wand click selected the green, recorded",
    "Layers > New Layer added a layer, recorded",
    "the brush is the current tool again",
    "a pen stroke painted on the layer, recorded",
    "the layer adjuster is the current tool",
    "Shift + Right arrow nudged the layer ten pixels, recorded",
    "the recording ended",
    "File > New made an 800 x 600 document with a selection of half its size",
    "the recording played onto it",
};

struct Check : CheckProgress {
    CheckRecording recording;
    canvas* recorded = nullptr;
    // The current layer's bounds before and after the nudge. Their difference tests the recording,
    // and layer_after is then the place the played layer is held to, once shifted.
    Rect layer_before{0, 0, 0, 0}, layer_after{0, 0, 0, 0};
    bool played = false, mapped = false;
};
Check* gCheck = nullptr;

void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("mapped playback check: " + why);
}

void pick(const std::string& title, const std::string& item) {
    if (!check_pick_menu(gCheck->answers, title, item)) fail("no menu \"" + title + "\" in the menu bar");
}

void command(const char* name) { execute_command(name, CMDParams(0, 0, true)); }

void click(canvas* doc, int x, int y) {
    const Point a = check_global_point(doc, x, y);
    InjectMouse(kEventMouseDown, a.h, a.v);
    InjectMouse(kEventMouseUp, a.h, a.v);
}

bool white(UInt32 pixel) { return check_near(pixel, 0xFFFFFF, 8); }

std::string at(const char* what, int x, int y, UInt32 pixel) {
    char text[120];
    std::snprintf(text, sizeof text, "%s at (%d, %d) is %s", what, x, y, check_hex(pixel).c_str());
    return text;
}

// The recording as a script of the check's own file, played on the current document.
bool play_recording(const CheckRecording& r) {
    // session_storage_type is shared with the program, so its value is kept and put back whether
    // or not the playback succeeded.
    const short storage = session_storage_type;
    session_storage_type = 0;
    // The mapping the reference token sets up is seen from the first token on.
    const bool ok = playback_session(r.recorded, 1);
    session_storage_type = storage;
    return ok;
}

void run(canvas* doc, int step) {
    switch (step) {
        case kNew:
            check_offer_new_size(kWidth, kHeight);
            pick("File", "New...");
            break;
        case kRecord: {
            gCheck->recorded = doc;
            // The selection has to exist before the recording starts, so that selecting it is not
            // among the recorded operations and its rectangle can be the reference.
            do_selection_all(false);
            if (!check_start_recording(gCheck->recording, gCheck->folder)) {
                fail("no recording could be started");
                break;
            }
            // As a recording session starts on a rectangular selection.
            Rect r{};
            bool rect = false;
            // Without a rectangular selection r stays all zero. After Select > All it is the whole
            // 400 x 300 canvas, the rectangle that playback fits to the target's selection.
            if (is_selection(doc, &rect) && rect) r = doc->selection_rect;
            rec_playback_reference(gCheck->recording.channel, r);
            break;
        }
        case kStroke: check_pen_stroke(doc, kStrokeLeft, kStrokeRight, kStrokeRow); break;
        case kLayerBrush: command("Toolbox|Brush"); break;
        case kGreenColour:
            cur_color_hit();
            set_color_rgb(kGreen, false);
            break;
        case kBucketTool: command("Toolbox|Paint_Bucket"); break;
        case kBucket: click(doc, kBucketX, kBucketY); break;
        case kWandTool:
            // A click inside a selection would move it: the wand starts from none.
            do_selection_none(doc);
            command("Toolbox|Magic_Wand");
            break;
        case kWand: click(doc, kWandX, kWandY); break;
        case kLayer: command("MenuLayers|New_Layer"); break;
        case kBrushTool:
            command("Toolbox|Brush");
            cur_color_hit();
            set_color_rgb(kBlue, false);
            break;
        case kLayerStroke: check_pen_stroke(doc, kStrokeLeft, kStrokeRight, kLayerStrokeRow); break;
        case kAdjuster: command("Toolbox|Layer_Adjuster"); break;
        case kLayerNudge:
            // Taken before the keys go in, because the nudge changes these bounds. With no current
            // layer before or after, both stay zero and the difference of ten asked for at kStop
            // is not met.
            if (doc->floating_picture) gCheck->layer_before = doc->floating_picture->bounds;
            InjectKey(kVK_RightArrow, kRightArrowCharCode, shiftKey, true);
            InjectKey(kVK_RightArrow, kRightArrowCharCode, shiftKey, false);
            break;
        case kStop:
            if (doc->floating_picture) gCheck->layer_after = doc->floating_picture->bounds;
            // False here, since the recording is still to be played; kPlay passes true after its
            // last use.
            check_end_recording(gCheck->recording, false);
            break;
        case kNewTarget:
            check_offer_new_size(kTargetWidth, kTargetHeight);
            pick("File", "New...");
            break;
        case kPlay:
            // If File > New made nothing, the recorded document would still be current, and
            // playing onto it would prove nothing about the mapping. The played flag then stays
            // false, which unseen reports as well.
            if (doc == gCheck->recorded) {
                fail("the target document is the recorded one");
                break;
            }
            make_rect_selection(doc, kTargetSelection, 0, false);
            gCheck->played = play_recording(gCheck->recording);
            check_end_recording(gCheck->recording, true);
            break;
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    ScreenPixels screen;
    if (GrabScreen(&screen)) WritePixelsPNG(screen, png);
    const int mid = (kStrokeLeft + kStrokeRight) / 2;
    switch (step) {
        case kNew: need(doc->width == kWidth && doc->height == kHeight, "the document is not 400 x 300"); break;
        case kRecord: need(gCheck->recording.channel != nullptr, "nothing records"); break;
        case kStroke: {
            const UInt32 p = check_canvas_pixel(doc, mid, kStrokeRow);
            // The row runs over the green fill, so the stroke must differ from green as well as
            // from white.
            need(!white(p) && !check_near(p, kGreen, 8), at("the stroke", mid, kStrokeRow, p));
            break;
        }
        case kBucket: {
            const UInt32 p = check_canvas_pixel(doc, kBucketX, kBucketY);
            need(check_near(p, kGreen, 8), at("the fill", kBucketX, kBucketY, p));
            break;
        }
        case kWand:
            need(check_selected_at(doc, kWandX, kWandY), "the green is not selected");
            need(!check_selected_at(doc, mid, kStrokeRow), "the stroke is selected too");
            break;
        case kLayer:
            need(doc->floating_picture && doc->floating_picture->kind == kCruiserPicture, "no new layer is current");
            break;
        case kLayerStroke:
            need(doc->floating_picture && doc->floating_picture->bounds.right > doc->floating_picture->bounds.left,
                 "the layer holds no stroke");
            break;
        case kStop: {
            const Rect& a = gCheck->layer_before;
            const Rect& b = gCheck->layer_after;
            char text[120];
            std::snprintf(text, sizeof text, "the layer went from left %d to %d", a.left, b.left);
            need(b.left - a.left == kNudge && b.top == a.top, text);
            break;
        }
        case kNewTarget:
            need(doc != gCheck->recorded && doc->width == kTargetWidth && doc->height == kTargetHeight,
                 "the document is not a new one of 800 x 600");
            break;
        case kPlay: {
            need(gCheck->played, "the recording did not play to its end");
            // The canvas stroke, mapped; the place it was recorded at is untouched.
            const UInt32 s = check_canvas_pixel(doc, mid + kDx, kStrokeRow + kDy);
            const UInt32 u = check_canvas_pixel(doc, mid, kStrokeRow);
            need(!white(s) && !check_near(s, kGreen, 8), at("the played stroke", mid + kDx, kStrokeRow + kDy, s));
            need(white(u), at("the unmapped stroke's place", mid, kStrokeRow, u));
            // The fill, within the selection only.
            const UInt32 f = check_canvas_pixel(doc, kBucketX + kDx, kBucketY + kDy);
            const UInt32 o = check_canvas_pixel(doc, kBucketX, kBucketY);
            // (700, 520) lies right of and below the selection, which ends at 600 and 450, so a
            // fill that ran over the canvas would reach it.
            const UInt32 far = check_canvas_pixel(doc, 700, 520);
            need(check_near(f, kGreen, 8), at("the played fill", kBucketX + kDx, kBucketY + kDy, f));
            need(white(o) && white(far), "the fill reached past the selection");
            // The wand's seed, mapped: the green is selected, the white outside is not.
            need(check_selected_at(doc, kWandX + kDx, kWandY + kDy), "the played wand did not select the green");
            need(!check_selected_at(doc, kWandX, kWandY) && !check_selected_at(doc, 700, 520),
                 "the played wand selected the white outside");
            need(!check_selected_at(doc, mid + kDx, kStrokeRow + kDy), "the played wand selected the stroke");
            // The layer: its stroke mapped, then nudged by the recorded distance.
            cruiser* current = doc->floating_picture;
            // The cast gives null when there is no current layer or it is of another type, and the
            // pixel test is then passed over; the tests after this block still run.
            if (auto* l = dynamic_cast<layer*>(current); l && l->pd.valid()) {
                // A layer's top byte is its transparency: 0 opaque, 255 clear.
                auto alpha = [&](int x, int y) {
                    UInt32 v = 0;
                    // Places are the document's, so the layer's origin is taken off to index its
                    // own buffer, row first.
                    RIP_pb_get(l->pd, short(y - l->origin_v), short(x - l->origin_h), 1, &v);
                    return 255 - (v >> 24);
                };
                // x is 225 + 200 + 10 = 435, as the nudge came after the stroke, and y is 250 +
                // 150 = 400. The second reading, 30 rows higher, must be wholly clear.
                const int x = mid + kDx + kNudge, y = kLayerStrokeRow + kDy;
                char text[120];
                std::snprintf(text, sizeof text, "the layer's stroke at (%d, %d) has coverage %u, off it %u", x, y,
                              unsigned(alpha(x, y)), unsigned(alpha(x, y - 30)));
                check_say(std::string("mapped playback check: ") + text);
                need(alpha(x, y) > 0x80 && alpha(x, y - 30) == 0, text);
            }
            need(current && current->kind == kCruiserPicture, "the played document has no current layer");
            if (current) {
                // layer_after was read after the nudge, so the ten pixels are already in it and
                // only the mapping's shift is added.
                const Rect& want = gCheck->layer_after;
                const Rect& got = current->bounds;
                char text[160];
                std::snprintf(text, sizeof text, "the played layer's bounds are (%d, %d, %d, %d), wanted (%d, %d, %d, %d)",
                              got.top, got.left, got.bottom, got.right, want.top + kDy, want.left + kDx,
                              want.bottom + kDy, want.right + kDx);
                check_say(std::string("mapped playback check: ") + text);
                need(got.top == want.top + kDy && got.left == want.left + kDx && got.bottom == want.bottom + kDy &&
                         got.right == want.right + kDx,
                     text);
            }
            break;
        }
        default: break;
    }
    return out;
}

void finish() {
    // The recorded document is left unsaved too: quitting asks nothing.
    if (gCheck->recorded) gCheck->recorded->changed = false;
    check_finish(*gCheck, "mapped playback");
}

const CheckSteps kSteps{"mapped", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_mapped_playback_check(const std::string& folder) {
    // Static, because the waits go on using it through gCheck after this function has returned.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool mapped_playback_check_started() { return gCheck != nullptr; }
// Reaching the last step is asked for too, so a run that stopped half-way does not count as
// passed.
bool mapped_playback_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
