/*
 * Turns a "using" value into one strength byte for each pixel of a row. An effect resolves the
 * value once for a document, then asks for the bytes row by row with the resolved source. Both
 * steps read the one table of installed functions, so a source whose function is null is refused
 * at resolving or yields zeros.
 */
#include "effects/colour/VariationSources.h"

#include <algorithm>
#include <memory>
#include <new>

#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionRecords.h"

namespace {
VariationServices gServices;
}  // namespace

// The table is copied, so the caller's struct need not outlive the call.
void install_variation_services(const VariationServices* services) {
    gServices = services ? *services : VariationServices{};
}
const VariationServices& variation_services() { return gServices; }

// The result is reset first, so a false return leaves a uniform source with no mask.
bool resolve_variation_source(canvas* doc, short value, VariationSource* out) {
    *out = VariationSource{};
    if (value < kVaryUniform || !doc) return false;
    if (value == kVaryCloneLuminance) {
        // The clone sampler needs a source; without one there is nothing to read.
        if (!gServices.clone_source_exists || !gServices.clone_source_exists() || !gServices.clone_lum) return false;
    }
    if (value < kVaryMask) {
        out->kind = value;
        return true;
    }
    if (value == kVaryMask) return false;
    // Value 7 asks for entry 2 of the mask list.
    const mask_entry* m = get_indexed_mask(short(value - kVaryMask), false);
    if (!m) return false;
    // A floater's transparency needs no plane: its bytes come from the pixel words themselves.
    const bool plane = (m->kind == kMaskCanvasChannel || m->kind == kMaskLayerChannel || m->kind == kMaskLayerMask);
    if (!(plane && m->mask) && m->kind != kMaskFloaterTransparency) return false;
    out->kind = kVaryMask;
    out->mask = m;
    return true;
}

void variation_row(const VariationSource& source, picture* target, short row, short left, short count,
                   const UInt32* pixels, UInt8* out) {
    if (count <= 0) return;
    // A layer's pixel (row, column) lies at (row, column) + its origin in the document: its
    // bounds begin past the margin its pixels keep around them.
    const bool is_doc = target && target == static_cast<picture*>(canvas::main_buffer);
    // With a layer origin_v of 40, row 3 is read at document row 43; the document itself and a
    // null target add nothing.
    const short dv = is_doc || !target ? 0 : target->origin_v, dh = is_doc || !target ? 0 : target->origin_h;
    switch (source.kind) {
        case kVaryGrain:
            // Zeroed first, so a missing grain function gives strength 0 rather than stale bytes.
            std::fill(out, out + count, UInt8(0));
            if (gServices.grain) gServices.grain(short(row + dv), short(left + dh), count, out);
            return;
        case kVaryLuminance:
            for (short i = 0; i < count; ++i) out[i] = luminance_of(pixels[i]);
            return;
        case kVaryCloneLuminance: {
            // Failed memory is not reported: the row gets strength 0.
            std::unique_ptr<UInt32[]> words(new (std::nothrow) UInt32[size_t(count)]());
            if (!words || !gServices.clone_lum) {
                std::fill(out, out + count, UInt8(0));
                return;
            }
            gServices.clone_lum(short(row + dv), short(left + dh), count, words.get());
            for (short i = 0; i < count; ++i) out[i] = luminance_of(words[i]);
            return;
        }
        case kVaryMask:
            if (source.mask && source.mask->kind == kMaskFloaterTransparency) {
                for (short i = 0; i < count; ++i) out[i] = UInt8(pixels[i] >> 24);
            } else if (source.mask && source.mask->mask) {
                get_mask_span_packed(source.mask->mask, short(row + dv), short(left + dh), count, out);
            } else {
                std::fill(out, out + count, UInt8(0));
            }
            return;
        default:
            std::fill(out, out + count, UInt8(255));
            return;
    }
}
