/*
 * Turns a picture into a two-colour dot pattern, or into three flat colours split by two
 * thresholds. The parameters are file-wide variables, set by a dialog or by a played script token;
 * do_pop_art_fill and do_apply_screen then find the target, open the undo and send the area
 * through a row callback. The dot effect needs its pattern loaded before pop_art_fill, and a
 * gradient source needs fit_gradient first. After a completed run the recording routine goes to
 * effect_finish, and the token it writes has the layout that the script procedures read back.
 */
#include "effects/colour/PopArtScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "LumivarRIPLib/Source/ColorConversions.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/fill/FillState.h"
#include "editing/fill/SeedFill.h"
#include "editing/resample/ResampleKernels.h"
#include "editing/selection/SelectionRecords.h"
#include "effects/colour/VariationSources.h"
#include "effects/frame/EffectFrame.h"
#include "effects/preview/DialogPreview.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

// 1 is the picture's own luminance, 2 the gradient, 3 the clone source, and 5 upwards the entries
// of the channel list.
short pop_art_using = 1;
// 16.16 fixed point, so 0x10000 is the texture's own size.
SInt32 pop_art_scale = 0x10000;
UInt32 pop_art_dotcolor = 0;
UInt32 pop_art_bgcolor = 0xFFFFFFFF;
bool pop_art_inverted = false;
// Squared before use: 3.0 makes the step between dot and background nine times as steep as 1.0.
double pop_art_contrast = 3.0;
bool pop_art_use_mask = false;

// The numbers differ from the dot effect's: 1 is the paper grain, 2 the luminance, 3 the clone
// source's luminance, and 5 upwards the channel list.
short gs_using = 1;
// Fractions of 255, compared with the sum of two values of up to 255 each, so the useful range
// ends at 2.0.
double gs_thresh1 = 1.1, gs_thresh2 = 0.8;
UInt32 gs_color1 = 0x00FFFFFF, gs_color2 = 0x00008000, gs_color3 = 0;
bool gs_use_mask = false;

namespace {

enum : short { kGeneralMessages = 1, kNoMemory = 11, kRunTitle = 112 };
enum : short { kNoTextureAlert = 15, kEmptyTextureAlert = 91 };
enum : short { kPopArtDialog = 153, kScreenDialog = 44, kPopArtMenu = 525, kScreenMenu = 95 };
// Values 1 to 3 are built in, 4 names no source, and channel entries start at 5. The subtraction
// of kBuiltinSources + 1 elsewhere rests on this.
enum : short { kBuiltinSources = 3 };
constexpr OSType kTextureType = FOUR_CHAR_CODE("FSPG");

// --- The dot pattern

std::vector<UInt8> gPattern;  // rows x x_ncols
// ncols is the width of the texture itself and x_ncols the widened stride of a stored row. Index
// rows by x_ncols but wrap columns at ncols, or the repeat shows a seam.
int popart_grain_nrows = 0, popart_grain_ncols = 0, popart_grain_x_ncols = 0;

short stop(short list, short index) {
    return effect_services().stop_alert ? effect_services().stop_alert(list, index) : 0;
}

// The record's header is in memory order once loaded through the program's resource flippers;
// as stored (big-endian, its kind's high byte 0 first) it is read as such.
bool stored_order(const UInt8* record) { return record[0] == 0 && record[1] != 0; }
// Both readers ask stored_order about the start of the record, not about the field, so that one
// record is read in one byte order throughout. Stored bytes 00 40 give 64.
SInt16 s16(const UInt8* record, size_t at) {
    const UInt8* p = record + at;
    if (stored_order(record)) return SInt16(UInt16(p[0] << 8 | p[1]));
    SInt16 v;
    std::memcpy(&v, p, 2);
    return v;
}
SInt32 s32(const UInt8* record, size_t at) {
    const UInt8* p = record + at;
    if (stored_order(record)) return SInt32(UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3]);
    SInt32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// The program's own resource file: the texture is the program's, whatever papers are open.
Handle program_texture() {
    // Walks the chain of open resource files and compares the end of each path with the program
    // file's name.
    for (short f = GetTopResourceFile(); f != -1 && f != 0; f = GetNextResourceFile(f)) {
        const std::string path = GetResFilePath(f);
        if (path.size() < std::strlen(kProgramResourceFileName) ||
            path.compare(path.size() - std::strlen(kProgramResourceFileName), std::string::npos,
                         kProgramResourceFileName) != 0)
            continue;
        // The current resource file is shared by the whole program, so it is switched just for
        // this one lookup and then put back. A null result is returned as it is, without trying
        // the other files.
        const short saved = CurResFile();
        UseResFile(f);
        Handle h = Get1Resource(kTextureType, 1);
        UseResFile(saved);
        return h;
    }
    // Reached when no open file bears the program's name; this searches the chain in the ordinary
    // way.
    return GetResource(kTextureType, 1);
}

// The pattern within a bounded block: width, height and the texels' offset are trusted only as
// far as the record holds them.
bool fill_pattern(const UInt8* record, size_t size) {
    // The last header field read is the four bytes at 18, which end at 22.
    if (!record || size < 22) return false;
    const int w = s16(record, 2), h = s16(record, 4);
    const long offset = s32(record, 18);
    if (w <= 0 || h <= 0) {
        stop(kGeneralMessages, kEmptyTextureAlert);
        return false;
    }
    // Dividing avoids the overflow that width times height could bring. With a size of 4118, an
    // offset of 22 and 64 x 64 texels, 4096 / 64 is 64 and passes; one byte less gives 63 and is
    // refused.
    if (offset < 22 || size_t(offset) > size || (size - size_t(offset)) / size_t(w) < size_t(h)) {
        stop(kGeneralMessages, kEmptyTextureAlert);
        return false;
    }
    // Rows are stored wider than the texture by repeating it: a width of 50 gives 300 columns, a
    // width of 64 gives 304.
    const int x_ncols = w < 60 ? 300 : w + 240;
    // Built apart and swapped in at the end, so that a refused record or a lack of memory leaves
    // the previous pattern and its sizes in use.
    std::vector<UInt8> block;
    try {
        block.resize(size_t(h) * size_t(x_ncols));
    } catch (const std::bad_alloc&) {
        stop(kGeneralMessages, kNoMemory);
        return false;
    }
    for (int r = 0; r < h; ++r) {
        const UInt8* src = record + offset + size_t(r) * size_t(w);
        UInt8* dst = &block[size_t(r) * size_t(x_ncols)];
        for (int c = 0; c < x_ncols; ++c) dst[c] = src[c % w];
    }
    gPattern.swap(block);
    popart_grain_nrows = h, popart_grain_ncols = w, popart_grain_x_ncols = x_ncols;
    return true;
}

}  // namespace

