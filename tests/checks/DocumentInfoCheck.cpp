/*
 * Works the Document Info dialog and the Info section by injected input, and judges them by screen
 * pixels, dialog texts and the document's own fields. at_wait first gets the Info section shown
 * without a document, then passes later waits to check_steps_wait with kSteps. In that table run
 * starts a step's action and unseen gathers what the step failed to show. The two dialogs are
 * worked from event loop timers, accept_new for File > New and drive for Document Info, which
 * share gDriven. Screen readings to be compared across steps are kept in gInfo, so the steps
 * depend on running in their enum order.
 */
#include "tests/checks/DocumentInfoCheck.h"

#include <memory>
#include <string>
#include <vector>

#include "document/canvas/Canvas.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/UpdateTable.h"
#include "platform/events/CarbonEvents.h"
#include "platform/events/KeyCodes.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "tests/checks/CheckSupport.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"

namespace {

constexpr const char* kName = "document info";
// The note, and the strip items of the Note and Image tabs (in one place, one shown at a time).
constexpr short kOK = 1, kNote = 3, kNoteStrip = 6, kImageStrip = 11;
// The selected tab's edge, as its pictures draw it.
constexpr UInt32 kTabEdge = 0x404040;

// The Info section's preview and its document size, and the grey its preview is without a
// document.
constexpr short kInfoSection = 36, kInfoPreview = 355, kInfoDimensions = 356;
constexpr UInt32 kNoDocumentGrey = 0xAAAAAA;

// The order carries meaning: kInfo expects the one layer that kLayer added, and kRotate turns the
// same document. kStepCount sizes kSaid, so a new step needs its sentence at the same index or
// that entry is a null pointer.
enum { kNew, kLayer, kInfo, kRotate, kStepCount };
const char* const kSaid[kStepCount] = {
    "File > New (its key) made a document, and the Info section shown before it shows its size and "
    "preview",
    "Layers > New Layer added a layer",
    "File > Document Info... showed its tabs, and OK kept the note typed on the Note tab",
    "Canvas > Rotate Canvas > 90° Clockwise swapped the document's width and height, and the Info section shows the new size",
};

// Shared by accept_new and drive, which never run together: each clears the one timer when it is
// done. phase is the next action drive will take, 0 to 4, and 5 once OK has been clicked.
struct Driven {
    int phase = 0, fires = 0;
    EventLoopTimerRef timer = nullptr;
    std::string note_tab, image_tab, title;
    UInt32 edge = 0;
};
CheckProgress* gCheck = nullptr;
Driven gDriven;

// Window > Show Info picked before any document, and what its section showed once File > New
// made one.
struct InfoSeen {
    bool asked = false, shown = false;
    int waits = 0;
    // Starts as the no-document grey, so a preview that could not be read fails kLayer's test just
    // as an undrawn one does.
    UInt32 preview = kNoDocumentGrey;
    long written = 0;  // dark pixels in the size's place
    std::vector<UInt32> size_before;  // the size's place before the canvas turns
    short width = 0, height = 0;      // the document's size then
};
InfoSeen gInfo;

// Object rectangles are relative to the window's content, so the content's corner is added. An
// object that is missing or has no window gives an empty rectangle, which callers either test or
// loop over zero times.
Rect on_screen(palette_obj* o) {
    Rect r{0, 0, 0, 0};
    if (!o || !o->owner || !o->owner->window) return r;
    Rect content{0, 0, 0, 0};
    GetWindowBounds(o->owner->window, kWindowContentRgn, &content);
    r = o->rect;
    OffsetRect(&r, content.left, content.top);
    return r;
}

// The preview's middle as the display shows it; false before it can be read.
bool preview_middle(UInt32& colour) {
    ScreenPixels screen;
    if (!GrabDisplay(&screen) && !GrabScreen(&screen)) return false;
    const Rect p = on_screen(get_next_obj_in_upd_cat(nullptr, kInfoPreview));
    const int h = (p.left + p.right) / 2, v = (p.top + p.bottom) / 2;
    if (EmptyRect(&p) || h < 0 || v < 0 || h >= screen.width || v >= screen.height) return false;
    // The top byte is dropped so that the colour can be compared with constants such as
    // kNoDocumentGrey.
    colour = screen.at(h, v) & 0xFFFFFF;
    return true;
}

// Read from the screen, as a painter sees it.
void read_info_section() {
    // On a display, what the window system shows (a section drawn but never shown reads as it
    // was); off screen, the rendering.
    ScreenPixels screen;
    if (!GrabDisplay(&screen) && !GrabScreen(&screen)) return;
    WritePixelsPNG(screen, gCheck->folder + "/info-section.png");
    const auto inside = [&](int h, int v) {
        return h >= 0 && v >= 0 && h < screen.width && v < screen.height;
    };
    const Rect p = on_screen(get_next_obj_in_upd_cat(nullptr, kInfoPreview));
    const int ph = (p.left + p.right) / 2, pv = (p.top + p.bottom) / 2;
    if (!EmptyRect(&p) && inside(ph, pv)) gInfo.preview = screen.at(ph, pv) & 0xFFFFFF;
    const Rect d = on_screen(get_next_obj_in_upd_cat(nullptr, kInfoDimensions));
    for (int v = d.top; v < d.bottom; ++v)
        for (int h = d.left; h < d.right; ++h)
            if (inside(h, v)) {
                const UInt32 c = screen.at(h, v);
                // Dark means the three channels add up to less than 240: 0x404040 adds up to 192
                // and counts, 0xAAAAAA adds up to 510 and does not.
                if (((c >> 16 & 255) + (c >> 8 & 255) + (c & 255)) < 3 * 80) ++gInfo.written;
            }
}

// The pixels the screen shows where the Info section writes the document's size.
std::vector<UInt32> size_pixels() {
    // Stays empty when no grab succeeds or the section has no window, so a caller must test for
    // empty before taking a difference as a redraw.
    std::vector<UInt32> out;
    ScreenPixels screen;
    if (!GrabDisplay(&screen) && !GrabScreen(&screen)) return out;
    const Rect d = on_screen(get_next_obj_in_upd_cat(nullptr, kInfoDimensions));
    for (int v = d.top; v < d.bottom; ++v)
        for (int h = d.left; h < d.right; ++h)
            if (h >= 0 && v >= 0 && h < screen.width && v < screen.height) out.push_back(screen.at(h, v) & 0xFFFFFF);
    return out;
}

void stop() {
    // Clearing the pointer makes a second call harmless, as when finish follows a timer routine
    // that already stopped itself.
    if (gDriven.timer) RemoveEventLoopTimer(gDriven.timer);
    gDriven.timer = nullptr;
}

// Point holds the vertical coordinate first. The height is the same for both tabs, five pixels
// above the strip's bottom, so callers choose a tab by h alone.
void click_at(const Rect& r, short h) { check_click(Point{short(r.bottom - 5), h}); }

// The dialog as a user works it, one action a few fires apart.
void drive(EventLoopTimerRef, void*) {
    Driven& c = gDriven;
    WindowRef w = FrontWindow();
    DialogRef d = w ? GetDialogFromWindow(w) : nullptr;
    // Fires that come before the dialog is in front are not counted and take no action.
    if (!d) return;
    if (++c.fires > 600) {
        check_say(std::string(kName) + " check: the dialog did not go on");
        check_key(kVK_Escape, 0x1B);
        stop();
        return;
    }
    // Acts on the sixth counted fire: at 2/60 second a fire, that leaves about a fifth of a second
    // between actions for the dialog to redraw before it is grabbed or read.
    if (c.fires < 6) return;
    c.fires = 0;
    // Phase 1 is the one that runs with the Image tab in front, after phase 0 clicked it, so it
    // measures that tab's strip; the others measure the Note tab's.
    const Rect strip = check_dialog_item_box(d, c.phase == 1 ? kImageStrip : kNoteStrip);
    switch (c.phase) {
        case 0: {
            Str255 title;
            GetWTitle(w, title);
            // A Pascal string: the length is in byte 0 and the text starts at byte 1.
            c.title = std::string(reinterpret_cast<const char*>(title + 1), title[0]);
            GrabScreenToPNG(gCheck->folder + "/info-note.png");
            ScreenPixels screen;
            // If the grab fails, edge keeps its 0 and unseen's comparison with kTabEdge fails.
            if (GrabScreen(&screen) && strip.left + 4 < screen.width && strip.bottom - 18 < screen.height)
                c.edge = screen.at(strip.left + 4, strip.bottom - 18);
            c.note_tab = check_shown_texts(d);
            click_at(strip, short(strip.right - 40));  // the Image tab, right of the Note tab
            break;
        }
        case 1:
            GrabScreenToPNG(gCheck->folder + "/info-image.png");
            // The texts are read before the click below, which brings the Note tab back and hides
            // them.
            c.image_tab = check_shown_texts(d);
            click_at(strip, short(strip.left + 30));
            break;
        case 2: {
            const Rect note = check_dialog_item_box(d, kNote);
            // Puts the typing into the note field; the keys of the next phase follow on a later
            // action.
            check_click(Point{short(note.top + 8), short(note.left + 20)});
            break;
        }
        case 3:
            // Spells "dusk", the exact note unseen looks for in the document after OK.
            for (auto [code, ch] : std::vector<std::pair<UInt8, char>>{
                     {kVK_ANSI_D, 'd'}, {kVK_ANSI_U, 'u'}, {kVK_ANSI_S, 's'}, {kVK_ANSI_K, 'k'}})
                check_key(code, UInt32(ch));
            break;
        case 4: {
            GrabScreenToPNG(gCheck->folder + "/info-typed.png");
            const Rect ok = check_dialog_item_box(d, kOK);
            check_click(Point{short((ok.top + ok.bottom) / 2), short((ok.left + ok.right) / 2)});
            stop();
            break;
        }
        default: return;
    }
    // Reached after OK as well, since stop does not return from here: phase goes from 4 to 5, the
    // value unseen takes as worked to the end.
    ++c.phase;
}

// The New dialog, once shown, taken as it stands by Return.
void accept_new(EventLoopTimerRef, void*) {
    WindowRef w = FrontWindow();
    if (!w || !GetDialogFromWindow(w)) {
        // Another window may be in front until the New dialog opens, so it tries again for 600
        // fires, about 20 seconds, before giving up.
        if (++gDriven.fires > 600) stop();
        return;
    }
    // drive counts in the same field later, so it must start from zero.
    gDriven.fires = 0;
    check_key(kVK_Return, 0x0D);
    stop();
}

void pick(const std::string& title, const std::vector<std::string>& path) {
    // A missing menu item is only reported here; the step itself fails when unseen does not find
    // the item's effect.
    if (!check_pick_menu(gCheck->answers, title, path))
        check_say(std::string(kName) + " check: no \"" + path.back() + "\" in the " + title + " menu");
}

void run(canvas*, int step) {
    switch (step) {
        case kNew:
            // By its key, as a painter often does: no menu drawn over the Info section and
            // redrawn away lends it a redraw.
            gCheck->answers.reset();
            // The old answerer is destroyed by the reset above before this one is built;
            // assignment alone would have both alive for a moment.
            gCheck->answers = std::make_unique<DialogAnswerer>();
            gCheck->answers->AnswerByInput();
            InjectKey(kVK_ANSI_N, 'n', cmdKey, true);
            InjectKey(kVK_ANSI_N, 'n', cmdKey, false);
            InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60,
                                  NewEventLoopTimerUPP(accept_new), nullptr, &gDriven.timer);
            break;
        case kLayer:
            // Read before the Layers menu is pulled down, so that the menu cannot cause the redraw
            // being tested. unseen judges the reading at the end of this same step.
            read_info_section();
            pick("Layers", {"New Layer"});
            break;
        case kInfo:
            pick("File", {"Document Info..."});
            gCheck->answers->AnswerByInput();
            InstallEventLoopTimer(GetMainEventLoop(), 2.0 / 60, 2.0 / 60, NewEventLoopTimerUPP(drive), nullptr,
                                  &gDriven.timer);
            break;
        case kRotate:
            // Both the pixels and the dimensions must be taken before the turn, as unseen compares
            // them with the turned document.
            gInfo.size_before = size_pixels();
            if (canvas* doc = check_document()) {
                gInfo.width = doc->width;
                gInfo.height = doc->height;
            }
            pick("Canvas", {"Rotate Canvas", "90° Clockwise"});
            break;
        default: break;
    }
}

