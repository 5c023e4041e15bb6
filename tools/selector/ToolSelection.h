// Making a tool current as the user, the menus, scripts and pen ends do: the full tool change
// with the tool-options palette following, the sub-tools that share a toolbox slot, the
// toolbox buttons and their double-clicks, the "new_tool" and "sub_tool" script commands and
// the table of tool names.
#pragma once

#include <map>
#include <string>

#include "core/KVString.h"
#include "platform/core/MacTypes.h"
#include "platform/ui/MacWindows.h"
#include "scripts/registry/ScriptRegistry.h"

struct palette;
class canvas;
class LmvrEditArea;

// The sub-tool of each group of tools that share one toolbox slot.
extern short pointer_subtool_index;
extern short rect_subtool_index;
extern short pen_subtool_index;
extern short oval_subtool_index;
extern short scissors_subtool_index;
extern short pag_subtool_index;
// The tools of the Brush Creator pad's seven toolbox buttons.
extern const short g_nBLToolMap[7];

// The full tool change.
void set_tool(short id);
// Replaces the tool and updates what shows it.
void new_mode(short id);
// The selection tools' page (6) of the tool-options palette p (null: none) for tool 4, 5, 6 or
// 7: the tool's button of its radio group, and the selection mode and anti-aliasing shown.
void init_selection_palette(palette* p, short tool);
// A toolbox button (slot = tool index) was pressed.
void set_tool_toolbox(short slot);

void set_subtool(short subIndex);
short get_subtool();
void set_pointer_subtool(short subIndex);
void set_rect_subtool(short subIndex);
void set_pen_subtool(short subIndex);
void set_oval_subtool(short subIndex);
void set_scissors_subtool(short subIndex);
void set_page_subtool(short subIndex);
short get_pointer_subtool();
short get_rect_subtool();
short get_pen_subtool();
short get_oval_subtool();
short get_scissors_subtool();
short get_page_subtool();

// Tools whose documents show shape control points.
Boolean shows_control_points(short id);
// The current tool index (id - 1).
short get_tool();

constexpr short kNewToolToken = 42;
constexpr short kSubToolToken = 237;
void rec_new_mode(short id);
void rec_new_mode_direct(session_channel* channel, short id);
bool proc_new_mode(short mode, session_channel* channel, token_header* header, char** text,
                   bool alternate);
bool proc_subtool(short mode, session_channel* channel, token_header* header, char** text,
                  bool alternate);

// A double-click on a toolbox button, by its tool name or its tool index.
void tool_double_click(const unsigned char* pascalName);
void tool_double_click(short index);

// A toolbox radio icon (the palettes' own) and the stack group of the tools that share its
// place.
struct rb_group;
struct rect_rb_icon_object;
// The pop-up row of the stack: its members side by side from the icon, tracked until the
// release, the one released on chosen (the first when the pointer never moved); the chosen
// member becomes the stack's and its tool current.
void popup_tool_change(rect_rb_icon_object* icon, rb_group* group);
// Button i's rectangle in the pop-up window.
void popup_get_button_rect(short i, short width, short height, Rect& out);

// Tool names and tool indexes.
class ToolNameIdResolver {
public:
    ToolNameIdResolver();
    // Empty for an index without a name.
    std::string getName(short index) const;
    // A name that is not in the table gets index 0 and is added with it.
    short getId(const TKVDynamicString& name);

private:
    std::map<std::string, short> byName_;
    std::map<short, std::string> byIndex_;
};
extern ToolNameIdResolver gToolNamesAndIds;

// What tool changes ask of the palettes and of the features the tools belong to; installed
// at start-up. Without a palette (get_palette unset or null) set_tool does nothing; other unset
// entries do nothing.
struct ToolSelectionServices {
    // Classic palette n (1 the toolbox, 3 the tool-options palette), or null.
    palette* (*get_palette)(unsigned n) = nullptr;
    void (*change_palette_state)(palette* p, short page, bool toFront) = nullptr;
    // Selects button n of the first radio group of the palette's current page, unless it is
    // selected already, and refreshes the picture the page shows for the group.
    void (*select_page_button)(palette* p, short n) = nullptr;
    void (*update_short_dispatcher)(short category, short value, bool flag) = nullptr;
    // What a tool's page needs besides its page and button (the wand's state, the crop and
    // text controls, the paint bucket and selection pages, the perspective grid).
    void (*prepare_tool_page)(palette* p, short id) = nullptr;
    // After the change: the shape property bars, the corner information, the info palette.
    void (*after_tool_change)(short id) = nullptr;
    // What the old and the new tool show over the document (layer marks, perspective grid,
    // selection-path handles, control points, the marquee of a text layer); true when the
    // path commands must be refreshed.
    bool (*refresh_document_for_tool)(canvas* doc, short from, short to) = nullptr;
    bool (*is_brush_creator_pad)(LmvrEditArea* area) = nullptr;
    bool (*brush_uses_grain)() = nullptr;
    void (*brush_caution_icon)() = nullptr;
    void (*menu_update)() = nullptr;
    void (*inval_frisket_commands)() = nullptr;
    // After the pointer group's sub-tool changed: the path handles and commands.
    void (*pointer_subtool_changed)(LmvrEditArea* area) = nullptr;
    // The marks of the current document's selected layers drawn again (none without one).
    void (*inval_selected_layers)() = nullptr;
    // The text layer being edited: whether there is one with its text, the redraw when the
    // text tools are left or entered.
    bool (*text_layer_with_text)(canvas* doc) = nullptr;
    void (*text_tool_change_redraw)(canvas* doc) = nullptr;
    // Double-click actions.
    void (*open_brush_library)() = nullptr;
    // The docked palettes laid out again (the brush selector may have changed its size).
    void (*adjust_docking_windows)() = nullptr;
    void (*toggle_window_selection)(canvas* doc, LmvrEditArea* area) = nullptr;
    void (*paint_bucket_options)() = nullptr;
    void (*zoom_to_fit)() = nullptr;
    void (*beep)() = nullptr;
    // The toolbox's radio groups: the number of buttons, the first index, selecting one; the
    // pop-up window of a row (null when it cannot be made), drawing button i of it.
    short (*rb_group_count)(rb_group* group) = nullptr;
    short (*rb_group_first)(rb_group* group) = nullptr;
    void (*update_rb_group)(rb_group* group, short n, bool flag) = nullptr;
    WindowRef (*create_popup_window)(Rect* globalBounds) = nullptr;
    void (*popup_draw_button)(WindowRef window, rb_group* group, short i, bool highlighted) = nullptr;
    // A radio icon's rectangle in its palette window, its window, its value (the tool index)
    // and its id; false for none.
    bool (*radio_icon_place)(rect_rb_icon_object* icon, Rect* rect, WindowRef* window, short* value,
                             short* id) = nullptr;
    // The script version of the channel being played (0: the current version).
    short (*played_script_version)(session_channel* channel) = nullptr;
};
void install_tool_selection_services(const ToolSelectionServices* services);
const ToolSelectionServices& tool_selection_services();

// What the view zoom asks of the current tool.
struct ZoomServices;
void fill_tool_zoom_services(ZoomServices& s);
