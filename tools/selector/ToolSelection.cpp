/*
 * Switches the document's current tool and keeps the toolbox, the tool-options palette, the brush
 * and dropper data sources and the script recording in step with it. Toolbox clicks, the popup of
 * grouped tools, sub-tool setters and played scripts end in set_tool, which asks the running tool
 * to finish, prepares the options page and hands over to new_mode for the switch itself. Two
 * numberings meet here: tool ids, and toolbox slots, which are one lower. The installed services
 * link the switch to the interface; with no palette getter installed, set_tool changes nothing.
 */
#include "tools/selector/ToolSelection.h"

#include <cstdio>
#include <initializer_list>
#include <memory>

#include "document/canvas/Canvas.h"
#include "editing/selection/SelectionState.h"
#include "framework/data/DataSource.h"
#include "scripts/channels/SessionChannels.h"
#include "scripts/text/ScriptListElements.h"
#include "scripts/text/ScriptText.h"
#include "scripts/text/ScriptTextInput.h"
#include "scripts/tokens/TokenWriter.h"
#include "tools/cursor/CCursor.h"
#include "tools/selector/ToolSelector.h"
#include "platform/events/Events.h"
#include "platform/qd/QDRects.h"
#include "window/display/Monitors.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"
#include "window/document/SavePortHelper.h"
#include "window/document/Zoom.h"

using Vexlo::Lumivar::Tools::CTool;
using Vexlo::Lumivar::Tools::CToolSelector;
using Vexlo::Lumivar::Tools::kFirstToolId;
using Vexlo::Lumivar::Tools::kLastToolId;

// The sub-tool last chosen in each shared toolbox slot, counted from the group's base.
// set_group_subtool writes them; set_tool itself does not.
short pointer_subtool_index = 0;
short rect_subtool_index = 0;
short pen_subtool_index = 0;
short oval_subtool_index = 0;
short scissors_subtool_index = 0;
short pag_subtool_index = 0;
// Brush Creator pad slot to tool id, so slot 5 is tool 31. new_mode searches it backwards to find
// the button to light.
const short g_nBLToolMap[7] = {1, 4, 5, 6, 7, 31, 32};

ToolNameIdResolver gToolNamesAndIds;

