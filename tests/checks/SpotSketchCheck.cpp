/*
 * Injected clicks, menu picks and typed answers work the Serigraphy and Sketch dialogs here, and
 * the outcome is judged from screen grabs, layers, pixels and resources. At a main loop wait
 * at_wait hands a step table to check_steps_wait; run starts a step and unseen judges it. While an
 * effect dialog is open at_wait stands back, and the timer function drive performs the actions
 * queued by start_dialog, one at a time. What those actions notice is kept in the single Check
 * behind gCheck, since unseen looks at it after the dialog has gone. Steps build on the layers and
 * settings left by earlier ones, so their order matters.
 */
#include "tests/checks/SpotSketchCheck.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/menus/MenuUpdate.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoPerform.h"
#include "effects/frame/EffectFrame.h"
#include "effects/preview/DialogPreview.h"
#include "effects/spot/ColourAffinity.h"
#include "effects/spot/Sketch.h"
#include "effects/spot/SpotColour.h"
#include "painting-aids/presets/PresetResources.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/events/CarbonEvents.h"
#include "platform/qd/QDPorts.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "tests/checks/CheckSupport.h"

namespace {

// The undo steps run backwards through the changes. In a new document the layer count goes from 0
// to 2 with the first Serigraphy run, to 3 and back to 2 in the cancelled one, to 3 with the
// script line, to 2 with the first undo and to 0 with the second. A step moved or put in between
// upsets the later counts. kSaid is indexed by the same numbers.
enum { kNew, kPaint, kSerigraphy, kCancelled, kScript, kUndoScript, kUndoSpot, kSketch, kUndoSketch, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "red on the left and blue on the right are painted",
    "Effects > Surface Control > Serigraphy picked red and blue in the document and made a layer of each",
    "a second Serigraphy run made a layer and Cancel took it back",
    "a spot_color script line made one layer",
    "Edit > Undo took the script's layer back",
    "Edit > Undo took both layers of the first Serigraphy run back at once",
    "Effects > Surface Control > Sketch saved a preset through the name dialog and drew the picture in grey",
    "Edit > Undo put the picture back after Sketch",
};
// These numbers start at 0 again and overlap with the first list: kAgainSketch has the same value
// as kPaint. Check::again tells which list a step number belongs to.
enum { kAgainNew, kAgainSketch, kAgainCount };
const char* const kAgainSaid[kAgainCount] = {
    "File > New made a document",
    "after the restart the Sketch dialog's preset pop-up restored the saved settings",
};

const char* const kPresetName = "Soft Pencil";
// Colours are 0x00RRGGBB with a zero top byte. The same blue stands in the spot_color line of the
// script step as red1 16, green1 32, blue1 208, which are 0x10, 0x20 and 0xD0, so a new value here
// has to be carried over there.
constexpr UInt32 kRed = 0xE01010u, kBlue = 0x1020D0u, kGreen = 0x00A000u;
constexpr float kPresetSensitivity = 2.5f, kPresetSmoothing = 3.0f;
// Item numbers count within one dialog, which is why 10 and 11 occur twice: once for the
// Serigraphy swatches and once for Sketch's preset pop-up and save button. Items 1 and 2 are
// pressed as plain numbers, for OK and Cancel.
enum : short { kSpotPreview = 3, kCenterSwatch = 10, kFillSwatch = 11, kMakeLayer = 12, kSketchSave = 11,
               kSketchPresets = 10 };

struct Check : CheckProgress {
    // The picture's colours just before Sketch, which the undo step must find again exactly.
    std::vector<UInt32> before;
    EventLoopTimerRef timer = nullptr;
    // fires counts timer calls since the last action, and action is the index of the next one to
    // perform.
    int fires = 0, action = 0;
    std::vector<std::function<void(DialogRef)>> actions;
    bool dialog_seen = false, preview_seen = false;
    std::string title;
    // Both grabs are taken while a dialog is open. unpicked is the screen before the first pick,
    // and grab is the later picture that it is compared with and that unseen writes out.
    ScreenPixels grab, unpicked;
    bool grabbed = false, have_unpicked = false;
    int preview_changed = 0;
    bool centre_shown_red = false, fill_shown_green = false;
    UInt32 fill = 0;
    UInt32 picked[2] = {0, 0};
    // Only the colour after the release is judged; the one before it is just reported.
    UInt32 dragged = 0, dragged_before_release = 0;
    // Each step that makes or removes layers records the count here before it acts, and unseen
    // works out the expected count from it.
    size_t layers_before = 0;
    // In the cancelled run names holds one entry, the layer count before Cancel as decimal text.
    std::vector<std::string> names, notes;
    bool again = false;
    // Copied from sketch_settings while the dialog is still open, before Cancel is pressed.
    SketchSettings restored;
    short current_file = 0;
};
Check* gCheck = nullptr;

// Marks the check as failed and reports why, but stops nothing: the caller goes on unless it
// returns by itself.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("spot sketch check: " + why);
}

