// Drags that end over document windows and palettes. A document window takes pictures dragged to
// it from another window of the program: each picture item becomes a new layer centred on the
// drop point, the layer adjuster then current. Layer drags ('PFLT') are the layer adjuster's own
// and pass over document windows untouched; files arrive only as desktop drops.
#pragma once

#include "platform/dnd/Drag.h"

constexpr FlavorType kPictureFlavor = FOUR_CHAR_CODE("PICT");
constexpr FlavorType kLayerFlavor = FOUR_CHAR_CODE("PFLT");
// A dropped picture's data is not read past this size.
constexpr Size kLargestDroppedPictureBytes = Size(96) << 20;

// Every item of the drag is a layer drag, or a picture coming from another window.
bool IsValidEditWinDrag(DragRef drag);
// Highlights the window while an acceptable drag from elsewhere is over its port; always noErr.
OSErr EditWinTrackingHandler(DragTrackingMessage message, WindowRef window, void* refCon, DragRef drag);
// A layer per picture item, centred on the drop point; dragNotAcceptedErr when the window shows
// no document, the drag is not acceptable as a whole, or a picture cannot be read or become a
// layer (the layers of earlier items stay).
OSErr EditWinReceiveDropHandler(WindowRef window, void* refCon, DragRef drag);
// The drop itself, for a drag with the attributes given released at the global point over the
// area (its window's port current).
class LmvrEditArea;
bool valid_edit_win_drag(DragRef drag, DragAttributes attributes);
OSErr drop_pictures_on(LmvrEditArea* area, DragRef drag, DragAttributes attributes, Point global);
// Score-card palettes take only layer drags; their tracking does nothing.
OSErr FloaterPalTrackingHandler(DragTrackingMessage message, WindowRef window, void* refCon, DragRef drag);
OSErr FloaterPalReceiveDropHandler(WindowRef window, void* refCon, DragRef drag);

// Installs or removes the document window's two handlers.
void install_edit_win_drag_handlers(WindowRef window, void* refCon);
void remove_edit_win_drag_handlers(WindowRef window);

// The drop's state, for checks: whether the last tracked drag was acceptable and highlighted.
struct EditWinDragState {
    bool accept = false;
    bool in_content = false;
};
const EditWinDragState& edit_win_drag_state();