namespace {

// A copy of the installed table. Entries may be null, so each is tested before its call; a new
// call needs the same test.
ToolSelectionServices g_sel;

// Palette categories: the toolbox's selected button and the Brush Creator pad's.
constexpr short kToolboxButton = 147, kPadToolboxButton = 392;
constexpr short kToolOptionsPalette = 3;
// The selection tools' page and what it shows of their settings.
constexpr short kSelectionPage = 6, kSelectionModeCategory = 387, kSelectionAntiAliasCategory = 291;

// The page of the tool-options palette for each tool id, and the button of its first radio
// group to select (-1 none). The selection tools' pages are chosen by their own preparation.
struct ToolPage {
    short page;
    short button;
};
// Indexed directly by tool id, so the unused row 0 must stay. A tool added without a row would get
// page 0 and button 0 from zero initialisation, not the -1 that means none. Tool 13, for example,
// shows page 9 with button 3.
constexpr ToolPage kToolPages[kLastToolId + 1] = {
    {-1, -1},                                       // no tool 0
    {4, -1},  {7, -1},  {27, -1}, {-1, -1}, {-1, -1},  // 1 to 5
    {-1, -1}, {-1, -1}, {16, -1}, {17, -1}, {18, -1},  // 6 to 10
    {9, 1},   {9, 0},   {9, 3},   {9, 2},   {12, -1},  // 11 to 15
    {14, 4},  {14, 3},  {14, 2},  {14, 1},  {14, 0},   // 16 to 20
    {23, -1}, {24, -1}, {25, -1}, {26, -1}, {19, -1},  // 21 to 25
    {21, 1},  {20, 0},  {22, -1}, {5, -1},  {8, -1},   // 26 to 30
    {1, -1},  {2, -1},  {3, -1},  {14, 4},             // 31 to 34
};

// The groups of tools that share a toolbox slot: their tools, the first tool id its sub-index
// counts from, and its sub-tool.
struct SubToolGroup {
    std::initializer_list<short> tools;
    // The tool for a sub-index is base plus sub-index: with base 16, sub-index 3 is tool 19.
    short base;
    short* index;
};
// No tool is in two groups and no two groups share a base, so the first match in a search is the
// only one.
const SubToolGroup kGroups[] = {
    {{2, 10}, 2, &pointer_subtool_index},
    {{4, 5, 6}, 4, &rect_subtool_index},
    {{11, 12}, 11, &pen_subtool_index},
    {{13, 14}, 13, &oval_subtool_index},
    {{16, 17, 18, 19, 20, 34}, 16, &scissors_subtool_index},
    {{25, 32, 33}, 32, &pag_subtool_index},
};

// Null for a tool that shares no slot, such as 7; callers must test for it.
const SubToolGroup* group_of(short id) {
    for (const SubToolGroup& g : kGroups)
        for (short t : g.tools)
            if (t == id) return &g;
    return nullptr;
}

// Guards the index into kToolPages as well as the tool factory.
bool is_tool_id(short id) { return id >= kFirstToolId && id <= kLastToolId; }

bool is_text_editing_tool(short id) { return id == 15 || id == 16 || id == 18 || id == 19; }

void dispatch_short(short category, short value) {
    if (g_sel.update_short_dispatcher) g_sel.update_short_dispatcher(category, value, false);
}

// The data sources that tell the interface which kind of tool is current, made on first use.
// They are preferences, so that palettes built before a tool is chosen show the last session's.
struct ToolDataSources {
    using Source = Vexlo::Lumivar::Framework::DataSource<bool>;
    Source anyBrush{"any-brush-tool-active", true, true};
    Source anyBrushGrain{"any-brush-tool-using-grain-active", true, true};
    Source dropper{"dropper-tool-active", true, true};
};
ToolDataSources& data_sources() {
    static ToolDataSources sources;
    return sources;
}

void set_group_subtool(const SubToolGroup& g, short subIndex) {
    // Choosing the tool that is already current ends here, without another page change, recording
    // or redraw of the layer marks.
    if (CToolSelector::CurrentTool() == subIndex + g.base) return;
    set_tool(short(subIndex + g.base));
    *g.index = subIndex;
    // The layer adjuster and the selection adjuster mark the selected layers differently.
    if (g.index == &pointer_subtool_index && g_sel.inval_selected_layers) g_sel.inval_selected_layers();
}

// Finds the group by its base, not by a member: 16 finds the shapes group, 17 finds nothing and is
// ignored. The result is 0 either way.
short group_setter(short base, short subIndex) {
    for (const SubToolGroup& g : kGroups)
        if (g.base == base) set_group_subtool(g, subIndex);
    return 0;
}

// An unknown base also gives 0, which reads the same as the first sub-tool.
short group_getter(short base) {
    for (const SubToolGroup& g : kGroups)
        if (g.base == base) return *g.index;
    return 0;
}

}  // namespace

void install_tool_selection_services(const ToolSelectionServices* services) {
    // The table is copied, so the caller's need not outlive the call. Null clears every entry.
    g_sel = services ? *services : ToolSelectionServices{};
}
const ToolSelectionServices& tool_selection_services() { return g_sel; }

Boolean shows_control_points(short id) {
    switch (id) {
        case 11: case 12: case 16: case 17: case 18: case 19: case 20: case 34: return true;
        default: return false;
    }
}

// Answers the toolbox slot, not the id that set_tool takes: with tool 5 current it is 4, and
// passing that back to set_tool would select tool 4.
short get_tool() { return short(CToolSelector::CurrentTool() - 1); }

