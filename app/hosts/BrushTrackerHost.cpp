#include "app/hosts/BrushTrackerHost.h"

#include "BrushLab/creator/BLBrushController.h"
#include "BrushLab/tracker/BrushTracker.h"
#include "app/workspace/CategoryNames.h"
#include "brushes/library/CurrentBrush.h"
#include "tools/selector/ToolSelector.h"
#include "window/document/EditWindow.h"

namespace {

void track_current_brush() {
    if (BLTrackerBuddy** slot = get_tracker_buddy("main"); slot && *slot) (*slot)->addCurrentBrush();
}

}  // namespace

void install_brush_tracker_host() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    static BrushTrackerServices services;
    services.substituted_brush_tool = [] {
        Vexlo::Lumivar::Tools::CTool* tool = Vexlo::Lumivar::Tools::CToolSelector::GetCurrentTool();
        return tool && tool->IsSubstitutedBrushTool();
    };
    services.category_display_name = [](const unsigned char* key, unsigned char* name) {
        CCategoryNameLookupTable::getInstance().getName(key, name);
    };
    install_brush_tracker_services(&services);
    install_brush_tracker_operations();
    // A stroke's brush, and a brush picked from a list, reach the recent brushes.
    static BrushInstallHooks hooks;
    hooks = brush_install_hooks();
    hooks.track_current_brush = track_current_brush;
    // Every rebuild of the current brush (a variant chosen, Capture Dab, a size key) reaches
    // the Brush Creator's controller, which tells its panels unless a preview is in progress.
    static void (*chained)(bool) = nullptr;
    chained = hooks.brush_changed;
    hooks.brush_changed = [](bool reset) {
        if (chained) chained(reset);
        BLBrushController::instance().currentBrushChanged();
    };
    install_brush_install_hooks(&hooks);
    EditWindowServices w = edit_window_services();
    w.track_current_brush = track_current_brush;
    install_edit_window_services(&w);
}

bool make_brush_trackers() {
    bool madeFavorites = false;
    BLTrackerBuddy** main = get_tracker_buddy("main");
    if (!*main) {
        *main = new BLTrackerBuddy("brush-tracker-source", nullptr);
        (*main)->ResetData();
        // The palette shows it in the mode it was left in.
        (*main)->ReadSettings();
    }
    BLTrackerBuddy** favorites = get_tracker_buddy("favorites");
    if (!*favorites) {
        TKVStringUTF8 name("Favorites.xml");
        *favorites = new BLTrackerBuddy("brush-favorites-source", &name);
        (*favorites)->AllowDuplicates();
        (*favorites)->ResetData();
        madeFavorites = true;
    }
    return madeFavorites;
}

void start_brush_trackers() {
    if (make_brush_trackers()) (*get_tracker_buddy("favorites"))->LoadList(false);
    load_tracker_list();
}

void close_brush_trackers() {
    save_brush_trackers();
    for (const char* name : {"main", "favorites"}) {
        BLTrackerBuddy** slot = get_tracker_buddy(name);
        delete *slot;
        *slot = nullptr;
    }
}

bool save_brush_trackers() {
    // Both lists are written whatever the first answers; either not kept is told.
    bool kept = true;
    if (BLTrackerBuddy** favorites = get_tracker_buddy("favorites"); *favorites)
        kept = (*favorites)->SaveList();
    BLTrackerBuddy** main = get_tracker_buddy("main");
    return (!*main || (*main)->SaveList()) && kept;
}
