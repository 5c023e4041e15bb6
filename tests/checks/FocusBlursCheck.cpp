/*
 * Runs Depth of Field and Zoom Blur through their dialogs, undo, playback of a recording and
 * direct calls on a layer, and compares pixels or bounds before and after. Two clocks drive it:
 * at_wait moves the steps on from the main loop's waits, while a timer calls drive to work through
 * the actions queued for an open dialog. run queues these actions with start_dialog, they leave
 * their findings in gCheck, and unseen judges them after the dialog has closed. The steps build on
 * one another: the undo steps keep the results that kReplay later compares with.
 */
#include "tests/checks/FocusBlursCheck.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/menus/MenuUpdate.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoPerform.h"
#include "editing/selection/MaskCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/focus/DepthOfField.h"
#include "effects/focus/ZoomBlur.h"
#include "effects/frame/EffectFrame.h"
#include "effects/preview/DialogPreview.h"
#include "palettes/classic/LegacySlider.h"
#include "platform/events/CarbonEvents.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "tests/checks/CheckSupport.h"

namespace {

// Both effects are undone before the next step that blurs, so the two runs and the replay start
// from the same painted picture. kSaid follows this order.
enum { kNew, kPaint, kDepth, kUndoDepth, kZoom, kUndoZoom, kReplay, kLayer, kLayerBlurs, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the document is painted and has a channel",
    ("Effects > Focus > Depth of Field showed its dialog; an injected drag of the maximum-radius slider and the "
     "channel picked in the source pop-up each changed the preview, and OK blurred the canvas by the channel"),
    "Edit > Undo put the picture back after Depth of Field in one step",
    ("Zoom Blur showed its dialog; an injected click in the document moved the centre there, the preview "
     "followed, and OK streaked the canvas from it"),
    "Edit > Undo put the picture back after Zoom Blur in one step",
    "the recorded variable_blur_concentration and zoom_blur tokens played back gave the pixels of their runs",
    "Layers > New Layer made a layer, painted with an opaque block on transparency",
    "Zoom Blur and Depth of Field played onto the layer grew its bounds past the block",
};
// The index is shared with kNames and Check::after: 0 is Depth of Field, 1 is Zoom Blur. It is
// also the order of the runs, in which kReplay expects the tokens back.
const short kTokens[2] = {kDepthOfFieldToken, kZoomBlurToken};
const char* const kNames[2] = {"variable_blur_concentration", "zoom_blur"};
// Item numbers in the Depth of Field dialog at which the injected mouse is aimed.
enum : short { kMaxItem = 4, kUsingItem = 7 };

struct Check : CheckProgress {
    CheckRecording recording;
    // before is the picture that undo has to bring back; after holds the result of each effect's
    // dialog run.
    std::vector<UInt32> before, after[2];
    EventLoopTimerRef timer = nullptr;
    // fires counts the timer's calls since the last action, and action is the index of the next
    // one to run.
    int fires = 0, action = 0;
    std::vector<std::function<void(DialogRef)>> actions;
    bool dialog_seen = false;
    std::string title, channel_name;
    // Taken just before OK is clicked, since the dialog is gone by the time unseen runs. While
    // grabbed is set, unseen writes this picture instead of grabbing the screen anew.
    ScreenPixels grab;
    bool grabbed = false;
    std::vector<UInt32> shown_before;
    bool slider_followed = false, channel_followed = false, centre_followed = false;
    double max_dragged = 0;
    std::vector<std::string> readouts;  // the dialog's sliders' readouts after the drag
    short using_picked = 0;
    // Copied from zoomblur_cen in 16.16 fixed point, horizontal first: 6553600 stands for 100.
    SInt32 centre[2] = {0, 0};
    int click_x = 0, click_y = 0;
    std::vector<std::string> looked;
    int replayed = 0;
    Rect block{0, 0, 0, 0}, bounds_zoom{0, 0, 0, 0}, bounds_depth{0, 0, 0, 0};
};
Check* gCheck = nullptr;

void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("focus blurs check: " + why);
}

// Gives the pixels row by row, the one at (x, y) at y * width + x, with the top byte cleared so
// that only colours are compared.
std::vector<UInt32> colours(picture* p) {
    std::vector<UInt32> out(size_t(p->width) * size_t(p->height));
    for (short y = 0; y < p->height; ++y) RIP_pb_get(p->pd, y, 0, p->width, out.data() + size_t(y) * size_t(p->width));
    for (UInt32& w : out) w &= 0x00FFFFFFu;
    return out;
}

