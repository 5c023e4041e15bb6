/*
 * Lays a flat fill colour over the pixels whose colour lies near a centre colour, each run of the
 * computation producing a new layer or a preview. The settings in the shared affinity steer
 * everything: the dialog and script playback write them, and spot_color_rect, the layer's note and
 * the recorded token read them. create_spot_layer makes the empty layer, fills it, and only then
 * enters it in the undo and records it. A dialog run may make several layers under one undo, with
 * their tokens held back until OK; playback makes one layer for each token.
 */
#include "effects/spot/SpotColour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/Queue.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/CruiserIterator.h"
#include "document/layers/LayerNames.h"
#include "document/pictures/ObeyFrisket.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoChanges.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoPerform.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "effects/colour/SelectiveColour.h"
#include "effects/colour/VariationSources.h"
#include "effects/filters/FloatKernels.h"
#include "effects/filters/PictureOps.h"
#include "effects/frame/EffectFrame.h"
#include "effects/preview/DialogPreview.h"
#include "effects/spot/ColourAffinity.h"
#include "platform/events/Events.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MacWindows.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"
#include "window/document/DocEvent.h"
#include "window/document/EditArea.h"
#include "window/document/EventDelegate.h"

namespace {

enum : short { kGeneralMessages = 1, kNoMemory = 11, kSpotTitle = 611, kGreyName = 612, kLightName = 619,
               kDarkName = 620, kNoLayerAlert = 590, kSameColourAlert = 531, kMakeLayerFirstAlert = 537 };
enum : short { kPreviewItem = 3, kEdgeItem = 4, kLumItem = 9, kCenterItem = 10, kFillItem = 11, kMakeItem = 12 };
enum : short { kEdgeList = 461, kThresholdList = 463, kDistList = 469, kHueList = 468, kSatList = 470,
               kLumList = 471, kCenterList = 481, kFillList = 482 };
enum : short { kPickCursor = 204, kBusyCursor = 4, kArrowCursor = -1 };
// Six 4-byte fractions and two 4-byte colours take 32 of these bytes; a token of another length is
// refused.
constexpr SInt32 kTokenLength = 40;
constexpr size_t kNoteLimit = 255;

void set_cursor(int id) {
    if (document_services().set_cursor) document_services().set_cursor(id);
}

// The order here is that of the sliders, the token, the script keywords and kHigh; an index
// outside 0 to 5 is not checked.
float* setting(int i) {
    float* const all[6] = {&affinity.edge,          &affinity.threshold,     &affinity.dist_weighting,
                           &affinity.hue_weighting, &affinity.sat_weighting, &affinity.lum_weighting};
    return all[i];
}

// Rows of the source at the destination's place: the layers' offsets, the document's 0.
short origin_v(const picture* p) { return p && !p->is_document ? p->origin_v : 0; }
short origin_h(const picture* p) { return p && !p->is_document ? p->origin_h : 0; }

}  // namespace

// Compares only the three colour bytes, so a mask byte on either side makes no difference. An
// empty list gives false.
bool in_color_set(const UInt32* list, short count, UInt32 colour) {
    for (short i = 0; i < count; ++i)
        if ((list[i] & 0x00FFFFFFu) == (colour & 0x00FFFFFFu)) return true;
    return false;
}

