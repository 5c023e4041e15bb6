/*
 * Turns a click into the current tool's pop-up menu and carries out the pick. tool_context_click
 * sets the port and gives the click to a manager, whose CreateCMenu maps the tool number to a menu
 * object. run_context_menu then has the object build its menu, pops it up, passes a pick to
 * Dispatch and cleans up by the id from GetMenuNumber. The objects work on the current edit area,
 * canvas::main_buffer and the brush globals, and Dispatch checks for a document or selection again
 * where it needs one. The item numbers in Dispatch must follow the order of items in the menu
 * resources.
 */
#include "commands/menus/ContextMenus.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "brushes/controls/BrushControls.h"
#include "brushes/library/CurrentBrush.h"
#include "brushes/library/VariantCommands.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "editing/fill/BucketSettings.h"
#include "editing/fill/FeatherMask.h"
#include "editing/fill/FillCommand.h"
#include "editing/selection/FloaterPicking.h"
#include "editing/selection/Housekeeping.h"
#include "editing/selection/SelectionCommands.h"
#include "editing/selection/SelectionState.h"
#include "editing/shapes/ShapeGeometry.h"
#include "editing/transform/GroupQueries.h"
#include "framework/FrameworkServices.h"
#include "platform/qd/QDPorts.h"
#include "platform/ui/MacWindows.h"
#include "platform/resources/Resources.h"
#include "scripts/tokens/ScriptTokens.h"
#include "tools/shapes/PenTool.h"
#include "tools/shapes/PointTools.h"
#include "tools/shapes/QuickCurve.h"
#include "tools/stroke/StrokeSelection.h"
#include "tools/substitution/BrushSubstitution.h"
#include "tools/transform/CropTool.h"
#include "window/document/DocEvent.h"
#include "window/document/DocumentCreation.h"
#include "window/document/EditArea.h"
#include "window/document/Zoom.h"

