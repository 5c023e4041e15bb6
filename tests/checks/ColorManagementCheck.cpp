/*
 * Drives the running program's color management from its menu bar with injected clicks and keys,
 * and compares document and window pixels with what Little CMS computes for the same profiles.
 * start_color_management_check puts the profiles in place and hooks at_wait into the main loop's
 * waits; at_wait is a step machine that starts one action, returns until it has settled, then
 * judges it and moves on. While a dialog is up, dialog_step runs from the window system's events,
 * follows the orders in gDialog and records there what it read. Steps run in order on shared
 * globals: colours, intents and files noted in one step are the expectations of later ones. A
 * failed expectation is recorded and the run mostly goes on; it ends early when there is no
 * document to test or the document will not close.
 */
#include "tests/checks/ColorManagementCheck.h"

#include <lcms2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "color/management/CMDocument.h"
#include "color/management/CMProofing.h"
#include "color/management/CMSettings.h"
#include "color/management/ColorProfiles.h"
#include "core/KVCharacters.h"
#include "document/canvas/Canvas.h"
#include "commands/table/CommandParams.h"
#include "commands/table/CommandTable.h"
#include "document/compositing/Composite.h"
#include "document/pictures/PictureMaker.h"
#include "editing/shapes/ShapeDefaults.h"
#include "editing/text/CText.h"
#include "document/layers/Cruiser.h"
#include "editing/transform/PlaceImage.h"
#include "tests/support/platform/Answerer.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "framework/data/DataSourceSerializer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"
#include "tests/checks/CheckSupport.h"
#include "tests/color/management/ProfileFiles.h"

namespace {

namespace fs = std::filesystem;
namespace Fw = Vexlo::Lumivar::Framework;

constexpr const char* kName = "color management";

// Step number, started flag, wait count, answerer, output folder and verdict, handed to the check_
// helpers throughout.
CheckProgress gProgress;
// Set when the run has ended, early or at the last step. at_wait then ignores further waits, and
// the check counts as passed only with this set, so a run that stalls half way does not pass.
bool gDone = false;

// An empty XDG_DATA_HOME counts as unset. With XDG_DATA_HOME=/x the profiles go to /x/icc; without
// it and with HOME=/home/u they go to /home/u/.local/share/icc; with neither, under /tmp.
fs::path user_profiles() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    return data && *data ? fs::path(data) / "icc"
                         : fs::path(home ? home : "/tmp") / ".local/share/icc";
}

// The user inside the settings dialog, from the window system's own event handling: once it
// shows, its texts are read, the intent pop-up is clicked (the answerer picks the item), the
// screen grabbed and then OK or Cancel clicked.
struct InDialog {
    // True has dialog_step click the dialog's first control, false its second, which is Cancel.
    bool ok = true;
    // Waited for only when box is empty, by comparing it with the live intent data source.
    short wanted = 0;  // the intent selection the pick makes
    std::string grab;
    // calls counts the runs of dialog_step and serves as its clock. stage is 0 until the dialog
    // has been read and its first click made, 1 until the button is clicked, 2 after that.
    int calls = 0, stage = 0;
    std::string title;
    // In control order with other controls left out, so index 2 of the settings dialog is its
    // intent pop-up however many labels stand between.
    std::vector<std::string> popUps;     // each pop-up's selected item
    std::vector<std::string> cmykNames;  // what the CMYK pop-up lists
    // Any non-empty text also switches dialog_step from waiting for the intent to waiting a fixed
    // number of calls. Some steps name a mere label here to get that wait without changing a
    // setting.
    std::string box;      // the title of the check box or radio button clicked instead of an intent
    bool clickBox = true;  // false: the box is left to the pop-up's pick
    std::string listing;  // then the pop-up listing this item is clicked (the answerer picks)
    // Set when the OK or Cancel control was found and clicked. Steps test it so that a dialog
    // ended by the call limit without a click fails even if the values look right.
    bool clicked = false;
};
// Replaced as a whole before a dialog is opened and left alone after it closes, because the step
// reads the title, pop-ups and clicked flag from it once the dialog is gone.
InDialog gDialog;

// Menu text is a Pascal string: t[0] holds the length and the characters start at t + 1. The
// zeroed buffer makes a null menu or an item number of 0, meaning nothing selected, come back as
// an empty string.
std::string item_text(MenuRef menu, short item) {
    Str255 t{};
    if (menu && item > 0) GetMenuItemText(menu, MenuItemIndex(item), t);
    return std::string(reinterpret_cast<const char*>(t + 1), t[0]);
}

// The pop-up whose menu lists the intents, and each pop-up's selected text.
ControlRef read_pop_ups(WindowRef w, std::vector<std::string>& shown) {
    // Found by its first item, "Perceptual", rather than by position, so the same code serves
    // dialogs laid out differently. Stays null in a dialog without such a pop-up.
    ControlRef intents = nullptr;
    shown.clear();
    for (UInt16 i = 1; i <= CountControls(w); ++i) {
        ControlRef c = GetIndexedControl(w, i);
        MenuRef menu = GetControlPopupMenuHandle(c);
        // Controls without a menu add no entry, which keeps the indexes in shown a count of
        // pop-ups alone.
        if (!menu) continue;
        shown.push_back(item_text(menu, GetControlValue(c)));
        if (item_text(menu, 1) == "Perceptual") intents = c;
    }
    return intents;
}

// Compares whole titles exactly, case included, and returns the first match or null. Labels are
// found the same way as check boxes and radio buttons.
ControlRef titled_control(WindowRef w, const std::string& title) {
    for (UInt16 i = 1; i <= CountControls(w); ++i) {
        ControlRef c = GetIndexedControl(w, i);
        Str255 t{};
        GetControlTitle(c, t);
        if (std::string(reinterpret_cast<const char*>(t + 1), t[0]) == title) return c;
    }
    return nullptr;
}

// Reads the value the open dialog is bound to, not the stored setting. The -1 for a missing source
// or one of another type matches no wanted intent, so dialog_step then waits until its call limit
// for the pick.
short intent_now() {
    auto* s = dynamic_cast<Fw::DataSource<short>*>(
        Fw::DataSourceRegistry::instance()->find(cm_names::kIntent));
    return s ? s->getValue() : short(-1);
}

// One call does at most one stage's work and returns true to be called again, false to end the
// repetition. The spacing matters: the program must handle an injected click between two calls
// before its effect can be seen.
bool dialog_step() {
    InDialog& d = gDialog;
    WindowRef w = GetModalLoopWindow();
    // On the 201st call the modal loop is quit if one is running. This keeps a dialog that ignores
    // its button, or one that never came, from holding up the whole run.
    if (++d.calls > 200) {
        if (w) QuitAppModalLoopForWindow(w);
        return false;
    }
    // With no visible dialog the answer depends on the stage: at 0 or 1 the dialog is still
    // awaited, so polling goes on; at 2 the button has been clicked and the dialog has gone, so
    // the work is done.
    if (!w || !IsWindowVisible(w)) return d.stage < 2;
    if (d.stage == 0) {
        Str255 t;
        GetWTitle(w, t);
        d.title.assign(reinterpret_cast<const char*>(t + 1), t[0]);
        ControlRef intents = read_pop_ups(w, d.popUps);
        // These names come from the data source behind the pop-up, not from its menu. In a dialog
        // where that source does not exist the list stays empty.
        if (auto* names = dynamic_cast<Fw::DataSource<std::vector<std::wstring>>*>(
                Fw::DataSourceRegistry::instance()->find(cm_names::kCMYKList)))
            for (const std::wstring& n : names->getValue()) d.cmykNames.push_back(w_to_utf8(n));
        if (!d.box.empty()) {
            // A title that is not found causes no click and no report here; the step's own test of
            // the resulting setting shows the failure.
            if (ControlRef box = titled_control(w, d.box); box && d.clickBox)
                check_click(check_control_centre(box));
        } else if (intents) {
            check_click(check_control_centre(intents));
        }
        // Advances even when nothing was found to click, so that the dialog is still closed and
        // the step can report what it saw.
        d.stage = 1;
        return true;
    }
    if (d.stage == 1 && !d.listing.empty() && d.calls >= 10) {
        // After the double-click time, so the two clicks stay two.
        for (UInt16 i = 1; i <= CountControls(w); ++i) {
            // All controls are searched for a menu holding the item, since the pop-up itself is
            // not named by the caller. The click opens the pop-up and the answerer chooses the
            // item.
            ControlRef c = GetIndexedControl(w, i);
            MenuRef menu = GetControlPopupMenuHandle(c);
            for (short item = 1; menu && item <= CountMenuItems(menu); ++item)
                if (item_text(menu, item) == d.listing) {
                    check_click(check_control_centre(c));
                    // A null menu ends the walk through this menu's items, so one pop-up is not
                    // clicked twice.
                    menu = nullptr;
                }
        }
        // Cleared to make this a one-time action; otherwise every later call would open the pop-up
        // again instead of reaching the button.
        d.listing.clear();
        return true;
    }
    if (d.stage == 1) {
        // Pressing OK before the pick has reached the data source would keep the old intent. The
        // wait ends at call 100 at the latest, leaving enough calls under the limit of 200 for the
        // button to work.
        if (d.box.empty() && intent_now() != d.wanted && d.calls < 100) return true;
        // With a box there is no single value to watch, so a fixed time passes instead: a pop-up
        // clicked at call 10 has until call 30 to take the answerer's pick.
        if (!d.box.empty() && d.calls < 30) return true;
        // Taken before the button is clicked, while the dialog still stands with its changed
        // controls.
        if (!d.grab.empty()) GrabScreenToPNG(gProgress.folder + "/" + d.grab + ".png");
        // The buttons are the dialog's first controls: OK, then Cancel.
        if (ControlRef button = GetIndexedControl(w, d.ok ? 1 : 2)) {
            check_click(check_control_centre(button));
            d.clicked = true;
        }
        // Reached even when the button was missing. Later calls then do nothing until the dialog
        // goes or the call limit ends it.
        d.stage = 2;
        return true;
    }
    // A dialog that stays after its button was clicked is ended at the call limit above.
    return true;
}

