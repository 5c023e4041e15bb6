/*
 * Changes the colours of a picture or layer by hue turn, dye strength, colour overlay, or a fade
 * toward the newest undo record. The first three keep their settings in globals, build a run
 * object from them, give a row function to effect_rows and record a token when the rows are done.
 * Their dialogs write the same globals while open and reach the run through gHue, gDye or
 * gOverlay, which are set only while a run lasts. A played script token fills the globals first
 * and skips the dialog. Fade opens no undo step: it mixes the picture with the colours its undo
 * record saved, tile by tile on a team of threads.
 */
#include "effects/colour/ColourEffects.h"

#include <omp.h>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "LumivarRIPLib/Source/PicDB/IPictureDatabase.h"
#include "LumivarRIPLib/Source/RIPCalls.h"
#include "LumivarRIPLib/Source/Threads/WorkerTeam.h"
#include "brushes/wet/WaterColorLayer.h"
#include "core/FixedMath.h"
#include "core/VectorClones.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/ObeyFrisket.h"
#include "document/pictures/PictureMaker.h"
#include "document/undo/UndoOpen.h"
#include "document/undo/UndoStore.h"
#include "editing/selection/SelectionState.h"
#include "effects/colour/VariationSources.h"
#include "effects/frame/EffectFrame.h"
#include "effects/frame/HeldTileRow.h"
#include "effects/preview/DialogPreview.h"
#include "effects/tonal/TransferTables.h"
#include "platform/qd/QDRects.h"
#include "platform/ui/Dialogs.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

// Hue is in turns, so 0.25 is a quarter turn; saturation and value are signed curve settings where
// 0 changes nothing. Dialog, playback and do_hue_sat_val all write these globals, and
// rec_adjust_color reads them after the rows, so they must still hold what the run used.
double hue_shift_hue = 0, hue_shift_saturation = 0, hue_shift_value = 0;
short hue_shift_using = kVaryUniform;
// A level of 1.0 leaves the dye as it is. dc_level applies where the source's weight is 255 and
// dc_grain_min where it is 0; a uniform source uses dc_level alone.
double dc_level = 1.0, dc_grain_min = 0.5;
short dc_using = kVaryUniform;
// The sign matters only with overlay_model other than 0, where a negative opacity takes the colour
// out instead of mixing it in.
double overlay_opacity = 1.0;
short overlay_using = kVaryGrain, overlay_model = 0;
short undo_percentage = 50;

namespace {

enum : short { kGeneralMessages = 1 };
enum : short { kDyeTitle = 45, kOverlayTitle = 46, kFadeTitle = 99, kHueTitle = 252 };
enum : short { kOverlayDialog = 17, kDyeDialog = 18, kFadeDialog = 26, kHueDialog = 137 };
enum : short { kNoMemoryAlert = 11, kNoDialogAlert = 217 };
enum : short { kSourcesMenu = 93, kSourcesListMenu = 121, kDyeSourcesListMenu = 122 };
constexpr SInt32 kSatLimit = 90832;  // the dialog's exponent range in 16.16
// The edge of a tile in pixels. partial_undo turns tile numbers into picture coordinates with it
// and steps through a held tile's words by it, so it has to agree with the tiles of the picture
// database.
constexpr int kTile = 240;

// To 16.16. Values from zero up round to the nearest unit: 0.5 gives 32768, and 0.01 (655.36)
// gives 655.
SInt32 to_fixed(double v) { return SInt32(std::trunc(v * 65536.0 + 0.5)); }

// A slider row of a dialog, in percent, with its field.
EffectSliderRow percent_row(short item, short label, long min, long max, long step, SInt32* copy,
                            void (*change)(), short field) {
    // The row keeps the address of copy, so the value must outlive the dialog; that is why the
    // dragged values live at file level. The change callback takes no arguments and finds its
    // state through globals too.
    EffectSliderRow r;
    r.item = item, r.label = label, r.min = min, r.max = max, r.step = step, r.copy = copy;
    r.percent = true, r.change = change, r.field = field;
    return r;
}
constexpr long kHundredth = 65536 / 100;  // a slider step of 0.01

// The variation-source pop-up of a dialog: the four built-in sources, then the document's masks.
bool gSourcePopup = false;
// The pop-up is given the address of the setting itself, so the handlers read the global after a
// choice. Whether it could be made is kept, so that a click without one is not taken for a choice.
void install_source_popup(DialogRef d, short item, short label, short* value) {
    gSourcePopup = effect_source_popup(d, item, label, kSourcesMenu, kVaryMask - 1, value, nullptr);
}
// False tells the item handler that nothing was chosen, and it then leaves the resolved source
// alone.
bool respond_source_popup() {
    if (!gSourcePopup) return false;
    effect_source_respond();
    return true;
}
// The flag goes with the pop-up: respond_source_popup answers false until another dialog installs
// one.
void end_popups(DialogRef d) {
    if (effect_services().popup_terminate) effect_services().popup_terminate(d);
    gSourcePopup = false;
}

// Without an installed service there is no clone source, and callers pick their fallback.
bool clone_exists() {
    const VariationServices& v = variation_services();
    return v.clone_source_exists && v.clone_source_exists();
}
// The dialogs never offer a mask that is gone (it opens as fallback), nor the clone source without
// one (it opens as no_clone).
short usable_source(short value, short fallback, short no_clone) {
    // Built-in sources come back unchanged; from kVaryMask up the value is resolved against the
    // main document just to see whether it still names something. That result is dropped, so
    // callers resolve again into their own run.
    if (value == kVaryCloneLuminance && !clone_exists()) return no_clone;
    if (value >= kVaryMask) {
        VariationSource s;
        if (!resolve_variation_source(canvas::main_buffer, value, &s)) return fallback;
    }
    return value;
}

// --- Script plumbing shared by the four

bool read_bytes(session_channel* c, void* v, short n, short type) {
    // A result of 0 from session_get_bytes counts as success. The list-elements cases pass no
    // buffer: they read merely to move on, so that the next offset_of gives the place of the next
    // value.
    return session_get_bytes(c, static_cast<char*>(v), n, type) == 0;
}
// A missing header or another length takes the answer of token_has_data. The readers test this
// first in an && chain, so a false answer keeps them from reading any byte of the token.
bool expect_length(const token_header* h, SInt32 length) {
    if (!h || h->length != length) return token_has_data(nullptr, 0);
    return true;
}
long offset_of(session_channel* c) { return get_session_offset(c); }

// The source and the row buffers of a weighted rule.
struct SourcedRule {
    // What the weights come from. It must be resolved again whenever the setting's number changes,
    // because fill looks at this and not at the global.
    VariationSource source;
    // The picture whose rows are weighted. The dialog previews point it at their own picture, so a
    // run sets it again after the dialog.
    picture* target = nullptr;
    std::vector<UInt8> bytes;
    // Puts one weight from 0 to 255 per pixel into bytes and returns true; false means no weights,
    // and the caller applies the full change. The buffer grows but does not shrink, so just the
    // first count entries belong to this row. The count must fit a short.
    bool fill(short v, short h, const UInt32* row, long count) {
        // Leaves before bytes is touched. Threads can therefore share one run when the source is
        // uniform, which do_hue_shift relies on when it sets banded; a weighted run has a single
        // buffer and cannot be shared so.
        if (source.kind == kVaryUniform) return false;
        if (bytes.size() < size_t(count)) bytes.resize(size_t(count));
        variation_row(source, target, v, h, short(count), row, bytes.data());
        return true;
    }
};

}  // namespace

// --- Adjust Colors

void build_saturation_table(short* table, SInt32 k) {
    // Below zero the saturation is scaled in a straight line, down to grey at -kSatLimit; above
    // zero it follows the power curve of build_value_table. With k at half the negative limit,
    // -45416, the factor is 32768 and entry 2048 becomes 1024. Zero is handled apart so that the
    // table is an exact identity.
    if (k == 0) {
        for (int i = 0; i < 4096; ++i) table[i] = short(i);
        return;
    }
    table[0] = 0;
    if (k < 0) {
        // Beyond the dialog's end the factor stays at 0: all grey, never a negative saturation.
        double a = std::trunc((double(k) + kSatLimit) / kSatLimit * 65536.0);
        a = std::max(a, 0.0);
        for (int i = 1; i < 4095; ++i) {
            // The level as a 16.16 fraction of full. The multiplier falls a little short: level
            // 4095 would come to 65534 and not 65536, so the last entry is written after the loop
            // with an exact 1.0.
            const double x = double((SInt32(i) * 262204) >> 14);
            table[i] = short((SInt64(std::trunc(x * 4095.0 * a / 65536.0)) + 32768) >> 16);
        }
        table[4095] = short((SInt64(std::trunc(4095.0 * 65536.0 * a / 65536.0)) + 32768) >> 16);
        return;
    }
    build_value_table(table, k);
}