namespace {

constexpr short kContextCursor = 406;
constexpr short kBrushSizeParameter = 105;
constexpr double kLargestRadius = 750.0;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kHalfPi = 1.5707963267948966;

// An area without a canvas counts as no area, so a caller that gets a non-null result can use
// GetCanvas() without another check.
LmvrEditArea* current_area() {
    LmvrEditArea* area = LmvrEditArea::GetCurrent();
    return area && area->GetCanvas() ? area : nullptr;
}

// The click as a document event: its point is local to the current port (the document window).
DocEvent click_event(const EventRecord* event) {
    // A null event becomes a zeroed record, a click at (0, 0), instead of being dereferenced.
    EventRecord record = event ? *event : EventRecord{};
    return DocEvent(record, true, true);
}

void centre() {
    if (LmvrEditArea* area = current_area()) center_window(area);
}

void fit_and_centre() {
    if (!current_area()) return;
    // The zoom comes before the centring, so that the view is centred at its new scale.
    zoom_to_fit(true);
    centre();
}

void actual_size_and_centre() {
    LmvrEditArea* area = current_area();
    if (!area) return;
    // view_scale is 16.16, so 65536 is a scale of 1.0. A view already at that scale is not zoomed
    // again, but it is still centred.
    if (area->GetCanvas()->view_scale != 65536) zoom_window(65536, area, false, nullptr);
    centre();
}

// The view menus of the grabber and the dropper: centre, fit, actual size.
void dispatch_view_item(long item) {
    switch (item) {
        case 1: centre(); break;
        case 2: fit_and_centre(); break;
        case 3: actual_size_and_centre(); break;
        default: break;
    }
}

class CMagnifierContextMenu : public CContextMenu {
public:
    MenuRef GetCMenu(EventRecord*) override { return inserted_context_menu(kMagnifierContextMenu); }
    short GetMenuNumber() override { return kMagnifierContextMenu; }
    void Dispatch(EventRecord* event, long item) override {
        switch (item) {
            case 1:
            case 2:
                // Both zoom items pass on the click itself, with true for item 1 and false for
                // item 2; the three view items below ignore where the click fell.
                if (current_area()) mag_tool_hit(click_event(event), item == 1);
                break;
            case 3: centre(); break;
            case 4: fit_and_centre(); break;
            case 5: actual_size_and_centre(); break;
            default: break;
        }
    }
};

class CGrabberContextMenu : public CContextMenu {
public:
    MenuRef GetCMenu(EventRecord*) override { return inserted_context_menu(kGrabberContextMenu); }
    short GetMenuNumber() override { return kGrabberContextMenu; }
    void Dispatch(EventRecord*, long item) override { dispatch_view_item(item); }
};

class CDropperContextMenu : public CContextMenu {
public:
    MenuRef GetCMenu(EventRecord*) override { return inserted_context_menu(kDropperContextMenuId); }
    short GetMenuNumber() override { return kDropperContextMenuId; }
    void Dispatch(EventRecord*, long item) override { dispatch_view_item(item); }
};

// The view's rotation in [0, 2π), from 16.16 radians.
double view_rotation(long rotation) {
    // One turn at most is added or taken off, so the input must lie between -2π and 4π for the
    // range to hold. For example -102944 is about -1.571 and becomes about 4.712, three quarter
    // turns.
    double a = double(rotation) / 65536.0;
    if (a < 0) a += kTwoPi;
    if (a >= kTwoPi) a -= kTwoPi;
    return a;
}

class CRotateContextMenu : public CContextMenu {
public:
    MenuRef GetCMenu(EventRecord*) override {
        MenuRef menu = inserted_context_menu(kRotateContextMenu);
        canvas* doc = canvas::main_buffer;
        // Item 1 straightens the view, so it is greyed when there is no document or the view is
        // not turned.
        if (menu && (!doc || doc->view_angle == 0)) DisableMenuItem(menu, 1);
        return menu;
    }
    short GetMenuNumber() override { return kRotateContextMenu; }
    void Dispatch(EventRecord*, long item) override {
        LmvrEditArea* area = current_area();
        if (!area) return;
        canvas* doc = area->GetCanvas();
        switch (item) {
            case 1:
                if (doc->view_angle == 0) break;
                doc->view_angle = 0;
                // The matrix is 16.16 and goes back to the identity: 65536 is 1.0 on the diagonal,
                // 0 elsewhere. Angle and matrix must change together, and before
                // set_view_transform and the redraw that follow.
                doc->view_matrix[0] = doc->view_matrix[3] = 65536;
                doc->view_matrix[1] = doc->view_matrix[2] = 0;
                area->set_view_transform();
                area->Invalidate();
                rot_angle_update_proc(false);
                break;
            // Items 2 and 3 turn the view to an absolute angle in radians, worked out from the
            // present one; they do not add a fixed amount to it.
            case 2: rotate_canvas(rotate_back_angle(doc->view_angle)); break;
            case 3: rotate_canvas(rotate_on_angle(doc->view_angle)); break;
            default: break;
        }
    }
};

class CCropContextMenu : public CContextMenu {
public:
    MenuRef GetCMenu(EventRecord*) override { return inserted_context_menu(kCropContextMenuId); }
    short GetMenuNumber() override { return kCropContextMenuId; }
    void Dispatch(EventRecord* event, long item) override {
        // Other items are turned away first, because the branch below treats whatever is not item
        // 1 as a cancel.
        if (!current_area() || (item != 1 && item != 2)) return;
        const DocEvent e = click_event(event);
        if (item == 1)
            Vexlo::Lumivar::Tools::crop(e);
        else
            Vexlo::Lumivar::Tools::crop_tool_cancel(e);
    }
};

// The paint bucket's menu is the one its settings own.
class CBucketMenuObject : public CContextMenu {
public:
    MenuRef GetCMenu(EventRecord*) override {
        MenuRef menu = inserted_context_menu(kBucketContextMenuId);
        if (menu) CBucketContextMenu::Adjust(menu);
        return menu;
    }
    short GetMenuNumber() override { return kBucketContextMenuId; }
    void Dispatch(EventRecord*, long item) override { CBucketContextMenu::Respond(item); }
};

class CBrushContextMenu : public CContextMenu {
public:
    ~CBrushContextMenu() override = default;
    MenuRef GetCMenu(EventRecord*) override {
        if (menu_) {
            DeleteMenu(kBrushContextMenuId);
            DisposeMenu(menu_);
            menu_ = nullptr;
        }
        menu_ = get_context_menu(kBrushContextMenuId);
        if (!menu_) return nullptr;
        const short count = short(CountMenuItems(menu_));
        // The variants go in after the fixed items, and count is taken before they are added so
        // that it still marks where they begin.
        append_menu_with_variants(menu_, count);
        const short selected = get_selected_variant_index();
        // The selected index counts from 1, and 0 or less checks nothing. Dispatch takes item 8 as
        // the first variant, so the resource must have seven fixed items for mark and pick to
        // agree: 7 + 1 is item 8.
        if (selected > 0) CheckMenuItem(menu_, MenuItemIndex(count + selected), true);
        return menu_;
    }
    short GetMenuNumber() override { return kBrushContextMenuId; }
    void Dispatch(EventRecord*, long item) override {
        switch (item) {
            case 1:
            case 2: resize(item); break;
            case 4: do_save_variant(); break;
            case 5: set_default_variant(); break;
            case 6: remove_user_variant(0); break;
            default:
                if (item >= 8) {
                    // The two calls count differently: set_brush_variant from 0,
                    // install_current_variant from 1. Item 10, the third variant, gives 2 and 3.
                    set_brush_variant(short(item - 8));
                    install_current_variant(short(item - 7));
                }
                break;
        }
    }

protected:
    static void resize(long item) {
        using Vexlo::Lumivar::Tools::BrushSubstitution;
        BrushSubstitution* substitution = BrushSubstitution::instance();
        // The size step starts from the brush the substitution reports as current; without a
        // substitution object or such a brush it starts from the global bdef.
        BrushDefinition* brush = substitution ? substitution->getCurrentBrush() : nullptr;
        if (!brush) brush = &bdef;
        // The fallback fixes the type looked up: the operation must be installed as a function
        // without arguments that returns float. One returning double would not be found, and the
        // step would stay 1.0.
        const double step = query_operation("brush_size_step", 1.0f);
        const double r = brush_menu_radius(brush->radius, step, item);
        const bool substitute = substitution && substitution->getSubstitution() != nullptr;
        // The radius goes over in 16.16, rounded by adding a half before truncating: 1.1 gives
        // 72089.6, then 72090.1, hence 72090. The flag says whether a substitution is in force.
        set_max_radius(long(std::trunc(r * 65536.0 + 0.5)), substitute);
        // The recorded value is read back from bdef, not taken from r, so this line must stay
        // after set_max_radius.
        rec_long_parameter_change(kBrushSizeParameter, long(std::trunc(0.5 + bdef.radius * 65536.0)));
        standard_build_test(true);
    }
    MenuRef menu_ = nullptr;
};

// Dodge, burn, rubber stamp and eraser: the brush menu's size items alone.
class CNoVariantBrushContextMenu : public CBrushContextMenu {
public:
    MenuRef GetCMenu(EventRecord*) override {
        MenuRef menu = inserted_context_menu(kBrushContextMenuId);
        if (!menu) return nullptr;
        const UInt16 count = CountMenuItems(menu);
        // The last five items go and those before them stay. Of seven items, keep is 2 and items 3
        // to 7 are deleted, which leaves the two sizes that the inherited Dispatch knows as 1 and
        // 2.
        const UInt16 keep = count > 5 ? UInt16(count - 5) : 0;
        if (count > keep) DeleteMenuItems(menu, MenuItemIndex(keep + 1), count - keep);
        return menu;
    }
};

// The document's floating selection is a shape, or a group of shapes only.
bool shape_selected() {
    canvas* doc = canvas::main_buffer;
    if (!doc || !is_floating(doc) || !doc->floating_picture) return false;
    cruiser* c = doc->floating_picture;
    // A group counts only if is_group_of_all_shapes accepts it, so a group that mixes shapes with
    // other layers does not enable the shape items.
    return c->kind == kCruiserShape || (c->kind == kCruiserGroup && is_group_of_all_shapes(c));
}

void convert_selected_shapes() {
    // Legality is asked again at the pick, although the menu greyed the item by the same test when
    // it was built.
    if (convert_shapes_to_selections_legal()) convert_shapes_to_selections();
}

void shape_to_layer() {
    if (shape_selected()) call_operation("convert_to_floater");
}

void shape_attributes() {
    if (canvas::main_buffer) {
        // The flag is true when no shape is selected. Without a document it is always true, and
        // the menus are updated after the dialog.
        call_operation("shape_name_dialog", !shape_selected());
        return;
    }
    call_operation("shape_name_dialog", true);
    menu_update();
}

class CShapeContextMenu : public CContextMenu {
public:
    MenuRef GetCMenu(EventRecord*) override {
        MenuRef menu = inserted_context_menu(kShapeContextMenuId);
        if (!menu) return nullptr;
        if (!shape_selected()) DisableMenuItem(menu, 2);
        if (!convert_shapes_to_selections_legal()) DisableMenuItem(menu, 1);
        return menu;
    }
    short GetMenuNumber() override { return kShapeContextMenuId; }
    void Dispatch(EventRecord*, long item) override {
        switch (item) {
            case 1: convert_selected_shapes(); break;
            case 2: shape_to_layer(); break;
            case 3: shape_attributes(); break;
            default: break;
        }
    }
};

class CShapeDesignContextMenu : public CContextMenu {
public:
    MenuRef GetCMenu(EventRecord*) override {
        MenuRef menu = inserted_context_menu(kShapeDesignContextMenuId);
        if (!menu) return nullptr;
        // Items 1, 2 and 4 need a selected shape and item 3 a legal conversion. Item 5 stays
        // enabled, since the attributes dialog also opens with no shape selected.
        if (!shape_selected())
            for (short item : {1, 2, 4}) DisableMenuItem(menu, MenuItemIndex(item));
        if (!convert_shapes_to_selections_legal()) DisableMenuItem(menu, 3);
        return menu;
    }
    short GetMenuNumber() override { return kShapeDesignContextMenuId; }
    void Dispatch(EventRecord*, long item) override {
        switch (item) {
            case 1:
                // Item 1 takes the last point off the shape; only when delete_last_shapes_point
                // returns false are the control points killed instead.
                if (LmvrEditArea* area = current_area())
                    if (!delete_last_shapes_point(area->GetCanvas()))
                        kill_control_points(true);
                break;
            case 2:
                if (shape_selected()) Vexlo::Lumivar::Tools::quick_curve_close();
                break;
            case 3: convert_selected_shapes(); break;
            case 4: shape_to_layer(); break;
            case 5: shape_attributes(); break;
            default: break;
        }
    }
};

class CSelectionContextMenu : public CContextMenu {
public:
    MenuRef GetCMenu(EventRecord*) override { return inserted_context_menu(Decide()); }
    short GetMenuNumber() override { return Decide(); }
    void Dispatch(EventRecord* event, long item) override {
        const short id = Decide();
        LmvrEditArea* area = current_area();
        if (!area) return;
        canvas* doc = area->GetCanvas();
        // The two menus number their items separately, so the id is settled first: item 1 selects
        // everything in the one menu and drops the selection in the other.
        if (id == kNoSelectionContextMenu) {
            if (item == 1) do_selection_all(doc->brush_lab_canvas != 0);
            if (item == 2) call_operation("do_load_selection", doc);
            return;
        }
        switch (item) {
            case 1: do_selection_none(doc); break;
            case 2: invert_selection(false, true); break;
            case 3: feather_mask(false, true); break;
            case 4: call_operation("do_save_selection", doc); break;
            case 5: do_selection_to_shape(doc); break;
            case 6: do_fill(-1, -1.0, true); break;
            case 7: Vexlo::Lumivar::Tools::stroke_all_selections(); break;
            case 8:
            // Items 8 and 9 share one operation and differ in its flag, true for 8. It is found
            // only if installed with exactly an EventRecord* and a bool as arguments.
            case 9: call_operation("new_layer_via", event, item == 8); break;
            default: break;
        }
    }

private:
    // Decided once, at the first use: the selection may change before the pick.
    short Decide() {
        // Zero means undecided, as no menu has that id. run_context_menu asks for the id again
        // after Dispatch, and a pick such as item 1 may have removed the selection by then; a
        // fresh decision would name a menu other than the one inserted.
        if (!id_) {
            canvas* doc = canvas::main_buffer;
            id_ = doc && is_selection(doc, nullptr) ? kSelectionContextMenu : kNoSelectionContextMenu;
        }
        return id_;
    }
    short id_ = 0;
};

class CLayerAdjusterContextMenu : public CContextMenu {
public:
    MenuRef GetCMenu(EventRecord* event) override {
        if (menu_) {
            DeleteMenu(kLayerAdjusterContextMenu);
            DisposeMenu(menu_);
            menu_ = nullptr;
        }
        menu_ = get_context_menu(kLayerAdjusterContextMenu);
        if (!menu_) return nullptr;
        LmvrEditArea* area = current_area();
        if (!area || !event) {
            // No layer can be under the pointer: the document item alone.
            Str255 label = {0};
            GetIndString(label, kContextStrings, kCanvasItemLabel);
            if (label[0]) AppendMenuItemText(menu_, label);
            InsertMenu(menu_, -1);
            return menu_;
        }
        Point picture{0, 0};
        long fixed[2] = {0, 0};
        // The click is turned from window to picture coordinates twice, in whole pixels and in
        // fixed point, because append_menu_with_floaters takes both.
        area->window_point_to_picture_point(&event->where, &picture);
        area->window_point_to_picture_fixed(&event->where, fixed);
        append_menu_with_floaters(area->GetCanvas(), picture, fixed, menu_, short(CountMenuItems(menu_)));
        return menu_;
    }
    short GetMenuNumber() override { return kLayerAdjusterContextMenu; }
    void Dispatch(EventRecord*, long item) override {
        // menu_ can still be read here because run_context_menu disposes the menu only after
        // Dispatch returns.
        if (!menu_ || item < 1 || item > CountMenuItems(menu_)) return;
        canvas* doc = canvas::main_buffer;
        if (!doc) return;
        // The last item stands for the document and those before it for layers: of five items, 1
        // to 4 are layers and 5 is the document.
        if (item == CountMenuItems(menu_)) {
            activate_canvas(doc, true);
            return;
        }
        Str255 name = {0};
        // A layer is known only by its item text, which is looked up among the floaters; a name
        // that is not found changes nothing.
        GetMenuItemText(menu_, MenuItemIndex(item), name);
        if (cruiser* layer = find_floater_with_name(name)) select_floater(doc, layer, true, false, true);
    }

private:
    MenuRef menu_ = nullptr;
};

// The three grid tools: item 1 shows or hides the grid.
class CGridContextMenu : public CContextMenu {
public:
    // The two operation names are kept as pointers, not copied, so they must outlive the object;
    // CreateCMenu passes string literals.
    CGridContextMenu(short id, const char* shown, const char* toggle)
        : id_(id), shown_(shown), toggle_(toggle) {}
    MenuRef GetCMenu(EventRecord*) override {
        MenuRef menu = inserted_context_menu(id_);
        if (!menu) return nullptr;
        Str255 label = {0};
        // The label names what the pick will do, so a grid that is showing gets the hide wording.
        // If the query is not installed the grid counts as hidden. An empty label leaves the
        // resource's own text.
        GetIndString(label, kContextStrings, query_operation(shown_, false) ? kHideGridLabel : kShowGridLabel);
        if (label[0]) SetMenuItemText(menu, 1, label);
        return menu;
    }
    short GetMenuNumber() override { return id_; }
    void Dispatch(EventRecord*, long item) override {
        if (item == 1) call_operation(toggle_);
    }

private:
    short id_;
    const char* shown_;
    const char* toggle_;
};

}  // namespace