// A preview needs no destination and works in the source's coordinates; otherwise both pictures
// must be valid.
void spot_color_rect(picture* source, picture* destination, const Rect* rect, bool masked, bool preview) {
    if (!source || !rect || !source->pd.valid() || (!preview && (!destination || !destination->pd.valid()))) return;
    const short n = short(rect->right - rect->left), height = short(rect->bottom - rect->top);
    if (n <= 0 || height <= 0) return;
    AffinitySettings& s = affinity;
    // The potential is a weighted sum, so the cut grows with the weights: a threshold of 0.28
    // gives 0.28 with one weight at 1, and 0.56 with two.
    const float T = s.threshold * (s.dist_weighting + s.hue_weighting + s.sat_weighting + s.lum_weighting);
    // Takes a source row to the document and from there into the destination. With the source at
    // 30 and the destination at 50, source row 25 lands in row 25 + 30 - 50 = 5.
    const short dy = preview ? 0 : short(origin_v(source) - origin_v(destination));
    const short dx = preview ? 0 : short(origin_h(source) - origin_h(destination));
    std::unique_ptr<UInt32[]> R(new (std::nothrow) UInt32[size_t(n)]);
    std::unique_ptr<UInt32[]> B(new (std::nothrow) UInt32[size_t(n)]);
    std::unique_ptr<UInt32[]> S(new (std::nothrow) UInt32[size_t(n)]);
    // The potential, its soften and the cut as a chain of rows, each made when the next stage
    // first reads it: the rows in between stay in the caches. The stages report their rows
    // too, at the fraction of the row being cut, so that the display never steps back.
    const long h = height;
    // Null until plane_run_start fills it in; the stages' lambda sees the change because it
    // captures by reference.
    FracProc progress = nullptr;
    long cutting = 0;
    RowStage potentials;
    SoftenRows soften;
    const bool ready =
        R && B && S &&
        potentials.start(n, h, 1,
                         [&](long y, float* out) {
                             RIP_pb_get(source->pd, short(rect->top + y), rect->left, n, S.get());
                             potentials_of_row(S.get(), out, n);
                             if (progress) progress(float(cutting) / float(h));
                         }) &&
        soften.start(
            n, h, s.edge, [&](long y) { return potentials.get(y); }, 1);
    if (!ready) {
        if (effect_services().stop_alert) effect_services().stop_alert(kGeneralMessages, kNoMemory);
        return;
    }
    // Must come before the first soften.get below: that call makes potentials, which are measured
    // against the centre values prepared here.
    InitLABdist(s.center_color, s.lab_center, s.lab_hue, s.lab_sat);
    UInt32* dst = nullptr;
    if (!plane_run_start(preview, kSpotTitle, &progress, &dst)) return;
    // The abort flag counts only in a run that has a progress callback.
    const auto stopped = [&] { return progress && aborted; };
    wk_offset = 0.0f;
    wk_stepfactor = 1.0f;
    const UInt32 cut_colour = s.fill_color & 0x00FFFFFFu;
    // The selection is applied in the coordinates of the picture being written: the source for a
    // preview, the new layer otherwise.
    picture* const restored = preview ? source : destination;
    for (short r = rect->top; r < rect->bottom && !stopped(); ++r) {
        const long row = r - rect->top;
        cutting = row;
        // The contour needs the row beneath as well; the last row serves as its own.
        const float* below = soften.get(std::min(row + 1, h - 1));
        // R now holds the fill colour with a mask in the top byte, where 0 is full cover and 255
        // none.
        contour_row(soften.get(row), below, n, T, true, cut_colour, R.get());
        if (masked) {
            // The coverage rides in the colour bytes through the selection restore, mixed toward
            // none where the selection leaves the pixel out, then goes back into the mask byte.
            if (preview && source->is_document) {
                // Over the document the row keeps its mask byte and loses its colour, so its
                // colour bytes stand for a coverage of none.
                RIP_pb_get(source->pd, r, rect->left, n, B.get());
                for (short x = 0; x < n; ++x) B[x] &= 0xFF000000u;
            } else {
                std::fill(B.get(), B.get() + n, 0u);
            }
            // A mask of 55 is a coverage of 200 and becomes 0x00C8C8C8, the same in all three
            // colour bytes, so mixing toward black lowers the coverage.
            for (short x = 0; x < n; ++x) R[x] = (255u - (R[x] >> 24)) * 0x010101u;
            restore_frisket_mask(restored, preview ? r : short(r + dy), preview ? rect->left : short(rect->left + dx),
                                 n, R.get(), B.get(), false);
            // The fill colour was overwritten by the coverage and has to be put back. If the
            // selection brought a coverage of 200 down to 100, the mask is now 155.
            const UInt32 fill = s.fill_color & 0x00FFFFFFu;
            for (short x = 0; x < n; ++x) R[x] = (255u - (R[x] & 0xFF)) << 24 | fill;
        }
        if (preview) {
            RIP_pb_get(source->pd, r, rect->left, n, B.get());
            for (short x = 0; x < n; ++x) {
                const UInt32 c = R[x], b = B[x], m = c >> 24;
                UInt32 out = b;
                // A pixel without cover keeps the picture's value, mask byte included; the others
                // take a mixed colour under the picture's own mask byte.
                if (m < 255) {
                    out = b & 0xFF000000u;
                    for (int k = 0; k < 24; k += 8) {
                        const int bc = int(b >> k & 0xFF), cc = int(c >> k & 0xFF);
                        // Divides by 256 rounding down for either sign, where plain integer
                        // division would round negative values toward zero. At full cover, 200
                        // toward 100 gives d = -25500, a step of -100 and the result 100; 100
                        // toward 200 gives a step of 99 and the result 199.
                        const int d = (cc - bc) * int(255 - m);
                        out |= UInt32(bc + (d >= 0 ? d / 256 : -((-d + 255) / 256))) << k;
                    }
                }
                dst[x] = out;
            }
            // The distance to the next preview row comes from the call, so the width n must not be
            // assumed to be the stride.
            dst += preview_write_next_scan(dst, n);
            continue;
        }
        RIP_pb_put(destination->pd, short(r + dy), short(rect->left + dx), n, R.get());
        if (progress) progress(float(r - rect->top) / float(height));
    }
    // Reached after a stop too; the caller finds out from the aborted flag.
    plane_run_end(preview, dst, height);
}

