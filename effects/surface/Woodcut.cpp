/*
 * Turns a picture into a woodcut print of flat palette colours, black lines or both, and supplies
 * the dialog, presets and script form around that pixel pass. The settings in G and two parallel
 * palettes are shared by these paths. do_woodcut settles the target, fills the palette, runs the
 * dialog unless a script is playing, then opens undo before woodcut_rect changes pixels. Dialog
 * controls write into G and the palettes and rerun the same pixel routine for the preview. A
 * script token carries the settings and both palettes, and playing one loads them and calls
 * do_woodcut.
 */
#include "effects/surface/Woodcut.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/ObeyFrisket.h"
#include "document/undo/UndoPerform.h"
#include "effects/colour/VariationSources.h"
#include "effects/filters/FloatKernels.h"
#include "effects/filters/PictureOps.h"
#include "effects/filters/PixelKernels.h"
#include "effects/frame/EffectFrame.h"
#include "effects/frame/EffectPresets.h"
#include "effects/preview/DialogPreview.h"
#include "painting-aids/presets/PresetResources.h"
#include "platform/core/MacMemory.h"
#include "platform/qd/QDDrawing.h"
#include "platform/qd/QDPorts.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/ScriptTokens.h"
#include "scripts/tokens/TokenWriter.h"

// The settings in force, which the dialog, presets and scripts write directly. Code that depends
// on their ranges calls woodcut_hold first.
woodcut_preset G;
UInt32 global_colors[256];
UInt32 global_sub_colors[256];