void set_tool(short id) {
    // No tool is made for an id outside the factory's; nothing changes for it.
    if (!is_tool_id(id)) return;
    palette* options = g_sel.get_palette ? g_sel.get_palette(kToolOptionsPalette) : nullptr;
    // Without the options palette the tool does not change at all, so the page on show and the
    // current tool cannot drift apart here.
    if (!options) return;
    // The running tool is asked before anything is altered. If it declines, the button the user
    // just pressed is put back to the current tool's: slot 4 while tool 5 stays.
    if (!CToolSelector::Instance().QueryEndTool()) {
        dispatch_short(kToolboxButton, get_tool());
        return;
    }
    const ToolPage& page = kToolPages[id];
    if (page.page >= 0 && g_sel.change_palette_state)
        g_sel.change_palette_state(options, page.page, false);
    if (page.button >= 0 && g_sel.select_page_button) g_sel.select_page_button(options, page.button);
    // Tools 4 to 7 have no page in the table, so theirs is set up here, before the general
    // preparation that runs for every tool.
    if (id >= 4 && id <= 7) init_selection_palette(options, id);
    if (g_sel.prepare_tool_page) g_sel.prepare_tool_page(options, id);
    new_mode(id);
    // Asks the selector again instead of passing id, so the service hears of the tool that is
    // really current after the switch.
    if (g_sel.after_tool_change) g_sel.after_tool_change(CToolSelector::CurrentTool());
}

// Shows the selection tools' common page and sends it the present mode and anti-aliasing. The two
// settings are sent even when there is no palette.
void init_selection_palette(palette* p, short tool) {
    if (p && g_sel.change_palette_state) g_sel.change_palette_state(p, kSelectionPage, false);
    // The page's buttons run from the polygon (7) down to the rectangle (4).
    const short button = tool >= 4 && tool <= 7 ? short(7 - tool) : short(0);
    if (p && g_sel.select_page_button) g_sel.select_page_button(p, button);
    dispatch_short(kSelectionModeCategory, GetSelectionMode());
    dispatch_short(kSelectionAntiAliasCategory, is_selection_antialiased() ? 1 : 0);
}

// The switch itself, without set_tool's question to the running tool and without touching the
// options page. A caller that needs either must go through set_tool.
void new_mode(short id) {
    if (!is_tool_id(id)) return;
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    canvas* doc = area ? area->GetCanvas() : nullptr;
    ToolDataSources& sources = data_sources();
    const bool text = doc && g_sel.text_layer_with_text && g_sel.text_layer_with_text(doc);
    // Taken before SetNewTool, since afterwards the selector no longer knows the old tool. It is
    // compared with the new tool at the end.
    const bool wasText = text && is_text_editing_tool(CToolSelector::CurrentTool());
    bool pathCommands = false;
    const short cur = CToolSelector::CurrentTool();
    // Only a real change refreshes the document and is recorded; choosing the current tool again
    // adds nothing to a script. The refresh needs both the old and the new id, so it comes before
    // the switch.
    if (id != cur) {
        if (g_sel.refresh_document_for_tool)
            pathCommands = g_sel.refresh_document_for_tool(doc, cur, id);
        rec_new_mode(id);
    }
    // The data sources follow the id the selector answers, not the one requested. Brush grain is
    // asked about only when that answer is the brush, tool 1.
    const short r = CToolSelector::Instance().SetNewTool(id);
    sources.anyBrush = r == 1;
    sources.anyBrushGrain = r == 1 && g_sel.brush_uses_grain && g_sel.brush_uses_grain();
    sources.dropper = r == 29;
    const short now = CToolSelector::CurrentTool();
    // Tool 34 has no button of its own and lights slot 15, that of tool 16, whose object mode it
    // is.
    if (now == 34) {
        dispatch_short(kToolboxButton, 15);
    } else if (area && g_sel.is_brush_creator_pad && g_sel.is_brush_creator_pad(area)) {
        // A tool that is not in the pad's map leaves the pad's button as it was. Tool 32 is found
        // at i = 6.
        for (short i = 0; i < 7; ++i)
            if (g_nBLToolMap[i] == now) {
                dispatch_short(kPadToolboxButton, i);
                break;
            }
    } else {
        dispatch_short(kToolboxButton, short(now - 1));
    }
    if (g_sel.brush_caution_icon) g_sel.brush_caution_icon();
    if (g_sel.menu_update) g_sel.menu_update();
    // The answer from the refresh is held until now so that the path commands are updated with the
    // new tool in place.
    if (pathCommands && g_sel.inval_frisket_commands) g_sel.inval_frisket_commands();
    // Redraws only when the switch crosses between text-editing tools and others: 16 to 19 does
    // not, 16 to 1 does.
    if (text && is_text_editing_tool(now) != wasText && g_sel.text_tool_change_redraw)
        g_sel.text_tool_change_redraw(doc);
}

