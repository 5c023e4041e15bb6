/*
 * Paints injected pen strokes with shipped brush variants onto the canvas, a channel, an image
 * layer, its mask and a watercolour layer, and tests the results in the stored pixels and on the
 * screen. run starts a step and, where a later comparison needs it, first stores the value from
 * before the stroke in gCheck; unseen then reads the same place again and returns what is missing.
 * The steps lean on one another: an undo step directly follows the stroke it takes back, and later
 * strokes go into the channel, layer or mask that earlier steps made and selected.
 */
#include "tests/checks/MethodsCheck.h"

#include <cstdio>
#include <string>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "tests/checks/CheckSupport.h"
#include "app/startup/MainLoop.h"
#include "brushes/BrushDefinition.h"
#include "brushes/library/BrushPaths.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/wet/WaterColorLayer.h"
#include "commands/menus/MenuUpdate.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionRecords.h"
#include "palettes/classic/PaletteModel.h"
#include "palettes/classic/PaletteWindows.h"
#include "palettes/classic/ScoreCardPalettes.h"
#include "palettes/panels/ChannelList.h"
#include "palettes/panels/LayersSection.h"
#include "palettes/panels/Thumbnails.h"
#include "platform/core/PascalStrings.h"
#include "tests/support/platform/Answerer.h"
#include "tests/support/platform/ScreenTesting.h"
#include "tests/support/platform/TabletInjection.h"