// Stripes and a square over a ramp, so that blurs show.
void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        for (short x = 0; x < doc->width; ++x) {
            // Columns 0 to 7 get green 0x20, 8 to 15 get 0xD0, 16 to 23 get 0x20 again. These hard
            // edges are what a blur visibly changes.
            const bool stripe = (x / 8) % 2 == 0;
            const bool square = x > doc->width / 3 && x < doc->width * 2 / 3 && y > doc->height / 3 &&
                                y < doc->height * 2 / 3;
            // The division keeps the ramp within a byte: red runs from 40 to at most 189, and blue
            // below from 60 to at most 209.
            const UInt32 r = square ? 0xE0 : UInt32(40 + x * 150 / doc->width);
            const UInt32 g = stripe ? 0x20 : 0xD0;
            const UInt32 b = UInt32(60 + y * 150 / doc->height);
            row[size_t(x)] = r << 16 | g << 8 | b;
        }
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    doc->Invalidate();
}

// Halfway down the item's box and the fraction along of its width from the left: in a box from 100
// to 300, 0.25 gives 150.
Point item_point(DialogRef d, short item, double along) {
    const Rect box = check_dialog_item_box(d, item);
    return Point{short((box.top + box.bottom) / 2), short(box.left + (box.right - box.left) * along)};
}

// Copies the preview's pixels, so that they can still be compared once the preview has been drawn
// again. Empty when there is no preview.
std::vector<UInt32> preview_now() {
    const PreviewState s = preview_state();
    if (!s.shown) return {};
    return std::vector<UInt32>(s.shown, s.shown + size_t(s.rows) * size_t(s.columns));
}

// Called by the timer while the dialog is up, and runs at most one action per call. It returns
// early when no dialog is open or nothing is queued.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    DialogRef d = effect_dialog();
    if (!d || c.actions.empty()) return;
    // The count starts again after each action, so 900 calls at 1/30 second allow about 30 seconds
    // for a single action. Past that the list is emptied, which stops further actions, and item 2,
    // by convention Cancel, is clicked so that the program does not stay in the dialog.
    if (++c.fires > 900) {
        fail("the dialog's steps did not finish");
        c.actions.clear();
        check_click(item_point(d, 2, 0.5));
        return;
    }
    // An action runs at the earliest on the twelfth call, about 0.4 seconds after the last one,
    // which leaves time for injected input to be handled and the preview to be redrawn. The index
    // test covers calls that still come after the last action, while the dialog is closing.
    if (!preview_shown() || c.fires < 12 || c.action >= int(c.actions.size())) return;
    if (!c.dialog_seen) {
        Str255 t{0};
        GetWTitle(GetDialogWindow(d), t);
        // The title is a Pascal string: its length is in t[0] and its text starts at t + 1.
        c.title.assign(reinterpret_cast<const char*>(t + 1), t[0]);
    }
    c.dialog_seen = true;
    c.actions[size_t(c.action)](d);
    ++c.action;
    c.fires = 0;
}

// Clears what the previous dialog left, so that a dialog that never appears cannot be judged by
// the earlier one's title or grab.
void start_dialog(std::vector<std::function<void(DialogRef)>> actions) {
    Check& c = *gCheck;
    c.actions = std::move(actions);
    c.action = c.fires = 0;
    c.dialog_seen = c.grabbed = false;
    c.title.clear();
    c.answers->AnswerByInput();
    // A running timer is kept; stop_dialog_timer sets it back to null, after which a new one is
    // made here.
    if (!c.timer)
        InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr, &c.timer);
}

// May be called with no timer running, as finish does after the undo steps have already stopped
// it.
void stop_dialog_timer() {
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    gCheck->timer = nullptr;
    gCheck->actions.clear();
}

void press_ok(DialogRef d) {
    gCheck->grabbed = GrabScreen(&gCheck->grab);
    check_click(item_point(d, 1, 0.5));
}

