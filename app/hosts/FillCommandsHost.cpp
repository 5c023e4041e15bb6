/*
 * Connects the fill, soften and generate-mask commands to their dialogs, alerts and colour
 * sources, and registers their operations by name. Each command has its services or dialog set
 * before it is installed. The paper fill for embedded clone sources reuses do_fill by changing the
 * shared fill settings for the length of one call.
 */
#include "app/hosts/FillCommandsHost.h"

#include "app/dialogs/Alerts.h"
#include "app/dialogs/FillDialogs.h"
#include "app/hosts/BrushEngineHost.h"
#include "app/workspace/PreferenceRecords.h"
#include "brushes/engine/CloneSampling.h"
#include "commands/legacy/LegacyOperations.h"
#include "commands/menus/MenuUpdate.h"
#include "commands/menus/WindowMenu.h"
#include "document/canvas/Canvas.h"
#include "document/canvas/EmbeddedCloneSource.h"
#include "editing/fill/FillCommand.h"
#include "editing/fill/FillState.h"
#include "editing/fill/GenerateMask.h"
#include "editing/fill/Soften.h"
#include "editing/selection/SelectionState.h"
#include "materials/PaperTexture.h"

void install_fill_commands_host() {
    FillCommandServices f;
    f.dialog = fill_dialog;
    f.current_colour = brush_fore_color;
    f.preserve_transparency = get_prefs_preserve_transparency;
    f.set_preserve_transparency = [](bool on) { prefs.preserve_transparency = on ? 1 : 0; };
    f.stop_alert = [](short n) { stop_alrt(n); };
    f.menu_update = menu_update;
    install_fill_command_services(&f);
    install_fill_command();
    install_operation("do_fill", do_fill);
    install_operation("fill_with_checkerboard", fill_with_checkerboard);

    // Embedding a clone source leaves the painting its paper colour through the selection.
    EmbeddedSourceServices e = embedded_source_services();
    // Starts from the services already in place, so only this entry changes. do_fill is given no
    // document, so any canvas other than the main buffer is refused with false.
    e.fill_with_paper = [](canvas* doc) {
        if (!doc || doc != canvas::main_buffer) return false;
        // The fill settings are globals shared with the Fill command; they are put back afterwards
        // so that the user's own choice survives.
        const SInt16 kept_with = fill_with;
        const double kept_opacity = fill_opacity;
        fill_with = kFillWithPaperOnly;
        fill_opacity = 1.0;
        do_fill(-1, 1.0, false);
        fill_with = kept_with;
        fill_opacity = kept_opacity;
        return true;
    };
    install_embedded_source_services(&e);

    get_soften = soften_dialog;
    install_soften();
    install_operation("soften_selection", soften_selection);

    GenerateServices g;
    g.dialog = generate_dialog;
    g.clone_exists = [] { return clone_source != nullptr; };
    g.clone_has_selection = [] {
        // Either a selection mask or rendered friskets count as a selection; with no clone source
        // the answer is false.
        return clone_source && (clone_source->selection_flags[kSelMaskWithoutPaths] || are_rendered_friskets(clone_source));
    };
    g.clone_pixel = [](short v, short h) {
        // The pixel starts at zero, which is what comes back if clone_get writes nothing.
        // Coordinates go vertical first, here and in the grain reader.
        UInt32 p = 0;
        clone_get(v, h, 1, &p);
        return p;
    };
    g.grain = [](short v, short h) {
        UInt8 grain = 0;
        grain_get(v, h, 1, &grain);
        return grain;
    };
    g.current_colour = brush_fore_color;
    g.stop_alert = [](short n) { stop_alrt(n); };
    g.menu_update = menu_update;
    install_generate_services(&g);
    install_generate_mask();
    install_operation("do_generate_selection", do_generate_selection);
    install_operation("do_generate_mask", do_generate_mask);
}
