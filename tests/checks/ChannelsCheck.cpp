/*
 * Drives the running program through a fixed list of channel, mask and layer commands and checks
 * each one's result in the document and on the screen. start_channels_check() sets gCheck and
 * hooks at_wait() to the main loop's waits; from there the step machinery of CheckSupport is
 * handed kSteps, where run() performs a step by injected clicks and menu picks and unseen() says
 * what of its result is missing. The steps share one document and build on each other: the channel
 * saved early is renamed, copied, loaded, copied into a layer and feathered later, so their order
 * matters. What a later step compares with an earlier one is kept in the Check object. The
 * commands are recorded on the way and played back into a second document at the end.
 */
#include "tests/checks/ChannelsCheck.h"

#include <string>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "tests/checks/CheckSupport.h"
#include "app/startup/MainLoop.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/table/CommandTable.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/fill/FeatherMask.h"
#include "editing/selection/Frisket.h"
#include "editing/selection/FloaterMoves.h"
#include "editing/selection/MaskCommands.h"
#include "editing/selection/NewLayer.h"
#include "editing/selection/SelectionCommands.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/classic/ScoreCards.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/ChannelList.h"
#include "brushes/library/CurrentBrush.h"
#include "palettes/panels/CurrentColors.h"
#include "palettes/panels/LayersSection.h"
#include "palettes/panels/Thumbnails.h"
#include "palettes/panels/ThumbListSettings.h"
#include "platform/events/Events.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"

namespace {

// The value of a step is its place in kSaid and its case in both run() and unseen(), so a new step
// needs an entry at the same place in all of them. kStepCount must stay last: it sizes kSaid and
// is the number channels_check_passed() compares the reached step with.
enum {
    kNew,
    kSelect,
    kShow,
    kSave,
    kEye,
    kPick,
    kInvert,
    kInvertBack,
    kAttributes,
    kDuplicate,
    kLoad,
    kLayer,
    kMask,
    kUndoMask,
    kMaskAgain,
    kApply,
    kUndoApply,
    kDelete,
    kUndoDelete,
    kCopyToLayer,
    kFeatherBoth,
    kUndoFeather,
    kPaintMask,
    kFresh,
    kReplay,
    kStepCount
};
// In the order of the enum. The array has kStepCount places, so a sentence too many does not
// compile, but one too few leaves a null pointer in the last place.
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "a rectangle of the document is selected",
    "a click on the Channels header opens the channel list with the document's row",
    "Select > Save Selection added a channel row with its thumbnail",
    "a click on the channel's eye shows the channel over the image",
    "a click on the channel's row selects it",
    "the channel list's menu's Invert Mask inverted the channel inside the selection",
    "Invert Mask from that menu again put the channel back",
    "a double click on the channel's row renamed it in Channel Attributes",
    "the channel list's menu's Duplicate Channel made a copy of the channel",
    "Select > Load Selection with subtract emptied the selection",
    "Layers > New Layer made a layer over the rectangle",
    "Layers > Create Layer Mask gave the layer a mask and its row",
    "Edit > Undo took the mask away",
    "Layers > Create Layer Mask gave the layer a mask again",
    "Layers > Apply Layer Mask applied the mask into the layer",
    "Edit > Undo brought the mask back",
    "Layers > Delete Layer Mask deleted the mask",
    "Edit > Undo brought the mask back again",
    "Select > Copy Mask to Layer Transparency gave the layer the channel's values as its transparency",
    "Select > Feather softened the selection and the selected channel together",
    "one Edit > Undo brought back both the selection's and the channel's hard edges",
    "with the layer moved up past the document's top, a black pen stroke painted its mask where the stroke lay",
    "File > New made a second document",
    "the recording of the channel and mask commands played back into it",
};

// It is 90 wide and 60 high, with its middle column at 75. The steps probe (60, 50) as a point
// inside it, (5, 5) as one outside, and (50, 50) and (100, 50) as one on each side of the middle.
const Rect kSelected{20, 30, 80, 120};  // top, left, bottom, right
// Raising the layer by 40 moves its top from row 20 to row -20 and its bottom from 80 to 40, so
// the stroke at row 20 still crosses it while its upper part lies above the document.
constexpr int kMaskRaise = 40, kMaskStrokeRow = 20;

