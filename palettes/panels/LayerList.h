// The layers palette's list of rows: one row a shown layer or group, top of the stack first,
// the canvas last; each row an eye box, the thumbnail (or a type icon when thumbnails are off),
// the name and a lock mark, indented by nesting. Rows follow the layer walk's index space; the
// first visible row is the current document's own. Drawing goes through the palette drawing
// utilities into the current port; thumbnails come only from the document's cache.
#pragma once

#include "document/layers/Cruiser.h"
#include "platform/ui/MacWindows.h"

class CFloThumbList {
public:
    virtual ~CFloThumbList() = default;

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
    bool OnToolTip(const Rect& list, Point where, unsigned char* text) const;
    void OnResizeHeight(short height);

    // The whole list into area; OnRefresh redraws only the rows whose thumbnails are missing.
    void OnDraw(WindowRef window, const Rect& area);
    void OnRefresh(WindowRef window, const Rect& area);
    void OnDrawItem(short index, const Rect& list, WindowRef window);

private:
    Rect row_rect(short display_row, const Rect& list) const;
    bool thumbnails_only_ = false;
};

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