std::string unseen(canvas* doc, int step, const std::string&) {
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    if (step == kLayer) {
        // The child list is circular: with no layers, its head points back to itself.
        need(doc->children.next != &doc->children, "the document has no layer");
        check_say("the Info section shown before File > New showed its preview's middle " +
                  check_hex(gInfo.preview) + " and " + std::to_string(gInfo.written) +
                  " dark pixels where the document's size goes");
        need(gInfo.preview != kNoDocumentGrey, "the Info section's preview of the new document");
        need(gInfo.written > 0, "the new document's size in the Info section");
    }
    if (step == kRotate) {
        const std::vector<UInt32> now = size_pixels();
        check_say("the canvas turned from " + std::to_string(gInfo.width) + " x " + std::to_string(gInfo.height) +
                  " to " + std::to_string(doc->width) + " x " + std::to_string(doc->height) + "; the Info section's size " +
                  (now == gInfo.size_before ? "shows as before" : "was written again"));
        // A square document would look swapped without having turned, so unequal sides are
        // required: 600 x 400 must become 400 x 600, while 500 x 500 fails.
        need(doc->width == gInfo.height && doc->height == gInfo.width && gInfo.width != gInfo.height,
             "the width and height swapped");
        // Unchanged pixels mean the section still shows the old size, even when the document
        // itself has turned.
        need(!now.empty() && now != gInfo.size_before, "the Info section's size written for the turned canvas");
        return out;
    }
    if (step != kInfo) return out;
    const Driven& c = gDriven;
    need(c.phase == 5, "the dialog was not worked to its end");
    check_say("the dialog \"" + c.title + "\" showed on its Note tab: " + c.note_tab);
    check_say("the selected tab's edge in the grab is " + check_hex(c.edge));
    check_say("on its Image tab: " + c.image_tab);
    // Built from the document's own fields, so a 640 by 480 document must show "Size: 640 by 480
    // pixels".
    const std::string size = "Size: " + std::to_string(doc->width) + " by " + std::to_string(doc->height) + " pixels";
    need(c.title == "Document Information", "the dialog's title");
    need(c.note_tab.find("Keep the note with the document") != std::string::npos, "the Note tab's check box");
    // The size belongs to the Image tab, so finding it here would mean that the tab's items were
    // not hidden.
    need(c.note_tab.find("Size:") == std::string::npos, "the Image tab's texts on the Note tab");
    need(c.edge == kTabEdge, "the tab drawn from its pictures");
    need(c.image_tab.find(size) != std::string::npos, "\"" + size + "\" on the Image tab");
    need(c.image_tab.find("pixels per inch") != std::string::npos, "the resolution on the Image tab");
    need(c.image_tab.find("Layers: 1") != std::string::npos, "the one layer counted on the Image tab");
    need(c.image_tab.find("Keep the note") == std::string::npos, "the Note tab's items on the Image tab");
    const std::string note(doc->note);
    check_say("OK left the note \"" + note + "\"" + (doc->changed ? ", the document changed" : ""));
    need(note == "dusk" && doc->changed, "the note typed kept by OK");
    // Each failure the answerer recorded counts against this step, beside what the dialog showed.
    for (const std::string& f : gCheck->answers->failures()) need(false, f);
    return out;
}