// The layer's mask value at a document point (the mask's values start at its area's corner).
int layer_mask_value(cruiser* l, int x, int y) {
    // -1 stands for no layer, no mask or a point outside the mask's area, so it cannot be mistaken
    // for a painted value of 0; the callers test for it by asking for 0 or more.
    if (!l || !l->mask) return -1;
    const Rect f = l->mask->GetFullRect();
    if (y < f.top || y >= f.bottom || x < f.left || x >= f.right) return -1;
    UInt8 v = 0;
    // The span is asked for in the mask's own rows and columns: with the area starting at row -20,
    // document row 20 is the mask's row 40.
    get_mask_span_packed(l->mask, short(y - f.top), short(x - f.left), 1, &v);
    return v;
}

// Adds to the common progress what one step leaves for a later one. There is a single object of
// it, the static one in start_channels_check().
struct Check : CheckProgress {
    CheckRecording recording;
    // Filled by unseen() at kSave, before the eye is clicked, and compared with a new grid at
    // kEye.
    std::vector<UInt32> before_eye;
    UInt8 channel_edge = 0, selection_edge = 0;  // before the feather
    // Counts the tokens the playback reports, played or failed; kReplay expects at least 8.
    int played = 0;
    // The document of the steps up to kFresh, null until then. The last steps use it to tell that
    // they look at another document, and finish() clears its changed flag.
    canvas* first = nullptr;
};
// Null until start_channels_check() runs. The helpers below use it without a test, so they may be
// called only from the steps; channels_check_passed() alone tests it.
Check* gCheck = nullptr;

// Marks the whole check failed and returns to the caller, which goes on; a step that cannot
// continue has to break or return itself.
void fail(const std::string& why) {
    gCheck->passed = false;
    check_say("channels check: " + why);
}

// The answerer in gCheck->answers is set up by this call, so a step that has to answer the
// command's dialog queues its answers after pick() returns and not before.
void pick(const std::string& title, const std::string& item) {
    if (!check_pick_menu(gCheck->answers, title, item)) fail("no menu \"" + title + "\" in the menu bar");
}

// The channel list's object and where its window's content starts on the screen.
struct Shown {
    palette_obj* list = nullptr;
    Point origin{0, 0};
};
// The list sits in the Channels card's owner where such a card exists, and in the layers section
// palette otherwise. With neither, the list stays null and the origin means nothing, so callers
// test the list first.
Shown shown_list() {
    Shown out;
    score_card_object* card = CScoreCardMgr::GetAt(kChannelsSection);
    palette* p = card ? card->owner : layers_section_palette();
    if (!p) return out;
    out.list = get_qdraw_rect_object(222);
    get_palette_location(p, out.origin);
    return out;
}

// A card must be both visible and open to count, since a closed card still shows its header.
bool list_shown() {
    score_card_object* card = CScoreCardMgr::GetAt(kChannelsSection);
    return card ? score_card_visible(card) && !card->closed : channels_section_visible();
}

// A click on the list's row n, at h across it, with the modifier keys held; twice for a double
// click.
void click_row(short n, short h, UInt32 modifiers = 0, int times = 1) {
    // The position is read again at each click, so a palette that moved or opened since the last
    // step is still hit.
    const Shown s = shown_list();
    if (!s.list) return fail("the channel list is not shown");
    const short rh = CMaskThumbList().GetItemHeight();
    // Aims at the middle of the row: with rows 20 high, row 1 is clicked 20 + 10 = 30 below the
    // list's top. Row 0 is the document's own row, so the first channel is row 1.
    const Point at{short(s.origin.v + s.list->rect.top + n * rh + rh / 2), short(s.origin.h + s.list->rect.left + h)};
    // The second press follows at the same point with no wait between, which makes the pair a
    // double click.
    for (int i = 0; i < times; ++i) {
        InjectMouse(kEventMouseDown, at.h, at.v, modifiers);
        InjectMouse(kEventMouseUp, at.h, at.v, modifiers);
    }
}