bool pop_art_pattern_loaded() { return !gPattern.empty(); }

bool load_pop_art_pattern_from(const UInt8* record, size_t size) {
    if (!fill_pattern(record, size)) return false;
    // A fresh pattern is never inverted yet, so inverting once after each load makes it agree with
    // the flag.
    if (pop_art_inverted) pop_art_invert_grain();
    return true;
}

bool load_pop_art_fill_pattern() {
    Handle h = program_texture();
    if (!h || !*h) {
        StopAlert(kNoTextureAlert, nullptr);
        return false;
    }
    Handle scaled = nullptr;
    // A null result from the resize is not an error: the texture is then used at its own size.
    if (pop_art_scale != 0x10000) scaled = resize_paper_texture(h, pop_art_scale);
    Handle use = scaled ? scaled : h;
    const bool ok = load_pop_art_pattern_from(reinterpret_cast<const UInt8*>(*use), size_t(GetHandleSize(use)));
    // The scaled copy is disposed of as a plain handle, while the texture itself is a resource and
    // goes back through ReleaseResource. By now the texels have been copied into gPattern.
    if (scaled) DisposeHandle(scaled);
    ReleaseResource(h);
    return ok;
}

void pop_art_invert_grain() {
    if (gPattern.empty()) return;
    // Mirrors the values within the range that the pattern really uses, not within 0 to 255. With
    // a lowest value of 20 and a highest of 200, 20 becomes 200 and 50 becomes 170. The range
    // stays the same, so a second call restores the pattern.
    UInt8 lo = 255, hi = 0;
    for (int r = 0; r < popart_grain_nrows; ++r)
        for (int c = 0; c < popart_grain_ncols; ++c) {
            const UInt8 v = gPattern[size_t(r) * size_t(popart_grain_x_ncols) + size_t(c)];
            lo = std::min(lo, v), hi = std::max(hi, v);
        }
    // Goes over the repeated columns too, so that they remain copies of the first ones.
    for (UInt8& v : gPattern) v = UInt8(lo + hi - v);
}

void pop_art_grain_get(int row, int column, int count, UInt8* out) {
    // With no pattern the caller still gets a defined row, all zeros.
    if (gPattern.empty() || count <= 0) {
        if (count > 0) std::fill(out, out + count, UInt8(0));
        return;
    }
    // The remainder of a negative number is zero or negative in C++, hence the corrections: with
    // 64 rows, row -1 becomes 63.
    int r = row % popart_grain_nrows, c = column % popart_grain_ncols;
    if (r < 0) r += popart_grain_nrows;
    if (c < 0) c += popart_grain_ncols;
    const UInt8* src = &gPattern[size_t(r) * size_t(popart_grain_x_ncols)];
    for (int i = 0; i < count; ++i) {
        out[i] = src[c];
        if (++c == popart_grain_ncols) c = 0;
    }
}

// Adds the luminance v to the grain g and sets the result against a fixed level; J, in 16.16, is
// how steeply the colour turns from dot to background around it. With J at 9.0, v = 50 and g =
// 190, gp is 197, the sum is 2 and K is 146, a mixture. A sum of 15 gives K = 263, plain
// background, and -15 gives -7, plain dot. With J at 0, K is 128 everywhere.
UInt32 pop_art_pixel(UInt32 pixel, int v, UInt8 g, SInt32 J, UInt32 dot, UInt32 bg) {
    // 68157 / 65536 is about 1.04, so a grain of 255 counts as 265.
    const long long gp = (long long)g * 68157 >> 16;
    const long long num = (long long)J * (v + gp - 245);
    // Floor division, also below zero.
    long long q = num / 65536;
    // C++ division drops the fraction towards zero. With J = 147456 (2.25) and a sum of -1 the
    // quotient is -2, and this makes it -3, so that the steps are even on both sides of the
    // middle.
    if (num % 65536 != 0 && num < 0) --q;
    const long long K = q + 128;
    UInt32 colour;
    if (K >= 255) colour = bg;
    else if (K <= 0) colour = dot;
    else colour = mix_colors(dot, bg, (unsigned short)(K * 257));
    // The top byte of the pixel is kept; only the three colour bytes change.
    return (pixel & 0xFF000000u) | (colour & 0x00FFFFFFu);
}

UInt32 apply_screen_pixel(UInt32 pixel, UInt8 s, short t1, short t2, UInt32 c1, UInt32 c2, UInt32 c3) {
    const UInt32 r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
    // The weights add up to 100, so the luminance runs from 0 to 255 and the sum with s from 0 to
    // 510.
    const short J = short(s + (30 * r + 59 * g + 11 * b + 50) / 100);
    // Both comparisons are strict. With thresholds of 281 and 204, a sum of 281 still gives c2 and
    // 204 gives c3. If t1 is not above t2, c2 does not appear at all, because the first test has
    // taken every sum above t2.
    const UInt32 colour = J > t1 ? c1 : J > t2 ? c2 : c3;
    return (pixel & 0xFF000000u) | (colour & 0x00FFFFFFu);
}

