// The Surface Lighting dialog: the document's own lighting edited live, with a preview sphere
// lit by the current map whose markers (one a light) drag the lights or add one; strokes can
// still be painted in the document while it is open. OK records the lighting, Cancel puts
// everything back. Main thread only.
#pragma once

#include "platform/core/MacTypes.h"

class canvas;
struct emap_impasto;
class CEmap;

enum : SInt32 { kImpastoDialogNoMemory = '!MEM', kImpastoDialogNoDocument = 'DOC?' };

// 1 after OK, 0 after Cancel, or one of the codes above.
SInt32 impasto_dialog(canvas* doc);

// The preview sphere: W x H opaque 0xFFRRGGBB pixels lit through the lighting's map at the
// display exposure (4096 = 1.0); black outside the disc.
void display_emap_preview(UInt32* pixels, short W, short H, const CEmap& lighting, short exposure);
// Where a light's marker sits in a preview of W x H at (left, top).
Point impasto_marker_centre(const float direction[3], short left, short top, short W, short H);
// The direction of a light whose marker is put at (mx, my) in that preview.
void impasto_direction_at(short mx, short my, short left, short top, short W, short H, float direction[3]);

void install_impasto_dialog();