// Lightness is tested first and saturation next, because the hue of a nearly black, white or grey
// colour says little. The hue bands then go round a circle of 256 steps, so 10 and 240 fall in the
// same band, 615, which lies across the wrap.
short spot_layer_name_index(UInt32 fill) {
    const UInt32 hsl = rgb2hsv(fill & 0x00FFFFFFu);
    const int H = int(hsl >> 24 & 0xFF), S = int(hsl >> 16 & 0xFF), L = int(hsl >> 8 & 0xFF);
    if (L < 25) return kDarkName;
    if (L > 230) return kLightName;
    if (S < 50) return kGreyName;
    if (H < 23) return 615;
    if (H < 64) return 618;
    if (H < 108) return 613;
    if (H < 151) return 616;
    if (H < 192) return 614;
    if (H < 235) return 617;
    return 615;
}

// Makes a layer filled with value and hangs it in the document. over_rect limits it to the
// selection's rectangle, clipped to the document; if nothing is left, the layer covers the whole
// document. Returns null without a document or when the layer cannot be made.
layer* effect_make_layer(short name_index, UInt32 value, bool over_rect) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return nullptr;
    Rect r{0, 0, doc->height, doc->width};
    if (over_rect) r = doc->selection_rect;
    r.top = std::max<short>(r.top, 0), r.left = std::max<short>(r.left, 0);
    r.bottom = std::min(r.bottom, doc->height), r.right = std::min(r.right, doc->width);
    if (r.bottom <= r.top || r.right <= r.left) r = Rect{0, 0, doc->height, doc->width};
    layer* l = make_floating_picture(doc, &r, value);
    if (!l) {
        if (document_services().stop_alert) document_services().stop_alert(kNoLayerAlert);
        return nullptr;
    }
    l->kind = kCruiserPicture;
    l->bounds = r;
    // The origin is set so that the edge of the data falls on the rectangle: with r.left at 40 and
    // data_left at 4 it is 36.
    l->origin_h = short(r.left - l->data_left);
    l->origin_v = short(r.top - l->data_top);
    l->opacity = 0xFFFF;
    l->layer_flags[kLayerOwnMaskUsed] = 1;
    unsigned char base[256] = {0};
    if (document_services().get_index_string) document_services().get_index_string(base, kGeneralMessages, name_index);
    // base is a Pascal string, so a first byte of 0 means that no name was found and the built-in
    // pattern is used.
    TKVStringUTF8 name(base[0] ? TKVStringUTF8(static_cast<ConstStringPtr>(base)) : TKVStringUTF8("Spot Color %d"));
    set_cruiser_name_to_highest_number(doc, name, name);
    l->name = name;
    l->link = {nullptr, nullptr};
    doc->AppendChild(l);
    return l;
}

