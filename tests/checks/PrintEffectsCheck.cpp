/*
 * Drives the running program through the Printable Color switch and three print effects, then
 * compares document pixels and the screen with what the separation engine predicts. at_wait hands
 * one of two step tables to the step runner; run performs a step by menu picks and injected
 * clicks, and unseen judges the result. While an effect dialog is up the steps pause, and the
 * timer callback drive works through the actions queued for it. The shared Check object carries
 * pixels, grabs and colours between steps, so they must go in enum order. A home that already
 * holds the saved preset gets the short second run.
 */
#include "tests/checks/PrintEffectsCheck.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/contents/ContentsManager.h"
#include "brushes/engine/BrushStateRec.h"
#include "commands/menus/MenuUpdate.h"
#include "document/canvas/Canvas.h"
#include "document/undo/UndoPerform.h"
#include "effects/colour/VariationSources.h"
#include "effects/frame/EffectFrame.h"
#include "effects/preview/DialogPreview.h"
#include "effects/surface/Distress.h"
#include "effects/surface/Woodcut.h"
#include "effects/tonal/PrintableColors.h"
#include "effects/tonal/Separations.h"
#include "painting-aids/presets/PresetResources.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/panels/CurrentColors.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/Events.h"
#include "platform/qd/QDPorts.h"
#include "platform/resources/Resources.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"

namespace {

// The order is part of the logic. An effect step is followed directly by its undo step, so (step -
// kUndoPrintable) / 2 gives the slot in Check::after: 6 gives 0, 8 gives 1 and 10 gives 2. A step
// put between them would break that sum.
enum {
    kNew, kPaint, kShow, kPrintableOn, kPrintableOff, kPrintable, kUndoPrintable, kDistress, kUndoDistress,
    kWoodcut, kUndoWoodcut, kReplay, kDamaged, kStepCount
};
// Indexed by the step enum, so a new step needs its sentence at the same place. A missing one
// would leave a null pointer at the end of the array.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "bands of saturated red, green, blue and white are painted",
    "the Colors section is shown",
    "a click on Printable Color Only turned it on and the current colour square shows the printable colour",
    "a second click turned Printable Color Only off",
    "Effects > Tonal Control > Printable Colors turned each band into the colour the setting predicts",
    "Edit > Undo put the picture back after Printable Colors",
    "Effects > Surface Control > Distress showed its live preview and made a black-and-white print",
    "Edit > Undo put the picture back after Distress",
    "Effects > Surface Control > Woodcut showed its live preview, saved a preset through the name dialog and cut the picture",
    "Edit > Undo put the picture back after Woodcut",
    "the recorded Printable Colors, Distress and Woodcut tokens played back gave the pixels of their runs",
    "a damaged printer settings file got its alert and the switch stayed off",
};
// Run again in the same home: the saved preset comes back.
enum { kAgainNew, kAgainWoodcut, kAgainCount };
const char* const kAgainSaid[kAgainCount] = {
    "File > New made a document",
    "after the restart the Woodcut dialog's preset pop-up restored the saved settings",
};

// The section's number and the numbers of two objects in it, as the section helpers look them up.
constexpr short kColorsSection = 1, kCurrentSquare = 5, kPrintableBox = 12;
// Left to right across the document, as 0x00RRGGBB.
constexpr UInt32 kBands[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
// Typed into the name dialog, looked up in the presets file and picked from the pop-up, so the
// three uses must share this one spelling.
const char* const kPresetName = "Deep Cuts";
// These two values go into G before the preset is saved, and the run after a restart expects them
// back.
constexpr SInt16 kPresetErosion = 7;
constexpr float kPresetHeaviness = 0.25f;

// One static object holds this for the whole run. run and the dialog actions fill it in, and
// unseen reads it once the dialog has closed.
struct Check : CheckProgress {
    CheckRecording recording;
    // before is taken once, ahead of Printable Colors. The later effects can be measured against
    // it because each one is undone before the next starts.
    std::vector<UInt32> before, after[3];  // after Printable Colors, Distress, Woodcut
    EventLoopTimerRef timer = nullptr;
    // fires counts timer calls since the last action and serves as both delay and timeout; action
    // is the index of the next entry in actions.
    int fires = 0, action = 0;
    std::vector<std::function<void(DialogRef)>> actions;
    std::vector<std::string> looked;
    bool dialog_seen = false, preview_seen = false;
    ScreenPixels grab;
    // True while grab holds a screen taken with the dialog open; unseen writes that one to the PNG
    // and clears the flag.
    bool grabbed = false;
    std::string title;
    UInt32 expected_square = 0;
    // Chosen before the first step and then left alone; it selects the step table and the branch
    // taken in run and unseen.
    bool again = false;
    woodcut_preset restored;
    int replayed = 0;
    // The Command-click in the Woodcut preview: the fill it should choose and the painting
    // colour afterwards.
    UInt32 pick_expected = 0xFFFFFFFF, pick_colour = 0xFFFFFFFF, colour_before = 0xFFFFFFFF;
    std::vector<UInt32> on_document;  // the document's pixels as OK was pressed, the dialog open
};
Check* gCheck = nullptr;

// Marks the whole check as failed but does not stop it, so the remaining steps still run and
// report.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("print effects check: " + why);
}

