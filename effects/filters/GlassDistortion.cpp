/*
 * Moves the pixels of a picture as if seen through uneven glass whose relief comes from a chosen
 * source. apply_glass_distortion reads the relief field, copies the picture to be sampled and lets
 * effect_rows call glass_row, which hands each row to gl_line; there every pixel becomes the mean
 * of samples taken along its own displacement. The dialog, the script handler and the run share
 * the gl_ parameters. The normaliser, which scales relief values into distances, passes from the
 * last preview or the token into the real run and from there into the recorded token. gLastEnd
 * tells do_glass_distortion whether to finish.
 */
#include "effects/filters/GlassDistortion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/undo/UndoPerform.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "effects/colour/VariationSources.h"
#include "effects/frame/EffectFrame.h"
#include "effects/preview/DialogPreview.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

float gl_rscale = 1.0f;
short gl_using = kReliefPaper;
bool gl_inverted = false;
short gl_n_samples = 1;
short gl_map = kGlassMapSlope;
short gl_quality = 2;
// Direction in radians and softening radius in pixels, both in 16.16, so the radius starts at 3.
SInt32 gl_direc = 0;
SInt32 gl_soften = 3 * 65536;
bool gl_from_behind = false;
// 0 means not known yet: the next real run works the value out and stores it here.
float gl_slope_normalizer = 0;

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Two pi in 16.16 would be 411774.8. This limit lies just above it, so a full turn is within the
// range.
constexpr SInt32 kFixedTwoPi = 411776;
enum : short { kProgressSoften = 94, kProgressDistort = 177, kProgressNormaliser = 178 };
enum : short { kGeneralMessages = 1, kUndoMissing = 249 };
bool gl_mask = false;
// How the last run's rows ended; a run that could not start counts as done (nothing changed).
RowsEnd gLastEnd = RowsEnd::Done;

// A byte-wise mean of n words.
struct Sum {
    UInt32 b[4] = {0, 0, 0, 0};
    void add(UInt32 w) {
        // Each byte of the word gets its own total, so no channel carries into the next. Twenty
        // samples of 255 add up to 5100, far from overflowing.
        for (int k = 0; k < 4; ++k) b[k] += (w >> (8 * k)) & 0xFF;
    }
    UInt32 mean(UInt32 n) const {
        UInt32 out = 0;
        // Adding n / 2 rounds to the nearest value: three samples with a sum of 8 give (8 + 1) / 3
        // = 3.
        for (int k = 0; k < 4; ++k) out |= std::min<UInt32>((b[k] + n / 2) / n, 255) << (8 * k);
        return out;
    }
};

int place(SInt64 v, int size, bool wraps) {
    if (size <= 0) return 0;
    // The remainder of a negative number is negative in C++, hence the added size: -3 in a width
    // of 10 gives -3, then 7. Without wrapping, the same -3 is held at column 0.
    if (wraps) return int(((v % size) + size) % size);
    return int(std::clamp<SInt64>(v, 0, size - 1));
}

UInt32 word_at(const GlassLine& g, int x, int y) {
    // place brings both coordinates into the picture, so the index stays inside the copy as long
    // as that holds source_width x source_height words.
    return g.source[size_t(place(y, g.source_height, g.wraps)) * size_t(g.source_width) +
                    size_t(place(x, g.source_width, g.wraps))];
}

// The sample at a 16.16 point: the nearest word, or the four around it weighted.
UInt32 sample(const GlassLine& g, SInt64 x, SInt64 y) {
    // Positions arrive in the target's coordinates. The offsets turn them into those of the
    // sampled picture, and are set only when the two differ.
    x += SInt64(g.offset_h) << 16;
    y += SInt64(g.offset_v) << 16;
    // Any quality but 2 takes the nearest word; the added half makes 2.5 go to column 3.
    if (g.quality != 2) return word_at(g, int((x + 0x8000) >> 16), int((y + 0x8000) >> 16));
    // The shift rounds down for negative positions too, and the fraction fits that: -0.25 gives
    // column -1 with a fraction of 0.75.
    const int x0 = int(x >> 16), y0 = int(y >> 16);
    const UInt32 fx = UInt32(x & 0xFFFF), fy = UInt32(y & 0xFFFF);
    const UInt32 a = word_at(g, x0, y0), b = word_at(g, x0 + 1, y0), c = word_at(g, x0, y0 + 1),
                 d = word_at(g, x0 + 1, y0 + 1);
    UInt32 out = 0;
    for (int k = 0; k < 32; k += 8) {
        const UInt64 top = UInt64(a >> k & 0xFF) * (0x10000 - fx) + UInt64(b >> k & 0xFF) * fx;
        const UInt64 bottom = UInt64(c >> k & 0xFF) * (0x10000 - fx) + UInt64(d >> k & 0xFF) * fx;
        // The two weights of each direction add up to 0x10000, so the sum is scaled by 2 to the
        // 32nd and 1 << 31 is its half for rounding. With fx = 0x4000 and fy = 0, neighbours of
        // 100 and 200 give 125.
        const UInt64 v = (top * (0x10000 - fy) + bottom * fy + (UInt64(1) << 31)) >> 32;
        out |= UInt32(std::min<UInt64>(v, 255)) << k;
    }
    return out;
}

}  // namespace