// Reads the document into one flat array, where pixel (x, y) is at y * width + x. The top byte is
// cleared, so comparing two results looks at red, green and blue and ignores the mask.
std::vector<UInt32> colours(picture* p) {
    std::vector<UInt32> out(size_t(p->width) * size_t(p->height));
    for (short y = 0; y < p->height; ++y) RIP_pb_get(p->pd, y, 0, p->width, out.data() + size_t(y) * size_t(p->width));
    for (UInt32& w : out) w &= 0x00FFFFFFu;
    return out;
}

// The children form a ring of links with doc->children as its head, so the walk ends on coming
// back to the head. An empty document gives an empty vector.
std::vector<cruiser*> layers(canvas* doc) {
    std::vector<cruiser*> out;
    for (queue* q = doc->children.next; q && q != &doc->children; q = q->next) out.push_back(cruiser::FromLink(q));
    return out;
}

void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        // At a width of 600, columns 0 to 299 turn red and 300 to 599 blue. The picks at a quarter
        // and three quarters of the width therefore land well inside one colour.
        for (short x = 0; x < doc->width; ++x) row[size_t(x)] = x < doc->width / 2 ? kRed : kBlue;
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    doc->Invalidate();
}

// White paper with a dark square in the middle (where the preview looks): edges for the sketch
// to draw.
void paint_square(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        // Both bounds are exclusive, and the multiplication comes before the integer division. At
        // a height of 400 the limits are 180 and 220, so rows 181 to 219 are dark. The square
        // covers about a hundredth of the picture, which leaves much room below the quarter of
        // dark pixels that the sketch may have.
        const bool in_rows = y > doc->height * 9 / 20 && y < doc->height * 11 / 20;
        for (short x = 0; x < doc->width; ++x)
            row[size_t(x)] = in_rows && x > doc->width * 9 / 20 && x < doc->width * 11 / 20 ? 0x202020u : 0xF0F0F0u;
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    doc->Invalidate();
}

Point item_point(DialogRef d, short item) { return check_dialog_item_centre(d, item); }

// Performs the queued actions while the dialog runs its own loop. Each call counts one fire, and
// an action is due once the preview is shown and 16 fires have passed since the last one, at two
// sixtieths of a second each about half a second. That pause lets the dialog handle the injected
// input before the next action reads the result.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    DialogRef d = effect_dialog();
    if (!d || c.actions.empty()) return;
    // More than 900 fires without an action is about 30 seconds. The count also runs on after the
    // last action, so a dialog that fails to close ends up here too. Clearing the actions first
    // keeps later fires from returning to this branch, and the click on item 2 then cancels the
    // dialog.
    if (++c.fires > 900) {
        fail("the dialog's steps did not finish");
        c.actions.clear();
        check_click(item_point(d, 2));
        return;
    }
    if (!preview_shown() || c.fires < 16 || c.action >= int(c.actions.size())) return;
    if (!c.dialog_seen) {
        // The title arrives as a Pascal string: the first byte is the length and the text begins
        // at t + 1.
        Str255 t{0};
        GetWTitle(GetDialogWindow(d), t);
        c.title.assign(reinterpret_cast<const char*>(t + 1), t[0]);
    }
    c.dialog_seen = true;
    c.preview_seen = c.preview_seen || preview_shown();
    c.actions[size_t(c.action)](d);
    ++c.action;
    // Reset after the action has run, so the next one gets its full wait.
    c.fires = 0;
}

// Queues the actions for the dialog that the preceding menu pick opens. Until effect_dialog()
// returns that dialog, drive does nothing and counts no fires, so a slow opening does not use up
// the time limit. What an earlier dialog left behind is cleared, and a timer still running is used
// again rather than doubled.
void start_dialog(std::vector<std::function<void(DialogRef)>> actions) {
    Check& c = *gCheck;
    c.actions = std::move(actions);
    c.action = c.fires = 0;
    c.dialog_seen = c.preview_seen = false;
    c.grabbed = false;
    c.title.clear();
    c.answers->AnswerByInput();
    if (!c.timer)
        InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr, &c.timer);
}