// Reads the picture row by row and clears the top byte of each word, so that comparisons look at
// red, green and blue alone.
std::vector<UInt32> colours(picture* p) {
    std::vector<UInt32> out(size_t(p->width) * size_t(p->height));
    for (short y = 0; y < p->height; ++y) RIP_pb_get(p->pd, y, 0, p->width, out.data() + size_t(y) * size_t(p->width));
    for (UInt32& w : out) w &= 0x00FFFFFFu;
    return out;
}

// With a width of 100, x = 24 gives 0, x = 25 gives 1 and x = 99 gives 3. The min keeps an x equal
// to the width inside the table.
int band_of(canvas* doc, int x) { return std::min(3, x * 4 / doc->width); }

// The upper half keeps the pure band colours, which the Printable Colors step samples at a quarter
// of the height. The lower half gets a second tone.
void paint(canvas* doc) {
    std::vector<UInt32> row(size_t(doc->width));
    for (short y = 0; y < doc->height; ++y) {
        for (short x = 0; x < doc->width; ++x) {
            // A gentle ramp inside each band gives the filters edges and tones to work on.
            const UInt32 base = kBands[band_of(doc, x)];
            // Or-ing the shade into white would change nothing, so white is darkened instead:
            // 0xFFFFFF becomes 0xDFDFDF, while red 0xFF0000 becomes 0xFF2020.
            const UInt32 shade = (y > doc->height / 2) ? 0x202020u : 0;
            row[size_t(x)] = base == 0xFFFFFF ? base - shade : base | shade;
        }
        RIP_pb_put(doc->pd, y, 0, doc->width, row.data());
    }
    doc->Invalidate();
}

// Gives a point at the item's middle height, with along running from 0 at its left edge to 1 at
// its right. Point takes the vertical coordinate first.
Point item_point(DialogRef d, short item, double along) {
    const Rect box = check_dialog_item_box(d, item);
    return Point{short((box.top + box.bottom) / 2), short(box.left + (box.right - box.left) * along)};
}

// Timer callback that performs the queued actions one at a time. It does nothing without a dialog
// or actions, so time spent before the dialog opens does not count towards the timeout.
void drive(EventLoopTimerRef, void*) {
    Check& c = *gCheck;
    DialogRef d = effect_dialog();
    if (!d || c.actions.empty()) return;
    // At 30 calls a second, 900 calls are about 30 seconds. The limit catches a preview that never
    // appears as well as a dialog still open after its last action. Clicking item 2, which the
    // second run also uses to leave, lets the steps go on.
    if (++c.fires > 900) {
        fail("the dialog's steps did not finish");
        c.actions.clear();
        check_click(item_point(d, 2, 0.5));
        return;
    }
    // An action waits for a visible preview and for the twelfth call since the previous one, about
    // 0.4 seconds, so that earlier injected input has time to be handled.
    if (!preview_shown() || c.fires < 12 || c.action >= int(c.actions.size())) return;
    if (!c.dialog_seen) {
        // The title is a Pascal string: its length is in byte 0 and the text starts at byte 1.
        Str255 t{0};
        GetWTitle(GetDialogWindow(d), t);
        c.title.assign(reinterpret_cast<const char*>(t + 1), t[0]);
    }
    c.dialog_seen = true;
    c.preview_seen = c.preview_seen || preview_shown();
    c.actions[size_t(c.action)](d);
    ++c.action;
    c.fires = 0;
}

