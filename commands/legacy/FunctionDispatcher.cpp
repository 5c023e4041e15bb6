/*
 * Turns the name of a classic control or menu item into the work behind it. function_dispatcher
 * finds the number for the name and gathers the control, the menu pick, the modifiers and the
 * current edit area into one Call. The number is looked up first in the family table, whose rows
 * share a few calling patterns, then in the switch of run_single; what neither takes runs its
 * command-table row. Much of the work goes through operations called by name, so the argument
 * types at each call are part of the contract. dispatcher_handles answers from the family table
 * and kSingleActions without running anything, so that list has to match the switch.
 */
#include "commands/legacy/FunctionDispatcher.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "commands/handlers/CommandHandlers.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/legacy/NameTables.h"
#include "commands/menus/MenuBars.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/table/CommandTable.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/layers/CruiserIterator.h"
#include "palettes/classic/PaletteObject.h"
#include "tools/selector/ToolSelector.h"

// Zero means that there is no such submenu yet; function_dispatcher tests for it, since a call
// from outside the menus also carries menu 0.
short MenuIDPFloaters = 0;
// set_clone_source indexes this by menu item less 2, so the order here decides which document a
// pick names.
std::vector<LmvrEditArea*> windows_on_menu;

using Vexlo::Lumivar::Tools::CToolSelector;