// Writes the settings as a script line, cut to the buffer and to kNoteLimit, and ended with a
// zero. With values in range the line stays under 200 characters, so the limit does not shorten
// it. A size of 0 writes nothing.
void spot_color_text(char* out, size_t size) {
    const AffinitySettings& s = affinity;
    const UInt32 c = s.center_color, f = s.fill_color;
    char line[512];
    std::snprintf(line, sizeof line,
                  "spot_color edge %8.5f threshold %8.5f dist_weighting %8.5f hue_weighting %8.5f sat_weighting %8.5f "
                  "lum_weighting %8.5f red1 %d green1 %d blue1 %d red2 %d green2 %d blue2 %d\n",
                  double(s.edge), double(s.threshold), double(s.dist_weighting), double(s.hue_weighting),
                  double(s.sat_weighting), double(s.lum_weighting), int(c >> 16 & 0xFF), int(c >> 8 & 0xFF),
                  int(c & 0xFF), int(f >> 16 & 0xFF), int(f >> 8 & 0xFF), int(f & 0xFF));
    const size_t keep = std::min({std::strlen(line), kNoteLimit, size ? size - 1 : 0});
    std::memcpy(out, line, keep);
    if (size) out[keep] = 0;
}

namespace {

// While a dialog runs its layers' tokens wait for OK: a cancelled run records nothing, so that a
// recording never plays back layers the user took back.
bool g_defer_tokens = false;
// One copy of the settings for each layer made, in order, because the sliders and colours may move
// on before OK.
std::vector<AffinitySettings> g_deferred;

// rec_spot_color reads only the shared settings, so each stored set is put there in turn and the
// current ones are put back at the end.
void record_deferred() {
    const AffinitySettings now = affinity;
    for (const AffinitySettings& made : g_deferred) {
        affinity = made;
        rec_spot_color();
    }
    affinity = now;
    g_deferred.clear();
}

}  // namespace

layer* create_spot_layer(picture* target, const Rect& rect, bool masked, bool over_rect) {
    // Cleared before the computation so that an earlier stop is not taken for one of this layer.
    aborted = false;
    canvas* doc = canvas::main_buffer;
    // The top byte of 255 means no cover, so the layer starts out empty and stays so outside the
    // computed rectangle.
    layer* l = effect_make_layer(spot_layer_name_index(affinity.fill_color), affinity.fill_color | 0xFF000000u,
                                 over_rect);
    if (!l) return nullptr;
    spot_color_rect(target, l, &rect, masked, false);
    if (aborted) {
        // A stopped layer goes again, recorded nowhere; the layers made before it stay.
        aborted = false;
        // The layer is already a child of the document, so it must be unlinked before it is
        // disposed of.
        remqueue(&l->link);
        dispose_picture(l);
        return nullptr;
    }
    // Entered only once the layer is complete; a stopped one never reaches the undo.
    add_undo_insert(l, doc, doc);
    char note[kNoteLimit + 1];
    spot_color_text(note, sizeof note);
    l->note = TKVStringUTF8(note);
    if (g_defer_tokens) g_deferred.push_back(affinity);
    else rec_spot_color();
    redo_flo_list();
    mask_list_reset();
    inval_floating_selection(doc, l);
    doc->changed = true;
    if (effect_services().menu_update) effect_services().menu_update();
    return l;
}

// --- The dialog