// Setting the timer to null is what lets start_dialog install a new one, and makes a second call
// skip the removal.
void stop_dialog_timer() {
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    gCheck->timer = nullptr;
    gCheck->actions.clear();
}

void press(DialogRef d, short item) { check_click(item_point(d, item)); }

// The screen pixels of a dialog item that differ between two grabs.
int changed_in(const ScreenPixels& a, const ScreenPixels& b, const Rect& box) {
    int n = 0;
    // Grabs of different sizes cannot be compared and count as no change, which the caller's
    // demand for more than 100 changed pixels then turns into a failure.
    if (a.width != b.width || a.height != b.height) return 0;
    for (int v = std::max<int>(box.top, 0); v < std::min<int>(box.bottom, a.height); ++v)
        for (int h = std::max<int>(box.left, 0); h < std::min<int>(box.right, a.width); ++h) n += a.at(h, v) != b.at(h, v);
    return n;
}

// A click into the document at a fraction of its width, picking there.
void click_document(double along) {
    canvas* doc = check_document();
    if (!doc) return;
    check_click(check_global_point(doc, int(doc->width * along), doc->height / 2));
}

// A press at one fraction of the document's width and a drag to another, the button held: the
// picking follows the pointer while it is down. release() lets it go.
Point gDragEnd{0, 0};
void drag_document(double from, double to) {
    canvas* doc = check_document();
    if (!doc) return;
    const Point a = check_global_point(doc, int(doc->width * from), doc->height / 2);
    const Point b = check_global_point(doc, int(doc->width * to), doc->height / 2);
    InjectMouse(kEventMouseDown, a.h, a.v);
    // Twelve even moves. From 100 to 340 the pointer passes 120, 140 and so on, and at i = 12 the
    // division comes out exactly, so the last move lies on the end point itself.
    for (int i = 1; i <= 12; ++i)
        InjectMouse(kEventMouseDragged, short(a.h + (b.h - a.h) * i / 12),
                    short(a.v + (b.v - a.v) * i / 12));
    gDragEnd = b;
}
void release() { InjectMouse(kEventMouseUp, gDragEnd.h, gDragEnd.v); }

bool shown_near(const ScreenPixels& s, Point at, UInt32 colour) {
    // The bounds are tested before the pixel is read, so a point outside the grab gives false. The
    // tolerance of 24 is wider than the 8 allowed for picked colours, because this one is read
    // back from the screen.
    return at.h >= 0 && at.v >= 0 && at.h < s.width && at.v < s.height && check_near(s.at(at.h, at.v), colour, 24);
}

// After a pick: the centre colour, and the picked swatch as the screen shows it.
void look_at_pick(DialogRef d, int which) {
    Check& c = *gCheck;
    c.picked[which] = affinity.center_color;
    // Just the first pick is looked up on screen, since the swatch is compared with red.
    if (which != 0) return;
    ScreenPixels s;
    if (GrabScreen(&s)) c.centre_shown_red = shown_near(s, item_point(d, kCenterSwatch), kRed);
}

// After the palette's colour change: the fill swatch and the preview against the grab before
// the pick.
void look_at_fill(DialogRef d) {
    Check& c = *gCheck;
    c.fill = affinity.fill_color;
    c.grabbed = GrabScreen(&c.grab);
    if (!c.grabbed || !c.have_unpicked) return;
    c.preview_changed = changed_in(c.unpicked, c.grab, check_dialog_item_box(d, kSpotPreview));
    c.fill_shown_green = shown_near(c.grab, item_point(d, kFillSwatch), kGreen);
}

// Get1NamedResource searches the current resource file alone, so the presets file is made current
// for the lookup and the previous one put back afterwards. The name is built as a Pascal string:
// "Soft Pencil" gives a length byte of 11. After the release the handle is tested for null but no
// longer followed.
bool preset_saved() {
    const short file = preset_services().presets_file ? preset_services().presets_file() : -1;
    if (file == -1) return false;
    const short previous = CurResFile();
    UseResFile(file);
    Str255 name;
    name[0] = UInt8(std::strlen(kPresetName));
    std::memcpy(name + 1, kPresetName, name[0]);
    Handle h = Get1NamedResource(kSketchPresetType, name);
    UseResFile(previous);
    if (h) ReleaseResource(h);
    return h != nullptr;
}

