// The path library's list in the Selection Portfolio, on the shared list panel: one row an item
// of the current library, its 30 x 30 preview and its name, or a grid of the previews. A click
// makes the item current (the section's preview shows it), a double click places it into the
// current document; selected paths dragged by the selection adjuster and released over the list
// become a new item. It is the helper the palette
// kit makes for the "Selection List" quickdraw rectangle. Main thread only.
#pragma once

#include <string>

#include "core/KVUtils.h"
#include "palettes/panels/ListBuddy.h"

// The list panel keeps no items of its own: every panel shows the one list of the current
// library's items, whose current item is the library's.
class CSelectionBuddy : public CListBuddy {
public:
    explicit CSelectionBuddy(bool filtered = true);
    ~CSelectionBuddy() override;
    // The list the section shows, or none.
    static CSelectionBuddy* getInstance();

    void OnHit(WindowRef window, const Rect& area, Point where, long when, unsigned short modifiers) override;
    void OnDraw(WindowRef window, const Rect& area) override;
    bool OnToolTip(const Rect& area, Point where, unsigned char* text) override;
    // The items again from the current library.
    void ResetData() override;
    // The selected row becomes the library's current item.
    void OnChange() override;
    void DoubleClick() override;
    // An item is dragged out as an outline of its paths' bounds in the current view, and placed
    // as the selection of the document it is released over, the paths' corner where the
    // outline's was.
    bool TearOffSetup(short* height, short* width) override;
    void TearOff(Point global) override;
    bool ChangeMode(short mode) override;
    Handle GetSelectedIcon() const override;
    // Takes the library's current item as the selected one and keeps the scroll in range.
    void FollowLibrary();
    void GetItemString(unsigned long index, unsigned char* text) const override;
    short GetDefaultMode() const override { return 1; }
    std::string GetWorkspaceClassName() const override { return "selectionportfolio"; }

protected:
    unsigned long ListCount() const override;
    bool HasListItem(unsigned long index) const override;
    void DrawListIcon(unsigned long index, const Rect& icon, const Rect& clip) override;

private:
    // Rows as tall as the previews in the list with names.
    void KeepRowHeight();
    // The top-left corner of the dragged item's paths (16.16).
    BPoint origin_{0, 0};
};

// The items' rows: how high one is, and the row under a point of the list's area (-1 none).
constexpr short kSelectionRowHeight = 34;
short selection_list_row_at(const Rect& area, Point where);
// The list's first shown row, the current row (-1 none) and how many items it holds.
short selection_list_top();
short selection_list_current();
short selection_list_count();
// Makes the row current (the library's current item) and scrolls every panel to it; false for
// no such row.
bool sel_set_current(short row);
// The list and the preview drawn again after the library changed.
void redo_friskets();
// Whether a global point lies over the list, shown on the screen (where dragged paths drop).
bool over_selection_list(Point global);

// Installs the helper's factory ("CSelectionBuddy"), its scroll bar's procedures, the list and
// grid modes ("sel_list_mode") and the preview's drawing.
void install_selection_list();