// Opens the proofing settings from the menu bar; the check box that proofs the current document
// is clicked and OK pressed.
void open_proofing(const std::string& grab) {
    // A fresh record clears the stage, the call count and the texts read from the dialog before.
    gDialog = InDialog{};
    gDialog.box = "Proof the current document";
    gDialog.grab = grab;
    if (!check_pick_menu(
            gProgress.answers, "Canvas",
            std::vector<std::string>{"Color Management", "Color Proofing Settings..."})) {
        check_fail(gProgress, kName, "no item \"Color Proofing Settings...\" in the menu bar");
        return;
    }
    // Given after the menu pick: the dialog is to be worked by real input, which dialog_step
    // supplies as soon as the window is visible.
    gProgress.answers->AnswerByInput();
    RepeatFromWindowSystem(dialog_step, 40);
}

// Assigns the warm-paper profile from the menu bar: the profile picked from its pop-up, which
// picks its option too, OK.
void open_assign(const std::string& grab) {
    gDialog = InDialog{};
    // Names the option but, with clickBox false, does not click it: picking the profile is meant
    // to select the option by itself. The text still serves to choose the fixed wait over the
    // intent wait.
    gDialog.box = "Profile:";
    gDialog.clickBox = false;
    gDialog.listing = "Check Warm Paper";
    gDialog.grab = grab;
    if (!check_pick_menu(gProgress.answers, "Canvas",
                         std::vector<std::string>{"Color Management", "Assign Profile..."})) {
        check_fail(gProgress, kName, "no item \"Assign Profile...\" in the menu bar");
        return;
    }
    // The item's name stands here and in listing because two parties need it: dialog_step to find
    // the pop-up to click, the answerer to choose from the menu that opens.
    gProgress.answers->AnswerByInput().PickPopUpItem({"Check Warm Paper"});
    RepeatFromWindowSystem(dialog_step, 40);
}

// The document under test: its profile, a linear-light RGB whose paper white is warm.
std::vector<unsigned char> gPaper;

// The colour painted into the opened document before it is converted, and the Undo item's name.
constexpr UInt32 kPainted = 0xFF4080C0u;
// Holds the Undo item's title as it was before the pick, since the menu text may be different by
// the time the result is reported.
std::string gUndoName;
// The colour of the picture placed, and the layers before it was.
constexpr UInt32 kPlaced = 0x30A050u;
// Noted just before a picture is placed; the step then expects exactly one more.
int gLayersBefore = 0;
// Counts the document's direct children of any kind, not raster layers alone, and gives 0 when no
// document is open.
int doc_layers() {
    canvas* doc = check_document();
    return doc ? countqueue(&doc->children) : 0;
}

// What the engine makes of a pixel of the warm-paper document converted to the profile the
// manager lists first under the sRGB name, or the other way round.
UInt32 engine_converts(UInt32 pixel, cmsUInt32Number intent, bool toPaper = false) {
    // Opened from memory, from the same bytes that were written to the profile folder, so the
    // expected value cannot come from a different file.
    cmsHPROFILE paper = cmsOpenProfileFromMem(gPaper.data(), cmsUInt32Number(gPaper.size()));
    // The path is asked of the program's own manager because another profile with the sRGB name
    // may be installed. Using a different one could shift the expected colour beyond the
    // tolerance.
    const std::wstring srgb =
        CMSManager::instance().getRGBProfiles().lookup(L"sRGB IEC61966-2.1");
    cmsHPROFILE other = cmsOpenProfileFromFile(w_to_utf8(srgb).c_str(), "r");
    // Both handles are reached through from and to from here on, so the clean-up below is the same
    // for either direction.
    cmsHPROFILE from = toPaper ? other : paper, to = toPaper ? paper : other;
    // BGRA is the byte order of a 0xAARRGGBB word in little-endian memory: 0xFF4080C0 lies there
    // as C0 80 40 FF. The alpha flag copies the top byte through, and the mask on return drops it.
    cmsHTRANSFORM t = cmsCreateTransform(from, TYPE_BGRA_8, to, TYPE_BGRA_8, intent,
                                         cmsFLAGS_COPY_ALPHA);
    // Remains 0 if no transform could be made. That reads as black, which does not match the test
    // colours, so a broken profile shows up as a failed comparison.
    UInt32 out = 0;
    if (t) cmsDoTransform(t, &pixel, &out, 1);
    if (t) cmsDeleteTransform(t);
    if (to) cmsCloseProfile(to);
    if (from) cmsCloseProfile(from);
    return out & 0xFFFFFF;
}

// Paints the document's middle rows, then converts it to sRGB from the menu bar: the target
// picked from its pop-up, the merge check box clicked (there is nothing to merge), OK.
void open_convert(const std::string& grab) {
    // The band from 40 to 60 percent of the height contains the middle pixel that document_pixel
    // reads. The known colour makes the converted value predictable.
    if (canvas* doc = check_document()) {
        std::vector<UInt32> row(size_t(doc->width), kPainted);
        for (int y = check_row(doc, 0.4); y < check_row(doc, 0.6); ++y)
            RIP_pb_put(doc->pd, short(y), 0, doc->width, row.data());
        // The rows were written straight into the pixel buffer, so the document has to be told
        // that its window no longer matches.
        doc->Invalidate();
    }
    gDialog = InDialog{};
    gDialog.box = "Merge the layers first";
    gDialog.listing = "sRGB IEC61966-2.1";
    gDialog.grab = grab;
    if (!check_pick_menu(gProgress.answers, "Canvas",
                         std::vector<std::string>{"Color Management", "Convert to Profile..."})) {
        check_fail(gProgress, kName, "no item \"Convert to Profile...\" in the menu bar");
        return;
    }
    // The answerer's pick and the listing name the same target; the profile steps look for this
    // name on the document afterwards.
    gProgress.answers->AnswerByInput().PickPopUpItem({"sRGB IEC61966-2.1"});
    RepeatFromWindowSystem(dialog_step, 40);
}

// The layer objects the conversion reaches besides the background: a raster layer painted
// here, a shape and a text made with their tools.
constexpr UInt32 kLayerColour = 0x00C06030u, kShapeFill = 0x0030C060u;
// The document holds the layer once it is appended, and no one here frees it. colours_now looks at
// its link before using it.
layer* gLayer = nullptr;