// Queues the actions for the effect dialog just picked from the menu and clears what the previous
// dialog left behind, so an old title or grab cannot pass for the new one.
void start_dialog(std::vector<std::function<void(DialogRef)>> actions) {
    Check& c = *gCheck;
    c.actions = std::move(actions);
    c.action = c.fires = 0;
    c.dialog_seen = c.preview_seen = false;
    c.grabbed = false;
    c.title.clear();
    c.answers->AnswerByInput();
    // A timer that is still running is reused; a second one would double the pace of the calls
    // that drive counts.
    if (!c.timer)
        InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr, &c.timer);
}

// May be called with no timer running. Setting the pointer to null lets start_dialog install a new
// one, and with no actions left drive returns at once.
void stop_dialog_timer() {
    if (gCheck->timer) RemoveEventLoopTimer(gCheck->timer);
    gCheck->timer = nullptr;
    gCheck->actions.clear();
}

// Grabs the screen before the click, because the click may close the dialog and the picture is
// wanted with the dialog in it.
void press(DialogRef d, short item) {
    gCheck->grabbed = GrabScreen(&gCheck->grab);
    // What the document itself shows while the dialog is still open.
    if (item == 1)
        if (canvas* doc = check_document()) gCheck->on_document = colours(doc);
    // Comes last, after the grab and the document's pixels have been kept.
    check_click(item_point(d, item, 0.5));
}

// What the shipped setting predicts for a colour, through the engine as it stands now.
UInt32 predicted(UInt32 rgb) {
    bool did = false;
    if (!temp_separation_setup(printer_setting_name(), &did)) return 0xFFFFFFFF;
    UInt32 w = rgb;
    separation_printable(&w);
    temp_separation_terminate(did);
    return w;
}

// The place in the user's folder where the last step writes its damaged file and from which it
// removes it again.
std::string settings_path() { return ContentsManager::GetInstance().GetUserFolder() + "/" + ContentsManager::GetDefaultFileName(2); }

// Tells whether the presets file holds the named Woodcut preset. It serves as the Woodcut step's
// test and, before the first step, as the sign that this is a second run.
bool preset_saved() {
    const short file = preset_services().presets_file ? preset_services().presets_file() : -1;
    if (file == -1) return false;
    // Get1NamedResource searches just the current resource file, so the presets file is made
    // current for the lookup and the former one is put back straight afterwards.
    const short previous = CurResFile();
    UseResFile(file);
    Str255 name;
    // Resource names are Pascal strings, so the length, 9 for this name, goes into byte 0.
    name[0] = UInt8(std::strlen(kPresetName));
    std::memcpy(name + 1, kPresetName, name[0]);
    Handle h = Get1NamedResource(kWoodcutPresetType, name);
    UseResFile(previous);
    if (h) ReleaseResource(h);
    // The handle has been released by now; only its value is compared with null.
    return h != nullptr;
}

// The document showed the effect before OK was pressed, as OK then gave it.
void shown_before_ok(std::string& out, const char* name, const std::vector<UInt32>& now) {
    Check& c = *gCheck;
    int shown = 0, off = 0;
    for (size_t k = 0; k < now.size() && k < c.on_document.size() && k < c.before.size(); ++k) {
        shown += c.on_document[k] != c.before[k];
        off += c.on_document[k] != now[k];
    }
    char text[160];
    std::snprintf(text, sizeof text, "%s: before OK the document showed %d changed pixels, %d of them other than OK gave",
                  name, shown, off);
    check_say(std::string("print effects check: ") + text);
    // More than a quarter of the pixels must have changed and at most one in a hundred may differ
    // from the final result. For 10000 pixels that means at least 2501 changed and no more than
    // 100 different.
    check_need(out, c.on_document.size() == now.size() && shown * 4 > int(now.size()) && off * 100 <= int(now.size()),
               text);
    // Emptied so the next dialog cannot be judged by these pixels; with nothing new taken, the
    // size test above fails.
    c.on_document.clear();
}

void pick_effect(const std::vector<std::string>& path) {
    if (!check_pick_menu(gCheck->answers, "Effects", path)) fail("no Effects menu in the menu bar");
}

