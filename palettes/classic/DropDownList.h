// The drop-down list selector of the classic palettes: closed, a small button showing the
// selected item's picture; pressed, a list of every item as a cell under it in the shared
// selector window, one column of picture and name (list mode) or a grid of pictures (grid
// mode). The list grows in whole cells by its grow box, its mode is switched from the menu
// button, a resting pointer shows the cell's name, and a cell (or the closed control) can be
// dragged out to the custom palettes. Subclasses fill the items and apply a choice. The mode
// and the list's rectangle persist in the settings file under the control's settings id (1:
// never saved). Main thread only; one list is open at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/MacTypes.h"
#include "platform/ui/Lists.h"
#include "platform/ui/MacWindows.h"
#include "platform/ui/Menus.h"
#include "window/objects/WindowObjects.h"

// Every control that shows the selector window.
using CSelectorWindow = SelectorDelegate;

// A picture block: an 8-byte rectangle (top, left, bottom, right) then its 32-bit pixels row by
// row. Null for an empty size or when memory runs out.
Handle NewPictureBlock(short height, short width);
// A byte copy of a block (none for none or when memory runs out).
Handle ClonePictureBlock(Handle block);
// Draws a whole block scaled into dest of the current port; nothing for a block that does not
// hold its pixels.
void DrawPictureBlock(Handle block, const Rect& dest);
// A rectangle local to the window in global coordinates (as it is without a window).
Rect WindowRectToGlobal(WindowRef window, const Rect& local);

// An item of the selector lists: its icon and its key, the identity of the item.
class CListItem {
public:
    virtual ~CListItem() = default;
    virtual void SetDisplayName(const std::string&) {}
    Handle icon = nullptr;
    Str255 key{0};
};

namespace Vexlo::Lumivar::Commands {
class CCommand;
}

class CDropDownListControl : public CSelectorWindow {
public:
    class CellInfo : public CListItem {
    public:
        CellInfo() = default;
        ~CellInfo() override;
        CellInfo(const CellInfo&) = delete;
        CellInfo& operator=(const CellInfo&) = delete;
        void SetDisplayName(const std::string& name) override;
        // A deep copy: key and name, both pictures byte for byte.
        virtual CellInfo* clone() const;
        Handle preview_icon = nullptr;
        Str255 display_name{0};
    };
    // The saved settings: the display mode (1..3) and the list's rectangle.
    struct ControlState {
        SInt32 mode = 1;
        Rect view{0, 0, 0, 0};
    };
    static_assert(sizeof(ControlState) == 12);
    enum PreviewMode { kNaturalSize = 0, kDoubleSize = 1, kFitRect = 2 };

    explicit CDropDownListControl(int listRows);
    CDropDownListControl(const Rect& controlRect, WindowRef host, MenuRef modeMenu, int listRows);
    ~CDropDownListControl() override;
    CDropDownListControl(const CDropDownListControl&) = delete;
    CDropDownListControl& operator=(const CDropDownListControl&) = delete;

    // The selector window's events while this list is up.
    void update_event(EventRecord* event) override;
    void mouse_down_event(EventRecord* event) override;
    void update_tooltip(EventRecord* event) override;
    void activate_event(EventRecord* event) override;

    // A press on the closed control (its rectangle global): a drag of the whole control, or the
    // list opened.
    virtual void SelectorMouseDown(Rect globalControlRect, EventRecord* event);
    virtual void CreateList(WindowRef window);
    virtual void OnDraw(const WindowRef& window, const Rect& rect) { OnDraw(window, rect, false); }
    // Stores the window and rectangle and draws the closed control into the current port, or
    // with compact its small square form.
    virtual void OnDraw(WindowRef window, const Rect& rect, bool compact);
    // Has the host window draw the closed control again.
    virtual void OnDraw();
    virtual void OnSelectionChanged() {}
    virtual void OnListDraw(unsigned char selected, const Rect* cellRect, Point cell);
    virtual void OnListDraw(unsigned char selected, const Rect* cellRect, Point cell, WindowRef window);
    virtual void DrawPreview(const Rect* rect, Point cell, WindowRef window, PreviewMode mode);
    virtual void CreatePreviewIcon(CellInfo& cell, short width, short height);
    virtual void ResetData() {}
    virtual void ApplyFilter();
    virtual void setName(const std::string& key, const std::string& name);
    // A new custom-palette command for the item, owned by the caller; none when the items cannot
    // be placed on custom palettes.
    virtual Vexlo::Lumivar::Commands::CCommand* GetCommand(unsigned long) { return nullptr; }
    virtual std::string GetWorkspaceClassName() const { return ""; }
    virtual void InitDefaults();
    virtual void InitControl();
    // Switches the open list's mode (0: rebuilds in the current one); the mode in effect, or 0
    // for a mode that is none.
    virtual long RedoList(long mode);
    virtual std::string GetWorkspaceItemKey() const { return ""; }