bool add_painted_layer() {
    canvas* doc = check_document();
    if (!doc) return false;
    // A clear layer over the whole picture, painted in its top-left corner only.
    const Rect whole{0, 0, doc->height, doc->width};
    // The corner from 5 to 25 percent stays clear of the painted band, of the shape at the top
    // right and of the text near the bottom, so each colour can be read without another covering
    // it.
    const Rect r{short(check_row(doc, 0.05)), short(check_column(doc, 0.05)),
                 short(check_row(doc, 0.25)), short(check_column(doc, 0.25))};
    // In a layer a top byte of 0xFF is the clear fill, which is why kLayerColour carries 0 there.
    gLayer = make_floating_picture(doc, &whole, 0xFF000000u);
    if (!gLayer) return false;
    const std::vector<UInt32> row(size_t(r.right - r.left), kLayerColour);
    // y and r are in document coordinates; data_top and data_left move them to the place in the
    // layer's own pixel buffer.
    for (short y = r.top; y < r.bottom; ++y)
        RIP_pb_put(gLayer->pd, short(y + gLayer->data_top), short(r.left + gLayer->data_left),
                   short(row.size()), row.data());
    // Shrunk from the whole picture to the painted corner because colours_now samples the middle
    // of the bounds. The middle of the whole layer would be clear and show the background instead.
    gLayer->bounds = r;
    gLayer->origin_h = short(-gLayer->data_left);
    gLayer->origin_v = short(-gLayer->data_top);
    // Full opacity, so that the composited pixel is the layer's own colour and can be compared
    // with a plain transform of it.
    gLayer->opacity = 0xFFFF;
    doc->AppendChild(gLayer);
    doc->Invalidate();
    return true;
}

// Takes fractions of the document's width and height, x before y, and turns them into screen
// points. The stop half way gives the tool a real drag, not a jump from press to release.
void drag_on(canvas* doc, double x0, double y0, double x1, double y1) {
    const Point a = check_global_point(doc, check_column(doc, x0), check_row(doc, y0));
    const Point b = check_global_point(doc, check_column(doc, x1), check_row(doc, y1));
    InjectMouse(kEventMouseDown, a.h, a.v);
    InjectMouse(kEventMouseDragged, short((a.h + b.h) / 2), short((a.v + b.v) / 2));
    InjectMouse(kEventMouseDragged, b.h, b.v);
    InjectMouse(kEventMouseUp, b.h, b.v);
}

cruiser* first_of_kind(canvas* doc, short kind) {
    // The children form a ring with doc->children as its head, so the walk ends on coming back to
    // the head. An empty ring ends at once and gives null.
    for (queue* q = doc->children.next; doc && q != &doc->children; q = q->next)
        if (cruiser::FromLink(q)->kind == kind) return cruiser::FromLink(q);
    return nullptr;
}

// The colours of the three: the layer's middle as the document composites it, the shape's fill
// and stroke, the text's fill and shadow (without their top bytes).
struct Colours {
    // Indexes 0 to 4 follow the order of the names in said(). found has one flag per object
    // instead: layer, shape, text.
    UInt32 values[5] = {};
    bool found[3] = {};
    // Needed because a missing object leaves its values at 0, which cannot be told from black by
    // the numbers alone.
    bool complete() const { return found[0] && found[1] && found[2]; }
    // Serves as the report text and also as the comparison after Undo, where two equal strings
    // mean five equal colours.
    std::string said() const {
        static const char* names[5] = {"layer", "shape fill", "stroke", "text", "shadow"};
        std::string out;
        for (int i = 0; i < 5; ++i)
            out += std::string(i ? ", " : "") + names[i] + " " + check_hex(values[i]);
        return out;
    }
};
// Taken right before the conversion; it is both the input for the expected converted colours and
// the state Undo must restore.
Colours gBefore;

Colours colours_now() {
    Colours k;
    canvas* doc = check_document();
    if (!doc) return k;
    // A layer that hangs in no list has no next link; it is then left out, and complete() reports
    // it as missing.
    if (gLayer && gLayer->link.next) {
        pb_get_composited(doc, short((gLayer->bounds.top + gLayer->bounds.bottom) / 2),
                          short((gLayer->bounds.left + gLayer->bounds.right) / 2), 1,
                          &k.values[0], false, false, false);
        k.found[0] = true;
    }
    // The cast rests on the kind that first_of_kind has just matched, as does the one for the text
    // below.
    if (auto* s = static_cast<shape*>(first_of_kind(doc, kCruiserShape))) {
        k.values[1] = s->fill_color;
        k.values[2] = s->stroke_color;
        k.found[1] = true;
    }
    auto* t = static_cast<text_cruiser*>(first_of_kind(doc, kCruiserText));
    if (t && t->text) {
        k.values[3] = t->text->GetFill()->Get();
        k.values[4] = t->text->GetShadowFill()->Get();
        k.found[2] = true;
    }
    // The top bytes carry coverage, not colour, and may differ between the objects, so they are
    // cleared before comparison.
    for (UInt32& v : k.values) v &= 0xFFFFFF;
    return k;
}

// What the engine makes of a document pixel shown in sRGB, through the proofing profile when
// one is given.
UInt32 engine_shows(UInt32 pixel, cmsUInt32Number intent,
                    const std::wstring& proof = std::wstring()) {
    // The source is always the warm-paper profile. The result is therefore an expectation only
    // while the document has that profile, not after it has been converted.
    cmsHPROFILE from = cmsOpenProfileFromMem(gPaper.data(), cmsUInt32Number(gPaper.size()));
    cmsHPROFILE to = cmsCreate_sRGBProfile();
    cmsHPROFILE device =
        proof.empty() ? nullptr : cmsOpenProfileFromFile(w_to_utf8(proof).c_str(), "r");
    // In the proofing case the colour passes through the device profile on its way to sRGB. Little
    // CMS ignores that profile unless the soft-proofing flag is set. The fixed relative intent for
    // the device matches what the proofing dialog is expected to show.
    cmsHTRANSFORM t =
        device
            ? cmsCreateProofingTransform(from, TYPE_BGRA_8, to, TYPE_BGRA_8, device, intent,
                                         INTENT_RELATIVE_COLORIMETRIC,
                                         cmsFLAGS_SOFTPROOFING | cmsFLAGS_COPY_ALPHA)
            : cmsCreateTransform(from, TYPE_BGRA_8, to, TYPE_BGRA_8, intent, cmsFLAGS_COPY_ALPHA);
    UInt32 out = 0;
    if (t) cmsDoTransform(t, &pixel, &out, 1);
    if (t) cmsDeleteTransform(t);
    if (device) cmsCloseProfile(device);
    cmsCloseProfile(to);
    if (from) cmsCloseProfile(from);
    return out & 0xFFFFFF;
}

// The name of the profile a document is shown in (empty: no record).
std::string profile_name(CMDocument* cm) {
    // An open document without a record and no document at all both give an empty name, which lets
    // the steps call this without testing first.
    return cm ? w_to_utf8(cm->getCurrentProfile().getName()) : std::string();
}

// The document's middle pixel, and what the screen shows of it now.
UInt32 document_pixel() {
    // Returned with its top byte, because the transform takes all four bytes; callers mask it for
    // reports and comparisons.
    canvas* doc = check_document();
    return doc ? check_canvas_pixel(doc, check_column(doc, 0.5), check_row(doc, 0.5)) : 0;
}
// Numbers the grabs, so shown-1.png, shown-2.png and so on keep the run's windows in order without
// overwriting each other.
int gShown = 0;
UInt32 shown_pixel() {
    canvas* doc = check_document();
    ScreenPixels screen;
    // The set top byte marks a failed grab: a colour masked to 24 bits, white included, never
    // equals this value.
    if (!doc || !GrabScreen(&screen)) return 0xFFFFFFFFu;
    WritePixelsPNG(screen, gProgress.folder + "/shown-" + std::to_string(++gShown) + ".png");
    return check_shown_pixel(screen, doc, check_column(doc, 0.5), check_row(doc, 0.5), 0xFFFFFFFFu);
}

// Whether the screen shows the document's pixel as the engine does; said either way.
bool shows_as(const std::string& what, UInt32 wanted) {
    const UInt32 shown = shown_pixel();
    check_say(what + ": the window shows the document's " + check_hex(document_pixel() & 0xFFFFFF) +
              " as " + check_hex(shown) + ", the engine's transform gives " + check_hex(wanted) +
              ".");
    // A difference of 1 is allowed, as the program's path and the single-pixel transform may round
    // differently.
    return check_near(shown, wanted, 1);
}

// Opens the settings from the menu bar with the pick the answerer makes in the intent pop-up,
// or with a click of the check box titled box instead.
void open_settings(bool ok, short wanted, const std::string& item, const std::string& grab,
                   const std::string& box = std::string()) {
    gDialog = InDialog{};
    gDialog.ok = ok;
    gDialog.wanted = wanted;
    gDialog.grab = grab;
    gDialog.box = box;
    if (!check_pick_menu(gProgress.answers, "Canvas",
                         std::vector<std::string>{"Color Management", "Color Management..."})) {
        check_fail(gProgress, kName, "no menu \"Canvas\" in the menu bar");
        return;
    }
    gProgress.answers->AnswerByInput();
    // Clicking a check box opens no pop-up, so a pick is queued only when the intent pop-up is
    // going to be clicked.
    if (box.empty()) gProgress.answers->PickPopUpItem({item});
    RepeatFromWindowSystem(dialog_step, 40);
}

