/*
 * Works the controls of the brush and text palette sections in a series of steps, and compares
 * what the controls show with the brush and text settings behind them. From the main loop's waits,
 * at_wait hands the shared Check and the step table to check_steps_wait. For a step, run does the
 * action and unseen grabs the screen and returns what is wrong, an empty string when nothing is.
 * Steps lean on each other: run leaves earlier values in gCheck for unseen to compare, and a
 * redraw step needs the pixels kept by the scroll before it. The start function has to come first,
 * since it sets gCheck.
 */
#include "tests/checks/BrushSectionControlsCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "brushes/library/CurrentBrush.h"
#include "editing/text/TextSettings.h"
#include "palettes/classic/Buttons.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteToolTips.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/Sliders.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Menus.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"

namespace {

// A step's value is also its place in kSaid, so a new step needs its sentence at the same
// position. The two Redrawn steps have to follow kMinFeature and kArrow directly, because they
// compare against the pixels those steps kept, and there is one such store for both.
enum {
    kNew,
    kSize,
    kMinSize,
    kSpacing,
    kDamping,
    kVariability,
    kVariabilityType,
    kText,
    kDirectional,
    kJustify,
    kGeneral,
    kWetMethod,
    kLongVariety,
    kCloning,
    kRandomSource,
    kLiquidInk,
    kMinFeature,
    kMinFeatureRedrawn,
    kHose,
    kGrid,
    kOils,
    kOilTip,
    kArrow,
    kArrowRedrawn,
    kStepCount
};
// Neighbouring literals join into one sentence, as in the "in RGB" entry. A comma lost between two
// entries would therefore merge them and shift the later sentences by one step, leaving a null
// pointer at the end without a compile error.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "the Size section shows its Min Size and Size Step sliders",
    "a drag of the Min Size slider's thumb set the brush's smallest size, its readout following",
    "the Spacing section shows its Damping and In-betweens sliders",
    "a drag of the Damping slider's thumb set the brush's damping, its readout following",
    "the Color Variability section shows its type pop-up over its three sliders",
    "\"in RGB\" from the type pop-up made the brush vary in red, green and blue, the sliders "
    "retitled",
    "the Text section shows the text tool's controls",
    "a click on Directional Blur turned the text's directional blur on",
    "\"Centered\" from the Justify pop-up centres the text",
    "the General section shows the Boost slider, greyed unless the brush's dab is computed",
    "\"Digital Wet\" from the Method pop-up lists the digital wet varieties",
    "\"Digital Wet Diffuse Buildup\" from the Variety pop-up shows whole, as every method's "
    "varieties, every dab type and every method would, and the pop-ups' titles",
    "the Cloning section shows a cloner's Random Clone Source switch and randomness sliders",
    "a click on Random Clone Source made the brush take its source from random places",
    "the Liquid Ink section is shown and open",
    "the Liquid Ink section shows its Min Feature slider",
    "the palette scrolled to reveal it shows what a redraw of it shows",
    "the Image Hose section is shown and open",
    "the Image Hose section shows its Use Brush Grid switch",
    "the Studio Oils section is shown and open",
    "the Studio Oils section shows its tip pop-up",
    "a click on the palette's scroll arrow scrolled it by 10 pixels",
    "the palette scrolled by its arrow shows what a redraw of it shows",
};

// Indexes by which check_section finds a section, unlike the object numbers below, which count
// within one section.
constexpr short kSizeSection = 12, kSpacingSection = 13, kVariabilitySection = 10,
                kTextSection = 35, kGeneralSection = 24, kCloningSection = 22,
                kLiquidInkSection = 27, kHoseSection = 28, kOilsSection = 39;
constexpr short kMinSizeObject = 7, kSizeStepObject = 8, kDampingObject = 5, kInBetweensObject = 6;
// An object number means something only together with its section: 2 is the first variability
// slider, the Text section's font pop-up and the General section's Dab Type pop-up.
constexpr short kTypeObject = 5, kHueObject = 2, kFontObject = 2, kDirectionalObject = 9,
                kDirectionObject = 10, kJustifyObject = 11, kBoostObject = 17,
                kRandomSourceObject = 8, kDabTypeObject = 2, kMethodObject = 3, kVarietyObject = 7, kLocationObject = 6,
                kOftenObject = 7, kMinFeatureObject = 17, kGridObject = 14, kOilTipObject = 11;