// The square of the scale over the normaliser, in 16.16: a scale of 2 and a normaliser of 8 give
// 0.5, returned as 32768. A normaliser of 0 is not divided by; the squared scale then counts
// alone.
SInt64 glass_factor(double scale, double normaliser) {
    const double f = normaliser != 0 ? scale * scale / normaliser : scale * scale;
    // Held where every product with a value still fits in 64 bits.
    return SInt64(std::clamp(f * 65536.0 + 0.5, -1e12, 1e12));
}

// Fills count pixels from the point x, y in 16.16. cur must hold count + 1 values, since the slope
// map reads the one to the right of the last pixel; above needs count. Without a source, out stays
// as it was.
void gl_line(const GlassLine& g, SInt64 x, SInt64 y, const short* cur, const short* above, UInt32* out, short count) {
    if (!g.source || g.source_width <= 0 || g.source_height <= 0) return;
    const SInt64 limit_x = SInt64(g.source_width) << 16, limit_y = SInt64(g.source_height) << 16;
    const int n = std::max<int>(1, g.samples);
    for (short j = 0; j < count; ++j, x += 0x10000) {
        SInt64 dx = 0, dy = 0;
        const SInt64 v = cur[j];
        switch (g.map) {
            case kGlassMapSlope:
                // The move follows the fall to the right and the fall from the row above. With a
                // factor of 32768, values of 140 and then 130 give 10 x 32768, which is 5 pixels.
                // A flat field moves nothing.
                dx = SInt64(short(cur[j] - cur[j + 1])) * g.factor;
                dy = SInt64(short(above[j] - cur[j])) * g.factor;
                break;
            case kGlassMapDirection: {
                // The relief value sets the distance and the direction is the same for every
                // pixel. A value of 100 with a factor of 32768 and a direction of 0 moves 50
                // pixels along the row. Doubles are used because the product of all three numbers
                // can pass 64 bits.
                const double w = double(v) * double(g.factor);
                dx = SInt64(w * g.cosang / 65536.0);
                dy = SInt64(g.sinang * w / 65536.0);
                break;
            }
            case kGlassMapAngle: {
                // The relief value picks the angle and the distance is constant. Softened fields
                // count 64 steps to each of the 256 table entries: 6400 with an angunit of 64
                // gives (6400 + 4096) >> 6 = 164, the same entry as 100 + 64 in a plain field. The
                // masks make the angle run round past a full turn.
                const int index = g.index_x64 ? int(((v + SInt64(g.angunit) * 64) & 0x3FFF) >> 6)
                                              : int((v + g.angunit) & 255);
                dx = SInt64(double(g.costab[index]) * double(g.factor) / 65536.0);
                dy = SInt64(double(g.sintab[index]) * double(g.factor) / 65536.0);
                break;
            }
            default: break;
        }
        // A move farther than the picture is wide or high lands on its edge all the same.
        dx = std::clamp(dx, -limit_x, limit_x);
        dy = std::clamp(dy, -limit_y, limit_y);
        Sum s;
        // The samples lie at one, two and up to n times the move, never at the pixel itself unless
        // the move is 0. With three samples and a move of 5 pixels they are taken 5, 10 and 15
        // pixels away.
        for (int k = 1; k <= n; ++k) s.add(sample(g, x + k * dx, y + k * dy));
        const UInt32 got = s.mean(UInt32(n));
        // Bits set in keep_mask take the new value; the others keep what out held.
        out[j] = (out[j] & ~g.keep_mask) | (got & g.keep_mask);
    }
}

