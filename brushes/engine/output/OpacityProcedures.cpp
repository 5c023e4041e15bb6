// The overwrite and opacity methods: the brush colour laid over the pixels of a run with a
// weight from coverage, grain, opacity and mask.
#include <optional>

#include "LumivarRIPLib/Source/IRIP.h"
#include "LumivarRIPLib/Source/RandomData.h"
#include "brushes/engine/BrushEngineBoundary.h"
#include "brushes/engine/MethodProcedures.h"
#include "brushes/engine/MethodTable.h"
#include "brushes/engine/output/TransparencyCoding.h"

namespace {

constexpr SInt32 kSkip = -1;

// What one pixel's weight gives: the 15-bit weight and the 8-bit amount of a transparency
// layer, or kSkip to leave the pixel alone.
struct Weight {
    SInt32 w;
    SInt32 amount;
};

inline SInt32 blend(SInt32 c, SInt32 t, SInt32 w, SInt32 token) {
    return c + ((w * (t - c) + token) >> 15);
}

inline UInt32 blend_pixel(UInt32 p, UInt32 color, SInt32 w, SInt32 token) {
    const SInt32 r = blend((p >> 16) & 0xFF, (color >> 16) & 0xFF, w, token);
    const SInt32 g = blend((p >> 8) & 0xFF, (color >> 8) & 0xFF, w, token);
    const SInt32 b = blend(p & 0xFF, color & 0xFF, w, token);
    return (p & 0xFF000000u) | UInt32(r) << 16 | UInt32(g) << 8 | UInt32(b);
}

// Whether the mask byte of modes 2 and 3 is the destination's own: painting the buffer itself.
inline bool mask_from_destination() {
    return *glbLumivar.main_drawing_picture == *glbLumivar.main_drawing_buffer;
}

// The dither tokens of one run, drawn in the table's order as get_airrand_token draws them but
// without a call per pixel; the table's position is handed back at the end of the run.
class DitherTokens {
public:
    DitherTokens() : table_(RIP::RRandomData::instance()) {
        if (!table_ || !table_->table) return;
        next_ = table_->next;
        start_ = table_->table;
        end_ = table_->end;
    }
    ~DitherTokens() {
        if (next_) table_->next = next_;
    }
    DitherTokens(const DitherTokens&) = delete;
    DitherTokens& operator=(const DitherTokens&) = delete;
    SInt32 take() {
        if (!next_) return table_ ? table_->get_airrand_token() : 16384;
        const SInt32 token = *next_++;
        if (next_ == end_) next_ = start_;
        return token;
    }

private:
    RIP::RRandomData* table_;
    SInt32* next_ = nullptr;
    SInt32* start_ = nullptr;
    SInt32* end_ = nullptr;
};

// Runs the pixel loop of one procedure. F answers the weight of a pixel from its coverage,
// grain byte and mask term; Dither draws a token per changed pixel in place of 16384.
template <int Mode, bool Trans, bool Dither, class F>
void run_pixels(VectorBrushMessage* msg, BrushStateRec* st, bool own_mask, F weight) {
    UInt32* dest = msg->dest;
    const UInt8* cov = msg->coverage;
    const UInt8* grain = msg->grain;
    const UInt32* mask = msg->mask;
    const UInt32 color = st->cur_color;
    std::optional<DitherTokens> tokens;
    if constexpr (Dither) tokens.emplace();
    const int n = msg->count;
    for (int i = 0; i < n; ++i) {
        const SInt32 c = cov[i];
        if (c == 0) continue;
        SInt32 m = 255;
        if constexpr (Mode != 1) {
            m = SInt32((own_mask ? dest[i] : mask[i]) >> 24);
            if constexpr (Mode == 3) m = 255 - m;
        }
        const Weight wt = weight(c, grain ? SInt32(grain[i]) : 255, m);
        if (wt.w == kSkip) continue;
        if constexpr (Trans) {
            short t, r, g, b;
            if (!gTransparencyCoding->load(dest[i], wt.amount, t, r, g, b)) continue;
            const SInt32 token = Dither ? tokens->take() : 16384;
            r = short(blend(r, (color >> 16) & 0xFF, wt.w, token));
            g = short(blend(g, (color >> 8) & 0xFF, wt.w, token));
            b = short(blend(b, color & 0xFF, wt.w, token));
            gTransparencyCoding->store(&dest[i], t, r, g, b);
        } else {
            const SInt32 token = Dither ? tokens->take() : 16384;
            dest[i] = blend_pixel(dest[i], color, wt.w, token);
        }
    }
}

// Chooses the loop for the message's mask mode and the transparency path; the mode-1 weight
// and the masked weight are separate functions so that each loop holds one formula.
template <bool Dither, class F1, class F23>
void run_procedure(VectorBrushMessage* msg, BrushStateRec* st, F1 plain, F23 masked) {
    if (msg->count <= 0) return;
    const int mode = msg->flags & kVectorMaskModeBits;
    const bool own = mask_from_destination();
    const bool trans = pBSR->write_transparency && gTransparencyCoding;
    switch (mode) {
        case 1:
            if (trans) return run_pixels<1, true, Dither>(msg, st, own, plain);
            return run_pixels<1, false, Dither>(msg, st, own, plain);
        case 2:
            if (trans && !own) return run_pixels<2, true, Dither>(msg, st, own, masked);
            return run_pixels<2, false, Dither>(msg, st, own, masked);
        case 3:
            if (trans && !own) return run_pixels<3, true, Dither>(msg, st, own, masked);
            return run_pixels<3, false, Dither>(msg, st, own, masked);
        default:
            return;
    }
}

Weight by_weight(SInt32 w) { return {w, w >> 7}; }

}  // namespace