// One bit of the brush's behavior_flags, tested by mask so that the other flags in the word do not
// matter.
constexpr UInt32 kRandomCloneLookup = 0x10;
// The method categories' variety menus, one a category; the pop-up draws its choice from 6 px in
// to 22 px short of its box's right, clear of the arrow.
constexpr short kFirstVarietyMenu = 2150, kVarietyMenus = 10, kPopupTextMargins = 28;

// Carries values from a step's run to its unseen, and from a scroll step to the redraw step after
// it. The progress itself (step, passed, answers) is in CheckProgress.
struct Check : CheckProgress {
    // The setting as it was before the action: a slider's field as it is, a switch as 1 or 0,
    // which unseen reads back with "!= 0".
    float before = 0;
    std::string readout;
    // What the grab showed of a palette just scrolled, and where.
    std::vector<UInt32> scrolled;
    // Global coordinates of the kept pixels, compared later so that a moved palette is not
    // mistaken for a badly scrolled one.
    Rect scrolledAt{0, 0, 0, 0};
    short offset = 0;
};
Check* gCheck = nullptr;

// Three decimals, so that a field of 0.25 is reported as 0.250; snprintf cuts a longer text to the
// buffer.
std::string num(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.3f", v);
    return b;
}

// A slider that is not there gives an empty text, so the comparisons in unseen fail with a message
// instead of following a null pointer.
std::string readout(short section, short id) {
    slider_object* s = check_section_slider(section, id);
    return s ? s->readout(false) : "";
}

// The title is a Pascal string: its first byte is the length and the characters start at the
// second. A slider without a legacy part has no title to read and gives an empty one.
std::string title(short section, short id) {
    slider_object* s = check_section_slider(section, id);
    if (!s || !s->legacy) return "";
    return std::string(reinterpret_cast<const char*>(s->legacy->title + 1), s->legacy->title[0]);
}