namespace {

// What glass_row needs, passed through effect_rows as an untyped pointer. It owns neither the
// field nor the words, so both must live until the rows are done.
struct Context {
    GlassLine line;
    const ReliefField* field = nullptr;
};

void glass_row(const void* context, UInt32* row, long count, short v, short h) {
    const Context& c = *static_cast<const Context*>(context);
    // Rows are addressed by picture coordinates less the field's left edge. The field has to reach
    // one row above the rectangle and one column past its right side for the slope map.
    const short* cur = c.field->row(v) + (h - c.field->left);
    const short* above = c.field->row(short(v - 1)) + (h - c.field->left);
    gl_line(c.line, SInt64(h) << 16, SInt64(v) << 16, cur, above, row, short(count));
}

bool memory_alert() {
    if (effect_services().stop_alert) effect_services().stop_alert(1, 11);
    return false;
}

}  // namespace

// Returns the normaliser used, or 0 when the rows were not completed. A null normaliser, or one
// pointing at 0, has the value worked out from the field; any other is used as it is. The end of
// the run is read from gLastEnd and not from the result, since an unfinished start also counts as
// done.
float apply_glass_distortion(picture* target, const Rect* rect, float scale, short using_source, SInt32 soften,
                             bool inverted, bool masked, short samples, short map, bool preview, float* normaliser,
                             SInt32 direction, short quality, bool behind) {
    gLastEnd = RowsEnd::Done;
    if (!target || !rect || rect->bottom <= rect->top || rect->right <= rect->left) return 0;
    canvas* doc = canvas::main_buffer;
    bool channel = false, mask_byte = false;
    effect_mask_targets(doc, &channel, &mask_byte);
    const bool on_layer = doc && target != static_cast<picture*>(doc);
    // Transparency moves with the colours only on a layer whose colours are being edited and whose
    // transparency is not preserved.
    const bool mask_too = on_layer && !channel && !mask_byte &&
                          !(effect_services().preserve_transparency && effect_services().preserve_transparency());
    const bool softened = soften > 0;
    ReliefField field;
    // A real run shows its progress while it reads (and softens) the field, unless the plain
    // field's mean slope is known already: its rows then come as quickly as the distortion's.
    const bool known = normaliser && *normaliser != 0;
    const bool shown = !preview && (softened || !known);
    if (!(shown ? relief_field_shown(target, *rect, using_source, inverted, soften, ReliefKind::Glass, &field,
                                     softened ? kProgressSoften : kProgressNormaliser)
                : relief_field(target, *rect, using_source, inverted, soften, ReliefKind::Glass, &field)))
        return softened ? (memory_alert(), 0.0f) : 0.0f;
    // Stopped while the field was being read, so this call has written no row yet. gLastEnd keeps
    // do_glass_distortion from finishing and recording the run.
    if (field.stopped) {
        undo(true);
        gLastEnd = RowsEnd::Stopped;
        return 0;
    }
    // The words sampled: a copy, since every output pixel reads other places of the picture.
    picture* from = behind && !channel && on_layer ? static_cast<picture*>(doc) : target;
    std::vector<UInt32> words;
    try {
        words.assign(size_t(from->width) * size_t(from->height), 0);
    } catch (const std::bad_alloc&) {
        return softened ? (memory_alert(), 0.0f) : 0.0f;
    }
    // When a channel is the target, the words are filled from the selected mask and only their low
    // byte is written back later.
    user_mask* plane = channel && doc && doc->selected_mask ? doc->selected_mask->mask : nullptr;
    for (short y = 0; y < from->height; ++y) {
        UInt32* row = words.data() + size_t(y) * size_t(from->width);
        if (plane) get_mask_span(plane, y, 0, from->width, row, 0);
        else RIP_pb_get(from->pd, y, 0, from->width, row);
    }
    Context c;
    c.field = &field;
    GlassLine& g = c.line;
    g.source = words.data();
    g.source_width = from->width;
    g.source_height = from->height;
    if (from != target) {
        g.offset_h = target->origin_h;
        g.offset_v = target->origin_v;
    }
    g.wraps = relief_wraps(from);
    // At least 1, since the mean divides by this number.
    g.samples = std::clamp<short>(samples, 1, 20);
    g.map = map;
    g.quality = quality;
    g.index_x64 = softened;
    // The bytes the result may change: the low one for a channel, the top one when only the
    // layer's mask byte is edited, the whole word when transparency moves along, and otherwise the
    // three colour bytes.
    g.keep_mask = plane ? 0xFFu : mask_byte ? 0xFF000000u : mask_too ? 0xFFFFFFFFu : 0x00FFFFFFu;
    // Filled for the angle map only; gl_line reads them for no other map. They stay valid because
    // effect_rows runs before this function returns.
    SInt32 sintab[256], costab[256];
    if (map == kGlassMapDirection) {
        g.sinang = SInt32(std::lround(std::sin(direction / 65536.0) * 65536.0));
        g.cosang = SInt32(std::lround(std::cos(direction / 65536.0) * 65536.0));
    }
    if (map == kGlassMapAngle) {
        // The direction becomes one of 256 steps: a quarter turn, 102944 / 411776, gives 16384 and
        // then 64. A full turn gives 256, which the mask takes back to 0.
        g.angunit = (int(direction / double(kFixedTwoPi) * 65536.0) >> 8) & 255;
        for (int i = 0; i < 256; ++i) {
            const double a = i * kTwoPi / 256.0;
            // The factor of 100 is the distance: with a glass_factor of 1.0 each sample step is
            // 100 pixels long. The products stay near 6.5 million and fit in 32 bits.
            sintab[i] = SInt32(std::lround(std::sin(a) * 65536.0)) * 100;
            costab[i] = SInt32(std::lround(std::cos(a) * 65536.0)) * 100;
        }
        g.sintab = sintab;
        g.costab = costab;
    }
    double norm = normaliser && *normaliser != 0 ? double(*normaliser) : relief_normaliser(field, map, ReliefKind::Glass);
    // Keeps the value apart from 0, which stands for not known. glass_factor then reaches its
    // limit, but equal neighbours still give a slope of 0.
    if (softened && norm == 0) norm = 1e-10;
    // A real run keeps the normaliser it worked out, so that its token plays the same offsets.
    if (normaliser && *normaliser == 0 && !preview) *normaliser = float(norm);
    g.factor = glass_factor(scale, norm);
    EffectRule rule;
    // The rule holds a bare pointer to c, so c must be complete before effect_rows starts calling
    // glass_row.
    rule.context = &c;
    rule.apply_at = glass_row;
    gLastEnd = effect_rows(target, *rect, masked, preview, kProgressDistort, rule);
    return gLastEnd == RowsEnd::Done ? float(norm) : 0.0f;
}

