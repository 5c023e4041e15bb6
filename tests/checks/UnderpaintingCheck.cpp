/*
 * Drives the Underpainting section with injected clicks and drags on a computed picture, and
 * checks that a change stays pending until Reset drops it or Apply or another command commits it.
 * For each step run first records the state it needs in Check (pixels, undo count) and then acts;
 * judge compares the document, the undo queue and the screen with that record. The steps build on
 * each other, since an applied result becomes the baseline for the next Reset. The long sequence
 * keeps a style and leaves a marker file; a later start that finds the marker runs the short
 * sequence instead, which checks that the style survived the restart.
 */
#include "tests/checks/UnderpaintingCheck.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/menus/EditMenu.h"
#include "document/canvas/Canvas.h"
#include "document/view/DrawPicture.h"
#include "fileio/formats/ImageFiles.h"
#include "painting-aids/autopainting/AutoPainting.h"
#include "painting-aids/presets/PresetRecords.h"
#include "painting-aids/underpainting/UnderpaintingMgr.h"
#include "palettes/classic/LegacySlider.h"
#include "palettes/classic/PaletteMenus.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/ScoreCards.h"
#include "palettes/classic/Sliders.h"
#include "tests/support/platform/ScreenTesting.h"
#include "platform/ui/Menus.h"
#include "tests/checks/CheckSupport.h"
#include "tests/checks/SectionCheckSupport.h"
#include "window/document/DocumentCreation.h"

namespace {

using underpainting::CUnderpaintingMgr;

// The order is the order of running and must match kSaid. A kPending step sets up the one that
// relies on it: kUndoPending, for instance, needs the change that kPendingAgain left uncommitted.
enum {
    kNew,
    kShow,
    kBrighten,
    kReset,
    kBrightenAgain,
    kApply,
    kSecond,
    kFirstAgain,
    kScheme,
    kSchemeReset,
    kOval,
    kOvalReset,
    kKeepStyle,
    kStyleApplied,
    kPending,
    kShowSource,
    kSelectImage,
    kPendingAgain,
    kUndoPending,
    kPendingThird,
    kSelectAll,
    kSmartBlur,
    kPendingToSave,
    kSaveAs,
    kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document with a photograph",
    "Window > Show Underpainting showed the Underpainting section",
    "a drag of the Brightness slider showed the brightened photograph on the document",
    "Reset gave back every pixel",
    "a second drag of the Brightness slider brightened it again",
    "Apply kept the brightened photograph with one undo entry",
    "File > New made a second, red document",
    "the Window menu made the first document current again",
    "the Color Scheme pop-up matched the photograph to the second document",
    "Reset gave the photograph back",
    "the Edge Effect pop-up's Oval Edge faded the border to the paper",
    "Reset gave the border back",
    "the + button kept the brightened settings as the style \"Warm\"",
    "Apply kept the style's photograph",
    "a drag of the Brightness slider left a change pending",
    "Window > Show Source Image showed the Source Image section",
    "Select Image on the Source Image section committed the pending change before the new source",
    "a drag of the Brightness slider left a change pending again",
    "Edit > Undo committed the pending change first and took it away",
    "a drag of the Brightness slider left a change pending a third time",
    "Select > All committed the pending change",
    "a drag of the Smart Blur slider made the auto-painting style custom with the new amount",
    "a drag of the Brightness slider left a change pending before saving",
    "File > Save As... committed the pending change before writing the file",
};

// The short sequence numbers its steps from 0 again, so its values overlap those above; judge
// translates them before its switch.
enum { kAgainNew, kAgainShow, kAgainStyle, kAgainCount };
const char* const kAgainSaid[kAgainCount] = {
    "File > New made a document with a photograph",
    "Window > Show Underpainting showed the Underpainting section",
    "the Style pop-up's \"Warm\" kept before the restart brightened the photograph",
};

constexpr short kSection = 40, kSourceSection = 16;
enum : short {
    kSchemePopup = 2,
    kBrightnessSlider = 3,
    kSmartBlurSlider = 8,
    kEdgePopup = 9,
    kStylePopup = 11,
    kAddButton = 12,
    kResetButton = 14,
    kApplyButton = 15
};
// The top byte is zero to match pixels masked with 0x00FFFFFF; where the red is painted,
// 0xFF000000 is added.
constexpr UInt32 kRed = 0x00D02818, kPaper = 0x00FFFFFF;

// What one step leaves for its judgement or for later steps. The documents are plain pointers that
// this struct does not own.
struct Check : CheckProgress {
    bool again = false;
    // The smart blur before the drag, so that judge can tell that the slider moved.
    SInt32 blur_before = 0;
    // Set by show and by kFirstAgain; used to tell which document is current and to find both by
    // file name in the Window menu and the Color Scheme pop-up.
    canvas* first = nullptr;
    canvas* second = nullptr;
    // Replaced by judge after Apply and after Select Image, so from then on Reset and Undo are
    // measured against the last kept state and not the first painting.
    std::vector<UInt32> original;  // the photograph as painted
    std::vector<UInt32> kept;      // as a step left it, for the next to compare
    // The length of the undo queue just before the action; judge looks at the difference, so
    // entries from earlier steps do not matter.
    int undo_entries = 0;
};
Check* gCheck = nullptr;

CUnderpaintingMgr& mgr() { return CUnderpaintingMgr::Instance(); }

// Lies beside the check's folder, not in it: for a folder "out/first" it is
// "out/underpainting-style-kept". A second run given "out/second" therefore finds it too.
std::string marker() { return gCheck->folder + "/../underpainting-style-kept"; }

// For trouble met while acting: run returns nothing, so the failure is put into the progress
// directly instead of into judge's text.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("underpainting check: " + why);
}