namespace {

enum {
    kNew,
    kBuildUp,
    kErase,
    kUndoErase,
    kMarker,
    kSaveChannel,
    kShowChannels,
    kPickChannel,
    kFrisket,
    kUndoFrisket,
    kPickCanvas,
    kLayer,
    kLayerErase,
    kUndoLayerErase,
    kLayerMask,
    kPickLayerMask,
    kLayerMaskStroke,
    kUndoLayerMask,
    kWaterColourLayer,
    kWaterColourStroke,
    kUndoWaterColour,
    kStepCount
};
const char* const kSaid[kStepCount] = {
    "File > New made a document",
    "Basics > Felt Subtractive darkened the canvas along the pen stroke",
    "Erasers > Eraser brought the paper back along its stroke",
    "Edit > Undo brought the erased paint back",
    "Markers > Marker Opacity left its marker colour along the pen stroke",
    "Select > Save Selection made a channel of the whole picture",
    "the Channels section shows the channel's row",
    "a click on the channel's row selects it for painting",
    "Masking > Frisket painted the channel and no pixel of the canvas",
    "Edit > Undo gave the channel back its values",
    "a click on the document's row paints the canvas again",
    "an image layer lies over the lower half",
    "Erasers > Eraser made the layer transparent along its stroke",
    "Edit > Undo made the layer whole again",
    "Layers > Create Layer Mask gave the layer a mask",
    "the layer mask's row is selected for painting",
    "Masking > Frisket painted the layer mask along its stroke",
    "Edit > Undo gave the layer mask back its values",
    "Layers > New Watercolor Layer made a watercolour layer that shows what lies beneath",
    "Wet > Wet Diffuse laid dye and water that the screen shows",
    "Edit > Undo took the dye away",
};

// Both saved values serve two strokes in turn. before_frisket holds the canvas colour for the
// channel stroke and later the screen colour for the layer mask stroke; channel_before holds the
// channel's value and later the mask's. The channel's undo therefore has to be tested before the
// mask stroke overwrites them.
struct Check : CheckProgress {
    std::string choose_failed;
    UInt32 before_frisket = 0;
    UInt8 channel_before = 0;
};
Check* gCheck = nullptr;
layer* gLayer = nullptr;

void fail(const std::string& why) { check_fail(*gCheck, "methods", why); }

void pick(const std::string& title, const std::string& item) {
    check_pick(*gCheck, "methods", title, item);
}

// A shipped variant chosen from the shipped library, as the brush selector chooses it.
void choose(const char* category, const char* variant) {
    check_choose(*gCheck, "methods", category, variant);
}

// Places are given as fractions of the picture, so the check does not depend on the new document's
// size. The strokes keep to set rows: 0.15 for the build-up and its eraser, 0.3 for the marker and
// the watercolour, 0.45 for the channel, and 0.65 for the layer and its mask. The layer starts at
// 0.55, and 0.8 stays an unpainted part of it.
int rows(canvas* doc, double f) { return check_row(doc, f); }
int cols(canvas* doc, double f) { return check_column(doc, f); }
void stroke(canvas* doc, double y, double x0 = 0.2, double x1 = 0.8) {
    check_pen_stroke(doc, cols(doc, x0), cols(doc, x1), rows(doc, y));
}

// The top byte is masked off, so that only the colour is compared with paper white in painted.
UInt32 canvas_rgb(canvas* doc, double x, double y) {
    return check_canvas_pixel(doc, cols(doc, x), rows(doc, y)) & 0x00FFFFFF;
}
// Picture points are moved by the layer's origin: with an origin 330 down, picture row 390 is the
// layer's row 60. The top byte is kept here, since the eraser tests need the transparency. Without
// a layer the result is 0.
UInt32 layer_pixel(picture* l, canvas* doc, double x, double y) {
    UInt32 v = 0;
    if (l) RIP_pb_get(l->pd, short(rows(doc, y) - l->origin_v), short(cols(doc, x) - l->origin_h), 1, &v);
    return v;
}
// Takes x before y, while the call it wraps wants the row first. A missing mask reads as 0.
UInt8 mask_value(user_mask* m, int x, int y) {
    UInt8 v = 0;
    if (m) get_mask_span_packed(m, short(y), short(x), 1, &v);
    return v;
}
mask_entry* channel() { return get_scripted_mask(kMaskCanvasChannel, 1); }
mask_entry* layer_mask_entry() { return get_scripted_mask(kMaskLayerMask, 1); }

// How many of nine places along the stroke's middle meet the test.
template <class F>
int along(F test) {
    // The nine places run from 0.26 to 0.74 in steps of 0.06, inside the default stroke's ends at
    // 0.2 and 0.8, so its tips are not judged.
    int n = 0;
    for (int i = 1; i <= 9; ++i) n += test(0.2 + 0.6 * i / 10.0) ? 1 : 0;
    return n;
}

// The channel list's row n clicked at h across it.
void click_row(short n, short h) {
    // Aims at the middle of row n: with rows 20 high, row 2 is clicked 2 * 20 + 10 = 50 below the
    // list's top. The list's rectangle is relative to its palette, so the palette's origin is
    // added to reach the point to click.
    score_card_object* card = CScoreCardMgr::GetAt(kChannelsSection);
    palette* p = card ? card->owner : layers_section_palette();
    palette_obj* list = get_qdraw_rect_object(222);
    if (!p || !list) return fail("the channel list is not shown");
    Point origin{0, 0};
    get_palette_location(p, origin);
    const short rh = CMaskThumbList().GetItemHeight();
    check_click(Point{short(origin.v + list->rect.top + n * rh + rh / 2), short(origin.h + list->rect.left + h)});
}
short row_of(canvas* doc, mask_entry* e) {
    // The index doubles as the row number that click_row takes. An entry that is not found gives
    // -1.
    for (short i = 0; i < num_masks(doc); ++i)
        if (get_nth_mask(doc, i) == e) return i;
    return -1;
}

std::string hex(UInt32 v) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", unsigned(v & 0x00FFFFFF));
    return text;
}

// The layer mask's value on the layer stroke (its values lie in the document's coordinates
// from its full rectangle's corner on), and what the screen shows there.
UInt8 layer_mask_value(canvas* doc) {
    // A missing entry, layer or mask gives 0, the same as a true mask value of 0, so the
    // kLayerMask step tests for the mask itself first.
    mask_entry* e = layer_mask_entry();
    if (!e || !gLayer || !gLayer->mask) return 0;
    const Rect f = gLayer->mask->GetFullRect();
    return mask_value(e->mask, cols(doc, 0.5) - f.left, rows(doc, 0.65) - f.top);
}
UInt32 shown_before(canvas* doc) {
    ScreenPixels screen;
    // Called from run before the stroke, because the grab in unseen is taken only after it.
    if (!GrabScreen(&screen)) return 0;
    return check_shown_pixel(screen, doc, cols(doc, 0.5), rows(doc, 0.65), 0);
}