// --- The dialog

namespace {

enum : short { kDialog = 90, kScaleItem = 3, kSamplesItem = 4, kDirectionItem = 5, kPreviewItem = 6,
               kUsingLabel = 7, kUsingItem = 8, kSoftenItem = 9, kInvertItem = 10, kMapLabel = 11, kMapItem = 12,
               kQualityLabel = 13, kQualityItem = 14 };
enum : short { kSourcesMenu = 55, kMapMenu = 10, kQualityMenu = 11, kBuiltinSources = 4 };
enum : short { kSoftenLabel = 118, kScaleLabel = 47, kSamplesLabel = 65, kDirectionLabel = 117 };

// The sliders' 16.16 copies. The scale is held as its base 2 logarithm, which makes equal slider
// moves multiply the scale by equal amounts.
SInt32 local_rscale_log = 0, local_n_samples = 0, local_direc = 0, local_soften = 0;
void* map_popup = nullptr;
void* quality_popup = nullptr;
bool sliders_made = false;

struct Kept {
    float rscale;
    short using_source, samples, map, quality;
    bool inverted, behind;
    SInt32 direc, soften;
} kept;

void take_sliders() {
    // The slider's range of -1 to 4 gives scales from 0.5 to 16; a position of 2.0 gives 4.
    gl_rscale = float(std::pow(2.0, local_rscale_log / 65536.0));
    // Rounded to a whole number of samples, since a slider position can lie between two.
    gl_n_samples = short((local_n_samples + 0x8000) >> 16);
    gl_direc = local_direc;
    gl_soften = local_soften;
}

// Passes no normaliser, so each preview works out its own for the current settings. Storing the
// result is what lets the run after OK use the same distances; a preview that fails stores 0 and
// leaves the work to that run.
void preview_now() {
    picture* p = nullptr;
    Rect visible{0, 0, 0, 0};
    preview_clip_rect(&p, &visible, false);
    if (p)
        gl_slope_normalizer = apply_glass_distortion(p, &visible, gl_rscale, gl_using, gl_soften, gl_inverted, gl_mask,
                                                     gl_n_samples, gl_map, true, nullptr, gl_direc, gl_quality,
                                                     gl_from_behind);
}

void preview_update() {
    // Must come before the drawing, which reads the gl_ values and not the slider copies.
    take_sliders();
    const DocumentServices& ds = document_services();
    if (ds.set_cursor) ds.set_cursor(4);
    preview_now();
    if (ds.set_cursor) ds.set_cursor(-1);
    draw_preview();
}

// The steps are a third of a pixel for the softening, 1/50 of a doubling for the scale, one
// sample, and about one degree for the direction. Each row refers to a slider copy, never to a gl_
// value directly.
EffectSliderRow gRows[4] = {
    {kSoftenItem, kSoftenLabel, 0, 50 * 0x10000, 0x10000 / 3, &local_soften, false, preview_update},
    {kScaleItem, kScaleLabel, -0x10000, 4 * 0x10000, 0x10000 / 50, &local_rscale_log, false, preview_update},
    {kSamplesItem, kSamplesLabel, 0x10000, 20 * 0x10000, 0x10000, &local_n_samples, false, preview_update},
    {kDirectionItem, kDirectionLabel, 0, kFixedTwoPi, 1143, &local_direc, false, preview_update, nullptr, true},
};

void set_check(DialogRef d, short item, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) SetControlValue(c, on ? 1 : 0);
}

