#include "app/hosts/RulersHost.h"

#include "app/dialogs/RulerDialogs.h"
#include "app/workspace/PreferenceRecords.h"

#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/update/MenuCategories.h"
#include "document/canvas/Canvas.h"
#include "document/layers/Cruiser.h"
#include "document/compositing/CompositeServices.h"
#include "editing/shapes/PathPicking.h"
#include "palettes/classic/InterfacePictures.h"
#include "palettes/panels/LayerTraversal.h"
#include "tools/brush/SnapToShape.h"
#include "tools/cursor/CCursor.h"
#include "window/document/EditArea.h"
#include "window/document/EditWindow.h"
#include "window/rulers/Rulers.h"

void install_rulers_composite_services(CompositeServices& s) {
    s.draw_guides = [](canvas* c) {
        if (c && c->edit_area) draw_guides(*c->edit_area);
    };
}

void install_rulers_host() {
    static RulerServices r;
    r.set_cursor = [](int id) { Vexlo::Lumivar::CCursor::set_cursor(id); };
    r.menu_update = menu_update;
    r.update_menu_category = [](short category, short value) { update_menu_category(category, value); };
    r.guide_dialog = guide_options_dialog;
    r.units_dialog = ruler_units_dialog;
    // The corner box shows its picture, where the rulers' origin is dragged from.
    r.draw_corner = [](const Rect& corner) {
        constexpr short kRulerCornerPicture = 149;
        if (pic_handle picture = get_pic_resource(kRulerCornerPicture)) draw_pic(picture, &corner);
    };
    install_ruler_services(&r);
    install_operation("toggle_rulers", toggle_rulers);
    install_operation("toggle_snap_to_rulers", toggle_snap_to_rulers);
    install_operation("toggle_guides", toggle_guides);
    install_operation("toggle_snap_to_guides", toggle_snap_to_guides);
    install_operation("do_ruler_options_dialog", do_ruler_options_dialog);
    // Shapes are picked by their outline within the shape preferences' pick distance.
    install_shape_pick_distance([] { return shapes_preferences.hit_distance; });
    // The search for the shape under a point (the layer list's) takes the same distance, and
    // hidden shapes when the preferences' switch says so.
    install_operation("shape_hit_distance", +[] { return Fixed(shapes_preferences.hit_distance); });
    install_operation("shape_hit_switch", +[] { return shapes_preferences.hit_switch != 0; });
    // Strokes follow shapes within the shape preferences' distance limit.
    static Vexlo::Lumivar::Tools::SnapToShapeServices snap;
    snap.snap_distance = [] { return shapes_preferences.hit_distance; };
    snap.search_hidden = [] { return shapes_preferences.hit_switch != 0; };
    snap.shape_at = [](canvas* c, const long* point) -> shape* {
        cruiser* found = c ? find_layer(c, kCruiserShape, point) : nullptr;
        return found && found->kind == kCruiserShape ? static_cast<shape*>(found) : nullptr;
    };
    Vexlo::Lumivar::Tools::install_snap_to_shape_services(&snap);
    EditWindowServices w = edit_window_services();
    w.ruler_hit = ruler_hit;
    install_edit_window_services(&w);
}