namespace {

SInt32 local_values[6];
EffectSliderRow gRows[6];
bool gSlidersMade = false;
// Holds the six slider settings but not the two colours, which do_spot_color sets afresh at the
// start of each dialog run.
float kept[6];
// True when a setting or colour was altered since the last layer; accept uses it to decide whether
// to ask.
bool changed = false;
// Set by the first layer of a dialog run, so a run that makes none opens no undo.
bool undo_open = false;
UInt32 remembered[256];
short n_remembered = 0;
UInt32 known_colour = 0;  // the current colour as last seen, to follow a palette's change
// This and the next rectangle and flags carry the run from do_spot_color to the dialog's
// callbacks, which have no parameter for it.
picture* gTarget = nullptr;
Rect gRect{0, 0, 0, 0};
bool ca_use_mask = false;
bool gOverRect = false;

void sliders_to_settings() {
    for (int i = 0; i < 6; ++i) *setting(i) = float(effect_unfixed(local_values[i]));
}

void ca_preview_update() {
    sliders_to_settings();
    set_cursor(kBusyCursor);
    picture* p = nullptr;
    Rect visible{0, 0, 0, 0};
    preview_clip_rect(&p, &visible, false);
    // The null destination is allowed because a preview writes only to the dialog's preview.
    if (p) spot_color_rect(p, nullptr, &visible, ca_use_mask, true);
    set_cursor(kArrowCursor);
    draw_preview();
}

void draw_swatches(DialogRef d) {
    effect_draw_swatch(d, kCenterItem, affinity.center_color);
    effect_draw_swatch(d, kFillItem, affinity.fill_color);
}

void swatch_drawer(DialogRef d, DialogItemIndex item) {
    if (item == kCenterItem) effect_draw_swatch(d, kCenterItem, affinity.center_color);
    if (item == kFillItem) effect_draw_swatch(d, kFillItem, affinity.fill_color);
}

void make_one_layer() {
    // Opened once and left open, so that every layer of the dialog run belongs to the same undo.
    if (!undo_open) undo_open = init_operations_undo(kSpotColorToken, canvas::main_buffer);
    create_spot_layer(gTarget, gRect, ca_use_mask, gOverRect);
    // Beyond 256 entries layers are still made, but their colours are no longer remembered.
    if (n_remembered < 256) remembered[n_remembered++] = affinity.fill_color & 0x00FFFFFFu;
    changed = false;
}

// Without the alert service the answer is 1: item then makes no layer for a repeated colour, and
// accept makes the pending one.
short caution(short number) {
    return document_services().caution_alert ? document_services().caution_alert(number) : 1;
}

class ColorAffinityEventDelegate : public IEventDelegate {
public:
    using IEventDelegate::Init;
    // Stores the flag to raise on a pick, then calls the inherited Init, which the using
    // declaration keeps visible beside this overload.
    void Init(LmvrEditArea* area, DialogRef dialog, bool* changed_flag) {
        changed_ = changed_flag;
        Init(area, dialog);
    }
    // Picks once at the click, then again whenever the mouse has moved while the button is held,
    // so the preview follows a drag. Without a window there is only the first pick.
    void doMouseDown(const DocEvent& event) override {
        DocEvent at = event;
        WindowRef window = event.area ? event.area->GetWindow() : nullptr;
        Point last{SInt16(-32768), SInt16(-32768)};
        for (bool first = true;; first = false) {
            const Point now = Point(at.winPoint);
            if (first || now.h != last.h || now.v != last.v) pick(at);
            last = now;
            if (!window || !StillDown()) break;
            // Needed on every round: a pick switches to the dialog's port, and GetMouse answers in
            // the coordinates of the current port.
            SetPortWindowPort(window);
            Point m{0, 0};
            GetMouse(&m);
            at.winPoint = WinPoint(m);
            UInt32 ticks = 0;
            // Waits one tick, a sixtieth of a second, so that the loop does not spin.
            Delay(1, &ticks);
        }
        if (GetDialog()) SetPortDialogPort(GetDialog());
    }

private:
    void pick(const DocEvent& event) {
        UInt32 picked = 0;
        // A place that gives no colour leaves the settings, swatches and preview alone.
        if (!pick_centre_colour(event, &picked)) return;
        affinity.center_color = affinity.fill_color = picked;
        // Noted as seen, so that idle does not take the same colour for a new choice if it also
        // becomes the current one.
        known_colour = picked;
        if (GetDialog()) {
            SetPortDialogPort(GetDialog());
            draw_swatches(GetDialog());
        }
        ca_preview_update();
        if (changed_) *changed_ = true;
    }
    bool* changed_ = nullptr;
};

// Points at a local of do_spot_color, so it is set only while the dialog runs.
ColorAffinityEventDelegate* gPicker = nullptr;

bool over_document(const EventRecord& e) {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    if (!area || !area->GetWindow()) return false;
    WindowRef w = nullptr;
    // FindWindow gives the frontmost window at the point, so a dialog or palette lying over the
    // document does not count as the document.
    return FindWindow(e.where, &w) == inContent && w == area->GetWindow();
}

UInt32 current_colour() {
    // Without the service the last known colour comes back, and idle sees no change.
    return variation_services().main_colour ? variation_services().main_colour() & 0x00FFFFFFu : known_colour;
}

void fill(DialogRef d) {
    for (int i = 0; i < 6; ++i) local_values[i] = effect_fixed(*setting(i));
    auto row = [](short item, short label, long max, long step, bool percent, int i) {
        EffectSliderRow r;
        r.item = item, r.label = label, r.min = 0, r.max = max, r.step = step, r.copy = &local_values[i];
        r.percent = percent, r.change = ca_preview_update;
        return r;
    };
    // The maxima are those of kHigh in fixed point: 100, 3 and 1. The steps are whole fixed-point
    // numbers, 6553 for about 0.1 and 65 for about 0.001.
    gRows[0] = row(4, 160, 100L << 16, 0x10000 / 10, false, 0);
    gRows[1] = row(5, 162, 3L << 16, 0x10000 / 1000, true, 1);
    gRows[2] = row(6, 166, 0x10000, 0x10000 / 1000, true, 2);
    gRows[3] = row(7, 165, 0x10000, 0x10000 / 1000, true, 3);
    gRows[4] = row(8, 167, 0x10000, 0x10000 / 1000, true, 4);
    gRows[5] = row(9, 168, 0x10000, 0x10000 / 1000, true, 5);
    gSlidersMade = effect_make_sliders(d, gRows, 6);
    effect_user_item(d, kCenterItem, swatch_drawer);
    effect_user_item(d, kFillItem, swatch_drawer);
    // The picker raises the same changed flag as the sliders and swatches.
    if (gPicker) gPicker->Init(LmvrEditArea::GetCurrent(), d, &changed);
}

bool item(DialogRef d, short hit) {
    if (hit >= kEdgeItem && hit <= kLumItem) {
        if (!effect_slider_item(d, gRows, 6, hit)) return false;
        sliders_to_settings();
        changed = true;
        return true;
    }
    if (hit == kCenterItem || hit == kFillItem) {
        UInt32* c = hit == kCenterItem ? &affinity.center_color : &affinity.fill_color;
        // Returning false here leaves the changed flag as it was.
        if (!effect_swatch_click(d, hit, c)) return false;
        *c &= 0x00FFFFFFu;
        changed = true;
        return true;
    }
    if (hit == kMakeItem) {
        // The layer is made from the settings, so what the sliders show is copied there first.
        sliders_to_settings();
        if (in_color_set(remembered, n_remembered, affinity.center_color) && caution(kSameColourAlert) == 1) {
            changed = false;
            return false;
        }
        make_one_layer();
        // Making a layer may leave another port current; the dialog's is set again.
        SetPortDialogPort(d);
        return false;
    }
    return false;
}

// Asks only if something changed since the last layer. Answer 2 keeps the dialog open, 1 makes the
// layer first, and another answer closes without it.
bool accept(DialogRef) {
    sliders_to_settings();
    if (!changed) return true;
    const short answer = caution(kMakeLayerFirstAlert);
    if (answer == 2) return false;
    if (answer == 1) make_one_layer();
    return true;
}

bool idle(DialogRef d, const EventRecord& e) {
    // A colour chosen meanwhile in a colour palette becomes the fill.
    const UInt32 now = current_colour();
    if (now != known_colour) {
        known_colour = now;
        affinity.fill_color = now;
        // Drawn through the dialog's update, as a swatch the user clicked.
        const Rect box = effect_item_box(d, kFillItem);
        InvalWindowRect(GetDialogWindow(d), &box);
        preview_inval();
        changed = true;
    }
    // True only while the mouse is over the document, where the pick cursor has just been set.
    if (!over_document(e)) return false;
    set_cursor(kPickCursor);
    return true;
}

const EffectDialog kDialog = [] {
    EffectDialog e;
    e.id = kSpotColorDialog;
    e.preview_item = kPreviewItem;
    // OK adds a layer for each colour and leaves the picture as it is; its colours are picked
    // from the document while the dialog is open.
    e.on_document = false;
    e.fill = fill;
    e.keep = [] {
        for (int i = 0; i < 6; ++i) kept[i] = *setting(i);
    };
    e.restore = [] {
        for (int i = 0; i < 6; ++i) *setting(i) = kept[i];
    };
    e.item = item;
    e.accept = accept;
    e.preview = [](picture* p, const Rect& visible, bool masked) { spot_color_rect(p, nullptr, &visible, masked, true); };
    e.closing = [](DialogRef) { effect_dispose_sliders(gRows, 6); };
    e.ready = [] { return gSlidersMade; };
    e.idle = idle;
    return e;
}();

}  // namespace

