// Placing the classic dialogs and windows on the active monitor and small queries they share.
#pragma once

#include "platform/core/MacTypes.h"
#include "platform/ui/MacWindows.h"

// Where a window of `width` by `height` goes on `monitor`: centred across, `percent` of the free
// height down (integer arithmetic truncating towards zero).
Point position_on_monitor(const Rect& monitor, short width, short height, short percent);
// Centres the window on the active monitor, in front.
void CenterWindow(WindowRef window);
// Moves the window to h and v kept inside the drag limits and below the menu bar; the upper
// limits win for a window larger than the space.
void SetWindowPositionClamped(WindowRef window, short h, short v);
// The program's drag-limit rectangle: the desktop below the menu bar.
extern Rect dragLimitRect;
void GetMouseScreenCoordinates(long& h, long& v);
// Width and height of rectangle `index` (from 0) of 'nrct' resource `id`; 100 by 100 without it.
void get_window_size(short id, short index, short* width, short* height);

#include "platform/ui/Dialogs.h"

// A dialog from its template with item 1 as its default button; null when it cannot be loaded.
DialogRef GetCarbonDialog(short id, void* storage, WindowRef behind);
// The default button is drawn by the system: nothing to do.
inline void HiliteDefault(DialogRef) {}
// Loads dialog `id` and places it on the active monitor, `percent` of the free height down, not
// shown; null when it cannot be loaded.
DialogRef GetPositionDialogNoShow(short id, void* storage, WindowRef behind, short percent);
DialogRef GetCenterDialogNoShow(short id, void* storage, WindowRef behind);
// The same, then shown.
DialogRef GetCenterDialog(short id, void* storage, WindowRef behind);
void GetDialogPosition(DialogRef dialog, short* h, short* v);
// Kept inside the drag limits and below the menu bar.
void SetDialogPosition(DialogRef dialog, short h, short v);
// Return and Enter (without Control) choose item 1, Escape item 2, when it is an active push
// button; everything else is left to the dialog.
Boolean modal_event_filter(EventRecord* event, DialogRef dialog, short* item);
// Dialog events for dialogs shown in the program's own windows, where the system's modal loop
// does not run; the event's point is taken in the dialog's coordinates. Clicks try the items in
// order (a disabled one ends the search, a control is tracked, an edit item takes the focus and
// the click); keys go to the focused edit item, Tab moving to the next one. True when an item
// was hit or a key taken, with the item.
Boolean myDialogSelect(EventRecord* event, DialogRef dialog, short* item);
// A frame round `box` (a line, for a box one or two pixels high), with the text of item
// `item` + 1 sitting on its top left corner's baseline when `titled`. What lies inside a
// taller box stays as it was drawn.
void frame_the_titled_box(DialogRef dialog, Rect box, short item, bool titled);
// A user item's procedure: its box framed, titled by the item after it.
void draw_titled_box_item(DialogRef dialog, DialogItemIndex item);
// An item dimmed and left unchoosable (its enabled flag cleared too, so that neither a click
// nor Return chooses it), or back.
void set_item_choosable(DialogRef dialog, short item, bool on);
// A dialog item's kind, handle and box; a control item's handle is the control.
void EmbeddedGetDialogItem(DialogRef dialog, short item, short* kind, Handle* handle, Rect* box);
// A C text into a dialog text item.
void PutItemText(DialogRef dialog, short item, const char* text);
// Number texts into dialog text items (leading blanks removed, the decimal separator used).
void PutLongIText(DialogRef dialog, short item, long value);
void PutShortIText(DialogRef dialog, short item, short value);
void PutFloatIText(DialogRef dialog, short item, float value, short decimals);
void PutDoubleITextPrec(DialogRef dialog, short item, double value, short decimals);
void PutDoubleIText(DialogRef dialog, short item, double value);

// A press for a modal dialog's filter: true when it lies in the dialog's window, *local then the
// point in it (the mouse may have moved on by the time an item reads it); false when it fell in
// another window, *other then that window (null over none).
bool dialog_press_at(DialogRef dialog, const EventRecord& press, Point* local, WindowRef* other);