namespace {

WoodcutServices g_services;

// The four line sliders, 9 to 12, must stay consecutive: show_black_controls loops from
// kBlackEdgeItem to kHeavinessItem and item tests a hit against the same range.
enum : short { kPreviewItem = 3, kPresetLabel = 4, kPresetItem = 5, kSaveItem = 6, kBlackItem = 7, kColorItem = 8,
               kBlackEdgeItem = 9, kErosionTimeItem = 10, kErosionEdgeItem = 11, kHeavinessItem = 12,
               kPictureItem = 13, kSetItem = 14, kNColorsItem = 15, kColorEdgeItem = 16, kPaletteItem = 17 };
enum : short { kGeneralMessages = 1, kWoodcutTitle = 607, kColorsTitle = 610 };
enum : short { kBlackEdgeList = 450, kErosionEdgeList = 451, kHeavinessList = 452, kColorEdgeList = 454,
               kErosionTimeList = 455, kNColorsList = 456, kSourceList = 478, kBlackList = 464, kColorList = 465,
               kMatchList = 481, kFillList = 482 };
// The token length without its palette. A palette entry adds 8 bytes, 4 to match and 4 to fill, so
// a token of 10 colours has length 34 + 80 = 114.
constexpr SInt32 kFixedLength = 34;

// Whether the run is limited by the mask. do_woodcut copies it from the run so that previews
// started by a slider, which carry no run, apply the same mask as the final pass.
bool wc_use_mask = false;

// One remembered answer of the palette search: the pixel colour without its top byte, the fill it
// received, and how often it was met, which decides what is evicted.
struct CacheEntry {
    UInt32 in, out;
    long hits;
};
CacheEntry cache[4];
// The number of valid cache entries. The key is the colour alone, not the palette, so this must go
// back to 0 whenever either palette may have changed; woodcut_rect does so before its row loop.
short ncache = 0;

// A NaN or an infinity becomes the low end, even positive infinity, because clamping cannot give a
// NaN a place in the range.
float finite_in(float v, float low, float high) { return std::isfinite(v) ? std::clamp(v, low, high) : low; }

// Squared distance over red, green and blue; the top byte is ignored. The largest value is 3 * 255
// * 255 = 195075, well inside 32 bits, and leaving out the square root does not change which
// colour is nearest.
SInt32 distance(UInt32 a, UInt32 b) {
    const SInt32 dr = SInt32((a >> 16) & 0xFF) - SInt32((b >> 16) & 0xFF);
    const SInt32 dg = SInt32((a >> 8) & 0xFF) - SInt32((b >> 8) & 0xFF);
    const SInt32 db = SInt32(a & 0xFF) - SInt32(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

// The strict comparison gives a tie to the lower index, so duplicate palette colours resolve to
// the first. With n below 1 the result is still 0, which is why separate_scanline checks n before
// calling.
short nearest(UInt32 colour, const UInt32* set, short n) {
    short best = 0;
    SInt32 least = 0x7FFFFFFF;
    for (short i = 0; i < n; ++i) {
        const SInt32 d = distance(colour, set[i]);
        if (d < least) {
            least = d;
            best = i;
        }
    }
    return best;
}

UInt16 be16(const UInt8* p) { return UInt16((p[0] << 8) | p[1]); }
UInt32 be32(const UInt8* p) { return UInt32(p[0]) << 24 | UInt32(p[1]) << 16 | UInt32(p[2]) << 8 | p[3]; }
// Copying the bytes reinterprets the bit pattern without breaking the aliasing rules that a
// pointer cast would.
float float_of(UInt32 bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
UInt32 bits_of(float f) {
    UInt32 b;
    std::memcpy(&b, &f, 4);
    return b;
}

}  // namespace

void install_woodcut_services(const WoodcutServices* services) {
    // The table is copied, so the caller's need not outlive the call. Null clears it, after which
    // calculate_color_set finds no colour set for source 0 and returns false.
    g_services = services ? *services : WoodcutServices{};
}

// Brings settings from any source into the ranges the rest relies on. The 1 to 256 limit on
// n_colors matters most, as it is used to index the 256-entry palettes. Flags become exactly 0 or
// 1, which the step count in woodcut_rect multiplies by.
void woodcut_hold(woodcut_preset& p) {
    p.output_black = p.output_black ? 1 : 0;
    p.output_color = p.output_color ? 1 : 0;
    p.color_source = std::clamp<SInt16>(p.color_source, 0, 2);
    p.n_colors = std::clamp<SInt16>(p.n_colors, 1, 256);
    p.erosion_time = std::clamp<SInt16>(p.erosion_time, 0, 20);
    p.black_edge = finite_in(p.black_edge, 0, 100);
    p.erosion_edge = finite_in(p.erosion_edge, 0, 100);
    p.heaviness = finite_in(p.heaviness, 0, 1);
    p.color_edge = finite_in(p.color_edge, 0, 100);
}

namespace {

// The record's fields in either order: as stored (big-endian) or as loaded into memory.
SInt16 field16(const UInt8* p, bool stored) {
    UInt16 v;
    if (stored) v = be16(p);
    else std::memcpy(&v, p, 2);
    return SInt16(v);
}
float field32(const UInt8* p, bool stored) {
    if (stored) return float_of(be32(p));
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

// Reads the flags at bytes 0 and 1, three shorts from byte 2 and four floats from byte 8 up to
// byte 24. The record is built in a local and held to its ranges before being copied out, so a
// wrong size or a null leaves the caller's preset untouched.
bool preset_from(const UInt8* data, size_t size, woodcut_preset* out, bool stored) {
    if (!data || !out || size != kWoodcutPresetSize) return false;
    woodcut_preset p;
    p.output_black = data[0];
    p.output_color = data[1];
    p.color_source = field16(data + 2, stored);
    p.n_colors = field16(data + 4, stored);
    p.erosion_time = field16(data + 6, stored);
    p.black_edge = field32(data + 8, stored);
    p.erosion_edge = field32(data + 12, stored);
    p.heaviness = field32(data + 16, stored);
    p.color_edge = field32(data + 20, stored);
    woodcut_hold(p);
    *out = p;
    return true;
}

// The record as memory holds it once loaded (the resource flipper stores it big-endian).
void preset_to_memory(const woodcut_preset& p, UInt8* out) {
    // Clearing first gives any byte not covered by a field a fixed value. The offsets must agree
    // with preset_from, which reads this form back with stored false.
    std::memset(out, 0, kWoodcutPresetSize);
    out[0] = p.output_black;
    out[1] = p.output_color;
    std::memcpy(out + 2, &p.color_source, 2);
    std::memcpy(out + 4, &p.n_colors, 2);
    std::memcpy(out + 6, &p.erosion_time, 2);
    std::memcpy(out + 8, &p.black_edge, 4);
    std::memcpy(out + 12, &p.erosion_edge, 4);
    std::memcpy(out + 16, &p.heaviness, 4);
    std::memcpy(out + 20, &p.color_edge, 4);
}

}  // namespace

bool woodcut_preset_from_bytes(const UInt8* data, size_t size, woodcut_preset* out) {
    return preset_from(data, size, out, true);
}

// Writes big-endian bytes by shifting, so the result does not depend on the machine's byte order.
// 256 colours become 01 00 at bytes 4 and 5, and a heaviness of 1.0 becomes 3F 80 00 00 from byte
// 16.
void woodcut_preset_to_bytes(const woodcut_preset& p, UInt8 out[kWoodcutPresetSize]) {
    std::memset(out, 0, kWoodcutPresetSize);
    out[0] = p.output_black;
    out[1] = p.output_color;
    auto put16 = [&](int at, SInt16 v) {
        out[at] = UInt8(UInt16(v) >> 8);
        out[at + 1] = UInt8(v);
    };
    auto put32 = [&](int at, float v) {
        const UInt32 b = bits_of(v);
        for (int i = 0; i < 4; ++i) out[at + i] = UInt8(b >> (24 - 8 * i));
    };
    put16(2, p.color_source);
    put16(4, p.n_colors);
    put16(6, p.erosion_time);
    put32(8, p.black_edge);
    put32(12, p.erosion_edge);
    put32(16, p.heaviness);
    put32(20, p.color_edge);
}

// Replaces the colours of a row with the fill of their nearest match entry and keeps their top
// byte. The small cache is tried first, since neighbouring pixels often repeat and a miss searches
// up to 256 entries. It outlives the call, so rows of one pass share it.
void separate_scanline(UInt32* row, short count, const UInt32* match, const UInt32* fill, short n) {
    if (n < 1) return;
    for (short i = 0; i < count; ++i) {
        const UInt32 colour = row[i] & 0x00FFFFFFu;
        UInt32 result = 0;
        bool hit = false;
        for (short k = 0; k < ncache; ++k) {
            if (cache[k].in == colour) {
                result = cache[k].out;
                ++cache[k].hits;
                hit = true;
                break;
            }
        }
        if (!hit) {
            result = fill[nearest(colour, match, n)];
            short slot = ncache;
            if (ncache < 4) {
                ++ncache;
            } else {
                // A full cache gives up its least used entry, the lowest slot on a tie. With hits
                // of 9, 2, 5 and 2, slot 1 is replaced and its count starts again at 1.
                slot = 0;
                for (short k = 1; k < 4; ++k)
                    if (cache[k].hits < cache[slot].hits) slot = k;
            }
            cache[slot] = {colour, result, 1};
        }
        row[i] = (row[i] & 0xFF000000u) | (result & 0x00FFFFFFu);
    }
}

// Fills both palettes according to G.color_source: 1 computes them from the picture, 0 takes the
// installed colour set, and 2 leaves them as they are, which is how a recorded palette survives
// playback. False is returned only when source 0 yields no colours, and the old palette then
// stays.
bool calculate_color_set(picture* target, const Rect* rect, UInt32* match, UInt32* fill) {
    woodcut_hold(G);
    if (G.color_source == 1) {
        // Without a usable target there is nothing to compute from, so the palettes keep their
        // present contents and this still counts as success.
        if (!target || !rect || !target->pd.valid()) return true;
        const DocumentServices& ds = document_services();
        unsigned char title[256] = {0};
        if (ds.get_index_string) ds.get_index_string(title, kGeneralMessages, kColorsTitle);
        if (ds.wk_start) ds.wk_start(title);
        // The computation is a single step, so its progress runs over the whole bar from 0 to 1.
        wk_stepfactor = 1.0f;
        wk_offset = 0.0f;
        compute_color_set_database(target->pd, rect, G.n_colors, match, fracproc);
        if (ds.wk_done) ds.wk_done();
        // The fills start out equal to the matched colours. Any fills edited by hand are replaced
        // whenever the palette is computed again.
        std::memcpy(fill, match, sizeof(UInt32) * size_t(G.n_colors));
        return true;
    }
    if (G.color_source == 0) {
        UInt32 set[256];
        const int n = g_services.color_set ? g_services.color_set(set, 256) : 0;
        if (n <= 0) return false;
        // The set decides the number of colours here, so G.n_colors is an output for this source
        // and an input for source 1.
        G.n_colors = SInt16(std::min(n, 256));
        for (int i = 0; i < G.n_colors; ++i) match[i] = fill[i] = set[i] & 0x00FFFFFFu;
        return true;
    }
    return true;
}

// Uses the target itself as a workspace. K keeps the untouched pixels, W ends up with the softened
// colours, and P is turned into the black lines; the rows are then combined and written to the
// target or the preview. Both palettes must be ready beforehand, as they are read but not computed
// here.
void woodcut_rect(picture* target, const Rect* rect, bool masked, bool preview) {
    if (!target || !rect || !target->pd.valid()) return;
    const short n = short(rect->right - rect->left), height = short(rect->bottom - rect->top);
    if (n <= 0 || height <= 0) return;
    woodcut_hold(G);
    const bool colour = G.output_color, black = G.output_black;
    picture_database W, S1, S2, K;
    // The work databases have the size of the whole target rather than of rect, so the same row
    // and column address the same pixel in each of them.
    for (picture_database* db : {&W, &S1, &S2, &K})
        picture_database::new_database(*db, target, target->width, target->height, 0xFF000000u, 0, false, 0, 0);
    std::unique_ptr<UInt32[]> R(new (std::nothrow) UInt32[size_t(n)]);
    std::unique_ptr<UInt32[]> T(new (std::nothrow) UInt32[size_t(n)]);
    // Checked before the first change to the target, so running out of memory leaves the picture
    // as it was.
    if (!W.valid() || !S1.valid() || !S2.valid() || !K.valid() || !R || !T) return;
    const DocumentServices& ds = document_services();
    FracProc progress = nullptr;
    UInt32* dst = nullptr;
    if (preview) {
        dst = preview_write_start();
        if (!dst) return;
    } else {
        if (ds.set_cursor) ds.set_cursor(4);
        unsigned char title[256] = {0};
        if (ds.get_index_string) ds.get_index_string(title, kGeneralMessages, kWoodcutTitle);
        if (ds.wk_start) ds.wk_start(title);
        progress = fracproc;
    }
    picture_database& P = target->pd;
    wk_offset = 0.0f;
    // One step per pass: three for colour, three for black plus two per erosion round, and two
    // that are common, the copy to K and the row loop. With both outputs and an erosion time of 3
    // that is 3 + 9 + 2 = 14 steps of 1/14. A pass added or removed must change this sum as well.
    wk_stepfactor = 1.0f / float(3 * colour + (2 * G.erosion_time + 3) * black + 2);
    auto step = [] { wk_offset += wk_stepfactor; };
    if (colour) {
        copy_database(P, W, rect, progress);
        step();
    }
    // The untouched pixels serve three purposes below: restoring what the mask protects, giving
    // back the top byte, and undoing the use of the target as a workspace after a preview.
    copy_database(P, K, rect, progress);
    step();
    if (colour) {
        CPixelDatabase soft;
        soft.Soften(target, P, S1, rect, G.color_edge, progress, true);
        step();
        // W holds the softened colours from here, P the picture as it was.
        swap_databases(P, W, rect, progress);
        step();
    }
    if (black) {
        // The lines start from the unsoftened picture, which the swap above has put back in P, so
        // the colour edge setting does not blur them.
        convert_to_luminance(P, rect, progress);
        step();
        {
            CFloatDatabase high;
            high.Highpass(P, S1, S2, rect, G.black_edge, 1.0f, progress);
        }
        step();
        // Heaviness slides a band 0.25 wide. At 0 it is 0.275 to 0.525, at 0.5 it is 0.375 to
        // 0.625, centred on the later cut at 0.5, and at 1 it is 0.475 to 0.725.
        const float low = float(double(G.heaviness) * 0.2 + 0.275);
        // Each round blurs the lines and then applies the tone band again. An erosion time of 0
        // skips this, so the high-pass result goes straight to the cut, and heaviness and erosion
        // edge have no effect.
        for (short i = 0; i < G.erosion_time; ++i) {
            CFloatDatabase soft;
            soft.Soften(P, S1, rect, G.erosion_edge, progress);
            step();
            transfer_database(P, rect, low, low + 0.25f, progress);
            step();
        }
        convert_to_pixel(P, rect, 0.5f, progress);
        step();
    }
    // The palettes may have been edited since the last pass, and answers cached from them would
    // paint the old fills.
    ncache = 0;
    const bool document = target->is_document;
    // With neither output chosen no row is visited, so a run outside the preview leaves the
    // target's pixels alone.
    for (short r = rect->top; r < rect->bottom && (colour || black); ++r) {
        if (colour && black) {
            RIP_pb_get(W, r, rect->left, n, T.get());
            separate_scanline(T.get(), n, global_colors, global_sub_colors, G.n_colors);
            RIP_pb_get(P, r, rect->left, n, R.get());
            for (short x = 0; x < n; ++x) {
                const UInt32 t = T[x], g = R[x];
                // Multiplies colour by line and divides by 256. A line value of 0 gives black, and
                // 255 turns a colour value of 200 into 51000 >> 8 = 199. The top byte comes out as
                // 0 and is supplied again from K where it is needed.
                R[x] = ((((t >> 16) & 0xFF) * ((g >> 16) & 0xFF)) >> 8) << 16 |
                       ((((t >> 8) & 0xFF) * ((g >> 8) & 0xFF)) >> 8) << 8 | (((t & 0xFF) * (g & 0xFF)) >> 8);
            }
        } else if (colour) {
            RIP_pb_get(W, r, rect->left, n, R.get());
            separate_scanline(R.get(), n, global_colors, global_sub_colors, G.n_colors);
        } else {
            RIP_pb_get(P, r, rect->left, n, R.get());
        }
        if (masked) {
            // T held the separated colours when both outputs are on. They are already merged into
            // R, so the buffer can be reused for the untouched row.
            RIP_pb_get(K, r, rect->left, n, T.get());
            restore_frisket_mask(target, r, rect->left, n, R.get(), T.get(), false);
        } else if (colour && document) {
            RIP_pb_get(K, r, rect->left, n, T.get());
        }
        if (!masked && !document) {
            // A layer keeps its own mask.
            RIP_pb_get(K, r, rect->left, n, T.get());
        }
        if (preview) {
            // The copy does not move dst, so the step returned by preview_write_next_scan is taken
            // as the whole distance to the next row.
            std::memcpy(dst, R.get(), size_t(n) * 4);
            dst += preview_write_next_scan(dst, n);
            continue;
        }
        RIP_pb_put(P, r, rect->left, n, R.get());
        // Writes back the original top bytes after the pixels. The condition must admit only cases
        // in which T was loaded from K above: colour on a document, masked or not, and an unmasked
        // layer. In other cases T may hold separated colours or nothing yet.
        if ((colour && document) || (!masked && !document)) RIP_pb_put_alpha(P, r, rect->left, n, T.get());
        if (progress) progress(float(r - rect->top) / float(height));
    }
    if (preview) {
        preview_write_end(dst, height);
        // The preview worked in the real picture, so the saved pixels go back into it once the
        // preview rows are finished.
        copy_database(K, P, rect, nullptr);
    } else if (ds.wk_done) {
        ds.wk_done();
    }
}

// --- Presets

namespace {

short presets_file() { return preset_services().presets_file ? preset_services().presets_file() : -1; }

void preset_packer(Handle h) { preset_to_memory(G, reinterpret_cast<UInt8*>(*h)); }

// Set while the dialog is up, so that loading a preset can refresh its controls; null otherwise,
// when a restored preset changes only G.
void (*g_after_restore)() = nullptr;

void preset_unpacker(Handle h) {
    if (!h || !*h) return;
    woodcut_preset p;
    // A record of the wrong size is dropped before G is touched. It is read in memory order
    // because it has been loaded as a resource by this point.
    if (!preset_from(reinterpret_cast<const UInt8*>(*h), size_t(GetHandleSize(h)), &p, false)) return;
    G = p;
    if (g_after_restore) g_after_restore();
}

short wcps_id(ResType type) { return preset_unique_id(type); }

}  // namespace

bool woodcut_save_preset(const unsigned char* name) {
    // The name carries its length in the first byte, so a zero there is an empty name and nothing
    // is saved.
    if (!name || !name[0]) return false;
    Str255 key;
    get_preset_lookup_table(kWoodcutPresetType).getKey(name, key);
    return save_resource(kWoodcutPresetType, key, presets_file(), kWoodcutPresetSize, preset_packer, wcps_id,
                         kPresetReplaceAlert);
}

void restore_woodcut_preset(const unsigned char* name) {
    restore_resource(kWoodcutPresetType, name, presets_file(), kWoodcutPresetSize, preset_unpacker, true);
}

// --- The dialog

namespace {

// Slider positions in 16.16 fixed point, where 0x10000 is 1.0. The rows in gRows point at these
// variables, so a moved slider reaches G only through sliders_to_parameters.
SInt32 local_black_edge = 0, local_erosion_time = 0, local_erosion_edge = 0, local_heaviness = 0, local_n_colors = 0,
       local_color_edge = 0;
EffectSliderRow gRows[6];
bool gSlidersMade = false;
EffectPresets gPresets{kWoodcutPresetType, kWoodcutPresetMenu};
// The settings set aside by the dialog's keep callback and put back by its restore callback.
woodcut_preset kept;
short sel_index = -1;
picture* gTarget = nullptr;
Rect gRect{0, 0, 0, 0};

void sliders_to_parameters() {
    G.black_edge = float(local_black_edge / 65536.0);
    // Adding a half before the shift rounds to the nearest whole count: 2.5 is 0x28000, which
    // becomes 0x30000 and then 3.
    G.erosion_time = SInt16((local_erosion_time + 0x8000) >> 16);
    G.erosion_edge = float(local_erosion_edge / 65536.0);
    G.heaviness = float(local_heaviness / 65536.0);
    G.n_colors = SInt16(std::clamp<SInt32>((local_n_colors + 0x8000) >> 16, 1, 256));
    G.color_edge = float(local_color_edge / 65536.0);
}

// The reverse of sliders_to_parameters. It must run after G is changed from elsewhere, such as by
// a preset, or the next slider movement would write the old positions back into G.
void parameters_to_sliders() {
    local_black_edge = effect_fixed(G.black_edge);
    local_erosion_time = SInt32(G.erosion_time) << 16;
    local_erosion_edge = effect_fixed(G.erosion_edge);
    local_heaviness = effect_fixed(G.heaviness);
    local_n_colors = SInt32(G.n_colors) << 16;
    local_color_edge = effect_fixed(G.color_edge);
}

ControlRef control(DialogRef d, short item) {
    ControlRef c = nullptr;
    if (GetDialogItemAsControl(d, item, &c) != noErr) return nullptr;
    return c;
}
void set_value(DialogRef d, short item, bool on) {
    if (ControlRef c = control(d, item)) SetControlValue(c, on ? 1 : 0);
}

// The sliders and buttons a painter may use follow the two outputs: the line sliders while the
// lines are made, the colour controls while the colours are, the number of colours only for a
// palette computed from the picture.
void enable_row(short item, bool on) {
    for (EffectSliderRow& r : gRows)
        if (r.item == item && r.slider && effect_services().slider_enable) effect_services().slider_enable(r.slider, on);
}
void show_black_controls() {
    for (short i = kBlackEdgeItem; i <= kHeavinessItem; ++i) enable_row(i, G.output_black);
}
void show_colour_controls(DialogRef d) {
    enable_row(kNColorsItem, G.output_color && G.color_source == 1);
    enable_row(kColorEdgeItem, G.output_color);
    for (short i : {kPictureItem, kSetItem})
        if (ControlRef c = control(d, i)) HiliteControl(c, G.output_color ? 0 : 255);
}

// The chips' size (the largest whose grid holds them all, 0 when even 1 does not) and columns.
void chip_layout(const Rect& box, int n, int* size, int* columns) {
    // Chips of size t stand t + 2 pixels apart, leaving room for the selection frame. For 16 chips
    // in a 100 by 100 box, a pitch of 25 gives 4 * 4 = 16 places and 26 gives only 9, so the size
    // is 23 with 4 columns. The count cannot rise as t grows, so the first failure ends the
    // search.
    const int H = box.bottom - box.top, W = box.right - box.left;
    int s = 0;
    for (int t = 1; t < 256; ++t) {
        if ((H / (t + 2)) * (W / (t + 2)) >= n) s = t;
        else break;
    }
    *size = s;
    *columns = std::max(1, W / (s + 2));
}

// Erases the box first, so switching the colours off leaves it blank. The caller's port is
// restored at the end and the foreground colour set back to black, since other drawing in the
// dialog shares that port.
void draw_color_palette(DialogRef d) {
    const Rect box = [&] {
        DialogItemType kind = 0;
        Handle h = nullptr;
        Rect r{0, 0, 0, 0};
        GetDialogItem(d, kPaletteItem, &kind, &h, &r);
        return r;
    }();
    GrafPtr saved = nullptr;
    GetPort(&saved);
    SetPortDialogPort(d);
    EraseRect(&box);
    if (G.output_color) {
        const int n = G.n_colors;
        int s = 0, columns = 1;
        chip_layout(box, n, &s, &columns);
        const int pitch = s + 2;
        for (int k = 0; k < n; ++k) {
            const int row = k / columns, column = k % columns;
            const short top = short(box.top + 1 + row * pitch), left = short(box.left + 1 + column * pitch);
            if (top + s > box.bottom) break;
            if (k == sel_index) {
                RGBColor red{0xFFFF, 0, 0};
                RGBForeColor(&red);
                // The red square is one pixel larger on each side and is painted before the chip,
                // which covers its middle and leaves a frame.
                Rect around{short(top - 1), short(left - 1), short(top + s + 1), short(left + s + 1)};
                PaintRect(&around);
            }
            const UInt32 c = global_sub_colors[k];
            // Multiplying by 257 repeats the byte in both halves of the 16-bit component: 128
            // becomes 0x8080 and 255 becomes 0xFFFF, so full intensity stays full.
            RGBColor rgb{UInt16(((c >> 16) & 0xFF) * 257), UInt16(((c >> 8) & 0xFF) * 257), UInt16((c & 0xFF) * 257)};
            RGBForeColor(&rgb);
            Rect chip{top, left, short(top + s), short(left + s)};
            PaintRect(&chip);
        }
        RGBColor blackColour{0, 0, 0};
        RGBForeColor(&blackColour);
    }
    SetPort(saved);
}

// Runs when a slider changes. The positions are taken into G first, then only the part of the
// picture visible in the preview is rendered, with the mask choice of the current run.
void wc_preview_update() {
    sliders_to_parameters();
    const DocumentServices& ds = document_services();
    if (ds.set_cursor) ds.set_cursor(4);
    picture* p = nullptr;
    Rect visible{0, 0, 0, 0};
    preview_clip_rect(&p, &visible, false);
    if (p) woodcut_rect(p, &visible, wc_use_mask, true);
    if (ds.set_cursor) ds.set_cursor(-1);
    draw_preview();
}

// Works from the target and rectangle that do_woodcut stored for the dialog's lifetime. A null
// dialog computes the palette without drawing it.
void recompute_palette(DialogRef d) {
    calculate_color_set(gTarget, &gRect, global_colors, global_sub_colors);
    if (d) draw_color_palette(d);
}


// After a preset was loaded: the controls follow the settings.
void show_settings() {
    DialogRef d = effect_dialog();
    if (!d) return;
    parameters_to_sliders();
    for (EffectSliderRow& r : gRows)
        if (r.slider && effect_services().slider_draw) effect_services().slider_draw(r.slider);
    set_value(d, kPictureItem, G.color_source == 1);
    set_value(d, kSetItem, G.color_source == 0);
    set_value(d, kBlackItem, G.output_black);
    set_value(d, kColorItem, G.output_color);
    wc_preview_update();
}

void fill(DialogRef d) {
    parameters_to_sliders();
    auto row = [](short item, short label, long min, long max, long step, SInt32* copy, bool percent) {
        EffectSliderRow r;
        r.item = item, r.label = label, r.min = min, r.max = max, r.step = step, r.copy = copy;
        r.percent = percent, r.change = wc_preview_update;
        return r;
    };
    // Ranges and steps are 16.16 values too: 0x10000 / 10 is a step of about 0.1 and 0x10000 /
    // 1000 one of about 0.001.
    gRows[0] = row(kBlackEdgeItem, 152, 0x10000, 100L << 16, 0x10000 / 10, &local_black_edge, false);
    gRows[1] = row(kErosionTimeItem, 153, 0, 20L << 16, 0x10000, &local_erosion_time, false);
    gRows[2] = row(kErosionEdgeItem, 154, 0x10000, 100L << 16, 0x10000 / 10, &local_erosion_edge, false);
    gRows[3] = row(kHeavinessItem, 155, 0, 0x10000, 0x10000 / 1000, &local_heaviness, true);
    gRows[4] = row(kNColorsItem, 157, 0x10000, 256L << 16, 0x10000, &local_n_colors, false);
    gRows[5] = row(kColorEdgeItem, 158, 0, 100L << 16, 0x10000 / 10, &local_color_edge, false);
    // The erosion time and the number of colours are counts: whole numbers.
    gRows[1].decimals = gRows[4].decimals = 0;
    gSlidersMade = effect_make_sliders(d, gRows, 6);
    set_value(d, kPictureItem, G.color_source == 1);
    set_value(d, kSetItem, G.color_source == 0);
    set_value(d, kBlackItem, G.output_black);
    set_value(d, kColorItem, G.output_color);
    sel_index = -1;
    gPresets.open(d, kPresetItem, kPresetLabel);
    g_after_restore = show_settings;
    // The enabling below needs existing sliders. The ready callback reports the same flag for the
    // dialog as a whole.
    if (!gSlidersMade) return;
    show_black_controls();
    show_colour_controls(d);
    if (G.output_color) recompute_palette(nullptr);
}

// The painting colour last seen while the dialog is up: a colour the painter chooses elsewhere
// becomes the selected entry's fill, so that the palette is edited from the colour picker.
UInt32 g_seen_colour = 0;
UInt32 painting_colour() { return variation_services().main_colour ? variation_services().main_colour() : 0; }

// The entry becomes the selected one, its fill the painting colour.
void select_entry(DialogRef d, short k) {
    if (k == sel_index) return;
    sel_index = k;
    draw_color_palette(d);
    // Makes the entry's fill the painting colour, then records what the painting colour now is.
    // Without that record follow_painting_colour would take this change for one made by the
    // painter and write it into the palette again.
    if (variation_services().set_main_colour) variation_services().set_main_colour(global_sub_colors[k]);
    g_seen_colour = painting_colour();
}

// The entry whose chip, enlarged by a pixel on every side, holds the point; -1 for none.
short chip_at(DialogRef d, Point where) {
    const Rect box = effect_item_box(d, kPaletteItem);
    // Points left of or above the box are refused before dividing, because integer division rounds
    // toward zero and would place a point just outside in the first row or column.
    if (where.h < box.left || where.v < box.top) return -1;
    int s = 0, columns = 1;
    chip_layout(box, G.n_colors, &s, &columns);
    const int pitch = s + 2;
    // With a pitch of 25 and 4 columns, a point 30 across and 55 down falls in column 1 of row 2,
    // which is entry 9. The test below refuses the strip right of the last column and the places
    // after the last entry.
    const int column = (where.h - box.left) / pitch, row = (where.v - box.top) / pitch;
    const int k = row * columns + column;
    return column < columns && k < G.n_colors ? short(k) : short(-1);
}

// Calls at(d, point) at the press and at each place the mouse moves to until the release.
void track_mouse(Point press, void (*at)(DialogRef, Point), DialogRef d) {
    at(d, press);
    Point last = press;
    for (;;) {
        Point now{0, 0};
        MouseTrackingResult r = 0;
        // An error or a cancelled press ends the tracking without a further call, leaving the last
        // selection in place.
        if (TrackMouseLocation(nullptr, &now, &r) != noErr || r == kMouseTrackingUserCancelled) break;
        if (now.h != last.h || now.v != last.v) {
            // The callback may draw or change the port, and TrackMouseLocation reports points in
            // the current port when given none, so the dialog's port is set again first.
            SetPortDialogPort(d);
            at(d, now);
            last = now;
        }
        if (r == kMouseTrackingMouseUp) break;
    }
}

// Applies a hit to G and refreshes the controls that depend on it. True is returned where settings
// may have changed; saving a preset, selecting a palette entry and controls switched off by their
// output return false.
bool item(DialogRef d, short hit) {
    if (hit >= kBlackEdgeItem && hit <= kHeavinessItem) {
        if (!G.output_black || !effect_slider_item(d, gRows, 6, hit)) return false;
        sliders_to_parameters();
        return true;
    }
    if (hit == kNColorsItem || hit == kColorEdgeItem) {
        if (!G.output_color || (hit == kNColorsItem && G.color_source != 1)) return false;
        if (!effect_slider_item(d, gRows, 6, hit)) return false;
        sliders_to_parameters();
        // A different count needs a new palette, since the entries in use must agree with
        // G.n_colors. The colour edge affects the picture but not the palette.
        if (hit == kNColorsItem) recompute_palette(d);
        return true;
    }
    switch (hit) {
        case kPresetItem: {
            Str255 key = {0};
            if (!gPresets.chosen(key)) return false;
            restore_woodcut_preset(key);
            return true;
        }
        case kSaveItem:
            gPresets.save(woodcut_save_preset);
            return false;
        case kBlackItem:
            G.output_black = G.output_black ? 0 : 1;
            set_value(d, kBlackItem, G.output_black);
            show_black_controls();
            return true;
        case kColorItem:
            G.output_color = G.output_color ? 0 : 1;
            set_value(d, kColorItem, G.output_color);
            show_colour_controls(d);
            if (G.output_color) recompute_palette(d);
            else draw_color_palette(d);
            return true;
        case kPictureItem:
        case kSetItem:
            if (!G.output_color) return false;
            G.color_source = hit == kPictureItem ? 1 : 0;
            // The colour set may have replaced G.n_colors with its own size, so the slider's count
            // is read back before a palette is computed from the picture.
            if (hit == kPictureItem) sliders_to_parameters();
            set_value(d, kPictureItem, hit == kPictureItem);
            set_value(d, kSetItem, hit == kSetItem);
            show_colour_controls(d);
            recompute_palette(d);
            return true;
        case kPaletteItem: {
            if (!G.output_color) return false;
            SetPortDialogPort(d);
            track_mouse(effect_press_point(d), [](DialogRef dialog, Point where) {
                const short k = chip_at(dialog, where);
                if (k >= 0) select_entry(dialog, k);
            }, d);
            return false;
        }
        default: return false;
    }
}

// A Command-press in the preview selects, while the button is held, the palette entry whose
// fill is nearest the pixel under the mouse and makes its fill the painting colour.
DialogRef g_dialog = nullptr;

void pick_at(DialogRef d, Point where) {
    UInt32 pixel = 0;
    if (!G.output_color || !preview_get_pixel(where, &pixel)) return;
    // The count is clamped here because G can be changed between two calls of woodcut_hold, and
    // the search must stay within the 256 fills.
    const short k = nearest_fill_index(pixel, global_sub_colors, short(std::clamp<int>(G.n_colors, 1, 256)));
    if (k >= 0) select_entry(d, k);
}

bool preview_press(DialogRef d, const EventRecord& e) {
    // Without the Command key the press is left unhandled for the preview's ordinary use.
    if (!(e.modifiers & cmdKey)) return false;
    const DocumentServices& ds = document_services();
    if (ds.set_cursor) ds.set_cursor(kPreviewDropperCursor);
    SetPortDialogPort(d);
    Point where = e.where;
    GlobalToLocal(&where);
    track_mouse(where, pick_at, d);
    if (ds.set_cursor) ds.set_cursor(kPreviewArrowCursor);
    return true;
}

// The preview's own Command-click (one pick) for a press that did not come through the dialog.
void preview_picked(void*, UInt32 pixel) {
    if (!g_dialog || !G.output_color) return;
    const short k = nearest_fill_index(pixel, global_sub_colors, short(std::clamp<int>(G.n_colors, 1, 256)));
    if (k >= 0) select_entry(g_dialog, k);
}

// The painting colour changed elsewhere: the selected entry takes it (the preview is left).
void follow_painting_colour(DialogRef d) {
    const UInt32 now = painting_colour();
    // Called after the dialog's events, so an unchanged colour must cost nothing and must not
    // redraw the palette.
    if (now == g_seen_colour) return;
    g_seen_colour = now;
    if (sel_index < 0 || sel_index >= G.n_colors) return;
    // Only the fill changes. The matched colour stays, so the same areas of the picture are
    // painted, just with a different colour.
    global_sub_colors[sel_index] = now & 0x00FFFFFFu;
    draw_color_palette(d);
}

void palette_drawer(DialogRef d, DialogItemIndex item) {
    if (item == kPaletteItem) draw_color_palette(d);
}

const EffectDialog kDialog = [] {
    EffectDialog e;
    e.id = kWoodcutDialog;
    e.preview_item = kPreviewItem;
    e.fill = [](DialogRef d) {
        fill(d);
        DialogItemType kind = 0;
        Handle h = nullptr;
        Rect box{0, 0, 0, 0};
        GetDialogItem(d, kPaletteItem, &kind, &h, &box);
        // The item keeps the box just read and gains a drawing routine, so the dialog can repaint
        // the palette by itself.
        SetDialogItem(d, kPaletteItem, userItem, reinterpret_cast<Handle>(NewUserItemUPP(palette_drawer)), &box);
        g_dialog = d;
        // Starting from the present painting colour keeps the first event from looking like a
        // change.
        g_seen_colour = painting_colour();
        preview_set_dropper(preview_picked, nullptr);
    };
    e.preview_press = preview_press;
    e.after_modal_event = follow_painting_colour;
    e.keep = [] { kept = G; };
    e.restore = [] { G = kept; };
    e.item = item;
    e.accept = [](DialogRef) {
        sliders_to_parameters();
        return true;
    };
    e.preview = [](picture* p, const Rect& visible, bool masked) { woodcut_rect(p, &visible, masked, true); };
    e.closing = [](DialogRef d) {
        // Undoes what fill set up. The callbacks and the dialog pointer are cleared too, so that a
        // later preset load or preview click does not reach a closed dialog.
        effect_dispose_sliders(gRows, 6);
        if (effect_services().popup_terminate) effect_services().popup_terminate(d);
        gPresets.closed();
        g_after_restore = nullptr;
        preview_set_dropper(nullptr, nullptr);
        g_dialog = nullptr;
    };
    e.ready = [] { return gSlidersMade; };
    return e;
}();

}  // namespace

// Works like nearest but answers -1 for an empty palette, so callers can tell that there is
// nothing to select. On a tie the first entry wins.
short nearest_fill_index(UInt32 pixel, const UInt32* fill, short n) {
    short best = -1;
    long best_distance = 0;
    for (short k = 0; k < n; ++k) {
        const long dr = long((pixel >> 16) & 255) - long((fill[k] >> 16) & 255);
        const long dg = long((pixel >> 8) & 255) - long((fill[k] >> 8) & 255);
        const long db = long(pixel & 255) - long(fill[k] & 255);
        const long d = dr * dr + dg * dg + db * db;
        if (best < 0 || d < best_distance) best = k, best_distance = d;
    }
    return best;
}

void do_woodcut(short played_back) {
    EffectRun run;
    if (!effect_target(run, played_back != 0)) return;
    wc_use_mask = run.masked;
    gTarget = run.target;
    gRect = run.rect;
    // Comes before the dialog so that the palette is ready for its first drawing and preview. A
    // recorded run has source 2 and keeps the palette that the script loaded.
    calculate_color_set(run.target, &run.rect, global_colors, global_sub_colors);
    if (!played_back && !run_effect_dialog(kDialog, run)) {
        gTarget = nullptr;
        return;
    }
    gTarget = nullptr;
    aborted = false;
    // The undo must be open before the pixels change, because an interrupted run is taken back
    // through it below. The interrupt flag is cleared first so that an earlier one does not cancel
    // this run.
    effect_open_undo(run, kWoodcutToken);
    woodcut_rect(run.target, &run.rect, wc_use_mask, false);
    if (aborted) {
        aborted = false;
        undo(true);
        return;
    }
    // Reached only by a completed run; cancelled dialogs and interrupted passes return earlier and
    // are not recorded.
    effect_finish(run, rec_woodcut);
}

// --- Script form

namespace {

// The order written here is the token's layout: four floats, five shorts, the matched colours,
// then the fills. read_token and the list branch of proc_woodcut walk through it in the same order
// and must change with it.
void write_token(session_channel* c, const woodcut_preset& p, const UInt32* match, const UInt32* fill) {
    const token_writer w{c};
    const short n = std::clamp<SInt16>(p.n_colors, 1, 256);
    w.header(kWoodcutToken, kFixedLength + 8 * n);
    for (float v : {p.black_edge, p.erosion_edge, p.heaviness, p.color_edge}) w.put(&v, 4, kElementFraction);
    w.s16(p.erosion_time);
    w.s16(n);
    w.s16(p.color_source);
    w.s16(p.output_black);
    w.s16(p.output_color);
    w.put(match, 4 * n, kElementLongs);
    w.put(fill, 4 * n, kElementLongs);
}

// The token's settings and palette; its length must be that of its colour count.
bool read_token(session_channel* c, token_header* h, woodcut_preset& p, UInt32* match, UInt32* fill) {
    if (!h || h->length < kFixedLength) return token_has_data(nullptr, 0);
    float f[4];
    for (float& v : f)
        if (session_get_bytes(c, reinterpret_cast<char*>(&v), 4, kElementFraction) != 0) return false;
    short s[5];
    for (short& v : s)
        if (session_get_bytes(c, reinterpret_cast<char*>(&v), 2, kElementShorts) != 0) return false;
    // The length must fit the count before the palettes are read. This also limits the reads to
    // the 256 entries the arrays can hold; 10 colours are accepted only with a length of 114.
    if (s[1] < 1 || s[1] > 256 || h->length != kFixedLength + 8 * s[1]) return false;
    if (session_get_bytes(c, reinterpret_cast<char*>(match), 4 * s[1], kElementLongs) != 0) return false;
    if (session_get_bytes(c, reinterpret_cast<char*>(fill), 4 * s[1], kElementLongs) != 0) return false;
    p.black_edge = f[0], p.erosion_edge = f[1], p.heaviness = f[2], p.color_edge = f[3];
    p.erosion_time = s[0], p.n_colors = s[1], p.color_source = s[2];
    p.output_black = UInt8(s[3]), p.output_color = UInt8(s[4]);
    woodcut_hold(p);
    return true;
}

// Reads one palette line, such as match_color red 255 green 128 blue 0, which gives 0xFF8000. The
// result is stored only after the three values and the end of the line have been accepted.
bool colour_line(char** text, char* line, const char* keyword, UInt32* out) {
    char* p = nullptr;
    if (!continuation_line(&p, line, keyword)) return false;
    short r = 0, g = 0, b = 0;
    if (!kw_short(&p, "red", &r, 0, 255) || !kw_short(&p, "green", &g, 0, 255) || !kw_short(&p, "blue", &b, 0, 255) ||
        !assure_eol(&p))
        return false;
    (void)text;
    *out = UInt32(r) << 16 | UInt32(g) << 8 | UInt32(b);
    return true;
}

}  // namespace

void rec_woodcut() {
    woodcut_preset p = G;
    // A played-back run keeps the recorded palette.
    p.color_source = 2;
    write_token(nullptr, p, global_colors, global_sub_colors);
}

bool proc_woodcut(short mode, session_channel* c, token_header* h, char** text, bool) {
    woodcut_preset p;
    // Static storage keeps these 2 KB off the stack. The contents remain from earlier calls, so
    // only the first n entries, filled by the current call, may be used.
    static UInt32 match[256], fill[256];
    switch (mode) {
        case kScriptRegister:
            register_keyword("woodcut", proc_woodcut);
            register_token(kWoodcutToken, proc_woodcut, kTokenNeedsDocument);
            return true;
        case kScriptTextToToken: {
            double be = 0, ee = 0, hv = 0, ce = 0;
            short et = 0, cs = 0, n = 0, ob = 0, oc = 0;
            // The keywords are read in the order in which the token-to-text branch prints them. A
            // value out of range or a missing keyword fails the command before a token is written.
            if (!text || !kw_double(text, "black_edge", &be, 0, 100) || !kw_short(text, "erosion_time", &et, 0, 20) ||
                !kw_double(text, "erosion_edge", &ee, 0, 100) || !kw_double(text, "heaviness", &hv, 0, 1) ||
                !kw_short(text, "color_source", &cs, 0, 2) || !kw_short(text, "n_colors", &n, 1, 256) ||
                !kw_double(text, "color_edge", &ce, 0, 100) || !kw_short(text, "output_black", &ob, 0, 1) ||
                !kw_short(text, "output_color", &oc, 0, 1) || !assure_eol(text))
                return false;
            char line[258];
            for (short i = 0; i < n; ++i)
                if (!colour_line(text, line, "match_color", &match[i])) return false;
            for (short i = 0; i < n; ++i)
                if (!colour_line(text, line, "fill_color", &fill[i])) return false;
            char* q = nullptr;
            if (!continuation_line(&q, line, "end_woodcut") || !assure_eol(&q)) return false;
            p.black_edge = float(be), p.erosion_edge = float(ee), p.heaviness = float(hv), p.color_edge = float(ce);
            p.erosion_time = et, p.n_colors = n, p.color_source = cs;
            p.output_black = UInt8(ob), p.output_color = UInt8(oc);
            write_token(c, p, match, fill);
            return true;
        }
        case kScriptTokenToText: {
            if (!read_token(c, h, p, match, fill)) return false;
            char line[400];
            // Five decimals are printed, so a setting that goes through text and back can differ
            // slightly from the one in the token.
            std::snprintf(line, sizeof line,
                          "woodcut black_edge %8.5f erosion_time %d erosion_edge %8.5f heaviness %8.5f color_source %d "
                          "n_colors %d color_edge %8.5f output_black %d output_color %d\n",
                          double(p.black_edge), int(p.erosion_time), double(p.erosion_edge), double(p.heaviness),
                          int(p.color_source), int(p.n_colors), double(p.color_edge), int(p.output_black),
                          int(p.output_color));
            script_output(line);
            for (int pass = 0; pass < 2; ++pass) {
                const UInt32* set = pass ? fill : match;
                for (short i = 0; i < p.n_colors; ++i) {
                    std::snprintf(line, sizeof line, "  %s red %d green %d blue %d\n", pass ? "fill_color" : "match_color",
                                  int((set[i] >> 16) & 0xFF), int((set[i] >> 8) & 0xFF), int(set[i] & 0xFF));
                    script_output(line);
                }
            }
            script_output("end_woodcut\n");
            return true;
        }
        case kScriptPlay:
            if (!read_token(c, h, p, match, fill)) return false;
            // The played settings and palette replace the current ones and remain after the run,
            // so the next dialog starts from them.
            G = p;
            std::memcpy(global_colors, match, sizeof(UInt32) * size_t(p.n_colors));
            std::memcpy(global_sub_colors, fill, sizeof(UInt32) * size_t(p.n_colors));
            do_woodcut(1);
            return true;
        case kScriptListElements: {
            if (!h || h->length < kFixedLength) return false;
            float f = 0;
            short s = 0;
            const struct {
                short label;
                float high, step;
                short form;
            } rows[4] = {{kBlackEdgeList, 100, 0.1f, 3}, {kErosionEdgeList, 100, 0.1f, 3}, {kHeavinessList, 1, 0.001f, 0},
                         {kColorEdgeList, 100, 0.1f, 3}};
            for (const auto& r : rows) {
                // The offset is taken before the value is read, so the list element refers to the
                // value's own place in the token. Reading then moves on to the next one, so offset
                // and read must stay in this order throughout this branch.
                add_sl_slider_float(r.label, get_session_offset(c), 0, r.high, r.step, r.form);
                if (session_get_bytes(c, reinterpret_cast<char*>(&f), 4, kElementFraction) != 0) return false;
            }
            add_sl_slider_short(kErosionTimeList, get_session_offset(c), 0, 20, 1);
            if (session_get_bytes(c, reinterpret_cast<char*>(&s), 2, kElementShorts) != 0) return false;
            add_sl_slider_short(kNColorsList, get_session_offset(c), 1, 256, 1);
            short n = 0;
            if (session_get_bytes(c, reinterpret_cast<char*>(&n), 2, kElementShorts) != 0) return false;
            // The count decides how many colour elements follow, so it is checked against the
            // token's length before the loops over the palettes.
            if (n < 1 || n > 256 || h->length != kFixedLength + 8 * n) return false;
            add_sl_radio_buttons(kSourceList, get_session_offset(c), 3);
            if (session_get_bytes(c, reinterpret_cast<char*>(&s), 2, kElementShorts) != 0) return false;
            for (short label : {kBlackList, kColorList}) {
                add_sl_check_box(label, get_session_offset(c));
                if (session_get_bytes(c, reinterpret_cast<char*>(&s), 2, kElementShorts) != 0) return false;
            }
            UInt32 w = 0;
            for (short pass = 0; pass < 2; ++pass)
                for (short i = 0; i < n; ++i) {
                    add_sl_Pixel(pass ? kFillList : kMatchList, get_session_offset(c));
                    if (session_get_bytes(c, reinterpret_cast<char*>(&w), 4, kElementLongs) != 0) return false;
                }
            return true;
        }
        default: return true;
    }
}

void install_woodcut() {
    static const script_handler handlers[] = {proc_woodcut};
    add_script_handlers(handlers, 1);
}