void do_spot_color(short played_back) {
    EffectRun run;
    if (!effect_target(run, played_back != 0)) return;
    ca_use_mask = run.masked;
    // An unmasked run or one that goes to a layer confines the new layer to the selection's
    // rectangle; otherwise it spans the document.
    gOverRect = !run.masked || run.to_layer;
    gTarget = run.target;
    gRect = run.rect;
    // A played token makes its single layer under an undo of its own, with the settings
    // proc_spot_color has just loaded.
    if (played_back) {
        init_operations_undo(kSpotColorToken, run.doc);
        create_spot_layer(run.target, run.rect, ca_use_mask, gOverRect);
        done_with_undo();
        if (effect_services().menu_update) effect_services().menu_update();
        gTarget = nullptr;
        return;
    }
    known_colour = current_colour();
    // A dialog run starts from the current colour, as centre and as fill alike.
    affinity.center_color = affinity.fill_color = known_colour;
    changed = undo_open = false;
    n_remembered = 0;
    ColorAffinityEventDelegate picker;
    // Must be set before the dialog runs, because fill hands the picker its area, dialog and flag.
    gPicker = &picker;
    g_deferred.clear();
    g_defer_tokens = true;
    const bool ok = run_effect_dialog(kDialog, run);
    g_defer_tokens = false;
    gPicker = nullptr;
    gTarget = nullptr;
    if (ok) {
        // The undo is closed before the tokens are written; with no layers made, there is neither
        // an undo to close nor a token to write.
        if (undo_open) done_with_undo();
        record_deferred();
    } else if (undo_open) {
        // Cancel takes every layer of the run back at once.
        undo(true);
        if (run.doc) inval_floating_selection(run.doc, run.doc);
    }
    undo_open = false;
    g_deferred.clear();
    if (effect_services().menu_update) effect_services().menu_update();
}