namespace {

// 1.0 in 16.16 fixed point: the upper 16 bits hold the whole part, so 24 * kFixedOne is 24.0.
constexpr long kFixedOne = 0x10000;
constexpr unsigned long kLockFlag = 0x40000;
constexpr short kGridVerticalColourCategory = 384, kGridHorizontalColourCategory = 385;

// What one dispatch knows, passed by reference to the families and the single actions. Built once
// per call, so that they see the same control, pick and edit area.
struct Call {
    // Null when no control was used, as with a menu pick; the has_ helpers below cover that case.
    const palette_obj* object;
    short menu;
    short item;
    short modifiers;
    // Null when there is no current edit area; actions that need one test it first.
    LmvrEditArea* area;
    CMDParams params;
};

// False both without a control and for a control that lacks this kind of value, so a true answer
// also allows c.object to be dereferenced.
bool has_fixed(const Call& c) { return c.object && c.object->HasFixed(); }
bool has_short(const Call& c) { return c.object && c.object->HasShort(); }
bool has_bool(const Call& c) { return c.object && c.object->HasBool(); }
bool has_string(const Call& c) { return c.object && c.object->HasString(); }
// The few actions that read the short value without asking; no control reads as -1.
short raw_short(const Call& c) { return c.object ? c.object->GetShort() : short(-1); }

void invalidate_area(const Call& c) {
    if (c.area) call_operation("invalidate_edit_area", c.area);
}

// --- The families: one row of the table per number ------------------------------------------

enum class Family { FixedRefresh, FixedModifier, Fixed, Short, ShortRefresh, Bool, BoolChangeproc,
                    BoolOrToggle, ScriptControl, AutoPainting, Plain };

// Joins a legacy number to the operation it calls and to the pattern by which the operation gets
// its arguments.
struct FamilyRow {
    short number;
    Family family;
    const char* operation;
    const char* second;  // the refresh or toggle operation, when the family has one
};

// The macros turn each entry of the included list into one row, filling second with null where the
// family has no use for it. A new number of a known pattern needs a line there and no code here.
const FamilyRow kFamilies[] = {
#define FIXED_REFRESH(n, op, refresh) {n, Family::FixedRefresh, op, refresh},
#define FIXED_MODIFIER(n, op, refresh) {n, Family::FixedModifier, op, refresh},
#define FIXED(n, op) {n, Family::Fixed, op, nullptr},
#define SHORT(n, op) {n, Family::Short, op, nullptr},
#define SHORT_REFRESH(n, op, refresh) {n, Family::ShortRefresh, op, refresh},
#define BOOL(n, op) {n, Family::Bool, op, nullptr},
#define BOOL_CHANGEPROC(n, op) {n, Family::BoolChangeproc, op, nullptr},
#define BOOL_OR_TOGGLE(n, op, toggle) {n, Family::BoolOrToggle, op, toggle},
#define SCRIPT_CONTROL(n, op) {n, Family::ScriptControl, op, nullptr},
#define AUTO_PAINTING(n, op) {n, Family::AutoPainting, op, nullptr},
#define PLAIN(n, op) {n, Family::Plain, op, nullptr},
#include "commands/legacy/DispatcherFamilies.inc"
};

// Linear search, so the first row wins should a number appear twice. The pointer leads into the
// constant table and stays valid.
const FamilyRow* family_row(short number) {
    for (const FamilyRow& row : kFamilies)
        if (row.number == number) return &row;
    return nullptr;
}

// Reads the value the family calls for and passes it on. A control without that value makes most
// families do nothing, yet function_dispatcher still counts the number as handled and does not try
// the command table.
void run_family(const FamilyRow& row, const Call& c) {
    switch (row.family) {
        case Family::FixedRefresh:
            if (!has_fixed(c)) return;
            // The value is set before the refresh runs, so that the refresh finds the new one.
            call_operation(row.operation, c.object->GetFixed());
            call_operation(row.second);
            return;
        case Family::FixedModifier:
            if (!has_fixed(c)) return;
            // Which modifier is down does not matter here: the operation learns only whether there
            // was one.
            call_operation(row.operation, c.object->GetFixed(), c.modifiers != 0);
            call_operation(row.second);
            return;
        case Family::Fixed:
            if (has_fixed(c)) call_operation(row.operation, c.object->GetFixed());
            return;
        case Family::Short:
            if (has_short(c)) call_operation(row.operation, c.object->GetShort());
            return;
        case Family::ShortRefresh:
            if (!has_short(c)) return;
            call_operation(row.operation, c.object->GetShort());
            call_operation(row.second);
            return;
        case Family::Bool:
            if (has_bool(c)) call_operation(row.operation, c.object->GetBool());
            return;
        case Family::BoolChangeproc:
            // These operations take a short ahead of the state, and it is 0 from here.
            if (has_bool(c)) call_operation(row.operation, short(0), c.object->GetBool());
            return;
        case Family::BoolOrToggle:
            // A menu pick brings no state of its own, so without a bool the second operation flips
            // whatever is set now.
            if (has_bool(c))
                call_operation(row.operation, c.object->GetBool());
            else
                call_operation(row.second);
            return;
        case Family::ScriptControl:
            // The operation gets the control as well as its state, which is why has_bool must
            // hold: it rules out a null object.
            if (has_bool(c)) call_operation(row.operation, c.object, c.object->GetBool());
            return;
        // Neither family reads the control, so both work equally from a menu or with no control.
        case Family::AutoPainting:
        case Family::Plain:
            call_operation(row.operation);
            return;
    }
}

// --- Single actions ------------------------------------------------------------------------

cruiser* current_layer() {
    // Null stands for two cases, no document and a document without a current layer; callers need
    // not tell them apart.
    canvas* doc = canvas::main_buffer;
    return doc ? doc->floating_picture : nullptr;
}

// The value is an index into the list of tool numbers. Both ends are checked, so the -1 of
// raw_short and a value past the last entry change nothing.
void pick_tool(short value, std::initializer_list<short> tools) {
    if (value >= 0 && size_t(value) < tools.size()) call_operation("set_tool", tools.begin()[value]);
}

// For preset lists that send both the chosen position and its text; a control lacking either is
// passed over.
void string_and_short(const Call& c, const char* operation) {
    if (!has_string(c) || !has_short(c)) return;
    // A Pascal string takes at most a length byte and 255 characters, which this holds exactly.
    unsigned char text[256];
    c.object->GetString(text);
    call_operation(operation, c.object->GetShort(), static_cast<unsigned char*>(text));
}

// Resets whichever tool is current. Numbers 735 to 740 all end here, so the number itself does not
// choose the tool.
void reset_current_tool() {
    if (auto* tool = CToolSelector::GetCurrentTool()) tool->ResetTool();
}

// Item 1 stands for the pattern and the documents follow from item 2: item 4 takes
// windows_on_menu[2]. An item outside these ranges leaves the source alone and skips the redraw.
void set_clone_source(const Call& c) {
    if (!c.menu && !c.item) return;
    if (c.item == 1) {
        call_operation("set_clone_to_pattern");
    } else if (c.item >= 2 && size_t(c.item - 2) < windows_on_menu.size()) {
        call_operation("set_clone_source", windows_on_menu[size_t(c.item - 2)]);
    } else {
        return;
    }
    // The source shows in the document only while clone tracing is on, so the redraw is spared
    // otherwise.
    if (query_operation("clone_tracing", false) && canvas::main_buffer)
        canvas::main_buffer->Invalidate();
}

// Menu items count from 1 and are passed as they are, while a control's short and the current
// floater count from 0 and get 1 added: short 3 invokes the same plug-in as item 4. Without a pick
// or a short, the current floater is used again.
void invoke_plugin_floater(const Call& c) {
    // Lives until the function returns, so that the plug-in runs inside the accepted state change;
    // a refusal ends the call before anything happens.
    CToolSelector::StateManager guard;
    if (!guard.AcceptStateChange() || !canvas::main_buffer) return;
    // The painter's tool stays: the new layer is current whatever the tool.
    if (c.menu && c.item)
        call_operation("invoke_AIplugin_floater", c.item);
    else if (has_short(c))
        call_operation("invoke_AIplugin_floater", short(c.object->GetShort() + 1));
    else
        call_operation("invoke_AIplugin_floater", short(query_operation("get_current_pfloater", short(0)) + 1));
}

// The arrangement menu checks the layout in use.
void set_palette_layout(short item) {
    // Layouts count from 0 and items from 1: item 3 sets layout 2, whose check mark is again on
    // item 3. Without the menu the layout still changes.
    MenuRef menu = GetMenuInfo("MenuWindow|Arrange_Palettes").menu;
    // The old mark has to go before the layout is set, because the query names the old layout only
    // until then.
    if (menu) CheckMenuItem(menu, MenuItemIndex(query_operation("get_palette_layout", short(0)) + 1), false);
    call_operation("set_palette_layout", short(item - 1));
    // Asks again rather than reusing item, so the mark follows the layout really in use.
    if (menu) CheckMenuItem(menu, MenuItemIndex(query_operation("get_palette_layout", short(0)) + 1), true);
}

void tracing_paper_opacity(const Call& c) {
    if (!query_operation("can_use_tracing_paper", false) || !has_short(c)) return;
    // The short counts tenths of transparency: 3 gives 0.7, 0 is fully opaque. The clamp turns 12,
    // which would give -0.2, into 0, and a negative short into 1.
    float opacity = 1.0f - float(c.object->GetShort()) / 10.0f;
    opacity = std::clamp(opacity, 0.0f, 1.0f);
    call_operation("set_tracing_paper_opacity", opacity);
    // The opacity is stored before the buffers, frames and document are told to redraw, so that
    // they draw with the new value.
    call_operation("inval_all_buffers");
    call_operation("update_frames_for_tracing_paper");
    if (canvas::main_buffer) canvas::main_buffer->Invalidate();
}

// The numbers of the single actions below, the ones deliberately left alone among them.
const short kSingleActions[] = {
    124, 167, 170, 171, 172, 174, 175, 262, 282, 312, 324, 332, 347, 353, 355, 436, 445, 455,
    462, 465, 466, 472, 478, 482, 483, 521, 524, 571, 573, 602, 612, 626, 627, 628, 630, 634,
    635, 636, 637, 638, 639, 640, 641, 643, 679, 683, 685, 703, 704, 705, 706, 707, 709, 720,
    722, 732, 733, 734, 735, 736, 737, 738, 739, 740, 755, 771, 792, 807, 812, 814, 827, 828,
    829, 843, 847,
};

// Runs the dispatcher's own action for the number; false when the number is not one of them.
bool run_single(short number, const Call& c) {
    // A case returns true even when its own tests kept it from acting; the command-table row of
    // that number then stays unused. A number added here also belongs in kSingleActions, or
    // dispatcher_handles would deny it.
    switch (number) {
        case 124:
            call_operation("edit_rectangular_selection", c.area);
            return true;
        case 170:
            // 170, 174 and 175 call the same operation with a different first argument. 175 alone
            // passes the menu id on and wants an open document.
            if (c.menu && c.item) call_operation("invoke_plugin", short(0), c.item, short(0));
            return true;
        case 171:
            if (canvas::main_buffer && c.menu && c.item)
                call_operation("invoke_AIplugin_filter", c.item, c.menu);
            return true;
        case 172:
            invoke_plugin_floater(c);
            return true;
        case 174:
            if (c.menu && c.item) call_operation("invoke_plugin", short(1), c.item, short(0));
            return true;
        case 175:
            if (canvas::main_buffer && c.menu && c.item)
                call_operation("invoke_plugin", short(2), c.item, c.menu);
            return true;
        case 262:
            call_operation("do_enforce_printables", short(0));
            return true;
        case 282:
            global_grid_definition.reset_position = 1;
            invalidate_area(c);
            return true;
        case 324:
            // The first choice of the control, short 0, means true; the others mean false.
            if (has_short(c)) call_operation("external_set_draw_style_brush", c.object->GetShort() == 0);
            return true;
        case 332:
            if (!has_short(c)) return true;
            call_operation("set_brush_method", c.object->GetShort());
            call_operation("methods_respond_proc_2");
            call_operation("UpdateBrushPropBar");
            return true;
        case 353:
            set_clone_source(c);
            return true;
        case 355:
            if (has_short(c)) call_operation("set_clone_type", int(c.object->GetShort()), false, true);
            return true;
        case 445:
            if (c.menu || c.item) set_palette_layout(c.item);
            return true;
        case 465:
            call_operation("shape_name_dialog", true);
            return true;
        case 466:
            // The layer declared in this condition is still in scope in the else branch. A group
            // is asked about only when the layer is not itself of kind 2; without a layer neither
            // call is made.
            if (cruiser* layer = current_layer(); layer && layer->kind == 2)
                call_operation("shape_name_dialog", false);
            else if (layer && query_operation("is_group_of_all_shapes", false, layer))
                call_operation("shape_name_dialog", false);
            return true;
        case 573:
            if (c.object) call_operation("temp_switch_palette_states", c.object->owner);
            return true;
        case 602:
            // The palette's check box carries its state as a bool, other callers a short.
            call_operation("fiber_type_changeproc", has_bool(c) ? c.object->GetBool() : raw_short(c) != 0);
            return true;
        case 612:
            if (cruiser* layer = current_layer()) {
                // Clears the lock bit and keeps the other flags; the list is rebuilt afterwards so
                // that it reads the unlocked state.
                layer->flags &= ~kLockFlag;
                redo_flo_list();
            }
            return true;
        case 626:
            call_operation("zoom_window", kFixedOne, c.area, false);
            return true;
        case 627:
        case 683:
            if (!c.area) return true;
            // Zooms to 1.0 first, so that the centring works with the final scale. Unlike 626,
            // these numbers do nothing without an area.
            call_operation("zoom_window", kFixedOne, c.area, false);
            call_operation("center_window", c.area);
            return true;
        case 628:
            if (c.area) call_operation("center_window", c.area);
            return true;
        case 634:
            // Any nonzero state becomes 0 and zero becomes 1, so the field holds one of the two
            // afterwards.
            global_grid_definition.show_vertical = global_grid_definition.show_vertical ? 0 : 1;
            invalidate_area(c);
            return true;
        case 635:
            global_grid_definition.show_horizontal = global_grid_definition.show_horizontal ? 0 : 1;
            invalidate_area(c);
            return true;
        case 637:
            call_operation("rotate_canvas", 0.0);
            return true;
        case 638:
            if (has_fixed(c)) call_operation("rotate_canvas", double(c.object->GetFixed()) / 65536.0);
            // Dividing by 65536 brings the 16.16 value back to a fraction: 0x5A0000 becomes 90.0.
            return true;
        case 639:
            // Short 0 picks tool 20 and short 4 picks tool 16. The order of each such list must
            // match the order of the choices in the control.
            pick_tool(raw_short(c), {20, 19, 18, 17, 16});
            return true;
        case 640:
            call_operation("SetSelectionMode", short(2));
            // Repeats the mode just set for category 387, so that its controls do not go on
            // showing the former mode. The two values have to stay equal.
            call_operation("update_short_dispatcher", short(387), short(2), false);
            if (canvas::main_buffer) call_operation("do_selection_remove", canvas::main_buffer);
            return true;
        case 641:
            pick_tool(raw_short(c), {7, 6, 5, 4});
            return true;
        case 643:
            call_operation("auto_select_layer_changeproc", short(0), false);
            call_operation("update_bool_dispatcher", short(3), false, false);
            return true;
        case 679:
            pick_tool(raw_short(c), {12, 11, 14, 13});
            return true;
        case 685:
            if (c.menu || c.item) call_operation("SetBrushLabBackgroundImage", c.item, canvas::main_buffer);
            return true;
        case 703:
            if (has_string(c)) {
                unsigned char text[256];
                c.object->GetString(text);
                call_operation("PB_select_grid_preset", static_cast<unsigned char*>(text));
            }
            return true;
        case 704:
            // Puts the grid back to its defaults. Each setting is followed by an update of its
            // category, and the area is invalidated last, when the definition is complete.
            call_operation("set_horizontal_grid_color", 0x8080FFul);
            call_operation("set_vertical_grid_color", 0x8000FFul);
            // The page's two colour boxes.
            call_operation("update_void_dispatcher", short(kGridVerticalColourCategory), false);
            call_operation("update_void_dispatcher", short(kGridHorizontalColourCategory), false);
            global_grid_definition.show_vertical = 1;
            global_grid_definition.show_horizontal = 1;
            call_operation("update_bool_dispatcher", short(349), true, false);
            call_operation("update_bool_dispatcher", short(350), true, false);
            global_grid_definition.spacing = 100;
            // The definition keeps the spacing as the plain number 100, but this category takes
            // 16.16, hence 100 * 65536 = 6553600.
            call_operation("update_fixed_dispatcher", short(383), 100 * kFixedOne, false);
            invalidate_area(c);
            return true;
        case 705:
            call_operation("external_set_fill_with", short(0));
            call_operation("external_set_what_to_fill", short(0));
            // Tolerances are 16.16 values, so this is 32.0.
            call_operation("set_bucket_tolerance", 32 * kFixedOne);
            call_operation("set_bucket_color_feather", 0l);
            call_operation("toggle_bucket_antialias", true);
            return true;
        case 706:
            call_operation("SetWandSelectionMode", short(2));
            // As with 640, the category must be given the same mode as the wand.
            call_operation("update_short_dispatcher", short(388), short(2), false);
            call_operation("set_wand_tolerance", 32 * kFixedOne);
            call_operation("set_wand_antialias", true);
            call_operation("set_wand_contiguous", true);
            if (canvas::main_buffer) call_operation("do_selection_remove", canvas::main_buffer);
            call_operation("reset_wand_internals");
            return true;
        case 707:
            // Sets the ratio to 1:1, switches its use off, then hands the same three values to
            // their categories.
            call_operation("set_crop_ratio_width", kFixedOne);
            call_operation("set_crop_ratio_height", kFixedOne);
            call_operation("toggle_crop_aspect_ratio", false);
            call_operation("update_fixed_dispatcher", short(125), kFixedOne, false);
            call_operation("update_fixed_dispatcher", short(126), kFixedOne, false);
            call_operation("update_bool_dispatcher", short(124), false, false);
            return true;
        case 709: {
            call_operation("set_text_shadow_state", short(0));
            call_operation("set_text_settings_for", short(0));
            call_operation("set_text_align", short(0));
            // One row per setting, run from top to bottom: the operation, its value and the
            // refresh that follows it. Rows with a null set are special and are told apart in the
            // loop.
            const struct {
                const char* set;
                long value;
                const char* refresh;
            } text_resets[] = {
                {"set_text_blur_amount", 0, "text_blur_respond_proc"},
                {"set_text_blur_direction_amount", 0, "text_blur_direction_respond_proc"},
                {nullptr, 0, nullptr},  // the composite method and the curve style come here
                {"set_text_curve_centering_amount", 0, "text_curve_centering_respond_proc"},
                {nullptr, 1, "font_respond_proc"},
                {"set_leading_amount", kFixedOne, "leading_respond_proc"},
                {"set_text_opacity_amount", kFixedOne, "text_opacity_respond_proc"},
                {"set_point_size", 24 * kFixedOne, "point_size_respond_proc"},
                {"set_tracking_amount", 0, "tracking_respond_proc"},
            };
            for (const auto& r : text_resets) {
                // A row with both names null only marks a place in the order. The continue
                // matters: falling through would set font index 0 and call an operation with a
                // null name.
                if (!r.set && !r.refresh) {
                    call_operation("set_text_composite_method", short(0));
                    call_operation("set_text_curve_style", short(0));
                    continue;
                }
                // The font row has a refresh but no set name, because its operation takes an
                // unsigned long where the others take a long.
                if (r.set)
                    call_operation(r.set, r.value);
                else
                    call_operation("set_font_index", static_cast<unsigned long>(r.value));
                call_operation(r.refresh);
            }
            return true;
        }
        case 720:
            call_operation("ShowHideScoreCardByIndex", short(9), true, true);
            return true;
        case 722:
            if (c.object && c.object->command) c.object->command->Execute();
            return true;
        case 732:
            if (!has_short(c)) return true;
            // Short 0 takes the rubber stamp and other values the cloner; both commands get the
            // params built for this dispatch.
            if (c.object->GetShort() == 0)
                CMDSetRubberStampTool(c.params);
            else
                CMDSetClonerTool(c.params);
            return true;
        case 733:
        case 734:
            // Both numbers hand the current tool itself to the operation, so a tool is required;
            // short 0 becomes true.
            if (has_short(c) && CToolSelector::GetCurrentTool())
                call_operation(number == 733 ? "rubber_stamp_set_mode" : "eraser_set_mode",
                               CToolSelector::GetCurrentTool(), c.object->GetShort() == 0);
            return true;
        case 735:
        case 736:
        case 737:
        case 738:
        case 739:
        case 740:
            reset_current_tool();
            return true;
        case 755:
            if (has_short(c)) call_operation("AutoPainting::set_stroke", c.object->GetShort());
            return true;
        case 771:
            if (has_string(c) && has_short(c)) {
                unsigned char text[256];
                c.object->GetString(text);
                call_operation("SetUnderpaintingStyle", c.object->GetShort(), static_cast<unsigned char*>(text), true);
            }
            return true;
        case 792:
            string_and_short(c, "golden_grid_preset_select");
            return true;
        case 807:
            string_and_short(c, "layout_grid_preset_select");
            return true;
        case 827:
            tracing_paper_opacity(c);
            return true;
        case 828:
            // The string is only a condition here: what gets passed is the short. 829 works alike.
            if (has_string(c) && has_short(c))
                call_operation("AutoPainting::SetAutoPaintingStyle", c.object->GetShort(), false);
            return true;
        case 829:
            if (has_string(c) && has_short(c))
                call_operation("AutoPainting::SetAutoPaintingColor", c.object->GetShort());
            return true;
        case 843:
            // Tool 3 has to be current, since the mode is set on the current tool object and would
            // otherwise reach a tool of another kind.
            if (has_short(c) && CToolSelector::CurrentTool() == 3 && CToolSelector::GetCurrentTool())
                call_operation("transform_tool_set_mode", CToolSelector::GetCurrentTool(), c.object->GetShort());
            return true;
        case 847:
            call_operation("update_short_dispatcher", short(488), short(5), false);
            // Fresh params with menu and item 0, so that the pick that led here does not reach the
            // command.
            CMDResetTransformationLoci(CMDParams(0, 0, true));
            return true;
        // Text settings: the value turned about.
        case 472:
            // Reverses a three-way choice: 0 becomes 2, 1 stays 1, 2 becomes 0. The next number
            // does the same, and 482 swaps 0 and 1.
            if (has_short(c)) call_operation("set_text_align", short(2 - c.object->GetShort()));
            return true;
        case 483:
            if (has_short(c)) call_operation("set_text_shadow_state", short(2 - c.object->GetShort()));
            return true;
        case 482:
            if (has_short(c)) call_operation("set_text_settings_for", short(1 - c.object->GetShort()));
            return true;
        case 478:
            if (!has_short(c)) return true;
            // The control counts fonts from 0 and the operation from 1, so the first entry gives
            // 1, the index the reset in 709 also uses.
            call_operation("set_font_index", static_cast<unsigned long>(c.object->GetShort() + 1));
            call_operation("font_respond_proc");
            return true;
        // Numbers the dispatcher takes and leaves alone.
        case 167:
        case 312:
        case 347:
        case 436:
        case 455:
        case 462:
        case 521:
        case 524:
        case 571:
        case 630:
        case 636:
        case 812:
        case 814:
            // True keeps function_dispatcher from running their command-table rows.
            return true;
        default:
            return false;
    }
}

}  // namespace