MenuRef get_context_menu(short id) { return GetMenu(id); }

MenuRef inserted_context_menu(short id) {
    MenuRef menu = get_context_menu(id);
    // PopUpMenuSelect needs its menu in the menu list, hence the insertion; run_context_menu takes
    // the menu out again.
    if (menu) InsertMenu(menu, -1);
    return menu;
}

double rotate_back_angle(long rotation) {
    const double a = view_rotation(rotation);
    // Goes to the quarter turn before the present one. The 0.01 makes a view within about 0.9
    // degrees of a quarter count as on it: at π/2 the floor of 0.99 gives 0. From 0 the floor of
    // -0.01 gives -π/2, so the result can be negative.
    return std::floor(2.0 * a / M_PI - 0.01) * kHalfPi;
}

double rotate_on_angle(long rotation) {
    const double a = view_rotation(rotation);
    // The mirror of the above: from 1.0 radian the ceiling of about 0.647 gives π/2, and from
    // exactly 0 the ceiling of 0.01 also gives π/2. Just short of a full turn the result is 5π/2,
    // beyond 2π.
    return std::ceil(2.0 * a / M_PI + 0.01) * kHalfPi;
}

double brush_menu_radius(double radius, double step, long item) {
    // Growing stops at 750 and shrinking at 1: with a step of 1, 749.5 becomes 750 and 1.5 becomes
    // 1. Any item but 1 shrinks.
    if (item == 1) return std::min(kLargestRadius, radius + step);
    const double r = radius - step;
    return r < 1.0 ? 1.0 : r;
}