// Has to be the first action of a dialog, or preview_changed would compare with a preview left
// from earlier.
void keep_preview(DialogRef) { gCheck->shown_before = preview_now(); }
bool preview_changed() {
    const std::vector<UInt32> now = preview_now();
    const bool changed = !now.empty() && now != gCheck->shown_before;
    // The stored preview moves on with each call, so the source pop-up is judged against the
    // preview after the slider's drag, not against the first one. An empty preview counts as
    // unchanged.
    gCheck->shown_before = now;
    return changed;
}

void pick(const std::string& title, const std::vector<std::string>& path) {
    if (!check_pick_menu(gCheck->answers, title, path)) fail("no menu \"" + title + "\" in the menu bar");
}

void make_channel(canvas* doc) {
    do_new_mask();
    mask_entry* m = get_scripted_mask(kMaskCanvasChannel, 1);
    if (!m || !m->mask) {
        fail("no new channel");
        return;
    }
    // Kept because kDepth picks the channel in the source pop-up by this name.
    gCheck->channel_name = std::string(m->name);
    // Dark on the left, light on the right: the left blurs most.
    std::vector<UInt8> values(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        // Runs from 0 at the left edge to 255 at the right; on a canvas 256 wide the value equals
        // x. The std::max keeps a canvas one pixel wide from dividing by zero.
        for (short x = 0; x < doc->width; ++x) values[size_t(x)] = UInt8(x * 255 / std::max<int>(doc->width - 1, 1));
        RIP_pb_put_mask_packed(m->mask->pixels, y, 0, doc->width, values.data());
    }
    // Goes back from the new channel to the canvas's own entry, so that the effects work on the
    // picture.
    select_mask(doc, get_scripted_mask(kMaskCanvas, 1));
}

// An opaque block in the middle of the new layer, transparent elsewhere.
void paint_layer(canvas* doc) {
    layer* l = dynamic_cast<layer*>(doc->floating_picture);
    if (!l) {
        fail("no layer to paint");
        return;
    }
    // The layer's flag decides which top byte means opaque: 0xFF when its mask is inverted,
    // otherwise 0.
    const UInt32 opaque = l->layer_flags[kLayerOwnMaskInverted] ? 0xFF000000u : 0u;
    // The block is 40 by 40: on a layer 200 by 100 it covers columns 80 to 119 and rows 30 to 69.
    // The layer must be at least 40 each way, or these starts go negative.
    const short top = short(l->height / 2 - 20), left = short(l->width / 2 - 20);
    std::vector<UInt32> row(40, opaque | 0x3060C0u);
    for (short y = top; y < top + 40; ++y) RIP_pb_put(l->pd, y, left, 40, row.data());
    l->layer_flags[kLayerOwnMaskUsed] = true;
    recompute_mask_bounds(l, false);
    // Taken after the bounds have been worked out again around the block and before any blur;
    // unseen expects them to be 40 wide.
    gCheck->block = l->bounds;
    doc->Invalidate();
}

// The readouts the dialog's sliders show, in the order they were made, each written by the
// slider's own report procedure from the value it holds.
std::vector<std::string> slider_readouts(DialogRef d) {
    std::vector<std::string> out;
    // The list is circular with sliders as its head, so the walk ends on coming back to it; a null
    // head or link ends it too.
    for (queue* q = sliders ? sliders->next : nullptr; q && q != sliders; q = q->next) {
        // The cast holds only as long as the queue link sits at the very start of slider.
        const auto* s = reinterpret_cast<const slider*>(q);
        // Sliders of other windows are passed over, as are those with no report procedure or value
        // to read.
        if (s->window != GetDialogWindow(d) || !s->report_proc || !s->value_ptr) continue;
        unsigned char text[256] = {0};
        s->report_proc(*s->value_ptr, text, true);
        std::string t(reinterpret_cast<const char*>(text + 1), text[0]);
        // Leading spaces go so that the text can equal a plain "%.1f". If there are only spaces,
        // the search gives npos and the erase empties the string.
        t.erase(0, t.find_first_not_of(' '));
        out.push_back(t);
    }
    return out;
}

