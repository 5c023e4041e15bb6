/*
 * Works the Auto-Painting section and its Custom Strokes dialog through injected clicks, drags and
 * menu picks, and judges the outcome from the document's pixels, the stored settings and a grab of
 * the screen. A step passes through two functions: run does its action, and unseen returns what
 * the action should have brought about but did not. The two share the Check behind gCheck, where
 * run leaves the state from before the action for unseen to compare with. The dialog is worked
 * apart from them, by a timer calling drive, whose findings stay in gDriven until the dialog is
 * next opened. Steps build on one another's settings, so their order matters.
 */
#include "tests/checks/AutoPaintingPaletteCheck.h"
#include "tests/checks/AutoPaintingCheck.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "app/workspace/PreferenceRecords.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "document/canvas/Canvas.h"
#include "document/view/DrawPicture.h"
#include "painting-aids/autopainting/AutoPainting.h"
#include "painting-aids/underpainting/UnderpaintingMgr.h"
#include "palettes/classic/Buttons.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/ScoreCards.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/KeyCodes.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"
#include "tools/commands/CloneCommands.h"

namespace {

using autopainting::AutoPainting;

constexpr short kSection = 42;
// These are object ids within the section, handed to the section helpers together with kSection;
// they are not positions in this list.
enum : short { kStylePopup = 2, kSmartBox = 3, kStrokePopup = 5, kSpeedSlider = 14, kPlayButton = 15, kStopButton = 16,
               kColorPopup = 17, kCustomButton = 18 };
// The Custom Strokes dialog's items.
enum : short { kDialogOK = 1, kDialogCancel = 2, kDialogRandomness = 6, kDialogRandomRotation = 11, kDialogCount = 16 };

// The order carries meaning: kPlayCustom needs the lower stroke count set by kCustom, kStop needs
// the speed of 0 left by kSlow, and kPlaySmart needs the style picked by kStyle.
enum { kNew, kQuickClone, kShow, kPlay, kCustom, kPlayCustom, kCancelCustom, kSlow, kStop, kStyle, kPlaySmart, kColor,
       kStepCount };
// Indexed by the step enum, so the lines must keep its order. A line too many fails to compile,
// but a missing one leaves a null pointer at the end.
const char* const kSaid[kStepCount] = {
    "File > New made a document with a photograph",
    "File > Quick Clone made a new document with the photograph as its clone source",
    "the Auto-Painting section showed in the screen window with its style and stroke pop-ups",
    "a click on Play painted the document in random strokes of the source's colours",
    "Custom Strokes... showed its dialog, whose Strokes slider dragged to its left end and Random Rotation box "
    "clicked were kept by OK",
    "a click on Play painted the custom strokes' fewer strokes",
    "Custom Strokes... again with its Randomness slider dragged and Cancel left the settings",
    "the Speed slider dragged to its left end slowed the painting",
    "a click on Stop ended a slow run after its stroke",
    "the style \"Smart Detail\" chosen from the Style pop-up switched to smart strokes",
    "a click on Play painted smart strokes along the source's edges",
    "the colour scheme \"Sepia Tone\" chosen from the Color pop-up became the underpainting's",
};

constexpr short kWidth = 240, kHeight = 160;

struct Check : CheckProgress {
    // The photograph's document, remembered before Quick Clone so that unseen can tell the new
    // document from it.
    canvas* source = nullptr;
    // The pixels as they were when the current step began; run takes them afresh for each step, so
    // a changed fraction covers that step alone.
    std::vector<UInt32> before;
    float strokes_before = 0;  // the random strokes of a run before the dialog
    // The settings when the dialog was last opened, against which both OK and Cancel are judged.
    autopainting::AutoPaintingSettings kept;
};

// The Custom Strokes dialog worked by injected input, one action a few timer fires apart.
struct Driven {
    // Chooses between the two passes: true changes the Strokes slider and the rotation box and
    // clicks OK, false drags Randomness and clicks Cancel.
    bool toOK = true;
    // phase counts the actions done and ends at 3; fires counts timer calls since the last action.
    int phase = 0, fires = 0;
    EventLoopTimerRef timer = nullptr;
    std::string title, texts;
    size_t slider_colours = 0;
};
Driven gDriven;
Check* gCheck = nullptr;

AutoPainting& ap() { return AutoPainting::instance(); }

void fail(const std::string& why) { check_fail(*gCheck, "auto-painting palette", why); }

void click_object(short id) {
    if (!check_click_section_object(kSection, id)) fail("no object " + std::to_string(id) + " in the Auto-Painting section");
}

// Clearing the pointer lets finish call this again after drive already has, and tells dialog_busy
// that the driving is over.
void stop_driving() {
    if (gDriven.timer) RemoveEventLoopTimer(gDriven.timer);
    gDriven.timer = nullptr;
}

// A Point holds v before h, and halves are cut off: a box from top 10 to bottom 25 gives v 17.
Point middle(const Rect& r) { return Point{short((r.top + r.bottom) / 2), short((r.left + r.right) / 2)}; }

// Called by the timer every 2/60 of a second. While a window other than a dialog is in front it
// returns without counting, so the first wait begins once a dialog is up.
void drive(EventLoopTimerRef, void*) {
    Driven& c = gDriven;
    WindowRef w = FrontWindow();
    DialogRef d = w ? GetDialogFromWindow(w) : nullptr;
    if (!d) return;
    if (++c.fires > 600) {
        check_say("auto-painting palette check: the Custom Strokes dialog did not go on");
        check_key(kVK_Escape, 0x1B);
        stop_driving();
        return;
    }
    // Six calls, about 0.2 seconds, pass before an action, which gives the dialog time to draw and
    // to take in the input of the action before.
    if (c.fires < 6) return;
    c.fires = 0;
    switch (c.phase) {
        case 0: {
            // A Str255 keeps its length in byte 0 and its characters from byte 1 on.
            Str255 title;
            GetWTitle(w, title);
            c.title = std::string(reinterpret_cast<const char*>(title + 1), title[0]);
            c.texts = check_shown_texts(d);
            GrabScreenToPNG(gCheck->folder + (c.toOK ? "/custom-strokes.png" : "/custom-strokes-cancel.png"));
            // The sliders are drawn in their user items: the Strokes slider's box holds more
            // than one colour on the screen.
            ScreenPixels screen;
            std::set<UInt32> colours;
            // Despite its name kDialogCount is no number of items: it is item 16, the slider for
            // the count of strokes.
            const Rect r = check_dialog_item_box(d, kDialogCount);
            if (GrabScreen(&screen))
                for (short v = r.top; v < r.bottom; ++v)
                    for (short h = r.left; h < r.right; ++h)
                        if (h >= 0 && v >= 0 && h < screen.width && v < screen.height) colours.insert(screen.at(h, v));
            c.slider_colours = colours.size();
            // The drag starts in the middle of the slider's box and ends 60 pixels beyond its
            // side, so that the value reaches its limit instead of stopping just short.
            const Rect s = check_dialog_item_box(d, c.toOK ? kDialogCount : kDialogRandomness);
            const Point from = middle(s);
            check_drag(from, Point{from.v, short(c.toOK ? s.left - 60 : s.right + 60)});
            break;
        }
        // The Cancel pass has nothing to click here but still spends the phase, so both passes end
        // with the same count.
        case 1:
            if (c.toOK) check_click(middle(check_dialog_item_box(d, kDialogRandomRotation)));
            break;
        case 2:
            GrabScreenToPNG(gCheck->folder + (c.toOK ? "/custom-strokes-set.png" : "/custom-strokes-cancel-set.png"));
            check_click(middle(check_dialog_item_box(d, c.toOK ? kDialogOK : kDialogCancel)));
            // The timer is removed here, yet the increment below still runs and brings phase to
            // the 3 that unseen asks for.
            stop_driving();
            break;
        default: return;
    }
    ++c.phase;
}

void open_custom_strokes(bool toOK) {
    Check& c = *gCheck;
    // The old findings are dropped before the timer is installed, because the reset also clears
    // the timer field that the install fills.
    gDriven = Driven{};
    gDriven.toOK = toOK;
    c.kept = ap().settings();
    c.answers = std::make_unique<DialogAnswerer>();
    c.answers->AnswerByInput();
    // The timer has to be running before the click below, since nothing else here works the dialog
    // once it is up.
    InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr, &gDriven.timer);
    click_object(kCustomButton);
}