bool clone_exists() { return variation_services().clone_source_exists && variation_services().clone_source_exists(); }

// Built once at start-up and shared by every opening of the dialog. The callbacks capture nothing
// and read the settings when they run.
const EffectDialog kDialogSpec = [] {
    EffectDialog e;
    e.id = kDialog;
    e.preview_item = kPreviewItem;
    e.fill = [](DialogRef d) {
        // The inverse of take_sliders: a scale of 4 becomes 2 x 65536. The sign can be dropped
        // because glass_factor squares the scale, and the floor keeps the logarithm defined at 0.
        local_rscale_log = SInt32(std::lround(std::log2(std::max(std::fabs(gl_rscale), 1e-6f)) * 65536.0));
        local_n_samples = SInt32(gl_n_samples) * 65536;
        local_direc = gl_direc;
        local_soften = gl_soften;
        sliders_made = effect_make_sliders(d, gRows, 4);
        if (!effect_source_exists(gl_using, kBuiltinSources)) gl_using = kReliefPaper;
        // One flag for each built-in source in menu order; the second and fourth need a clone
        // source to exist.
        const bool offered[kBuiltinSources] = {true, clone_exists(), true, clone_exists()};
        // A choice kept from earlier may need a clone source that is gone, so it falls back before
        // the popup is made from it.
        if (!clone_exists() && (gl_using == kReliefCloneDifference || gl_using == kReliefCloneLuminance))
            gl_using = kReliefPaper;
        effect_source_popup(d, kUsingItem, kUsingLabel, kSourcesMenu, kBuiltinSources, &gl_using, offered);
        const EffectServices& s = effect_services();
        map_popup = s.popup_install ? s.popup_install(d, kMapItem, kMapLabel, kMapMenu, &gl_map) : nullptr;
        quality_popup = s.popup_install ? s.popup_install(d, kQualityItem, kQualityLabel, kQualityMenu, &gl_quality)
                                        : nullptr;
        set_check(d, kInvertItem, gl_inverted);
    };
    // Holds the gl_ settings and not the slider copies, which fill sets anew from them at every
    // opening.
    e.keep = [] {
        kept = {gl_rscale, gl_using, gl_n_samples, gl_map, gl_quality, gl_inverted, gl_from_behind, gl_direc, gl_soften};
    };
    e.restore = [] {
        gl_rscale = kept.rscale;
        gl_using = kept.using_source;
        gl_n_samples = kept.samples;
        gl_map = kept.map;
        gl_quality = kept.quality;
        gl_inverted = kept.inverted;
        gl_from_behind = kept.behind;
        gl_direc = kept.direc;
        gl_soften = kept.soften;
    };
    e.item = [](DialogRef d, short item) {
        const EffectServices& s = effect_services();
        switch (item) {
            case kUsingItem: return effect_source_respond();
            case kInvertItem:
                // The flag is changed here and the box set from it, so the control never becomes a
                // second source of the setting.
                gl_inverted = !gl_inverted;
                set_check(d, kInvertItem, gl_inverted);
                return true;
            case kMapItem: return map_popup && s.popup_respond && s.popup_respond(map_popup);
            case kQualityItem: return quality_popup && s.popup_respond && s.popup_respond(quality_popup);
            default: break;
        }
        if (!effect_slider_item(d, gRows, 4, item)) return false;
        take_sliders();
        return true;
    };
    e.preview = [](picture* p, const Rect& visible, bool masked) {
        // The document's rendering takes the normaliser of the dialog's own preview, which OK
        // reuses: the document, the preview and the result agree.
        float kept_normaliser = gl_slope_normalizer;
        const float n = apply_glass_distortion(p, &visible, gl_rscale, gl_using, gl_soften, gl_inverted, masked,
                                               gl_n_samples, gl_map, true,
                                               preview_capturing() ? &kept_normaliser : nullptr, gl_direc,
                                               gl_quality, gl_from_behind);
        // Only the dialog's own preview may replace the stored normaliser; a rendering of the
        // document just uses it.
        if (!preview_capturing()) gl_slope_normalizer = n;
    };
    e.closing = [](DialogRef d) {
        effect_dispose_sliders(gRows, 4);
        if (effect_services().popup_terminate) effect_services().popup_terminate(d);
        // Cleared after the popups are terminated, so that a later item hit cannot pass on an old
        // pointer.
        map_popup = quality_popup = nullptr;
    };
    e.ready = [] { return sliders_made; };
    return e;
}();

}  // namespace

