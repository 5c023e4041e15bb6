/*
 * Turns a rectangular selection on the canvas into the grey map held in penpic_body, penpic_nrows
 * and penpic_ncols, and has the brush's dab rebuilt from it. The menu command and the script
 * keyword both end in capture_penpic. The tests of selection and size come before the old map is
 * cleared, so a refusal there leaves the brush as it was. penpic_to_resource later packs the same
 * three globals into one handle.
 */
#include "brushes/library/CaptureDab.h"

#include <cstring>
#include <new>
#include <vector>

#include "LumivarRIPLib/Source/RIPCalls.h"
#include "brushes/BrushFileServices.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/wet/WaterColorCommands.h"
#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionState.h"
#include "platform/core/MacMemory.h"
#include "scripts/tokens/ScriptTokens.h"

namespace {

CaptureDabHooks gHooks;

// The dab-flags bit of a variant whose pen picture comes with its file.
constexpr UInt32 kDabFlagPenPicture = 4;
constexpr short kCaptureBrushRequirements = 0x000A;

void alert(short n) {
    if (auto stop = brush_file_services().stop_alrt) stop(n);
}

// The complement of the average of the three colour bytes.
UInt8 density(UInt32 pixel) {
    // The top byte is ignored. White gives 255 - 765 / 3 = 0 and black 255; 0xFF8000 sums to 383,
    // a third of that is 127, so the density is 128.
    const UInt32 sum = ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF);
    return UInt8(255 - sum / 3);
}

}  // namespace

void install_capture_dab_hooks(const CaptureDabHooks* hooks) {
    gHooks = hooks ? *hooks : CaptureDabHooks{};
}

void capture_penpic() {
    canvas* doc = canvas::main_buffer;
    if (!doc || !doc->pd.valid()) return;
    bool rectangle = false;
    if (!is_selection(doc, &rectangle) || !rectangle || doc->floating_picture) return;
    Rect r = doc->selection_rect;
    // Only what lies on the picture is read.
    if (r.top < 0) r.top = 0;
    if (r.left < 0) r.left = 0;
    if (r.bottom > doc->height) r.bottom = doc->height;
    if (r.right > doc->width) r.right = doc->width;
    // A selection wholly off the picture ends up negative here: left 900 on a picture 800 wide has
    // its right edge cut to 800, which gives -100 columns and no capture.
    const SInt32 rows = SInt32(r.bottom) - r.top, columns = SInt32(r.right) - r.left;
    if (rows <= 0 || columns <= 0) return;
    // Refused before the old dab is let go, which then stays.
    if (rows > kLargestPenPicture || columns > kLargestPenPicture) {
        alert(kCapturedDabTooLargeAlert);
        return;
    }

    zap_penpic();
    const size_t bytes = size_t(rows) * size_t(columns);
    std::vector<UInt32> row;
    try {
        // A refusal by the memory check takes the same way out as a failed allocation, so the body
        // and its counts are cleared together.
        if (!RIP_memory_prep(bytes)) throw std::bad_alloc();
        penpic_body.resize(bytes);
        row.resize(size_t(columns));
    } catch (const std::bad_alloc&) {
        zap_penpic();
        return;
    }
    penpic_nrows = SInt16(rows);
    penpic_ncols = SInt16(columns);
    UInt8* out = penpic_body.data();
    for (SInt32 i = 0; i < rows; ++i) {
        RIP_pb_get(doc->pd, SInt16(r.top + i), r.left, SInt16(columns), row.data());
        for (UInt32 pixel : row) *out++ = density(pixel);
    }

    bdef.dab_type = kCapturedDab;
    bdef.dab_flags &= ~kDabFlagPenPicture;
    show_brush = true;
    if (gHooks.dab_type_shown) gHooks.dab_type_shown(kCapturedDab);
    // Built before the cache is updated, because update_brush_cache writes nothing while settings
    // still differ from the built ones.
    standard_build_test(true);
    update_brush_cache();
    rec_capture_brush();
}

void rec_capture_brush() { rec_token(kCaptureBrushToken); }

bool proc_capture_brush(short mode, session_channel* channel, token_header*, char** text, bool) {
    return keyword_script_command(mode, channel, text, "capture_brush", kCaptureBrushToken,
                                  capture_penpic, proc_capture_brush, kCaptureBrushRequirements);
}

void install_capture_dab_script() {
    static const script_handler handlers[] = {proc_capture_brush};
    add_script_handlers(handlers, 1);
}

Handle penpic_to_resource() {
    if (penpic_nrows <= 0 || penpic_ncols <= 0) return nullptr;
    const size_t bytes = size_t(penpic_nrows) * size_t(penpic_ncols);
    if (penpic_body.size() < bytes) return nullptr;
    // Bytes 4 to 19 keep the zeros of NewHandleClear. A dab of 3 rows and 5 columns takes 20 + 15
    // = 35 bytes. The caller owns the handle.
    Handle h = NewHandleClear(Size(20 + bytes));
    if (!h) return nullptr;
    std::memcpy(*h, &penpic_nrows, 2);
    std::memcpy(*h + 2, &penpic_ncols, 2);
    std::memcpy(*h + 20, penpic_body.data(), bytes);
    return h;
}