short run_context_menu(CContextMenu& object, EventRecord* event, UInt16& last_item, bool pop_up, bool local) {
    EventRecord none{};
    if (!event) event = &none;
    MenuRef menu = object.GetCMenu(event);
    // Without a menu there is nothing to dispatch or remove. If the alert is not installed as a
    // function from short to short, the answer is 0.
    if (!menu) return query_operation("caution_message_alert", short(0), kMissingMenuAlert);
    long item = 0;
    if (pop_up) {
        Vexlo::Lumivar::Framework::set_cursor(kContextCursor);
        // A copy is converted to the global coordinates PopUpMenuSelect expects, so Dispatch still
        // gets the event with its point as it came.
        Point at = event->where;
        if (local) LocalToGlobal(&at);
        // The result holds the menu id in its high word and the item in its low word; the mask
        // keeps the item, 0 when nothing was picked.
        item = PopUpMenuSelect(menu, at.v, at.h, short(last_item)) & 0xFFFF;
        // A disabled item is no pick.
        if (item && !IsMenuItemEnabled(menu, MenuItemIndex(item))) item = 0;
    }
    if (item) {
        // Only a real pick is remembered, so a dismissed menu leaves the earlier item to come up
        // under the pointer.
        last_item = UInt16(item);
        object.Dispatch(event, item);
    }
    // Asked after Dispatch, so an object must still give the id its menu was built with. The menu
    // leaves the list by that id before it is disposed, or the list would keep a dead menu.
    const short n = object.GetMenuNumber();
    if (n != -1) {
        DeleteMenu(n);
        DisposeMenu(menu);
    }
    return n;
}