// Each level, as a fraction of full, is raised to the power exp(-k), so a positive k lifts the
// middle levels and a negative one lowers them while 0 and 4095 stay put. With k = 65536 the power
// is about 0.368 and level 1024 goes to about 2459.
void build_value_table(short* table, SInt32 k) {
    if (k == 0) {
        for (int i = 0; i < 4096; ++i) table[i] = short(i);
        return;
    }
    // The sign is turned here: a larger setting gives a power below one, and a fraction raised to
    // that grows.
    const Fixed e = FixExp(-k);
    table[0] = 0;
    for (int i = 1; i < 4095; ++i) {
        const SInt32 x = (SInt32(i) * 262204) >> 14;
        // The clamp holds the entry to the 12-bit range whatever the power's rounding gives, since
        // the results go on into join_run as saturations and lights.
        table[i] = short(std::clamp<SInt64>((SInt64(FixedPower(x, e)) * 4095 + 32768) >> 16, 0, 4095));
    }
    table[4095] = 4095;
}

namespace {

// The colour model's round trip in three passes over a run, so that the first and last go to
// vector registers: without branches (the sectors of a picture's hues fall at random), the
// divisions in single floats, and only the tables' look-ups between them one pixel at a time.
// The uniform change's whole cost. A float quotient truncates to the integer one here: the
// dividends are below 2^20, so a quotient short of a whole number is short of it by more than
// the float's rounding.
LUMIVAR_AVX512_CLONES LUMIVAR_UNTRAPPED void split_run(const UInt32* __restrict row, int n,
                                                     int* __restrict hues, int* __restrict sats,
                                                     int* __restrict lights) {
    // The three results lie between 0 and 4095, which turn_run needs to index its tables without a
    // test. For red 200, green 100, blue 50 they are hue 1592, saturation 2457 and light 2007.
    for (int i = 0; i < n; ++i) {
        const UInt32 w = row[i];
        const int r = int(w >> 16 & 0xFF), g = int(w >> 8 & 0xFF), b = int(w & 0xFF);
        const int max = r > g ? (r > b ? r : b) : (g > b ? g : b);
        const int min = r < g ? (r < b ? r : b) : (g < b ? g : b);
        const int sum = max + min, delta = max - min;
        // Light is the mean of the largest and smallest channel, scaled to 4095; 255 is half the
        // divisor, so it rounds to nearest. For 200 and 50 the sum is 250, giving 2007.
        lights[i] = (sum * 4095 + 255) / 510;
        // The divisor cannot be 0. A grey gets 1; otherwise the sum is at least 1, and above 255
        // it is at most 509, leaving 510 - sum at least 1. With sum 250 and delta 150 the
        // saturation is 614400 / 250, cut to 2457.
        const int divisor = delta == 0 ? 1 : (sum > 255 ? 510 - sum : sum);
        const int scaled = delta << 12;
        const int q = int(float(scaled) / float(divisor));
        sats[i] = delta == 0 ? 0 : (q > 4095 ? 4095 : q);
        // Hue starts at blue: pure blue is 0, red 1365 and green 2731. The difference of the other
        // two channels moves it from there, so 200, 100, 50 gives 50 * 4096 / 900 = 227 past red,
        // or 1592. A tie for the largest goes to red, then green.
        const int num = r == max ? g - b : (g == max ? b - r : r - g);
        const int offset = r == max ? 1365 : (g == max ? -1365 : 0);
        const int along = (num < 0 ? -num : num) * 4096, d6 = delta == 0 ? 1 : 6 * delta;
        const int m = int(float(along) / float(d6));
        // The mask wraps a negative hue round the circle: green's -1365 becomes 2731. Greys get
        // hue 0, which has no effect as their saturation is 0.
        hues[i] = delta == 0 ? 0 : ((num < 0 ? -m : m) + offset) & 4095;
    }
}

// Turns the hue by shift and puts the colours back into the words, keeping their top byte. The
// arrays must come from the same words in the same order. With shift 0, hue 1592, saturation 2457
// and light 2007 give channels 3210, 1604 and 804 in 12 bits, and the shift by 4 returns 200, 100,
// 50.
LUMIVAR_AVX512_CLONES void join_run(UInt32* __restrict row, int n, int shift,
                                  const int* __restrict hues, const int* __restrict sats,
                                  const int* __restrict lights) {
    for (int i = 0; i < n; ++i) {
        const int h = (hues[i] + shift) & 4095, s = sats[i], l = lights[i];
        // The largest channel, from saturation and light, with one formula for each half of the
        // light range. Both agree at 2048, so there is no step between them.
        int big = l <= 2048 ? ((s + 4096) * l) >> 12 : l + s - ((s * l) >> 12);
        int small = 2 * l - big;
        const int d6 = 6 * (big - small);
        big = big < 0 ? 0 : (big > 4095 ? 4095 : big);
        small = small < 0 ? 0 : (small > 4095 ? 4095 : small);
        // The sector's ramp, and which of small, big and the ramp red, green and blue take.
        const int along = h < 683    ? h
                          : h < 1365 ? 1365 - h
                          : h < 2048 ? h - 1365
                          : h < 2731 ? 2731 - h
                          : h < 3413 ? h - 2731
                                     : 4095 - h;
        const int x = small + ((along * d6) >> 12);
        const int red = ((h < 683) | ((h >= 2048) & (h < 2731))) ? x : (h < 2048 ? big : small);
        const int green = (((h >= 1365) & (h < 2048)) | (h >= 3413)) ? x : (h < 1365 ? small : big);
        const int blue = (((h >= 683) & (h < 1365)) | ((h >= 2731) & (h < 3413))) ? x
                         : ((h < 683) | (h >= 3413))                              ? big
                                                                                  : small;
        row[i] = (row[i] & 0xFF000000u) | (UInt32(red >> 4 & 0xFF) << 16) |
                 (UInt32(green >> 4 & 0xFF) << 8) | UInt32(blue >> 4 & 0xFF);
    }
}

// Works in parts of 256 pixels so that the three arrays, 3 KB in all, fit on the stack for rows of
// any length. The tables must have 4096 entries with values from 0 to 4095.
void turn_run(UInt32* row, long count, int shift, const short* sat, const short* val) {
    constexpr int kPart = 256;
    int hues[kPart], sats[kPart], lights[kPart];
    for (long at = 0; at < count; at += kPart) {
        const int n = int(std::min<long>(kPart, count - at));
        split_run(row + at, n, hues, sats, lights);
        for (int i = 0; i < n; ++i) sats[i] = sat[sats[i]], lights[i] = val[lights[i]];
        join_run(row + at, n, shift, hues, sats, lights);
    }
}

}  // namespace

void hue_sat_val_row(UInt32* row, long count, SInt32 h16, const short* sat, const short* val, const UInt8* weights) {
    // The second remainder brings negative turns into 0 to 65535. A quarter turn back, -16384,
    // becomes 49152, which is 3072 of the 4096 hue steps.
    const SInt32 turn = ((h16 % 65536) + 65536) % 65536;
    const SInt32 shift = (turn & ~15) / 16;
    // Without weights the change is the same for each pixel, and the run goes to the faster
    // three-pass form.
    if (!weights) {
        turn_run(row, count, int(shift), sat, val);
        return;
    }
    for (long i = 0; i < count; ++i) {
        short hsv[3];
        rgb2hsv2(row[i], hsv);
        // Both index the tables below, so they are held to the table's range first.
        const int s = std::clamp<int>(hsv[1], 0, 4095), v = std::clamp<int>(hsv[2], 0, 4095);
        const int w = weights[i];
        // The signed hue is weighted before it is wrapped; weighting the wrapped value would send
        // small weights the long way round. At weight 128 a quarter turn back gives -8223, about
        // an eighth back, which then wraps to 57313.
        SInt32 hw = SInt32((SInt64(w) * h16 + 127) / 255);
        hw = ((hw % 65536) + 65536) % 65536;
        hsv[0] = short((hsv[0] + hw / 16) % 4096);
        // Weight 255 times 257 is 65535, so the 8-bit weight covers almost the whole 16-bit
        // fraction. Weight 0 adds nothing. The shift rounds down: a difference of 100 at full
        // weight adds 99, one of -100 takes off 100.
        hsv[1] = short(s + ((SInt32(sat[s] - s) * 257 * w) >> 16));
        hsv[2] = short(v + ((SInt32(val[v] - v) * 257 * w) >> 16));
        row[i] = (row[i] & 0xFF000000u) | (hsv2rgb2(hsv) & 0x00FFFFFFu);
    }
}