namespace {

// A source value of the dialogs and tokens in the variation sources' terms.
bool screen_source(short value, VariationSource* out) {
    // Starts as the grain, so 1, 4 and anything below 1 mean the grain. A value of 5 becomes
    // kVaryMask + 1.
    short kind = kVaryGrain;
    if (value == 2) kind = kVaryLuminance;
    else if (value == 3) kind = kVaryCloneLuminance;
    else if (value > kBuiltinSources + 1) kind = short(kVaryMask + (value - kBuiltinSources - 1));
    return resolve_variation_source(canvas::main_buffer, kind, out);
}

bool clone_exists() {
    return variation_services().clone_source_exists && variation_services().clone_source_exists();
}

// A source naming no channel-list entry, or the clone source without one, becomes the first.
short usable(short value) {
    // Values 1 to 3 pass unchanged; whether a clone source exists is asked separately by the
    // callers that need it.
    if (value < 1 || value == kBuiltinSources + 1) return 1;
    if (value > kBuiltinSources + 1 && !effect_source_exists(value, kBuiltinSources)) return 1;
    return value;
}

// What one run of the dot effect hands to its row callback. It lives on the stack of pop_art_fill,
// and the buffers are reused from row to row.
struct PopRun {
    picture* target = nullptr;
    // All channel entries share the number 4 here; channel tells which one is meant.
    short source = 1;  // 1 ... 4
    VariationSource channel;
    SInt32 J = 0;
    std::unique_ptr<UInt32[]> work;
    std::unique_ptr<UInt8[]> bytes, pattern;
    long capacity = 0;
};

bool pop_buffers(PopRun& r, long n) {
    // Grows but does not shrink. The capacity is set to n only if all three buffers were obtained;
    // otherwise it is 0, so that the next call tries again instead of using a partial set.
    if (n <= r.capacity) return true;
    r.work.reset(new (std::nothrow) UInt32[size_t(n)]);
    r.bytes.reset(new (std::nothrow) UInt8[size_t(n)]);
    r.pattern.reset(new (std::nothrow) UInt8[size_t(n)]);
    r.capacity = r.work && r.bytes && r.pattern ? n : 0;
    return r.capacity > 0;
}

// The target's offset in the document.
void offsets(const picture* target, short* dv, short* dh) {
    const bool is_doc = !target || target == static_cast<picture*>(canvas::main_buffer);
    *dv = is_doc ? 0 : target->origin_v;
    *dh = is_doc ? 0 : target->origin_h;
}

// Computes one row: first the source colours or bytes, then the grain, then each pixel from both.
// v and h are in the target's own coordinates.
void pop_row(const void* context, UInt32* row, long count, short v, short h) {
    // The rule carries its context as const, but the buffers in it may have to grow.
    PopRun& r = *static_cast<PopRun*>(const_cast<void*>(context));
    // Without buffers the row is left as it was.
    if (!pop_buffers(r, count)) return;
    UInt32* work = r.work.get();
    short dv = 0, dh = 0;
    // The gradient and the clone source are asked in document coordinates, so a target with an
    // origin of its own needs its offset added. The grain and the channel are asked in the
    // target's coordinates.
    offsets(r.target, &dv, &dh);
    switch (r.source) {
        case 2:
            // The gradient's scan takes the horizontal position first, while the clone routines
            // below take the vertical one first. Where a routine is not installed, the picture's
            // own row stands in.
            if (fill_gradient.scan) fill_gradient.scan(work, short(h + dh), short(v + dv), short(count));
            else std::copy(row, row + count, work);
            break;
        case 3:
            if (fill_clone_get) fill_clone_get(short(v + dv), short(h + dh), short(count), work);
            else if (variation_services().clone_lum) variation_services().clone_lum(short(v + dv), short(h + dh), short(count), work);
            else std::copy(row, row + count, work);
            break;
        case 4: variation_row(r.channel, r.target, v, h, short(count), row, r.bytes.get()); break;
        default: std::copy(row, row + count, work); break;
    }
    pop_art_grain_get(v, h, int(count), r.pattern.get());
    for (long i = 0; i < count; ++i) {
        const UInt32 w = work[i];
        // Channel bytes are used directly; the other sources give colours, which are reduced to a
        // luminance of 0 to 255 first.
        const int value = r.source == 4 ? r.bytes[size_t(i)]
                                        : int((30 * (w >> 16 & 0xFF) + 59 * (w >> 8 & 0xFF) + 11 * (w & 0xFF) + 50) / 100);
        row[i] = pop_art_pixel(row[i], value, r.pattern[size_t(i)], r.J, pop_art_dotcolor, pop_art_bgcolor);
    }
}

// The counterpart of PopRun for the three-colour effect, with the thresholds already scaled to the
// 0 to 510 range of the sum.
struct ScreenRun {
    picture* target = nullptr;
    VariationSource source;
    short t1 = 0, t2 = 0;
    UInt32 c1 = 0, c2 = 0, c3 = 0;
    std::unique_ptr<UInt8[]> bytes;
    long capacity = 0;
};

void screen_row(const void* context, UInt32* row, long count, short v, short h) {
    ScreenRun& r = *static_cast<ScreenRun*>(const_cast<void*>(context));
    if (count > r.capacity) {
        r.bytes.reset(new (std::nothrow) UInt8[size_t(count)]);
        r.capacity = r.bytes ? count : 0;
        if (!r.bytes) return;
    }
    // The source bytes are fetched before the row is written, since the row itself is passed in
    // and is overwritten below.
    variation_row(r.source, r.target, v, h, short(count), row, r.bytes.get());
    for (long i = 0; i < count; ++i) row[i] = apply_screen_pixel(row[i], r.bytes[size_t(i)], r.t1, r.t2, r.c1, r.c2, r.c3);
}

// The rule keeps just a pointer to the context, so the run record has to outlive the effect_rows
// call that uses it.
EffectRule rule_of(void (*row)(const void*, UInt32*, long, short, short), const void* context) {
    EffectRule rule;
    rule.apply_at = row;
    rule.context = context;
    rule.honours_masks = false;
    return rule;
}

// The gradient fitted to the run: over the selection's extent unless the whole rectangle is lit.
void fit_gradient(picture* target, const Rect& rect, bool whole) {
    // The fitting routines take no arguments and find their input in these shared fill variables,
    // so all of them are set before the call.
    pb_buffer = canvas::main_buffer;
    pb_picture = target;
    totrect = rect;
    // The seed is the centre of the area: edges at 10 and 110 give 60.
    gseedx = SInt16((rect.left + rect.right) / 2);
    gseedy = SInt16((rect.top + rect.bottom) / 2);
    fill_picture = target;
    bitset = nullptr;
    if (whole && fill_gradient.fit_rect) fill_gradient.fit_rect();
    else if (!whole && fill_gradient.fit_selection) fill_gradient.fit_selection();
}

}  // namespace

