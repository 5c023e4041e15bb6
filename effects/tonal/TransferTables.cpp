/*
 * Maps pixels through four 256-entry byte tables and runs that mapping over the current document's
 * effect target. apply_transfer_tables settles the area, opens an undo record when it has a kind,
 * and gives transfer_apply to effect_rows, which works on each row in place. The colour loop has a
 * plain form and a 64-byte form that must give the same bytes. unity_transfer is a stored answer
 * that does not follow a direct write to the tables, so set_unity_transfer has to run after one.
 */
#include "effects/tonal/TransferTables.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "LumivarRIPLib/Source/TileToView.h"
#include "document/DocumentServices.h"
#include "document/canvas/Canvas.h"
#include "document/pictures/PictureMaker.h"
#include "editing/selection/SelectionRecords.h"
#include "editing/selection/SelectionState.h"
#include "effects/frame/EffectFrame.h"
#include "scripts/registry/ScriptRegistry.h"

bool unity_transfer = true;

bool setup_transfer_tables() { return RIP_setup_transfer_tables(); }

void set_unity_transfer() {
    RIP_setup_transfer_tables();
    bool identity = true;
    // The four tables are read as one block of 1024 bytes starting at the red one, so they must
    // lie one after another: entry 5 of the third table is at 2 * 256 + 5 = 517. The first entry
    // that differs from its index ends both loops.
    for (int table = 0; table < 4 && identity; ++table)
        for (int i = 0; i < 256 && identity; ++i)
            identity = transfer_table_red[table * 256 + i] == i;
    unity_transfer = identity;
}

void reset_transfer_tables() {
    RIP_setup_transfer_tables();
    for (int table = 0; table < 4; ++table)
        for (int i = 0; i < 256; ++i)
            transfer_table_red[table * 256 + i] = static_cast<unsigned char>(i);
    unity_transfer = true;
}

bool wk_fraction(int fraction, bool allow_abort) {
    // Compared unsigned: a negative fraction is as far as one can go.
    const UInt32 u = UInt32(fraction);
    // The limit keeps f within 0 to 1: -1 reads as 4294967295, is cut to 65535 and reports 1.0.
    const UInt32 limited = u >= 65535u ? 65535u : u;
    const DocumentServices& ds = document_services();
    const float f = float(limited) / 65535.0f;
    // Without allow_abort the cancel keys are not even looked at: they stay for a loop that
    // may stop, and `aborted` is not set behind the caller's back.
    if (!allow_abort && ds.wk_fraction_uncancelled) {
        ds.wk_fraction_uncancelled(f);
        return false;
    }
    // A call that may not stop also comes here when no uncancelled reporter is installed; progress
    // is still shown, but the answer is dropped and the caller gets false.
    const bool stop = ds.wk_fraction && ds.wk_fraction(f);
    return allow_abort && stop;
}

void install_effects_composite_services(CompositeServices& s) {
    // The flag is read at each call, not copied now, so the service follows later changes to the
    // tables' state.
    s.unity_transfer = [] { return unity_transfer; };
}