void run(canvas* doc, int step) {
    Check& c = *gCheck;
    c.before = check_photo_pixels(doc);
    switch (step) {
        case kNew:
            check_offer_new_size(kWidth, kHeight);
            check_pick(c, "auto-painting palette", "File", "New...");
            break;
        case kQuickClone:
            c.source = doc;
            check_paint_photo(doc);
            // The preference is set here so that the result does not hang on whatever value was
            // stored before.
            prefs.quick_clone = Vexlo::Lumivar::Tools::kQuickCloneClearImage;
            check_pick(c, "auto-painting palette", "File", "Quick Clone");
            break;
        case kShow: check_open_section(c.answers, kSection, "Show Auto-Painting"); break;
        case kPlay:
        case kPlaySmart: click_object(kPlayButton); break;
        case kCustom:
            // Read before the dialog lowers the count; kPlayCustom compares the later count with
            // it.
            c.strokes_before = ap().NumberOfRandomStrokes();
            open_custom_strokes(true);
            break;
        case kPlayCustom: click_object(kPlayButton); break;
        case kCancelCustom: open_custom_strokes(false); break;
        case kSlow: check_drag_thumb(kSection, kSpeedSlider, -200); break;
        case kStop:
            // The click on Stop waits in the queue while the run paints its first stroke.
            click_object(kPlayButton);
            click_object(kStopButton);
            break;
        case kStyle:
            if (!check_pick_section_popup(c.answers, kSection, kStylePopup, "Smart Detail")) fail("no Style pop-up");
            break;
        case kColor:
            if (!check_pick_section_popup(c.answers, kSection, kColorPopup, "Sepia Tone")) fail("no Color pop-up");
            break;
        default: break;
    }
}