// The item of the channel list's menu, by a control-click on row n.
void list_menu(short n, const std::string& item) {
    // The old answerer is destroyed before the new one is built; assigning the new one straight
    // away would have both alive for a moment.
    gCheck->answers.reset();
    gCheck->answers = std::make_unique<DialogAnswerer>();
    // The answer is queued before the click, because the menu opens when the main loop handles
    // that click, after this function has returned.
    gCheck->answers->PickPopUpItem({item});
    click_row(n, 80, controlKey);
}

// The closed Channels section opened by a click on its header's title.
bool click_header() {
    // Says false when there is no card to click or when it is open already; a click then could
    // close the section. The caller goes to the Window menu instead.
    score_card_object* card = CScoreCardMgr::GetAt(kChannelsSection);
    if (!card || !card->owner || !score_card_visible(card) || !card->closed) return false;
    Point origin{0, 0};
    get_palette_location(card->owner, origin);
    const Rect t = card->title_rect();
    check_click(Point{short(origin.v + (t.top + t.bottom) / 2), short(origin.h + t.left + 12)});
    return true;
}

// The first channel is looked up at each use instead of being kept, since commands, undo and a
// change of document come between the steps.
mask_entry* channel() { return get_scripted_mask(kMaskCanvasChannel, 1); }

// The screen over the document at a grid of its points.
std::vector<UInt32> screen_grid(canvas* doc, const ScreenPixels& screen) {
    // Samples every ninth pixel, starting 4 in from the edges, and drops points that fall outside
    // the grabbed screen. The top byte is masked off so that only colours are compared. Two grids
    // are comparable only while the window has not moved.
    std::vector<UInt32> out;
    for (int y = 4; y < doc->height - 4; y += 9)
        for (int x = 4; x < doc->width - 4; x += 9) {
            const Point g = check_global_point(doc, x, y);
            if (g.h >= 0 && g.v >= 0 && g.h < screen.width && g.v < screen.height)
                out.push_back(screen.at(g.h, g.v) & 0x00FFFFFF);
        }
    return out;
}

// The layer's transparency at a document point (0 where it cannot be read).
UInt8 layer_transparency(cruiser* c, int x, int y) {
    // The cast gives null both for no layer and for a cruiser of another class.
    auto* l = dynamic_cast<layer*>(c);
    if (!l || !l->pd.valid()) return 0;
    UInt32 v = 0;
    // The layer's picture has its own origin: for a layer at left 30 and top 20, document point
    // (50, 50) is its row 30 and column 20. The transparency is the top byte, 0 for opaque.
    RIP_pb_get(l->pd, short(y - l->origin_v), short(x - l->origin_h), 1, &v);
    return UInt8(v >> 24);
}

UInt8 selection_at(canvas* doc, int x, int y) { return UInt8(check_canvas_pixel(doc, x, y) >> 24); }

cruiser* current_layer() {
    canvas* doc = check_document();
    return doc ? doc->floating_picture : nullptr;
}

