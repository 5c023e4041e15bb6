// The Mosaic dialog: while it is open, clicks and drags in the document lay, erase, recolour or
// select tiles with the tool chosen in it; its sliders set the sizes and randomness of new
// tiles, its swatch the grout colour and its pop-up the whole-mosaic actions. Every stroke and
// action is its own undo step and script token; the dialog closes only with Done.
#pragma once

#include "window/document/EventDelegate.h"

class canvas;

class MosaicEventDelegate : public IEventDelegate {
public:
    void doMouseDown(const DocEvent& event) override;
};

// The dialog from opening to Done; a position other than (-1, -1) places it there.
void do_mosaic(short left, short top);
// The current document's tile count shown in the open dialog.
void update_ntiles(canvas* doc);

// The dialog open now, or null (for checks that drive it).
DialogRef mosaic_dialog();
// The item the open dialog's action pop-up shows (0 while none is open).
short mosaic_action_shown();