std::string gSaved;

// Opens the saved file from the menu bar; the mismatch question is answered by clicking its
// embedded-profile option and OK.
void open_saved(const std::string& grab) {
    gDialog = InDialog{};
    gDialog.box = "Use the embedded profile (Check Warm Paper)";
    gDialog.grab = grab;
    if (!check_pick_menu(gProgress.answers, "File", "Open...")) {
        check_fail(gProgress, kName, "no item \"Open...\" in the menu bar");
        return;
    }
    // Answers are lined up in the order the questions come: first the file chooser, then the
    // mismatch dialog, which is worked by clicks.
    gProgress.answers->OpenFiles({gSaved}).AnswerByInput();
    RepeatFromWindowSystem(dialog_step, 40);
}

// Files the readers take: a PSD picture of one colour in RGB carrying a profile, and an
// uncompressed CMYK TIFF of one ink mix carrying one.
void put16(std::vector<unsigned char>& b, unsigned v, bool big) {
    // Splits the value by shifts, so the result does not depend on the machine's byte order.
    // 0x040F becomes 04 0F when big and 0F 04 when not.
    const unsigned char hi = (unsigned char)(v >> 8), lo = (unsigned char)v;
    b.insert(b.end(), {big ? hi : lo, big ? lo : hi});
}
void put32(std::vector<unsigned char>& b, UInt32 v, bool big) {
    // The halves must change places too, not just the bytes within them: 0x12345678 gives 12 34 56
    // 78 when big and 78 56 34 12 when not.
    put16(b, big ? v >> 16 : v & 0xFFFF, big);
    put16(b, big ? v & 0xFFFF : v >> 16, big);
}
void put_bytes(std::vector<unsigned char>& b, const std::vector<unsigned char>& more) {
    b.insert(b.end(), more.begin(), more.end());
}
// A file that cannot be opened or a short write gives false; the step then reports that the test
// file was not made.
bool write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f) std::fclose(f);
    return ok;
}

constexpr int kFileSide = 40;

// Builds the smallest PSD that carries a profile: header, one resource block with the profile, an
// empty layer part and the raw picture. Numbers in it are big-endian.
std::vector<unsigned char> psd_with_profile(UInt32 colour, const std::vector<unsigned char>& icc) {
    std::vector<unsigned char> b{'8', 'B', 'P', 'S'};
    put16(b, 1, true);
    b.insert(b.end(), 6, 0);
    put16(b, 3, true);
    put32(b, kFileSide, true);
    put32(b, kFileSide, true);
    put16(b, 8, true);
    put16(b, 3, true);
    put32(b, 0, true);
    // Resource data is padded to an even length, but its size field keeps the true one. A profile
    // of 557 bytes is stored as 558, with 557 written as its size.
    const size_t padded = icc.size() + (icc.size() & 1);
    // The 12 covers what precedes the data in the block: four bytes of signature, two of
    // identifier, two of empty name and four of size. For 557 bytes of profile the section length
    // is 570.
    put32(b, UInt32(12 + padded), true);
    b.insert(b.end(), {'8', 'B', 'I', 'M'});
    put16(b, 0x040F, true);
    put16(b, 0, true);
    put32(b, UInt32(icc.size()), true);
    put_bytes(b, icc);
    if (icc.size() & 1) b.push_back(0);
    put32(b, 0, true);
    put16(b, 0, true);
    // The channels lie one after the other, not interleaved: for 0x5070C0 that is 1600 bytes of
    // 50, then 1600 of 70, then 1600 of C0.
    for (int shift : {16, 8, 0})
        b.insert(b.end(), kFileSide * kFileSide, (unsigned char)(colour >> shift));
    return b;
}

// inks: cyan, magenta, yellow, black a byte each.
std::vector<unsigned char> cmyk_tiff_with_profile(const unsigned char inks[4],
                                                  const std::vector<unsigned char>& icc) {
    // A byte count, not a pixel count: 40 x 40 pixels of four inks make 6400.
    const UInt32 pixels = kFileSide * kFileSide * 4;
    // Must equal the number of entry calls below, since the offsets of all that follows the
    // directory are worked out from it.
    const int entries = 11;
    // Each part begins where the one before it ends: the directory at 8, the sample depths at 8 +
    // 2 + 132 + 4 = 146, the pixels at 154 and the profile at 6554. The bytes must be appended in
    // this same order for the offsets to hold.
    const UInt32 ifd = 8, bits = ifd + 2 + entries * 12 + 4, strip = bits + 8,
                 profile = strip + pixels;
    std::vector<unsigned char> b{'I', 'I', 42, 0};
    put32(b, ifd, false);
    put16(b, entries, false);
    auto entry = [&](unsigned tag, unsigned type, UInt32 count, UInt32 value) {
        put16(b, tag, false);
        put16(b, type, false);
        put32(b, count, false);
        // A single 16-bit value sits in the first two bytes of the four-byte field and the rest is
        // filled up. Anything larger is written as a full 32-bit number, be it a value or an
        // offset.
        if (type == 3 && count == 1) {
            put16(b, value, false);
            put16(b, 0, false);
        } else {
            put32(b, value, false);
        }
    };
    // TIFF wants directory entries in ascending tag order, so a new one has to go in its sorted
    // place.
    entry(256, 3, 1, kFileSide);
    entry(257, 3, 1, kFileSide);
    // Four 16-bit depths take eight bytes and do not fit into the entry, which therefore holds the
    // offset where they are.
    entry(258, 3, 4, bits);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 5);
    entry(273, 4, 1, strip);
    entry(277, 3, 1, 4);
    entry(278, 3, 1, kFileSide);
    entry(279, 4, 1, pixels);
    entry(284, 3, 1, 1);
    entry(34675, 7, UInt32(icc.size()), profile);
    // A next-directory offset of zero ends the chain: the file has one picture.
    put32(b, 0, false);
    for (int i = 0; i < 4; ++i) put16(b, 8, false);
    for (UInt32 i = 0; i < pixels / 4; ++i) b.insert(b.end(), inks, inks + 4);
    // Last because its length varies; nothing after it has an offset that would move.
    put_bytes(b, icc);
    return b;
}

// What the engine makes of the ink mix through the CMYK profile into the RGB one at the path.
UInt32 engine_from_cmyk(const unsigned char inks[4], const std::vector<unsigned char>& cmyk,
                        const std::wstring& rgb, cmsUInt32Number intent) {
    cmsHPROFILE from = cmsOpenProfileFromMem(cmyk.data(), cmsUInt32Number(cmyk.size()));
    cmsHPROFILE to = cmsOpenProfileFromFile(w_to_utf8(rgb).c_str(), "r");
    // Both profiles must have opened before a transform is tried; otherwise the colour stays 0 and
    // the step's comparison fails.
    cmsHTRANSFORM t =
        from && to ? cmsCreateTransform(from, TYPE_CMYK_8, to, TYPE_RGB_8, intent, 0) : nullptr;
    unsigned char out[3] = {};
    if (t) cmsDoTransform(t, inks, out, 1);
    if (t) cmsDeleteTransform(t);
    if (to) cmsCloseProfile(to);
    if (from) cmsCloseProfile(from);
    // The output is three bytes in the order red, green, blue, packed here into the same 0xRRGGBB
    // form as the document's pixels.
    return UInt32(out[0]) << 16 | UInt32(out[1]) << 8 | out[2];
}

constexpr UInt32 kPlacedPSD = 0x5070C0u;
std::string gPSD, gTIFF;
// Four different amounts, so that inks read in the wrong order would give another colour.
constexpr unsigned char kInks[4] = {0x20, 0x80, 0x40, 0x10};
std::vector<unsigned char> gPressCMYK;
// The front document before an open. Comparing it with the front document afterwards tells whether
// the file was opened.
canvas* gFrontBefore = nullptr;

// Places the file from the menu bar: its profile question answered by clicking the option
// titled box and OK, then the Place dialog's OK.
void place_asking(const std::string& file, const std::string& box, const std::string& grab) {
    gDialog = InDialog{};
    gDialog.box = box;
    gDialog.grab = grab;
    // Counted before the menu pick, as the file may already be placed when control comes back to
    // the step.
    gLayersBefore = doc_layers();
    if (!check_pick_menu(gProgress.answers, "File", "Place")) {
        check_fail(gProgress, kName, "no item \"Place\" in the menu bar");
        return;
    }
    // Three questions follow one another: the file, the profile dialog answered by clicks, then
    // the Place dialog accepted without typed values.
    gProgress.answers->OpenFiles({file}).AnswerByInput().Then(TypedAnswer({}, kPlaceOK));
    RepeatFromWindowSystem(dialog_step, 40);
}