// Only starts a step: most cases inject input that the main loop handles after the return, so the
// results are looked at in unseen() and not here.
void run(canvas* doc, int step) {
    switch (step) {
        case kNew: pick("File", "New..."); break;
        case kSelect:
            if (!make_rect_selection(doc, kSelected, 0, false)) fail("no rectangle selection");
            // Started after the rectangle is made, so the recording does not contain it and
            // kReplay has to make it again.
            if (!check_start_recording(gCheck->recording, gCheck->folder)) fail("no recording could be started");
            doc->Invalidate();
            break;
        case kShow:
            // Where the section palettes hold the closed section, its header opens it; else the
            // Window menu shows it.
            if (!click_header()) pick("Window", "Show Channels");
            break;
        case kSave:
            pick("Select", "Save Selection");
            gCheck->answers->PressButton(AskKind::Dialog, 1);
            break;
        // 8 across the row hits the eye and 80 hits its body, which is why the two steps differ
        // only in that number.
        case kEye: click_row(1, 8); break;
        case kPick: click_row(1, 80); break;
        case kInvert:
        // The same command twice: inside the rectangle the channel goes from 255 to 0 and back to
        // 255, which unseen() reads after each.
        case kInvertBack: list_menu(1, "Invert Mask"); break;
        case kAttributes:
            gCheck->answers.reset();
            // No menu is picked here, so the step makes its own answerer, and does so before the
            // double click that opens the dialog.
            gCheck->answers = std::make_unique<DialogAnswerer>();
            gCheck->answers->Then(TypedAnswer({{4, "Edge"}}, 1));
            click_row(1, 80, 0, 2);
            break;
        case kDuplicate:
            list_menu(1, "Duplicate Channel...");
            gCheck->answers->PressButton(AskKind::Dialog, 1);
            break;
        case kUndoMask:
        case kUndoApply:
        case kUndoDelete:
            // The Edit menu names the newest step once the menus are brought up to date.
            menu_update();
            pick("Edit", check_undo_item());
            break;
        case kLoad:
            pick("Select", "Load Selection");
            gCheck->answers->Then(TypedAnswer({}, 1, {7}));  // subtract
            break;
        case kLayer:
            // The Load Selection step has emptied the selection, so it is made again for the new
            // layer to take its area from.
            make_rect_selection(doc, kSelected, 0, false);
            pick("Layers", "New Layer");
            break;
        case kMask:
        case kMaskAgain: pick("Layers", "Create Layer Mask"); break;
        case kApply: pick("Layers", "Apply Layer Mask"); break;
        case kDelete: pick("Layers", "Delete Layer Mask"); break;
        case kCopyToLayer: {
            // The channel holds 0 in the rectangle's left half and 255 in its right; the layer is
            // opaque until its transparency takes the channel's values.
            mask_entry* e = channel();
            auto* l = dynamic_cast<layer*>(current_layer());
            if (!e || !e->mask || !l || !l->pd.valid()) {
                fail("no channel or no layer to copy into");
                break;
            }
            std::vector<UInt32> row(size_t(doc->width));
            for (short y = 0; y < doc->height; ++y) {
                // Columns 75 to 119 hold 255 in their top byte and the others 0. The hard edge at
                // column 75 is used again by the feather step.
                for (int x = 0; x < doc->width; ++x) row[size_t(x)] = x >= 75 && x < kSelected.right ? 0xFF000000u : 0;
                put_mask_span(e->mask, y, 0, doc->width, row.data(), 3);
            }
            std::vector<UInt32> pixels(size_t(l->width));
            for (short y = 0; y < l->height; ++y) {
                RIP_pb_get(l->pd, y, 0, l->width, pixels.data());
                // A top byte of 0 makes each pixel opaque, so a 255 found there afterwards can
                // only have come from the copied channel.
                for (UInt32& v : pixels) v = 0x00C03020u;
                RIP_pb_put(l->pd, y, 0, l->width, pixels.data());
            }
            select_mask(doc, e);
            pick("Select", "Copy Mask to Layer Transparency");
            break;
        }
        case kFeatherBoth:
            // Feather acts on both only if there is a selection and a selected channel at once, so
            // both are set up here.
            make_rect_selection(doc, kSelected, 0, false);
            select_mask(doc, channel());
            // Read before the command is picked; after it the hard values would be gone, and
            // kUndoFeather needs them for its comparison.
            gCheck->channel_edge = check_channel_value(75, 50);
            gCheck->selection_edge = selection_at(doc, kSelected.left, 50);
            pick("Select", "Feather");
            gCheck->answers->Then(TypedAnswer({{3, "6"}}, 1));
            break;
        case kUndoFeather:
            menu_update();
            pick("Edit", check_undo_item());
            break;
        case kPaintMask:
            // Painting goes to the layer's mask, not its colour, while the mask is selected.
            // The layer and its mask moved up past the document's top: the mask's values start
            // above the document's corner.
            move_selected_floaters(doc, 0, -kMaskRaise, false);
            // Selecting the layer's mask makes it the target of the stroke. Black takes its values
            // down towards 0.
            select_mask(doc, get_scripted_mask(kMaskLayerMask, 1));
            set_color_rgb(0x00000000, true);
            // At full opacity: a stroke at the library's default 60 % takes the mask no further.
            bdef.opacity = 1.0f;
            build_current_variant(false);
            // Clear of the drawer's tab at the window's left edge.
            check_pen_stroke(doc, kSelected.left + 35, kSelected.right - 10, kMaskStrokeRow);
            // Runs from x 65 to x 110 at row 20. unseen() reads the mask at x 90, under the
            // stroke, and at x 35, in the same layer but clear of it.
            break;
        case kFresh:
            select_mask(doc, nullptr);
            check_end_recording(gCheck->recording, false);
            // Kept before File > New is picked, since doc is no longer the current document once
            // the command has run.
            gCheck->first = doc;
            pick("File", "New...");
            break;
        case kReplay:
            // The recording begins with the rectangle selected: the new document has it too.
            make_rect_selection(doc, kSelected, 0, false);
            // The first callback names the channel, mask and layer tokens wanted from the
            // recording; the pen stroke is not among them. The second counts each token reported
            // and fails the check for one that did not play.
            check_play_recording(
                gCheck->recording,
                [](short token) {
                    return token == kSaveSelectionToken || token == kLoadSelectionToken ||
                           token == kInvertMaskToken || token == kSelectMaskToken || token == kMaskAttributesToken ||
                           token == kCopyMaskToken || token == kCreateFloaterToken || token == kNewLayerMaskToken ||
                           token == kApplyLayerMaskToken || token == kDeleteLayerMaskToken;
                },
                [](short token, bool played) {
                    ++gCheck->played;
                    if (!played) fail("token " + std::to_string(token) + " did not play");
                });
            break;
        default: break;
    }
}