// Any value but 0 plays the current settings without a dialog. The order counts: the run is grown
// before the undo entry is opened, and that entry must exist before the first pixel is written.
void do_glass_distortion(short played_back) {
    EffectRun run;
    if (!effect_target(run, played_back != 0)) return;
    // Kept at file level because the sliders' change procedure takes no arguments and needs it for
    // its previews.
    gl_mask = run.masked;
    if (run.to_layer && !is_selection(run.doc, nullptr)) {
        // The glass moves the layer's transparency with (or as) its pixels: without a selection
        // to hold it, what moves outward may land up to 50 pixels past what the layer covered.
        bool channel = false, mask_byte = false;
        effect_mask_targets(run.doc, &channel, &mask_byte);
        const auto* l = dynamic_cast<const layer*>(run.target);
        // The same conditions as in apply_glass_distortion, and the layer must also have its own
        // mask in use.
        const bool mask_too = l && l->layer_flags[kLayerOwnMaskUsed] && !channel && !mask_byte &&
                              !(effect_services().preserve_transparency && effect_services().preserve_transparency());
        if (mask_byte || mask_too) effect_grow_layer_run(run, 50);
    }
    if (played_back == 0 && !run_effect_dialog(kDialogSpec, run)) return;
    // Cleared so that an earlier stop does not end this run at once.
    aborted = false;
    effect_open_undo(run, kGlassDistortionToken);
    // Every output pixel reads the source elsewhere: without a record to take it back, nothing
    // is changed.
    if (!newest_entry(&run.doc->undo_queue)) {
        if (effect_services().stop_alert) effect_services().stop_alert(kGeneralMessages, kUndoMissing);
        return;
    }
    // A real run reuses the normaliser of the last preview or of the script.
    apply_glass_distortion(run.target, &run.rect, gl_rscale, gl_using, gl_soften, gl_inverted,
                                              gl_mask, gl_n_samples, gl_map, false, &gl_slope_normalizer, gl_direc,
                                              gl_quality, gl_from_behind);
    // A run that did not complete is neither finished nor recorded. The flag is cleared so that
    // the stop does not reach the next command.
    if (gLastEnd != RowsEnd::Done) {
        aborted = false;
        return;
    }
    effect_finish(run, rec_glass_distortion);
}

// --- Script form