// Builds up a text of unmet expectations. The wording given to need names what was expected, so it
// reads as the thing that is missing.
std::string unseen(canvas* doc, int step, const std::string& png) {
    Check& c = *gCheck;
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    need(grabbed, "no screen grab");
    if (c.answers)
        for (const std::string& f : c.answers->failures()) need(false, f);
    const autopainting::AutoPaintingSettings& s = ap().settings();
    const std::vector<UInt32> now = check_photo_pixels(doc);
    const double changed = check_changed_fraction(c.before, now);
    switch (step) {
        case kQuickClone: need(doc && doc != c.source && glbLumivar.clone_source, "a new document with a clone source"); break;
        case kShow: {
            score_card_object* card = CScoreCardMgr::GetAt(kSection);
            need(card && score_card_visible(card) && !card->closed, "the Auto-Painting section open");
            const std::vector<std::string> styles = check_section_popup_items(kSection, kStylePopup),
                                           strokes = check_section_popup_items(kSection, kStrokePopup);
            check_say("  the Style pop-up lists " + std::to_string(styles.size()) + " styles, the Stroke pop-up " +
                      std::to_string(strokes.size()) + " shapes");
            need(std::find(styles.begin(), styles.end(), "Smart Detail") != styles.end(), "the shipped styles listed");
            // Without stored strokes the pop-up names the built-in shape that a run paints.
            need(!strokes.empty() && !strokes.front().empty(), "a stroke shape named in the Stroke pop-up");
            // The section is drawn in the grab: its Play button's box holds more than one colour.
            palette_obj* play = check_section_object(kSection, kPlayButton);
            // Gathers the distinct colours inside the button's box. Without a grab or without the
            // button the set stays empty, which fails the test below just as a single flat colour
            // does.
            std::set<UInt32> colours;
            if (grabbed && play) {
                const Rect r = play->rect;
                for (short v = r.top; v < r.bottom; ++v)
                    for (short h = r.left; h < r.right; ++h) {
                        // The object's rectangle is in the section's own coordinates and must be
                        // turned into screen coordinates before the grab is read.
                        const Point p = check_section_point(kSection, h, v);
                        if (p.h >= 0 && p.v >= 0 && p.h < screen.width && p.v < screen.height) colours.insert(screen.at(p.h, p.v));
                    }
            }
            need(colours.size() > 1, "the Play button drawn on the screen");
            break;
        }
        case kPlay:
            check_say("  " + std::to_string(int(changed * 100)) + " % of the pixels painted");
            // For a document of 240 by 160, 38,400 pixels, this asks for more than 23,040 changed
            // ones.
            need(changed > 0.6, "most of the document painted");
            need(!ap().isPlaying(), "the run ended");
            break;
        case kCustom:
        case kCancelCustom: {
            // The findings of drive outlast its timer and the dialog, so they can be read here
            // after both are gone.
            const Driven& d = gDriven;
            check_say("  the dialog \"" + d.title + "\" showed: " + d.texts);
            need(d.phase == 3, "the dialog worked to its end");
            need(d.title == "Custom Strokes", "the dialog's title");
            for (const char* t : {"OK", "Cancel", "Stroke:", "Randomness:", "Random Pressure", "Random Length",
                                  "Random Rotation", "Brush Size:", "Strokes:"})
                need(d.texts.find(t) != std::string::npos, std::string("\"") + t + "\" in the dialog");
            need(d.slider_colours > 1, "the Strokes slider drawn in the dialog");
            check_say("  randomness " + std::to_string(s.randomness) + ", number of strokes " +
                      std::to_string(s.number_of_strokes) + ", random rotation " + (s.random_rotation ? "on" : "off") +
                      (ap().IsCustomAPStyle() ? ", the custom style" : ""));
            if (step == kCustom) {
                // The slider's left end must give exactly 655, so a drag that stopped short of it
                // fails.
                need(s.number_of_strokes == 655, "the fewest strokes kept by OK");
                // The click toggles the box, so the test is for a difference from the earlier
                // value and works whichever way the box was set.
                need(s.random_rotation != c.kept.random_rotation, "the Random Rotation box's change kept by OK");
                need(ap().IsCustomAPStyle(), "the custom style made from the change");
            } else {
                // kept was taken again when the dialog was opened the second time, so Cancel must
                // leave the custom values made by the OK pass, not those from the start of the
                // check.
                need(s.randomness == c.kept.randomness && s.number_of_strokes == c.kept.number_of_strokes &&
                         s.random_rotation == c.kept.random_rotation,
                     "the settings left as they were by Cancel");
            }
            break;
        }
        case kPlayCustom: {
            const float strokes = ap().NumberOfRandomStrokes();
            check_say("  " + std::to_string(int(strokes)) + " strokes a run now, " + std::to_string(int(c.strokes_before)) +
                      " before; " + std::to_string(int(changed * 100)) + " % of the pixels painted");
            // The count must drop below a quarter: from 4,000 strokes, for example, to fewer than
            // 1,000.
            need(strokes < c.strokes_before / 4, "fewer strokes a run");
            // The lower bound shows that the run painted at all, the upper one that the smaller
            // count had its effect.
            need(changed > 0 && changed < 0.5, "fewer pixels painted by the run");
            need(!ap().isPlaying(), "the run ended");
            break;
        }
        case kSlow:
            check_say("  the speed is " + std::to_string(s.speed));
            need(s.speed == 0, "the slowest speed");
            break;
        case kStop:
            check_say("  " + std::to_string(changed * 100) + " % of the pixels painted before Stop ended it");
            // Some change proves that the run began before Stop took hold; staying under a tenth,
            // 3,840 of 38,400 pixels, proves that it did not go on.
            need(changed > 0 && changed < 0.1, "one stroke, then the run stopped");
            need(!ap().isPlaying(), "the run ended");
            break;
        case kStyle: {
            // The pop-up's value counts from 1, so value 1 stands for items[0]. A value of 0 or
            // one past the list fails the range test before it is used as an index.
            const autopainting::StylePopup* popup = ap().style_popup();
            const bool chosen = popup && popup->value >= 1 && size_t(popup->value) <= popup->items.size() &&
                                popup->items[size_t(popup->value - 1)] == "Smart Detail";
            // The cast gives null when the object is absent or of another kind, which the test of
            // box below reports as a failure.
            auto* box = dynamic_cast<check_box_object*>(check_section_object(kSection, kSmartBox));
            need(chosen, "\"Smart Detail\" chosen");
            need(s.smart_strokes_on && !s.random_strokes_on, "smart strokes on");
            need(box && box->GetBool(), "the Smart Stroke Painting box checked");
            break;
        }
        case kPlaySmart:
            check_say("  smart strokes: " + std::to_string(int(changed * 100)) + " % of the pixels painted");
            // More than 11,520 of 38,400 pixels, half the share asked of the random strokes.
            need(changed > 0.3, "most of the document painted");
            break;
        case kColor: {
            // The styles come first, then the schemes without "None": Sepia Tone is scheme 2.
            const std::vector<std::string> items = check_section_popup_items(kSection, kColorPopup);
            // Read from the underpainting's manager and not from the pop-up, so the pick must have
            // reached the setting itself.
            const int scheme = underpainting::CUnderpaintingMgr::Instance().colour_scheme;
            check_say("  the Color pop-up lists " + std::to_string(items.size()) + " items; the colour scheme is " +
                      std::to_string(scheme));
            // The size is tested first, which also keeps back() from being called on an empty
            // list.
            need(items.size() >= 8 && items.back() == "Warm Evening", "the underpainting's styles and schemes listed");
            need(scheme == 2, "the chosen colour scheme");
            break;
        }
        default: break;
    }
    return out;
}