CToolContextMMngr* CToolContextMMngr::Create() { return new (std::nothrow) CToolContextMMngr(); }

void CToolContextMMngr::Release() {
    // Clearing the pointer makes a second Release harmless, which matters because the destructor
    // calls it too.
    delete context_menu;
    context_menu = nullptr;
}

CContextMenu* CToolContextMMngr::CreateCMenu(short tool) {
    // The caller owns the object. Tools without a case, such as 3, 7 and 15, have no context menu
    // and get null.
    switch (tool) {
        case 1:
        case 26: return new (std::nothrow) CBrushContextMenu();
        case 2: return new (std::nothrow) CLayerAdjusterContextMenu();
        case 4:
        case 5:
        case 6:
        case 8:
        case 10: return new (std::nothrow) CSelectionContextMenu();
        case 9: return new (std::nothrow) CCropContextMenu();
        case 11:
        case 12: return new (std::nothrow) CShapeDesignContextMenu();
        case 13:
        case 14:
        case 16:
        case 17:
        case 18:
        case 19:
        case 20:
        case 34: return new (std::nothrow) CShapeContextMenu();
        case 21:
        case 22:
        case 27:
        case 28: return new (std::nothrow) CNoVariantBrushContextMenu();
        case 23:
            return new (std::nothrow)
                CGridContextMenu(kGoldenGridContextMenu, "is_golden_grid_active", "toggle_enable_golden_grid");
        case 24:
            return new (std::nothrow) CGridContextMenu(kProportionalGridContextMenu, "is_layout_grid_active",
                                                       "toggle_enable_layout_grid");
        case 25:
            return new (std::nothrow)
                CGridContextMenu(kPerspectiveGridContextMenu, "grid_tracing", "toggle_perspective_grid");
        case 29: return new (std::nothrow) CDropperContextMenu();
        case 30: return new (std::nothrow) CBucketMenuObject();
        case 31: return new (std::nothrow) CMagnifierContextMenu();
        case 32: return new (std::nothrow) CGrabberContextMenu();
        case 33: return new (std::nothrow) CRotateContextMenu();
        default: return nullptr;
    }
}

short CToolContextMMngr::DoSelect(EventRecord* event, short tool) {
    // The object is made once and kept, so until Release a manager serves the tool of its first
    // call. A failed allocation ends like a tool without a menu, with 0.
    if (!context_menu) context_menu = CreateCMenu(tool);
    if (!context_menu) return 0;
    return run_context_menu(*context_menu, event, last_item, true);
}

void tool_context_click(const EventRecord& click, short tool) {
    std::unique_ptr<CToolContextMMngr> manager(CToolContextMMngr::Create());
    if (!manager) return;
    GrafPtr saved = nullptr;
    GetPort(&saved);
    // The click is local to the document window, and LocalToGlobal in run_context_menu works from
    // the current port, so that window's port must be set before DoSelect. The caller's port is
    // put back at the end.
    if (LmvrEditArea* area = current_area()) SetPortWindowPort(area->GetWindow());
    // The click is const but the menu objects take a pointer they may write through, so they get a
    // copy.
    EventRecord record = click;
    manager->DoSelect(&record, tool);
    manager->Release();
    SetPort(saved);
}