void pick_effect(const char* name) {
    if (!check_pick_menu(gCheck->answers, "Effects", std::vector<std::string>{"Surface Control", name}))
        fail("no Effects menu in the menu bar");
}

// Starts a step and returns without judging anything. The second run's steps are handled first and
// leave early, because their numbers would match the wrong cases in the switch.
void run(canvas* doc, int step) {
    Check& c = *gCheck;
    if (c.again) {
        if (step == kAgainNew && !check_pick_menu(c.answers, "File", "New...")) fail("no File menu");
        if (step == kAgainSketch) {
            paint(doc);
            // Going back to the defaults here means that the saved sensitivity 2.5 and smoothing
            // 3.0 have to come from the preset and not from what this function set.
            sketch_settings = SketchSettings{};
            pick_effect("Sketch");
            start_dialog({[](DialogRef d) {
                              // The pop-up's answer is queued before the click that opens it.
                              gCheck->answers->PickPopUpItem({kPresetName});
                              press(d, kSketchPresets);
                          },
                          [](DialogRef d) {
                              gCheck->restored = sketch_settings;
                              gCheck->grabbed = GrabScreen(&gCheck->grab);
                              press(d, 2);
                          }});
        }
        return;
    }
    switch (step) {
        case kNew:
            if (!check_pick_menu(c.answers, "File", "New...")) fail("no File menu");
            break;
        case kPaint: paint(doc); break;
        case kSerigraphy:
            c.layers_before = layers(doc).size();
            pick_effect("Serigraphy");
            // Six actions: pick red, read it and set green, read the fill and make a layer, pick
            // blue, read it and make a layer, press OK. Every reading comes one action after the
            // input that causes it; in the same action it would see the state from before the
            // click.
            start_dialog({[](DialogRef) {
                              gCheck->have_unpicked = GrabScreen(&gCheck->unpicked);
                              click_document(0.25);
                          },
                          [](DialogRef d) {
                              look_at_pick(d, 0);
                              // A colour chosen meanwhile as in a colour palette becomes the fill.
                              if (cur_rgb_color && cur_hsv_color) {
                                  make_primary_active(true);
                                  set_color_rgb(kGreen, true);
                              }
                          },
                          [](DialogRef d) {
                              look_at_fill(d);
                              press(d, kMakeLayer);
                          },
                          [](DialogRef) { click_document(0.75); },
                          [](DialogRef d) {
                              look_at_pick(d, 1);
                              press(d, kMakeLayer);
                          },
                          [](DialogRef d) { press(d, 1); }});
            break;
        case kCancelled:
            stop_dialog_timer();
            c.layers_before = layers(doc).size();
            pick_effect("Serigraphy");
            // A drag from the left half into the right one, released there, picks the right
            // half's colour as the screen shows it.
            start_dialog({[](DialogRef) { drag_document(0.25, 0.75); },
                          [](DialogRef) {
                              gCheck->dragged_before_release = affinity.center_color;
                              release();
                          },
                          [](DialogRef d) {
                              gCheck->dragged = affinity.center_color;
                              press(d, kMakeLayer);
                          },
                          [](DialogRef d) {
                              // The count must be taken here, with the dialog still open, because
                              // Cancel removes the layer again.
                              gCheck->names.assign(1, std::to_string(layers(check_document()).size()));
                              gCheck->grabbed = GrabScreen(&gCheck->grab);
                              press(d, 2);
                          }});
            break;
        case kScript:
            stop_dialog_timer();
            c.layers_before = layers(doc).size();
            // Noted before the line is played, so that unseen can tell whether playing it changed
            // the current resource file.
            c.current_file = CurResFile();
            if (!check_play_line(c.folder,
                                 "spot_color edge 1 threshold 0.28 dist_weighting 1 hue_weighting 0 sat_weighting 0 "
                                 "lum_weighting 0 red1 16 green1 32 blue1 208 red2 255 green2 255 blue2 0"))
                fail("the spot_color line did not play");
            break;
        case kSketch:
            paint_square(doc);
            // Taken after the square is painted and before the effect is picked: this is the state
            // that undo has to bring back.
            c.before = colours(doc);
            sketch_settings = SketchSettings{};
            // Set before the dialog opens, so that these are the values Save Preset stores and the
            // second run looks for.
            sketch_settings.sensitivity = kPresetSensitivity;
            sketch_settings.smoothing = kPresetSmoothing;
            pick_effect("Sketch");
            start_dialog({[](DialogRef d) {
                              // The name dialog that Save Preset opens is answered with the name.
                              gCheck->answers->Then(TypedAnswer({{3, kPresetName}}, 1));
                              press(d, kSketchSave);
                          },
                          [](DialogRef d) {
                              gCheck->grabbed = GrabScreen(&gCheck->grab);
                              press(d, 1);
                          }});
            break;
        case kUndoScript:
        case kUndoSpot:
            c.layers_before = layers(doc).size();
            menu_update();
            if (!check_pick_menu(c.answers, "Edit", check_undo_item())) fail("no Edit menu");
            break;
        case kUndoSketch:
            stop_dialog_timer();
            menu_update();
            if (!check_pick_menu(c.answers, "Edit", check_undo_item())) fail("no Edit menu");
            break;
        default: break;
    }
}