// Returns false just when the user stopped the run. A missing target and a lack of memory both
// return true, the latter after an alert. The pattern is not loaded here; without one the grain
// counts as zero.
bool pop_art_fill(picture* target, const Rect& rect, short using_value, bool use_mask, bool preview) {
    if (!target) return true;
    PopRun r;
    r.target = target;
    r.source = using_value <= 4 ? std::max<short>(using_value, 1) : 4;
    bool mask = use_mask;
    if (using_value > 4) {
        // Entry 5 asks for kVaryMask + 1. An entry that cannot be resolved falls back to the
        // picture's own luminance.
        if (!resolve_variation_source(canvas::main_buffer, short(kVaryMask + (using_value - 4)), &r.channel))
            r.source = 1;
        else if (r.channel.mask && r.channel.mask->kind != kMaskFloaterTransparency)
            mask = false;  // a channel's own values: the selection plays no part
    }
    // Catches a plain value of 4, which names no channel and so left the record empty.
    if (r.source == 4 && !r.channel.mask) r.source = 1;
    // The squared contrast in 16.16, rounded: 3.0 gives 589824, and the dialog's highest value of
    // 4.0 gives 1048576.
    r.J = SInt32(std::trunc(pop_art_contrast * pop_art_contrast * 65536.0 + 0.5));
    // Claims the buffers for the full width before the run, so that a lack of memory is told once
    // instead of leaving rows untouched one by one.
    if (!pop_buffers(r, rect.right - rect.left)) {
        stop(kGeneralMessages, kNoMemory);
        return true;
    }
    return effect_rows(target, rect, mask, preview, kRunTitle, rule_of(pop_row, &r)) != RowsEnd::Stopped;
}

// Like pop_art_fill it returns false just for a stopped run. The first threshold is expected above
// the second for all three colours to show.
bool apply_screen(picture* target, const Rect& rect, UInt32 color1, double thresh1, double thresh2, UInt32 color2,
                  UInt32 color3, short using_value, bool use_mask, bool preview) {
    if (!target) return true;
    ScreenRun r;
    r.target = target;
    // A source that cannot be resolved is replaced by the paper grain.
    if (!screen_source(using_value, &r.source)) screen_source(1, &r.source);
    // Scaled and rounded: the default of 1.1 gives 281 and 0.8 gives 204. Limits of -128 and 128
    // give at most 32640, which still fits a short.
    r.t1 = short(std::trunc(thresh1 * 255 + 0.5));
    r.t2 = short(std::trunc(255 * thresh2 + 0.5));
    r.c1 = color1, r.c2 = color2, r.c3 = color3;
    return effect_rows(target, rect, use_mask, preview, kRunTitle, rule_of(screen_row, &r)) != RowsEnd::Stopped;
}

// --- The dialogs

namespace {

enum : short { kPopPreview = 3, kPopLabel = 4, kPopPopup = 5, kPopScale = 6, kPopDot = 7, kPopBack = 8,
               kPopInverted = 9, kPopContrast = 10 };
enum : short { kScreenPreview = 3, kScreenFirst = 4, kScreenSecond = 5, kScreenThird = 6, kScreenUpper = 7,
               kScreenLower = 8, kScreenLabel = 9, kScreenPopup = 10 };
enum : short { kScaleLabel = 25, kContrastLabel = 136, kUpperLabel = 62, kLowerLabel = 63 };

bool gMasked = false;
// Taken from the run together with gRect, so that the preview fits the gradient exactly as the
// final run does.
bool gWhole = true;
picture* gTarget = nullptr;
Rect gRect{0, 0, 0, 0};

// Working copies for the controls, the thresholds, scale and contrast in 16.16. The controls are
// given their addresses, so they have to be file-wide.
SInt32 local_popart_scale = 0, local_popart_contrast = 0, local_thresh1 = 0, local_thresh2 = 0;
UInt32 local_popart_dotcolor = 0, local_popart_bgcolor = 0;
short local_popart_using = 1, local_gs_using = 1;
// The same rows are used to make, track and dispose of the sliders, so they last as long as the
// dialog.
EffectSliderRow gPopRows[2], gScreenRows[2];
// Shared by both dialogs: each fill sets it anew before its ready reads it.
bool gSlidersMade = false;
// The parameters as keep found them, for restore. The mask flag is missing because each run sets
// it afresh.
struct PopKept {
    short using_value;
    SInt32 scale;
    UInt32 dot, bg;
    bool inverted;
    double contrast;
} gPopKept{};
struct ScreenKept {
    short using_value;
    double t1, t2;
    UInt32 c1, c2, c3;
} gScreenKept{};

void set_check(DialogRef d, short item, bool on) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) == noErr && c) SetControlValue(c, on ? 1 : 0);
}


void redraw_preview() {
    picture* p = nullptr;
    Rect visible{0, 0, 0, 0};
    preview_clip_rect(&p, &visible, false);
    if (p && effect_dialog()) {
        // The dialogs' previews are drawn by the frame through the effect's preview routine.
        preview_inval();
    }
}

