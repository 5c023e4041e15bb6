/*
 * Repaints the source image palette and sets its related controls to match the current document
 * and clone source. SourceImageRedraw refreshes the hidden source, updates the buttons and the
 * opacity item, then copies a freshly made thumbnail into the picture object's pixels. The
 * controls are updated before any early return, so they are right even when there is no picture to
 * paint. The install function registers both routines by name.
 */
#include "palettes/panels/SourceImage.h"

#include <algorithm>
#include <cmath>

#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/WindowMenu.h"
#include "document/canvas/Canvas.h"
#include "palettes/classic/InterfacePictures.h"
#include "palettes/classic/PictureObjects.h"
#include "palettes/classic/UpdateTable.h"
#include "palettes/panels/Thumbnails.h"
#include "window/document/EditArea.h"
#include "window/document/EditCommands.h"

namespace {

constexpr short kSelectImageCategory = 472, kUseOpenImageCategory = 473, kTracingOpacityCategory = 475;

canvas* current_document() {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    return area ? area->GetCanvas() : nullptr;
}

}  // namespace

// The pop-up's items run from 100 % down by tenths to 10 %; the pick stores 1 - item / 10, so
// the nearest item to an opacity is the one that stores it.
short tracing_opacity_item(float opacity) {
    // Written as a negated test so that NaN also becomes 0. Halves round up: 0.75 gives 2.5, so
    // item 3, which stores 70 %. An opacity of 0 gives 10, held to item 9, the 10 % entry.
    if (!(opacity >= 0.0f)) opacity = 0.0f;
    return short(std::clamp(std::lround(10.0f - 10.0f * std::min(opacity, 1.0f)), 0L, 9L));
}

void UpdateTracingOpacity() {
    update_short_dispatcher(kTracingOpacityCategory, tracing_opacity_item(get_tracing_paper_opacity()), false);
}

bool SourceImageRedraw(masked_24_bit_object* o) {
    canvas* doc = current_document();
    // This comes before clone_source is read below, because the update may rebuild the source.
    if (doc && doc->IsEmbeddedCloneSourceInvalid()) doc->UpdateEmbeddedCloneSource();
    const bool embedded = clone_source && (clone_source->flags & kCruiserCloneSource);
    show_hide_objects_in_updt_cat(!embedded, kSelectImageCategory, false);
    show_hide_objects_in_updt_cat(!embedded, kUseOpenImageCategory, false);
    enable_disable_objects_in_updt_cat(doc != nullptr, kUseOpenImageCategory, false);
    UpdateTracingOpacity();
    if (!o || !o->main_picture || !load_palette_pic(o->owner, o->main_picture)) return false;
    UInt32* pixels = pic_pixels(o->main_picture);
    const short rows = pic_height(o->main_picture), columns = pic_width(o->main_picture);
    if (!pixels || rows < 1 || columns < 1) return false;
    // White goes in first, so the early returns after this line leave a blank picture and not the
    // previous source.
    std::fill(pixels, pixels + long(rows) * columns, 0xFFFFFFu);
    if (!embedded || !doc || !doc->thumbnails) return false;
    cruiser* source = clone_source;
    // Dropping any cached thumbnail makes the next call draw the source as it is now.
    doc->thumbnails->Dirty(source);
    PixMapHandle thumbnail = doc->thumbnails->Get(source, std::min(rows, columns));
    if (!thumbnail || !*thumbnail || !(*thumbnail)->baseAddr) {
        doc->thumbnails->Forget(source);
        return true;
    }
    const PixMap& pm = **thumbnail;
    const short h = short(pm.bounds.bottom - pm.bounds.top), w = short(pm.bounds.right - pm.bounds.left);
    // QuickDraw keeps flags in the top bits of a pixel map's row bytes, so only the low 14 bits
    // are used as the stride.
    const long row_bytes = pm.rowBytes & 0x3FFF;
    // A 45-row thumbnail in a 60-row picture starts at row 7. The bounds tests in the loops keep a
    // thumbnail larger than the picture from writing outside it.
    const int top = (rows - h) / 2, left = (columns - w) / 2;
    for (int y = 0; y < h; ++y) {
        if (top + y < 0 || top + y >= rows) continue;
        const auto* from = reinterpret_cast<const UInt32*>(pm.baseAddr + y * row_bytes);
        for (int x = 0; x < w; ++x)
            if (left + x >= 0 && left + x < columns) pixels[long(top + y) * columns + left + x] = from[x] & 0x00FFFFFFu;
    }
    // The hidden source is not the document's own: its thumbnail is not kept in the document's
    // cache, where it would outlive it.
    doc->thumbnails->Forget(source);
    return true;
}

void install_source_image_section() {
    // The unary plus turns the lambda into a plain function pointer; the lambda drops the bool
    // result.
    install_operation("SourceImageRedraw", +[](masked_24_bit_object* o) { SourceImageRedraw(o); });
    install_operation("UpdateTracingOpacity", UpdateTracingOpacity);
}