namespace {

// The two tables make this about 16 KB, and do_hue_shift takes it from the heap.
struct HueRun : SourcedRule {
    short sat[4096];
    short val[4096];
    SInt32 h16 = 0;
};
HueRun* gHue = nullptr;  // the tables of the run under way, also for the dialog's preview
bool gHueMasked = false;

// Has to run after any change of the three settings, because the rows read these tables and not
// the globals. A whole turn or more is held at 65535.
void rebuild_hue_tables(HueRun& r) {
    build_saturation_table(r.sat, to_fixed(hue_shift_saturation));
    build_value_table(r.val, to_fixed(hue_shift_value));
    r.h16 = std::min<SInt32>(to_fixed(hue_shift_hue), 65535);
}

void hue_apply(const void* context, UInt32* row, long count, short v, short h) {
    // The rule's context is const, but fill writes the weight buffer inside the run, hence the
    // cast.
    auto* r = static_cast<HueRun*>(const_cast<void*>(context));
    const bool weighted = r->fill(v, h, row, count);
    hue_sat_val_row(row, count, r->h16, r->sat, r->val, weighted ? r->bytes.data() : nullptr);
}

// The dialog changes the live settings while it is open, so keep copies them here and restore puts
// them back.
double kept_hue[3];
short kept_hue_using = 1;
enum : short { kHueItem = 4, kHueLabel = 5, kHuePopup = 6, kSatItem = 7, kValItem = 8, kResetItem = 9 };
enum : short { kHueField = 10, kSatField = 11, kValField = 12 };
enum : short { kHueSliderLabel = 78, kSatSliderLabel = 79, kValSliderLabel = 80 };
// The sliders work on these 16.16 copies; take_hue_sliders carries them over to the settings.
SInt32 local_hue = 0, local_sat = 0, local_val = 0;
EffectSliderRow gHueRows[3];
bool gHueSliders = false;

// Rebuilds the tables as well, so that the next preview shows the new values. gHue is null when no
// run is under way, and then only the settings change.
void take_hue_sliders() {
    hue_shift_hue = local_hue / 65536.0;
    hue_shift_saturation = local_sat / 65536.0;
    hue_shift_value = local_val / 65536.0;
    if (gHue) rebuild_hue_tables(*gHue);
}

// The settings are taken before the preview is drawn; the other way round it would show the
// previous position.
void hue_dragged() {
    take_hue_sliders();
    effect_draw_preview();
}

void hue_fill(DialogRef d) {
    // The copies are filled before the sliders are made, since the rows point at them.
    local_hue = to_fixed(hue_shift_hue), local_sat = to_fixed(hue_shift_saturation),
    local_val = to_fixed(hue_shift_value);
    // Half a turn each way, in steps of 1/256 turn.
    gHueRows[0] = percent_row(kHueItem, kHueSliderLabel, -32768, 32768, 256, &local_hue,
                              hue_dragged, kHueField);
    gHueRows[1] = percent_row(kSatItem, kSatSliderLabel, -kSatLimit, kSatLimit, 65536 / 50,
                              &local_sat, hue_dragged, kSatField);
    gHueRows[2] = percent_row(kValItem, kValSliderLabel, -kSatLimit, kSatLimit, 65536 / 50,
                              &local_val, hue_dragged, kValField);
    gHueSliders = effect_make_sliders(d, gHueRows, 3);
    install_source_popup(d, kHuePopup, kHueLabel, &hue_shift_using);
    SelectDialogItemText(d, kHueField, 0, 32767);
}

bool hue_item(DialogRef d, short item) {
    switch (item) {
        case kHuePopup:
            if (!respond_source_popup()) return false;
            // The pop-up changed just the number in hue_shift_using. The preview reads the
            // resolved source in the run, so it is looked up again here. gHue is set, as this
            // dialog runs only from do_hue_shift.
            resolve_variation_source(canvas::main_buffer, hue_shift_using, &gHue->source);
            return true;
        case kResetItem:
            // The reset goes through the text fields: they are set to 0, the sliders read them,
            // and the settings follow from the sliders, so all three agree.
            for (short field : {kHueField, kSatField, kValField})
                effect_set_item_text(d, field, "0");
            effect_take_slider_fields(d, gHueRows, 3);
            take_hue_sliders();
            return true;
        default:
            if (!effect_slider_item(d, gHueRows, 3, item)) return false;
            take_hue_sliders();
            return true;
    }
}

// The callbacks are plain functions without captures, which is why the dialog's state and the
// current run are globals.
const EffectDialog kHueDialogSpec = [] {
    EffectDialog e;
    e.id = kHueDialog;
    e.fill = hue_fill;
    e.keep = [] {
        kept_hue[0] = hue_shift_hue, kept_hue[1] = hue_shift_saturation, kept_hue[2] = hue_shift_value;
        kept_hue_using = hue_shift_using;
    };
    e.restore = [] {
        hue_shift_hue = kept_hue[0], hue_shift_saturation = kept_hue[1], hue_shift_value = kept_hue[2];
        hue_shift_using = kept_hue_using;
    };
    e.item = hue_item;
    e.accept = [](DialogRef d) {
        // The fields are read once more before the settings are taken, so that a number typed last
        // is counted.
        effect_take_slider_fields(d, gHueRows, 3);
        take_hue_sliders();
        return true;
    };
    e.ready = [] { return gHueSliders; };
    e.preview = [](picture* p, const Rect& visible, bool masked) {
        if (!gHue) return;
        // Weights are made for the picture being drawn, here the preview's. do_hue_shift sets its
        // own target again once the dialog has closed.
        gHue->target = p;
        EffectRule rule;
        rule.context = gHue;
        rule.apply_at = hue_apply;
        rule.honours_masks = false;
        effect_rows(p, visible, masked, true, kHueTitle, rule);
    };
    e.closing = [](DialogRef d) {
        effect_dispose_sliders(gHueRows, 3);
        end_popups(d);
    };
    return e;
}();

void rec_adjust_color() {
    const token_writer w{nullptr};
    // The length counts 8 bytes of header, three longs and a short: 8 + 12 + 2 = 22.
    // proc_adjust_color tests for the same number, so both change together.
    w.header(kAdjustColorsToken, 22);
    w.s32(to_fixed(hue_shift_hue));
    w.s32(to_fixed(hue_shift_saturation));
    w.s32(to_fixed(hue_shift_value));
    w.s16(hue_shift_using);
}

// The rows without progress, stop or undo, for the silent form.
void quiet_rows(picture* target, const Rect& rect, bool masked, HueRun& r) {
    const short width = short(rect.right - rect.left);
    std::unique_ptr<UInt32[]> row(new (std::nothrow) UInt32[size_t(width)]);
    // Holds the row as it was, and is filled just for a masked run. When either buffer cannot be
    // had, no pixel is changed.
    std::unique_ptr<UInt32[]> old(new (std::nothrow) UInt32[size_t(width)]);
    if (!row || !old) return;
    for (short v = rect.top; v < rect.bottom; ++v) {
        RIP_pb_get(target->pd, v, rect.left, width, row.get());
        // Must come before hue_apply, which changes the row in place; restore_frisket_mask below
        // needs the untouched colours.
        if (masked) std::copy(row.get(), row.get() + width, old.get());
        hue_apply(&r, row.get(), width, v, rect.left);
        if (masked) restore_frisket_mask(target, v, rect.left, width, row.get(), old.get(), false);
        RIP_pb_put(target->pd, v, rect.left, width, row.get());
    }
}

}  // namespace