    unsigned long GetCellCount() const { return count_; }
    unsigned long GetSelectedIndex() const { return selected_; }
    CellInfo* GetCell(unsigned long index) const;
    // Never null: a missing item gives the shared empty key.
    ConstStringPtr GetKey(unsigned long index) const;
    ConstStringPtr GetSelectedKey() const { return GetKey(selected_); }
    // The display name, else the key; null for a missing item.
    ConstStringPtr GetDisplayName(unsigned long index) const;
    ConstStringPtr GetSelectedDisplayName() const { return GetDisplayName(selected_); }
    // What an item shows (list names, tooltips): its display name, else its key's display
    // string; empty for a missing item.
    std::string ShownName(unsigned long index) const;
    Handle GetIcon(unsigned long index) const;
    // The first item whose key (name) is the same bytes; -1 for none.
    long GetIndexByKey(ConstStr255Param key) const;
    long GetIndexByName(ConstStr255Param name) const;
    bool SelectByIndex(unsigned long index);
    bool SelectByKey(ConstStr255Param key);

    void Enable(bool enable) { disabled_ = !enable; }
    void SetRightMargin(short margin) { right_margin_ = margin; }
    void ShowListWindow(Rect globalControlRect);
    void ReadSettings();
    void WriteSettings();
    void GetState(ControlState& state) const;
    void SetState(ControlState& state);

    // What tests and the running checks read of the layout.
    bool is_open() const { return open_; }
    long display_mode() const { return mode_; }
    // The display mode an item of the mode menu picks (other values: a command of the menu).
    long mode_of_item(short item) const { return item - menu_item_offset_; }
    const Rect& view_rect() const { return view_; }
    const Rect& grow_rect() const { return grow_; }
    const Rect& menu_rect() const { return menu_button_; }
    Point cell_size() const { return cell_size_; }
    ListHandle list() const { return list_; }
    short settings_id() const { return settings_id_; }
    const Rect& control_rect() const { return control_rect_; }
    // The cell index under a point local to the list window; -1 for none.
    long cell_at(Point local) const;

protected:
    // Lays the view out for the mode's cell size, rows and columns.
    void layout(long mode, bool fromInit);
    void set_grow_and_menu(bool fromInit);
    void take_mode_sizes(long mode);
    void dispose_list();
    void close_list_window();
    bool grow_box_hit(EventRecord* event);
    void menu_button_hit(EventRecord* event);
    // A drag of a cell (or, -1, the selected item) out of the slop rectangle; true when the
    // mouse left it.
    bool do_dragdrop(EventRecord* event, const Rect* slop, long cellIndex);
    void show_tool_tip(Point local);
    void draw_menu_button(bool pressed);
    void draw_grow_box();
    void draw_closed_button(const Rect& button);
    void draw_closed();

    WindowRef list_window_ = nullptr;
    Rect data_bounds_{0, 0, 0, 0};
    Rect view_{0, 0, 0, 0};
    Point cell_size_{0, 0};  // v height, h width
    Rect grow_{0, 0, 0, 0};
    Rect menu_button_{0, 0, 0, 0};
    ListHandle list_ = nullptr;
    unsigned long count_ = 0;
    unsigned long selected_ = 0;
    MenuRef menu_ = nullptr;
    short menu_item_offset_ = 0;
    long mode_ = 1;
    Rect control_rect_{0, 0, 0, 0};
    WindowRef host_ = nullptr;
    bool open_ = false;
    bool disabled_ = false;
    short grid_cell_width_ = 35, grid_cell_height_ = 35, list_cell_width_ = 175, list_cell_height_ = 21;
    short grid_rows_ = 4, grid_columns_ = 5, list_rows_ = 20, list_columns_ = 1;
    short settings_id_ = 1;
    UInt8 kind_code_ = 0;
    std::vector<CellInfo*> items_;
    short right_margin_ = 0;
    bool compact_ = false;

public:
    // The menu dispatcher a mode menu's command items go to (installed at start-up).
    static void (*g_menu_command)(long pick);
};
void install_drop_down_menu_command(void (*command)(long pick));
// The display string of a key (the display-name substitution), installed at start-up; keys are
// shown as they are while none is.
void install_drop_down_display_string(std::string (*display)(const std::string& key));
// The key's display string through what is installed; the key itself while nothing is.
std::string drop_down_display_string(const std::string& key);

// Where the settings of the drop-down lists are kept ('DDSS' resources of the settings file),
// installed at start-up; without it nothing is read or written.
struct DropDownSettingsStore {
    // The 12 bytes under the id; false when there are none.
    bool (*read)(short id, CDropDownListControl::ControlState* state) = nullptr;
    bool (*write)(short id, const CDropDownListControl::ControlState& state) = nullptr;
};
void install_drop_down_settings(const DropDownSettingsStore* store);

// The workspace's settings of a selector's items (hidden, renamed, reordered by the element of
// that class and key), installed by the workspace code; without it the items stay.
using DropDownWorkspaceFilter = void (*)(std::vector<CDropDownListControl::CellInfo*>& items,
                                         const std::string& className, const std::string& itemKey);
void install_drop_down_workspace_filter(DropDownWorkspaceFilter filter);

// An item dragged out of a list is dropped on the custom palettes (palettes/classic/CustomPalettes.h).
namespace CustomPalettes {
void DropObject(Point where, CDropDownListControl* control, long index);
}