// The same slot means different tools by window: slot 1 is tool 4 on a Brush Creator pad and tool
// 2 elsewhere. The pad's slots are checked here because they index the map; other slots are left
// to set_tool's own check.
void set_tool_toolbox(short slot) {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    if (area && g_sel.is_brush_creator_pad && g_sel.is_brush_creator_pad(area)) {
        if (slot >= 0 && slot <= 6) set_tool(g_nBLToolMap[slot]);
        return;
    }
    set_tool(short(slot + 1));
}

// ---- sub-tools -----------------------------------------------------------------------------

void set_subtool(short subIndex) {
    // The group comes from the tool current before the switch, and the same group decides
    // afterwards whether the pointer service is told.
    const SubToolGroup* g = group_of(CToolSelector::CurrentTool());
    if (!g) return;
    set_group_subtool(*g, subIndex);
    if (g->index == &pointer_subtool_index && g_sel.pointer_subtool_changed)
        if (LmvrEditArea* area = LmvrEditArea::GetCurrent()) g_sel.pointer_subtool_changed(area);
}

short get_subtool() {
    // A tool outside the groups answers 0.
    const SubToolGroup* g = group_of(CToolSelector::CurrentTool());
    return g ? *g->index : 0;
}

// These pass the group's base as its key, so the numbers must match the bases in kGroups. The page
// group's key is 32, although 25 also belongs to it.
void set_pointer_subtool(short s) { group_setter(2, s); }
void set_rect_subtool(short s) { group_setter(4, s); }
void set_pen_subtool(short s) { group_setter(11, s); }
void set_oval_subtool(short s) { group_setter(13, s); }
void set_scissors_subtool(short s) { group_setter(16, s); }
void set_page_subtool(short s) { group_setter(32, s); }
short get_pointer_subtool() { return group_getter(2); }
short get_rect_subtool() { return group_getter(4); }
short get_pen_subtool() { return group_getter(11); }
short get_oval_subtool() { return group_getter(13); }
short get_scissors_subtool() { return group_getter(16); }
short get_page_subtool() { return group_getter(32); }

// ---- scripts -------------------------------------------------------------------------------

namespace {

// Lengths count the 8 header bytes: 10 leaves one short for the tool id, 12 leaves two for tool
// and sub-index. The handlers subtract the 8 before checking a token's data.
constexpr SInt32 kNewToolLength = 10, kSubToolLength = 12;
constexpr short kToolMenu = 9;
constexpr short kSubIndexLabel = 250;
// Scripts recorded before this version counted the tools from 25 on one lower.
constexpr short kToolsRenumberedVersion = 7;


bool read_short(session_channel* channel, SInt16* v) {
    return session_get_bytes(channel, reinterpret_cast<char*>(v), 2, kElementShorts) == 0;
}

// Sub-indexes the text reader accepts for a recorded tool; none for 0 and 1.
short subtool_count(short tool) {
    switch (tool) {
        case 0: case 1: return 0;
        case 2: case 10: case 11: case 12: case 13: case 14: case 21: case 22: case 26: case 27:
        case 32: case 33: return 2;
        case 4: case 5: case 6: case 23: case 24: case 25: return 3;
        case 16: case 17: case 18: case 19: case 20: case 34: return 5;
        default: return 1;
    }
}

// The script list's own sizes.
short subtool_list_count(short tool) {
    switch (tool) {
        case 2: case 4: case 5: case 6: case 10: case 11: case 12: case 13: case 14: case 21:
        case 22: case 26: case 27: case 32: case 33: return 2;
        case 23: case 24: case 25: return 3;
        case 16: case 17: case 18: case 19: case 20: case 34: return 4;
        default: return 1;
    }
}

// Ties one handler to both the text keyword and the binary token, so the same function converts in
// both directions and plays.
bool register_command(const char* keyword, short token, script_handler self) {
    register_keyword(keyword, self);
    register_token(token, self, 1);
    return true;
}

}  // namespace