// The suspended and the settled dye of a watercolour layer at a picture point, together.
UInt32 dye_at(water_color_layer* w, canvas* doc, double x, double y) {
    const short r = short(rows(doc, y) - w->origin_v), c = short(cols(doc, x) - w->origin_h);
    UInt32 suspended = 0, settled = 0;
    RIP_pb_get(w->fd, r, c, 1, &suspended);
    RIP_pb_get(w->dd, r, c, 1, &settled);
    // The two are joined bit by bit, not added, so the result only tells whether there is dye: 0
    // means that both buffers are empty at this place.
    return suspended | settled;
}

void run(canvas* doc, int step) {
    switch (step) {
        case kNew: pick("File", "New..."); break;
        case kBuildUp:
            choose("Basics", "Felt Subtractive");
            stroke(doc, 0.15);
            break;
        case kErase:
            choose("Erasers", "Eraser");
            stroke(doc, 0.15, 0.2, 0.5);
            break;
        case kUndoErase:
        case kUndoFrisket:
        case kUndoLayerErase:
        case kUndoLayerMask:
        case kUndoWaterColour:
            // The Edit menu names the step it takes back.
            pick("Edit", "Undo Brush Stroke");
            break;
        case kMarker:
            choose("Markers", "Marker Opacity");
            stroke(doc, 0.3);
            break;
        case kSaveChannel:
            // Rect is top, left, bottom, right, so this selects the whole picture, and the place
            // where the channel is later painted lies inside it. The button press is for the
            // dialog that goes with the command.
            make_rect_selection(doc, Rect{0, 0, doc->height, doc->width}, 0, false);
            pick("Select", "Save Selection");
            gCheck->answers->PressButton(AskKind::Dialog, 1);
            break;
        case kShowChannels:
            // The whole picture is the channel's; painting is not limited by a selection.
            make_rect_selection(doc, Rect{0, 0, 0, 0}, 0, false);
            if (CScoreCardMgr::GetAt(kChannelsSection))
                ShowHideScoreCardByIndex(kChannelsSection, true, true);
            else
                pick("Window", "Show Channels");
            break;
        case kPickChannel: click_row(row_of(doc, channel()), 80); break;
        case kFrisket:
            choose("Masking", "Frisket");
            // Both values must be read before the stroke, or unseen would compare the painted
            // state with itself.
            gCheck->before_frisket = canvas_rgb(doc, 0.5, 0.45);
            gCheck->channel_before = channel() ? mask_value(channel()->mask, cols(doc, 0.5), rows(doc, 0.45)) : 0;
            stroke(doc, 0.45);
            break;
        case kPickCanvas: click_row(0, 80); break;
        case kLayer: {
            // If row 0.55 of a document 600 high is 330, the layer's picture is 270 high. Bounds
            // and origin have to agree, because layer_pixel subtracts the origin from picture
            // points.
            const Rect b{SInt16(rows(doc, 0.55)), 0, doc->height, doc->width};
            gLayer = make_picture_scrap(short(b.bottom - b.top), short(b.right - b.left), 0x00336699);
            if (!gLayer) return fail("no layer could be made");
            gLayer->bounds = b;
            gLayer->origin_h = b.left;
            gLayer->origin_v = b.top;
            gLayer->opacity = 0xFFFF;
            gLayer->layer_flags[kLayerOwnMaskUsed] = 1;  // its pixels' own transparency shows
            // The layer is put in by direct calls and not by a command, so the floating picture,
            // the mask list, the menus and the view are each brought up to date here. The list is
            // reset after the append, so that it can take in the new layer.
            doc->AppendChild(gLayer);
            set_floating_picture(doc, gLayer);
            mask_list_reset();
            menu_update();
            doc->Invalidate();
            break;
        }
        case kLayerErase:
            choose("Erasers", "Eraser");
            stroke(doc, 0.65);
            break;
        case kLayerMask: pick("Layers", "Create Layer Mask"); break;
        case kPickLayerMask:
            if (doc->selected_mask != layer_mask_entry()) click_row(row_of(doc, layer_mask_entry()), 80);
            break;
        case kLayerMaskStroke:
            choose("Masking", "Frisket");
            gCheck->channel_before = layer_mask_value(doc);
            gCheck->before_frisket = shown_before(doc);
            stroke(doc, 0.65);
            break;
        case kWaterColourLayer:
            // Painting goes back from the layer mask to the document's row before the new layer is
            // made.
            click_row(0, 80);
            pick("Layers", "New Watercolor Layer");
            break;
        case kWaterColourStroke:
            choose("Wet", "Wet Diffuse");
            stroke(doc, 0.3);
            break;
        default: break;
    }
}