void pop_sliders_to_parameters() {
    pop_art_contrast = local_popart_contrast / 65536.0;
    pop_art_scale = local_popart_scale;
    pop_art_using = local_popart_using;
}

// Called by the sliders while they move; the parameters have to be current before the redraw,
// because the preview reads those and not the copies.
void pop_art_preview_update() {
    pop_sliders_to_parameters();
    redraw_preview();
}

void pop_swatches(DialogRef d, DialogItemIndex item) {
    if (item == kPopDot) effect_draw_swatch(d, item, local_popart_dotcolor);
    if (item == kPopBack) effect_draw_swatch(d, item, local_popart_bgcolor);
}

// Built once at program start by a lambda called on the spot. The inner routines capture nothing,
// so they work on the file-wide variables and read these when the frame calls them.
const EffectDialog kPopDialog = [] {
    EffectDialog e;
    e.id = kPopArtDialog;
    e.preview_item = kPopPreview;
    e.fill = [](DialogRef d) {
        // The corrected source goes into the parameter as well as the copy, so the popup and the
        // first preview agree.
        local_popart_using = pop_art_using = usable(pop_art_using);
        local_popart_scale = pop_art_scale;
        local_popart_contrast = SInt32(std::trunc(pop_art_contrast * 65536 + 0.5));
        local_popart_dotcolor = pop_art_dotcolor;
        local_popart_bgcolor = pop_art_bgcolor;
        set_check(d, kPopInverted, pop_art_inverted);
        // The gradient is offered only if its scan routine is installed, and the clone source only
        // if there is one.
        const bool offered[3] = {true, fill_gradient.scan != nullptr, clone_exists()};
        effect_source_popup(d, kPopPopup, kPopLabel, kPopArtMenu, kBuiltinSources, &local_popart_using, offered);
        effect_user_item(d, kPopDot, pop_swatches);
        effect_user_item(d, kPopBack, pop_swatches);
        auto row = [](short item, short label, long min, long max, long step, SInt32* copy) {
            EffectSliderRow r;
            r.item = item, r.label = label, r.min = min, r.max = max, r.step = step, r.copy = copy;
            r.percent = true, r.change = pop_art_preview_update;
            return r;
        };
        // The scale runs from 25 to 200 percent in steps of 5 (3277 / 65536 is about 0.05), the
        // contrast from 0 to 4 in steps of 1/256.
        gPopRows[0] = row(kPopScale, kScaleLabel, 0x4000, 0x20000, 3277, &local_popart_scale);
        gPopRows[1] = row(kPopContrast, kContrastLabel, 0, 0x40000, 256, &local_popart_contrast);
        gSlidersMade = effect_make_sliders(d, gPopRows, 2);
    };
    e.keep = [] {
        gPopKept = {pop_art_using, pop_art_scale, pop_art_dotcolor, pop_art_bgcolor, pop_art_inverted, pop_art_contrast};
    };
    e.restore = [] {
        pop_art_using = gPopKept.using_value, pop_art_scale = gPopKept.scale, pop_art_dotcolor = gPopKept.dot;
        pop_art_bgcolor = gPopKept.bg, pop_art_inverted = gPopKept.inverted, pop_art_contrast = gPopKept.contrast;
    };
    e.item = [](DialogRef d, short item) {
        switch (item) {
            case kPopPopup:
                if (!effect_source_respond()) return false;
                pop_art_using = local_popart_using;
                return true;
            case kPopScale:
            case kPopContrast:
                if (!effect_slider_item(d, gPopRows, 2, item)) return false;
                pop_sliders_to_parameters();
                return true;
            case kPopDot:
                // The two colours change in the copies alone and reach the parameters in accept.
                // The source, scale, contrast and inversion change at once and depend on keep and
                // restore.
                return effect_swatch_click(d, item, &local_popart_dotcolor);
            case kPopBack:
                return effect_swatch_click(d, item, &local_popart_bgcolor);
            case kPopInverted:
                // Only the flag changes here; the pattern is inverted when the preview or the run
                // loads it again.
                pop_art_inverted = !pop_art_inverted;
                set_check(d, item, pop_art_inverted);
                return true;
            default: return false;
        }
    };
    e.accept = [](DialogRef) {
        pop_sliders_to_parameters();
        pop_art_dotcolor = local_popart_dotcolor, pop_art_bgcolor = local_popart_bgcolor;
        return true;
    };
    e.preview = [](picture* p, const Rect& visible, bool masked) {
        const UInt32 dot = pop_art_dotcolor, bg = pop_art_bgcolor;
        // pop_row reads the colours from the parameters, so the dialog's copies are lent to them
        // for the drawing and the old ones put back afterwards.
        pop_art_dotcolor = local_popart_dotcolor, pop_art_bgcolor = local_popart_bgcolor;
        // Fitted to the whole run's rectangle and not to the visible part, otherwise the gradient
        // would change as the preview is moved.
        if (pop_art_using == 2) fit_gradient(p, gRect, gWhole);
        // Loaded for each preview, because the scale or the inversion may have changed since the
        // last one.
        load_pop_art_fill_pattern();
        pop_art_fill(p, visible, pop_art_using, masked, true);
        pop_art_dotcolor = dot, pop_art_bgcolor = bg;
    };
    e.closing = [](DialogRef d) {
        effect_dispose_sliders(gPopRows, 2);
        if (effect_services().popup_terminate) effect_services().popup_terminate(d);
    };
    e.ready = [] { return gSlidersMade; };
    return e;
}();

void screen_sliders_to_parameters() {
    gs_thresh1 = local_thresh1 / 65536.0;
    gs_thresh2 = local_thresh2 / 65536.0;
}

void gs_preview_update() {
    screen_sliders_to_parameters();
    redraw_preview();
}

void screen_swatches(DialogRef d, DialogItemIndex item) {
    if (item == kScreenFirst) effect_draw_swatch(d, item, gs_color1);
    if (item == kScreenSecond) effect_draw_swatch(d, item, gs_color2);
    if (item == kScreenThird) effect_draw_swatch(d, item, gs_color3);
}