// Judges a step once it is over and returns the text check_need has gathered. A need that is not
// met does not end the function, so code below that indexes by an expected count has to test that
// count again.
std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    auto say = [](const std::string& s) { check_say("spot sketch check: " + s); };
    if (c.again) {
        if (step == kAgainSketch) {
            stop_dialog_timer();
            char text[160];
            std::snprintf(text, sizeof text, "the preset restored sensitivity %.3f and smoothing %.3f",
                          double(c.restored.sensitivity), double(c.restored.smoothing));
            say(text);
            for (const std::string& f : c.answers->failures()) say("answer: " + f);
            need(c.dialog_seen && c.title == "Sketch", "no Sketch dialog was seen");
            need(std::fabs(c.restored.sensitivity - kPresetSensitivity) < 0.01f &&
                     std::fabs(c.restored.smoothing - kPresetSmoothing) < 0.01f,
                 "the preset did not restore its settings");
        }
    } else {
        switch (step) {
            case kSerigraphy: {
                stop_dialog_timer();
                need(c.dialog_seen && c.title == "Serigraphy", "no Serigraphy dialog was seen (\"" + c.title + "\")");
                need(c.preview_seen, "no live preview was shown");
                say("the clicks picked " + check_hex(c.picked[0]) + " and " + check_hex(c.picked[1]) +
                    "; the picked swatch " + (c.centre_shown_red ? "shows" : "does not show") +
                    " red; the palette's colour made the fill " + check_hex(c.fill) + ", the fill swatch " +
                    (c.fill_shown_green ? "shows" : "does not show") + " it, " + std::to_string(c.preview_changed) +
                    " preview pixels changed");
                need(check_near(c.picked[0], kRed, 8) && check_near(c.picked[1], kBlue, 8),
                     "the clicks did not pick the document's colours");
                need(c.centre_shown_red, "the picked swatch does not show red");
                // The fill was set by the program from kGreen and must match exactly, while the
                // picked colours may be off by 8.
                need(c.fill == kGreen && c.fill_shown_green, "the palette's colour did not become the fill");
                need(c.preview_changed > 100, "the preview did not change");
                const std::vector<cruiser*> now = layers(doc);
                need(now.size() == c.layers_before + 2, "not two layers were made");
                // The newest layers come last.
                for (size_t i = c.layers_before; i < now.size(); ++i) {
                    const std::string name = now[i]->name.StrGet(), note = now[i]->note.StrGet();
                    say("layer \"" + name + "\" noted \"" + note.substr(0, note.find('\n')) + "\"");
                    // rfind with position 0 can match at the very start only, so this asks whether
                    // the note begins with the script command.
                    need(note.rfind("spot_color edge", 0) == 0, "a layer has no settings note");
                }
                if (now.size() == c.layers_before + 2) {
                    picture* green = static_cast<picture*>(now[c.layers_before]);
                    // The first layer takes its name from the green fill chosen in the palette,
                    // not from the red that was clicked.
                    need(std::string(green->name.StrGet()) == "Green Spot 1" &&
                             std::string(now.back()->name.StrGet()) == "Blue Spot 1",
                         "the layers are not named by their colours");
                    UInt32 v = 0;
                    // The document point at an eighth of the width and half the height is turned
                    // into the layer's own coordinates by subtracting its origin. In a 600 by 400
                    // document that is (75, 200), and a layer whose origin_h is 10 is read at
                    // column 65.
                    RIP_pb_get(green->pd, short(doc->height / 2 - green->origin_v),
                               short(doc->width / 8 - green->origin_h), 1, &v);
                    say("the first layer in the red half: " + check_hex(v & 0x00FFFFFFu) + " mask " +
                        std::to_string(v >> 24));
                    // All 32 bits are compared, so the mask byte has to be 0 as well as the colour
                    // green.
                    need(v == kGreen, "the first layer does not cover the red half in green");
                }
                break;
            }
            case kCancelled: {
                stop_dialog_timer();
                const size_t now = layers(doc).size();
                say("the drag picked " + check_hex(c.dragged_before_release) +
                    " before the release, " + check_hex(c.dragged) + " after it");
                need(check_near(c.dragged, kBlue, 8),
                     "the drag did not pick the colour where it was released");
                say("the run had " + (c.names.empty() ? std::string("?") : c.names[0]) + " layers before Cancel, " +
                    std::to_string(now) + " after");
                // With the two layers of the first run in place, the text must be "3".
                need(!c.names.empty() && c.names[0] == std::to_string(c.layers_before + 1),
                     "the second run made no layer");
                need(now == c.layers_before, "Cancel did not take the layer back");
                break;
            }
            case kScript: {
                const std::vector<cruiser*> now = layers(doc);
                need(now.size() == c.layers_before + 1, "the line did not make one layer");
                // Or the next dialog's slider titles would not be found.
                need(CurResFile() == c.current_file, "the played line left another resource file current");
                if (!now.empty()) say("the script made \"" + std::string(now.back()->name.StrGet()) + "\"");
                break;
            }
            case kSketch: {
                stop_dialog_timer();
                need(c.dialog_seen && c.title == "Sketch", "no Sketch dialog was seen (\"" + c.title + "\")");
                need(c.preview_seen, "no live preview was shown");
                need(preset_saved(), "no preset \"Soft Pencil\" was saved");
                say(std::string("Sketch: the preset ") + (preset_saved() ? "was saved" : "was not saved"));
                const std::vector<UInt32> now = colours(doc);
                int grey = 0, dark = 0;
                for (UInt32 w : now) {
                    // A pixel is grey when its red and green both equal its blue. Once all pixels
                    // are grey, the low byte tested below stands for the whole brightness.
                    grey += ((w >> 16) & 0xFF) == (w & 0xFF) && ((w >> 8) & 0xFF) == (w & 0xFF);
                    dark += (w & 0xFF) < 200;
                }
                say("Sketch: " + std::to_string(grey) + " of " + std::to_string(now.size()) + " pixels grey, " +
                    std::to_string(dark) + " dark");
                need(grey == int(now.size()), "the sketch is not grey");
                need(dark > 0 && dark < int(now.size()) / 4, "the sketch draws no edge");
                break;
            }
            case kUndoScript: need(layers(doc).size() + 1 == c.layers_before, "undo did not take the layer back"); break;
            // The document was new before the first Serigraphy run, so undoing that run has to
            // leave no layer at all.
            case kUndoSpot: need(layers(doc).empty(), "undo did not take both layers back"); break;
            case kUndoSketch: need(colours(doc) == c.before, "undo did not put the picture back"); break;
            default: break;
        }
    }
    // A grab made while the dialog was open is preferred to a new one, which would show the screen
    // without it. The flag is cleared so that the next step does not write the same picture again.
    if (c.grabbed) {
        WritePixelsPNG(c.grab, png);
        c.grabbed = false;
        return out;
    }
    GrabScreenToPNG(png);
    return out;
}

void finish() {
    stop_dialog_timer();
    check_finish(*gCheck, "spot sketch");
}

const CheckSteps kSteps{"spot-sketch", kSaid, kStepCount, run, unseen, finish};
const CheckSteps kAgainSteps{"spot-sketch-again", kAgainSaid, kAgainCount, run, unseen, finish};

// No step is started or judged while an effect dialog is open. The kind of run is settled before
// the first step starts and then left alone: the first run saves the preset itself, and asking
// again later would switch it to the other table halfway through.
void at_wait(const EventRecord&) {
    if (effect_dialog()) return;
    if (!gCheck->started && gCheck->step == 0) gCheck->again = preset_saved();
    check_steps_wait(*gCheck, gCheck->again ? kAgainSteps : kSteps);
}

}  // namespace

void start_spot_sketch_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool spot_sketch_check_passed() {
    // Requires the step count of the chosen table, so a check that stopped early does not pass
    // even if nothing failed. Before the start gCheck is null and the answer is false.
    return gCheck && gCheck->passed && gCheck->step == (gCheck->again ? int(kAgainCount) : int(kStepCount));
}