namespace {

// Each length is 8 more than the bytes of its fields: 28 with the behind flag, 26 without it.
constexpr SInt32 kFullLength = 36, kNoBehindLength = 34;

// The defaults matter: they stand in for whatever a shorter token or a shorter script line leaves
// out.
struct Fields {
    float scale = 1, normaliser = 0;
    short using_source = 1, samples = 1, inverted = 0;
    SInt32 direction = 0;
    short quality = 1;
    SInt32 soften = 0;
    short map = 1, behind = 0;
};

// Writes the long form whatever the fields came from. The order and sizes must match read_fields
// and the listing in proc_glass_distortion, because nothing in the token names its fields.
void write_fields(session_channel* c, const Fields& f) {
    const token_writer w{c};
    w.header(kGlassDistortionToken, kFullLength);
    w.put(&f.scale, 4, kElementFraction);
    w.s16(f.using_source);
    w.put(&f.normaliser, 4, kElementFraction);
    w.s16(f.samples);
    w.s16(f.inverted);
    w.s32(f.direction);
    w.s16(f.quality);
    w.s32(f.soften);
    w.s16(f.map);
    w.s16(f.behind);
}

// Turns a result of 0 for success into true, so that a chain of reads ends at the first failure.
bool get(session_channel* c, void* v, short n, short kind) {
    return session_get_bytes(c, static_cast<char*>(v), n, kind) == 0;
}

// The fields of a token of any length; an old one gives the defaults of its time.
bool read_fields(session_channel* c, token_header* h, Fields& f, bool* full) {
    if (!h) return false;
    if (!get(c, &f.scale, 4, kElementFraction) || !get(c, &f.using_source, 2, kElementShorts) ||
        !get(c, &f.normaliser, 4, kElementFraction) || !get(c, &f.samples, 2, kElementShorts))
        return false;
    *full = h->length == kFullLength || h->length == kNoBehindLength;
    // A token of another length gives only the scale, source, normaliser and sample count. full
    // tells the caller that the rest are defaults.
    if (!*full) return true;
    if (!get(c, &f.inverted, 2, kElementShorts) || !get(c, &f.direction, 4, kElementLongs) ||
        !get(c, &f.quality, 2, kElementShorts) || !get(c, &f.soften, 4, kElementLongs) ||
        !get(c, &f.map, 2, kElementShorts))
        return false;
    // The 34-byte form ends before this flag, which then stays 0.
    if (h->length == kFullLength && !get(c, &f.behind, 2, kElementShorts)) return false;
    return true;
}

// Needed before a clamp, which would hand NaN back unchanged.
float finite_or(float v, float otherwise) { return std::isfinite(v) ? v : otherwise; }

}  // namespace

void rec_glass_distortion() {
    Fields f;
    f.scale = gl_rscale;
    f.using_source = gl_using;
    // After a run this is the normaliser that was used, so playing the token repeats the same
    // distances without measuring the relief again.
    f.normaliser = gl_slope_normalizer;
    f.samples = gl_n_samples;
    f.inverted = gl_inverted ? 1 : 0;
    f.direction = gl_direc;
    f.quality = gl_quality;
    f.soften = gl_soften;
    f.map = gl_map;
    f.behind = gl_from_behind ? 1 : 0;
    write_fields(nullptr, f);
}

