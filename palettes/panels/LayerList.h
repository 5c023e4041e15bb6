// The layers palette's list of rows: one row a shown layer or group, top of the stack first,
// the canvas last; each row an eye box, the thumbnail (or a type icon when thumbnails are off),
// the name and a lock mark, indented by nesting. Rows follow the layer walk's index space; the
// first visible row is the current document's own. Drawing goes through the palette drawing
// utilities into the current port; thumbnails come only from the document's cache. It is the
// helper the palette kit makes for the "Floater List" quickdraw rectangle.
#pragma once

#include "document/layers/Cruiser.h"
#include "palettes/classic/PalettedBuddy.h"
#include "palettes/panels/RowClicks.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MacWindows.h"

class CFloThumbList : public CPalettedBuddy {
public:

    short GetItemHeight() const;
    short GetStartIndex() const;
    short GetLastIndex() const;
    short GetDisplayableItemCount() const;
    bool IsItemDisplayable(short index) const;
    bool IsItemThumbDirty(short index) const;
    // The display row under the point, −1 when none.
    short GetItemAtPoint(const Rect& list, Point where) const;
    // The index shown on the display row, −1 when none.
    short GetFloatingPictureIndex(short row) const;
    Rect GetLayerThumbnailRect(cruiser* object, const Rect& row) const;
    Rect GetLayerMaskThumbnailRect(cruiser* object, const Rect& row) const;
    // The row's label, at most 32 characters, into text; false when there is none.
    bool ToolTipText(const Rect& list, Point where, unsigned char* text) const;
    void OnResizeHeight(short height);

    // Whether this click, on the row, makes a double click with the one before: the same row,
    // within the system's double-click time and less than 3 pixels away on each axis. The
    // click is remembered in every case.
    bool IsDoubleClick(Point where, short row);

    // A press in the list: control alone opens the row's context menu; command (with shift
    // adding, option subtracting, both intersecting) loads the row's transparency as the
    // selection; the eye box flips visibility over the dragged range of rows, the lock box the
    // lock, a group's thumbnail its disclosure, a selected layer's mask thumbnail switches
    // painting to its layer mask and its thumbnail back; elsewhere on a row a plain click
    // selects the row's layer alone (shift adds or takes it away), a double click opens its
    // options and a drag moves it to a new place with one undo step; below the rows a plain
    // click deselects all. The current tool is asked before the selection changes.
    void OnHit(WindowRef window, const Rect& area, Point where, long when,
               unsigned short modifiers) override;
    // The wheel scrolls the rows, a row a step, within the rows there are; the scroll bar and
    // the list follow.
    bool OnWheel(long delta) override;
    // The row's label, or an empty text off the rows.
    bool OnToolTip(const Rect& area, Point where, unsigned char* text) override;
    // With command over a row right of its eye box, the cursor of the transparency operation a
    // press would do (407 replace, 408 add, 409 subtract, 410 intersect); -1 elsewhere.
    short GetCursor(const Rect& area, const EventRecord* event) override;
    // The tip of a row lies at the height of that row, centred on it, just right of the list,
    // so that it hides none of the rows; false off the rows.
    bool ToolTipPlace(const Rect& list, Point where, Point* at) const override;
    // The rows follow the document: nothing is kept between draws.
    void ResetData() override {}

    // The whole list into area; OnRefresh redraws only the rows whose thumbnails are missing.
    void OnDraw(WindowRef window, const Rect& area) override;
    void OnRefresh(WindowRef window, const Rect& area);
    void OnDrawItem(short index, const Rect& list, WindowRef window);
    // The display row's rectangle in a list drawn into list (the drawn area less its bottom and
    // right edges), and where a row with thumbnails shows its layer kind's picture.
    Rect row_rect(short display_row, const Rect& list) const;
    static Rect kind_picture_rect(const Rect& row);
    // Redraws the one display row, when it is on screen, with its watercolour layer's icon
    // shown as picture: the flowing paint's animation frame. Drawn into the current port,
    // clipped to the row within the list's area.
    void OnWaterColorFlow(WindowRef window, const Rect& area, short picture, short row);

private:
    cruiser* object_at_row(short row) const;
    void drag_to_new_place(WindowRef window, const Rect& inner, Point start, short row, cruiser* c);
    // The options dialog of the object's kind (none for text layers).
    void open_options(cruiser* c);
    bool thumbnails_only_ = false;
    // The watercolour icon's frame while OnWaterColorFlow draws its row, else −1.
    short flow_picture_ = -1;
    RowClicks clicks_;
};

// How a press loads a row's transparency: −1 not (outside the row right of its eye box, or
// without command), 0 replace, 1 add (shift), 2 subtract (option), 3 intersect (both).
short GetTransparencyMode(unsigned short modifiers, Point where, const Rect& row);

// The palette pictures of the rows.
enum : short {
    kEyeShownPicture = 128,
    kEyeHiddenPicture = 129,
    kLockPicture = 130,
    kImageLayerPicture = 131,
    kGroupClosedPicture = 142,
    kGroupOpenPicture = 143,
};
// The picture that stands for a layer's kind in the rows without thumbnails.
short layer_type_picture(cruiser* c);
// The icon of a plug-in layer's own kind (a picture block in host order), or null when its kind
// has none and the generic plug-in layer picture stands for it; the plug-in host installs it.
extern Handle (*plugin_layer_picture_hook)(cruiser* c);

// The list's scroll bar: minimum 0, the current document's first visible row, as many rows as
// it shows and a page of the rows the list's height holds.
void flo_scroll_values(unsigned long* minimum, unsigned long* total, unsigned long* offset,
                       unsigned long* visible);
// A press at where on the list's scroll bar control: the arrows step a row and the page parts a
// page (at least 2 rows, at most half the bar's maximum) while the button is held, the thumb
// scrolls to where it is let go; the first visible row follows and the list is redrawn. False
// when the press is on no part of the bar.
bool flo_scroll_track(ControlRef bar, Point where);
// A press in a thumbnail list's scroll bar: arrows step a row, the page parts a list's height
// less one (2 at least, half the range at most) while held; a thumb drag scrolls once at its
// release. False when the press missed the bar or it is inactive.
bool track_thumb_list_scroll(ControlRef bar, Point where, short rows, short* step, ControlActionUPP action,
                             void (*scroll)(ControlRef, short));

// Installs the list's helper factory ("CFloThumbList"), its scroll bar's metrics and press
// procedures and the showing of the layers section.
void install_layer_list_operations();
