/*
 * Turns a picture into a grey edge drawing, and gives that operation its presets, its dialog and
 * its script form. The dialog, a restored preset and a played token each leave their values in the
 * shared sketch_settings, which sketch_rect then reads. Rows are pulled, not pushed: asking for a
 * cleaned row makes the edge rows it needs, which in turn pull softened and luminance rows.
 * do_sketch opens the undo before the run, so that a stopped run can be put back, and records the
 * token at the end. The five settings are handled by index, so the order in field() binds the
 * sliders, token and text form together.
 */
#include "effects/spot/Sketch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "core/VectorClones.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/ObeyFrisket.h"
#include "document/undo/UndoPerform.h"
#include "effects/colour/VariationSources.h"
#include "effects/filters/FloatKernels.h"
#include "effects/filters/LevelPlan.h"
#include "effects/filters/PictureOps.h"
#include "effects/frame/EffectFrame.h"
#include "effects/frame/EffectPresets.h"
#include "effects/preview/DialogPreview.h"
#include "painting-aids/presets/PresetResources.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

SketchSettings sketch_settings;

namespace {

enum : short { kGeneralMessages = 1, kNoMemory = 11, kSketchTitleList = 400, kSketchTitle = 159 };
// The slider items are consecutive: fill numbers them kFirstSlider + i, and item recognises them
// by the range.
enum : short { kPreviewItem = 3, kFirstSlider = 4, kLastSlider = 8, kPresetLabel = 9, kPresetItem = 10,
               kSaveItem = 11 };
enum : short { kBusyCursor = 4, kArrowCursor = -1 };
// Five 4-byte values take 20 of these bytes; read_token refuses a token of another length.
constexpr SInt32 kTokenLength = 28;
// Indexed as field() is. The bounds must be whole numbers, since the dialog shifts them to fixed
// point after a cast to long.
constexpr float kLow[5] = {1, 1, 0, 0, 0}, kHigh[5] = {4, 6, 2, 1, 1};

bool sk_use_mask = false;

// Gives access by index, 0 to 4, unchecked. Reordering the list changes the meaning of stored
// tokens and the pairing with kNames, kLow and kHigh.
float* field(SketchSettings& s, int i) {
    float* const all[5] = {&s.sensitivity, &s.smoothing, &s.grain, &s.threshold_high, &s.threshold_low};
    return all[i];
}

// Each byte is widened before its shift, so a top byte of 0x80 or more never reaches the sign bit
// of an int. The bytes 3F 80 00 00 give 0x3F800000, the bits of 1.0f.
UInt32 be32(const UInt8* p) { return UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3]; }

}  // namespace

// The finite test comes first because clamp passes a NaN through. An infinity takes the low end as
// well: a grain of 5 becomes 2, but an infinite grain becomes 0.
void sketch_hold(SketchSettings& s) {
    for (int i = 0; i < 5; ++i) {
        float& v = *field(s, i);
        v = std::isfinite(v) ? std::clamp(v, kLow[i], kHigh[i]) : kLow[i];
    }
}

// Writes *out only on success, so a caller's settings survive a record of the wrong size.
bool sketch_preset_from_bytes(const UInt8* data, size_t size, SketchSettings* out) {
    if (!data || !out || size != kSketchPresetSize) return false;
    SketchSettings s;
    for (int i = 0; i < 5; ++i) {
        const UInt32 bits = be32(data + 4 * i);
        // The bits are copied rather than converted, since the integer already holds the float's
        // pattern.
        std::memcpy(field(s, i), &bits, 4);
    }
    sketch_hold(s);
    *out = s;
    return true;
}

void sketch_preset_to_bytes(const SketchSettings& s, UInt8 out[kSketchPresetSize]) {
    // field() needs a settings object it may write to, hence the copy.
    SketchSettings copy = s;
    for (int i = 0; i < 5; ++i) {
        UInt32 bits = 0;
        std::memcpy(&bits, field(copy, i), 4);
        // Shifts of 24, 16, 8 and 0 put the high byte first whatever the host's byte order.
        for (int k = 0; k < 4; ++k) out[4 * i + k] = UInt8(bits >> (24 - 8 * k));
    }
}