// --- Script form

namespace {

struct SpotToken {
    float v[6];
    UInt32 centre, fill;
};

// The order is fixed: the six fractions, the centre, then the fill, each colour without its mask
// byte. read_token takes them back in the same order.
void write_token(session_channel* c, const SpotToken& t) {
    const token_writer w{c};
    w.header(kSpotColorToken, kTokenLength);
    for (float v : t.v) w.put(&v, 4, kElementFraction);
    w.s32(SInt32(t.centre & 0x00FFFFFFu));
    w.s32(SInt32(t.fill & 0x00FFFFFFu));
}

// The upper ends; the lower end is 0 for all six.
constexpr float kHigh[6] = {100, 3, 1, 1, 1, 1};

// Fills t in part even when it returns false, so callers use it only after true.
bool read_token(session_channel* c, token_header* h, SpotToken& t) {
    if (!h || h->length != kTokenLength) return token_has_data(nullptr, 0);
    for (float& v : t.v)
        if (session_get_bytes(c, reinterpret_cast<char*>(&v), 4, kElementFraction) != 0) return false;
    SInt32 colours[2];
    if (session_get_bytes(c, reinterpret_cast<char*>(colours), 8, kElementLongs) != 0) return false;
    // Tested for finiteness first, as clamp lets a NaN through: an edge of 250 becomes 100, a NaN
    // becomes 0.
    for (int i = 0; i < 6; ++i) t.v[i] = std::isfinite(t.v[i]) ? std::clamp(t.v[i], 0.0f, kHigh[i]) : 0.0f;
    t.centre = UInt32(colours[0]) & 0x00FFFFFFu;
    t.fill = UInt32(colours[1]) & 0x00FFFFFFu;
    return true;
}

SpotToken current_token() {
    SpotToken t;
    for (int i = 0; i < 6; ++i) t.v[i] = *setting(i);
    t.centre = affinity.center_color;
    t.fill = affinity.fill_color;
    return t;
}

}  // namespace