void run(canvas* doc, int step) {
    Check& c = *gCheck;
    switch (step) {
        case kNew: pick("File", {"New..."}); break;
        case kPaint:
            paint(doc);
            make_channel(doc);
            // Started after the painting and the new channel, so that the replay has only the
            // later steps to play.
            if (!check_start_recording(c.recording, c.folder)) fail("no recording could be started");
            break;
        case kDepth:
            c.before = colours(doc);
            // Fixed starting values make the dialog's results judgeable: the drag has to lift the
            // maximum clearly above 12, and starting from luminance makes picking the channel a
            // real change.
            dof_max_radius = 12.0, dof_min_radius = 1.0, dof_using = kDofLuminance;
            pick("Effects", {"Focus", "Depth of Field"});
            start_dialog({keep_preview,
                          [](DialogRef d) {
                              // Pressed on the bar right of the thumb, then dragged further right.
                              const Point a = item_point(d, kMaxItem, 0.6);
                              InjectMouse(kEventMouseDown, a.h, a.v);
                              for (int i = 1; i <= 6; ++i)
                                  InjectMouse(kEventMouseDragged, short(a.h + 5 * i), a.v);
                              InjectMouse(kEventMouseUp, short(a.h + 30), a.v);
                          },
                          [](DialogRef d) {
                              // Read in an action of its own, so that drive's wait lies between
                              // the drag and this look at its effect.
                              gCheck->slider_followed = preview_changed();
                              gCheck->max_dragged = dof_max_radius;
                              gCheck->readouts = slider_readouts(d);
                          },
                          [](DialogRef d) {
                              // The answer has to be in place before the click that opens the
                              // pop-up.
                              gCheck->answers->PickPopUpItem({gCheck->channel_name});
                              check_click(item_point(d, kUsingItem, 0.5));
                          },
                          [](DialogRef) {
                              gCheck->channel_followed = preview_changed();
                              gCheck->using_picked = dof_using;
                          },
                          press_ok});
            break;
        case kZoom: {
            // The timer is stopped before the settings change, and start_dialog below makes a new
            // one for this dialog.
            stop_dialog_timer();
            c.before = colours(doc);
            zoomblur_amount = 0.3, zoomblur_zoom_in = false;
            // Unset, so that a centre left from earlier cannot pass for the one the click sets.
            zoomblur_cen[0] = zoomblur_cen[1] = kZoomCentreUnset;
            c.click_x = doc->width / 4, c.click_y = doc->height / 4;
            pick("Effects", {"Focus", "Zoom Blur"});
            start_dialog({keep_preview,
                          [](DialogRef) {
                              check_click(check_global_point(check_document(), gCheck->click_x, gCheck->click_y));
                          },
                          [](DialogRef) {
                              gCheck->centre_followed = preview_changed();
                              gCheck->centre[0] = zoomblur_cen[0], gCheck->centre[1] = zoomblur_cen[1];
                          },
                          press_ok});
            break;
        }
        case kUndoDepth:
        case kUndoZoom:
            stop_dialog_timer();
            // Has to come before the undo, the last moment at which the canvas still shows the
            // effect's result.
            c.after[step == kUndoDepth ? 0 : 1] = colours(doc);
            // Brings the menus up to date before the Undo item's title is read and picked.
            menu_update();
            pick("Edit", {check_undo_item()});
            break;
        case kReplay:
            check_end_recording(c.recording, false);
            c.before = colours(doc);
            c.replayed = 0;
            // Other settings than the runs': the tokens carry their own.
            dof_max_radius = 3.0, dof_using = kDofNone, zoomblur_amount = 0.9, zoomblur_zoom_in = true;
            check_play_recording(
                c.recording,
                [](short token) { return token == kTokens[0] || token == kTokens[1]; },
                [](short token, bool played) {
                    Check& k = *gCheck;
                    canvas* d = check_document();
                    // The tokens must come in the order of kTokens. The test for more than 1
                    // stands before the array access, so a third token is refused without reading
                    // past the end.
                    if (!played || !d || k.replayed > 1 || token != kTokens[k.replayed]) {
                        fail("the token " + std::to_string(token) + " did not play in its turn");
                        return;
                    }
                    const bool same = colours(d) == k.after[k.replayed];
                    k.looked.push_back(std::string(kNames[k.replayed]) +
                                       (same ? " gave the pixels of its run" : " gave other pixels"));
                    if (!same) k.passed = false;
                    // Undone at once, so that the second token starts from the picture its own run
                    // started from, and the canvas ends equal to before.
                    undo(false);
                    ++k.replayed;
                });
            // Read straight after the call, so the playback must have finished by then. A token
            // refused above is not counted and so shows up here as well.
            if (c.replayed != 2) fail("the recording played " + std::to_string(c.replayed) + " of the 2 tokens");
            break;
        case kLayer: pick("Layers", {"New Layer"}); break;
        case kLayerBlurs:
            paint_layer(doc);
            // Zoomed in from the block's middle, the streaks outside it reach back into it.
            zoomblur_amount = 0.5, zoomblur_zoom_in = true;
            // The middle in 16.16 fixed point: half of the sum times 65536 is the sum times 32768,
            // which keeps a half pixel. Left 80 and right 120 give 6553600, that is 100.
            zoomblur_cen[0] = SInt32(c.block.left + c.block.right) * 32768;
            zoomblur_cen[1] = SInt32(c.block.top + c.block.bottom) * 32768;
            do_zoomblur(1);
            // Without a floating layer the rectangle stays all zero, and unseen then reports that
            // the bounds did not grow.
            if (doc->floating_picture) c.bounds_zoom = doc->floating_picture->bounds;
            // Equal radii leave nothing to vary. This effect works on the layer as Zoom Blur left
            // it, so its bounds are later compared with bounds_zoom and not with the block.
            dof_using = kDofNone, dof_min_radius = 6.0, dof_max_radius = 6.0;
            do_depth_of_field(1);
            if (doc->floating_picture) c.bounds_depth = doc->floating_picture->bounds;
            doc->Invalidate();
            break;
        default: break;
    }
}