// The source corrections of both roads: no such channel, or no clone source, gives the paper.
void correct_screen_source() {
    gs_using = usable(gs_using);
    // usable lets 3 through unchecked, so the clone source is tested here.
    if (gs_using == 3 && !clone_exists()) gs_using = 1;
}

// Unlike the dot dialog, the swatches here write straight into the three colour parameters, and
// the preview can use them without any exchange. Restoring the kept values is therefore what takes
// a colour change back.
const EffectDialog kScreenDialogSpec = [] {
    EffectDialog e;
    e.id = kScreenDialog;
    e.preview_item = kScreenPreview;
    e.fill = [](DialogRef d) {
        correct_screen_source();
        local_gs_using = gs_using;
        local_thresh1 = SInt32(std::trunc(gs_thresh1 * 65536 + 0.5));
        local_thresh2 = SInt32(std::trunc(gs_thresh2 * 65536 + 0.5));
        for (short item : {kScreenFirst, kScreenSecond, kScreenThird}) effect_user_item(d, item, screen_swatches);
        const bool offered[3] = {true, true, clone_exists()};
        effect_source_popup(d, kScreenPopup, kScreenLabel, kScreenMenu, kBuiltinSources, &local_gs_using, offered);
        auto row = [](short item, short label, SInt32* copy) {
            EffectSliderRow r;
            // 0 to 0x20000 is 0 to 200 percent; the upper end corresponds to 510, the largest sum
            // a pixel can reach.
            r.item = item, r.label = label, r.min = 0, r.max = 0x20000, r.step = 256, r.copy = copy;
            r.percent = true, r.change = gs_preview_update;
            return r;
        };
        gScreenRows[0] = row(kScreenUpper, kUpperLabel, &local_thresh1);
        gScreenRows[1] = row(kScreenLower, kLowerLabel, &local_thresh2);
        gSlidersMade = effect_make_sliders(d, gScreenRows, 2);
    };
    e.keep = [] { gScreenKept = {gs_using, gs_thresh1, gs_thresh2, gs_color1, gs_color2, gs_color3}; };
    e.restore = [] {
        gs_using = gScreenKept.using_value, gs_thresh1 = gScreenKept.t1, gs_thresh2 = gScreenKept.t2;
        gs_color1 = gScreenKept.c1, gs_color2 = gScreenKept.c2, gs_color3 = gScreenKept.c3;
    };
    e.item = [](DialogRef d, short item) {
        switch (item) {
            case kScreenFirst: return effect_swatch_click(d, item, &gs_color1);
            case kScreenSecond: return effect_swatch_click(d, item, &gs_color2);
            case kScreenThird: return effect_swatch_click(d, item, &gs_color3);
            case kScreenUpper:
            case kScreenLower:
                if (!effect_slider_item(d, gScreenRows, 2, item)) return false;
                screen_sliders_to_parameters();
                return true;
            case kScreenPopup:
                if (!effect_source_respond()) return false;
                gs_using = local_gs_using;
                return true;
            default: return false;
        }
    };
    e.accept = [](DialogRef) {
        screen_sliders_to_parameters();
        gs_using = local_gs_using;
        return true;
    };
    e.preview = [](picture* p, const Rect& visible, bool masked) {
        apply_screen(p, visible, gs_color1, gs_thresh1, gs_thresh2, gs_color2, gs_color3, gs_using, masked, true);
    };
    e.closing = [](DialogRef d) {
        effect_dispose_sliders(gScreenRows, 2);
        if (effect_services().popup_terminate) effect_services().popup_terminate(d);
    };
    e.ready = [] { return gSlidersMade; };
    return e;
}();

}  // namespace

void do_pop_art_fill(bool played_back) {
    EffectRun run;
    if (!effect_target(run, played_back)) return;
    gTarget = run.target, gRect = run.rect, gWhole = !run.masked, gMasked = run.masked;
    pop_art_use_mask = run.masked;
    if (played_back) {
        // A token may name a channel that this document does not have; playing then goes on with
        // the picture's own luminance.
        if (pop_art_using >= 4 && !effect_source_exists(pop_art_using, kBuiltinSources)) pop_art_using = 1;
    } else if (!run_effect_dialog(kPopDialog, run)) {
        return;
    }
    // The preview may have fitted the gradient to another picture, so it is fitted again to the
    // real target.
    if (pop_art_using == 2) fit_gradient(run.target, run.rect, !run.masked);
    // Cleared so that a stop left over from before does not end this run.
    aborted = false;
    // Without any dot pattern the run changes nothing.
    if (!load_pop_art_fill_pattern() && !pop_art_pattern_loaded()) return;
    // Opened after the pattern is known to exist, so that giving up above leaves no empty undo
    // step, and before the first row changes.
    effect_open_undo(run, kPopArtToken, false);
    // A stopped run clears the flag and leaves without effect_finish, so rec_pop_art is not handed
    // over.
    if (!pop_art_fill(run.target, run.rect, pop_art_using, pop_art_use_mask, false)) {
        aborted = false;
        return;
    }
    effect_finish(run, rec_pop_art);
}

void do_apply_screen(short played_back) {
    EffectRun run;
    if (!effect_target(run, played_back != 0)) return;
    gTarget = run.target, gRect = run.rect, gMasked = run.masked;
    gs_use_mask = run.masked;
    // A played token skips the dialog, whose fill would have corrected the source, so it is done
    // here.
    if (played_back) correct_screen_source();
    else if (!run_effect_dialog(kScreenDialogSpec, run)) return;
    aborted = false;
    effect_open_undo(run, kApplyScreenToken, false);
    if (!apply_screen(run.target, run.rect, gs_color1, gs_thresh1, gs_thresh2, gs_color2, gs_color3, gs_using,
                      gs_use_mask, false)) {
        aborted = false;
        return;
    }
    effect_finish(run, rec_apply_screen);
}

// --- Scripts

