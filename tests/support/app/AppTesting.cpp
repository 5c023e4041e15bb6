/*
 * Puts start-up state that lives for the whole process back to its initial values, by writing
 * directly to the globals and class statics that hold it.
 */
#include "tests/support/app/AppTesting.h"

#include "app/hosts/BrushServices.h"
#include "app/startup/MainLoop.h"
#include "app/startup/MenuLoading.h"
#include "app/web/WebControl.h"
#include "core/resources/KVResourceFile.h"

// Clears only the flag; no handler is removed here.
void ForgetApplicationEventHandlerForTests() { app_handler_installed = false; }

void close_brush_resources_for_tests() {
    if (gBrushResources) gBrushResources->reset();
}

void ForgetWebAssociationsForTests() {
    // The pointer and the count are cleared together, so the count never describes a freed table.
    delete[] CWebControl::s_associations;
    CWebControl::s_associations = nullptr;
    CWebControl::s_count = 0;
}

void ResetMainLoopForTests() { main_loop_first_input = MainLoopFirstInput{}; }