bool proc_glass_distortion(short mode, session_channel* c, token_header* h, char** text, bool) {
    Fields f;
    bool full = true;
    switch (mode) {
        case kScriptRegister:
            register_keyword("glass_distortion", proc_glass_distortion);
            register_token(kGlassDistortionToken, proc_glass_distortion, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            double scale = 1, normaliser = 0;
            if (!text || !kw_double(text, "scale", &scale, 0.0999, 10000) || !kw_short(text, "using", &f.using_source, 1, 6) ||
                !kw_double(text, "normalize", &normaliser, 1, 0) || !kw_short(text, "nsamples", &f.samples, 1, 20))
                return false;
            f.scale = float(scale);
            f.normaliser = float(normaliser);
            // The later settings come as one group: once inv is there, the direction, quality,
            // softening and map must follow in this order. A line that ends after nsamples keeps
            // the defaults of Fields.
            if (kw_optional(text, "inv")) {
                // The fixed-point reader fills longs, so the values are taken there first and then
                // narrowed; their ranges fit easily in 32 bits.
                long direction = 0, soften = 0;
                if (!kw_short(text, nullptr, &f.inverted, 0, 1) || !kw_fixed(text, "direc", &direction, 0, kTwoPi) ||
                    !kw_short(text, "quality", &f.quality, 1, 2) || !kw_fixed(text, "soften", &soften, 0, 50) ||
                    !kw_short(text, "map", &f.map, 1, 3))
                    return false;
                f.direction = SInt32(direction);
                f.soften = SInt32(soften);
                if (kw_optional(text, "behind") && !kw_short(text, nullptr, &f.behind, 0, 1)) return false;
            }
            if (!assure_eol(text)) return false;
            // Written only after the line was accepted to its end, so a faulty line leaves no
            // partial token.
            write_fields(c, f);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_fields(c, h, f, &full)) return false;
            char line[256];
            std::snprintf(line, sizeof line,
                          "glass_distortion scale %10.5f using %d normalize %10.5f nsamples %d\t\t\t\t\t\t\t\t\t\t inv %d "
                          "direc %7.4f quality %d soften %8.2f map %d behind %d\n",
                          double(f.scale), int(f.using_source), double(f.normaliser), int(f.samples), int(f.inverted),
                          f.direction / 65536.0, int(f.quality), f.soften / 65536.0, int(f.map), int(f.behind));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            if (!read_fields(c, h, f, &full)) return false;
            // Every played value is held to what the dialog offers, so hostile tokens cannot steer
            // the sampling.
            gl_rscale = std::clamp(finite_or(f.scale, 1), 0.0999f, 10000.0f);
            gl_using = std::clamp<short>(f.using_source, 1, 5 + 255);
            // A negative or non-finite normaliser becomes 0, and the run then works out its own.
            gl_slope_normalizer = std::max(0.0f, finite_or(f.normaliser, 0));
            gl_n_samples = std::clamp<short>(f.samples, 1, 20);
            if (full) {
                gl_inverted = f.inverted != 0;
                gl_direc = std::clamp<SInt32>(f.direction, 0, kFixedTwoPi);
                gl_quality = std::clamp<short>(f.quality, 1, 2);
                gl_soften = std::clamp<SInt32>(f.soften, 0, 50 * 65536);
                gl_map = std::clamp<short>(f.map, 1, 3);
                gl_from_behind = f.behind != 0;
            } else {
                gl_inverted = false;
                gl_direc = 0;
                gl_quality = 1;
                gl_soften = 0;
                // A short token has no map field, so the sample count decides: 20 gives the
                // direction map, which at a direction of 0 moves along the row only, and any other
                // count gives the slope map.
                gl_map = gl_n_samples == 20 ? kGlassMapDirection : kGlassMapSlope;
                gl_from_behind = false;
            }
            // All settings are in place by now, as a played run takes them straight from the gl_
            // values.
            do_glass_distortion(1);
            return true;
        case kScriptListElements: {
            if (!h) return false;
            // Each control is added before its value is read past, while the session offset still
            // points at that value. The order must follow write_fields.
            add_sl_slider_fixed(19, get_session_offset(c), -0x10000, 4 * 0x10000, 0x10000 / 50, 3);
            if (!get(c, nullptr, 4, kElementFraction)) return false;
            add_sl_popup(111, get_session_offset(c), 0);
            // The second read steps over the normaliser, which gets no control of its own.
            if (!get(c, nullptr, 2, kElementShorts) || !get(c, nullptr, 4, kElementFraction)) return false;
            add_sl_slider_short(4, get_session_offset(c), 1, 20, 1);
            if (!get(c, nullptr, 2, kElementShorts)) return false;
            if (h->length != kFullLength && h->length != kNoBehindLength) return true;
            add_sl_check_box(319, get_session_offset(c));
            if (!get(c, nullptr, 2, kElementShorts)) return false;
            add_sl_slider_fixed(320, get_session_offset(c), 0, kFixedTwoPi, 0x0477D27D, 5);
            if (!get(c, nullptr, 4, kElementLongs)) return false;
            add_sl_popup(11, get_session_offset(c), 0);
            if (!get(c, nullptr, 2, kElementShorts)) return false;
            add_sl_slider_fixed(318, get_session_offset(c), 0, 50 * 0x10000, 0x10000 / 3, 2);
            if (!get(c, nullptr, 4, kElementLongs)) return false;
            add_sl_popup(10, get_session_offset(c), 0);
            if (!get(c, nullptr, 2, kElementShorts)) return false;
            // Last in the token, so its value need not be read past.
            if (h->length == kFullLength) add_sl_check_box(402, get_session_offset(c));
            return true;
        }
        default: return true;
    }
}

void install_glass_distortion() { install_effect_script(proc_glass_distortion); }