// The dialog item number of the slider that the Distress step drags.
constexpr short kDistressThreshold = 8;

// Performs one step and returns; the result is looked at later in unseen. Effect steps pick the
// menu item first and then queue the dialog's actions.
void run(canvas* doc, int step) {
    Check& c = *gCheck;
    // The two step enums overlap, kAgainWoodcut and kPaint both being 1, so the second run must
    // return before the main switch.
    if (c.again) {
        switch (step) {
            case kAgainNew:
                if (!check_pick_menu(c.answers, "File", "New...")) fail("no File menu");
                break;
            case kAgainWoodcut:
                paint(doc);
                pick_effect({"Surface Control", "Woodcut"});
                // The pop-up's answer is queued before the click that opens it. The next action
                // copies G while the dialog is still open and then leaves by item 2.
                start_dialog({[](DialogRef d) {
                                  gCheck->answers->PickPopUpItem({kPresetName});
                                  check_click(item_point(d, 5, 0.5));
                              },
                              [](DialogRef d) {
                                  gCheck->restored = G;
                                  press(d, 2);
                              }});
                break;
            default: break;
        }
        return;
    }
    switch (step) {
        case kNew:
            if (!check_pick_menu(c.answers, "File", "New...")) fail("no File menu");
            break;
        case kPaint:
            paint(doc);
            // Recording starts here so that the three effect runs are in it when the replay step
            // plays it.
            if (!check_start_recording(c.recording, c.folder)) fail("no recording could be started");
            break;
        case kShow: check_open_section(c.answers, kColorsSection, "Show Colors"); break;
        case kPrintableOn:
            // A saturated blue no ink set prints.
            if (cur_rgb_color && cur_hsv_color) {
                make_primary_active(true);
                set_color_rgb(0x0000FF, true);
            }
            // Worked out before the click, from the separation setup made for this one prediction,
            // so it does not depend on the switch under test.
            c.expected_square = predicted(0x0000FF);
            check_say("print effects check: the printer settings \"" + ContentsManager::GetDefaultFileName(2) + "\" in " +
                      ContentsManager::GetInstance().GetInstallFolder() + ", setting \"" +
                      std::string(reinterpret_cast<const char*>(printer_setting_name() + 1), printer_setting_name()[0]) + "\"");
            if (!check_click_section_object(kColorsSection, kPrintableBox)) fail("the Colors section has no Printable Color Only");
            break;
        case kPrintableOff:
            check_click_section_object(kColorsSection, kPrintableBox);
            break;
        case kPrintable:
            // The reference picture for all later change and undo tests.
            c.before = colours(doc);
            pick_effect({"Tonal Control", "Printable Colors..."});
            start_dialog({[](DialogRef d) { press(d, 1); }});
            break;
        case kUndoPrintable:
        case kUndoDistress:
        case kUndoWoodcut:
            stop_dialog_timer();
            // The effect's result has to be kept before Undo is picked, as the replay step
            // compares with it.
            c.after[(step - kUndoPrintable) / 2] = colours(doc);
            menu_update();
            if (!check_pick_menu(c.answers, "Edit", check_undo_item())) fail("no Edit menu");
            break;
        case kDistress:
            pick_effect({"Surface Control", "Distress"});
            // The drag goes in four moves at a constant height. From h 80 to h 35 the moves land
            // on 69, 58, 47 and 35, since the integer division cuts towards zero.
            start_dialog({[](DialogRef d) {
                              // The threshold slider dragged from its right part leftwards.
                              const Point from = item_point(d, kDistressThreshold, 0.8),
                                          to = item_point(d, kDistressThreshold, 0.35);
                              InjectMouse(kEventMouseDown, from.h, from.v);
                              for (int i = 1; i <= 4; ++i)
                                  InjectMouse(kEventMouseDragged, short(from.h + (to.h - from.h) * i / 4), from.v);
                              InjectMouse(kEventMouseUp, to.h, to.v);
                          },
                          [](DialogRef d) { press(d, 1); }});
            break;
        case kWoodcut:
            // Set before the dialog opens, so these are the settings it starts from and Save
            // Preset has known values to store.
            G.erosion_time = kPresetErosion;
            G.heaviness = kPresetHeaviness;
            G.n_colors = 4;
            G.output_color = 1;
            G.color_source = 1;
            pick_effect({"Surface Control", "Woodcut"});
            start_dialog(
                {[](DialogRef d) {
                     // A Command-click on the blue band of the preview.
                     DialogItemType kind = 0;
                     Handle h = nullptr;
                     Rect box{0, 0, 0, 0};
                     // The box is in the dialog's own coordinates. That suits preview_get_pixel,
                     // while the injected mouse needs the point turned into screen coordinates
                     // further down.
                     GetDialogItem(d, 3, &kind, &h, &box);
                     // Five eighths across is the middle of the third of four equal bands.
                     Point at{short((box.top + box.bottom) / 2),
                              short(box.left + (box.right - box.left) * 5 / 8)};
                     UInt32 pixel = 0;
                     // The expected colour comes from the pixel under the pointer and the fill
                     // nearest to it. If no pixel can be read it stays 0xFFFFFFFF, which unseen
                     // rejects.
                     if (preview_get_pixel(at, &pixel))
                         gCheck->pick_expected = global_sub_colors[nearest_fill_index(
                                                     pixel, global_sub_colors, G.n_colors)] &
                                                 0x00FFFFFFu;
                     // Kept so that unseen can tell a real pick from a painting colour that
                     // already matched.
                     gCheck->colour_before = variation_services().main_colour
                                                 ? variation_services().main_colour() & 0x00FFFFFFu
                                                 : 0xFFFFFFFF;
                     // LocalToGlobal works in the current port, so the dialog's port has to be set
                     // first.
                     SetPortDialogPort(d);
                     LocalToGlobal(&at);
                     InjectMouse(kEventMouseDown, at.h, at.v, cmdKey);
                     InjectMouse(kEventMouseUp, at.h, at.v, cmdKey);
                 },
                 [](DialogRef d) {
                     // Read one action later than the click, when the dialog has had time to
                     // handle it.
                     if (variation_services().main_colour)
                         gCheck->pick_colour = variation_services().main_colour() & 0x00FFFFFFu;
                     // The name dialog that Save Preset opens is answered with the name.
                     gCheck->answers->Then(TypedAnswer({{3, kPresetName}}, 1));
                     // The typed answer is already queued when this click on item 6 opens the name
                     // dialog.
                     check_click(item_point(d, 6, 0.5));
                 },
                 [](DialogRef d) { press(d, 1); }});
            break;
        // Plays the recorded effects onto the restored picture. The first callback lets the three
        // effect tokens through, and the second compares the result after each.
        case kReplay: {
            check_end_recording(c.recording, false);
            c.replayed = 0;
            c.looked.clear();
            check_play_recording(
                c.recording,
                [](short token) { return token == kPrintableToken || token == kDistressToken || token == kWoodcutToken; },
                [](short token, bool played) {
                    Check& k = *gCheck;
                    canvas* d = check_document();
                    // A fourth token would read past the end of after and names, so it is reported
                    // and not counted.
                    if (!played || !d || k.replayed > 2) {
                        fail("the token " + std::to_string(token) + " did not play");
                        return;
                    }
                    const bool same = colours(d) == k.after[k.replayed];
                    static const char* const names[3] = {"enforce_printables", "distress", "woodcut"};
                    k.looked.push_back(std::string(names[k.replayed]) + (same ? " gave the pixels of its run" : " gave other pixels"));
                    if (!same) k.passed = false;
                    // Takes the effect back, so the next token starts from the same picture as its
                    // original run did.
                    undo(false);
                    ++k.replayed;
                });
            if (c.replayed != 3) fail("the recording held " + std::to_string(c.replayed) + " effect tokens, not 3");
            break;
        }
        case kDamaged: {
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before the click makes the program read it.
            std::ofstream(settings_path(), std::ios::binary) << "not a resource file at all";
            // A fresh answerer makes asked() list just the questions of this step.
            c.answers = std::make_unique<DialogAnswerer>();
            c.answers->PressButton(AskKind::Alert, 1);
            check_click_section_object(kColorsSection, kPrintableBox);
            break;
        }
        default: break;
    }
}