namespace {

// session_get_bytes returns 0 for success; this turns it round so that reads can be chained with
// &&.
bool get(session_channel* c, void* v, short n, short type) {
    return session_get_bytes(c, static_cast<char*>(v), n, type) == 0;
}
bool expect(const token_header* h, SInt32 length) {
    if (!h || h->length != length) return token_has_data(nullptr, 0);
    return true;
}
UInt32 rgb(short r, short g, short b) { return UInt32(r) << 16 | UInt32(g) << 8 | UInt32(b); }

bool read_colour(char** text, const char* r, const char* g, const char* b, UInt32* out) {
    // Reads into locals, so the caller's colour stays unchanged unless all three parts are present
    // and within 0 to 255.
    short cr = 0, cg = 0, cb = 0;
    if (!kw_short(text, r, &cr, 0, 255) || !kw_short(text, g, &cg, 0, 255) || !kw_short(text, b, &cb, 0, 255))
        return false;
    *out = rgb(cr, cg, cb);
    return true;
}

struct PopToken {
    SInt16 using_value = 1;
    SInt32 scale = 0x10000;
    UInt32 dot = 0, bg = 0;
    SInt16 inverted = 0;
    double contrast = 0;
};

// The order and types of the fields are the token's format. read_pop, the list of elements and the
// length of 36 have to change along with them.
void write_pop(const token_writer& w, const PopToken& t) {
    w.header(kPopArtToken, 36);
    w.s16(t.using_value);
    w.put(&t.scale, 4, kElementFixed);
    w.s32(SInt32(t.dot));
    w.s32(SInt32(t.bg));
    w.s16(t.inverted);
    w.real(t.contrast);
}

bool read_pop(session_channel* c, const token_header* h, PopToken* t) {
    // The chain reads in the order written and stops at the first failure; the token may then be
    // partly filled, so callers give up on false.
    return expect(h, 36) && get(c, &t->using_value, 2, kElementShorts) && get(c, &t->scale, 4, kElementFixed) &&
           get(c, &t->dot, 4, kElementLongs) && get(c, &t->bg, 4, kElementLongs) &&
           get(c, &t->inverted, 2, kElementShorts) && get(c, &t->contrast, 8, kElementExtended);
}

struct ScreenToken {
    UInt32 c1 = 0, c2 = 0, c3 = 0;
    double t1 = 0, t2 = 0;
    SInt16 using_value = 1;
};

// As with write_pop, the field order and the length of 46 are shared with read_screen and the
// element list. The source comes last here, not first.
void write_screen(const token_writer& w, const ScreenToken& t) {
    w.header(kApplyScreenToken, 46);
    w.s32(SInt32(t.c1));
    w.s32(SInt32(t.c2));
    w.s32(SInt32(t.c3));
    w.real(t.t1);
    w.real(t.t2);
    w.s16(t.using_value);
}

bool read_screen(session_channel* c, const token_header* h, ScreenToken* t) {
    return expect(h, 46) && get(c, &t->c1, 4, kElementLongs) && get(c, &t->c2, 4, kElementLongs) &&
           get(c, &t->c3, 4, kElementLongs) && get(c, &t->t1, 8, kElementExtended) &&
           get(c, &t->t2, 8, kElementExtended) && get(c, &t->using_value, 2, kElementShorts);
}

// A value from a token held to what the dialogs can take; no number at all becomes low.
double held(double v, double low, double high) { return std::isfinite(v) ? std::clamp(v, low, high) : low; }

}  // namespace

void rec_pop_art() {
    PopToken t;
    // The top byte of a colour is dropped, so the default background 0xFFFFFFFF is recorded as
    // 0x00FFFFFF.
    t.using_value = pop_art_using, t.scale = pop_art_scale, t.dot = pop_art_dotcolor & 0x00FFFFFF;
    t.bg = pop_art_bgcolor & 0x00FFFFFF, t.inverted = pop_art_inverted ? 1 : 0, t.contrast = pop_art_contrast;
    write_pop(token_writer{nullptr}, t);
}

void rec_apply_screen() {
    ScreenToken t{gs_color1 & 0x00FFFFFF, gs_color2 & 0x00FFFFFF, gs_color3 & 0x00FFFFFF, gs_thresh1, gs_thresh2, gs_using};
    write_screen(token_writer{nullptr}, t);
}