namespace {

// Each pixel is read whole before its place is written, which lets src and dst be the same row.
// With inverting tables 0x80102030 becomes 0x80EFDFCF: the three colour bytes are looked up and
// the top byte is carried over.
void transfer_pixels_base(const UInt32* src, UInt32* dst, long count) {
    for (long i = 0; i < count; ++i) {
        const UInt32 p = src[i];
        dst[i] = (p & 0xFF000000u) | UInt32(transfer_table_red[(p >> 16) & 0xFF]) << 16 |
                 UInt32(transfer_table_green[(p >> 8) & 0xFF]) << 8 | transfer_table_blue[p & 0xFF];
    }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Only functions marked with this are compiled for these instruction sets, so the rest still runs
// on processors without them. A marked function may be reached only after transfer_is_wide has
// answered true.
#define TRANSFER_WIDE [[gnu::target("avx512f,avx512bw,avx512vbmi")]]

// A 256-entry byte table looked up for 64 bytes at once: two 128-entry lookups across register
// pairs, the index's top bit choosing between them.
struct ByteTable {
    __m512i q[4];
};
TRANSFER_WIDE inline ByteTable load_table(const unsigned char* t) {
    ByteTable b;
    for (int i = 0; i < 4; ++i) b.q[i] = _mm512_loadu_si512(t + 64 * i);
    return b;
}
// The permute uses the low seven bits of each index byte. Index 200 has low bits 72, which is
// entry 8 of the second register in each pair; its top bit is set, so the high result is taken,
// from q[3], entry 192 + 8 = 200.
TRANSFER_WIDE inline __m512i look_up(const ByteTable& t, __m512i index) {
    const __m512i low = _mm512_permutex2var_epi8(t.q[0], index, t.q[1]);
    const __m512i high = _mm512_permutex2var_epi8(t.q[2], index, t.q[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
}

// The same tables, sixteen pixels a step: each byte of a pixel through its own channel's table,
// the top byte kept.
TRANSFER_WIDE void transfer_pixels_wide(const UInt32* src, UInt32* dst, long count) {
    const ByteTable red = load_table(transfer_table_red), green = load_table(transfer_table_green),
                    blue = load_table(transfer_table_blue);
    // One mask bit stands for one byte. A 1 in each hex digit picks byte 0 of every four-byte
    // pixel, and the shifts pick bytes 1 and 2; byte 3 is in no mask and so keeps its value.
    constexpr __mmask64 kBlue = 0x1111111111111111ull, kGreen = kBlue << 1, kRed = kBlue << 2;
    long i = 0;
    for (; i + 16 <= count; i += 16) {
        __m512i p = _mm512_loadu_si512(src + i);
        // All 64 bytes are looked up but only the masked ones are kept. The index is the untouched
        // p in all three steps, never the partly changed out.
        __m512i out = _mm512_mask_mov_epi8(p, kBlue, look_up(blue, p));
        out = _mm512_mask_mov_epi8(out, kGreen, look_up(green, p));
        out = _mm512_mask_mov_epi8(out, kRed, look_up(red, p));
        _mm512_storeu_si512(dst + i, out);
    }
    // The plain loop does the last 0 to 15 pixels: of 35, two wide steps do 32 and 3 are left.
    transfer_pixels_base(src + i, dst + i, count - i);
}

bool transfer_is_wide() {
    __builtin_cpu_init();
    // All three are needed: vbmi has the byte permutes, bw the byte masks and blends, f the
    // 512-bit loads and stores.
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
}
#endif

}  // namespace

void transfer_pixels(const UInt32* src, UInt32* dst, long count) {
#if defined(__x86_64__) && defined(__GNUC__)
    // The processor is asked once, at the first call; later calls go straight to the stored
    // function.
    static const auto chosen = transfer_is_wide() ? transfer_pixels_wide : transfer_pixels_base;
    chosen(src, dst, count);
#else
    transfer_pixels_base(src, dst, count);
#endif
}

void transfer_pixels_common(const UInt32* src, UInt32* dst, long count) {
    transfer_pixels_base(src, dst, count);
}

void transfer_mask(const UInt32* src, UInt32* dst, long count) {
    for (long i = 0; i < count; ++i) {
        const UInt32 p = src[i];
        dst[i] = (p & 0x00FFFFFFu) | UInt32(transfer_table_alpha[p >> 24]) << 24;
    }
}

namespace {

// Entry 10 of the general messages is taken by another message.
enum : short { kCorrectionTitle = 169 };

void transfer_apply(const void*, UInt32* row, long count, bool mask_byte) {
    if (mask_byte) transfer_mask(row, row, count);
    else transfer_pixels(row, row, count);
}

}  // namespace

TransferEnd apply_transfer_tables(short kind, bool entire, short title) {
    // Cleared first, so that after the pass the flag does not still tell of an earlier stop.
    aborted = false;
    EffectRun run;
    if (!effect_target(run, false)) return TransferEnd::Nothing;
    // On a canvas both rectangles become the full canvas (top, left, bottom, right) and selection
    // blending is off. A layer keeps the area effect_target gave it and only loses the blending.
    if (entire && !run.to_layer) {
        run.rect = run.doc_rect = {0, 0, run.doc->height, run.doc->width};
        run.masked = false;
    } else if (entire) {
        run.masked = false;
    }
    // A canvas always keeps the channel's plane; a layer only for a channel target.
    if (kind) effect_open_undo(run, kind, !run.to_layer || run.channel);
    EffectRule rule{transfer_apply, nullptr, true, kind == 0};
    rule.banded = true;
    const RowsEnd end = effect_rows(run.target, run.rect, run.masked, false, title, rule);
    // Neither of these ends reaches effect_finish, the redraw or the changed mark below.
    if (end == RowsEnd::NoMemory) return TransferEnd::NoMemory;
    if (end == RowsEnd::Stopped) return TransferEnd::Stopped;
    if (kind) {
        effect_finish(run, nullptr);
        return TransferEnd::Done;
    }
    // A silent pass does not go through effect_finish, so the redraw, the changed mark and the
    // menu update are done here.
    Rect r = run.doc_rect;
    inval_picture_rect(run.doc, &r);
    run.doc->changed = true;
    if (effect_services().menu_update) effect_services().menu_update();
    return TransferEnd::Done;
}

TransferEnd apply_correction(short kind) { return apply_transfer_tables(kind, false, kCorrectionTitle); }

bool begin_channel_view() {
    canvas* doc = canvas::main_buffer;
    // False means that nothing was switched. The answer has to be kept and handed to
    // end_channel_view, which then leaves the view alone.
    if (!doc || !doc->selected_mask || doc->selected_mask->kind != kMaskCanvasChannel) return false;
    temp_view_mask(true);
    doc->Invalidate();
    return true;
}

void end_channel_view(bool shown) {
    if (!shown) return;
    temp_view_mask(false);
    if (canvas::main_buffer) canvas::main_buffer->Invalidate();
}

void inval_transfer_preview(bool entire) {
    canvas* doc = canvas::main_buffer;
    if (!doc) return;
    Rect r{0, 0, doc->height, doc->width};
    if (!entire) {
        // The target query refreshes the selection's effect area; a refused target shows all.
        if (doc->edit_area) {
            // Both answers are ignored; the call is made for its effect on selection_rect and so
            // must come before that is read, or r would hold the area of an earlier query.
            bool whole = false, to_layer = false;
            is_selection_effect(doc, &whole, &to_layer, nullptr, nullptr, false);
            r = doc->selection_rect;
        }
    }
    inval_picture_rect(doc, &r);
}