// Judges a step after run has done it and any dialog has closed. Unmet expectations are gathered
// through check_need in the returned text, and the screen picture for the step is written to png.
std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    auto say = [](const std::string& s) { check_say("print effects check: " + s); };
    if (c.again) {
        if (step == kAgainWoodcut) {
            stop_dialog_timer();
            char text[160];
            std::snprintf(text, sizeof text, "the preset restored erosion time %d and heaviness %.3f",
                          int(c.restored.erosion_time), double(c.restored.heaviness));
            say(text);
            for (const Asked& a : c.answers->asked())
                if (a.kind == AskKind::PopUpMenu) {
                    std::string items;
                    for (const std::string& l : a.lines) items += "\"" + l + "\" ";
                    say("the preset pop-up showed " + items + "and was " + a.outcome);
                }
            for (const std::string& f : c.answers->failures()) say("answer: " + f);
            need(c.dialog_seen && c.title == "Woodcut", "no Woodcut dialog was seen");
            // Heaviness is a float, so it may be off by up to 0.001; the erosion time must match
            // exactly.
            need(c.restored.erosion_time == kPresetErosion && std::fabs(c.restored.heaviness - kPresetHeaviness) < 0.001f,
                 "the preset did not restore its settings");
        }
        if (c.grabbed) WritePixelsPNG(c.grab, png);
        else GrabScreenToPNG(png);
        c.grabbed = false;
        return out;
    }
    switch (step) {
        case kPrintableOn: {
            // Gives the program a few ticks to redraw before the screen is read.
            check_run_ticks(10);
            ScreenPixels s;
            const bool grabbed = GrabScreen(&s);
            palette_obj* o = check_section_object(kColorsSection, kCurrentSquare);
            UInt32 shown = 0xFFFFFFFF;
            if (grabbed && o) {
                const Point at = check_section_centre(kColorsSection, o->rect);
                // A square outside the grab leaves shown at 0xFFFFFFFF, which then fails the
                // comparison.
                if (at.h >= 0 && at.v >= 0 && at.h < s.width && at.v < s.height) shown = s.at(at.h, at.v);
            }
            say("Printable Color Only is " + std::string(printable_colors ? "on" : "off") + "; the square shows " +
                check_hex(shown) + ", the setting predicts " + check_hex(c.expected_square) + " for 0000FF");
            need(printable_colors, "the click did not turn Printable Color Only on");
            // If the setting left blue as it was, the later tests could not tell the printable
            // colour from the plain one.
            need(c.expected_square != 0xFFFFFFFF && c.expected_square != 0x0000FF, "the setting predicts no other colour");
            need(pBSR && (pBSR->cur_color & 0x00FFFFFFu) == c.expected_square, "the brush colour is not the printable one");
            // The brush colour has to match exactly, but the screen gets a tolerance of 6.
            need(check_near(shown, c.expected_square, 6), "the current colour square does not show the printable colour");
            if (grabbed) WritePixelsPNG(s, png);
            return out;
        }
        case kPrintableOff:
            need(!printable_colors, "the second click did not turn Printable Color Only off");
            need(!seps_going(), "the separations are still set up");
            break;
        case kPrintable: {
            stop_dialog_timer();
            need(c.dialog_seen && c.title == "Printable Colors", "no Printable Colors dialog was seen (\"" + c.title + "\")");
            const std::vector<UInt32> now = colours(doc);
            int wrong = 0;
            for (int b = 0; b < 4; ++b) {
                // Samples the middle of each band in the pure upper half: for a width of 800 these
                // are x = 100, 300, 500 and 700.
                const int x = doc->width * (2 * b + 1) / 8, y = doc->height / 4;
                const UInt32 was = c.before[size_t(y) * size_t(doc->width) + size_t(x)];
                const UInt32 is = now[size_t(y) * size_t(doc->width) + size_t(x)];
                const UInt32 want = predicted(was);
                say("Printable Colors: " + check_hex(was) + " became " + check_hex(is) + ", predicted " + check_hex(want));
                if (is != want) ++wrong;
            }
            need(wrong == 0, "a band did not become the predicted colour");
            // Would catch an effect that did nothing while the prediction happened to equal the
            // painted colours.
            need(now != c.before, "the picture did not change");
            break;
        }
        case kDistress: {
            stop_dialog_timer();
            need(c.dialog_seen && c.title == "Distress", "no Distress dialog was seen (\"" + c.title + "\")");
            need(c.preview_seen, "no live preview was shown");
            const std::vector<UInt32> now = colours(doc);
            int grey = 0;
            // A pixel counts as grey when red and green both equal blue; the comparison adds 1 or
            // 0.
            for (UInt32 w : now) grey += ((w >> 16) & 0xFF) == (w & 0xFF) && ((w >> 8) & 0xFF) == (w & 0xFF);
            say("Distress: " + std::to_string(grey) + " of " + std::to_string(now.size()) + " pixels grey");
            need(grey == int(now.size()), "the print is not black and white");
            need(now != c.before, "the picture did not change");
            shown_before_ok(out, "Distress", now);
            break;
        }
        case kWoodcut: {
            stop_dialog_timer();
            need(c.dialog_seen && c.title == "Woodcut", "no Woodcut dialog was seen (\"" + c.title + "\")");
            need(c.preview_seen, "no live preview was shown");
            need(preset_saved(), "no preset \"Deep Cuts\" was saved");
            say(std::string("Woodcut: the preset ") + (preset_saved() ? "was saved" : "was not saved"));
            char picked[160];
            std::snprintf(picked, sizeof picked,
                          "Woodcut: a Command-click in the preview made the painting colour %06X "
                          "(was %06X, the "
                          "nearest fill %06X)",
                          unsigned(c.pick_colour), unsigned(c.colour_before),
                          unsigned(c.pick_expected));
            say(picked);
            // Three things must hold: a fill was found under the pointer, the painting colour
            // became that fill, and it was another colour before.
            need(c.pick_expected != 0xFFFFFFFF && c.pick_colour == c.pick_expected &&
                     c.pick_colour != c.colour_before,
                 "the Command-click in the preview did not take the nearest fill colour");
            need(colours(doc) != c.before, "the picture did not change");
            shown_before_ok(out, "Woodcut", colours(doc));
            break;
        }
        case kUndoPrintable:
        case kUndoDistress:
        case kUndoWoodcut:
            need(colours(doc) == c.before, "undo did not put the picture back");
            break;
        case kReplay:
            for (const std::string& s : c.looked) say("played: " + s);
            need(colours(doc) == c.before, "the played tokens were not undone");
            break;
        case kDamaged: {
            std::string told;
            for (const Asked& a : c.answers->asked())
                if (a.kind == AskKind::Alert)
                    for (const std::string& l : a.lines) told += l + " ";
            say("the damaged file's alert: " + told);
            need(told.find("damaged") != std::string::npos, "no alert told of the damaged file");
            need(!printable_colors, "the switch went on over a damaged file");
            // Removed so that a later run in the same home does not start with the damaged file.
            std::remove(settings_path().c_str());
            break;
        }
        default: break;
    }
    // For dialog steps the grab made before the closing click is used, since the dialog is no
    // longer on the screen.
    if (c.grabbed) {
        WritePixelsPNG(c.grab, png);
        c.grabbed = false;
        return out;
    }
    GrabScreenToPNG(png);
    return out;
}

void finish() {
    // Needed when the run ends on a step that did not stop the timer itself.
    stop_dialog_timer();
    check_finish(*gCheck, "print effects");
}

// Both tables use the same three functions, which tell the runs apart by Check::again.
const CheckSteps kSteps{"print-effects", kSaid, kStepCount, run, unseen, finish};
const CheckSteps kAgainSteps{"print-effects-again", kAgainSaid, kAgainCount, run, unseen, finish};

void at_wait(const EventRecord&) {
    // The event loop also waits while an effect dialog is open. Returning here holds the next step
    // back until drive has finished with the dialog.
    if (effect_dialog()) return;
    // Decided once, before the first step. The full run saves the preset itself, so asking again
    // later would switch tables halfway through.
    if (!gCheck->started && gCheck->step == 0) gCheck->again = preset_saved();
    check_steps_wait(*gCheck, gCheck->again ? kAgainSteps : kSteps);
}

}  // namespace

void start_print_effects_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

bool print_effects_check_passed() {
    // The step must also have reached the end of its table, so a run that stopped early does not
    // count as passed.
    return gCheck && gCheck->passed && gCheck->step == (gCheck->again ? kAgainCount : kStepCount);
}