void rec_spot_color() { write_token(nullptr, current_token()); }

bool proc_spot_color(short mode, session_channel* c, token_header* h, char** text, bool) {
    SpotToken t;
    switch (mode) {
        case kScriptRegister:
            register_keyword("spot_color", proc_spot_color);
            register_token(kSpotColorToken, proc_spot_color, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            static const char* const names[6] = {"edge", "threshold", "dist_weighting", "hue_weighting", "sat_weighting",
                                                 "lum_weighting"};
            double d[6] = {0};
            // Every keyword and the end of the line must be accepted before a token is written.
            for (int i = 0; i < 6; ++i)
                if (!text || !kw_double(text, names[i], &d[i], 0, kHigh[i])) return false;
            static const char* const channels[6] = {"red1", "green1", "blue1", "red2", "green2", "blue2"};
            short rgb[6] = {0};
            for (int i = 0; i < 6; ++i)
                if (!kw_short(text, channels[i], &rgb[i], 0, 255)) return false;
            if (!assure_eol(text)) return false;
            for (int i = 0; i < 6; ++i) t.v[i] = float(d[i]);
            // Channels of 255, 128 and 0 make 0xFF8000.
            t.centre = UInt32(rgb[0]) << 16 | UInt32(rgb[1]) << 8 | UInt32(rgb[2]);
            t.fill = UInt32(rgb[3]) << 16 | UInt32(rgb[4]) << 8 | UInt32(rgb[5]);
            write_token(c, t);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_token(c, h, t)) return false;
            // spot_color_text reads only the shared settings, so they are lent to the token and
            // put back; turning a token into text thus leaves the user's settings alone.
            const AffinitySettings saved = affinity;
            for (int i = 0; i < 6; ++i) *setting(i) = t.v[i];
            affinity.center_color = t.centre, affinity.fill_color = t.fill;
            char line[512];
            spot_color_text(line, sizeof line);
            affinity = saved;
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_token(c, h, t)) return false;
            // The played values are not put back afterwards. The centre's derived values need no
            // care here, since spot_color_rect works them out again.
            for (int i = 0; i < 6; ++i) *setting(i) = t.v[i];
            affinity.center_color = t.centre, affinity.fill_color = t.fill;
            do_spot_color(1);
            return true;
        case kScriptListElements: {
            if (!h || h->length != kTokenLength) return false;
            const struct {
                short label;
                float high, step;
                short form;
            } rows[6] = {{kEdgeList, 100, 0.1f, 3}, {kThresholdList, 3, 0.001f, 0}, {kDistList, 1, 0.01f, 0},
                         {kHueList, 1, 0.01f, 0},   {kSatList, 1, 0.01f, 0},        {kLumList, 1, 0.01f, 0}};
            float f = 0;
            for (int i = 0; i < 6; ++i) {
                // The offset is taken before the value is read, so it points at the value being
                // listed.
                add_sl_slider_float(rows[i].label, get_session_offset(c), 0, rows[i].high, rows[i].step, rows[i].form);
                if (session_get_bytes(c, reinterpret_cast<char*>(&f), 4, kElementFraction) != 0) return false;
                *setting(i) = std::isfinite(f) ? std::clamp(f, 0.0f, rows[i].high) : 0.0f;
            }
            UInt32 w = 0;
            for (short label : {kCenterList, kFillList}) {
                add_sl_Pixel(label, get_session_offset(c));
                // Read only to move the channel on to the next colour.
                if (session_get_bytes(c, reinterpret_cast<char*>(&w), 4, kElementLongs) != 0) return false;
            }
            return true;
        }
        default: return true;
    }
}

void install_spot_color() {
    static const script_handler handlers[] = {proc_spot_color};
    add_script_handlers(handlers, 1);
}