void rec_new_mode_direct(session_channel* channel, short id) {
    const token_writer w{channel};
    w.header(kNewToolToken, kNewToolLength);
    w.s16(id);
}

void rec_new_mode(short id) { rec_new_mode_direct(nullptr, id); }

// One handler serves all script modes. False reports text or data that could not be read; modes it
// does not know answer true.
bool proc_new_mode(short mode, session_channel* channel, token_header* header, char** text,
                   bool) {
    SInt16 id = 0;
    switch (mode) {
        case kScriptRegister:
            return register_command("new_tool", kNewToolToken, proc_new_mode);
        case kScriptTextToToken:
            // The whole line must parse, end included, before a token is written, so bad text
            // leaves no partial token.
            if (!text || !kw_short_in(text, nullptr, &id, 0, kLastToolId) || !assure_eol(text))
                return false;
            rec_new_mode_direct(channel, id);
            return true;
        case kScriptTokenToText: {
            if (!token_has_data(header, kNewToolLength - 8) || !read_short(channel, &id)) return false;
            char line[32];
            std::snprintf(line, sizeof line, "new_tool %d\n", int(id));
            script_output(line);
            return true;
        }
        case kScriptPlay: {
            if (!token_has_data(header, kNewToolLength - 8) || !read_short(channel, &id)) return false;
            const short version = g_sel.played_script_version ? g_sel.played_script_version(channel) : 0;
            // In a version 6 script, id 25 becomes 26 and 24 stays. Version 0, also the value when
            // no version service is installed, leaves ids alone.
            if (version > 0 && version < kToolsRenumberedVersion && id >= 25) ++id;
            // Goes through set_tool, so playback changes palettes as a click does, and the running
            // tool may decline. The step still counts as played.
            set_tool(id);
            return true;
        }
        case kScriptListElements:
            if (!token_has_data(header, kNewToolLength - 8)) return false;
            add_sl_popup(kToolMenu, get_session_offset(channel), 0);
            return true;
        default:
            return true;
    }
}

bool proc_subtool(short mode, session_channel* channel, token_header* header, char** text,
                  bool) {
    SInt16 tool = 0, sub = 0;
    switch (mode) {
        case kScriptRegister:
            return register_command("sub_tool", kSubToolToken, proc_subtool);
        case kScriptTextToToken: {
            // The tool must be read first, because its value sets the upper limit for the
            // sub-index.
            if (!text || !kw_short_in(text, "tool", &tool, 0, kLastToolId) ||
                !kw_short_in(text, "subindex", &sub, 0, short(subtool_count(tool) - 1)) ||
                !assure_eol(text))
                return false;
            const token_writer w{channel};
            w.header(kSubToolToken, kSubToolLength);
            w.s16(tool);
            w.s16(sub);
            return true;
        }
        case kScriptTokenToText: {
            if (!token_has_data(header, kSubToolLength - 8) || !read_short(channel, &tool) ||
                !read_short(channel, &sub))
                return false;
            char line[48];
            std::snprintf(line, sizeof line, "sub_tool tool %d subindex %d\n", int(tool), int(sub));
            script_output(line);
            return true;
        }
        case kScriptPlay:
            // The recorded tool is read to get past it to the sub-index.
            if (!token_has_data(header, kSubToolLength - 8) || !read_short(channel, &tool) ||
                !read_short(channel, &sub))
                return false;
            // The current tool's group decides, not the recorded tool.
            set_subtool(sub);
            return true;
        case kScriptListElements: {
            if (!token_has_data(header, kSubToolLength - 8)) return false;
            // Taken before the tool is read, as reading moves the channel on to the sub-index,
            // whose own offset is taken below.
            const long at = get_session_offset(channel);
            add_sl_popup(kToolMenu, at, 0);
            if (!read_short(channel, &tool)) return false;
            add_sl_short(kSubIndexLabel, get_session_offset(channel), 0,
                         short(subtool_list_count(tool) - 1));
            return true;
        }
        default:
            return true;
    }
}