void flat_overwrite(VectorBrushMessage* msg, BrushStateRec* st) {
    const SInt32 o16 = st->opacity_16, o257 = st->opacity_257;
    run_procedure<false>(
        msg, st,
        [=](SInt32, SInt32, SInt32) {
            return Weight{o16 >> 1, o16 >> 8};
        },
        [=](SInt32, SInt32, SInt32 m) { return by_weight((m * o257) >> 1); });
}

void pen_opacity(VectorBrushMessage* msg, BrushStateRec* st) {
    const SInt32 o16447 = st->opacity_16447, o516 = st->opacity_516;
    run_procedure<true>(
        msg, st, [=](SInt32 c, SInt32, SInt32) { return by_weight((c * o16447 + 64) >> 7); },
        [=](SInt32 c, SInt32, SInt32 m) { return by_weight((m * o516 * c + 512) >> 10); });
}

void grain_flat_opacity(VectorBrushMessage* msg, BrushStateRec* st) {
    const SInt32 o16447 = st->opacity_16447, o516 = st->opacity_516;
    run_procedure<false>(
        msg, st, [=](SInt32, SInt32 g, SInt32) { return by_weight((g * o16447 + 64) >> 7); },
        [=](SInt32, SInt32 g, SInt32 m) { return by_weight((g * o516 * m + 512) >> 10); });
}

void grain_pen_opacity(VectorBrushMessage* msg, BrushStateRec* st) {
    const SInt32 o516 = st->opacity_516, o257 = st->opacity_257, ga = st->grain;
    run_procedure<false>(
        msg, st,
        [=](SInt32 c, SInt32 g, SInt32) {
            const SInt32 e = grain_effect(UInt8(g), ga);
            return by_weight((c * o516 * e + 512) >> 10);
        },
        [=](SInt32 c, SInt32 g, SInt32 m) {
            const SInt64 p = SInt64(c) * o257 * m * grain_effect(UInt8(g), ga);
            return Weight{SInt32(p >> 17), SInt32(p >> 24)};
        });
}

void grain_bandpass_opacity(VectorBrushMessage* msg, BrushStateRec* st) {
    const SInt32 g16 = st->grain_16, g257 = st->grain_257, o257 = st->opacity_257;
    auto band = [=](SInt32 level) {
        if (level <= 0) return Weight{kSkip, 0};
        const SInt32 b = level * 8 > 255 ? 255 : level * 8;
        return by_weight((b * o257) >> 1);
    };
    run_procedure<false>(
        msg, st, [=](SInt32 c, SInt32 g, SInt32) { return band(((c * g16) >> 16) - (g >> 3)); },
        [=](SInt32 c, SInt32 g, SInt32 m) {
            return band(SInt32((SInt64(c) * g257 * m) >> 16) - (g >> 3));
        });
}

void grain_threshold_overwrite(VectorBrushMessage* msg, BrushStateRec* st) {
    if (msg->count <= 0) return;
    const int mode = msg->flags & kVectorMaskModeBits;
    if (mode < 1 || mode > 3) return;
    const bool own = mask_from_destination();
    const bool trans = pBSR->write_transparency && !(mode != 1 && own);
    const SInt32 g16 = st->grain_16, g257 = st->grain_257;
    const UInt32 color = st->cur_color & 0x00FFFFFF;
    UInt32* dest = msg->dest;
    for (int i = 0; i < msg->count; ++i) {
        const SInt32 c = msg->coverage[i];
        if (c == 0) continue;
        SInt32 t;
        if (mode == 1) {
            t = (c * g16) >> 13;
        } else {
            SInt32 m = SInt32((own ? dest[i] : msg->mask[i]) >> 24);
            if (mode == 3) m = 255 - m;
            if (m == 0) continue;
            t = SInt32((SInt64(c) * g257 * m) >> 13);
        }
        if (msg->grain[i] > t) continue;
        dest[i] = trans ? color : (dest[i] & 0xFF000000u) | color;
    }
}