// One procedure serves every script mode: registering, text to token, token to text, playing and
// listing the editable elements. Modes it does not handle count as done.
bool proc_pop_art(short mode, session_channel* c, token_header* h, char** text, bool) {
    switch (mode) {
        case kScriptRegister:
            register_keyword("pop_art", proc_pop_art);
            register_token(kPopArtToken, proc_pop_art, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            PopToken t;
            // kw_fixed fills a long, while the token holds 32 bits. The limits of 0.25 and 2 are
            // those of the dialog's scale slider.
            long scale = 0;
            if (!text || !kw_short(text, "using", &t.using_value, 1, 7) || !kw_fixed(text, "scale", &scale, 0.25, 2) ||
                !read_colour(text, "red1", "green1", "blue1", &t.dot) ||
                !read_colour(text, "red2", "green2", "blue2", &t.bg) || !kw_short(text, "inverted", &t.inverted, 0, 1) ||
                !kw_double(text, "contrast", &t.contrast, 0, 4) || !assure_eol(text))
                return false;
            t.scale = SInt32(scale);
            // Reached only when every keyword and the end of the line were accepted, so a faulty
            // line writes no token.
            write_pop(token_writer{c}, t);
            return true;
        }
        case kScriptTokenToText: {
            PopToken t;
            if (!read_pop(c, h, &t)) return false;
            char line[300];
            // The keywords and their order are those the text form is parsed with above, so that
            // the line can be read back.
            std::snprintf(line, sizeof line,
                          "pop_art using %d scale %4.1f red1 %d green1 %d blue1 %d red2 %d green2 %d blue2 %d inverted "
                          "%d contrast %8.5f\n",
                          int(t.using_value), double(float(t.scale / 65536.0)), int(t.dot >> 16 & 0xFF),
                          int(t.dot >> 8 & 0xFF), int(t.dot & 0xFF), int(t.bg >> 16 & 0xFF), int(t.bg >> 8 & 0xFF),
                          int(t.bg & 0xFF), int(t.inverted), t.contrast);
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            PopToken t;
            if (!read_pop(c, h, &t)) return false;
            // Not limited here: do_pop_art_fill checks values from 4 upwards, and pop_art_fill
            // raises anything below 1 to 1.
            pop_art_using = t.using_value;
            // A token need not have come through the text form and its limits. The element list
            // below also allows a scale of 0, which becomes 0x4000, a quarter, here.
            pop_art_scale = SInt32(std::clamp<SInt32>(t.scale, 0x4000, 0x20000));
            pop_art_dotcolor = t.dot & 0x00FFFFFF, pop_art_bgcolor = t.bg & 0x00FFFFFF;
            pop_art_inverted = t.inverted != 0;
            pop_art_contrast = held(t.contrast, 0, 4);
            do_pop_art_fill(true);
            return true;
        }
        case kScriptListElements: {
            if (!h) return false;
            PopToken t;
            // Each element is listed with the offset at which its value starts, so the offset is
            // taken before the read that moves past it. The values read serve no other purpose.
            add_sl_popup(kPopArtMenu, get_session_offset(c), 0);
            if (!get(c, &t.using_value, 2, kElementShorts)) return false;
            add_sl_slider_fixed(231, get_session_offset(c), 0, 0x20000, 3277, 0);
            if (!get(c, &t.scale, 4, kElementFixed)) return false;
            add_sl_Pixel(410, get_session_offset(c));
            if (!get(c, &t.dot, 4, kElementLongs)) return false;
            add_sl_Pixel(178, get_session_offset(c));
            if (!get(c, &t.bg, 4, kElementLongs)) return false;
            add_sl_short(319, get_session_offset(c), 0, 1);
            if (!get(c, &t.inverted, 2, kElementShorts)) return false;
            // 0.00390625 is 1/256, the same step as the dialog's contrast slider.
            add_sl_slider_double(182, get_session_offset(c), 0, 4, 0.00390625, 0);
            return get(c, &t.contrast, 8, kElementExtended);
        }
        default: return true;
    }
}

bool proc_apply_screen(short mode, session_channel* c, token_header* h, char** text, bool) {
    switch (mode) {
        case kScriptRegister:
            register_keyword("apply_screen", proc_apply_screen);
            register_token(kApplyScreenToken, proc_apply_screen, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            ScreenToken t;
            // The thresholds are taken without limits here and are held to a range when the token
            // is played.
            if (!text || !kw_short(text, "using", &t.using_value, 1, 7) || !kw_double(text, "threshold1", &t.t1, 1, 0) ||
                !kw_double(text, "threshold2", &t.t2, 1, 0) || !read_colour(text, "red1", "green1", "blue1", &t.c1) ||
                !read_colour(text, "red2", "green2", "blue2", &t.c2) ||
                !read_colour(text, "red3", "green3", "blue3", &t.c3) || !assure_eol(text))
                return false;
            write_screen(token_writer{c}, t);
            return true;
        }
        case kScriptTokenToText: {
            ScreenToken t;
            if (!read_screen(c, h, &t)) return false;
            char line[300];
            std::snprintf(line, sizeof line,
                          "apply_screen using %d threshold1 %8.5f threshold2 %8.5f red1 %d green1 %d blue1 %d red2 %d "
                          "green2 %d blue2 %d red3 %d green3 %d blue3 %d\n",
                          int(t.using_value), t.t1, t.t2, int(t.c1 >> 16 & 0xFF), int(t.c1 >> 8 & 0xFF),
                          int(t.c1 & 0xFF), int(t.c2 >> 16 & 0xFF), int(t.c2 >> 8 & 0xFF), int(t.c2 & 0xFF),
                          int(t.c3 >> 16 & 0xFF), int(t.c3 >> 8 & 0xFF), int(t.c3 & 0xFF));
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            ScreenToken t;
            if (!read_screen(c, h, &t)) return false;
            // The colours are set without their top byte, which apply_screen_pixel ignores anyway.
            gs_color1 = t.c1 & 0x00FFFFFF, gs_color2 = t.c2 & 0x00FFFFFF, gs_color3 = t.c3 & 0x00FFFFFF;
            // No range in the text form, but a number is needed: the thresholds are held to
            // what a 16-bit sum can be compared with.
            gs_thresh1 = held(t.t1, -128, 128), gs_thresh2 = held(t.t2, -128, 128);
            // Taken as it stands, because do_apply_screen corrects the source when it is called
            // for playback.
            gs_using = t.using_value;
            do_apply_screen(1);
            return true;
        }
        case kScriptListElements: {
            if (!h) return false;
            ScreenToken t;
            // The three colours lie first in the token, so the loop also moves the channel on to
            // the first threshold.
            for (short id : {1, 2, 3}) {
                add_sl_Pixel(id, get_session_offset(c));
                UInt32 v = 0;
                if (!get(c, &v, 4, kElementLongs)) return false;
            }
            add_sl_slider_double(34, get_session_offset(c), 0, 2, 0.00390625, 0);
            if (!get(c, &t.t1, 8, kElementExtended)) return false;
            add_sl_slider_double(35, get_session_offset(c), 0, 2, 0.00390625, 0);
            if (!get(c, &t.t2, 8, kElementExtended)) return false;
            add_sl_popup(123, get_session_offset(c), 0);
            return get(c, &t.using_value, 2, kElementShorts);
        }
        default: return true;
    }
}

void install_pop_art_and_screen() {
    // Static, so the table remains valid after this function returns; the count passed below has
    // to match it.
    static const script_handler handlers[] = {proc_pop_art, proc_apply_screen};
    add_script_handlers(handlers, 2);
}
