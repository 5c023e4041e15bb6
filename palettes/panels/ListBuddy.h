// The scrolling list of items (a picture and a name) that a classic palette shows in one of its
// rectangle objects: a one-column list with names (mode 1) or a grid of pictures (mode 2), the
// selected item highlighted. A click selects, a press dragged out of the palette's window drags
// an outline that tears the item off where it is released, and a double click acts on the item.
// The mode is kept between runs as a 'PRTS' setting under the panel's settings id, and a
// filtered panel takes the workspace's order, names and hidden items. Subclasses fill the items
// and say what selecting, tearing off and double-clicking do. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "palettes/classic/DropDownList.h"
#include "palettes/classic/PalettedBuddy.h"
#include "platform/ui/Controls.h"

class CListBuddy : public CPalettedBuddy {
public:
    enum PreviewMode { kNaturalSize = 0, kDoubleSize = 1, kFitRect = 2 };
    static constexpr short kScrollBarWidth = 11;

    explicit CListBuddy(bool filtered);
    ~CListBuddy() override;
    CListBuddy(const CListBuddy&) = delete;
    CListBuddy& operator=(const CListBuddy&) = delete;

    void OnHit(WindowRef window, const Rect& area, Point where, long when, unsigned short modifiers) override;
    void OnDraw(WindowRef window, const Rect& area) override;
    bool OnToolTip(const Rect& area, Point where, unsigned char* text) override;
    // Filters, keeps the selection in range, scrolls to it and calls OnChange.
    void ResetData() override;

    virtual void OnChange() {}
    virtual void SetCurrent(unsigned long row) { first_row_ = row; }
    virtual void GetScrollMetrics(unsigned long* min, unsigned long* max, unsigned long* value,
                                  unsigned long* page) const;
    // The first item of that key drawn into the rectangle as if it were the only row.
    virtual void DrawItem(const unsigned char* key, WindowRef window, const Rect& rect, bool selected);
    virtual void DrawPreview(const unsigned char* key, WindowRef window, const Rect& rect, PreviewMode mode);
    // False, changing nothing, for the current mode or one that is neither 1 nor 2.
    virtual bool ChangeMode(short mode);
    virtual Handle GetSelectedIcon() const;
    virtual void ReadSettings();
    virtual void WriteSettings();
    virtual short GetDefaultMode() const { return 2; }
    virtual std::string GetWorkspaceClassName() const { return std::string(); }
    // The item of the 1-based index in its list position; its cell through the last argument.
    virtual void DrawItem(unsigned long index, WindowRef window, const Rect& area, bool selected,
                          bool withScrollBar, Rect& cell);
    // The display string of the key of the item of the 0-based index.
    virtual void GetItemString(unsigned long index, unsigned char* text) const;
    virtual bool TearOffSetup(short* height, short* width);
    virtual void TearOff(Point) {}
    virtual void DoubleClick() {}
    virtual bool ContextualMenu(EventRecord*, bool) { return false; }

    void SetRightMargin(short margin) { right_margin_ = margin; }
    // The 1-based index under the point (callers check it against the count); -1 outside.
    long MapPointToIndex(const Rect& area, Point where) const;
    // The cell of the 1-based index; false when it is not in view.
    bool CellRect(const Rect& area, unsigned long index, bool withScrollBar, Rect& cell) const;

    // Items are owned: the panel deletes them.
    void AddItem(CListItem* item) { items_.emplace_back(item); }
    void ClearItems() { items_.clear(); }
    size_t ItemCount() const { return items_.size(); }
    CListItem* Item(size_t zeroBased) const { return zeroBased < items_.size() ? items_[zeroBased].get() : nullptr; }
    unsigned long Selected() const { return selected_; }
    void SetSelected(unsigned long index) { selected_ = index; }
    short Mode() const { return mode_; }
    unsigned long Columns() const { return columns_; }
    unsigned long VisibleRows() const { return visible_rows_; }
    unsigned long CellSize() const { return cell_size_; }
    unsigned long FirstRow() const { return first_row_; }
    short SettingsId() const { return settings_id_; }
    bool Filtered() const { return filtered_; }
    bool TornOff() const { return torn_off_; }

protected:
    // What the subclass constructors set; the mode kept under the settings id (read through the
    // installed store) then replaces mode.
    void Configure(short settingsId, short mode, unsigned long selected, unsigned long firstRow);
    // A mode of the subclass's own: its columns and cell size.
    void SetLayout(short mode, unsigned long columns, unsigned long cellSize);
    void SetVisibleRows(unsigned long rows) { visible_rows_ = rows; }
    // A subclass that keeps its entries itself answers for them: how many, whether the 1-based
    // index names one, and its picture drawn into the icon square.
    virtual unsigned long ListCount() const { return items_.size(); }
    virtual bool HasListItem(unsigned long index) const { return index >= 1 && index <= items_.size() && items_[index - 1]; }
    virtual void DrawListIcon(unsigned long index, const Rect& icon, const Rect& clip);
    short tear_height_ = -1, tear_width_ = -1;

private:
    void ApplyMode(short mode);
    unsigned long CentringRow() const;
    // Follows the held button: an outline window once the pointer leaves the palette's window.
    bool TrackTearOff(WindowRef window, Point& release);

    UInt32 last_click_time_ = 0;
    Point last_click_{16000, 16000};
    std::vector<std::unique_ptr<CListItem>> items_;
    short right_margin_ = 0;
    short settings_id_ = 0;
    unsigned long first_row_ = 0, visible_rows_ = 4, selected_ = 0, columns_ = 5;
    short mode_ = 2;
    unsigned long cell_size_ = 35;
    bool single_item_ = false;
    bool filtered_ = false;
    bool torn_off_ = false;
};

// Where the panels keep their mode ('PRTS' resources of the settings file), installed at
// start-up; without it nothing is read or written.
struct ListPanelSettingsStore {
    bool (*read)(short id, short* mode) = nullptr;
    bool (*write)(short id, short mode) = nullptr;
};
void install_list_panel_settings(const ListPanelSettingsStore* store);
// The workspace's order, names and hidden items for a class of panels, installed by the
// workspace code; without it the items stay.
using ListPanelWorkspaceFilter = void (*)(std::vector<std::unique_ptr<CListItem>>& items,
                                          const std::string& className);
void install_list_panel_workspace_filter(ListPanelWorkspaceFilter filter);
// The palette accepts a change of tool state (a click in a list); installed at start-up,
// accepted while none is.
void install_list_panel_state_guard(bool (*accept)());

// A panel's scroll bar moved by delta (held to its range), the panel's first row with it; true
// when the row changed. Nothing moves without a panel.
bool scroll_list_panel(CListBuddy* panel, ControlRef bar, short delta);
// What a panel's scroll bar procedure answers; zeros without a panel.
void list_panel_scroll_metrics(const CListBuddy* panel, unsigned long* minimum, unsigned long* total,
                               unsigned long* offset, unsigned long* visible);