namespace {

// A row out from the 3 x 3 neighbourhoods of the rows above, at and below (edges repeated).
template <class Cell>
inline void neighbourhood_row(const float* above, const float* at, const float* below, long w,
                              float* o, Cell cell) {
    // l and r are the columns to the left and right of j, and n[4] is the pixel itself. The output
    // must not be one of the three input rows, because column j still reads the inputs at j - 1
    // after that column was written.
    const auto one = [&](long j, long l, long r) {
        const float n[9] = {above[l], above[j], above[r], at[l],   at[j],
                            at[r],    below[l], below[j], below[r]};
        o[j] = cell(n);
    };
    // The first column stands in for its own left neighbour. In a row one pixel wide, min(1, 0)
    // makes it its right neighbour too.
    one(0, 0, std::min(1L, w - 1));
    for (long j = 1; j < w - 1; ++j) one(j, j - 1, j + 1);
    // Skipped for a width of 1, where the first call has already made the only column. For a width
    // of 2 the loop is empty and this makes column 1 from columns 0 and 1.
    if (w > 1) one(w - 1, w - 2, w - 1);
}

// The stages' rows, built for the wider vector units too (the same operations in each).
LUMIVAR_AVX2_CLONES void luminance_row(const UInt32* pixels, long w, float* out) {
    for (long x = 0; x < w; ++x) out[x] = plane_luminance_of(pixels[x]);
}

LUMIVAR_AVX2_CLONES void edge_row(const float* above, const float* at, const float* below, long w,
                                  float* out, float scale) {
    neighbourhood_row(above, at, below, w, out,
                      [scale](const float* v) { return edge_of(v, scale); });
}

LUMIVAR_AVX2_CLONES void clean_row(const float* above, const float* at, const float* below, long w,
                                   float* out, float high, float low) {
    neighbourhood_row(above, at, below, w, out,
                      [high, low](const float* v) { return hysteresis_of(v, high, low); });
}

}  // namespace

