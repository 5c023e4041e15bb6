/*
 * Holds the one settings object for the two lists' thumbnail modes and turns a mode into a pixel
 * size. A mode change checks the value, stores it, then redraws the list concerned and updates the
 * menus; a mode equal to the current one does nothing, which spares the redraw.
 */
#include "palettes/panels/ThumbListSettings.h"

#include <cstring>

#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "palettes/classic/ClassicPalettes.h"
#include "palettes/panels/LayerTraversal.h"

CThumbListSettings CThumbListSettings::m_ThumbList;

namespace {

constexpr short kFloaterListCategory = 192;
constexpr short kMaskListCategory = 222;

}  // namespace

SInt8 CThumbListSettings::ModeFromStored(const void* data, long size) {
    SInt32 v = 1;
    // Copied bytewise, so the data need not be aligned; fewer than 4 bytes leave the default of 1.
    if (data && size >= 4) std::memcpy(&v, data, 4);
    return v < 0 || v > 3 ? 1 : SInt8(v);
}

short thumbnail_size_of_mode(short mode) {
    switch (mode) {
        case 1: return 32;
        case 2: return 64;
        case 3: return 96;
        default: return 14;
    }
}

short GetFloaterThumbnailSize() { return thumbnail_size_of_mode(GetFloaterMenuMode()); }
short GetMaskThumbnailSize() { return thumbnail_size_of_mode(GetMaskMenuMode()); }
short GetFloaterMenuMode() { return CThumbListSettings::GetThumbListSettings()->layer_mode; }
short GetMaskMenuMode() { return CThumbListSettings::GetThumbListSettings()->mask_mode; }

void FloatersThumbnailModeChange(short mode) {
    const SInt8 m = SInt8(mode);
    CThumbListSettings* s = CThumbListSettings::GetThumbListSettings();
    if (m < 0 || m >= 4 || m == s->layer_mode) return;
    s->layer_mode = m;
    // The size is read back through layer_mode, so the mode must be stored first, and the global
    // must be current before the list is redrawn.
    gFloListThumbSize = GetFloaterThumbnailSize();
    update_void_dispatcher(kFloaterListCategory, false);
    menu_update();
}

void MasksThumbnailModeChange(short mode) {
    const SInt8 m = SInt8(mode);
    CThumbListSettings* s = CThumbListSettings::GetThumbListSettings();
    if (m < 0 || m >= 4 || m == s->mask_mode) return;
    s->mask_mode = m;
    update_void_dispatcher(kMaskListCategory, false);
    menu_update();
}

void install_thumb_list_operations() {
    install_operation("FloatersThumbnailModeChange", FloatersThumbnailModeChange);
    install_operation("MasksThumbnailModeChange", MasksThumbnailModeChange);
}