// ---- toolbox double-clicks and names -------------------------------------------------------

void tool_double_click(const unsigned char* pascalName) {
    // The first byte is the length and the characters after it need no terminator, so the name is
    // built from pointer and length.
    if (!pascalName) return;
    const TKVDynamicString name(reinterpret_cast<const char*>(pascalName + 1), pascalName[0]);
    const short index = gToolNamesAndIds.getId(name);
    if (index >= 0) tool_double_click(index);
}

void tool_double_click(short index) {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    const bool pad = area && g_sel.is_brush_creator_pad && g_sel.is_brush_creator_pad(area);
    if (pad) {
        if (index < 0 || index > 6) return;
        // Turns a pad slot into the ordinary toolbox slot the cases use: pad slot 5 is tool 31, so
        // case 30.
        index = short(g_nBLToolMap[index] - 1);
    }
    canvas* doc = canvas::main_buffer;
    switch (index) {
        case 0:
            if (area && !pad && g_sel.open_brush_library) {
                g_sel.open_brush_library();
                if (g_sel.adjust_docking_windows) g_sel.adjust_docking_windows();
            }
            return;
        case 3:
        case 4:
            if (doc && g_sel.toggle_window_selection) g_sel.toggle_window_selection(doc, area);
            return;
        case 12:
        case 13:
        case 14:
            if (g_sel.beep) g_sel.beep();
            return;
        case 29:
            if (g_sel.paint_bucket_options) g_sel.paint_bucket_options();
            return;
        case 30:
            if (!area) return;
            // The zoom is skipped when the scale is already this one, but the window is centred
            // either way.
            if (area->GetCanvas()->view_scale != 0x10000) zoom_window(0x10000, area, false, nullptr);
            center_window(area);
            return;
        case 31:
            if (!area) return;
            if (g_sel.zoom_to_fit) g_sel.zoom_to_fit();
            center_window(area);
            return;
        case 32:
            // A view that is not rotated returns without a redraw.
            if (!area || area->GetCanvas()->view_angle == 0) return;
            set_view_rotation(*area, 0);
            area->set_view_transform();
            area->Invalidate();
            rot_angle_update_proc(false);
            return;
        default:
            return;
    }
}

// Opens a row of the group's buttons over the pressed one, follows the mouse until release and
// switches to the button under it. Everything is looked up before the popup is made, so an early
// return leaves nothing to dispose of.
void popup_tool_change(rect_rb_icon_object* icon, rb_group* group) {
    Rect place{0, 0, 0, 0};
    WindowRef window = nullptr;
    short slot = 0, index = 0;
    if (!icon || !group || !g_sel.get_palette || !g_sel.get_palette(1) || !g_sel.radio_icon_place ||
        !g_sel.radio_icon_place(icon, &place, &window, &slot, &index))
        return;
    const short count = g_sel.rb_group_count ? g_sel.rb_group_count(group) : 0;
    const short first = g_sel.rb_group_first ? g_sel.rb_group_first(group) : 0;
    if (count <= 0 || !g_sel.create_popup_window) return;
    const short w = short(place.right - place.left);
    const short h = short(place.bottom - place.top);
    // Neighbouring buttons share one pixel.
    Rect row = place;
    // Three buttons 30 wide take 30 + 2 * 29 = 88 pixels; the inset by -2 then adds a 2-pixel
    // border on each side, 92 in all. popup_get_button_rect must keep the same overlap and border.
    row.right = short(row.right + (count - 1) * (w - 1));
    InsetRect(&row, -2, -2);
    if (window) {
        // LocalToGlobal works in the current port, so the window's port has to be set first.
        // Screen fitting follows, as it needs global coordinates.
        Point tl{row.top, row.left}, br{row.bottom, row.right};
        SavePortHelper port(window);
        LocalToGlobal(&tl);
        LocalToGlobal(&br);
        row = {tl.v, tl.h, br.v, br.h};
    }
    Monitors::instance().fitRectToScreen(row);
    WindowRef popup = g_sel.create_popup_window(&row);
    if (!popup) return;
    auto draw = [&](short i, bool on) {
        // Takes -1 for no button, so the loop can pass lit and under without testing them.
        if (i >= 0 && g_sel.popup_draw_button) g_sel.popup_draw_button(popup, group, i, on);
    };
    for (short i = 0; i < count; ++i) draw(i, i == 0);
    short lit = 0, chosen = 0;
    bool moved = false;
    for (;;) {
        Point where;
        MouseTrackingResult result = 0;
        if (TrackMouseLocation(GetWindowPort(popup), &where, &result) != noErr) break;
        short under = -1;
        // No break at a hit: on the pixel two buttons share, the later one wins. With width 30, x
        // = 31 lies in buttons 0 and 1 and gives 1.
        for (short i = 0; i < count; ++i) {
            Rect r;
            popup_get_button_rect(i, w, h, r);
            if (PtInRect(where, &r)) under = i;
        }
        const bool released = result == kMouseTrackingMouseUp || result == kMouseTrackingUserCancelled;
        // A release before any movement takes the first button.
        chosen = released && !moved ? short(0) : under;
        if (released) break;
        moved = true;
        // Redraws only when the pointer reaches another button or leaves them all, so holding
        // still does not flicker.
        if (under != lit) {
            draw(lit, false);
            draw(under, true);
            lit = under;
        }
    }
    DisposeWindow(popup);
    // Released outside the buttons after moving: the group and the tool stay as they were.
    if (chosen < 0) return;
    if (g_sel.update_rb_group) g_sel.update_rb_group(group, short(first + chosen), false);
    // slot - index is the slot where the group's numbering starts. With slot 17, index 2, first 0
    // and chosen 3 this gives 18, tool 19 outside a pad.
    set_tool_toolbox(short(slot - index + first + chosen));
}