// Tells paint from the pure white of an empty canvas; a white mark would count as unpainted.
bool painted(UInt32 rgb) { return rgb != 0x00FFFFFF; }

std::string unseen(canvas* doc, int step, const std::string& png) {
    ScreenPixels screen;
    const bool grabbed = GrabScreen(&screen);
    if (grabbed) WritePixelsPNG(screen, png);
    std::string out;
    auto need = [&](bool ok, const std::string& what) { check_need(out, ok, what); };
    auto shown = [&](double x, double y) {
        return check_shown_pixel(screen, doc, cols(doc, x), rows(doc, y), 0x00FFFFFF);
    };
    // A step without a case below, such as kNew, is judged here by the grab and the answerer's
    // failures alone.
    need(grabbed, "no screen grab");
    if (gCheck->answers)
        for (const std::string& f : gCheck->answers->failures()) need(false, f);
    auto say_count = [&](const char* what, int n) { check_say(std::string("  ") + what + ": " + std::to_string(n) + " of 9"); };
    switch (step) {
        case kBuildUp: {
            const int n = along([&](double x) { return painted(canvas_rgb(doc, x, 0.15)); });
            const int s = along([&](double x) { return painted(shown(x, 0.15)); });
            say_count("painted along the stroke", n);
            say_count("shown on the screen", s);
            need(n == 9, "the build-up paint");
            need(s == 9, "the paint on the screen");
            break;
        }
        case kErase:
            need(!painted(canvas_rgb(doc, 0.3, 0.15)) && !painted(shown(0.3, 0.15)), "the paper where erased");
            // The eraser stops at 0.5, so paint must remain at 0.7; this catches a canvas that was
            // wiped as a whole.
            need(painted(canvas_rgb(doc, 0.7, 0.15)), "the paint beyond the eraser");
            break;
        case kUndoErase: need(painted(canvas_rgb(doc, 0.3, 0.15)), "the paint back"); break;
        case kMarker: {
            const int n = along([&](double x) { return painted(canvas_rgb(doc, x, 0.3)); });
            say_count("marker colour along the stroke", n);
            need(n == 9 && painted(shown(0.5, 0.3)), "the marker colour");
            break;
        }
        case kSaveChannel: need(channel() != nullptr, "a channel"); break;
        // Row 0 is the document's, so the channel must come later; the test also turns down
        // row_of's -1.
        case kShowChannels: need(row_of(doc, channel()) > 0, "the channel's row"); break;
        case kPickChannel: need(channel() && doc->selected_mask == channel(), "the channel selected"); break;
        case kFrisket: {
            mask_entry* e = channel();
            const UInt8 v = e ? mask_value(e->mask, cols(doc, 0.5), rows(doc, 0.45)) : 0;
            check_say("  the channel went from " + std::to_string(gCheck->channel_before) + " to " +
                      std::to_string(v) + " on the stroke");
            // The value only has to change, in whichever direction. The canvas test after it
            // catches a stroke that landed on the canvas as well.
            need(e && v != gCheck->channel_before, "the painted channel");
            need(canvas_rgb(doc, 0.5, 0.45) == gCheck->before_frisket, "the canvas untouched");
            break;
        }
        case kUndoFrisket: {
            mask_entry* e = channel();
            need(e && mask_value(e->mask, cols(doc, 0.5), rows(doc, 0.45)) == gCheck->channel_before,
                 "the channel's values back");
            break;
        }
        case kPickCanvas: need(doc->selected_mask == nullptr || doc->selected_mask->kind == kMaskCanvas, "the canvas selected"); break;
        case kLayer: need(gLayer && doc->floating_picture == gLayer, "the layer"); break;
        case kLayerErase: {
            // The top byte is a transparency: 0 is opaque, as in the fill 0x00336699, and over 128
            // is more than half clear. For 0xFF336699 the shift gives 255. No stroke has touched
            // the canvas at 0.65, so white must show through there, while 0.8 must keep the fill
            // colour.
            const UInt32 p = layer_pixel(gLayer, doc, 0.5, 0.65);
            check_say("  the layer's transparency byte on the stroke is " + std::to_string(p >> 24));
            need((p >> 24) > 128, "the layer transparent on the stroke");
            need(!painted(shown(0.5, 0.65)), "the paper showing through");
            need(shown(0.5, 0.8) == 0x00336699, "the layer beside the stroke");
            break;
        }
        case kUndoLayerErase:
            need((layer_pixel(gLayer, doc, 0.5, 0.65) >> 24) == 0 && shown(0.5, 0.65) == 0x00336699, "the layer whole");
            break;
        case kLayerMask: {
            need(gLayer && gLayer->mask && layer_mask_entry(), "the layer's mask");
            break;
        }
        case kPickLayerMask: need(layer_mask_entry() && doc->selected_mask == layer_mask_entry(), "the layer mask selected"); break;
        case kLayerMaskStroke: {
            const UInt8 v = layer_mask_value(doc);
            check_say("  the layer mask went from " + std::to_string(gCheck->channel_before) + " to " +
                      std::to_string(v) + " on the stroke; the screen there from " +
                      hex(gCheck->before_frisket) + " to " + hex(shown(0.5, 0.65)));
            need(v != gCheck->channel_before, "the painted layer mask");
            need(shown(0.5, 0.65) != gCheck->before_frisket, "the layer mask's effect on the screen");
            // The whole pixel is compared, transparency byte included, so a stroke that went into
            // the layer instead of its mask is found.
            need(layer_pixel(gLayer, doc, 0.5, 0.65) == 0x00336699, "the layer's pixels untouched");
            break;
        }
        case kUndoLayerMask:
            need(layer_mask_value(doc) == gCheck->channel_before && shown(0.5, 0.65) == gCheck->before_frisket,
                 "the layer mask's values back");
            break;
        case kWaterColourLayer:
            need(dynamic_cast<water_color_layer*>(doc->floating_picture) != nullptr, "a watercolour layer");
            // Nothing painted into it yet: the paint and the layer beneath show through it.
            check_say("  the screen on the image layer beneath shows " + hex(shown(0.5, 0.8)));
            need(painted(shown(0.5, 0.15)) && painted(shown(0.5, 0.8)), "what lies beneath the new layer");
            break;
        case kUndoWaterColour: {
            auto* w = dynamic_cast<water_color_layer*>(doc->floating_picture);
            // A missing watercolour layer fails too, so an undo that removed the layer itself does
            // not pass for one that removed the dye.
            need(w && along([&](double x) { return dye_at(w, doc, x, 0.3) != 0; }) == 0, "no dye left");
            break;
        }
        case kWaterColourStroke: {
            auto* w = dynamic_cast<water_color_layer*>(doc->floating_picture);
            const int dyed = w ? along([&](double x) { return dye_at(w, doc, x, 0.3) != 0; }) : 0;
            const int s = along([&](double x) { return shown(x, 0.3) != shown(x, 0.38); });
            say_count("dye along the watercolour stroke", dyed);
            need(dyed == 9, "the dye");
            need(s > 0, "the watercolour on the screen");
            break;
        }
        default: break;
    }
    return out;
}

void finish() {
    check_finish(*gCheck, "methods");
}

const CheckSteps kSteps{"methods", kSaid, kStepCount, run, unseen, finish};

void at_wait(const EventRecord&) { check_steps_wait(*gCheck, kSteps); }

}  // namespace

void start_methods_check(const std::string& folder) {
    // Static, since gCheck keeps pointing at it through the later waits; gCheck is set before
    // check_begin is given at_wait, which dereferences it.
    static Check check;
    gCheck = &check;
    check_begin(check, folder, at_wait);
}

// Reaching the last step is required as well as the passed mark, and a check that was never
// started counts as not passed.
bool methods_check_passed() { return gCheck && gCheck->passed && gCheck->step == kStepCount; }
