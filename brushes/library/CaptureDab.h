// Capturing a dab: the pixels of the current document's rectangular selection become the grey
// density map of the current brush's dab (255 full paint, 0 none), the dab type becomes
// Captured and the dab is rebuilt from the map. Run by the command "MenuFile|Capture_Dab" and
// by the script keyword "capture_brush" (token 124, no data).
#pragma once

#include "platform/core/MacTypes.h"
#include "scripts/registry/ScriptRegistry.h"

constexpr short kCaptureBrushToken = 124;
constexpr short kCapturedDab = 3;  // the dab type
// The largest captured dab, rows and columns alike: what a pen picture file may hold.
constexpr short kLargestPenPicture = 2048;
constexpr short kCapturedDabTooLargeAlert = 567;

// What capturing tells the palettes, installed at start-up; null entries do nothing.
struct CaptureDabHooks {
    // The dab-type controls show the type, the bristle controls are enabled for it, and the
    // dab preview is redrawn showing the dab.
    void (*dab_type_shown)(short type) = nullptr;
};
void install_capture_dab_hooks(const CaptureDabHooks* hooks);

// Without a document, a rectangular selection on it, or with a current layer, nothing happens
// and nothing is recorded. A selection larger than the dab can hold is refused with an alert;
// without memory there is no captured dab afterwards.
void capture_penpic();
void rec_capture_brush();
bool proc_capture_brush(short mode, session_channel* channel, token_header* header, char** text,
                        bool alternate);
void install_capture_dab_script();

// The captured dab as a record: rows and columns (16-bit, host order), 16 reserved bytes, then
// the density bytes row by row; null without a captured dab or memory.
Handle penpic_to_resource();