// Counts the differing pixels in a square of side 2r around (cx, cy), cut off at the canvas's
// edges: up to 36 for r = 3 and 3600 for r = 30. Both pictures must be laid out by rows of the
// document's width.
int changed_near(canvas* doc, const std::vector<UInt32>& a, const std::vector<UInt32>& b, int cx, int cy, int r) {
    int n = 0;
    for (int y = std::max(0, cy - r); y < std::min<int>(doc->height, cy + r); ++y)
        for (int x = std::max(0, cx - r); x < std::min<int>(doc->width, cx + r); ++x) {
            const size_t i = size_t(y) * size_t(doc->width) + size_t(x);
            n += a[i] != b[i];
        }
    return n;
}

std::string rect_text(const Rect& r) {
    char s[80];
    std::snprintf(s, sizeof s, "(%d, %d)-(%d, %d)", r.left, r.top, r.right, r.bottom);
    return s;
}

std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    auto say = [](const std::string& s) { check_say("focus blurs check: " + s); };
    // The layer step is judged by bounds alone, so no pixels are read for it.
    const std::vector<UInt32> now = step == kLayerBlurs ? std::vector<UInt32>{} : colours(doc);
    switch (step) {
        case kDepth: {
            need(c.dialog_seen, "no Depth of Field dialog was seen");
            char line[200];
            std::snprintf(line, sizeof line, "the dialog \"%s\"; the slider set the maximum radius to %.2f%s; source %d%s",
                          c.title.c_str(), c.max_dragged, c.slider_followed ? ", the preview followed" : ", the preview did not change",
                          int(c.using_picked), c.channel_followed ? ", the preview followed" : ", the preview did not change");
            say(line);
            need(c.title == "Depth of Field", "the dialog's title is \"" + c.title + "\"");
            need(c.max_dragged > 12.5, "the drag of the slider did not raise the maximum radius");
            {
                // Both radii read out with one decimal, the maximum's the value it set.
                std::string shown;
                bool one_decimal = c.readouts.size() == 2;
                for (const std::string& r : c.readouts) {
                    shown += " \"" + r + "\"";
                    const size_t dot = r.find('.');
                    // The dot must be the last character but one and not the first: "14.5" has it
                    // at 2 with a size of 4 and passes, while "14", ".5" and "14.50" fail.
                    one_decimal =
                        one_decimal && dot != std::string::npos && dot > 0 && dot + 2 == r.size();
                }
                char worked[32];
                std::snprintf(worked, sizeof worked, "%.1f", c.max_dragged);
                say("Depth of Field: the radius sliders read" + shown);
                need(one_decimal, "the radius sliders do not read out with one decimal:" + shown);
                // The first readout is taken as the maximum radius, so this relies on that slider
                // being made before the minimum's.
                need(!c.readouts.empty() && c.readouts[0] == worked,
                     "the maximum radius reads out other than its value");
            }
            need(c.slider_followed, "the preview did not follow the slider");
            need(c.using_picked == kDofFirstChannel, "the channel was not picked in the pop-up");
            need(c.channel_followed, "the preview did not follow the source");
            // Dark channel on the left: the left third blurs, the right edge barely.
            const int left = changed_near(doc, now, c.before, doc->width / 6, doc->height / 2, 30);
            say("Depth of Field: " + std::to_string(left) + " pixels blurred on the channel's dark side");
            // The square holds at most 3600 pixels, so more than a quarter of it has to change.
            need(left > 1000, "OK did not blur the canvas by the channel");
            break;
        }
        case kZoom: {
            need(c.dialog_seen, "no Zoom Blur dialog was seen");
            // Adding a half before the shift rounds to the nearest pixel: 100.75 is 6602752,
            // adding 32768 gives 6635520, and the shift leaves 101.
            const int cx = int((c.centre[0] + 32768) >> 16), cy = int((c.centre[1] + 32768) >> 16);
            say("the dialog \"" + c.title + "\"; the click put the centre at (" + std::to_string(cx) + ", " +
                std::to_string(cy) + ")" + (c.centre_followed ? ", the preview followed" : ", the preview did not change"));
            need(c.title == "Zoom Blur", "the dialog's title is \"" + c.title + "\"");
            // Two pixels of leeway allow for rounding on the way from the canvas to the screen and
            // back.
            need(std::abs(cx - c.click_x) <= 2 && std::abs(cy - c.click_y) <= 2, "the click did not move the centre");
            need(c.centre_followed, "the preview did not follow the centre");
            const int far = changed_near(doc, now, c.before, doc->width * 3 / 4, doc->height * 3 / 4, 30);
            // Zoom streaks lengthen with the distance from the centre, so a small square there
            // should change less than the large one far from it.
            const int near = changed_near(doc, now, c.before, c.click_x, c.click_y, 3);
            say("Zoom Blur: " + std::to_string(far) + " pixels streaked far from the centre, " + std::to_string(near) +
                " of 36 at it");
            need(far > 1500, "OK did not streak the canvas");
            need(near < 30, "the centre itself was streaked");
            break;
        }
        case kUndoDepth:
        case kUndoZoom: need(now == c.before, "undo did not put the picture back"); break;
        case kReplay:
            for (const std::string& s : c.looked) say("played: " + s);
            // Cleared once said, so that the lines are not repeated.
            c.looked.clear();
            need(now == c.before, "the played tokens were not undone");
            break;
        case kLayerBlurs: {
            say("the block's bounds " + rect_text(c.block) + ", after Zoom Blur " + rect_text(c.bounds_zoom) +
                ", after Depth of Field " + rect_text(c.bounds_depth));
            const Rect& b = c.block;
            need(b.right - b.left == 40, "the block is not the layer's bounds");
            need(c.bounds_zoom.left < b.left && c.bounds_zoom.right > b.right && c.bounds_zoom.top < b.top &&
                     c.bounds_zoom.bottom > b.bottom,
                 "Zoom Blur did not grow the layer's bounds");
            // Compared on two sides only, left and bottom, and against the bounds Zoom Blur had
            // already widened.
            need(c.bounds_depth.left < c.bounds_zoom.left && c.bounds_depth.bottom > c.bounds_zoom.bottom,
                 "Depth of Field did not grow the layer's bounds");
            break;
        }
        default: break;
    }
    if (c.grabbed) {
        WritePixelsPNG(c.grab, png);
        // Cleared so that a following step without a dialog grabs the screen for itself.
        c.grabbed = false;
        return out;
    }
    GrabScreenToPNG(png);
    return out;
}

void finish() {
    stop_dialog_timer();
    check_finish(*gCheck, "focus blurs");
}

const CheckSteps kSteps{"focus-blurs", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) {
    // While an effect's dialog is open the steps stand still and drive alone acts; otherwise a
    // step could be judged before OK had been pressed.
    if (effect_dialog()) return;
    check_steps_wait(*gCheck, kSteps);
}

}  // namespace

void start_focus_blurs_check(const std::string& folder) {
    // Static because the observer and the timer reach it through gCheck after this function has
    // returned.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before the start, after a failure, and while steps remain.
bool focus_blurs_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