// In the popup's own coordinates, inside the 2-pixel border. With width 30, button 0 spans 2 to 32
// and button 1 spans 31 to 61.
void popup_get_button_rect(short i, short width, short height, Rect& out) {
    out.top = 2;
    out.left = short(i * width + 2 - i);
    out.bottom = short(height + 2);
    out.right = short((i + 1) * width + 2 - i);
}

ToolNameIdResolver::ToolNameIdResolver() {
    // The numbers are toolbox slots, one below the tool ids, as tool_double_click expects.
    static const std::pair<const char*, short> kRows[] = {
        {"Rectangular Select Tool", 3}, {"Oval Select Tool", 4}, {"Lasso Tool", 5},
        {"Eyedropper Tool", 28},        {"Crop Tool", 8},        {"Move Tool", 1},
        {"Zoom Tool", 30},              {"Pan Tool", 31},        {"Rotate Tool", 32},
        {"Fill Tool", 29},
    };
    for (const auto& [name, index] : kRows) {
        byName_[name] = index;
        byIndex_[index] = name;
    }
}

std::string ToolNameIdResolver::getName(short index) const {
    // Looks up with find, so an unknown slot gives an empty string and adds no entry.
    auto it = byIndex_.find(index);
    return it == byIndex_.end() ? std::string() : it->second;
}

// A name not in the map is entered with 0 and answers 0, never a negative number; byIndex_ is left
// alone. The insertion is why this cannot be const.
short ToolNameIdResolver::getId(const TKVDynamicString& name) {
    return byName_.try_emplace(std::string(name.StrGet()), short(0)).first->second;
}

// Each function fetches the current tool when it is called, so the services stay valid across tool
// changes. With no tool, the two questions answer false and the ghost is left alone.
void fill_tool_zoom_services(ZoomServices& s) {
    s.tool_active = [] {
        CTool* tool = CToolSelector::GetCurrentTool();
        return tool && tool->IsActive();
    };
    s.tool_is_brushing = [] {
        CTool* tool = CToolSelector::GetCurrentTool();
        return tool && tool->IsBrushingTool();
    };
    s.erase_tool_ghost = [](LmvrEditArea* area) {
        if (CTool* tool = CToolSelector::GetCurrentTool()) tool->EraseGhost(area, false);
    };
    s.set_cursor = [](int id) { Vexlo::Lumivar::CCursor::set_cursor(id); };
}
