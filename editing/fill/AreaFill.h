// Fills of a whole rectangle of a picture with the fill source at an opacity (0..1): every
// pixel, the pixels as far as the document's selection covers them (or, inverted, does not),
// the selected channel or layer mask with the source's luminance, and everything of
// fill_totrect outside a hole. Each saves the caller's rectangle for undo under label first
// (the caller closes the record) and answers false only when its row buffers cannot be had.
#pragma once

#include "platform/core/MacTypes.h"

class picture;

bool fillselection(picture* p, const Rect& rect, double opacity, short label);
bool fillfrisket(picture* p, const Rect& rect, bool invert, double opacity, short label);
// rect is in p's coordinates; for a layer it is moved into the document's on return.
bool fillmask(picture* p, Rect& rect, double opacity, short label, bool limit_by_selection);
bool filloutsideselection(const Rect& hole);

// The 16-bit strength of an opacity: 0xFFFF is full.
UInt16 fill_strength(double opacity);