// The middle of the layer placed last, as the document composites it.
UInt32 placed_pixel() {
    canvas* doc = check_document();
    // The layer is sampled wherever it landed, because its position depends on the pointer.
    // Without a placed layer the result is 0.
    cruiser* placed = doc ? doc->floating_picture : nullptr;
    UInt32 now = 0;
    if (placed)
        pb_get_composited(doc, short((placed->bounds.top + placed->bounds.bottom) / 2),
                          short((placed->bounds.left + placed->bounds.right) / 2), 1, &now, false,
                          false, false);
    return now & 0xFFFFFF;
}

// Opens the file from the menu bar; the CMYK question is answered by OK or Cancel.
void open_cmyk(const std::string& file, bool ok, const std::string& grab) {
    gDialog = InDialog{};
    gDialog.ok = ok;
    gDialog.box = "CMYK profile:";  // a label: the click changes nothing, the dialog is read
    gDialog.grab = grab;
    // Noted before the menu pick, while the front document is still the old one.
    gFrontBefore = check_document();
    if (!check_pick_menu(gProgress.answers, "File", "Open...")) {
        check_fail(gProgress, kName, "no item \"Open...\" in the menu bar");
        return;
    }
    gProgress.answers->OpenFiles({file}).AnswerByInput();
    RepeatFromWindowSystem(dialog_step, 40);
}

short stored_intent() {
    // Starts at a value that no step expects, so a setting that was not stored cannot pass for a
    // kept one.
    short v = -1;
    Fw::DataSourceSerializer::Instance(std::wstring())->Read(utf8_to_w(cm_names::kIntent), v);
    return v;
}

// Quotes each text, so an empty pop-up selection remains visible as a pair of quotes in the
// report.
std::string joined(const std::vector<std::string>& texts) {
    std::string all;
    for (const std::string& t : texts) all += (all.empty() ? "\"" : ", \"") + t + "\"";
    return all;
}