// Stops the timer first, so that drive cannot fire after a check that ended in the middle of the
// dialog.
void finish() {
    stop_driving();
    check_finish(*gCheck, "auto-painting palette");
}

// The Custom Strokes dialog is judged once it has been worked and has gone.
bool dialog_busy() {
    // A live timer counts as busy even before the dialog appears, which covers the gap between the
    // click on the button and the window.
    if (gDriven.timer) return true;
    WindowRef w = FrontWindow();
    if (!w || !GetDialogFromWindow(w)) return false;
    Str255 title;
    GetWTitle(w, title);
    // After the last click the dialog may still be in front for a while, so the wait goes on by
    // title. Another dialog does not hold the step back.
    return std::string(reinterpret_cast<const char*>(title + 1), title[0]) == "Custom Strokes";
}

const CheckSteps kSteps{"auto-painting-palette", kSaid, kStepCount, run, unseen, finish, -1, dialog_busy};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

// The Check is static because gCheck, the timer's callback and the passed query use it after this
// function has returned.
void start_auto_painting_palette_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check.folder = folder;
    check_begin(check, folder, at_wait);
}

// False before the start and while steps remain: the step counter must have reached the end as
// well as passed being set.
bool auto_painting_palette_check_passed() {
    return gCheck && gCheck->passed && gCheck->step == int(kStepCount);
}
