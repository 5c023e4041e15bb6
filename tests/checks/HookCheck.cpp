/*
 * Asks each row of a table whether its service member has been filled in, prints the names of
 * those that are not and then a total, and keeps the result for hook_check_passed. The members are
 * looked at when hook_check runs, so it has to be called after the set-up that fills them in.
 */
#include "tests/checks/HookCheck.h"

#include <cstdio>

#include "brushes/library/BrushContent.h"
#include "brushes/library/BrushSelectors.h"
#include "brushes/library/VariantScripts.h"
#include "document/DocumentServices.h"
#include "editing/selection/SelectionState.h"
#include "tools/selector/Tool.h"
#include "tools/selector/ToolSelection.h"
#include "window/document/EditWindow.h"
#include "window/document/Zoom.h"
#include "window/frame/DocSlider.h"
#include "window/frame/DocWindow.h"

namespace {

namespace T = Vexlo::Lumivar::Tools;

// The test is a plain function without captures, so nothing is read when the table is built, only
// when the row is asked.
struct HookRow {
    const char* name;
    bool (*installed)();
};

// The members a lower subsystem calls that only start-up fills in; a missing one leaves its
// command or palette quietly doing nothing.
const HookRow kHooks[] = {
    {"ToolServices.do_selection_to_path", [] { return T::tool_services().do_selection_to_path != nullptr; }},
    {"ToolServices.new_mode", [] { return T::tool_services().new_mode != nullptr; }},
    {"ToolSelectionServices.open_brush_library",
     [] { return tool_selection_services().open_brush_library != nullptr; }},
    {"ZoomServices.rulers_shown", [] { return zoom_services().rulers_shown != nullptr; }},
    {"SelectionServices.update_rt_corner_info", [] { return selection_services().update_rt_corner_info != nullptr; }},
    {"VariantScriptHooks.has_clone_source", [] { return variant_script_hooks().has_clone_source != nullptr; }},
    {"BrushContentServices.current_colors", [] { return brush_content_services().current_colors != nullptr; }},
    {"CategoryNameServices", [] { return installed_category_name_services() != nullptr; }},
    {"DocWindowServices.remove_global_tooltip", [] { return doc_window_services().remove_global_tooltip != nullptr; }},
    {"DocSliderServices.take_focus", [] { return doc_slider_services().take_focus != nullptr; }},
    {"EditWindowServices.commit_edit_window_scale",
     [] { return edit_window_services().commit_edit_window_scale != nullptr; }},
    {"DocumentServices.picture_gone_as_clone_source",
     [] { return document_services().picture_gone_as_clone_source != nullptr; }},
};

// Also false as long as hook_check has not run.
bool gPassed = false;

}  // namespace

void hook_check() {
    int missing = 0;
    for (const HookRow& row : kHooks) {
        // A missing hook does not stop the loop, so one run names them all.
        if (row.installed()) continue;
        std::printf("Lumivar: hook %s is not installed.\n", row.name);
        ++missing;
    }
    // Taken from the table itself, so an added row is counted without further change.
    const int total = int(sizeof kHooks / sizeof kHooks[0]);
    if (missing == 0) std::printf("Lumivar: all %d hooks checked are installed.\n", total);
    else std::printf("Lumivar: %d of %d hooks checked are not installed.\n", missing, total);
    // Pushes the lines out at once, in case the output is buffered and the program ends abruptly.
    std::fflush(stdout);
    gPassed = missing == 0;
}

bool hook_check_passed() { return gPassed; }