// Returns an empty string when everything expected was seen, else the missing things joined by
// commas, as in "no screen grab, a channel row". The grab is written before any test, so a failed
// step leaves its picture too.
std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const char* what) {
        if (!ok) out += std::string(out.empty() ? "" : ", ") + what;
    };
    need(grabbed, "no screen grab");
    mask_entry* e = channel();
    cruiser* l = current_layer();
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) need(false, f.c_str());
    switch (step) {
        case kSelect: need(check_selected_at(doc, 60, 50) && !check_selected_at(doc, 5, 5), "the rectangle"); break;
        case kShow:
            need(list_shown(), "the channel list");
            need(num_masks(doc) >= 1 && get_nth_mask(doc, 0)->kind == kMaskCanvas, "the document's row");
            break;
        case kSave:
            need(e != nullptr, "a channel row");
            // The channel's values are read only if there is a channel row, as the condition stops
            // at a null e.
            need(e && check_channel_value(60, 50) == 255 && check_channel_value(5, 5) == 0, "the selection in the channel");
            need(e && doc->thumbnails && doc->thumbnails->Get(e->mask, GetMaskThumbnailSize()) != nullptr,
                 "the channel's thumbnail");
            // Stored only from a real grab. kEye compares with it, so this step has to come before
            // the eye is clicked.
            if (grabbed) gCheck->before_eye = screen_grid(doc, screen);
            break;
        case kEye:
            need(e && mask_is_visible(e), "the channel shown");
            need(grabbed && screen_grid(doc, screen) != gCheck->before_eye, "the channel over the image");
            break;
        case kPick: need(e && e->selected, "the channel selected"); break;
        case kInvert:
            // Only the selected rectangle changes.
            need(check_channel_value(60, 50) == 0 && check_channel_value(5, 5) == 0, "the inverted channel");
            break;
        case kInvertBack: need(check_channel_value(60, 50) == 255 && check_channel_value(5, 5) == 0, "the channel as saved"); break;
        case kAttributes:
            // The name is kept in the list's entry and in the mask itself, and the renaming must
            // reach both.
            need(e && std::string(e->name) == "Edge" && e->mask && std::string(e->mask->name) == "Edge",
                 "the channel named Edge");
            need(check_channel_value(60, 50) == 255, "the channel's values kept");
            break;
        case kDuplicate: {
            mask_entry* copy = get_scripted_mask(kMaskCanvasChannel, 2);
            need(copy != nullptr, "a second channel row");
            UInt8 v = 0;
            // v stays 0 when there is no copy or it has no mask, so the test for 255 below fails
            // as well.
            if (copy && copy->mask) get_mask_span_packed(copy->mask, 50, 60, 1, &v);
            need(v == 255, "the copy's values");
            break;
        }
        case kLoad: need(!check_selected_at(doc, 60, 50), "the selection emptied by subtracting"); break;
        case kLayer: need(l && l->bounds.left == kSelected.left && l->bounds.bottom == kSelected.bottom, "a layer over the rectangle"); break;
        case kMask:
        case kMaskAgain:
        case kUndoApply:
        case kUndoDelete:
            need(l && l->mask, "the layer's mask");
            need(get_scripted_mask(kMaskLayerMask, 1) != nullptr, "the mask's row");
            break;
        case kPaintMask: {
            const int x = kSelected.left + 60;
            // Without a mask the rectangle is empty and its top is 0, so the test for a start
            // above the document fails instead of reading a null pointer.
            const Rect f = l && l->mask ? l->mask->GetFullRect() : Rect{0, 0, 0, 0};
            const int on = layer_mask_value(l, x, kMaskStrokeRow);
            const int off = layer_mask_value(l, kSelected.left + 5, kMaskStrokeRow);
            // Where the stroke lands when the mask's values are taken to start at the corner.
            const int shifted = layer_mask_value(l, x, kMaskStrokeRow + f.top);
            check_say("  the mask starts at row " + std::to_string(f.top) + "; it holds " + std::to_string(on) +
                      " under the stroke, " + std::to_string(off) + " beside it, " + std::to_string(shifted) +
                      " as far above it as the mask's start");
            need(f.top < 0, "the mask's values starting above the document");
            // The lower bound keeps out the -1 of layer_mask_value(), which would otherwise pass
            // as a dark value.
            need(on >= 0 && on < 64, "the mask painted under the stroke");
            need(off == 255, "the mask unpainted beside it");
            // With a mask starting at row -20 this is row 20 - 20 = 0, where the paint would lie
            // if document rows were taken for mask rows.
            need(shifted == 255, "nothing painted above the stroke");
            break;
        }
        case kUndoMask:
        case kApply:
        case kDelete: need(l && !l->mask, "the mask gone"); break;
        case kCopyToLayer:
            need(layer_transparency(l, 50, 50) == 0 && layer_transparency(l, 100, 50) == 255,
                 "the layer's transparency from the channel");
            break;
        case kFeatherBoth: {
            const UInt8 c = check_channel_value(75, 50), m = selection_at(doc, kSelected.left, 50);
            check_say("across their edges the channel reads " + std::to_string(gCheck->channel_edge) + " then " +
                      std::to_string(c) + ", the selection " + std::to_string(gCheck->selection_edge) + " then " +
                      std::to_string(m));
            // A hard edge reads 0 or 255, so a value between 30 and 225 shows that the feather
            // reached this edge.
            need(c > 30 && c < 225, "the channel's soft edge");
            need(m > 30 && m < 225, "the selection's soft edge");
            break;
        }
        case kUndoFeather:
            need(check_channel_value(75, 50) == gCheck->channel_edge, "the channel's hard edge back");
            need(selection_at(doc, kSelected.left, 50) == gCheck->selection_edge, "the selection's hard edge back");
            // If the menu still offered Undo Feather, the command would have left two undo steps,
            // one for the selection and one for the channel.
            need(check_undo_item() != "Undo Feather", "the feather undone whole");
            break;
        case kFresh: need(doc != gCheck->first, "a second document"); break;
        case kReplay:
            need(gCheck->played >= 8, "the played commands");
            need(doc != gCheck->first && e && std::string(e->name) == "Edge", "the renamed channel in the new document");
            need(get_scripted_mask(kMaskCanvasChannel, 2) != nullptr, "the copied channel in the new document");
            need(doc->floating_picture != nullptr, "the new layer in the new document");
            break;
        default: break;
    }
    return out;
}

void finish() {
    // The first document stays open behind the played one: quitting asks about neither.
    if (gCheck->first) gCheck->first->changed = false;
    check_finish(*gCheck, "channels");
}

// Hands the step machinery the name, the sentences, their count and the three functions, in that
// order.
const CheckSteps kSteps{"channels", kSaid, kStepCount, run, unseen, finish};

// The event is not looked at; a wait of whatever kind gives the steps a turn.
void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

// The object is static because at_wait() goes on using it long after this function has returned.
// gCheck is set before check_begin() is given at_wait().
void start_channels_check(const std::string& folder) {
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Not having failed is not enough: a run that ended before its last step leaves step below
// kStepCount and does not pass. Before the start gCheck is null and the answer is false.
bool channels_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