// The stages run as a chain of rows (luminance, soften, edge map and grain, cleaning, grey
// pixels), each row made when the next stage first reads it: the rows in between stay in the
// caches. Every row of the picture is read before any row it reaches is written.
void sketch_rect(picture* p, const Rect* rect, bool masked, bool preview) {
    if (!p || !rect || !p->pd.valid()) return;
    const short n = short(rect->right - rect->left), height = short(rect->bottom - rect->top);
    if (n <= 0 || height <= 0) return;
    SketchSettings& s = sketch_settings;
    // Holds the shared settings themselves, so whichever route filled them, the stages below see
    // values in range.
    sketch_hold(s);
    const long w = n, h = height;
    std::unique_ptr<UInt8[]> grain(new (std::nothrow) UInt8[size_t(n)]);
    std::unique_ptr<UInt32[]> R(new (std::nothrow) UInt32[size_t(n)]);
    std::unique_ptr<UInt32[]> T(new (std::nothrow) UInt32[size_t(n)]);
    std::unique_ptr<UInt32[]> source(new (std::nothrow) UInt32[size_t(n)]);
    std::unique_ptr<float[]> clean(new (std::nothrow) float[size_t(n)]);
    // The stages report their rows too, at the fraction of the row being put, so that the
    // display never steps back.
    FracProc progress = nullptr;
    // The stages capture this and progress by reference. It is the row being put, not the row a
    // stage is making, and progress stays null until plane_run_start fills it in.
    long putting = 0;
    const auto report = [&] {
        if (progress) progress(float(putting) / float(h));
    };
    RowStage luminance, edges;
    SoftenRows soften;
    const float scale = s.sensitivity;
    // The grain texture comes from a service that may be absent; the sketch is then made without
    // it.
    const auto grain_row = variation_services().grain;
    const bool grained = s.grain != 0.0f && grain_row;
    // A grain byte of 100 is neutral. With grain at 1, a byte of 151 adds 51/255 = 0.2 and a byte
    // of 49 takes 0.2 away.
    const float gr = s.grain / 255.0f;
    // The paper lies under the document: a layer's rows are at its offset there.
    const short dv = p->is_document ? 0 : p->origin_v, dh = p->is_document ? 0 : p->origin_h;
    // Evaluated left to right, so no stage starts unless the buffers were had, and a failure
    // anywhere leads to the single alert below.
    const bool ready =
        grain && R && T && source && clean &&
        luminance.start(w, h, 1,
                        [&](long y, float* out) {
                            RIP_pb_get(p->pd, short(rect->top + y), rect->left, n, source.get());
                            luminance_row(source.get(), w, out);
                            report();
                        }) &&
        soften.start(
            w, h, s.smoothing, [&](long y) { return luminance.get(y); }, 1) &&
        edges.start(w, h, 1, [&](long y, float* out) {
            // Asking for the lowest row first makes the chain advance as far as this row needs. At
            // the top and bottom the nearest row is repeated: for y = 0 the row above is row 0
            // itself.
            const float* below = soften.get(std::min(y + 1, h - 1));
            const float* at = soften.get(y);
            const float* above = soften.get(std::max(y - 1, 0L));
            if (scale != 0.0f)
                edge_row(above, at, below, w, out, scale);
            else
                std::copy(at, at + w, out);
            report();
            if (!grained) return;
            // The texture is looked up at document coordinates, so a layer and the document under
            // it share one paper pattern.
            grain_row(short(rect->top + y + dv), short(rect->left + dh), n, grain.get());
            for (long x = 0; x < w; ++x) {
                float v = out[x];
                // Paper at 0.9 or lighter stays untouched. With grain 1 and a byte of 151, a
                // stroke of 0.3 becomes 0.5 while 0.95 stays as it is.
                if (v < 0.9f)
                    v = std::clamp(v + gr * (float(grain[size_t(x)]) - 100.0f), 0.0f, 1.0f);
                out[x] = v;
            }
        });
    // Tested before plane_run_start, so leaving here needs no matching plane_run_end.
    if (!ready) {
        if (effect_services().stop_alert) effect_services().stop_alert(kGeneralMessages, kNoMemory);
        return;
    }
    UInt32* dst = nullptr;
    if (!plane_run_start(preview, kSketchTitle, &progress, &dst, kSketchTitleList)) return;
    wk_offset = 0.0f;
    wk_stepfactor = 1.0f;
    // The settings count down from white, the cleaning levels up from black: the defaults 0.4 and
    // 0.1 become 0.6 and 0.9.
    const float high = 1.0f - s.threshold_high, low = 1.0f - s.threshold_low;
    // A layer keeps its transparency: only the colour bytes change.
    put_made_rows(p, rect, masked, &dst, R.get(), T.get(), progress, [&](short y, UInt32* out) {
        // The chain counts rows from the top of the rectangle: with a top of 120, picture row 125
        // is row 5.
        const long row = y - rect->top;
        // Set before the edge rows are fetched, because fetching them runs the stages that report
        // this value.
        putting = row;
        const float* below = edges.get(std::min(row + 1, h - 1));
        const float* at = edges.get(row);
        const float* above = edges.get(std::max(row - 1, 0L));
        clean_row(above, at, below, w, clean.get(), high, low);
        classic_pixels_of(clean.get(), out, n);
    });
    plane_run_end(preview, dst, height);
}

// --- Presets

namespace {

// Without the service the file number is -1.
short presets_file() { return preset_services().presets_file ? preset_services().presets_file() : -1; }

void preset_packer(Handle h) {
    if (h && *h) std::memcpy(*h, &sketch_settings, kSketchPresetSize);
}

// Lets the unpacker reach the dialog's code further down; null while no dialog is open.
void (*g_after_restore)() = nullptr;

// Builds the new settings in a local and holds them before the assignment, so a handle of another
// size changes nothing and the shared settings never carry an unheld value from a preset.
void preset_unpacker(Handle h) {
    if (!h || !*h || size_t(GetHandleSize(h)) != kSketchPresetSize) return;
    SketchSettings s;
    std::memcpy(&s, *h, kSketchPresetSize);
    sketch_hold(s);
    sketch_settings = s;
    if (g_after_restore) g_after_restore();
}

short skps_id(ResType type) { return preset_unique_id(type); }

// The packer and unpacker copy the struct whole, so a new field or padding would change the stored
// record.
static_assert(sizeof(SketchSettings) == kSketchPresetSize, "the record is the five floats");

}  // namespace