void finish() {
    // The timer must not go on firing into a dialog once the check is ending.
    stop();
    check_finish(*gCheck, kName);
}

const CheckSteps kSteps{"info", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) {
    // The Info section first, shown while there is no document.
    if (!gInfo.asked) {
        gInfo.asked = true;
        // A later start brings it back shown, as the first run left it.
        if (score_card_visible(CScoreCardMgr::GetAt(kInfoSection)))
            check_say("the Info section came back shown");
        else
            pick("Window", {"Show Info"});
        // Leaves the rest to a later wait, so the event loop can draw the section before it is
        // looked at.
        return;
    }
    if (!gInfo.shown) {
        // Shown, and drawn for no document (its grey preview on the display), before File > New.
        UInt32 middle = 0;
        // The order spares a screen grab while the section is not visible.
        const bool drawn = score_card_visible(CScoreCardMgr::GetAt(kInfoSection)) &&
                           preview_middle(middle) && middle == kNoDocumentGrey;
        // After 600 waits the steps go ahead regardless, and kLayer's tests decide whether the
        // section works.
        if (!drawn && ++gInfo.waits < 600) return;
        gInfo.shown = true;
    }
    check_steps_wait(*gCheck, kSteps);
}

}  // namespace

void start_document_info_check(const std::string& folder) {
    // Static because gCheck and the at_wait calls use it long after this function returns.
    static CheckProgress check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// False before a start, and also when the run ended short of the last step.
bool document_info_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