// A photograph-like picture: soft ramps, a dark band and a bright patch.
UInt32 photo(int x, int y, int w, int h) {
    // Red climbs from 40 at the left edge to 190 at the right and green from 60 at the top to 180
    // at the bottom, which leaves room to brighten. std::max keeps a picture one pixel wide or
    // high from dividing by zero.
    const UInt32 r = UInt32(40 + 150 * x / std::max(1, w - 1)), g = UInt32(60 + 120 * y / std::max(1, h - 1));
    UInt32 b = UInt32(90 + 40 * ((x / 7 + y / 5) % 3));
    // The band lies below a third of the height and the patch below half, so the point judge
    // samples, at three quarters of the width and a quarter of the height, is on the ramps. In a
    // 400 by 300 picture its red is 152 and its green 90.
    if (y > h / 3 && y < h / 2) b = 40;
    if (x > w / 2 && x < w * 3 / 4 && y > h / 2 && y < h * 3 / 4) return 0xFF000000u | 0x00E0D070;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// Takes a plain function pointer, so a lambda passed here cannot capture anything. The rows go
// straight into the document's pixels, and the whole picture is drawn afterwards so that the
// window shows them.
void paint(canvas* doc, UInt32 (*colour)(int, int, int, int)) {
    std::vector<UInt32> row(size_t(doc->width));
    for (int y = 0; y < doc->height; ++y) {
        for (int x = 0; x < doc->width; ++x) row[size_t(x)] = colour(x, y, doc->width, doc->height);
        RIP_pb_put(doc->pd, short(y), 0, doc->width, row.data());
    }
    Rect whole{0, 0, doc->height, doc->width};
    Lumivar_draw_picture(doc, &whole, nullptr);
}

// Row by row from the top, so the pixel at x, y is at y * width + x. The top byte is dropped,
// which limits the comparisons to colour; a null document gives an empty list.
std::vector<UInt32> pixels(canvas* doc) {
    std::vector<UInt32> out;
    if (!doc) return out;
    std::vector<UInt32> row(size_t(doc->width));
    for (int y = 0; y < doc->height; ++y) {
        RIP_pb_get(doc->pd, short(y), 0, doc->width, row.data());
        for (UInt32 p : row) out.push_back(p & 0x00FFFFFFu);
    }
    return out;
}

// The average of one channel: shift 16 is red, 8 green and 0 blue. An empty list gives 0 instead
// of a division by zero.
double mean(const std::vector<UInt32>& px, int shift) {
    double s = 0;
    for (UInt32 p : px) s += double((p >> shift) & 0xFF);
    return px.empty() ? 0 : s / double(px.size());
}

// The queue is a ring whose head is the document's own undo_queue, so the walk ends on coming back
// to it; an empty ring gives 0, as does a null document.
int undo_entries(canvas* doc) {
    int n = 0;
    for (queue* e = doc ? doc->undo_queue.next : nullptr; e && e != &doc->undo_queue; e = e->next) ++n;
    return n;
}

score_card_object* section() { return CScoreCardMgr::GetAt(kSection); }

// The object is brought into view before its centre is worked out, since revealing it may move it
// on the screen.
void click_object(short section_index, short id) {
    palette_obj* o = check_section_object(section_index, id);
    if (!o) return fail("no object " + std::to_string(id) + " in section " + std::to_string(section_index));
    check_reveal(section_index, o->rect);
    check_click(check_section_centre(section_index, o->rect));
}

void pick_popup(short id, const std::string& item) {
    palette_obj* o = check_section_object(kSection, id);
    if (!o) return fail("no pop-up " + std::to_string(id) + " in the Underpainting section");
    check_reveal(kSection, o->rect);
    // A fresh answerer holding the choice must be in place before the click, because the click
    // opens the menu that the answer is for. Replacing it also drops what earlier steps asked.
    gCheck->answers = std::make_unique<DialogAnswerer>();
    gCheck->answers->PickPopUpItem({item});
    // Clicks 12 pixels in from the right edge at half height: for a rectangle with right 200, top
    // 40 and bottom 60 that is 188, 50.
    check_click(check_section_point(kSection, short(o->rect.right - 12), short((o->rect.top + o->rect.bottom) / 2)));
}

// Reveals the thumb itself, not the whole slider, as the thumb is what the drag has to catch.
// Nothing is applied, so the change stays pending.
void brighten(short by) {
    if (slider_object* s = check_section_slider(kSection, kBrightnessSlider); s && s->legacy)
        check_reveal(kSection, s->legacy->indicator_rect);
    check_drag_thumb(kSection, kBrightnessSlider, by);
}

void pick(const std::string& title, const std::vector<std::string>& path) {
    if (!check_pick_menu(gCheck->answers, title, path)) fail("no menu \"" + title + "\" in the menu bar");
}

// Both sequences begin here. The original is read back from the document after painting, so it
// holds what the document stored.
void show(canvas* doc) {
    gCheck->first = doc;
    paint(doc, photo);
    gCheck->original = pixels(doc);
    check_open_section(gCheck->answers, kSection, "Show Underpainting");
}

std::string picture_file() { return gCheck->folder + "/source-picture.png"; }
std::string saved_file() { return gCheck->folder + "/underpainted.rif"; }

void run(canvas* doc, int step) {
    switch (step) {
        case kNew: pick("File", {"New..."}); break;
        case kShow: show(doc); break;
        case kBrighten:
        case kBrightenAgain:
        case kPending:
        case kPendingAgain:
        case kPendingThird:
        case kPendingToSave:
            // Counted before the drag, so judge can show that a pending change adds no undo entry.
            gCheck->undo_entries = undo_entries(doc);
            brighten(short(step == kBrighten ? 24 : step == kBrightenAgain ? 30 : 18));
            break;
        case kReset:
        case kSchemeReset:
        case kOvalReset: click_object(kSection, kResetButton); break;
        case kApply:
        case kStyleApplied:
            // The preview is already in the document's pixels, so Apply is expected to leave
            // exactly these and add just the undo entry.
            gCheck->kept = pixels(doc);
            gCheck->undo_entries = undo_entries(doc);
            click_object(kSection, kApplyButton);
            break;
        case kSecond: pick("File", {"New..."}); break;
        case kFirstAgain:
            // The document made by kSecond is current by now. It is remembered and painted one
            // flat red, which gives the colour match a plain target, before the Window menu brings
            // the first one back.
            gCheck->second = doc;
            paint(doc, [](int, int, int, int) { return 0xFF000000u | kRed; });
            pick("Window", {std::string(gCheck->first->getFileName().StrGet())});
            break;
        case kScheme:
            gCheck->kept = pixels(doc);
            pick_popup(kSchemePopup, std::string(gCheck->second->getFileName().StrGet()));
            break;
        case kOval: pick_popup(kEdgePopup, "Oval Edge"); break;
        case kKeepStyle:
            gCheck->kept = pixels(doc);
            // The brightening comes before the + button so that the style kept as "Warm" has a
            // brightness the short sequence can recognise. It stays pending for kStyleApplied to
            // apply.
            brighten(36);
            gCheck->answers = std::make_unique<DialogAnswerer>();
            // The name is typed into the dialog's item 3 and button 1 is pressed. This must be
            // queued before the click that opens the dialog.
            gCheck->answers->Then(TypedAnswer({{3, "Warm"}}, 1));
            click_object(kSection, kAddButton);
            break;
        case kSelectImage: {
            gCheck->kept = pixels(doc);
            gCheck->undo_entries = undo_entries(doc);
            const short w = short(doc->width / 2), h = short(doc->height / 2);
            // A flat picture half the document's size, written first so that the open dialog has a
            // file to be given.
            std::vector<UInt32> px(size_t(w) * size_t(h), 0x001060D0);
            if (write_image_file(picture_file(), ImageFileFormat::PNG, w, h, px) != kImageReadNoErr)
                fail("the picture file could not be written");
            gCheck->answers = std::make_unique<DialogAnswerer>();
            gCheck->answers->OpenFiles({picture_file()});
            palette_obj* o = nullptr;
            // This button is found by its name, not by an id: the section's objects form a ring
            // that ends at the card's own head, and the names are Pascal strings with the length
            // in front.
            if (score_card_object* card = CScoreCardMgr::GetAt(kSourceSection))
                for (TQueue* e = card->objects.next; e != &card->objects; e = e->next) {
                    auto* candidate = static_cast<palette_obj*>(e);
                    if (std::string(reinterpret_cast<const char*>(candidate->name + 1), candidate->name[0]) == "Select Image")
                        o = candidate;
                }
            if (!o) return fail("the Source Image section has no \"Select Image\"");
            check_reveal(kSourceSection, o->rect);
            check_click(check_section_centre(kSourceSection, o->rect));
            break;
        }
        case kShowSource: check_open_section(gCheck->answers, kSourceSection, "Show Source Image"); break;
        case kUndoPending:
            gCheck->kept = pixels(doc);
            gCheck->undo_entries = undo_entries(doc);
            undo_paste_enables();
            // The Undo item's wording is asked for at this moment instead of being written out
            // here; undo_paste_enables runs first, as it does before judge reads the item after
            // Apply.
            pick("Edit", {check_undo_item()});
            break;
        case kSelectAll:
            gCheck->kept = pixels(doc);
            gCheck->undo_entries = undo_entries(doc);
            pick("Select", {"All"});
            break;
        case kSaveAs:
            gCheck->kept = pixels(doc);
            gCheck->undo_entries = undo_entries(doc);
            pick("File", {"Save As..."});
            // Added after pick, because it belongs on the answerer that pick was handed: the menu
            // pick comes first, then the file name for the dialog it opens.
            gCheck->answers->SaveAs(saved_file());
            break;
        case kSmartBlur:
            gCheck->blur_before = mgr().smart_blur_slider;
            if (slider_object* s = check_section_slider(kSection, kSmartBlurSlider); s && s->legacy)
                check_reveal(kSection, s->legacy->indicator_rect);
            check_drag_thumb(kSection, kSmartBlurSlider, 30);
            break;
        default: break;
    }
}

void run_again(canvas* doc, int step) {
    switch (step) {
        case kAgainNew: pick("File", {"New..."}); break;
        case kAgainShow: show(doc); break;
        case kAgainStyle: pick_popup(kStylePopup, "Warm"); break;
        default: break;
    }
}

// Lists of different lengths count as wholly different, with the longer length as the result, so
// an empty list from a null document cannot pass as equal to a picture.
int differing(const std::vector<UInt32>& a, const std::vector<UInt32>& b) {
    if (a.size() != b.size()) return int(std::max(a.size(), b.size()));
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

// Returns the step's complaints, gathered through need. It serves both sequences; again tells
// which one the step number belongs to.
std::string judge(canvas* doc, int step, const std::string& png, bool again) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    need(grabbed, "no screen grab");
    // An answer that could not be given fails the step, even if the document looks right.
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    const std::vector<UInt32> now = pixels(doc);
    // Right of the middle: the palette column may lie over the document's left part.
    const int x = doc ? doc->width * 3 / 4 : 0, y = doc ? doc->height / 4 : 0;
    const UInt32 at = doc ? check_canvas_pixel(doc, x, y) & 0x00FFFFFF : 0;
    // The same point in the baseline, which is the last applied state and not always the first
    // painting.
    const UInt32 was = gCheck->original.empty() || !doc ? 0 : gCheck->original[size_t(y) * doc->width + x];
    // Red and green must both rise; blue is left out. A channel already at 255 could not rise, so
    // the sampled point must not be a white one.
    auto brighter = [&] { return ((at >> 16) & 0xFF) > ((was >> 16) & 0xFF) && ((at >> 8) & 0xFF) > ((was >> 8) & 0xFF); };
    // Without this, kAgainStyle, which is 2, would be judged as kBrighten, also 2. It becomes
    // kStyleApplied + 100, that is 113, which is beyond kStepCount and so meets no step of the
    // long sequence.
    const int step_kind = again ? (step == kAgainShow ? int(kShow) : step == kAgainStyle ? int(kStyleApplied) + 100 : int(kNew)) : step;
    switch (step_kind) {
        case kShow: {
            score_card_object* card = section();
            check_say(std::string("  the Underpainting section is ") +
                      (!card ? "missing" : !score_card_visible(card) ? "hidden" : card->closed ? "closed" : "open"));
            need(card && score_card_visible(card) && !card->closed, "the Underpainting section open");
            const PresetStartCounts& counts = preset_start_counts();
            check_say("  the workspace presets step started the underpainting styles " +
                      std::to_string(counts.underpainting) + " time(s)");
            need(counts.underpainting >= 1, "the underpainting styles started by the presets step");
            for (short id : {kSchemePopup, kBrightnessSlider, kEdgePopup, kStylePopup, kAddButton, kResetButton,
                             kApplyButton})
                need(check_section_object(kSection, id) != nullptr, "object " + std::to_string(id));
            break;
        }
        case kBrighten:
        case kBrightenAgain:
        case kPending:
        case kPendingAgain:
        case kPendingThird:
        case kPendingToSave: {
            const UInt32 seen = doc ? check_shown_pixel(screen, doc, x, y, 0x00FFFFFF) : 0;
            check_say("  the photograph's pixel went from " + check_hex(was) + " to " + check_hex(at) +
                      ", the window shows " + check_hex(seen) + "; brightness " +
                      std::to_string(int(mgr().style.brightness)) + ", " + (mgr().active() ? "pending" : "not pending"));
            need(mgr().active(), "the change pending");
            need(brighter(), "a brighter photograph");
            // The document's pixel and the one on the screen are compared with a tolerance of 3,
            // which shows that the preview was also drawn and not just computed.
            need(check_near(seen, at, 3), "the brightened pixel on the screen");
            need(undo_entries(doc) == gCheck->undo_entries, "no undo entry while pending");
            break;
        }
        case kReset:
        case kSchemeReset:
        case kOvalReset: {
            // For the second and third Reset the baseline already includes the first Apply, so
            // they must give back the brightened photograph, exact to the pixel.
            const int changed = differing(now, gCheck->original);
            check_say("  after Reset " + std::to_string(changed) + " pixels differ from the photograph");
            need(changed == 0, "every pixel given back");
            need(!mgr().active(), "nothing pending");
            break;
        }
        case kApply:
        case kStyleApplied: {
            const int entries = undo_entries(doc);
            undo_paste_enables();
            check_say("  Apply left " + std::to_string(differing(now, gCheck->kept)) + " pixels changed and " +
                      std::to_string(entries - gCheck->undo_entries) + " new undo entry; Edit menu \"" +
                      check_undo_item() + "\"");
            need(differing(now, gCheck->kept) == 0, "the previewed pixels kept");
            // Exactly one: none would leave the change impossible to undo, and two would make the
            // user undo it twice.
            need(entries == gCheck->undo_entries + 1, "one undo entry");
            need(!mgr().active(), "nothing pending");
            // What was applied is the photograph from now on.
            gCheck->original = now;
            break;
        }
        case kSecond: need(doc && doc != gCheck->first, "a second document"); break;
        case kFirstAgain: need(doc == gCheck->first, "the first document current"); break;
        case kScheme: {
            // One pixel is enough to stand for the second document, as it is a single colour with
            // the means 208, 40 and 24.
            const std::vector<UInt32> red(1, kRed);
            // The distance is the sum of the three channels' differences. Means of 120, 120 and
            // 110 are 88 + 80 + 86 = 254 away from the red, so the match must bring them below
            // 127.
            const double before = std::abs(mean(gCheck->kept, 16) - mean(red, 16)) +
                                  std::abs(mean(gCheck->kept, 8) - mean(red, 8)) + std::abs(mean(gCheck->kept, 0) - mean(red, 0));
            const double after = std::abs(mean(now, 16) - mean(red, 16)) + std::abs(mean(now, 8) - mean(red, 8)) +
                                 std::abs(mean(now, 0) - mean(red, 0));
            char line[200];
            std::snprintf(line, sizeof line, "  the channel means moved from %.1f to %.1f away from the red document's",
                          before, after);
            check_say(line);
            // Lists the pop-up's items for the log alone; nothing here decides the step.
            if (auto* p = dynamic_cast<popup_object*>(check_section_object(kSection, kSchemePopup)); p && p->record.menu)
                for (MenuItemIndex i = 1; i <= CountMenuItems(p->record.menu); ++i) {
                    Str255 t;
                    GetMenuItemText(p->record.menu, i, t);
                    check_say("  the Color Scheme pop-up offers \"" +
                              std::string(reinterpret_cast<const char*>(t + 1), t[0]) + "\"");
                }
            check_say("  the colour scheme is " + std::to_string(mgr().colour_scheme));
            need(after < before * 0.5, "the means drawn toward the second document");
            need(mgr().active(), "the match pending");
            break;
        }
        case kOval: {
            // Every corner fades to the paper; on the screen, those no palette stands over (the
            // palette columns may cover some of the document window).
            int shown = 0;
            // Starts false without a document, so that the loop being skipped cannot count as
            // paper in the corners.
            bool paper = doc != nullptr, paper_shown = true;
            for (int corner = 0; doc && corner < 4; ++corner) {
                // Bit 0 of corner chooses right and bit 1 bottom, one pixel in from the edge: in a
                // 400 by 300 document, corner 3 is at 398, 298.
                const int cx = corner & 1 ? doc->width - 2 : 1,
                          cy = corner & 2 ? doc->height - 2 : 1;
                const UInt32 at_corner = check_canvas_pixel(doc, cx, cy) & 0x00FFFFFF;
                const UInt32 seen = check_unhidden_pixel(screen, doc, cx, cy);
                check_say("  the corner at " + std::to_string(cx) + "," + std::to_string(cy) +
                          " is " + check_hex(at_corner) + " (" +
                          (seen == 0xFFFFFFFFu ? "hidden" : "shown " + check_hex(seen)) + ")");
                paper = paper && at_corner == kPaper;
                // 0xFFFFFFFF stands for a hidden corner and differs from the paper's 0x00FFFFFF.
                // Hidden corners are passed over, but at least one must be seen or the step fails
                // below.
                if (seen != 0xFFFFFFFFu)
                    ++shown, paper_shown = paper_shown && check_near(seen, kPaper, 3);
            }
            const UInt32 middle =
                doc ? check_canvas_pixel(doc, doc->width / 2, doc->height / 2) & 0x00FFFFFF : 0;
            const UInt32 kept_middle = doc ? gCheck->original[size_t(doc->height / 2) * doc->width + doc->width / 2] : 0;
            check_say("  the middle is " + check_hex(middle));
            need(paper, "paper in the corners");
            need(shown > 0 && paper_shown, "paper in the corners the screen shows");
            need(middle == kept_middle, "the middle as it was");
            break;
        }
        case kKeepStyle: {
            // A lambda called on the spot, so that finding the item can leave the loop with a
            // result. A missing pop-up or menu gives false.
            const bool listed = [&] {
                auto* p = dynamic_cast<popup_object*>(check_section_object(kSection, kStylePopup));
                MenuRef m = p ? p->record.menu : nullptr;
                for (MenuItemIndex i = 1; m && i <= CountMenuItems(m); ++i) {
                    Str255 t;
                    GetMenuItemText(m, i, t);
                    if (std::string(reinterpret_cast<const char*>(t + 1), t[0]) == "Warm") return true;
                }
                return false;
            }();
            check_say(std::string("  the Style pop-up ") + (listed ? "lists" : "does not list") + " \"Warm\"");
            need(listed, "the style listed");
            // The first entry is the name dialog because run made a new answerer just before
            // clicking the + button.
            need(gCheck->answers && !gCheck->answers->asked().empty() && gCheck->answers->asked()[0].title == "Save Preset",
                 "the name dialog \"Save Preset\"");
            // Start tests just whether this file exists, not what is in it. Nothing here removes
            // it, so it must be deleted by hand to have the long sequence run again beside the
            // same folder.
            std::ofstream(marker()) << "Warm\n";
            break;
        }
        case kSelectImage: {
            // The embedding's undo step closing commits the change; the chain then runs again for
            // the new source with nothing left to change.
            const int entries = undo_entries(doc);
            check_say(std::string("  after Select Image the change is ") + (mgr().active() ? "pending" : "committed") +
                      ", " + std::to_string(differing(now, gCheck->kept)) + " pixels differ from before, " +
                      std::to_string(entries - gCheck->undo_entries) + " new undo entries");
            need(gCheck->answers && !gCheck->answers->asked().empty(), "the open dialog");
            need(doc && doc->GetEmbeddedCloneSource() != nullptr, "the picture embedded");
            need(!mgr().active(), "nothing pending");
            need(differing(now, gCheck->kept) == 0, "the adjusted photograph kept");
            // At least two, as the embedding may add more than one entry of its own. The new
            // baseline below includes the committed change, and kUndoPending relies on that.
            need(entries >= gCheck->undo_entries + 2, "an undo entry for the change and one for the embedding");
            gCheck->original = now;
            break;
        }
        case kUndoPending: {
            // Compared with the baseline and not with kept, which holds the brightened pixels: the
            // change is first committed and then undone, so it must be gone.
            const int changed = differing(now, gCheck->original);
            check_say("  Edit > Undo left " + std::to_string(changed) + " pixels differing from the photograph, " +
                      (mgr().active() ? "a change pending" : "nothing pending"));
            need(!mgr().active(), "nothing pending");
            need(changed == 0, "the photograph as it was before the change");
            break;
        }
        case kSelectAll: {
            const int entries = undo_entries(doc);
            check_say("  Select > All left " + std::to_string(differing(now, gCheck->kept)) + " pixels changed, " +
                      std::to_string(entries - gCheck->undo_entries) + " new undo entries, " +
                      (mgr().active() ? "a change pending" : "nothing pending"));
            need(!mgr().active(), "nothing pending");
            need(differing(now, gCheck->kept) == 0, "the brightened photograph kept");
            // More than before, not exactly one more, since selecting may add an entry of its own.
            // The baseline is not renewed here, so the brightening before the save is still
            // compared with the picture from Select Image.
            need(entries > gCheck->undo_entries, "the change's undo entry");
            break;
        }
        case kSmartBlur: {
            // The amount is read back from the auto-painting side and compared with the manager's
            // slider value, which shows that the drag reached both.
            autopainting::AutoPaintingStyle custom;
            autopainting::AutoPainting::instance().GetCustomAPStyle(custom);
            const bool is_custom = autopainting::AutoPainting::instance().IsCustomAPStyle();
            check_say("  the smart blur went from " + std::to_string(gCheck->blur_before) + " to " +
                      std::to_string(mgr().smart_blur_slider) + "; the auto-painting style is " +
                      (is_custom ? "custom" : "not custom") + " with smart blur " +
                      std::to_string(custom.smart_blur));
            need(mgr().smart_blur_slider != gCheck->blur_before, "the smart blur moved");
            need(is_custom, "the auto-painting style made custom");
            need(custom.smart_blur == mgr().smart_blur_slider, "the custom style's smart blur");
            break;
        }
        case kSaveAs: {
            const int entries = undo_entries(doc);
            const bool written = std::filesystem::exists(saved_file());
            check_say(std::string("  Save As ") + (written ? "wrote the file" : "wrote no file") + ", " +
                      std::to_string(differing(now, gCheck->kept)) + " pixels changed, " +
                      std::to_string(entries - gCheck->undo_entries) + " new undo entries, " +
                      (mgr().active() ? "a change pending" : "nothing pending"));
            need(written, "the file written");
            // With the pixels unchanged and a new undo entry, this shows that saving kept the
            // change and did not drop it.
            need(!mgr().active(), "nothing pending");
            need(differing(now, gCheck->kept) == 0, "the brightened photograph kept");
            need(entries > gCheck->undo_entries, "the change's undo entry");
            break;
        }
        // The short sequence ends on the preview: the style is picked but not applied, so both the
        // manager's brightness and the document's pixel must already show it.
        case kStyleApplied + 100: {
            check_say("  the style \"Warm\" made the brightness " + std::to_string(int(mgr().style.brightness)) +
                      "; the photograph's pixel went from " + check_hex(was) + " to " + check_hex(at));
            need(mgr().style.brightness > 50, "the kept brightness");
            need(brighter(), "a brighter photograph");
            break;
        }
        default: break;
    }
    return out;
}

// CheckSteps takes a function without the again flag, so each sequence has its own wrapper that
// fills it in.
std::string unseen(canvas* doc, int step, const std::string& png) { return judge(doc, step, png, false); }
std::string unseen_again(canvas* doc, int step, const std::string& png) { return judge(doc, step, png, true); }

void finish() { check_finish(*gCheck, "underpainting"); }

const CheckSteps kSteps{"underpainting", kSaid, kStepCount, run, unseen, finish};
const CheckSteps kAgainSteps{"underpainting-again", kAgainSaid, kAgainCount, run_again, unseen_again, finish};

// The table is chosen anew on each wait, but again is set once at the start, so a run does not
// change sequence when the marker is written halfway through.
void at_wait(const EventRecord&) { check_steps_wait(*gCheck, gCheck->again ? kAgainSteps : kSteps); }

}  // namespace

void start_underpainting_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check.folder = folder;
    // Must name the same file as marker(). It is read before check_begin, so the first wait
    // already finds the right sequence.
    check.again = std::filesystem::exists(folder + "/../underpainting-style-kept");
    check_begin(check, folder, at_wait);
}

bool underpainting_check_passed() {
    // The last step number depends on the sequence: 24 for the long one and 3 for the short one. A
    // run that stopped earlier has not passed.
    return gCheck && gCheck->passed && gCheck->step == (gCheck->again ? int(kAgainCount) : int(kStepCount));
}