// Any value of played_back but 0 skips the dialog and takes the settings as they stand.
// with_progress counts only when with_undo is false: with both false the rows run silently and no
// token is recorded, and with either one true the full path runs.
void do_hue_shift(short played_back, bool with_undo, bool with_progress) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    if (hue_shift_using == kVaryCloneLuminance && !clone_exists()) hue_shift_using = kVaryUniform;
    // The document's own selection as the source, played or chosen, with no selection to read:
    // every pixel alike.
    if (hue_shift_using == kVaryMask && !are_rendered_friskets(doc) &&
        !doc->selection_flags[kSelMaskWithoutPaths])
        hue_shift_using = kVaryUniform;
    EffectRun run;
    if (!effect_target(run, played_back != 0)) return;
    std::unique_ptr<HueRun> tables(new (std::nothrow) HueRun);
    if (!tables) return;
    // The pointer found here is put back at the end, so a run started inside another leaves the
    // outer one's tables in place.
    HueRun* const outer = gHue;
    gHue = tables.get();
    // Declared after tables, so it is destroyed first: gHue stops pointing at the tables before
    // they are freed, on each way out.
    struct Restore {
        HueRun* outer;
        ~Restore() { gHue = outer; }
    } restore{outer};
    tables->target = run.target;
    // The dialog's preview needs valid tables from the start, so they are built here and once more
    // after the dialog, when the settings are final.
    rebuild_hue_tables(*tables);
    if (!played_back) {
        hue_shift_using = usable_source(hue_shift_using, kVaryUniform, kVaryUniform);
        resolve_variation_source(doc, hue_shift_using, &tables->source);
        gHueMasked = run.masked;
        // A dialog that is not accepted ends the run before undo is opened or anything recorded.
        if (!run_effect_dialog(kHueDialogSpec, run)) return;
        rebuild_hue_tables(*tables);
    }
    // A played-back source that names nothing changes nothing.
    if (!resolve_variation_source(doc, hue_shift_using, &tables->source)) return;
    // The preview may have left its own picture here.
    tables->target = run.target;
    // Cleared so that an earlier stop does not count against this run, and again when the rows end
    // early so that it does not carry over to the next command.
    aborted = false;
    if (!with_undo && !with_progress) {
        // This way records nothing and opens no undo; the changed area is still redrawn and the
        // document marked as changed.
        quiet_rows(run.target, run.rect, run.masked, *tables);
        Rect r = run.doc_rect;
        inval_picture_rect(doc, &r);
        doc->changed = true;
        return;
    }
    EffectRule rule;
    rule.context = tables.get();
    rule.apply_at = hue_apply;
    rule.honours_masks = false;
    // A uniform change reads nothing but the word itself and the tables: the tiles go to a team,
    // each saved for undo by the thread that changes it, just before.
    rule.banded = tables->source.kind == kVaryUniform;
    if (with_undo) {
        // The hand-over is in force only while effect_open_undo runs: it must exist before that
        // call and ends with this block.
        std::optional<UndoColourHandOver> by_tile;
        if (rule.banded) by_tile.emplace();
        effect_open_undo(run, kAdjustColorsToken, false);
    }
    // Any end but Done leaves without effect_finish, so a run that was cut short is not recorded.
    if (effect_rows(run.target, run.rect, run.masked, false, kHueTitle, rule) != RowsEnd::Done) {
        aborted = false;
        return;
    }
    effect_finish(run, rec_adjust_color);
}

void do_hue_sat_val(double hue, double saturation, double value, bool with_undo, bool with_progress) {
    // Overwrites the dialog's last settings. The source is no parameter: the run uses whatever
    // hue_shift_using holds at the time.
    hue_shift_hue = hue, hue_shift_saturation = saturation, hue_shift_value = value;
    do_hue_shift(1, with_undo, with_progress);
}

bool proc_adjust_color(short mode, session_channel* c, token_header* h, char** text, bool) {
    // The three settings in 16.16, in the token's order: hue, saturation, value.
    SInt32 v[3] = {0, 0, 0};
    short using_value = 1;
    // Used by the token-to-text and play modes. It stops at the first failure, and both modes then
    // return false before using a value.
    auto read = [&] {
        return expect_length(h, 22) && read_bytes(c, v, 12, kElementLongs) && read_bytes(c, &using_value, 2, kElementShorts);
    };
    switch (mode) {
        case kScriptRegister:
            register_keyword("adjust_colors", proc_adjust_color);
            register_token(kAdjustColorsToken, proc_adjust_color, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            double hh = 0, s = 0, vv = 0;
            if (!text || !kw_short(text, "using", &using_value, 0, 7) || !kw_double(text, "h", &hh, -0.5, 0.5) ||
                !kw_double(text, "s", &s, -1.4, 1.4) || !kw_double(text, "v", &vv, -1.4, 1.4) || !assure_eol(text))
                return false;
            const token_writer w{c};
            w.header(kAdjustColorsToken, 22);
            w.s32(to_fixed(hh));
            w.s32(to_fixed(s));
            w.s32(to_fixed(vv));
            w.s16(using_value);
            return true;
        }
        case kScriptTokenToText: {
            if (!read()) return false;
            char line[160];
            std::snprintf(line, sizeof line, "adjust_colors using %d h %10.5f s %10.5f v %10.5f\n", int(using_value),
                          v[0] / 65536.0, v[1] / 65536.0, v[2] / 65536.0);
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read()) return false;
            // Played values go into the globals, so the dialog next opens with them.
            hue_shift_hue = v[0] / 65536.0, hue_shift_saturation = v[1] / 65536.0, hue_shift_value = v[2] / 65536.0;
            hue_shift_using = using_value;
            do_hue_shift(1, true, true);
            return true;
        case kScriptListElements:
            if (!h) return false;
            // The offset is taken before the value is read past, so each control is tied to the
            // bytes it edits. The order of these calls must follow the order in which
            // rec_adjust_color writes.
            add_sl_slider_fixed(222, offset_of(c), -32768, 32768, 65536 / 256, 0);
            if (!read_bytes(c, nullptr, 4, kElementLongs)) return false;
            add_sl_slider_fixed(223, offset_of(c), -kSatLimit, kSatLimit, 65536 / 50, 0);
            if (!read_bytes(c, nullptr, 4, kElementLongs)) return false;
            add_sl_slider_fixed(224, offset_of(c), -kSatLimit, kSatLimit, 65536 / 50, 0);
            if (!read_bytes(c, nullptr, 4, kElementLongs)) return false;
            add_sl_popup(kSourcesListMenu, offset_of(c), 0);
            return read_bytes(c, nullptr, 2, kElementShorts);
        default:
            return true;
    }
}

// --- Adjust Dye Concentration and Color Overlay

