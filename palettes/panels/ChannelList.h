// The channel list: one row an entry of the current document's mask list (the document, the
// current layer's layer mask and channels, the document's channels), each an eye box, the
// mask's thumbnail and its name. A click on the eye shows or hides the mask over the image, a
// click on the row selects it (a hidden one is shown first), and scrolling moves the first row.
// It is the helper the palette kit makes for the "Mask List" quickdraw rectangle.
#pragma once

#include "palettes/classic/PalettedBuddy.h"
#include "palettes/panels/RowClicks.h"
#include "platform/ui/Controls.h"

struct mask_entry;

class CMaskThumbList : public CPalettedBuddy {
public:
    short GetItemHeight() const;
    short GetStartIndex() const;
    short GetLastIndex() const;
    bool IsItemThumbDirty(short index) const;
    void OnResizeHeight(short height);

    void OnHit(WindowRef window, const Rect& area, Point where, long when,
               unsigned short modifiers) override;
    bool OnToolTip(const Rect& area, Point where, unsigned char* text) override;
    void ResetData() override {}
    void OnDraw(WindowRef window, const Rect& area) override;
    void OnDrawItem(short index, const Rect& list, WindowRef window);

private:
    bool thumbnails_only_ = false;
    RowClicks clicks_;
};

// The entry on the list's row under where, null when none (rows above 32 are never hit).
mask_entry* mask_list_entry_at(const Rect& area, Point where);

// The list's scroll bar values, and a press on it.
void mask_scroll_values(unsigned long* minimum, unsigned long* total, unsigned long* offset,
                        unsigned long* visible);
bool mask_scroll_track(ControlRef bar, Point where);

// Installs the helper's factory ("CMaskThumbList"), its scroll bar's procedures and the
// showing of the Channels section.
void install_channel_list_operations();