// The typed name is turned into a key by the lookup table, and the record is saved under that key.
bool sketch_save_preset(const unsigned char* name) {
    if (!name || !name[0]) return false;
    Str255 key;
    get_preset_lookup_table(kSketchPresetType).getKey(name, key);
    return save_resource(kSketchPresetType, key, presets_file(), kSketchPresetSize, preset_packer, skps_id,
                         kPresetReplaceAlert);
}

void restore_sketch_preset(const unsigned char* name) {
    restore_resource(kSketchPresetType, name, presets_file(), kSketchPresetSize, preset_unpacker, true);
}

// --- The dialog

namespace {

// The sliders' values in 16.16 fixed point (1.5 is 0x18000). Each slider row points at its entry
// here.
SInt32 local_values[5];
EffectSliderRow gRows[5];
bool gSlidersMade = false;
EffectPresets gPresets{kSketchPresetType, kSketchPresetMenu};
SketchSettings kept;

void sliders_to_settings() {
    for (int i = 0; i < 5; ++i) *field(sketch_settings, i) = float(effect_unfixed(local_values[i]));
}

void settings_to_sliders() {
    for (int i = 0; i < 5; ++i) local_values[i] = effect_fixed(*field(sketch_settings, i));
}

// The sliders' change callback. The settings are taken from the sliders first, since sketch_rect
// reads only the settings. If no picture is found the computation is skipped, but the cursor is
// still put back.
void sk_preview_update() {
    sliders_to_settings();
    const DocumentServices& ds = document_services();
    if (ds.set_cursor) ds.set_cursor(kBusyCursor);
    picture* p = nullptr;
    Rect visible{0, 0, 0, 0};
    preview_clip_rect(&p, &visible, false);
    if (p) sketch_rect(p, &visible, sk_use_mask, true);
    if (ds.set_cursor) ds.set_cursor(kArrowCursor);
    draw_preview();
}


// After a preset was loaded: the sliders follow the settings and the preview redraws.
void show_settings() {
    if (!effect_dialog()) return;
    // Must come before sk_preview_update, which copies the sliders into the settings and would
    // otherwise overwrite the preset just loaded with the old slider values.
    settings_to_sliders();
    for (EffectSliderRow& r : gRows)
        if (r.slider && effect_services().slider_draw) effect_services().slider_draw(r.slider);
    sk_preview_update();
}

void fill(DialogRef d) {
    settings_to_sliders();
    auto row = [](short item, short label, float low, float high, bool percent, int i) {
        EffectSliderRow r;
        // The step is 256 in fixed point, that is 1/256 or about 0.0039.
        r.item = item, r.label = label, r.min = long(low) << 16, r.max = long(high) << 16, r.step = 0x10000 / 256;
        r.copy = &local_values[i], r.percent = percent, r.change = sk_preview_update;
        return r;
    };
    for (int i = 0; i < 5; ++i) gRows[i] = row(short(kFirstSlider + i), short(178 + i), kLow[i], kHigh[i], i >= 3, i);
    gSlidersMade = effect_make_sliders(d, gRows, 5);
    gPresets.open(d, kPresetItem, kPresetLabel);
    // From here on a restored preset also moves the sliders; closing takes this back.
    g_after_restore = show_settings;
}

// Returns true where a setting may have changed, by a slider or a preset, and false for a save or
// an item that did nothing.
bool item(DialogRef d, short hit) {
    if (hit >= kFirstSlider && hit <= kLastSlider) {
        if (!effect_slider_item(d, gRows, 5, hit)) return false;
        sliders_to_settings();
        return true;
    }
    if (hit == kPresetItem) {
        Str255 key = {0};
        if (!gPresets.chosen(key)) return false;
        restore_sketch_preset(key);
        return true;
    }
    if (hit == kSaveItem) {
        // The packer copies sketch_settings, so the sliders must be read before saving.
        sliders_to_settings();
        gPresets.save(sketch_save_preset);
        return false;
    }
    return false;
}

const EffectDialog kDialog = [] {
    EffectDialog e;
    e.id = kSketchDialog;
    e.preview_item = kPreviewItem;
    e.fill = fill;
    // keep and restore are a pair: the settings are copied here and put back from the copy.
    e.keep = [] { kept = sketch_settings; };
    e.restore = [] { sketch_settings = kept; };
    e.item = item;
    e.accept = [](DialogRef) {
        sliders_to_settings();
        return true;
    };
    e.preview = [](picture* p, const Rect& visible, bool masked) { sketch_rect(p, &visible, masked, true); };
    e.closing = [](DialogRef d) {
        effect_dispose_sliders(gRows, 5);
        if (effect_services().popup_terminate) effect_services().popup_terminate(d);
        gPresets.closed();
        // Cleared so that a later restore does not call into sliders already disposed of.
        g_after_restore = nullptr;
    };
    e.ready = [] { return gSlidersMade; };
    return e;
}();

}  // namespace