namespace {

// The 16-bit dye factor of a concentration 0 to 8 (8192 leaves the dye as it is). Values from
// script text beyond the dialog's range are held to it, so a large one never wraps to a small.
SInt32 dye_factor(double c) { return std::isfinite(c) ? SInt32(std::clamp(c, 0.0, 8.0) * 8191.875 + 0.5) : 0; }

// Factors with 8192 for unchanged dye: hi for a uniform source, lo at weight 0 and lo + span at
// weight 255. The span is negative when the minimum is set above the maximum.
struct DyeRun : SourcedRule {
    SInt32 hi = 0, lo = 0, span = 0;
};
// The strength from 0 to 65535 with its sign kept apart, since the mixing functions take an
// unsigned 16-bit weight.
struct OverlayRun : SourcedRule {
    SInt32 full = 0;
    bool negative = false;
    short model = 0;
    UInt32 colour = 0;
};

void dye_prepare(DyeRun& r) {
    // The largest factor, for level 8, is 65535, so the mask cuts nothing off and the value fits
    // the 16 bits dye_apply passes on.
    r.hi = dye_factor(dc_level) & 0xFFFF;
    r.lo = dye_factor(dc_grain_min);
    r.span = dye_factor(dc_level) - r.lo;
}
void overlay_prepare(OverlayRun& r) {
    const SInt32 w = SInt32(overlay_opacity * 65536.0 + 0.5);
    r.negative = w < 0;
    const SInt32 m = std::abs(w);
    // Full opacity comes to 65536, one more than 16 bits hold, and would wrap to no overlay at
    // all; it is held at 65535.
    r.full = m >= 65536 ? 65535 : m;
    r.model = overlay_model;
    // The colour is read when the run is prepared, not per row, so one run uses one colour.
    // Without the service it is 0.
    r.colour = variation_services().main_colour ? variation_services().main_colour() : 0;
}

void dye_apply(const void* context, UInt32* row, long count, short v, short h) {
    auto* r = static_cast<DyeRun*>(const_cast<void*>(context));
    const bool weighted = r->fill(v, h, row, count);
    for (long i = 0; i < count; ++i) {
        // Level 1.0 with minimum 0.5 gives lo 4096 and span 4096; weight 128 adds 524415 / 255 =
        // 2056, making 6152, about three quarters of the full dye.
        const SInt32 t = weighted ? ((SInt32(r->bytes[size_t(i)]) * r->span + 127) / 255 + r->lo) : r->hi;
        row[i] = (row[i] & 0xFF000000u) | (colormix3(0x00FFFFFF, row[i], UInt16(t)) & 0x00FFFFFFu);
    }
}

void overlay_apply(const void* context, UInt32* row, long count, short v, short h) {
    auto* r = static_cast<OverlayRun*>(const_cast<void*>(context));
    const bool weighted = r->fill(v, h, row, count);
    for (long i = 0; i < count; ++i) {
        // Weight 128 at opacity 0.5 gives (32768 * 128 + 127) / 255 = 16448, about a quarter. The
        // largest product, 65535 * 255, fits 32 bits.
        const UInt16 t = UInt16(weighted ? (r->full * SInt32(r->bytes[size_t(i)]) + 127) / 255 : r->full);
        const UInt32 w = row[i];
        // Model 0 ignores the sign of the opacity; the other model uses it to choose between
        // taking the colour out and mixing it in.
        const UInt32 mixed = r->model == 0 ? colormix1(w, r->colour, t)
                             : r->negative ? remove_color(w, r->colour, t)
                                           : mix_colors(w, r->colour, t);
        row[i] = (w & 0xFF000000u) | (mixed & 0x00FFFFFFu);
    }
}

template <class Run>
EffectRule sourced_rule(Run& r, void (*apply)(const void*, UInt32*, long, short, short)) {
    // The rule points at the run and does not own it, so the run must live until the rows are
    // done. banded is not set here, even for a uniform source.
    EffectRule rule;
    rule.context = &r;
    rule.apply_at = apply;
    rule.honours_masks = false;  // the colours change whatever mask is selected
    return rule;
}

// Set by run_sourced while a run lasts and put back afterwards, so the slider callbacks test for
// null.
DyeRun* gDye = nullptr;
OverlayRun* gOverlay = nullptr;

enum : short {
    kMaxItem = 4,
    kMinItem = 5,
    kDyeLabel = 6,
    kDyePopup = 7,
    kMaxField = 8,
    kMinField = 9
};
enum : short { kOpacityItem = 4, kOverlayLabel = 5, kOverlayPopup = 6, kDyeModel = 7, kHidingModel = 8 };
enum : short { kOpacityField = 9 };
enum : short { kOpacityLabel = 59, kMaxLabel = 60, kMinLabel = 61 };
SInt32 local_max = 0, local_min = 0, local_opacity = 0;
EffectSliderRow gDyeRows[2], gOverlayRow[1];
bool gDyeSliders = false, gOverlaySlider = false;

// The settings change in any case; the run's factors follow only when there is a run.
void take_dye_sliders() {
    dc_level = local_max / 65536.0, dc_grain_min = local_min / 65536.0;
    if (gDye) dye_prepare(*gDye);
}
void take_overlay_slider() {
    overlay_opacity = local_opacity / 65536.0;
    if (gOverlay) overlay_prepare(*gOverlay);
}
double kept_dye[2];
short kept_dye_using = 1;
double kept_opacity = 1;
short kept_overlay_using = 2, kept_model = 0;

// Works for control items only: the handle GetDialogItem returns is used as the control itself.
void set_radio(DialogRef d, short item, bool on) {
    DialogItemType kind = 0;
    Handle h = nullptr;
    Rect box;
    GetDialogItem(d, item, &kind, &h, &box);
    SetControlValue(reinterpret_cast<ControlRef>(h), on ? 1 : 0);
}

const EffectDialog kDyeDialogSpec = [] {
    EffectDialog e;
    e.id = kDyeDialog;
    e.fill = [](DialogRef d) {
        // The copies are set before the sliders are made from them.
        local_max = to_fixed(dc_level), local_min = to_fixed(dc_grain_min);
        auto dragged = [] {
            take_dye_sliders();
            effect_draw_preview();
        };
        gDyeRows[0] = percent_row(kMaxItem, kMaxLabel, 0, 8L << 16, kHundredth, &local_max, dragged,
                                  kMaxField);
        gDyeRows[1] = percent_row(kMinItem, kMinLabel, 0, 8L << 16, kHundredth, &local_min, dragged,
                                  kMinField);
        gDyeSliders = effect_make_sliders(d, gDyeRows, 2);
        install_source_popup(d, kDyePopup, kDyeLabel, &dc_using);
        SelectDialogItemText(d, kMaxField, 0, 32767);
    };
    e.keep = [] { kept_dye[0] = dc_level, kept_dye[1] = dc_grain_min, kept_dye_using = dc_using; };
    e.restore = [] { dc_level = kept_dye[0], dc_grain_min = kept_dye[1], dc_using = kept_dye_using; };
    e.item = [](DialogRef d, short item) {
        bool changed = false;
        if (effect_slider_item(d, gDyeRows, 2, item)) take_dye_sliders(), changed = true;
        if (item == kDyePopup && respond_source_popup()) {
            // The pop-up can be set to the clone source when there is none; the choice then
            // becomes grain before it is resolved, so that setting and source stay in step.
            if (dc_using == kVaryCloneLuminance && !clone_exists()) dc_using = kVaryGrain;
            resolve_variation_source(canvas::main_buffer, dc_using, &gDye->source);
            changed = true;
        }
        // A new source does not change the factors, but this also covers sliders moved by a typed
        // field. True is returned when something that affects the picture has changed.
        if (changed) dye_prepare(*gDye);
        return changed;
    };
    e.accept = [](DialogRef d) {
        effect_take_slider_fields(d, gDyeRows, 2);
        take_dye_sliders();
        return true;
    };
    e.ready = [] { return gDyeSliders; };
    e.preview = [](picture* p, const Rect& visible, bool masked) {
        if (!gDye) return;
        gDye->target = p;
        effect_rows(p, visible, masked, true, kDyeTitle, sourced_rule(*gDye, dye_apply));
    };
    e.closing = [](DialogRef d) {
        effect_dispose_sliders(gDyeRows, 2);
        end_popups(d);
    };
    return e;
}();

const EffectDialog kOverlayDialogSpec = [] {
    EffectDialog e;
    e.id = kOverlayDialog;
    e.no_dialog_alert = kNoDialogAlert;
    e.no_preview_alert = kNoMemoryAlert;
    e.fill = [](DialogRef d) {
        local_opacity = to_fixed(overlay_opacity);
        // The slider runs from -100 to 100 percent; its negative half takes the colour out when
        // the second model is chosen.
        gOverlayRow[0] = percent_row(
            kOpacityItem, kOpacityLabel, -65536, 65536, kHundredth, &local_opacity,
            [] {
                take_overlay_slider();
                effect_draw_preview();
            },
            kOpacityField);
        gOverlaySlider = effect_make_sliders(d, gOverlayRow, 1);
        install_source_popup(d, kOverlayPopup, kOverlayLabel, &overlay_using);
        set_radio(d, kDyeModel, overlay_model == 0);
        set_radio(d, kHidingModel, overlay_model == 1);
        SelectDialogItemText(d, kOpacityField, 0, 32767);
    };
    e.keep = [] { kept_opacity = overlay_opacity, kept_overlay_using = overlay_using, kept_model = overlay_model; };
    e.restore = [] { overlay_opacity = kept_opacity, overlay_using = kept_overlay_using, overlay_model = kept_model; };
    e.item = [](DialogRef d, short item) {
        bool changed = false;
        if (effect_slider_item(d, gOverlayRow, 1, item)) take_overlay_slider(), changed = true;
        if (item == kOverlayPopup && respond_source_popup()) {
            if (overlay_using == kVaryCloneLuminance && !clone_exists()) overlay_using = kVaryGrain;
            resolve_variation_source(canvas::main_buffer, overlay_using, &gOverlay->source);
            changed = true;
        }
        // Both buttons are set on each click, so exactly one is on.
        if (item == kDyeModel || item == kHidingModel) {
            overlay_model = item == kDyeModel ? 0 : 1;
            set_radio(d, kDyeModel, overlay_model == 0);
            set_radio(d, kHidingModel, overlay_model == 1);
            changed = true;
        }
        if (changed) overlay_prepare(*gOverlay);
        return changed;
    };
    e.accept = [](DialogRef d) {
        effect_take_slider_fields(d, gOverlayRow, 1);
        take_overlay_slider();
        return true;
    };
    e.ready = [] { return gOverlaySlider; };
    e.preview = [](picture* p, const Rect& visible, bool masked) {
        if (!gOverlay) return;
        gOverlay->target = p;
        effect_rows(p, visible, masked, true, kOverlayTitle, sourced_rule(*gOverlay, overlay_apply));
    };
    e.closing = [](DialogRef d) {
        effect_dispose_sliders(gOverlayRow, 1);
        end_popups(d);
    };
    return e;
}();

// One sourced effect's body: the target, the dialog, the undo bracket, the rows and the finish.
template <class Run>
void run_sourced(Run& r, Run*& current, short played_back, short* using_value, short dialog_fallback,
                 const EffectDialog& dialog, void (*prepare)(Run&), void (*apply)(const void*, UInt32*, long, short, short),
                 short token, short title, void (*record)()) {
    // The caller owns r and the settings behind using_value; prepare copies the settings into r,
    // and apply then sees r alone. The order is fixed: target, source, prepare, dialog, then
    // source and prepare again, since the dialog may have changed both.
    EffectRun run;
    if (!effect_target(run, played_back != 0)) return;
    Run* const outer = current;
    current = &r;
    // Puts the earlier pointer back on each return, so gDye or gOverlay does not outlive the run
    // on the caller's stack.
    struct Restore {
        Run*& current;
        Run* outer;
        ~Restore() { current = outer; }
    } restore{current, outer};
    r.target = run.target;
    if (!played_back) {
        // The clone source's luminance, when there is none, opens as the paper grain.
        *using_value = usable_source(*using_value, dialog_fallback, kVaryGrain);
        resolve_variation_source(run.doc, *using_value, &r.source);
        // Gives the preview valid factors before the first slider is moved.
        prepare(r);
        if (!run_effect_dialog(dialog, run)) return;
    }
    // A played-back source that names no mask or no clone source changes nothing.
    if (!resolve_variation_source(run.doc, *using_value, &r.source)) return;
    r.target = run.target;
    // Takes up the settings the dialog left, or on playback the token's values for the first time.
    prepare(r);
    aborted = false;
    effect_open_undo(run, token, false);
    // A stopped run leaves without effect_finish, so no token is recorded for it.
    if (effect_rows(run.target, run.rect, run.masked, false, title, sourced_rule(r, apply)) == RowsEnd::Stopped) {
        aborted = false;
        return;
    }
    effect_finish(run, record);
}

void rec_adjust_dye() {
    const token_writer w{nullptr};
    // 8 bytes of header, two reals of 12 bytes and a short make 34. proc_adjust_dye tests for the
    // same length.
    w.header(kDyeToken, 34);
    w.real(dc_level);
    w.real(dc_grain_min);
    w.s16(dc_using);
}

void rec_color_overlay() {
    const token_writer w{nullptr};
    // One real of 12 bytes and two shorts after the 8 of the header.
    w.header(kOverlayToken, 24);
    w.real(overlay_opacity);
    w.s16(overlay_using);
    w.s16(overlay_model);
}

}  // namespace