namespace {
function_dispatcher_observer g_observer = nullptr;
}  // namespace

// There is one observer at a time: setting another replaces it.
void set_function_dispatcher_observer(function_dispatcher_observer observer) { g_observer = observer; }

// The bounds repeat those in function_dispatcher and must change with them. The -1 of an unknown
// name falls outside and gives false.
bool dispatcher_handles(short number) {
    if (number < 59 || number > 847) return false;
    return family_row(number) ||
           std::find(std::begin(kSingleActions), std::end(kSingleActions), number) != std::end(kSingleActions);
}

void function_dispatcher(const unsigned char* name, palette_obj* object, long menu_and_item,
                         short modifiers) {
    if (!name) return;
    if (g_observer) g_observer(name, object, menu_and_item);
    // A local copy of at most 63 characters, as custom-palette command names never are longer.
    char text[64];
    // The first byte is the length: a name of 80 characters is cut to 63, leaving room for the
    // terminating zero.
    const size_t length = std::min<size_t>(name[0], 63);
    std::memcpy(text, name + 1, length);
    text[length] = 0;
    // Going through uint32_t keeps exactly 32 bits whatever the width of long: 0x00840003 gives
    // menu 132 and item 3.
    const short menu = short(uint32_t(menu_and_item) >> 16);
    const short item = short(menu_and_item & 0xFFFF);
    // A pick from the plug-ins submenu counts as 172 whatever its text. The test for 0 keeps calls
    // without a menu from matching while MenuIDPFloaters is still 0.
    const short number = menu != 0 && menu == MenuIDPFloaters ? short(172) : NameToCommand(text);
    CMDParams params(menu, item, true);
    // Widened by way of uint16_t, so that a set top bit is not spread: 0x8000 stays 0x8000 instead
    // of becoming 0xFFFF8000.
    params.key_event.modifiers = uint32_t(uint16_t(modifiers));
    if (number == -1) {
        // A slider of a feature's own, beyond the legacy names: the operation installed under
        // its command name takes the slider's 16.16 value.
        if (object && object->HasFixed() && call_operation(std::string(text), long(object->GetFixed()))) {
            // A true result means the operation took the value, so the command table is not tried
            // for the same name.
            menu_update();
            return;
        }
        execute_command(std::string(text), params);
        return;
    }
    Call call{object, menu, item, modifiers,
              query_operation<LmvrEditArea*>("current_edit_area", nullptr), params};
    bool acted = false;
    if (number >= 59 && number <= 847) {
        if (const FamilyRow* row = family_row(number)) {
            // Counted as done even if the control lacked the value, unlike run_single below, which
            // reports whether it knows the number.
            run_family(*row, call);
            acted = true;
        } else {
            acted = run_single(number, call);
        }
    }
    if (!acted) execute_command(unsigned(number), params);
    // Comes after the action, so that the menus are brought up to date with the state it left.
    menu_update();
}
