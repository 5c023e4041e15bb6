/*
 * Moves the layer and mask thumbnail modes between the shared CThumbListSettings and the settings
 * file, one resource for each.
 */
#include "app/workspace/ThumbListModes.h"

#include "app/resources/ResourceFiles.h"
#include "app/workspace/SettingsFile.h"
#include "palettes/panels/LayerTraversal.h"
#include "palettes/panels/ThumbListSettings.h"
#include "platform/core/MacMemory.h"
#include "platform/resources/Resources.h"

namespace {

// Searches the current file, so it must run between the opening and the closing. A missing record
// is passed on as null with size 0, and ModeFromStored decides the mode.
SInt8 read_mode(short number) {
    Handle h = Get1Resource(kThumbSizeType, number);
    const SInt8 mode = CThumbListSettings::ModeFromStored(h ? *h : nullptr, h ? GetHandleSize(h) : 0);
    if (h) ReleaseResource(h);
    return mode;
}

bool write_mode(short file, short number, SInt8 mode) {
    SInt32 value = mode;
    short id = number;
    // A Pascal string: its first byte, 4, is the length of the name.
    unsigned char name[] = "\x04ThSz";
    return add_resource(file, long(sizeof value), &value, kThumbSizeType, id, name, true);
}

}  // namespace

void load_thumb_list_modes() {
    CThumbListSettings* s = CThumbListSettings::GetThumbListSettings();
    short previous = kResFileNotOpened;
    const short file = open_settings_file(false, &previous);
    if (file == -1) {
        // Without a settings file both modes become 1.
        s->layer_mode = s->mask_mode = 1;
    } else {
        s->layer_mode = read_mode(kLayerModeResource);
        s->mask_mode = read_mode(kMaskModeResource);
        close_settings_file(file, previous);
    }
    gFloListThumbSize = GetFloaterThumbnailSize();
}

bool save_thumb_list_modes() {
    const CThumbListSettings* s = CThumbListSettings::GetThumbListSettings();
    short previous = kResFileNotOpened;
    const short file = open_settings_file(true, &previous);
    if (file == -1) return false;
    // Both modes are written before the results are combined, so a failure of the first does not
    // keep the second from being tried.
    const bool layer = write_mode(file, kLayerModeResource, s->layer_mode);
    const bool mask = write_mode(file, kMaskModeResource, s->mask_mode);
    close_settings_file(file, previous);
    return layer && mask;
}