void do_adjust_dye(short played_back) {
    // No clone test is made here: a played token that asks for a missing clone source changes
    // nothing, while an overlay falls back to grain.
    DyeRun r;
    run_sourced(r, gDye, played_back, &dc_using, kVaryUniform, kDyeDialogSpec, dye_prepare, dye_apply, kDyeToken,
                kDyeTitle, rec_adjust_dye);
}

void do_color_overlay(short played_back) {
    // Done before the run, so it covers playback as well as the dialog.
    if (overlay_using == kVaryCloneLuminance && !clone_exists()) overlay_using = kVaryGrain;
    OverlayRun r;
    run_sourced(r, gOverlay, played_back, &overlay_using, kVaryGrain, kOverlayDialogSpec, overlay_prepare,
                overlay_apply, kOverlayToken, kOverlayTitle, rec_color_overlay);
}

bool proc_adjust_dye(short mode, session_channel* c, token_header* h, char** text, bool) {
    double mx = 0, mn = 0;
    short using_value = 1;
    auto read = [&] {
        return expect_length(h, 34) && read_bytes(c, &mx, 8, kElementExtended) && read_bytes(c, &mn, 8, kElementExtended) &&
               read_bytes(c, &using_value, 2, kElementShorts);
    };
    switch (mode) {
        case kScriptRegister:
            register_keyword("adjust_dye_concentration", proc_adjust_dye);
            register_token(kDyeToken, proc_adjust_dye, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            // The limits passed for both numbers have the lower above the upper; the range is
            // applied by the clamps when the token is written.
            if (!text || !kw_double(text, "maximum", &mx, 1, 0) || !kw_double(text, "minimum", &mn, 1, 0) ||
                !kw_short(text, "using", &using_value, 1, 8) || !assure_eol(text))
                return false;
            const token_writer w{c};
            w.header(kDyeToken, 34);
            w.real(std::clamp(mx, 0.0, 8.0));
            w.real(std::clamp(mn, 0.0, 8.0));
            w.s16(using_value);
            return true;
        }
        case kScriptTokenToText: {
            if (!read()) return false;
            char line[160];
            std::snprintf(line, sizeof line, "adjust_dye_concentration maximum %8.5f minimum %8.5f using %d\n", mx, mn,
                          int(using_value));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read()) return false;
            // The numbers are stored as read; dye_factor holds them to 0 to 8 when the factors are
            // made.
            dc_level = mx, dc_grain_min = mn, dc_using = using_value;
            do_adjust_dye(1);
            return true;
        case kScriptListElements:
            if (!h) return false;
            add_sl_slider_double(32, offset_of(c), 0.0, 8.0, 0.01, 0);
            if (!read_bytes(c, nullptr, 8, kElementExtended)) return false;
            add_sl_slider_double(33, offset_of(c), 0.0, 8.0, 0.01, 0);
            if (!read_bytes(c, nullptr, 8, kElementExtended)) return false;
            add_sl_popup(kDyeSourcesListMenu, offset_of(c), 0);
            return read_bytes(c, nullptr, 2, kElementShorts);
        default:
            return true;
    }
}

bool proc_color_overlay(short mode, session_channel* c, token_header* h, char** text, bool) {
    double opacity = 0;
    short using_value = 1, model = 0;
    auto read = [&] {
        return expect_length(h, 24) && read_bytes(c, &opacity, 8, kElementExtended) &&
               read_bytes(c, &using_value, 2, kElementShorts) && read_bytes(c, &model, 2, kElementShorts);
    };
    switch (mode) {
        case kScriptRegister:
            register_keyword("color_overlay", proc_color_overlay);
            register_token(kOverlayToken, proc_color_overlay, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            // Script text takes opacities from 0 to 1, a narrower range than the dialog and a
            // token have.
            if (!text || !kw_double(text, "opacity", &opacity, 0, 1) || !kw_short(text, "using", &using_value, 1, 5) ||
                !kw_short(text, "model", &model, 0, 1) || !assure_eol(text))
                return false;
            const token_writer w{c};
            w.header(kOverlayToken, 24);
            w.real(opacity);
            w.s16(using_value);
            w.s16(model);
            return true;
        }
        case kScriptTokenToText: {
            if (!read()) return false;
            char line[160];
            std::snprintf(line, sizeof line, "color_overlay opacity %8.5f using %d model %d\n", opacity, int(using_value),
                          int(model));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read()) return false;
            // A token's opacity may be negative (the dialog allows it); anything else is held in range.
            overlay_opacity = std::isfinite(opacity) ? std::clamp(opacity, -1.0, 1.0) : 0.0;
            // Any model but 0 counts as 1, so the radio buttons always find one of their two
            // values.
            overlay_using = using_value, overlay_model = model ? 1 : 0;
            do_color_overlay(1);
            return true;
        case kScriptListElements:
            if (!h) return false;
            add_sl_slider_double(62, offset_of(c), 0.0, 1.0, 0.01, 0);
            if (!read_bytes(c, nullptr, 8, kElementExtended)) return false;
            add_sl_popup(kSourcesListMenu, offset_of(c), 0);
            if (!read_bytes(c, nullptr, 2, kElementShorts)) return false;
            add_sl_radio_buttons(63, offset_of(c), 2);
            return read_bytes(c, nullptr, 2, kElementShorts);
        default:
            return true;
    }
}

// --- Fade

namespace {

void fade_words_plain(UInt32* __restrict present, const UInt32* __restrict saved, long count,
                      UInt16 t) {
    // The plain form of the mix; the vector form uses it for the words left over at the end. The
    // two runs must not overlap, and the top byte stays as it is.
    for (long i = 0; i < count; ++i)
        present[i] = (present[i] & 0xFF000000u) | (mix_colors_inline(present[i], saved[i], t) & 0x00FFFFFFu);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Eight words at a time, each channel in a 16-bit lane: the rounding multiply gives
// (x * d + 16384) >> 15, which is the mix's (x * d + 16383) >> 15 but where the product's low
// 15 bits are exactly 16384, and the low product finds those.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i fade_lanes(__m256i p, __m256i q, __m256i d) {
    // The difference lies between -255 and 255 and fits a signed lane. For a tie take x = 1 and d
    // = 16384: the rounding multiply gives 1 and the mix 0, and the compare's all-ones lane, which
    // is -1, makes up the difference.
    const __m256i x = _mm256_sub_epi16(q, p);
    const __m256i low = _mm256_and_si256(_mm256_mullo_epi16(x, d), _mm256_set1_epi16(0x7FFF));
    const __m256i ties = _mm256_cmpeq_epi16(low, _mm256_set1_epi16(0x4000));
    return _mm256_add_epi16(p, _mm256_add_epi16(_mm256_mulhrs_epi16(x, d), ties));
}

[[gnu::target("avx2")]] void fade_words_avx2(UInt32* __restrict present, const UInt32* __restrict saved,
                                             long count, UInt16 t) {
    // The lanes are signed, so the 16-bit weight is halved: 65535 becomes 32767, where the whole
    // weight would read as negative. At that weight a difference of 255 still comes out as 255.
    const __m256i d = _mm256_set1_epi16(short(t >> 1)), zero = _mm256_setzero_si256();
    const __m256i colour = _mm256_set1_epi32(0x00FFFFFF);
    long i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(present + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(saved + i));
        // Unpacking and packing both work within each 128-bit half, so the pack below puts the
        // bytes back in their first order.
        const __m256i lo = fade_lanes(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero), d);
        const __m256i hi = fade_lanes(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero), d);
        // The blend takes the three colour bytes from the mix and the top byte from the present
        // word.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(present + i),
                            _mm256_blendv_epi8(a, _mm256_packus_epi16(lo, hi), colour));
    }
    // At most seven words remain here, or the whole run when it is shorter than eight.
    fade_words_plain(present + i, saved + i, count - i, t);
}