// What the section's pop-up shows.
std::string shown_item(short section, short id) {
    // The buffer starts as zeros, so a missing object, or one without a string, leaves the length
    // byte at 0 and yields an empty text.
    palette_obj* o = check_section_object(section, id);
    unsigned char text[256] = {0};
    if (o && o->HasString()) o->GetString(text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

// A missing slider reads the same as a greyed one. Where that matters, as for Boost, the title is
// tested as well, since a missing slider has an empty title.
bool enabled(short section, short id) {
    slider_object* s = check_section_slider(section, id);
    return s && !s->disabled;
}

// A section lower in a long palette: its header scrolled into view first, then shown and opened.
void open_revealed(short index, const char* item) {
    // The header is brought into view before check_open_section. If the section is not found, the
    // scroll is left out and the opening is still tried, and unseen then tells whether the section
    // is shown.
    if (score_card_object* s = check_section(index)) check_reveal(index, s->rect);
    check_open_section(gCheck->answers, index, item);
}

void reveal(short index, short id) {
    // Does nothing when the object does not exist; the step's test of the title or of the object
    // in unseen reports that.
    if (palette_obj* o = check_section_object(index, id)) check_reveal(index, o->rect);
}

// Sections can share a palette window, so scrolling and redrawing go through the section's owner
// and concern the whole palette, not the one section.
palette* owner_of(short index) {
    score_card_object* s = check_section(index);
    return s ? s->owner : nullptr;
}

// The palette's content as the grab shows it (global), row by row.
std::vector<UInt32> shown_content(const ScreenPixels& screen, const Rect& at) {
    std::vector<UInt32> out;
    // The bounds are clipped to the screen, so a palette hanging off an edge yields just its
    // visible part. With left at -20 and right at 180, a row gives 180 pixels. The top byte of
    // each pixel is masked off, leaving the colour to compare.
    for (int v = std::max<int>(at.top, 0); v < std::min<int>(at.bottom, screen.height); ++v)
        for (int h = std::max<int>(at.left, 0); h < std::min<int>(at.right, screen.width); ++h)
            out.push_back(screen.at(h, v) & 0xFFFFFFu);
    return out;
}

Rect content_of(palette* p) {
    // Stays empty without a palette or window, and shown_content then returns no pixels, which
    // compare_redrawn reports as a palette that is not shown.
    Rect r{0, 0, 0, 0};
    if (p && p->window) GetWindowBounds(p->window, kWindowContentRgn, &r);
    return r;
}

// Keeps what the grab shows of the section's palette, for the redraw that follows.
void keep_scrolled(const ScreenPixels& screen, short index) {
    // Both the place and the pixels are kept, because the pixels can be compared one by one only
    // while the palette stays at the same bounds.
    gCheck->scrolledAt = content_of(owner_of(index));
    gCheck->scrolled = shown_content(screen, gCheck->scrolledAt);
}

// The whole palette drawn again through its window's update.
void redraw(short index) {
    palette* p = owner_of(index);
    if (!p || !p->window) return;
    Rect all;
    // Port bounds are local to the window, as InvalWindowRect wants them, whereas content_of gives
    // global ones for reading the screen. The drawing itself comes later with the update event, so
    // the result is looked at in unseen and not here.
    GetWindowPortBounds(p->window, &all);
    InvalWindowRect(p->window, &all);
}

// The grab of the palette redrawn against the one kept just after its scroll.
void compare_redrawn(std::string& out, const ScreenPixels& screen, short index) {
    const Rect at = content_of(owner_of(index));
    const std::vector<UInt32> now = shown_content(screen, at);
    size_t differ = 0;
    int first = -1;
    // The same clipping as in shown_content, so that an index into the pixels can be turned into a
    // row.
    const int width =
        std::max(0, std::min<int>(at.right, screen.width) - std::max<int>(at.left, 0));
    // Runs over the length both grabs share, so a changed size cannot read past either one; the
    // last test below reports the size itself.
    for (size_t i = 0; i < std::min(now.size(), gCheck->scrolled.size()); ++i)
        if (now[i] != gCheck->scrolled[i]) {
            // Rows count from the first one visible on the screen. With a width of 190, a first
            // difference at index 400 is in row 400 / 190 = 2.
            if (first < 0 && width > 0) first = int(i / size_t(width));
            ++differ;
        }
    check_say("after the scroll the palette showed " + std::to_string(differ) +
              " pixels other than its redraw" +
              (first >= 0 ? ", the first in row " + std::to_string(first) : ""));
    // An empty grab has to fail here: two empty grabs would have equal sizes and no differing
    // pixel, and would pass the test below.
    check_need(out, std::memcmp(&at, &gCheck->scrolledAt, sizeof at) == 0 && !now.empty(),
               "the palette moved or is not shown");
    check_need(out, now.size() == gCheck->scrolled.size() && differ == 0,
               "the scrolled palette left pixels its redraw does not show");
}

// What a General pop-up would cut: its title where it has one, and every item of its menus (the
// Variety pop-up takes each method category's menu in turn), with the widths and the room.
std::string cut_in(short id, const char* what, std::vector<MenuRef> menus) {
    // The cast fails both for a missing object and for one that is not a pop-up, and either way
    // the returned text makes the step fail.
    auto* p = dynamic_cast<popup_object*>(check_section_object(kGeneralSection, id));
    if (!p) return std::string("no ") + what + " pop-up";
    // The room for an item's text: a box 150 px wide leaves 150 - 28 = 122 px, so a text measuring
    // 123 px is reported as cut.
    const int room = p->record.item_rect.right - p->record.item_rect.left - kPopupTextMargins;
    std::string out;
    // Appends one text with the width it needs and the room it has, after a comma from the second
    // on. The text comes as a Pascal string, like the names and menu items passed in.
    auto add = [&](const unsigned char* t, int w, int r) {
        out += std::string(out.empty() ? "" : ", ") + "\"" +
               std::string(reinterpret_cast<const char*>(t + 1), t[0]) + "\" needs " +
               std::to_string(w) + " px of " + std::to_string(r);
    };
    if (p->has_title) {
        // The title has its own rectangle and is measured against the whole of it, without the
        // margins taken off for the items.
        const int title_room = p->record.title_rect.right - p->record.title_rect.left;
        if (label_width(p->name) > title_room) add(p->name, label_width(p->name), title_room);
    }
    // An empty list stands for the menu the pop-up has now, which is what the Dab Type and Method
    // pop-ups are measured with.
    if (menus.empty()) menus.push_back(p->record.menu);
    for (MenuRef menu : menus) {
        // palette_menu's result goes into the list untested, so a null entry is passed over here.
        if (!menu) continue;
        // Menu items count from 1, so the last one is CountMenuItems itself and the comparison has
        // to include it.
        for (MenuItemIndex i = 1; i <= CountMenuItems(menu); ++i) {
            Str255 t = {0};
            GetMenuItemText(menu, i, t);
            if (label_width(t) > room) add(t, label_width(t), room);
        }
    }
    return out.empty() ? out : std::string("the ") + what + " pop-up cuts " + out;
}

// The General section's Dab Type, Method and Variety pop-ups, whatever they show.
std::string cut_general_popups() {
    // Takes the menus 2150 to 2159. The pop-up's own menu would cover the varieties of the current
    // method and miss the other categories.
    std::vector<MenuRef> varieties;
    for (short m = kFirstVarietyMenu; m < kFirstVarietyMenu + kVarietyMenus; ++m)
        varieties.push_back(palette_menu(m));
    std::string out;
    // An empty result means that nothing is cut, so the pop-ups with findings are the ones joined,
    // separated by semicolons.
    for (const std::string& c : {cut_in(kDabTypeObject, "Dab Type", {}), cut_in(kMethodObject, "Method", {}),
                                 cut_in(kVarietyObject, "Variety", varieties)})
        if (!c.empty()) out += (out.empty() ? "" : "; ") + c;
    return out;
}

// Starts a step's action without judging it. What must be compared with an earlier state is stored
// in gCheck before the click or drag, since afterwards the old value is gone.
void run(canvas*, int step) {
    switch (step) {
        case kNew:
            check_pick_menu(gCheck->answers, "File", "New...");
            break;
        case kSize:
            check_open_section(gCheck->answers, kSizeSection, "Show Size");
            break;
        case kMinSize:
            gCheck->before = bdef.min_radius_fraction;
            gCheck->readout = readout(kSizeSection, kMinSizeObject);
            // The thumb is dragged away from the nearer end so that it has room to move: from 0.8
            // the offset is -40, from 0.2 it is 40. unseen takes the size of the change and not
            // its direction, so either serves.
            check_drag_thumb(kSizeSection, kMinSizeObject, gCheck->before > 0.5f ? -40 : 40);
            break;
        case kSpacing:
            check_open_section(gCheck->answers, kSpacingSection, "Show Spacing");
            break;
        case kDamping:
            gCheck->before = bdef.damping;
            gCheck->readout = readout(kSpacingSection, kDampingObject);
            check_drag_thumb(kSpacingSection, kDampingObject, gCheck->before > 0.5f ? -40 : 40);
            break;
        case kVariability:
            check_open_section(gCheck->answers, kVariabilitySection, "Show Color Variability");
            break;
        case kVariabilityType:
            check_pick_section_popup(gCheck->answers, kVariabilitySection, kTypeObject, "in RGB");
            break;
        case kText:
            check_open_section(gCheck->answers, kTextSection, "Show Text");
            break;
        case kDirectional:
            // The switch may begin in either state, so the state is stored and unseen asks for the
            // opposite one.
            gCheck->before = text_settings.directional_blur ? 1.0f : 0.0f;
            check_click_section_object(kTextSection, kDirectionalObject);
            break;
        case kJustify:
            check_pick_section_popup(gCheck->answers, kTextSection, kJustifyObject, "Centered");
            break;
        case kGeneral:
            check_open_section(gCheck->answers, kGeneralSection, "Show General");
            break;
        case kWetMethod:
            // Comes before the variety step: "Digital Wet Diffuse Buildup" is among the varieties
            // the pop-up lists for this method.
            check_pick_section_popup(gCheck->answers, kGeneralSection, kMethodObject,
                                     "Digital Wet");
            break;
        case kLongVariety:
            check_pick_section_popup(gCheck->answers, kGeneralSection, kVarietyObject,
                                     "Digital Wet Diffuse Buildup");
            break;
        case kCloning:
            // A cloner, for which the Cloning section's controls are enabled.
            check_choose(*gCheck, "brush section controls", "Cloners", "Clone Opacity");
            check_open_section(gCheck->answers, kCloningSection, "Show Cloning");
            break;
        case kLiquidInk:
            open_revealed(kLiquidInkSection, "Show Liquid Ink");
            break;
        case kHose:
            open_revealed(kHoseSection, "Show Image Hose");
            break;
        case kOils:
            open_revealed(kOilsSection, "Show Studio Oils");
            break;
        // The palette scrolls the control into view; its grab waits for the redraw.
        case kMinFeature:
            reveal(kLiquidInkSection, kMinFeatureObject);
            break;
        case kMinFeatureRedrawn:
            redraw(kLiquidInkSection);
            break;
        case kGrid:
            reveal(kHoseSection, kGridObject);
            break;
        case kOilTip:
            reveal(kOilsSection, kOilTipObject);
            break;
        case kArrow:
            // Up by one step, unless the palette is at its top.
            if (palette* p = owner_of(kOilsSection))
                if (scroll_bar_object* bar = score_card_get_main_scroll_bar(p)) {
                    // Stored before the click, as it is needed twice: here to choose the arrow and
                    // in unseen to measure the distance scrolled.
                    gCheck->offset = score_card_scroll_offset(p);
                    const short v =
                        gCheck->offset > 0 ? short(bar->rect.top + 5) : short(bar->rect.bottom - 5);
                    // The point lies 7 px in from the bar's left and 5 px from one of its ends.
                    // With an offset of 40 the top end is clicked and 30 is expected; with an
                    // offset of 0 it is the bottom end, and 10 is expected.
                    check_click(check_section_point(kOilsSection, short(bar->rect.left + 7), v));
                }
            break;
        case kArrowRedrawn:
            redraw(kOilsSection);
            break;
        case kRandomSource:
            gCheck->before = (bdef.behavior_flags & kRandomCloneLookup) ? 1.0f : 0.0f;
            check_click_section_object(kCloningSection, kRandomSourceObject);
            break;
        default:
            break;
    }
}

std::string unseen(canvas*, int step, const std::string& png) {
    std::string out;
    ScreenPixels screen;
    // One grab serves the whole step: the pixels compared or kept below are the same ones written
    // to the picture file at the end.
    GrabScreen(&screen);
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    // Being visible and being open are separate conditions, since a closed section can still show
    // its header. A section that is not found fails both.
    auto shown = [&](short index) {
        score_card_object* s = check_section(index);
        need(s && score_card_visible(s), "the section is not shown");
        need(s && !s->closed, "the section is not open");
    };
    switch (step) {
        case kSize:
            shown(kSizeSection);
            check_say("the Size section's sliders: " + title(kSizeSection, kMinSizeObject) + " " +
                      readout(kSizeSection, kMinSizeObject) + ", " +
                      title(kSizeSection, kSizeStepObject) + " " +
                      readout(kSizeSection, kSizeStepObject));
            need(title(kSizeSection, kMinSizeObject) == "Min Size", "no Min Size slider");
            need(title(kSizeSection, kSizeStepObject) == "Size Step", "no Size Step slider");
            break;
        case kSpacing:
            shown(kSpacingSection);
            check_say("the Spacing section's sliders: " + title(kSpacingSection, kDampingObject) +
                      " " + readout(kSpacingSection, kDampingObject) + ", " +
                      title(kSpacingSection, kInBetweensObject) + " " +
                      readout(kSpacingSection, kInBetweensObject));
            need(title(kSpacingSection, kDampingObject) == "Damping", "no Damping slider");
            need(title(kSpacingSection, kInBetweensObject) == "In-betweens",
                 "no In-betweens slider");
            break;
        case kMinSize:
        case kDamping: {
            const short section = step == kMinSize ? kSizeSection : kSpacingSection;
            const short id = step == kMinSize ? kMinSizeObject : kDampingObject;
            const float now = step == kMinSize ? bdef.min_radius_fraction : bdef.damping;
            check_say("the slider read " + gCheck->readout + " and reads " + readout(section, id) +
                      "; the field went from " + num(gCheck->before) + " to " + num(now));
            // The field has to move by more than 0.05, so a change from 0.30 to 0.34 does not
            // count while one to 0.40 does. The readout is tested on its own, as it could stay
            // behind the field.
            need(std::fabs(now - gCheck->before) > 0.05f, "the brush's field did not follow");
            need(readout(section, id) != gCheck->readout, "the readout did not change");
            break;
        }
        case kVariability:
            shown(kVariabilitySection);
            need(check_section_object(kVariabilitySection, kTypeObject) != nullptr,
                 "no type pop-up");
            check_say("the first slider is titled " + title(kVariabilitySection, kHueObject));
            break;
        case kVariabilityType:
            check_say("the brush's variability type is " +
                      std::to_string(bdef.color_variability_type) +
                      "; the first slider is titled " + title(kVariabilitySection, kHueObject));
            need(bdef.color_variability_type == 1, "the type is not RGB");
            // Tests the other half of the pop-up's work: besides setting the type in the brush, it
            // has to retitle the sliders for the new colour parts.
            need(title(kVariabilitySection, kHueObject) == "Red",
                 "the first slider is not titled Red");
            break;
        case kText:
            shown(kTextSection);
            check_say("the Text section's font is " + shown_item(kTextSection, kFontObject) +
                      ", its justification " + shown_item(kTextSection, kJustifyObject));
            need(!shown_item(kTextSection, kFontObject).empty(), "the font pop-up shows no font");
            // Reads as an implication: an enabled Direction slider requires directional blur,
            // while a greyed one passes this test in either state.
            need(!enabled(kTextSection, kDirectionObject) || text_settings.directional_blur,
                 "the blur direction is enabled while the blur is not directional");
            break;
        case kDirectional:
            check_say(std::string("the text's directional blur is ") +
                      (text_settings.directional_blur ? "on" : "off") + ", the Direction slider " +
                      (enabled(kTextSection, kDirectionObject) ? "enabled" : "greyed"));
            need(text_settings.directional_blur != (gCheck->before != 0),
                 "the switch changed nothing");
            // Stricter than the test in the Text step: after the click, slider and switch have to
            // agree both ways, enabled when on and greyed when off.
            need(enabled(kTextSection, kDirectionObject) == text_settings.directional_blur,
                 "the Direction slider does not follow the switch");
            break;
        case kJustify:
            check_say("the text's justification is " + std::to_string(text_settings.align));
            need(text_settings.align == 1, "the text is not centred");
            break;
        case kGeneral:
            shown(kGeneralSection);
            check_say("the General section's " + title(kGeneralSection, kBoostObject) +
                      " slider reads " + readout(kGeneralSection, kBoostObject) + ", " +
                      (enabled(kGeneralSection, kBoostObject) ? "enabled" : "greyed") +
                      "; the dab type is " + std::to_string(bdef.dab_type));
            need(title(kGeneralSection, kBoostObject) == "Boost", "no Boost slider");
            // No particular dab type is expected. The slider's state is held against the brush's
            // own answer, so the test works for whichever brush is current.
            need(enabled(kGeneralSection, kBoostObject) == bdef.is_computed_brush(),
                 "the Boost slider does not follow the dab type");
            break;
        case kWetMethod:
            check_say("the Method pop-up shows " + shown_item(kGeneralSection, kMethodObject) +
                      ", the Variety pop-up " + shown_item(kGeneralSection, kVarietyObject));
            need(shown_item(kGeneralSection, kMethodObject) == "Digital Wet",
                 "the Method pop-up does not show Digital Wet");
            break;
        case kLongVariety: {
            const std::string cut = cut_general_popups();
            check_say("the Variety pop-up shows " + shown_item(kGeneralSection, kVarietyObject) +
                      (cut.empty() ? "; every dab type, method and variety fits its box" : "; " + cut));
            need(shown_item(kGeneralSection, kVarietyObject) == "Digital Wet Diffuse Buildup",
                 "the Variety pop-up does not show Digital Wet Diffuse Buildup");
            // The list of cut texts is itself the failure message, so the log names each one with
            // its width and room.
            need(cut.empty(), cut);
            break;
        }
        case kCloning:
            shown(kCloningSection);
            check_say("the Cloning section's sliders: " + title(kCloningSection, kLocationObject) +
                      " " + readout(kCloningSection, kLocationObject) + ", " +
                      title(kCloningSection, kOftenObject) + " " +
                      readout(kCloningSection, kOftenObject));
            need(check_section_object(kCloningSection, kRandomSourceObject) != nullptr,
                 "no Random Clone Source switch");
            // Depends on the cloner chosen in run, for which these controls are enabled; another
            // brush could leave them greyed.
            need(enabled(kCloningSection, kLocationObject),
                 "the location randomness is greyed for a cloner");
            need(title(kCloningSection, kLocationObject) == "Location",
                 "no location randomness slider");
            need(title(kCloningSection, kOftenObject) == "How Often",
                 "no how-often randomness slider");
            break;
        case kRandomSource: {
            const bool on = (bdef.behavior_flags & kRandomCloneLookup) != 0;
            check_say(std::string("the brush's random clone source is ") + (on ? "on" : "off"));
            need(on != (gCheck->before != 0), "the switch changed nothing");
            break;
        }
        case kLiquidInk:
            shown(kLiquidInkSection);
            break;
        case kHose:
            shown(kHoseSection);
            break;
        case kOils:
            shown(kOilsSection);
            break;
        case kMinFeature:
            check_say("the Liquid Ink section's " + title(kLiquidInkSection, kMinFeatureObject) +
                      " slider reads " + readout(kLiquidInkSection, kMinFeatureObject));
            need(title(kLiquidInkSection, kMinFeatureObject) == "Min Feature",
                 "no Min Feature slider");
            break;
        case kMinFeatureRedrawn:
        case kArrowRedrawn:
            compare_redrawn(out, screen,
                            step == kMinFeatureRedrawn ? kLiquidInkSection : kOilsSection);
            break;
        case kArrow: {
            const short now = score_card_scroll_offset(owner_of(kOilsSection));
            check_say("the palette's scroll went from " + std::to_string(gCheck->offset) + " to " +
                      std::to_string(now));
            // The absolute value lets the scroll go either way, since run picks the arrow by where
            // the palette stood.
            need(std::abs(now - gCheck->offset) == 10, "the arrow did not scroll by 10");
            break;
        }
        case kGrid:
            need(check_section_object(kHoseSection, kGridObject) != nullptr,
                 "no Use Brush Grid switch");
            break;
        case kOilTip:
            check_say("the Studio Oils section's tip pop-up shows " +
                      shown_item(kOilsSection, kOilTipObject));
            need(check_section_object(kOilsSection, kOilTipObject) != nullptr, "no tip pop-up");
            break;
        default:
            break;
    }
    // Kept before the next step invalidates the window; after that redraw, the pixels the scroll
    // left could no longer be seen.
    if (step == kMinFeature || step == kArrow)
        keep_scrolled(screen, step == kMinFeature ? kLiquidInkSection : kOilsSection);
    WritePixelsPNG(screen, png);
    return out;
}

void finish() { check_finish("brush section controls", gCheck->passed, gCheck->answers); }

// Ties the sentences, the action and the judgement to one step count, so the three have to be
// changed together.
const CheckSteps kSteps{"brush-section-controls", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_brush_section_controls_check(const std::string& folder) {
    // Static, because the steps run from later waits through gCheck, long after this function has
    // returned.
    static Check check;
    gCheck = &check;
    // Done before the first step: a tip lying over a palette would be part of the grabbed pixels
    // that the scroll and redraw steps compare.
    set_tool_tips_on(false);
    check_begin(check, folder, at_wait);
}

bool brush_section_controls_check_passed() {
    // Asks for the last step as well as for no failure, so a run that stopped halfway does not
    // pass, nor does one never started.
    return gCheck && gCheck->passed && gCheck->step == kStepCount;
}