void do_sketch(short played_back) {
    EffectRun run;
    if (!effect_target(run, played_back != 0)) return;
    // Set before the dialog runs, because its preview callback reads it.
    sk_use_mask = run.masked;
    if (!played_back && !run_effect_dialog(kDialog, run)) return;
    // Cleared so that the test after sketch_rect speaks of this run and not an earlier one.
    aborted = false;
    effect_open_undo(run, kSketchToken, false);
    sketch_rect(run.target, &run.rect, sk_use_mask, false);
    if (aborted) {
        // A stopped sketch puts every row back and records nothing.
        aborted = false;
        undo(true);
        return;
    }
    effect_finish(run, rec_sketch);
}

// --- Script form

namespace {

void write_token(session_channel* c, const SketchSettings& s) {
    const token_writer w{c};
    w.header(kSketchToken, kTokenLength);
    SketchSettings copy = s;
    for (int i = 0; i < 5; ++i) w.put(field(copy, i), 4, kElementFraction);
}

// The settings may be partly filled when this returns false, so callers use them only after true.
// Values from the channel are held to their ranges here.
bool read_token(session_channel* c, token_header* h, SketchSettings& s) {
    if (!h || h->length != kTokenLength) return token_has_data(nullptr, 0);
    for (int i = 0; i < 5; ++i)
        if (session_get_bytes(c, reinterpret_cast<char*>(field(s, i)), 4, kElementFraction) != 0) return false;
    sketch_hold(s);
    return true;
}

// The keywords in field() order. The format string in proc_sketch must spell them the same way, or
// written text could not be read back.
const char* const kNames[5] = {"sensitivity", "smoothing", "grain", "threshold_high", "threshold_low"};
const short kListLabels[5] = {476, 477, 461, 462, 463};

}  // namespace

void rec_sketch() { write_token(nullptr, sketch_settings); }

bool proc_sketch(short mode, session_channel* c, token_header* h, char** text, bool) {
    SketchSettings s;
    switch (mode) {
        case kScriptRegister:
            register_keyword("sketch", proc_sketch);
            register_token(kSketchToken, proc_sketch, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            // All five values and the end of the line must be accepted before a token is written.
            double d[5] = {0};
            for (int i = 0; i < 5; ++i)
                if (!text || !kw_double(text, kNames[i], &d[i], kLow[i], kHigh[i])) return false;
            if (!assure_eol(text)) return false;
            for (int i = 0; i < 5; ++i) *field(s, i) = float(d[i]);
            write_token(c, s);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_token(c, h, s)) return false;
            char line[256];
            std::snprintf(line, sizeof line,
                          "sketch sensitivity %8.5f smoothing %8.5f grain %8.5f threshold_high %8.5f threshold_low %8.5f\n",
                          double(s.sensitivity), double(s.smoothing), double(s.grain), double(s.threshold_high),
                          double(s.threshold_low));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_token(c, h, s)) return false;
            // Assigned only after the whole token was read. The played values stay in force
            // afterwards and are what the dialog next opens with.
            sketch_settings = s;
            do_sketch(1);
            return true;
        case kScriptListElements: {
            if (!h || h->length != kTokenLength) return false;
            float f = 0;
            for (int i = 0; i < 5; ++i) {
                // The offset is taken before the value is read, so it points at the value listed;
                // the read then moves the channel on to the next one.
                add_sl_slider_float(kListLabels[i], get_session_offset(c), kLow[i], kHigh[i], 0.004f, i < 3 ? 3 : 0);
                if (session_get_bytes(c, reinterpret_cast<char*>(&f), 4, kElementFraction) != 0) return false;
            }
            return true;
        }
        default: return true;
    }
}

void install_sketch() {
    static const script_handler handlers[] = {proc_sketch};
    add_script_handlers(handlers, 1);
}