// Found out once at start-up. The init call comes first because this runs during static
// initialisation, when the processor data may not be set up yet.
const bool kFadeAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif

}  // namespace

void fade_words(UInt32* present, const UInt32* saved, long count, UInt16 t) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (kFadeAvx2) return fade_words_avx2(present, saved, count, t);
#endif
    fade_words_plain(present, saved, count, t);
}

namespace {

// The newest record when it can be faded: pixels of a picture that still has the size it had.
undo_stack_entry* fade_record(canvas* doc) {
    // Each fade function asks here, so the menu, the preview and the fade agree on what can be
    // faded. The queue is tested for emptiness before its newest entry is taken. The entry still
    // belongs to the queue.
    if (!doc || !doc->undo_queue.next) return nullptr;
    undo_stack_entry* e = newest_entry(&doc->undo_queue);
    if (!undo_colours_fadable(e, doc) || !e->ud.valid()) return nullptr;
    const picture* p = e->target_layer ? e->target_layer : doc;
    if (!p->pd.valid()) return nullptr;
    return e;
}

// A record without a target layer is one of the document's own canvas.
picture* faded_picture(canvas* doc, const undo_stack_entry* e) { return e->target_layer ? e->target_layer : doc; }

// The saved tiles' area in the faded picture's coordinates.
Rect fade_rect(canvas* doc, undo_stack_entry* e) {
    picture* p = faded_picture(doc, e);
    Rect r = e->ud->GetUndoneRect();
    // Tiles at the edge can reach past the picture: at a width of 1000 the fifth tile column ends
    // at 1200, and the right side is held to 1000.
    r.top = std::max<short>(r.top, 0);
    r.left = std::max<short>(r.left, 0);
    r.bottom = std::min(r.bottom, p->height);
    r.right = std::min(r.right, p->width);
    return r;
}

// Words of the faded picture mixed toward what they were, in place.
void fade_mix(canvas* doc, picture* p, UInt32* present, const UInt32* saved, short count,
              UInt16 t) {
    const bool layer = p != static_cast<picture*>(doc);
    // A watercolour layer keeps its coverage: its bare paper stays bare, and its pigment mixes
    // in colour alone.
    const bool watercolour = p->kind == kCruiserWatercolor;
    // The canvas is the common case and has no coverage to look after, so it takes the vector
    // form.
    if (!layer) {
        fade_words(present, saved, count, t);
        return;
    }
    for (short i = 0; i < count; ++i) {
        // White with an empty top byte is a watercolour layer's bare paper, and it is left exactly
        // as it is.
        if (watercolour && present[i] == 0x00FFFFFFu) continue;
        // An ordinary layer mixes the whole word through mix_colors_mask, coverage with colour; a
        // watercolour layer keeps its own top byte.
        present[i] =
            layer && !watercolour
                ? mix_colors_mask(present[i], saved[i], t)
                : (present[i] & 0xFF000000u) | (mix_colors(present[i], saved[i], t) & 0x00FFFFFFu);
    }
}

// One row of the faded picture mixed toward what it was.
void fade_row(canvas* doc, picture* p, short v, short h, short count, UInt16 t, UInt32* present,
              UInt32* saved) {
    // The saved colours where the record kept a tile, the present ones elsewhere: every kind of
    // layer keeps its colours in its colour plane, a watercolour layer too.
    const undo_stack_entry* e = fade_record(doc);
    // With no record the present colours stand in for the saved ones, so the mix has nothing to
    // move toward.
    if (e)
        e->ud->pb_get_combined(p->pd, v, h, count, saved);
    else
        RIP_pb_get(p->pd, v, h, count, saved);
    RIP_pb_get(p->pd, v, h, count, present);
    fade_mix(doc, p, present, saved, count, t);
}

// Half gives 32768 and a whole 65535. Fractions outside 0 to 1 are held to the ends, so they
// cannot wrap in 16 bits.
UInt16 fade_weight(double fraction) { return UInt16(std::clamp(int(65535 * fraction + 0.5), 0, 65535)); }

// Mixes into row buffers and writes just to the preview; the picture and its undo record are not
// changed, so it can be drawn again at any amount.
void partial_undo_preview(picture* p, const Rect& rect, double fraction) {
    canvas* doc = canvas::main_buffer;
    if (!fade_record(doc)) return;
    const short width = short(rect.right - rect.left);
    if (width <= 0) return;
    std::unique_ptr<UInt32[]> present(new (std::nothrow) UInt32[size_t(width)]);
    std::unique_ptr<UInt32[]> saved(new (std::nothrow) UInt32[size_t(width)]);
    if (!present || !saved) return;
    UInt32* dst = preview_write_start();
    if (!dst) return;
    const UInt16 t = fade_weight(fraction);
    for (short v = rect.top; v < rect.bottom; ++v) {
        fade_row(doc, p, v, rect.left, width, t, present.get(), saved.get());
        std::copy(present.get(), present.get() + width, dst);
        // The step to the next scan line comes from the preview, which may pad its lines beyond
        // width.
        dst += preview_write_next_scan(dst, width);
    }
    preview_write_end(dst, short(rect.bottom - rect.top));
}

short kept_percentage = 50;
enum : short { kAmountItem = 4, kAmountField = 5, kAmountLabel = 64 };
SInt32 local_amount = 0;
EffectSliderRow gFadeRow[1];
bool gFadeSlider = false;

// To a whole percentage, rounded to nearest. An amount of 33 opens the slider at 21626, and
// (2162600 + 32768) >> 16 gives 33 again, so opening and accepting does not drift.
void take_fade_slider() { undo_percentage = short((local_amount * 100 + 32768) >> 16); }

const EffectDialog kFadeDialogSpec = [] {
    EffectDialog e;
    e.id = kFadeDialog;
    e.fill = [](DialogRef d) {
        local_amount = SInt32(std::clamp<long>(undo_percentage, 0, 100) * 65536 / 100);
        gFadeRow[0] = percent_row(
            kAmountItem, kAmountLabel, 0, 65536, kHundredth, &local_amount,
            [] {
                take_fade_slider();
                effect_draw_preview();
            },
            kAmountField);
        gFadeRow[0].decimals = 0;  // the amount is a whole percentage
        gFadeSlider = effect_make_sliders(d, gFadeRow, 1);
        SelectDialogItemText(d, kAmountField, 0, 32767);
    };
    e.keep = [] { kept_percentage = undo_percentage; };
    e.restore = [] { undo_percentage = kept_percentage; };
    e.item = [](DialogRef d, short item) {
        if (!effect_slider_item(d, gFadeRow, 1, item)) return false;
        take_fade_slider();
        return true;
    };
    e.accept = [](DialogRef d) {
        effect_take_slider_fields(d, gFadeRow, 1);
        take_fade_slider();
        return true;
    };
    e.ready = [] { return gFadeSlider; };
    e.preview = [](picture* p, const Rect& visible, bool) { partial_undo_preview(p, visible, undo_percentage / 100.0); };
    e.closing = [](DialogRef) { effect_dispose_sliders(gFadeRow, 1); };
    return e;
}();

void rec_fade() {
    const token_writer w{nullptr};
    w.header(kFadeToken, 10);
    w.s16(undo_percentage);
}

}  // namespace

bool can_fade() { return fade_record(canvas::main_buffer) != nullptr; }