bool lists(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The program's count of change notices before a dialog; afterwards OK must have raised it by one
// and Cancel not at all.
int gChangesBefore = 0;
// Colours carried between steps: the window before any profile was assigned, and the expected ones
// for two intents. Later steps use them to show that Cancel, or switching proofing off, leaves or
// restores the same picture.
UInt32 gUnmanaged = 0, gRelative = 0, gAbsolute = 0;

// Starts the step with start the first time it is reached; true once it has settled with no
// dialog up.
template <typename Start>
bool settled_step(CheckProgress& c, Start start) {
    // Calls start on the first wait of a step and gives false until a later wait, because the
    // input it injects is handled by the main loop only after at_wait has returned. The test for a
    // modal window keeps a step from being judged while its dialog is still open.
    if (!c.started) {
        start();
        check_started(c);
        return false;
    }
    return check_settled(c) && !GetModalLoopWindow();
}

void at_wait(const EventRecord&) {
    CheckProgress& c = gProgress;
    // Does a small piece of work and returns, since blocking here would stop the very loop that
    // has to handle the injected input. The code after a step's start guard therefore runs once,
    // on the wait where the step has settled.
    ++c.waits;
    if (gDone) return;
    switch (c.step) {
        case 0:
            if (!c.started) {
                check_pick(c, kName, "File", "New...");
                check_started(c);
                return;
            }
            // Three outcomes: above zero the document is there, zero means wait again, below zero
            // it did not come. Without a document the remaining steps have nothing to act on, so
            // the run ends.
            if (const int made = check_new_document(c); made <= 0) {
                if (made < 0) {
                    check_fail(c, kName, "File > New made no document");
                    check_finish(c, kName);
                    gDone = true;
                }
                return;
            }
            check_say("File > New made a document.");
            check_next(c);
            return;
        case 1:
            // The window is sampled before the dialog is opened; it is the one chance to see how
            // the document looks without a profile.
            if (!settled_step(c, [&] {
                    gUnmanaged = shown_pixel();
                    open_assign("assign");
                }))
                return;
            {
                canvas* doc = check_document();
                CMDocument* cm = doc ? doc->getCMDoc() : nullptr;
                const std::string name = profile_name(cm);
                const bool managed = cm && cm->enabled() && !cm->doNotColorManage();
                check_say("Canvas > Color Management > Assign Profile... showed \"" +
                          gDialog.title + "\"; the profile picked and OK gave the document \"" +
                          name + "\"" + (managed ? ", managed" : ", not managed") +
                          (doc && doc->changed ? ", changed." : "."));
                // The order of the tests matters: doc->changed is read only when managed is true,
                // which implies that there is a document.
                if (gDialog.title != "Assign Profile" || name != "Check Warm Paper" || !managed ||
                    !doc->changed)
                    check_fail(c, kName, "assigning did not give the document the profile picked");
            }
            check_say("unmanaged, the window shows the document's " +
                      check_hex(document_pixel() & 0xFFFFFF) + " as " + check_hex(gUnmanaged) +
                      ".");
            // Compared exactly, without the tolerance used elsewhere, since no transform should
            // touch an unmanaged document.
            if (gUnmanaged != (document_pixel() & 0xFFFFFF))
                check_fail(c, kName, "an unmanaged document was not shown as it is");
            if (!shows_as("given the warm-paper profile, perceptual",
                          engine_shows(document_pixel(), INTENT_PERCEPTUAL)))
                check_fail(c, kName, "the window does not show the document through its transform");
            check_next(c);
            return;
        case 2:
            if (!settled_step(c, [&] {
                    // Taken inside the start function, so it runs once and before OK can send its
                    // notice.
                    gChangesBefore = color_management_changes();
                    open_settings(true, 2, "Relative Colorimetric", "settings");
                }))
                return;
            {
                // No preset is kept yet: the preset pop-up lists none.
                const bool listed =
                    gDialog.popUps.size() == 7 && gDialog.popUps[0].empty() &&
                    gDialog.popUps[1] == "Default Color Engine" &&
                    gDialog.popUps[2] == "Perceptual" && gDialog.popUps[3] == "sRGB IEC61966-2.1" &&
                    gDialog.popUps[4] == "Lumivar CMYK Output" && gDialog.cmykNames.size() == 3 &&
                    lists(gDialog.cmykNames, "Check Grey") &&
                    lists(gDialog.cmykNames, "Check Press CMYK") &&
                    lists(gDialog.cmykNames, "Lumivar CMYK Output");
                check_say("Canvas > Color Management > Color Management... showed \"" +
                          gDialog.title + "\" with the pop-ups " + joined(gDialog.popUps) +
                          ", the CMYK profiles " + joined(gDialog.cmykNames) + ".");
                if (gDialog.title != "Color Management Settings" || !listed)
                    check_fail(
                        c, kName,
                        "the settings dialog did not show the preset, engine, intent and profiles");
                // The live setting and the stored one are checked separately, as either could
                // change without the other. Selection 2 is Relative Colorimetric and 3 is Absolute
                // Colorimetric.
                const short now = getRenderingIntentSelection(), kept = stored_intent();
                // Exactly one more: no notice would leave the window stale, and two would mean it
                // was told twice.
                const bool told = color_management_changes() == gChangesBefore + 1;
                check_say(std::string(now == 2 && kept == 2 && told ? "" : "not ") +
                          "Relative Colorimetric picked and OK kept the intent (selection " +
                          std::to_string(now) + ", stored " + std::to_string(kept) +
                          ") and showed the open document anew.");
                if (now != 2 || kept != 2 || !told || !gDialog.clicked)
                    check_fail(c, kName, "OK did not keep the picked intent");
                // Kept for the next step, where the window must still match it after Cancel.
                gRelative = engine_shows(document_pixel(), INTENT_RELATIVE_COLORIMETRIC);
                if (!shows_as("relative colorimetric", gRelative))
                    check_fail(c, kName, "the window is not shown through the rebuilt transform");
            }
            check_next(c);
            return;
        case 3:
            // Picks a different intent and cancels. The pick has to reach the dialog first, or
            // Cancel would have nothing to throw away.
            if (!settled_step(c, [&] {
                    gChangesBefore = color_management_changes();
                    open_settings(false, 3, "Absolute Colorimetric", "settings-cancelled");
                }))
                return;
            {
                const short now = getRenderingIntentSelection(), kept = stored_intent();
                const bool quiet = color_management_changes() == gChangesBefore;
                const bool reopened =
                    gDialog.popUps.size() > 2 && gDialog.popUps[2] == "Relative Colorimetric";
                // The values OK kept were kept as a preset too.
                const std::string preset =
                    gDialog.popUps.empty() ? std::string() : gDialog.popUps[0];
                // The preset is the first pop-up and the intent the third, as read when the dialog
                // opened and before this step's pick.
                check_say("the dialog opened again on the preset \"" + preset + "\".");
                if (preset != "Default (modified)")
                    check_fail(c, kName, "the preset control did not keep the changed settings");
                check_say(std::string(now == 2 && kept == 2 && quiet && reopened ? "" : "not ") +
                          "the dialog opened again on Relative Colorimetric; Absolute Colorimetric "
                          "picked and Cancel kept the stored intent (selection " +
                          std::to_string(now) + ") and told no document.");
                if (now != 2 || kept != 2 || !quiet || !reopened || !gDialog.clicked)
                    check_fail(c, kName, "Cancel did not keep the stored intent");
                if (!shows_as("after Cancel, still relative colorimetric", gRelative))
                    check_fail(c, kName, "Cancel changed what the window shows");
            }
            check_next(c);
            return;
        case 4:
            if (!settled_step(c, [] {
                    open_settings(true, 3, "Absolute Colorimetric", "settings-absolute");
                }))
                return;
            gAbsolute = engine_shows(document_pixel(), INTENT_ABSOLUTE_COLORIMETRIC);
            // The two expected colours must also differ, because with equal ones a window that was
            // never redrawn would match as well.
            if (!shows_as("Absolute Colorimetric picked and OK, the paper's warm white",
                          gAbsolute) ||
                gAbsolute == gRelative)
                check_fail(c, kName,
                           "OK with another intent did not redraw through the rebuilt transform");
            check_next(c);
            return;
        case 5:
            if (!settled_step(c, [] { open_proofing("proofing"); })) return;
            {
                canvas* doc = check_document();
                const bool on = doc && doc->getCMDoc() && doc->getCMDoc()->proofing();
                const bool listed = gDialog.popUps.size() == 2 &&
                                    gDialog.popUps[0] == "Lumivar CMYK Output" &&
                                    gDialog.popUps[1] == "Relative Colorimetric";
                check_say("Canvas > Color Management > Color Proofing Settings... showed \"" +
                          gDialog.title + "\" with the pop-ups " + joined(gDialog.popUps) +
                          "; its check box and OK turned " + (on ? "" : "not ") + "proofing on.");
                if (gDialog.title != "Color Proofing Settings" || !listed || !on)
                    check_fail(c, kName,
                               "the proofing dialog did not show its settings or turn proofing on");
                // The device profile is taken from the program's own proofing list, so that window
                // and expectation go through the same file.
                const std::wstring device =
                    CMSManager::instance().getProofingProfiles().lookup(L"Lumivar CMYK Output");
                if (!shows_as("proofed on Lumivar CMYK Output",
                              engine_shows(document_pixel(), INTENT_ABSOLUTE_COLORIMETRIC, device)))
                    check_fail(c, kName, "the window is not shown through the proof transform");
            }
            check_next(c);
            return;
        case 6:
            if (!c.started) {
                // The item toggles and opens no dialog. Proofing is on from the step before, so
                // one pick has to turn it off.
                check_pick_menu(
                    gProgress.answers, "Canvas",
                    std::vector<std::string>{"Color Management", "Color Proofing Mode"});
                check_started(c);
                return;
            }
            if (!check_settled(c)) return;
            {
                canvas* doc = check_document();
                // Being off counts only with a color management record present; a document without
                // one would be a failure, not an unproofed view.
                const bool off = doc && doc->getCMDoc() && !doc->getCMDoc()->proofing();
                check_say(std::string(
                              "Canvas > Color Management > Color Proofing Mode turned proofing ") +
                          (off ? "off." : "not off."));
                if (!off || !shows_as("proofing off, absolute colorimetric again", gAbsolute))
                    check_fail(c, kName,
                               "the proofing mode did not switch back to the display transform");
            }
            check_next(c);
            return;
        case 7:
            // The box makes dialog_step use its fixed wait, so the intent passed here is neither
            // picked nor waited for. Absolute Colorimetric stays in force for the comparisons that
            // follow.
            if (!settled_step(c, [] {
                    open_settings(true, 3, std::string(), "settings-ask",
                                  "Ask when profiles differ");
                }))
                return;
            check_say(
                std::string("\"Ask when profiles differ\" clicked and OK turned the question ") +
                (getAskIfProfileMismatch() ? "on." : "not on."));
            if (!getAskIfProfileMismatch())
                check_fail(c, kName, "the mismatch question was not turned on");
            check_next(c);
            return;
        case 8:
            if (!settled_step(c, [&] {
                    // No control switches embedding yet: the document is told to carry its profile.
                    canvas* doc = check_document();
                    // embedProfile() gives a reference, so the assignment changes the document's
                    // own record. The reopening and the preview step both depend on it.
                    if (doc && doc->getCMDoc()) doc->getCMDoc()->embedProfile() = true;
                    gSaved = c.folder + "/paper.rif";
                    // An old file from an earlier run is removed first; otherwise its size could
                    // pass for a successful save.
                    std::remove(gSaved.c_str());
                    check_pick_menu(c.answers, "File", "Save As...");
                    c.answers->SaveAs(gSaved);
                }))
                return;
            {
                std::error_code ec;
                // The error code has to be tested too: on failure file_size returns the largest
                // possible value, which is also above zero. The && makes sure the code is read
                // after the call has set it.
                const bool saved = fs::file_size(gSaved, ec) > 0 && !ec;
                check_say(std::string("File > Save As ") + (saved ? "saved" : "did not save") +
                          " the document with its profile.");
                if (!saved) check_fail(c, kName, "the document was not saved");
            }
            check_next(c);
            return;
        case 9:
            if (!c.started) {
                check_pick_menu(c.answers, "File", "Close");
                check_started(c);
                return;
            }
            if (!check_settled(c)) return;
            // The reopening must be seen as a new document, so one left open ends the run here.
            if (check_document()) {
                check_fail(c, kName, "File > Close left the document open");
                gDone = true;
                check_finish(c, kName);
                return;
            }
            check_next(c);
            return;
        case 10:
            if (!settled_step(c, [] { open_saved("mismatch"); })) return;
            {
                canvas* doc = check_document();
                CMDocument* cm = doc ? doc->getCMDoc() : nullptr;
                const std::string name = profile_name(cm);
                const bool managed = cm && cm->enabled() && !cm->doNotColorManage();
                check_say("File > Open... asked \"" + gDialog.title +
                          "\"; the embedded profile and OK gave the document \"" + name + "\"" +
                          (managed ? ", managed." : ", not managed."));
                // The title shows that the question was asked at all; a file opened silently would
                // leave it empty even if the profile came out right.
                if (gDialog.title != "Profile Mismatch" || name != "Check Warm Paper" || !managed ||
                    !gDialog.clicked)
                    check_fail(
                        c, kName,
                        "opening a file with another profile did not ask or keep its profile");
                if (!doc || !shows_as("opened, absolute colorimetric",
                                      engine_shows(document_pixel(), INTENT_ABSOLUTE_COLORIMETRIC)))
                    check_fail(c, kName,
                               "the opened document is not shown through its profile's transform");
            }
            check_next(c);
            return;
        case 11:
            // A raster layer, a shape and a text for the conversion to reach, the shape and the
            // text made with their tools.
            if (!settled_step(c, [&] {
                    if (!add_painted_layer()) check_fail(c, kName, "the layer could not be made");
                    // Set before the tool is chosen, so the new shape gets a known fill. With no
                    // defaults object the shape keeps whatever fill it would have.
                    if (shape_defaults) shape_defaults->fill_color = kShapeFill;
                    // Picks the tool alone; the drag waits for the next step, when the program has
                    // had time to switch.
                    execute_command("Toolbox|Rectangular_Shape", CMDParams(0, 0, true));
                }))
                return;
            check_next(c);
            return;
        case 12:
            if (!settled_step(c, [] {
                    // A box at the top right, from 70 to 80 percent across and 10 to 20 percent
                    // down.
                    if (canvas* doc = check_document()) drag_on(doc, 0.7, 0.1, 0.8, 0.2);
                }))
                return;
            check_next(c);
            return;
        case 13:
            if (!settled_step(c, [] { execute_command("Toolbox|Text", CMDParams(0, 0, true)); }))
                return;
            check_next(c);
            return;
        case 14:
            if (!settled_step(c, [] {
                    canvas* doc = check_document();
                    if (!doc) return;
                    const Point at =
                        check_global_point(doc, check_column(doc, 0.3), check_row(doc, 0.85));
                    // A click without a drag, 30 percent across and 85 percent down, sets the
                    // place where the text begins.
                    InjectMouse(kEventMouseDown, at.h, at.v);
                    InjectMouse(kEventMouseUp, at.h, at.v);
                }))
                return;
            check_next(c);
            return;
        case 15:
            if (!settled_step(c, [] {
                    // One typed letter, pressed and released, gives the text object some content
                    // before its colours are read.
                    InjectKey(0x0D, 'W', 0, true);
                    InjectKey(0x0D, 'W', 0, false);
                }))
                return;
            // Read after the letter has been handled, when all three objects exist.
            gBefore = colours_now();
            check_say("a layer, a shape and a text were added, their colours " + gBefore.said() +
                      ".");
            if (!gBefore.complete())
                check_fail(c, kName, "the layer, the shape or the text was not made");
            check_next(c);
            return;
        case 16:
            if (!settled_step(c, [] { open_convert("convert"); })) return;
            {
                canvas* doc = check_document();
                CMDocument* cm = doc ? doc->getCMDoc() : nullptr;
                const std::string name = profile_name(cm);
                const UInt32 now = document_pixel() & 0xFFFFFF;
                // The expected intent is perceptual, although the settings hold the absolute one
                // at this point.
                const UInt32 wanted = engine_converts(kPainted, INTENT_PERCEPTUAL);
                check_say("Canvas > Color Management > Convert to Profile... showed \"" +
                          gDialog.title + "\"; sRGB picked and OK gave the document \"" + name +
                          "\", its " + check_hex(kPainted & 0xFFFFFF) + " now " + check_hex(now) +
                          ", the engine's transform gives " + check_hex(wanted) +
                          (doc && doc->changed ? ", changed." : "."));
                // Rejecting an unchanged pixel rules out a conversion that merely relabels the
                // document. The name is tested before doc->changed, and without a document it is
                // empty, so a null doc is never read.
                if (gDialog.title != "Convert to Profile" || name != "sRGB IEC61966-2.1" ||
                    !check_near(now, wanted, 1) || now == (kPainted & 0xFFFFFF) || !doc->changed)
                    check_fail(c, kName, "converting did not convert the pixels to the target");
                const Colours after = colours_now();
                Colours wanted_colours;
                bool all = after.complete();
                for (int i = 0; i < 5; ++i) {
                    // Each colour is converted on its own from the values noted before, so one
                    // object the conversion skipped is enough to fail the step.
                    wanted_colours.values[i] = engine_converts(gBefore.values[i], INTENT_PERCEPTUAL);
                    all = all && check_near(after.values[i], wanted_colours.values[i], 1);
                }
                check_say("the layer, the shape and the text now hold " + after.said() +
                          "; the engine's transform gives " + wanted_colours.said() + ".");
                if (!all)
                    check_fail(c, kName,
                               "converting did not convert the layer's, shape's and text's colours");
            }
            check_next(c);
            return;
        case 17:
            if (!c.started) {
                // The title is read from the menu first, because the item is picked by its current
                // text.
                gUndoName = check_undo_item();
                check_pick_menu(c.answers, "Edit", gUndoName);
                check_started(c);
                return;
            }
            if (!check_settled(c)) return;
            {
                const UInt32 now = document_pixel() & 0xFFFFFF;
                const std::string name =
                    profile_name(check_document() ? check_document()->getCMDoc() : nullptr);
                check_say("Edit > " + gUndoName + ": the document's pixel is " + check_hex(now) +
                          " again, its profile \"" + name + "\".");
                if (now != (kPainted & 0xFFFFFF))
                    check_fail(c, kName, "Undo did not bring the pixels back");
                // Pixels and profile are tested apart: the old numbers under the new profile would
                // look wrong though the pixels match.
                if (name != "Check Warm Paper")
                    check_fail(c, kName, "Undo did not bring the document's profile back");
                const Colours back = colours_now();
                check_say("the layer, the shape and the text hold " + back.said() + " again.");
                // Compared as text and without tolerance, since Undo should bring back the same
                // values, not converted ones. The second test catches the case where both sets
                // lack the same object.
                if (back.said() != gBefore.said() || !back.complete())
                    check_fail(c, kName, "Undo did not bring the layer's, shape's and text's colours back");
                if (!shows_as("undone, shown in its own profile again",
                              engine_shows(document_pixel(), INTENT_ABSOLUTE_COLORIMETRIC)))
                    check_fail(c, kName, "after Undo the window is not shown through the profile");
            }
            check_next(c);
            return;
        // Needs no input and no waiting, so it starts and finishes within one wait.
        case 18: {
            // The document embeds its profile: its preview is shown in the default RGB one.
            canvas* doc = check_document();
            canvas* preview = doc ? doc->getPreview(64) : nullptr;
            UInt32 got = 0;
            if (preview) {
                // One pixel from the middle row and column, which falls in the painted band scaled
                // down with the rest.
                RIP_pb_get(preview->pd, short(preview->height / 2), short(preview->width / 2), 1,
                           &got);
                got &= 0xFFFFFF;
            }
            const UInt32 wanted = engine_converts(kPainted, INTENT_ABSOLUTE_COLORIMETRIC);
            check_say(std::string(preview ? "the document's preview is " +
                                                std::to_string(preview->width) + " x " +
                                                std::to_string(preview->height)
                                          : "no preview") +
                      ", its middle " + check_hex(got) + ", the engine's transform to sRGB gives " +
                      check_hex(wanted) + ".");
            // The longer side must be exactly 64. The null test comes first, so the sizes are read
            // only from a preview that exists.
            if (!preview || std::max(preview->width, preview->height) != 64 ||
                !check_near(got, wanted, 1) || got == (kPainted & 0xFFFFFF))
                check_fail(c, kName, "the preview was not converted into the default RGB profile");
            // The preview belongs to the caller here and is released after its last use.
            if (preview) dispose_picture(preview);
            check_next(c);
            return;
        }
        case 19:
            if (!settled_step(c, [&] {
                    gLayersBefore = doc_layers();
                    ScreenPixels picture;
                    picture.width = picture.height = 40;
                    // One flat colour, so the result is the same whichever pixel of the placed
                    // layer is sampled.
                    picture.pixels.assign(40 * 40, kPlaced);
                    const std::string file = c.folder + "/untagged.png";
                    if (!WritePixelsPNG(picture, file)) check_fail(c, kName, "no PNG was written");
                    check_pick_menu(c.answers, "File", "Place");
                    c.answers->OpenFiles({file}).Then(TypedAnswer({}, kPlaceOK));
                }))
                return;
            {
                // A picture without a profile is taken to be in the default RGB one. It lies
                // where the pointer was: its layer's middle is read.
                canvas* doc = check_document();
                cruiser* placed = doc ? doc->floating_picture : nullptr;
                UInt32 now = 0;
                if (placed)
                    pb_get_composited(doc, short((placed->bounds.top + placed->bounds.bottom) / 2),
                                      short((placed->bounds.left + placed->bounds.right) / 2), 1,
                                      &now, false, false, false);
                now &= 0xFFFFFF;
                GrabScreenToPNG(c.folder + "/placed.png");
                // The direction is turned round: the picture's sRGB numbers become numbers of the
                // warm-paper document.
                const UInt32 wanted = engine_converts(kPlaced, INTENT_ABSOLUTE_COLORIMETRIC, true);
                check_say("File > Place of a PNG without a profile placed " +
                          std::to_string(doc_layers() - gLayersBefore) + " layer, its " +
                          check_hex(kPlaced) + " now " + check_hex(now) +
                          " in the document, the engine's transform from sRGB gives " +
                          check_hex(wanted) + ".");
                // An unchanged colour fails as well; it would mean the picture's numbers were
                // taken over without conversion.
                if (doc_layers() != gLayersBefore + 1 || !check_near(now, wanted, 1) ||
                    now == kPlaced)
                    check_fail(c, kName,
                               "the placed picture was not converted into the document's profile");
            }
            check_next(c);
            return;
        case 20:
            // A PSD carrying sRGB placed into the warm-paper document: the question, answered
            // by converting the image into the document's profile.
            if (!settled_step(c, [&] {
                    gPSD = c.folder + "/tagged.psd";
                    if (!write_file(
                            gPSD,
                            psd_with_profile(kPlacedPSD, profile_files::bytes_of(profile_files::rgb(
                                                             "sRGB IEC61966-2.1")))))
                        check_fail(c, kName, "no PSD was written");
                    place_asking(gPSD,
                                 "Convert the image to the document's profile (Check Warm Paper)",
                                 "place-mismatch-image");
                }))
                return;
            {
                canvas* doc = check_document();
                const std::string name = profile_name(doc ? doc->getCMDoc() : nullptr);
                const UInt32 now = placed_pixel();
                // The same calculation as for the picture without a profile, because this file's
                // embedded profile is sRGB too.
                const UInt32 wanted =
                    engine_converts(kPlacedPSD, INTENT_ABSOLUTE_COLORIMETRIC, true);
                check_say("File > Place of a PSD carrying sRGB asked \"" + gDialog.title +
                          "\"; converting the image and OK placed " +
                          std::to_string(doc_layers() - gLayersBefore) + " layer, its " +
                          check_hex(kPlacedPSD) + " now " + check_hex(now) +
                          ", the engine's transform from sRGB gives " + check_hex(wanted) +
                          "; the document keeps \"" + name + "\".");
                // The document's own profile must be untouched, as this answer converts the
                // picture and not the document.
                if (gDialog.title != "Placed Image Profile" || !gDialog.clicked ||
                    doc_layers() != gLayersBefore + 1 || !check_near(now, wanted, 1) ||
                    now == kPlacedPSD || name != "Check Warm Paper")
                    check_fail(c, kName,
                               "placing a picture with another profile did not ask or convert it");
            }
            check_next(c);
            return;
        case 21:
            // Placed again, answered the other way: the document takes the image's profile.
            if (!settled_step(c, [&] {
                    place_asking(gPSD,
                                 "Convert the document to the image's profile (sRGB IEC61966-2.1)",
                                 "place-mismatch-document");
                }))
                return;
            {
                canvas* doc = check_document();
                const std::string name = profile_name(doc ? doc->getCMDoc() : nullptr);
                const UInt32 now = placed_pixel();
                check_say("placed again, converting the document and OK gave it \"" + name +
                          "\", the placed " + check_hex(kPlacedPSD) + " kept as " + check_hex(now) +
                          ".");
                // The reverse of the step before: the document's profile changes and the picture's
                // numbers stay. From here on the document is in sRGB, so engine_shows no longer
                // describes its window.
                if (!gDialog.clicked || doc_layers() != gLayersBefore + 1 ||
                    name != "sRGB IEC61966-2.1" || !check_near(now, kPlacedPSD, 1))
                    check_fail(c, kName,
                               "the document was not converted to the placed picture's profile");
            }
            check_next(c);
            return;
        case 22:
            // CMYK images with another profile than the default CMYK one are to be asked about.
            if (!settled_step(c, [] {
                    // Filled in by hand because this needs a pop-up other than the intent one,
                    // which open_settings cannot choose. The listing is another item of that
                    // pop-up and serves to find it.
                    gDialog = InDialog{};
                    gDialog.box = "CMYK images:";  // a label: nothing but the pop-up is changed
                    gDialog.listing = "Color management off";
                    gDialog.grab = "settings-cmyk-policy";
                    check_pick_menu(
                        gProgress.answers, "Canvas",
                        std::vector<std::string>{"Color Management", "Color Management..."});
                    gProgress.answers->AnswerByInput().PickPopUpItem({"Assign default profile"});
                    RepeatFromWindowSystem(dialog_step, 40);
                }))
                return;
            check_say(std::string("the CMYK images' pop-up set to \"Assign default profile\" ") +
                      (getCMYKOpenOptions() == 1 ? "and kept." : "but not kept."));
            // Selection 1 is the item just picked. The CMYK question in the next steps depends on
            // this setting.
            if (getCMYKOpenOptions() != 1)
                check_fail(c, kName, "the CMYK policy picked was not kept");
            check_next(c);
            return;
        case 23:
            // A CMYK TIFF carrying the press profile: the question, cancelled.
            if (!settled_step(c, [&] {
                    gTIFF = c.folder + "/press.tif";
                    // Kept for the next step, which works out the expected colour from the same
                    // bytes the file carries.
                    gPressCMYK = profile_files::bytes_of(profile_files::cmyk("Check Press CMYK"));
                    if (!write_file(gTIFF, cmyk_tiff_with_profile(kInks, gPressCMYK)))
                        check_fail(c, kName, "no TIFF was written");
                    open_cmyk(gTIFF, false, "cmyk-question");
                }))
                return;
            check_say("File > Open... of a CMYK TIFF carrying \"Check Press CMYK\" asked \"" +
                      gDialog.title + "\" with the pop-ups " + joined(gDialog.popUps) +
                      "; Cancel " +
                      (check_document() == gFrontBefore ? "opened nothing." : "opened it."));
            // The first pop-up must offer the embedded profile, and the front document must be the
            // very same object as before the open.
            if (gDialog.title != "Convert From CMYK" || gDialog.popUps.size() != 2 ||
                gDialog.popUps[0] != "Embedded (Check Press CMYK)" || !gDialog.clicked ||
                check_document() != gFrontBefore)
                check_fail(c, kName,
                           "the CMYK question was not asked or its Cancel opened the file");
            check_next(c);
            return;
        case 24:
            // Opened again and answered OK: the inks through the image's own profile.
            if (!settled_step(c, [&] { open_cmyk(gTIFF, true, "cmyk-question-ok"); })) return;
            {
                canvas* doc = check_document();
                const std::string name = profile_name(doc ? doc->getCMDoc() : nullptr);
                // 0 when no new document came up, so that the old document's pixel is not mistaken
                // for the result.
                const UInt32 now = doc && doc != gFrontBefore ? document_pixel() & 0xFFFFFF : 0;
                // Target and intent are asked of the program's current settings, as these are what
                // the opening is expected to use.
                const UInt32 wanted =
                    engine_from_cmyk(kInks, gPressCMYK, getDefaultRGBProfilePath(),
                                     cmsUInt32Number(getRenderingIntent()));
                UInt32 formula = 0;
                {
                    const int k = kInks[3];
                    auto channel = [&](int ink) { return UInt32(255 - std::min(255, ink + k)); };
                    // Adds black to each ink and subtracts from 255, so 20 80 40 with black 10
                    // gives CF6FAF. It is only reported, to show how far a conversion without
                    // profiles would be from the wanted colour.
                    formula = channel(kInks[0]) << 16 | channel(kInks[1]) << 8 | channel(kInks[2]);
                }
                check_say("opened again, OK made a document in \"" + name + "\", its pixel " +
                          check_hex(now) +
                          ", the engine's transform from the press profile gives " +
                          check_hex(wanted) + " (the plain formula " + check_hex(formula) + ").");
                if (!doc || doc == gFrontBefore || !gDialog.clicked ||
                    !check_near(now, wanted, 1) || name != "sRGB IEC61966-2.1")
                    check_fail(c, kName, "the CMYK image was not read through its profile");
            }
            check_next(c);
            return;
        case 25:
            // The regular end; together with the verdict in gProgress it lets the check count as
            // passed.
            gDone = true;
            check_finish(c, kName);
            return;
        default:
            return;
    }
}

}  // namespace

void start_color_management_check(const std::string& folder) {
    // Read once the manager is first used: the profiles must be there before.
    namespace pf = profile_files;
    const fs::path profiles = user_profiles();
    // Four profiles are installed, each for a list or document the steps look at: the settings
    // dialog must list the grey and press ones under CMYK by these names.
    pf::write(profiles / "srgb.icc", pf::bytes_of(pf::rgb("sRGB IEC61966-2.1")));
    pf::write(profiles / "grey.icc", pf::bytes_of(pf::grey("Check Grey")));
    pf::write(profiles / "a-press.icc", pf::bytes_of(pf::cmyk("Check Press CMYK")));
    // Kept in memory as well as written out, since the engine_ functions open the profile from
    // these bytes throughout the run.
    gPaper = pf::bytes_of(pf::warm_paper_rgb("Check Warm Paper"));
    pf::write(profiles / "paper.icc", gPaper);
    // Comes last, because at_wait may run as soon as it is registered and needs the profiles and
    // gPaper.
    check_begin(gProgress, folder, at_wait);
}

// False while the run is still going, even if no failure has been recorded so far.
bool color_management_check_passed() { return gDone && gProgress.passed; }
