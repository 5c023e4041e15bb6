/*
 * Paints a preview of the current fill straight into a picture's 32-bit pixels, for status 2
 * alone. The kind of fill selects the middle of a gradient square, a piece of the clone source,
 * the weave or the paper colour, and other kinds go to a named operation. The kinds painted here
 * clear the top byte of each pixel. An unusable clone source leaves the pixels as they were, while
 * a missing weave gives plain paper.
 */
#include "materials/FillPreview.h"
#include "materials/Weaving.h"

#include <cstring>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "commands/menus/WindowMenu.h"
#include "document/canvas/Canvas.h"
#include "editing/fill/FillState.h"
#include "materials/Gradient.h"
#include "palettes/classic/InterfacePictures.h"
#include "commands/legacy/LegacyOperations.h"
#include "platform/core/MacMemory.h"

namespace {

constexpr short kSquare = 64;

void gradient_middle(UInt32* px, short w, short h) {
    Handle square = NewHandle(Size(sizeof(Rect) + sizeof(UInt32) * kSquare * kSquare));
    if (!square) return;
    const Rect header{0, 0, kSquare, kSquare};
    std::memcpy(*square, &header, sizeof header);
    // White to begin with, so that pixels the gradient does not write show as white.
    std::memset(*square + sizeof header, 0xFF, sizeof(UInt32) * kSquare * kSquare);
    compute_grad_square(square, nullptr, 2, false);
    // The handle is dereferenced again because its block may have moved during the call.
    const UInt32* from = reinterpret_cast<const UInt32*>(*square + sizeof header);
    // Centres the picture on the square. A width of 40 starts at column 12; a width of 100 starts
    // at -18, so 18 columns on either side come out white.
    const int left = kSquare / 2 - w / 2, top = kSquare / 2 - h / 2;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int sx = left + x, sy = top + y;
            // A picture larger than the square keeps white where the square does not reach.
            px[size_t(y) * size_t(w) + size_t(x)] =
                sx >= 0 && sx < kSquare && sy >= 0 && sy < kSquare ? from[sy * kSquare + sx] & 0xFFFFFF : 0xFFFFFF;
        }
    DisposeHandle(square);
}

}  // namespace

void compute_fill_with(char** pic, Rect* area, short status, bool* changed) {
    if (changed) *changed = false;
    if (status != 2 || !pic || !*pic) return;
    const short w = pic_width(pic), h = pic_height(pic);
    UInt32* px = pic_pixels(pic);
    if (!px || w <= 0 || h <= 0) return;
    switch (fill_with) {
        case kFillWithGradient: gradient_middle(px, w, h); return;
        case kFillWithClone: {
            Rect r;
            std::memcpy(&r, *pic, sizeof r);
            picture* clone = clone_source;
            // The picture's own rectangle is used as coordinates in the clone source and must lie
            // wholly inside it; there is no partial copy.
            if (!clone || !clone->pd || r.top < 0 || r.left < 0 || clone->width < r.right || clone->height < r.bottom)
                return;
            for (short y = 0; y < h; ++y) {
                UInt32* row = px + size_t(y) * size_t(w);
                RIP_pb_get(clone->pd, short(r.top + y), r.left, w, row);
                for (short x = 0; x < w; ++x) row[x] &= 0xFFFFFF;
            }
            return;
        }
        case kFillWithWeave:
            // Without a weave the case falls through to the paper colour.
            if (global_weaving) {
                render_current_weave(px, w, h);
                for (size_t i = 0; i < size_t(w) * size_t(h); ++i) px[i] &= 0xFFFFFF;
                return;
            }
            [[fallthrough]];
        case kFillWithPaperOnly: {
            // With no document open the paper is taken as white.
            const UInt32 paper = canvas::main_buffer ? canvas::main_buffer->paper_color & 0xFFFFFF : 0xFFFFFF;
            for (size_t i = 0; i < size_t(w) * size_t(h); ++i) px[i] = paper;
            return;
        }
        default:
            // The colour palettes' own flat square, with the display's colour conversion.
            call_operation("compute_flat_color", pic, area, status, changed);
            return;
    }
}