namespace {

// A watercolour layer shows what its paper and suspended dyes make: each dye plane mixes back
// by the weight, density by density, and the layer draws its colours from them again, so that
// the fade lasts while the paint stays wet.
void fade_dyes(undo_stack_entry* e, water_color_layer* l, const Rect& r, UInt16 t) {
    const short n = short(r.right - r.left);
    if (n <= 0) return;
    std::vector<UInt32> present(static_cast<size_t>(n)), saved(static_cast<size_t>(n));
    // A word holds three densities of 10 bits and two upper bits that stay as they are. At half
    // weight a density of 100 that was 201 becomes 100 + ((101 * 32768 + 32768) >> 16) = 151.
    const auto mix = [t](UInt32 now, UInt32 was) {
        UInt32 out = now & 0xC0000000u;
        for (int shift : {0, 10, 20}) {
            const long a = long(now >> shift & 0x3FF), b = long(was >> shift & 0x3FF);
            // The shift rounds to the nearest unit whichever way the density goes; a division
            // rounded a thinning one toward the painting's, so that even at full weight a unit
            // of dye stayed.
            out |= UInt32(a + (((b - a) * long(t) + 32768) >> 16)) << shift;
        }
        return out;
    };
    // The planes are held by reference, so the mixed rows go into the layer itself.
    const struct {
        bool kept;
        picture_database& plane;
        picture_database& copy;
    } planes[] = {{e->has_udd != 0, l->dd, e->udd}, {e->has_ufd != 0, l->fd, e->ufd}};
    for (const auto& d : planes) {
        // A plane the record did not keep has nothing to go back to and stays as it is.
        if (!d.kept || !d.plane.valid() || !d.copy.valid()) continue;
        for (short v = r.top; v < r.bottom; ++v) {
            d.copy->pb_get_combined(d.plane, v, r.left, n, saved.data());
            RIP_pb_get(d.plane, v, r.left, n, present.data());
            for (short i = 0; i < n; ++i)
                present[size_t(i)] = mix(present[size_t(i)], saved[size_t(i)]);
            RIP_pb_put(d.plane, v, r.left, n, present.data());
        }
    }
    // Comes after both planes, because the colours are made from the two together.
    l->draw_R(&r, false);
}

}  // namespace

void partial_undo(double fraction) {
    canvas* doc = canvas::main_buffer;
    // The record is taken once, up front, and nothing is changed when there is none.
    undo_stack_entry* e = fade_record(doc);
    if (!e) return;
    // The record's tiles stop being shared with the picture before the picture changes.
    done_with_undo();
    picture* p = faded_picture(doc, e);
    const UInt16 t = fade_weight(fraction);
    const DocumentServices& ds = document_services();
    if (ds.set_cursor) ds.set_cursor(4);
    IPictureDatabase* saved_plane = e->ud;
    const int across = saved_plane->GetXTiles(), down = saved_plane->GetYTiles();
    int marked = 0;
    // The total for the progress bar. It can exceed the tiles mixed below, as tiles beyond the
    // right edge are counted here but not listed.
    for (int i = 0; i < across * down; ++i) marked += saved_plane->GetTileControl(i)->IsUndone() ? 1 : 0;
    unsigned char title[256] = {0};
    if (ds.get_index_string) ds.get_index_string(title, kGeneralMessages, kFadeTitle);
    if (ds.wk_start) ds.wk_start(title);
    // Each saved tile is mixed by one thread alone, its rows where they lie (the calling thread
    // reports the tiles done); every word is mixed on its own, so the team changes no value.
    std::vector<int> tiles;
    for (int i = 0; i < across * down; ++i) {
        const int x = i % across;
        if (saved_plane->GetTileControl(i)->IsUndone() && x * kTile < p->width) tiles.push_back(i);
    }
    const int count = int(tiles.size());
    // No more threads than tiles, but at least one even when the list is empty.
    const int team = std::max(1, std::min(effect_rows_workers(p->width, p->height), count));
    std::atomic<int> done{0};
    const WorkerTeamHold team_hold(team);
#pragma omp parallel num_threads(team)
    {
        // Declared inside the parallel region, so each thread has its own rows. The size is that
        // of one tile's row, the widest piece mixed here.
        std::vector<UInt32> present(kTile), saved(kTile);
#pragma omp for schedule(dynamic, 1)
        for (int k = 0; k < count; ++k) {
            const int x = tiles[size_t(k)] % across, y = tiles[size_t(k)] / across;
            // The last column is cut to the picture: at a width of 1000, tile column 4 runs from
            // 960 to 1000, 40 words.
            const short left = short(x * kTile), right = short(std::min<int>((x + 1) * kTile, p->width));
            const short bottom = short(std::min<int>((y + 1) * kTile, p->height));
            const short n = short(right - left);
            // A tile saved whole is mixed from its saved copy into the picture's tile, both held,
            // without the row calls and their sections.
            bool held = false;
            // A partly saved tile has no valid copy for some of its rows or words, so it takes the
            // slower way below, where fade_row fills the gaps with present colours.
            if (!saved_plane->GetTileControl(tiles[size_t(k)])->IsPartial()) {
                if (ITile* u = saved_plane->HoldTile(x, y, false)) {
                    const UInt32* was = u->RGetData();
                    const TilePiece piece{short(y * kTile), left, bottom, right, x, y};
                    held = each_piece_row(p->pd, piece, true, [&](UInt32* run, short v) {
                        // Rows of a held tile lie 240 words apart even where the tile is cut at
                        // the picture's edge, so the step is kTile and not n.
                        fade_mix(doc, p, run, was + (v - y * kTile) * kTile, n, t);
                        return true;
                    });
                    // Pairs with HoldTile above and must be reached whether or not the rows were
                    // done.
                    u->Unpin();
                }
            }
            // Runs when the tile was partial, its saved copy could not be held or each_piece_row
            // answered false.
            for (short v = short(y * kTile); !held && v < bottom; ++v) {
                fade_row(doc, p, v, left, n, t, present.data(), saved.data());
                RIP_pb_put(p->pd, v, left, n, present.data());
            }
            // The count serves the progress bar alone and orders no other memory, so relaxed is
            // enough.
            done.fetch_add(1, std::memory_order_relaxed);
            // A fade cannot be stopped: the answer is not asked for.
            if (omp_get_thread_num() == 0)
                wk_fraction(
                    int(long(done.load(std::memory_order_relaxed)) * 65536L / std::max(marked, 1)),
                    false);
        }
    }
    if (ds.wk_done) ds.wk_done();
    // After the team, since fade_dyes draws the layer's colours again from the mixed dyes.
    if (auto* water = p->kind == kCruiserWatercolor ? dynamic_cast<water_color_layer*>(p) : nullptr)
        fade_dyes(e, water, fade_rect(doc, e), t);
    // The saved area is in the picture's own coordinates, so for a layer it is moved by the
    // layer's corner before the document is told to redraw.
    Rect r = fade_rect(doc, e);
    if (p != static_cast<picture*>(doc)) OffsetRect(&r, p->bounds.left, p->bounds.top);
    inval_picture_rect(doc, &r);
    doc->changed = true;
    if (effect_services().menu_update) effect_services().menu_update();
}

void do_fade() {
    canvas* doc = canvas::main_buffer;
    undo_stack_entry* e = fade_record(doc);
    if (!e) return;
    // Filled by hand and not by effect_target: a fade belongs to the picture its undo record
    // names.
    EffectRun run;
    run.doc = doc;
    run.target = faded_picture(doc, e);
    run.rect = fade_rect(doc, e);
    run.doc_rect = run.rect;
    // A saved area that lies wholly outside the picture leaves nothing to fade, and no dialog is
    // opened.
    if (EmptyRect(&run.rect)) return;
    if (!run_effect_dialog(kFadeDialogSpec, run)) return;
    // The preview changed no pixel of the picture, so the whole mix is done here, once, with the
    // accepted percentage.
    partial_undo(float(undo_percentage) / 100.0f);
    rec_fade();
}

bool proc_fade(short mode, session_channel* c, token_header* h, char** text, bool) {
    short v = 0;
    switch (mode) {
        case kScriptRegister:
            register_keyword("fade", proc_fade);
            register_token(kFadeToken, proc_fade, kTokenNeedsDocument | kTokenNeedsUndo);
            return true;
        case kScriptTextToToken: {
            long n = 0;
            // The value follows the keyword directly.
            if (!text || !kw_long(text, nullptr, &n, 0, 100) || !assure_eol(text)) return false;
            const token_writer w{c};
            w.header(kFadeToken, 10);
            w.s16(short(n));
            return true;
        }
        case kScriptTokenToText: {
            if (!expect_length(h, 10) || !read_bytes(c, &v, 2, kElementShorts)) return false;
            char line[32];
            std::snprintf(line, sizeof line, "fade %d\n", int(v));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!expect_length(h, 10) || !read_bytes(c, &v, 2, kElementShorts)) return false;
            // Text is checked when it is read, but a token can hold any short, so it is held to 0
            // to 100 here.
            undo_percentage = short(std::clamp<int>(v, 0, 100));
            // With nothing to fade the token still counts as played: true is returned and nothing
            // is recorded, but the percentage has been taken over.
            if (can_fade()) {
                partial_undo(float(undo_percentage) / 100.0f);
                rec_fade();
            }
            return true;
        case kScriptListElements:
            if (!h) return false;
            add_sl_short(104, offset_of(c), 1, 0);
            return read_bytes(c, nullptr, 2, kElementShorts);
        default:
            return true;
    }
}

void install_colour_effects() {
    // Static, so the list outlives this call. The count passed below is written separately and has
    // to grow with the list.
    static const script_handler handlers[] = {proc_adjust_color, proc_adjust_dye, proc_color_overlay, proc_fade};
    add_script_handlers(handlers, 4);
}
